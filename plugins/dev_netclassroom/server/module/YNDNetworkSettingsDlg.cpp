/*
 * Builds a settings page around the vote view's class connection window and handles the page's
 * events. The constructor works in steps (layout, host control, notice, hosted panel, page) and
 * returns at the first required one that fails, leaving m_bAdded false and the members made so far
 * for the destructor. One listener is registered on the page, host, panel and settings windows,
 * and OnEvent passes what arrives to the event manager before the base class. The destructor takes
 * the page and these registrations away before it lets the windows go.
 */
#include "YNDNetworkSettingsDlg.h"

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKSettingsPage.h"
#include "YNDGlobals.h"
#include "YTDNetworkDeviceManager.h"
#include "ygs/YGSGraphics.h"
#include "yvm/YVMVoteViewFactory.h"

namespace
{
const wchar_t kLayout[] = L"NetworkSettingsDialogTest";
const wchar_t kPicture[] = L"IMAGE_MOBILE";
const wchar_t kHost[] = L"WINDOW_CLASS_CONNECTION";
const wchar_t kNotice[] = L"TEXT_SERVICE_NOTICE";
const wchar_t kHelpTopic[] = L"Customizing/Mobile Settings.htm";
constexpr uint16_t kHelpCommand = 4;
constexpr uint32_t kPageColour = 13;
} // namespace

YNDNetworkSettingsDlg::YNDNetworkSettingsDlg()
{
    YNDGlobals& g = YNDGlobal();
    // The module said so once at its load; every start would repeat it.
    if (g.voteView.IsNull())
        return;
    if (g_oWindowSystem.IsNull() || g_oWindowTable.IsNull() || m_pListener == nullptr ||
        !g_oWindowSystem->GetSettingsWindow(&m_settingsWindow) || m_settingsWindow.IsNull())
        return;
    if (!g_oWindowTable->CreateLayoutPanel(kLayout, m_settingsWindow, 0, 0, 0, 0, &m_pWindow) || m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls cannot be made: no Mobile devices page", kLayout);
        return;
    }
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    m_pWindow->AddCallback(m_pListener);
    if (!m_pWindow->GetControl(kHost, 1, &m_host) || m_host.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls has no %ls: no Mobile devices page", kLayout, kHost);
        return;
    }
    // The host needs a registration of its own, because OnWindowDraw paints it as well as the page
    // and the panel.
    m_host->AddCallback(m_pListener);
    // Made before the page: a service may wait for its port already.
    if (m_pWindow->GetControl(kNotice, 1, &m_notice) && !m_notice.IsNull() && g.manager != nullptr)
        ShowServiceNotice(g.manager->GetServiceNotice());
    if (!g.voteView->CreateClassConnectionWindow(0, 1, m_host, &m_panel) || m_panel.IsNull() ||
        !m_panel->GetWindow(&m_panelWindow) || m_panelWindow.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The vote view made no class connection window: no Mobile devices page");
        return;
    }
    // The panel's paints come here too, for its background.
    m_panelWindow->AddCallback(m_pListener);
    m_settingsWindow->AddCallback(m_pListener);
    // A missing string resource does not cost the page: the English title stands in for it.
    const wchar_t* title = YDKGetModuleString(L"STR_MOBILE_DEVICES");
    m_bAdded = YDKAddSettingsPage(m_settingsWindow, title != nullptr ? title : L"Mobile devices", kPicture, m_pWindow);
}

YNDNetworkSettingsDlg::~YNDNetworkSettingsDlg()
{
    // Also runs when the constructor stopped early; m_bAdded tells the call whether a page was
    // really added. It comes before the window is destroyed, so the settings window never lists a
    // page that is gone.
    if (!m_settingsWindow.IsNull())
        YDKRemoveSettingsPage(m_settingsWindow, m_pWindow, m_bAdded, m_pListener);
    if (!m_panelWindow.IsNull())
        m_panelWindow->RemoveCallback(m_pListener, 1);
    if (!m_host.IsNull())
        m_host->RemoveCallback(m_pListener, 1);
    if (m_pWindow != nullptr)
    {
        // The listener goes first, so that destroying the window does not send events into an
        // object already being taken down.
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    if (m_pEvents != nullptr)
        m_pEvents->Release();
    // Inner windows before outer ones: the panel's window and the panel, then the host that holds
    // them, then the settings window.
    m_notice.Release();
    m_panelWindow.Release();
    m_panel.Release();
    m_host.Release();
    m_settingsWindow.Release();
}

void YNDNetworkSettingsDlg::ShowServiceNotice(const std::wstring& notice)
{
    // Without the notice control, in the layout or because the constructor stopped before it, the
    // text is dropped.
    if (m_notice.IsNull())
        return;
    m_notice->SetText(notice.c_str());
    m_notice->Show(notice.empty() ? 0 : 1);
}

void YNDNetworkSettingsDlg::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // An event the manager has dispatched ends here; handing it on as well would handle it twice.
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YNDNetworkSettingsDlg::OnWindowGroup160Code6(YWSWindow* notified)
{
    // Compared by window id, not by pointer, and only the page's own window counts. The panel is
    // still null when the constructor stopped early.
    if (notified != nullptr && m_pWindow != nullptr && notified->GetId() == m_pWindow->GetId() && !m_panel.IsNull())
        m_panel->Refresh();
}

void YNDNetworkSettingsDlg::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top,
                                         int32_t right, int32_t bottom)
{
    // The listener also sits on the settings window, whose paints must not be covered, so only the
    // page, the host and the panel pass.
    if (sender == nullptr || graphics == nullptr || g_oWindowSystem.IsNull() ||
        (sender != m_pWindow && sender != m_host.Get() && sender != m_panelWindow.Get()))
        return;
    // The area to paint, not the window's size: the page is sized by the
    // settings window, so its own size stays the 0 x 0 it was made with.
    graphics->FillRectangle(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                            static_cast<float>(bottom), g_oWindowSystem->GetSystemColor(kPageColour));
}

void YNDNetworkSettingsDlg::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (id != kHelpCommand || m_pWindow == nullptr || m_settingsWindow.IsNull())
        return;
    // With the page or the settings window hidden the command opens nothing, so the topic appears
    // only for the page the user sees.
    if (m_pWindow->IsVisible() && m_settingsWindow->IsVisible())
        YDKShowHelp(kHelpTopic);
}
