// The gallery's content pane: the items of the current folder (or of a
// search) as previews with their names in eight groups by kind, folders
// first, each group collapsible, its state kept per folder; while the
// manager works, the processing picture with its message instead. A
// selection manager of the object view turns clicks into selections, double
// clicks into opened items, right clicks into the context menus and drags
// into data objects the manager fills (YSAContentActions.cpp).
//
// One per process, on the GTK thread; reference counted (the count starts
// at 1). It refers to the store's items, which the manager owns.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YSAGalleryPane.h"
#include "YOMClipboardManager.h"
#include "YOMSelectionManager.h"
#include "YSAGalleryManager.h"

class YGSBitmapImage;
class YGSImage;

// The eight groups, by the item types they hold.
constexpr uint32_t YSA_CONTENT_GROUP_COUNT = 8;

// One group of the pane: its title and picture, its items in display order
// and its expanded state, by folder where a folder has one of its own.
class YSAContentGroup
{
public:
    YSAContentGroup(const wchar_t* titleKey, const wchar_t* imageName);

    const std::wstring& GetTitle() const { return m_strTitle; }
    YGSImage* GetImage() const;
    YSAGalleryItemList& Items() { return m_oItems; }
    const YSAGalleryItemList& Items() const { return m_oItems; }
    // The folder's own state when it has one, else the default.
    bool IsExpanded() const;
    // The default for every folder without a state of its own.
    void SetDefaultExpanded(bool expanded) { m_bExpanded = expanded; }
    void SetFolderExpanded(const std::wstring& folder, bool expanded) { m_oExpandedByFolder[folder] = expanded; }
    void ForgetFolder(const std::wstring& folder) { m_oExpandedByFolder.erase(folder); }
    void SetFolderKey(const std::wstring& folder) { m_strFolderKey = folder; }
    const std::wstring& GetFolderKey() const { return m_strFolderKey; }
    YOSRECT& HeaderRect() { return m_rcHeader; }
    const YOSRECT& HeaderRect() const { return m_rcHeader; }

private:
    YSAGalleryItemList m_oItems;
    bool m_bExpanded = true;
    YOSRECT m_rcHeader{0, 0, 0, 0};
    std::wstring m_strTitle;
    YDKPtr<YGSBitmapImage> m_pImage;
    std::wstring m_strFolderKey;
    std::map<std::wstring, bool> m_oExpandedByFolder;
};

// The pane's measures, taken once from the default font and the header picture.
struct YSA_CONTENT_METRICS
{
    float titleHeight = 0;
    float headerHeight = 0;
    float cellWidth = 0;
    float labelHeight = 0;
};

// One group as the layout sees it: how many items, whether they show.
struct YSA_CONTENT_GROUP_PLACE
{
    size_t items = 0;
    bool expanded = false;
};

// Where the groups' headers and the cells of the shown items go in a pane
// of that width; answers the height the content needs. Headers of empty
// groups stay all zero; cells come group by group in view order.
float YSALayOutContent(float width, const YSA_CONTENT_METRICS& metrics,
                       const std::vector<YSA_CONTENT_GROUP_PLACE>& groups, std::vector<YOSRECT>& headers,
                       std::vector<YOSRECT>& cells);

// The processing picture's frame count from its text: what does not read
// as a number above 0 counts as one frame.
uint32_t YSAProcessingFrameCount(const wchar_t* text);

// The order of markups and group work in their groups: newest first, equal
// dates keeping the list's order.
void YSASortNewestFirst(YSAGalleryItemList& items);

class YSAContentWindow final : public YDKWindow<YWSVirtualScrollWindow>,
                               public YSACountedWindow<YSAContentWindow>,
                               public YSAGalleryContentView,
                               public YOMSelectionManagerCallback
{
public:
    explicit YSAContentWindow(YWSWindow* parent);
    YSAContentWindow(const YSAContentWindow&) = delete;
    YSAContentWindow& operator=(const YSAContentWindow&) = delete;

    YWSVirtualScrollWindow* GetWindow() const { return m_pWindow; }

    // YSAGalleryContentView
    void SetFolderKey(const std::wstring& path) override;
    void SetItems(const YSAGalleryItemList& items) override;
    void Enable(bool enable) override;
    void SetMessage(const std::wstring& text) override;
    void SelectItems(const YSAGalleryItemList& items) override;
    void GetSelection(YSAGalleryItemList& items) override;
    void SetFocus() override;

    // The next frame of the processing picture (the main window's timer).
    void NextProcessingFrame();
    uint32_t GetProcessingFrame() const { return m_nProcessingFrame; }
    uint32_t GetProcessingFrames() const { return m_nProcessingFrames; }
    const std::wstring& GetMessage() const { return m_strMessage; }

    // For the windows and their tests.
    const YSA_CONTENT_METRICS& GetMetrics() const { return m_metrics; }
    const YSAContentGroup& GetGroup(uint32_t type) const { return m_groups[type]; }
    const YSAGalleryItemList& GetViewItems() const { return m_oViewItems; }
    YOMSelectionManager* GetSelectionManager() const { return m_pSelectionManager.Get(); }
    void Layout();

    // The selection, its common type (-1 when the types differ) and whether
    // a folder is among it; nothing is written without a selection.
    void GetSelection(YSAGalleryItemList* items, int32_t* type, bool* hasFolder);
    YWSWindow* GetDataWindow() override { return m_pWindow; }

    // The item at that index opened: a folder shown, content sent to the
    // notebook's page, a lesson or group work opened in a new notebook.
    void OpenItem(uint32_t index);
    // The content menu, or the markups menu under the markups folder.
    void ShowContextMenu(float x, float y);
    // Commands of the menus and hot keys; answers of the drop menu.
    void OnCommand(uint16_t id);
    // The drop menu for data from outside: whether it is inserted (and as
    // backgrounds).
    bool ConfirmDrop(YWSDataObject* data, float x, float y);
    // Accepted objects become items of the current folder.
    void DropObjects(YOSList* objects, uint32_t kind, uint32_t flags, bool separate);
    bool IsInsertingAsBackground() const { return m_bInsertAsBackground; }
    // The id the drop menu's answer is stored through while it runs.
    bool IsDropMenuShown() const { return m_pDropChoice != nullptr; }

    // YOMSelectionManagerCallback
    uint32_t GetItemCount() override { return static_cast<uint32_t>(m_oItemRects.size()); }
    YOSRECT GetItemRect(uint32_t index) override;
    void OnItemActivate(uint32_t index) override { OpenItem(index); }
    void OnContextMenu(float x, float y) override { ShowContextMenu(x, y); }
    void Redraw() override;
    void GetSelectionColors(uint32_t, uint32_t*, uint32_t*) override {}
    void OnSelectionChanging() override {}
    void OnSelectionChanged() override;
    uint32_t BeginDrag(YWSDataObject* data) override;
    void EndDrag(YWSDataObject* data) override;
    // Own items move only through the folder tree (its drop sets the
    // manager's moved flag); inside the pane they stay where they are.
    void DeleteDraggedItems() override {}
    void MoveSelectedItems(uint32_t) override {}
    void DropItems(uint32_t index, YOSBOOL ontoItem, float x, float y, YWSDataObject* data, YOSList* objects,
                   uint32_t format, uint32_t reserved, uint8_t pasteFlag) override;
    void DrawDropTarget(YGSGraphics*, uint32_t, float, float, YOSList*, uint32_t) override {}
    int32_t ChooseDropEffect(YWSDataObject* data, uint32_t allowed, float x, float y) override;
    uint32_t GetDropFormats() override;
    uint32_t GetPasteOptions() override { return YOM_PASTE_SIZE_DROP; }
    // Dropped items are never placed between others.
    uint32_t GetDropTargets(uint32_t) override { return 1; }
    YOSBOOL IsDropDisabled() override { return 0; }
    YOSBOOL GetPointTransform(YOSTransform** out) override;
    // Whether the main window handles a drag over itself (set by it).
    void SetDragState(uint8_t state) { m_nDragState = state; }
    uint8_t GetDragState() const { return m_nDragState; }
    // The running drag forgotten (the pane goes): the cut items and the
    // clipboard manager's drag objects.
    void CancelDrag();

    void OnEvent(YOSEvent* event) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowMouseMove(YWSWindow* sender, uint8_t, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseDown(YWSWindow* sender, uint8_t, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseUp(YWSWindow* sender, uint8_t, float x, float y, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowPositionChanged(YWSWindow* sender, int32_t position) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    // A render request (209/0) for the pane's drag or clipboard data.
    void OnWindowDragEnd(YWSWindow* sender, YWSDataObject* data, uint32_t format) override;

    // The menu shown now (context or drop menu); null when none.
    YWSWindow* GetShownMenu() const { return m_oMenu.Get(); }
    // The open-folder entries' paths by id while the content menu shows.
    const std::map<uint16_t, std::wstring>& GetOpenFolderIds() const { return m_oOpenFolderIds; }
    uint16_t GetOpenFolderItem() const { return m_nOpenFolderItem; }

private:
    friend class YSACountedWindow<YSAContentWindow>;
    ~YSAContentWindow() override;

    void _DrawProcessing(YGSGraphics* graphics, const YOSRECT& dirty, float width, float height);
    void _DrawGroup(YGSGraphics* graphics, YSAContentGroup& group, const YOSRECT& visible);
    void _DrawItem(YGSGraphics* graphics, YSAGalleryItem* item, const YOSRECT& cell, YGSImage* placeholder);
    YGSImage* _Preview(YSAGalleryItem* item);
    void _Toggle(float x, float y);
    void _LookUpCommandIds();
    void _BuildOpenFolderMenu(YWSWindow* menu);
    void _ClearOpenFolderMenu(YWSWindow* menu);
    // The dropped objects as background pages rendered on white.
    void _AddBackgrounds(YOSList* objects, bool separate);

    YSA_CONTENT_METRICS m_metrics;
    std::vector<YSAContentGroup> m_groups;
    std::map<const YSAGalleryItem*, YOSRECT> m_oItemRects;
    YSAGalleryItemList m_oViewItems;
    // The previews drawn so far, by item (a preview reads a file).
    std::map<const YSAGalleryItem*, YDKPtr<YGSImage>> m_oPreviews;
    YDKPtr<YOMSelectionManager> m_pSelectionManager;
    float m_fAnchorX = 0, m_fAnchorY = 0;
    YDKPtr<YGSBitmapImage> m_oOpen, m_oClosed, m_oHeaderBand, m_oFlash, m_oVideo, m_oAudio, m_oAudioPreview;
    // The header band's row colours, top to bottom.
    std::vector<YGSCOLOR> m_oBandColors;
    std::wstring m_strMessage;
    YDKPtr<YGSBitmapImage> m_oProcessing;
    uint32_t m_nProcessingFrames = 1;
    uint32_t m_nProcessingFrame = 0;
    uint8_t m_nDragState = 0;

    // The menus' item ids (looked up by name) and the open-folder item and
    // its separator (allocated, given back by the destructor).
    uint16_t m_nInstall = 0, m_nSave = 0, m_nInsertFile = 0, m_nPrint = 0, m_nCopy = 0, m_nPaste = 0,
             m_nDelete = 0, m_nSelectAll = 0, m_nProperties = 0, m_nExport = 0, m_nEdit = 0, m_nDragInsert = 0,
             m_nDragInsertAsBackground = 0;
    uint16_t m_nOpenFolderItem = 0, m_nOpenFolderSeparator = 0;
    std::map<uint16_t, std::wstring> m_oOpenFolderIds;
    YDKPtr<YWSWindow> m_oMenu;
    uint16_t* m_pDropChoice = nullptr;
    bool m_bInsertAsBackground = false;
    // ConfirmDrop ran for the drop being delivered (a right-button drop).
    bool m_bDropConfirmed = false;
    // A drag of the pane's own items runs.
    bool m_bDragging = false;
};
