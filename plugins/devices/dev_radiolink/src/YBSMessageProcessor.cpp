#include "YBSMessageProcessor.h"

#include <exception>

#include "YBSClock.h"
#include "YBSConnection.h"
#include "YBSFrameIO.h"
#include "YDKGlobals.h"

namespace
{
// Retries of one ReadFrame or WriteFrame: three calls, each waiting up to
// the stream's time-out.
constexpr uint32_t kFrameRetries = 2;
constexpr int32_t kSendThreadPriority = 3;

YDKPtr<YOSThreadEvent> YBSCreateEvent(bool initiallySet)
{
    YDKPtr<YOSThreadEvent> event;
    // Mode 0: manual reset, the event stays set until reset.
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadEvent(0, initiallySet ? 1 : 0, &event);
    return event;
}

bool YBSIsMatcherExempt(uint8_t group, uint8_t identifier)
{
    return (group == YBS_GROUP_HUB && identifier == YBS_MSG_DEVICE_POLLED_2) ||
           (group == YBS_GROUP_BINDING && identifier == YBS_MSG_BIND_REQUEST);
}
} // namespace

YBSMessageProcessor::YBSMessageProcessor(YBSClock* clock)
    : m_clock(clock != nullptr ? clock : YBSGetSystemClock()),
      m_protocol(nullptr),
      m_running(false),
      m_busy(false),
      m_expectedAddress(0),
      m_expectedGroup(0),
      m_expectedIdentifier(0),
      m_failed(false)
{
}

YBSMessageProcessor::~YBSMessageProcessor()
{
    Stop();
}

bool YBSMessageProcessor::Start(YBSConnection* connection, YBSMessageProcessorCallback* protocol)
{
    Stop();
    if (connection == nullptr || protocol == nullptr || g_oThreadFactory.IsNull())
        return false;
    YDKPtr<YOSIO> stream;
    if (!connection->GetIO(&stream) || stream.IsNull() || !stream->IsOpen())
        return false;
    YDKPtr<YBSDeviceIO> deviceStream;
    if (stream.QueryInterface(deviceStream))
        deviceStream->SetTimeout(YBS_STREAM_TIMEOUT);

    // The events live as long as the processor: a reading thread may still
    // hold one while the processor stops.
    if (m_queueEvent.IsNull())
        m_queueEvent = YBSCreateEvent(false);
    if (m_wakeEvent.IsNull())
        m_wakeEvent = YBSCreateEvent(true);
    if (m_confirmEvent.IsNull())
        m_confirmEvent = YBSCreateEvent(true);
    if (m_responseEvent.IsNull())
        m_responseEvent = YBSCreateEvent(true);
    if (m_queueEvent.IsNull() || m_wakeEvent.IsNull() || m_confirmEvent.IsNull() || m_responseEvent.IsNull())
        return false;
    m_queueEvent->Reset();

    YDKPtr<YOSThread> thread;
    if (!g_oThreadFactory->CreateThread(this, L"Hub Protocol Send Thread", kSendThreadPriority, 0, &thread) ||
        thread.IsNull())
        return false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_queueLock);
        m_stream = stream;
        m_protocol = protocol;
        m_thread = thread;
        m_running = true;
        m_busy = false;
    }
    if (!thread->Start())
    {
        Stop();
        return false;
    }
    return true;
}

void YBSMessageProcessor::Stop()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_expectationLock);
        m_pollMap.clear();
    }
    YDKPtr<YOSThread> thread;
    {
        std::lock_guard<std::recursive_mutex> guard(m_queueLock);
        m_running = false;
        thread = m_thread;
    }
    // Wake the thread wherever it waits; it then finds running clear.
    for (YOSThreadEvent* event : {m_queueEvent.Get(), m_wakeEvent.Get(), m_confirmEvent.Get(), m_responseEvent.Get()})
        if (event != nullptr)
            event->Set();
    if (!thread.IsNull())
        thread->Stop();
    std::lock_guard<std::recursive_mutex> guard(m_queueLock);
    m_thread.Release();
    m_stream.Release();
    m_queue.clear();
    m_protocol = nullptr;
    m_busy = false;
}

bool YBSMessageProcessor::Send(const uint8_t* buffer, uint32_t options)
{
    if (buffer == nullptr)
        return false;
    QueuedFrame frame;
    std::copy(buffer, buffer + YBS_FRAME_BUFFER_SIZE, frame.buffer.begin());
    frame.options = options;
    std::lock_guard<std::recursive_mutex> guard(m_queueLock);
    if (!m_running)
        return false;
    if ((options & SEND_IF_IDLE) != 0 && (!m_queue.empty() || m_busy))
        return false;
    m_queue.push_back(frame);
    m_queueEvent->Set();
    return true;
}

void YBSMessageProcessor::MarkPolled(uint16_t address)
{
    std::lock_guard<std::recursive_mutex> guard(m_expectationLock);
    m_pollMap[address] = 0;
}

void YBSMessageProcessor::PurgeDevice(uint16_t address)
{
    std::lock_guard<std::recursive_mutex> guard(m_queueLock);
    std::deque<QueuedFrame> kept;
    for (const QueuedFrame& frame : m_queue)
        if (YBSGetU16(frame.buffer.data() + YBS_FRAME_DESTINATION) != address)
            kept.push_back(frame);
    m_queue.swap(kept);
    if (m_queue.empty() && !m_queueEvent.IsNull())
        m_queueEvent->Reset();
}

void YBSMessageProcessor::SetExpectation(uint16_t address, uint8_t group, uint8_t identifier)
{
    std::lock_guard<std::recursive_mutex> guard(m_expectationLock);
    m_expectedAddress = address;
    m_expectedGroup = group;
    m_expectedIdentifier = identifier;
}

YBSMessageProcessor::Counters YBSMessageProcessor::GetCounters() const
{
    return Counters{m_badLength.load(), m_badChecksum.load(), m_refused.load()};
}

size_t YBSMessageProcessor::GetQueueLength()
{
    std::lock_guard<std::recursive_mutex> guard(m_queueLock);
    return m_queue.size();
}

bool YBSMessageProcessor::IsIdle()
{
    std::lock_guard<std::recursive_mutex> guard(m_queueLock);
    return m_queue.empty() && !m_busy;
}

bool YBSMessageProcessor::IsRunning()
{
    return _IsRunning();
}

bool YBSMessageProcessor::_IsRunning()
{
    std::lock_guard<std::recursive_mutex> guard(m_queueLock);
    return m_running;
}

YDKPtr<YOSIO> YBSMessageProcessor::_Stream()
{
    std::lock_guard<std::recursive_mutex> guard(m_queueLock);
    return m_stream;
}

bool YBSMessageProcessor::_Dequeue(YDKPtr<YBSMessage>& message, uint32_t* options)
{
    m_queueEvent->Wait(0);
    QueuedFrame frame;
    bool moreFollows = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_queueLock);
        if (m_queue.empty() || !m_running)
            return false;
        frame = m_queue.front();
        m_queue.pop_front();
        // Busy from the moment the frame leaves the queue, so that a
        // SEND_IF_IDLE frame never slips in beside it.
        m_busy = true;
        if ((frame.options & SEND_ONCE) == 0)
        {
            // The next frame for the same device goes next, so that the
            // device stays listening and needs no new wake-up.
            const uint16_t destination = YBSGetU16(frame.buffer.data() + YBS_FRAME_DESTINATION);
            for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
            {
                if (YBSGetU16(it->buffer.data() + YBS_FRAME_DESTINATION) != destination)
                    continue;
                if (it != m_queue.begin())
                {
                    QueuedFrame next = *it;
                    m_queue.erase(it);
                    m_queue.push_front(next);
                }
                moreFollows = true;
                break;
            }
        }
        if (m_queue.empty())
            m_queueEvent->Reset();
    }
    *options = frame.options;
    uint16_t pan = 0;
    uint16_t source = 0;
    if ((frame.options & SEND_NO_NETWORK_ADDRESS) == 0)
    {
        pan = (frame.options & SEND_BROADCAST_PAN) != 0 ? YBS_PAN_BROADCAST : m_protocol->GetPanId();
        source = m_protocol->GetHubAddress();
    }
    message.Attach(new YBSMessage());
    message->InitFromBuffer(frame.buffer.data(), pan, source, false);
    message->NextSequence();
    if ((frame.options & SEND_ONCE) == 0 && (moreFollows || (frame.options & SEND_MORE_FOLLOWS) != 0) &&
        (message->GetIdentifier() & 0x80) != 0)
        message->SetFrameControl(true);
    return true;
}

void YBSMessageProcessor::Run()
{
    try
    {
        for (;;)
        {
            {
                std::lock_guard<std::recursive_mutex> guard(m_queueLock);
                m_busy = false;
            }
            YDKPtr<YBSMessage> message;
            uint32_t options = 0;
            const bool haveFrame = _Dequeue(message, &options);
            if (!_IsRunning())
                break;
            if (haveFrame)
                _Transmit(message, options);
        }
    }
    catch (const std::exception& error)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Hub Protocol Send Thread ended by an exception: %s", error.what());
    }
    catch (...)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Hub Protocol Send Thread ended by an exception");
    }
    std::lock_guard<std::recursive_mutex> guard(m_queueLock);
    m_busy = false;
}

uint32_t YBSMessageProcessor::_Requirements(uint8_t identifier, uint8_t group, uint16_t address)
{
    uint32_t needs = YBSGetAnswerRequirements(identifier, group);
    // A device being bound has no address to wake yet.
    if (group == YBS_GROUP_BINDING && identifier == YBS_MSG_BIND_ACCEPT)
        needs &= ~NEED_WAKE;
    std::lock_guard<std::recursive_mutex> guard(m_expectationLock);
    const auto listening = m_pollMap.find(address);
    if (listening != m_pollMap.end() && listening->second != 0)
        needs &= ~NEED_WAKE;
    return needs;
}

void YBSMessageProcessor::_Transmit(YBSMessage* message, uint32_t options)
{
    const uint8_t group = message->GetGroup();
    const uint8_t identifier = message->GetIdentifier();
    const YBSPayloadReader payload(*message);
    SetExpectation(0, 0, 0);

    uint16_t address = message->GetDestination();
    uint32_t wakeTimeout = YBS_HUB_TIMEOUT;
    uint32_t responseTimeout = YBS_HUB_TIMEOUT;
    if (group == YBS_GROUP_BINDING && identifier == YBS_MSG_BIND_ACCEPT)
    {
        // The address being given to the device; nobody knows it yet.
        payload.GetU16(2, &address);
    }
    else if (group < YBS_GROUP_HUB)
    {
        uint32_t poll = 0;
        if (!m_protocol->GetTimeouts(address, &poll, &wakeTimeout, &responseTimeout))
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"No TimeInfo available for DeviceAddr:%04X", static_cast<unsigned>(address));
            return;
        }
        if (group == YBS_GROUP_DEVICE_FIRMWARE &&
            (identifier == YBS_MSG_VERIFY_IMAGE || identifier == YBS_MSG_BEGIN_UPGRADE))
            responseTimeout = YBS_UPGRADE_RESPONSE_TIMEOUT;
    }
    else if (group == YBS_GROUP_HUB && identifier == YBS_MSG_VERIFY_IMAGE)
    {
        // The energy scan: four times the scan's own duration.
        uint16_t duration = 0;
        if (payload.GetU16(0, &duration))
            responseTimeout = 4 * uint32_t(duration);
    }

    uint32_t attempts = (options & SEND_ONCE) != 0 ? 1 : YBS_SEND_ATTEMPTS;
    uint32_t needs = _Requirements(identifier, group, address);
    YDKPtr<YOSIO> stream = _Stream();
    enum class State
    {
        Start,
        Wake,
        WaitWake,
        Transmit,
        WaitConfirm,
        WaitResponse,
        Retry,
        Done
    };
    State state = State::Start;
    while (state != State::Done)
    {
        if (!_IsRunning())
            return;
        switch (state)
        {
        case State::Start:
            state = (needs & NEED_WAKE) != 0 ? State::Wake : State::Transmit;
            break;
        case State::Wake:
        {
            uint8_t request[4];
            YBSPutU16(request, m_protocol->GetPanId());
            YBSPutU16(request + 2, address);
            uint8_t buffer[YBS_FRAME_BUFFER_SIZE];
            YBSComposeFrame(buffer, address, YBS_GROUP_HUB, YBS_MSG_WAKE_REQUEST, request, sizeof(request));
            YDKPtr<YBSMessage> wake;
            wake.Attach(new YBSMessage());
            wake->InitFromBuffer(buffer, m_protocol->GetPanId(), m_protocol->GetHubAddress(), true);
            wake->NextSequence();
            {
                std::lock_guard<std::recursive_mutex> guard(m_expectationLock);
                SetExpectation(address, YBS_GROUP_HUB, YBS_MSG_WAKE_REQUEST);
                // Only an answer to this request counts, not the set state the
                // event was made with.
                m_wakeEvent->Reset();
            }
            WriteFrame(stream, wake->GetData(), YBS_FRAME_SIZE, kFrameRetries);
            state = State::WaitWake;
            break;
        }
        case State::WaitWake:
            if (m_clock->Wait(m_wakeEvent, wakeTimeout))
            {
                needs &= ~NEED_WAKE;
                state = State::Transmit;
            }
            else
                state = State::Retry;
            break;
        case State::Transmit:
        {
            {
                std::lock_guard<std::recursive_mutex> guard(m_expectationLock);
                SetExpectation(address, group, identifier);
                m_failed = false;
                m_wakeEvent->Reset();
                m_confirmEvent->Reset();
                m_responseEvent->Reset();
            }
            // A frame lost on the wire shows as a missing report or answer.
            WriteFrame(stream, message->GetData(), YBS_FRAME_SIZE, kFrameRetries);
            if ((needs & NEED_CONFIRM) != 0)
                state = State::WaitConfirm;
            else if ((needs & NEED_RESPONSE) != 0)
                state = State::WaitResponse;
            else
                state = State::Done;
            break;
        }
        case State::WaitConfirm:
        {
            const bool confirmed = m_clock->Wait(m_confirmEvent, YBS_HUB_TIMEOUT);
            std::lock_guard<std::recursive_mutex> guard(m_expectationLock);
            if (!confirmed || m_failed)
                state = State::Retry;
            else
            {
                needs &= ~NEED_CONFIRM;
                state = (needs & NEED_RESPONSE) != 0 ? State::WaitResponse : State::Done;
            }
            break;
        }
        case State::WaitResponse:
        {
            const bool answered = m_clock->Wait(m_responseEvent, responseTimeout);
            std::lock_guard<std::recursive_mutex> guard(m_expectationLock);
            state = !answered || m_failed ? State::Retry : State::Done;
            break;
        }
        case State::Retry:
            if (--attempts > 0)
            {
                message->NextSequence();
                needs = _Requirements(identifier, group, address);
                state = State::Start;
                break;
            }
            YDK_LOG(YOS_LOG_ERROR, this, L"Failed to send message Cmd Grp %02X, Msg ID %02X to address %04X",
                    static_cast<unsigned>(group), static_cast<unsigned>(identifier), static_cast<unsigned>(address));
            if (m_protocol->IsAddressKnown(address))
            {
                m_protocol->SetDisconnect(address);
                PurgeDevice(address);
            }
            state = State::Done;
            break;
        case State::Done:
            break;
        }
    }
}

uint32_t YBSMessageProcessor::ReceiveFrame(YBSMessage** out, bool blocking, uint32_t limit)
{
    if (out == nullptr)
        return YBS_RECEIVE_FAILED;
    *out = nullptr;
    YDKPtr<YOSIO> stream;
    YBSMessageProcessorCallback* protocol = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_queueLock);
        stream = m_stream;
        protocol = m_protocol;
    }
    if (stream.IsNull())
        return YBS_RECEIVE_FAILED;
    const uint32_t start = m_clock->GetTickCount();
    for (;;)
    {
        YDKPtr<YBSMessage> frame;
        frame.Attach(new YBSMessage());
        const uint32_t read = ReadFrame(stream, frame->GetData(), YBS_FRAME_SIZE, kFrameRetries);
        if (read == YBS_READ_FAILED)
            return YBS_RECEIVE_FAILED;
        if (read == YBS_READ_COMPLETE)
        {
            // The length is checked before anything reads by it.
            if (!frame->ValidateChecksum())
                ++(frame->HasValidLength() ? m_badChecksum : m_badLength);
            else if (protocol != nullptr && !protocol->IsFrameAccepted(*frame))
                ++m_refused;
            else
            {
                if (!YBSIsMatcherExempt(frame->GetGroup(), frame->GetIdentifier()))
                    _Match(*frame);
                *out = frame.Detach();
                return YBS_RECEIVE_FRAME;
            }
        }
        if (!blocking || (limit != 0 && m_clock->GetTickCount() - start >= limit))
            return YBS_RECEIVE_NONE;
    }
}

void YBSMessageProcessor::_SetEvent(YOSThreadEvent* event)
{
    if (event != nullptr)
        event->Set();
}

void YBSMessageProcessor::_Match(const YBSMessage& frame)
{
    std::lock_guard<std::recursive_mutex> guard(m_expectationLock);
    const uint8_t group = frame.GetGroup();
    const uint8_t identifier = frame.GetIdentifier();
    const uint16_t source = frame.GetSource();
    const YBSPayloadReader payload(frame);
    const uint32_t needs = _Requirements(m_expectedIdentifier, m_expectedGroup, m_expectedAddress);

    if (group < YBS_GROUP_HUB)
        m_pollMap[source] = frame.IsPending() ? 1 : 0;

    if (group == YBS_GROUP_HUB && identifier == YBS_MSG_TRANSMIT_STATUS && (needs & NEED_CONFIRM) != 0)
    {
        // A device being bound reports from no address of its own yet.
        if (source != m_expectedAddress && m_expectedIdentifier != YBS_MSG_BIND_ACCEPT)
            return;
        uint8_t status = 0;
        if (!payload.GetByte(0, &status))
            return;
        if (status != 0)
        {
            m_failed = true;
            m_pollMap[source] = 0;
        }
        _SetEvent(m_confirmEvent);
    }
    else if (group == YBS_GROUP_HUB && identifier == YBS_MSG_DEVICE_POLLED)
    {
        uint16_t polled = 0;
        if (payload.GetU16(2, &polled) && polled == m_expectedAddress &&
            m_expectedIdentifier == YBS_MSG_WAKE_REQUEST)
            _SetEvent(m_wakeEvent);
    }

    if (source != m_expectedAddress || group != m_expectedGroup || (needs & NEED_RESPONSE) == 0)
        return;
    uint8_t answered = 0;
    uint8_t cause = 0;
    if ((identifier & 0x1F) == (m_expectedIdentifier & 0x1F))
        _SetEvent(m_responseEvent);
    else if (identifier == YBS_MSG_STATUS && payload.GetByte(0, &answered) && answered == m_expectedIdentifier &&
             payload.GetByte(1, &cause))
    {
        if (cause != 0)
        {
            m_failed = true;
            m_pollMap[source] = 0;
        }
        _SetEvent(m_responseEvent);
    }
}
