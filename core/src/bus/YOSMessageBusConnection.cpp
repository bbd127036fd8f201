#include "YOSMessageBusConnection.h"

#include <time.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "YOSMessageBusEvents.h"
#include "YOSMessageBusPacket.h"
#include "YOSSocket.h"
#include "YOSSocketImpl.h"

namespace yosmessagebusconnection
{
long NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000L + now.tv_nsec / 1000000L;
}
} // namespace yosmessagebusconnection

YOSMessageBusConnection::YOSMessageBusConnection(YOSSocket* socket, uint32_t eventType)
    : m_pSocket(socket), m_pTimedSocket(dynamic_cast<YOSSocketImpl*>(socket)), m_nEventType(eventType)
{
    if (m_pSocket != nullptr)
        m_pSocket->Retain();
    if (YOSEventFactory* factory = g_pYOSEventFactory.Get())
        factory->CreateEventSource(nullptr, nullptr, &m_pEventSource);
}

YOSMessageBusConnection::~YOSMessageBusConnection()
{
    Close();
    YOSSafeRelease(m_pSocket);
    YOSSafeRelease(m_pEventSource);
}

YOSBOOL YOSMessageBusConnection::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSInterface>(this, id, out);
}

YOSBOOL YOSMessageBusConnection::GetEventSource(YOSEventSource** out)
{
    return YOSHandOutRetained(m_pEventSource, out);
}

void YOSMessageBusConnection::SetFirstFrameLimits(uint32_t milliseconds, uint32_t maxTotal)
{
    m_nFirstFrameMs = milliseconds;
    m_nFirstFrameMax = maxTotal < YOS_MSGBUS_MAX_FRAME ? maxTotal : YOS_MSGBUS_MAX_FRAME;
}

YOSBOOL YOSMessageBusConnection::Start(bool acceptMode)
{
    YOSThreadFactory* threads = g_pYOSThreadFactory.Get();
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (threads == nullptr || m_pThread != nullptr || m_pEventSource == nullptr || !IsOpen())
        return 0;
    m_bAcceptMode = acceptMode;
    if (m_nFirstFrameMs != 0)
        m_nDeadlineMs = yosmessagebusconnection::NowMs() + static_cast<long>(m_nFirstFrameMs);
    if (!threads->CreateThread(this, L"Message Bus Thread", 3, 0, &m_pThread) || m_pThread == nullptr)
        return 0;
    // The thread's own reference, let go as its last step.
    Retain();
    if (!m_pThread->Start())
    {
        Release();
        YOSSafeRelease(m_pThread);
        return 0;
    }
    return 1;
}

void YOSMessageBusConnection::Shutdown()
{
    if (__atomic_exchange_n(&m_bOpen, false, __ATOMIC_ACQ_REL) && m_pSocket != nullptr)
        m_pSocket->Close();
}

void YOSMessageBusConnection::Close()
{
    Shutdown();
    YOSThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        thread = m_pThread;
        m_pThread = nullptr;
    }
    if (thread != nullptr)
    {
        thread->Stop();
        thread->Release();
    }
}

void YOSMessageBusConnection::_Fail(const wchar_t* why)
{
    if (__atomic_exchange_n(&m_bOpen, false, __ATOMIC_ACQ_REL) && m_pSocket != nullptr)
        m_pSocket->Close();
    if (__atomic_exchange_n(&m_bFailureTold, true, __ATOMIC_ACQ_REL))
        return;
    if (m_pHandler != nullptr)
        m_pHandler->OnConnectionFailed(this);
    if (why != nullptr)
        YOS_LOG(YOS_LOG_ERROR, this, L"Message bus connection %d closed: %ls", GetId(), why);
    YOSPostBusEvent(m_pEventSource, m_nEventType, YOS_MSGBUS_GROUP_CONNECTION, YOS_MSGBUS_CODE_CLOSED, this,
                    YOS_MSGBUS_NO_ID);
}

bool YOSMessageBusConnection::Write(const YOSMessageBusPacket* packet)
{
    return _WriteFrom(packet, 0);
}

bool YOSMessageBusConnection::WriteOrQueue(YOSMessageBusPacket* packet)
{
    if (!IsOpen() || packet == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(m_queueLock);
    uint32_t offset = 0;
    if (m_nQueued == 0 && m_pTimedSocket != nullptr)
    {
        int32_t sent = 0;
        if (!m_pTimedSocket->SendNow(packet->GetBuffer(), static_cast<int32_t>(packet->GetTotal()), &sent))
        {
            _Fail(nullptr);
            return false;
        }
        offset = static_cast<uint32_t>(sent);
        if (offset == packet->GetTotal())
            return true;
    }
    if (!YOSPostBusEvent(m_pEventSource, m_nEventType, YOS_MSGBUS_GROUP_FRAME, YOS_MSGBUS_CODE_OUTGOING, packet,
                         static_cast<int32_t>(offset)))
        return false;
    ++m_nQueued;
    return true;
}

bool YOSMessageBusConnection::WriteQueued(const YOSMessageBusPacket* packet, uint32_t offset)
{
    const bool written = _WriteFrom(packet, offset);
    std::lock_guard<std::mutex> guard(m_queueLock);
    if (m_nQueued > 0)
        --m_nQueued;
    return written;
}

bool YOSMessageBusConnection::_WriteFrom(const YOSMessageBusPacket* packet, uint32_t offset)
{
    if (!IsOpen() || packet == nullptr)
        return false;
    const uint8_t* bytes = packet->GetBuffer();
    const uint32_t total = packet->GetTotal();
    uint32_t done = offset;
    while (done < total)
    {
        int32_t sent = 0;
        if (!m_pSocket->Send(bytes + done, static_cast<int32_t>(total - done), &sent))
        {
            _Fail(nullptr);
            return false;
        }
        done += static_cast<uint32_t>(sent);
    }
    return true;
}

bool YOSMessageBusConnection::_ReceiveSome(uint8_t* buffer, uint32_t size, uint32_t* received)
{
    int32_t count = 0;
    bool ok = false;
    if (m_bFirstFrame && m_nDeadlineMs != 0 && m_pTimedSocket != nullptr)
    {
        const long left = m_nDeadlineMs - yosmessagebusconnection::NowMs();
        bool timedOut = left <= 0;
        if (!timedOut)
            ok = m_pTimedSocket->ReceiveWithin(buffer, static_cast<int32_t>(size), &count,
                                               static_cast<uint32_t>(left), &timedOut) != 0;
        if (timedOut)
        {
            _Fail(L"no whole first frame in time");
            return false;
        }
    }
    else
    {
        ok = m_pSocket->Receive(buffer, static_cast<int32_t>(size), &count) != 0;
    }
    if (!ok)
    {
        _Fail(nullptr);
        return false;
    }
    *received = static_cast<uint32_t>(count);
    return true;
}

bool YOSMessageBusConnection::_ReceiveExactly(uint8_t* buffer, uint32_t size)
{
    uint32_t done = 0;
    while (done < size)
    {
        // Bytes read ahead with an earlier frame come first.
        if (m_nAheadUsed < m_nAheadSize)
        {
            const uint32_t take = std::min(m_nAheadSize - m_nAheadUsed, size - done);
            std::memcpy(buffer + done, m_ahead + m_nAheadUsed, take);
            m_nAheadUsed += take;
            done += take;
            continue;
        }
        uint32_t received = 0;
        if (size - done >= sizeof(m_ahead))
        {
            // A large payload goes straight into its frame.
            if (!_ReceiveSome(buffer + done, size - done, &received))
                return false;
            done += received;
            continue;
        }
        // Small reads take whatever has arrived, so that frames that come
        // together cost one receive.
        if (!_ReceiveSome(m_ahead, sizeof(m_ahead), &received))
            return false;
        m_nAheadSize = received;
        m_nAheadUsed = 0;
    }
    return true;
}

bool YOSMessageBusConnection::_ReadPacket()
{
    // A Close between two frames is reported like one during a wait.
    if (!IsOpen())
    {
        _Fail(nullptr);
        return false;
    }
    uint8_t head[4];
    if (!_ReceiveExactly(head, sizeof(head)))
        return false;
    uint32_t total = 0;
    std::memcpy(&total, head, sizeof(total));
    // The length comes from the peer: bound it before allocating.
    if (!YOSMessageBusPacket::IsValidTotal(total, m_bFirstFrame ? m_nFirstFrameMax : YOS_MSGBUS_MAX_FRAME))
    {
        _Fail(L"frame length out of range");
        return false;
    }
    uint8_t* frame = new (std::nothrow) uint8_t[total];
    if (frame == nullptr)
    {
        _Fail(L"no memory for a frame");
        return false;
    }
    std::memcpy(frame, head, sizeof(head));
    if (!_ReceiveExactly(frame + sizeof(head), total - static_cast<uint32_t>(sizeof(head))))
    {
        delete[] frame;
        return false;
    }
    if (!YOSMessageBusPacket::IsConsistent(frame))
    {
        delete[] frame;
        _Fail(L"frame length disagrees with its payload length");
        return false;
    }
    m_bFirstFrame = false;
    YOSMessageBusPacket* packet = YOSMessageBusPacket::Adopt(frame);
    bool keep = true;
    if (m_pHandler != nullptr)
        keep = m_pHandler->OnFrame(this, packet);
    else
        YOSPostBusEvent(m_pEventSource, m_nEventType, YOS_MSGBUS_GROUP_FRAME, YOS_MSGBUS_CODE_INCOMING, packet,
                        GetId());
    packet->Release();
    if (!keep)
        _Fail(nullptr);
    return keep;
}

bool YOSMessageBusConnection::_AcceptOne()
{
    if (!IsOpen())
    {
        _Fail(nullptr);
        return false;
    }
    if (!m_bListening)
    {
        if (!m_pSocket->Listen(-1))
        {
            _Fail(L"cannot listen");
            return false;
        }
        m_bListening = true;
    }
    YOSSocket* accepted = nullptr;
    if (!m_pSocket->Accept(nullptr, nullptr, &accepted))
    {
        if (!IsOpen() || m_pSocket->GetLastError() == YOS_SOCKET_ERROR_CLOSED)
        {
            _Fail(nullptr);
            return false;
        }
        // Out of descriptors or a connection gone before it was taken: the
        // listener stays, so that no local process can end it this way.
        YOS_LOG(YOS_LOG_ERROR, this, L"Message bus accept failed (%u); still listening",
                m_pSocket->GetLastError());
        if (YOSThreadManager* manager = g_pYOSThreadManager.Get())
            manager->Sleep(100);
        return true;
    }
    YOSSocketSetNoDelay(accepted);
    YOSMessageBusConnection* connection = new YOSMessageBusConnection(accepted, m_nEventType);
    accepted->Release();
    YOSPostBusEvent(m_pEventSource, m_nEventType, YOS_MSGBUS_GROUP_CONNECTION, YOS_MSGBUS_CODE_NEW_CONNECTION,
                    connection, YOS_MSGBUS_NO_ID);
    connection->Release();
    return true;
}

void YOSMessageBusConnection::Run()
{
    // No yield between frames: the next wait gives the processor up anyway,
    // and a yield under load delays the next frame.
    while (m_bAcceptMode ? _AcceptOne() : _ReadPacket())
    {
    }
    Release();
}
