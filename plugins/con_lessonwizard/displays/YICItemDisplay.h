// The refine step's grids of items: scrolling windows of 60 x 60 cells,
// each the item's picture or its text wrapped into the cell, selected
// through the object view's selection manager, with a context menu that
// includes, excludes or clears the selected items. YICItemDisplay is the
// common base; YICLibraryItemDisplay the library, every item the current
// bucket could hold; the choice pool is YICChoicePoolItemDisplay. GTK
// thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YDKWindow.h"
#include "YICItemDisplayHost.h"
#include "YOMSelectionManager.h"

class YICActivityItemDAO;
class YICLessonWizardManagerCallback;
class YOMCanvasViewFactory;

// Cells are 60 square, 5 apart; rows 65 apart from 5 below the top.
constexpr float YIC_CELL_SIZE = 60.0f;
constexpr float YIC_CELL_PITCH = 65.0f;
constexpr float YIC_CELL_TOP = 5.0f;
// Ten cells and their nine gaps: the width the first column is centred on.
constexpr float YIC_TEN_COLUMNS_WIDTH = 645.0f;
// The choice pool shows at least this many places.
constexpr uint32_t YIC_POOL_PLACES = 20;

// The left edge of the first column of a display of that client width:
// ten columns centred, never left of the window's edge.
int32_t YICColumnOffset(float clientWidth);
// The cells of `count` records laid out in rows from the column offset: a
// row takes cells while they fit the width, and at least one.
std::vector<YOSRECT> YICLayoutCells(size_t count, float width, int32_t columnOffset);
// The rows those cells take.
uint32_t YICCellRows(const std::vector<YOSRECT>& cells);

// One cell: its item (null for an empty place of the pool), the item's
// text wrapped into lines, its picture, its bucket's bubble and the
// rectangles it is drawn in.
struct YIC_ITEM_DISPLAY_INFO
{
    YOSRECT cell{0, 0, 0, 0};
    YOSRECT picture{0, 0, 0, 0};
    YOSRECT frame{0, 0, 0, 0};
    YOSRECT badge{0, 0, 0, 0};
    YOSRECT bubble{0, 0, 0, 0};
    YDKString text;
    YDKString fullText;
    YDKPtr<YGSImage> image;
    YDKPtr<YGSImage> bubbleImage;
    YDKPtr<YICActivityItemDAO> item;
};
// The picture, frame, badge and bubble areas of a cell.
void YICSetCellAreas(YIC_ITEM_DISPLAY_INFO& record, const YOSRECT& cell);

class YICItemDisplay : public YDKCounted<YOSInterface>,
                       public YDKWindow<YWSVirtualScrollWindow>,
                       public YOMSelectionManagerCallback
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    // The cell under a point of the content, -1 when none.
    int32_t CellAt(float x, float y) const;
    uint16_t GetWindowId() { return m_pWindow != nullptr ? m_pWindow->GetId() : 0; }
    YWSVirtualScrollWindow* GetWindow() const { return m_pWindow; }
    YOMSelectionManager* GetSelectionManager() const { return m_oSelection; }
    const std::vector<YIC_ITEM_DISPLAY_INFO>& GetCells() const { return m_cells; }
    // The items of the selected cells in cell order, a null entry for each
    // selected empty place; the number of selected cells.
    uint32_t GetSelectedItems(std::vector<YDKPtr<YICActivityItemDAO>>& out);
    // The manager's answer for the selected items (empty places skipped,
    // the first item last).
    YOSBOOL SetSelectionInclusion(int32_t setting, int32_t itemType, YOSList** added, YOSList** removed);
    virtual int32_t GetColumnOffset() = 0;

    // ---- the selection manager's callback
    uint32_t GetItemCount() override { return static_cast<uint32_t>(m_cells.size()); }
    YOSRECT GetItemRect(uint32_t index) override;
    void OnItemActivate(uint32_t) override {}
    void OnContextMenu(float, float) override {}
    void Redraw() override;
    void GetSelectionColors(uint32_t, uint32_t*, uint32_t*) override {}
    void OnSelectionChanging() override {}
    void OnSelectionChanged() override {}
    uint32_t BeginDrag(YWSDataObject*) override { return 0; }
    void EndDrag(YWSDataObject*) override {}
    void DeleteDraggedItems() override {}
    void MoveSelectedItems(uint32_t) override {}
    void DropItems(uint32_t, YOSBOOL, float, float, YWSDataObject*, YOSList*, uint32_t, uint32_t, uint8_t) override {}
    void DrawDropTarget(YGSGraphics*, uint32_t, float, float, YOSList*, uint32_t) override {}
    int32_t ChooseDropEffect(YWSDataObject*, uint32_t, float, float) override { return 0; }
    uint32_t GetDropFormats() override { return 0; }
    uint32_t GetPasteOptions() override { return 0; }
    uint32_t GetDropTargets(uint32_t) override { return 0; }
    // Drops are the display's own (the choice pool's reordering).
    YOSBOOL IsDropDisabled() override { return 1; }
    YOSBOOL GetPointTransform(YOSTransform** out) override;

protected:
    YICItemDisplay(YICItemDisplayHost* host, YICLessonWizardManagerCallback* manager, const YDKString& locale);
    ~YICItemDisplay() override;

    // The records of the items (a null entry: an empty place with the empty
    // bubble), laid out; the selection cleared and the tool tips renewed.
    void LoadItems(YOSList* items, float width, float height);
    void AppendEmptyPlace();
    void LayoutItems(float width, float height, int32_t columnOffset);
    YDKPtr<YGSImage> RenderCellPicture(YGSImage* picture);
    YOSRECT GetVisibleRect();
    // A cell's picture or text, and its inclusion badge.
    void DrawCellContent(YGSGraphics* graphics, const YIC_ITEM_DISPLAY_INFO& record);
    void MakeSelectionManager();
    void ReleaseWindow();

    YICItemDisplayHost* m_pHost;
    YDKPtr<YICLessonWizardManagerCallback> m_oManager;
    YDKString m_locale;
    YDKString m_font;
    std::vector<YIC_ITEM_DISPLAY_INFO> m_cells;
    YDKPtr<YOMCanvasViewFactory> m_oViewFactory;
    YDKPtr<YOMSelectionManager> m_oSelection;
    YDKPtr<YWSWindow> m_oMenu;
    uint16_t m_nIncludeId = 0, m_nExcludeId = 0, m_nClearId = 0;
    int32_t m_nColumnOffset = 0;
};

class YICLibraryItemDisplay final : public YICItemDisplay
{
public:
    // The library in the pane at (x, y), shown.
    YICLibraryItemDisplay(YICItemDisplayHost* host, YICLessonWizardManagerCallback* manager, const YDKString& locale,
                          float width, float height, float x, float y, YWSWindow* pane);
    ~YICLibraryItemDisplay() override;

    // Replaces the cells by the items (YICActivityItemDAO) and scrolls over
    // their rows.
    void SetItems(YOSList* items);
    int32_t GetColumnOffset() override { return m_nColumnOffset; }
    // The virtual size the cells take in a client of that width.
    YOSSIZE GetContentSize(float width);
    // The client width `count` cells are laid out in: less the vertical
    // bar's when their rows need it.
    float RowWidth(size_t count);

    void OnContextMenu(float x, float y) override;
    void OnWindowMouseDown(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowPositionChanged(YWSWindow* sender, int32_t position) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    // The cells of the painted part and the selection.
    void DrawGrid(YGSGraphics* graphics, int32_t left, int32_t top, int32_t right, int32_t bottom);

    // The width it was made with.
    float m_fWidth;
    // The graphics of the picture paints are drawn in first, and its size.
    YDKPtr<YGSGraphics> m_oBuffer;
    uint32_t m_nBufferWidth = 0, m_nBufferHeight = 0;
};
