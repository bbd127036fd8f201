// The tablet page of the settings window in this process: its grid of
// tablets and roles, the role menu of a right click on a row (the teacher
// role moves from tablet to tablet, greyed when the teacher cannot switch),
// and the grid refilled as tablets come and go.
//
// Kept: tablet_page.png (the page after the teacher role moved).
#include "ListsTestSupport.h"
#include "TabletWindowsSupport.h"

namespace
{
using tabletwindows::TabletWindowsTest;

std::string CellText(YWSGridWindow* grid, uint16_t row, uint16_t column)
{
    YDKPtr<YOSString> text;
    if (!grid->GetCellText(row, column, &text) || text.IsNull())
        return "<none>";
    return YDKToUTF8(text->GetBuffer());
}

class TabletPage : public TabletWindowsTest
{
protected:
    void SetUp() override
    {
        TabletWindowsTest::SetUp();
        ASSERT_TRUE(g_oWindowSystem->CreateSystemWindow(&m_system));
    }
    void MakePage()
    {
        page = std::make_unique<YTDDeviceSettingsDlg>(manager);
        ASSERT_TRUE(page->IsBuilt());
        ASSERT_NE(page->GetGrid(), nullptr);
    }
    void ShowPage()
    {
        ASSERT_TRUE(m_system->SelectPage(page->GetPage()));
        m_system->Show(1);
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return (m_top = yoreltest::TopLevelTitled("Settings")) != nullptr; }));
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return (m_view = GridView()) != nullptr; }));
    }
    void TearDown() override
    {
        page.reset();
        if (!m_system.IsNull())
            m_system->Show(0);
        m_system.Release();
        TabletWindowsTest::TearDown();
    }
    // The page's grid as GTK shows it: the tree view with headers (the
    // window's page list has none).
    GtkWidget* GridView()
    {
        return yoreltest::FindWidget(GTK_WIDGET(m_top), [](GtkWidget* widget) {
            return GTK_IS_TREE_VIEW(widget) && gtk_tree_view_get_headers_visible(GTK_TREE_VIEW(widget)) &&
                   gtk_widget_get_mapped(widget);
        });
    }
    // The grid's rows: role text, tablet name.
    std::vector<std::pair<std::string, std::string>> Rows()
    {
        std::vector<std::pair<std::string, std::string>> rows;
        YWSGridWindow* grid = page->GetGrid();
        for (uint32_t i = 0; i < grid->GetRowCount(); ++i)
        {
            const uint16_t row = grid->GetRowIdAt(i);
            rows.emplace_back(CellText(grid, row, 0), CellText(grid, row, 1));
        }
        return rows;
    }
    // What the role menu showed for a right click on the row, after the
    // item of that label (none: Escape) was chosen: "Teacher on|off
    // checked|plain" lines.
    std::vector<std::string> RightClickRow(int row, const std::string& choose)
    {
        std::vector<std::string> seen;
        yoreltest::MenuVisit visit([&](GtkWidget* menu) {
            for (const char* label : {"Teacher", "Student"})
            {
                GtkWidget* item = yoreltest::MenuItemLabeled(menu, label);
                if (item == nullptr)
                {
                    seen.push_back(std::string(label) + " missing");
                    continue;
                }
                const std::string shown = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
                seen.push_back(std::string(label) + (gtk_widget_is_sensitive(item) ? " on" : " off") +
                               (shown != label ? " checked" : " plain"));
            }
            if (choose.empty())
                yoreltest::DismissMenu(menu);
            else
                yoreltest::ChooseItem(menu, yoreltest::MenuItemLabeled(menu, choose));
        });
        GdkPoint point{0, 0};
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return yoreltest::RowPoint(m_view, row, 1, &point); }));
        yoreltest::ClickRows(m_view, point, 3);
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return visit.visited; }));
        yoreltest::MenusLetGo();
        return seen;
    }

    YDKPtr<YWSWindow> m_system;
    GtkWindow* m_top = nullptr;
    GtkWidget* m_view = nullptr;
};

using RowList = std::vector<std::pair<std::string, std::string>>;

TEST_F(TabletPage, TheTeacherItemOnAStudentMakesTheFormerTeacherAStudentFirst)
{
    YTDDevice* first = Tablet(L"", YTD_PRODUCT_WIRELESS_PAD, 0x41, 0, true);
    YTDDevice* second = Tablet(L"", YTD_PRODUCT_WIRELESS_PAD, 0x42, 0, true);
    YTDDevice* third = Tablet(L"", YTD_PRODUCT_WIRELESS_PAD, 0x43, 0, true);
    MakePage();
    EXPECT_EQ(Rows(), (RowList{{"Teacher", "Teacher Pad"}, {"Student", "Pad 01"}, {"Student", "Pad 02"}}));
    EXPECT_TRUE(page->GetGrid()->IsEnabled());
    ShowPage();

    // The third pad's row: both roles offered, the student's checked.
    EXPECT_EQ(RightClickRow(2, "Teacher"), (std::vector<std::string>{"Teacher on plain", "Student on checked"}));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return third->GetRole() == 1; }));
    EXPECT_EQ(first->GetRole(), 0u);
    EXPECT_EQ(second->GetRole(), 0u);
    RowList rows = Rows();
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.first == "Teacher"; }), 1);
    EXPECT_EQ(rows.front(), (std::pair<std::string, std::string>{"Teacher", "Teacher Pad"}));
    EXPECT_EQ(page->GetRowDevice(page->GetGrid()->GetRowIdAt(0)), third);
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    yoreltest::SaveScreenOf("tablet_page.png", GTK_WIDGET(m_top));

    // The teacher's own row: the teacher's item checked; Student makes it one.
    EXPECT_EQ(RightClickRow(0, "Student"), (std::vector<std::string>{"Teacher on checked", "Student on plain"}));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return third->GetRole() == 0; }));
    rows = Rows();
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.first == "Teacher"; }), 0);
}

// A mobile device's role is the one it joined with: a mobile teacher keeps
// the role, and no pad can take it from it.
TEST_F(TabletPage, RoleItemsAreGreyedWhenTheTeacherCannotSwitch)
{
    YTDDevice* teacher = Teacher(L"Teacher phone", 0x51);
    YTDDevice* pad = Tablet(L"", YTD_PRODUCT_WIRELESS_PAD, 0x52, 0, true);
    MakePage();
    EXPECT_EQ(Rows(), (RowList{{"Teacher", "Teacher phone"}, {"Student", "Pad 01"}}));
    ShowPage();
    EXPECT_EQ(RightClickRow(1, "Teacher"), (std::vector<std::string>{"Teacher off plain", "Student off checked"}));
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(teacher->GetRole(), 1u);
    EXPECT_EQ(pad->GetRole(), 0u);
    // A right click beside every row opens nothing.
    page->GetGrid()->SelectRow(YWS_ID_NONE);
    page->OnWindowContextMenu(page->GetGrid(), 5, 5);
    EXPECT_EQ(yoreltest::ShownMenu(), nullptr);
}

// The suite ending while the role menu is open closes the page from within
// the menu's loop: the page's call that opened the menu returns to nothing
// of the page (it wrote into the page after it was gone).
TEST_F(TabletPage, ThePageClosedWhileItsMenuIsOpenIsNotTouchedAfterwards)
{
    Tablet(L"", YTD_PRODUCT_WIRELESS_PAD, 0x61, 0, true);
    Tablet(L"", YTD_PRODUCT_WIRELESS_PAD, 0x62, 0, true);
    MakePage();
    ShowPage();
    yoreltest::MenuVisit visit([&](GtkWidget* menu) {
        page.reset();
        yoreltest::DismissMenu(menu);
    });
    GdkPoint point{0, 0};
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return yoreltest::RowPoint(m_view, 1, 1, &point); }));
    yoreltest::ClickRows(m_view, point, 3);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return visit.visited; }));
    yoreltest::MenusLetGo();
    EXPECT_EQ(page, nullptr);
}

TEST_F(TabletPage, TheGridFollowsTabletsComingAndGoing)
{
    MakePage();
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(page->GetGrid()->IsEnabled()) << "no tablets";
    YTDDevice* ann = Student(L"Ann", 0x61);
    Student(L"Bob", 0x62);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Rows().size() == 2; }));
    EXPECT_EQ(Rows(), (RowList{{"Student", "Ann"}, {"Student", "Bob"}}));
    EXPECT_TRUE(page->GetGrid()->IsEnabled());
    // A name far longer than its column is shown cut and kept whole.
    const std::wstring longName(600, L'w');
    Student(longName, 0x63);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Rows().size() == 3; }));
    EXPECT_EQ(Rows().back().second, YDKToUTF8(longName.c_str()));
    ShowPage();
    Remove(ann);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Rows().size() == 2; }));
    EXPECT_EQ(Rows().front().second, "Bob");
    yoreltest::SaveScreenOf("tablet_page_long_name.png", GTK_WIDGET(m_top));
}
} // namespace
