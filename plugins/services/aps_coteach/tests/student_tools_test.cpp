// The student tool palette of a student view in this process on the test's
// X server: the tools' settings and the style the view gets, widths and
// colours pressed, what the tablet reports, the layout and the pen on the
// palette's buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "CoteachTestSupport.h"
#include "YOMCodes.h"
#include "YSATintImage.h"
#include "yom/YOMInteraction.h"

using namespace coteachtest;

namespace
{
::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", Services()));
::testing::Environment* const g_archiveEnvironment = ::testing::AddGlobalTestEnvironment(new ArchiveEnvironment());

uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

YOSPOINT Centre(YSAStudentToolsWindow* tools, uint32_t id)
{
    YOSRECT r{};
    EXPECT_TRUE(tools->GetButtonRect(id, &r)) << id;
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The most opaque pixel of an image, as 0xAARRGGBB.
uint32_t OpaquePixel(YGSBitmapImage* image)
{
    std::vector<uint8_t> bgra(static_cast<size_t>(image->GetWidth()) * image->GetHeight() * 4);
    if (bgra.empty() || !image->GetPixelData(bgra.data()))
        return 0;
    size_t best = 0;
    for (size_t i = 0; i < bgra.size(); i += 4)
        if (bgra[i + 3] > bgra[best + 3])
            best = i;
    return (uint32_t(bgra[best + 3]) << 24) | (uint32_t(bgra[best + 2]) << 16) | (uint32_t(bgra[best + 1]) << 8) |
           bgra[best];
}

class StudentToolsTest : public StudentWindowTest
{
protected:
    // A student view of a 300 x 400 page area, so the palette is 300 x 400.
    void OpenPalette()
    {
        m_pad = Fake(L"Pad 01", 0x201);
        m_window = Open(m_pad, Lesson(), 300, 400);
        m_tools = m_window->GetToolsWindow();
        ASSERT_NE(m_tools, nullptr);
    }
    YDKPtr<ybstest::FakeTabletDevice> m_pad;
    YSAStudentWindow* m_window = nullptr;
    YSAStudentToolsWindow* m_tools = nullptr;
};
} // namespace

// The style the view gets for each tool, widths and colours pressed, and
// the frame of the width button.
TEST_F(StudentToolsTest, ToolsWidthsAndColours)
{
    OpenPalette();
    // The view starts on the selection: no style.
    EXPECT_EQ(m_window->GetPenStyle(), nullptr);
    EXPECT_EQ(m_window->GetPenToolCode(), YOM_TOOL_SELECTION);
    EXPECT_EQ(m_tools->GetCurrentWidthButton(), 0u);
    EXPECT_EQ(m_tools->HitTestButton(Centre(m_tools, 6).x, Centre(m_tools, 6).y), 0u) << "widths on the selection";

    const struct
    {
        uint32_t tool;
        uint32_t code;
        float width;
        uint32_t colour;
        uint32_t opacity;
        uint32_t frame;
    } tools[] = {
        {YSA_STUDENT_TOOL_PEN, YOM_TOOL_PEN, 5, 0xFF000000, 255, 5},
        {YSA_STUDENT_TOOL_HIGHLIGHTER, YOM_TOOL_HIGHLIGHTER, 20, 0xFFFFFF00, 127, 7},
        {YSA_STUDENT_TOOL_ERASER, YOM_TOOL_ERASER, 50, 0xFFFFFFFF, 255, 7},
    };
    for (const auto& t : tools)
    {
        m_tools->SelectTool(t.tool);
        YOMToolObject* style = m_window->GetPenStyle();
        ASSERT_NE(style, nullptr) << t.tool;
        EXPECT_FLOAT_EQ(style->GetLineWidth(), t.width) << t.tool;
        EXPECT_EQ(style->GetLineColor(), t.colour) << t.tool;
        EXPECT_EQ(style->GetTransparency(), t.opacity) << t.tool;
        EXPECT_EQ(m_window->GetPenToolCode(), t.code) << t.tool;
        EXPECT_EQ(m_tools->GetCurrentWidthButton(), t.frame) << t.tool;
    }

    // The eraser's widest button stores 200 and rubs out twice that; its
    // colours are not there.
    EXPECT_EQ(m_tools->HitTestButton(Centre(m_tools, 8).x, Centre(m_tools, 8).y), 8u);
    YOM_INPUT_PEN_INFO info{};
    ASSERT_TRUE(m_tools->GetToolSettings(YSA_STUDENT_TOOL_ERASER, &info));
    EXPECT_FLOAT_EQ(info.lineWidth, 200);
    EXPECT_FLOAT_EQ(m_window->GetPenStyle()->GetLineWidth(), 400);
    EXPECT_EQ(m_tools->GetCurrentWidthButton(), 8u);
    EXPECT_EQ(m_tools->HitTestButton(Centre(m_tools, 10).x, Centre(m_tools, 10).y), 0u);
    ASSERT_TRUE(m_tools->GetToolSettings(YSA_STUDENT_TOOL_ERASER, &info));
    EXPECT_EQ(info.lineColor, 0xFFFFFFFFu);

    // A colour pressed with the pen: stored, in the style, and in the
    // pen's icon once the images are brought up to date.
    m_tools->SelectTool(YSA_STUDENT_TOOL_PEN);
    const uint32_t blackIcon = OpaquePixel(m_tools->GetToolImage(YSA_STUDENT_TOOL_PEN));
    EXPECT_EQ(m_tools->HitTestButton(Centre(m_tools, 10).x, Centre(m_tools, 10).y), 10u);
    ASSERT_TRUE(m_tools->GetToolSettings(YSA_STUDENT_TOOL_PEN, &info));
    EXPECT_EQ(info.lineColor, 0xFFFF0000u);
    EXPECT_EQ(m_window->GetPenStyle()->GetLineColor(), 0xFFFF0000u);
    EXPECT_EQ(m_tools->GetCurrentColor(), 0xFFFF0000u);
    m_tools->UpdateToolImages();
    const uint32_t redIcon = OpaquePixel(m_tools->GetToolImage(YSA_STUDENT_TOOL_PEN));
    EXPECT_NE(redIcon, blackIcon);
    EXPECT_EQ(redIcon & 0xFFFFFF, 0xFF0000u);

    // A width the tablet reports is stored but moves no frame until the
    // tool is chosen again; a width off the table leaves the frame.
    EXPECT_EQ(m_tools->GetCurrentWidthButton(), 5u);
    m_tools->SetToolProperty(0, Bits(10));
    EXPECT_EQ(m_tools->GetCurrentWidthButton(), 5u);
    ASSERT_TRUE(m_tools->GetToolSettings(YSA_STUDENT_TOOL_PEN, &info));
    EXPECT_FLOAT_EQ(info.lineWidth, 10);
    m_tools->SelectTool(YSA_STUDENT_TOOL_HIGHLIGHTER);
    m_tools->SelectTool(YSA_STUDENT_TOOL_PEN);
    EXPECT_EQ(m_tools->GetCurrentWidthButton(), 6u);
    m_tools->SetToolProperty(0, Bits(12.5f));
    m_tools->SelectTool(YSA_STUDENT_TOOL_HIGHLIGHTER);
    EXPECT_EQ(m_tools->GetCurrentWidthButton(), 7u);
    m_tools->SelectTool(YSA_STUDENT_TOOL_PEN);
    EXPECT_EQ(m_tools->GetCurrentWidthButton(), 7u);
    // Widths that are no width are not taken.
    for (float bad : {0.0f, -3.0f, std::nanf(""), INFINITY})
    {
        m_tools->SetToolProperty(0, Bits(bad));
        ASSERT_TRUE(m_tools->GetToolSettings(YSA_STUDENT_TOOL_PEN, &info));
        EXPECT_FLOAT_EQ(info.lineWidth, 12.5f);
    }
    // Tools outside 1 to 4 change nothing.
    m_tools->SelectTool(0);
    m_tools->SelectTool(5);
    EXPECT_EQ(m_tools->GetCurrentTool(), YSA_STUDENT_TOOL_PEN);
}

// The tablet's tool settings (network tablets' pen event 4) reach the
// palette and the view's style, in order.
TEST_F(StudentToolsTest, ToolSettingsFromTheTablet)
{
    m_pad = Fake(L"Phone", 0x211, YTD_PRODUCT_MOBILE);
    m_window = Open(m_pad, Lesson(), 300, 400);
    m_tools = m_window->GetToolsWindow();
    ASSERT_TRUE(PostToolSettings(m_pad, 2, 8, 0xFF00FF00, 200)); // the highlighter
    ASSERT_TRUE(PostToolSettings(m_pad, 9, -1, 0xFF0000FF, 255)); // no such tool, no width
    ASSERT_TRUE(yoreltest::PumpUntil([&] {
        return m_window->GetPenStyle() != nullptr && m_window->GetPenStyle()->GetLineColor() == 0xFF0000FF;
    }));
    EXPECT_EQ(m_tools->GetCurrentTool(), YSA_STUDENT_TOOL_HIGHLIGHTER);
    EXPECT_EQ(m_window->GetPenToolCode(), YOM_TOOL_HIGHLIGHTER);
    YOM_INPUT_PEN_INFO info{};
    ASSERT_TRUE(m_tools->GetToolSettings(YSA_STUDENT_TOOL_HIGHLIGHTER, &info));
    EXPECT_FLOAT_EQ(info.lineWidth, 8);
    EXPECT_EQ(info.lineColor, 0xFF0000FFu);
    EXPECT_FLOAT_EQ(m_window->GetPenStyle()->GetLineWidth(), 8);
    EXPECT_EQ(m_window->GetPenStyle()->GetTransparency(), 255u);
    // A network tablet has no device transform and no palette of its own:
    // its pad commands choose tools, the palette button does nothing.
    EXPECT_FALSE(m_window->HasDeviceTransform());
    ASSERT_TRUE(PostPadButton(m_pad, YSA_PAD_COMMAND_PALETTE));
    ASSERT_TRUE(PostPadButton(m_pad, 3));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_tools->GetCurrentTool() == YSA_STUDENT_TOOL_ERASER; }));
    EXPECT_FALSE(m_tools->IsVisible());
}

// The layout of a 300 x 400 palette and the pen on its buttons: a colour,
// then OK, which closes it. A screenshot of the open palette is kept.
TEST_F(StudentToolsTest, LayoutAndThePenOnTheButtons)
{
    OpenPalette();
    YOSRECT r{};
    ASSERT_TRUE(m_tools->GetButtonRect(1, &r));
    EXPECT_FLOAT_EQ(r.left, 67.5f);
    EXPECT_FLOAT_EQ(r.top, 72.5f);
    EXPECT_FLOAT_EQ(r.right, 97.5f);
    EXPECT_FLOAT_EQ(r.bottom, 102.5f);
    ASSERT_TRUE(m_tools->GetButtonRect(8, &r));
    EXPECT_FLOAT_EQ(r.left, 202.5f);
    EXPECT_FLOAT_EQ(r.top, 117.5f);
    EXPECT_FLOAT_EQ(r.right, 232.5f);
    EXPECT_FLOAT_EQ(r.bottom, 147.5f);
    ASSERT_TRUE(m_tools->GetButtonRect(YSA_STUDENT_BUTTON_OK, &r));
    EXPECT_FLOAT_EQ(r.top, 297.5f);
    EXPECT_FLOAT_EQ(r.bottom - r.top, 24);
    EXPECT_FLOAT_EQ((r.left + r.right) / 2, 150);
    // Between two buttons nothing is hit.
    EXPECT_EQ(m_tools->HitTestButton(100, 80), 0u);

    ASSERT_TRUE(PostPadButton(m_pad, 1)); // the pen
    ASSERT_TRUE(PostPadButton(m_pad, YSA_PAD_COMMAND_PALETTE));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_tools->IsVisible() && !m_window->IsPageShown(); }));
    // Palette units to the pad's: 300 x 400 over 10000 x 7500.
    auto pad = [](const YOSPOINT& p) { return YOSPOINT{p.x * 10000 / 300, p.y * 7500 / 400}; };
    const YOSPOINT blue = pad(Centre(m_tools, 12));
    ASSERT_TRUE(PostPen(m_pad, YTD_PEN_DOWN, blue.x, blue.y));
    ASSERT_TRUE(PostPen(m_pad, YTD_PEN_UP, blue.x, blue.y, 0));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_tools->GetCurrentColor() == 0xFF0000FF; }));
    const YOSPOINT hover = pad(Centre(m_tools, 6));
    ASSERT_TRUE(PostPen(m_pad, YTD_PEN_MOVE, hover.x, hover.y, 0));
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    m_tools->GetWindow()->Update();
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    YOSPOINT origin = {0, 0};
    g_oWindowSystem->ClientToScreen(m_tools->GetWindow(), &origin);
    // The palette's own colour around the buttons.
    EXPECT_TRUE(yoreltest::PumpUntil([&] {
        return yoreltest::ScreenPixel(static_cast<int>(origin.x) + 10, static_cast<int>(origin.y) + 10) == 0xB6BFCEu;
    }));
    yoreltest::SaveScreen("coteach_student_palette.png", static_cast<int>(origin.x), static_cast<int>(origin.y), 300,
                          400);

    const YOSPOINT ok = pad(Centre(m_tools, YSA_STUDENT_BUTTON_OK));
    ASSERT_TRUE(PostPen(m_pad, YTD_PEN_DOWN, ok.x, ok.y));
    ASSERT_TRUE(PostPen(m_pad, YTD_PEN_UP, ok.x, ok.y, 0));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !m_tools->IsVisible() && m_window->IsPageShown(); }));
    EXPECT_EQ(Strokes(m_window), 0u) << "the pen on the palette drew on the page";
}

// The tint: every pixel the colour's, as opaque as the smaller alpha.
TEST(StudentTintImage, TakesTheColourAndTheSmallerAlpha)
{
    const uint8_t pixels[] = {10, 20, 30, 255, 40, 50, 60, 100, 0, 0, 0, 0};
    YDKPtr<YGSBitmapImage> mask;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(3, 1, pixels, &mask));
    YDKPtr<YGSBitmapImage> tinted = YSATintImage(mask, 0xC8112233);
    ASSERT_FALSE(tinted.IsNull());
    uint8_t out[12] = {};
    ASSERT_TRUE(tinted->GetPixelData(out));
    const uint8_t expected[] = {0x33, 0x22, 0x11, 0xC8, 0x33, 0x22, 0x11, 100, 0x33, 0x22, 0x11, 0};
    // A transparent pixel's colour is not kept.
    for (int i = 0; i < 12; ++i)
    {
        if (i % 4 != 3 && expected[i - i % 4 + 3] == 0)
            continue;
        EXPECT_EQ(out[i], expected[i]) << i;
    }
    EXPECT_TRUE(YSATintImage(nullptr, 0xFF000000).IsNull());
}
