// The object view's clipboard and drag-and-drop service, registered in the
// root as YOMClipboardManager once the object data format is registered.
//
// Views and the document manager never handle clipboard bytes themselves: on
// copy, cut or drag start they offer formats 2, 3 and the object data format
// on a data object with their window as renderer and hand the selection to
// SetObjects; the window's render request (209/0) calls RenderData; paste and
// drop go through GetPasteKind, GetDropEffect and Paste.
//
// Two independent sets of copied objects are kept: one for clipboard data
// and one for drag data (data object kind 1).
//
// Threads: the GTK thread only (views, render requests, commands); no lock.
#pragma once

#include <cstdint>

#include "YOSIds.h"
#include "YOSInterface.h"

class YGSImage;
class YOMObject;
class YOSCollection;
class YOSList;
class YOSString;
class YWSDataObject;

// The object data format is the number YWSWindowFactory::RegisterDataFormat
// answers for YOM_OBJECT_DATA_FORMAT_ID (YOSIds.h); registering it again
// answers the same number.

// Content kinds of a set of copied objects and paste kinds (shared bits of
// callers' masks and results).
constexpr uint32_t YOM_PASTE_OBJECTS = 1;
constexpr uint32_t YOM_PASTE_PAGES = 2;
// Page properties (a background); travels in the block's kinds word.
constexpr uint32_t YOM_PASTE_PAGE_PROPERTIES = 4;
constexpr uint32_t YOM_PASTE_DOCUMENTS = 8;
// Where Paste's kind came from; never part of a caller's mask.
constexpr uint32_t YOM_PASTE_FROM_OBJECT_FORMAT = 0x80000000u;
constexpr uint32_t YOM_PASTE_FROM_FILES = 0x40000000u;

// Paste's size flags for a drop.
constexpr uint32_t YOM_PASTE_SIZE_DROP = 256;

// The key code that turns a move into a copy while held.
constexpr uint32_t YOM_COPY_KEY = 79;

class YOMClipboardManager : public YOSInterface
{
public:
    // Keeps copies of the objects as drag data (data kind 1) or clipboard
    // data (any other kind), with their content kinds and tag.
    virtual void SetObjects(uint32_t dataKind, uint32_t kinds, uint32_t tag, YOSCollection* objects) = 0;
    // A window's render request (209/0): renders the stored copies of the
    // data object's kind into the format (2 bitmap, 3 picture, the object
    // data format) and sets it on the data object. Views pass 0xFFFFFFFF.
    virtual void RenderData(YWSDataObject* data, uint32_t format, uint32_t background) = 0;
    // Every object as one bitmap of their joint bounds on the background.
    virtual YOSBOOL RenderImage(YOSCollection* objects, uint32_t background, YGSImage** out) = 0;
    // Allowed effects (1 copy, 2 move) to the effect: move unless the copy
    // key is held, else copy when allowed, else 0.
    virtual uint32_t GetDropEffect(uint32_t allowed) = 0;
    // The kind the data can be pasted as within `acceptable` (0 none);
    // `ownFormat` (may be null) is 1 when it came from the object data format.
    virtual uint32_t GetPasteKind(YWSDataObject* data, uint32_t acceptable, YOSBOOL* ownFormat) = 0;
    // The tag stored with object data whose kinds lie in `acceptable`, else 0.
    virtual uint32_t GetPasteTag(YWSDataObject* data, uint32_t acceptable, YOSBOOL* flag) = 0;
    // New page objects made from the data (the object data format, a file
    // list, rich text, a picture, a bitmap or plain text, in that order).
    // `page` (may be null) sizes text boxes and media; `out` receives a new
    // list the caller owns. A document file list is handed out as the list
    // of its paths (`fromFiles` 1). `fileType` (may be null) receives the
    // extension of a single clipboard file no clip could be made of.
    virtual YOSBOOL Paste(YWSDataObject* data, YOMObject* page, uint32_t acceptable, uint32_t sizeFlags,
                          YOSList** out, YOSBOOL* fromFiles, YOSString** fileType) = 0;
    // Drops the drag set, unless `keepOwn` and this manager's own drag runs.
    virtual void ReleaseDragObjects(YOSBOOL keepOwn) = 0;

    // The names other parts of the system use.
    void SetData(uint32_t dataKind, uint32_t kinds, uint32_t tag, YOSCollection* objects)
    {
        SetObjects(dataKind, kinds, tag, objects);
    }
    uint32_t GetDataKind(YWSDataObject* data, uint32_t acceptable) { return GetPasteKind(data, acceptable, nullptr); }
    uint32_t GetDropFormat(YWSDataObject* data, uint32_t acceptable, YOSBOOL* ownFormat = nullptr)
    {
        return GetPasteKind(data, acceptable, ownFormat);
    }
    uint32_t CanPaste(YWSDataObject* data, uint32_t acceptable, YOSBOOL* ownFormat = nullptr)
    {
        return GetPasteKind(data, acceptable, ownFormat);
    }
    uint32_t GetSubKind(YWSDataObject* data, uint32_t acceptable, YOSBOOL* flag = nullptr)
    {
        return GetPasteTag(data, acceptable, flag);
    }
    YOSBOOL ExtractObjects(YWSDataObject* data, YOSList** out)
    {
        return Paste(data, nullptr, YOM_PASTE_OBJECTS, 0, out, nullptr, nullptr);
    }
    // The effect a drop of the data may have when only copying is asked.
    uint32_t QueryDropEffect(YWSDataObject* data, uint32_t allowed, YOSBOOL* ownFormat = nullptr)
    {
        const uint32_t all = YOM_PASTE_OBJECTS | YOM_PASTE_PAGES | YOM_PASTE_PAGE_PROPERTIES | YOM_PASTE_DOCUMENTS;
        return GetPasteKind(data, all, ownFormat) != 0 ? GetDropEffect(allowed & 1u) : 0u;
    }
    void ClearDragData(YOSBOOL keepOwn) { ReleaseDragObjects(keepOwn); }
};
