/*
 * Builds a document from a zip archive whose manifest names SVG pages. Load indexes the entries,
 * unpacks attachments, reads the manifest and converts page after page; _ReadChild picks a reader
 * by tag and nests through _ReadGroup and _ReadDefs. One YOM_SMART_IMPORT_CONTEXT serves the whole
 * load: it holds the open archive, the definitions, the group transform in force, the caches of
 * pictures, clips and unpacked files, and the list of what was left out. A page's definitions are
 * read before its shapes, which refer to them by id, and the archive stays open until the last
 * page is done. An element that fails is left out without ending the import.
 */
#include "YOMNbimporterImpl.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YDKXMLUtils.h"
#include "YOMNotebookPackage.h"
#include "YOMNotebookXml.h"
#include "YOSImageBytes.h"
#include "YOSSerializerProgress.h"
#include "YOSXML.h"
#include "yom/YOMFacets.h"

namespace
{
using yomsvg::FileExtension;

const wchar_t kManifest[] = L"imsmanifest.xml";
// The log's lines for unknown tags: one per tag, at most this many tags.
constexpr size_t kMaxLoggedTags = 32;

using yomnb::ForEachElement;
using yomnb::TagOf;
using yomnb::Wide;

// Null when there is no object factory or it fails; callers test for that before they add
// anything.
YDKPtr<YOSList> NewList()
{
    YDKPtr<YOSList> list;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&list);
    return list;
}

YDKPtr<YOSString> NewString(const std::wstring& text)
{
    YDKPtr<YOSString> string;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateString(text.c_str(), &string);
    return string;
}

void SetFlag(YOMObject* object, const wchar_t* key)
{
    // A flag is stored as a single byte of value 1. If the data object cannot be made, the key is
    // simply not set.
    const uint8_t one = 1;
    YDKPtr<YOSData> data;
    if (!g_oObjectFactory.IsNull() && g_oObjectFactory->CreateData(&one, 1, 0, &data) && !data.IsNull())
        object->SetMetadata(key, data, 0);
}

void SetText(YOMObject* object, const wchar_t* key, const std::wstring& text)
{
    YDKPtr<YOSString> string = NewString(text);
    if (!string.IsNull())
        object->SetMetadata(key, string, 0);
}

// Ellipses and images take only the groups' negative offsets, as the
// vendor's files are read.
void NegativeOffsets(const YOM_SMART_IMPORT_CONTEXT& context, YOMSVGRect& box)
{
    // The box is mirrored at the offset: with offsetX = -100, a left of 10 and a right of 30
    // become 90 and 70. Left then exceeds right, so code using such a box cannot count on ordered
    // sides.
    if (context.offsetX < 0)
    {
        box.left = -context.offsetX - box.left;
        box.right = -context.offsetX - box.right;
    }
    if (context.offsetY < 0)
    {
        box.top = -context.offsetY - box.top;
        box.bottom = -context.offsetY - box.bottom;
    }
}

uint32_t NativeFill(uint32_t argb)
{
    // 0 can only be a default that no colour replaced, because ParseColor gives each colour it
    // writes an alpha of 0xFF. Black is 0xFF000000 and stays a fill.
    return argb == 0 ? YOM_COLOR_NONE : argb;
}

// The open entry read whole when its declared size is within the limit;
// null, or the YOM_LEFT_OUT_* reason it is not.
const wchar_t* ReadOpenEntry(YOSZipFileIO* zip, uint64_t limit, std::string& bytes)
{
    uint32_t size = 0;
    if (!zip->GetSize(&size))
        return YOM_LEFT_OUT_DAMAGED;
    // Checked against the declared size before reading, so an oversized entry is refused without
    // buffering it.
    if (size > limit)
        return YOM_LEFT_OUT_TOO_LARGE;
    return YOSReadExactly(zip, size, &bytes) ? nullptr : YOM_LEFT_OUT_DAMAGED;
}

// The entry parsed as XML; null when it is missing, too large or no XML,
// with the YOM_LEFT_OUT_* reason in `why`.
YDKPtr<YOSXMLDocument> ReadXmlEntry(YOSZipFileIO* zip, const std::wstring& name, const wchar_t** why = nullptr)
{
    YDKPtr<YOSXMLDocument> document;
    // Holds for an entry that does not open. Once it opens, the reason is set anew, and null then
    // means success.
    const wchar_t* reason = YOM_LEFT_OUT_MISSING;
    if (zip->OpenEntry(name.c_str()))
    {
        uint32_t size = 0;
        reason = !zip->GetSize(&size) ? YOM_LEFT_OUT_DAMAGED
                 : size > kNotebookMaxEntry ? YOM_LEFT_OUT_TOO_LARGE
                                            : nullptr;
        // The document loads straight from the open entry, so this has to come before CloseEntry.
        if (reason == nullptr && (g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateDocument(&document) ||
                                  document.IsNull() || !document->Load(zip)))
        {
            // A document that was created but failed to load is let go, since callers judge
            // success by whether the result is null.
            document.Release();
            reason = YOM_LEFT_OUT_DAMAGED;
        }
        zip->CloseEntry();
    }
    if (why != nullptr)
        *why = reason;
    return document;
}

// A copy of the picture turned over on the axes whose scale is below 0.
YDKPtr<YGSImage> Mirrored(YGSGraphicsFactory* graphics, YGSImage* image, bool flipX, bool flipY)
{
    // Starts as the given picture and is returned unchanged when it is no bitmap, is empty or its
    // pixels cannot be read.
    YDKPtr<YGSImage> result(image);
    YDKPtr<YGSBitmapImage> bitmap, copy;
    if (image == nullptr || !image->QueryInterface(IID_YGSBitmapImage, bitmap.Receive()) || bitmap.IsNull())
        return result;
    const uint32_t w = image->GetWidth(), h = image->GetHeight();
    if (w == 0 || h == 0)
        return result;
    // The size is multiplied as size_t, since width times height can exceed 32 bits.
    std::vector<uint32_t> pixels(size_t(w) * h), turned(size_t(w) * h);
    if (!bitmap->GetPixelData(pixels.data()))
        return result;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            turned[size_t(flipY ? h - 1 - y : y) * w + (flipX ? w - 1 - x : x)] = pixels[size_t(y) * w + x];
    if (graphics->CreateBitmapImageFromData(w, h, turned.data(), &copy) && !copy.IsNull())
        result = YDKPtr<YGSImage>(copy.Get());
    return result;
}
} // namespace

YOMNbimporterImpl::YOMNbimporterImpl(YOMObjectFactory* objects, YGSGraphicsFactory* graphics)
    : m_objects(objects), m_graphics(graphics)
{
}

uint32_t YOMNbimporterImpl::Load(YOSList* objects, const wchar_t* path, YOSInterface*,
                                 YOMProgressReceiver* progress, uint32_t)
{
    if (objects == nullptr)
        return YOM_SERIALIZER_FAILED;
    // Missing services or a null path count as an invalid format; a file that does not open as a
    // zip is reported below as not supported.
    if (path == nullptr || m_objects.IsNull() || m_graphics.IsNull() || g_oIOFactory.IsNull() ||
        g_oXMLFactory.IsNull())
        return YOM_SERIALIZER_INVALID_FORMAT;
    YDK_LOG(YOS_LOG_STATUS, this, L"Loading Smart Diviveve document: %ls", path);

    YOM_SMART_IMPORT_CONTEXT context;
    if (!g_oIOFactory->CreateZipFileIO(&context.archive) || context.archive.IsNull() ||
        !context.archive->Open(path, YOS_IO_READ))
        return YOM_SERIALIZER_NOT_SUPPORTED;
    YDKPtr<YOSArray> names;
    if (context.archive->GetEntryNames(&names) && !names.IsNull())
        for (uint32_t i = 0; i < names->GetCount(); ++i)
        {
            YOSInterface* item = nullptr; // borrowed
            YDKPtr<YOSString> name;
            // Each name enters the tables once, even if the archive lists it twice. entryOrder
            // keeps the archive's order for the later passes, and `slashed` leads from the
            // evened-out form back to the name as stored.
            if (names->GetAt(i, &item) && item != nullptr && item->QueryInterface(IID_YOSString, name.Receive()))
                if (context.entries.insert(Wide(name)).second)
                {
                    context.entryOrder.push_back(Wide(name));
                    context.slashed.emplace(YOMNotebookSlashed(Wide(name)), Wide(name));
                }
        }
    // A multimedia plug-in may make clips without a whole multimedia system.
    context.multimedia = YDKPtr<YMSMultimediaFactory>(g_oMultimediaFactory.Get());
    if (context.multimedia.IsNull() && !g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YMSMultimediaFactory, context.multimedia.Receive());

    YDKPtr<YOMDocument> document;
    if (!m_objects->CreateDocument(nullptr, nullptr, &document) || document.IsNull())
        return YOM_SERIALIZER_INVALID_FORMAT;
    YDKPtr<YOSString> folder;
    // Without a folder the unpacker stays unset: attachments and media are then left out, but the
    // pages still load. The keeper is handed to the document so that the folder outlasts this
    // call.
    if (m_objects->CreateUnpackFolder(&folder, &context.keeper) && !context.keeper.IsNull())
    {
        context.folder = Wide(folder);
        context.unpacker.reset(new yomink::Unpacker(YDKToUTF8(context.folder.c_str())));
        document->SetMetadata(YOM_METADATA_UNPACK_FOLDER, context.keeper, YOM_METADATA_MODEL_ONLY);
    }
    // Done ahead of the pages, so attachments draw first on the total size limit that they share
    // with media.
    _ReadAttachments(context, document);

    YDKPtr<YOSXMLDocument> manifest = ReadXmlEntry(context.archive, kManifest);
    // A manifest that does not read leaves the page list empty, and the load ends below as an
    // invalid format.
    if (!manifest.IsNull())
        context.pages = YOMNotebookReadManifest(manifest);
    manifest.Release();
    uint32_t converted = 0, current = 0;
    for (const std::wstring& name : context.pages)
    {
        // Called before each page with a count starting at 1. On cancelling, the document is
        // dropped with its smart pointer and the caller's list stays as it was.
        if (!YOSSerializerProgress(progress, YOM_PROGRESS_LOAD, uint32_t(context.pages.size()), ++current))
        {
            context.archive->Close();
            return YOM_SERIALIZER_CANCELLED;
        }
        YDK_LOG(YOS_LOG_STATUS, this, L"Reading SVG page: %ls", name.c_str());
        const wchar_t* why = nullptr;
        YDKPtr<YOSXMLDocument> page = ReadXmlEntry(context.archive, name, &why);
        if (page.IsNull())
        {
            // Two records with different reach: the log takes one line per kind of problem, while
            // leftOut takes each page name with its reason.
            _Skipped(context, L"page", L"a page file is missing, too large or no XML: " + name);
            context.leftOut.Add(why, name);
            continue;
        }
        if (ReadPageFile(context, page, document))
            ++converted;
        else
            context.leftOut.Add(YOM_LEFT_OUT_DAMAGED, name);
    }
    // Pictures, media and sounds are fetched from the archive while pages are read, so it cannot
    // be closed sooner.
    context.archive->Close();
    if (context.soundsWithoutClip > 0)
        YDK_LOG(YOS_LOG_TRACE, this, L"Diviveve file \"%ls\": %u sounds play only once a multimedia system exists",
                path, context.soundsWithoutClip);
    // One readable page is enough for success; with none, the caller gets no document.
    if (converted == 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Diviveve file \"%ls\" holds no page that could be read", path);
        return YOM_SERIALIZER_INVALID_FORMAT;
    }
    document->SetActiveChildIndex(0);
    document->FinishBuild();
    document->PrepareForUse();
    context.leftOut.GiveTo(document);
    // The document is handed over last, when it is complete, so none of the failing returns above
    // leaves one in the list.
    objects->AddTail(document.Get());
    return YOM_SERIALIZER_OK;
}

std::wstring YOMNbimporterImpl::_Entry(const YOM_SMART_IMPORT_CONTEXT& context, const std::wstring& reference)
{
    // The exact name wins. Otherwise the evened-out forms are compared and the archive's own
    // spelling is returned, which is the one OpenEntry needs. An unknown reference gives an empty
    // text.
    if (reference.empty() || context.entries.count(reference) != 0)
        return reference;
    const auto found = context.slashed.find(YOMNotebookSlashed(reference));
    return found != context.slashed.end() ? found->second : std::wstring();
}

void YOMNbimporterImpl::_Skipped(YOM_SMART_IMPORT_CONTEXT& context, const std::wstring& kind,
                                 const std::wstring& detail)
{
    // The set remembers the kind and not the detail, so a hundred bad files of one kind make one
    // log line, naming the first.
    if (context.logged.insert(L"skip:" + kind).second)
        YDK_LOG(YOS_LOG_ERROR, this, L"Diviveve import left out: %ls", detail.c_str());
}

std::wstring YOMNbimporterImpl::_Unpack(YOM_SMART_IMPORT_CONTEXT& context, const std::wstring& entry,
                                        const std::string& relative)
{
    // An entry used several times is unpacked once, and later calls get the same path.
    const auto done = context.unpacked.find(entry);
    if (done != context.unpacked.end())
        return done->second;
    // A target name already written for another entry is refused, which keeps the first file from
    // being overwritten.
    if (!context.unpacker || !context.unpacker->IsOpen() || relative.empty() ||
        context.written.count(relative) != 0)
        return std::wstring();
    // Worked on as a copy: context.total moves on only after a successful extraction, so a failed
    // file uses up none of the budget.
    uint64_t total = context.total;
    // The file may take one entry's limit or what is left of the overall limit, whichever is less.
    // If 10 MiB of the total remain, a 20 MiB file fails although an entry may be larger.
    const uint64_t limit = std::min(kNotebookMaxTotal, context.total + kNotebookMaxEntry);
    if (!context.unpacker->Extract(context.archive, entry, relative, total, limit))
    {
        // What the failed copy left goes: the name is new in our folder.
        ::unlink((context.unpacker->Folder() + "/" + relative).c_str());
        _Skipped(context, L"unpack", L"an attached or media file could not be unpacked (too large or damaged): " +
                                         entry);
        // Extract counts the declared size whether or not it was written.
        context.leftOut.Add(total > limit ? YOM_LEFT_OUT_TOO_LARGE : YOM_LEFT_OUT_DAMAGED, entry);
        return std::wstring();
    }
    context.total = total;
    context.written.insert(relative);
    const std::wstring path = context.folder + L"/" + YDKFromUTF8(relative.c_str());
    // Only successes are remembered; both this table and `written` are filled after the file is
    // complete.
    context.unpacked.emplace(entry, path);
    return path;
}

void YOMNbimporterImpl::_ReadAttachments(YOM_SMART_IMPORT_CONTEXT& context, YOMDocument* document)
{
    YDKPtr<YOSList> list = NewList();
    if (list.IsNull() || !context.unpacker)
        return;
    for (const std::wstring& entry : context.entryOrder)
    {
        // The stored entry name is tested as it is, with its backslash, and the folder may stand
        // anywhere in it.
        if (entry.find(L"attachments\\") == std::wstring::npos)
            continue;
        const std::string relative = YOMNotebookAttachmentPath(entry);
        if (relative.empty())
        {
            _Skipped(context, L"attachment name", L"an attached file whose name leaves its folder: " + entry);
            context.leftOut.Add(YOM_LEFT_OUT_DAMAGED, entry);
            continue;
        }
        // Attached files and media have folders of their own: neither can
        // take the other's names.
        const std::wstring path = _Unpack(context, entry, "attachments/" + relative);
        YDKPtr<YOMAttachment> attachment;
        if (!path.empty() && m_objects->CreateAttachment(path.c_str(), 0, 1, &attachment) && !attachment.IsNull())
            list->AddTail(attachment.Get());
    }
    document->SetMetadata(L"ATTACHMENT", list, 0);
}

bool YOMNbimporterImpl::ReadPageFile(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLDocument* page,
                                     YOMDocument* document)
{
    YDKPtr<YOSXMLElement> svg;
    svg.Attach(YDKGetChildElement(page, L"svg"));
    if (svg.IsNull())
        return false;
    YDKPtr<YOMPage> made = _ReadPage(context, svg);
    // A page that cannot be built or added returns false, and Load then lists it as damaged.
    return !made.IsNull() && document->AddChild(made);
}

YDKPtr<YOMPage> YOMNbimporterImpl::_ReadPage(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* svg)
{
    float width = 0, height = 0;
    m_reader.ReadSize(svg, width, height);
    // Opaque white stands unless the background rectangle names a "#" colour: "none" is skipped,
    // and a url reference only sets the alpha, which is full already.
    uint32_t background = 0xFFFFFFFFu;
    YDKPtr<YOSXMLElement> backgroundRect;
    backgroundRect.Attach(YDKGetChildElement(svg, L"rect"));
    if (!backgroundRect.IsNull())
        m_reader.ReadFillColor(backgroundRect, background);
    // Read first, because the background lookup and rectangles filled by reference search this
    // table.
    ForEachElement(svg, L"defs", [&](YOSXMLElement* defs) { _ReadDefs(context, defs); });

    // The context outlives the page, so the transform of earlier groups is cleared here. A scale
    // of 0 stands for none given, a meaning that the scale rule in _ReadImage depends on.
    context.offsetX = context.offsetY = 0;
    context.scaleX = context.scaleY = 0;
    context.rotation = 0;
    context.depth = 0;
    YDKPtr<YOSList> children = NewList();
    if (children.IsNull())
        return YDKPtr<YOMPage>();
    const bool tall = height > 600;
    float bottom = 0;
    const auto widen = [&bottom](YOMObject* object) {
        float l = 0, t = 0, r = 0, b = 0;
        // The larger of top and bottom is taken because mirrored ellipses and images can have
        // their top value below their bottom value.
        if (object->GetBounds(&l, &t, &r, &b, nullptr))
            bottom = std::max(bottom, std::max(t, b));
    };
    YDKPtr<YOMObject> backgroundObject;
    if (!backgroundRect.IsNull())
    {
        const std::wstring id = m_reader.ReadUrlReference(backgroundRect, L"style");
        // The background rectangle names its definition through "style". The definition is cloned,
        // so that the page gets an object of its own.
        const auto found = id.empty() ? context.defs.end() : context.defs.find(id);
        YDKPtr<YOSObject> copy;
        if (found != context.defs.end() && found->second->Clone(&copy) && !copy.IsNull())
            copy->QueryInterface(IID_YOMObject, backgroundObject.Receive());
        if (!backgroundObject.IsNull() && tall)
            widen(backgroundObject);
    }
    // The page's outermost groups are only walked through: their children go directly into the
    // layer, no container is made for them and their own transform is not read.
    ForEachElement(svg, L"g", [&](YOSXMLElement* group) {
        ForEachElement(group, nullptr, [&](YOSXMLElement* element) {
            YDKPtr<YOMObject> object = _ReadChild(context, element, false);
            if (object.IsNull())
                return;
            if (tall)
                widen(object);
            children->AddTail(object.Get());
        });
    });

    YDKPtr<YOMObject> layer;
    YDKPtr<YOSList> layers = NewList();
    YDKPtr<YOMPage> page;
    // The nesting is children in a layer, the layer in a list, the list in the page; failure at
    // any of these steps gives up the page.
    if (layers.IsNull() || !m_objects->CreateLayer(nullptr, children, &layer) || layer.IsNull())
        return page;
    layers->AddTail(layer.Get());
    if (!m_objects->CreatePage(nullptr, width, height, background, layers, &page) || page.IsNull())
        return page;
    if (!backgroundObject.IsNull())
        page->SetBackground(backgroundObject, YOM_BACKGROUND_TILE);
    if (tall)
    {
        // A tall page is cut to its content, never below 600.
        YOSPOINT first{}, second{};
        float angle = 0;
        // A page 1200 high whose content ends at 840 becomes 840 high; with content ending at 300
        // it becomes 600. Origin, width and angle are kept.
        if (page->GetGeometry(&first, &second, &angle))
            page->SetGeometry(first, YOSPOINT{second.x, std::max(bottom, 600.0f)}, angle);
    }
    page->SetActiveChildIndex(0);
    return page;
}

void YOMNbimporterImpl::_ReadDefs(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* defs)
{
    ForEachElement(defs, nullptr, [&](YOSXMLElement* entry) {
        const std::wstring id = YOMSVGAttributeReader::Text(entry, L"id");
        YDKPtr<YOSXMLNode> last;
        YDKPtr<YOSXMLElement> element;
        // The id belongs to the entry, but the object comes from its last child node. An entry
        // without an id, without children or ending in a node that is no element is passed over.
        if (id.empty() || !entry->GetLastChild(&last) || last.IsNull() ||
            !last->QueryInterface(IID_YOSXMLElement, element.Receive()) || element.IsNull())
            return;
        YDKPtr<YOMObject> object = _ReadChild(context, element, false);
        if (object.IsNull())
            return;
        YDK_LOG(YOS_LOG_STATUS, this, L"Adding id(%ls) for type(%ls) to <defs> table", id.c_str(),
                TagOf(element).c_str());
        // A later definition with the same id replaces the earlier one.
        context.defs[id] = object;
    });
}

// Central dispatch, called for page content, group children and definitions. A null result means
// that there is nothing to add, which is also the normal outcome for "defs", whose objects go into
// the table instead.
YDKPtr<YOMObject> YOMNbimporterImpl::_ReadChild(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element,
                                                bool fade)
{
    YDKPtr<YOMObject> object;
    // Groups and defs nest: deeper content is left out.
    if (context.depth >= kNotebookMaxDepth)
    {
        _Skipped(context, L"depth", L"elements nested deeper than " + std::to_wstring(kNotebookMaxDepth));
        return object;
    }
    const std::wstring tag = TagOf(element);
    // The count covers this element and all read beneath it. It must drop again on the single way
    // out below; a return in between would make following siblings count as deeper.
    ++context.depth;
    if (tag == L"g")
        object = _ReadGroup(context, element, fade);
    else if (tag == L"line")
        object = _ReadLine(context, element);
    else if (tag == L"rect")
        object = _ReadRect(context, element);
    else if (tag == L"circle" || tag == L"ellipse")
        object = _ReadEllipse(context, element, tag == L"circle");
    else if (tag == L"path" || tag == L"polygon" || tag == L"polyline")
        object = _ReadPointObject(context, element, tag);
    else if (tag == L"image")
        object = _ReadImage(context, element);
    else if (tag == L"flash" || tag == L"video")
        object = _ReadMedia(context, element);
    else if (tag == L"text")
        object = _ReadText(context, element);
    else if (tag == L"defs")
        _ReadDefs(context, element);
    else if (context.unknownTags.size() < kMaxLoggedTags && context.unknownTags.insert(tag).second)
        YDK_LOG(YOS_LOG_ERROR, this, L"Nbimporter encountered an unknown tag: %ls", tag.c_str());
    --context.depth;
    if (!object.IsNull())
        object->SetMode(1);
    return object;
}

YDKPtr<YOMObject> YOMNbimporterImpl::_ReadGroup(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element,
                                                bool fade)
{
    YDKPtr<YOMObject> group;
    // Kept for restoring after the children: offsets of nested groups add up on the way in and
    // must not reach the group's siblings.
    const float keptX = context.offsetX, keptY = context.offsetY;
    float tx = 0, ty = 0;
    m_reader.ReadTranslation(element, tx, ty);
    const bool metafile = YOMSVGAttributeReader::Text(element, L"class") == L"metafile";
    // Ordinary groups enter with the sign turned: translate(100,50) gives the offsets -100 and
    // -50, and a translate(20,0) inside it gives -120 and -50. The readers of lines, ellipses,
    // images and points then mirror coordinates at these values.
    context.offsetX += metafile ? tx : -tx;
    context.offsetY += metafile ? ty : -ty;
    // ReadScale writes only what it reads, so clearing first keeps the outer group's scale from
    // counting as this one's.
    context.scaleX = context.scaleY = 0;
    m_reader.ReadScale(element, context.scaleX, context.scaleY);
    context.rotation = 0;
    m_reader.ReadRotation(element, context.rotation);
    // A local copy is needed because a nested group sets context.rotation to 0 when it ends.
    const float rotation = context.rotation;
    bool fadesItself = false;
    // Separates the group that starts a fade from those inside it: the whole subtree is read with
    // `fade` set, but only the starting group is locked below.
    if (!fade && m_reader.ReadAnimationType(element) == L"Fade In")
        fade = fadesItself = true;

    YDKPtr<YOSList> children = NewList();
    if (children.IsNull())
        return group;
    ForEachElement(element, nullptr, [&](YOSXMLElement* child) {
        YDKPtr<YOMObject> object = _ReadChild(context, child, fade);
        if (object.IsNull())
            return;
        // A nested group leaves its own call with transparency 5 and is put back to 255 here by
        // its parent, so within a fading subtree the outermost group alone keeps the 5.
        if (fade && (object->GetTransparency() == 5 || object->GetTransparency() == 10))
            object->SetTransparency(255);
        children->AddTail(object.Get());
    });
    context.offsetX = keptX;
    context.offsetY = keptY;
    context.rotation = 0;
    // A group whose children were all left out is dropped too, so no empty container reaches the
    // page.
    if (children->GetCount() == 0 || !m_objects->CreateContainer(nullptr, children, &group) || group.IsNull())
        return YDKPtr<YOMObject>();
    YOSPOINT first{}, second{};
    float angle = 0;
    // Only "metafile" groups turn as a whole. The container's corner points are kept and just the
    // angle is replaced.
    if (metafile && rotation != 0 && group->GetGeometry(&first, &second, &angle))
        group->SetGeometry(first, second, rotation);
    _ReadVisibility(element, group);
    _ReadProperties(context, element, group);
    if (fade)
        group->SetTransparency(5);
    if (fadesItself)
        SetFlag(group, L"LOCKED");
    return group;
}

YOMNbimporterImpl::ShapeStyle YOMNbimporterImpl::_ReadShapeStyle(YOSXMLElement* element) const
{
    // Each reader leaves its field alone when the attribute is absent, so the defaults of
    // ShapeStyle apply field by field.
    ShapeStyle style;
    m_reader.ReadStrokeWidth(element, style.width);
    m_reader.ReadStrokeColor(element, style.color);
    m_reader.ReadFillColor(element, style.fill);
    m_reader.ReadLineStyle(element, style.style);
    m_reader.ReadOpacity(element, style.alpha);
    m_reader.ReadRotation(element, style.rotation);
    return style;
}

YDKPtr<YOMObject> YOMNbimporterImpl::_ReadLine(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element)
{
    float width = 1.0f;
    uint32_t color = 0xFF000000u, style = 0, alpha = 255;
    m_reader.ReadStrokeWidth(element, width);
    m_reader.ReadStrokeColor(element, color);
    m_reader.ReadLineStyle(element, style);
    m_reader.ReadOpacity(element, alpha);
    YOSPOINT start{}, end{};
    m_reader.ReadLineEnds(element, start, end);
    // An offset of either sign mirrors the line: with -100 or 100 an x of 10 becomes 90. Each axis
    // is decided on its own, and 0 leaves the coordinate as read.
    if (context.offsetX != 0)
    {
        start.x = std::fabs(context.offsetX) - start.x;
        end.x = std::fabs(context.offsetX) - end.x;
    }
    if (context.offsetY != 0)
    {
        start.y = std::fabs(context.offsetY) - start.y;
        end.y = std::fabs(context.offsetY) - end.y;
    }
    bool arrowStart = false, arrowEnd = false;
    m_reader.ReadArrowMarkers(element, arrowStart, arrowEnd);
    const uint32_t ends = (arrowStart ? YOM_LINE_END_START : 0) | (arrowEnd ? YOM_LINE_END_END : 0);
    YDKPtr<YOMObject> line;
    if (!m_objects->CreateLine(nullptr, start.x, start.y, end.x, end.y, width, color, style, ends, alpha, &line) ||
        line.IsNull())
        return YDKPtr<YOMObject>();
    _ReadVisibility(element, line);
    _ReadProperties(context, element, line);
    return line;
}

YDKPtr<YOMObject> YOMNbimporterImpl::_ReadRect(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element)
{
    YDKPtr<YOMObject> rect;
    const std::wstring id = m_reader.ReadUrlReference(element, L"fill");
    const auto found = id.empty() ? context.defs.end() : context.defs.find(id);
    // A rectangle filled by reference to a known definition stands for that object. Its own
    // position, size and properties are not read; an unknown id falls through to a plain
    // rectangle.
    if (found != context.defs.end())
    {
        // Each use its own copy: deleting or undoing one leaves the others.
        YDKPtr<YOSObject> copy;
        if (found->second->Clone(&copy) && !copy.IsNull())
            copy->QueryInterface(IID_YOMObject, rect.Receive());
        return rect;
    }
    float x = 0, y = 0, w = 0, h = 0;
    m_reader.ReadPosition(element, x, y);
    m_reader.ReadSize(element, w, h);
    const ShapeStyle s = _ReadShapeStyle(element);
    if (!m_objects->CreateRectangle(nullptr, x, y, x + w, y + h, s.rotation, s.width, s.color, s.style,
                                    NativeFill(s.fill), s.alpha, &rect) ||
        rect.IsNull())
        return YDKPtr<YOMObject>();
    _ReadVisibility(element, rect);
    _ReadProperties(context, element, rect);
    return rect;
}

YDKPtr<YOMObject> YOMNbimporterImpl::_ReadEllipse(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element,
                                                  bool circle)
{
    YOMSVGRect box;
    // Circles keep the box of their attributes; only ellipses go through the offset rule.
    if (circle)
        m_reader.ReadCircleBounds(element, box);
    else
    {
        m_reader.ReadEllipseBounds(element, box);
        NegativeOffsets(context, box);
    }
    const ShapeStyle s = _ReadShapeStyle(element);
    YDKPtr<YOMObject> ellipse;
    if (!m_objects->CreateEllipse(nullptr, box.left, box.top, box.right, box.bottom, s.rotation, s.width, s.color,
                                  s.style, NativeFill(s.fill), s.alpha, &ellipse) ||
        ellipse.IsNull())
        return YDKPtr<YOMObject>();
    _ReadVisibility(element, ellipse);
    _ReadProperties(context, element, ellipse);
    return ellipse;
}

YDKPtr<YOMObject> YOMNbimporterImpl::_ReadPointObject(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element,
                                                      const std::wstring& tag)
{
    std::vector<YOSPOINT> points;
    const bool read = tag == L"path" ? m_reader.ReadPathPoints(element, points) : m_reader.ReadPoints(element, points);
    // The empty test is needed beside the flag, because an absent "points" attribute counts as
    // read.
    if (!read || points.empty())
    {
        _Skipped(context, tag, L"a " + tag + L" whose points do not read (curves, arcs or stray values)");
        return YDKPtr<YOMObject>();
    }
    // The outline is closed by repeating the first point. A path gets this from its "z" while
    // being read, and a polyline stays open.
    if (tag == L"polygon")
        points.push_back(points.front());
    float ownX = 0, ownY = 0;
    m_reader.ReadTranslation(element, ownX, ownY);
    // The element's own translation is added to the group's offset before the mirroring: -100 from
    // the group and 30 of its own give -70, so an x of 10 becomes 60.
    const float a = context.offsetX + ownX, b = context.offsetY + ownY;
    // Started inside out, so that the first point with coordinates inside this range sets both
    // ends.
    float minX = 32767, minY = 32767, maxX = -32768, maxY = -32768;
    for (YOSPOINT& point : points)
    {
        if (a != 0)
            point.x = std::fabs(a) - point.x;
        if (b != 0)
            point.y = std::fabs(b) - point.y;
        // Taken after the mirroring, so that the box handed to the factory matches the points
        // handed over with it.
        minX = std::min(minX, point.x);
        minY = std::min(minY, point.y);
        maxX = std::max(maxX, point.x);
        maxY = std::max(maxY, point.y);
    }
    const ShapeStyle s = _ReadShapeStyle(element);
    YDKPtr<YOMObject> object;
    const uint32_t count = uint32_t(points.size());
    // A path becomes a polygon object as well, whether or not a "z" closed it; only polylines are
    // created without a fill.
    const bool made = tag == L"polyline"
                          ? m_objects->CreatePolyline(nullptr, minX, minY, maxX, maxY, s.rotation, points.data(), count,
                                                      s.width, s.color, s.alpha, 0, 0, &object)
                          : m_objects->CreatePolygon(nullptr, minX, minY, maxX, maxY, s.rotation, points.data(), count,
                                                     s.width, s.color, s.style, NativeFill(s.fill), s.alpha, &object);
    if (!made || object.IsNull())
        return YDKPtr<YOMObject>();
    _ReadVisibility(element, object);
    _ReadProperties(context, element, object);
    return object;
}

YDKPtr<YGSImage> YOMNbimporterImpl::_LoadImage(YOM_SMART_IMPORT_CONTEXT& context, const std::wstring& name)
{
    // Failures are cached as null, so a missing or damaged picture is opened and listed once
    // however many elements refer to it.
    const auto cached = context.images.find(name);
    if (cached != context.images.end())
        return cached->second;
    // This creates the null slot before anything is tried; each early return below leaves it as
    // the remembered failure.
    YDKPtr<YGSImage>& image = context.images[name];
    const std::wstring entry = _Entry(context, name);
    if (entry.empty() || !context.archive->OpenEntry(entry.c_str()))
    {
        context.leftOut.Add(YOM_LEFT_OUT_MISSING, name);
        return image;
    }
    std::string bytes;
    const wchar_t* why = ReadOpenEntry(context.archive, kNotebookMaxEntry, bytes);
    // The bytes are in memory by now, so the entry is closed before decoding and whatever the read
    // returned.
    context.archive->CloseEntry();
    if (why != nullptr)
        _Skipped(context, L"image size", L"a picture entry larger than 64 MiB or damaged: " + entry);
    const YDKString mime = YDKGetImageMimeType(FileExtension(name).c_str());
    YDKPtr<YGSBitmapImage> bitmap;
    // The format is judged by the extension of the reference; an extension without an image type
    // counts as damaged and is not decoded.
    if (why == nullptr && !mime.IsEmpty() && YOSDecodeImage(m_graphics, bytes, mime.GetBuffer(), bitmap))
        image = YDKPtr<YGSImage>(bitmap.Get());
    else
        context.leftOut.Add(why != nullptr ? why : YOM_LEFT_OUT_DAMAGED, entry);
    return image;
}

YDKPtr<YOMObject> YOMNbimporterImpl::_ReadImage(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element)
{
    float x = 0, y = 0, w = 0, h = 0, rotation = 0;
    uint32_t alpha = 255;
    m_reader.ReadPosition(element, x, y);
    m_reader.ReadSize(element, w, h);
    m_reader.ReadOpacity(element, alpha);
    m_reader.ReadRotation(element, rotation);
    YOMSVGRect box{x, y, x + w, y + h};
    NegativeOffsets(context, box);
    const std::wstring reference = YOMSVGAttributeReader::Text(element, L"xlink:href");
    YDKPtr<YGSImage> image = _LoadImage(context, reference);
    if (image.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to read image: %ls", reference.c_str());
        return YDKPtr<YOMObject>();
    }
    float sx = 0, sy = 0;
    m_reader.ReadScale(element, sx, sy);
    // Equal values cancel out to 0, the mark for no scale. Own -1 in a group of -1 is turned twice
    // and so not at all; own 0 takes the group's -1; own -1 in a group without a scale stays -1.
    const auto settle = [](float own, float group) { return own == group ? 0.0f : own == 0 ? group : own; };
    sx = settle(sx, context.scaleX);
    sy = settle(sy, context.scaleY);
    // Only the sign matters: a scale of 2 changes nothing here, since the size comes from width
    // and height.
    if (sx < 0 || sy < 0)
        image = Mirrored(m_graphics, image, sx < 0, sy < 0);
    YDKPtr<YOMObject> object;
    if (!m_objects->CreateRotatedImageObject(nullptr, box.left, box.top, box.right, box.bottom, rotation, image, alpha,
                                             &object) ||
        object.IsNull())
        return YDKPtr<YOMObject>();
    _ReadVisibility(element, object);
    _ReadProperties(context, element, object);
    return object;
}

YDKPtr<YOMObject> YOMNbimporterImpl::_ReadMedia(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element)
{
    float x = 0, y = 0, w = 0, h = 0, rotation = 0;
    m_reader.ReadPosition(element, x, y);
    m_reader.ReadSize(element, w, h);
    m_reader.ReadRotation(element, rotation);
    const std::wstring reference = YOMSVGAttributeReader::Text(element, L"xlink:href");
    const std::wstring slashed = YOMNotebookSlashed(reference);
    const std::string relative = YOMNotebookSafePath(reference);
    const std::wstring entryName = _Entry(context, reference);
    // Both names are needed: `relative` is where the file goes in the unpack folder, entryName is
    // what the archive calls it.
    const std::wstring path =
        relative.empty() || entryName.empty() ? std::wstring() : _Unpack(context, entryName, "media/" + relative);
    if (path.empty())
    {
        _Skipped(context, L"media", L"a video or Flash element whose file is missing or could not be unpacked: " +
                                        reference);
        // One that could not be unpacked is named already.
        if (entryName.empty() || relative.empty())
            context.leftOut.Add(entryName.empty() ? YOM_LEFT_OUT_MISSING : YOM_LEFT_OUT_DAMAGED, reference);
        return YDKPtr<YOMObject>();
    }
    YDKPtr<YOSList> attachments = NewList();
    const size_t slash = slashed.rfind(L'/');
    // A reference without a folder part has no companions, and the attachment list then stays
    // empty.
    if (slash != std::wstring::npos && slash > 0 && !attachments.IsNull())
    {
        // The companion files of the media's folder come along.
        const std::wstring folderPart = slashed.substr(0, slash);
        for (const std::wstring& entry : context.entryOrder)
        {
            const std::wstring name = YOMNotebookSlashed(entry);
            const size_t last = name.rfind(L'/');
            // Takes files directly in the folder: for "media/a", the entry "media/a/x.xml"
            // qualifies, while "media/a/b/x.xml" and "media/ab/x.xml" do not.
            if (last == std::wstring::npos || name.compare(0, last, folderPart) != 0 || last != folderPart.size())
                continue;
            const std::wstring file = name.substr(last + 1);
            const std::wstring extension = FileExtension(file);
            // The media file itself is unpacked already. Other swf and flv files are passed over
            // here; one that has its own element is unpacked when that element is read.
            if (file.empty() || extension == L"swf" || extension == L"flv" || entry == entryName)
                continue;
            const std::string target = YOMNotebookSafePath(name);
            // The result is not needed: a companion that cannot be unpacked does not cost the page
            // its media object.
            if (!target.empty())
                _Unpack(context, entry, "media/" + target);
        }
        const std::string folder = YOMNotebookSafePath(folderPart);
        YDKPtr<YOMAttachment> attachment;
        // One attachment stands for the whole companion folder, unlike the one per file in
        // _ReadAttachments.
        if (!folder.empty() &&
            m_objects->CreateAttachment((context.folder + L"/media/" + YDKFromUTF8(folder.c_str())).c_str(), 1, 1,
                                        &attachment) &&
            !attachment.IsNull())
            attachments->AddTail(attachment.Get());
    }
    YDKPtr<YOMObject> media;
    if (!m_objects->CreateMediaObject(x, y, x + w, y + h, rotation, path.c_str(), FileExtension(reference).c_str(),
                                      nullptr, 255, &media) ||
        media.IsNull())
        return YDKPtr<YOMObject>();
    if (!attachments.IsNull() && attachments->GetCount() > 0)
        media->SetMetadata(L"ATTACHMENT", attachments, 0);
    _ReadVisibility(element, media);
    _ReadProperties(context, element, media);
    return media;
}

YDKPtr<YMSMultimediaClip> YOMNbimporterImpl::_LoadClip(YOM_SMART_IMPORT_CONTEXT& context,
                                                       const std::wstring& reference)
{
    const auto cached = context.clips.find(reference);
    if (cached != context.clips.end())
        return cached->second;
    // The slot exists before the attempt, so a sound that gave no clip is not tried again for
    // other elements with the same token.
    YDKPtr<YMSMultimediaClip>& clip = context.clips[reference];
    // Without a multimedia factory the file is neither unpacked nor listed as left out;
    // _ReadProperties counts the sound instead.
    if (context.multimedia.IsNull())
        return clip;
    // The clip plays the unpacked copy, which lives as long as the document.
    const std::string relative = YOMNotebookSafePath(reference);
    const std::wstring entry = _Entry(context, reference);
    const std::wstring path = relative.empty() || entry.empty() ? std::wstring()
                                                                : _Unpack(context, entry, "media/" + relative);
    if (entry.empty() || relative.empty())
        context.leftOut.Add(entry.empty() ? YOM_LEFT_OUT_MISSING : YOM_LEFT_OUT_DAMAGED, reference);
    if (!path.empty())
        context.multimedia->CreateClip(path.c_str(), nullptr, FileExtension(reference).c_str(), 1, &clip);
    return clip;
}

void YOMNbimporterImpl::_ReadVisibility(YOSXMLElement* element, YOMObject* object)
{
    // -1 marks the attribute as absent, because ReadInt leaves it in place then; the object keeps
    // the visibility it was created with.
    int32_t visible = -1;
    m_reader.ReadInt(element, L"visible", visible);
    if (visible != -1)
        object->SetVisible(YOSBOOL(uint8_t(visible)));
}

void YOMNbimporterImpl::_ReadProperties(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element,
                                        YOMObject* object)
{
    int32_t locked = 0, cloner = 0;
    m_reader.ReadInt(element, L"locked", locked);
    // Other values of "locked" set nothing.
    if (locked == 30)
        SetFlag(object, L"LOCKED");
    m_reader.ReadInt(element, L"cloner", cloner);
    if (cloner == 1)
    {
        SetFlag(object, L"CLONE");
        SetText(object, L"CLONE_Z_ORDER", L"TOP");
        SetText(object, L"ONDRAG", L"CLONE");
    }
    // Page names are resolved against the manifest's list, which Load fills before the first page
    // is read.
    const std::wstring link = m_reader.ReadHyperlink(element, context.pages);
    if (!link.empty())
    {
        SetText(object, L"HYPERLINK", link);
        SetText(object, L"ONCLICK", L"HYPERLINK");
    }
    const std::wstring animation = m_reader.ReadAnimationType(element);
    // Link, animation and sound each write ONCLICK, in this order, so on an object that has
    // several of them the sound is written last.
    if (animation == L"Fade In" || animation == L"Fade Out")
        _SetFadeAnimation(object, animation == L"Fade In");
    const std::wstring sound = YOMSVGAttributeReader::Text(element, L"soundtoken");
    if (!sound.empty())
    {
        YDKPtr<YMSMultimediaClip> clip = _LoadClip(context, sound);
        // Counted per element, not per sound; Load reports the sum in one line at the end.
        if (clip.IsNull())
            ++context.soundsWithoutClip;
        else
        {
            object->SetMetadata(L"AUDIO", clip, 0);
            SetText(object, L"ONCLICK", L"AUDIO");
        }
    }
}

void YOMNbimporterImpl::_SetFadeAnimation(YOMObject* object, bool fadeIn)
{
    YDKPtr<YOMAnimation> animation;
    YDKPtr<YOSArray> steps;
    // The object must offer the animation interface, and the array is made before any step is
    // added, so a failure here leaves the object without half an animation.
    if (!object->QueryInterface(IID_YOMAnimation, animation.Receive()) || animation.IsNull() ||
        g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(&steps) || steps.IsNull())
        return;
    // The same two steps serve both fades in opposite order: a fade in runs to 255 and then to 0,
    // a fade out to 0 and then to 255.
    const uint32_t kinds[2] = {fadeIn ? YOM_ANIMATION_ON_CLICK : YOM_ANIMATION_ON_CLICK_2,
                               fadeIn ? YOM_ANIMATION_ON_CLICK_2 : YOM_ANIMATION_ON_CLICK};
    for (const uint32_t kind : kinds)
    {
        animation->AddStep(kind, 0, 1.0f, kind == YOM_ANIMATION_ON_CLICK ? 255 : 0, 1);
        YDKPtr<YOSData> code;
        // Each step's kind is also stored as its raw 32-bit value, so the ANIMATION list mirrors
        // the steps in the order they were added.
        if (g_oObjectFactory->CreateData(&kind, sizeof kind, 0, &code) && !code.IsNull())
            steps->Add(code);
    }
    object->SetMetadata(L"ANIMATION", steps, 0);
    SetText(object, L"ONCLICK", L"ANIMATION");
}
