// The page and the pen settings in a German process: lengths are shown and
// typed in centimetres, the unit labels read the centimetre text.
#include "DevicesPageTestSupport.h"
#include "PenSettingsTestSupport.h"

namespace settingslocaletest
{
using namespace capturewindows;
using devicespagetest::DevicesPage;
using pensettingstest::PenSettings;

TEST_F(DevicesPage, GermanLengthsAreCentimetres)
{
    ASSERT_FALSE(YCSIsUSEnglishLocale());
    YDKPtr<YCSDevice> wide = Board(capturewindows::kWideBoard);
    WaitListed(1);
    EXPECT_EQ(Text(L"TEXT_SURFACE_WIDTH_MEASUREMENT"), L"cm");
    EXPECT_EQ(Text(L"TEXT_SURFACE_HEIGHT_MEASUREMENT"), L"cm");
    // The page converts its inch sizes for display: 48 x 2.54 = 121.92 and 36 x 2.54 = 91.44 for
    // the first entry, 60 and 40 inches for the second. The decimal sign stays a point even in
    // German.
    EXPECT_EQ(Items(L"DROP_DOWN_SURFACE_SIZES"),
              (std::vector<std::wstring>{L"121.92 cm x 91.44 cm", L"152.4 cm x 101.6 cm", L"Benutzerdefiniert"}));
    EXPECT_EQ(Text(L"EDIT_SURFACE_WIDTH"), L"121.92");
    Choose(L"DROP_DOWN_SURFACE_SIZES", L"Benutzerdefiniert");
    Type(L"EDIT_SURFACE_WIDTH", L"127");
    // Only the text is metric; the bounds remain in inches, so 127 cm is read as 127 / 2.54 = 50.
    EXPECT_FLOAT_EQ(ShownBounds().right, 50);
    // A decimal comma is accepted as well as a point.
    Type(L"EDIT_SURFACE_HEIGHT", L"91,5");
    EXPECT_NEAR(ShownBounds().bottom, 91.5 / 2.54, 1e-4);
}

TEST_F(PenSettings, GermanWidthsAreCentimetres)
{
    YCSPenSettingsWindow window;
    const uint32_t result = RunWithPerson(
        window, [&] { return window.Run(nullptr); },
        [&](YWSWindow* dialog) {
            OnGtkThread([&] {
                YDKPtr<YWSWindow> edit = ControlOf(dialog, L"EDIT_PEN_WIDTH");
                const uint16_t red = ChooseRow(window, m_styluses[0]);
                ASSERT_NE(red, YWS_ID_NONE);
                EXPECT_EQ(YCSWindowText(edit), L"0.64");
                EXPECT_EQ(YCSWindowText(ControlOf(dialog, L"TEXT_PEN_MEASUREMENT")), L"cm");
                Type(window, L"1.27");
                EXPECT_FLOAT_EQ(RowOf(window, red).width, 0.5f);
                Type(window, L"0,33");
                // 0.33 / 2.54 is 0.1299, yet exactly 0.13 is expected: pen widths are rounded to
                // hundredths of an inch, unlike the surface height above.
                EXPECT_FLOAT_EQ(RowOf(window, red).width, 0.13f);
                // Cancel ends the dialog, so Run returns the result checked below.
                window.OnWindowCommand(dialog, YWS_ID_CANCEL);
            });
        });
    EXPECT_EQ(result, YWS_RESULT_CANCEL);
}
} // namespace settingslocaletest
