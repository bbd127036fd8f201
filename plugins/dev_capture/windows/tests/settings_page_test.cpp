// The "Devices" page in the system window of the test process, on its X
// server: the boards it lists as they come and go, the sizes and styles a
// person chooses and types, what reaches the boards on Apply and what Cancel
// takes back, its buttons, and boards combined and split through the page.
#include "DevicesPageTestSupport.h"
#include "LoggingOpener.h"
#include "YorelCounted.h"

#include <sys/stat.h>

namespace devicespagetest
{
// A board's connection that offers its own settings dialog, as the capture
// bar's protocol does; it records the parent it was shown over.
class SettingsConnection final : public yoreldouble::Counted<YCSDeviceSettings>
{
public:
    // Counts the calls and keeps the parent for the test to read after the button press.
    YOSBOOL ShowSettings(YOSInterface* over) override
    {
        ++shown;
        parent = over;
        return 0;
    }
    int shown = 0;
    // Taken without a reference, so it serves for comparing identity and must not be called
    // through.
    YOSInterface* parent = nullptr;
};

TEST_F(DevicesPage, ListsConnectedBoardsAndShowsTheFirstWhenTheShownOneLeaves)
{
    // With no board connected there is nothing to choose and no pens to set.
    EXPECT_FALSE(Enabled(L"DROP_DOWN_DEVICES"));
    EXPECT_FALSE(Enabled(L"BUTTON_PENS"));
    YDKPtr<YCSDevice> wide = Board(kWideBoard);
    YDKPtr<YCSDevice> small = Board(kSmallBoard);
    WaitListed(2);
    EXPECT_EQ(Items(L"DROP_DOWN_DEVICES"), (std::vector<std::wstring>{Name(wide), Name(small)}));
    EXPECT_EQ(Items(L"DROP_DOWN_MOUNTING_STYLES"), (std::vector<std::wstring>{L"Wall", L"Easel"}));
    EXPECT_EQ(Items(L"DROP_DOWN_SURFACE_SIZES"),
              (std::vector<std::wstring>{L"48 in x 36 in", L"60 in x 40 in", L"Custom"}));
    EXPECT_EQ(Text(L"EDIT_SURFACE_WIDTH"), L"48");
    EXPECT_EQ(Text(L"TEXT_SURFACE_WIDTH_MEASUREMENT"), L"in");
    EXPECT_FALSE(Enabled(L"EDIT_SURFACE_WIDTH")) << "a listed size is chosen";

    // One style, one size, no size of its own: nothing to choose.
    Choose(L"DROP_DOWN_DEVICES", Name(small));
    EXPECT_EQ(Items(L"DROP_DOWN_SURFACE_SIZES"), (std::vector<std::wstring>{L"40 in x 30 in"}));
    EXPECT_FALSE(Enabled(L"DROP_DOWN_SURFACE_SIZES"));
    EXPECT_FALSE(Enabled(L"DROP_DOWN_MOUNTING_STYLES"));
    EXPECT_FALSE(Enabled(L"BUTTON_AUTO_SIZE"));

    // The small board is the shown one at this point, so its leaving forces the page to fall back
    // to the remaining board and refill the lists from it.
    ASSERT_TRUE(small->Disconnect());
    WaitListed(1);
    ASSERT_EQ(Listed(), 1u);
    // Boards are told apart by instance number rather than by pointer.
    EXPECT_EQ(m_page->GetShownRecord()->device->GetInstanceNumber(), wide->GetInstanceNumber());
    EXPECT_EQ(Items(L"DROP_DOWN_MOUNTING_STYLES"), (std::vector<std::wstring>{L"Wall", L"Easel"}));
    ASSERT_TRUE(small->Connect(nullptr));
    WaitListed(2);

    // Without the archive's window table there is no page.
    const YDKPtr<YWSWindowTable> table = g_oWindowTable;
    // The local pointer holds the table while the global is empty. It has to be put back before
    // the test ends, because every later window in this process takes its layout from the global.
    g_oWindowTable.Release();
    EXPECT_FALSE(YCSDeviceSettingsWindow().IsAdded());
    g_oWindowTable = table;
}

// Typed lengths: within 0.01 of the stored one nothing changes; outside the
// style's limits they stop at them.
TEST_F(DevicesPage, TypedSizesKeepTheToleranceAndTheStylesLimits)
{
    YDKPtr<YCSDevice> wide = Board(kWideBoard);
    WaitListed(1);
    Choose(L"DROP_DOWN_SURFACE_SIZES", L"Custom");
    EXPECT_TRUE(Enabled(L"EDIT_SURFACE_WIDTH"));
    EXPECT_TRUE(Enabled(L"EDIT_SURFACE_HEIGHT"));
    EXPECT_EQ(Text(L"EDIT_SURFACE_HEIGHT"), L"36");

    // 48.005 is 0.005 away from the stored 48, inside the tolerance, so the page neither takes the
    // value nor marks itself modified.
    Type(L"EDIT_SURFACE_WIDTH", L"48.005");
    EXPECT_FLOAT_EQ(ShownBounds().right, 48);
    EXPECT_FALSE(m_host->IsModified());

    // The width limits of this style are 10 and 100. 250 stops at 100, while empty text and text
    // without a number end at the lower limit, 10. Leading blanks are skipped and a comma counts
    // as the decimal sign, so "  47,25" gives 47.25. The cases run in order on the same field,
    // each starting from the width the one before left.
    const struct
    {
        const wchar_t* typed;
        float width;
    } cases[] = {{L"52.5", 52.5f}, {L"250", 100}, {L"", 10}, {L"wide", 10}, {L"  47,25", 47.25f}};
    for (const auto& typed : cases)
    {
        Type(L"EDIT_SURFACE_WIDTH", typed.typed);
        EXPECT_FLOAT_EQ(ShownBounds().right, typed.width) << YDKToUTF8(typed.typed);
        EXPECT_FLOAT_EQ(ShownBounds().bottom, 36);
        // The field keeps the person's text even where the value was limited: it still reads 250
        // while the shown width is 100. Rewriting it would disturb someone halfway through a
        // number.
        EXPECT_EQ(Text(L"EDIT_SURFACE_WIDTH"), typed.typed) << "typing is not rewritten";
    }
    EXPECT_TRUE(m_host->IsModified());
    EXPECT_TRUE(Enabled(L"EDIT_SURFACE_WIDTH")) << "the custom size stays chosen";
    EXPECT_FLOAT_EQ(Bounds(wide).right, 48) << "nothing reaches the board before Apply";

    // A typed size of the list chooses it.
    Type(L"EDIT_SURFACE_WIDTH", L"60");
    Type(L"EDIT_SURFACE_HEIGHT", L"40");
    // Picking a listed size replaces the typed lengths and locks the fields again, since only the
    // custom size can be edited.
    Choose(L"DROP_DOWN_SURFACE_SIZES", L"48 in x 36 in");
    EXPECT_FLOAT_EQ(ShownBounds().right, 48);
    EXPECT_EQ(Text(L"EDIT_SURFACE_WIDTH"), L"48");
    EXPECT_FALSE(Enabled(L"EDIT_SURFACE_WIDTH"));
}

TEST_F(DevicesPage, CancelShowsTheBoardsOwnValuesAndApplyChangesOnlyWhatDiffers)
{
    YDKPtr<YCSDevice> wide = Board(kWideBoard);
    YDKPtr<YCSDevice> small = Board(kSmallBoard);
    WaitListed(2);
    // Listens to both boards, so that the counts after Apply show which board changed and also
    // that the other one was left alone.
    capturetest::EventRecorder changes;
    for (YCSDevice* board : {wide.Get(), small.Get()})
    {
        YDKPtr<YOSEventSource> source;
        ASSERT_TRUE(board->GetEventSource(&source));
        changes.Listen(source);
    }

    // 48 x 36 does not fit the easel: its own size comes with it.
    Choose(L"DROP_DOWN_MOUNTING_STYLES", L"Easel");
    // The list shows the label "Easel", while the style itself is named "easel"; ShownStyle and
    // StyleName return the name, Choose takes the label.
    EXPECT_EQ(ShownStyle(), L"easel");
    EXPECT_FLOAT_EQ(ShownBounds().right, 30);
    EXPECT_EQ(Items(L"DROP_DOWN_SURFACE_SIZES"), (std::vector<std::wstring>{L"30 in x 20 in", L"Custom"}));
    EXPECT_EQ(Text(L"EDIT_SURFACE_WIDTH"), L"30");
    EXPECT_TRUE(Enabled(L"BUTTON_AUTO_SIZE")) << "centred both ways";
    EXPECT_TRUE(m_host->IsModified());

    // The easel was chosen on the page only, so Cancel has nothing to undo on the board; the page
    // goes back to the board's style and size.
    HostCommand(YWS_ID_CANCEL);
    EXPECT_EQ(StyleName(wide), L"Wall");
    EXPECT_EQ(ShownStyle(), L"Wall");
    EXPECT_FLOAT_EQ(ShownBounds().right, 48);
    EXPECT_EQ(Text(L"EDIT_SURFACE_WIDTH"), L"48");
    YDKPtr<YWSWindow> styles = Control(L"DROP_DOWN_MOUNTING_STYLES");
    // The drop-down has to return to its first item, Wall, too; checking the record alone would
    // miss a list that still shows the easel.
    EXPECT_EQ(styles->GetSelection(), styles->GetItemIdAt(0));

    Choose(L"DROP_DOWN_MOUNTING_STYLES", L"Easel");
    HostCommand(YWS_ID_APPLY);
    EXPECT_EQ(StyleName(wide), L"easel");
    EXPECT_FLOAT_EQ(Bounds(wide).right, 30);
    EXPECT_FLOAT_EQ(Bounds(wide).bottom, 20);
    EXPECT_EQ(ShownStyle(), L"easel");
    // The settings window clears its mark once the pages applied; the
    // boards' change events that follow mark nothing again.
    m_host->SetSettingsModified(0);
    capturetest::Drain();
    // Nothing can be waited for when the expected outcome is that nothing happens, so late events
    // get a fixed 300 ms to arrive.
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(m_host->IsModified());
    // One Apply gives exactly one event for the style and one for the shape, although the easel
    // brought a new size along with the style.
    EXPECT_EQ(changes.Count(YCS_DEVICE_CHANGED_MOUNTING_STYLE, wide.Get()), 1u);
    EXPECT_EQ(changes.Count(YCS_DEVICE_CHANGED_SHAPE, wide.Get()), 1u);
    EXPECT_EQ(changes.Count(YCS_DEVICE_CHANGED_MOUNTING_STYLE, small.Get()), 0u) << "the small board is as it was";
    EXPECT_EQ(changes.Count(YCS_DEVICE_CHANGED_SHAPE, small.Get()), 0u);

    // Defaults: the package's style and size again, applied.
    Press(L"BUTTON_DEFAULTS");
    EXPECT_EQ(ShownStyle(), L"Wall");
    EXPECT_FLOAT_EQ(ShownBounds().right, 48);
    EXPECT_TRUE(m_host->IsModified());
    HostCommand(YWS_ID_OK);
    EXPECT_EQ(StyleName(wide), L"Wall");
    EXPECT_FLOAT_EQ(Bounds(wide).right, 48);
}

TEST_F(DevicesPage, TheButtonsFollowTheShownBoard)
{
    YDKPtr<YCSDevice> wide = Board(kWideBoard);
    WaitListed(1);
    EXPECT_TRUE(Enabled(L"BUTTON_PENS"));
    EXPECT_TRUE(Enabled(L"BUTTON_AUTO_SIZE")) << "aligned top left, a size of its own";
    EXPECT_FALSE(Enabled(L"BUTTON_SETTINGS")) << "the board has no settings dialog of its own";
    EXPECT_TRUE(Enabled(L"BUTTON_DEFAULTS"));
    EXPECT_EQ(Text(L"BUTTON_EXTENDED_SURFACE"), L"Combine...");
    EXPECT_FALSE(Enabled(L"BUTTON_EXTENDED_SURFACE")) << "one board combines with nothing";
    YDKPtr<YCSDevice> small = Board(kSmallBoard);
    WaitListed(2);
    EXPECT_TRUE(Enabled(L"BUTTON_EXTENDED_SURFACE"));
    Choose(L"DROP_DOWN_DEVICES", Name(small));
    // This board has no custom size, so there would be nowhere to put a measured one.
    EXPECT_FALSE(Enabled(L"BUTTON_AUTO_SIZE"));
    EXPECT_TRUE(Enabled(L"BUTTON_DEFAULTS"));
}

// 48 x 36 and 40 x 30 side by side make 88 x 36, the second placed at 48;
// the parts leave the list for their surface, and Split gives them back.
TEST_F(DevicesPage, CombiningTwoBoardsMakesOneSurfaceAndSplittingDetachesThem)
{
    YDKPtr<YCSDevice> wide = Board(kWideBoard);
    YDKPtr<YCSDevice> small = Board(kSmallBoard);
    WaitListed(2);
    // The first function opens the dialog from the page; the second acts as the person while the
    // dialog is up, and reaches the widgets through OnGtkThread.
    WhilePerson([&] { Press(L"BUTTON_EXTENDED_SURFACE"); },
                [&] {
                    ASSERT_TRUE(WaitShown("Combine Surfaces"));
                    // A tap on each board picks it for the surface. The wide board is tapped first
                    // and ends at 0; the small one follows at 48, the width of the wide one.
                    capturetest::Replay(wide, "button 0\n");
                    capturetest::Replay(small, "button 0\n");
                    YDKPtr<YWSWindow> edit;
                    // The entry turns sensitive only after both taps have been handled, which
                    // happens some time after the replay. The search is therefore repeated, and
                    // the name is set in the same pass that finds the entry, on the GTK thread.
                    ASSERT_TRUE(yoreltest::WaitFor([&] {
                        bool ready = false;
                        OnGtkThread([&] {
                            GtkWidget* top = GTK_WIDGET(yoreltest::TopLevelTitled("Combine Surfaces"));
                            GtkWidget* entry = top != nullptr ? yoreltest::FindWidget(top, [](GtkWidget* w) {
                                return GTK_IS_ENTRY(w) && gtk_widget_is_sensitive(w);
                            })
                                                              : nullptr;
                            if (entry != nullptr)
                            {
                                gtk_entry_set_text(GTK_ENTRY(entry), "Front wall");
                                ready = true;
                            }
                        });
                        return ready;
                    })) << "the name can be typed once both boards are tapped";
                    bool pressed = false;
                    // Pressing is retried until PressButton reports success, as OK may not be
                    // ready directly after the name is set.
                    ASSERT_TRUE(yoreltest::WaitFor([&] {
                        OnGtkThread([&] { pressed = PressButton("Combine Surfaces", "OK"); });
                        return pressed;
                    }));
                });
    ASSERT_TRUE(wide->HasParent());
    ASSERT_TRUE(small->HasParent());
    YDKPtr<YCSDevice> surface;
    ASSERT_TRUE(wide->GetParent(&surface) && !surface.IsNull());
    // Compares just the first ten characters, the length of "Front wall", because the surface's
    // name may carry more text after it.
    EXPECT_EQ(Name(surface).compare(0, 10, L"Front wall"), 0) << YDKToUTF8(Name(surface).c_str());
    EXPECT_EQ(surface->GetFlags() & YCS_DEVICE_PERSISTENT, YCS_DEVICE_PERSISTENT);
    const YOSRECT extent = Bounds(surface);
    // The widths add up, 48 + 40 = 88; the height is that of the taller board, 36.
    EXPECT_FLOAT_EQ(extent.right, 88);
    EXPECT_FLOAT_EQ(extent.bottom, 36);
    for (const auto& part : {std::make_pair(wide, 0.0), std::make_pair(small, 48.0)})
    {
        YDKPtr<YOSTransform> placement;
        ASSERT_TRUE(part.first->GetPlacement(&placement) && !placement.IsNull());
        EXPECT_DOUBLE_EQ(placement->GetDX(), part.second);
        EXPECT_DOUBLE_EQ(placement->GetDY(), 0);
        EXPECT_EQ(part.first->GetRelationship(), YCS_RELATION_BUTTONS | YCS_RELATION_POINTS);
    }
    capturetest::Drain();
    // The list follows the boards' events, so it is polled until the parts have gone and the
    // surface alone remains.
    ASSERT_TRUE(yoreltest::PumpUntil([&] {
        const auto listed = m_page->GetListedDevices();
        return listed.size() == 1 && listed[0]->GetInstanceNumber() == surface->GetInstanceNumber();
    })) << "only the surface is listed";
    Choose(L"DROP_DOWN_DEVICES", Name(surface));
    EXPECT_EQ(Text(L"BUTTON_EXTENDED_SURFACE"), L"Split");
    EXPECT_FALSE(Enabled(L"BUTTON_DEFAULTS"));

    // The same button now splits, because a combined surface is the shown device.
    WhilePerson([&] { Press(L"BUTTON_EXTENDED_SURFACE"); },
                [&] {
                    ASSERT_TRUE(WaitShown("Split Surface"));
                    OnGtkThread([&] {
                        gtk_dialog_response(GTK_DIALOG(yoreltest::TopLevelTitled("Split Surface")), YWS_MB_OK);
                    });
                });
    EXPECT_FALSE(wide->HasParent());
    EXPECT_FALSE(small->HasParent());
    // Combining made the surface persistent; splitting has to take that flag away again.
    EXPECT_EQ(surface->GetFlags() & YCS_DEVICE_PERSISTENT, 0u);
    capturetest::Drain();
    // Both counts are accepted: the two boards alone, or the boards with the former surface still
    // listed.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Listed() == 2 || Listed() == 3; }));
}
TEST_F(DevicesPage, SettingsOpensTheDialogTheBoardsConnectionOffers)
{
    // The test keeps its own reference until the Release at the end, so the counters can still be
    // read after the button press.
    SettingsConnection* connection = new SettingsConnection();
    YDKPtr<YCSDevice> board;
    ASSERT_TRUE(g_pYCSDeviceFactory->CreateDevice(kSmallBoard, 0x7F0, 0, &board) && !board.IsNull());
    // The board is created by hand here because it must be connected with this particular
    // connection, which is what enables the Settings button.
    ASSERT_TRUE(board->Connect(connection));
    m_boards.push_back(board);
    WaitListed(1);
    EXPECT_TRUE(Enabled(L"BUTTON_SETTINGS"));
    Press(L"BUTTON_SETTINGS");
    EXPECT_EQ(connection->shown, 1);
    // The dialog must open over the page's panel; both sides are compared as YOSInterface
    // pointers.
    EXPECT_EQ(connection->parent, static_cast<YOSInterface*>(m_page->GetPanel()));
    connection->Release();
}

// A size measured with the pen becomes the custom size, applied with the
// rest; Help opens the page's topic while the page shows.
TEST_F(DevicesPage, AMeasuredSizeIsTheCustomSizeAndHelpOpensThePagesTopic)
{
    YDKPtr<YCSDevice> wide = Board(kWideBoard);
    WaitListed(1);
    WhilePerson([&] { Press(L"BUTTON_AUTO_SIZE"); },
                [&] {
                    ASSERT_TRUE(WaitShown("Measure Surface"));
                    // The pen touches at 55.2 x 39.4 and the size becomes 56 x 40. Measured
                    // lengths are rounded up to whole inches: nearest rounding would have made 55
                    // x 39.
                    capturetest::Replay(wide, "down 55.2 39.4\nup 55.2 39.4\n");
                });
    EXPECT_FLOAT_EQ(ShownBounds().right, 56);
    EXPECT_FLOAT_EQ(ShownBounds().bottom, 40);
    EXPECT_EQ(Text(L"EDIT_SURFACE_WIDTH"), L"56");
    EXPECT_TRUE(Enabled(L"EDIT_SURFACE_WIDTH")) << "the custom size is chosen";
    EXPECT_TRUE(m_host->IsModified());
    EXPECT_FLOAT_EQ(Bounds(wide).right, 48);
    HostCommand(YWS_ID_APPLY);
    EXPECT_FLOAT_EQ(Bounds(wide).right, 56);
    EXPECT_FLOAT_EQ(Bounds(wide).bottom, 40);

    const std::string folder = std::string(std::getenv("HOME")) + "/opener";
    ::mkdir(folder.c_str(), 0700);
    // Stands in for the program that opens documents and logs what it is given, so it must exist
    // before the first Help command.
    yoreltest::LoggingOpener opener(folder);
    HostCommand(YWS_ID_HELP);
    EXPECT_FALSE(opener.Ran()) << "the page is not shown";
    m_host->Show(1);
    m_host->SelectSettingsPage(m_page->GetPanel());
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_page->GetPanel()->IsVisible() && m_host->IsVisible(); }));
    // The drawing: the board's 56 x 40 in white, fitted with room around it.
    YDKPtr<YWSWindow> display = Control(L"WINDOW_DEVICE_DISPLAY");
    float width = 0, height = 0;
    // Waits for the layout, since the pixel positions below are worked out from the window's real
    // size.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return display->GetClientSize(&width, &height) && width > 50; }));
    // The mask drops the top byte and leaves the three colour bytes that the pixels are compared
    // by.
    const uint32_t neutral = g_oWindowSystem->GetSystemColor(YWS_COLOR_NEUTRAL) & 0xFFFFFF;
    // The centre lies inside the white board and the point 2, 2 in the margin around it. Painting
    // comes after layout, so the pixels are polled, with a tolerance of 8.
    EXPECT_TRUE(yoreltest::PumpUntil([&] {
        return IsNear(ClientPixel(display, width / 2, height / 2), 0xFFFFFF, 8) &&
               IsNear(ClientPixel(display, 2, 2), neutral, 8);
    })) << Hex(ClientPixel(display, width / 2, height / 2)) << " " << Hex(ClientPixel(display, 2, 2));
    EXPECT_TRUE(yoreltest::RunOnWorker([] { SaveShot("Settings", "devices_page.png"); }));
    HostCommand(YWS_ID_HELP);
    const std::string opened = opener.Opened();
    const std::string topic = "#Customizing/Ink%20Capture%20Settings/Ink%20Capture%20Settings.htm";
    const size_t at = opened.find(topic);
    EXPECT_NE(at, std::string::npos) << opened;
    // Searches on from one character past the first match. If there was none, npos + 1 wraps to 0
    // and the whole log is searched again, which finds nothing either.
    EXPECT_EQ(opened.find(topic, at + 1), std::string::npos) << "opened once, while shown: " << opened;
    m_host->Show(0);
}
} // namespace devicespagetest
