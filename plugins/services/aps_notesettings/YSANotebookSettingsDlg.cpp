/*
 * Puts the notebook options into the system's settings window as a page of check boxes, and starts
 * the notebook application when a watched board wakes. Values go from the settings manager into
 * the boxes when the page is built, on Cancel and when another program changes them, and back on
 * OK or Apply. One event manager hears the settings, the device manager, the capture devices and
 * the boards that the Wake helper watches. Building can stop early and leave members null, so the
 * handlers test the windows before using them.
 */
#include "YSANotebookSettingsDlg.h"

#include <cwchar>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YDKSettingsPage.h"
#include "YOMObjectView.h"
#include "YOSApplication.h"

// The order is shared with the Box enum and with the value lists in LoadSettings and LoadDefaults,
// all matched by index: 2 is auto recovery in each. A new option has to take the same place in all
// four.
const wchar_t* const YSA_NOTEBOOK_CHECK_BOXES[YSA_NOTEBOOK_OPTION_COUNT] = {
    L"CHECK_BOX_AUDIO_FEEDBACK",    L"CHECK_BOX_ANTIALIASING",      L"CHECK_BOX_AUTO_RECOVERY",
    L"CHECK_BOX_TRASHCAN",          L"CHECK_BOX_FULLSCREEN_BORDER", L"CHECK_BOX_CONNECT_ON_NEW",
    L"CHECK_BOX_WAKE_ON_WRITE",     L"CHECK_BOX_AUTO_DOWNLOAD_INK", L"CHECK_BOX_CLEAR_LOCAL_STORAGE"};

namespace
{
constexpr wchar_t kNotebookApplication[] = L"bus:notebook";
constexpr wchar_t kPicture[] = L"IMAGE_NOTEBOOK";
constexpr wchar_t kTitle[] = L"STR_NOTEBOOK_TITLE";
// Indexes into the boxes, in the page's order.
enum Box
{
    kAudio,
    kAntialiasing,
    kRecovery,
    kTrashcan,
    kBorder,
    kConnectOnNew,
    kWakeOnWrite,
    kDownloadInk,
    kClearStorage
};
} // namespace

// Watched devices are heard through the page's event manager; a woken
// board goes to the notebook application.
class YSANotebookSettingsDlg::Wake final : public YSAWakeOnWrite
{
public:
    // The page owns this object through m_pWake, so the page pointer is borrowed and outlives it.
    Wake(YSANotebookSettingsDlg* page, const YSA_NOTEBOOK_SERVICES& services)
        : YSAWakeOnWrite(services.settings, services.devices, services.captureEventType), m_pPage(page)
    {
    }

protected:
    void Listen(YOSEventSource* source) override
    {
        if (m_pPage->m_pEvents != nullptr)
            m_pPage->m_pEvents->AddListener(source);
    }
    void Unlisten(YOSEventSource* source) override
    {
        if (m_pPage->m_pEvents != nullptr)
            m_pPage->m_pEvents->RemoveListener(source);
    }
    void SendConnect(const std::wstring& commandLine) override { m_pPage->SendConnect(commandLine); }

private:
    YSANotebookSettingsDlg* const m_pPage;
};

YSANotebookSettingsDlg::YSANotebookSettingsDlg(const YSA_NOTEBOOK_SERVICES& services) : m_services(services)
{
    _Build();
}

void YSANotebookSettingsDlg::_Build()
{
    // The application may not be found yet; SendConnect looks again.
    if (!g_oApplicationManager.IsNull())
        g_oApplicationManager->FindApplication(kNotebookApplication, &m_notebook);
    // The tests run left to right, so the system window is created only once everything before it
    // is present.
    if (m_services.settings == nullptr || m_services.devices == nullptr || g_oWindowSystem.IsNull() ||
        g_oWindowTable.IsNull() || m_pListener == nullptr || !g_oWindowSystem->CreateSystemWindow(&m_systemWindow) ||
        m_systemWindow.IsNull())
        return;
    if (!g_oWindowTable->CreateLayoutPanel(YSA_NOTEBOOK_LAYOUT, m_systemWindow, 0, 0, 0, 0, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls cannot be made: no notebook page", YSA_NOTEBOOK_LAYOUT);
        return;
    }
    m_pWindow->AddCallback(m_pListener);
    for (int i = 0; i < YSA_NOTEBOOK_OPTION_COUNT; ++i)
        m_pWindow->GetControl(YSA_NOTEBOOK_CHECK_BOXES[i], 1, &m_boxes[i]);
    m_pWindow->GetControl(YSA_NOTEBOOK_DEFAULTS, 1, &m_defaults);
    // Kept because OnWindowCommand recognises the defaults button by its id.
    m_nDefaultsId = g_oWindowTable->GetItemId(YSA_NOTEBOOK_DEFAULTS);
    LoadSettings();
    m_systemWindow->AddCallback(m_pListener);
    const wchar_t* title = YDKGetModuleString(kTitle);
    // m_bAdded is kept for the destructor, which hands it to YDKRemoveSettingsPage.
    m_bAdded = YDKAddSettingsPage(m_systemWindow, title != nullptr ? title : L"", kPicture, m_pWindow);
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    // Wake listens through m_pEvents, so the event manager has to exist before any device is
    // examined.
    m_pWake = std::make_unique<Wake>(this, m_services);
    // Without a valid event manager the page still shows and saves options, but follows no outside
    // changes.
    if (!m_pEvents->IsValid())
        return;
    if (m_services.settings->GetEventSource(&m_settingsSource) && !m_settingsSource.IsNull())
        m_pEvents->AddListener(m_settingsSource);
    if (m_services.devices->GetEventSource(&m_deviceManagerSource) && !m_deviceManagerSource.IsNull())
        m_pEvents->AddListener(m_deviceManagerSource);
    if (!g_oDeviceManager.IsNull() && g_oDeviceManager->GetEventSource(&m_captureSource) && !m_captureSource.IsNull())
        m_pEvents->AddListener(m_captureSource);
    // Covers the devices already there; later changes to the table run the same examination from
    // OnEvent.
    m_pWake->ExamineAll(g_oDeviceManager);
}

// Takes the page down in steps: callbacks and listeners first, then the page's place in the
// settings window, then the controls, the panel and the event manager. Each step tests its pointer
// where needed, since _Build may have stopped at any of its returns.
YSANotebookSettingsDlg::~YSANotebookSettingsDlg()
{
    if (m_pWindow != nullptr)
        m_pWindow->RemoveCallback(m_pListener, 1);
    if (m_pEvents != nullptr)
    {
        if (!m_captureSource.IsNull())
            m_pEvents->RemoveListener(m_captureSource);
        // Has to come before m_pEvents is released below, because Unlisten goes through it;
        // m_pWake itself is destroyed only after this body.
        if (m_pWake)
            m_pWake->Clear();
        if (!m_deviceManagerSource.IsNull())
            m_pEvents->RemoveListener(m_deviceManagerSource);
        if (!m_settingsSource.IsNull())
            m_pEvents->RemoveListener(m_settingsSource);
    }
    YDKRemoveSettingsPage(m_systemWindow, m_pWindow, m_bAdded, m_pListener);
    // The references to the controls are given up before the panel holding them is destroyed.
    for (YDKPtr<YWSWindow>& box : m_boxes)
        box.Release();
    m_defaults.Release();
    if (m_pWindow != nullptr)
    {
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    if (m_pEvents != nullptr)
        m_pEvents->Release();
    m_systemWindow.Release();
    m_notebook.Release();
}

// The parameter type fixes the array's length, but a caller's initializer list that is one value
// short still compiles and leaves the last box unchecked.
void YSANotebookSettingsDlg::_SetBoxes(const YOSBOOL (&values)[YSA_NOTEBOOK_OPTION_COUNT])
{
    for (int i = 0; i < YSA_NOTEBOOK_OPTION_COUNT; ++i)
        if (!m_boxes[i].IsNull())
            m_boxes[i]->SetCheck(values[i] != 0 ? 1 : 0);
}

// Overwrites any ticks not yet saved, which is how Cancel undoes them.
void YSANotebookSettingsDlg::LoadSettings()
{
    YOMSettingsManager* s = m_services.settings;
    const YOSBOOL values[YSA_NOTEBOOK_OPTION_COUNT] = {
        s->GetAudioFeedback(),     s->GetAntialiasing(), s->GetAutoRecovery(),
        s->GetTrashcan(),          s->GetFullscreenBorder(), s->GetConnectOnNew(),
        s->GetWakeOnWrite(),       s->GetAutoDownloadInk(), s->GetClearLocalStorage()};
    _SetBoxes(values);
}

// Changes the boxes only; the stored settings stay as they are until OK or Apply.
void YSANotebookSettingsDlg::LoadDefaults()
{
    YOMSettingsManager* s = m_services.settings;
    const YOSBOOL values[YSA_NOTEBOOK_OPTION_COUNT] = {
        s->GetDefaultAudioFeedback(), s->GetDefaultAntialiasing(),    s->GetDefaultAutoRecovery(),
        s->GetDefaultTrashcan(),      s->GetDefaultFullscreenBorder(), s->GetDefaultConnectOnNew(),
        s->GetDefaultWakeOnWrite(),   s->GetDefaultAutoDownloadInk(), s->GetDefaultClearLocalStorage()};
    _SetBoxes(values);
}

// SetSettings takes the options in an order of its own, antialiasing first and audio third, so the
// values are picked by Box name and not by position.
void YSANotebookSettingsDlg::SaveSettings()
{
    // A box missing from the layout is saved as off.
    auto on = [this](Box box) -> YOSBOOL { return !m_boxes[box].IsNull() && m_boxes[box]->GetCheck() != 0 ? 1 : 0; };
    // No originating message manager: every program hears the change.
    m_services.settings->SetSettings(on(kAntialiasing), on(kRecovery), on(kAudio), on(kBorder), on(kConnectOnNew),
                                     on(kWakeOnWrite), on(kDownloadInk), on(kClearStorage), on(kTrashcan), 1,
                                     nullptr);
}

void YSANotebookSettingsDlg::ShowHelp()
{
    // The Help command comes from the settings window as a whole, so the topic is shown only while
    // this page is the visible one.
    if (m_pWindow != nullptr && m_pWindow->IsVisible() && !m_systemWindow.IsNull() && m_systemWindow->IsVisible())
        YDKShowHelp(YSA_NOTEBOOK_HELP_TOPIC);
}

void YSANotebookSettingsDlg::OnWindowCheckChanged(YWSWindow* sender)
{
    if (sender == nullptr || m_systemWindow.IsNull())
        return;
    // Boxes are matched by id; a change in some other control does not mark the settings as
    // modified.
    for (const YDKPtr<YWSWindow>& box : m_boxes)
        if (!box.IsNull() && box->GetId() == sender->GetId())
        {
            m_systemWindow->SetSettingsModified(1);
            return;
        }
}

// Handles two sources: the settings window's own buttons, recognised by the sender, and the page's
// defaults button, recognised by the command id alone.
void YSANotebookSettingsDlg::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (sender == nullptr || m_pWindow == nullptr)
        return;
    if (!m_systemWindow.IsNull() && sender->GetId() == m_systemWindow->GetId())
    {
        if (id == YWS_ID_OK || id == YWS_ID_APPLY)
            SaveSettings();
        else if (id == YWS_ID_CANCEL)
            LoadSettings();
        else if (id == YWS_ID_HELP)
            ShowHelp();
    }
    // Without the first test, a command carrying no id would load the defaults if the button's id
    // were also YWS_ID_NONE.
    if (id != YWS_ID_NONE && id == m_nDefaultsId)
    {
        LoadDefaults();
        // Unsaved, but Apply can store them.
        if (!m_systemWindow.IsNull())
            m_systemWindow->SetSettingsModified(1);
    }
}

// The event manager gets each event first, and what it dispatches goes no further. The rest is
// sorted by type numbers supplied in m_services, and whatever matches none of them goes to the
// base class.
void YSANotebookSettingsDlg::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t type = YOSEventTypeNumber(id);
    const uint32_t group = YOSEventGroup(id);
    const uint32_t code = YOSEventCode(id);
    if (type == m_services.settingsEventType && group == 0 && code == YOM_SETTINGS_EVENT_OPTIONS)
    {
        // Another program's change shows, but leaves the mark as it was.
        const YOSBOOL modified = m_systemWindow.IsNull() ? 0 : m_systemWindow->IsModified();
        // Reloading replaces unsaved ticks with the stored values, and the modified mark read
        // beforehand is then put back.
        LoadSettings();
        if (!m_systemWindow.IsNull())
            m_systemWindow->SetSettingsModified(modified);
    }
    else if (type == m_services.deviceManagerEventType && group == 0 && code == YOM_DEVICE_MANAGER_EVENT_TABLE)
    {
        if (m_pWake)
            m_pWake->ExamineAll(g_oDeviceManager);
    }
    else if (type == m_services.captureEventType)
    {
        // Passed on without a look at group or code; sorting capture events is left to Wake.
        if (m_pWake)
            m_pWake->OnCaptureEvent(event);
    }
    else
        YDKWindow<YWSWindow>::OnEvent(event);
}

// Called through Wake with the command line for the notebook application. If the application still
// cannot be found, the request is dropped without a log line.
void YSANotebookSettingsDlg::SendConnect(const std::wstring& commandLine)
{
    if (m_notebook.IsNull() && !g_oApplicationManager.IsNull())
        g_oApplicationManager->FindApplication(kNotebookApplication, &m_notebook);
    if (m_notebook.IsNull())
        return;
    // Needed only for the call: the reference to the started instance is given up on return.
    YDKPtr<YOSApplicationInstance> instance;
    m_notebook->Launch(commandLine.c_str(), &instance);
}

