// The application manager: the applications of the apps folder, the list of
// running programs shared through the message object "YOSApplicationManager"
// (owned by the process that hosts the bus), and command lines between
// programs.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "YOSApplication.h"
#include "YOSApplicationImpl.h"
#include "YOSCore.h"
#include "YOSCoreGlobals.h"
#include "YDKPtr.h"
#include "YOSMessage.h"

class YOSApplicationImpl;
class YOSApplicationInstanceImpl;

// The in-memory record of a command-line event (type YOS_EVENT_TYPE_APPMANAGER,
// group 0, code 0): the receiving process and the text with its terminator.
struct YOS_APPLICATION_COMMAND_RECORD
{
    uint32_t size;
    YOS_EVENT_ID id;
    void* sender;
    YOSEventAccessor senderAccessor;
    int32_t processId;
    wchar_t text[1];
};

// The running-list tick of the bus host, in milliseconds.
constexpr uint32_t YOS_APPMANAGER_TICK_MS = 1000;

class YOSApplicationManagerImpl final : public YOSCasterForwarder<YOSApplicationManager>,
                                        public YOSMessageObjectCallback,
                                        public YOSEventListenerCallback,
                                        public YOSServiceCallback
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSApplicationManagerImpl();
    ~YOSApplicationManagerImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // The caster's listeners hear the events of every application.
    YOSBOOL GetApplications(YOSList** out) override;
    YOSBOOL FindApplication(const wchar_t* sysName, YOSApplication** out) override;
    YOSBOOL GetCurrentApplication(YOSApplicationInstance** out) override;
    YOSBOOL FindApplicationByProcess(int32_t processId, YOSApplicationInstance** out) override;
    YOSBOOL TerminateAll(uint8_t flag) override;

    // YOSMessageObjectCallback of the manager's message object.
    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t kind, YOSData** out) override;
    void OnDisconnected() override;
    void OnResynced() override;
    YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out) override;
    YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out) override;

    // Timer ticks and the applications' events.
    void OnEvent(YOSEvent* event) override;

    // Makes the message object and starts the tick; undone by the stop.
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

    // Called by the core: registers the manager's event type, reads the
    // application archives and adds the service callback.
    void Setup();
    // Removes the service callback and lets go of the applications.
    void Shutdown();

    // Called by a self instance as it is made: the process's own program.
    // The name is cut to 127 characters.
    void SetOwnRecord(const wchar_t* sysName, int32_t processId);
    // Shares a command line for another process through the message object.
    void PostCommandLine(int32_t processId, const wchar_t* text);
    // Hands a command line to this process's program as one command word;
    // false while no program callback is known.
    bool DeliverCommandLine(const wchar_t* text);
    // The program's core callback (the one it runs the core with), which
    // receives the command lines of other programs as COMMAND LINE events.
    void SetProgramCallback(YOSCoreCallback callback, void* user);
    // Starts "bus:system" for a bus client that finds no host; true when a
    // start was made.
    bool LaunchBusHost();

    // The process's number of the command-line event type (after Setup).
    uint32_t GetEventType() const { return m_nEventType; }

private:
    void _LoadApplications();
    void _OnTick();
    // On a client: the running list received from the owner.
    void _ApplyRunningList(const uint8_t* bytes, uint32_t length);
    // On the bus host: one client's own record.
    void _ApplyClientRecord(const uint8_t* bytes, uint32_t length);
    // A remote instance of the process, when its application is known.
    void _AddRemote(const std::wstring& sysName, int32_t processId);
    bool _HasRemote(int32_t processId);
    // Publishes the own record (kind 0 on the bus host, 1 on a client).
    void _PublishOwnRecord();
    YOSApplicationImpl* _Find(const std::wstring& sysName);
    // The message object while the services run, retained.
    YDKPtr<YOSMessageObject> _MessageObject();

    uint32_t m_nEventType = 0;
    const bool m_bBusHost;
    std::recursive_mutex m_lock; // the applications, the remote instances, the own record
    std::map<std::wstring, YOSApplicationImpl*> m_applications; // one reference each
    std::vector<YOSApplicationInstanceImpl*> m_remotes;         // one reference each
    std::wstring m_ownSysName;
    int32_t m_nOwnProcessId = -1;

    // While the services run.
    YOSEvent* m_pTickEvent = nullptr;
    YOSTimerEventSource* m_pTimer = nullptr;
    YOSEventListener* m_pListener = nullptr;
    YOSEventHost* m_pHost = nullptr;
    YOSMessageObject* m_pMessageObject = nullptr;
    YOSEventSource* m_pMessageSource = nullptr;
    // Guards the pointers above against the stop.
    std::recursive_mutex m_serviceLock;

    // The program's callback, for command lines of other programs.
    std::mutex m_programLock;
    YOSCoreCallback m_pfnProgram = nullptr;
    void* m_pProgramUser = nullptr;
};
