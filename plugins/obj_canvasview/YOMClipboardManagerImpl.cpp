/*
 * Carries objects between pages and the clipboard or a drag, and turns foreign data into objects.
 * When copying, SetObjects stores clones in the clipboard's or the drag's set, and RenderData
 * later makes the bitmap, picture or own data block that is asked for. When pasting, PasteKind
 * decides what the data offers, LoadInkFromClipboard refreshes the stored set from an own block,
 * and Paste returns clones of that set or goes on to files, rich text, pictures and plain text.
 * The two sets are shared by both directions, and m_bLoading keeps a load from triggering a
 * rendering of the same data.
 */
#include "YOMClipboardManagerImpl.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YDKString.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDocumentFiles.h"
#include "YOMFileDialogs.h"
#include "YOMObjectDataBlock.h"
#include "YOMObjectsFromFiles.h"
#include "YOMSettingsManagerImpl.h"
#include "YOMTextEditorImpl.h"
#include "YOSDebug.h"
#include "YOSFileSystem.h"
#include "YOSGeometry.h"
#include "YOSIO.h"
#include "YOSSystem.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// PasteKind adds these marks to its answer when asked to, which tells Paste the source that was
// chosen.
constexpr uint32_t kClipboardMarkObjects = YOM_PASTE_FROM_OBJECT_FORMAT;
constexpr uint32_t kClipboardMarkFiles = YOM_PASTE_FROM_FILES;
constexpr uint32_t kClipboardMarks = kClipboardMarkObjects | kClipboardMarkFiles;
// Size flags: who inserts is in the low byte.
constexpr uint32_t kClipboardFromFile = 2;
// Takes the place of the caller's low byte: size flags 0x305 become 0x301 for a clipboard picture
// and 0x302 for one from a file.
constexpr uint32_t kClipboardFromClipboard = 1;
constexpr uint32_t kClipboardSourceFileMode = 7;

template <class T> YDKPtr<T> ClipboardAs(YOSInterface* value)
{
    // Stays null for a null value or a refused interface, so callers can nest the call and test
    // once.
    YDKPtr<T> typed;
    if (value != nullptr)
        value->QueryInterface(YOSIdOf<T>(), typed.Receive());
    return typed;
}

YDKPtr<YOSList> ClipboardNewList()
{
    // Null without an object factory; callers must test it.
    YDKPtr<YOSList> list;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&list);
    return list;
}

// Copies of the collection's objects, in order.
YDKPtr<YOSList> ClipboardCopies(YOSCollection* objects)
{
    // A null collection gives an empty list, while a null result means that no list could be made.
    // Items that cannot be cloned are left out, so the copies may be fewer than the originals.
    YDKPtr<YOSList> copies = ClipboardNewList();
    YDKPtr<YOSEnumeration> items;
    if (copies.IsNull() || objects == nullptr || !objects->CreateEnumeration(&items))
        return copies;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        YDKPtr<YOSObject> object = ClipboardAs<YOSObject>(item);
        YDKPtr<YOSObject> copy;
        if (!object.IsNull() && object->Clone(&copy) && !copy.IsNull())
            copies->AddTail(copy.Get());
    }
    return copies;
}

// Picture and media files: 1; documents a serializer reads: 8; else 0.
uint32_t ClipboardFileClass(const wchar_t* path)
{
    // Judged by the extension alone, and a path without one has no class.
    const std::wstring extension = YOMFileExtension(path);
    if (extension.empty())
        return 0;
    if (IsPictureFileType(extension.c_str()) || IsMediaFileType(extension.c_str()))
        return YOM_PASTE_OBJECTS;
    if (IsDocumentFileType(extension.c_str()))
        return YOM_PASTE_DOCUMENTS;
    return 0;
}

// Rich text begins with its group and control word; anything else would
// become a text object showing nothing sensible.
bool ClipboardLooksLikeRtf(const wchar_t* text)
{
    if (text == nullptr)
        return false;
    // Leading blanks are allowed before the group. The comparison covers five characters, so a
    // version digit after the control word does not matter, and it ends at the terminator of a
    // shorter text.
    while (*text == L' ' || *text == L'\t' || *text == L'\r' || *text == L'\n')
        ++text;
    return std::wcsncmp(text, L"{\\rtf", 5) == 0;
}

void ClipboardSetSource(YOMObject* object, const wchar_t* path)
{
    // If the string cannot be made, the object is still pasted, just without its source.
    YDKPtr<YOSString> text;
    if (!g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(path, &text))
        object->SetMetadata(L"SOURCE_FILE", text, kClipboardSourceFileMode);
}

bool ClipboardOneObject(YOMObject* object, YOSList** out)
{
    YDKPtr<YOSList> list = ClipboardNewList();
    if (object == nullptr || list.IsNull())
        return false;
    // The list is handed over with its reference, and out is written only on success.
    list->AddTail(object);
    *out = list.Detach();
    return true;
}
} // namespace

YOMPasteTextStyle YOMPasteTextStyleOf(uint32_t mask, const wchar_t* face, float size, uint32_t color,
                                      uint32_t style, uint32_t styleMask, uint32_t alignment)
{
    // Starts from the defaults and takes over only what the mask names: 0x300 brings face and size
    // and leaves colour, style and alignment at their defaults.
    YOMPasteTextStyle result;
    // A null face keeps the default even when its bit is set.
    if ((mask & 0x100) != 0 && face != nullptr)
        result.face = face;
    if ((mask & 0x200) != 0)
        result.size = size;
    if ((mask & 0x400) != 0)
        result.color = color;
    // Bits outside styleMask come out as 0: style 3 with styleMask 1 gives 1.
    if ((mask & 0x800) != 0)
        result.style = style & styleMask;
    // The incoming numbers are translated rather than cast: 2 is centre, 1 is right, and anything
    // else, such as 0 or 7, is left.
    if ((mask & 0x1000) != 0)
        result.alignment = alignment == 2 ? YGS_TEXT_ALIGN_CENTER
                           : alignment == 1 ? YGS_TEXT_ALIGN_RIGHT
                                            : YGS_TEXT_ALIGN_LEFT;
    return result;
}

YOMPasteTextStyle YOMPasteTextStyleOfEditor(YOMTextEditorImpl* editor)
{
    if (editor == nullptr)
        return YOMPasteTextStyle();
    // One read under the editor's lock: a paste never mixes two styles.
    const YOM_TEXT_STYLE current = editor->GetAllProperties();
    // current is a local copy, so the face buffer passed here stays valid through the call.
    return YOMPasteTextStyleOf(current.styleMask, current.fontFace.c_str(), current.fontSize, current.textColor,
                               current.textStyle, current.textStyleMask, static_cast<uint32_t>(current.alignment));
}

YOMClipboardManagerImpl::YOMClipboardManagerImpl(uint32_t objectFormat)
    : m_objectFormat(objectFormat),
      // The view's editor as it is at the paste, not at start-up.
      m_textStyle([] {
          // Holds its own reference while the style is read, even if Shutdown lets go of the
          // global one meanwhile.
          const YDKPtr<YOMTextEditorImpl> editor = YOMGlobals().textEditor;
          return YOMPasteTextStyleOfEditor(editor.Get());
      })
{
}

YOMClipboardManagerImpl::~YOMClipboardManagerImpl()
{
    m_drag.objects.Release();
    m_clipboard.objects.Release();
}

YOSBOOL YOMClipboardManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    if (YOSIsEqualId(id, IID_YOSInterface) || YOSIsEqualId(id, IID_YOMClipboardManager))
    {
        // The caller receives a reference of its own; both accepted ids lead to the same pointer.
        Retain();
        *out = static_cast<YOMClipboardManager*>(this);
        return 1;
    }
    *out = nullptr;
    return 0;
}

void YOMClipboardManagerImpl::SetObjects(uint32_t dataKind, uint32_t kinds, uint32_t tag, YOSCollection* objects)
{
    // Replaces only the set of this data kind; the other one is not touched.
    StoredSet& set = Set(dataKind);
    set.kinds = kinds;
    set.tag = tag;
    // Remembered for ReleaseDragObjects, which can spare a set stored by this process.
    if (dataKind == YWS_DATA_KIND_DRAG)
        m_bDragOwned = true;
    // The clones are complete before the old list is let go, so the stored list itself may be
    // passed in. A null collection stores an empty list.
    set.objects = ClipboardCopies(objects);
}

YDKPtr<YGSGraphics> YOMClipboardManagerImpl::RenderObjects(YWSDataObject* data, YOSCollection* objects,
                                                           bool picture, uint32_t background)
{
    // Draws the objects into a recording or a bitmap just large enough for their joint bounds. The
    // result is null when a factory is missing, nothing can be drawn or the bounds are not finite.
    YDKPtr<YGSGraphics> graphics;
    YDKPtr<YGSGraphicsFactory> factory = YOMBoundService(g_oGraphicsFactory);
    YDKPtr<YOSEnumeration> items;
    if (factory.IsNull() || g_oGeometryFactory.IsNull() || objects == nullptr ||
        !objects->CreateEnumeration(&items))
        return graphics;
    // Pages and other sets not of plain objects show their first one only.
    const bool firstOnly = data != nullptr && Set(data->GetKind()).kinds != YOM_PASTE_OBJECTS;
    std::vector<YDKPtr<YOMObject>> drawn;
    // Stops after the first object that can be drawn, not after the first item: items that are no
    // YOMObject do not count.
    while (items->HasMore() && !(firstOnly && !drawn.empty()))
    {
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        YDKPtr<YOMObject> object = ClipboardAs<YOMObject>(item);
        if (!object.IsNull())
            drawn.push_back(object);
    }
    if (drawn.empty())
        return graphics;
    // Starts from a real rectangle, as starting from zeros would always include the origin.
    // Objects at 10,10 to 30,20 and 50,5 to 60,40 give 10,5 to 60,40, which is 50 wide and 35
    // high.
    YOSRECT area = drawn.front()->GetBoundingRect();
    for (const YDKPtr<YOMObject>& object : drawn)
    {
        const YOSRECT r = object->GetBoundingRect();
        area.left = std::min(area.left, r.left);
        area.top = std::min(area.top, r.top);
        area.right = std::max(area.right, r.right);
        area.bottom = std::max(area.bottom, r.bottom);
    }
    // Subtracted as double, so that large float edges do not overflow; infinite edges, or a NaN in
    // the area, end at the check below.
    const double width = double(area.right) - area.left;
    const double height = double(area.bottom) - area.top;
    if (!std::isfinite(width) || !std::isfinite(height))
        return graphics;
    // Huge or hostile bounds are scaled down to the largest bitmap we make.
    const double side = double(YOM_RENDER_MAX_SIDE);
    // One factor for both sides keeps the proportions, and it never enlarges. Were the limit 1000,
    // bounds of 2000 by 500 would give 0.5 and a bitmap of 1000 by 250. Taking at least 1 as
    // divisor covers flat lines of zero width or height.
    const double scale = std::min({1.0, side / std::max(width, 1.0), side / std::max(height, 1.0)});
    // Rounded up so that no partial pixel is cut off, then held between 1 and the limit, as a side
    // of 0 would make no image.
    const uint32_t pixelsWide = uint32_t(std::min(side, std::max(1.0, std::ceil(width * scale))));
    const uint32_t pixelsHigh = uint32_t(std::min(side, std::max(1.0, std::ceil(height * scale))));
    YDKPtr<YOSTransform> transform;
    // Moves the top left corner of the bounds to the origin; otherwise objects lying further out
    // would miss the bitmap.
    if (!g_oGeometryFactory->CreateTranslation(-double(area.left), -double(area.top), &transform))
        return graphics;
    if (picture)
    {
        if (!factory->CreateGroupGraphics(pixelsWide, pixelsHigh, &graphics) || graphics.IsNull())
            return YDKPtr<YGSGraphics>();
    }
    else
    {
        if (!factory->CreateBitmapImage(pixelsWide, pixelsHigh, &graphics) || graphics.IsNull())
            return YDKPtr<YGSGraphics>();
        // A background with a zero top byte, or a set showing its first object only, leaves the
        // bitmap as it was created.
        if (!firstOnly && (background >> 24) != 0)
            graphics->FillRectangle(0.0f, 0.0f, float(pixelsWide), float(pixelsHigh), background);
    }
    if (scale < 1.0)
        transform->Scale(scale, scale);
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    // Antialiasing is on when there is no settings manager to ask.
    graphics->SetAntialias(settings == nullptr || settings->GetAntialiasing());
    graphics->SetTransform(transform);
    for (const YDKPtr<YOMObject>& object : drawn)
        object->Draw(graphics, 0);
    // The caller receives this same graphics, so the drawing state is put back first.
    graphics->SetAntialias(0);
    graphics->SetTransform(nullptr);
    return graphics;
}

void YOMClipboardManagerImpl::RenderData(YWSDataObject* data, uint32_t format, uint32_t background)
{
    if (data == nullptr)
        return;
    // Holds the list by a reference of its own, so it outlives a replacement of the stored set
    // during drawing.
    YDKPtr<YOSList> objects = Set(data->GetKind()).objects;
    if (objects.IsNull())
        return;
    if (format == YWS_DATA_BITMAP || format == YWS_DATA_PICTURE)
    {
        YDKPtr<YGSGraphics> graphics = RenderObjects(data, objects, format == YWS_DATA_PICTURE, background);
        if (graphics.IsNull())
            return;
        if (format == YWS_DATA_PICTURE)
        {
            YDKPtr<YGSImage> recording = ClipboardAs<YGSImage>(graphics.Get());
            if (!recording.IsNull())
                data->SetFormatData(YWS_DATA_PICTURE, recording, 0);
            return;
        }
        YGSBitmapImage* drawn = nullptr; // the graphics' own
        if (graphics->GetImage(&drawn) && drawn != nullptr)
        {
            // Held past the graphics, which lets go of it.
            YDKPtr<YGSBitmapImage> image(drawn);
            graphics.Release();
            data->SetFormatData(YWS_DATA_BITMAP, image, 0);
        }
        return;
    }
    // While LoadInkFromClipboard asks for this format the request is left unanswered, so a load is
    // not fed from the very set it is about to replace.
    if (format == m_objectFormat && !m_bLoading)
        SaveInkToClipboard(data);
}

YOSBOOL YOMClipboardManagerImpl::RenderImage(YOSCollection* objects, uint32_t background, YGSImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // Without a data object no set is consulted, so all the objects given are drawn.
    YDKPtr<YGSGraphics> graphics = RenderObjects(nullptr, objects, false, background);
    YGSBitmapImage* image = nullptr; // the graphics' own
    YDKPtr<YOSObject> copy;
    // Cloned because the image belongs to the graphics, which goes away when this method returns.
    if (graphics.IsNull() || !graphics->GetImage(&image) || image == nullptr || !image->Clone(&copy))
        return 0;
    YDKPtr<YGSImage> result = ClipboardAs<YGSImage>(copy.Get());
    *out = result.Detach();
    return *out != nullptr;
}

uint32_t YOMClipboardManagerImpl::GetDropEffect(uint32_t allowed)
{
    // Where moving is not allowed, the answer is copy if that is allowed, else 0.
    if ((allowed & YWS_DROP_MOVE) == 0)
        return allowed & YWS_DROP_COPY;
    YDKPtr<YWSWindowSystem> windows = YOMBoundService(g_oWindowSystem);
    // Without a window system the key counts as not held. With both effects allowed, the plain
    // drag moves and the held key copies.
    const bool copyKey = !windows.IsNull() && (windows->IsKeyDown(YOM_COPY_KEY) & YWS_KEY_HELD) != 0;
    return copyKey ? YWS_DROP_COPY : YWS_DROP_MOVE;
}

void YOMClipboardManagerImpl::SaveInkToClipboard(YWSDataObject* data)
{
    const StoredSet& set = Set(data->GetKind());
    if (set.objects.IsNull() || g_oObjectFactory.IsNull())
        return;
    std::vector<uint8_t> block;
    // A large set can exhaust memory while the block grows; the format is then left without data
    // and the exception goes no further.
    try
    {
        YOMWriteObjectBlock(set.kinds, set.tag, set.objects, &block);
    }
    catch (const std::bad_alloc&)
    {
        YOM_CLIPBOARD_LOG(L"Failed to allocate memory of size %llu\n",
                          static_cast<unsigned long long>(block.size()));
        return;
    }
    YDKPtr<YOSData> bytes;
    // CreateData takes a 32-bit size, so a longer block must be turned away before the cast could
    // shorten it.
    if (block.size() > std::numeric_limits<uint32_t>::max() ||
        !g_oObjectFactory->CreateData(block.data(), uint32_t(block.size()), 0, &bytes) || bytes.IsNull())
    {
        YOM_CLIPBOARD_LOG(L"Failed to allocate memory of size %llu\n", static_cast<unsigned long long>(block.size()));
        return;
    }
    data->SetFormatData(m_objectFormat, bytes, 0);
}

bool YOMClipboardManagerImpl::LoadInkFromClipboard(YWSDataObject* data, bool loadObjects)
{
    if (data == nullptr)
        return false;
    // The earlier value is restored on every way out, so a nested load does not end the protection
    // of the outer one.
    const bool wasLoading = m_bLoading;
    m_bLoading = true;
    const uint32_t dataKind = data->GetKind();
    YDKPtr<YOSInterface> raw;
    YDKPtr<YOSData> block;
    // Nothing of the set has been written yet, so a missing or unusable block leaves it whole.
    if (!data->GetData(m_objectFormat, &raw) || (block = ClipboardAs<YOSData>(raw.Get())).IsNull())
    {
        if (dataKind == YWS_DATA_KIND_DRAG && !m_bDragOwned)
            YOM_CLIPBOARD_LOG(L"Clipboard->GetData() FAILED for DropTarget");
        m_bLoading = wasLoading;
        return false;
    }
    uint32_t kinds = 0, tag = 0;
    // With loadObjects false only the kinds and the tag are read, which is enough for the
    // questions asked before a paste.
    YOSList* read = nullptr;
    const bool fine = loadObjects ? YOMReadObjectBlock(block->GetData(), block->GetSize(), &kinds, &tag, &read)
                                  : YOMReadObjectBlockHeader(block->GetData(), block->GetSize(), &kinds, &tag);
    YDKPtr<YOSList> objects;
    // Taken over before the result is looked at, so a list handed out by a failed read is released
    // too.
    objects.Attach(read);
    if (!fine)
    {
        // A block shorter than 8 bytes is refused without a log entry.
        if (block->GetSize() >= 8)
            YOM_CLIPBOARD_LOG(L"The object data of %u bytes could not be read; the stored objects stay",
                              block->GetSize());
        m_bLoading = wasLoading;
        return false;
    }
    // Reached only after a successful read, so kinds and tag are never taken from a broken block.
    StoredSet& set = Set(dataKind);
    set.kinds = kinds;
    set.tag = tag;
    // A header-only read brings no list, and the stored objects stay.
    if (!objects.IsNull())
        set.objects = objects;
    m_bLoading = wasLoading;
    return true;
}

uint32_t YOMClipboardManagerImpl::PasteKind(YWSDataObject* data, uint32_t acceptable, bool marks,
                                            YOSBOOL* ownFormat)
{
    if (ownFormat != nullptr)
        *ownFormat = 0;
    if (data == nullptr)
        return 0;
    // The caller's mask cannot ask for the internal marks.
    acceptable &= ~kClipboardMarks;
    // One look at another program's offer for every format asked below.
    enum { kObjects, kFiles, kPicture, kBitmap, kText, kRichText, kCount };
    // In the same order as the enum: bit n of the answer stands for formats[n], so both must be
    // changed together.
    const uint32_t formats[kCount] = {m_objectFormat, YWS_DATA_FILES, YWS_DATA_PICTURE,
                                      YWS_DATA_BITMAP, YWS_DATA_TEXT,  YWS_DATA_RICH_TEXT};
    const uint32_t offered = data->HasFormats(formats, kCount);
    const auto has = [offered](int which) { return (offered & (1u << which)) != 0; };
    if (has(kObjects))
    {
        // The result is not needed: after a failed load the kinds stored earlier decide, for
        // instance those SetObjects left for a copy made here.
        LoadInkFromClipboard(data, false);
        const uint32_t kinds = Set(data->GetKind()).kinds;
        if ((acceptable & kinds) != 0)
        {
            if (ownFormat != nullptr)
                *ownFormat = 1;
            // Own data wins over every other format, provided its kinds are acceptable; otherwise
            // the files are looked at next.
            return marks ? kinds | kClipboardMarkObjects : kinds;
        }
    }
    YDKPtr<YOSInterface> raw;
    YDKPtr<YOSList> files;
    YDKPtr<YOSEnumeration> items;
    if (has(kFiles) && data->GetData(YWS_DATA_FILES, &raw) &&
        !(files = ClipboardAs<YOSList>(raw.Get())).IsNull() && files->CreateEnumeration(&items))
    {
        // All files must be of one class. Two pictures and a media file give 1, 1, 1 and count as
        // objects; a picture and a document give 1 and 8, which ends the loop and rules the files
        // out.
        bool first = true, same = true;
        uint32_t common = 0;
        while (same && items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            YDKPtr<YOSString> path = ClipboardAs<YOSString>(item);
            const uint32_t fileClass = path.IsNull() ? 0 : ClipboardFileClass(path->GetBuffer());
            // The first file has nothing to be compared with and sets the class for the others.
            same = first || fileClass == common;
            common = fileClass;
            first = false;
        }
        // An empty list leaves first set and is no offer; files of unknown class give 0, which
        // matches no mask.
        if (!first && same && (acceptable & common) != 0)
            return marks ? common | kClipboardMarkFiles : common;
    }
    // No mark is added here, so Paste finds out by itself which of these formats works.
    if ((acceptable & YOM_PASTE_OBJECTS) != 0 &&
        (has(kPicture) || has(kBitmap) || has(kText) || has(kRichText)))
        return YOM_PASTE_OBJECTS;
    return 0;
}

uint32_t YOMClipboardManagerImpl::GetPasteKind(YWSDataObject* data, uint32_t acceptable, YOSBOOL* ownFormat)
{
    return PasteKind(data, acceptable, false, ownFormat);
}

uint32_t YOMClipboardManagerImpl::GetPasteTag(YWSDataObject* data, uint32_t acceptable, YOSBOOL* flag)
{
    if (flag != nullptr)
        *flag = 0;
    if (data == nullptr || !data->HasFormat(m_objectFormat))
        return 0;
    // Refreshes kinds and tag from the header, so the tag belongs to the data at hand when the
    // block can be read.
    LoadInkFromClipboard(data, false);
    const StoredSet& set = Set(data->GetKind());
    // The tag counts only for kinds the caller accepts; otherwise the answer is 0.
    return (acceptable & set.kinds) != 0 ? set.tag : 0;
}

bool YOMClipboardManagerImpl::PasteFiles(YWSDataObject* data, YOMObject* page, uint32_t kind, uint32_t sizeFlags,
                                         YOSList** out, YOSString** fileType)
{
    YDKPtr<YOSInterface> raw;
    YDKPtr<YOSList> paths;
    if (!data->GetData(YWS_DATA_FILES, &raw) || (paths = ClipboardAs<YOSList>(raw.Get())).IsNull())
        return false;
    // PasteKind has seen to it that the files share one class, so the paths can be handed over as
    // they are, without making objects.
    if ((kind & YOM_PASTE_DOCUMENTS) != 0)
    {
        // The caller opens or imports the documents.
        *out = paths.Detach();
        return true;
    }
    YDKPtr<YOSList> made = ClipboardNewList();
    YDKPtr<YOMObjectFactory> objects = YOMBoundService(YOMGlobals().objectFactory);
    YDKPtr<YMSMultimediaFactory> media = YOMBoundService(g_oMultimediaFactory);
    YDKPtr<YOSEnumeration> items;
    if (made.IsNull() || !paths->CreateEnumeration(&items))
        return false;
    const uint32_t count = paths->GetCount();
    while (items->HasMore())
    {
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        YDKPtr<YOSString> pathText = ClipboardAs<YOSString>(item);
        // Here and below, a file that cannot be used is passed over and the others are still
        // pasted.
        if (pathText.IsNull())
            continue;
        const wchar_t* path = pathText->GetBuffer();
        const std::wstring extension = YOMFileExtension(path);
        if (extension.empty())
            continue;
        YDKPtr<YOMObject> object;
        if (IsPictureFileType(extension.c_str()))
        {
            YDKPtr<YGSBitmapImage> image = YOMLoadPictureFile(path, extension);
            // A picture without width or height is refused before an object is made from it.
            if (image.IsNull() || image->GetWidth() == 0 || image->GetHeight() == 0 ||
                !CreatePictureObject(image, (sizeFlags & ~0xFFu) | kClipboardFromFile, &object) || object.IsNull())
            {
                YOM_CLIPBOARD_LOG(L"The picture %ls could not be pasted", path);
                continue;
            }
            ClipboardSetSource(object, path);
        }
        else if (IsMediaFileType(extension.c_str()))
        {
            YDKPtr<YMSMultimediaClip> clip;
            // Only a regular file is offered to the multimedia factory; without that factory every
            // media file ends in the branch below.
            if (!media.IsNull() && YOMIsRegularFile(path))
                media->CreateClip(path, nullptr, extension.c_str(), 0, &clip);
            if (clip.IsNull())
            {
                // The extension goes back only for a single file that was not dragged, so the
                // caller can name the type that could not be played; with several files it would
                // be unclear which one is meant.
                if (data->GetKind() != YWS_DATA_KIND_DRAG && fileType != nullptr && count == 1 &&
                    !g_oObjectFactory.IsNull())
                    g_oObjectFactory->CreateString(extension.c_str(), fileType);
                continue;
            }
            // Borrowed from the clip and therefore not released here.
            YGSImage* preview = nullptr; // kept by the clip
            // Here 0 is the good answer, unlike the YOSBOOL results around it.
            if (objects.IsNull() || clip->GetPreviewImage(&preview, nullptr) != 0 ||
                !objects->CreateMultimediaObject(0.0f, 0.0f, clip, preview, 255, &object) || object.IsNull())
                continue;
            ClipboardSetSource(object, path);
            FitObjectToPage(page, object, false);
        }
        else
            continue;
        made->AddTail(object.Get());
    }
    // Reporting failure instead of an empty list lets Paste go on to the other formats.
    if (made->IsEmpty())
        return false;
    *out = made.Detach();
    return true;
}

bool YOMClipboardManagerImpl::PasteText(YWSDataObject* data, YOMObject* page, bool rich, YOSList** out)
{
    YDKPtr<YOSInterface> raw;
    YDKPtr<YOSString> text;
    YDKPtr<YOMObjectFactory> objects = YOMBoundService(YOMGlobals().objectFactory);
    if (objects.IsNull() || !data->GetData(rich ? YWS_DATA_RICH_TEXT : YWS_DATA_TEXT, &raw) ||
        (text = ClipboardAs<YOSString>(raw.Get())).IsNull())
        return false;
    // Rich text is used as it came; plain text is replaced by its converted form below.
    YDKPtr<YOSString> rtf = text;
    if (rich && !ClipboardLooksLikeRtf(text->GetBuffer()))
    {
        YOM_CLIPBOARD_LOG(L"Rich text that is no RTF is not pasted");
        return false;
    }
    if (!rich)
    {
        YDKPtr<YGSGraphicsFactory> graphics = YOMBoundService(g_oGraphicsFactory);
        // Asked for at each paste, with the defaults when no style source is set.
        const YOMPasteTextStyle style = m_textStyle ? m_textStyle() : YOMPasteTextStyle();
        if (graphics.IsNull() ||
            !graphics->ConvertRichText(text->GetBuffer(), style.face.c_str(), style.size, style.color, style.style,
                                       int32_t(style.alignment), &rtf) ||
            rtf.IsNull())
            return false;
    }
    // The size to assume when there is no page.
    float right = YOM_PASTE_PAGE_WIDTH, bottom = YOM_PASTE_PAGE_HEIGHT;
    if (page != nullptr)
    {
        const YOSRECT bounds = page->GetBoundingRect();
        right = bounds.right;
        bottom = bounds.bottom;
    }
    // The text box takes a share of the page, rounded up: with a share of 0.5, an edge at 801
    // would give 401.
    const float width = std::ceil(YOM_PASTE_TEXT_SHARE * right);
    const float height = std::ceil(YOM_PASTE_TEXT_SHARE * bottom);
    YDKPtr<YOMObject> object;
    if (!objects->CreateText(nullptr, 0.0f, 0.0f, width, height, 1.0f, 0, 0, 0, 255, rtf->GetBuffer(), &object) ||
        object.IsNull())
        return false;
    // Also turns a list that cannot be made into a failure.
    return ClipboardOneObject(object, out);
}

bool YOMClipboardManagerImpl::PastePicture(YWSDataObject* data, uint32_t format, uint32_t sizeFlags,
                                           YOSList** out)
{
    YDKPtr<YOSInterface> raw;
    if (!data->GetData(format, &raw))
        return false;
    YDKPtr<YGSImage> image = ClipboardAs<YGSImage>(raw.Get());
    YDKPtr<YOMObject> object;
    // A null object needs no test here, because ClipboardOneObject refuses it.
    if (image.IsNull() || image->GetWidth() == 0 || image->GetHeight() == 0 ||
        !CreatePictureObject(image, (sizeFlags & ~0xFFu) | kClipboardFromClipboard, &object))
        return false;
    return ClipboardOneObject(object, out);
}

YOSBOOL YOMClipboardManagerImpl::Paste(YWSDataObject* data, YOMObject* page, uint32_t acceptable,
                                       uint32_t sizeFlags, YOSList** out, YOSBOOL* fromFiles, YOSString** fileType)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (fromFiles != nullptr)
        *fromFiles = 0;
    if (fileType != nullptr)
        *fileType = nullptr;
    // Also covers null data, which gives 0, so the code below can use data freely.
    const uint32_t kind = PasteKind(data, acceptable, true, nullptr);
    if (kind == 0)
        return 0;
    if ((kind & kClipboardMarkObjects) != 0)
    {
        // A failed load leaves the copies stored before.
        LoadInkFromClipboard(data, true);
        YOSList* stored = Set(data->GetKind()).objects.Get();
        if (stored == nullptr)
            return 0;
        // Cloned once more, so the stored set stays as it is and can be pasted again.
        YDKPtr<YOSList> copies = ClipboardCopies(stored);
        *out = copies.Detach();
        return *out != nullptr;
    }
    if ((kind & kClipboardMarkFiles) != 0 && data->HasFormat(YWS_DATA_FILES))
    {
        if (fromFiles != nullptr)
            *fromFiles = 1;
        // If no file could be turned into an object, the other formats of the same data still get
        // their turn.
        if (PasteFiles(data, page, kind, sizeFlags, out, fileType))
            return 1;
    }
    // Data wanted only as documents or pages ends here, since the remaining formats yield plain
    // objects.
    if ((kind & YOM_PASTE_OBJECTS) == 0)
        return 0;
    // Each failed attempt falls through to the next, so text that claims to be rich but is no RTF
    // can still arrive as a picture, a bitmap or plain text.
    if (data->HasFormat(YWS_DATA_RICH_TEXT) && PasteText(data, page, true, out))
        return 1;
    if (data->HasFormat(YWS_DATA_PICTURE) && PastePicture(data, YWS_DATA_PICTURE, sizeFlags, out))
        return 1;
    if (data->HasFormat(YWS_DATA_BITMAP) && PastePicture(data, YWS_DATA_BITMAP, sizeFlags, out))
        return 1;
    if (data->HasFormat(YWS_DATA_TEXT) && PasteText(data, page, false, out))
        return 1;
    return 0;
}

void YOMClipboardManagerImpl::ReleaseDragObjects(YOSBOOL keepOwn)
{
    // A set stored by SetObjects survives when the caller asks for it; one read from a foreign
    // drag is dropped either way.
    if (keepOwn && m_bDragOwned)
        return;
    m_drag.objects.Release();
    // With kinds at 0 no mask matches the emptied set any more.
    m_drag.kinds = 0;
    m_drag.tag = 0;
    m_bLoading = false;
    m_bDragOwned = false;
}
