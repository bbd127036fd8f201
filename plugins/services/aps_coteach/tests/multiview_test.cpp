// The multi-view of the teacher's window in this process on the test's X
// server: the grid and its fitting as a table, then the teacher choosing
// students on the still picture with the pointer, zooming into one with a
// double click, and the students' tablets told whether their views show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CoteachTestSupport.h"
#include "YSAMultiViewWindow.h"
#include "YorelTestSupport.h"

using namespace coteachtest;

namespace
{
::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", Services()));
::testing::Environment* const g_archiveEnvironment = ::testing::AddGlobalTestEnvironment(new ArchiveEnvironment());

struct Recorder final : YSAMultiViewCallback
{
    int shows = 0;
    int changes = 0;
    bool paused = false;
    void OnShowSelection() override { ++shows; }
    void OnSelectionChanged() override { ++changes; }
    bool IsPaused() override { return paused; }
};
} // namespace

// The grid and the fitted views of a 1000 x 600 area for 1, 4 and 5 views.
TEST(MultiViewGrid, FitsViewsAsTheTeacherSeesThem)
{
    struct Case
    {
        uint32_t count;
        uint32_t rows, columns;
        float page[2];
        float view[2];
        int32_t gap;
        float x0, y0;
    };
    const Case cases[] = {
        {1, 1, 1, {764, 573}, {770, 596}, 4, 115, 2},
        {5, 2, 3, {323, 243}, {329, 266}, 4, 2, 32},
        {4, 2, 2, {364, 273}, {370, 296}, 4, 128, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        const YSA_MULTI_VIEW_GRID grid = YSAMultiViewWindow::ComputeGrid(c.count, 1000, 600, YSA_DEFAULT_ASPECT);
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.pageWidth, c.page[0]);
        EXPECT_EQ(grid.pageHeight, c.page[1]);
        EXPECT_EQ(grid.viewWidth, c.view[0]);
        EXPECT_EQ(grid.viewHeight, c.view[1]);
        EXPECT_EQ(grid.gap, c.gap);
        EXPECT_EQ(grid.x0, c.x0);
        EXPECT_EQ(grid.y0, c.y0);
    }
    // Five views: full rows left to right, the last row from the left.
    std::vector<YSA_MULTI_VIEW_CELL> cells;
    YSAMultiViewWindow::ComputeCells(5, YSAMultiViewWindow::ComputeGrid(5, 1000, 600, YSA_DEFAULT_ASPECT), &cells);
    ASSERT_EQ(cells.size(), 5u);
    const float xs[] = {2, 335, 668, 2, 335}, ys[] = {32, 32, 32, 302, 302};
    for (size_t i = 0; i < cells.size(); ++i)
    {
        EXPECT_EQ(cells[i].view.left, xs[i]) << i;
        EXPECT_EQ(cells[i].view.top, ys[i]) << i;
        EXPECT_EQ(cells[i].view.right - cells[i].view.left, 329) << i;
        EXPECT_FALSE(cells[i].selected);
    }
    EXPECT_EQ(cells[0].checkBox.left, 5);
    EXPECT_EQ(cells[0].checkBox.top, 238);
    EXPECT_EQ(cells[0].checkBox.right, 45);
    EXPECT_EQ(cells[0].checkBox.bottom, 278);
    // 1.333, not 4/3: a 4/3 page would be one unit wider.
    EXPECT_EQ(YSAMultiViewWindow::ComputeGrid(1, 1000, 600, 4.0f / 3.0f).pageWidth, 765);
}

class MultiViewTest : public StudentWindowTest
{
protected:
    void SetUp() override
    {
        StudentWindowTest::SetUp();
        m_host->SetSize(1000, 600);
        m_view = new YSAMultiViewWindow(&m_callback, m_host, 0, 0, 1000, 600, 4098);
        ASSERT_NE(m_view->GetWindow(), nullptr);
        ASSERT_TRUE(yoreltest::PumpUntil(
            [&]
            {
                float w = 0, h = 0;
                m_view->GetWindow()->GetClientSize(&w, &h);
                return w == 1000 && h == 600;
            }));
    }
    void TearDown() override
    {
        if (m_view != nullptr)
        {
            m_view->ReleaseStudents();
            m_view->Release();
        }
        m_view = nullptr;
        StudentWindowTest::TearDown();
    }
    // Five students, each with a pad of its own.
    std::vector<YSAStudentWindow*> Students(size_t count)
    {
        const std::wstring lesson = Lesson();
        std::vector<YSAStudentWindow*> list;
        for (size_t i = 0; i < count; ++i)
        {
            const std::wstring name = L"Pad " + std::to_wstring(i + 1);
            m_pads.push_back(Fake(name.c_str(), 0x200 + static_cast<uint32_t>(i)));
            YSAStudentWindow* student =
                new YSAStudentWindow(m_view->GetWindow(), m_pads.back(), lesson.c_str(), static_cast<uint8_t>(i + 1));
            m_students.push_back(student);
            list.push_back(student);
        }
        return list;
    }
    static bool Shows(YSAStudentWindow* student) { return student->GetWindow()->IsVisible() != 0; }
    // The view's bounds as laid out.
    static YOSRECT Bounds(YSAStudentWindow* student)
    {
        float x = 0, y = 0, w = 0, h = 0;
        student->GetWindow()->GetPosition(&x, &y);
        student->GetWindow()->GetSize(&w, &h);
        return {x, y, x + w, y + h};
    }
    uint32_t LastState(size_t pad) { return m_pads[pad]->EnableCalls().back().collaborateState; }

    Recorder m_callback;
    YSAMultiViewWindow* m_view = nullptr;
    std::vector<YDKPtr<ybstest::FakeTabletDevice>> m_pads;
};

// The list laid out, shown and the tablets told; hidden again while the
// students are paused leaves the tablets alone.
TEST_F(MultiViewTest, ShowsListsAndTellsTheTablets)
{
    const std::vector<YSAStudentWindow*> five = Students(5);
    m_view->SetStudentList(five);
    EXPECT_EQ(m_view->GetRows(), 2u);
    EXPECT_EQ(m_view->GetColumns(), 3u);
    for (size_t i = 0; i < five.size(); ++i)
    {
        EXPECT_TRUE(Shows(five[i]));
        const YSA_MULTI_VIEW_CELL& cell = m_view->GetCells()[i];
        EXPECT_EQ(Bounds(five[i]).left, cell.view.left);
        EXPECT_EQ(Bounds(five[i]).top, cell.view.top);
        ASSERT_FALSE(m_pads[i]->EnableCalls().empty());
        const auto call = m_pads[i]->EnableCalls().back();
        EXPECT_EQ(call.set, 1u);
        EXPECT_EQ(call.collaborateState, 1u);
        EXPECT_EQ(call.mask, YTD_FLAG_COLLABORATING);
    }
    m_view->HideStudentViews();
    EXPECT_FALSE(Shows(five[0]));
    EXPECT_EQ(LastState(0), 2u);

    m_callback.paused = true;
    const size_t calls = m_pads[0]->EnableCalls().size();
    m_view->ShowStudentViews();
    EXPECT_TRUE(Shows(five[0]));
    m_view->HideStudentViews();
    EXPECT_EQ(m_pads[0]->EnableCalls().size(), calls);
    m_callback.paused = false;

    // Four views: 2 x 2 from (128, 2).
    m_view->SetStudentList({five[0], five[1], five[2], five[3]});
    EXPECT_FALSE(Shows(five[4]));
    EXPECT_EQ(LastState(4), 2u);
    EXPECT_EQ(Bounds(five[0]).left, 128);
    EXPECT_EQ(Bounds(five[0]).top, 2);
    EXPECT_EQ(Bounds(five[0]).right - Bounds(five[0]).left, 370);
    EXPECT_EQ(Bounds(five[0]).bottom - Bounds(five[0]).top, 296);
}

// The teacher ticks students on the still picture with the pointer: a press
// between views does nothing, a press on a view ticks it, OK shows only the
// ticked ones; a double click zooms, unless the teacher is choosing.
TEST_F(MultiViewTest, ChoosingWithThePointer)
{
    const std::vector<YSAStudentWindow*> five = Students(5);
    m_view->SetStudentList(five);
    yoreltest::PumpFor(std::chrono::milliseconds(200));

    m_view->BeginSelection();
    EXPECT_NE(m_view->GetSnapshot(), nullptr);
    EXPECT_TRUE(m_view->IsLocked());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_view->GetSelectionWindow()->IsVisible() != 0; }));
    for (YSAStudentWindow* student : five)
        EXPECT_FALSE(Shows(student));
    YWSWindow* overlay = m_view->GetSelectionWindow();
    const std::vector<YSA_MULTI_VIEW_CELL> cells = m_view->GetCells();

    // Between the first two views (x 331 .. 335).
    ASSERT_TRUE(Xdotool("mousemove " + At(OnScreen(overlay, 333, 100)) + " click 1"));
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(m_callback.changes, 0);
    EXPECT_FALSE(m_view->HasSelection());

    // The second and the fifth view.
    for (size_t i : {1u, 4u})
    {
        const int before = m_callback.changes;
        const YOSRECT& r = cells[i].view;
        ASSERT_TRUE(
            Xdotool("mousemove " + At(OnScreen(overlay, (r.left + r.right) / 2, (r.top + r.bottom) / 2)) + " click 1"));
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_callback.changes == before + 1; }));
    }
    EXPECT_TRUE(m_view->GetCells()[1].selected);
    EXPECT_TRUE(m_view->GetCells()[4].selected);
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    yoreltest::SaveScreen("coteach_multiview_choosing.png", static_cast<int>(OnScreen(overlay, 0, 0).x),
                          static_cast<int>(OnScreen(overlay, 0, 0).y), 1000, 600);

    // A size change while choosing: the hidden views move, the picture stays.
    YGSBitmapImage* snapshot = m_view->GetSnapshot();
    m_host->SetSize(800, 500);
    m_view->GetWindow()->SetSize(800, 500);
    ASSERT_TRUE(yoreltest::PumpUntil(
        [&]
        {
            float w = 0, h = 0;
            overlay->GetSize(&w, &h);
            return w == 800 && h == 500 && Bounds(five[0]).right - Bounds(five[0]).left < 329;
        }));
    EXPECT_FALSE(Shows(five[0]));
    EXPECT_EQ(m_view->GetSnapshot(), snapshot);

    // A double click on a hidden view's place while choosing: nothing.
    m_view->OnWindowGroup163Code4(five[0]->GetWindow(), YWS_BUTTON_LEFT, 5, 5, 0, 0, 0, 0, 0);
    EXPECT_EQ(m_callback.shows, 0);

    m_view->ShowSelectedStudents();
    EXPECT_FALSE(overlay->IsVisible());
    ASSERT_EQ(m_view->GetStudentList().size(), 2u);
    EXPECT_EQ(m_view->GetStudentList()[0], five[1]);
    EXPECT_EQ(m_view->GetStudentList()[1], five[4]);
    EXPECT_TRUE(Shows(five[1]));
    EXPECT_FALSE(Shows(five[0]));

    // Back to all, then a double click on the third view's name strip.
    m_view->CancelSelection();
    m_host->SetSize(1000, 600);
    m_view->GetWindow()->SetSize(1000, 600);
    m_view->SetStudentList(five);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Bounds(five[2]).left == 668; }));
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    const YOSRECT strip = Bounds(five[2]);
    ASSERT_TRUE(Xdotool("mousemove " + At(OnScreen(m_view->GetWindow(), strip.left + 40, strip.bottom - 8)) +
                        " click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_callback.shows == 1; }));
    EXPECT_TRUE(m_view->IsLocked());
    m_view->ShowSelectedStudents();
    ASSERT_EQ(m_view->GetStudentList().size(), 1u);
    EXPECT_EQ(m_view->GetStudentList()[0], five[2]);
    // Nothing ticked: only the white background.
    m_view->BeginSelection();
    m_view->ShowSelectedStudents();
    EXPECT_TRUE(m_view->GetStudentList().empty());
    EXPECT_TRUE(m_view->GetCells().empty());
    EXPECT_FALSE(Shows(five[2]));
    const YOSPOINT middle = OnScreen(m_view->GetWindow(), 500, 300);
    EXPECT_TRUE(yoreltest::PumpUntil(
        [&] { return yoreltest::ScreenPixel(static_cast<int>(middle.x), static_cast<int>(middle.y)) == 0xFFFFFF; }));
}
