/*
 * Runs two network servers, one for each kind (0 is the TCP server, 1 the web server), and turns
 * their connections into logged-in teacher or student devices. A connection passes from accept
 * through validation to authentication; it waits in m_pending until its login is accepted, then
 * moves to m_devices under the same protocol key. Server callbacks take m_devicesLock for these
 * tables, and the class state has m_voterLock, which is taken second where both are held. Ending
 * devices is a handshake: the caller posts a job to the server's I/O thread and waits on
 * m_removal, first for an orderly end and then for a forced one.
 */
#include "YTDNetworkDeviceManager.h"

#include <arpa/inet.h>
#include <pthread.h>

#include <cstring>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKRegistryKey.h"
#include "YHDHub.h"
#include "YMPErrorCategory.h"
#include "YMPLog.h"
#include "YMPManagementMessages.h"
#include "YMPWebServer.h"
#include "YNDGlobals.h"
#include "YNDNetworkSettingsDlg.h"
#include "YNDScreenShare.h"
#include "YNDTabletDeviceImpl.h"
#include "YNDTeacherCode.h"
#include "YOSFileSystem.h"
#include "YOSRegistry.h"
#include "YOSSystem.h"
#include "YDKInterfaces.h"
#include "YVMManager.h"

using namespace boost::placeholders;

namespace
{
// The index is the service kind, as in DEFAULT_PORTS, m_ports and m_servers, so the order of the
// two entries must match theirs.
const wchar_t* const kPortNames[2] = {L"NetworkServicesPort", L"NetworkWebServicesPort"};
const wchar_t* const kStartNames[2] = {L"StartNetworkServices", L"StartNetworkWebServices"};
const wchar_t kCodeName[] = L"Teacher Password";
// Holds the key that seals the teacher code; the sealed code itself lies in the user's registry
// under kCodeName.
const char kKeyFile[] = "netclassroom.key";
constexpr int32_t kUserScope = 1;
constexpr int32_t kGlobalScope = 2;
// The removal's two waits.
constexpr std::chrono::seconds kRemovalWait(5);

// The kind indexes arrays of two, so callers test it before any access. It is unsigned, so one
// upper bound is enough: a -1 turned into uint32_t is refused like a 2.
bool IsKind(uint32_t kind)
{
    return kind <= 1;
}

std::wstring Wide(const std::string& text)
{
    return YDKFromUTF8(text.c_str());
}

YDKRegistryKey SettingsKey()
{
    return YDKRegistryKey(kGlobalScope, YOS_REGISTRY_ROOT_SYSTEM, L"YND");
}

// The key file in the user's private folder; empty when there is none.
std::string KeyPath()
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> path;
    // The change to the user folder comes before GetFullPath, because only the bare file name is
    // given to it. A failure at any step gives an empty path, which the callers treat as having no
    // key.
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_USER) || !files->GetFullPath(Wide(kKeyFile).c_str(), &path) ||
        path.IsNull())
        return std::string();
    return YDKToUTF8(path->GetBuffer());
}

// An address the servers can listen on: IPv4 or IPv6 text.
bool IsAddress(const std::string& text)
{
    unsigned char bytes[16];
    return ::inet_pton(AF_INET, text.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

// Handlers on the I/O threads never let an exception reach the server.
template <class F> void Guarded(const char* operation, F f)
{
    try
    {
        f();
    }
    catch (const std::exception& error)
    {
        YND_LOG(YOS_LOG_ERROR, 0, nullptr, L"%hs: exception: %hs", operation, error.what());
    }
    catch (...)
    {
        YND_LOG(YOS_LOG_ERROR, 0, nullptr, L"%hs: unknown exception", operation);
    }
}
} // namespace

namespace
{
// Null until SetProbeMaker is called, and QueryInterface then does not know the probe's id. Atomic
// because one thread may set it while another queries.
std::atomic<YTDNetworkDeviceManager::ProbeMaker> s_probeMaker{nullptr};
} // namespace

// Before C++17 a static constexpr member needs this definition outside the class as soon as
// something takes its address or binds a reference to it.
constexpr uint32_t YTDNetworkDeviceManager::DEFAULT_PORTS[2];

void YTDNetworkDeviceManager::SetProbeMaker(ProbeMaker maker)
{
    s_probeMaker.store(maker);
}
constexpr std::chrono::seconds YTDNetworkDeviceManager::AUTH_DEADLINE;

// The order matters. Listening creates m_pEvents, which the port retry timer needs; the settings
// give ports, bind address and connection gate; the teacher code must exist before the first login
// is compared with it. The services come last because they can accept connections at once.
YTDNetworkDeviceManager::YTDNetworkDeviceManager()
{
    _ListenToVoteModel();
    _ReadSettings();
    _ReadTeacherCode();
    YDKRegistryKey settings = SettingsKey();
    for (uint32_t kind = 0; kind < 2; ++kind)
    {
        // Exactly 1 starts the service, so a stored 0 or 2 leaves it off. A missing value counts
        // as 1 and is written back, which makes a first run start both kinds.
        int32_t start = 1;
        if (!settings.GetInt(kStartNames[kind], &start))
        {
            YND_LOG(YOS_LOG_STATUS, YND_COLOUR_STATE, this, L"%ls is missing: written as 1", kStartNames[kind]);
            start = 1;
            SetServiceAutoStart(kind, 1);
        }
        if (start == 1)
            StartService(kind);
    }
}

// The servers stop first, because their callbacks hold a bare pointer to this object. The event
// objects go after them: stopping a service still uses the retry timer through _WaitForPort.
YTDNetworkDeviceManager::~YTDNetworkDeviceManager()
{
    StopService(0);
    StopService(1);
    // Logins still storing end before what their jobs reach.
    m_loginWork.Stop();
    _StopListening();
    m_hub.Release();
    YNDWipe(m_teacherCode);
}

// Builds the chain from hidden window to listener to event manager, then takes over a class that
// is already active. Each failure returns early and leaves members that _StopListening can take
// down. Without m_pEvents, PostToGtkThread refuses jobs and _WaitForPort makes no timer.
void YTDNetworkDeviceManager::_ListenToVoteModel()
{
    // The vote model's events reach the GTK thread as window messages of a
    // hidden window, through the kit's event manager.
    if (g_oEventFactory.IsNull() || !g_oEventFactory->CreateEventListener(this, 0, &m_pListener) ||
        m_pListener == nullptr)
        return;
    if (g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"NETWORKMANAGERDUMMYWINDOW", 0, 0, 0, 0, 0, 0, nullptr, &m_pDummyWindow) ||
        m_pDummyWindow == nullptr)
    {
        YND_LOG(YOS_LOG_ERROR, 0, this, L"No hidden window: the vote model's class changes are not heard");
        return;
    }
    m_pDummyWindow->AddCallback(m_pListener);
    m_pEvents = new YDKEventManager(m_pDummyWindow, m_pListener);
    YVMManager* model = YNDGlobal().voteModel.Get();
    // m_bListening becomes true only if the model exists, so after the test below the model can be
    // used without another null check.
    if (model != nullptr && m_pEvents->IsValid() && model->GetEventSource(&m_voteSource) && !m_voteSource.IsNull())
        m_bListening = m_pEvents->AddListener(m_voteSource);
    if (!m_bListening)
    {
        YND_LOG(YOS_LOG_ERROR, 0, this, L"The vote model's class changes are not heard");
        return;
    }
    // A class made active before the server started was announced to no
    // one here: its students could not log in until it was chosen again.
    YDKPtr<YVMClass> active;
    if (model->GetActiveClass(&active) && !active.IsNull())
    {
        // Set directly rather than through OnActiveClassChanged: the constructor has started no
        // service yet, so there are no devices to end.
        SetActiveClass(active.Get());
        _LogActiveClass(active.Get());
    }
}

void YTDNetworkDeviceManager::_LogActiveClass(YVMClass* classObject)
{
    YDKPtr<YOSString> name;
    if (classObject != nullptr && classObject->GetName(&name) && !name.IsNull())
        YND_LOG(YOS_LOG_STATUS, YND_COLOUR_STATE, this, L"Students log in to the class %ls", name->GetBuffer());
    else
        YND_LOG(YOS_LOG_STATUS, YND_COLOUR_STATE, this, L"No class is active: students cannot log in");
}

// Takes the listening apart in reverse: sources leave the event manager while it still exists,
// then the window goes, then the manager. It also copes with a setup that stopped halfway, since
// each pointer is tested before use.
void YTDNetworkDeviceManager::_StopListening()
{
    if (m_bListening)
        m_pEvents->RemoveListener(m_voteSource);
    m_bListening = false;
    if (!m_retryTimer.IsNull())
    {
        m_retryTimer->Stop();
        if (m_pEvents != nullptr)
            m_pEvents->RemoveListener(m_retryTimer);
        m_retryTimer.Release();
    }
    m_retryTick.Release();
    if (m_pDummyWindow != nullptr)
    {
        m_pDummyWindow->RemoveCallback(m_pListener, 1);
        m_pDummyWindow->Destroy();
        m_pDummyWindow->Release();
        m_pDummyWindow = nullptr;
    }
    // Declared outside the lock's block, so the dropped jobs and whatever they captured are
    // destroyed after m_postLock is released. m_pEvents is cleared under that same lock, so
    // PostToGtkThread either queues before the swap or sees null and refuses.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::recursive_mutex> guard(m_postLock);
        if (m_pEvents != nullptr)
            m_pEvents->Release();
        m_pEvents = nullptr;
        dropped.swap(m_posted);
    }
    m_voteSource.Release();
    SetActiveClass(nullptr);
    if (m_pListener != nullptr)
        m_pListener->Release();
    m_pListener = nullptr;
}

// Sorts events from three sources: those the event manager dispatches itself, the retry timer's
// tick, and the vote model's class change. The tick is recognised by object identity, because its
// event id is built from zeros and tells nothing.
void YTDNetworkDeviceManager::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    if (!m_retryTick.IsNull() && event == m_retryTick.Get())
    {
        _RetryWaitingPorts();
        return;
    }
    const YOS_EVENT_ID id = event->GetCode();
    const YNDGlobals& g = YNDGlobal();
    // The vote model's event type is a number held in the globals; 0 is treated as no type, so
    // that an event whose own type number is 0 cannot match by accident.
    if (g.voteModelEventType == 0 || YOSEventTypeNumber(id) != g.voteModelEventType ||
        YOSEventGroup(id) != YVM_GROUP_MANAGER || YOSEventCode(id) != YVM_ACTIVE_CLASS_CHANGED)
        return;
    // The void pointer is read as a YOSInterface first and then cast down. Casting it straight to
    // YVMClass would skip any pointer adjustment between base and derived class. No value means
    // that no class is active.
    void* value = YOSEventData(event->GetData());
    OnActiveClassChanged(value != nullptr ? static_cast<YVMClass*>(static_cast<YOSInterface*>(value)) : nullptr);
}

// Ends the students of the old class before the new one is set. Classes are compared by id, with
// -1 for none: when class 7 is announced again, was and now are both 7 and the students stay
// connected.
void YTDNetworkDeviceManager::OnActiveClassChanged(YVMClass* classObject)
{
    {
        // This block ends before the devices are removed. RemoveDevices waits for the I/O thread,
        // whose login handler needs m_voterLock, so holding it any longer would stall both until
        // the timeouts.
        std::lock_guard<std::recursive_mutex> voters(m_voterLock);
        const int32_t was = m_activeClass.IsNull() ? -1 : m_activeClass->GetID();
        const int32_t now = classObject == nullptr ? -1 : classObject->GetID();
        if (was == now)
            return;
        m_nClassChangeThread = static_cast<unsigned long>(::pthread_self());
        ++m_nClassChanges;
    }
    // Cleared before the removal, so that a login arriving meanwhile finds no active class and
    // cannot join the one that is ending.
    SetActiveClass(nullptr);
    // 0x406: the class ended; the teacher stays connected.
    RemoveDevices(0, false, 0x406);
    RemoveDevices(1, false, 0x406);
    SetActiveClass(classObject);
    _LogActiveClass(classObject);
}

// Hidden-student assignments belong to one class, so they are dropped together with it under one
// lock. Student ids kept from the old class could otherwise be matched against the members of the
// new one. Null leaves no class active.
void YTDNetworkDeviceManager::SetActiveClass(YVMClass* classObject)
{
    std::lock_guard<std::recursive_mutex> voters(m_voterLock);
    m_activeClass = YDKPtr<YVMClass>(classObject);
    m_voters.RemoveAll();
    m_studentOwners.clear();
    m_studentAssignments.clear();
}

// Reads limits, ports and bind address. It runs before the services start because a server
// receives its port, address and gate when it is created; later changes to these members do not
// reach a running server.
void YTDNetworkDeviceManager::_ReadSettings()
{
    YDKRegistryKey settings = SettingsKey();
    {
        int32_t perAddress = static_cast<int32_t>(YNDLoginLimits::DEFAULT_PER_ADDRESS);
        int32_t perServer = static_cast<int32_t>(YNDLoginLimits::DEFAULT_PER_SERVER);
        settings.GetInt(L"LoginFailuresPerAddress", &perAddress);
        settings.GetInt(L"LoginFailuresPerServer", &perServer);
        // The sign is tested before the cast: a stored -1 goes on as 0 rather than as 4294967295.
        m_limits.SetLevels(perAddress > 0 ? static_cast<uint32_t>(perAddress) : 0,
                           perServer > 0 ? static_cast<uint32_t>(perServer) : 0);
        int32_t connections = static_cast<int32_t>(YMPConnectionGate::CONNECTIONS_PER_SECOND);
        settings.GetInt(L"ConnectionsPerSecondPerAddress", &connections);
        // A value of zero or less keeps the gate the manager already has; a positive one replaces
        // it with a gate of that rate.
        if (connections > 0)
            m_gate = std::make_shared<YMPConnectionGate>(static_cast<double>(connections));
    }
    for (uint32_t kind = 0; kind < 2; ++kind)
    {
        int32_t port = -1;
        // Port 0 is accepted and leaves the choice to the system when the server binds. A value
        // such as 70000 or -5 is replaced by the default, and SetPort writes that back so the
        // registry and m_ports agree.
        if (!settings.GetInt(kPortNames[kind], &port) || port < 0 || port > 0xFFFF)
        {
            YND_LOG(YOS_LOG_STATUS, YND_COLOUR_STATE, this, L"%ls is missing or out of range: %u is used",
                    kPortNames[kind], DEFAULT_PORTS[kind]);
            SetPort(kind, DEFAULT_PORTS[kind]);
        }
        else
        {
            m_ports[kind] = static_cast<uint32_t>(port);
        }
    }
    YDKPtr<YOSString> address;
    // An empty address means that _StartNetworkService listens on all interfaces. The text is not
    // checked here but when a service starts.
    m_bindAddress.clear();
    if (settings.GetString(L"BindAddress", &address) && !address.IsNull())
        m_bindAddress = YDKToUTF8(address->GetBuffer());
}

void YTDNetworkDeviceManager::_ForgetSharedCode()
{
    // The shared registry lies in the folder every local user reads: a code
    // found there is neither used nor copied.
    YDKRegistryKey shared(kGlobalScope, YOS_REGISTRY_ROOT_SYSTEM, L"YVM", false);
    if (shared.IsNull())
        return;
    YDKPtr<YOSData> value;
    if (!shared.GetData(kCodeName, &value) || value.IsNull())
        return;
    shared.Get()->RemoveValue(kCodeName);
    // The value is read again to learn whether it is really gone, and the log line follows from
    // that.
    YDKPtr<YOSData> after;
    if (shared.GetData(kCodeName, &after) && !after.IsNull())
        YND_LOG(YOS_LOG_STATUS, YND_COLOUR_STATE, this,
                L"A teacher pass code in the shared registry is ignored; it could not be removed");
    else
        YND_LOG(YOS_LOG_STATUS, YND_COLOUR_STATE, this, L"A teacher pass code in the shared registry was removed");
}

// Ends in one of three ways: the stored code is opened and used, a new code is made and stored, or
// the key file cannot be read and a code for this run alone is made. If the random source fails,
// m_teacherCode is left as it was.
void YTDNetworkDeviceManager::_ReadTeacherCode()
{
    _ForgetSharedCode();
    std::vector<uint8_t> key;
    const std::string keyPath = KeyPath();
    int readError = 0;
    // A missing key and an unreadable one are kept apart: with readError at 0 a new code may
    // replace the stored one, while a nonzero readError leaves the stored code untouched.
    const bool haveKey = !keyPath.empty() && YNDLoadOrCreateKey(keyPath, key, &readError);
    if (readError != 0)
    {
        // The stored code and its key stay as they are for a later run; a
        // new stored code would lock out the devices that know the old one.
        YND_LOG(YOS_LOG_ERROR, 0, this,
                L"The key file %hs cannot be read (%hs): the stored teacher pass code is kept, and this run uses "
                L"a code of its own",
                keyPath.c_str(), std::strerror(readError));
        std::wstring code;
        // After the swap the local string holds the former content of m_teacherCode, so the wipe
        // below clears that and not the new code. The same pattern is used further down.
        if (YNDGenerateDigits(CODE_DIGITS, code))
            m_teacherCode.swap(code);
        else
            YND_LOG(YOS_LOG_ERROR, 0, this, L"No teacher pass code: the random source failed");
        YNDWipe(code);
        return;
    }
    YDKRegistryKey user(kUserScope, YOS_REGISTRY_ROOT_SYSTEM, L"YVM");
    YDKPtr<YOSString> sealed;
    std::wstring code;
    bool opened = false;
    if (haveKey && user.GetString(kCodeName, &sealed) && !sealed.IsNull())
    {
        opened = YNDUnsealCode(key, sealed->GetBuffer(), code);
        if (!opened)
            YND_LOG(YOS_LOG_TRACE, 0, this, L"The stored teacher pass code does not open: a new one is made");
    }
    // The key is wiped as soon as the unsealing is over, ahead of the branches, so no return path
    // leaves it in memory.
    YNDWipe(key);
    // A code that opens but is empty or longer than MAX_CODE is not used; the flow goes on as if
    // none had been stored and makes a new one.
    if (opened && !code.empty() && code.size() <= MAX_CODE)
    {
        m_teacherCode.swap(code);
        YNDWipe(code);
        return;
    }
    YNDWipe(code);
    if (!YNDGenerateDigits(CODE_DIGITS, code))
    {
        YND_LOG(YOS_LOG_ERROR, 0, this, L"No teacher pass code: the random source failed");
        return;
    }
    YND_LOG(YOS_LOG_STATUS, YND_COLOUR_STATE, this, L"A new teacher pass code was made");
    // A failed store is logged but does not stop the code from being used, so the teacher can
    // still log in during this run.
    if (!_StoreTeacherCode(code))
        YND_LOG(YOS_LOG_ERROR, 0, this, L"The teacher pass code could not be stored");
    m_teacherCode.swap(code);
    YNDWipe(code);
}

// Loads or creates the key, seals the code with it and writes the sealed text to the user's
// registry. It does not touch m_teacherCode; the callers change that themselves, so a false return
// means the running code is unchanged so far.
bool YTDNetworkDeviceManager::_StoreTeacherCode(const std::wstring& code)
{
    std::vector<uint8_t> key;
    const std::string keyPath = KeyPath();
    std::wstring sealed;
    int readError = 0;
    // The steps are chained so that each runs only if the one before succeeded: without a path no
    // key is created, and without a key nothing is sealed. The key is wiped in either case.
    const bool ok =
        !keyPath.empty() && YNDLoadOrCreateKey(keyPath, key, &readError) && YNDSealCode(key, code, sealed);
    YNDWipe(key);
    if (readError != 0)
        YND_LOG(YOS_LOG_ERROR, 0, this, L"The key file %hs cannot be read (%hs): the teacher pass code is not stored",
                keyPath.c_str(), std::strerror(readError));
    if (!ok)
        return false;
    YDKRegistryKey user(kUserScope, YOS_REGISTRY_ROOT_SYSTEM, L"YVM");
    return user.SetString(kCodeName, sealed.c_str());
}

YOSBOOL YTDNetworkDeviceManager::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    if (YOSIsEqualId(id, IID_YOSInterface) || YOSIsEqualId(id, IID_YNDNetworkDeviceManager))
    {
        // The caller receives a reference of its own and has to release it.
        Retain();
        *out = static_cast<YNDNetworkDeviceManager*>(this);
        return 1;
    }
    const ProbeMaker maker = s_probeMaker.load();
    if (maker != nullptr && YOSIsEqualId(id, IID_YNDNetworkDeviceManagerProbe))
    {
        // The probe is made at the first request and kept in m_probe, which owns it; later
        // requests get the same object. The lock keeps two threads from making one each. If the
        // maker returns null, the query fails and the next one tries again.
        std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
        if (!m_probe)
            m_probe.reset(maker(this));
        *out = m_probe.get();
        return *out != nullptr ? 1 : 0;
    }
    *out = nullptr;
    return 0;
}

// Runs a member on the main thread and returns its result. The call record lies on this stack
// frame and its result is read right after RunOnMainThread, so this relies on that call returning
// after the job has run. Do not call it while holding a lock the member's work needs on another
// thread.
bool YTDNetworkDeviceManager::_OnMainThread(bool (YTDNetworkDeviceManager::*member)(uint32_t), uint32_t kind)
{
    struct Call
    {
        YTDNetworkDeviceManager* self;
        bool (YTDNetworkDeviceManager::*member)(uint32_t);
        uint32_t kind;
        bool result;
    } call = {this, member, kind, false};
    // Captures nothing, so that it converts to the plain function pointer RunOnMainThread takes;
    // the record travels through the void pointer instead.
    auto run = [](void* argument) -> YOSBOOL {
        Call* c = static_cast<Call*>(argument);
        c->result = (c->self->*(c->member))(c->kind);
        return c->result ? 1 : 0;
    };
    // Without a system object there is no thread to hand the job to, so it runs on the caller's.
    if (g_oSystem.IsNull())
        return run(&call) != 0;
    g_oSystem->RunOnMainThread(run, &call);
    return call.result;
}

YOSBOOL YTDNetworkDeviceManager::StartService(uint32_t kind)
{
    if (!IsKind(kind))
    {
        YND_LOG(YOS_LOG_TRACE, 0, this, L"StartService: no service of kind %u", kind);
        return 0;
    }
    return _OnMainThread(&YTDNetworkDeviceManager::_StartNetworkService, kind) ? 1 : 0;
}

// Stopping waits for the server's I/O thread, so it must not be called from a server callback or
// with m_devicesLock held.
YOSBOOL YTDNetworkDeviceManager::StopService(uint32_t kind)
{
    if (!IsKind(kind))
    {
        YND_LOG(YOS_LOG_TRACE, 0, this, L"StopService: no service of kind %u", kind);
        return 0;
    }
    return _OnMainThread(&YTDNetworkDeviceManager::_StopNetworkService, kind) ? 1 : 0;
}

YOSBOOL YTDNetworkDeviceManager::IsServiceRunning(uint32_t kind)
{
    if (!IsKind(kind))
        return 0;
    // The lock is recursive, which lets GetPort call this while it already holds it.
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    boost::system::error_code ignored;
    return m_servers[kind] && m_servers[kind]->IsRunning(ignored) ? 1 : 0;
}

// Gives the port really in use while the service runs, and the configured one otherwise. With a
// setting of 0 the two differ: a running server may report 49152 where m_ports still says 0.
YOSBOOL YTDNetworkDeviceManager::GetPort(uint32_t kind, uint32_t* port)
{
    if (!IsKind(kind) || port == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    *port = m_ports[kind];
    if (IsServiceRunning(kind))
    {
        // The casts need no run-time check, because _StartNetworkService puts a YMPTCPServer at
        // index 0 and a YMPWebServer at index 1.
        if (kind == 0)
            *port = static_cast<YMPTCPServer*>(m_servers[0].get())->GetPort();
        else
            *port = static_cast<YMPWebServer*>(m_servers[1].get())->GetPort();
    }
    return 1;
}

// Changes the setting for the next start. A running server keeps the port it was created with, so
// a new port needs a stop and a start of that kind.
void YTDNetworkDeviceManager::SetPort(uint32_t kind, uint32_t port)
{
    if (!IsKind(kind) || port > 0xFFFF)
    {
        YND_LOG(YOS_LOG_TRACE, 0, this, L"SetPort: kind %u, port %u refused", kind, port);
        return;
    }
    SettingsKey().SetInt(kPortNames[kind], static_cast<int32_t>(port));
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    m_ports[kind] = port;
}

YOSBOOL YTDNetworkDeviceManager::GetTeacherPassword(YOSString** out)
{
    if (out == nullptr || g_oObjectFactory.IsNull())
        return 0;
    // Held while the string is created, because SetTeacherPassword wipes and swaps the same buffer
    // under this lock.
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    g_oObjectFactory->CreateString(m_teacherCode.c_str(), out);
    return *out != nullptr ? 1 : 0;
}

// Stores the code first and changes the running one only when that succeeded, so a failure leaves
// the old code valid both in memory and in the registry. The length counts wchar_t units, with
// null as 0, and both bounds are included.
YOSBOOL YTDNetworkDeviceManager::SetTeacherPassword(const wchar_t* code)
{
    const size_t length = code != nullptr ? std::wcslen(code) : 0;
    if (length < MIN_CODE || length > MAX_CODE)
    {
        YND_LOG(YOS_LOG_TRACE, 0, this, L"SetTeacherPassword: a code of %u characters is refused (%u to %u)",
                static_cast<unsigned>(length), static_cast<unsigned>(MIN_CODE), static_cast<unsigned>(MAX_CODE));
        return 0;
    }
    std::wstring text(code);
    if (!_StoreTeacherCode(text))
    {
        YNDWipe(text);
        YND_LOG(YOS_LOG_ERROR, 0, this, L"SetTeacherPassword: the code could not be stored");
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    // Wiped before the swap, so that the local string destroyed at the end holds no trace of the
    // old code.
    YNDWipe(m_teacherCode);
    m_teacherCode.swap(text);
    return 1;
}

YOSBOOL YTDNetworkDeviceManager::SetServiceAutoStart(uint32_t kind, YOSBOOL start)
{
    if (!IsKind(kind))
    {
        YND_LOG(YOS_LOG_TRACE, 0, this, L"SetServiceAutoStart: no service of kind %u", kind);
        return 0;
    }
    // Only the setting changes; the constructor reads it at the next run. A service that is
    // running or stopped now stays so.
    return SettingsKey().SetInt(kStartNames[kind], start ? 1 : 0) ? 1 : 0;
}

// Creates and starts the server of one kind, or arranges another attempt when its port is held. It
// is reached through _OnMainThread or from the retry tick. A service that already runs counts as
// success, so a repeated start does no harm.
bool YTDNetworkDeviceManager::_StartNetworkService(uint32_t kind)
{
    if (IsServiceRunning(kind))
        return true;
    uint32_t port = 0;
    std::string address;
    {
        // Copied out so that the lock is not held while the server starts, as connections arriving
        // at once need it on the I/O thread.
        std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
        port = m_ports[kind];
        address = m_bindAddress;
    }
    // A mistyped address stops the start. Falling back to all interfaces would open the service
    // more widely than the setting asked for. No retry is arranged either, as waiting would not
    // mend the text.
    if (!address.empty() && !IsAddress(address))
    {
        YND_LOG(YOS_LOG_ERROR, 0, this,
                L"Error starting yorel mobile network service on port %d: the bind address \"%hs\" is no address",
                static_cast<int>(port), address.c_str());
        return false;
    }
    boost::shared_ptr<YMPServer> server;
    if (kind == 0)
        server = boost::make_shared<YMPTCPServer>(static_cast<uint16_t>(port), address.empty() ? "0.0.0.0" : address);
    else
        server = boost::make_shared<YMPWebServer>(static_cast<uint16_t>(port), address.empty() ? "::" : address);
    // Connected before Start, so the first connection already finds its handler. The binding holds
    // a bare this, which is why the destructor stops both servers before anything else.
    server->ConnectNewConnection(boost::bind(&YTDNetworkDeviceManager::OnNewConnection, this, kind, _1, _2));
    server->SetConnectionGate(m_gate);
    boost::system::error_code error;
    {
        std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
        // Entered before Start, so that GetPort can ask this server for its real port right after
        // a successful start. A failed start takes it out again below.
        m_servers[kind] = server;
    }
    if (server->Start(error))
    {
        // The port taken, which differs from a setting of 0.
        uint32_t taken = port;
        GetPort(kind, &taken);
        YND_LOG(YOS_LOG_STATUS, YND_COLOUR_STATE, this, L"Successfully started yorel mobile network service on port %d",
                static_cast<int>(taken));
        _WaitForPort(kind, false);
        return true;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
        m_servers[kind].reset();
    }
    // Another program on the port (or one that had it a moment ago) may let
    // it go: the service tries again until then, and says so once.
    const bool taken = error == boost::asio::error::address_in_use;
    // A port that stays held is logged at the first failure and then passed over in silence at
    // each tick. Any other error, such as a denied low port, is logged even during a wait and ends
    // that wait, since only address_in_use is retried.
    if (!m_portWaits[kind] || !taken)
        YND_LOG(YOS_LOG_ERROR, 0, this, L"Error starting yorel mobile network service on port %d: %ls",
                static_cast<int>(port), Wide(error.message()).c_str());
    if (taken && !m_portWaits[kind])
        YND_LOG(YOS_LOG_STATUS, YND_COLOUR_STATE, this,
                L"Port %d is held by another program: yorel mobile network service tries again every %u s",
                static_cast<int>(port), PORT_RETRY_MS / 1000);
    _WaitForPort(kind, taken);
    return false;
}

// Records whether a kind waits for its port and runs the one timer both kinds share. If both wait
// and kind 0 then gets its port, the timer keeps going for kind 1; it stops when neither waits. A
// call that changes nothing returns at once, so ticks do not restart the timer or refresh the
// settings page.
void YTDNetworkDeviceManager::_WaitForPort(uint32_t kind, bool waits)
{
    if (m_portWaits[kind] == waits)
        return;
    m_portWaits[kind] = waits;
    const bool any = m_portWaits[0] || m_portWaits[1];
    // The timer is made when first needed and then kept, stopped or running, until _StopListening.
    if (any && m_retryTimer.IsNull() && m_pEvents != nullptr && !g_oEventFactory.IsNull())
    {
        YOS_EVENT_RECORD record{};
        record.size = YOS_EVENT_RECORD_SHORT_SIZE;
        record.id = YOSMakeEventId(0, 0, 0);
        if (!g_oEventFactory->CreateEvent(&record, &m_retryTick) || m_retryTick.IsNull() ||
            !g_oEventFactory->CreateTimerEventSource(nullptr, PORT_RETRY_MS, 1, m_retryTick, &m_retryTimer) ||
            m_retryTimer.IsNull() || !m_pEvents->AddListener(m_retryTimer))
        {
            // Both are released together, so no half-built timer remains and the next change to a
            // waiting state tries to build one again.
            m_retryTimer.Release();
            m_retryTick.Release();
            YND_LOG(YOS_LOG_ERROR, 0, this, L"No timer: a service whose port is held is not tried again");
        }
    }
    if (!m_retryTimer.IsNull())
    {
        if (any)
            m_retryTimer->Start();
        else
            m_retryTimer->Stop();
    }
    if (YNDNetworkSettingsDlg* page = YNDGlobal().settingsPage)
        page->ShowServiceNotice(GetServiceNotice());
}

// Each attempt updates m_portWaits itself through _WaitForPort, so a success here also stops the
// timer once no kind is left waiting.
void YTDNetworkDeviceManager::_RetryWaitingPorts()
{
    for (uint32_t kind = 0; kind < 2; ++kind)
        if (m_portWaits[kind])
            _StartNetworkService(kind);
}

// Gives one line for each waiting kind, or an empty string when none waits, which lets the
// settings page clear its notice. A translated format must take the port and then the seconds,
// both as unsigned numbers.
std::wstring YTDNetworkDeviceManager::GetServiceNotice()
{
    const wchar_t* format = YDKGetModuleString(L"STR_PORT_HELD");
    std::wstring notice;
    for (uint32_t kind = 0; kind < 2; ++kind)
    {
        if (!m_portWaits[kind])
            continue;
        uint32_t port = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
            port = m_ports[kind];
        }
        wchar_t line[512];
        std::swprintf(line, sizeof(line) / sizeof(line[0]),
                      format != nullptr ? format : L"Port %u is in use by another program: tried again every %u s",
                      port, PORT_RETRY_MS / 1000);
        notice += (notice.empty() ? L"" : L"\n") + std::wstring(line);
    }
    return notice;
}

// Asks the devices to leave while the I/O thread still runs, then stops the server, and finally
// clears what is left in the tables. The order cannot be turned round: shutdown messages need a
// running server, and the leftovers may be dropped without a race only once its thread has ended.
bool YTDNetworkDeviceManager::_StopNetworkService(uint32_t kind)
{
    // Stopped while waiting for its port: it waits no longer.
    _WaitForPort(kind, false);
    // 0x407: the server stopped the service.
    RemoveDevices(kind, true, 0x407);
    boost::shared_ptr<YMPServer> server;
    {
        std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
        // Stop is called on this copy with the lock released. It waits for the I/O thread, and a
        // handler there may itself be waiting for m_devicesLock.
        server = m_servers[kind];
    }
    bool result = false;
    boost::system::error_code error;
    if (server && server->Stop(error))
    {
        std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
        m_servers[kind].reset();
        result = true;
    }
    // The I/O thread has ended: nothing handles these connections any more.
    if (result)
        _DropPending(kind);
    if (error)
        YND_LOG(YOS_LOG_ERROR, 0, this, L"Error stopping yorel mobile network service: %ls",
                Wide(error.message()).c_str());
    else
        YND_LOG(YOS_LOG_STATUS, YND_COLOUR_STATE, this, L"Successfully stopped yorel mobile network service");
    return result;
}

// Admits a connection into m_pending or turns it away at one of two caps, then connects the
// callbacks that carry it further. It runs on an I/O thread, so the whole body is guarded.
void YTDNetworkDeviceManager::OnNewConnection(uint32_t kind, boost::shared_ptr<YMPConnection> connection,
                                              const boost::system::error_code& error)
{
    Guarded("OnNewConnection", [&] {
        std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
        if (error)
        {
            YND_LOG(YOS_LOG_ERROR, 0, this, L"Error accepting new connection: %ls", Wide(error.message()).c_str());
            return;
        }
        if (!connection)
            return;
        const std::string address = connection->GetPeerAddress();
        // A flood must not push a support case's lines out of the log ring.
        const bool logged = m_gate->AdmitLine(YMPConnectionGate::KeyOf(address));
        if (logged)
            YND_LOG(YOS_LOG_STATUS, YND_COLOUR_STATE, this, L"Accepted connection from %ls", Wide(address).c_str());
        // The cap is on every connection of the server, logged in or not;
        // the per-address one on those that have not logged in.
        size_t ofKind = 0;
        size_t fromAddress = 0;
        // Pending connections count towards both caps, logged-in devices just towards the total. A
        // class behind one shared address can therefore log in gradually without using up the
        // per-address cap. Both counts stay within one kind.
        for (const auto& each : m_pending)
        {
            if (each.second.kind != kind)
                continue;
            ++ofKind;
            if (each.second.address == address)
                ++fromAddress;
        }
        for (const auto& each : m_devices)
            ofKind += each.second.kind == kind ? 1 : 0;
        // The new connection is in neither table yet, so a count equal to the cap already means
        // there is no room for it.
        if (ofKind >= MAX_CONNECTIONS || fromAddress >= MAX_PENDING_PER_ADDRESS)
        {
            if (logged)
                YND_LOG(YOS_LOG_ERROR, 0, this, L"Max Connections Exceeded (%ls)", Wide(address).c_str());
            connection->Disconnect();
            return;
        }
        YMPProtocolPtr protocol = boost::make_shared<YMPProtocol>(connection);
        // Entered before the protocol starts, because the validation and drop handlers look the
        // connection up here and ignore one they do not find.
        Pending& entry = m_pending[protocol];
        entry.kind = kind;
        entry.address = address;
        // Made on the connection's own I/O service, so its handler runs where the other callbacks
        // do. It is armed only once the connection is validated.
        entry.deadline = std::make_shared<boost::asio::steady_timer>(connection->GetIOService());
        entry.disconnected = protocol->ConnectDisconnected(
            boost::bind(&YTDNetworkDeviceManager::OnConnectionDropped, this, kind, _1, _2));
        entry.validated = protocol->ConnectValidated(
            boost::bind(&YTDNetworkDeviceManager::OnConnectionValidated, this, kind, _1, _2, _3));
        if (!protocol->Start())
        {
            // The slots go first: DisconnectProtocolSlots finds them through the m_pending entry
            // and would do nothing after the erase.
            DisconnectProtocolSlots(protocol, true);
            m_pending.erase(protocol);
            connection->Disconnect();
        }
    });
}

// Opens the login phase of a connection or forgets it on an error. The message slot is connected
// here and not at accept, so no login is processed before validation. The deadline also counts
// from this moment.
void YTDNetworkDeviceManager::OnConnectionValidated(uint32_t kind, YMPProtocolPtr protocol,
                                                    const boost::system::error_code& error,
                                                    mobileprotocol::DEVICE_TYPE)
{
    Guarded("OnConnectionValidated", [&] {
        std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
        auto found = m_pending.find(protocol);
        if (found == m_pending.end())
            return;
        if (!error)
        {
            found->second.validatedSet = true;
            // Taken from the same clock that CheckLoginDeadlines reads; a time from another clock
            // could not be compared with it.
            found->second.validatedAt = m_limits.Now();
            found->second.message = protocol->ConnectMessageReceived(
                YMP_PROTOCOL_MANAGEMENT, boost::bind(&YTDNetworkDeviceManager::OnMessageAvailable, this, kind, _1, _2));
            _ArmLoginDeadline(protocol, found->second.deadline);
            return;
        }
        DisconnectProtocolSlots(protocol, true);
        m_pending.erase(protocol);
        YND_LOG(YOS_LOG_ERROR, 0, nullptr, L"Invalid connection error: %ls", Wide(error.message()).c_str());
    });
}

void YTDNetworkDeviceManager::OnMessageAvailable(uint32_t kind, YMPProtocolPtr protocol, YMPMessagePtr message)
{
    Guarded("OnMessageAvailable", [&] {
        std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
        // Run before the message is looked at, so that a login arriving too late finds its
        // connection gone from m_pending and is not processed.
        CheckLoginDeadlines();
        // Every other message of a pending connection is ignored.
        if (message && message->GetMessageType() == YMP_MSG_AUTHENTICATION && m_pending.count(protocol) != 0)
            ProcessAuthentication(kind, protocol, message);
    });
}

uint32_t YTDNetworkDeviceManager::GetNextDeviceNumber()
{
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    // Numbers are not handed back when a device leaves, so a device that reconnects gets a new
    // one.
    return ++m_nextDevice;
}

// Copies what the login decision needs from the active class, so that YNDDecideRole works without
// m_voterLock. Without an active class the facts stay as the caller made them.
void YTDNetworkDeviceManager::_ClassFacts(YNDLoginFacts& facts)
{
    std::lock_guard<std::recursive_mutex> voters(m_voterLock);
    if (m_activeClass.IsNull())
        return;
    facts.activeClass = true;
    YDKPtr<YOSString> name;
    if (m_activeClass->GetName(&name) && !name.IsNull())
        facts.activeClassName = name->GetBuffer();
    YDKPtr<YOSString> code;
    if (m_activeClass->GetPassword(&code) && !code.IsNull())
        facts.classCode = code->GetBuffer();
    YDKPtr<YOSList> students;
    // Students of a hidden class are handed out once the code is accepted.
    facts.hasStudents = m_activeClass->IsHidden() ||
                        (m_activeClass->GetStudents(&students) && !students.IsNull() && students->GetCount() != 0);
}

// Gives the students a device may stand for. In a visible class these are all members; in a hidden
// class it is exactly one, remembered by device id so that a reconnecting device gets the same
// student again. An empty result makes the caller drop its acceptance.
std::vector<YDKPtr<YVMStudent>> YTDNetworkDeviceManager::_StudentsFor(const std::wstring& deviceId,
                                                                      YDKPtr<YVMClass>& classObject)
{
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    std::lock_guard<std::recursive_mutex> voters(m_voterLock);
    classObject = m_activeClass;
    if (m_activeClass.IsNull())
        return {};
    YDKPtr<YOSList> list;
    std::vector<YDKPtr<YVMStudent>> members;
    if (m_activeClass->GetStudents(&list) && !list.IsNull())
        members = YDKInterfacesOf<YVMStudent>(list, IID_YVMStudent);
    if (!m_activeClass->IsHidden())
        return members;
    // A remembered student who has left the class gives an empty result; the device is not moved
    // to another student.
    auto assigned = m_studentAssignments.find(deviceId);
    if (assigned != m_studentAssignments.end())
    {
        for (const YDKPtr<YVMStudent>& student : members)
            if (student->GetID() == assigned->second)
                return {student};
        return {};
    }
    // With 3 members and 3 owners a student named "4" is created and added, and the loop below
    // then finds it free. With 3 members and 2 owners nobody is created.
    if (members.size() <= m_studentOwners.size() && !YNDGlobal().voteModel.IsNull())
    {
        // Every student is taken: one more anonymous student joins the class.
        const std::wstring first = std::to_wstring(members.size() + 1);
        YDKPtr<YVMStudent> made;
        if (YNDGlobal().voteModel->CreateStudent(first.c_str(), nullptr, nullptr, 1, &made) && !made.IsNull() &&
            m_activeClass->AddStudent(made))
            members.push_back(made);
    }
    for (const YDKPtr<YVMStudent>& student : members)
    {
        const int32_t row = student->GetID();
        if (m_studentOwners.count(row) != 0)
            continue;
        // The two maps mirror each other, row to device and device to row, and must be changed
        // together; _ForgetAssignment undoes both.
        m_studentOwners[row] = deviceId;
        m_studentAssignments[deviceId] = row;
        return {student};
    }
    return {};
}

void YTDNetworkDeviceManager::_ForgetAssignment(const std::wstring& deviceId)
{
    std::lock_guard<std::recursive_mutex> voters(m_voterLock);
    auto assigned = m_studentAssignments.find(deviceId);
    if (assigned == m_studentAssignments.end())
        return;
    m_studentOwners.erase(assigned->second);
    m_studentAssignments.erase(assigned);
}

// Moves a device's claim from its present student to another. The new row is claimed before the
// old one is freed: a device holding 4 that asks for 7 ends with 7 claimed and 4 free, while if 7
// is taken it still holds 4. A current value of -1 means it holds none.
YTDNetworkDeviceManager::StudentChange YTDNetworkDeviceManager::ChangeStudentID(int32_t row,
                                                                              std::atomic<int32_t>& current,
                                                                              const std::atomic<bool>& shutDown)
{
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    // Tested under the lock that ReleaseStudentOf also takes, so a device already shut down cannot
    // gain a claim that nobody would release afterwards.
    if (shutDown)
        return StudentChange::kShutDown;
    if (row == current)
        return StudentChange::kAlreadyHeld;
    if (!m_claims.insert(row).second)
        return StudentChange::kTaken;
    const int32_t old = current.exchange(row);
    if (old != -1)
        m_claims.erase(old);
    return StudentChange::kClaimed;
}

void YTDNetworkDeviceManager::ReleaseStudentOf(std::atomic<int32_t>& current)
{
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    // The exchange makes a repeated call harmless: the second one finds -1 and erases nothing.
    const int32_t old = current.exchange(-1);
    if (old != -1)
        m_claims.erase(old);
}

// Device names come from the clients and need not be unique; the first match in table order is
// returned. A null name is looked up as an empty one.
YTDNetworkDevicePtr YTDNetworkDeviceManager::_FindDevice(const char* deviceName)
{
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    const std::wstring name = Wide(deviceName != nullptr ? deviceName : "");
    for (const auto& each : m_devices)
        if (each.second.device && each.second.device->GetName() == name)
            return each.second.device;
    return {};
}

void YTDNetworkDeviceManager::_SendShutdown(const YMPProtocolPtr& protocol, uint16_t code)
{
    protocol->Send(YMP_PROTOCOL_MANAGEMENT,
                   boost::make_shared<YMPShutdownMsg>(YMPErrorCode::FromCategory(static_cast<int16_t>(code))));
}

// Answers a login with role 0 and the reason, and ends the connection if asked. The slots are cut
// before Close, so the closing does not come back through OnConnectionDropped. After a close the
// caller's iterator into m_pending is no longer valid, and protocol must not refer to the key in
// that table, which the erase destroys.
void YTDNetworkDeviceManager::_Refuse(const YMPProtocolPtr& protocol, uint16_t code, bool close)
{
    protocol->Send(YMP_PROTOCOL_MANAGEMENT,
                   boost::make_shared<YMPRoleIdentityMsg>(0, YMPErrorCode::FromCategory(static_cast<int16_t>(code))));
    if (!close)
        return;
    _SendShutdown(protocol, code);
    DisconnectProtocolSlots(protocol, true);
    m_pending.erase(protocol);
    protocol->Close();
}

// Decides one login attempt and, if it is accepted, moves the connection from m_pending to
// m_devices. The lock is held throughout, so two logins cannot both find the teacher's place
// empty.
void YTDNetworkDeviceManager::ProcessAuthentication(uint32_t kind, const YMPProtocolPtr& protocol,
                                                    const YMPMessagePtr& message)
{
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    auto authentication = boost::dynamic_pointer_cast<YMPAuthenticationMsg>(message);
    auto found = m_pending.find(protocol);
    if (!authentication || found == m_pending.end())
        return;
    // Copied, because the entry it comes from may be erased before the address is last used.
    const std::string address = found->second.address;
    // Set by MayTry and used to log the refusal once rather than at each further attempt.
    bool first = false;
    if (!m_limits.MayTry(address, &first))
    {
        // Nothing is compared: the answer tells a guesser nothing.
        if (first)
            YND_LOG(YOS_LOG_ERROR, 0, this, L"Login refused beyond the failure limit for %ls", Wide(address).c_str());
        _Refuse(protocol, YND_CODE_WRONG_CODE, true);
        return;
    }
    YNDLoginFacts facts;
    facts.teacher = authentication->IsTeacher();
    facts.passcode = authentication->GetPasscode();
    facts.className = authentication->GetClassName();
    facts.teacherCode = m_teacherCode;
    facts.teacherPresent = static_cast<bool>(m_teacher);
    _ClassFacts(facts);
    m_limits.CountComparison();
    YNDRoleDecision decision = YNDDecideRole(facts);
    // The codes were copied into the facts for the comparison alone and are wiped as soon as it is
    // done.
    YNDWipe(facts.teacherCode);
    YNDWipe(facts.classCode);
    std::vector<YDKPtr<YVMStudent>> students;
    YDKPtr<YVMClass> classObject;
    std::wstring deviceId;
    if (decision.role == YMP_ROLE_STUDENT)
    {
        // Only an accepted student is given (or makes) a hidden student.
        if (!YNDWideFromUtf8(authentication->GetDeviceID(), &deviceId))
            deviceId.clear();
        // For a hidden class this can assign or even create a student, which is why it waits until
        // the code has been accepted.
        students = _StudentsFor(deviceId, classObject);
        if (students.empty())
        {
            YND_LOG(YOS_LOG_TRACE, 0, this, L"No student for the device");
            decision = YNDRoleDecision();
        }
    }
    if (decision.code != YND_CODE_OK)
    {
        YND_LOG(YOS_LOG_TRACE, 0, this, L"Authentication refused with 0x%x (%ls)", decision.code,
                facts.teacher ? L"teacher" : L"student");
        bool close = false;
        // A wrong code counts against the address and against this connection; other refusals
        // count against neither. The connection's count is raised before the test, so with a limit
        // of 3 the third wrong code closes it.
        if (decision.code == YND_CODE_WRONG_CODE)
        {
            m_limits.Failed(address);
            close = ++found->second.refusals >= YNDLoginLimits::PER_CONNECTION;
        }
        _Refuse(protocol, decision.code, close);
        return;
    }
    protocol->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPRoleIdentityMsg>(
                                                decision.role, YMPErrorCode::FromCategory(YND_CODE_OK)));
    // The device keeps only the manager's drop slot.
    DisconnectProtocolSlots(protocol, false);
    Device device;
    device.kind = kind;
    device.teacher = decision.role == YMP_ROLE_TEACHER;
    device.number = GetNextDeviceNumber();
    device.address = address;
    // The drop slot is taken over from the pending entry, so a lost connection is noticed without
    // a gap. It must be copied before the erase below.
    device.disconnected = found->second.disconnected;
    m_pending.erase(found);
    std::wstring name;
    if (!YNDWideFromUtf8(authentication->GetDeviceName(), &name))
        name.clear();
    device.device = boost::make_shared<YTDNetworkDevice>(this, protocol, name, device.number, device.teacher,
                                                         classObject, students);
    // Entered before the device starts, so that a drop or a removal from then on finds it.
    m_devices[protocol] = device;
    // This is what later logins see as teacherPresent; _ForgetDevice clears it when this
    // connection goes.
    if (device.teacher)
        m_teacher = protocol;
    device.device->Start();
    // One hub serves all devices and is created at the first accepted login. If that fails m_hub
    // stays null, and the next login tries again.
    if (m_hub.IsNull() && !YNDGlobal().hubFactory.IsNull())
        YNDGlobal().hubFactory->CreateHub(0xFFFFFFFF, 0xFFFFFFFF, nullptr, &m_hub);
    device.device->CreateHubDevice(m_hub);
    YND_LOG(YOS_LOG_STATUS, YND_COLOUR_STATE, this, L"Authenticated %ls device %u from %ls",
            device.teacher ? L"teacher" : L"student", device.number, Wide(address).c_str());
}

// Wakes up in short ticks until the connection has logged in or gone. The timer only prompts the
// check; whether time is up is decided by CheckLoginDeadlines with its own clock. It needs an
// entry in m_pending to have any effect.
void YTDNetworkDeviceManager::_ArmLoginDeadline(const YMPProtocolPtr& protocol,
                                               const std::shared_ptr<boost::asio::steady_timer>& timer)
{
    if (!timer)
        return;
    timer->expires_after(AUTH_DEADLINE_TICK);
    // Weak holds: a connection that leaves the pending table takes its timer
    // with it, and a cancelled wait touches nothing of the manager.
    boost::weak_ptr<YMPProtocol> weakProtocol = protocol;
    std::weak_ptr<boost::asio::steady_timer> weakTimer = timer;
    timer->async_wait([this, weakProtocol, weakTimer](const boost::system::error_code& error) {
        // A cancelled wait, as when the timer is destroyed or set again, arrives here with an
        // error. Returning before this is touched matters, because the manager may be gone by
        // then.
        if (error)
            return;
        Guarded("LoginDeadline", [&] {
            std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
            YMPProtocolPtr protocol = weakProtocol.lock();
            std::shared_ptr<boost::asio::steady_timer> timer = weakTimer.lock();
            if (!protocol || !timer)
                return;
            auto found = m_pending.find(protocol);
            // The connection may have logged in or been dropped while this handler waited for the
            // lock. The entry must also still own this very timer before it is armed again.
            if (found == m_pending.end() || found->second.deadline != timer)
                return;
            CheckLoginDeadlines();
            if (m_pending.count(protocol) != 0)
                _ArmLoginDeadline(protocol, timer);
        });
    });
}

// Ends the validated connections whose time to log in has run out. It looks at the whole pending
// table, so one connection's tick or message also clears overdue ones of others. Connections not
// yet validated have no start time and are passed over; one exactly at the deadline is ended.
void YTDNetworkDeviceManager::CheckLoginDeadlines()
{
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    const auto now = m_limits.Now();
    for (auto each = m_pending.begin(); each != m_pending.end();)
    {
        if (!each->second.validatedSet || now - each->second.validatedAt < AUTH_DEADLINE)
        {
            ++each;
            continue;
        }
        // The key is copied and the iterator moved on before the erase, which destroys the one and
        // would invalidate the other.
        YMPProtocolPtr protocol = each->first;
        ++each;
        YND_LOG(YOS_LOG_STATUS, YND_COLOUR_STATE, this, L"No authentication within %d s: connection ended",
                static_cast<int>(AUTH_DEADLINE.count()));
        _SendShutdown(protocol, YND_CODE_AUTH_TIMEOUT);
        DisconnectProtocolSlots(protocol, true);
        m_pending.erase(protocol);
        protocol->Close();
    }
}

// Takes a device out of the tables without closing its connection; callers that force the end call
// Close afterwards. A protocol that is not a device is ignored.
void YTDNetworkDeviceManager::_ForgetDevice(const YMPProtocolPtr& protocol)
{
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    auto found = m_devices.find(protocol);
    if (found == m_devices.end())
        return;
    // Cut first, so that a Close that follows does not run OnConnectionDropped for a device
    // already forgotten.
    if (found->second.disconnected.connected())
        protocol->DisconnectDisconnected(found->second.disconnected);
    if (m_teacher == protocol)
        m_teacher.reset();
    // This hold keeps the device alive past the erase, so it is shut down when lookups can no
    // longer find it.
    YTDNetworkDevicePtr device = found->second.device;
    m_devices.erase(found);
    // Its claim goes with it.
    if (device)
        device->Shutdown();
}

// Handles a lost connection in either phase. For devices this is also how an orderly removal
// finishes: each one asked to leave arrives here, and after the last one _EndRemovalWhenDone wakes
// the waiting thread.
void YTDNetworkDeviceManager::OnConnectionDropped(uint32_t, YMPProtocolPtr protocol,
                                                  const boost::system::error_code& error)
{
    Guarded("OnConnectionDropped", [&] {
        std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
        YND_LOG(YOS_LOG_STATUS, YND_COLOUR_STATE, this, L"Dropped Connection: %ls", Wide(error.message()).c_str());
        if (m_pending.count(protocol) != 0)
        {
            DisconnectProtocolSlots(protocol, true);
            m_pending.erase(protocol);
        }
        else if (m_devices.count(protocol) != 0)
        {
            _ForgetDevice(protocol);
            _EndRemovalWhenDone();
        }
        YMPLog("OnConnectionDropped", std::string(error.category().name()) + ":" + std::to_string(error.value()) +
                                          ":" + error.message(),
               YMPConsole::Output);
    });
}

// Works through the m_pending entry, so it has to run before that entry is erased. With all set to
// false the drop slot stays connected for the device that takes it over. The slots are tested
// because the message slot does not exist before validation.
void YTDNetworkDeviceManager::DisconnectProtocolSlots(const YMPProtocolPtr& protocol, bool all)
{
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    auto found = m_pending.find(protocol);
    if (found == m_pending.end())
        return;
    Pending& entry = found->second;
    if (entry.validated.connected())
        protocol->DisconnectValidated(entry.validated);
    if (entry.message.connected())
        protocol->DisconnectMessageReceived(YMP_PROTOCOL_MANAGEMENT, entry.message);
    if (all && entry.disconnected.connected())
        protocol->DisconnectDisconnected(entry.disconnected);
}

// Clears what is left of one kind after its server has stopped, logged-in devices included, since
// no callback would remove them any more.
void YTDNetworkDeviceManager::_DropPending(uint32_t kind)
{
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    for (auto each = m_pending.begin(); each != m_pending.end();)
    {
        if (each->second.kind != kind)
        {
            ++each;
            continue;
        }
        YMPProtocolPtr protocol = each->first;
        DisconnectProtocolSlots(protocol, true);
        protocol->Close();
        each = m_pending.erase(each);
    }
    // Collected first, because _ForgetDevice erases from m_devices and would invalidate the
    // iterator of a loop over it.
    std::vector<YMPProtocolPtr> devices;
    for (const auto& each : m_devices)
        if (each.second.kind == kind)
            devices.push_back(each.first);
    for (const YMPProtocolPtr& protocol : devices)
    {
        _ForgetDevice(protocol);
        protocol->Close();
    }
}

// Ends the devices of one kind from outside the I/O thread, in two stages: a polite shutdown, then
// a forced one, each waited for up to 5 seconds, so about 10 at most. The caller must not hold
// m_devicesLock or be on the server's I/O thread, or the jobs it waits for could not run.
void YTDNetworkDeviceManager::RemoveDevices(uint32_t kind, bool stopping, uint16_t code)
{
    if (!IsServiceRunning(kind))
        return;
    boost::shared_ptr<YMPServer> server;
    {
        std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
        server = m_servers[kind];
    }
    {
        // The flags are raised before the job is posted. The job may finish before this thread
        // begins to wait, and the flag it cleared must not be raised again after that.
        std::lock_guard<std::mutex> wait(m_waitLock);
        m_bRemoving = true;
        m_bStopping = stopping;
    }
    if (!server->Post([this, kind, code] {
            {
                // Holds the job back while m_bHold is set. The wait gives up m_waitLock and has
                // not yet taken m_devicesLock, so other threads can go on meanwhile.
                std::unique_lock<std::mutex> wait(m_waitLock);
                m_holdChanged.wait(wait, [this] { return !m_bHold; });
            }
            DisconnectDevicesIOServiceThread(kind, code);
        }))
    {
        // The server stopped in between: no job will wake us.
        _EndRemoval();
        return;
    }
    std::unique_lock<std::mutex> wait(m_waitLock);
    // The wait tests the flag and not the signal alone, so a removal that ended before this line
    // is noticed at once.
    if (m_removal.wait_for(wait, kRemovalWait, [this] { return !m_bRemoving; }))
        return;
    YND_LOG(YOS_LOG_STATUS, YND_COLOUR_START, this, L"Timeout occurred");
    // Released while the second job is posted, because that job takes the same lock. If the last
    // device leaves in between, the forced stage finds nothing to do and simply ends the removal.
    wait.unlock();
    const bool posted = server->Post([this, kind] { WhackDevicesIOServiceThread(kind); });
    wait.lock();
    if (posted && m_removal.wait_for(wait, kRemovalWait, [this] { return !m_bRemoving; }))
        return;
    // The I/O thread does not answer: the stop goes on without it.
    YND_LOG(YOS_LOG_ERROR, 0, this, L"Whack Devices timed out");
    // No job has reported the end, so the flags are lowered here; otherwise a later drop would
    // still be weighed as part of this removal.
    m_bRemoving = false;
    m_bStopping = false;
}

// During a class change on kind 0, a student of kind 0 matches while the teacher and all devices
// of kind 1 do not. Outside a removal m_nRemovalKind is 2, which matches no device.
bool YTDNetworkDeviceManager::_IsRemoved(const Device& device)
{
    // A class change ends the students; a stop ends the teacher as well.
    return device.kind == m_nRemovalKind && (!device.teacher || m_bStopping);
}

// The polite stage: it sends the reason and leaves the devices in the table until their
// connections drop. The check at the end covers the case with no matching device, where no drop
// would ever wake the waiting thread.
void YTDNetworkDeviceManager::DisconnectDevicesIOServiceThread(uint32_t kind, uint16_t code)
{
    Guarded("DisconnectDevicesIOServiceThread", [&] {
        std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
        {
            std::lock_guard<std::mutex> wait(m_waitLock);
            m_nRemovalKind = kind;
        }
        for (const auto& each : m_devices)
            if (_IsRemoved(each.second))
                each.second.device->SendShutdown(code);
        _EndRemovalWhenDone();
    });
}

void YTDNetworkDeviceManager::_EndRemovalWhenDone()
{
    std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
    {
        std::lock_guard<std::mutex> wait(m_waitLock);
        // A kind above 1 means that the posted job has not begun. Without this test a connection
        // dropping in that gap would find no matching device and end the removal before anyone was
        // told to leave.
        if (!m_bRemoving || m_nRemovalKind > 1)
            return;
    }
    for (const auto& each : m_devices)
        if (_IsRemoved(each.second))
            return;
    _EndRemoval();
}

// The forced stage: it forgets and closes the remaining devices itself and does not wait for their
// peers. It ends the removal without a further check, as all matching devices are gone by then.
void YTDNetworkDeviceManager::WhackDevicesIOServiceThread(uint32_t kind)
{
    Guarded("WhackDevicesIOServiceThread", [&] {
        std::lock_guard<std::recursive_mutex> lock(m_devicesLock);
        YND_LOG(YOS_LOG_STATUS, YND_COLOUR_FORCED, this, L"Whack Devices BEGIN");
        std::vector<YMPProtocolPtr> ended;
        {
            std::lock_guard<std::mutex> wait(m_waitLock);
            m_nRemovalKind = kind;
        }
        // Gathered before any is forgotten, since _ForgetDevice erases from the table this loop
        // walks.
        for (const auto& each : m_devices)
            if (_IsRemoved(each.second))
                ended.push_back(each.first);
        for (const YMPProtocolPtr& protocol : ended)
        {
            _ForgetDevice(protocol);
            protocol->Close();
        }
        _EndRemoval();
        YND_LOG(YOS_LOG_STATUS, YND_COLOUR_FORCED, this, L"Whack Devices END");
    });
}

// Lowers the flags, sets the kind to 2 for no removal, and wakes the thread in RemoveDevices.
// Flags and signal share m_waitLock, so the waiter cannot miss the change between its test and its
// sleep.
void YTDNetworkDeviceManager::_EndRemoval()
{
    std::lock_guard<std::mutex> wait(m_waitLock);
    m_bRemoving = false;
    m_bStopping = false;
    m_nRemovalKind = 2;
    m_removal.notify_one();
}

namespace
{
// PostCall takes a plain function and a pointer, so this one leads back to the member.
uint32_t RunPostedJobOf(void* manager)
{
    static_cast<YTDNetworkDeviceManager*>(manager)->RunPostedJob();
    return 0;
}
} // namespace

// Queues a job and posts one window call for it. False means that the job will not run, as happens
// before listening is set up or after _StopListening. Any thread may call it.
bool YTDNetworkDeviceManager::PostToGtkThread(std::function<void()> job)
{
    std::lock_guard<std::recursive_mutex> guard(m_postLock);
    if (m_pEvents == nullptr || !m_pEvents->IsValid())
        return false;
    // Queued before the call is posted, so the call finds it. The lock is held until the result is
    // known, so on failure the last entry is still this job and can be taken back.
    m_posted.push_back(std::move(job));
    if (m_pEvents->PostCall(RunPostedJobOf, this) >= 0)
        return true;
    m_posted.pop_back();
    return false;
}

// Takes one job for each posted call, oldest first. The queue can be empty when _StopListening has
// dropped the jobs of calls already under way.
void YTDNetworkDeviceManager::RunPostedJob()
{
    std::function<void()> job;
    {
        std::lock_guard<std::recursive_mutex> guard(m_postLock);
        if (m_posted.empty())
            return;
        job = std::move(m_posted.front());
        m_posted.pop_front();
    }
    // Run after the lock is released, so a long job does not block threads that want to post.
    job();
}
