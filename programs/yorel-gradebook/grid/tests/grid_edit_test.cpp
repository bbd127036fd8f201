// Editing cells in place: a person clicks a cell, types, leaves it, cancels
// with Escape, chooses from the drop-down and moves on with Tab and Return;
// the owner hears each edit once however the window system reports the
// control's hiding.
#include "ControlsTestSupport.h"
#include "GridEditHarness.h"

namespace
{
using yoreltest::PumpFor;
using yoreltest::PumpUntil;

std::wstring TextOf(YWSWindow* window)
{
    YDKPtr<YOSString> text;
    if (!window->GetText(&text) || text.IsNull())
        return std::wstring();
    return std::wstring(text->GetBuffer(), text->GetLength());
}

GtkWidget* EntryIn(GtkWindow* top)
{
    return yoreltest::FindWidget(GTK_WIDGET(top), [](GtkWidget* w) { return GTK_IS_ENTRY(w) != FALSE; });
}

using GridEditTest = GridEditHarness;

TEST_F(GridEditTest, APersonTypesIntoAScoreAndLeavesOrCancels)
{
    Fill();
    const uint16_t row = Row(0);
    YDKPtr<YWSWindow> box = EditBox();
    ASSERT_FALSE(box.IsNull());
    EXPECT_FALSE(box->IsVisible()) << "closed at first";
    EXPECT_EQ(Editor().GetRow(), YSA_GRID_NONE);

    ASSERT_TRUE(ClickCell(row, SCORE));
    ASSERT_TRUE(PumpUntil([&] { return box->IsVisible() && box->HasFocus(); }, std::chrono::seconds(30)));
    EXPECT_EQ(owner.calls,
              (std::vector<std::string>{GridEditOwner::kNoEditEnded, "CellSelected 100 10", "EditOn 100 10"}));
    EXPECT_EQ(TextOf(box), L"12");
    EXPECT_FALSE(Editor().IsModified()) << "right after opening";
    EXPECT_TRUE(m_grid->IsEditing(row, SCORE));
    GtkWidget* entry = EntryIn(yoreltest::TopLevelTitled(kTitle));
    ASSERT_NE(entry, nullptr);
    gint start = -1, end = -1;
    EXPECT_TRUE(gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 2) << "the whole text selected";
    // Over the cell, inside its edges.
    float left = 0, right = 0, top = 0, bottom = 0, x = 0, y = 0, w = 0, h = 0;
    Grid().GetColumnExtent(SCORE, &left, &right);
    Grid().GetRowExtent(row, &top, &bottom);
    ASSERT_TRUE(Editor().GetWindow()->GetPosition(&x, &y));
    ASSERT_TRUE(Editor().GetWindow()->GetSize(&w, &h));
    EXPECT_EQ(x, left + 1);
    EXPECT_EQ(y, top + 1);
    EXPECT_EQ(w, right - left - 2);
    EXPECT_EQ(h, bottom - top - 2);

    ASSERT_TRUE(Keys("key End", [&] {
        gint at = gtk_editable_get_position(GTK_EDITABLE(entry));
        return at == 2 && !gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), nullptr, nullptr);
    }));
    ASSERT_TRUE(Keys("type 3", [&] { return Editor().GetCurrentText() == L"123"; }));
    EXPECT_TRUE(Editor().IsModified());
    EXPECT_TRUE(owner.Only("CellEdited").empty()) << "nothing before the edit ends";
    int ox = 0, oy = 0;
    ASSERT_TRUE(Origin(&ox, &oy));
    PumpFor(std::chrono::milliseconds(150));
    gdk_window_process_all_updates();
    g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
    yoreltest::SaveScreen("gradebook_cell_edit.png", ox, oy, 540, 320);

    // A click elsewhere ends the edit and reports it once.
    owner.calls.clear();
    ASSERT_TRUE(ClickCell(Row(2), NAME));
    ASSERT_TRUE(PumpUntil([&] { return !box->IsVisible(); }));
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(owner.Only("CellEdited"), (std::vector<std::string>{"CellEdited 100 10 123"}));
    EXPECT_EQ(owner.Only("EditOff"), (std::vector<std::string>{"EditOff 100 10"}));
    EXPECT_EQ(Editor().GetRow(), YSA_GRID_NONE);

    // Again, typing over the text, then Escape: nothing reported, "12" back.
    owner.calls.clear();
    ASSERT_TRUE(ClickCell(row, SCORE));
    ASSERT_TRUE(PumpUntil([&] { return box->IsVisible() && box->HasFocus(); }));
    ASSERT_TRUE(Keys("type 9", [&] { return Editor().GetCurrentText() == L"9"; }));
    ASSERT_TRUE(Keys("key Escape", [&] { return !box->IsVisible(); }));
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(owner.Only("CellEdited").empty());
    EXPECT_EQ(Editor().GetCurrentText(), L"12") << "the start text restored";
    EXPECT_EQ(owner.Only("SelectionCleared").size(), 1u);
}

TEST_F(GridEditTest, TheEditBoxTakesAtMostTwoHundredFiftyCharacters)
{
    Fill();
    ASSERT_TRUE(m_grid->BeginEdit(Row(1), SCORE));
    YDKPtr<YWSWindow> box = EditBox();
    ASSERT_TRUE(box->SetText(std::wstring(300, L'7').c_str()));
    EXPECT_EQ(TextOf(box).size(), YSA_CELL_EDIT_MAX_TEXT);
    m_grid->EndEdit(true);
}

TEST_F(GridEditTest, TheDropDownOffersTheColumnsChoices)
{
    Fill();
    // "X" is no choice: the list shows with nothing chosen.
    ASSERT_TRUE(ClickCell(Row(0), GRADE));
    YDKPtr<YWSWindow> list = DropDown();
    ASSERT_TRUE(PumpUntil([&] { return list->IsVisible() && list->HasFocus(); }));
    EXPECT_FALSE(EditBox()->IsVisible());
    EXPECT_EQ(list->GetItemCount(), 3u);
    EXPECT_EQ(list->GetSelection(), YWS_ID_NONE);
    EXPECT_EQ(Editor().GetCurrentText(), L"X");
    const std::vector<uint16_t> first = Editor().GetItemIds();
    ASSERT_EQ(first.size(), 3u);

    // A person picks the first entry from the keyboard.
    ASSERT_TRUE(Keys("key Down", [&] { return Editor().GetCurrentText() == L"A"; }));
    EXPECT_EQ(list->GetSelection(), first[0]);
    // Return commits it and opens the cell below, whose "B" is chosen.
    ASSERT_TRUE(Keys("key Return", [&] { return m_grid->IsEditing(Row(1), GRADE); }));
    ASSERT_TRUE(PumpUntil([&] { return list->IsVisible() && list->HasFocus(); }));
    EXPECT_EQ(owner.Only("CellEdited"), (std::vector<std::string>{"CellEdited 100 11 A"}));
    const std::vector<uint16_t> second = Editor().GetItemIds();
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(list->GetSelection(), second[1]);
    // The first set went back to the window system before the second came.
    for (const uint16_t id : first)
    {
        EXPECT_FALSE(g_oWindowSystem->ReleaseId(id)) << id << " was given back already";
        EXPECT_EQ(std::count(second.begin(), second.end(), id), 0);
    }
    // A choice the editor's map lacks leaves the text.
    list->AppendItem(0x7001, L"Z", nullptr);
    list->SetSelection(0x7001);
    Editor().OnWindowListSelectionChanged(list);
    EXPECT_EQ(Editor().GetCurrentText(), L"B");
    ASSERT_TRUE(Keys("key Escape", [&] { return !list->IsVisible(); }));
    EXPECT_EQ(owner.Only("CellEdited").size(), 1u);
}

// The shown menu item of that label, on the screen; false when none shows.
bool MenuItemPoint(const char* label, GdkPoint* at)
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr && found == nullptr; item = item->next)
        if (gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = yoreltest::FindWidget(GTK_WIDGET(item->data), [&](GtkWidget* w) {
                if (!GTK_IS_MENU_ITEM(w) || !gtk_widget_get_mapped(w))
                    return false;
                GtkWidget* text = yoreltest::FindWidget(w, [](GtkWidget* c) {
                    return GTK_IS_CELL_VIEW(c) != FALSE || GTK_IS_LABEL(c) != FALSE;
                });
                if (text == nullptr)
                    return false;
                if (GTK_IS_LABEL(text))
                    return std::string(gtk_label_get_text(GTK_LABEL(text))) == label;
                GtkTreePath* path = gtk_cell_view_get_displayed_row(GTK_CELL_VIEW(text));
                if (path == nullptr)
                    return false;
                GtkTreeModel* model = nullptr;
                g_object_get(text, "model", &model, nullptr);
                GtkTreeIter iter;
                gchar* shown = nullptr;
                if (model != nullptr && gtk_tree_model_get_iter(model, &iter, path))
                    gtk_tree_model_get(model, &iter, 1, &shown, -1);
                const bool same = shown != nullptr && std::string(shown) == label;
                g_free(shown);
                if (model != nullptr)
                    g_object_unref(model);
                gtk_tree_path_free(path);
                return same;
            });
    g_list_free(all);
    if (found == nullptr)
        return false;
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(found), &x, &y);
    GtkAllocation a{};
    gtk_widget_get_allocation(found, &a);
    *at = GdkPoint{x + a.x + a.width / 2, y + a.y + a.height / 2};
    return true;
}

TEST_F(GridEditTest, APersonChoosesAGradeFromTheOpenedList)
{
    Fill();
    ASSERT_TRUE(ClickCell(Row(0), GRADE));
    YDKPtr<YWSWindow> list = DropDown();
    ASSERT_TRUE(PumpUntil([&] { return list->IsVisible() && list->HasFocus(); }));
    // A click on the list opens it; the list keeps its edit open meanwhile.
    const GdkPoint on = ScreenPoint(Row(0), GRADE);
    ASSERT_TRUE(yoreltest::Xdotool(yoreltest::MoveArguments(on) + " sleep 0.05 click 1"));
    GdkPoint item{};
    ASSERT_TRUE(PumpUntil([&] { return MenuItemPoint("C", &item); }, std::chrono::seconds(30)));
    EXPECT_TRUE(list->IsVisible());
    EXPECT_TRUE(m_grid->IsEditing(Row(0), GRADE));
    ASSERT_TRUE(yoreltest::Xdotool(yoreltest::MoveArguments(item) + " sleep 0.1 click 1"));
    ASSERT_TRUE(PumpUntil([&] { return Editor().GetCurrentText() == L"C"; }, std::chrono::seconds(30)));
    EXPECT_TRUE(owner.Only("CellEdited").empty());
    // Leaving the cell reports the choice.
    ASSERT_TRUE(ClickCell(Row(3), NAME));
    ASSERT_TRUE(PumpUntil([&] { return !list->IsVisible(); }));
    EXPECT_EQ(owner.Only("CellEdited"), (std::vector<std::string>{"CellEdited 100 11 C"}));
}

TEST_F(GridEditTest, AnOwnerEditedCellIsFramedWithNoControlAndKeysDoNotMoveIt)
{
    Fill();
    ASSERT_TRUE(ClickCell(Row(1), NOTE));
    EXPECT_EQ(owner.Only(), (std::vector<std::string>{"CellSelected 101 12", "EditOn 101 12"}));
    EXPECT_TRUE(m_grid->IsEditing(Row(1), NOTE));
    EXPECT_EQ(Editor().GetRow(), Row(1));
    EXPECT_EQ(Editor().GetColumn(), NOTE);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(EditBox()->IsVisible());
    EXPECT_FALSE(DropDown()->IsVisible());
    EXPECT_FALSE(Editor().GetWindow()->IsVisible());
    int x = 0, y = 0;
    ASSERT_TRUE(Origin(&x, &y));
    float left = 0, right = 0, top = 0, bottom = 0;
    Grid().GetColumnExtent(NOTE, &left, &right);
    Grid().GetRowExtent(Row(1), &top, &bottom);
    EXPECT_TRUE(PumpUntil([&] {
        return yoreltest::ScreenPixel(x + int(left) + 5, y + int(top)) == (YSA_GRID_SELECTION_FRAME & 0xFFFFFF);
    })) << std::hex << yoreltest::ScreenPixel(x + int(left) + 5, y + int(top));
    ASSERT_TRUE(yoreltest::Xdotool("key Tab"));
    ASSERT_TRUE(yoreltest::Xdotool("key Return"));
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(m_grid->IsEditing(Row(1), NOTE)) << "Tab and Return stay";
    EXPECT_TRUE(owner.Only("CellEdited").empty());
}

// Tab runs along the navigable columns and on to the next row; Return runs
// down and on to the next navigable column; Shift+Return from the first
// cell ends editing.
TEST_F(GridEditTest, TabAndReturnMoveAsATeacherEntersScores)
{
    Fill(3);
    YDKPtr<YWSWindow> box = EditBox();
    ASSERT_TRUE(ClickCell(Row(0), RESULT));
    ASSERT_TRUE(PumpUntil([&] { return box->IsVisible() && box->HasFocus(); }));
    // The last navigable column: Tab goes to the first of the next row.
    ASSERT_TRUE(Keys("key Tab", [&] { return m_grid->IsEditing(Row(1), SCORE); }));
    ASSERT_TRUE(PumpUntil([&] { return box->IsVisible() && box->HasFocus(); }));
    ASSERT_TRUE(Keys("type 8", [&] { return Editor().GetCurrentText() == L"8"; }));
    ASSERT_TRUE(Keys("key Return", [&] { return m_grid->IsEditing(Row(2), SCORE); }));
    EXPECT_EQ(owner.Only("CellEdited"), (std::vector<std::string>{"CellEdited 101 10 8"}));
    // The last row: Return goes to row 1 of the next navigable column.
    ASSERT_TRUE(Keys("key Return", [&] { return m_grid->IsEditing(Row(0), GRADE); }));
    ASSERT_TRUE(PumpUntil([&] { return DropDown()->IsVisible() && DropDown()->HasFocus(); }));
    // Shift+Tab back to the first navigable column, then Shift+Return ends
    // it. Shift stays down until the grid has heard the key.
    ASSERT_TRUE(yoreltest::Xdotool("keydown shift"));
    ASSERT_TRUE(Keys("key Tab", [&] { return m_grid->IsEditing(Row(0), SCORE); }));
    ASSERT_TRUE(PumpUntil([&] { return box->IsVisible() && box->HasFocus(); }));
    owner.calls.clear();
    ASSERT_TRUE(Keys("key Return", [&] { return Editor().GetRow() == YSA_GRID_NONE; }));
    ASSERT_TRUE(yoreltest::Xdotool("keyup shift"));
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(box->IsVisible());
    EXPECT_EQ(owner.Only(), (std::vector<std::string>{"EditOff 100 10", "SelectionCleared"}));
}

// The start texts: the owner's, else the cell's, with the result pictures
// named and "--" empty.
TEST_F(GridEditTest, StartTexts)
{
    Fill();
    owner.ownTexts[{Row(2), RESULT}] = L"Own";
    owner.ownTexts[{Row(3), SCORE}] = L"--";
    const struct
    {
        int row;
        uint16_t column;
        const wchar_t* text;
    } cases[] = {
        {0, RESULT, L"Correct"}, {1, RESULT, L"Incorrect"}, {2, RESULT, L"Own"},
        {2, SCORE, L""},         {3, SCORE, L""},           {1, SCORE, L"7"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(m_grid->BeginEdit(Row(c.row), c.column));
        EXPECT_EQ(TextOf(EditBox()), c.text) << c.row << "/" << c.column;
        EXPECT_EQ(Editor().GetStartText(), c.text);
        EXPECT_FALSE(Editor().IsModified());
        m_grid->EndEdit(false);
    }
    EXPECT_FALSE(m_grid->BeginEdit(Row(0), NAME)) << "read-only";
    EXPECT_TRUE(owner.Only("CellEdited").empty());
}

// However the window system reports the hiding, an edit is reported once
// with its own row, column and text.
TEST_F(GridEditTest, OneReportWhetherTheHidingIsReportedAtOnceOrLater)
{
    Fill();
    YDKPtr<YWSWindow> box = EditBox();
    std::vector<YDKPtr<YOSEvent>> held;
    bool holding = false;
    // The held reports reach the grid now, as a late window system's would.
    auto replay = [&] {
        holding = false;
        const std::vector<YDKPtr<YOSEvent>> events = std::move(held);
        held.clear();
        for (const YDKPtr<YOSEvent>& event : events)
            m_grid->OnEvent(event.Get());
        holding = true;
    };
    for (const bool late : {false, true})
    {
        SCOPED_TRACE(late ? "reported later" : "reported at once");
        owner.calls.clear();
        held.clear();
        if (late)
        {
            holding = true;
            m_grid->SetControlEventHold([&](YOSEvent* event) {
                if (!holding || YOSEventGroup(event->GetCode()) != YWS_GROUP_WINDOW ||
                    YOSEventCode(event->GetCode()) != YWS_EVENT_SHOWN_CHANGED)
                    return false;
                held.emplace_back(event);
                return true;
            });
        }
        ASSERT_TRUE(ClickCell(Row(1), SCORE));
        ASSERT_TRUE(PumpUntil([&] { return box->IsVisible() && box->HasFocus(); }));
        ASSERT_TRUE(Keys("type 4", [&] { return Editor().GetCurrentText() == L"4"; }));
        // Ended by a press elsewhere.
        PressCell(Row(3), NAME);
        EXPECT_FALSE(box->IsVisible());
        replay();
        PumpFor(std::chrono::milliseconds(100));
        EXPECT_EQ(owner.Only("CellEdited"), (std::vector<std::string>{"CellEdited 101 10 4"}));
        EXPECT_EQ(owner.Only("EditOff"), (std::vector<std::string>{"EditOff 101 10"}));

        // Ended by the control's hiding (as losing the focus hides it).
        owner.calls.clear();
        held.clear();
        ASSERT_TRUE(m_grid->BeginEdit(Row(4), SCORE));
        ASSERT_TRUE(PumpUntil([&] { return box->IsVisible() && box->HasFocus(); }));
        ASSERT_TRUE(Keys("type 5", [&] { return Editor().GetCurrentText() == L"5"; }));
        box->Show(0);
        if (late)
        {
            EXPECT_TRUE(owner.Only("CellEdited").empty()) << "not yet heard";
            EXPECT_FALSE(held.empty());
            replay();
        }
        EXPECT_EQ(owner.Only("CellEdited"), (std::vector<std::string>{"CellEdited 104 10 5"}));
        EXPECT_EQ(owner.Only("EditOff"), (std::vector<std::string>{"EditOff 104 10"}));
        EXPECT_EQ(Editor().GetRow(), YSA_GRID_NONE);
        m_grid->SetControlEventHold(nullptr);
        holding = false;
    }
}
} // namespace
