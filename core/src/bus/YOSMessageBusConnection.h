// One TCP connection of the bus with a thread of its own ("Message Bus
// Thread") that only reads frames, or, for the host's listening connection,
// only accepts. It hands each frame to its frame handler on that thread, in
// the order of arrival (or, without a handler, to the bus thread as a
// private event), and its failure and new connections to the bus thread as
// private events on its event source.
//
// Writers: the host writes with Write under its route lock, one frame at a
// time; a client's senders use WriteOrQueue from any thread, and its bus
// thread WriteQueued (and Write during the connection step, before any
// sender can reach the connection).
#pragma once

#include <mutex>

#include "YOSCoreGlobals.h"
#include "YOSMessageBus.h"

class YOSSocket;
class YOSSocketImpl;
class YOSMessageBusPacket;
class YOSMessageBusConnection;

// Receives a connection's frames on its reader thread. Not counted: it must
// outlive the reader threads of the connections it is set on.
class YOSMessageBusFrameHandler
{
public:
    virtual ~YOSMessageBusFrameHandler() {}
    // One frame; false closes the connection.
    virtual bool OnFrame(YOSMessageBusConnection* connection, YOSMessageBusPacket* packet) = 0;
    // The connection failed (on whichever thread saw it), before its closed
    // event is posted.
    virtual void OnConnectionFailed(YOSMessageBusConnection* connection) = 0;
};

class YOSMessageBusConnection final : public YOSInterface, public YOSThreadCallback
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    // Retains the socket and makes the event source; `eventType` is this
    // process's number of the bus event type.
    YOSMessageBusConnection(YOSSocket* socket, uint32_t eventType);
    ~YOSMessageBusConnection() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Retained; false when the event machinery could not make one.
    YOSBOOL GetEventSource(YOSEventSource** out);
    void SetId(int32_t id) { __atomic_exchange_n(&m_nId, id, __ATOMIC_ACQ_REL); }
    int32_t GetId() { return __atomic_load_n(&m_nId, __ATOMIC_ACQUIRE); }
    // The first frame must arrive whole within `milliseconds` and be at most
    // `maxTotal` bytes long, or the connection fails. Before Start only.
    void SetFirstFrameLimits(uint32_t milliseconds, uint32_t maxTotal);
    // Before Start only.
    void SetFrameHandler(YOSMessageBusFrameHandler* handler) { m_pHandler = handler; }
    // Starts the thread: accepting (the listener) or reading.
    YOSBOOL Start(bool acceptMode);
    // Closes the socket and waits for the thread to end (unless called on
    // it). Safe from any thread.
    void Close();
    // Closes the socket only: pending reads and writes fail at once and the
    // reader reports the closed connection. Never waits.
    void Shutdown();
    bool IsOpen() { return __atomic_load_n(&m_bOpen, __ATOMIC_ACQUIRE); }
    // Writes one whole frame, waiting until the socket takes it. A failure
    // closes the connection and posts its closed event.
    bool Write(const YOSMessageBusPacket* packet);
    // From any thread, never waiting: writes the frame at once when no
    // queued frame waits before it and the socket takes it; whatever is
    // left is queued for the bus thread as an outgoing event whose value is
    // the offset to go on from. False when the connection failed.
    bool WriteOrQueue(YOSMessageBusPacket* packet);
    // On the bus thread, for an outgoing event made by WriteOrQueue.
    bool WriteQueued(const YOSMessageBusPacket* packet, uint32_t offset);

    void Run() override;

private:
    bool _ReadPacket();
    bool _AcceptOne();
    // Receives exactly `size` bytes; false on any failure or after the
    // first frame's deadline.
    bool _ReceiveExactly(uint8_t* buffer, uint32_t size);
    // One receive of at most `size` bytes, within the first frame's deadline.
    bool _ReceiveSome(uint8_t* buffer, uint32_t size, uint32_t* received);
    bool _WriteFrom(const YOSMessageBusPacket* packet, uint32_t offset);
    // The common end of every failure: closed, and told to the bus thread once.
    void _Fail(const wchar_t* why);

    int32_t m_nId = YOS_MSGBUS_NO_ID;
    bool m_bOpen = true;
    bool m_bAcceptMode = false;
    bool m_bFailureTold = false;
    bool m_bListening = false;
    YOSSocket* m_pSocket;
    YOSSocketImpl* m_pTimedSocket; // the same socket when it can wait with a limit
    YOSEventSource* m_pEventSource = nullptr;
    YOSThread* m_pThread = nullptr;
    std::mutex m_threadLock; // guards m_pThread
    const uint32_t m_nEventType;
    YOSMessageBusFrameHandler* m_pHandler = nullptr;
    // Frames handed to the bus thread and not yet written.
    std::mutex m_queueLock;
    uint32_t m_nQueued = 0;
    // First frame limits (0: none) and the first frame's deadline.
    uint32_t m_nFirstFrameMs = 0;
    uint32_t m_nFirstFrameMax = YOS_MSGBUS_MAX_FRAME;
    bool m_bFirstFrame = true;
    long m_nDeadlineMs = 0;
    // Bytes received beyond the frame being read (reader thread only).
    uint8_t m_ahead[16384];
    uint32_t m_nAheadSize = 0;
    uint32_t m_nAheadUsed = 0;
};
