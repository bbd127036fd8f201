// A connected mobile device as one tablet of the tablet device system. Its
// pen, command, property, key and lesson-change messages reach the suite
// only in the interactive mode the tablet device system gave it (the table
// in YNDTabletDeviceImpl.cpp); the suite's own pen strokes are mirrored to
// it, and in collaborate mode a worker sends it the lesson file.
//
// Locks: the send lock (every message to the device, so messages never
// interleave and a file's chunks go out in order) before the device lock
// (mode, names, tablet device, document); the device lock before the
// thread-state mutex. Nothing is sent while the device lock is held, so a
// send blocked on a slow device never holds up mode changes or input.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "YDKPtr.h"
#include "YMPProtocol.h"
#include "YMPTabletSyncDataMsg.h"

typedef boost::shared_ptr<YMPTabletSyncDataMsg> YMPTabletSyncDataMsgPtr;
#include "YTDTablet.h"

class YMPDocumentSynchronizer;
class YOMDocument;
class YOSTransform;
class YTDNetworkDevice;

// What the window showing the device's lesson hands over with it: where
// the lesson file is, for collaborate mode (empty: none).
typedef YTDDevicePropertyCallback YNDLessonView;

class YNDTabletDeviceImpl : public YTDDeviceHandler, public boost::enable_shared_from_this<YNDTabletDeviceImpl>
{
public:
    // Kinds of device input the mode can refuse, counted per kind.
    enum InputKind
    {
        kInputMouse,
        kInputKey,
        kInputTool,   // commands 0 to 9 and 18 to 255, properties
        kInputLaunch, // commands 10 to 16
        kInputSync,
        kInputKinds
    };
    // Stand-ins for tests and the fuzz target; empty members keep the real
    // road (the window system's TypeText, the synchronizer).
    struct Hooks
    {
        std::function<void(const std::wstring&)> typeText;
        std::function<void(const YMPTabletSyncDataMsgPtr&)> applySync;
        // One screen frame for a request's timestamp, on the worker thread.
        std::function<void(double)> frame;
    };
    typedef void (YNDTabletDeviceImpl::*WorkerFunction)();

    // Longest text typed from one key message, in characters.
    static constexpr size_t kMostTypedCharacters = 256;

    explicit YNDTabletDeviceImpl(const YMPProtocolPtr& protocol, const Hooks& hooks = Hooks());
    ~YNDTabletDeviceImpl() override;

    // Registration with the tablet device system; number -1 for the
    // teacher's device. The network device gives the teacher flag and,
    // when `name` is empty, the name.
    bool Start(YTDNetworkDevice* device, const std::wstring& name, int32_t number);
    bool Start(bool teacher, const std::wstring& name, int32_t number);
    void Stop();
    void SetAppState(int32_t state);
    bool SendMessage(const YMPMessagePtr& message);
    bool SendInteractive();
    bool IsInputAllowed();
    int32_t GetInteractiveMode();
    bool IsTeacher();

    // YTDDeviceHandler
    YOSBOOL SetMode(uint32_t) override { return 0; }
    YOSBOOL SetPadNumber(uint32_t) override { return 0; }
    uint32_t Reserved() override { return 0; }
    YOSBOOL SetEnabled(uint32_t enabled, uint32_t interactive, uint32_t collaborateState) override;
    // A network tablet.
    uint32_t SupportsDocumentSync() override { return 1; }
    // The window showing the device's lesson, through the tablet device.
    uint32_t SetDocumentSync(YTDDevicePropertyCallback* view, YOMDocument* document, uint8_t sync) override
    {
        return SetDocument(view, document, sync != 0) ? 1 : 0;
    }
    uint32_t GetDocumentSyncState() override { return IsDocumentSyncEnabled() ? 1 : 0; }
    void OnPenInputDown(uint8_t pen, float x, float y, uint32_t tool, float width, uint32_t colour, uint32_t style,
                        uint32_t caps, uint32_t fill, uint8_t transparency) override;
    void OnPenInputUp(uint8_t pen, float x, float y) override;
    void OnPenInputMove(uint8_t pen, float x, float y) override;

    // The lesson shown to the device: a synchronizer is made on it only with
    // the sync flag; no document drops it.
    bool SetDocument(YNDLessonView* view, YOMDocument* document, bool sync);
    bool IsDocumentSyncEnabled();
    bool HasSynchronizer();

    void OnMessageReceived(YMPProtocolPtr protocol, YMPMessagePtr message);

    // The worker slot: one worker at a time, screen frames or collaborate.
    bool StartTabletThread(WorkerFunction function);
    bool StopTabletThread(bool join);
    bool RequestFrame(int16_t state, double timestamp);
    void OnFrameBufferUpdateRequest(const YMPMessagePtr& message);
    void OnFrameBufferRequest();
    void OnStartNativeCollaborateMode();
    int16_t GetThreadState();
    bool HasWorker();
    // The frame size the device's positions are given in: the transform to
    // device units follows it, and positions are clamped to it.
    void SetFrameSize(uint32_t width, uint32_t height);

    uint64_t GetRefusedCount(InputKind kind) const { return m_refused[kind].load(); }
    // Key messages whose text was not UTF-8.
    uint64_t GetMalformedKeyCount() const { return m_malformedKeys.load(); }
    YTDDevice* GetTabletDevice();

private:
    void Refuse(InputKind kind, int32_t mode);
    // True in the pointer modes; otherwise the input is refused.
    bool PointerInputAllowed(InputKind kind);
    void LetGo(YDKPtr<YTDDevice>& copy);
    void OnMouse(const YMPMessagePtr& message);
    void OnKey(const YMPMessagePtr& message);
    void OnCommand(const YMPMessagePtr& message);
    void OnProperty(const YMPMessagePtr& message);
    void OnSyncData(const YMPMessagePtr& message);
    void PostPenEvent(uint32_t code, float x, float y, uint32_t buttons);
    void PostButtonEvent(uint32_t button);
    void PostValueEvent(uint32_t group, uint32_t code, uint32_t value);
    void PostPropertyEvent(int32_t tool, float width, uint32_t colour, uint32_t style, uint32_t caps, uint32_t fill,
                           uint32_t transparency);
    void PostAppStateEvent(int32_t state);
    void Post(YOS_EVENT_RECORD* record, uint32_t group, uint32_t code);
    void SendTabletInputPen(uint32_t tool, float width, uint32_t colour, uint32_t style, uint32_t caps, uint32_t fill,
                            uint8_t transparency);
    void SendSyncData(const YMPTabletSyncDataMsgPtr& message);
    // Sends the mode message now, or leaves it to whoever holds the send
    // lock (a chunk going out), who sends it right after.
    void SendInteractiveSoon();
    void FlushPendingInteractive();
    // After the send lock was let go: flushes a mode message left meanwhile.
    void SettlePending();
    bool SendInteractiveWith(bool keyboard);
    // Whether the worker of this generation is still wanted.
    bool WorkerWanted(uint64_t generation);
    // Before a lesson's chunk: waits while the device's transport holds more
    // than 1 MiB unsent, or until the worker is no longer wanted. False when
    // the queue went 10 s without draining at all.
    bool WaitForRoom(uint64_t generation);
    void ResetPenSettings();

    Hooks m_hooks;
    // The slot.
    std::mutex m_threadLock;
    std::condition_variable m_threadWake;
    std::shared_ptr<std::thread> m_worker;
    WorkerFunction m_workerFunction = nullptr;
    int16_t m_nThreadState = 1;
    uint64_t m_nGeneration = 0;
    double m_requestTimestamp = 0;

    std::recursive_mutex m_sendLock;
    std::atomic<bool> m_bInteractivePending{false};

    std::recursive_mutex m_lock;
    YDKPtr<YTDDevice> m_device;
    YDKPtr<YOSEventSource> m_events;
    YMPProtocolPtr m_protocol;
    bool m_bRegistering = false;
    std::wstring m_name;
    bool m_bTeacher = false;
    int32_t m_nMode = 0;
    // What the last mode message said of the keyboard.
    bool m_bKeyboardOn = false;
    boost::signals2::connection m_messageSlot;
    bool m_bStopped = false;
    float m_deviceWidth = 4294967296.0f;
    float m_deviceHeight = 4294967296.0f;
    YNDLessonView* m_pView = nullptr;
    boost::shared_ptr<YMPDocumentSynchronizer> m_synchronizer;
    bool m_bDocumentSync = false;
    int32_t m_nAppState = 0;

    // The transform lock.
    std::mutex m_transformLock;
    YDKPtr<YOSTransform> m_transform;
    uint32_t m_nFrameWidth = 0;
    uint32_t m_nFrameHeight = 0;

    // I/O thread only.
    int32_t m_nPropertyTool = -1;

    // The tablet device system's calls only.
    std::mutex m_penLock;
    bool m_bPenValid = false;
    uint32_t m_nPenTool = 0;
    float m_penWidth = 0;
    uint32_t m_nPenColour = 0xFF000000;
    uint32_t m_nPenStyle = 0;
    uint32_t m_nPenCaps = 0;
    uint32_t m_nPenFill = 0xFF000000;
    uint8_t m_nPenTransparency = 0;

    std::atomic<uint64_t> m_refused[kInputKinds] = {};
    std::atomic<bool> m_refusalLogged[kInputKinds] = {};
    std::atomic<uint64_t> m_malformedKeys{0};
};

typedef boost::shared_ptr<YNDTabletDeviceImpl> YNDTabletDevicePtr;
