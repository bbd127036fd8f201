// The management service. Threads: the program's threads call the interface;
// the client's I/O thread runs the connect completion, the protocol's signals
// and the timers; the main thread, through the executor, runs message and
// timer handling and every program handler.
//
// Locking: one recursive lock guards all state, on every thread. It is a leaf
// lock: nothing that takes the protocol's, the client's or a connection's
// locks runs under it, and neither does anything handed to the executor nor
// any program handler. Those are queued while the lock is held and run once
// its outermost holder lets go.
//
// Attempts: every Connect, Disconnect and end of a connection starts a new
// generation. A completion, message or timer of an older one is logged and
// ignored, so a program that left a class stays out of it, and each attempt
// reports at most one outcome.
//
// Lifetime: the client, the protocol, the timers, the class list and every
// call handed to the executor refer to the service weakly; releasing the last
// program reference closes the connection.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/enable_shared_from_this.hpp>
#include <boost/signals2/connection.hpp>

#include "YMPClient.h"
#include "YMPMainThreadExecution.h"
#include "YMPManagementService.h"
#include "YMPProtocol.h"
#include "YMPServiceConnectionInfo.h"
#include "YMPTabletServiceImpl.h"

class YMPManagementServiceImpl : public YMPManagementService,
                                 public boost::enable_shared_from_this<YMPManagementServiceImpl>
{
public:
    // Service bits of the protocols.
    static constexpr uint16_t MANAGEMENT = 1;
    static constexpr uint16_t VOTE = 2;
    static constexpr uint16_t TABLET = 4;
    // The wait for the role identity and for the student acknowledgement.
    static constexpr int REPLY_TIMEOUT_MS = 5000;
    // Sent as AppVersion: 18 characters; the server does not check it.
    static constexpr const char* CLIENT_IDENTIFIER = "YOR NET CLIENT 1.0";

    // Makes the clients of the connect attempts; a TCP or WebSocket client
    // when empty.
    typedef boost::function<boost::shared_ptr<YMPClient>()> ClientMaker;

    YMPManagementServiceImpl(uint16_t protocols, bool webClient, const ClientMaker& clients = ClientMaker());
    ~YMPManagementServiceImpl() override;

    void SetConnectionStatusHandler(const StatusHandler& handler) override;
    void SetRoleHandler(const RoleHandler& handler) override;
    void SetDeviceInfo(const std::string& name, const std::string& id, int type,
                       const std::string& osVersion) override;
    bool Connect(const std::string& host, const std::string& port, bool teacher, const std::string& className,
                 const std::string& passcode) override;
    bool Connect(const std::vector<std::string>& hosts, const std::string& port, bool teacher,
                 const std::string& className, const std::string& passcode) override;
    void Disconnect() override;
    bool SendAppState(int state) override;
    bool GetVoteService(boost::shared_ptr<YMPVoteService>& service) override;
    bool GetTabletService(boost::shared_ptr<YMPTabletService>& service) override;
    void SetClassroomHandler(const ClassroomHandler& handler) override;
    bool GetClassroom(boost::shared_ptr<YMPClassroom>& classroom) override;

    // Sends the student a class list entry stands for; only while a student
    // is to be chosen.
    bool SendStudentID(const class YMPStudentImpl& student);

    // 0 idle, 1 connecting, 2 handshake, 3 validated.
    int GetConnectionState();
    // 0 none, 1 to choose, 2 choice sent, 3 accepted.
    int GetStudentState();
    YMPServiceConnectionInfoPtr GetEntry(uint16_t bit);
    // Keeps the vote and tablet services made for a validated connection.
    void StoreServices(uint64_t generation, const boost::shared_ptr<YMPService>& vote,
                       const boost::shared_ptr<YMPService>& tablet);
    // The wait for a reply, REPLY_TIMEOUT_MS unless a test shortens it.
    void SetReplyTimeout(int milliseconds);
    // Where this service's executor (and its vote and tablet services')
    // queues calls made off its main thread.
    void SetDispatcher(const YMPMainThreadExecution::Dispatcher& dispatcher);
    // What the tablet services of later connections are made with: the
    // program's activity folder and budget, a decoder maker, a clock.
    void SetTabletOptions(const YMPTabletServiceOptions& options);

private:
    class Guard;
    typedef std::function<void()> Action;
    typedef std::function<void(YMPManagementServiceImpl&)> MainThreadCall;

    // Under the lock.
    void Later(Action action);
    void HandOver(MainThreadCall call);
    void ReportConnectionStatus(int status, const boost::system::error_code& error, int hostIndex);
    void ResetConnectionInfo();
    void DisconnectLocked();
    boost::shared_ptr<YMPClient> GetClient(bool newClient);
    void DropPendingTimer();
    void StartTimer(const YMPProtocolPtr& protocol, bool authentication);
    void ReportEvent(int event, const boost::system::error_code& error);

    // Without the lock.
    static bool IsCurrent(const boost::weak_ptr<YMPManagementServiceImpl>& weak, uint64_t generation,
                          std::vector<boost::signals2::connection>& slots);
    bool ConnectToNextHost(uint64_t generation);
    void OnConnection(uint64_t generation, const YMPConnectionPtr& connection, const boost::system::error_code& error);
    void OnProtocolValidation(uint64_t generation, const YMPProtocolPtr& protocol,
                              const boost::system::error_code& error);
    void OnDropConnection(uint64_t generation, const YMPProtocolPtr& protocol, const boost::system::error_code& error);
    void OnMessageReceived(uint64_t generation, const YMPProtocolPtr& protocol, const YMPMessagePtr& message);
    void OnTimer(uint64_t generation, uint64_t timer, bool authentication, const boost::system::error_code& error);

    // On the main thread.
    void OnMessageReceivedMainThread(uint64_t generation, const YMPMessagePtr& message);
    void OnTimerMainThread(uint64_t generation, uint64_t timer, bool authentication,
                           const boost::system::error_code& error);

    std::recursive_mutex m_lock;
    int m_nLockDepth = 0;
    std::vector<Action> m_later;

    size_t m_nHostIndex = 0;
    std::vector<std::string> m_hosts;
    std::string m_port;
    bool m_bTeacher = false;
    std::string m_className;
    std::string m_passcode;
    int m_nDeviceType = 0;
    std::string m_deviceName;
    std::string m_deviceID;
    std::string m_osVersion;
    const uint16_t m_nProtocols;
    const bool m_bWebClient;
    ClientMaker m_clientMaker;
    std::map<uint16_t, YMPServiceConnectionInfoPtr> m_entries;
    std::map<uint16_t, boost::shared_ptr<YMPService>> m_services;
    YMPTabletServiceOptions m_tabletOptions;
    boost::shared_ptr<YMPClient> m_client;
    int m_nConnectionState = 0;
    uint16_t m_nActiveBits = 0;
    StatusHandler m_statusHandler;
    RoleHandler m_roleHandler;
    ClassroomHandler m_classroomHandler;
    boost::shared_ptr<YMPProtocolTimer> m_pendingTimer;
    int m_nReplyTimeoutMs = REPLY_TIMEOUT_MS;
    uint64_t m_nPendingTimer = 0;
    uint64_t m_nTimerSerial = 0;
    int m_nStudentState = 0;
    boost::shared_ptr<YMPClassroom> m_classroom;
    uint64_t m_nGeneration = 0;
    // The server granted the role in this generation.
    bool m_bRoleGranted = false;
    YMPProtocolPtr m_protocol;
    std::vector<boost::signals2::connection> m_slots;
    boost::shared_ptr<YMPMainThreadExecution> m_executor;
};
