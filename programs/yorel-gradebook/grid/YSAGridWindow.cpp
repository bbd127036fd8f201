/*
 * Builds the grid's child window, model and cell editor, and then acts as the model's host: the
 * model reads the client size and drives the scroll bars and redraws through it. The window comes
 * first, since the model and the editor are both built on it. On a paint event the interaction
 * state is refreshed and handed, with the model and pictures, to a painter made for that one call.
 */
#include "YSAGridWindow.h"

#include <algorithm>
#include <cmath>

#include "YDKFacilities.h"
#include "YDKServices.h"

namespace
{
constexpr uint32_t GRID_STYLE_BIT = 0x8000;
// When the module has no string for the dialog font.
constexpr wchar_t FALLBACK_FONT[] = L"Sans";

// Measures a sample text on a throwaway 1x1 bitmap and rounds its height plus 10 up: 15.2 gives
// 26. Without a surface the height stays 0 and rows are 10 high.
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
    // The grid scrolls by painting shifted, so its bars are its own.
    const uint32_t gridStyle = style | GRID_STYLE_BIT | YWS_SCROLL_BAR_HORIZONTAL | YWS_SCROLL_BAR_VERTICAL;
    // Returning here leaves the model null, so IsValid answers false and GetGrid must not be
    // called.
    if (g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"", 0, 0, width, height, gridStyle, 0, parent, &m_pWindow))
        return;
    m_images.Load();
    // The host base is private, so the conversion has to happen in a member; make_unique could not
    // do it from a plain this.
    YSAGridHost* host = this;
    m_pModel = std::make_unique<YSAGridModel>(host, callback, m_pWindow, MeasureRowHeight(m_font.c_str()));
    ImagesChanged();
    // One editor for every edit; its controls tell the grid of their keys,
    // focus and hiding.
    m_pEditor = new YSACellEditWindow(m_pWindow, L"LAYOUT_GRADEBOOK_CELL_EDIT", 4096, 20, m_pModel->GetRowHeight());
    if (m_pEditor->IsValid())
    {
        m_pEditor->GetEditBox(&m_editBox);
        m_pEditor->GetDropDown(&m_dropDown);
    }
    // One listener serves the grid's window and both controls, so handlers must compare the window
    // they are given.
    if (m_pListener != nullptr)
    {
        m_pWindow->AddCallback(m_pListener);
        for (YWSWindow* control : {m_editBox.Get(), m_dropDown.Get()})
            if (control != nullptr)
                control->AddCallback(m_pListener);
    }
}

// Callbacks go first, so that the teardown below is not reported to a half-destroyed grid. The
// model was given the window pointer and is therefore dropped before the window.
YSAGridWindow::~YSAGridWindow()
{
    if (m_pWindow == nullptr)
        return;
    if (m_pListener != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        for (YWSWindow* control : {m_editBox.Get(), m_dropDown.Get()})
            if (control != nullptr)
                control->RemoveCallback(m_pListener, 1);
    }
    m_editBox = nullptr;
    m_dropDown = nullptr;
    if (m_pEditor != nullptr)
        m_pEditor->Release();
    m_pEditor = nullptr;
    m_pModel.reset();
    m_pWindow->Destroy();
    m_pWindow->Release();
    m_pWindow = nullptr;
}

int32_t YSAGridWindow::Retain()
{
    return ++m_nRefCount;
}

int32_t YSAGridWindow::Release()
{
    // Kept in a local because no member may be read after the delete.
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YSAGridWindow::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YSAGridWindow))
        return 0;
    // This reference belongs to the caller. The pointer is stored as YSAGridWindow*, so it must be
    // read back as that type and not as a base.
    Retain();
    *out = this;
    return 1;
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
    _RefreshState();
    YSAGridPainter(*m_pModel, m_images, m_state, m_font.c_str()).Paint(graphics);
}

void YSAGridWindow::GetClientSize(float* width, float* height)
{
    *width = 0;
    *height = 0;
    if (m_pWindow != nullptr)
        m_pWindow->GetClientSize(width, height);
}

// Answers an empty pointer on every failure. Setup passes false so that a hidden bar can still be
// configured and shown; reading or moving a position passes true.
YDKPtr<YWSScrollBar> YSAGridWindow::_Bar(ScrollBar bar, bool visibleOnly)
{
    YDKPtr<YWSScrollBar> scrollBar;
    if (m_pWindow == nullptr || !m_pWindow->GetScrollBar(bar, &scrollBar) ||
        (visibleOnly && !scrollBar->IsVisible()))
        return {};
    return scrollBar;
}

void YSAGridWindow::ShowScrollBar(ScrollBar bar, bool show)
{
    if (YDKPtr<YWSScrollBar> scrollBar = _Bar(bar, false); !scrollBar.IsNull())
        scrollBar->Show(show ? 1 : 0);
}

void YSAGridWindow::SetScrollBar(ScrollBar bar, int32_t minimum, int32_t maximum, int32_t page, int32_t line,
                                 int32_t position)
{
    YDKPtr<YWSScrollBar> scrollBar = _Bar(bar, false);
    if (scrollBar.IsNull())
        return;
    // Range and page come before the position, which is then set against the new limits.
    scrollBar->SetRange(static_cast<float>(minimum), static_cast<float>(maximum));
    scrollBar->SetPageSize(static_cast<float>(std::max(0, page)));
    // A grid of one-pixel rows has no step; the bar keeps its own.
    if (line > 0)
        scrollBar->SetStep(static_cast<float>(line));
    scrollBar->SetPosition(static_cast<float>(position));
}

int32_t YSAGridWindow::GetScrollPosition(ScrollBar bar)
{
    YDKPtr<YWSScrollBar> scrollBar = _Bar(bar, true);
    // A hidden bar counts as position 0; otherwise the fraction is cut, 37.8 giving 37.
    return scrollBar.IsNull() ? 0 : static_cast<int32_t>(scrollBar->GetPosition());
}

void YSAGridWindow::SetScrollPosition(ScrollBar bar, int32_t position)
{
    YDKPtr<YWSScrollBar> scrollBar = _Bar(bar, true);
    if (scrollBar.IsNull())
        return;
    scrollBar->SetPosition(static_cast<float>(position));
    Invalidate();
}

void YSAGridWindow::Invalidate()
{
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
}
