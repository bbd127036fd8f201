/*
 * Puts a vote page into the system settings window and moves values between its controls and the
 * shared vote settings. The constructor builds the page, fills it through Load and registers for
 * callbacks; edits then only mark the settings window as modified. OK and Apply write the controls
 * back through Store, and Cancel fills them again from the settings. Separately, the manager's
 * device callback clears the students' flags when a device is no longer attached. A constructor
 * that gives up early leaves pointers null, which is why the other methods test them.
 */
#include "YVMVoteSettingsWindow.h"

#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YDKSettingsPage.h"
#include "YVDDevices.h"
#include "YVMVoteSettings.h"

namespace votepage
{
constexpr wchar_t kPicture[] = L"IMAGE_VOTE";
constexpr wchar_t kTitle[] = L"STR_VOTE_SETTINGS";
constexpr wchar_t kButtons[] = L"DROP_DOWN_BUTTONS";
constexpr wchar_t kShowScore[] = L"CHECK_BOX_SHOW_SCORE";
constexpr wchar_t kCaptureImage[] = L"CHECK_BOX_CAPTURE_IMAGE";
// Modes 0, 1 and 2 in the drop-down.
const wchar_t* const kItems[3] = {L"ITEM_BUTTONS_OFF", L"ITEM_BUTTONS_MULTICOLOR", L"ITEM_BUTTONS_COLOR"};

// Windows are matched by id, not by pointer. A null on either side never matches, so a control
// that was not found cannot be taken for the sender.
bool Same(YWSWindow* a, YWSWindow* b)
{
    return a != nullptr && b != nullptr && a->GetId() == b->GetId();
}
} // namespace votepage

YVMVoteSettingsWindow::YVMVoteSettingsWindow(YVMVoteSettings* settings, YVMVoteViewManager* manager)
    : m_settings(settings), m_manager(manager)
{
    // Made here when the system program has not made it yet (the same
    // window it gets later).
    if (g_oWindowSystem.IsNull() || g_oWindowTable.IsNull() || m_pListener == nullptr ||
        !g_oWindowSystem->CreateSystemWindow(&m_settingsWindow) || m_settingsWindow.IsNull())
        return;
    if (!g_oWindowTable->CreateLayoutPanel(YVM_VOTE_SETTINGS_LAYOUT, m_settingsWindow, 0, 0, 0, 0, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls cannot be made: no vote page", YVM_VOTE_SETTINGS_LAYOUT);
        return;
    }
    m_pWindow->AddCallback(m_pListener);
    m_pWindow->SetCheck(1);
    m_pWindow->GetControl(votepage::kButtons, 1, &m_buttons);
    m_pWindow->GetControl(votepage::kShowScore, 1, &m_showScore);
    m_pWindow->GetControl(votepage::kCaptureImage, 1, &m_captureImage);
    // The index is the buttons mode itself: Load selects m_nItems[mode] and Store maps the item
    // back, so the order of kItems must stay in step with the modes. The ids must be in place
    // before Load runs.
    for (int i = 0; i < 3; ++i)
        m_nItems[i] = g_oWindowTable->GetItemId(votepage::kItems[i]);
    Load();
    const wchar_t* title = YDKGetModuleString(votepage::kTitle);
    m_bAdded = YDKAddSettingsPage(m_settingsWindow, title != nullptr ? title : L"Vote", votepage::kPicture, m_pWindow);
    m_settingsWindow->AddCallback(m_pListener);
    if (!m_manager.IsNull())
    {
        m_manager->AddCallback(this);
        m_bRegistered = true;
    }
}

YVMVoteSettingsWindow::~YVMVoteSettingsWindow()
{
    // Callbacks from the manager end first, while the members they use are still set. The page is
    // then taken out of the settings window before its panel is destroyed, because the removal is
    // handed that panel.
    if (m_bRegistered && !m_manager.IsNull())
        m_manager->RemoveCallback(this);
    if (!m_settingsWindow.IsNull())
        YDKRemoveSettingsPage(m_settingsWindow, m_pWindow, m_bAdded, m_pListener);
    m_buttons.Release();
    m_showScore.Release();
    m_captureImage.Release();
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    m_settingsWindow.Release();
    m_manager.Release();
    m_settings.Release();
}

void YVMVoteSettingsWindow::Load()
{
    if (m_settings.IsNull())
        return;
    const int32_t mode = m_settings->GetButtonsMode();
    // A mode the page does not know leaves the drop-down as it is.
    if (mode >= 0 && mode <= 2 && !m_buttons.IsNull() && m_nItems[mode] != YWS_ID_NONE)
        m_buttons->SelectItem(m_nItems[mode]);
    if (!m_showScore.IsNull())
        m_showScore->SetCheck(m_settings->GetSelfPacedShowScore() ? 1 : 0);
    if (!m_captureImage.IsNull())
        m_captureImage->SetCheck(m_settings->GetCaptureImage() ? 1 : 0);
}

void YVMVoteSettingsWindow::Store()
{
    if (m_settings.IsNull())
        return;
    const uint16_t item = m_buttons.IsNull() ? YWS_ID_NONE : m_buttons->GetSelectedItem();
    // Mode 2 is the third item and also the fallback, used when nothing is selected or the
    // drop-down is missing. The YWS_ID_NONE tests keep an empty selection from matching an item
    // whose own id is YWS_ID_NONE, which would store mode 0 or 1 instead.
    int32_t mode = 2;
    if (item != YWS_ID_NONE && item == m_nItems[0])
        mode = 0;
    else if (item != YWS_ID_NONE && item == m_nItems[1])
        mode = 1;
    // Each setter shares its value and posts its event even when nothing changed, so one Store
    // announces three changes. A missing check box is stored as off.
    m_settings->SetButtonsMode(mode);
    m_settings->SetSelfPacedShowScore(!m_showScore.IsNull() && m_showScore->GetCheck() != 0);
    m_settings->SetCaptureImage(!m_captureImage.IsNull() && m_captureImage->GetCheck() != 0);
}

bool YVMVoteSettingsWindow::ShowHelp()
{
    // Help opens only while both the page and the settings window around it are visible; otherwise
    // the result is false and nothing is shown.
    if (m_pWindow == nullptr || m_settingsWindow.IsNull() || !m_pWindow->IsVisible() ||
        !m_settingsWindow->IsVisible())
        return false;
    YDKShowHelp(YVM_VOTE_SETTINGS_HELP_TOPIC);
    return true;
}

// The cast is unchecked, so the caller must pass a YVDDevice. One device found detached clears the
// flags of all students, in the settings shared with the other programs; an attached device
// changes nothing.
void YVMVoteSettingsWindow::OnVoteDeviceConnectionChanged(YOSInterface* device)
{
    // The manager tells its vote devices here.
    if (device != nullptr && !m_settings.IsNull() && !static_cast<YVDDevice*>(device)->IsAttached())
        m_settings->ClearStudentFlags();
}

void YVMVoteSettingsWindow::_Modified(YWSWindow* sender)
{
    if (m_settingsWindow.IsNull())
        return;
    // Only the three controls that Store reads count as a change; events from other windows leave
    // the modified mark alone.
    if (votepage::Same(sender, m_buttons) || votepage::Same(sender, m_showScore) || votepage::Same(sender, m_captureImage))
        m_settingsWindow->SetSettingsModified(1);
}

void YVMVoteSettingsWindow::OnWindowCheckChanged(YWSWindow* sender)
{
    _Modified(sender);
}

void YVMVoteSettingsWindow::OnWindowListSelectionChanged(YWSWindow* sender)
{
    _Modified(sender);
}

void YVMVoteSettingsWindow::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    // The same listener is attached to the page's panel and to the settings window, so commands
    // from the panel are dropped here and only the settings window's own buttons store or reload.
    if (!votepage::Same(sender, m_settingsWindow))
        return;
    switch (id)
    {
    case YWS_ID_OK:
    case YWS_ID_APPLY:
        Store();
        break;
    case YWS_ID_CANCEL:
        Load();
        break;
    case YWS_ID_HELP:
        ShowHelp();
        break;
    default:
        break;
    }
}
