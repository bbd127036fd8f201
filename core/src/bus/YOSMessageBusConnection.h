// One TCP connection of the bus with a thread of its own ("Message Bus
// Thread") that only reads frames, or, for the host's listening connection,
// only accepts. It hands what it reads to the bus thread as private events
// on its event source; frames are written only by the bus thread.
#pragma once

#include <mutex>

#include "YOSCoreGlobals.h"
#include "YOSMessageBus.h"

class YOSSocket;
class YOSSocketImpl;
class YOSMessageBusPacket;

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
    // Starts the thread: accepting (the listener) or reading.
    YOSBOOL Start(bool acceptMode);
    // Closes the socket and waits for the thread to end (unless called on
    // it). Safe from any thread.
    void Close();
    bool IsOpen() { return __atomic_load_n(&m_bOpen, __ATOMIC_ACQUIRE); }
    // Writes one whole frame; on the bus thread only. A failure closes the
    // connection and posts its closed event.
    bool Write(const YOSMessageBusPacket* packet);

    void Run() override;

private:
    bool _ReadPacket();
    bool _AcceptOne();
    // Receives exactly `size` bytes; false on any failure or after the
    // first frame's deadline.
    bool _ReceiveExactly(uint8_t* buffer, uint32_t size);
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
    // First frame limits (0: none) and the first frame's deadline.
    uint32_t m_nFirstFrameMs = 0;
    uint32_t m_nFirstFrameMax = YOS_MSGBUS_MAX_FRAME;
    bool m_bFirstFrame = true;
    long m_nDeadlineMs = 0;
};
