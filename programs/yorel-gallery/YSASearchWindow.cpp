/*
 * Builds the bar's controls from a layout and turns each edit into a search by the global gallery
 * manager. Typing arrives through OnWindowTextChanged, while the cancel button goes through
 * ClearSearch; both end in _TextChanged, which runs the search and then sets the button's state.
 * The manager can call back into the bar during a search, so _TextChanged holds a reference
 * meanwhile. If the layout cannot be made, the window and control pointers stay null:
 * GetSearchText then answers an empty text and Enable does nothing.
 */
#include "YSASearchWindow.h"

#include <algorithm>

#include "ygs/YGSGraphics.h"

namespace
{
constexpr uint32_t kBarStyle = 0x1002;
// The window system's colour of dialog faces.
constexpr uint32_t kFaceColor = 13;
// The layout's margin around its row, and the bar's height when its
// controls tell none.
constexpr float kMargin = 1;
constexpr float kFallbackHeight = 30;
} // namespace

YSASearchWindow::YSASearchWindow(YWSWindow* parent)
{
    if (g_oWindowTable.IsNull() || parent == nullptr ||
        !g_oWindowTable->CreateLayoutWindow(L"GALLERY_SEARCH_WINDOW", 0, 0, 0, 0, kBarStyle, 0, parent, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gallery's search bar cannot be made");
        m_pWindow = nullptr;
        return;
    }
    m_pWindow->GetControl(L"GALLERY_SEARCH_STATIC_WINDOW", 1, &m_oLabel);
    m_pWindow->GetControl(L"GALLERY_SEARCH_EDIT_WINDOW", 1, &m_oEdit);
    m_pWindow->GetControl(L"GALLERY_SEARCH_BUTTON_WINDOW", 1, &m_oCancel);
    if (!m_oCancel.IsNull())
        m_oCancel->Enable(0);
    // As tall as its tallest control with its margins; the main window
    // gives the width.
    float height = 0;
    for (YWSWindow* control : {m_oLabel.Get(), m_oEdit.Get(), m_oCancel.Get()})
    {
        YOSSIZE ideal{0, 0};
        if (control != nullptr && control->GetIdealSize(&ideal))
            height = std::max(height, ideal.height);
    }
    // Controls 20, 24 and 22 high give 24 + 2 * 1 = 26.
    m_pWindow->SetSize(0, height > 0 ? height + 2 * kMargin : kFallbackHeight);
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
    m_pWindow->Show(1);
}

YSASearchWindow::~YSASearchWindow()
{
    YSAEndPaneWindow(m_pWindow, m_pListener);
    m_oCancel.Release();
    m_oEdit.Release();
    m_oLabel.Release();
}

// "cat  " has its last other character at index 2, so the first 3 are kept; blanks alone give an
// empty text.
std::wstring YSASearchWindow::TrimTrailingBlanks(const std::wstring& text)
{
    const size_t last = text.find_last_not_of(L' ');
    return last == std::wstring::npos ? std::wstring() : text.substr(0, last + 1);
}

std::wstring YSASearchWindow::GetSearchText() const
{
    YDKPtr<YOSString> text;
    if (m_oEdit.IsNull() || !m_oEdit->GetText(&text) || text.IsNull())
        return std::wstring();
    return std::wstring(text->GetBuffer(), text->GetLength());
}

// The test for an empty text also ends a loop: a search for nothing may show a folder, which
// clears the bar again.
void YSASearchWindow::ClearSearch()
{
    if (m_oEdit.IsNull() || GetSearchText().empty())
        return;
    // Setting the text reports no change: the change is handled here.
    m_oEdit->SetText(L"");
    _TextChanged();
}

void YSASearchWindow::Enable(bool enable)
{
    if (m_pWindow != nullptr)
        m_pWindow->Enable(enable ? 1 : 0);
}

void YSASearchWindow::OnWindowTextChanged(YWSWindow* sender)
{
    if (sender != nullptr && !m_oEdit.IsNull() && sender->GetId() == m_oEdit->GetId())
        _TextChanged();
}

void YSASearchWindow::_TextChanged()
{
    // Kept untrimmed for the button: blanks alone search for an empty text, yet still leave
    // something to cancel.
    const std::wstring text = GetSearchText();
    // The manager may show a folder, which clears this bar: the bar stays.
    Retain();
    if (g_pGalleryManager != nullptr)
        g_pGalleryManager->Search(TrimTrailingBlanks(text).c_str());
    if (!m_oCancel.IsNull())
        m_oCancel->Enable(text.empty() ? 0 : 1);
    Release();
}

// YWS_ID_NONE is turned away first, so a button without an id matches no command.
void YSASearchWindow::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (sender == nullptr || m_oCancel.IsNull() || id == YWS_ID_NONE || id != m_oCancel->GetId())
        return;
    ClearSearch();
}

void YSASearchWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    float width = 0, height = 0;
    if (sender != m_pWindow || graphics == nullptr || g_oWindowSystem.IsNull() ||
        !m_pWindow->GetClientSize(&width, &height))
        return;
    graphics->FillRectangle(0, 0, width, height, g_oWindowSystem->GetSystemColor(kFaceColor));
}
