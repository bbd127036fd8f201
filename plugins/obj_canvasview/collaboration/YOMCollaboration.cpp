/*
 * Prepares a page for sharing as a pair of files, one with the page as it is and one flattened for
 * display, and builds the command text that carries both paths. YOMWriteCollaborationFiles drives
 * the work: it clones the page, has a second copy flattened and its groups turned into pictures,
 * reserves two matching names and saves each copy in a document of its own. The converters return
 * a new object, or null for "keep what you have", and their callers rely on that to leave an
 * object in place. Objects are created through the global factories, which are tested before use
 * because they may be null.
 */
#include "collaboration/YOMCollaboration.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <vector>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKImageDecode.h"
#include "YDKPlatform.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMPageObjects.h"
#include "YOSXML.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"

namespace
{
// Multimedia objects draw their preview under this flag.
constexpr uint32_t kDrawMultimedia = 0x8000;
// Every kind of animation step.
constexpr uint32_t kAllAnimationKinds = 0x7FFFFFFF;
// Metadata set as the model's copy of a value that is kept.
constexpr uint32_t kMetadataKept = 3;

// The pointer is borrowed from the globals and may be null; it is fetched anew at each use instead
// of being kept.
YOMObjectFactory* Factory()
{
    return YOMGlobals().objectFactory.Get();
}

// The object drawn upright and centred in a bitmap the size of its corners,
// as a picture object that carries the object's place and angle.
YDKPtr<YOMObject> RenderAsImage(YOMObject* object, uint32_t drawFlags, bool antialias)
{
    YOSPOINT first{}, second{};
    float angle = 0.0f;
    if (object == nullptr || Factory() == nullptr || g_oGraphicsFactory.IsNull() || g_oGeometryFactory.IsNull() ||
        !object->GetGeometry(&first, &second, &angle))
        return YDKPtr<YOMObject>();
    // The corners may come in either order, so only the distance between them counts. Subtracting
    // as double keeps two large float coordinates from overflowing.
    const double width = std::fabs(double(second.x) - first.x);
    const double height = std::fabs(double(second.y) - first.y);
    // Below a pixel, or beyond what a bitmap may hold: the object stays.
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1.0 || height < 1.0 ||
        width > YDK_MAX_IMAGE_SIDE || height > YDK_MAX_IMAGE_SIDE ||
        uint64_t(width) * uint64_t(height) > YDK_MAX_IMAGE_PIXELS)
        return YDKPtr<YOMObject>();
    // Fractions are cut off: an object of 10.7 x 5.2 gets a bitmap of 10 x 5. The size test above
    // guarantees at least one pixel each way.
    const uint32_t pixelsWide = uint32_t(width);
    const uint32_t pixelsHigh = uint32_t(height);
    YDKPtr<YGSGraphics> graphics;
    YDKPtr<YOSTransform> transform;
    const YOSPOINT centre = YDKGetRectCenter(first.x, first.y, second.x, second.y);
    if (!g_oGraphicsFactory->CreateBitmapImage(pixelsWide, pixelsHigh, &graphics) || graphics.IsNull() ||
        !g_oGeometryFactory->CreateTranslation(-double(centre.x), -double(centre.y), &transform) ||
        transform.IsNull())
        return YDKPtr<YOMObject>();
    // The order matters: the centre is already moved to the origin, the turn happens about it, and
    // only then does the origin move to the middle of the bitmap. For corners (100, 50) and (300,
    // 150) the centre (200, 100) goes to (0, 0), stays there under the rotation and ends at (100,
    // 50) in the 200 x 100 bitmap.
    transform->Rotate(-double(angle));
    transform->Translate(pixelsWide * 0.5, pixelsHigh * 0.5);
    graphics->SetTransform(transform);
    if (antialias)
        graphics->SetAntialias(1);
    object->Draw(graphics, drawFlags);
    graphics->SetTransform(nullptr);
    YGSBitmapImage* drawn = nullptr; // the graphics' own
    if (!graphics->GetImage(&drawn) || drawn == nullptr)
        return YDKPtr<YOMObject>();
    // Held past the graphics, which lets go of it.
    YDKPtr<YGSBitmapImage> image(drawn);
    graphics.Release();
    const YOSRECT box = object->GetBoundingRect();
    YDKPtr<YOMObject> result;
    if (!Factory()->CreateImageObject(nullptr, box.left, box.top, image, &result) || result.IsNull())
        return YDKPtr<YOMObject>();
    // The bitmap was drawn without the object's angle, so the angle has to come back here with the
    // corners. This also replaces the provisional position taken from the bounding rectangle.
    CopyObjectAttributes(object, result, true);
    return result;
}

// The object's replacement by its kind, or null when it has none.
YDKPtr<YOMObject> Converted(YOMObject* object)
{
    // Null also comes back when a converter fails or finds nothing to gain, so callers can't tell
    // these cases apart and treat them alike. Groups recurse: FlattenContainerForExport calls this
    // again for its children.
    switch (object->GetType())
    {
    case YOM_OBJECT_TEXT: return RenderTextObjectAsImage(object);
    case YOM_OBJECT_IMAGE: return DownsampleImageObject(object);
    case YOM_OBJECT_MULTIMEDIA: return RenderMultimediaObjectAsImage(object);
    case YOM_OBJECT_GROUP: return FlattenContainerForExport(object);
    default: return YDKPtr<YOMObject>();
    }
}

YDKPtr<YOMObject> CloneOf(YOMObject* object)
{
    YDKPtr<YOSObject> copy;
    if (object == nullptr || !object->Clone(&copy) || copy.IsNull())
        return YDKPtr<YOMObject>();
    return YOMAs<YOMObject>(copy);
}

// The layers of a page by index.
std::vector<YDKPtr<YOMObject>> LayersOf(YOMObject* page)
{
    // The layers are collected before the caller changes anything, and each is held by its own
    // reference. Children of the page that are not layers are left out.
    std::vector<YDKPtr<YOMObject>> layers;
    for (const YDKPtr<YOMObject>& child : YOMChildrenOf(page))
        if (child->GetType() == YOM_OBJECT_LAYER)
            layers.push_back(child);
    return layers;
}

// Puts the replacement in the place of the layer's object at the index.
bool ReplaceAt(YOMObject* layer, uint32_t index, YOMObject* replacement)
{
    // Removing first and inserting at the same index leaves the number of children and the
    // positions of the others as they were, which lets callers loop with a count read beforehand.
    YDKPtr<YOMObject> held(replacement);
    return layer->RemoveChildAt(index) && layer->InsertChild(replacement, index);
}

// A new file of that name in the folder, or false when it is there already
// (a link too: O_EXCL never follows one).
bool TakeName(const std::string& path, bool* taken)
{
    *taken = false;
    // Creating the file is the test itself, so no other process can take the name between a check
    // and its use. The empty file stays as a reservation until the save or an unlink.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        *taken = errno == EEXIST;
        // A failure with taken still false means something other than a used name, and the caller
        // then stops trying further names.
        return false;
    }
    ::close(fd);
    return true;
}

uint32_t SaveDocument(YOMSerializer* serializer, YOMObject* page, const std::wstring& path)
{
    // The serializer is given a document, so the page is wrapped in a temporary one that lives
    // only for this call. It must be finished and prepared before it is saved.
    YOMObjectFactory* factory = Factory();
    YDKPtr<YOMDocument> document;
    if (page == nullptr || factory == nullptr ||
        !factory->CreateDocument(nullptr, YOMListOf({YDKPtr<YOMObject>(page)}), &document) || document.IsNull())
        return YOM_SERIALIZER_FAILED;
    document->FinishBuild();
    document->PrepareForUse();
    return serializer->Save(YOMListOf({YDKPtr<YOMObject>(document.Get())}), path.c_str(), 0.0f, 0.0f, nullptr,
                            nullptr, 1);
}
} // namespace

void CopyObjectAttributes(YOMObject* source, YOMObject* target, bool withGeometry)
{
    // Without geometry the target keeps its own corners, lines and fill; transparency, metadata
    // and animation are copied in both cases.
    if (source == nullptr || target == nullptr)
        return;
    if (withGeometry)
    {
        YOSPOINT first{}, second{};
        float angle = 0.0f;
        if (source->GetGeometry(&first, &second, &angle))
        {
            // Extents are rounded up to whole units from the first corner: (10, 10) to (110.3,
            // 59.5) becomes (10, 10) to (111, 60). A negative extent rounds towards zero, -100.3
            // to -100.
            const YOSPOINT end{first.x + std::ceil(second.x - first.x), first.y + std::ceil(second.y - first.y)};
            target->SetGeometry(first, end, angle);
        }
        target->SetLineWidth(source->GetLineWidth());
        target->SetLineColor(source->GetLineColor());
        target->SetLineStyle(source->GetLineStyle());
        target->SetLineEnds(source->GetLineEnds());
        target->SetFillColor(source->GetFillColor());
        target->SetStyleFlag(source->GetStyleFlag());
    }
    target->SetTransparency(source->GetTransparency());
    for (const YDKPtr<YOSString>& key : YOMMetadataKeysOf(source))
    {
        YDKPtr<YOSObject> value;
        if (source->GetMetadata(key->GetBuffer(), &value))
            target->SetMetadata(key->GetBuffer(), value, kMetadataKept);
    }
    // Both objects must offer animation; otherwise the copy ends here with everything else already
    // done.
    YDKPtr<YOMAnimation> from = YOMAs<YOMAnimation>(source);
    YDKPtr<YOMAnimation> to = YOMAs<YOMAnimation>(target);
    if (from.IsNull() || to.IsNull())
        return;
    // Kind by kind: a step carries no kind of its own.
    for (uint32_t kind = 1; kind != 0 && kind <= kAllAnimationKinds; kind <<= 1)
    {
        const uint32_t count = from->GetCount(kind);
        for (uint32_t i = 0; i < count; ++i)
        {
            YOM_TRANSITION step{};
            if (from->GetAt(kind, i, &step))
                to->Add(kind, 0xFFFFFFFFu, &step);
        }
    }
}

YDKPtr<YOMObject> RenderTextObjectAsImage(YOMObject* object)
{
    // Text is drawn with antialiasing and no special flags, unlike multimedia below.
    return RenderAsImage(object, 0, true);
}

YDKPtr<YOMObject> RenderMultimediaObjectAsImage(YOMObject* object)
{
    return RenderAsImage(object, kDrawMultimedia, false);
}

YDKPtr<YOMObject> DownsampleImageObject(YOMObject* object)
{
    YDKPtr<YGSImage> picture;
    if (object == nullptr || Factory() == nullptr || !object->GetImage(&picture) || picture.IsNull())
        return YDKPtr<YOMObject>();
    // Widening before the multiplication keeps the product of two large sides from overflowing 32
    // bits.
    const uint64_t pixels = uint64_t(picture->GetWidth()) * picture->GetHeight();
    // The size it is shown at is that of its corners: the bounding
    // rectangle also holds half its outline.
    YOSPOINT first{}, second{};
    float angle = 0.0f;
    if (!object->GetGeometry(&first, &second, &angle))
        return YDKPtr<YOMObject>();
    const double width = std::fabs(double(second.x) - first.x);
    const double height = std::fabs(double(second.y) - first.y);
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1.0 || height < 1.0)
        return YDKPtr<YOMObject>();
    const YOSRECT box = object->GetBoundingRect();
    const double shown = std::ceil(width) * std::ceil(height);
    // Only a picture with more pixels than it is shown with is worth reducing. One of 4000 x 3000
    // shown at 400 x 300 compares 120000 with 12000000 and is scaled; one of 100 x 100 shown at
    // 200 x 200 is kept.
    if (shown >= double(pixels))
        return YDKPtr<YOMObject>();
    YDKPtr<YGSBitmapImage> reduced;
    YDKPtr<YOMObject> result;
    if (!YDKScaleImage(picture, float(width), float(height), &reduced) || reduced.IsNull() ||
        !Factory()->CreateImageObject(nullptr, box.left, box.top, reduced, &result) || result.IsNull())
        return YDKPtr<YOMObject>();
    CopyObjectAttributes(object, result, true);
    return result;
}

void StripLinkAndSoundActions(YOMObject* object)
{
    if (object == nullptr)
        return;
    for (const YDKPtr<YOSString>& key : YOMMetadataKeysOf(object))
    {
        const std::wstring name = key->GetBuffer() != nullptr ? key->GetBuffer() : L"";
        bool drop = name == L"HYPERLINK" || name == L"AUDIO";
        // These two keys hold the name of an action, so they go only when that action is a link or
        // a sound. ONCLICK with the value AUDIO is dropped, while ONCLICK with another value
        // stays.
        if (name == L"ONCLICK" || name == L"ONDRAG")
        {
            const std::wstring action = YOMMetadataText(object, name.c_str());
            drop = action == L"HYPERLINK" || action == L"AUDIO";
        }
        if (drop)
            object->SetMetadata(name.c_str(), nullptr, 0);
    }
}

YDKPtr<YOMObject> FlattenContainerForExport(YOMObject* container)
{
    if (container == nullptr || Factory() == nullptr)
        return YDKPtr<YOMObject>();
    std::vector<YDKPtr<YOMObject>> entries;
    for (const YDKPtr<YOMObject>& child : YOMChildrenOf(container))
    {
        // An unconverted child is a copy: the container keeps its own.
        YDKPtr<YOMObject> entry = Converted(child);
        if (entry.IsNull())
            entry = CloneOf(child);
        // One child that can be neither converted nor cloned gives up the whole group, so no group
        // comes out with objects missing.
        if (entry.IsNull())
            return YDKPtr<YOMObject>();
        StripLinkAndSoundActions(entry);
        entries.push_back(entry);
    }
    YDKPtr<YOMObject> result;
    if (!Factory()->CreateContainer(nullptr, YOMListOf(entries), &result) || result.IsNull())
        return YDKPtr<YOMObject>();
    // The new container is built around its entries, so the old corners are not imposed on it. The
    // container's own metadata comes along, links included; stripping those is left to the caller.
    CopyObjectAttributes(container, result, false);
    return result;
}

bool FlattenDocumentForCollaboration(YOMObject* page, YOMObject** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    // Work on a clone leaves the caller's page untouched. On success the caller receives the
    // reference to it and must release it; on failure the result is null.
    YDKPtr<YOMObject> copy = CloneOf(page);
    if (copy.IsNull())
        return false;
    // The copy's objects are converted: they are the page's, away from its
    // document and its views.
    for (const YDKPtr<YOMObject>& layer : LayersOf(copy))
    {
        const uint32_t count = layer->GetChildCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            YDKPtr<YOMObject> object;
            if (!layer->GetChild(i, &object) || object.IsNull())
                continue;
            YDKPtr<YOMObject> replacement = Converted(object);
            // A replacement has inherited the metadata of its object, so the stripping has to
            // follow the conversion and act on whichever of the two will remain on the page.
            StripLinkAndSoundActions(replacement.IsNull() ? object.Get() : replacement.Get());
            if (!replacement.IsNull())
                ReplaceAt(layer, i, replacement);
        }
    }
    *out = copy.Detach();
    return true;
}

bool RasterizeContainersForCollaboration(YOMObject* page)
{
    // This changes the given page itself. Only groups directly in a layer are looked at, since
    // nested ones are drawn as part of their parent. A group that can't be drawn stays a group.
    for (const YDKPtr<YOMObject>& layer : LayersOf(page))
    {
        const uint32_t count = layer->GetChildCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            YDKPtr<YOMObject> object;
            if (!layer->GetChild(i, &object) || object.IsNull() || object->GetType() != YOM_OBJECT_GROUP)
                continue;
            YDKPtr<YOMObject> picture = RenderAsImage(object, kDrawMultimedia, false);
            if (picture.IsNull())
                continue;
            // RenderAsImage has just copied the group's transparency to the picture, so this value
            // must be set afterwards to take effect.
            picture->SetTransparency(255);
            ReplaceAt(layer, i, picture);
        }
    }
    return true;
}

std::wstring YOMCollaborationStem(const YOS_SYSTEM_TIME& time)
{
    // The numbers are joined without padding, the fastest changing first: milliseconds 45, second
    // 9, minute 7, hour 14, day 5 and month 3 give 45971453, followed by the year. Different times
    // can therefore share a stem (4 and 59 also start with 459), and the numbering of names in
    // YOMWriteCollaborationFiles takes care of that.
    const unsigned parts[] = {time.milliseconds, time.second, time.minute, time.hour,
                              time.day,          time.month,  time.year};
    std::wstring stem;
    for (unsigned part : parts)
        stem += std::to_wstring(part);
    return stem;
}

bool YOMWriteCollaborationFiles(YOMObject* page, YOMSerializer* serializer, const std::wstring& folder,
                                const YOS_SYSTEM_TIME& time, YOMCollaborationFiles* out)
{
    if (page == nullptr || serializer == nullptr || out == nullptr || folder.empty())
        return false;
    *out = YOMCollaborationFiles();
    // The document made for saving gets this clone, so the caller's page never becomes part of it.
    YDKPtr<YOMObject> full = CloneOf(page);
    if (full.IsNull())
        return false;
    YDKPtr<YOMObject> flat;
    if (FlattenDocumentForCollaboration(page, &flat))
        RasterizeContainersForCollaboration(flat);

    // Both names of one pair: two launches within a millisecond number theirs.
    const std::wstring stem = YOMCollaborationStem(time);
    const std::wstring base = folder.back() == L'/' ? folder : folder + L"/";
    bool named = false;
    for (unsigned n = 0; n < 1000 && !named; ++n)
    {
        // The first try uses the bare stem, later ones add -1 to -999. A pair then reads
        // stem-1.ink and stem-1m.ink.
        const std::wstring name = n == 0 ? stem : stem + L"-" + std::to_wstring(n);
        out->full = base + name + L".ink";
        out->flat = base + name + L"m.ink";
        bool taken = false;
        if (!TakeName(YDKToUTF8(out->full.c_str()), &taken))
        {
            if (taken)
                continue;
            // An error such as a missing folder would meet every other name as well, so the search
            // ends at once.
            return false;
        }
        // A number counts only if both names are free. When the second is taken, the first is
        // given back before the next number is tried, so no stray empty file is left behind.
        if (!TakeName(YDKToUTF8(out->flat.c_str()), &taken))
        {
            ::unlink(YDKToUTF8(out->full.c_str()).c_str());
            if (taken)
                continue;
            return false;
        }
        named = true;
    }
    if (!named)
        return false;

    const std::string flatPath = YDKToUTF8(out->flat.c_str());
    if (SaveDocument(serializer, full, out->full) != YOM_SERIALIZER_OK)
    {
        // Nothing was written: both names are given back.
        ::unlink(YDKToUTF8(out->full.c_str()).c_str());
        ::unlink(flatPath.c_str());
        return false;
    }
    if (flat.IsNull() || SaveDocument(serializer, flat, out->flat) != YOM_SERIALIZER_OK)
    {
        ::unlink(flatPath.c_str());
        return false;
    }
    return true;
}

std::wstring YOMCollaborationCommand(const YOMCollaborationFiles& files)
{
    // The chain below stops at the first step that fails, so each step can rely on the objects
    // made before it. Any failure yields an empty string, which callers can tell from a command
    // because a command has at least its quotes.
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> element;
    YDKPtr<YOSString> text;
    if (g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateDocument(&document) || document.IsNull() ||
        !g_oXMLFactory->CreateElement(L"COMMAND", &element) || element.IsNull() ||
        !element->SetAttribute(L"NAME", L"APS_COTEACH_LAUNCH") ||
        !element->SetAttribute(L"FILE1", files.full.c_str()) || !element->SetAttribute(L"FILE2", files.flat.c_str()) ||
        !document->AppendChild(element) || !document->SaveToString(&text) || text.IsNull() ||
        text->GetBuffer() == nullptr)
        return std::wstring();
    return L"\"" + std::wstring(text->GetBuffer()) + L"\"";
}
