// The grid with its cell editor in a top-level on the test's X server: the
// editor's layout comes from the tests' archive, an owner records every call
// with the edited texts, and a person's hand (xdotool) clicks, types and
// drags at cells found by their ids.
#pragma once

#include <gtk/gtk.h>

#include <map>

#include "GridPictures.h"
#include "GridScreen.h"
#include "GridTestHost.h"
#include "WindowTestSupport.h"
#include "XdotoolHand.h"
#include "YDKFacilities.h"
#include "YSAGridWindow.h"

// Records the edits with their texts; the texts the owner supplies for
// cells are in ownTexts.
class GridEditOwner : public GridTestOwner
{
public:
    std::map<std::pair<uint16_t, uint16_t>, std::wstring> ownTexts;

    bool GetCellEditText(YWSWindow*, uint16_t row, uint16_t column, std::wstring* text) override
    {
        const auto it = ownTexts.find({row, column});
        if (it == ownTexts.end())
            return false;
        *text = it->second;
        return true;
    }
    void OnCellEdited(YWSWindow*, uint16_t row, uint16_t column, const wchar_t* text) override
    {
        std::string narrow;
        for (const wchar_t* c = text; *c != 0; ++c)
            narrow += static_cast<char>(*c);
        calls.push_back("CellEdited " + std::to_string(row) + " " + std::to_string(column) + " " + narrow);
    }
    void OnCellEditStateChanged(YWSWindow*, bool editing, uint16_t row, uint16_t column) override
    {
        calls.push_back(std::string(editing ? "EditOn " : "EditOff ") + std::to_string(static_cast<int16_t>(row)) +
                        " " + std::to_string(static_cast<int16_t>(column)));
    }
    // Every press and scroll ends the edit, also when none is open.
    static constexpr char kNoEditEnded[] = "EditOff -1 -1";
    // The calls of one kind ("" every kind), without the ends of no edit.
    std::vector<std::string> Only(const std::string& prefix = "") const
    {
        std::vector<std::string> found;
        for (const std::string& call : calls)
            if (call != kNoEditEnded && call.compare(0, prefix.size(), prefix) == 0)
                found.push_back(call);
        return found;
    }
};

class GridEditHarness : public ::testing::Test
{
protected:
    static constexpr char kTitle[] = "Grid editing";
    static constexpr uint16_t NAME = 1, SCORE = 10, GRADE = 11, NOTE = 12, RESULT = 13;

    void SetUp() override
    {
        m_resource = yoreltest::OpenFixture("grid_pictures");
        ASSERT_FALSE(m_resource.IsNull());
        m_oldTable = g_oWindowTable;
        g_oWindowTable = yoreltest::TableOf(m_resource);
        ASSERT_FALSE(g_oWindowTable.IsNull());
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Grid editing", 20, 20, 560, 340, 0x14000, 0, nullptr, &m_top));
        m_top->Show(1);
        m_grid.Attach(new YSAGridWindow(m_top, 4098, 540, 320, &owner));
        ASSERT_TRUE(m_grid->IsValid());
        ASSERT_NE(m_grid->GetCellEditor(), nullptr);
        ASSERT_TRUE(m_grid->GetCellEditor()->IsValid());
        m_grid->GetWindow()->Show(1);
        ASSERT_TRUE(LoadGridPictures(m_grid->GetImages()));
        m_grid->ImagesChanged();
    }
    void TearDown() override
    {
        m_grid = nullptr;
        if (!m_top.IsNull())
            m_top->Destroy();
        g_oWindowTable = m_oldTable;
    }

    YSAGridModel& Grid() { return m_grid->GetGrid(); }
    YSACellEditWindow& Editor() { return *m_grid->GetCellEditor(); }
    YWSWindow* Window() { return m_grid->GetWindow(); }
    YDKPtr<YWSWindow> EditBox()
    {
        YDKPtr<YWSWindow> box;
        m_grid->GetEditBox(&box);
        return box;
    }
    YDKPtr<YWSWindow> DropDown()
    {
        YDKPtr<YWSWindow> list;
        m_grid->GetDropDown(&list);
        return list;
    }

    // Five students, a score (edit box), a grade (drop-down), a note (the
    // owner's) and a result (edit box) column.
    void Fill(int students = 5)
    {
        YSAGridModel& grid = Grid();
        grid.AddColumn(NAME, L"Student", 110, YSAGridColumn::ReadOnly, 0, nullptr);
        grid.AddColumn(SCORE, L"Score", 70, YSAGridColumn::Text, YSAGridColumn::FLAG_SELECTABLE, nullptr);
        const std::vector<std::wstring> grades = {L"A", L"B", L"C"};
        grid.AddColumn(GRADE, L"Grade", 70, YSAGridColumn::Choice, YSAGridColumn::FLAG_SELECTABLE, &grades);
        grid.AddColumn(NOTE, L"Note", 70, YSAGridColumn::OwnerEdited, 0, nullptr);
        grid.AddColumn(RESULT, L"Result", 70, YSAGridColumn::Text, YSAGridColumn::FLAG_SELECTABLE, nullptr);
        const wchar_t* scores[] = {L"12", L"7", L"--", L"15", L"9"};
        const wchar_t* marks[] = {L"X", L"B", L"A", L"C", L"A"};
        for (int s = 0; s < students; ++s)
        {
            const uint16_t row = Row(s);
            grid.AddRow(row);
            grid.SetCellText(row, NAME, (L"Student " + std::to_wstring(s + 1)).c_str());
            grid.SetCellText(row, SCORE, scores[s % 5]);
            grid.SetCellText(row, GRADE, marks[s % 5]);
            grid.SetCellImage(row, RESULT, s % 2 == 0 ? 0x01 : 0x23);
        }
        owner.calls.clear();
    }
    static uint16_t Row(int index) { return static_cast<uint16_t>(100 + index); }

    // The top-level's client origin on the screen.
    bool Origin(int* x, int* y) { return GridTopLevelOrigin(kTitle, x, y); }
    // A cell's centre in the grid's window, as it is scrolled now.
    GdkPoint CellPoint(uint16_t row, uint16_t column)
    {
        float left = 0, right = 0, top = 0, bottom = 0;
        Grid().GetColumnExtent(column, &left, &right);
        Grid().GetRowExtent(row, &top, &bottom);
        const int h = Grid().IsColumnScrolled(column) ? Grid().GetHorizontalScrollPos() : 0;
        const int v = row != YSA_GRID_HEADER ? Grid().GetVerticalScrollPos() : 0;
        return GdkPoint{int((left + right) / 2) - h, int((top + bottom) / 2) - v};
    }
    // The same on the screen.
    GdkPoint ScreenPoint(uint16_t row, uint16_t column)
    {
        int x = 0, y = 0;
        EXPECT_TRUE(Origin(&x, &y));
        const GdkPoint at = CellPoint(row, column);
        return GdkPoint{x + at.x, y + at.y};
    }
    // A person's click on the cell, waited for until the grid has heard it.
    bool ClickCell(uint16_t row, uint16_t column)
    {
        const GdkPoint at = ScreenPoint(row, column);
        const size_t before = owner.calls.size();
        if (!yoreltest::Xdotool(yoreltest::MoveArguments(at) + " sleep 0.05 click 1"))
            return false;
        return yoreltest::PumpUntil([&] { return owner.calls.size() > before; }, std::chrono::seconds(30));
    }
    // Keys or text typed by a person, then time for the grid to hear them.
    bool Keys(const std::string& arguments, const std::function<bool()>& until)
    {
        return yoreltest::Xdotool(arguments) && yoreltest::PumpUntil(until, std::chrono::seconds(30));
    }
    // A press and release at a point of the grid's window, as the window
    // system reports them.
    void Press(float x, float y)
    {
        m_grid->OnWindowMouseDown(Window(), YWS_BUTTON_LEFT, x, y, 1, -1, -1, 1, 0);
        m_grid->OnWindowMouseUp(Window(), YWS_BUTTON_LEFT, x, y, 1, -1, -1, 1, 0);
    }
    void PressCell(uint16_t row, uint16_t column)
    {
        const GdkPoint at = CellPoint(row, column);
        Press(float(at.x), float(at.y));
    }

    GridEditOwner owner;
    YDKPtr<YOSResource> m_resource;
    YDKPtr<YWSWindowTable> m_oldTable;
    YDKPtr<YWSWindow> m_top;
    YDKPtr<YSAGridWindow> m_grid;
};
