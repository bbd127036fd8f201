/*
 * Shows devices how to join the class, in a teacher's and a student's form, and lets the access
 * code or server settings be changed. A timer event runs Refresh every second; it compares what
 * the connection source reports with the held copies and renews texts and QR code on a difference.
 * The code passes from _UpdateQR, which encodes the text, through _Scale, which makes the bitmap,
 * to OnWindowDraw, which paints it. Changes travel back through the same source, either to the
 * active class or to the server's two services.
 */
#include "YVMVoteViewClassConnectionWindowImpl.h"

#include <cstring>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YDKString.h"
#include "YNDNetworkDeviceManager.h"
#include "YNSNetworkServices.h"
#include "YOSEvents.h"
#include "YOSObject.h"
#include "YVMAccessCodeRule.h"
#include "YVMAttendanceHelpers.h"
#include "YVMManager.h"
#include "YVMVoteViewGlobals.h"
#include "YVMVoteViewEditConnectionInfoDlg.h"
#include "YVMVoteViewQRCodeDialog.h"
#include "YVMWebIDRequester.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr wchar_t kConnectionTeacherLayout[] = L"LAYOUT_CLASS_CONNECTION_TEACHER";
constexpr wchar_t kConnectionStudentLayout[] = L"LAYOUT_CLASS_CONNECTION_STUDENT";
constexpr uint32_t kTickMs = 1000;
constexpr uint32_t kConnectionBackground = 13;
// 75 of 100 on the graphics' 0-255 scale, while the service is stopped.
constexpr uint8_t kStoppedOpacity = 191;
constexpr int32_t kHighestCorrection = 4;

using yvmwindows::ModuleText;

const wchar_t* ConnectionText(const wchar_t* key)
{
    return ModuleText(key);
}

// A null string and a null buffer both become empty text, so callers can compare and join without
// checks of their own.
std::wstring StringText(YOSString* string)
{
    return string != nullptr && string->GetBuffer() != nullptr ? std::wstring(string->GetBuffer()) : std::wstring();
}

std::wstring Join(const std::vector<std::wstring>& parts)
{
    std::wstring joined;
    for (const std::wstring& part : parts)
        joined += (joined.empty() ? L"" : L",") + part;
    return joined;
}

// The live source, fed by interfaces looked up at g_oRoot and by the active class of
// g_oVoteManager. A service that is absent gives empty text or false, which Refresh shows as a
// missing value.
class RootSource final : public YVMConnectionSource
{
public:
    std::wstring HostName() override
    {
        YDKPtr<YNSNetworkServices> net = Net();
        YDKPtr<YOSString> name;
        return !net.IsNull() && net->GetHostName(&name) ? StringText(name) : std::wstring();
    }
    std::vector<std::wstring> Addresses() override
    {
        return YVMReachableAddresses(BindAddress(), LocalAddresses());
    }
    std::vector<std::wstring> LocalAddresses()
    {
        std::vector<std::wstring> out;
        YDKPtr<YNSNetworkServices> net = Net();
        YDKPtr<YOSArray> list;
        if (net.IsNull() || !net->GetLocalIPv4List(&list) || list.IsNull())
            return out;
        for (uint32_t i = 0; i < list->GetCount(); ++i)
        {
            YOSInterface* item = nullptr;
            list->GetAt(i, &item);
            auto* data = static_cast<YOSData*>(item);
            uint32_t address = 0;
            YDKPtr<YOSString> text;
            // An entry must hold exactly the four bytes of an IPv4 address, because the copy below
            // reads that many. Others are passed over and the rest of the list still counts.
            if (data == nullptr || data->GetSize() != sizeof(address))
                continue;
            std::memcpy(&address, data->GetData(), sizeof(address));
            if (net->FormatIPv4(address, &text))
                out.push_back(StringText(text));
        }
        return out;
    }
    bool Port(uint32_t kind, uint32_t* port) override
    {
        YDKPtr<YNDNetworkDeviceManager> server = Server();
        return !server.IsNull() && server->GetPort(kind, port);
    }
    bool IsRunning(uint32_t kind) override
    {
        YDKPtr<YNDNetworkDeviceManager> server = Server();
        return !server.IsNull() && server->IsServiceRunning(kind);
    }
    bool SetTeacherPassword(const std::wstring& code) override
    {
        YDKPtr<YNDNetworkDeviceManager> server = Server();
        return !server.IsNull() && server->SetTeacherPassword(code.c_str());
    }
    void SetPort(uint32_t kind, uint32_t port) override
    {
        YDKPtr<YNDNetworkDeviceManager> server = Server();
        if (!server.IsNull())
            server->SetPort(kind, port);
    }
    bool StartService(uint32_t kind) override
    {
        YDKPtr<YNDNetworkDeviceManager> server = Server();
        return !server.IsNull() && server->StartService(kind);
    }
    bool StopService(uint32_t kind) override
    {
        YDKPtr<YNDNetworkDeviceManager> server = Server();
        return !server.IsNull() && server->StopService(kind);
    }
    void SetAutoStart(uint32_t kind, bool start) override
    {
        YDKPtr<YNDNetworkDeviceManager> server = Server();
        if (!server.IsNull())
            server->SetServiceAutoStart(kind, start ? 1 : 0);
    }
    std::wstring TeacherPassword() override
    {
        YDKPtr<YNDNetworkDeviceManager> server = Server();
        YDKPtr<YOSString> code;
        return !server.IsNull() && server->GetTeacherPassword(&code) ? StringText(code) : std::wstring();
    }
    bool ClassName(std::wstring* name) override
    {
        // False means there is no active class. A class with an empty name returns true, and
        // _UpdateWebID relies on that difference.
        YDKPtr<YVMClass> active;
        if (g_oVoteManager.IsNull() || !g_oVoteManager->GetActiveClass(&active) || active.IsNull())
            return false;
        YDKPtr<YOSString> text;
        active->GetName(&text);
        *name = StringText(text);
        return true;
    }
    bool ClassId(int32_t* id) override
    {
        YDKPtr<YVMClass> active;
        if (g_oVoteManager.IsNull() || !g_oVoteManager->GetActiveClass(&active) || active.IsNull())
            return false;
        *id = active->GetID();
        return true;
    }
    bool ClassCode(std::wstring* code) override
    {
        YDKPtr<YVMClass> active;
        if (g_oVoteManager.IsNull() || !g_oVoteManager->GetActiveClass(&active) || active.IsNull())
            return false;
        YDKPtr<YOSString> text;
        active->GetPassword(&text);
        *code = StringText(text);
        return true;
    }
    bool SetClassCode(const std::wstring& code) override
    {
        YDKPtr<YVMClass> active;
        return !g_oVoteManager.IsNull() && g_oVoteManager->GetActiveClass(&active) && !active.IsNull() &&
               active->SetPassword(code.c_str());
    }

private:
    // The classroom server's own setting, read where the server reads it.
    static std::wstring BindAddress()
    {
        YDKRegistryKey settings(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"YND", false);
        YDKPtr<YOSString> address;
        // A missing key or value gives empty text, which YVMReachableAddresses takes as listening
        // on every address.
        return !settings.IsNull() && settings.GetString(L"BindAddress", &address) ? StringText(address)
                                                                                    : std::wstring();
    }
    // Asked each time: the classroom server comes and goes with its module.
    static YDKPtr<YNDNetworkDeviceManager> Server()
    {
        YDKPtr<YNDNetworkDeviceManager> server;
        if (!g_oRoot.IsNull())
            g_oRoot->GetInterface(IID_YNDNetworkDeviceManager, reinterpret_cast<void**>(server.Receive()));
        return server;
    }
    YDKPtr<YNSNetworkServices> Net()
    {
        // Unlike the classroom server, this interface is kept after the first successful lookup. A
        // failed lookup leaves m_net null and is tried again at the next call.
        if (m_net.IsNull() && !g_oRoot.IsNull())
            g_oRoot->GetInterface(IID_YNSNetworkServices, reinterpret_cast<void**>(m_net.Receive()));
        return m_net;
    }
    YDKPtr<YNSNetworkServices> m_net;
};
} // namespace

// Writes a password or port only where it differs from the held value, then brings services 0 and
// 1 to the wanted state. The result lists one string key for each service that would not stop or
// start, and is empty when both did as asked.
std::vector<std::wstring> YVMApplyConnectionSettings(YVMConnectionSource& source, const std::wstring& heldPassword,
                                                       uint32_t heldPort, const std::wstring& password,
                                                       uint32_t port, bool enable)
{
    std::vector<std::wstring> messages;
    if (password != heldPassword)
        source.SetTeacherPassword(password);
    const bool portChanged = port != heldPort;
    if (portChanged)
    {
        source.SetPort(0, port);
        // Service 1 gets the port after service 0's: 8000 entered means 8000 and 8001.
        source.SetPort(1, port + 1);
    }
    bool start[2] = {false, false};
    // Both services are stopped before either is started. Moving from 8000 to 8001 gives service 0
    // the port that service 1 held, so starting service 0 inside this loop could find it still
    // taken.
    for (uint32_t kind : {0u, 1u})
    {
        const bool running = source.IsRunning(kind);
        // A running service is restarted only for a new port; with the port unchanged it keeps
        // running and its devices are not disturbed by a password change.
        if (enable && running && portChanged)
        {
            source.StopService(kind);
            start[kind] = true;
        }
        else if (enable && !running)
            start[kind] = true;
        else if (!enable && running)
        {
            source.StopService(kind);
            // The state is asked again after the stop, and automatic start is switched off only
            // when the service is really down.
            if (source.IsRunning(kind))
                messages.push_back(L"STR_STOP_SERVER_FAIL_MESSAGE");
            else
                source.SetAutoStart(kind, false);
        }
    }
    for (uint32_t kind : {0u, 1u})
    {
        if (!start[kind])
            continue;
        source.StartService(kind);
        // Again the state decides, not the call's result. A service that failed to start keeps its
        // former automatic start setting.
        if (source.IsRunning(kind))
            source.SetAutoStart(kind, true);
        else
            messages.push_back(L"STR_START_SERVER_FAIL_MESSAGE");
    }
    return messages;
}

std::unique_ptr<YVMConnectionSource> YVMMakeRootConnectionSource()
{
    return std::make_unique<RootSource>();
}

// Builds the layout for the teacher or the students, starts the poll and fills the window once. A
// source or web id requester passed in is used as given; without a source the live one is made.
// The teacher's form holds no manager and so gets no class notifications.
YVMVoteViewClassConnectionWindowImpl::YVMVoteViewClassConnectionWindowImpl(bool teacher, YWSWindow* parent,
                                                                           std::unique_ptr<YVMConnectionSource> source,
                                                                           std::unique_ptr<YVMWebIDRequester> webId,
                                                                           YVMVoteViewManager* manager)
    : m_bTeacher(teacher), m_source(source != nullptr ? std::move(source) : YVMMakeRootConnectionSource()),
      m_manager(teacher ? nullptr : manager != nullptr ? manager : g_oVoteViewManager.Get()),
      m_webId(std::move(webId))
{
    // No base address ships: a deployment that runs a web service names it
    // in "STR_MOBILE_WEB_SERVICE_URL"; the teacher's layout asks for none.
    const wchar_t* base = YDKGetModuleString(L"STR_MOBILE_WEB_SERVICE_URL");
    if (!m_bTeacher && m_webId == nullptr && base != nullptr && base[0] != 0)
        m_webId = std::make_unique<YVMWebIDRequester>(base, YVMComputerID(), YVMMakeWebTransport());
    // Returning here, or after a failed layout, leaves m_pTop null. GetWindow then returns 0 and
    // Refresh does nothing, so the object can still be destroyed normally.
    if (g_oWindowTable.IsNull() || g_oEventFactory.IsNull() || m_pListener == nullptr || parent == nullptr)
        return;
    float width = 0;
    float height = 0;
    parent->GetClientSize(&width, &height);
    if (!g_oWindowTable->CreateLayoutWindow(teacher ? kConnectionTeacherLayout : kConnectionStudentLayout, 0, 0, width, height, 0, 0,
                                            parent, &m_pTop) ||
        m_pTop == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The class connection window cannot be made");
        return;
    }
    m_pTop->SetText(L"Class Connection Window");
    m_pTop->AddCallback(m_pListener);
    // One list serves both layouts: a control that the chosen layout lacks stays null, and later
    // uses test for that.
    _Take(L"WINDOW_QR_CODE", &m_qr);
    _Take(L"TEXT_INSTRUCTIONS", &m_instructions);
    _Take(L"TEXT_HOSTNAME", &m_hostText);
    _Take(L"TEXT_IP_ADDRESS", &m_addressText);
    _Take(L"TEXT_PORT", &m_portText);
    _Take(L"TEXT_PASSWORD", &m_passwordText);
    _Take(L"TEXT_MOBILE_STATUS", &m_statusText);
    _Take(L"EDIT_PASSWORD", &m_edit);
    _Take(L"BUTTON_PASSWORD_APPLY", &m_apply);
    _Take(L"TEXT_WEB_ID_TOP", &m_webIdText);
    _Take(L"BUTTON_SHOW_CONNECTION_INFO", &m_showInfo);
    m_nShowInfoId = g_oWindowTable->GetItemId(L"BUTTON_SHOW_CONNECTION_INFO");
    m_nEditId = g_oWindowTable->GetItemId(L"BUTTON_EDIT_CONNECTION_INFO");
    if (m_qr != nullptr)
        m_qr->AddCallback(m_pListener);
    if (m_edit != nullptr)
    {
        m_edit->SetTextLimit(YVM_PASSWORD_MAX);
        m_edit->AddCallback(m_pListener);
    }
    // There is nothing to apply until the text in the edit box differs from the code in force;
    // OnWindowTextChanged switches the button on.
    if (m_apply != nullptr)
        m_apply->Enable(0);
    _SetText(m_addressText, L" ");
    _SetText(m_instructions, ConnectionText(L"STR_MOBILE_DISABLED"));
    _SetText(m_statusText, ConnectionText(L"STR_MOBILE_STATUS_DISABLED"));
    m_pTop->Show(1);

    // The poll: an event of type 0 every second, dispatched on this thread.
    m_pEvents = new YDKEventManager(m_pTop, m_pListener);
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_SHORT_SIZE;
    record.id = YOSMakeEventId(0, 0, 0);
    YDKPtr<YOSEvent> tick;
    // The order matters, as each call needs the result of the one before: the event goes into the
    // timer source and the source into the event manager. If one fails the window still opens and
    // shows the values of the first Refresh.
    if (!m_pEvents->IsValid() || !g_oEventFactory->CreateEvent(&record, &tick) ||
        !g_oEventFactory->CreateTimerEventSource(nullptr, kTickMs, 1, tick, &m_timer) || m_timer.IsNull() ||
        !m_pEvents->AddListener(m_timer))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The class connection window's timer cannot be made: it shows no changes");
    else
        m_timer->Start();
    if (!m_manager.IsNull())
        m_manager->AddCallback(this);
    // Fills the window now instead of leaving it blank until the first tick.
    Refresh();
}

void YVMVoteViewClassConnectionWindowImpl::OnClassPasswordChanged(YVMClass* classObject)
{
    int32_t active = 0;
    // Only the active class is on view, so a change in another class is ignored, as is any change
    // while no class is active. The teacher's form shows the server's password and has no interest
    // in class codes.
    if (m_bTeacher || m_edit == nullptr || classObject == nullptr || !m_source->ClassId(&active) ||
        active != classObject->GetID())
        return;
    YDKPtr<YOSString> code;
    classObject->GetPassword(&code);
    if (StringText(code) != m_accessCode)
        _ShowCode(m_accessCode);
}

YVMVoteViewClassConnectionWindowImpl::~YVMVoteViewClassConnectionWindowImpl()
{
    // Notifications are ended first, so that neither the manager nor the timer can call into an
    // object that is being taken apart. The timer leaves the event manager before both are
    // released, and the controls go before the window that holds them.
    if (!m_manager.IsNull())
        m_manager->RemoveCallback(this);
    if (!m_timer.IsNull())
    {
        m_timer->Stop();
        if (m_pEvents != nullptr)
            m_pEvents->RemoveListener(m_timer);
        m_timer.Release();
    }
    if (m_pEvents != nullptr)
        m_pEvents->Release();
    for (YWSWindow** control : {&m_qr, &m_instructions, &m_hostText, &m_addressText, &m_portText, &m_passwordText,
                                &m_statusText, &m_edit, &m_apply, &m_webIdText, &m_showInfo})
        if (*control != nullptr)
        {
            // The constructor registered the listener with these two controls and the top window
            // only, so only they have one to remove.
            if (*control == m_qr || *control == m_edit)
                (*control)->RemoveCallback(m_pListener, 1);
            (*control)->Release();
            *control = nullptr;
        }
    if (m_pTop != nullptr)
    {
        m_pTop->RemoveCallback(m_pListener, 1);
        m_pTop->Destroy();
        m_pTop->Release();
    }
}

YOSBOOL YVMVoteViewClassConnectionWindowImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

YOSBOOL YVMVoteViewClassConnectionWindowImpl::GetWindow(YWSWindow** out)
{
    if (out == nullptr || m_pTop == nullptr)
        return 0;
    // The caller gets a reference of its own and has to release it.
    m_pTop->Retain();
    *out = m_pTop;
    return 1;
}

void YVMVoteViewClassConnectionWindowImpl::_Take(const wchar_t* name, YWSWindow** out)
{
    // Failure is stored as null, the value that _SetText and the destructor check for.
    if (!m_pTop->GetControl(name, 1, out))
        *out = nullptr;
}

void YVMVoteViewClassConnectionWindowImpl::_SetText(YWSWindow* control, const std::wstring& text)
{
    if (control != nullptr)
        control->SetText(text.c_str());
}

// Brings the window in line with the source. The code, addresses, ports and running state are all
// stored before _UpdateQR and _UpdateWebID run, because both build their content from these
// members and would otherwise send out old values.
void YVMVoteViewClassConnectionWindowImpl::Refresh()
{
    if (m_pTop == nullptr)
        return;
    bool changed = false;
    const std::wstring host = m_source->HostName();
    if (host != m_hostName)
    {
        m_hostName = host;
        _SetText(m_hostText, host);
    }
    // The teacher's password belongs to the server, the students' code to the active class.
    // UpdateClass renews the QR code itself when the class code differs, so that branch leaves
    // "changed" alone.
    if (m_bTeacher)
    {
        const std::wstring code = m_source->TeacherPassword();
        if (code != m_accessCode)
        {
            m_accessCode = code;
            _SetText(m_passwordText, code);
            changed = true;
        }
    }
    else
        UpdateClass();
    const std::wstring addresses = Join(m_source->Addresses());
    if (addresses != m_addresses)
    {
        m_addresses = addresses;
        _SetText(m_addressText, addresses.empty() ? L" " : addresses);
        changed = true;
    }
    uint32_t tcp = 0;
    uint32_t web = 0;
    // A port that cannot be read becomes empty text, which keeps it apart from a port reported as
    // 0.
    const std::wstring tcpText = m_source->Port(0, &tcp) ? std::to_wstring(tcp) : std::wstring();
    const std::wstring webText = m_source->Port(1, &web) ? std::to_wstring(web) : std::wstring();
    if (tcpText != m_tcpPort || webText != m_webPort)
    {
        m_tcpPort = tcpText;
        m_webPort = webText;
        _SetText(m_portText, tcpText + L" / " + webText);
        changed = true;
    }
    const bool running = m_source->IsRunning(0);
    // m_bStatusShown makes the first pass write the status even if the service's state equals the
    // member's starting value.
    if (running != m_bRunning || !m_bStatusShown)
    {
        m_bRunning = running;
        m_bStatusShown = true;
        _ShowStatus();
        changed = true;
    }
    if (changed || !m_bEncoded)
        _UpdateQR(false);
    // The QR window gets its size once the layout has placed it.
    _Scale();
    _UpdateWebID();
}

void YVMVoteViewClassConnectionWindowImpl::_UpdateWebID()
{
    if (m_bTeacher)
        return;
    YVMWebIDFacts facts;
    const bool hasClass = m_source->ClassName(&facts.className);
    // Without a class the id is dropped and the remembered facts are cleared. A class opened later
    // therefore asks for a new id, even if its facts equal the last ones sent.
    if (!hasClass)
    {
        if (m_webId != nullptr)
            m_webId->Reset();
        m_webIdFacts.clear();
        _ShowWebID();
        return;
    }
    facts.addresses = m_source->Addresses();
    // The port is held as text; an empty one turns into 0 here.
    facts.tcpPort = static_cast<uint32_t>(std::wcstoul(m_tcpPort.c_str(), nullptr, 10));
    facts.accessCode = m_accessCode;
    // Sent again only when something it carries changed; nothing while
    // students cannot join.
    std::wstring seen = facts.className + L"\n" + m_addresses + L"\n" + m_tcpPort + L"\n" + m_accessCode;
    // The facts are remembered only when a request goes out. Changes made while the service is
    // stopped are thus still unseen when it starts, and the next refresh sends them. The line
    // breaks keep neighbouring fields apart, so port "80" with code "12" does not look like "801"
    // with "2".
    if (!m_bRunning || m_webId == nullptr || seen == m_webIdFacts)
        return;
    m_webIdFacts = seen;
    m_webId->Request(facts);
}

std::wstring YVMVoteViewClassConnectionWindowImpl::GetWebID() const
{
    return m_webId != nullptr ? m_webId->GetWebID() : std::wstring();
}

void YVMVoteViewClassConnectionWindowImpl::_ShowWebID()
{
    // No requester, no answer yet and no class all give an empty id, and the connection error text
    // stands in for it.
    const std::wstring id = GetWebID();
    _SetText(m_webIdText, std::wstring(ConnectionText(L"STR_LABEL_WEB_ID")) +
                              (id.empty() ? std::wstring(ConnectionText(L"STR_CONNECTION_ERROR")) : id));
}

void YVMVoteViewClassConnectionWindowImpl::UpdateClass()
{
    if (m_bTeacher || m_pTop == nullptr)
        return;
    std::wstring code;
    // A missing class counts as an empty code, which takes the former class's code off the window
    // and out of the QR text.
    if (!m_source->ClassCode(&code))
        code.clear();
    // This return also protects typing: _ShowCode overwrites the edit box, so calling it at every
    // tick would wipe a half-entered code.
    if (code == m_accessCode)
        return;
    m_accessCode = code;
    _ShowCode(code);
    _UpdateQR(false);
}

void YVMVoteViewClassConnectionWindowImpl::_ShowCode(const std::wstring& code)
{
    // A stored code the QR text cannot carry is shown with the reason.
    _SetText(m_passwordText, code.empty() || YVMIsValidAccessCode(code.c_str())
                                 ? code
                                 : code + L" (" + ConnectionText(L"STR_INVALID_PASSWORD_MESSAGE") + L")");
    // The edit box gets the bare code without the reason, since its content is what _ApplyCode
    // reads. Callers set m_accessCode beforehand, as OnWindowTextChanged compares the box with it.
    _SetText(m_edit, code);
    if (m_apply != nullptr)
        m_apply->Enable(0);
}

void YVMVoteViewClassConnectionWindowImpl::OnWindowTextChanged(YWSWindow* sender)
{
    if (sender == nullptr || sender != m_edit || m_apply == nullptr)
        return;
    YDKPtr<YOSString> text;
    m_edit->GetText(&text);
    // Typing the old code back in switches the button off again.
    m_apply->Enable(StringText(text) != m_accessCode ? 1 : 0);
}

void YVMVoteViewClassConnectionWindowImpl::OnWindowCommand(YWSWindow*, uint16_t id)
{
    // Command 1 applies the students' code; the other two ids come from the layout. The checks
    // against YWS_ID_NONE keep a command with that value from matching a stored button id that
    // holds it too. While an edit dialog is running no second one is opened.
    if (id == 1 && !m_bTeacher && m_edit != nullptr)
        _ApplyCode();
    else if (m_bTeacher && id != YWS_ID_NONE && id == m_nEditId && YVMVoteViewEditConnectionInfoDlg::Running() == nullptr)
        _EditConnection();
    else if (!m_bTeacher && id != YWS_ID_NONE && id == m_nShowInfoId)
        _ShowInformation(!m_bInfoShown);
}

void YVMVoteViewClassConnectionWindowImpl::_ShowInformation(bool shown)
{
    m_bInfoShown = shown;
    if (m_showInfo != nullptr)
        m_showInfo->SetText(ConnectionText(shown ? L"STR_HIDE_CONNECTION_INFO" : L"STR_SHOW_CONNECTION_INFO"));
    // The controls are fetched by name because the labels among them have no member of their own.
    for (const wchar_t* name : {L"TEXT_LABEL_PASSWORD", L"EDIT_PASSWORD", L"BUTTON_PASSWORD_APPLY", L"TEXT_LABEL_HOSTNAME",
                                L"TEXT_HOSTNAME", L"TEXT_LABEL_IP_ADDRESS", L"TEXT_IP_ADDRESS", L"TEXT_LABEL_PORT",
                                L"TEXT_PORT", L"TEXT_MOBILE_STATUS"})
    {
        YDKPtr<YWSWindow> control;
        if (m_pTop != nullptr && m_pTop->GetControl(name, 1, &control) && !control.IsNull())
            control->Show(shown ? 1 : 0);
    }
    // The values are read again as they appear, without waiting for the next tick.
    if (shown)
        Refresh();
}

void YVMVoteViewClassConnectionWindowImpl::_EditConnection()
{
    uint32_t heldPort = 0;
    // An unknown port is held as 0 and offered as an empty field. If the field stays empty it
    // converts back to 0, which equals the held value, so the port counts as unchanged.
    if (!m_source->Port(0, &heldPort))
        heldPort = 0;
    YVMVoteViewEditConnectionInfoDlg dialog(ConnectionText(L"STR_CLASS_CONNECTION_INFO"));
    dialog.SetPassword(m_accessCode);
    dialog.SetPort(heldPort != 0 ? std::to_wstring(heldPort) : std::wstring());
    dialog.SetEnableMobile(m_source->IsRunning(0));
    // Any other result leaves the password, port and services as they were.
    if (dialog.DoModal(m_pTop) != 1)
        return;
    const std::vector<std::wstring> messages =
        YVMApplyConnectionSettings(*m_source, m_accessCode, heldPort, dialog.GetPassword(),
                                   static_cast<uint32_t>(std::wcstoul(dialog.GetPort().c_str(), nullptr, 10)),
                                   dialog.GetEnableMobile());
    // Each failed service brings up its own box, so there can be two in a row.
    for (const std::wstring& key : messages)
    {
        YDKPtr<YWSMessageBox> box;
        if (!g_oWindowFactory.IsNull() &&
            g_oWindowFactory->CreateMessageBox(ConnectionText(L"STR_CLASS_CONNECTION_INFO"), ConnectionText(key.c_str()),
                                               YWS_MB_OK | YWS_MB_ICON_WARNING, &box) &&
            !box.IsNull())
            box->DoModal(m_pTop);
    }
    // The new password, port and state show at once, not at the next tick.
    Refresh();
}

void YVMVoteViewClassConnectionWindowImpl::_ApplyCode()
{
    YDKPtr<YOSString> text;
    m_edit->GetText(&text);
    const std::wstring typed = StringText(text);
    const std::wstring code = YVMTrim(typed);
    // The rule is checked on the trimmed text, and the class is asked to store it only if it
    // passes. Setting m_accessCode at once means that the next UpdateClass finds no difference.
    if (YVMIsValidAccessCode(code.c_str()) && m_source->SetClassCode(code))
    {
        m_accessCode = code;
        _ShowCode(code);
        _UpdateQR(false);
        return;
    }
    // The box appears only if the code in force is itself valid. Otherwise _ShowCode already puts
    // the same reason next to the displayed code.
    if (!YVMIsValidAccessCode(code.c_str()) && YVMIsValidAccessCode(m_accessCode.c_str()) &&
        !g_oWindowFactory.IsNull())
    {
        YDKPtr<YWSMessageBox> box;
        if (g_oWindowFactory->CreateMessageBox(ConnectionText(L"STR_CLASS_CONNECTION_INFO"),
                                               ConnectionText(L"STR_INVALID_PASSWORD_MESSAGE"),
                                               YWS_MB_OK | YWS_MB_ICON_WARNING, &box) &&
            !box.IsNull())
            box->DoModal(m_pTop);
    }
    // The edit box returns to the code in force and the rejected text is dropped.
    _ShowCode(m_accessCode);
}

void YVMVoteViewClassConnectionWindowImpl::Update()
{
    // Fits and repaints with the values of the last Refresh; the source is not asked.
    _Scale();
    _ShowStatus();
    if (m_pTop != nullptr)
        m_pTop->Invalidate(2, nullptr);
}

void YVMVoteViewClassConnectionWindowImpl::_ShowStatus()
{
    _SetText(m_statusText, ConnectionText(m_bRunning ? L"STR_MOBILE_STATUS_ENABLED" : L"STR_MOBILE_STATUS_DISABLED"));
    // While the service runs, the instructions are left alone if encoding was tried and gave no
    // code. That keeps the "too long" message from being replaced by instructions for a code that
    // is not there.
    if (!m_bRunning)
        _SetText(m_instructions, ConnectionText(L"STR_MOBILE_DISABLED"));
    else if (!m_bEncoded || !m_code.IsNull())
        _SetText(m_instructions, ConnectionText(m_bTeacher ? L"STR_QR_CODE_TEACHER_INSTRUCTIONS"
                                                       : L"STR_QR_CODE_STUDENT_INSTRUCTIONS"));
}

void YVMVoteViewClassConnectionWindowImpl::_UpdateQR(bool force)
{
    YVMConnectionInfo info;
    info.running = m_bRunning;
    info.addresses = m_addresses;
    info.tcpPort = m_tcpPort;
    info.accessCode = m_accessCode;
    const std::wstring text = YVMBuildQRText(info, m_bTeacher);
    // The same text is not encoded twice unless forced, which spares the encoder at every tick.
    if (m_bEncoded && text == m_qrText && !force)
        return;
    m_qrText = text;
    // Set before the attempt, so a text that cannot be encoded is not tried again each second,
    // only once it changes.
    m_bEncoded = true;
    // Everything derived from the old code goes with it. An image left behind would still be
    // painted, and an old scale could make _Scale believe its work was done.
    m_code.Release();
    m_image.Release();
    m_modules.clear();
    m_nModules = 0;
    m_nScale = 0;
    YDKPtr<YGSQREncoder> encoder;
    if (m_qr == nullptr || g_oRoot.IsNull() ||
        !g_oRoot->GetInterface(IID_YGSQREncoder, reinterpret_cast<void**>(encoder.Receive())) || encoder.IsNull() ||
        !encoder->EncodeString(text.c_str(), kHighestCorrection, &m_code) || m_code.IsNull())
    {
        // A failed call must not leave a code behind, because _ShowStatus and _Scale take a
        // non-null m_code as a usable one.
        m_code.Release();
        // Only the length is logged, as the text itself carries the access code.
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The class connection window has no QR code for a text of %u characters",
                static_cast<unsigned>(text.size()));
        _SetText(m_instructions, ConnectionText(L"STR_QR_CODE_TOO_LONG"));
    }
    else
        _ShowStatus();
    _Scale();
    // After a failure _Scale returns early, so this repaint is what clears the old code from the
    // window.
    if (m_qr != nullptr)
        m_qr->Invalidate(2, nullptr);
}

void YVMVoteViewClassConnectionWindowImpl::_Scale()
{
    if (m_code.IsNull() || m_qr == nullptr || g_oGraphicsFactory.IsNull())
        return;
    float width = 0;
    float height = 0;
    m_qr->GetClientSize(&width, &height);
    // The module map is worked out once per code. A later change of size starts from it and only
    // needs the enlargement.
    if (m_modules.empty())
    {
        const uint32_t side = m_code->GetWidth();
        std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4);
        // An image that is not square or gives no pixels leaves the map empty, so the next call
        // tries again.
        if (m_code->GetHeight() != side || !m_code->GetPixelData(pixels.data()))
            return;
        m_modules = YVMOnePixelPerModule(pixels, side, &m_nModules);
        if (m_modules.empty())
            return;
    }
    const uint32_t w = m_nModules;
    const uint32_t h = m_nModules;
    // The shorter side decides. A 300 x 240 window with 33 modules gives 240 / 38 = 6 and an image
    // of 198 x 198.
    const uint32_t scale = YVMQRWindowScale(static_cast<int64_t>(width < height ? width : height), h);
    // Refresh calls this at every tick, and in most cases it ends here.
    if (scale == m_nScale && !m_image.IsNull())
        return;
    const std::vector<uint8_t> large = YVMEnlargePixels(m_modules, w, h, scale);
    YDKPtr<YGSBitmapImage> image;
    // Until a new image exists the previous image and scale are kept, so a failure leaves the old
    // picture in place and the next call tries once more.
    if (large.empty() || !g_oGraphicsFactory->CreateBitmapImageFromData(w * scale, h * scale, large.data(), &image))
        return;
    m_image = image;
    m_nScale = scale;
    m_qr->Invalidate(2, nullptr);
}

void YVMVoteViewClassConnectionWindowImpl::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // The event manager gets the first look, and an event it handled goes no further.
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    // Type 0 is the tick built in the constructor. The requester's turn comes after Refresh, which
    // may just have given it a new request, and the id is displayed last so that it shows the
    // outcome of both.
    if (YOSEventTypeNumber(event->GetCode()) == 0)
    {
        Refresh();
        if (m_webId != nullptr)
            m_webId->Tick();
        _ShowWebID();
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YVMVoteViewClassConnectionWindowImpl::OnWindowSize(YWSWindow* sender)
{
    // A new size may allow another whole factor; the sizes of other windows have no bearing on the
    // code.
    if (sender == m_qr)
        _Scale();
}

void YVMVoteViewClassConnectionWindowImpl::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t,
                                                        int32_t, int32_t)
{
    if (sender == nullptr || graphics == nullptr || g_oWindowSystem.IsNull())
        return;
    float width = 0;
    float height = 0;
    sender->GetClientSize(&width, &height);
    // The background is painted for whichever window asks, and only the QR window with an image
    // goes on from there.
    graphics->FillRectangle(0, 0, width, height, g_oWindowSystem->GetSystemColor(kConnectionBackground));
    if (sender != m_qr || m_image.IsNull())
        return;
    const float w = static_cast<float>(m_image->GetWidth());
    const float h = static_cast<float>(m_image->GetHeight());
    // Cutting to whole numbers puts the image on pixel boundaries, so module edges stay crisp. A
    // width of 300 and an image of 231 give 34.5, which becomes 34.
    const float x0 = static_cast<float>(static_cast<int32_t>(width / 2 - w / 2));
    const float y0 = static_cast<float>(static_cast<int32_t>(height / 2 - h / 2));
    // The graphics object is shared with the caller, so both settings are remembered here and put
    // back at the end.
    const YOSBOOL antialias = graphics->GetAntialias();
    const uint8_t opacity = graphics->GetOpacity();
    graphics->SetAntialias(1);
    // The lower opacity is set before the frame, so frame and code fade together.
    if (!m_bRunning)
        graphics->SetOpacity(kStoppedOpacity);
    // The white margin and black outline reach 5 beyond the image on each side, and are left out
    // when the window has no more than that to spare.
    if (width > w + 10 && height > h + 10)
    {
        graphics->FillRectangle(x0 - 5, y0 - 5, x0 + w + 5, y0 + h + 5, 0xFFFFFFFF);
        graphics->DrawRectangle(x0 - 5, y0 - 5, x0 + w + 5, y0 + h + 5, 0xFF000000, 1.0f, 0, 0);
    }
    // The target has the image's own size. The enlargement already happened in _Scale, so nothing
    // is stretched here.
    graphics->DrawImageScaled(m_image, x0, y0, x0 + w, y0 + h);
    graphics->SetOpacity(opacity);
    graphics->SetAntialias(antialias);
}

void YVMVoteViewClassConnectionWindowImpl::OnWindowMouseUp(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t,
                                                           int32_t, int32_t, uint32_t)
{
    // Only the students' code, and only while they can join: the teacher's
    // code carries the teacher's password and is never shown to the room.
    if (sender == nullptr || sender != m_qr || m_bTeacher || !m_bRunning || m_image.IsNull() ||
        YVMVoteViewQRCodeDialog::Running() != nullptr)
        return;
    YDKPtr<YVMVoteViewQRCodeDialog> dialog;
    const std::wstring id = GetWebID();
    // The dialog gets the text behind the current code and makes its own picture of it from that.
    // Without a web id the connection error text takes its place.
    dialog.Attach(new YVMVoteViewQRCodeDialog(m_qrText, id.empty() ? ConnectionText(L"STR_CONNECTION_ERROR") : id));
    dialog->RunModal(m_pTop);
}
