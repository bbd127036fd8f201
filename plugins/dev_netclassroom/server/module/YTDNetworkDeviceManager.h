// The classroom service behind YNDNetworkDeviceManager: the settings (ports,
// automatic starts, bind address), the teacher pass code, the two servers
// started and stopped on the GTK main thread, and every accepted connection
// followed through its handshake. Authentication and the devices it makes
// come on top of the pending connections kept here.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <deque>
#include <map>
#include <set>
#include <vector>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/steady_timer.hpp>
#include <boost/signals2/connection.hpp>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YMPProtocol.h"
#include "YMPConnectionGate.h"
#include "YMPServer.h"
#include "YNDLoginGuard.h"
#include "YNDLoginWork.h"
#include "YNDManagerProbe.h"
#include "YNDVoterStore.h"
#include "YTDNetworkDevice.h"
#include "YNDNetworkDeviceManager.h"

class YDKEventManager;
class YHDHub;
class YVMClass;
class YVMStudent;
class YWSWindow;

class YTDNetworkDeviceManager final : public YDKCounted<YNDNetworkDeviceManager>, public YOSEventListenerCallback
{
public:
    static constexpr uint32_t DEFAULT_PORTS[2] = {59710, 59711};
    // Beyond these a new connection is closed at accept: connections of a
    // server in all, and those of one address not yet logged in.
    static constexpr size_t MAX_CONNECTIONS = 256;
    static constexpr size_t MAX_PENDING_PER_ADDRESS = 64;
    // A service whose port another program holds tries again this often,
    // until it starts or is stopped.
    static constexpr uint32_t PORT_RETRY_MS = 5000;
    static constexpr uint32_t CODE_DIGITS = 8;
    static constexpr size_t MIN_CODE = 6;
    static constexpr size_t MAX_CODE = 20;

    // Reads the settings and starts the services whose automatic start is on.
    YTDNetworkDeviceManager();

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL StartService(uint32_t kind) override;
    YOSBOOL StopService(uint32_t kind) override;
    YOSBOOL IsServiceRunning(uint32_t kind) override;
    YOSBOOL GetPort(uint32_t kind, uint32_t* port) override;
    void SetPort(uint32_t kind, uint32_t port) override;
    YOSBOOL GetTeacherPassword(YOSString** out) override;
    YOSBOOL SetTeacherPassword(const wchar_t* code) override;
    YOSBOOL SetServiceAutoStart(uint32_t kind, YOSBOOL start) override;

    // Tests, fuzzers and benchmarks only (YNDManagerProbeImpl.h): makes the
    // probe a manager hands out for IID_YNDNetworkDeviceManagerProbe, once.
    // Without a maker, as in every program, the id is refused.
    typedef YNDNetworkDeviceManagerProbe* (*ProbeMaker)(YTDNetworkDeviceManager* manager);
    static void SetProbeMaker(ProbeMaker maker);

    // Runs the job later on the GTK thread, where the tablet device system
    // is called (it waits for that thread, which may be waiting for this
    // manager); false, and the job dropped, when it cannot be posted.
    // Runs the job on the GTK thread soon, never waiting for it; false when
    // it will not run. Jobs still waiting when the manager ends never run.
    bool PostToGtkThread(std::function<void()> job);
    // The oldest posted job, run on the GTK thread.
    void RunPostedJob();
    // Ends the validated connections past their authentication deadline
    // (a server's I/O thread checks on every message and once a second).
    void CheckLoginDeadlines();
    // What the "Mobile devices" page tells of the services beside the
    // panel: those waiting for their port, one line each; empty when all is
    // well. GTK thread.
    std::wstring GetServiceNotice();

    // A student row is held by at most one device. A device's student
    // becomes `row` under the devices' lock, which the device's shutdown
    // holds too; a newly claimed row is held before the old one goes.
    enum class StudentChange
    {
        kShutDown,    // the device is shut down: nothing changed
        kTaken,       // another device holds the row
        kAlreadyHeld, // the row is the device's already
        kClaimed
    };
    StudentChange ChangeStudentID(int32_t row, std::atomic<int32_t>& current, const std::atomic<bool>& shutDown);
    // Lets the device's student go (nothing when it has none).
    void ReleaseStudentOf(std::atomic<int32_t>& current);
    // Queues a login's storage work (attendance, the vote device's record)
    // on the login worker, in order (see YNDLoginWork::Post); false when it
    // is not taken (the caller runs it itself).
    bool PostLoginWork(std::function<void()> job, bool behind = false)
    {
        return m_loginWork.Post(std::move(job), behind);
    }
    // The voters' answers and finished marks, under the voter lock.
    YNDVoterStore* GetVoterStore() { return &m_voters; }

    // The vote model's events, on the GTK thread through the hidden window.
    void OnEvent(YOSEvent* event) override;

private:
    friend class YNDManagerProbeImpl;
    ~YTDNetworkDeviceManager() override;

    struct Pending
    {
        uint32_t kind;
        std::string address;
        boost::signals2::connection validated;
        boost::signals2::connection message;
        boost::signals2::connection disconnected;
        // Wrong or missing codes on this connection.
        uint32_t refusals = 0;
        bool validatedSet = false;
        std::chrono::steady_clock::time_point validatedAt;
        // Looks at the login deadline once a second on the connection's I/O
        // service; goes with the entry, which the server's stop removes
        // while that service still exists.
        std::shared_ptr<boost::asio::steady_timer> deadline;
    };

    // An authenticated device: the teacher or a student of the active class.
    struct Device
    {
        uint32_t kind;
        bool teacher;
        uint32_t number;
        std::string address;
        boost::signals2::connection disconnected;
        YTDNetworkDevicePtr device;
    };
    // A validated connection not authenticated by then is ended.
    static constexpr std::chrono::seconds AUTH_DEADLINE{30};
    // Real time between two looks (the deadline itself follows the login clock).
    static constexpr std::chrono::seconds AUTH_DEADLINE_TICK{1};

    bool _StartNetworkService(uint32_t kind);
    bool _StopNetworkService(uint32_t kind);
    // GTK thread: the kind waits for its port (tried again on the retry
    // timer's ticks) or no longer; the settings page is told.
    void _WaitForPort(uint32_t kind, bool waits);
    void _RetryWaitingPorts();
    // Runs the member on the main thread and waits.
    bool _OnMainThread(bool (YTDNetworkDeviceManager::*member)(uint32_t), uint32_t kind);
    void _ReadSettings();
    void _ReadTeacherCode();
    bool _StoreTeacherCode(const std::wstring& code);
    void _ForgetSharedCode();

    void OnNewConnection(uint32_t kind, boost::shared_ptr<YMPConnection> connection,
                         const boost::system::error_code& error);
    void OnConnectionValidated(uint32_t kind, YMPProtocolPtr protocol, const boost::system::error_code& error,
                               mobileprotocol::DEVICE_TYPE type);
    void OnMessageAvailable(uint32_t kind, YMPProtocolPtr protocol, YMPMessagePtr message);
    void OnConnectionDropped(uint32_t kind, YMPProtocolPtr protocol, const boost::system::error_code& error);
    void DisconnectProtocolSlots(const YMPProtocolPtr& protocol, bool all);
    // Arms the pending connection's deadline timer for its next look.
    void _ArmLoginDeadline(const YMPProtocolPtr& protocol, const std::shared_ptr<boost::asio::steady_timer>& timer);
    void ProcessAuthentication(uint32_t kind, const YMPProtocolPtr& protocol, const YMPMessagePtr& message);
    // Sends the refusal and, at the connection's last one or beyond a limit,
    // the shutdown; the connection is then closed and forgotten.
    void _Refuse(const YMPProtocolPtr& protocol, uint16_t code, bool close);
    // The active class's name, code and whether it has students.
    void _ClassFacts(YNDLoginFacts& facts);
    uint32_t GetNextDeviceNumber();
    // The students a student device of the active class may choose from; for
    // a hidden class the one student kept for (or handed to) the device id.
    std::vector<YDKPtr<YVMStudent>> _StudentsFor(const std::wstring& deviceId, YDKPtr<YVMClass>& classObject);
    void _ForgetAssignment(const std::wstring& deviceId);
    void _ForgetDevice(const YMPProtocolPtr& protocol);
    // The authenticated device of that name; empty when none.
    YTDNetworkDevicePtr _FindDevice(const char* deviceName);
    static void _SendShutdown(const YMPProtocolPtr& protocol, uint16_t code);
    // Closes and forgets the kind's pending connections (its server stopped).
    void _DropPending(uint32_t kind);

    void RemoveDevices(uint32_t kind, bool stopping, uint16_t code);
    void DisconnectDevicesIOServiceThread(uint32_t kind, uint16_t code);
    void WhackDevicesIOServiceThread(uint32_t kind);
    void _EndRemoval();
    // Ends the removal once no device it sent a shutdown to is left.
    void _EndRemovalWhenDone();
    bool _IsRemoved(const Device& device);
    void _ListenToVoteModel();
    void _StopListening();
    void OnActiveClassChanged(YVMClass* classObject);
    void SetActiveClass(YVMClass* classObject);
    void _LogActiveClass(YVMClass* classObject);

    std::recursive_mutex m_devicesLock;
    boost::shared_ptr<YMPServer> m_servers[2];
    uint32_t m_ports[2] = {DEFAULT_PORTS[0], DEFAULT_PORTS[1]};
    // The address the servers listen on; empty: every address.
    std::string m_bindAddress;
    std::wstring m_teacherCode;
    std::map<YMPProtocolPtr, Pending> m_pending;
    std::map<YMPProtocolPtr, Device> m_devices;
    YMPProtocolPtr m_teacher;
    // The hub the devices are listed under, made at the first login.
    YDKPtr<YHDHub> m_hub;
    uint32_t m_nextDevice = 0;
    YNDLoginLimits m_limits;
    // New connections and connection lines per address, both servers alike.
    std::shared_ptr<YMPConnectionGate> m_gate = std::make_shared<YMPConnectionGate>();

    std::mutex m_waitLock;
    std::condition_variable m_removal;
    bool m_bRemoving = false;
    bool m_bStopping = false;
    bool m_bHold = false;
    // The kind being removed; 2 while none is.
    uint32_t m_nRemovalKind = 2;

    YOSEventListener* m_pListener = nullptr;
    YWSWindow* m_pDummyWindow = nullptr;
    // The kinds waiting for their port, and the timer that tries them again
    // (GTK thread), made at the first wait.
    bool m_portWaits[2] = {false, false};
    YDKPtr<YOSEvent> m_retryTick;
    YDKPtr<YOSTimerEventSource> m_retryTimer;
    YDKEventManager* m_pEvents = nullptr;
    // Posted jobs the event manager's calls run in order; those it drops at
    // its end are freed with the manager. Guards m_pEvents against posts.
    std::recursive_mutex m_postLock;
    std::deque<std::function<void()>> m_posted;
    YDKPtr<YOSEventSource> m_voteSource;
    bool m_bListening = false;
    // Guards the active class and the voters' records.
    std::recursive_mutex m_voterLock;
    YNDVoterStore m_voters{m_voterLock};
    YDKPtr<YVMClass> m_activeClass;
    // Hidden class: row id -> device id and device id -> row id.
    std::map<int32_t, std::wstring> m_studentOwners;
    std::map<std::wstring, int32_t> m_studentAssignments;
    // Rows claimed by a device (devices lock).
    std::set<int32_t> m_claims;
    uint32_t m_nClassChanges = 0;
    unsigned long m_nClassChangeThread = 0;
    std::condition_variable m_holdChanged;
    // Its jobs call back into the manager: stopped first at the end.
    YNDLoginWork m_loginWork;
    // Made at the first ask when a maker is set (devices lock).
    std::unique_ptr<YNDNetworkDeviceManagerProbe> m_probe;
};
