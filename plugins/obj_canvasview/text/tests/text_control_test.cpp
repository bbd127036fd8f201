// The formatting bar on the real window system of the test's X server,
// over a fake text editor: what it shows of the editor's style, what its
// buttons and lists write back (clicked as the user clicks them), one
// refresh for a burst of style events, a close that only hides it, the
// colour button's picture and dialog, and where it goes on the monitor.
#include <gtest/gtest.h>

#include "TextEditingTestSupport.h"
#include "yws/YWSDataTransfer.h"

namespace
{
using namespace texttest;

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_modelEnvironment = ::testing::AddGlobalTestEnvironment(new ModelEnvironment());

// Shared by the tests of the bar: the fake editor is both ends of it, its fields are the style the
// bar reads and its vectors record what the bar writes. The bar itself is made by each test,
// through MakeBar when it may stay hidden or ShowBar when it is to be clicked.
class TextControlTest : public TextEditingTest
{
protected:
    void SetUp() override
    {
        TextEditingTest::SetUp();
        m_fake.Attach(new FakeTextEditor());
        m_host = Host(640, 480);
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"ANCHOR", 100, 200, 200, 60, 0x5002, 0, m_host, &m_anchor));
        m_windows.push_back(m_anchor);
    }
    void TearDown() override
    {
        // The bar goes first, as it was created over the fake editor and the anchor; the base
        // class tears down last.
        m_bar.Release();
        m_fake.Release();
        m_anchor.Release();
        TextEditingTest::TearDown();
    }
    // ASSERT macros return without a value, so this helper is void and leaves the bar in m_bar.
    void MakeBar()
    {
        m_bar.Attach(YSATextControlWindowImpl::Create(m_fake, nullptr, m_host, m_anchor));
        ASSERT_FALSE(m_bar.IsNull());
    }
    void ShowBar()
    {
        // A bar made earlier is kept, so a second call shows the same window again.
        if (m_bar.IsNull())
            MakeBar();
        m_bar->ShowAbove(m_anchor);
        // Clicks are aimed at screen positions, so visible is not enough: the colour button must
        // also have its real width and a place on the screen.
        ASSERT_TRUE(yoreltest::PumpUntil([&] {
            float w = 0, h = 0;
            Control(L"BUTTON_FONT_COLOR")->GetSize(&w, &h);
            return m_bar->GetBarWindow()->IsVisible() && w > 1 && OnScreen(Control(L"BUTTON_FONT_COLOR"), 0, 0).x > 0;
        }));
        yoreltest::PumpFor(std::chrono::milliseconds(50));
    }
    YWSWindow* Control(const wchar_t* name) { return m_bar->GetControlWindow(name); }
    // Refreshes the bar from the fake's state as a style event does.
    void Refresh()
    {
        // Counted before the event goes out, so a refresh is noticed however soon it runs. A rise
        // in flagReads is the sign that the bar has read the editor again.
        const int reads = m_fake->flagReads;
        m_fake->Announce(YOM_TEXT_PROPERTIES_ALL);
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_fake->flagReads > reads; }));
    }
    // Packs the pressed buttons into bits in the order of the names, the first name being bit 0.
    // With five names of which the first and fourth are pressed, the result is 0x1 | 0x8 = 0x9.
    uint32_t Checks(std::initializer_list<const wchar_t*> names)
    {
        uint32_t bits = 0, bit = 1;
        for (const wchar_t* name : names)
        {
            if (Control(name)->GetCheck() != 0)
                bits |= bit;
            bit <<= 1;
        }
        return bits;
    }

    YDKPtr<FakeTextEditor> m_fake;
    YDKPtr<YWSWindow> m_anchor;
    YDKPtr<YSATextControlWindowImpl> m_bar;
};

TEST_F(TextControlTest, SizesAndFacesShownOnlyWhenTheListHoldsThem)
{
    MakeBar();
    const uint16_t none = YWS_ID_NONE;
    struct Case
    {
        uint32_t flags;
        float size;
        const wchar_t* face;
        uint16_t sizeItem; // the item id: the size's index in the list
        bool faceShown;
    };
    // The sizes tell rounding up from rounding to the nearest: 11.5 selects 12, but 12.2 selects
    // nothing, where the nearest would be 12 as well. 72 is the last of the sixteen items, and
    // 2000 lies beyond it. A missing flag or an unknown face empties its own list only: size 8
    // still selects item 0 in the last two rows.
    const Case cases[] = {
        {YOM_TEXT_PROPERTIES_ALL, 13.0f, L"DejaVu Sans", none, true},
        {YOM_TEXT_PROPERTIES_ALL, 12.2f, L"DejaVu Sans", none, true},
        {YOM_TEXT_PROPERTIES_ALL, 11.5f, L"DejaVu Sans", 4, true}, // 12
        {YOM_TEXT_PROPERTIES_ALL, 72.0f, L"DejaVu Sans", 15, true},
        {YOM_TEXT_PROPERTIES_ALL, 2000.0f, L"DejaVu Sans", none, true},
        {YOM_TEXT_PROPERTIES_ALL & ~YOM_TEXT_PROPERTY_SIZE, 12.0f, L"DejaVu Sans", none, true},
        {YOM_TEXT_PROPERTIES_ALL & ~YOM_TEXT_PROPERTY_FACE, 8.0f, L"DejaVu Sans", 0, false},
        {YOM_TEXT_PROPERTIES_ALL, 8.0f, L"No Such Face", 0, false},
    };
    // One bar goes through all the rows, so a selection left over from the row before would show:
    // 72 selects item 15, and 2000 after it must clear that.
    for (const Case& c : cases)
    {
        m_fake->flags = c.flags;
        m_fake->size = c.size;
        m_fake->face = c.face;
        Refresh();
        EXPECT_EQ(Control(L"DROP_DOWN_FONT_SIZE")->GetSelection(), c.sizeItem) << c.size;
        const uint16_t face = Control(L"DROP_DOWN_FONT_FACE")->GetSelection();
        if (c.faceShown)
        {
            // The id of a face depends on the fonts installed, so the item is checked by its text
            // and not by a fixed number.
            YDKPtr<YOSString> text;
            ASSERT_NE(face, none) << YDKToUTF8(c.face);
            ASSERT_TRUE(Control(L"DROP_DOWN_FONT_FACE")->GetItemText(face, &text));
            EXPECT_EQ(std::wstring(text->GetBuffer()), c.face);
        }
        else
            EXPECT_EQ(face, none) << YDKToUTF8(c.face);
    }
    // Sixteen sizes, then the faces the window system lists.
    EXPECT_EQ(Control(L"DROP_DOWN_FONT_SIZE")->GetItemCount(), 16u);
    // The number of faces differs between machines; only an empty list is wrong here.
    EXPECT_GT(Control(L"DROP_DOWN_FONT_FACE")->GetItemCount(), 0u);
    // Size ids count from 0, while face ids start at kFirstFaceId.
    EXPECT_EQ(Control(L"DROP_DOWN_FONT_FACE")->GetItemIdAt(0), YSATextControlWindowImpl::kFirstFaceId);
}

TEST_F(TextControlTest, ButtonsShowTheStyleAndWriteIt)
{
    ShowBar();
    // This order fixes the bits that Checks returns below: bold 0x1, italic 0x2, underline 0x4,
    // superscript 0x8, subscript 0x10.
    const std::initializer_list<const wchar_t*> styles = {L"BUTTON_STYLE_BOLD", L"BUTTON_STYLE_ITALIC",
                                                          L"BUTTON_STYLE_UNDERLINE", L"BUTTON_STYLE_SUPER_SCRIPT",
                                                          L"BUTTON_STYLE_SUB_SCRIPT"};
    // Shown: the values under the mask, and nothing without the style flag.
    m_fake->style = YWS_TEXT_BOLD | YWS_TEXT_ITALIC | YWS_TEXT_SUPERSCRIPT;
    // Italic is set in the style but left out of the mask, so its button must stay released: bold
    // and superscript alone give 0x9.
    m_fake->styleMask = YWS_TEXT_BOLD | YWS_TEXT_SUPERSCRIPT;
    m_fake->bullet = 1;
    Refresh();
    EXPECT_EQ(Checks(styles), 0x9u);
    EXPECT_EQ(Control(L"BUTTON_STYLE_BULLET")->GetCheck(), 1u);
    // The fake's bullet is still 1 here; the bullet button depends on the style flag too.
    m_fake->flags = YOM_TEXT_PROPERTIES_ALL & ~YOM_TEXT_PROPERTY_STYLE;
    Refresh();
    EXPECT_EQ(Checks(styles), 0u);
    EXPECT_EQ(Control(L"BUTTON_STYLE_BULLET")->GetCheck(), 0u) << "released without the style flag";

    // Subscript pressed while superscript is: superscript goes, both bits
    // in the mask; the strike bit never.
    m_fake->flags = YOM_TEXT_PROPERTIES_ALL;
    m_fake->style = YWS_TEXT_SUPERSCRIPT;
    // The extra 0x8 is a bit the editor reports and no button stands for; it must not come back in
    // the mask the bar sends.
    m_fake->styleMask = YWS_TEXT_STYLES | 0x8;
    m_fake->bullet = 0;
    Refresh();
    // This 0x8 is the fourth button in the list, not the style bit 0x8 of the mask above.
    ASSERT_EQ(Checks(styles), 0x8u);
    ASSERT_TRUE(ClickCentre(Control(L"BUTTON_STYLE_SUB_SCRIPT")));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !m_fake->styles.empty(); }));
    EXPECT_EQ(m_fake->styles.back().first, YWS_TEXT_SUBSCRIPT);
    // A bit in the mask without its value clears that style, so superscript goes off only if the
    // mask names it along with subscript.
    EXPECT_EQ(m_fake->styles.back().second & 0x30u, 0x30u);
    EXPECT_EQ(m_fake->styles.back().second & 0x8u, 0u);
    EXPECT_EQ(Checks(styles), 0x10u);
    // Bold: its bit flips, the others are sent as shown.
    ASSERT_TRUE(ClickCentre(Control(L"BUTTON_STYLE_BOLD")));
    // Exactly two entries: each click so far has written once.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_fake->styles.size() == 2; }));
    EXPECT_EQ(m_fake->styles.back().first, YWS_TEXT_SUBSCRIPT | YWS_TEXT_BOLD);
    EXPECT_NE(m_fake->styles.back().second & YWS_TEXT_BOLD, 0u);

    // The bullet toggles.
    for (int32_t expected : {1, 0})
    {
        // The vector only grows, so the count before the click tells the new entry from the one of
        // the round before.
        const size_t before = m_fake->bullets.size();
        ASSERT_TRUE(ClickCentre(Control(L"BUTTON_STYLE_BULLET")));
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_fake->bullets.size() > before; }));
        EXPECT_EQ(m_fake->bullets.back(), expected);
    }
}

TEST_F(TextControlTest, AlignmentButtonsSendLeftCentreRight)
{
    ShowBar();
    const std::initializer_list<const wchar_t*> aligned = {L"BUTTON_ALIGN_LEFT", L"BUTTON_ALIGN_CENTER",
                                                           L"BUTTON_ALIGN_RIGHT"};
    struct Case
    {
        const wchar_t* button;
        int32_t sent;
        uint32_t pressed;
    };
    // The value sent and the bit pressed are separate numberings: right is sent as 1 but is bit
    // 0x4, the third name. Left comes last, because the step after the loop clicks it while it is
    // already pressed.
    const Case cases[] = {{L"BUTTON_ALIGN_CENTER", 2, 0x2}, {L"BUTTON_ALIGN_RIGHT", 1, 0x4},
                          {L"BUTTON_ALIGN_LEFT", 0, 0x1}};
    for (const Case& c : cases)
    {
        const size_t before = m_fake->alignments.size();
        ASSERT_TRUE(ClickCentre(Control(c.button)));
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_fake->alignments.size() > before; }));
        EXPECT_EQ(m_fake->alignments.back(), c.sent);
        EXPECT_EQ(Checks(aligned), c.pressed);
    }
    // The choice shown already: nothing sent, it stays pressed.
    const size_t sent = m_fake->alignments.size();
    ASSERT_TRUE(ClickCentre(Control(L"BUTTON_ALIGN_LEFT")));
    // There is no event to wait for when nothing should happen, so a fixed time is given in which
    // an unwanted write would arrive.
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(m_fake->alignments.size(), sent);
    EXPECT_EQ(Checks(aligned), 0x1u);
    // Shown from the editor: none for a value of no button.
    m_fake->alignment = 2;
    Refresh();
    EXPECT_EQ(Checks(aligned), 0x2u);
    m_fake->alignment = 7;
    Refresh();
    EXPECT_EQ(Checks(aligned), 0u);
}

TEST_F(TextControlTest, ListsWriteTheChosenSizeAndFace)
{
    ShowBar();
    // A user's choice in a drop-down, as GTK reports it.
    GtkWidget* size = WidgetAt(static_cast<int>(OnScreen(Control(L"DROP_DOWN_FONT_SIZE"), 10, 10).x),
                               static_cast<int>(OnScreen(Control(L"DROP_DOWN_FONT_SIZE"), 10, 10).y));
    // The widget under the point can be a part inside the drop-down, so the parents are climbed to
    // the combo box itself; the loop ends with null if there is none.
    while (size != nullptr && !GTK_IS_COMBO_BOX(size))
        size = gtk_widget_get_parent(size);
    ASSERT_NE(size, nullptr);
    // Index 13 of the size list is 36 points.
    gtk_combo_box_set_active(GTK_COMBO_BOX(size), 13);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !m_fake->sizes.empty(); }));
    EXPECT_EQ(m_fake->sizes.back(), 36.0f);
    // A refresh that selects an item writes nothing back.
    m_fake->size = 20;
    // GTK sends the same changed signal for a selection set by code as for one made by the user,
    // so a second entry in sizes would mean the bar took its own refresh for a choice.
    Refresh();
    yoreltest::PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(m_fake->sizes.size(), 1u);
    EXPECT_TRUE(m_fake->faces.empty());
}

TEST_F(TextControlTest, FiveStyleEventsInARowRefreshOnce)
{
    MakeBar();
    // One full refresh first, so that the count below starts from a bar with nothing pending.
    Refresh();
    const int reads = m_fake->flagReads;
    for (int i = 0; i < 5; ++i)
        m_fake->Announce(YOM_TEXT_PROPERTY_SIZE);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_fake->flagReads > reads; }));
    // Time for a second refresh to show itself; the bar reads the flags once in each refresh,
    // which makes the count exact.
    yoreltest::PumpFor(std::chrono::milliseconds(150));
    EXPECT_EQ(m_fake->flagReads, reads + 1);
    // From a worker thread too: counted there, refreshed here.
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            m_fake->Announce(YOM_TEXT_PROPERTY_COLOR);
    });
    // Joined before any events are pumped, so all five announcements are waiting when the loop
    // runs and make a single burst.
    worker.join();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_fake->flagReads > reads + 1; }));
    yoreltest::PumpFor(std::chrono::milliseconds(150));
    EXPECT_EQ(m_fake->flagReads, reads + 2);
}

TEST_F(TextControlTest, ACloseRequestOnlyHidesTheBar)
{
    ShowBar();
    YWSWindow* window = m_bar->GetBarWindow();
    // False means the window was not closed; the same pointer is used again below, after the bar
    // is shown a second time.
    EXPECT_FALSE(window->RequestClose());
    EXPECT_FALSE(window->IsDestroyed());
    EXPECT_FALSE(window->IsVisible());
    // The next editor shows it again.
    ShowBar();
    EXPECT_TRUE(window->IsVisible());
    m_bar->Hide();
    EXPECT_FALSE(window->IsVisible());
}

TEST_F(TextControlTest, TheColourButtonShowsTheColourBarAndTheDialogWritesIt)
{
    ShowBar();
    m_fake->color = 0xFFFF0000u;
    Refresh();
    YGSBitmapImage* picture = m_bar->GetColorPicture();
    ASSERT_NE(picture, nullptr);
    const uint32_t w = picture->GetWidth(), h = picture->GetHeight();
    ASSERT_EQ(w, 16u);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    ASSERT_TRUE(picture->GetPixelData(pixels.data()));
    // The pixels lie row by row, so a point is found at y * width + x.
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; };
    // The colour bar is 12 by 2 pixels, x from 2 to 13 and y 13 and 14. The points checked after
    // it lie just outside its left, right, top and bottom edges.
    for (int y = 13; y < 15; ++y)
        for (int x = 2; x < 14; ++x)
            ASSERT_EQ(at(x, y), 0xFFFF0000u) << x << "," << y;
    for (const auto& outside : {std::make_pair(1, 13), std::make_pair(14, 14), std::make_pair(2, 12),
                                std::make_pair(13, 15)})
        EXPECT_NE(at(outside.first, outside.second), 0xFFFF0000u) << outside.first << "," << outside.second;
    // Without the colour flag: no colour.
    m_fake->flags = YOM_TEXT_PROPERTIES_ALL & ~YOM_TEXT_PROPERTY_COLOR;
    Refresh();
    // The refresh sets another picture, so the new one is fetched for reading and the old pointer
    // is left alone.
    ASSERT_NE(m_bar->GetColorPicture(), picture);
    std::vector<uint32_t> cleared(pixels.size());
    ASSERT_TRUE(m_bar->GetColorPicture()->GetPixelData(cleared.data()));
    // The pixel at 2,13, inside the former colour bar; the top byte is its alpha, and 0 is fully
    // transparent.
    EXPECT_EQ(cleared[13 * 16 + 2] >> 24, 0u);

    // The dialog starts on the editor's colour; OK writes the chosen one.
    m_fake->flags = YOM_TEXT_PROPERTIES_ALL;
    // No Refresh follows, so the blue the dialog starts on has to come from the editor and not
    // from the red shown earlier.
    m_fake->color = 0xFF0000FFu;
    pagedialogs::Script script;
    GtkWidget* dialog = nullptr;
    script.Then(
        "the colour dialog",
        [&] {
            // GTK hands over the list but not the windows in it, so only the list is freed. The
            // mapped test skips a dialog that is not on the screen yet.
            GList* all = gtk_window_list_toplevels();
            for (GList* item = all; item != nullptr; item = item->next)
                if (GTK_IS_COLOR_SELECTION_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
                    dialog = GTK_WIDGET(item->data);
            g_list_free(all);
            return dialog != nullptr && m_bar->GetColorDialog() != nullptr;
        },
        [&] {
            GtkColorSelection* selection = GTK_COLOR_SELECTION(
                gtk_color_selection_dialog_get_color_selection(GTK_COLOR_SELECTION_DIALOG(dialog)));
            GdkColor start{};
            gtk_color_selection_get_current_color(selection, &start);
            // GdkColor channels have 16 bits; shifted by 8, 0xFFFF becomes 0xFF.
            EXPECT_EQ(start.blue >> 8, 0xFF);
            EXPECT_EQ(start.red >> 8, 0);
            // The fields are pixel, red, green, blue, so the third one is green.
            GdkColor green{0, 0, 0xFFFF, 0};
            gtk_color_selection_set_current_color(selection, &green);
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        });
    // This lambda returns a value, so it can use EXPECT but not ASSERT, which returns void.
    script.Run([&]() -> uint32_t {
        EXPECT_TRUE(ClickCentre(Control(L"BUTTON_FONT_COLOR")));
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return !m_fake->colors.empty(); }));
        return 0;
    });
    ASSERT_EQ(m_fake->colors.size(), 1u);
    EXPECT_EQ(m_fake->colors.back(), 0xFF00FF00u);
    EXPECT_EQ(m_bar->GetColorDialog(), nullptr);

    // Hidden while the dialog runs: the dialog ends and writes nothing.
    pagedialogs::Script closing;
    // Hide is called while the dialog is still open; the dialog pointer going back to null is the
    // sign that it has ended.
    closing.Then("the colour dialog again", [&] { return m_bar->GetColorDialog() != nullptr; },
                 [&] { m_bar->Hide(); });
    closing.Run([&]() -> uint32_t {
        EXPECT_TRUE(ClickCentre(Control(L"BUTTON_FONT_COLOR")));
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return m_bar->GetColorDialog() == nullptr; }));
        return 0;
    });
    // Still the one entry from the green chosen before.
    EXPECT_EQ(m_fake->colors.size(), 1u);
}

TEST_F(TextControlTest, TheBarGoesAboveItsAnchorAndBelowItAtTheTopOfTheMonitor)
{
    MakeBar();
    YOSRECT area = {0, 0, 0, 0};
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, 0u, &area));
    struct Case
    {
        const char* name;
        float hostX, hostY, anchorY;
        bool above;
    };
    // The anchor's top on the screen is the host's plus its own: 20 + 200 = 220 leaves room above,
    // 0 + 0 = 0 leaves none.
    const Case cases[] = {
        {"room above", 20, 20, 200, true},
        {"at the top of the monitor", 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YWSWindow> host = Host(640, 480);
        host->Move(c.hostX, c.hostY);
        YDKPtr<YWSWindow> anchor;
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"ANCHOR", 600, c.anchorY, 200, 60, 0x5002, 0, host, &anchor));
        m_windows.push_back(anchor);
        // The window system moves windows in its own time, and the bar is placed from where the
        // anchor is, so the anchor must have arrived first.
        ASSERT_TRUE(yoreltest::PumpUntil([&] {
            const YOSPOINT p = OnScreen(anchor, 0, 0);
            return std::fabs(p.y - (c.hostY + c.anchorY)) < 0.5f && std::fabs(p.x - (c.hostX + 600)) < 0.5f;
        })) << c.name;
        // The bar was created with another anchor; the one passed here decides the place.
        m_bar->ShowAbove(anchor);
        float x = 0, y = 0, w = 0, h = 0;
        YWSWindow* bar = m_bar->GetBarWindow();
        ASSERT_TRUE(yoreltest::PumpUntil([&] {
            bar->GetPosition(&x, &y);
            bar->GetSize(&w, &h);
            return bar->IsVisible() && h > 0;
        }));
        const YOSPOINT origin = OnScreen(anchor, 0, 0);
        // The gap is 4 pixels either way. Above, a bar 40 high over an anchor at 220 would start
        // at 176; below, the bar starts at 0 + 60 + 4 = 64, 60 being the anchor's height.
        if (c.above)
            EXPECT_NEAR(y, origin.y - h - 4, 1) << c.name;
        else
            EXPECT_NEAR(y, origin.y + 60 + 4, 1) << c.name;
        EXPECT_GE(y, area.top) << c.name;
        EXPECT_LE(y + h, area.bottom) << c.name;
        EXPECT_GE(x, area.left) << c.name;
        EXPECT_LE(x + w, area.right + 0.5f) << c.name << ": kept inside the monitor";
        // Lets the bar paint before the picture is taken.
        yoreltest::PumpFor(std::chrono::milliseconds(150));
        const std::string shot = std::string("text_control_") + (c.above ? "above" : "below") + ".png";
        yoreltest::SaveScreen(shot, static_cast<int>(area.left), static_cast<int>(area.top),
                              static_cast<int>(area.right - area.left), static_cast<int>(area.bottom - area.top));
        // Hidden again, so that the wait for visibility in the next case is not met by the bar
        // still standing from this one.
        m_bar->Hide();
    }
}
} // namespace
