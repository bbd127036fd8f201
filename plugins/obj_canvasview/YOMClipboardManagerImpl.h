// The object view's clipboard manager: keeps copies of the objects put on
// the clipboard and on drag data, renders them as a bitmap, a picture or the
// object data block when the window system asks, and makes page objects of
// pasted data. One per process, on the GTK thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOMClipboardManager.h"
#include "yws/YWSDataTransfer.h"

class YGSGraphics;
class YOMObject;
class YOMTextEditorImpl;
class YOSList;
class YOSString;

// Rendered bitmaps are cut to this many pixels a side (scaled down beyond).
constexpr uint32_t YOM_RENDER_MAX_SIDE = 8192;
// The share of the page a pasted text box takes, and the page without one.
constexpr float YOM_PASTE_TEXT_SHARE = 0.4f;
constexpr float YOM_PASTE_PAGE_WIDTH = 1366.0f;
constexpr float YOM_PASTE_PAGE_HEIGHT = 768.0f;

// The style of pasted plain text.
struct YOMPasteTextStyle
{
    std::wstring face;
    float size = 18.0f;
    uint32_t color = 0xFF000000u;
    uint32_t style = 0;
    // Graphics alignment: 8 left, 0x10 centre, 0x20 right.
    uint32_t alignment = 8;
};

// The pasted-text style of an editor's properties: each one only when its
// bit (0x100 face, 0x200 size, 0x400 colour, 0x800 style, 0x1000
// alignment) is in the mask; the editor's alignment 0 left, 1 right, 2
// centre.
YOMPasteTextStyle YOMPasteTextStyleOf(uint32_t mask, const wchar_t* face, float size, uint32_t color,
                                      uint32_t style, uint32_t styleMask, uint32_t alignment);
// The pasted-text style of the text editor's current properties; without
// an editor 18-point black, left-aligned.
YOMPasteTextStyle YOMPasteTextStyleOfEditor(YOMTextEditorImpl* editor);

class YOMClipboardManagerImpl : public YDKCounted<YOMClipboardManager>
{
public:
    // objectFormat: the number the window system gave the object data format.
    explicit YOMClipboardManagerImpl(uint32_t objectFormat);
    ~YOMClipboardManagerImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    void SetObjects(uint32_t dataKind, uint32_t kinds, uint32_t tag, YOSCollection* objects) override;
    void RenderData(YWSDataObject* data, uint32_t format, uint32_t background) override;
    YOSBOOL RenderImage(YOSCollection* objects, uint32_t background, YGSImage** out) override;
    uint32_t GetDropEffect(uint32_t allowed) override;
    uint32_t GetPasteKind(YWSDataObject* data, uint32_t acceptable, YOSBOOL* ownFormat) override;
    uint32_t GetPasteTag(YWSDataObject* data, uint32_t acceptable, YOSBOOL* flag) override;
    YOSBOOL Paste(YWSDataObject* data, YOMObject* page, uint32_t acceptable, uint32_t sizeFlags, YOSList** out,
                  YOSBOOL* fromFiles, YOSString** fileType) override;
    void ReleaseDragObjects(YOSBOOL keepOwn) override;

    // The block of the stored set of the data object's kind, set on it.
    void SaveInkToClipboard(YWSDataObject* data);
    // Reads the block's kinds and tag, and with loadObjects its objects, into
    // the set of the data object's kind; false (the set unchanged) when the
    // data holds no readable block.
    bool LoadInkFromClipboard(YWSDataObject* data, bool loadObjects);

    // Where pasted plain text takes its style from: by default the view's
    // text editor (YOMGlobals().textEditor) at the time of the paste;
    // without an editor or a source, 18-point black.
    void SetTextStyleSource(std::function<YOMPasteTextStyle()> source) { m_textStyle = std::move(source); }

    uint32_t GetObjectFormat() const { return m_objectFormat; }
    // The stored set of a data kind (1 drag, else clipboard), for tests.
    uint32_t GetStoredKinds(uint32_t dataKind) const { return Set(dataKind).kinds; }
    uint32_t GetStoredTag(uint32_t dataKind) const { return Set(dataKind).tag; }
    YOSList* GetStoredObjects(uint32_t dataKind) const { return Set(dataKind).objects.Get(); }
    bool IsLoading() const { return m_bLoading; }

private:
    struct StoredSet
    {
        uint32_t kinds = 0;
        uint32_t tag = 0;
        YDKPtr<YOSList> objects;
    };
    StoredSet& Set(uint32_t dataKind) { return dataKind == YWS_DATA_KIND_DRAG ? m_drag : m_clipboard; }
    const StoredSet& Set(uint32_t dataKind) const
    {
        return dataKind == YWS_DATA_KIND_DRAG ? m_drag : m_clipboard;
    }

    // The drawn objects on a bitmap (or a recording) with the background;
    // null when nothing can be drawn.
    YDKPtr<YGSGraphics> RenderObjects(YWSDataObject* data, YOSCollection* objects, bool picture,
                                      uint32_t background);
    uint32_t PasteKind(YWSDataObject* data, uint32_t acceptable, bool marks, YOSBOOL* ownFormat);
    bool PasteFiles(YWSDataObject* data, YOMObject* page, uint32_t kind, uint32_t sizeFlags, YOSList** out,
                    YOSString** fileType);
    bool PasteText(YWSDataObject* data, YOMObject* page, bool rich, YOSList** out);
    bool PastePicture(YWSDataObject* data, uint32_t format, uint32_t sizeFlags, YOSList** out);

    uint32_t m_objectFormat;
    StoredSet m_clipboard;
    StoredSet m_drag;
    bool m_bLoading = false;
    bool m_bDragOwned = false;
    std::function<YOMPasteTextStyle()> m_textStyle;
};
