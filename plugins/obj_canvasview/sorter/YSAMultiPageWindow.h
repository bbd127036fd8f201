// The page sorter: every page of a document manager's document as a
// numbered thumbnail in a scrolling list. A selection manager turns the
// window's input into selections, drags and drops; the sorter lays the
// pages out, draws them and carries out what the selection manager decides.
// In panel mode (the notebook's thumbnails tab) the list is one column and
// follows the document's current page both ways.
//
// Thumbnails are kept per page as off-screen images of the cell's size; a
// document event that names a page or one of its objects marks that page's
// image stale, and a paint draws a stale image again only when its cell is
// shown.
//
// Threads: the GTK thread, except Retain and Release. Handlers that run
// nested loops (the context menu, a drag) hold a reference, so a host may
// let go of the sorter from inside them.
#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "YDKPtr.h"
#include "YDKString.h"
#include "YDKWindow.h"
#include "YSAListViewSides.h"

class YGSOffScreenGraphics;
class YOMPage;

// Creation flags.
constexpr uint32_t YSA_SORTER_HORIZONTAL = 0x2;
constexpr uint32_t YSA_SORTER_PANEL = 0x10000;

// The list's measures.
constexpr float YSA_SORTER_MARGIN = 20.0f;
constexpr int32_t YSA_SORTER_THUMBNAIL = 100;
constexpr float YSA_SORTER_NUMBER_BAND = 20.0f;
// A drop of more pages than this from elsewhere is refused.
constexpr uint32_t YSA_SORTER_MAX_DROPPED_PAGES = 500;
// What the kept thumbnails may take; the least recently shown go first.
constexpr size_t YSA_SORTER_CACHE_BYTES = 64u * 1024u * 1024u;

// One cell of the list: the thumbnail's square (content coordinates; the
// number band lies under it) and the page it shows.
struct YSA_PAGE_INFO
{
    float left;
    float top;
    float right;
    float bottom;
    uint32_t pageId;
};

// The creation arguments after the document manager and parent; the
// defaults are the notebook's.
struct YSA_SORTER_ARGS
{
    uint32_t flags = YSA_SORTER_PANEL;
    uint32_t background = 0xFFF6F8FC;
    uint32_t frame = 0xFFA7BAE4;
    uint32_t number = 0xFF000000;
    uint32_t activeFill = 0x280000FF;
    uint32_t activeBorder = 0xFF0000FF;
    uint32_t inactiveFill = 0x285C5C5C;
    uint32_t inactiveBorder = 0xFF5C5C5C;
};

using YSASorterViewSide = YSAListViewSide;
using YSASorterListSide = YSAListCallbackSide;

class YSAMultiPageWindow final : public YSASorterViewSide,
                                 public YDKWindow<YWSVirtualScrollWindow>,
                                 public YSASorterListSide
{
public:
    // False (and null) without a document manager.
    static bool Create(YOMDocumentManager* manager, YWSWindow* parent, const YSA_SORTER_ARGS& args, YOMView** out);

    // YOMView; what the sorter does not do answers neutrally.
    YOSBOOL GetWindow(YWSWindow** out) override;
    YOSBOOL GetDocumentManager(YOMDocumentManager** out) override;
    uint32_t GetCommandSupport(uint32_t index) override;
    YOSBOOL QuerySelection(uint32_t query) override;
    YOSBOOL GetSelectedObjects(YOMObject** out) override;
    void SetActive(YOSBOOL active) override;
    void OnObjectChanged(YOMObject* object) override;
    void OnObjectMetadataChanged(YOMObject* object, const wchar_t* key) override;
    void OnObjectNotify2(YOMObject* object) override { _ObjectPageChanged(object, true); }
    void OnObjectRedraw(YOMObject* object) override { _ObjectPageChanged(object, true); }
    void OnObjectNotify4(YOMObject* object) override { _ObjectPageChanged(object, true); }
    void OnObjectNotify5(YOMObject* object) override { _ObjectPageChanged(object, true); }
    void OnObjectAdded(YOMObject* parent, YOMObject* object) override;
    void OnObjectRemoved(YOMObject* parent, YOMObject* object) override;
    // A page's colour or background: its thumbnail.
    void OnPageRedraw(YOMObject* page, uint32_t) override { _ObjectPageChanged(page, true); }
    void OnContainerRedraw(YOMObject* container) override { _ObjectPageChanged(container, true); }
    void SetDocument(YOMDocument* document) override;
    void OnCurrentPageChanged(YOMDocument* document, YOMObject* page) override;
    YOSBOOL GetCommandState(YOM_COMMAND_STATE* state) override;
    uint32_t ExecuteCommand(uint32_t code, const wchar_t* data) override;
    void RedrawView() override { Invalidate(); }
    void Invalidate() override;
    void InsertObject(YOSInterface* item, uint32_t kind) override;
    // The dialogs changed pages: every thumbnail is drawn again.
    void RefreshAll() override;

    // YOMSelectionManagerCallback.
    uint32_t GetItemCount() override { return static_cast<uint32_t>(m_cells.size()); }
    YOSRECT GetItemRect(uint32_t index) override;
    void OnItemActivate(uint32_t index) override;
    void OnContextMenu(float x, float y) override;
    void RedrawList() override;
    void GetSelectionColors(uint32_t, uint32_t*, uint32_t*) override {}
    void OnSelectionChanging() override;
    void OnSelectionChanged() override;
    uint32_t BeginDrag(YWSDataObject* data) override;
    void EndDrag(YWSDataObject* data) override;
    void DeleteDraggedItems() override;
    void MoveSelectedItems(uint32_t index) override;
    void DropItems(uint32_t index, YOSBOOL ontoItem, float x, float y, YWSDataObject* data, YOSList* objects,
                   uint32_t format, uint32_t reserved, uint8_t pasteFlag) override;
    void DrawDropTarget(YGSGraphics* graphics, uint32_t index, float x, float y, YOSList* objects,
                        uint32_t format) override;
    int32_t ChooseDropEffect(YWSDataObject*, uint32_t, float, float) override { return -1; }
    uint32_t GetDropFormats() override;
    uint32_t GetPasteOptions() override { return 256; }
    uint32_t GetDropTargets(uint32_t format) override;
    YOSBOOL GetPointTransform(YOSTransform** out) override;

    // Window events; each holds a reference to the sorter while it runs.
    void OnEvent(YOSEvent* event) override;
    void OnWindowSize(YWSWindow* window) override;
    // 160/6: shown or hidden.
    void OnWindowGroup160Code6(YWSWindow* window) override;
    // The end of the user's scrolling (178/2).
    void OnWindowPositionChanged(YWSWindow* window, int32_t position) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* window, uint16_t id) override;
    // Page drops from elsewhere that cannot be taken (see _CheckForeignPages).
    void OnWindowDropEnter(YWSWindow* window, uint8_t, float, float, YWSDataObject* data, uint32_t allowed,
                           uint32_t* effect) override;
    void OnWindowDropOver(YWSWindow* window, uint8_t, float, float, YWSDataObject* data, uint32_t allowed,
                          uint32_t* effect) override;
    void OnWindowDropLeave(YWSWindow* window, uint8_t, float, float, YWSDataObject*, uint32_t, uint32_t*) override;
    void OnWindowDropDrop(YWSWindow* window, uint8_t, float, float, YWSDataObject* data, uint32_t allowed,
                          uint32_t* effect) override;

    // What tests and benchmarks look at.
    YOMSelectionManager* GetSelectionManager() const { return m_selection.Get(); }
    YWSVirtualScrollWindow* GetScrollWindow() const { return m_pWindow; }
    int32_t GetThumbnailSize() const { return m_nThumbnailSize; }
    uint32_t GetRows() const { return m_nRows; }
    uint32_t GetColumns() const { return m_nColumns; }
    const std::vector<YSA_PAGE_INFO>& GetCells() const { return m_cells; }
    // Page images drawn into the kept thumbnails so far.
    uint32_t GetThumbnailsDrawn() const { return m_nThumbnailsDrawn; }
    // The menu being shown, null when none.
    YWSWindow* GetShownMenu() const { return m_shownMenu.Get(); }
    // The transform that fits the page into its cell; none for a page that
    // cannot be fitted.
    YDKPtr<YOSTransform> GetThumbnailTransform(uint32_t index);
    // The lay out of a size change.
    void Layout();

private:
    YSAMultiPageWindow(YOMDocumentManager* manager, YWSWindow* parent, const YSA_SORTER_ARGS& args);
    ~YSAMultiPageWindow() override;

    bool _Panel() const { return (m_args.flags & YSA_SORTER_PANEL) != 0; }
    bool _Visible();
    void _ComputeThumbnailSize(bool updateStep);
    YDKPtr<YOMPage> _Page(uint32_t index);
    std::vector<YDKPtr<YOMObject>> _SelectedPages();
    // The page that holds the object (the object itself for a page).
    YDKPtr<YOMObject> _PageOf(YOMObject* object);
    // Marks the page's thumbnail stale and, when asked and shown, repaints
    // its cell.
    void _ObjectPageChanged(YOMObject* object, bool repaint);
    void _InvalidateContent(const YOSRECT& rect);
    void _SelectCurrentPage();
    void _ScrollSelectionIntoView();
    void _SelectRange(uint32_t first, uint32_t count);
    void _ApplyBackground(YOMObject* source);
    void _DeletePages(const std::vector<YDKPtr<YOMObject>>& pages);
    void _Copy();
    void _Paste();
    void _UpdatePasteState();
    void _RefreshSelectionStates();
    bool _CheckForeignPages(YWSDataObject* data);
    void _ReportRefusedDrop();
    YOSPOINT _DropOffset(uint32_t index, float x, float y, YOSList* objects);

    // Drawing.
    void _DrawThumbnail(YGSGraphics* graphics, uint32_t index, YOMPage* page, const YOSRECT& update);
    YGSOffScreenGraphics* _ThumbnailImage(YOMPage* page, int32_t size);
    void _DrawNumber(YGSGraphics* graphics, int32_t number, const YOSRECT& band, const YOSRECT& update,
                     const YDKString& font);
    void _PruneThumbnails();

    YOMDocumentManager* m_pManager;
    YSA_SORTER_ARGS m_args;
    YDKPtr<YOMSelectionManager> m_selection;
    YDKPtr<YWSWindow> m_shownMenu;
    YDKPtr<YWSWindow> m_menuNoSelection;
    YDKPtr<YWSWindow> m_menuSelection;
    std::vector<YSA_PAGE_INFO> m_cells;
    uint32_t m_nRows = 0;
    uint32_t m_nColumns = 0;
    YDKPtr<YOMDocument> m_document;
    enum MenuItem
    {
        ITEM_COPY,
        ITEM_CUT,
        ITEM_PASTE,
        ITEM_NEW_PAGE,
        ITEM_SET_BACKGROUND,
        ITEM_PAGE_TRANSITION,
        ITEM_COLLABORATE,
        ITEM_COUNT
    };
    uint16_t m_items[ITEM_COUNT] = {};
    int32_t m_nThumbnailSize = -1;
    bool m_bBusy = false;
    bool m_bDestroying = false;

    // The pages a drag of ours carries, and what it holds while it runs.
    std::vector<YDKPtr<YOMObject>> m_dragged;
    YDKPtr<YOMView> m_dragHold;
    YDKPtr<YOMDocumentManager> m_dragManagerHold;
    // A drop of pages from elsewhere refused at its enter; the message about
    // it waits for the posted command.
    bool m_bRefusedDrop = false;
    uint16_t m_nRefusedCommand = 0xFFFF;

    struct Thumbnail
    {
        YDKPtr<YGSOffScreenGraphics> image;
        int32_t size = 0;
        bool stale = true;
        uint64_t shown = 0;
    };
    std::unordered_map<uint32_t, Thumbnail> m_thumbnails;
    uint64_t m_nPaints = 0;
    // Pictures of the page numbers, for bands of this width.
    std::unordered_map<int32_t, YDKPtr<YGSOffScreenGraphics>> m_numbers;
    int32_t m_nNumberWidth = 0;
    uint32_t m_nThumbnailsDrawn = 0;
};
