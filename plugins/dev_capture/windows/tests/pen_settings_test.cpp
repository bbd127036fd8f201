// The pen settings dialog on the test's X server, over the styluses of a
// board's package (red 0.25 inch, blue 0.05 inch): widths from the edit and
// the slider, the palette as a person clicks it and as it shows, the sample
// in the chosen ink, OK writing only what changed, and styluses that come
// and go while it is open.
#include "PenSettingsTestSupport.h"

namespace pensettingstest
{
TEST_F(PenSettings, WidthsFromTheEditAndTheSliderStayWithinAHundredthAndHalfAnInch)
{
    YCSPenSettingsWindow window;
    const uint32_t result = RunWithPerson(
        window, [&] { return window.Run(nullptr); },
        [&](YWSWindow* dialog) {
            YDKPtr<YWSWindow> edit = ControlOf(dialog, L"EDIT_PEN_WIDTH");
            YDKPtr<YWSWindow> sliderWindow = ControlOf(dialog, L"SLIDER_PEN_WIDTH");
            YDKPtr<YWSSliderWindow> slider;
            sliderWindow.QueryInterface(slider);
            ASSERT_FALSE(slider.IsNull());
            OnGtkThread([&] {
                EXPECT_EQ(window.GetRows().size(), 2u);
                EXPECT_FALSE(edit->IsEnabled()) << "no stylus chosen";
                const uint16_t red = ChooseRow(window, m_styluses[0]);
                ASSERT_NE(red, YWS_ID_NONE);
                EXPECT_EQ(YCSWindowText(edit), L"0.25");
                EXPECT_EQ(slider->GetSliderPosition(), 25);
                EXPECT_TRUE(edit->IsEnabled());
                window.OnWindowPositionChanged(sliderWindow, 0);
                EXPECT_FLOAT_EQ(RowOf(window, red).width, 0.01f);
                EXPECT_EQ(slider->GetSliderPosition(), 1);
                window.OnWindowPositionChanging(sliderWindow, 37);
                EXPECT_FLOAT_EQ(RowOf(window, red).width, 0.37f);
                EXPECT_EQ(YCSWindowText(edit), YCSLengthText(YCSShownLength(0.37), false));
                const struct
                {
                    const wchar_t* typed;
                    float width;
                } cases[] = {{L"0", 0.01f}, {L"no number", 0.01f}, {L"0.07", 0.07f}, {L"3", 0.5f}, {L"-2", 0.01f}};
                for (const auto& typed : cases)
                {
                    Type(window, typed.typed);
                    EXPECT_FLOAT_EQ(RowOf(window, red).width, typed.width) << YDKToUTF8(typed.typed);
                    EXPECT_EQ(YCSWindowText(edit), typed.typed) << "typing is not rewritten";
                }
            });
            Press("Cancel");
        });
    EXPECT_EQ(result, YWS_RESULT_CANCEL);
    EXPECT_FLOAT_EQ(m_styluses[0]->GetWidth(), 0.25f) << "Cancel writes nothing";
    EXPECT_EQ(Written(YCS_PEN_CHANGED_WIDTH, m_styluses[0]), 0u);
}

TEST_F(PenSettings, ThePaletteAndTheSampleShowTheChosenInkAndOkWritesOnlyWhatChanged)
{
    YCSPenSettingsWindow window;
    uint32_t result = RunWithPerson(
        window, [&] { return window.Run(nullptr); },
        [&](YWSWindow* dialog) {
            YDKPtr<YWSWindow> palette = ControlOf(dialog, L"WINDOW_PEN_COLOR");
            YDKPtr<YWSWindow> preview = ControlOf(dialog, L"WINDOW_INK_DISPLAY");
            uint16_t blue = YWS_ID_NONE;
            OnGtkThread([&] { blue = ChooseRow(window, m_styluses[1]); });
            ASSERT_NE(blue, YWS_ID_NONE);
            // Row 2 of the palette, column 1: green, as the screen shows it.
            EXPECT_TRUE(yoreltest::WaitFor([&] { return IsNear(ClientPixel(palette, 18 + 6, 36 + 6), 0x00FF00, 8); }))
                << Hex(ClientPixel(palette, 18 + 6, 36 + 6));
            OnGtkThread([&] {
                Click(window, 14.5f, 5);
                EXPECT_EQ(RowOf(window, blue).color, kBlueInk) << "between two squares";
                Click(window, 18 * 9 + 11, 18 * 3 + 11);
                EXPECT_EQ(RowOf(window, blue).color, 0xFFFFFFFFu);
                Click(window, 18 + 1, 36 + 1);
                EXPECT_EQ(RowOf(window, blue).color, 0xFF00FF00u);
            });
            // The sample in green ink on white paper.
            EXPECT_TRUE(yoreltest::WaitFor([&] {
                int w = 0, h = 0;
                const std::vector<uint32_t> pixels = Pixels(preview, &w, &h);
                return std::count_if(pixels.begin(), pixels.end(),
                                     [](uint32_t p) { return IsNear(p, 0x00FF00, 30); }) > 20;
            })) << "the sample is drawn in the chosen colour";
            SaveShot("Pen Settings", "pen_settings.png");
            Press("OK");
        });
    EXPECT_EQ(result, YWS_RESULT_OK);
    EXPECT_EQ(m_styluses[1]->GetColor(), 0xFF00FF00u);
    EXPECT_EQ(Written(YCS_PEN_CHANGED_COLOR, m_styluses[1]), 1u);
    EXPECT_EQ(Written(YCS_PEN_CHANGED_COLOR, m_styluses[0]), 0u) << "the red stylus is as it was";
    EXPECT_EQ(Written(YCS_PEN_CHANGED_WIDTH, m_styluses[0]), 0u);

    // OK without a change touches nothing; after Defaults it writes the
    // stylus whose values differ from its package's.
    m_changes.Clear();
    YCSPenSettingsWindow again;
    result = RunWithPerson(again, [&] { return again.Run(nullptr); }, [&](YWSWindow*) { Press("OK"); });
    EXPECT_EQ(result, YWS_RESULT_OK);
    EXPECT_EQ(Written(YCS_PEN_CHANGED_COLOR, m_styluses[1]), 0u);
    YCSPenSettingsWindow defaults;
    result = RunWithPerson(defaults, [&] { return defaults.Run(nullptr); }, [&](YWSWindow*) {
        Press("Defaults");
        Press("OK");
    });
    EXPECT_EQ(result, YWS_RESULT_OK);
    EXPECT_EQ(m_styluses[1]->GetColor(), kBlueInk);
    EXPECT_EQ(Written(YCS_PEN_CHANGED_COLOR, m_styluses[1]), 1u);
    EXPECT_EQ(Written(YCS_PEN_CHANGED_COLOR, m_styluses[0]), 0u);
}

TEST_F(PenSettings, AStylusAddedWhileOpenGetsARowAndARemovedOneGivesItsRowBack)
{
    YCSPenSettingsWindow window;
    const uint32_t result = RunWithPerson(
        window, [&] { return window.Run(nullptr); },
        [&](YWSWindow*) {
            YDKPtr<YCSStylus> extra;
            ASSERT_TRUE(g_pYCSPenFactory->CreateStylus(0x77, 0, 0, nullptr, 0xFF123456, 0xFF123456, 0.1f, &extra));
            uint16_t row = YWS_ID_NONE;
            ASSERT_TRUE(yoreltest::WaitFor([&] {
                OnGtkThread([&] {
                    for (const auto& shown : window.GetRows())
                        if (shown.second.instance == extra->GetInstanceNumber())
                            row = shown.first;
                });
                return row != YWS_ID_NONE;
            })) << "the new stylus has a row";
            extra.Release();
            EXPECT_TRUE(yoreltest::WaitFor([&] {
                size_t rows = 0;
                OnGtkThread([&] { rows = window.GetRows().size(); });
                return rows == 2;
            })) << "the removed stylus has none";
            // Its id went back: releasing it again is refused.
            EXPECT_FALSE(g_oWindowSystem->ReleaseId(row));
            Press("Cancel");
        });
    EXPECT_EQ(result, YWS_RESULT_CANCEL);

    // Without the archive's window table no dialog can be made.
    const YDKPtr<YWSWindowTable> table = g_oWindowTable;
    g_oWindowTable.Release();
    YCSPenSettingsWindow unmade;
    EXPECT_EQ(unmade.Run(nullptr), YWS_RESULT_CANCEL);
    g_oWindowTable = table;
}
} // namespace pensettingstest
