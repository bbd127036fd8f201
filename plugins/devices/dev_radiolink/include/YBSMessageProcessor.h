// The hub protocol's transport. It owns the hub connection's stream, queues
// the frames to send and runs "Hub Protocol Send Thread", which sends one
// frame at a time: it wakes the receiving device through the hub when the
// device may be asleep, waits for the hub's delivery report and the
// device's answer, and tries a frame up to fifteen times. Its receive path
// reads and checks frames for the hub protocol and tells the send thread
// when the answer it waits for has come.
//
// Threads: Send, PurgeDevice and MarkPolled from any thread; ReceiveFrame
// from one reading thread at a time (the hub device's, or the set-up's);
// Start and Stop from the owner. The send thread waits on events without
// holding a lock; the receiving thread sets them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

#include "YBSMessage.h"
#include "YDKPtr.h"
#include "YOSThread.h"

class YBSClock;
class YBSConnection;
class YOSIO;

// Send options, stored with each queued frame.
constexpr uint32_t SEND_BROADCAST_PAN = 0x01;
// One attempt; the queue is not reordered for it and its frame-pending bit stays clear.
constexpr uint32_t SEND_ONCE = 0x02;
// PAN identifier and source address 0 (wins over SEND_BROADCAST_PAN).
constexpr uint32_t SEND_NO_NETWORK_ADDRESS = 0x04;
// Set the frame-pending bit when the identifier has bit 7 set.
constexpr uint32_t SEND_MORE_FOLLOWS = 0x08;
// Queue only when nothing is queued and the send thread is idle.
constexpr uint32_t SEND_IF_IDLE = 0x10;

// Attempts of a frame that is not sent once.
constexpr uint32_t YBS_SEND_ATTEMPTS = 15;
// The wait for the hub's delivery report, and every wait of a frame to the hub.
constexpr uint32_t YBS_HUB_TIMEOUT = 125;
// The wait for a device's answer to the start and the check of an upgrade.
constexpr uint32_t YBS_UPGRADE_RESPONSE_TIMEOUT = 5000;
// The stream's read time-out: one ReadFrame waits at most three times this.
constexpr int32_t YBS_STREAM_TIMEOUT = 250;

// What the transport needs of its hub protocol. Called from the send thread
// and the receiving thread; not retained.
class YBSMessageProcessorCallback
{
public:
    virtual ~YBSMessageProcessorCallback() {}
    virtual uint16_t GetPanId() = 0;
    virtual uint16_t GetHubAddress() = 0;
    // The time-outs of the device with the address; false when no device has it.
    virtual bool GetTimeouts(uint16_t address, uint32_t* poll, uint32_t* wake, uint32_t* response) = 0;
    virtual bool IsAddressKnown(uint16_t address) = 0;
    // Marks the device with the address for disconnection; false when no device has it.
    virtual bool SetDisconnect(uint16_t address) = 0;
    // False only when a device has the frame's source address and refuses
    // the frame (a defective device, a repeated frame); a frame from an
    // address no device has is accepted.
    virtual bool IsFrameAccepted(const YBSMessage& frame) = 0;
};

// Results of ReceiveFrame.
constexpr uint32_t YBS_RECEIVE_NONE = 0;
constexpr uint32_t YBS_RECEIVE_FRAME = 1;
constexpr uint32_t YBS_RECEIVE_FAILED = 2;

class YBSMessageProcessor final : public YOSThreadCallback
{
public:
    // Frames dropped by the receive path.
    struct Counters
    {
        uint32_t badLength;   // length byte beyond the frame
        uint32_t badChecksum;
        uint32_t refused;     // refused by the device's record
    };

    // A null clock is the system clock.
    explicit YBSMessageProcessor(YBSClock* clock = nullptr);
    ~YBSMessageProcessor() override;
    YBSMessageProcessor(const YBSMessageProcessor&) = delete;
    YBSMessageProcessor& operator=(const YBSMessageProcessor&) = delete;

    // Takes the connection's stream, which must be open, sets its time-out
    // to 250 ms and starts the send thread. False when the connection, the
    // protocol or an open stream is missing, or the thread cannot be made.
    bool Start(YBSConnection* connection, YBSMessageProcessorCallback* protocol);
    // Ends the send thread wherever it waits, drops the queue and the poll
    // map, and lets go of the stream and the protocol. Safe to repeat.
    void Stop();

    // Queues a copy of a 125-byte frame buffer; its PAN, source, frame
    // control and sequence number are written when it goes out. False when
    // the processor is not running, or with SEND_IF_IDLE while frames wait or
    // the send thread is busy.
    bool Send(const uint8_t* buffer, uint32_t options);
    // Reads and checks one frame. YBS_RECEIVE_FRAME with a new frame in out
    // (the caller releases it); YBS_RECEIVE_NONE when nothing was accepted;
    // YBS_RECEIVE_FAILED when the stream failed. Not blocking: one ReadFrame.
    // Blocking: reads until a frame is accepted or the stream fails, or until
    // `limit` milliseconds on the clock have passed (0: no limit), which
    // gives YBS_RECEIVE_NONE.
    uint32_t ReceiveFrame(YBSMessage** out, bool blocking, uint32_t limit = 0);
    // The hub reported that the device polled: it no longer listens.
    void MarkPolled(uint16_t address);
    // Drops every queued frame for the address.
    void PurgeDevice(uint16_t address);

    // What the send thread sets before it waits for the answers to a frame;
    // open for the receive path's tests and fuzzing.
    void SetExpectation(uint16_t address, uint8_t group, uint8_t identifier);
    Counters GetCounters() const;
    size_t GetQueueLength();
    // Nothing queued and the send thread between frames.
    bool IsIdle();
    bool IsRunning();

    // The send thread.
    void Run() override;

private:
    struct QueuedFrame
    {
        std::array<uint8_t, YBS_FRAME_BUFFER_SIZE> buffer;
        uint32_t options;
    };
    enum class Attempts
    {
        Single,
        Normal
    };

    bool _Dequeue(YDKPtr<YBSMessage>& message, uint32_t* options);
    bool _IsRunning();
    void _Transmit(YBSMessage* message, uint32_t options);
    uint32_t _Requirements(uint8_t identifier, uint8_t group, uint16_t address);
    void _Match(const YBSMessage& frame);
    void _SetEvent(YOSThreadEvent* event);
    YDKPtr<YOSIO> _Stream();

    YBSClock* const m_clock;
    YBSMessageProcessorCallback* m_protocol;
    YDKPtr<YOSIO> m_stream;
    YDKPtr<YOSThread> m_thread;

    // Guards the queue, running and busy (and the stream and events handles).
    std::recursive_mutex m_queueLock;
    std::deque<QueuedFrame> m_queue;
    bool m_running;
    bool m_busy;
    YDKPtr<YOSThreadEvent> m_queueEvent;

    // Guards the expectation, the failure flag and the poll map.
    std::recursive_mutex m_expectationLock;
    uint16_t m_expectedAddress;
    uint8_t m_expectedGroup;
    uint8_t m_expectedIdentifier;
    bool m_failed;
    // Whether the device's last frame said it keeps listening.
    std::map<uint16_t, uint8_t> m_pollMap;
    YDKPtr<YOSThreadEvent> m_wakeEvent;
    YDKPtr<YOSThreadEvent> m_confirmEvent;
    YDKPtr<YOSThreadEvent> m_responseEvent;

    std::atomic<uint32_t> m_badLength{0};
    std::atomic<uint32_t> m_badChecksum{0};
    std::atomic<uint32_t> m_refused{0};
};
