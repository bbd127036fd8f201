// The automatic calibration's window on the test's X server (1024 x 768):
// its background, dots and texts on screen, the ready report once about
// 200 ms after the first paint, and Escape typed as a person types it.
#include <chrono>
#include <cstdlib>

#include "DeviceTestSupport.h"
#include "YIPCalibrationWindow.h"

namespace
{
using Clock = std::chrono::steady_clock;

// The fixture supplies only the event host and the event type. A test that needs a window creates
// it in m_window, adds dots and texts, and then calls Show.
class CalibrationWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_oEventFactory->CreateEventHost(&m_host));
        // The module registers the timer's event type while it runs.
        g_nYIPCalibrationWindowEventType = g_oEventFactory->RegisterEventType(&YIP_EVENT_TYPE_CALIBRATION_WINDOW);
    }
    void TearDown() override
    {
        // The pointer stays null in a test that creates no window. The window goes first, then
        // events are pumped while the host still exists, and the host is released last.
        if (m_window != nullptr)
            m_window->Release();
        yoreltest::PumpFor(std::chrono::milliseconds(100));
        m_host.Release();
    }

    // Shown with a ready callback that counts, and waited for.
    void Show()
    {
        m_window->SetReadyCallback([this](YIPCalibrationWindow*) {
            m_readyAt = Clock::now();
            ++m_ready;
        });
        // The predicate runs again and again while events are pumped. It notes the time when it
        // first sees the window painted; a default time point means not seen yet.
        ASSERT_TRUE(yoreltest::PumpUntil([this] {
            if (m_window->IsPainted() && m_paintedAt == Clock::time_point())
                m_paintedAt = Clock::now();
            return m_ready.load() > 0;
        }));
    }

    YDKPtr<YOSEventHost> m_host;
    YIPCalibrationWindow* m_window = nullptr;
    std::atomic<int> m_ready{0};
    std::atomic<int> m_cancelled{0};
    Clock::time_point m_paintedAt{};
    Clock::time_point m_readyAt{};
};
} // namespace

TEST_F(CalibrationWindow, APlainWindowShowsItsBackgroundAndIsReadyOnceAfterItsFirstPaint)
{
    m_window = YIPCalibrationWindow::Create(0, 0xFFFFFFFF, nullptr, m_host);
    ASSERT_NE(m_window, nullptr);
    Show();
    // The paint is noticed by polling, so m_paintedAt can be later than the paint itself and the
    // measured gap shorter than the real one. The limit is therefore 150 rather than 200.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(m_readyAt - m_paintedAt).count(), 150);
    // Repaints start no second report.
    m_window->SetReadyCallback([this](YIPCalibrationWindow*) { ++m_ready; });
    // The new callback raises the same counter, which is already 1, and 600 ms is about three
    // times the ready delay, so a second report would show as 2.
    yoreltest::PumpFor(std::chrono::milliseconds(600));
    EXPECT_EQ(1, m_ready.load());
    float w = 0, h = 0;
    m_window->GetClientSize(&w, &h);
    EXPECT_EQ(1024.0f, w);
    EXPECT_EQ(768.0f, h);
    // The middle and two opposite corners show that the background reaches across the whole
    // screen.
    for (const auto& at : {std::make_pair(5, 5), std::make_pair(512, 384), std::make_pair(1018, 760)})
        EXPECT_EQ(0xFFFFFFu, yoreltest::ScreenPixel(at.first, at.second)) << at.first << "," << at.second;
    EXPECT_TRUE(m_window->GetDotPositions().empty());
}

TEST_F(CalibrationWindow, DotsAreCirclesOfTheSmallerHalfExtentAndTheTextsAreGrey)
{
    // The height gives the smaller half extent: 0.15 * 1080 / 2 = 81, against 144 from the width.
    EXPECT_FLOAT_EQ(81.0f, YIPCalibrationWindow::DotRadius(1920, 1080, {0.5f, 0.5f, 0.15f, 0.15f, 0}));
    m_window = YIPCalibrationWindow::Create(0, 0xFF000000, nullptr, m_host);
    ASSERT_NE(m_window, nullptr);
    m_window->AddDot(0.5f, 0.5f, 0.15f, 0.15f, 0xFFFFFFFF);
    m_window->AddDot(0.1f, 0.9f, 0.15f, 0.15f, 0xFFFFFFFF);
    m_window->AddText(L"Calibrating\nPlease wait", 0.125f, 0.125f, 0.875f, 0.375f, L"", 12, 1, 0, 18, 0xFF808080);
    Show();
    // 0.15 x 0.15 on 1024 x 768: radius 57.6.
    const int cx = 512, cy = 384;
    EXPECT_EQ(0xFFFFFFu, yoreltest::ScreenPixel(cx, cy));
    EXPECT_EQ(0xFFFFFFu, yoreltest::ScreenPixel(cx + 55, cy));
    EXPECT_EQ(0xFFFFFFu, yoreltest::ScreenPixel(cx, cy - 55));
    EXPECT_EQ(0x000000u, yoreltest::ScreenPixel(cx + 60, cy));
    EXPECT_EQ(0x000000u, yoreltest::ScreenPixel(cx, cy + 60));
    // This point lies about 59.4 pixels from the centre, outside the circle but inside its
    // bounding square, so a square dot would fail here.
    EXPECT_EQ(0x000000u, yoreltest::ScreenPixel(cx + 42, cy + 42));
    const std::vector<YOSPOINT> dots = m_window->GetDotPositions();
    ASSERT_EQ(2u, dots.size());
    // Positions come back in pixels and in the order added: 0.1 * 1024 = 102.4 and 0.9 * 768 =
    // 691.2.
    EXPECT_FLOAT_EQ(102.4f, dots[1].x);
    EXPECT_FLOAT_EQ(691.2f, dots[1].y);
    // Some grey text in the upper band.
    bool grey = false;
    // The scan covers the text's own rectangle: 0.125 to 0.375 of 768 is 96 to 288, and 0.125 to
    // 0.875 of 1024 is 128 to 896. One exact match ends both loops.
    for (int y = 96; y < 288 && !grey; y += 2)
        for (int x = 128; x < 896 && !grey; x += 2)
            grey = yoreltest::ScreenPixel(x, y) == 0x808080u;
    EXPECT_TRUE(grey);
    yoreltest::SaveScreen("calibration_window_dots.png", 0, 0, 1024, 768);
}

TEST_F(CalibrationWindow, WithoutTheLightsTextTheLowerBandHoldsOnlyTheEscapeText)
{
    // The lookup returns each key as its own text, so the expected strings show which keys were
    // joined and in what order.
    const auto texts = [](bool lights) {
        return YIPCalibrationWindow::StandardTexts([lights](const wchar_t* key) -> std::wstring {
            if (std::wstring(key) == L"STR_CALIBRATION_LIGHTS")
                return lights ? L"Lights" : L"";
            return key;
        });
    };
    const auto plain = texts(false), lit = texts(true);
    ASSERT_EQ(2u, plain.size());
    EXPECT_EQ(L"STR_CALIBRATION_TEXT\nSTR_CALIBRATION_WAIT", plain[0].text);
    // An empty lights text must leave no blank line before the escape text.
    EXPECT_EQ(L"STR_CALIBRATION_ESCAPE", plain[1].text);
    EXPECT_EQ(L"Lights\nSTR_CALIBRATION_ESCAPE", lit[1].text);
    EXPECT_FLOAT_EQ(0.625f, plain[1].top);
    EXPECT_EQ(0xFF808080u, plain[1].colour);
    EXPECT_EQ(18u, plain[0].style[2]);
}

TEST_F(CalibrationWindow, EscapeCallsTheCancelCallbackOtherKeysDoNot)
{
    m_window = YIPCalibrationWindow::Create(
        0, 0xFFFFFFFF, [this](YIPCalibrationWindow*) { ++m_cancelled; }, m_host);
    ASSERT_NE(m_window, nullptr);
    Show();
    // The exit status is checked so that a failed xdotool call is not mistaken for a key the
    // window ignored.
    ASSERT_EQ(std::system("xdotool key a Return"), 0);
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(0, m_cancelled.load());
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    EXPECT_TRUE(yoreltest::PumpUntil([this] { return m_cancelled.load() == 1; }));
}
