/*
 * Joins a device on a network protocol to its tablet in the tablet device system. Messages from
 * the device are checked against the current mode and posted as tablet events; SetEnabled changes
 * the mode, replaces the worker thread and has the device told. One kind of worker answers frame
 * requests, the other sends the lesson file on entering collaborate mode. m_lock guards the
 * device's state, m_sendLock orders what is sent and is taken before m_lock where both are held,
 * and m_threadLock guards the worker slot. Start connects both sides; Stop cuts them without
 * waiting for a worker.
 */
#include "YNDTabletDeviceImpl.h"

#include "YNDAsideThreads.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <system_error>

#include <boost/make_shared.hpp>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YMPDocumentSynchronizer.h"
#include "YMPTabletMessages.h"
#include "YNDGlobals.h"
#include "YNDLoginGuard.h"
#include "YNDScreenShare.h"
#include "YOSGeometry.h"
#include "YOSIds.h"
#include "YTDNetworkDevice.h"
#include "yws/YWSWindowSystem.h"

// What a device may do, by interactive mode:
//
//   input                          0   1              3   4          5
//   mouse 515                      -   yes            -   yes        -
//   key 516                        -   keyboard on    -   -          -
//   commands 0-9, 18-255, 518      -   yes            -   yes        -
//   commands 10-16 (launches)      -   yes            -   -          -
//   command 17, teacher's device   yes in every mode
//   sync data 520                  -   sync flag      -   sync flag  -
//
// A student in collaborate mode works on the shared lesson, not on the
// desktop: no typing and no launches there. Refused input is dropped and
// counted, each kind logged once per connection.

namespace
{
constexpr uint32_t kColourStart = 0xFF0000FF;
constexpr uint32_t kColourStop = 0xFFFF0000;
constexpr uint32_t kColourState = 0xFF008080;

// The generation of the slot the current worker thread was started for.
thread_local uint64_t t_workerGeneration = 0;

const wchar_t* const kKindNames[] = {L"mouse", L"key", L"tool", L"launch", L"sync data"};

bool PointerMode(int32_t mode)
{
    return mode == YMP_MODE_DESKTOP_CONTROL || mode == YMP_MODE_COLLABORATE_NATIVE;
}

bool CollaborateMode(int32_t mode)
{
    return mode == YMP_MODE_COLLABORATE_NATIVE || mode == YMP_MODE_COLLABORATE_NATIVE_PAUSED;
}

// The button a command presses; -1 for command 17, which presses none.
int32_t CommandButton(uint8_t command)
{
    // Commands 2 to 9 press the button one below their number (9 presses 8), commands 11 to 14 the
    // one two above (12 presses 14). Commands 0 and 1, and those from 18 up, press button 0.
    if (command <= 1)
        return 0;
    if (command <= 9)
        return command - 1;
    if (command == 10)
        return 21;
    if (command <= 14)
        return command + 2;
    if (command == 15)
        return 23;
    if (command == 16)
        return 18;
    if (command == 17)
        return -1;
    return 0;
}
} // namespace

YNDTabletDeviceImpl::YNDTabletDeviceImpl(const YMPProtocolPtr& protocol, const Hooks& hooks)
    : m_hooks(hooks), m_protocol(protocol)
{
    // A browser may share the lesson from the start; SetDocument later overwrites the flag for any
    // type of device.
    m_bDocumentSync = protocol && protocol->GetDeviceType() == mobileprotocol::DEVICE_WEB_BROWSER;
}

YNDTabletDeviceImpl::~YNDTabletDeviceImpl()
{
    Stop();
    std::lock_guard<std::mutex> guard(m_threadLock);
    // Destroying a std::thread that is still joinable ends the process, so a worker left in the
    // slot is detached.
    if (m_worker && m_worker->joinable())
        m_worker->detach();
}

bool YNDTabletDeviceImpl::Start(YTDNetworkDevice* device, const std::wstring& name, int32_t number)
{
    // Without a device the tablet counts as a student's. With one, its role is taken over, and its
    // name too when none was given.
    if (device == nullptr)
        return Start(false, name, number);
    return Start(device->IsTeacher(), name.empty() ? device->GetName() : name, number);
}

// A copy of the tablet device taken under the device lock is let go here:
// when Stop dropped the device meanwhile the copy may be the last, and the
// tablet device system's release waits for its event host, which may be
// waiting for the GTK thread; that release goes to a thread of its own.
void YNDTabletDeviceImpl::LetGo(YDKPtr<YTDDevice>& copy)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // While m_device points at the same tablet it holds a reference of its own, so this release
    // cannot be the last and may happen under the lock.
    if (copy.IsNull() || m_device.Get() == copy.Get())
    {
        copy.Release();
        return;
    }
    // Taken out of the smart pointer without a release: the one reference moves to the job below.
    YTDDevice* last = copy.Detach();
    // The release calls back into this handler (the device is switched off as
    // it leaves its system): this must outlive it.
    YNDTabletDevicePtr self = weak_from_this().lock();
    YNDRunAside([self, last]() { last->Release(); });
}

// Works in stages, because attaching the handler and subscribing to messages must both happen
// outside m_lock. Without a tablet factory no tablet is made, yet the messages are still
// subscribed and the result is still true.
bool YNDTabletDeviceImpl::Start(bool teacher, const std::wstring& name, int32_t number)
{
    YDKPtr<YTDDevice> tablet;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_bTeacher = teacher;
        m_name = name;
        if (!YNDGlobal().tabletFactory.IsNull())
        {
            m_device.Release();
            YTDDevice* made = nullptr;
            if (YNDGlobal().tabletFactory->CreateDevice(m_name.c_str(), YTD_PRODUCT_MOBILE, static_cast<uint32_t>(number),
                                                        0xFFFFFFFFu, 0xFFFFFFFFu, teacher ? 1 : 0, 0, &made) &&
                made != nullptr)
                m_device.Attach(made);
        }
        if (!m_device.IsNull())
        {
            m_events.Release();
            m_device->GetEventSource(&m_events);
            // While this is set, SetEnabled skips its own mode message on the way to
            // SendInteractive below, which reports the mode the replay ended in.
            m_bRegistering = true;
        }
        tablet = m_device;
    }
    // The tablet device replays its settings into this handler meanwhile.
    if (!tablet.IsNull())
    {
        tablet->AttachHandler(this, nullptr);
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_bRegistering = false;
    }
    LetGo(tablet);
    SendInteractive();
    // Weak, because this object holds the protocol and the protocol holds the slot: a strong
    // pointer would close a cycle that only a disconnect breaks.
    boost::weak_ptr<YNDTabletDeviceImpl> self = shared_from_this();
    YMPProtocolPtr protocol;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        protocol = m_protocol;
    }
    // Not under the device lock: the protocol dispatches its messages under
    // its own lock, and a message's handler takes the device lock.
    boost::signals2::connection slot;
    if (protocol)
        slot = protocol->ConnectMessageReceived(YMP_PROTOCOL_TABLET, [self](YMPProtocolPtr from, YMPMessagePtr message) {
            if (YNDTabletDevicePtr device = self.lock())
                device->OnMessageReceived(from, message);
        });
    bool stopped = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        stopped = m_bStopped || !m_protocol;
        if (!stopped)
            m_messageSlot = slot;
    }
    // A Stop meanwhile: no subscription outlives it.
    if (stopped)
        slot.disconnect();
    return true;
}

// Moves the subscription, the tablet and the synchronizer into locals under m_lock and lets them
// go afterwards, so disconnect and DetachHandler run without the lock. m_bStopped is set in the
// same step: a Start still under way reads it and drops the subscription it has just made.
void YNDTabletDeviceImpl::Stop()
{
    boost::signals2::connection slot;
    YDKPtr<YTDDevice> tablet;
    boost::shared_ptr<YMPDocumentSynchronizer> synchronizer;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_bStopped = true;
        slot = m_messageSlot;
        m_messageSlot = boost::signals2::connection();
        tablet.Attach(m_device.Detach());
        m_events.Release();
        synchronizer.swap(m_synchronizer);
        m_pView = nullptr;
    }
    slot.disconnect();
    if (!tablet.IsNull())
        tablet->DetachHandler();
    // Never waits: a collaborate worker may be inside a long send.
    StopTabletThread(false);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_protocol.reset();
}

void YNDTabletDeviceImpl::SetAppState(int32_t state)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_nAppState = state;
    }
    PostAppStateEvent(state);
}

bool YNDTabletDeviceImpl::SendMessage(const YMPMessagePtr& message)
{
    bool sent = false;
    {
        // m_sendLock is held over the whole send, m_lock only to copy the protocol pointer. A slow
        // connection thus holds up other senders but nobody who just reads the mode. After Stop
        // has reset the protocol the result is false.
        std::lock_guard<std::recursive_mutex> send(m_sendLock);
        YMPProtocolPtr protocol;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            protocol = m_protocol;
        }
        sent = protocol && message && protocol->Send(YMP_PROTOCOL_TABLET, message);
        FlushPendingInteractive();
    }
    // A mode message left while this send went out.
    SettlePending();
    return sent;
}

bool YNDTabletDeviceImpl::SendInteractive()
{
    return SendInteractiveWith(GetInteractiveMode() == YMP_MODE_DESKTOP_CONTROL);
}

// The mode is read only once the send lock is held, so messages leave in the order their modes
// were read. The caller's keyboard wish may be older than that: if SendInteractive saw desktop
// control and the mode has since gone off, the message says off, without a keyboard.
bool YNDTabletDeviceImpl::SendInteractiveWith(bool keyboard)
{
    bool sent = false;
    {
        std::lock_guard<std::recursive_mutex> send(m_sendLock);
        std::string name;
        int32_t mode = 0;
        YMPProtocolPtr protocol;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            name = m_name.empty() ? std::string() : YDKToUTF8(m_name.c_str());
            mode = m_nMode;
            keyboard = keyboard && mode == YMP_MODE_DESKTOP_CONTROL;
            // OnKey tests this flag as well as the mode, so typing depends on what the device was
            // last told, not on m_nMode alone.
            m_bKeyboardOn = keyboard;
            protocol = m_protocol;
        }
        sent = protocol &&
               protocol->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletInteractiveMsg>(0, name, mode, keyboard));
        // A newer mode left meanwhile follows at once.
        FlushPendingInteractive();
    }
    SettlePending();
    return sent;
}

// Closes the gap between a holder's last flush and its unlock. SendInteractiveSoon may raise the
// flag in that gap and fail to get the lock; the former holder then sends the message here. If the
// lock is taken again already, the new holder does it in turn.
void YNDTabletDeviceImpl::SettlePending()
{
    if (!m_bInteractivePending.load())
        return;
    std::unique_lock<std::recursive_mutex> send(m_sendLock, std::try_to_lock);
    if (send.owns_lock())
        FlushPendingInteractive();
}

void YNDTabletDeviceImpl::SendInteractiveSoon()
{
    // Raised before the lock is tried, so a thread holding the lock finds it in its flush or in
    // SettlePending. The other order could lose the message. This call never waits for another
    // thread's send, which may be long.
    m_bInteractivePending = true;
    std::unique_lock<std::recursive_mutex> send(m_sendLock, std::try_to_lock);
    if (send.owns_lock())
        FlushPendingInteractive();
}

void YNDTabletDeviceImpl::FlushPendingInteractive()
{
    // The exchange lets one thread take the pending message. It also ends the recursion, since
    // SendInteractive comes back here through SendInteractiveWith and then finds the flag down.
    if (m_bInteractivePending.exchange(false))
        SendInteractive();
}

bool YNDTabletDeviceImpl::IsInputAllowed()
{
    return PointerMode(GetInteractiveMode());
}

int32_t YNDTabletDeviceImpl::GetInteractiveMode()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_nMode;
}

bool YNDTabletDeviceImpl::IsTeacher()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_bTeacher;
}

YTDDevice* YNDTabletDeviceImpl::GetTabletDevice()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The pointer is read under the lock, but the lock is free again when the caller uses it.
    return m_device.Get();
}

void YNDTabletDeviceImpl::ResetPenSettings()
{
    std::lock_guard<std::mutex> guard(m_penLock);
    // With this false, the next pen down sends its tool and properties even if they equal the
    // values below.
    m_bPenValid = false;
    m_nPenTool = 0;
    m_penWidth = 0;
    m_nPenColour = 0xFF000000;
    m_nPenStyle = 0;
    m_nPenCaps = 0;
    m_nPenFill = 0xFF000000;
    m_nPenTransparency = 0;
}

// Chooses the mode under m_lock, then changes the worker and has the device told outside it.
// Disabled gives off whatever else is passed, interactive gives desktop control, and otherwise a
// teacher idles and a student collaborates, paused when collaborateState is 3: a student with 1,
// 0, 3 gets the paused mode. When the mode is already the one asked for, it returns 0 and leaves
// the worker alone.
YOSBOOL YNDTabletDeviceImpl::SetEnabled(uint32_t enabled, uint32_t interactive, uint32_t collaborateState)
{
    int32_t next = 0;
    bool frames = false;
    bool collaborate = false;
    bool registering = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        const int32_t old = m_nMode;
        uint32_t flags = 0;
        if (!m_device.IsNull())
            m_device->GetEnabled(&flags);
        YND_LOG(YOS_LOG_STATUS, kColourState, nullptr, L"%ls Enabled=%d Interactive=%d Flags=%0x CollaborateState=%d\n",
                m_bTeacher ? L"Teacher" : L"Student", enabled != 0 ? 1 : 0, interactive != 0 ? 1 : 0, flags,
                static_cast<int>(collaborateState));
        if (enabled == 0)
            next = YMP_MODE_OFF;
        else if (interactive != 0)
        {
            next = YMP_MODE_DESKTOP_CONTROL;
            frames = true;
        }
        else if (m_bTeacher)
            next = YMP_MODE_TEACHER_IDLE;
        else
        {
            next = collaborateState == 3 ? YMP_MODE_COLLABORATE_NATIVE_PAUSED : YMP_MODE_COLLABORATE_NATIVE;
            // True only on entry from outside the two collaborate modes, so pausing or resuming
            // does not start the lesson file again.
            collaborate = !CollaborateMode(old);
        }
        if (next == old)
            return 0;
        m_nMode = next;
        registering = m_bRegistering;
    }
    YND_LOG(YOS_LOG_STATUS, kColourState, nullptr, L"Entering Interactive State (%d)\n", next);
    if (collaborate)
        ResetPenSettings();
    // A screen-frame worker is joined; a collaborate worker may be inside a
    // long send and ends by itself at its next check.
    WorkerFunction running = nullptr;
    {
        // Read before the stop, which clears the slot and with it the record of which kind of
        // worker was running.
        std::lock_guard<std::mutex> guard(m_threadLock);
        running = m_workerFunction;
    }
    StopTabletThread(running != &YNDTabletDeviceImpl::OnStartNativeCollaborateMode);
    {
        std::lock_guard<std::mutex> guard(m_transformLock);
        // The scaling belonged to the old frames. Until SetFrameSize is called again, OnMouse
        // limits positions to the tablet's own extent.
        m_transform.Release();
        m_nFrameWidth = m_nFrameHeight = 0;
    }
    // Returns before the mode message below, because this worker sends it itself once the lesson
    // file has gone.
    if (collaborate)
        return StartTabletThread(&YNDTabletDeviceImpl::OnStartNativeCollaborateMode) ? 1 : 0;
    // Started before the device hears of the mode: RequestFrame drops a request that finds no
    // worker, and the device may ask as soon as it knows.
    if (frames)
        StartTabletThread(&YNDTabletDeviceImpl::OnFrameBufferRequest);
    if (registering)
        return 0;
    SendInteractiveSoon();
    return 1;
}

bool YNDTabletDeviceImpl::SetDocument(YNDLessonView* view, YOMDocument* document, bool sync)
{
    // Declared outside the lock's scope, so an old synchronizer is destroyed only after m_lock is
    // free.
    boost::shared_ptr<YMPDocumentSynchronizer> dropped;
    int32_t state = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_bDocumentSync = sync;
        // Without the flag nothing a device sends reaches the lesson.
        if (m_synchronizer && (document == nullptr || !sync))
            dropped.swap(m_synchronizer);
        else if (!m_synchronizer && document != nullptr && sync)
        {
            YDKPtr<YOMObjectFactory> factory;
            if (!YNDGlobal().objectFactory.IsNull())
                YNDGlobal().objectFactory->QueryInterface(IID_YOMObjectFactory, reinterpret_cast<void**>(&factory));
            if (!factory.IsNull())
            {
                m_synchronizer = boost::make_shared<YMPDocumentSynchronizer>(factory.Get(), document, true);
                // Weak, because this object owns the synchronizer that stores the callback; a
                // strong pointer would keep both alive through each other.
                boost::weak_ptr<YNDTabletDeviceImpl> self = shared_from_this();
                m_synchronizer->SetSyncDataCallback([self](const YMPTabletSyncDataMsgPtr& message) {
                    if (YNDTabletDevicePtr device = self.lock())
                        device->SendSyncData(message);
                });
            }
            else
                YND_LOG(YOS_LOG_ERROR, 0, nullptr, L"SetDocument: no object factory: the lesson is not shared");
        }
        m_pView = view;
        state = m_nAppState;
    }
    PostAppStateEvent(state);
    return true;
}

bool YNDTabletDeviceImpl::IsDocumentSyncEnabled()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_bDocumentSync;
}

bool YNDTabletDeviceImpl::HasSynchronizer()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return static_cast<bool>(m_synchronizer);
}

void YNDTabletDeviceImpl::SendSyncData(const YMPTabletSyncDataMsgPtr& message)
{
    SendMessage(message);
}

void YNDTabletDeviceImpl::OnMessageReceived(YMPProtocolPtr, YMPMessagePtr message)
{
    if (!message)
        return;
    // A standard exception from one message is logged and ends here, so it does not travel into
    // the protocol's dispatch, and the next message is handled as usual.
    try
    {
        switch (message->GetMessageType())
        {
        case YMP_MSG_TABLET_FRAMEBUFFER_UPDATE_REQUEST: OnFrameBufferUpdateRequest(message); break;
        case YMP_MSG_TABLET_MOUSE: OnMouse(message); break;
        case YMP_MSG_TABLET_KEY: OnKey(message); break;
        case YMP_MSG_TABLET_COMMAND: OnCommand(message); break;
        case YMP_MSG_TABLET_PROPERTY: OnProperty(message); break;
        case YMP_MSG_TABLET_SYNC_DATA: OnSyncData(message); break;
        default: break;
        }
    }
    catch (const std::exception& error)
    {
        YND_LOG(YOS_LOG_ERROR, 0, nullptr, L"OnMessageReceived: exception: %hs", error.what());
    }
}

void YNDTabletDeviceImpl::Refuse(InputKind kind, int32_t mode)
{
    // Each refusal is counted, but the exchange below lets only the first of its kind write to the
    // log, even when two threads refuse at once.
    ++m_refused[kind];
    if (!m_refusalLogged[kind].exchange(true))
        YND_LOG(YOS_LOG_STATUS, 0, nullptr, L"Input refused in mode %d (%ls)", mode, kKindNames[kind]);
}

bool YNDTabletDeviceImpl::PointerInputAllowed(InputKind kind)
{
    const int32_t mode = GetInteractiveMode();
    if (PointerMode(mode))
        return true;
    Refuse(kind, mode);
    return false;
}

void YNDTabletDeviceImpl::OnMouse(const YMPMessagePtr& message)
{
    auto mouse = boost::dynamic_pointer_cast<YMPTabletMouseMsg>(message);
    if (!mouse)
        return;
    if (!PointerInputAllowed(kInputMouse))
        return;
    int32_t ix = 0, iy = 0;
    mouse->GetPosition(ix, iy);
    YOSPOINT point{static_cast<float>(ix), static_cast<float>(iy)};
    {
        std::lock_guard<std::mutex> guard(m_transformLock);
        // Only the shared frame, and without one the tablet's own extent: a
        // device cannot aim at another monitor or past the tablet's edge.
        const bool framed = !m_transform.IsNull();
        const float right = framed ? static_cast<float>(m_nFrameWidth) : m_deviceWidth;
        const float bottom = framed ? static_cast<float>(m_nFrameHeight) : m_deviceHeight;
        // Clamped to the last position inside: with a frame 800 wide, 900 becomes 799 and -5
        // becomes 0. This comes before the scaling, because the limits are in frame pixels while
        // the result is in the tablet's units.
        point.x = std::min(std::max(point.x, 0.0f), right - 1.0f);
        point.y = std::min(std::max(point.y, 0.0f), bottom - 1.0f);
        if (framed)
            m_transform->TransformPoint(point);
    }
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return;
    const uint32_t key = mouse->GetKey();
    const uint32_t type = mouse->GetType();
    // The centre button only ever moves the pen; its press and release are dropped. The right
    // button's press is dropped too, its moves pass as pen moves and its release becomes a move
    // with 4 in place of 2. Any other key gives pen down, move and up.
    if (key == YMP_MOUSE_CENTER)
    {
        if (type == YMP_MOUSE_MOVE)
            PostPenEvent(YTD_PEN_MOVE, point.x, point.y, 2);
    }
    else if (key == YMP_MOUSE_RIGHT)
    {
        if (type == YMP_MOUSE_MOVE)
            PostPenEvent(YTD_PEN_MOVE, point.x, point.y, 2);
        else if (type == YMP_MOUSE_UP)
            PostPenEvent(YTD_PEN_MOVE, point.x, point.y, 4);
    }
    else if (type == YMP_MOUSE_DOWN)
        PostPenEvent(YTD_PEN_DOWN, point.x, point.y, 2);
    else if (type == YMP_MOUSE_MOVE)
        PostPenEvent(YTD_PEN_MOVE, point.x, point.y, 2);
    else if (type == YMP_MOUSE_UP)
        PostPenEvent(YTD_PEN_UP, point.x, point.y, 0);
}

void YNDTabletDeviceImpl::OnKey(const YMPMessagePtr& message)
{
    auto key = boost::dynamic_pointer_cast<YMPTabletKeyMsg>(message);
    if (!key)
        return;
    int32_t mode = 0;
    bool keyboard = false;
    {
        // Both values come from one hold of the lock, so the keyboard flag is not judged against a
        // mode that was set in between.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        mode = m_nMode;
        keyboard = m_bKeyboardOn;
    }
    if (mode != YMP_MODE_DESKTOP_CONTROL || !keyboard)
        return Refuse(kInputKey, mode);
    std::wstring text;
    if (!YNDWideFromUtf8(key->GetKeyCharacter(), &text))
    {
        // Counted each time but logged only the first, so a device that keeps sending such text
        // does not fill the log.
        if (m_malformedKeys++ == 0)
            YND_LOG(YOS_LOG_ERROR, 0, nullptr, L"Key text that is not UTF-8: nothing typed");
        return;
    }
    if (text.size() > kMostTypedCharacters)
    {
        YND_LOG(YOS_LOG_TRACE, 0, nullptr, L"Key text of %u characters: only the first %u typed",
                static_cast<unsigned>(text.size()), static_cast<unsigned>(kMostTypedCharacters));
        text.resize(kMostTypedCharacters);
    }
    if (text.empty())
        return;
    if (m_hooks.typeText)
        m_hooks.typeText(text);
    else if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->TypeText(text.c_str(), 0);
}

void YNDTabletDeviceImpl::OnCommand(const YMPMessagePtr& message)
{
    auto command = boost::dynamic_pointer_cast<YMPTabletCommandMsg>(message);
    if (!command)
        return;
    const uint8_t code = static_cast<uint8_t>(command->GetCommand());
    const int32_t button = CommandButton(code);
    int32_t mode = 0;
    bool teacher = false;
    // A copy, so that SetControl below runs without m_lock and the tablet stays alive through it;
    // each way out hands the copy to LetGo.
    YDKPtr<YTDDevice> tablet;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        mode = m_nMode;
        teacher = m_bTeacher;
        tablet = m_device;
    }
    // Command 17 alone gives a negative button. It is dealt with before the mode test, and from a
    // student's device it only resets m_nPropertyTool.
    if (button < 0)
    {
        // The teacher's device asks for the desktop, in any mode.
        m_nPropertyTool = -1;
        if (teacher && !tablet.IsNull())
            tablet->SetControl(1, 1, 0, YTD_ENABLE_INTERACTIVE);
        LetGo(tablet);
        return;
    }
    LetGo(tablet);
    const bool launch = code >= 10 && code <= 16;
    if (launch ? mode != YMP_MODE_DESKTOP_CONTROL : !PointerMode(mode))
        return Refuse(launch ? kInputLaunch : kInputTool, mode);
    // Commands 2 to 4 choose the tools 1 to 3 whose properties OnProperty passes on; command 3,
    // for example, sets 2. Any other accepted command sets -1, and later property messages are
    // dropped. A refused command returned above and leaves the tool as it was.
    m_nPropertyTool = code >= 2 && code <= 4 ? code - 1 : -1;
    PostButtonEvent(static_cast<uint32_t>(button));
}

void YNDTabletDeviceImpl::OnProperty(const YMPMessagePtr& message)
{
    auto property = boost::dynamic_pointer_cast<YMPTabletPropertyMsg>(message);
    if (!property)
        return;
    if (!PointerInputAllowed(kInputTool))
        return;
    if (m_nPropertyTool == -1)
        return;
    PostPropertyEvent(m_nPropertyTool, property->GetLineWidth(), property->GetLineColor(), property->GetLineStyle(),
                      property->GetLineCaps(), property->GetFillColor(),
                      static_cast<uint8_t>(property->GetLineTransparency()));
}

void YNDTabletDeviceImpl::OnSyncData(const YMPMessagePtr& message)
{
    auto sync = boost::dynamic_pointer_cast<YMPTabletSyncDataMsg>(message);
    if (!sync)
        return;
    int32_t mode = 0;
    bool flag = false;
    boost::shared_ptr<YMPDocumentSynchronizer> synchronizer;
    YDKPtr<YOSEventSource> events;
    {
        // The mode and flag belong to one moment, and the copies keep the synchronizer and the
        // event source alive through ApplySyncData, even if Stop drops them meanwhile.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        mode = m_nMode;
        flag = m_bDocumentSync;
        synchronizer = m_synchronizer;
        events = m_events;
    }
    if (!PointerMode(mode) || !flag)
        return Refuse(kInputSync, mode);
    if (m_hooks.applySync)
        m_hooks.applySync(sync);
    else if (synchronizer && !events.IsNull())
        synchronizer->ApplySyncData(sync, events);
}

// Completes a record whose payload the caller has filled: adds the id, sender and tablet, makes an
// event of it and posts it to the tablet's event source. If the tablet, the source or the event
// factory is missing, the event is dropped. The local copies keep both objects alive while m_lock
// is free for the posting.
void YNDTabletDeviceImpl::Post(YOS_EVENT_RECORD* record, uint32_t group, uint32_t code)
{
    YDKPtr<YOSEventSource> events;
    YDKPtr<YTDDevice> tablet;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        events = m_events;
        tablet = m_device;
    }
    if (events.IsNull() || tablet.IsNull() || g_oEventFactory.IsNull())
        return LetGo(tablet);
    record->id = YOSMakeEventId(YNDGlobal().tabletDeviceEventType, group, code);
    record->sender = events.Get();
    record->senderAccessor = YOSEventValueAccessor;
    // Every payload starts with the tablet device after the long header.
    auto* device = reinterpret_cast<YTD_TABLET_BUTTON_RECORD*>(record);
    device->device = tablet.Get();
    device->deviceAccessor = YOSEventValueAccessor;
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory->CreateEvent(record, &event) && !event.IsNull())
        events->Post(event);
    // The event was made from a record that names the tablet, so it is let go while this function
    // still holds its copy of the tablet.
    event.Release();
    LetGo(tablet);
}

namespace
{
// An event record with its size set and everything else zero.
template <class Record> Record Blank()
{
    Record record = {};
    // The size of the whole record, payload included: Post receives only a pointer to the header
    // and could not work it out.
    record.header.size = sizeof(record);
    return record;
}
} // namespace

void YNDTabletDeviceImpl::PostPenEvent(uint32_t code, float x, float y, uint32_t buttons)
{
    auto record = Blank<YTD_TABLET_PEN_RECORD>();
    record.x = x;
    record.y = y;
    record.penIndex = YND_TABLET_PEN_PRESSURE;
    record.buttons = buttons;
    Post(&record.header, YTD_GROUP_PEN, code);
}

// Buttons and app states share the record of one value.
void YNDTabletDeviceImpl::PostValueEvent(uint32_t group, uint32_t code, uint32_t value)
{
    auto record = Blank<YTD_TABLET_BUTTON_RECORD>();
    record.value = value;
    Post(&record.header, group, code);
}

void YNDTabletDeviceImpl::PostButtonEvent(uint32_t button)
{
    PostValueEvent(YTD_GROUP_PEN, YTD_PAD_BUTTON, button);
}

void YNDTabletDeviceImpl::PostPropertyEvent(int32_t tool, float width, uint32_t colour, uint32_t style, uint32_t caps,
                                            uint32_t fill, uint32_t transparency)
{
    auto record = Blank<YND_TABLET_PROPERTY_RECORD>();
    record.tool = tool;
    record.lineWidth = width;
    record.lineColour = colour;
    record.lineStyle = style;
    record.lineCaps = caps;
    record.fillColour = fill;
    record.transparency = transparency;
    Post(&record.header, YTD_GROUP_PEN, YND_TABLET_PROPERTY);
}

void YNDTabletDeviceImpl::PostAppStateEvent(int32_t state)
{
    // The state travels in an unsigned field, so a negative one wraps: -1 goes out as 4294967295.
    PostValueEvent(YND_GROUP_STATE, YND_TABLET_APP_STATE, static_cast<uint32_t>(state));
}

// Tells the device about the tool and its line properties, but only when something differs from
// the values last stored. The tool goes out as a command one higher, so PEN (1) becomes command 2.
// The pen lock covers the comparison and the update, not the two sends between them, which may be
// slow.
void YNDTabletDeviceImpl::SendTabletInputPen(uint32_t tool, float width, uint32_t colour, uint32_t style,
                                             uint32_t caps, uint32_t fill, uint8_t transparency)
{
    {
        std::lock_guard<std::mutex> guard(m_penLock);
        if (m_bPenValid && tool == m_nPenTool && width == m_penWidth && colour == m_nPenColour &&
            style == m_nPenStyle && caps == m_nPenCaps && fill == m_nPenFill && transparency == m_nPenTransparency)
            return;
    }
    static const wchar_t* const names[] = {L"SELECTION", L"PEN", L"HIGHLIGHTER", L"ERASER"};
    // Also guards the lookup in names, which has the entries 0 to 3. A tool beyond them is neither
    // sent nor stored.
    if (tool > 3)
    {
        YND_LOG(YOS_LOG_STATUS, 0, nullptr, L"Invalid Command %d", static_cast<int>(tool));
        return;
    }
    YND_LOG(YOS_LOG_STATUS, 0, nullptr, L"Pen = %ls", names[tool]);
    SendMessage(boost::make_shared<YMPTabletCommandMsg>(static_cast<char>(tool + 1)));
    SendMessage(boost::make_shared<YMPTabletPropertyMsg>(width, colour, style, caps, fill,
                                                         static_cast<char>(transparency)));
    std::lock_guard<std::mutex> guard(m_penLock);
    m_bPenValid = true;
    m_nPenTool = tool;
    m_penWidth = width;
    m_nPenColour = colour;
    m_nPenStyle = style;
    m_nPenCaps = caps;
    m_nPenFill = fill;
    m_nPenTransparency = transparency;
}

namespace
{
uint32_t PenKey(uint8_t pen)
{
    // Two pen numbers have a button of their own; any other pen is sent as the left one.
    switch (pen)
    {
    case 0x95: return YMP_MOUSE_CENTER;
    case 0x94: return YMP_MOUSE_RIGHT;
    default: return YMP_MOUSE_LEFT;
    }
}

// Truncated toward zero; out of range or not finite gives 0.
int32_t PenCoordinate(float value)
{
    // Converting a float that does not fit an int32_t is undefined, so such values are caught
    // first. As a float, 2147483647 rounds up to 2147483648, so the first limit refuses just the
    // values too large to fit. Within range, 12.9 gives 12 and -12.9 gives -12.
    if (!std::isfinite(value) || value >= 2147483647.0f || value <= -2147483648.0f)
        return 0;
    return static_cast<int32_t>(value);
}
} // namespace

void YNDTabletDeviceImpl::OnPenInputDown(uint8_t pen, float x, float y, uint32_t tool, float width, uint32_t colour,
                                         uint32_t style, uint32_t caps, uint32_t fill, uint8_t transparency)
{
    // Sent ahead of the press, so the device has the tool and line properties before the stroke
    // begins. Moves and the release then carry positions only.
    SendTabletInputPen(tool, width, colour, style, caps, fill, transparency);
    YND_LOG(YOS_LOG_STATUS, 0, nullptr, L"DOWN = %f , %f", static_cast<double>(x), static_cast<double>(y));
    SendMessage(boost::make_shared<YMPTabletMouseMsg>(YMP_MOUSE_DOWN, PenKey(pen), PenCoordinate(x), PenCoordinate(y)));
}

void YNDTabletDeviceImpl::OnPenInputUp(uint8_t pen, float x, float y)
{
    SendMessage(boost::make_shared<YMPTabletMouseMsg>(YMP_MOUSE_UP, PenKey(pen), PenCoordinate(x), PenCoordinate(y)));
}

void YNDTabletDeviceImpl::OnPenInputMove(uint8_t pen, float x, float y)
{
    SendMessage(boost::make_shared<YMPTabletMouseMsg>(YMP_MOUSE_MOVE, PenKey(pen), PenCoordinate(x), PenCoordinate(y)));
}

// Prepares the scaling with which OnMouse turns frame pixels into the tablet's units, each axis by
// itself: were the extent 4000 and the frame 1000 wide, x would be multiplied by 4. An empty frame
// or a missing geometry factory leaves no transform, and OnMouse then uses the tablet's own extent
// as its limit.
void YNDTabletDeviceImpl::SetFrameSize(uint32_t width, uint32_t height)
{
    std::lock_guard<std::mutex> guard(m_transformLock);
    m_transform.Release();
    m_nFrameWidth = width;
    m_nFrameHeight = height;
    if (width == 0 || height == 0 || g_oGeometryFactory.IsNull())
        return;
    const float sx = m_deviceWidth / static_cast<float>(width);
    const float sy = m_deviceHeight / static_cast<float>(height);
    g_oGeometryFactory->CreateScaling(static_cast<double>(sx), static_cast<double>(sy), &m_transform);
}

// The worker slot.

bool YNDTabletDeviceImpl::StartTabletThread(WorkerFunction function)
{
    std::lock_guard<std::mutex> guard(m_threadLock);
    // One worker at a time. A worker that has finished still fills the slot until StopTabletThread
    // clears it, so a stop must come before the next start.
    if (m_worker)
        return false;
    YND_LOG(YOS_LOG_STATUS, kColourStart, nullptr, L"Starting RFB Thread\n");
    // The state is 0 when the worker is to leave, 1 when nothing is asked of it and 2 when a frame
    // is.
    m_nThreadState = 1;
    // A detached worker may still be running when the state returns to 1 for its successor. The
    // number tells them apart: the worker of generation 1 sees 2 here and leaves.
    const uint64_t generation = ++m_nGeneration;
    m_workerFunction = function;
    YNDTabletDevicePtr self = shared_from_this();
    // Counted: a worker let go of (a mode change, Stop) runs on by itself,
    // and the service stop waits for it.
    m_worker = std::make_shared<std::thread>(YNDStartWorker([self, function, generation]() {
        // The worker functions take no arguments, so the number reaches them through this thread's
        // own variable.
        t_workerGeneration = generation;
        ((*self).*function)();
    }));
    return true;
}

// Serves frame requests with 2 and StopTabletThread with 0. Once the state is 0 further calls
// fail, so a late request cannot call a stopped worker back. Only the latest timestamp is kept.
bool YNDTabletDeviceImpl::RequestFrame(int16_t state, double timestamp)
{
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (!m_worker || m_nThreadState == 0)
        return false;
    m_requestTimestamp = timestamp;
    m_nThreadState = state;
    m_threadWake.notify_one();
    return true;
}

bool YNDTabletDeviceImpl::StopTabletThread(bool join)
{
    if (!RequestFrame(0, 0.0))
        return false;
    std::shared_ptr<std::thread> worker;
    {
        // The pointer is copied and the lock freed before the join: a leaving worker needs
        // m_threadLock to see that it should stop, and a join under the lock would never return.
        std::lock_guard<std::mutex> guard(m_threadLock);
        worker = m_worker;
    }
    if (worker)
    {
        // A worker that ends the device joins nothing: it would wait for itself.
        if (join && worker->get_id() != std::this_thread::get_id())
        {
            YND_LOG(YOS_LOG_STATUS, kColourStop, nullptr, L"Stopping RFB Thread (Join)\n");
            worker->join();
        }
        else
        {
            YND_LOG(YOS_LOG_STATUS, kColourStop, nullptr, L"Stopping RFB Thread (Detach)\n");
            worker->detach();
        }
    }
    std::lock_guard<std::mutex> guard(m_threadLock);
    // Cleared only if the slot still holds the worker taken above. Until this point
    // StartTabletThread refuses, so no new worker can start beside one being joined.
    if (m_worker == worker)
    {
        m_worker.reset();
        m_workerFunction = nullptr;
    }
    return true;
}

void YNDTabletDeviceImpl::OnFrameBufferUpdateRequest(const YMPMessagePtr& message)
{
    auto request = boost::dynamic_pointer_cast<YMPTabletFramebufferUpdateRequestMsg>(message);
    // With no worker, or one told to leave, the request is dropped. A collaborate worker only
    // tests the state for zero, so a 2 changes nothing for it.
    if (request)
        RequestFrame(2, request->GetTimestamp());
}

int16_t YNDTabletDeviceImpl::GetThreadState()
{
    std::lock_guard<std::mutex> guard(m_threadLock);
    return m_nThreadState;
}

bool YNDTabletDeviceImpl::HasWorker()
{
    std::lock_guard<std::mutex> guard(m_threadLock);
    return static_cast<bool>(m_worker);
}

bool YNDTabletDeviceImpl::WorkerWanted(uint64_t generation)
{
    std::lock_guard<std::mutex> guard(m_threadLock);
    // The state alone would not do: a new start sets it to 1 again, and an older worker would take
    // that for its own.
    return m_nThreadState != 0 && generation == m_nGeneration;
}

void YNDTabletDeviceImpl::OnFrameBufferRequest()
{
    YNDTabletDevicePtr self = shared_from_this();
    const uint64_t generation = t_workerGeneration;
    YND_LOG(YOS_LOG_STATUS, kColourStart, nullptr, L"Entering RFB Thread\n");
    // The screen itself unless a stand-in was given; one per run, so a
    // device entering desktop control again gets a whole picture first.
    std::unique_ptr<YNDScreenShare> share;
    if (!m_hooks.frame)
        share.reset(new YNDScreenShare(*this, YNDScreenShare::WindowSystemSource()));
    std::unique_lock<std::mutex> lock(m_threadLock);
    for (;;)
    {
        // Tested again after each wake, because a condition variable may also wake without a
        // notify. Stop and a newer generation are looked for before each wait, so a signal given
        // while a frame was being made is not slept through.
        while (m_nThreadState != 2 || generation != m_nGeneration)
        {
            if (m_nThreadState == 0 || generation != m_nGeneration)
            {
                YND_LOG(YOS_LOG_STATUS, kColourStop, nullptr, L"Exiting RFB Thread\n");
                return;
            }
            m_threadWake.wait(lock);
        }
        // Requests meanwhile set 2 again and collapse into the next frame.
        const double timestamp = m_requestTimestamp;
        // Reset before the lock is freed, so a request that comes while the frame is made sets 2
        // again and is answered in the next round. A reset after the frame would wipe out that
        // request, or a 0 from a stop.
        m_nThreadState = 1;
        lock.unlock();
        if (m_hooks.frame)
            m_hooks.frame(timestamp);
        else
            share->Frame(timestamp);
        lock.lock();
    }
}

// Holds the lesson file back while more than 1 MiB is queued on the connection, looking every 5
// ms. The ten seconds count from the last time the queue shrank, so a slow device that keeps
// reading is waited for as long as it takes. False means that nothing drained in that time; the
// caller then stops pacing for the rest of the file.
bool YNDTabletDeviceImpl::WaitForRoom(uint64_t generation)
{
    constexpr size_t LESSON_QUEUE_BYTES = 1024 * 1024;
    constexpr auto SEND_PATIENCE = std::chrono::seconds(10);
    YMPConnectionPtr connection;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (m_protocol)
            connection = m_protocol->GetConnection();
    }
    if (!connection)
        return true;
    size_t queued = connection->GetQueuedBytes();
    auto drained = std::chrono::steady_clock::now();
    while (queued > LESSON_QUEUE_BYTES)
    {
        // True here does not mean that there is room: it hands over to the caller, whose own check
        // then ends the transfer.
        if (!WorkerWanted(generation) || !CollaborateMode(GetInteractiveMode()))
            return true;
        if (std::chrono::steady_clock::now() - drained > SEND_PATIENCE)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const size_t left = connection->GetQueuedBytes();
        if (left < queued)
            drained = std::chrono::steady_clock::now();
        queued = left;
    }
    return true;
}

// Sends the lesson file chunk by chunk, then the mode message. Without a view or a document path
// only the mode message goes out. A failed send ends the file as the last chunk does, and the mode
// message is still tried. Each early exit leaves through the settle guard, so a mode message left
// waiting is looked after.
void YNDTabletDeviceImpl::OnStartNativeCollaborateMode()
{
    YNDTabletDevicePtr self = shared_from_this();
    const uint64_t generation = t_workerGeneration;
    YND_LOG(YOS_LOG_STATUS, kColourStart, nullptr, L"Entering StartNativeCollaborate Thread\n");
    // The mode may have changed again before this thread got to run; its successor then does the
    // work.
    if (!WorkerWanted(generation))
        return;
    // A mode change that found the send lock taken left its message for the
    // holder; leaving with the lock held, the worker still sends it once the
    // lock is free (this guard ends after every lock below).
    struct SettleOnExit
    {
        YNDTabletDeviceImpl& device;
        ~SettleOnExit() { device.SettlePending(); }
    } settle{*this};
    // Under the send lock: a mode left for the worker goes out before it ends.
    auto stillWanted = [&]() {
        if (WorkerWanted(generation) && CollaborateMode(GetInteractiveMode()))
            return true;
        FlushPendingInteractive();
        YND_LOG(YOS_LOG_STATUS, kColourStop, nullptr,
                L"Exiting StartNativeCollaborate Thread - No longer in collaborate mode\n");
        return false;
    };
    std::wstring path;
    {
        // SetDocument and Stop replace m_pView under this lock, so the path is fetched in the same
        // hold that reads the pointer.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!CollaborateMode(m_nMode))
        {
            YND_LOG(YOS_LOG_STATUS, kColourStop, nullptr,
                    L"Exiting StartNativeCollaborate Thread - No longer in collaborate mode\n");
            return;
        }
        if (m_pView != nullptr && !m_pView->GetDocumentPath(path))
            path.clear();
    }
    // The send lock per chunk only: mode changes, input and Stop go on
    // between chunks, and a changed mode ends the transfer before the next.
    if (!path.empty())
    {
        // One message serves the whole file: the loop sends it again until IsLastChunk says that
        // the end is reached.
        auto file = boost::make_shared<YMPFileTransferMsg>(YDKToUTF8(path.c_str()));
        // The file goes no faster than the device reads it: the transports
        // drop a device whose queue passes 4 MiB. A device that reads nothing
        // is left to that rule.
        bool paced = true;
        for (;;)
        {
            // Waited for before the send lock is taken, so other messages can go out while the
            // queue drains. Once false, paced stays false.
            if (paced)
                paced = WaitForRoom(generation);
            std::unique_lock<std::recursive_mutex> send(m_sendLock);
            // Asked only after the lock is held, because the wait for room or for the lock may
            // have outlasted the mode.
            if (!stillWanted())
                return;
            const auto started = std::chrono::steady_clock::now();
            const bool more = SendMessage(file) && !file->IsLastChunk();
            // SendMessage has settled once already, but inside this hold of the lock. A mode left
            // between that and the unlock is caught only by the call that follows.
            send.unlock();
            SettlePending();
            if (!more)
                break;
            // After a slow chunk the device's other senders (pen mirroring,
            // sync data), waiting for the send lock, get their turn before
            // the next one: the lock is not fair.
            if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(10))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    {
        // The check and the mode message share one hold of the send lock, so no other sender's
        // message comes between them.
        std::lock_guard<std::recursive_mutex> send(m_sendLock);
        if (!stillWanted())
            return;
        // The device learns of collaborate mode only now, after the file. The keyboard is passed
        // as off, since typing belongs to desktop control.
        SendInteractiveWith(false);
    }
    SettlePending();
    YND_LOG(YOS_LOG_STATUS, kColourStop, nullptr, L"Exiting StartNativeCollaborate Thread\n");
}
