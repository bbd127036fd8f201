// The extended-surface dialog on the test's X server: the tilings the
// candidate boards allow, taps assigning boards cell by cell (drawn as the
// preview shows them), the name a person types, and the ways it ends.
#include <cmath>

#include "LoggingOpener.h"
#include "WindowsTestSupport.h"
#include "YCSExtendedSurfaceWindow.h"

namespace extendedsurfacetest
{
using namespace capturewindows;

constexpr wchar_t kStyles[] = L"DROP_DOWN_EXTENDED_SURFACE_STYLES";
constexpr wchar_t kPreview[] = L"WINDOW_EXTENDED_SURFACE_DISPLAY";
constexpr wchar_t kNameEdit[] = L"EDIT_EXTENDED_SURFACE_NAME";
constexpr wchar_t kOk[] = L"BUTTON_OK";
const std::string kTitle = "Combine Surfaces";

// The preview's cells for a tiling, as the dialog lays them out.
struct Grid
{
    float t = 0, left = 0, top = 0;
    uint32_t rows = 0, columns = 0;
    YOSPOINT Centre(uint32_t n) const
    {
        return {left + (n % columns + 0.5f) * t, top + (n / columns + 0.5f) * t};
    }
};

Grid GridOf(YWSWindow* preview, uint32_t rows, uint32_t columns)
{
    Grid grid;
    float width = 0, height = 0;
    EXPECT_TRUE(yoreltest::WaitFor([&] { return preview->GetClientSize(&width, &height) && width > 100; }));
    grid.rows = rows;
    grid.columns = columns;
    grid.t = std::min(std::floor((width - 4) / columns), std::floor((height - 4) / rows));
    grid.left = std::floor((width - columns * grid.t) / 2);
    grid.top = std::floor((height - rows * grid.t) / 2);
    return grid;
}

// The dialog's preview, name edit and OK button.
struct Controls
{
    explicit Controls(YWSWindow* dialog)
        : preview(ControlOf(dialog, kPreview)), edit(ControlOf(dialog, kNameEdit)), ok(ControlOf(dialog, kOk))
    {
    }
    bool Found() const { return !preview.IsNull() && !edit.IsNull() && !ok.IsNull(); }
    YDKPtr<YWSWindow> preview;
    YDKPtr<YWSWindow> edit;
    YDKPtr<YWSWindow> ok;
};

uint32_t Neutral()
{
    return g_oWindowSystem->GetSystemColor(YWS_COLOR_NEUTRAL) & 0xFFFFFF;
}

// Waits until the target's red centre shows in cell n and in no other.
bool TargetIn(YWSWindow* preview, const Grid& grid, uint32_t n)
{
    return yoreltest::WaitFor([&] {
        for (uint32_t cell = 0; cell < grid.rows * grid.columns; ++cell)
        {
            const YOSPOINT centre = grid.Centre(cell);
            if (IsRed(ClientPixel(preview, centre.x, centre.y)) != (cell == n))
                return false;
        }
        return true;
    });
}

class ExtendedSurface : public BoardTest
{
protected:
    static void Tap(YCSDevice* board, uint32_t value = 0)
    {
        capturetest::Replay(board, "button " + std::to_string(value) + "\n");
    }
    static void Cancel()
    {
        bool pressed = false;
        OnGtkThread([&] { pressed = PressButton(kTitle, "Cancel"); });
        EXPECT_TRUE(pressed);
    }
    // The person gives the dialog the keyboard and clicks into the name.
    static void FocusName(YWSWindow* dialog)
    {
        YDKPtr<YWSWindow> edit = ControlOf(dialog, kNameEdit);
        GtkWidget* top = nullptr;
        OnGtkThread([&] {
            top = FocusTopLevel(kTitle);
            if (!edit.IsNull())
                edit->SetFocus();
        });
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            bool focused = false;
            OnGtkThread([&] {
                focused = top != nullptr && gtk_window_has_toplevel_focus(GTK_WINDOW(top)) && edit->HasFocus();
            });
            return focused;
        })) << "the name edit has the keyboard";
    }
    static std::vector<std::wstring> Items(YWSWindow* styles)
    {
        std::vector<std::wstring> texts;
        for (uint32_t i = 0; i < styles->GetItemCount(); ++i)
        {
            YDKPtr<YOSString> text;
            styles->GetItemText(styles->GetItemIdAt(i), &text);
            texts.push_back(text.IsNull() ? L"?" : text->GetBuffer());
        }
        return texts;
    }
};

// One tiling per arrangement the candidates fill; a board already part of
// a surface (the surface itself included) is no candidate.
TEST_F(ExtendedSurface, TheTilingsOfferedFollowTheCandidateBoards)
{
    const struct
    {
        const char* what;
        int boards;
        bool surfaceOfTwo;
        std::vector<std::wstring> tilings;
    } cases[] = {
        {"one board", 1, false, {}},
        {"two boards", 2, false, {L"1 row(s) by 2 column(s)", L"2 row(s) by 1 column(s)"}},
        {"three boards", 3, false,
         {L"1 row(s) by 2 column(s)", L"2 row(s) by 1 column(s)", L"1 row(s) by 3 column(s)"}},
        {"four boards", 4, false,
         {L"1 row(s) by 2 column(s)", L"2 row(s) by 1 column(s)", L"1 row(s) by 3 column(s)",
          L"1 row(s) by 4 column(s)", L"2 row(s) by 2 column(s)"}},
        {"five boards", 5, false,
         {L"1 row(s) by 2 column(s)", L"2 row(s) by 1 column(s)", L"1 row(s) by 3 column(s)",
          L"1 row(s) by 4 column(s)", L"2 row(s) by 2 column(s)"}},
        {"four boards, two of them combined", 4, true, {L"1 row(s) by 2 column(s)", L"2 row(s) by 1 column(s)"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<YDKPtr<YCSDevice>> boards;
        for (int i = 0; i < c.boards; ++i)
            boards.push_back(Board(kTopLeftBoard));
        YDKPtr<YCSDevice> surface;
        if (c.surfaceOfTwo)
        {
            YDKPtr<YOSRectShape> shape;
            ASSERT_TRUE(g_oGeometryFactory->CreateRectShape(0, 0, 120, 40, nullptr, &shape));
            ASSERT_TRUE(g_pYCSDeviceFactory->CreateVirtualDevice(L"Wall", L"", shape, 0xFFFFFFFF, 0, 0x13, &surface));
            YDKPtr<YOSTransform> placement;
            ASSERT_TRUE(g_oGeometryFactory->CreateTranslation(0, 0, &placement));
            ASSERT_TRUE(boards[0]->SetParent(surface, YCS_RELATION_BUTTONS | YCS_RELATION_POINTS, placement));
            ASSERT_TRUE(boards[1]->SetParent(surface, YCS_RELATION_BUTTONS | YCS_RELATION_POINTS, placement));
        }
        YCSExtendedSurfaceWindow window;
        const uint32_t result = RunWithPerson(window, [&] { return window.Run(nullptr); }, [&](YWSWindow* dialog) {
            YDKPtr<YWSWindow> styles = ControlOf(dialog, kStyles);
            ASSERT_FALSE(styles.IsNull());
            EXPECT_EQ(Items(styles), c.tilings);
            if (c.tilings.empty())
            {
                // Nothing to assign a tap to.
                Tap(boards[0]);
                EXPECT_TRUE(window.GetBoards().empty());
                SaveShot(kTitle, "extended_surface_one_board.png");
            }
            Cancel();
        });
        EXPECT_EQ(result, 2u);
        if (!surface.IsNull())
        {
            boards[0]->SetParent(nullptr, 0, nullptr);
            boards[1]->SetParent(nullptr, 0, nullptr);
            surface->ModifyFlags(YCS_DEVICE_PERSISTENT, 0);
        }
        DisconnectAll();
    }
}

// 1 x 2: each tap (button 0, or a pen's touch) assigns the next cell and moves the target; a second tap
// of a board and a button other than 0 assign nothing. The name is typed
// once every cell has its board; OK follows the name, and Return presses it.
TEST_F(ExtendedSurface, TwoTapsAndATypedNameCombineTheBoardsInTapOrder)
{
    YDKPtr<YCSDevice> left = Board(kTopLeftBoard);
    YDKPtr<YCSDevice> right = Board(kBottomRightBoard);
    capturetest::StrokeLog page;
    page.Listen(left, "left");
    page.Listen(right, "right");
    YCSExtendedSurfaceWindow window;
    const uint32_t result = RunWithPerson(window, [&] { return window.Run(nullptr); }, [&](YWSWindow* dialog) {
        const Controls controls(dialog);
        ASSERT_TRUE(controls.Found());
        YWSWindow *preview = controls.preview, *edit = controls.edit, *ok = controls.ok;
        const Grid grid = GridOf(preview, 1, 2);
        EXPECT_TRUE(TargetIn(preview, grid, 0));
        EXPECT_TRUE(IsNear(ClientPixel(preview, grid.left - 2, grid.top + grid.t / 2), Neutral(), 8))
            << "the grid starts at floor((W - c t) / 2)";
        const YOSPOINT open = grid.Centre(1);
        EXPECT_TRUE(IsNear(ClientPixel(preview, open.x, open.y), 0xFFFFFF, 8)) << "an open cell is white";
        SaveShot(kTitle, "extended_surface_start.png");
        EXPECT_FALSE(edit->IsEnabled());
        EXPECT_FALSE(ok->IsEnabled());

        Tap(right);
        EXPECT_TRUE(TargetIn(preview, grid, 1));
        const YOSPOINT done = grid.Centre(0);
        const uint32_t assigned = ClientPixel(preview, done.x, done.y);
        EXPECT_FALSE(IsNear(assigned, 0xFFFFFF, 8) || IsRed(assigned)) << "an assigned cell is dimmed: " << Hex(assigned);
        Tap(right);
        Tap(left, 1);
        EXPECT_EQ(window.GetBoards().size(), 1u) << "a repeated tap and button 1 assign nothing";
        EXPECT_FALSE(edit->IsEnabled());

        // A pen's touch is a tap too, as a capture bar reports it.
        capturetest::Replay(left, "down 10 10\nup 10 10\n");
        EXPECT_TRUE(yoreltest::WaitFor([&] { return edit->IsEnabled() != 0; })) << "every cell has its board";
        EXPECT_FALSE(ok->IsEnabled()) << "no name yet";
        Tap(right);
        EXPECT_EQ(window.GetBoards().size(), 2u) << "taps beyond the last cell are ignored";

        FocusName(dialog);
        EXPECT_TRUE(g_oWindowSystem->TypeText(L"Front wal", 0));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return ok->IsEnabled() != 0; })) << "a name enables OK";
        SaveShot(kTitle, "extended_surface_named.png");
        EXPECT_TRUE(g_oWindowSystem->TypeText(std::wstring(9, L'\b').c_str(), 0));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return ok->IsEnabled() == 0; })) << "clearing the name disables OK";
        EXPECT_TRUE(g_oWindowSystem->TypeText(L"Front wall\n", 0));
    });
    EXPECT_EQ(result, 1u) << "Return pressed OK, the default button";
    const std::vector<YDKPtr<YCSDevice>> boards = window.GetBoards();
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0].Get(), right.Get());
    EXPECT_EQ(boards[1].Get(), left.Get());
    EXPECT_EQ(window.GetRows(), 1u);
    EXPECT_EQ(window.GetColumns(), 2u);
    EXPECT_EQ(window.GetName(), L"Front wall");
    capturetest::Drain();
    EXPECT_EQ(page.Text("left") + page.Text("right"), "") << "the taps reached no page";
}

// Another tiling forgets the taps and the name; the 2 x 2 grid is laid out
// by its own cell size.
TEST_F(ExtendedSurface, ChangingTheTilingForgetsTheTapsAndTheName)
{
    std::vector<YDKPtr<YCSDevice>> boards;
    for (int i = 0; i < 4; ++i)
        boards.push_back(Board(kTopLeftBoard));
    YCSExtendedSurfaceWindow window;
    const uint32_t result = RunWithPerson(window, [&] { return window.Run(nullptr); }, [&](YWSWindow* dialog) {
        const Controls controls(dialog);
        ASSERT_TRUE(controls.Found());
        YWSWindow *preview = controls.preview, *edit = controls.edit, *ok = controls.ok;
        Tap(boards[2]);
        Tap(boards[0]);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return edit->IsEnabled() != 0; }));
        FocusName(dialog);
        EXPECT_TRUE(g_oWindowSystem->TypeText(L"Wall", 0));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return ok->IsEnabled() != 0; }));

        // The person picks "2 rows by 2 columns".
        OnGtkThread([&] {
            GtkWidget* top = GTK_WIDGET(yoreltest::TopLevelTitled(kTitle));
            GtkWidget* combo =
                top != nullptr ? yoreltest::FindWidget(top, [](GtkWidget* w) { return GTK_IS_COMBO_BOX(w) != 0; })
                               : nullptr;
            if (combo != nullptr)
                gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 4);
        });
        EXPECT_TRUE(yoreltest::WaitFor([&] { return window.GetRows() == 2 && window.GetColumns() == 2; }));
        EXPECT_TRUE(window.GetBoards().empty());
        EXPECT_EQ(window.GetName(), L"");
        YDKPtr<YOSString> name;
        EXPECT_TRUE(edit->GetText(&name) && std::wstring(name->GetBuffer()).empty());
        EXPECT_FALSE(edit->IsEnabled());
        EXPECT_FALSE(ok->IsEnabled());

        const Grid grid = GridOf(preview, 2, 2);
        EXPECT_TRUE(TargetIn(preview, grid, 0));
        // The target's outer ring just inside the grid's left edge, the
        // ground just outside it.
        const float middle = grid.top + grid.t / 2;
        EXPECT_TRUE(IsRed(ClientPixel(preview, grid.left + 2 + std::ceil(0.05f * grid.t), middle)));
        EXPECT_TRUE(IsNear(ClientPixel(preview, grid.left - 3, middle), Neutral(), 8));
        SaveShot(kTitle, "extended_surface_two_by_two.png");
        Cancel();
    });
    EXPECT_EQ(result, 2u);
}

// Help opens its topic and the dialog goes on; a hooked board pulled out
// ends it.
TEST_F(ExtendedSurface, HelpOpensItsTopicAndAPulledBoardEndsTheDialog)
{
    YDKPtr<YCSDevice> first = Board(kTopLeftBoard);
    YDKPtr<YCSDevice> second = Board(kTopLeftBoard);
    const std::string folder = std::string(std::getenv("HOME")) + "/opener";
    ::mkdir(folder.c_str(), 0700);
    yoreltest::LoggingOpener opener(folder);
    std::string opened;
    YCSExtendedSurfaceWindow window;
    const uint32_t result = RunWithPerson(window, [&] { return window.Run(nullptr); }, [&](YWSWindow*) {
        bool pressed = false;
        OnGtkThread([&] { pressed = PressButton(kTitle, "Help"); });
        EXPECT_TRUE(pressed);
        opened = opener.Opened();
        EXPECT_TRUE(window.IsRunning());
        EXPECT_TRUE(second->Disconnect());
    });
    EXPECT_EQ(result, 2u);
    EXPECT_NE(opened.find("#Customizing/Ink%20Capture%20Settings/Device%20Settings_Combine%20Surfaces.htm"),
              std::string::npos)
        << opened;

    // Without the archive's window table no dialog can be made.
    const YDKPtr<YWSWindowTable> table = g_oWindowTable;
    g_oWindowTable.Release();
    YCSExtendedSurfaceWindow unmade;
    EXPECT_EQ(unmade.Run(nullptr), 2u);
    g_oWindowTable = table;
}
} // namespace extendedsurfacetest
