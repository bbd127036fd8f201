// The page sorter on the real window system, graphics and object model of
// the test's X server, beside the page view on one document manager: its
// layout in a grid, in rows and in panel mode, its answers to the manager,
// deleting, moving and dropping pages, objects, backgrounds and files, the
// panel's following of the current page, pixels of its thumbnails and
// numbers, what it keeps of them, its menus and commands, the document
// manager's new and copied pages, and a host that lets go of it inside its
// nested loops.
#include <cmath>
#include <cstring>

#include "DocumentManagerStub.h"
#include "SorterFixture.h"
#include "YDKGeometry.h"
#include "YOMCodes.h"
#include "YOMFileDialogs.h"
#include "YOMObjectDataBlock.h"
#include "YOMObjectGeometry.h"
#include "YOMPageOperations.h"

namespace
{
using namespace sortertest;

::testing::Environment* const g_sorterWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_sorterModelEnvironment =
    ::testing::AddGlobalTestEnvironment(new canvastest::ModelEnvironment());

using Clock = std::chrono::steady_clock;

// The labels of a shown menu's top level.
std::vector<std::string> MenuLabels(GtkWidget* shell)
{
    std::vector<std::string> labels;
    // GTK hands back a new list whose nodes belong to the caller, while the widgets in it stay the
    // menu's own.
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* child = children; child != nullptr; child = child->next)
    {
        // Children that are not menu items give a null text and are skipped by the test below.
        const gchar* text = GTK_IS_MENU_ITEM(child->data) ? gtk_menu_item_get_label(GTK_MENU_ITEM(child->data)) : nullptr;
        // Hidden items are left out, but greyed ones are kept, so a test that cares about
        // sensitivity has to ask the widget itself. The text is copied into a std::string because
        // the callers read the labels after the menu has gone.
        if (text != nullptr && gtk_widget_get_visible(GTK_WIDGET(child->data)))
            labels.push_back(text);
    }
    // Frees the list nodes only; freeing the elements as well would destroy widgets that the menu
    // still uses.
    g_list_free(children);
    return labels;
}

using yoreltest::ChooseItem;
using yoreltest::DismissMenu;
using yoreltest::MenuItemLabeled;
using yoreltest::MenusLetGo;
using yoreltest::MenuVisit;

float ScrollBarWidth()
{
    // Asked of the window system rather than written down as a number, so the expected layout
    // follows the scroll bar width of the display the test runs on.
    YOSSIZE bar{0, 0};
    g_oWindowSystem->GetMetric(YWS_SIZE_SCROLL_BAR, &bar);
    return bar.width;
}

TEST_F(SorterTest, LayoutInAGridInRowsAndInPanelMode)
{
    // Each row gives a host size and page count with the grid that must come out. Without pages
    // there are 0 rows but still 4 columns, so the content is 4 * 120 + 20 = 500 wide and 20 high.
    const struct
    {
        const char* name;
        uint32_t flags;
        float width, height;
        uint32_t pages;
        uint32_t rows, columns;
        // The size of the square cell. A panel 150 wide whose pages fit gets 150 - 40 = 110: its
        // three rows need 3 * 150 + 20 = 470 of the 500 available, so no scroll bar takes width
        // away.
        int32_t size; // 0: the width less the scroll bar, less 40
    } rows[] = {
        {"a document without pages", 0, 600, 400, 0, 0, 4, 100},
        {"a grid", 0, 600, 400, 7, 2, 4, 100},
        {"rows that follow the height", YSA_SORTER_HORIZONTAL, 600, 400, 7, 2, 4, 100},
        {"a panel whose pages fit", YSA_SORTER_PANEL, 150, 500, 3, 3, 1, 110},
        {"a panel that scrolls", YSA_SORTER_PANEL, 150, 500, 10, 10, 1, 0},
        {"a panel 40 wide", YSA_SORTER_PANEL, 40, 500, 3, 3, 1, -1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Open(Pages(row.pages), row.flags, row.width, row.height, false);
        // Only 0 asks for the computed size, so the -1 of the narrowest panel passes through
        // unchanged. For the scrolling panel, a bar 15 wide would give 150 - 15 - 40 = 95.
        const int32_t s =
            row.size != 0 ? row.size : static_cast<int32_t>(row.width - ScrollBarWidth()) - 40;
        EXPECT_EQ(m_sorter->GetThumbnailSize(), s);
        EXPECT_EQ(m_sorter->GetRows(), row.rows);
        EXPECT_EQ(m_sorter->GetColumns(), row.columns);
        EXPECT_EQ(m_sorter->GetItemCount(), row.pages);
        float w = 0, h = 0;
        ASSERT_TRUE(m_sorter->GetScrollWindow()->GetContentSize(&w, &h));
        // A column takes the cell plus a gap of 20, with one more gap at the far edge: for the
        // grid 4 * (100 + 20) + 20 = 500. With a size of -1 the formula still holds and gives 19 +
        // 20 = 39.
        EXPECT_EQ(w, static_cast<float>(row.columns * (s + 20) + 20));
        // A row takes 40 besides the cell, room for the number band and the gap: the grid of seven
        // pages is 2 * 140 + 20 = 300 high.
        EXPECT_EQ(h, static_cast<float>(row.rows * (s + 40) + 20));
        // Row by row, 20 from the edges, the number band between the rows.
        for (uint32_t i = 0; i < row.pages; ++i)
        {
            // Page 5 of the grid stands in column 5 % 4 = 1 and row 5 / 4 = 1, so its cell starts
            // at 20 + 120 = 140 across and 20 + 140 = 160 down.
            const YOSRECT r = m_sorter->GetItemRect(i);
            EXPECT_EQ(r.left, 20.0f + static_cast<float>((i % row.columns) * (s + 20))) << i;
            EXPECT_EQ(r.top, 20.0f + static_cast<float>((i / row.columns) * (s + 40))) << i;
            EXPECT_EQ(r.right - r.left, static_cast<float>(s));
            // The cells carry page ids, which ties each position to the page at the same index of
            // the document and not merely to a rectangle.
            EXPECT_EQ(m_sorter->GetCells()[i].pageId, PageAt(i)->GetId());
        }
        // The index equal to the page count is the first one without a cell; in the row without
        // pages that is index 0.
        const YOSRECT past = m_sorter->GetItemRect(row.pages);
        EXPECT_EQ(past.left + past.top + past.right + past.bottom, 0.0f) << "no cell: the zero rectangle";
        Flush();
        if (s < 0)
        {
            EXPECT_EQ(m_sorter->GetThumbnailsDrawn(), 0u) << "cells too narrow show no thumbnails";
        }
        // The views hold the references and m_sorter is a plain pointer beside them, so it is
        // cleared together with them and the next row opens a sorter of its own.
        m_views.clear();
        m_sorter = nullptr;
    }
}

TEST_F(SorterTest, AnswersToTheManager)
{
    Open(Pages(3), 0, 600, 400, false);
    // The index is the operation number that is asked for and the value the exact answer expected,
    // so 1 and 2 are not interchangeable here.
    const uint32_t support[] = {2, 2, 1, 1, 2, 0, 2, 0, 0, 0};
    for (uint32_t op = 0; op < 10; ++op)
        EXPECT_EQ(m_sorter->GetCommandSupport(op), support[op]) << op;
    const struct
    {
        std::initializer_list<uint32_t> selected;
        // The query numbers that must be answered with yes. Query 0 holds only with nothing
        // selected and 13 only with exactly one page, while 1, 9, 10 and 18 hold for one page as
        // well as for two.
        std::vector<uint32_t> yes;
    } rows[] = {{{}, {0}}, {{1}, {1, 9, 10, 13, 18}}, {{0, 2}, {1, 9, 10, 18}}};
    for (const auto& row : rows)
    {
        Select(row.selected);
        // Runs over the whole range 0 to 20 and not just over the listed numbers, so a query that
        // wrongly answers yes fails too.
        for (uint32_t query = 0; query <= 20; ++query)
            EXPECT_EQ(m_sorter->QuerySelection(query) != 0,
                      std::find(row.yes.begin(), row.yes.end(), query) != row.yes.end())
                << query << " with " << row.selected.size() << " selected";
    }
    // The selected pages as a selection object, in order.
    Select({0, 2});
    // Pages 0 and 2 are chosen with a gap between them, so the second child shows that the object
    // holds the selected pages and not the first two of the document. The pointers are compared,
    // so it must be the document's own page and not a copy.
    YDKPtr<YOMObject> selection;
    ASSERT_TRUE(m_sorter->GetSelectedObjects(&selection));
    ASSERT_EQ(selection->GetChildCount(), 2u);
    YDKPtr<YOMObject> second;
    selection->GetChild(1, &second);
    EXPECT_EQ(second.Get(), PageAt(2).Get());
    // Object commands are off in the sorter; the rest is the manager's.
    for (uint32_t code : {0x4000u, 0x5002u, 0x6004u, 0x7001u, 0x8003u, 0x9004u, 0xC000u, 0xE002u, 0x90005u})
    {
        // Both fields start at 1, so a sorter that answers true without writing to the state
        // fails; the sum is 0 only when both have been cleared.
        YOM_COMMAND_STATE state{};
        state.code = code;
        state.enabled = state.checked = 1;
        EXPECT_TRUE(m_sorter->GetCommandState(&state)) << std::hex << code;
        EXPECT_EQ(state.enabled + state.checked, 0);
    }
    // False means that the sorter leaves the command alone. 0xC001 is here although 0xC000 is in
    // the list above, so the sorter has to tell single codes apart and not whole ranges.
    for (uint32_t code : {0x1000u, 0x2000u, 0xC001u, 0xD000u})
    {
        YOM_COMMAND_STATE state{};
        state.code = code;
        EXPECT_FALSE(m_sorter->GetCommandState(&state)) << std::hex << code;
    }
    EXPECT_EQ(Run(YOM_COMMAND_PAGE_FORWARD), 0u);
    EXPECT_EQ(Run(YOM_COMMAND_PAGE_NEW), 0u) << "the manager's";
    // Drop formats by the manager's flags, and where each may land.
    const struct
    {
        // Format bit 1 is there whatever the flag. The other bits do not line up: flag 0x04 adds
        // format 2 and flag 0x02 adds format 4, while 0x08 adds 8.
        uint32_t flags, formats;
    } flags[] = {{0x01, 0x1}, {0x04, 0x3}, {0x02, 0x5}, {0x08, 0x9}, {kManagerFlags, 0xF}};
    for (const auto& row : flags)
    {
        YDKPtr<YOMDocumentManager> manager;
        ASSERT_TRUE(m_factory->CreateDocumentManager(m_host, L"Other", row.flags, &manager));
        m_managers.push_back(manager);
        YDKPtr<YOSInterface> made;
        ASSERT_TRUE(m_factory->CreateMultiPageView(manager.Get(), m_host.Get(), &made));
        YDKPtr<YOMView> view = YOMAs<YOMView>(made);
        ASSERT_FALSE(view.IsNull());
        // A static_cast checks nothing at run time, so this relies on CreateMultiPageView making
        // exactly this class; the step over YSASorterViewSide follows the inheritance from the
        // view interface to the window.
        auto* other = static_cast<YSAMultiPageWindow*>(static_cast<YSASorterViewSide*>(view.Get()));
        EXPECT_EQ(other->GetDropFormats(), row.formats) << row.flags;
        EXPECT_EQ(other->GetThumbnailSize(), -1) << "the notebook's panel before it has a size";
    }
    // The argument is one format bit, and the answer combines 1 for a place between pages with 2
    // for a place on a page; backgrounds can go to either and so answer 1 + 2 = 3.
    EXPECT_EQ(m_sorter->GetDropTargets(1), 2u) << "objects onto a page";
    EXPECT_EQ(m_sorter->GetDropTargets(4), 3u) << "backgrounds onto and between";
    EXPECT_EQ(m_sorter->GetDropTargets(2), 1u) << "pages between";
    EXPECT_EQ(m_sorter->GetDropTargets(8), 1u) << "files between";
}

TEST_F(SorterTest, DeletingEveryPageLeavesOneNewPage)
{
    const struct
    {
        const char* name;
        bool sorterActive;
        // How the pages go is the only thing that differs between the rows; the checks after it
        // are shared, so the three ways must end in the same document.
        std::function<void(SorterTest&)> remove;
    } rows[] = {
        {"DELETE", true, [](SorterTest& t) { EXPECT_EQ(t.Run(YOM_COMMAND_DELETE), 1u); }},
        {"CUT with the page view active", false, [](SorterTest& t) { EXPECT_EQ(t.Run(YOM_COMMAND_CUT), 1u); }},
        {"a move drag to another view", true,
         [](SorterTest& t) {
             // The steps of a move drag are called by hand in their order, so neither a pointer
             // nor a drag loop is involved. A failed ASSERT in here leaves only the lambda; the
             // child count check after it then stops the test.
             YDKPtr<YWSDataObject> data;
             ASSERT_TRUE(g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data));
             EXPECT_EQ(t.m_sorter->BeginDrag(data), 3u);
             t.m_sorter->DeleteDraggedItems();
             t.m_sorter->EndDrag(data);
         }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Open(Pages(3), 0, 600, 400, true);
        // The row for CUT skips this on purpose: the command has to work on the sorter's selection
        // even though the sorter has not been made the active view.
        if (row.sorterActive)
            m_manager->SetActiveView(static_cast<YSASorterViewSide*>(m_sorter));
        // The ids serve twice: the page that is left must have none of them, which proves it new,
        // and after the undo they must be back in the same order.
        const std::vector<uint32_t> before = PageIds();
        Select({0, 1, 2});
        row.remove(*this);
        ASSERT_EQ(m_document->GetChildCount(), 1u);
        EXPECT_EQ(std::count(before.begin(), before.end(), PageAt(0)->GetId()), 0) << "a new page";
        EXPECT_TRUE(IsBlankPage(PageAt(0)));
        EXPECT_EQ(m_sorter->GetItemCount(), 1u);
        // A single Undo has to take the blank page away and bring three pages back, so the
        // deletion and the insertion must be recorded as one step.
        ASSERT_TRUE(m_document->Undo());
        EXPECT_EQ(PageIds(), before) << "one undo step";
        // The manager lets go of the active view before the views are dropped, so it does not
        // still name the sorter of this row when the next one opens.
        m_manager->SetActiveView(nullptr);
        m_views.clear();
        m_sorter = nullptr;
        m_pageView = nullptr;
    }
}

TEST_F(SorterTest, MovingPagesInsideTheList)
{
    const struct
    {
        const char* name;
        std::initializer_list<uint32_t> selected;
        // The index is a gap counted in the list as it was before the move. For pages 0 and 3
        // dropped at 2, one moved page stood before the gap, so they land at 2 - 1 = 1 and the
        // order becomes 1, 0, 3, 2, 4.
        uint32_t index;
        std::vector<uint32_t> order; // the former positions
        std::vector<uint32_t> after; // selected afterwards
    } rows[] = {
        {"a run dropped right after itself", {1, 2}, 3, {0, 1, 2, 3, 4}, {1, 2}},
        {"every page selected", {0, 1, 2, 3, 4}, 2, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
        {"to the front", {2, 3}, 0, {2, 3, 0, 1, 4}, {0, 1}},
        {"to the end", {0, 1}, 5, {2, 3, 4, 0, 1}, {3, 4}},
        {"an index past the end", {1}, 99, {0, 2, 3, 4, 1}, {4}},
        {"scattered pages", {0, 3}, 2, {1, 0, 3, 2, 4}, {1, 2}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Open(Pages(5), 0, 700, 400, false);
        const std::vector<uint32_t> before = PageIds();
        Select(row.selected);
        // Rows whose order stays the same must leave no undo step behind, which is checked further
        // down with CanUndo.
        const bool changes = row.order != std::vector<uint32_t>{0, 1, 2, 3, 4};
        m_sorter->MoveSelectedItems(row.index);
        // Translates the row's former positions into ids: with the order 2, 3, 0, 1, 4 the first
        // id expected is the one that stood at position 2.
        std::vector<uint32_t> expected;
        for (uint32_t from : row.order)
            expected.push_back(before[from]);
        EXPECT_EQ(PageIds(), expected);
        EXPECT_EQ(Selected(), row.after);
        // The sorter's own cells are compared besides the document, since they are a second list
        // that has to follow the move.
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(m_sorter->GetCells()[i].pageId, expected[i]);
        // Compares in both directions. It needs a document with an empty history to start from,
        // which is why each row opens new pages.
        EXPECT_EQ(m_document->CanUndo() != 0, changes);
        if (changes)
        {
            ASSERT_TRUE(m_document->Undo());
            EXPECT_EQ(PageIds(), before) << "one undo step";
        }
        m_views.clear();
        m_sorter = nullptr;
    }
}

TEST_F(SorterTest, ObjectsDropOntoAPageCentredUnderThePointer)
{
    Open(Pages(3), 0, 600, 400, false);
    Select({0});
    // Drawn where it will land while it hovers over page 2.
    YDKPtr<YWSDataObject> data = DataOf(YOM_PASTE_OBJECTS, {Rect(500, 500, 560, 545, 0xFF00C000u)});
    // The rectangle starts at 500, outside a page 400 wide, so it shows up in the cell only if the
    // sorter moves it to the pointer.
    const YOSRECT cell = m_sorter->GetItemRect(2);
    const YOSPOINT at{cell.left + 60, cell.top + 40};
    // Events 0 and 1 make up the hover that shows the preview; event 3 further down is the drop
    // that changes the document.
    DropEvent(0, data, at);
    DropEvent(1, data, at);
    Flush();
    // Green under the drop target's faint highlight.
    const auto green = [](uint32_t rgb) { return (rgb >> 16) < 0x30 && ((rgb >> 8) & 0xFF) > 0x90; };
    // Painting follows the event only once the loop has run, so the pixel is polled. The own page
    // is white there, and the low red limit keeps white from passing as green.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return green(PixelAt(at.x, at.y)); })) << std::hex << PixelAt(at.x, at.y);
    EXPECT_EQ(DropEvent(3, data, at), YWS_DROP_MOVE);
    YDKPtr<YOMPage> page = YOMAs<YOMPage>(PageAt(2));
    YDKPtr<YOMObject> layer;
    page->GetObjectLayer(&layer);
    // One child is the rectangle the page was made with, the other the dropped one, which is
    // appended and so lies on top at index 1.
    ASSERT_EQ(layer->GetChildCount(), 2u);
    YDKPtr<YOMObject> dropped;
    layer->GetChild(1, &dropped);
    const YOSRECT bounds = GetObjectBounds(dropped);
    // The drop point is in the sorter's content coordinates, so it goes backwards through the
    // thumbnail's transform. In a cell 100 wide that shows a page 400 wide, 60 across is about 240
    // in the page.
    YOSPOINT expected = at;
    m_sorter->GetThumbnailTransform(2)->InverseTransformPoint(expected);
    EXPECT_NEAR((bounds.left + bounds.right) / 2, expected.x, 0.01);
    EXPECT_NEAR((bounds.top + bounds.bottom) / 2, expected.y, 0.01);
    EXPECT_NEAR(bounds.right - bounds.left, 60, 0.01) << "page units, not the thumbnail's";
    // Between pages objects have no place.
    YDKPtr<YWSDataObject> again = DataOf(YOM_PASTE_OBJECTS, {Rect(0, 0, 10, 10, 0xFF00C000u)});
    // Ten left of the cell is the middle of the gap of 20 between two cells. The drop must be
    // refused there and not fall to the nearest page.
    EXPECT_EQ(DropAt(again, {cell.left - 10, cell.top + 40}), YWS_DROP_NONE);
    EXPECT_EQ(layer->GetChildCount(), 2u);
}

TEST_F(SorterTest, PagesAndBackgroundsDropBetweenAndOntoPages)
{
    Open(Pages(3), 0, 600, 400, false);
    // Fetched for its size alone: a background dropped between pages creates a page, and the last
    // block checks that it takes these bounds and not those of the source.
    YDKPtr<YOMPage> pageTemplate;
    ASSERT_TRUE(m_manager->GetPageTemplate(&pageTemplate));
    const YOSRECT templateBounds = GetObjectBounds(pageTemplate);
    const YOSRECT first = m_sorter->GetItemRect(0), second = m_sorter->GetItemRect(1);
    // With cells of 100 the first ends at 120 and the second starts at 140, so this is x = 130, in
    // the gap; the other point is x = 190, in the middle of the second cell.
    const YOSPOINT between{(first.right + second.left) / 2, first.top + 30};
    const YOSPOINT onto{(second.left + second.right) / 2, second.top + 30};
    {
        SCOPED_TRACE("two pages between the first and the second");
        const std::vector<uint32_t> before = PageIds();
        EXPECT_EQ(DropAt(DataOf(YOM_PASTE_PAGES, {MakePage(200, 100, 0xFF000000u), MakePage(200, 100, 0xFF0000FFu)}),
                         between),
                  YWS_DROP_MOVE);
        ASSERT_EQ(m_document->GetChildCount(), 5u);
        EXPECT_EQ(PageAt(0)->GetId(), before[0]);
        // The new pages took places 1 and 2, so the former second page has moved from 1 to 3.
        EXPECT_EQ(PageAt(3)->GetId(), before[1]);
        EXPECT_EQ(Selected(), (std::vector<uint32_t>{1, 2}));
        EXPECT_EQ(GetObjectBounds(PageAt(1)).right, 200.0f) << "dropped pages keep their size";
        // Each block undoes its own change, because the next ones count on three pages and on the
        // same cells under the two drop points.
        ASSERT_TRUE(m_document->Undo());
    }
    {
        SCOPED_TRACE("a place past the last page is the end");
        YDKPtr<YOMPage> page = MakePage(200, 100, 0xFF000000u);
        // Called directly, since no pointer position could give the index 99. It has to be brought
        // down to the page count of 3, where the page becomes the last one.
        m_sorter->DropItems(99, 0, 0, 0, nullptr, List({page.Get()}), YOM_PASTE_PAGES, 0, 0);
        // The pointers are equal, so the page handed in is itself inserted and not a copy.
        EXPECT_EQ(PageAt(3).Get(), static_cast<YOMObject*>(page.Get()));
        EXPECT_EQ(Selected(), std::vector<uint32_t>{3});
        ASSERT_TRUE(m_document->Undo());
    }
    {
        SCOPED_TRACE("a background onto a page");
        YDKPtr<YOMPage> source = MakePage(200, 100, 0xFF0000FFu);
        ASSERT_EQ(DropAt(DataOf(YOM_PASTE_PAGE_PROPERTIES, {source}), onto), YWS_DROP_MOVE);
        EXPECT_EQ(m_document->GetChildCount(), 3u);
        YDKPtr<YOMObject> layer;
        YOMAs<YOMPage>(PageAt(1))->GetObjectLayer(&layer);
        EXPECT_EQ(layer->GetChildCount(), 2u) << "the source's objects come along";
        EXPECT_EQ(Selected(), std::vector<uint32_t>{1});
        // The source is 200 wide and the target 400. Only the contents are taken over, so the
        // target's width must not follow the source.
        EXPECT_EQ(GetObjectBounds(PageAt(1)).right, 400.0f) << "the page keeps its size";
        ASSERT_TRUE(m_document->Undo());
    }
    {
        SCOPED_TRACE("a background between pages: a new page of the template's size");
        // The same kind of data as in the block before, now in the gap; the place alone decides
        // between changing a page and making one.
        ASSERT_EQ(DropAt(DataOf(YOM_PASTE_PAGE_PROPERTIES, {MakePage(200, 100, 0xFF0000FFu)}), between),
                  YWS_DROP_MOVE);
        ASSERT_EQ(m_document->GetChildCount(), 4u);
        const YOSRECT made = GetObjectBounds(PageAt(1));
        EXPECT_EQ(made.right, templateBounds.right);
        EXPECT_EQ(made.bottom, templateBounds.bottom);
        EXPECT_EQ(Selected(), std::vector<uint32_t>{1});
        ASSERT_TRUE(m_document->Undo());
    }
}

// A manager of the test: flags, a drag loop that is the test's script, and
// the files handed to Import.
class ScriptedManager final : public canvastest::StubDocumentManager
{
public:
    ScriptedManager(YOMDocument* document, YWSWindow* host) : m_document(document), m_host(host) {}
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        // The count is kept in a local variable because m_count is gone once the object has
        // deleted itself.
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOMDocumentManager>(this, id, out);
    }
    // Sets the four bits that each switch on a drop format, files among them, so the sorter
    // accepts whatever a test drops.
    uint32_t GetFlags() override { return 0x0F; }
    // The caller receives a reference of its own and has to release it; without the Retain the
    // host would be released once too often.
    YOSBOOL GetHost(YWSWindow** out) override
    {
        *out = m_host.Get();
        (*out)->Retain();
        return 1;
    }
    // The document is passed on at once, so a sorter shows its pages as soon as it has been added.
    void AddView(YOMView* view) override { view->SetDocument(m_document); }
    // Only notes the call and reports success without touching the document, so a test can tell
    // the sorter's own insertions from those an import would make.
    YOSBOOL Import(const wchar_t* path, uint32_t kind) override
    {
        imported.emplace_back(path);
        importKind = kind;
        return 1;
    }
    // Runs the script inside the sorter's own call, as a real drag loop would, so the script can
    // change the document or drop the sorter while the sorter waits. Without a script the drag
    // ends at once with no effect.
    uint32_t DoDragDrop(YWSWindow*, YWSDataObject* data, uint32_t allowed) override
    {
        return script ? script(data, allowed) : 0;
    }
    std::vector<std::wstring> imported;
    uint32_t importKind = 0;
    std::function<uint32_t(YWSDataObject*, uint32_t)> script;

private:
    YDKPtr<YOMDocument> m_document;
    YDKPtr<YWSWindow> m_host;
    // Starts at 1 for the creator, whose reference OpenScripted hands over to m_scripted with
    // Attach.
    std::atomic<int32_t> m_count{1};
};

class SorterScriptedTest : public SorterTest
{
protected:
    // A sorter of the pages on a manager of the test.
    void OpenScripted(uint32_t pages)
    {
        m_host = Host(640, 440);
        m_document = Pages(pages);
        m_scripted.Attach(new ScriptedManager(m_document, m_host));
        // The same manager is also put where the fixture's helpers look for it. MakeSorter gets
        // only flags and a size, so host, document and manager have to be in place before it runs.
        m_managers.emplace_back(m_scripted.Get());
        m_manager = YDKPtr<YOMDocumentManager>(m_scripted.Get());
        MakeSorter(0, 600, 400);
    }
    void TearDown() override
    {
        // Let go of here because a member of the derived class would otherwise keep the manager
        // until the fixture is destroyed, after the base class has torn down the rest.
        m_scripted.Release();
        SorterTest::TearDown();
    }
    YDKPtr<ScriptedManager> m_scripted;
};

TEST_F(SorterScriptedTest, DroppedFilesAreImported)
{
    OpenScripted(2);
    ScriptedManager* manager = m_scripted;
    YDKPtr<YOSList> files = List({});
    for (const wchar_t* path : {L"/tmp/a.ink", L"/tmp/b.ink"})
    {
        YDKPtr<YOSString> text;
        g_oObjectFactory->CreateString(path, &text);
        files->AddTail(text);
    }
    // Format 8 is the one for files, and the list holds path strings instead of objects. Each path
    // must reach Import on its own and in the list's order.
    m_sorter->DropItems(1, 0, 0, 0, nullptr, files, 8, 0, 0);
    EXPECT_EQ(manager->imported, (std::vector<std::wstring>{L"/tmp/a.ink", L"/tmp/b.ink"}));
    EXPECT_EQ(manager->importKind, YOM_IMPORT_DOCUMENT_FILE);
    // Still two pages: the sorter itself inserts nothing for files and leaves that to the
    // manager's Import.
    EXPECT_EQ(m_document->GetChildCount(), 2u);
}

TEST_F(SorterTest, UndoSelectsTheCurrentPageAndRedoMakesTheFocusItemCurrent)
{
    Open(Pages(4), 0, 700, 400, true);
    m_manager->SetActiveView(static_cast<YSASorterViewSide*>(m_sorter));
    m_document->SetCurrentPageIndex(3);
    Select({2});
    ASSERT_EQ(Run(YOM_COMMAND_DELETE), 1u);
    ASSERT_EQ(m_document->GetChildCount(), 3u);
    // Moved away from where the deletion happened, so the selection after the undo cannot simply
    // be the one left over from before.
    m_document->SetCurrentPageIndex(0);
    EXPECT_EQ(Run(YOM_COMMAND_UNDO), 1u);
    EXPECT_EQ(m_document->GetChildCount(), 4u);
    // Compared with the current page read after the undo and not with a fixed number, since the
    // undo may itself change which page is current.
    EXPECT_EQ(Selected(), std::vector<uint32_t>{static_cast<uint32_t>(m_document->GetCurrentPageIndex())});
    // The redo takes page 2 away again. Page 1 stands before it and keeps its index, so the
    // current page must become 1.
    Select({1});
    EXPECT_EQ(Run(YOM_COMMAND_REDO), 1u);
    EXPECT_EQ(m_document->GetChildCount(), 3u);
    EXPECT_EQ(m_document->GetCurrentPageIndex(), 1);
}

TEST_F(SorterTest, PanelFollowsTheCurrentPageBothWaysButNotItsOwnChange)
{
    Open(Pages(5), YSA_SORTER_PANEL, 160, 380, true);
    m_sorter->GetScrollWindow()->Show(1);
    // The panel follows the current page only while it is visible, as the last block shows, so
    // nothing is tried before the window really is.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_sorter->GetScrollWindow()->IsVisible() != 0; }));
    {
        SCOPED_TRACE("a click on a page shows it in the page view");
        const YOSPOINT p = Middle(3);
        Mouse(YWS_EVENT_MOUSE_DOWN, p.x, p.y);
        Mouse(YWS_EVENT_MOUSE_UP, p.x, p.y);
        EXPECT_EQ(Selected(), std::vector<uint32_t>{3});
        EXPECT_EQ(m_document->GetCurrentPageIndex(), 3);
    }
    {
        SCOPED_TRACE("a page chosen elsewhere becomes the selection, scrolled into view");
        // Set on the document and not through the sorter, which is how a change made by another
        // view looks to the panel.
        m_document->SetCurrentPageIndex(4);
        EXPECT_EQ(Selected(), std::vector<uint32_t>{4});
        YDKPtr<YWSScrollBar> bar;
        ASSERT_TRUE(m_sorter->GetScrollWindow()->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar));
        // The visible part must reach the cell's lower edge and 20 more for its number; the 1
        // taken off allows for rounding.
        EXPECT_GE(bar->GetPosition() + bar->GetPageSize(), m_sorter->GetItemRect(4).bottom + 20 - 1);
    }
    {
        SCOPED_TRACE("its own change keeps a selection of several pages");
        Selection()->ClearSelection();
        Selection()->Select(1);
        Selection()->Select(2);
        // Calls the handler directly after the selection has been changed item by item. It makes
        // page 2 current, and if the panel then answered its own change like a foreign one, the
        // selection would shrink to page 2 alone.
        m_sorter->OnSelectionChanged();
        EXPECT_EQ(m_document->GetCurrentPageIndex(), 2) << "the last selected page";
        EXPECT_EQ(Selected(), (std::vector<uint32_t>{1, 2}));
    }
    {
        SCOPED_TRACE("a rubber band does not take the page view along");
        const YOSRECT r = m_sorter->GetItemRect(0);
        // The press lands in the gap right of the first cell and above it, on no page, so it
        // starts a band and not a click; the move then pulls the band over the cell's corner.
        Mouse(YWS_EVENT_MOUSE_DOWN, r.right + 10, r.top - 10);
        Mouse(YWS_EVENT_MOUSE_MOVE, r.right - 10, r.top + 10);
        EXPECT_EQ(Selected(), std::vector<uint32_t>{0});
        // Page 0 is selected already, but the current page stays at 2 until the button goes up, so
        // the page view does not jump with each motion of the band.
        EXPECT_EQ(m_document->GetCurrentPageIndex(), 2);
        Mouse(YWS_EVENT_MOUSE_UP, r.right - 10, r.top + 10);
        EXPECT_EQ(m_document->GetCurrentPageIndex(), 0) << "the band's end does";
    }
    {
        SCOPED_TRACE("hidden it does not follow; shown again it takes the current page");
        m_sorter->GetScrollWindow()->Show(0);
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_sorter->GetScrollWindow()->IsVisible() == 0; }));
        m_document->SetCurrentPageIndex(1);
        // The selection is still the one from before hiding although the current page is now 1.
        // Showing the panel has to catch up on the missed change, and that is polled because it
        // comes with a later event.
        EXPECT_EQ(Selected(), std::vector<uint32_t>{0});
        m_sorter->GetScrollWindow()->Show(1);
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return Selected() == std::vector<uint32_t>{1}; }));
    }
}

TEST_F(SorterTest, DoubleClickShowsThePageOnlyOutsidePanelMode)
{
    const struct
    {
        const char* name;
        uint32_t flags;
        int32_t current;
    } rows[] = {{"outside panel mode", 0, 2}, {"in panel mode", YSA_SORTER_PANEL, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Open(Pages(3), row.flags, row.flags != 0 ? 160 : 600, 400, true);
        m_document->SetCurrentPageIndex(0);
        const YOSPOINT p = Middle(2);
        // Only the double click is sent, without the presses that go before it. In panel mode a
        // plain click already shows the page, and with one sent too the row could not tell which
        // of them did it.
        Mouse(YWS_EVENT_DOUBLE_CLICK, p.x, p.y);
        EXPECT_EQ(m_document->GetCurrentPageIndex(), row.current);
        m_manager->SetActiveView(nullptr);
        m_views.clear();
        m_sorter = nullptr;
        m_pageView = nullptr;
    }
}

TEST_F(SorterTest, NewAndCopiedPagesGoAfterTheCurrentPage)
{
    const struct
    {
        const char* name;
        bool sorterActive;
        uint32_t code;
        bool copy;
    } rows[] = {
        {"PAGE_NEW in the page view", false, YOM_COMMAND_PAGE_NEW, false},
        {"PAGE_COPY in the page view", false, YOM_COMMAND_PAGE_COPY, true},
        {"PAGE_NEW in the sorter", true, YOM_COMMAND_PAGE_NEW, false},
        {"PAGE_COPY in the sorter", true, YOM_COMMAND_PAGE_COPY, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Open(Pages(3), 0, 600, 400, true);
        YDKPtr<YOMPage> pageTemplate;
        ASSERT_TRUE(m_manager->GetPageTemplate(&pageTemplate));
        m_document->SetCurrentPageIndex(1);
        if (row.sorterActive)
        {
            m_manager->SetActiveView(static_cast<YSASorterViewSide*>(m_sorter));
            Select({1});
        }
        const std::vector<uint32_t> before = PageIds();
        // Goes through the manager and not straight to the sorter, so the active view decides who
        // handles the code and both routes have to end in the same document.
        m_manager->ExecuteCommand(row.code, nullptr);
        ASSERT_EQ(m_document->GetChildCount(), 4u);
        EXPECT_EQ(m_document->GetCurrentPageIndex(), 2);
        // The neighbours are checked by id: the former page 1 stays in front of the new page, and
        // the former page 2 moves from 2 to 3.
        EXPECT_EQ(PageAt(1)->GetId(), before[1]);
        EXPECT_EQ(PageAt(3)->GetId(), before[2]);
        YDKPtr<YOMObject> made = PageAt(2);
        EXPECT_EQ(std::count(before.begin(), before.end(), made->GetId()), 0);
        // The id is new, as checked above, and yet Compare must give 0, so it looks at the content
        // of the pages and not at their identity.
        YDKPtr<YOMObject> like = row.copy ? PageAt(1) : YOMAs<YOMObject>(pageTemplate);
        EXPECT_EQ(like->Compare(made), 0) << "a copy of the current page or the template";
        if (row.sorterActive)
        {
            EXPECT_EQ(Selected(), std::vector<uint32_t>{2});
        }
        m_manager->SetActiveView(nullptr);
        m_views.clear();
        m_sorter = nullptr;
        m_pageView = nullptr;
    }
}

// The colour of a pixel under the selection's faint highlight (grey: the
// list does not have the focus).
uint32_t UnderHighlight(uint32_t rgb)
{
    // The weight of the highlight is 40 / 255, about 0.157. White becomes 255 * 0.843 + 92 * 0.157
    // = 229.4, rounded to 229, so 0xFFFFFF turns into 0xE5E5E5.
    const double a = 0x28 / 255.0;
    const auto mix = [&](int shift) {
        // Takes one channel out, blends it and puts it back in its place; bits above the 24 of the
        // colour are dropped, as mix is called for three channels only.
        return static_cast<uint32_t>(std::lround(((rgb >> shift) & 0xFF) * (1 - a) + 0x5C * a)) << shift;
    };
    return mix(16) | mix(8) | mix(0);
}

bool Dark(uint32_t rgb)
{
    // Each of the three channels has to be low, so a strong single colour such as pure red does
    // not count as dark.
    return ((rgb >> 16) & 0xFF) < 0x80 && ((rgb >> 8) & 0xFF) < 0x80 && (rgb & 0xFF) < 0x80;
}

class SorterPixelsTest : public SorterTest
{
protected:
    // The screen's pixels of a content row of the sorter from x0 to x1.
    std::vector<uint32_t> Row(float y, float x0, float x1)
    {
        std::vector<uint32_t> row;
        // One pixel per unit, with x1 itself left out, so neighbouring ranges do not read the same
        // pixel twice.
        for (float x = x0; x < x1; x += 1)
            row.push_back(PixelAt(x, y));
        return row;
    }
    // Whether some pixel of the content rectangle is dark.
    bool AnyDark(const YOSRECT& r)
    {
        // Stops at the first dark pixel. A rectangle without one is read in full, 14 * 14 = 196
        // pixels for a number's place, so the areas are kept small.
        for (float y = r.top; y < r.bottom; y += 1)
            for (uint32_t rgb : Row(y, r.left, r.right))
                if (Dark(rgb))
                    return true;
        return false;
    }
    void WaitForPageView()
    {
        // The page view's transform depends on its zoom. A stroke placed before the zoom has
        // settled would land elsewhere on the page.
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_pageView->GetZoom() > 0 && SettledZoom(m_pageView); }));
    }
};

TEST_F(SorterPixelsTest, BesideThePageViewTheThumbnailsShowOutlinesNumbersAndANewStroke)
{
    Open(Pages(4), YSA_SORTER_PANEL, 180, 380, true);
    WaitForPageView();
    m_document->SetCurrentPageIndex(1);
    ASSERT_EQ(Selected(), std::vector<uint32_t>{1}) << "the panel shows the current page";
    Flush();
    // At least two, because the panel is too low for four thumbnails and the checks below look at
    // the pages 0 and 1.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_sorter->GetThumbnailsDrawn() >= 2; }));
    Flush();
    YDKPtr<YOSTransform> fit = m_sorter->GetThumbnailTransform(1);
    ASSERT_FALSE(fit.IsNull());
    // Two opposite corners of the page, which is 400 by 300, turned into content coordinates to
    // find the edges of its picture inside the square cell.
    YOSPOINT first{0, 0}, second{400, 300};
    fit->TransformPoint(first);
    fit->TransformPoint(second);
    // Rounded down to a whole number so that one and the same row of pixels is read each time.
    const float middle = std::floor((first.y + second.y) / 2);
    {
        SCOPED_TRACE("the current page's outline in the frame colour, under its highlight");
        // One pixel left of the page lies its outline, and two pixels inside it the paper. Both
        // are under the highlight of the selected cell, so the expected colours are blended first.
        EXPECT_TRUE(yoreltest::PumpUntil(
            [&] { return Near(PixelAt(first.x - 1, middle), UnderHighlight(kFrame), 12); }))
            << std::hex << PixelAt(first.x - 1, middle) << " wanted " << UnderHighlight(kFrame);
        EXPECT_TRUE(Near(PixelAt(first.x + 2, middle), UnderHighlight(0xFFFFFF), 12)) << "the page";
    }
    {
        SCOPED_TRACE("the number at the right of the band under each thumbnail");
        for (uint32_t i : {0u, 1u})
        {
            const YOSRECT cell = m_sorter->GetItemRect(i);
            const YOSRECT frame = YDKInflateRect(cell.left, cell.top, cell.right, cell.bottom, 1.0f);
            // Below the selection's highlight, which reaches 4 under the square.
            EXPECT_TRUE(AnyDark({frame.right - 14, frame.bottom + 6, frame.right, frame.bottom + 20})) << i;
            // The remaining band left of the number must be empty. With a search for dark pixels
            // alone, a number drawn at the left or in the middle could go unnoticed.
            EXPECT_FALSE(AnyDark({frame.left, frame.bottom + 6, frame.right - 20, frame.bottom + 20})) << i;
        }
    }
    {
        SCOPED_TRACE("a stroke drawn in the page view appears in the current page's thumbnail");
        // Taken right before the stroke, so the difference at the end counts what the stroke
        // caused and nothing earlier.
        const uint32_t drawn = m_sorter->GetThumbnailsDrawn();
        YDKPtr<YOMEditorTools> tools;
        ASSERT_TRUE(YOMGlobals().editorToolsManager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools));
        tools->SetTool(YOM_TOOL_PEN);
        // A wide line, so that enough of it is left in the much smaller thumbnail for a single
        // pixel to be found dark.
        tools->SetCurrentLineWidth(30);
        tools->SetCurrentLineColor(0xFF000000u);
        YDKPtr<YOSTransform> view;
        ASSERT_TRUE(m_pageView->GetViewTransform(3, &view));
        const YOSPOINT path[] = {{40, 280}, {120, 282}, {200, 284}, {300, 286}, {380, 288}};
        // The middle point of the path, which lies on the stroke itself, carried over to the place
        // where the thumbnail shows it.
        YOSPOINT thumb{200, 284};
        fit->TransformPoint(thumb);
        const uint32_t before = PixelAt(thumb.x, thumb.y);
        YWSWindow* canvas = m_pageView->GetCanvas();
        const YWS_INPUT_INFO in = YWS_INPUT_INFO_MOUSE;
        // The first point presses the button, the others move, and the last one moves and then
        // releases at the same place.
        for (size_t i = 0; i < 5; ++i)
        {
            YOSPOINT p = path[i];
            view->TransformPoint(p);
            if (i == 0)
                m_pageView->OnWindowMouseDown(canvas, YWS_BUTTON_LEFT, p.x, p.y, in.kind, in.id, in.device, in.flags,
                                              0);
            else
                m_pageView->OnWindowMouseMove(canvas, YWS_BUTTON_LEFT, p.x, p.y, in.kind, in.id, in.device, in.flags,
                                              0);
            if (i == 4)
                m_pageView->OnWindowMouseUp(canvas, YWS_BUTTON_LEFT, p.x, p.y, in.kind, in.id, in.device, in.flags,
                                            0);
        }
        // The tools come from the program's globals and would stay on the pen for the tests that
        // run after this one.
        tools->SetTool(YOM_TOOL_SELECTION);
        Flush();
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return Dark(PixelAt(thumb.x, thumb.y)); }))
            << std::hex << before << " then " << PixelAt(thumb.x, thumb.y);
        EXPECT_EQ(m_sorter->GetThumbnailsDrawn(), drawn + 1) << "only that page's thumbnail again";
    }
    YOSPOINT origin{0, 0};
    g_oWindowSystem->ClientToScreen(m_host, &origin);
    yoreltest::SaveScreen("page_sorter_beside_page_view.png", static_cast<int>(origin.x), static_cast<int>(origin.y),
                          700, 400);
}

TEST_F(SorterPixelsTest, AChangedPageIsDrawnAgainOnlyWhenItsCellIsShown)
{
    Open(Pages(6), 0, 600, 400, false);
    Flush();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_sorter->GetThumbnailsDrawn() == 6; }));
    YDKPtr<YOSTransform> fit = m_sorter->GetThumbnailTransform(2);
    // The centre of the mark that addMark draws, from 300 to 360 across and 220 to 280 down. It is
    // worked out now, while page 2 is shown, and used again in the last block.
    YOSPOINT mark{330, 250};
    fit->TransformPoint(mark);
    const auto addMark = [&](uint32_t index) {
        YDKPtr<YOMObject> layer;
        YOMAs<YOMPage>(PageAt(index))->GetObjectLayer(&layer);
        layer->AppendChild(Rect(300, 220, 360, 280, 0xFF000000u));
    };
    {
        SCOPED_TRACE("a page that changes while shown");
        addMark(4);
        Flush();
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_sorter->GetThumbnailsDrawn() == 7; }));
        // An extra drawing would come late if at all, so the loop runs on for a while before the
        // count is checked to have stayed at 7.
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        EXPECT_EQ(m_sorter->GetThumbnailsDrawn(), 7u);
    }
    {
        SCOPED_TRACE("a change mirrored from elsewhere, outside the edit history");
        // Changes between these two calls stay out of the undo history, yet the sorter has to hear
        // of them in the same way as of local ones.
        m_document->BeginRemoteChange();
        addMark(5);
        m_document->EndRemoteChange();
        Flush();
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_sorter->GetThumbnailsDrawn() == 8; }));
    }
    {
        SCOPED_TRACE("a page that changes while the list is hidden");
        m_sorter->GetScrollWindow()->Show(0);
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_sorter->GetScrollWindow()->IsVisible() == 0; }));
        addMark(2);
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        EXPECT_EQ(m_sorter->GetThumbnailsDrawn(), 8u);
        m_sorter->GetScrollWindow()->Show(1);
        Flush();
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return Dark(PixelAt(mark.x, mark.y)); }))
            << "shown again, the thumbnail is up to date";
        // The counter goes from 6 to 7, 8 and 9, one for each changed page. Showing the list again
        // redraws page 2 alone, so the other five thumbnails were kept while it was hidden.
        EXPECT_EQ(m_sorter->GetThumbnailsDrawn(), 9u);
    }
}

TEST_F(SorterPixelsTest, DegeneratePagesAreEmptyCellsWithTheirNumber)
{
    const struct
    {
        const char* name;
        float width, height;
    } rows[] = {{"no size", 0, 0}, {"a negative width", -50, 30}, {"no height", 400, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        YDKPtr<YOMDocument> document = Pages(3);
        YDKPtr<YOMObject> odd;
        document->GetChild(1, &odd);
        // Done before the sorter opens, so the page has these bounds from the first layout on.
        odd->SetBounds(0, 0, row.width, row.height, 0);
        Open(document, 0, 600, 400, false);
        Flush();
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_sorter->GetThumbnailsDrawn() == 2; }));
        // Gives a drawing of the odd page time to happen, since the count of 2 is reached as soon
        // as its two neighbours are done.
        yoreltest::PumpFor(std::chrono::milliseconds(100));
        EXPECT_EQ(m_sorter->GetThumbnailsDrawn(), 2u) << "the other two pages only";
        // Without a width or a height above 0 there is no scale that fits the page into the cell,
        // so callers must expect a null transform.
        EXPECT_TRUE(m_sorter->GetThumbnailTransform(1).IsNull());
        const YOSPOINT centre = Middle(1);
        EXPECT_TRUE(Near(PixelAt(centre.x, centre.y), kBackground, 4)) << std::hex << PixelAt(centre.x, centre.y);
        const YOSRECT cell = m_sorter->GetItemRect(1);
        EXPECT_TRUE(AnyDark({cell.right - 14, cell.bottom + 3, cell.right + 1, cell.bottom + 21})) << "its number";
        m_views.clear();
        m_sorter = nullptr;
    }
}

TEST_F(SorterTest, ContextMenusWithAndWithoutSelectedPages)
{
    Open(Pages(3), 0, 600, 400, true);
    m_manager->SetActiveView(static_cast<YSASorterViewSide*>(m_sorter));
    const struct
    {
        const char* name;
        std::initializer_list<uint32_t> selected;
        std::vector<std::string> shown, absent;
        bool share;
        const char* choose;
        // The pages in the document afterwards. The rows share one document, so the one that adds
        // a page stands last and the others still count 3.
        uint32_t pages;
    } rows[] = {
        {"one page selected", {1}, {"Cut", "Copy", "Paste", "New Page", "Share Page..."}, {}, true, "Copy", 3},
        {"two pages selected", {0, 2}, {"Cut", "Share Page..."}, {}, false, nullptr, 3},
        {"nothing selected", {}, {"Paste", "New Page", "Page Background...", "Page Transition..."}, {"Cut", "Copy"},
         false, "New Page", 4},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Select(row.selected);
        std::vector<std::string> labels;
        bool share = false;
        // Has to exist before the click: the menu runs a loop of its own inside the Mouse call,
        // and this function is called from there with the shown menu.
        MenuVisit visit([&](GtkWidget* shown) {
            labels = MenuLabels(shown);
            // An entry that is missing leaves share false, just like one that is greyed. With two
            // pages the entry is listed but cannot be chosen.
            if (GtkWidget* item = MenuItemLabeled(shown, "Share Page..."))
                share = gtk_widget_is_sensitive(item) != 0;
            if (row.selected.size() == 1)
            {
                yoreltest::PumpFor(std::chrono::milliseconds(150));
                yoreltest::SaveScreenOf("page_sorter_selection_menu.png", shown, 20);
            }
            // One of the two has to happen, because the menu's loop ends, and the Mouse call with
            // it, only when the menu is closed.
            if (row.choose != nullptr)
                ChooseItem(shown, MenuItemLabeled(shown, row.choose));
            else
                DismissMenu(shown);
        });
        // With two selected pages the click goes to the first of them. The point 5, 5 lies in the
        // margin, as the cells start at 20, so it hits no page.
        const YOSPOINT at = row.selected.size() > 0 ? Middle(*row.selected.begin()) : YOSPOINT{5, 5};
        Mouse(YWS_EVENT_BUTTON, at.x, at.y, YWS_BUTTON_CONTEXT_MENU);
        EXPECT_TRUE(visit.visited);
        for (const std::string& label : row.shown)
            EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
        for (const std::string& label : row.absent)
            EXPECT_EQ(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
        EXPECT_EQ(share, row.share);
        EXPECT_EQ(m_document->GetChildCount(), row.pages);
        EXPECT_EQ(m_sorter->GetShownMenu(), nullptr);
        ASSERT_TRUE(MenusLetGo());
    }
}

TEST_F(SorterTest, AHostThatLetsGoOfTheSorterInsideItsMenuSurvives)
{
    Open(Pages(3), 0, 600, 400, true);
    Select({1});
    MenuVisit visit([&](GtkWidget* shown) {
        // The host goes away while the menu is open.
        m_views.clear();
        // The fixture's last hold on the sorter goes here, while the sorter's own menu code is
        // still on the stack below. The sorter has to keep itself alive until that call returns.
        m_sorter = nullptr;
        ChooseItem(shown, MenuItemLabeled(shown, "New Page"));
    });
    // Worked out before the click, since Middle needs the sorter and that is gone afterwards.
    const YOSPOINT at = Middle(1);
    Mouse(YWS_EVENT_BUTTON, at.x, at.y, YWS_BUTTON_CONTEXT_MENU);
    EXPECT_TRUE(visit.visited);
    EXPECT_EQ(m_document->GetChildCount(), 4u) << "the choice still reached the manager";
    ASSERT_TRUE(MenusLetGo());
}

TEST_F(SorterScriptedTest, AHostThatLetsGoOfTheSorterInsideADragSurvives)
{
    OpenScripted(4);
    ScriptedManager* manager = m_scripted;
    const std::vector<uint32_t> before = PageIds();
    Select({1, 2});
    YDKPtr<YOMPage> arrived = MakePage(400, 300, 0xFF000000u);
    manager->script = [&](YWSDataObject*, uint32_t allowed) -> uint32_t {
        EXPECT_EQ(allowed, 3u);
        // Meanwhile another view takes one dragged page away and puts a
        // page in front; then the host lets go of the sorter.
        YDKPtr<YOMObject> gone;
        // Page 2 is one of the two being dragged. After the removal and the insertion the document
        // holds the new page and the former pages 0, 1 and 3.
        m_document->GetChild(2, &gone);
        m_document->RemoveChild(gone);
        m_document->InsertPage(0, arrived);
        m_views.clear();
        m_sorter = nullptr;
        // Reports a move although the views have been cleared, so the sorter still has to remove
        // what it dragged, from a document that has changed under it.
        return YWS_DROP_MOVE;
    };
    const YOSPOINT on = Middle(1);
    // The drag starts with the motion away from the page, and the script runs inside that second
    // call. No release follows, as the sorter is gone by then.
    Mouse(YWS_EVENT_MOUSE_DOWN, on.x, on.y);
    Mouse(YWS_EVENT_MOUSE_MOVE, 5, 5);
    EXPECT_EQ(m_sorter, nullptr);
    // The page still there went with the move; the page that had gone and
    // the one that came stay as they were.
    EXPECT_EQ(PageIds(), (std::vector<uint32_t>{arrived->GetId(), before[0], before[3]}));
}

TEST_F(SorterTest, PageDropsFromElsewhereThatCannotBeTakenInsertNothing)
{
    Open(Pages(2), 0, 600, 400, false);
    const uint32_t format = YOMGlobals().objectDataFormat;
    // Builds the bytes of a drag by hand from 32 bit words, for contents the regular writer would
    // not produce. In the rows the third word is the number of pages claimed.
    const auto raw = [&](std::vector<uint32_t> words) {
        YDKPtr<YWSDataObject> data;
        g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data);
        YDKPtr<YOSData> bytes;
        g_oObjectFactory->CreateData(words.data(), static_cast<uint32_t>(words.size() * 4), 0, &bytes);
        data->SetFormatData(format, bytes, 0);
        return data;
    };
    // Real pages written in the regular way, to set against the claimed count: 501 must be refused
    // by what is in the data and not only by a wrong block.
    const auto pages = [&](uint32_t count) {
        YDKPtr<YOSList> list = List({});
        for (uint32_t i = 0; i < count; ++i)
            list->AddTail(MakePage(40, 30, kPageColors[i % 10]));
        return cliptest::DragDataOf(YOM_PASTE_PAGES, list);
    };
    const struct
    {
        const char* name;
        YDKPtr<YWSDataObject> data;
        uint32_t effect;
        uint32_t pages;
    } rows[] = {
        {"a count of 501 pages", raw({YOM_PASTE_PAGES, 0, 501, 0, 0, 0, 0}), YWS_DROP_NONE, 2},
        {"a block the reader refuses", raw({YOM_PASTE_PAGES, 0, 2, 0xFFFFFFFFu, 7, 7, 7}), YWS_DROP_NONE, 2},
        {"501 real pages", pages(501), YWS_DROP_NONE, 2},
        {"three pages", pages(3), YWS_DROP_MOVE, 5},
    };
    // The gap in front of page 1, a place where pages can be dropped, so a refusal comes from the
    // data and not from the position.
    const YOSRECT cell = m_sorter->GetItemRect(1);
    const YOSPOINT between{cell.left - 10, cell.top + 30};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new one for each row and before the drop, so a message box from an earlier row cannot
        // count for this one.
        MessageBoxAnswer answer;
        // The effect is what the source program acts on: with none it does not remove the pages it
        // was moving, so a failed drop loses nothing.
        EXPECT_EQ(DropAt(row.data, between), row.effect) << "the other program keeps its pages";
        EXPECT_EQ(m_document->GetChildCount(), row.pages);
        if (row.effect == YWS_DROP_NONE)
        {
            // The message may come up after the drop has already been answered, so it is waited
            // for and not expected at once.
            EXPECT_TRUE(yoreltest::PumpUntil([&] { return answer.answered; }));
            EXPECT_EQ(answer.text, YDKToUTF8(YOMModuleText(L"STR_PAGE_INSERT_FAILED")));
        }
        else
        {
            // That no message comes cannot be waited for, so the loop gets 300 ms in which a wrong
            // one would show.
            yoreltest::PumpFor(std::chrono::milliseconds(300));
            EXPECT_FALSE(answer.answered);
        }
    }
}

TEST_F(SorterTest, InsertedPagesDocumentsObjectsAndBackgrounds)
{
    Open(Pages(3), 0, 600, 400, true);
    m_manager->SetActiveView(static_cast<YSASorterViewSide*>(m_sorter));
    {
        SCOPED_TRACE("a page at the insertion index, selected and current");
        Select({0});
        YDKPtr<YOMPage> page = MakePage(400, 300, 0xFF000000u);
        // With page 0 selected the insertion index is 1, right behind the selection. The page
        // itself goes in, as the pointers show.
        m_sorter->InsertObject(page, YOM_INSERT_OBJECTS);
        EXPECT_EQ(PageAt(1).Get(), static_cast<YOMObject*>(page.Get()));
        EXPECT_EQ(Selected(), std::vector<uint32_t>{1});
        EXPECT_EQ(m_document->GetCurrentPageIndex(), 1);
    }
    {
        SCOPED_TRACE("a document's pages, as one undo step");
        // The document has four pages since the block before, so this is the last one and the
        // inserted pages become 4 and 5.
        Select({3});
        YDKPtr<YOMDocument> inserted = Pages(2);
        YDKPtr<YOMObject> a, b;
        inserted->GetChild(0, &a);
        inserted->GetChild(1, &b);
        m_sorter->InsertObject(inserted, YOM_INSERT_OBJECTS);
        ASSERT_EQ(m_document->GetChildCount(), 6u);
        EXPECT_EQ(PageAt(4).Get(), a.Get());
        EXPECT_EQ(PageAt(5).Get(), b.Get());
        EXPECT_EQ(Selected(), (std::vector<uint32_t>{4, 5}));
        EXPECT_EQ(m_document->GetCurrentPageIndex(), 5);
        // The pages are moved out of the inserted document and not copied, so the caller is left
        // with an empty one.
        EXPECT_EQ(inserted->GetChildCount(), 0u);
        ASSERT_TRUE(m_document->Undo());
        EXPECT_EQ(m_document->GetChildCount(), 4u);
    }
    {
        SCOPED_TRACE("an object: a copy centred on each selected page");
        Select({0, 2});
        // The centre of a page of 400 by 300 is 200, 150, while the rectangle's own is 20, 10.
        // Each page gets a copy because one object cannot be a child of two layers.
        m_sorter->InsertObject(Rect(0, 0, 40, 20, 0xFF000000u), YOM_INSERT_OBJECTS);
        for (uint32_t index : {0u, 2u})
        {
            YDKPtr<YOMObject> layer, copy;
            YOMAs<YOMPage>(PageAt(index))->GetObjectLayer(&layer);
            ASSERT_EQ(layer->GetChildCount(), 2u) << index << ": its own rectangle and the copy";
            layer->GetChild(1, &copy);
            const YOSRECT r = GetObjectBounds(copy);
            EXPECT_NEAR((r.left + r.right) / 2, 200, 0.01);
            EXPECT_NEAR((r.top + r.bottom) / 2, 150, 0.01);
        }
        YDKPtr<YOMObject> layer;
        YOMAs<YOMPage>(PageAt(1))->GetObjectLayer(&layer);
        EXPECT_EQ(layer->GetChildCount(), 1u) << "pages not selected get none";
    }
    {
        SCOPED_TRACE("a page as background of the selected pages");
        Select({1});
        // The second argument decides here: with YOM_INSERT_OBJECTS a page becomes a new page of
        // the document, with YOM_INSERT_PAGE_DATA its contents go into the selected ones.
        m_sorter->InsertObject(MakePage(400, 300, 0xFF00FF00u), YOM_INSERT_PAGE_DATA);
        YDKPtr<YOMObject> layer;
        YOMAs<YOMPage>(PageAt(1))->GetObjectLayer(&layer);
        EXPECT_EQ(layer->GetChildCount(), 2u) << "the source page's objects join its own";
    }
}

TEST_F(SorterTest, CopyPasteSelectAllAndPageCopy)
{
    Open(Pages(3), 0, 600, 400, true);
    m_manager->SetActiveView(static_cast<YSASorterViewSide*>(m_sorter));
    const std::vector<uint32_t> before = PageIds();
    Select({0, 1});
    EXPECT_EQ(Run(YOM_COMMAND_COPY), 1u);
    // The selection moves before the paste, which shows that the new pages go behind what is
    // selected now and not behind the pages that were copied.
    Select({2});
    EXPECT_EQ(Run(YOM_COMMAND_PASTE), 1u);
    ASSERT_EQ(m_document->GetChildCount(), 5u);
    EXPECT_EQ(Selected(), (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(PageAt(0)->Compare(PageAt(3)), 0);
    EXPECT_EQ(PageAt(1)->Compare(PageAt(4)), 0);
    // Equal content with an id the document did not have before, so the paste makes new pages.
    EXPECT_EQ(std::count(before.begin(), before.end(), PageAt(3)->GetId()), 0) << "copies";
    EXPECT_EQ(Run(YOM_COMMAND_SELECT_ALL), 1u);
    EXPECT_EQ(Selected(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    Select({1});
    EXPECT_EQ(Run(YOM_COMMAND_PAGE_COPY), 1u);
    ASSERT_EQ(m_document->GetChildCount(), 6u);
    EXPECT_EQ(PageAt(1)->Compare(PageAt(2)), 0);
    EXPECT_EQ(Selected(), std::vector<uint32_t>{2});
    Select({1, 2});
    // With more than one page selected the sorter still claims the command with 1, so it is not
    // passed on, but the page count stays at 6.
    EXPECT_EQ(Run(YOM_COMMAND_PAGE_COPY), 1u) << "answered, nothing done";
    EXPECT_EQ(m_document->GetChildCount(), 6u);
}

TEST_F(SorterTest, ASelectionKeepsToItsPagesWhenOneGoes)
{
    Open(Pages(5), 0, 700, 400, false);
    Select({1, 3});
    // Takes out a page between the two selected ones. The page at 3 moves to 2, and its selection
    // has to move along; kept by index, it would now be on the former page 4.
    m_document->RemoveChild(PageAt(2));
    EXPECT_EQ(Selected(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(m_sorter->GetItemCount(), 4u);
    // Now a selected page goes. It drops out of the selection, and the other one slides from 2 to
    // 1 and stays selected.
    m_document->RemoveChild(PageAt(1));
    EXPECT_EQ(Selected(), std::vector<uint32_t>{1});
}
} // namespace
