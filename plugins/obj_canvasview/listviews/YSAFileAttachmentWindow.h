// The attachment list: the files attached to a document (its "ATTACHMENT"
// metadata) as icons, with their names under them in list mode (the
// notebook's attachments tab). Files are attached by paste and drop, copied,
// cut, deleted, dragged out and opened; a selection manager turns the
// window's input into selections and drags, drops the list takes itself.
//
// Items are keyed by the file's name in ordinal order: two attachments of
// one name show as one item, the later one. The document's list keeps them
// all. A file whose name is taken is attached as a numbered copy in the
// process's own temporary folder.
//
// Threads: the GTK thread, except Retain and Release. Handlers that run
// nested loops (the context menu, a drag, the open question) hold a
// reference.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YSAListViewSides.h"

class YGSBitmapImage;
class YOSList;

// Creation flags.
constexpr uint32_t YSA_ATTACHMENT_LIST_MODE = 0x10000;

// The list's measures.
constexpr float YSA_ATTACHMENT_MARGIN = 20.0f;
constexpr float YSA_ATTACHMENT_ITEM = 40.0f;
constexpr float YSA_ATTACHMENT_ICON = 32.0f;
constexpr float YSA_ATTACHMENT_GRID_PITCH = 60.0f;
constexpr float YSA_ATTACHMENT_LIST_PITCH = 80.0f;
constexpr float YSA_ATTACHMENT_NAME_BAND = 20.0f;

// One item: its square (content coordinates), the attached file and its icon.
struct YSA_FILE_ATTACHMENT_INFO
{
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    std::wstring path;
    YDKPtr<YGSBitmapImage> icon;
};

// The creation arguments after the document manager and parent; the
// defaults are the notebook's (the page sorter's values).
struct YSA_ATTACHMENT_ARGS
{
    uint32_t flags = YSA_ATTACHMENT_LIST_MODE;
    uint32_t background = 0xFFF6F8FC;
    uint32_t second = 0xFFA7BAE4;
    uint32_t name = 0xFF000000;
    uint32_t activeFill = 0x280000FF;
    uint32_t activeBorder = 0xFF0000FF;
    uint32_t inactiveFill = 0x285C5C5C;
    uint32_t inactiveBorder = 0xFF5C5C5C;
};

class YSAFileAttachmentWindow final : public YSAListViewSide,
                                      public YDKWindow<YWSVirtualScrollWindow>,
                                      public YSAListCallbackSide
{
public:
    // False (and null) without a document manager.
    static bool Create(YOMDocumentManager* manager, YWSWindow* parent, const YSA_ATTACHMENT_ARGS& args,
                       YOMView** out);

    // YOMView; the rest answers neutrally.
    YOSBOOL GetWindow(YWSWindow** out) override;
    YOSBOOL GetDocumentManager(YOMDocumentManager** out) override;
    YOSBOOL QuerySelection(uint32_t query) override;
    void OnObjectMetadataChanged(YOMObject* object, const wchar_t* key) override;
    void SetDocument(YOMDocument* document) override;
    YOSBOOL GetCommandState(YOM_COMMAND_STATE* state) override;
    uint32_t ExecuteCommand(uint32_t code, const wchar_t* data) override;
    void RedrawView() override { Invalidate(); }
    void Invalidate() override;

    // YOMSelectionManagerCallback.
    uint32_t GetItemCount() override { return static_cast<uint32_t>(m_entries.size()); }
    YOSRECT GetItemRect(uint32_t index) override;
    void OnItemActivate(uint32_t index) override;
    void OnContextMenu(float x, float y) override;
    void RedrawList() override { Invalidate(); }
    void GetSelectionColors(uint32_t, uint32_t*, uint32_t*) override {}
    void OnSelectionChanging() override;
    void OnSelectionChanged() override;
    uint32_t BeginDrag(YWSDataObject* data) override;
    void EndDrag(YWSDataObject* data) override;
    void DeleteDraggedItems() override { _Delete(); }
    void MoveSelectedItems(uint32_t) override {}
    void DropItems(uint32_t, YOSBOOL, float, float, YWSDataObject*, YOSList*, uint32_t, uint32_t, uint8_t) override {}
    void DrawDropTarget(YGSGraphics*, uint32_t, float, float, YOSList*, uint32_t) override {}
    int32_t ChooseDropEffect(YWSDataObject*, uint32_t, float, float) override { return -1; }
    uint32_t GetDropFormats() override { return 0; }
    uint32_t GetPasteOptions() override { return 0; }
    uint32_t GetDropTargets(uint32_t) override { return 0; }
    YOSBOOL IsDropDisabled() override { return 1; }
    YOSBOOL GetPointTransform(YOSTransform** out) override;

    // Window events.
    void OnEvent(YOSEvent* event) override;
    void OnWindowSize(YWSWindow* window) override;
    void OnWindowGroup160Code6(YWSWindow* window) override;
    void OnWindowPositionChanged(YWSWindow* window, int32_t position) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* window, uint16_t id) override;
    void OnWindowDropEnter(YWSWindow* window, uint8_t, float, float, YWSDataObject* data, uint32_t,
                           uint32_t* effect) override;
    void OnWindowDropOver(YWSWindow* window, uint8_t, float, float, YWSDataObject*, uint32_t,
                          uint32_t* effect) override;
    void OnWindowDropLeave(YWSWindow* window, uint8_t, float, float, YWSDataObject*, uint32_t,
                           uint32_t* effect) override;
    void OnWindowDropDrop(YWSWindow* window, uint8_t, float, float, YWSDataObject*, uint32_t,
                          uint32_t* effect) override;

    // What tests look at.
    YOMSelectionManager* GetSelectionManager() const { return m_selection.Get(); }
    YWSVirtualScrollWindow* GetScrollWindow() const { return m_pWindow; }
    uint32_t GetRows() const { return m_nRows; }
    uint32_t GetColumns() const { return m_nColumns; }
    // The content size the last layout gave the window.
    YOSSIZE GetContentSize() const { return m_content; }
    const std::map<std::wstring, YSA_FILE_ATTACHMENT_INFO>& GetEntries() const { return m_entries; }
    YWSWindow* GetShownMenu() const { return m_shownMenu.Get(); }
    void Layout();
    // The paths of a data object's file list that would be attached.
    std::vector<std::wstring> CollectFiles(YWSDataObject* data);
    void AttachFiles(const std::vector<std::wstring>& paths);

private:
    YSAFileAttachmentWindow(YOMDocumentManager* manager, YWSWindow* parent, const YSA_ATTACHMENT_ARGS& args);
    ~YSAFileAttachmentWindow() override;

    bool _ListMode() const { return (m_args.flags & YSA_ATTACHMENT_LIST_MODE) != 0; }
    const YSA_FILE_ATTACHMENT_INFO* _EntryAt(uint32_t index) const;
    bool _HasPath(const std::wstring& path) const;
    std::vector<std::wstring> _SelectedPaths() const;
    YDKPtr<YOSList> _Attachments() const;
    void _Rebuild();
    void _Copy();
    void _Paste();
    void _Delete();
    void _UpdatePasteState();
    void _UpdateSelectionStates();
    bool _ClipboardHasFiles();

    YOMDocumentManager* m_pManager;
    YSA_ATTACHMENT_ARGS m_args;
    YDKPtr<YOMSelectionManager> m_selection;
    YDKPtr<YWSWindow> m_shownMenu;
    YDKPtr<YWSWindow> m_menuNoSelection;
    YDKPtr<YWSWindow> m_menuSelection;
    std::map<std::wstring, YSA_FILE_ATTACHMENT_INFO> m_entries;
    uint32_t m_nRows = 0;
    uint32_t m_nColumns = 0;
    YOSSIZE m_content{0, 0};
    YDKPtr<YOMDocument> m_document;
    enum MenuItem
    {
        ITEM_COPY,
        ITEM_CUT,
        ITEM_PASTE,
        ITEM_SELECT_ALL,
        ITEM_COUNT
    };
    uint16_t m_items[ITEM_COUNT] = {};
    std::vector<std::wstring> m_pending;
    bool m_bDestroying = false;
    // What a drag of ours holds while it runs.
    YDKPtr<YOMView> m_dragHold;
    // The view that was active when a drag came over the list: it is again
    // once the drag has left or dropped (the list keeps no page commands).
    YDKPtr<YOMView> m_dropReturn;
    void _ReturnFromDrop();
};
