/*
 * Keeps a docked tab strip in which each tab pairs a button with a page window, and shows one page
 * at a time. The constructor makes the dock window and the strip that fills it, then registers one
 * listener on both, so size, draw and command events from either arrive here. Inserting a tab
 * gives its button the tab's id, and a click comes back as a command with that id and leads to
 * SelectTab. The tab vector and the current index are shared by all of this, so whatever shifts
 * the vector also corrects the index.
 */
#include "YSATabViewWindow.h"

#include <algorithm>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Fills both the strip and the square behind each icon, so the button pictures merge with the
// strip around them.
constexpr YGSCOLOR kTabBackground = 0xFF3573D7;
constexpr YGSCOLOR kTabFrame = 0xFF000080;
// Side of a tab button. The 32 by 32 pictures, their centre at 16 and the icon size limit in
// InsertTab rest on the same number and must change with it.
constexpr float kTabButton = 32.0f;

// The image's own copy, or the image itself when it makes none.
YDKPtr<YGSBitmapImage> CopyOf(YGSBitmapImage* image)
{
    YDKPtr<YOSObject> copy;
    YDKPtr<YGSBitmapImage> bitmap;
    if (image != nullptr && image->Clone(&copy) && !copy.IsNull() &&
        copy->QueryInterface(IID_YGSBitmapImage, bitmap.Receive()) && !bitmap.IsNull())
        return bitmap;
    return YDKPtr<YGSBitmapImage>(image);
}
} // namespace

// Each early return leaves the object without its dock window or strip; InsertTab and _Layout
// therefore test IsValid before using them.
YSATabViewWindow::YSATabViewWindow(YOMDocumentManager* manager, const wchar_t* title, uint32_t style, float width,
                                   float height, uint32_t location, uint32_t allowed, YWSWindow* parent)
    : m_pManager(manager), m_title(title != nullptr ? title : L"")
{
    if (g_oWindowFactory.IsNull() || parent == nullptr)
        return;
    if (!g_oWindowFactory->CreateDockWindow(m_title.c_str(), style, 0, 0, width, height, location, allowed, parent,
                                            &m_pWindow))
        return;
    g_oWindowFactory->CreateWindow(L"TAB_VIEW_WINDOW", 0, 0, width, height, 0, 0, parent, &m_oStrip);
    if (m_oStrip.IsNull())
        return;
    m_pWindow->SetClient(m_oStrip);
    if (m_pListener != nullptr)
    {
        m_pWindow->AddCallback(m_pListener);
        m_oStrip->AddCallback(m_pListener);
    }
}

YSATabViewWindow::~YSATabViewWindow()
{
    // Tabs go first, while their buttons and the manager can still be reached. The listener is
    // then taken off both windows before they are released, so neither keeps a pointer to it. The
    // dock window is a plain pointer, hence the explicit Release.
    RemoveAllTabs();
    if (m_pListener != nullptr)
    {
        if (!m_oStrip.IsNull())
            m_oStrip->RemoveCallback(m_pListener, 1);
        if (m_pWindow != nullptr)
            m_pWindow->RemoveCallback(m_pListener, 1);
    }
    m_oStrip.Release();
    if (m_pWindow != nullptr)
        m_pWindow->Release();
    m_pWindow = nullptr;
}

void YSATabViewWindow::AddTab(YOMView* view, YWSWindow* window, const wchar_t* name, YGSBitmapImage* icon, uint16_t id)
{
    // Stricter than InsertTab, which accepts a missing window or name and takes the window from
    // the view.
    if (window == nullptr || name == nullptr || icon == nullptr || id == 0)
        return;
    InsertTab(GetTabCount(), view, window, name, icon, id);
}

void YSATabViewWindow::InsertTab(uint16_t index, YOMView* view, YWSWindow* window, const wchar_t* name,
                                 YGSBitmapImage* icon, uint16_t id)
{
    // An index equal to the tab count is allowed and appends.
    if (!IsValid() || index > m_tabs.size() || icon == nullptr || icon->GetWidth() > 32 || icon->GetHeight() > 32)
        return;
    Tab tab;
    tab.id = id;
    g_oWindowFactory->CreateButtonWindow(L"WINDOW_NOTEBOOK_TAB_BUTTON", 0, 0, kTabButton, kTabButton, 4098, 0,
                                         m_oStrip, id, L"", &tab.button);
    tab.image = CopyOf(icon);
    if (view != nullptr)
    {
        // The extra reference is the one the tab holds through Attach; the caller keeps its own.
        view->Retain();
        tab.view.Attach(view);
        if (m_pManager != nullptr)
            m_pManager->AddView(view);
        if (window == nullptr)
            view->GetWindow(&tab.window);
    }
    if (window != nullptr)
    {
        window->Retain();
        tab.window.Attach(window);
    }
    tab.name = name != nullptr ? name : L"";
    if (!tab.button.IsNull())
    {
        tab.button->SetCheck(0);
        _SetTabImage(tab, icon);
    }
    // A new page stays hidden, even the first one: inserting never selects, so the caller has to
    // call SelectTab.
    if (!tab.window.IsNull())
        tab.window->Show(0);
    // The current tab keeps its index: a tab inserted before it moves it.
    if (m_nCurrent != YSA_NO_TAB && index <= m_nCurrent)
        ++m_nCurrent;
    m_tabs.insert(m_tabs.begin() + index, std::move(tab));
    _Layout();
}

// Returns true only when the current tab really changes. Choosing the current one again just moves
// the focus to the dock window, and an index out of range changes nothing.
bool YSATabViewWindow::SelectTab(uint16_t index)
{
    if (index == m_nCurrent)
    {
        if (m_pWindow != nullptr)
            m_pWindow->SetFocus();
        return false;
    }
    if (index >= m_tabs.size())
        return false;
    // With no current tab, YSA_NO_TAB fails this test and there is nothing to hide.
    if (m_nCurrent < m_tabs.size())
    {
        Tab& old = m_tabs[m_nCurrent];
        if (!old.button.IsNull())
            old.button->SetCheck(0);
        if (!old.window.IsNull())
            old.window->Show(0);
    }
    m_nCurrent = index;
    Tab& tab = m_tabs[index];
    if (!tab.button.IsNull())
        tab.button->SetCheck(1);
    if (!tab.window.IsNull())
        tab.window->Show(1);
    if (m_pWindow != nullptr)
    {
        m_pWindow->SetText(tab.name.c_str());
        m_pWindow->SetFocus();
    }
    // The strip paints the current tab's name itself, so it has to be redrawn after a change.
    if (!m_oStrip.IsNull())
        m_oStrip->Invalidate(1, nullptr);
    return true;
}

// Composes two button pictures, one plain and one with the foreground laid over it. Their graphics
// objects are kept in the tab, as the pictures handed to the button come from them.
void YSATabViewWindow::_SetTabImage(Tab& tab, YGSBitmapImage* icon)
{
    YDKPtr<YGSBitmapImage> foreground;
    YDKGetImage(L"IMAGE_TAB_FOREGROUND", &foreground);
    // The drawn picture, or the icon itself when no graphics can be made.
    const auto draw = [&](YDKPtr<YGSGraphics>& graphics, bool overlaid) -> YGSBitmapImage* {
        graphics.Release();
        if (g_oGraphicsFactory.IsNull() || !g_oGraphicsFactory->CreateBitmapImage(32, 32, &graphics) ||
            graphics.IsNull())
            return icon;
        graphics->FillRectangle(0, 0, kTabButton, kTabButton, kTabBackground);
        // Centres the icon: one 16 wide starts at 16 - 8 = 8, one 32 wide at 0.
        graphics->DrawImage(icon, 16 - static_cast<float>(icon->GetWidth()) * 0.5f,
                            16 - static_cast<float>(icon->GetHeight()) * 0.5f);
        if (overlaid && !foreground.IsNull())
            graphics->DrawImage(foreground, 0, 0);
        YGSBitmapImage* drawn = nullptr;
        return graphics->GetImage(&drawn) && drawn != nullptr ? drawn : icon;
    };
    YGSBitmapImage* plain = draw(tab.plainArt, false);
    YGSBitmapImage* checked = draw(tab.checkedArt, true);
    tab.button->SetImages(plain, plain, checked, plain);
}

uint16_t YSATabViewWindow::FindTab(uint16_t id) const
{
    for (size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].id == id)
            return static_cast<uint16_t>(i);
    return YSA_NO_TAB;
}

uint16_t YSATabViewWindow::GetTabId(uint16_t index) const
{
    return index < m_tabs.size() ? m_tabs[index].id : YSA_NO_TAB;
}

// The pointer leads into the vector, so it holds only until a tab is inserted or removed.
const YSATabViewWindow::Tab* YSATabViewWindow::_FindTab(uint16_t id) const
{
    const uint16_t index = FindTab(id);
    return index != YSA_NO_TAB ? &m_tabs[index] : nullptr;
}

YWSWindow* YSATabViewWindow::GetTabButton(uint16_t id) const
{
    const Tab* tab = _FindTab(id);
    return tab != nullptr ? tab->button.Get() : nullptr;
}

// Hands out a clone of the picture stored at insertion, not the composed button art.
bool YSATabViewWindow::GetTabImage(uint16_t id, YGSBitmapImage** out) const
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    const Tab* tab = _FindTab(id);
    YDKPtr<YOSObject> copy;
    return tab != nullptr && !tab->image.IsNull() && tab->image->Clone(&copy) && !copy.IsNull() &&
           copy->QueryInterface(IID_YGSBitmapImage, reinterpret_cast<void**>(out)) && *out != nullptr;
}

void YSATabViewWindow::SetTabImage(uint16_t id, YGSBitmapImage* icon)
{
    const uint16_t index = FindTab(id);
    if (index == YSA_NO_TAB || icon == nullptr || m_tabs[index].button.IsNull())
        return;
    _SetTabImage(m_tabs[index], icon);
}

// False means either no such tab or button, or a state of zero; the two are not told apart.
bool YSATabViewWindow::GetTabButtonState(uint16_t id, uint32_t* value) const
{
    if (value == nullptr)
        return false;
    const Tab* tab = _FindTab(id);
    *value = tab != nullptr && !tab->button.IsNull() ? tab->button->GetState() : 0;
    return *value != 0;
}

void YSATabViewWindow::SetTabButtonState(uint16_t id, uint32_t value)
{
    const Tab* tab = _FindTab(id);
    if (tab != nullptr && !tab->button.IsNull())
        tab->button->SetState(value);
}

// Undoes what insertion set up but leaves the entry in the vector for the caller to erase. The
// page window is only hidden, not destroyed, since it came from outside.
void YSATabViewWindow::_DropTab(Tab& tab)
{
    if (!tab.view.IsNull() && m_pManager != nullptr)
        m_pManager->RemoveView(tab.view);
    if (!tab.button.IsNull())
        tab.button->Destroy();
    if (!tab.window.IsNull())
        tab.window->Show(0);
}

void YSATabViewWindow::RemoveTab(uint16_t id)
{
    const uint16_t index = FindTab(id);
    if (index == YSA_NO_TAB)
        return;
    _DropTab(m_tabs[index]);
    m_tabs.erase(m_tabs.begin() + index);
    if (m_nCurrent == index)
    {
        // The tab that took its place becomes current, else the one before.
        m_nCurrent = YSA_NO_TAB;
        // The index was cleared first because SelectTab would otherwise take an equal index for
        // the current tab and leave the new page hidden. Of three tabs, removing current tab 1
        // selects the old tab 2, now at 1; removing current tab 2 selects tab 1.
        if (!m_tabs.empty())
            SelectTab(index < m_tabs.size() ? index : static_cast<uint16_t>(m_tabs.size() - 1));
    }
    else if (m_nCurrent != YSA_NO_TAB && index < m_nCurrent)
        --m_nCurrent;
    // Closes the gap by moving the later buttons one place left.
    _Layout();
}

void YSATabViewWindow::RemoveAllTabs()
{
    for (Tab& tab : m_tabs)
        _DropTab(tab);
    m_tabs.clear();
    m_nCurrent = YSA_NO_TAB;
}

void YSATabViewWindow::_Layout()
{
    if (!IsValid())
        return;
    float w = 0, h = 0, dockW = 0, dockH = 0;
    m_oStrip->GetClientSize(&w, &h);
    m_pWindow->GetClientSize(&dockW, &dockH);
    for (size_t i = 0; i < m_tabs.size(); ++i)
    {
        Tab& tab = m_tabs[i];
        // A strip of 200 by 300 gives a page of 194 by 244 at 3, 19. The lower bound of zero keeps
        // a very small strip from producing negative sizes.
        if (!tab.window.IsNull())
            tab.window->SetBounds(3, 19, std::max(0.0f, w - 6), std::max(0.0f, h - 56));
        if (!tab.button.IsNull())
            tab.button->SetBounds(kTabButton * static_cast<float>(i) + 2, dockH - 33, kTabButton, kTabButton);
    }
    m_oStrip->Invalidate(1, nullptr);
}

void YSATabViewWindow::OnWindowSize(YWSWindow*)
{
    _Layout();
}

void YSATabViewWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    // The dock window shares the listener, so its draw events are turned away here.
    if (window != m_oStrip.Get() || graphics == nullptr)
        return;
    float w = 0, h = 0;
    m_oStrip->GetClientSize(&w, &h);
    graphics->FillRectangle(0, 0, w, h, kTabBackground);
    // The frame encloses the page set in _Layout: the page ends at 3 + w - 6 = w - 3 and 19 + h -
    // 56 = h - 37. Change both together.
    graphics->DrawRectangle(2, 18, w - 3, h - 37, kTabFrame, 1.0f, 0, 0);
    const std::wstring& title = m_nCurrent < m_tabs.size() ? m_tabs[m_nCurrent].name : m_title;
    graphics->DrawText(title.c_str(), 2, 2, w - 3, 18, L"%DEFAULT_FONT%", 8, 0, 0,
                       YGS_TEXT_ALIGN_VCENTER | YGS_TEXT_ALIGN_CENTER, 0xFFFFFFFF);
}

void YSATabViewWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    SelectTabById(id);
}
