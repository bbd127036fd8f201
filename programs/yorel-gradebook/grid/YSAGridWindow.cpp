#include "YSAGridWindow.h"

#include <cmath>

#include "YDKFacilities.h"
#include "YDKServices.h"

namespace
{
constexpr uint32_t GRID_STYLE_BIT = 0x8000;
// When the module has no string for the dialog font.
constexpr wchar_t FALLBACK_FONT[] = L"Sans";

float MeasureRowHeight(const wchar_t* font)
{
    YDKPtr<YGSGraphics> surface;
    float width = 0, height = 0;
    if (!g_oGraphicsFactory.IsNull() && g_oGraphicsFactory->CreateBitmapImage(1, 1, &surface))
        surface->MeasureText(L"XXX", font, 10, 0, 0, &width, &height);
    return std::ceil(height + 10);
}
} // namespace

YSAGridWindow::YSAGridWindow(YWSWindow* parent, uint32_t style, float width, float height,
                             YSAGridCallback* callback)
{
    const wchar_t* font = YDKGetModuleString(L"STR_FONT_SHELL_DLG");
    m_font = font != nullptr && *font != 0 ? font : FALLBACK_FONT;
    if (g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"", 0, 0, width, height, style | GRID_STYLE_BIT, 0, parent, &m_pWindow))
        return;
    m_images.Load();
    YSAGridHost* host = this;
    m_pModel = std::make_unique<YSAGridModel>(host, callback, m_pWindow, MeasureRowHeight(m_font.c_str()));
    ImagesChanged();
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
}

YSAGridWindow::~YSAGridWindow()
{
    if (m_pWindow == nullptr)
        return;
    if (m_pListener != nullptr)
        m_pWindow->RemoveCallback(m_pListener, 1);
    m_pModel.reset();
    m_pWindow->Destroy();
    m_pWindow->Release();
    m_pWindow = nullptr;
}

void YSAGridWindow::ImagesChanged()
{
    if (m_pModel == nullptr)
        return;
    YGSBitmapImage* glyph = m_images.ascending.Get();
    m_pModel->SetSortGlyphWidth(glyph != nullptr ? static_cast<float>(glyph->GetWidth()) : 0);
    Invalidate();
}

void YSAGridWindow::OnWindowSize(YWSWindow* window)
{
    if (window == m_pWindow && m_pModel != nullptr)
        m_pModel->UpdateLayout();
}

void YSAGridWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (window != m_pWindow || m_pModel == nullptr || graphics == nullptr)
        return;
    GetClientSize(&m_state.width, &m_state.height);
    m_state.horizontal = m_pModel->GetHorizontalScrollPos();
    m_state.vertical = m_pModel->GetVerticalScrollPos();
    YSAGridPainter(*m_pModel, m_images, m_state, m_font.c_str()).Paint(graphics);
}

void YSAGridWindow::GetClientSize(float* width, float* height)
{
    *width = 0;
    *height = 0;
    if (m_pWindow != nullptr)
        m_pWindow->GetClientSize(width, height);
}

// The bars of the window system own their range (the content size of a
// scroll window); the grid shows, moves and steps them.
void YSAGridWindow::ShowScrollBar(ScrollBar, bool) {}

void YSAGridWindow::SetScrollBar(ScrollBar bar, int32_t, int32_t, int32_t, int32_t line, int32_t position)
{
    YDKPtr<YWSScrollBar> scrollBar;
    if (m_pWindow == nullptr || !m_pWindow->GetScrollBar(bar, &scrollBar))
        return;
    scrollBar->SetStep(static_cast<float>(line));
    scrollBar->SetPosition(static_cast<float>(position));
}

int32_t YSAGridWindow::GetScrollPosition(ScrollBar bar)
{
    YDKPtr<YWSScrollBar> scrollBar;
    if (m_pWindow == nullptr || !m_pWindow->GetScrollBar(bar, &scrollBar) || !scrollBar->IsVisible())
        return 0;
    return static_cast<int32_t>(scrollBar->GetPosition());
}

void YSAGridWindow::SetScrollPosition(ScrollBar bar, int32_t position)
{
    YDKPtr<YWSScrollBar> scrollBar;
    if (m_pWindow == nullptr || !m_pWindow->GetScrollBar(bar, &scrollBar) || !scrollBar->IsVisible())
        return;
    scrollBar->SetPosition(static_cast<float>(position));
    Invalidate();
}

void YSAGridWindow::Invalidate()
{
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
}
