// Painting through the graphics plug-in's window kind: a kit window class
// draws in OnWindowDraw, and pixel probes of the screen show the drawing.
#include "WindowTestSupport.h"
#include "YDKWindow.h"
#include "ygs/YGSGraphics.h"

namespace
{
using yoreltest::PumpUntil;
using yoreltest::ScreenPixel;

// A window class as programs write them: it fills its client area, or one
// corner square, with its colour, and keeps every dirty rectangle.
class PaintWindow : public YDKWindow<YWSWindow>
{
public:
    PaintWindow(const wchar_t* name, float x, float y, float width, float height, YWSWindow* parent,
                uint32_t color)
        : m_color(color)
    {
        EXPECT_TRUE(
            g_oWindowFactory->CreateWindow(name, x, y, width, height, 0x14000, 0, parent, &m_pWindow));
        if (m_pWindow != nullptr)
            m_pWindow->AddCallback(m_pListener);
    }
    ~PaintWindow() override
    {
        if (m_pWindow == nullptr)
            return;
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
    }
    YWSWindow* Window() const { return m_pWindow; }

    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override
    {
        EXPECT_EQ(sender, m_pWindow);
        ASSERT_NE(graphics, nullptr);
        const float size = corner > 0 ? corner : static_cast<float>(graphics->GetWidth());
        graphics->FillRectangle(0, 0, size, corner > 0 ? corner : static_cast<float>(graphics->GetHeight()), m_color);
        dirty.push_back(YOSRECT{float(left), float(top), float(right), float(bottom)});
        ++draws;
    }

    uint32_t m_color;
    float corner = 0;
    int draws = 0;
    std::vector<YOSRECT> dirty;
};

bool SameRect(const YOSRECT& a, const YOSRECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(WindowPaint, ExposeInvalidateAndChildPaintDrawWhereTheyShould)
{
    PaintWindow top(L"Paint", 200, 150, 200, 150, nullptr, 0xFF336699);
    PaintWindow child(L"WINDOW_PREVIEW", 100, 50, 40, 30, top.Window(), 0xFFCC3300);
    child.corner = 10;
    ASSERT_TRUE(top.Window()->Show(1));
    ASSERT_TRUE(PumpUntil([&] { return top.draws > 0 && child.draws > 0; }));
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(210, 160) == 0x336699; }));
    EXPECT_TRUE(SameRect(top.dirty.front(), YOSRECT{0, 0, 200, 150}));
    EXPECT_TRUE(SameRect(child.dirty.front(), YOSRECT{0, 0, 40, 30}));

    // The child paints in its own coordinates: its corner square is at its
    // own origin; the rest of it keeps the background; the parent's own
    // corner is the parent's colour.
    EXPECT_EQ(ScreenPixel(200 + 100 + 5, 150 + 50 + 5), 0xCC3300u);
    EXPECT_NE(ScreenPixel(200 + 100 + 20, 150 + 50 + 20), 0xCC3300u);
    EXPECT_NE(ScreenPixel(200 + 100 + 20, 150 + 50 + 20), 0x336699u);
    EXPECT_EQ(ScreenPixel(200 + 5, 150 + 5), 0x336699u);
    yoreltest::SaveScreen("window_paint.png", 200, 150, 200, 150);

    // Invalidating a rectangle repaints it alone.
    const int before = top.draws;
    top.m_color = 0xFF10A040;
    const YOSRECT area{10, 10, 30, 30};
    ASSERT_TRUE(top.Window()->Invalidate(1, &area));
    ASSERT_TRUE(top.Window()->Update());
    EXPECT_EQ(top.draws, before + 1) << "Update delivers the paint at once";
    EXPECT_TRUE(SameRect(top.dirty.back(), area));
    EXPECT_EQ(ScreenPixel(200 + 15, 150 + 15), 0x10A040u);
    EXPECT_EQ(ScreenPixel(200 + 29, 150 + 29), 0x10A040u);
    EXPECT_EQ(ScreenPixel(200 + 31, 150 + 31), 0x336699u);
    EXPECT_EQ(ScreenPixel(200 + 60, 150 + 100), 0x336699u);

    // The whole client, through the alias.
    ASSERT_TRUE(top.Window()->Redraw(2, nullptr));

    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(200 + 60, 150 + 100) == 0x10A040; }));
    EXPECT_TRUE(SameRect(top.dirty.back(), YOSRECT{0, 0, 200, 150}));
    EXPECT_EQ(yoreltest::Process().gtkWarnings, 0);
}
} // namespace
