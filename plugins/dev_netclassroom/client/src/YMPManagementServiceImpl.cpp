#include "YMPManagementServiceImpl.h"

#include <exception>
#include <locale>

#include <boost/algorithm/string/trim.hpp>
#include <boost/make_shared.hpp>

#include "YMPClassroom.h"
#include "YMPErrorCategory.h"
#include "YMPLog.h"
#include "YMPTabletServiceImpl.h"
#include "YMPVoteServiceImpl.h"
#include "YMPManagementMessages.h"
#include "YMPProtocolHandlers.h"
#include "YMPServiceFactory.h"
#include "YMPWebClient.h"

namespace
{
void Note(const char* operation, const std::string& text)
{
    YMPLog(operation, text, YMPConsole::Output);
}

const boost::system::error_code NO_ERROR_CODE(0, boost::system::system_category());
} // namespace

// Holds the service lock; the outermost holder runs what was queued under it
// once it has let go, in order.
class YMPManagementServiceImpl::Guard
{
public:
    explicit Guard(YMPManagementServiceImpl& service) : m_service(service)
    {
        m_service.m_lock.lock();
        ++m_service.m_nLockDepth;
    }
    ~Guard()
    {
        std::vector<Action> work;
        if (--m_service.m_nLockDepth == 0)
            work.swap(m_service.m_later);
        // A program handler may release the service's last reference.
        boost::shared_ptr<YMPManagementServiceImpl> keep;
        if (!work.empty())
            keep = m_service.weak_from_this().lock();
        m_service.m_lock.unlock();
        for (Action& action : work)
        {
            try
            {
                action();
            }
            catch (const std::exception& error)
            {
                YMPLog("ManagementService", std::string("A handler failed: ") + error.what());
            }
            action = Action();
        }
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    YMPManagementServiceImpl& m_service;
};

YMPManagementServiceImpl::YMPManagementServiceImpl(uint16_t protocols, bool webClient, const ClientMaker& clients)
    : m_nProtocols(protocols | MANAGEMENT), m_bWebClient(webClient), m_clientMaker(clients),
      m_executor(boost::make_shared<YMPMainThreadExecution>())
{
    YMPMainThreadExecution::Install(m_executor);
    m_entries[MANAGEMENT] =
        boost::make_shared<YMPServiceConnectionInfo>(true, MANAGEMENT, boost::make_shared<YMPManagementProtocolHandler>(0));
    if (m_nProtocols & VOTE)
        m_entries[VOTE] =
            boost::make_shared<YMPServiceConnectionInfo>(false, VOTE, boost::make_shared<YMPVoteProtocolHandler>(0));
    if (m_nProtocols & TABLET)
        m_entries[TABLET] =
            boost::make_shared<YMPServiceConnectionInfo>(false, TABLET, boost::make_shared<YMPTabletProtocolHandler>(0));
    for (auto& entry : m_entries)
        entry.second->SetExecutor(m_executor);
}

YMPManagementServiceImpl::~YMPManagementServiceImpl()
{
    YMPMainThreadExecution::Uninstall(m_executor.get());
    // No other thread is inside: every callback reaches the service through a
    // weak reference, which no longer locks. The connection and the timer go
    // before the client whose I/O service they use.
    if (m_pendingTimer)
        m_pendingTimer->Cancel();
    m_pendingTimer.reset();
    for (boost::signals2::connection& slot : m_slots)
        slot.disconnect();
    for (auto& entry : m_entries)
    {
        YMPProtocolPtr protocol;
        entry.second->GetProtocol(protocol);
        if (protocol && entry.second->IsPrimary())
            protocol->Close();
        entry.second->Detach();
    }
    if (m_protocol)
        m_protocol->Close();
    m_protocol.reset();
    if (m_nConnectionState == 1 && m_client)
        m_client->Cancel();
    m_services.clear();
    m_classroom.reset();
    m_client.reset();
}

void YMPManagementServiceImpl::Later(Action action)
{
    m_later.push_back(std::move(action));
}

void YMPManagementServiceImpl::HandOver(MainThreadCall call)
{
    boost::weak_ptr<YMPManagementServiceImpl> weak = weak_from_this();
    boost::shared_ptr<YMPMainThreadExecution> own = m_executor;
    Later([weak, call, own]() {
        // The service's own executor: the process-wide one may be another
        // service's, on another main loop.
        // Nothing handed over outlives the service.
        own->Run([weak, call]() {
            if (boost::shared_ptr<YMPManagementServiceImpl> service = weak.lock())
                call(*service);
        });
    });
}

void YMPManagementServiceImpl::SetConnectionStatusHandler(const StatusHandler& handler)
{
    Guard guard(*this);
    m_statusHandler = handler;
}

void YMPManagementServiceImpl::SetRoleHandler(const RoleHandler& handler)
{
    Guard guard(*this);
    m_roleHandler = handler;
}

void YMPManagementServiceImpl::SetClassroomHandler(const ClassroomHandler& handler)
{
    Guard guard(*this);
    m_classroomHandler = handler;
}

void YMPManagementServiceImpl::SetDeviceInfo(const std::string& name, const std::string& id, int type,
                                             const std::string& osVersion)
{
    Guard guard(*this);
    m_deviceName = name;
    m_deviceID = id;
    m_nDeviceType = type;
    m_osVersion = osVersion;
}

bool YMPManagementServiceImpl::Connect(const std::string& host, const std::string& port, bool teacher,
                                       const std::string& className, const std::string& passcode)
{
    return static_cast<YMPManagementService*>(this)->Connect(std::vector<std::string>{host}, port, teacher,
                                                              className, passcode);
}

bool YMPManagementServiceImpl::Connect(const std::vector<std::string>& hosts, const std::string& port, bool teacher,
                                       const std::string& className, const std::string& passcode)
{
    uint64_t generation;
    {
        Guard guard(*this);
        if (m_nConnectionState != 0)
        {
            Note("Connect", "Already connected or connecting: " + std::to_string(m_nConnectionState));
            return false;
        }
        std::vector<std::string> kept;
        for (const std::string& host : hosts)
        {
            std::string trimmed = boost::algorithm::trim_copy(host, std::locale());
            if (!trimmed.empty())
                kept.push_back(trimmed);
        }
        if (kept.empty())
        {
            Note("Connect", "No valid host names");
            return false;
        }
        if (port.empty())
        {
            Note("Connect", "Invalid port");
            return false;
        }
        if (passcode.empty())
        {
            Note("Connect", "Invalid pass code");
            return false;
        }
        ResetConnectionInfo();
        m_bTeacher = teacher;
        m_className = className;
        m_passcode = passcode;
        m_port = port;
        m_hosts = kept;
        generation = ++m_nGeneration;
        m_bRoleGranted = false;
        // Connecting from here on: a second Connect is refused at once.
        m_nConnectionState = 1;
    }
    return ConnectToNextHost(generation);
}

bool YMPManagementServiceImpl::ConnectToNextHost(uint64_t generation)
{
    boost::weak_ptr<YMPManagementServiceImpl> weak = weak_from_this();
    for (;;)
    {
        boost::shared_ptr<YMPClient> client;
        std::string host;
        std::string port;
        {
            Guard guard(*this);
            if (generation != m_nGeneration)
                return false;
            if (m_nHostIndex >= m_hosts.size())
            {
                ResetConnectionInfo();
                m_nConnectionState = 0;
                m_nActiveBits = 0;
                return false;
            }
            host = m_hosts[m_nHostIndex++];
            port = m_port;
            client = GetClient(true);
            m_nConnectionState = 1;
            m_nActiveBits = MANAGEMENT;
        }
        // Outside the lock: the client's completion takes it on its own thread.
        const bool started =
            client->Connect(host, port,
                            [weak, generation](boost::shared_ptr<YMPConnection> connection,
                                               const boost::system::error_code& error) {
                                if (boost::shared_ptr<YMPManagementServiceImpl> service = weak.lock())
                                    service->OnConnection(generation, connection, error);
                                else if (connection)
                                    connection->Disconnect();
                            });
        if (started)
        {
            Note("ConnectToHost", "Connect to host succeeded (in progress)");
            return true;
        }
    }
}

boost::shared_ptr<YMPClient> YMPManagementServiceImpl::GetClient(bool newClient)
{
    if (!newClient)
        return m_client;
    // The timer and the protocol of the old client's connection go before
    // it: they run on its I/O service.
    DropPendingTimer();
    boost::shared_ptr<YMPClient> old;
    old.swap(m_client);
    YMPProtocolPtr protocol;
    protocol.swap(m_protocol);
    if (old || protocol)
        Later([old, protocol]() mutable {
            protocol.reset();
            old.reset();
        });
    if (m_clientMaker)
        m_client = m_clientMaker();
    else if (m_bWebClient)
        m_client = boost::make_shared<YMPWebClient>();
    else
        m_client = boost::make_shared<YMPTCPClient>();
    return m_client;
}

// Whether `generation` is still the service's attempt; if so the slots made
// for it are kept (and then emptied here).
bool YMPManagementServiceImpl::IsCurrent(const boost::weak_ptr<YMPManagementServiceImpl>& weak, uint64_t generation,
                                         std::vector<boost::signals2::connection>& slots)
{
    boost::shared_ptr<YMPManagementServiceImpl> service = weak.lock();
    if (!service)
        return false;
    Guard guard(*service);
    if (generation != service->m_nGeneration)
        return false;
    service->m_slots.insert(service->m_slots.end(), slots.begin(), slots.end());
    slots.clear();
    return true;
}

void YMPManagementServiceImpl::OnConnection(uint64_t generation, const YMPConnectionPtr& connection,
                                            const boost::system::error_code& error)
{
    {
        Guard guard(*this);
        if (generation != m_nGeneration)
        {
            Note("OnConnection", "Ignoring the completion of an abandoned attempt: " + YMPErrorCodeText(error));
            if (connection)
                Later([connection]() { connection->Disconnect(); });
            return;
        }
        if (!error && connection)
        {
            Note("OnConnection", "Connection in progress");
            m_nConnectionState = 2;
            YMPProtocolPtr protocol = boost::make_shared<YMPProtocol>(connection);
            m_protocol = protocol;
            const mobileprotocol::DEVICE_TYPE deviceType = static_cast<mobileprotocol::DEVICE_TYPE>(m_nDeviceType);
            std::vector<YMPServiceConnectionInfoPtr> entries;
            if (m_nActiveBits & MANAGEMENT)
            {
                for (auto& entry : m_entries)
                {
                    entries.push_back(entry.second);
                    m_nActiveBits |= entry.first;
                }
            }
            boost::weak_ptr<YMPManagementServiceImpl> weak = weak_from_this();
            // The protocol's own locks are taken outside the service's.
            Later([weak, generation, protocol, deviceType, entries]() {
                std::vector<boost::signals2::connection> slots;
                slots.push_back(protocol->ConnectValidated(
                    [weak, generation](YMPProtocolPtr validated, const boost::system::error_code& code,
                                       mobileprotocol::DEVICE_TYPE) {
                        if (boost::shared_ptr<YMPManagementServiceImpl> service = weak.lock())
                            service->OnProtocolValidation(generation, validated, code);
                    }));
                slots.push_back(protocol->ConnectDisconnected(
                    [weak, generation](YMPProtocolPtr dropped, const boost::system::error_code& code) {
                        if (boost::shared_ptr<YMPManagementServiceImpl> service = weak.lock())
                            service->OnDropConnection(generation, dropped, code);
                    }));
                protocol->SetDeviceType(deviceType);
                for (const YMPServiceConnectionInfoPtr& entry : entries)
                    entry->Attach(protocol);
                if (!IsCurrent(weak, generation, slots))
                {
                    // A Disconnect came first.
                    for (boost::signals2::connection& slot : slots)
                        slot.disconnect();
                    for (const YMPServiceConnectionInfoPtr& entry : entries)
                        entry->DetachFrom(protocol);
                    protocol->Close();
                    return;
                }
                protocol->Start();
                // Or came while starting.
                if (!IsCurrent(weak, generation, slots))
                    protocol->Close();
            });
            return;
        }
        Note("OnConnection", "Connection error, resetting connection state to not in progress");
        m_nConnectionState = 0;
        m_nActiveBits = 0;
    }
    if (ConnectToNextHost(generation))
        return;
    Guard guard(*this);
    if (generation != m_nGeneration)
        return;
    ReportConnectionStatus(YMP_STATUS_FAILED, error ? error : YMPMakeErrorCode(YMP_CLIENT_ERROR), 0);
    ++m_nGeneration;
}

void YMPManagementServiceImpl::OnProtocolValidation(uint64_t generation, const YMPProtocolPtr& protocol,
                                                    const boost::system::error_code& error)
{
    Guard guard(*this);
    if (generation != m_nGeneration)
    {
        Note("OnProtocolValidation", "Ignoring a handshake of an abandoned attempt");
        return;
    }
    Note("OnProtocolValidation", error.message());
    if (error)
    {
        ReportConnectionStatus(YMP_STATUS_FAILED, error, 0);
        Note("OnProtocolValidation", "OnProtocolValidation error");
        m_nConnectionState = 0;
        ++m_nGeneration;
        return;
    }
    if (m_nActiveBits & MANAGEMENT)
    {
        boost::weak_ptr<YMPManagementServiceImpl> weak = weak_from_this();
        Later([weak, generation, protocol]() {
            std::vector<boost::signals2::connection> slots{protocol->ConnectMessageReceived(
                YMP_PROTOCOL_MANAGEMENT, [weak, generation](YMPProtocolPtr from, YMPMessagePtr message) {
                    if (boost::shared_ptr<YMPManagementServiceImpl> service = weak.lock())
                        service->OnMessageReceived(generation, from, message);
                })};
            if (!IsCurrent(weak, generation, slots))
                slots.front().disconnect();
        });
    }
    // Each validated connection gets vote and tablet services of its own,
    // made outside the lock: they connect to the protocol's signals.
    {
        boost::weak_ptr<YMPManagementServiceImpl> weak = weak_from_this();
        YMPServiceConnectionInfoPtr vote = GetEntry(VOTE);
        YMPServiceConnectionInfoPtr tablet = GetEntry(TABLET);
        const YMPTabletServiceOptions options = m_tabletOptions;
        Later([weak, generation, vote, tablet, options]() {
            boost::shared_ptr<YMPService> voteService;
            boost::shared_ptr<YMPService> tabletService;
            if (vote && vote->GetNegotiatedVersion() != 0)
                voteService = YMPVoteServiceImpl::Create(vote);
            if (tablet && tablet->GetNegotiatedVersion() != 0)
                tabletService = YMPTabletServiceImpl::Create(tablet, options);
            if (boost::shared_ptr<YMPManagementServiceImpl> service = weak.lock())
                service->StoreServices(generation, voteService, tabletService);
        });
    }
    YMPMessagePtr authentication = boost::make_shared<YMPAuthenticationMsg>(
        m_deviceID, m_deviceName, m_osVersion, CLIENT_IDENTIFIER, m_bTeacher, m_className, m_passcode);
    // The pass code is needed no longer than the message that carries it.
    m_passcode.clear();
    Later([protocol, authentication]() { protocol->Send(YMP_PROTOCOL_MANAGEMENT, authentication); });
    Note("OnProtocolValidation", "OnProtocolValidation success");
    m_nConnectionState = 3;
    StartTimer(protocol, true);
}

void YMPManagementServiceImpl::StartTimer(const YMPProtocolPtr& protocol, bool authentication)
{
    DropPendingTimer();
    const uint64_t timer = ++m_nTimerSerial;
    const uint64_t generation = m_nGeneration;
    boost::weak_ptr<YMPManagementServiceImpl> weak = weak_from_this();
    m_pendingTimer = protocol->CreateTimer(
        m_nReplyTimeoutMs, [weak, generation, timer, authentication](const boost::system::error_code& error) {
            if (boost::shared_ptr<YMPManagementServiceImpl> service = weak.lock())
                service->OnTimer(generation, timer, authentication, error);
        });
    m_nPendingTimer = timer;
}

void YMPManagementServiceImpl::DropPendingTimer()
{
    boost::shared_ptr<YMPProtocolTimer> timer;
    timer.swap(m_pendingTimer);
    m_nPendingTimer = 0;
    if (timer)
        Later([timer]() mutable {
            timer->Cancel();
            timer.reset();
        });
}

void YMPManagementServiceImpl::OnTimer(uint64_t generation, uint64_t timer, bool authentication,
                                       const boost::system::error_code& error)
{
    Guard guard(*this);
    HandOver([generation, timer, authentication, error](YMPManagementServiceImpl& service) {
        service.OnTimerMainThread(generation, timer, authentication, error);
    });
}

void YMPManagementServiceImpl::OnTimerMainThread(uint64_t generation, uint64_t timer, bool authentication,
                                                 const boost::system::error_code& error)
{
    Guard guard(*this);
    const char* operation = authentication ? "OnAuthenticationTimerMainThread" : "OnStudentIDTimerMainThread";
    // A late completion of an earlier timer keeps the one now pending.
    if (timer != m_nPendingTimer)
        return;
    if (!error)
    {
        Note(operation, "Timer expired");
        if (generation == m_nGeneration)
        {
            if (authentication && m_nConnectionState == 3)
            {
                DisconnectLocked();
                ReportConnectionStatus(YMP_STATUS_FAILED, YMPMakeErrorCode(YMP_CLIENT_ERROR | YMP_REQUEST_TIMEOUT), 0);
            }
            else if (!authentication && m_nStudentState == 2)
            {
                m_nStudentState = 0;
                DisconnectLocked();
                ReportConnectionStatus(YMP_STATUS_FAILED, YMPMakeErrorCode(YMP_CLIENT_ERROR | YMP_REQUEST_TIMEOUT), 0);
            }
        }
    }
    m_pendingTimer.reset();
    m_nPendingTimer = 0;
}

void YMPManagementServiceImpl::OnDropConnection(uint64_t generation, const YMPProtocolPtr&,
                                                const boost::system::error_code& error)
{
    Guard guard(*this);
    if (generation != m_nGeneration)
        return;
    Note("OnDropConnection", error.message());
    for (auto& entry : m_entries)
        entry.second->Detach();
    if (m_nConnectionState != 0)
        ReportConnectionStatus(YMP_STATUS_DROPPED, error, 0);
    Note("OnDropConnection", "Connection dropped");
    m_nConnectionState = 0;
    m_nActiveBits = 0;
    m_bRoleGranted = false;
    ++m_nGeneration;
}

void YMPManagementServiceImpl::OnMessageReceived(uint64_t generation, const YMPProtocolPtr&,
                                                 const YMPMessagePtr& message)
{
    Guard guard(*this);
    if (generation != m_nGeneration || !message)
        return;
    HandOver([generation, message](YMPManagementServiceImpl& service) {
        service.OnMessageReceivedMainThread(generation, message);
    });
}

void YMPManagementServiceImpl::ReportEvent(int event, const boost::system::error_code& error)
{
    HandOver([event, error](YMPManagementServiceImpl& service) {
        ClassroomHandler handler;
        {
            Guard guard(service);
            handler = service.m_classroomHandler;
        }
        if (handler)
            handler(event, error);
    });
}

void YMPManagementServiceImpl::OnMessageReceivedMainThread(uint64_t generation, const YMPMessagePtr& message)
{
    Guard guard(*this);
    if (generation != m_nGeneration || m_nConnectionState != 3)
    {
        Note("OnMessageReceivedMainThread", "Ignoring a message of an earlier connection");
        return;
    }
    switch (message->GetMessageType())
    {
    case YMP_MSG_ROLE_IDENTITY:
    {
        boost::shared_ptr<YMPRoleIdentityMsg> role = boost::dynamic_pointer_cast<YMPRoleIdentityMsg>(message);
        // One answer per authentication.
        if (!role || m_bRoleGranted)
            return;
        DropPendingTimer();
        const int code = role->GetErrorCode().GetErrorCode();
        if (code != YMP_NO_ERROR)
        {
            DisconnectLocked();
            ReportConnectionStatus(YMP_STATUS_FAILED, YMPMakeErrorCode(code), 0);
            return;
        }
        m_bRoleGranted = true;
        ReportConnectionStatus(YMP_STATUS_CONNECTED, NO_ERROR_CODE, static_cast<int>(m_nHostIndex) - 1);
        const int granted = role->GetRole();
        HandOver([granted](YMPManagementServiceImpl& service) {
            RoleHandler handler;
            {
                Guard guard(service);
                handler = service.m_roleHandler;
            }
            if (handler)
                handler(granted);
        });
        return;
    }
    case YMP_MSG_SHUTDOWN:
    {
        boost::shared_ptr<YMPErrorCodeMsg> shutdown = boost::dynamic_pointer_cast<YMPErrorCodeMsg>(message);
        if (!shutdown)
            return;
        DisconnectLocked();
        ReportConnectionStatus(YMP_STATUS_FAILED, YMPMakeErrorCode(shutdown->GetErrorCode().GetErrorCode()), 0);
        return;
    }
    case YMP_MSG_CLASSROOM:
    {
        boost::shared_ptr<YMPClassroomMessage> list = boost::dynamic_pointer_cast<YMPClassroomMessage>(message);
        if (!list)
            return;
        m_nStudentState = 1;
        boost::shared_ptr<YMPClassroomImpl> classroom = boost::make_shared<YMPClassroomImpl>(
            weak_from_this(), list->GetClassName(), static_cast<uint32_t>(list->GetClassValue()),
            list->GetClassFlag() != 0);
        for (const YMPStudentElementPtr& student : list->GetStudents())
            if (student)
                classroom->AddStudent(student->GetStudentName(), student->GetStudentID());
        m_classroom = classroom;
        ReportEvent(YMP_CLASSROOM_CHOOSE, NO_ERROR_CODE);
        return;
    }
    case YMP_MSG_STUDENT_ACK:
    {
        boost::shared_ptr<YMPErrorCodeMsg> ack = boost::dynamic_pointer_cast<YMPErrorCodeMsg>(message);
        if (!ack || m_nStudentState != 2)
            return;
        DropPendingTimer();
        const int code = ack->GetErrorCode().GetErrorCode();
        if (code == YMP_NO_ERROR)
        {
            m_nStudentState = 3;
            ReportEvent(YMP_CLASSROOM_ACCEPTED, YMPMakeErrorCode(code));
            return;
        }
        m_nStudentState = 1;
        ReportEvent(YMP_CLASSROOM_REFUSED, YMPMakeErrorCode(code));
        if (m_classroom && m_classroom->GetStudentCount() > 1)
            ReportEvent(YMP_CLASSROOM_CHOOSE, YMPMakeErrorCode(code));
        return;
    }
    default: return;
    }
}

void YMPManagementServiceImpl::ReportConnectionStatus(int status, const boost::system::error_code& error,
                                                      int hostIndex)
{
    ResetConnectionInfo();
    HandOver([status, error, hostIndex](YMPManagementServiceImpl& service) {
        StatusHandler handler;
        {
            Guard guard(service);
            handler = service.m_statusHandler;
        }
        if (handler)
            handler(status, error, hostIndex);
    });
}

void YMPManagementServiceImpl::ResetConnectionInfo()
{
    m_nHostIndex = 0;
    m_hosts.clear();
    m_port.clear();
    m_className.clear();
    m_passcode.clear();
    m_bTeacher = false;
    m_nStudentState = 0;
}

void YMPManagementServiceImpl::Disconnect()
{
    Guard guard(*this);
    DisconnectLocked();
}

void YMPManagementServiceImpl::DisconnectLocked()
{
    ++m_nGeneration;
    if (m_nConnectionState == 1)
    {
        if (boost::shared_ptr<YMPClient> client = GetClient(false))
            Later([client]() { client->Cancel(); });
    }
    for (auto& entry : m_entries)
    {
        YMPProtocolPtr protocol;
        entry.second->GetProtocol(protocol);
        if (protocol && entry.second->IsPrimary())
            Later([protocol]() { protocol->Close(); });
        entry.second->Detach();
    }
    std::vector<boost::signals2::connection> slots;
    slots.swap(m_slots);
    if (!slots.empty())
        Later([slots]() mutable {
            for (boost::signals2::connection& slot : slots)
                slot.disconnect();
        });
    YMPProtocolPtr protocol;
    protocol.swap(m_protocol);
    if (protocol)
        Later([protocol]() { protocol->Close(); });
    Note("Disconnect", "Disconnecting");
    m_nConnectionState = 0;
    m_nActiveBits = 0;
    m_bRoleGranted = false;
}

bool YMPManagementServiceImpl::SendAppState(int state)
{
    YMPProtocolPtr protocol;
    {
        Guard guard(*this);
        m_entries[MANAGEMENT]->GetProtocol(protocol);
    }
    return protocol && protocol->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPAppStateMsg>(state));
}

bool YMPManagementServiceImpl::SendStudentID(const YMPStudentImpl& student)
{
    YMPProtocolPtr protocol;
    YMPMessagePtr message;
    uint64_t generation;
    {
        Guard guard(*this);
        if (m_nStudentState != 1 || !m_classroom)
        {
            YMPLog("SendStudentID", "Not in Student ID Request state");
            return false;
        }
        m_entries[MANAGEMENT]->GetProtocol(protocol);
        if (!protocol)
            return false;
        std::string className;
        std::string name;
        std::string id;
        m_classroom->GetName(className);
        student.GetName(name);
        student.GetStudentID(id);
        message = boost::make_shared<YMPStudentMessage>(className.data(), className.size(), name, id);
        // Before sending: the acknowledgement may be handled on another thread
        // before Send returns.
        m_nStudentState = 2;
        generation = m_nGeneration;
    }
    const bool sent = protocol->Send(YMP_PROTOCOL_MANAGEMENT, message);
    Guard guard(*this);
    if (generation != m_nGeneration)
        return false;
    if (!sent)
    {
        if (m_nStudentState == 2)
            m_nStudentState = 1;
        return false;
    }
    if (m_nStudentState == 2)
        StartTimer(protocol, false);
    return true;
}

void YMPManagementServiceImpl::StoreServices(uint64_t generation, const boost::shared_ptr<YMPService>& vote,
                                             const boost::shared_ptr<YMPService>& tablet)
{
    // The services of an abandoned attempt are released here, outside the lock.
    boost::shared_ptr<YMPService> oldVote;
    boost::shared_ptr<YMPService> oldTablet;
    Guard guard(*this);
    if (generation != m_nGeneration)
        return;
    if (vote)
    {
        oldVote = m_services[VOTE];
        m_services[VOTE] = vote;
    }
    if (tablet)
    {
        oldTablet = m_services[TABLET];
        m_services[TABLET] = tablet;
    }
}

bool YMPManagementServiceImpl::GetVoteService(boost::shared_ptr<YMPVoteService>& service)
{
    Guard guard(*this);
    auto found = m_services.find(VOTE);
    service = found == m_services.end() ? nullptr : boost::dynamic_pointer_cast<YMPVoteService>(found->second);
    return service != nullptr;
}

bool YMPManagementServiceImpl::GetTabletService(boost::shared_ptr<YMPTabletService>& service)
{
    Guard guard(*this);
    auto found = m_services.find(TABLET);
    service = found == m_services.end() ? nullptr : boost::dynamic_pointer_cast<YMPTabletService>(found->second);
    return service != nullptr;
}

bool YMPManagementServiceImpl::GetClassroom(boost::shared_ptr<YMPClassroom>& classroom)
{
    Guard guard(*this);
    if (!m_classroom)
        return false;
    classroom = m_classroom;
    return true;
}

int YMPManagementServiceImpl::GetConnectionState()
{
    Guard guard(*this);
    return m_nConnectionState;
}

int YMPManagementServiceImpl::GetStudentState()
{
    Guard guard(*this);
    return m_nStudentState;
}

YMPServiceConnectionInfoPtr YMPManagementServiceImpl::GetEntry(uint16_t bit)
{
    Guard guard(*this);
    auto entry = m_entries.find(bit);
    return entry == m_entries.end() ? YMPServiceConnectionInfoPtr() : entry->second;
}

void YMPManagementServiceImpl::SetReplyTimeout(int milliseconds)
{
    Guard guard(*this);
    m_nReplyTimeoutMs = milliseconds;
}

void YMPManagementServiceImpl::SetDispatcher(const YMPMainThreadExecution::Dispatcher& dispatcher)
{
    m_executor->SetDispatcher(dispatcher);
}

void YMPManagementServiceImpl::SetTabletOptions(const YMPTabletServiceOptions& options)
{
    Guard guard(*this);
    m_tabletOptions = options;
}

bool YMPServiceFactory::CreateManagementService(uint16_t protocols, boost::shared_ptr<YMPManagementService>& service,
                                                const boost::function<void(boost::function<void()>)>& dispatcher,
                                                bool webClient)
{
    auto made = boost::make_shared<YMPManagementServiceImpl>(protocols, webClient);
    if (dispatcher)
        made->SetDispatcher(dispatcher);
    service = made;
    return true;
}
