/*
 * Converts native objects into elements of the interchange document, one method per kind, and
 * copies their pictures and media into the archive. Each method reads the object's box, creates
 * the element and passes it through a shared tail, which records group membership and marks and
 * may wrap the element in a link. The save context carries what must last across objects: the
 * document and its id counters, the current group, and the tables that let equal pictures and
 * repeated media share one entry. Most methods answer false when the save must stop; missing links
 * or unreadable media are tolerated.
 */
#include "YOSBECTABectaConversionFactory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cwctype>
#include <memory>

#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YOMInkFiles.h"
#include "YOMIWBPageLinks.h"
#include "YOSIWBTables.h"
#include "yms/YMSMultimedia.h"

namespace
{
// Texts longer than this are no link anyone clicks; they are not written.
constexpr size_t kMaxLinkText = 4096;
// A rectangle turned by less than this stays unturned.
constexpr float kRectangleAngle = 0.0001f;
// Polylines drawn at this transparency are highlighter strokes.
constexpr uint32_t kHighlighterAlpha = 127;

// A null string or buffer reads as empty, so callers can pass on the result of a getter without
// checking it.
std::wstring Text(YOSString* string)
{
    return string != nullptr && string->GetBuffer() != nullptr
               ? std::wstring(string->GetBuffer(), string->GetLength())
               : std::wstring();
}

std::wstring Text(const YDKString& string)
{
    return string.GetBuffer() != nullptr ? std::wstring(string.GetBuffer(), string.GetLength()) : std::wstring();
}

bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

// A text shorter than the prefix compares as different, so it needs no length check.
bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// The order is the one the object lists its keys in, and AddLinks depends on it. An object without
// a key list gives an empty result, not an error.
std::vector<std::wstring> MetadataKeys(YOMObject* object)
{
    std::vector<std::wstring> keys;
    YDKPtr<YOSList> list;
    YDKPtr<YOSEnumeration> items;
    if (!object->GetMetadataKeys(&list) || list.IsNull() || !list->CreateEnumeration(&items) || items.IsNull())
        return keys;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr; // borrowed
        items->GetNext(&item);
        YDKPtr<YOSString> key;
        if (item != nullptr && item->QueryInterface(IID_YOSString, key.Receive()) && !key.IsNull())
            keys.push_back(Text(key));
    }
    return keys;
}

// Null both for a missing key and for a value of another type, so one null check covers both.
template <class T> YDKPtr<T> MetadataAs(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    YDKPtr<T> typed;
    if (object->GetMetadata(key, &value) && !value.IsNull())
        value->QueryInterface(YOSIdOf<T>(), typed.Receive());
    return typed;
}

// A native fill of -1 is no fill: in the file it is white that lets
// everything through, as the format's own "none" reads.
uint32_t FileFill(uint32_t native)
{
    return native == YOM_COLOR_NONE ? 0x00FFFFFFu : native;
}

// Lines and polylines pass `withFill` as false, so no fill colour is set on them here.
void SetStroke(YOSSVGShape* shape, YOMObject* object, bool withFill)
{
    shape->SetStrokeWidthColor(object->GetLineWidth(), object->GetLineColor());
    if (withFill)
        shape->SetFillColor(FileFill(object->GetFillColor()));
}

// Makes the extension on first use and returns the same one afterwards. An object with nothing to
// mark thus ends without an extension, which Tail tests for.
YOSIWBElementExt* Extension(YDKPtr<YOSIWBElementExt>& extension, YOSIWBObjectFactory& factory)
{
    if (extension.IsNull())
        factory.CreateElementExt(&extension);
    return extension.Get();
}

// Style 1 puts the arrow at the first point and 2 at the last; any other value leaves both ends
// plain.
void SetLineEnds(YOSIWBElementExt* extension, uint32_t style)
{
    if (style == 1)
        extension->lineShapeStart = YDKString(L"arrow");
    else if (style == 2)
        extension->lineShapeEnd = YDKString(L"arrow");
}

// Group membership, the marks of the object's metadata and the extension
// the kind made, attached and handed to the document.
void Tail(YOSSVGElement* element, YOMObject* object, YOM_BECTA_SAVE_CONTEXT& context,
          YDKPtr<YOSIWBElementExt>& extension, YOSIWBObjectFactory& factory)
{
    // The group records the element's own id, not that of a link that may be put around it later,
    // so this works before AddLinks runs.
    if (context.currentGroup != nullptr)
        context.currentGroup->AddMember(element->GetId());
    for (const std::wstring& key : MetadataKeys(object))
    {
        // The values are not read: the key counts.
        if (key == L"LOCKED")
            Extension(extension, factory)->locked = 1;
        else if (key == L"CLONE")
            Extension(extension, factory)->replicate = 1;
    }
    // Comes after the metadata loop because a mark found there may have just made the extension.
    if (extension.IsNull())
        return;
    // The reference ties the extension to its element by id and is set before either the element
    // or the document receives it.
    extension->SetRef(element->GetId());
    element->SetExtension(extension.Get());
    // A second extension for the id is merged into the first: the element
    // is written all the same.
    context.document->AddExtension(YOSIWBDocument::kElement, element->GetId(), extension.Get());
}

// An unturned element gets no rotation at all rather than one of zero.
void Turn(YOSSVGElement* element, float angle)
{
    if (angle != 0.0f)
        element->SetRotation(angle);
}

// ---- files of the archive

uint64_t Digest(const uint8_t* bytes, size_t size, uint64_t seed)
{
    // Mixes in the size, then takes eight bytes at a time and the rest singly: 20 bytes make two
    // words and four single bytes. The words are read in the machine's byte order, so the value
    // serves for lookups within one save and not for storing. Equal digests do not prove equal
    // bytes; WriteImage compares the images as well.
    uint64_t hash = seed ^ (size * 0x9E3779B97F4A7C15ull);
    size_t i = 0;
    for (; i + 8 <= size; i += 8)
    {
        uint64_t word = 0;
        // Copied rather than read through a cast pointer, which would need aligned data.
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * 0x100000001B3ull;
        hash ^= hash >> 29;
    }
    for (; i < size; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash ^ (hash >> 32);
}

// The pixels' digest; false for an image that gives none (it then matches
// no other).
bool PixelDigest(YGSImage* image, uint64_t* digest)
{
    YDKPtr<YGSBitmapImage> bitmap;
    if (!image->QueryInterface(IID_YGSBitmapImage, bitmap.Receive()) || bitmap.IsNull())
        return false;
    const uint64_t width = image->GetWidth(), height = image->GetHeight();
    // At most 2^24 pixels are digested: 4096 by 4096 just passes and needs a 64 MiB buffer at four
    // bytes a pixel. A larger image is still written, but is never shared.
    if (width == 0 || height == 0 || width * height > (1ull << 24))
        return false;
    // The dimensions go into the seed below, so a 200 by 100 image and a 100 by 200 one with the
    // same bytes start from different values.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[width * height * 4]);
    if (!bitmap->GetPixelData(pixels.get()))
        return false;
    *digest = Digest(pixels.get(), size_t(width * height * 4), width << 32 | height);
    return true;
}

bool IsVectorImage(YGSImage* image)
{
    const YOSIID* type = image->GetTypeId();
    return type != nullptr && YOSIsEqualId(*type, IID_YGSVectorImage);
}

// Level 0 stores without compressing, which suits pictures already packed as JPEG or PNG. The
// setting is for the next entry, so the call belongs right before OpenEntry. An archive without
// these options is used as it is.
void StoreNextEntry(YOSZipFileIO* archive)
{
    YDKPtr<YOSZipEntryOptions> options;
    if (archive->QueryInterface(IID_YOSZipEntryOptions, options.Receive()) && !options.IsNull())
        options->SetNextEntryLevel(0);
}

// The image's entry: a number (shared by equal images) and an extension
// on the element's entry path, and the bytes when they are not in the
// archive yet. False when the image cannot be written.
bool WriteImage(YOSSVGMedia* element, YGSImage* image, uint32_t object, YOM_BECTA_SAVE_CONTEXT& context)
{
    // What is really saved: the image itself, or the raster that replaces a vector drawing below.
    // Digest, comparison and table all use this one.
    YDKPtr<YGSImage> written(image);
    std::wstring extension = (image->GetFlags() & 1) != 0 ? L"jpg" : L"png";
    if (IsVectorImage(image))
    {
        // Other programs do not read our recordings: the picture goes as
        // a raster at its own size.
        YDKPtr<YGSBitmapImage> raster;
        if (!YDKScaleImage(image, float(image->GetWidth()), float(image->GetHeight()), &raster) || raster.IsNull())
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The drawing of object %u could not be made a picture; nothing is saved",
                    object);
            return false;
        }
        written.Assign(raster.Get());
        extension = L"png";
    }
    uint64_t digest = 0;
    // Without a digest the image counts as new and is not entered in the lookup table, so it gets
    // an entry of its own each time it appears.
    const bool digested = PixelDigest(written, &digest);
    int32_t number = 0;
    if (digested)
    {
        // Several images may share a digest, so each candidate must also have the same extension
        // and compare as equal before its number is reused.
        const auto range = context.imagesByDigest.equal_range(digest);
        for (auto at = range.first; at != range.second && number == 0; ++at)
        {
            const YOMIWBWrittenImage& candidate = context.images[at->second];
            if (candidate.extension == extension && candidate.image->Compare(written) == 0)
                number = candidate.number;
        }
    }
    const bool fresh = number == 0;
    // Numbers start at 1, which leaves 0 to mean "not found". After three different pictures the
    // next new one gets 4, while a repeat of the second gets 2 again.
    if (fresh)
        number = int32_t(context.images.size()) + 1;
    // Both calls complete the element's path and must come before the early return: an element
    // sharing a picture has to name the entry too.
    element->AppendEntryNumber(number);
    element->SetFileExtension(extension.c_str());
    if (!fresh)
        return true;
    YDKString mime = YDKGetImageMimeType(extension.c_str());
    // Used when the image library knows no type for the extension; only "jpg" and "png" can occur
    // here.
    if (mime.IsEmpty())
        mime = YDKString(extension == L"jpg" ? L"image/jpeg" : L"image/png");
    StoreNextEntry(context.archive);
    if (!context.archive->OpenEntry(element->GetPath().GetBuffer()))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The archive refused the entry %ls of object %u",
                element->GetPath().GetBuffer(), object);
        return false;
    }
    const bool saved = written->Save(context.archive, mime.GetBuffer()) != 0;
    // Closed even when the save failed, so the archive is not left with an open entry; both
    // results are then checked together.
    const bool closed = context.archive->CloseEntry() != 0;
    if (!saved || !closed)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The picture of object %u could not be saved as %ls", object,
                mime.GetBuffer());
        return false;
    }
    // Recorded only after the bytes are written, so a later equal picture is never pointed at a
    // failed entry. The list keeps a reference to the image for the comparisons to come.
    const size_t index = context.images.size();
    context.images.push_back(YOMIWBWrittenImage{written, number, extension});
    if (digested)
        context.imagesByDigest.emplace(digest, index);
    return true;
}

// Unreadable lets the save go on with an element whose entry is absent; Failed means the archive
// may hold a partial entry, and the save has to stop.
enum class MediaResult
{
    Written,
    Unreadable,
    Failed,
};

// Tests by opening rather than by asking for permissions. O_NONBLOCK keeps the open from waiting
// on a pipe without a writer, and the check on the open descriptor then turns away pipes, devices
// and folders.
bool IsReadableFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

// Opens the container and the entry once just to learn whether they can be read. The copy opens
// them again, so that a missing source is told apart from a failed write.
bool IsReadableEntry(const std::string& container, const std::wstring& entry)
{
    YDKPtr<YOSZipFileIO> zip;
    if (!IsReadableFile(container) || g_oIOFactory.IsNull() || !g_oIOFactory->CreateZipFileIO(&zip) ||
        zip.IsNull() || !zip->Open(YDKFromUTF8(container.c_str()).c_str(), YOS_IO_READ))
        return false;
    const bool found = zip->OpenEntry(entry.c_str()) != 0;
    if (found)
        zip->CloseEntry();
    zip->Close();
    return found;
}

// The media's entry (numbered within its folder, once per source) and its
// bytes copied in pieces. Media that cannot be read leave the element
// naming an entry that is not there.
MediaResult WriteMedia(YOSSVGMedia* element, const std::wstring& path, const std::wstring& entry,
                       const std::wstring& type, uint32_t object, YOM_BECTA_SAVE_CONTEXT& context)
{
    std::wstring extension = YOMIWBMediaExtension(type);
    // The declared type wins; the extension of the path is used only when there is none.
    if (type.empty())
        extension = YOMIWBMediaExtension(Text(GetFileExtension(YDKString(path.c_str()))));
    // Flash gets its own folder only as a video. A sound of that type stays under "audio".
    const bool flash = extension == L"swf" && element->GetKind() == YOSSVGMedia::kVideo;
    const std::wstring folder = element->GetKind() == YOSSVGMedia::kAudio ? L"audio" : flash ? L"flash" : L"videos";
    // One source is one entry per folder and extension: a clip used both as a sound and as a video
    // is copied twice, while the same video on five pages is copied once. The line breaks keep the
    // joined parts apart.
    const std::wstring key = folder + L"\n" + extension + L"\n" + path + L"\n" + entry;
    const auto known = context.media.find(key);
    const bool fresh = known == context.media.end();
    // Each folder counts from 1, so the first sound and the first video both get number 1 without
    // clashing.
    const int32_t number = fresh ? ++context.mediaCounts[folder] : known->second;
    element->AppendEntryNumber(number);
    element->SetFileExtension(extension.c_str());
    // A repeat also answers Written when the first attempt found the source unreadable: both
    // elements name the same absent entry, and the message is logged once. Callers treat the two
    // answers alike.
    if (!fresh)
        return MediaResult::Written;
    // Entered before the source is tested, so an unreadable source keeps its number and is not
    // tried again.
    context.media.emplace(key, number);
    const std::string file = YDKToUTF8(path.c_str());
    // With an entry name the path is that of an archive holding the media; without one it is the
    // media file itself.
    const bool readable = !path.empty() && (entry.empty() ? IsReadableFile(file) : IsReadableEntry(file, entry));
    if (!readable)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The media of object %u (%ls) cannot be read; saved without them", object,
                path.c_str());
        return MediaResult::Unreadable;
    }
    const std::wstring target = Text(element->GetPath());
    const bool copied = entry.empty() ? yomink::CopyFileToEntry(context.archive, target, file)
                                      : yomink::CopyEntryToEntry(context.archive, target, file, entry);
    if (!copied)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The media of object %u could not be copied into %ls", object,
                target.c_str());
        return MediaResult::Failed;
    }
    return MediaResult::Written;
}

// ---- links

// The element, or the "svg:a" around it that the object's hyperlink or
// sound makes; the last one made is handed out. Null when a sound could
// not be written.
YDKPtr<YOSIWBObject> AddLinks(YOSSVGElement* element, YOMObject* object, YOM_BECTA_SAVE_CONTEXT& context,
                              YOSIWBObjectFactory& factory)
{
    YOSIWBCounters& counters = context.document->Counters();
    YDKPtr<YOSSVGLink> last;
    YDKPtr<YOSIWBLinkExt> lastExtension;
    bool done = false;
    // A hyperlink ends the walk, so the key order matters: "HYPERLINK" before "AUDIO" leaves the
    // sound unread, while in the other order the sound is written first and its link is then
    // replaced by the hyperlink.
    for (const std::wstring& key : MetadataKeys(object))
    {
        if (done)
            break;
        if (key == L"HYPERLINK")
        {
            YDKPtr<YOSString> value = MetadataAs<YOSString>(object, L"HYPERLINK");
            const std::wstring text = Text(value);
            // Skipping costs the object only its link; the element is still written.
            if (value.IsNull() || text.size() > kMaxLinkText)
                continue;
            std::wstring target;
            int32_t kind = 0;
            const wchar_t* file = nullptr;
            // Addresses pass as they are; a file link loses its scheme.
            const bool address = StartsWith(text, L"http://") || StartsWith(text, L"https://") ||
                                 StartsWith(text, L"ftp://") || StartsWith(text, L"mailto:");
            if (address || Contains(text, L"www.") || Contains(text, L"http:\\") || Contains(text, L"file://"))
            {
                target = !address && Contains(text, L"file://") ? text.substr(7) : text;
                kind = YOSSVGLink::kWeb;
                file = L"external";
            }
            else if (Contains(text, L"page://"))
            {
                const int32_t page = YOMIWBResolvePageLink(text, context.pages, context.pageIndex);
                if (page < 0)
                    continue;
                target = L"page://" + std::to_wstring(page);
                kind = YOSSVGLink::kPage;
                file = L"internal";
            }
            else
            {
                continue;
            }
            YDKPtr<YOSSVGLink> link;
            YDKPtr<YOSIWBLinkExt> extension;
            if (factory.CreateLink(counters, target.c_str(), nullptr, &link) != 0 ||
                factory.CreateLinkExt(file, link->GetId().GetBuffer(), &extension) != 0)
                continue;
            // Link and extension both exist by now, so a failure in making either leaves the
            // object without a link instead of failing the save.
            link->SetKind(kind);
            link->SetLinkExtension(extension.Get());
            link->AddChild(element);
            last = link;
            lastExtension = extension;
            done = true;
        }
        else if (key == L"AUDIO")
        {
            YDKPtr<YMSMultimediaClip> clip = MetadataAs<YMSMultimediaClip>(object, L"AUDIO");
            YDKPtr<YOSString> file, type;
            if (clip.IsNull())
                continue;
            clip->GetFileName(&file);
            clip->GetType(&type);
            YDKPtr<YOSSVGMedia> audio;
            if (factory.CreateAudio(counters, nullptr, &audio) != 0)
                continue;
            // Runs before the link is made because it completes the audio's path, which is the
            // link's target. Unreadable media still get their link; only a failed write stops the
            // save.
            const MediaResult written = WriteMedia(audio, Text(file), std::wstring(), Text(type), object->GetId(),
                                                   context);
            if (written == MediaResult::Failed)
                return YDKPtr<YOSIWBObject>();
            YDKPtr<YOSSVGLink> link;
            if (factory.CreateLink(counters, audio->GetPath().GetBuffer(), nullptr, &link) != 0)
                continue;
            link->SetKind(YOSSVGLink::kAudio);
            link->AddChild(element);
            last = link;
            lastExtension.Release();
        }
    }
    // Starts as the bare element, which is the answer whenever no link was made or the document
    // refuses the link's extension.
    YDKPtr<YOSIWBObject> handed(static_cast<YOSIWBObject*>(element));
    if (last.IsNull())
        return handed;
    if (!lastExtension.IsNull() &&
        !context.document->AddExtension(YOSIWBDocument::kLink, last->GetId(), lastExtension.Get()))
        return handed;
    handed.Assign(last.Get());
    return handed;
}

// Hands the link or element out; false when a sound could not be written.
bool HandOut(YOSIWBObject** out, YOSSVGElement* element, YOMObject* object, YOM_BECTA_SAVE_CONTEXT& context,
             YOSIWBObjectFactory& factory)
{
    YDKPtr<YOSIWBObject> handed = AddLinks(element, object, context, factory);
    // Null comes only from a sound that failed to be written. Otherwise Detach passes the
    // reference on to the caller, who then owns it.
    if (handed.IsNull())
        return false;
    *out = handed.Detach();
    return true;
}

// The common tail: the marks and extension, the links, and what is handed
// out.
bool Finish(YOSIWBObject** out, YOSSVGElement* element, YOMObject* object, YOM_BECTA_SAVE_CONTEXT& context,
            YDKPtr<YOSIWBElementExt>& extension, YOSIWBObjectFactory& factory)
{
    // The marks go on first because they belong to the element itself; the link step may hand out
    // a wrapper in its place.
    Tail(element, object, context, extension, factory);
    return HandOut(out, element, object, context, factory);
}

// A shape's turn, its stroke (and fill), then the common tail.
bool FinishShape(YOSIWBObject** out, YOSSVGShape* shape, YOMObject* object, YOM_BECTA_SAVE_CONTEXT& context,
                 float angle, bool fill, YDKPtr<YOSIWBElementExt>& extension, YOSIWBObjectFactory& factory)
{
    Turn(shape, angle);
    SetStroke(shape, object, fill);
    return Finish(out, shape, object, context, extension, factory);
}
} // namespace

// ---- shared helpers

bool GetObjectRect(YOMObject* object, YOMIWBObjectRect* rect)
{
    // For a member of a group the parent is asked, by the member's number, for its place on the
    // page. The object's own corners serve when there is no group or the group gives no answer.
    // Width and height keep their sign: drawn from right to left, an object has a negative width.
    YOSPOINT first{}, second{};
    float angle = 0.0f;
    YDKPtr<YOMObject> parent;
    bool read = false;
    if (object->GetParent(&parent) && !parent.IsNull() && parent->GetType() == YOM_OBJECT_GROUP)
        read = parent->GetChildBounds(object->GetNumber(), &first, &second, &angle) != 0;
    if (!read && !object->GetCorners(&first, &second, &angle))
        return false;
    rect->x = first.x;
    rect->y = first.y;
    rect->width = second.x - first.x;
    rect->height = second.y - first.y;
    rect->angle = angle;
    return true;
}

// For kinds where mirroring changes nothing visible; the flip that NormalizeBox reports is
// dropped.
bool NormalizedRect(YOMObject* object, YOMIWBObjectRect* box)
{
    if (!GetObjectRect(object, box))
        return false;
    NormalizeBox(box);
    return true;
}

// Moves the origin to the smaller corner and reports what was mirrored: 1 for left-right, 2 for
// up-down, 3 for both. With x 100 and width -40 the box becomes x 60, width 40, and the result is
// 1.
int32_t NormalizeBox(YOMIWBObjectRect* rect)
{
    int32_t flip = 0;
    if (rect->width < 0.0f)
    {
        rect->x += rect->width;
        rect->width = -rect->width;
        flip |= 1;
    }
    if (rect->height < 0.0f)
    {
        rect->y += rect->height;
        rect->height = -rect->height;
        flip |= 2;
    }
    return flip;
}

// Stretches the points' own bounds onto the box. With x from 10 to 30 and a box at 100 that is 40
// wide, the scale is 2 and a point at 20 lands on 120. A negative width or height gives a negative
// scale and so mirrors the points.
std::vector<YOSIWBPoint> FitPointsToBox(const YOSPOINT* points, uint32_t count, const YOMIWBObjectRect& box)
{
    std::vector<YOSIWBPoint> placed;
    if (points == nullptr || count == 0)
        return placed;
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (uint32_t i = 1; i < count; ++i)
    {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // Points on one vertical line have no width to divide by. Scale 1 avoids that, and all of them
    // land on the box's x; the same holds for height.
    const float sx = maxX > minX ? box.width / (maxX - minX) : 1.0f;
    const float sy = maxY > minY ? box.height / (maxY - minY) : 1.0f;
    placed.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        placed.push_back(YOSIWBPoint{box.x + (points[i].x - minX) * sx, box.y + (points[i].y - minY) * sy});
    return placed;
}

// Keeps only ASCII letters and digits, in lower case and at most 16, so the result cannot bring a
// dot or slash into an entry name. ".MP3" gives "mp3", "video/mp4" gives "videomp4", and a type
// with nothing usable gives "bin".
std::wstring YOMIWBMediaExtension(const std::wstring& type)
{
    std::wstring extension;
    for (wchar_t c : type)
        if (c < 0x80 && std::iswalnum(c) && extension.size() < 16)
            extension += wchar_t(std::towlower(c));
    return extension.empty() ? L"bin" : extension;
}

// ---- the factory

YOSBECTABectaConversionFactory::YOSBECTABectaConversionFactory(YOSIWBObjectFactory* factory) : m_factory(factory)
{
}

YOSBOOL YOSBECTABectaConversionFactory::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSBECTABectaConversionFactory>(this, id, out);
}

bool YOSBECTABectaConversionFactory::ConvertLine(YOSIWBObject** out, YOMObject* object,
                                                 YOM_BECTA_SAVE_CONTEXT& context)
{
    // The end points as they are (a line keeps its direction), in page
    // coordinates also inside a group. A line has no box to turn about: a
    // turn moves its end points about their middle.
    YOMIWBObjectRect box;
    YDKPtr<YOSSVGLine> line;
    if (!GetObjectRect(object, &box))
        return false;
    // The signed width and height lead back to the exact second point, which a normalized box
    // would lose for a line drawn upwards or to the left.
    YOSIWBPoint ends[2] = {{box.x, box.y}, {box.x + box.width, box.y + box.height}};
    if (box.angle != 0.0f)
    {
        const double radians = double(box.angle) * 3.14159265358979323846 / 180.0;
        const double c = std::cos(radians), s = std::sin(radians);
        // The middle comes from the box, not from the ends, because the loop overwrites these one
        // after the other. A line from (0, 0) to (10, 0) turned by 90 degrees has its middle at
        // (5, 0) and becomes (5, -5) to (5, 5).
        const double cx = box.x + box.width / 2.0, cy = box.y + box.height / 2.0;
        for (YOSIWBPoint& end : ends)
        {
            const double dx = end.x - cx, dy = end.y - cy;
            end = YOSIWBPoint{float(cx + dx * c - dy * s), float(cy + dx * s + dy * c)};
        }
    }
    if (m_factory->CreateLine(context.document->Counters(), ends[0].x, ends[0].y, ends[1].x, ends[1].y, &line) != 0)
        return false;
    YDKPtr<YOSIWBElementExt> extension;
    // Lines get an extension even when neither end has an arrow.
    SetLineEnds(Extension(extension, *m_factory), object->GetArrowStyle());
    // The angle passed on is zero because the end points already contain the turn; passing it
    // again would turn the line twice.
    return FinishShape(out, line, object, context, 0.0f, false, extension, *m_factory);
}

bool YOSBECTABectaConversionFactory::ConvertRectangle(YOSIWBObject** out, YOMObject* object,
                                                      YOM_BECTA_SAVE_CONTEXT& context)
{
    YOMIWBObjectRect box;
    YDKPtr<YOSSVGRectangle> rectangle;
    if (!NormalizedRect(object, &box) ||
        m_factory->CreateRectangle(context.document->Counters(), box.x, box.y, box.width, box.height,
                                   &rectangle) != 0)
        return false;
    YDKPtr<YOSIWBElementExt> extension;
    // The threshold works on the size of the angle, so small negative turns are dropped as well.
    return FinishShape(out, rectangle, object, context, std::fabs(box.angle) > kRectangleAngle ? box.angle : 0.0f,
                       true, extension, *m_factory);
}

bool YOSBECTABectaConversionFactory::ConvertCircle(YOSIWBObject** out, YOMObject* object,
                                                   YOM_BECTA_SAVE_CONTEXT& context)
{
    // Drawn from any corner: a radius is never negative.
    YOMIWBObjectRect box;
    YDKPtr<YOSSVGCircle> circle;
    if (!NormalizedRect(object, &box))
        return false;
    // Half the height serves for both directions, which relies on the caller sending only ellipses
    // with equal sides. Drawn from (50, 80) by -20 and -20, the box starts at (30, 60), the radius
    // is 10 and the centre (40, 70).
    const float radius = box.height / 2.0f;
    if (m_factory->CreateCircle(context.document->Counters(), box.x + radius, box.y + radius, radius, &circle) != 0)
        return false;
    YDKPtr<YOSIWBElementExt> extension;
    // A circle looks the same at any angle, so its turn is not written.
    return FinishShape(out, circle, object, context, 0.0f, true, extension, *m_factory);
}

bool YOSBECTABectaConversionFactory::ConvertEllipse(YOSIWBObject** out, YOMObject* object,
                                                    YOM_BECTA_SAVE_CONTEXT& context)
{
    YOMIWBObjectRect box;
    YDKPtr<YOSSVGEllipse> ellipse;
    // The format wants the centre and half sizes, not a corner. The box is normalized first, so
    // neither half size can be negative.
    if (!NormalizedRect(object, &box) ||
        m_factory->CreateEllipse(context.document->Counters(), box.x + box.width / 2.0f, box.y + box.height / 2.0f,
                                 box.width / 2.0f, box.height / 2.0f, &ellipse) != 0)
        return false;
    YDKPtr<YOSIWBElementExt> extension;
    return FinishShape(out, ellipse, object, context, box.angle, true, extension, *m_factory);
}

bool YOSBECTABectaConversionFactory::ConvertPolygon(YOSIWBObject** out, YOMObject* object,
                                                    YOM_BECTA_SAVE_CONTEXT& context)
{
    YOMIWBObjectRect box;
    YDKPtr<YOSSVGPolygon> polygon;
    // The box is not normalized here: its signs tell FitPointsToBox to mirror the points, and
    // without them a flipped polygon would be saved unflipped.
    if (!GetObjectRect(object, &box))
        return false;
    const std::vector<YOSIWBPoint> points = FitPointsToBox(object->GetPoints(), object->GetPointCount(), box);
    if (m_factory->CreatePolygon(context.document->Counters(), points.empty() ? nullptr : points.data(),
                                 uint32_t(points.size()), &polygon) != 0)
        return false;
    YDKPtr<YOSIWBElementExt> extension;
    return FinishShape(out, polygon, object, context, box.angle, true, extension, *m_factory);
}

bool YOSBECTABectaConversionFactory::ConvertPolyline(YOSIWBObject** out, YOMObject* object,
                                                     YOM_BECTA_SAVE_CONTEXT& context)
{
    // The points unscaled; inside a group they sit relative to it and move
    // with the object's box to the page.
    YOMIWBObjectRect box;
    YOSPOINT first{}, second{};
    float own = 0.0f;
    // Both rectangles are needed: `box` is the place on the page and the corners are the object's
    // own, and their difference is the shift for the points.
    if (!GetObjectRect(object, &box) || !object->GetCorners(&first, &second, &own))
        return false;
    // Outside a group both come from the same corners and the shift is zero. In a group, a member
    // at 5 in its own coordinates and at 105 on the page has all its x values moved by 100.
    const float dx = box.x - first.x, dy = box.y - first.y;
    const YOSPOINT* native = object->GetPoints();
    std::vector<YOSIWBPoint> points;
    points.reserve(object->GetPointCount());
    // A null point array gives an empty polyline, whatever count the object reports.
    for (uint32_t i = 0; native != nullptr && i < object->GetPointCount(); ++i)
        points.push_back(YOSIWBPoint{native[i].x + dx, native[i].y + dy});
    YDKPtr<YOSSVGPolyline> polyline;
    if (m_factory->CreatePolyline(context.document->Counters(), points.empty() ? nullptr : points.data(),
                                  uint32_t(points.size()), &polyline) != 0)
        return false;
    YDKPtr<YOSIWBElementExt> extension;
    YOSIWBElementExt* values = Extension(extension, *m_factory);
    // Only the low byte holds the transparency compared here; other bits of the value do not
    // affect the test.
    if ((object->GetTransparency() & 0xFF) == kHighlighterAlpha)
        values->highlight = 1;
    SetLineEnds(values, object->GetArrowStyle());
    return FinishShape(out, polyline, object, context, box.angle, false, extension, *m_factory);
}

bool YOSBECTABectaConversionFactory::ConvertText(YOSIWBObject** out, YOMObject* object,
                                                 YOM_BECTA_SAVE_CONTEXT& context)
{
    YOMIWBObjectRect box;
    YDKPtr<YOSSVGText> text;
    YDKPtr<YOSString> rtf;
    // The signed box goes into the text element as it is; unlike rectangles, text is not
    // normalized here.
    if (!GetObjectRect(object, &box) ||
        m_factory->CreateText(context.document->Counters(), box.x, box.y, box.width, box.height, &text) != 0)
        return false;
    // A text object without text is an empty box.
    if (object->GetText(&rtf) && !Text(rtf).empty() &&
        !text->LoadRTF(YDKString(rtf.Get()), context.document->Counters(), *context.document))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The rich text of object %u does not read", object->GetId());
        return false;
    }
    Turn(text, box.angle);
    YDKPtr<YOSIWBElementExt> extension;
    return Finish(out, text, object, context, extension, *m_factory);
}

bool YOSBECTABectaConversionFactory::ConvertImage(YOSIWBObject** out, YOMObject* object,
                                                  YOM_BECTA_SAVE_CONTEXT& context, bool background,
                                                  int32_t placement, float centreX, float centreY)
{
    YOMIWBObjectRect box;
    YDKPtr<YOSSVGImage> image;
    YDKPtr<YGSImage> bitmap;
    // An image object without a picture fails the save, where unreadable media would be tolerated.
    if (!GetObjectRect(object, &box) || !object->GetImage(&bitmap) || bitmap.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Image object %u holds no picture", object->GetId());
        return false;
    }
    // The element is made from the signed box; the flip is worked out afterwards and goes into the
    // extension. WriteImage then completes the element's path and fills the entry.
    if (m_factory->CreateImage(context.document->Counters(), box.x, box.y, box.width, box.height, nullptr, nullptr,
                               false, &image) != 0 ||
        !WriteImage(image, bitmap, object->GetId(), context))
        return false;
    YDKPtr<YOSIWBElementExt> extension;
    // Also normalizes `box`, which the centring below needs: half of a negative width would shift
    // the picture the wrong way.
    const int32_t flip = NormalizeBox(&box);
    if (flip != 0)
        Extension(extension, *m_factory)->flip = flip;
    bool centred = false;
    if (background)
    {
        YOSIWBElementExt* values = Extension(extension, *m_factory);
        values->background = 1;
        if (placement == YOM_BACKGROUND_PLACE)
            values->backgroundPosture = 4;
        else if (placement == YOM_BACKGROUND_STRETCH)
            values->backgroundPosture = 2;
        else if (placement == YOM_BACKGROUND_TILE)
            values->backgroundPosture = 3;
        else if (placement == YOM_BACKGROUND_CENTRE)
        {
            // Centring shares its posture value with plain placing, so the position must carry the
            // difference. On an 800 by 600 page with its origin at (0, 0), a 200 by 100 picture
            // goes to (300, 250).
            values->backgroundPosture = 4;
            box.x = centreX - box.width / 2.0f;
            box.y = centreY - box.height / 2.0f;
            centred = true;
        }
    }
    Turn(image, box.angle);
    // The tail and the links are called separately rather than through Finish, because the
    // rectangle of a centred background has to be set between them.
    Tail(image, object, context, extension, *m_factory);
    // The extension's flip has mirrored the box; a centred background
    // takes its place about the page centre.
    if (centred)
        image->SetRect(box.x, box.y, box.x + box.width, box.y + box.height);
    return HandOut(out, image, object, context, *m_factory);
}

bool YOSBECTABectaConversionFactory::ConvertMultimedia(YOSIWBObject** out, YOMObject* object,
                                                       YOM_BECTA_SAVE_CONTEXT& context)
{
    YOMIWBObjectRect box;
    YDKPtr<YOSSVGMedia> video;
    if (!NormalizedRect(object, &box))
        return false;
    YOSIWBCounters& counters = context.document->Counters();
    if (m_factory->CreateVideo(counters, box.x, box.y, box.width, box.height, nullptr, nullptr, true, &video) != 0)
        return false;
    YDKPtr<YOMMultimediaObject> media;
    YDKPtr<YOSString> path, entry, type;
    YDKPtr<YGSImage> preview;
    // An object without the media interface keeps empty strings, which WriteMedia reports as
    // unreadable; the video element is then saved without its data.
    if (object->QueryInterface(IID_YOMMultimediaObject, media.Receive()) && !media.IsNull())
    {
        media->GetMediaSource(&path, &entry);
        media->GetMediaType(&type);
        media->GetPreviewImage(&preview);
    }
    const MediaResult written = WriteMedia(video, Text(path), Text(entry), Text(type), object->GetId(), context);
    if (written == MediaResult::Failed)
        return false;
    Turn(video, box.angle);
    YDKPtr<YOSIWBElementExt> extension;
    Tail(video, object, context, extension, *m_factory);
    // The marks were put on the video above, and a link may now wrap it. The switch receives
    // whatever comes back, so the link stays around the video only.
    YDKPtr<YOSIWBObject> shown = AddLinks(video, object, context, *m_factory);
    YDKPtr<YOSSVGSwitch> choice;
    if (shown.IsNull() || m_factory->CreateSwitch(counters, &choice) != 0)
        return false;
    // An SVG switch shows the first child the viewer can handle, so the video has to be added
    // before the picture that stands in for it.
    choice->AddChild(shown);
    if (!preview.IsNull())
    {
        // What a program without a player shows in the video's place.
        YDKPtr<YOSSVGImage> picture;
        // The picture shares the video's top left corner but has the preview's own pixel size, not
        // the size of the video's box.
        if (m_factory->CreateImage(counters, box.x, box.y, float(preview->GetWidth()), float(preview->GetHeight()),
                                   nullptr, nullptr, false, &picture) != 0 ||
            !WriteImage(picture, preview, object->GetId(), context))
            return false;
        YDKPtr<YOSIWBElementExt> locked;
        Extension(locked, *m_factory)->locked = 1;
        locked->SetRef(picture->GetId());
        picture->SetExtension(locked.Get());
        choice->AddChild(picture);
    }
    *out = choice.Detach();
    return true;
}

// Makes a filled rectangle over the page bounds and marks it as background. It bypasses the common
// tail, since there is no native object behind it to supply a stroke, metadata or links.
bool YOSBECTABectaConversionFactory::ConvertPageBackground(YOSIWBObject** out, uint32_t color, float x1, float y1,
                                                           float x2, float y2, YOM_BECTA_SAVE_CONTEXT& context)
{
    YDKPtr<YOSSVGRectangle> rectangle;
    YDKPtr<YOSIWBElementExt> extension;
    if (m_factory->CreateRectangle(context.document->Counters(), x1, y1, x2 - x1, y2 - y1, &rectangle) != 0 ||
        m_factory->CreateElementExt(&extension) != 0)
        return false;
    // The colour is not passed through FileFill: the caller skips this method for a page without a
    // fill.
    rectangle->SetFillColor(color);
    extension->background = 1;
    extension->SetRef(rectangle->GetId());
    rectangle->SetExtension(extension.Get());
    // Registered with the document as well as set on the rectangle, as Tail does for ordinary
    // elements.
    context.document->AddExtension(YOSIWBDocument::kElement, rectangle->GetId(), extension.Get());
    *out = rectangle.Detach();
    return true;
}
