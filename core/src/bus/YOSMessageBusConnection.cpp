/*
 * Runs one message bus socket, either as a listener that accepts connections or as a connection
 * that carries frames. Received bytes gather in m_ahead, or in m_pLong for a frame longer than
 * that buffer, and are cut into packets for the handler or the event source. One thread at a time
 * reads, the reader thread or one in PumpFor, as m_eReading records under m_roleLock. Frames leave
 * through WriteOrQueue, which posts leftovers as events, or through m_sendQueue, which Append
 * fills and Flush and Drain empty. _Fail closes the connection and reports it once.
 */
#include "YOSMessageBusConnection.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "YOSMessageBusEvents.h"
#include "YOSMessageBusPacket.h"
#include "YOSSocket.h"
#include "YOSSocketImpl.h"

namespace yosmessagebusconnection
{
// Frames of a send queue written by one call at most.
constexpr int kDrainPieces = 64;
// The reader thread reads again once no thread has pumped for this long,
// so that the socket is never left unread while its pumper works.
constexpr long kPumpHandBackMs = 5;
// A deferred echo waits at most about this long for the peer's next frame.
constexpr long kDeferredFlushMs = 1;

// Deadlines given to PumpFor have to be on this clock, which does not move when the system time is
// set.
int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace yosmessagebusconnection

long YOSMessageBusNowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000L + now.tv_nsec / 1000000L;
}

YOSMessageBusConnection::YOSMessageBusConnection(YOSSocket* socket, uint32_t eventType)
    : m_pSocket(socket), m_pTimedSocket(dynamic_cast<YOSSocketImpl*>(socket)), m_nEventType(eventType)
{
    // Keeps its own reference, so the creator may release its own right away. m_pTimedSocket is
    // the same object under another type, null for other implementations, and holds no reference.
    if (m_pSocket != nullptr)
        m_pSocket->Retain();
    if (YOSEventFactory* factory = g_pYOSEventFactory.Get())
        factory->CreateEventSource(nullptr, nullptr, &m_pEventSource);
}

YOSMessageBusConnection::~YOSMessageBusConnection()
{
    Close();
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        _ClearSendQueue();
    }
    YOSSafeRelease(m_pSocket);
    YOSSafeRelease(m_pEventSource);
    delete[] m_pLong;
}

YOSBOOL YOSMessageBusConnection::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSInterface>(this, id, out);
}

YOSBOOL YOSMessageBusConnection::GetEventSource(YOSEventSource** out)
{
    return YOSHandOutRetained(m_pEventSource, out);
}

YOSThread* YOSStartMessageBusThread(YOSThreadCallback* callback)
{
    YOSThreadFactory* threads = g_pYOSThreadFactory.Get();
    YOSThread* thread = nullptr;
    if (threads == nullptr || !threads->CreateThread(callback, L"Message Bus Thread", 3, 0, &thread) ||
        thread == nullptr)
        return nullptr;
    if (!thread->Start())
        YOSSafeRelease(thread);
    return thread;
}

YOSBOOL YOSMessageBusConnection::Start(bool acceptMode)
{
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (m_pThread != nullptr || m_pEventSource == nullptr || !IsOpen())
        return 0;
    // Run reads this without a lock, so it is set before the thread starts.
    m_bAcceptMode = acceptMode;
    // The thread's own reference, let go as its last step.
    Retain();
    m_pThread = YOSStartMessageBusThread(this);
    if (m_pThread == nullptr)
    {
        // No thread runs that could let go of its reference, so it is given back here.
        Release();
        return 0;
    }
    return 1;
}

void YOSMessageBusConnection::Shutdown()
{
    // The exchange picks one caller to close the socket, however many threads arrive here
    // together.
    if (__atomic_exchange_n(&m_bOpen, false, __ATOMIC_ACQ_REL) && m_pSocket != nullptr)
        m_pSocket->Close();
    // A reader thread waiting for a pumper's turn to end sees the close.
    {
        // The empty block matters. _TakeReadRole tests IsOpen and starts to wait under this lock,
        // so after passing it the reader either waits already and gets the notification, or has
        // yet to test and sees the close.
        std::lock_guard<std::mutex> guard(m_roleLock);
    }
    m_roleChanged.notify_all();
}

void YOSMessageBusConnection::Close()
{
    Shutdown();
    YOSThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        thread = m_pThread;
        // Taken out under the lock, so that of two callers one stops and releases the thread. Stop
        // itself runs without m_threadLock.
        m_pThread = nullptr;
    }
    if (thread != nullptr)
    {
        thread->Stop();
        thread->Release();
    }
}

// Ends the connection and tells handler and listeners once. Callers must hold neither m_roleLock
// nor m_sendLock, since both are taken here and are not recursive; that is why Append, Flush and
// Drain leave their locked blocks first. A null reason closes without a log line.
void YOSMessageBusConnection::_Fail(const wchar_t* why)
{
    // The first to fail tells, before the closed socket makes others fail
    // with no reason.
    const bool told = __atomic_exchange_n(&m_bFailureTold, true, __ATOMIC_ACQ_REL);
    Shutdown();
    if (told)
        return;
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        _ClearSendQueue();
    }
    if (m_pHandler != nullptr)
        m_pHandler->OnConnectionFailed(this);
    if (why != nullptr && m_pHandler != nullptr && IsNewcomer())
        m_pHandler->OnNewcomerFailed(this, why);
    else if (why != nullptr)
        YOS_LOG(YOS_LOG_ERROR, this, L"Message bus connection %d closed: %ls", GetId(), why);
    // Posted for a close without a reason too: the owner of the connection learns from this event
    // that it has to let go of it.
    YOSPostBusEvent(m_pEventSource, m_nEventType, YOS_MSGBUS_GROUP_CONNECTION, YOS_MSGBUS_CODE_CLOSED, this,
                    YOS_MSGBUS_NO_ID);
}

bool YOSMessageBusConnection::Write(const YOSMessageBusPacket* packet)
{
    return _WriteFrom(packet, 0);
}

bool YOSMessageBusConnection::WriteOrQueue(YOSMessageBusPacket* packet)
{
    return packet != nullptr && WriteOrQueue(&packet, 1);
}

bool YOSMessageBusConnection::WriteOrQueue(YOSMessageBusPacket* const* packets, size_t count)
{
    if (!IsOpen() || packets == nullptr)
        return false;
    // Held through the write and the posts, so frames of two callers do not mix on the wire and
    // their leftovers are queued in the same order.
    std::lock_guard<std::mutex> guard(m_queueLock);
    // Written at once when no queued frame waits before them.
    size_t first = 0;
    uint32_t offset = 0;
    if (m_nQueued == 0 && m_pTimedSocket != nullptr)
    {
        while (first < count)
        {
            iovec pieces[yosmessagebusconnection::kDrainPieces];
            int pieceCount = 0;
            for (size_t i = first; i < count && pieceCount < yosmessagebusconnection::kDrainPieces; ++i, ++pieceCount)
            {
                pieces[pieceCount].iov_base = const_cast<uint8_t*>(packets[i]->GetBuffer());
                pieces[pieceCount].iov_len = packets[i]->GetTotal();
            }
            size_t sent = 0;
            if (!m_pTimedSocket->SendPiecesNow(pieces, pieceCount, &sent))
            {
                _Fail(nullptr);
                return false;
            }
            const size_t end = first + static_cast<size_t>(pieceCount);
            // Three frames of 100 bytes with 250 bytes sent: the first two are done, `sent` falls
            // to 50, and the third is queued with offset 50.
            while (first < end && sent >= packets[first]->GetTotal())
                sent -= packets[first++]->GetTotal();
            if (first < end)
            {
                // The socket took no more: the rest waits for the bus thread.
                offset = static_cast<uint32_t>(sent);
                break;
            }
        }
    }
    // What is left goes in order, the first from where the socket stopped.
    for (size_t i = first; i < count; ++i, offset = 0)
    {
        if (!YOSPostBusEvent(m_pEventSource, m_nEventType, YOS_MSGBUS_GROUP_FRAME, YOS_MSGBUS_CODE_OUTGOING,
                             packets[i], static_cast<int32_t>(offset)))
            return false;
        // The bus thread may already be writing this frame, but its decrement in WriteQueued waits
        // for m_queueLock, so the count rises before it falls.
        ++m_nQueued;
    }
    return true;
}

bool YOSMessageBusConnection::WriteQueued(const YOSMessageBusPacket* packet, uint32_t offset)
{
    const bool written = _WriteFrom(packet, offset);
    // Counted down after the write. Until then WriteOrQueue sees a queued frame and posts its own
    // behind it, where a direct write could land in the middle of this one.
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
        // The socket may take a part of what is offered; the loop offers the rest until the frame
        // is out.
        done += static_cast<uint32_t>(sent);
    }
    return true;
}

bool YOSMessageBusConnection::_ReceiveSome(void* buffer, uint32_t size, bool wait, int32_t* received)
{
    // Waiting in the receive itself: no attempt that finds nothing, no
    // wake-ups while the peer is quiet.
    YOSBOOL ok = 0;
    if (m_pTimedSocket == nullptr)
        ok = m_pSocket->Receive(buffer, static_cast<int32_t>(size), received);
    else if (wait)
        ok = m_pTimedSocket->ReceiveWaiting(buffer, static_cast<int32_t>(size), received);
    else
        ok = m_pTimedSocket->ReceiveNow(buffer, static_cast<int32_t>(size), received);
    if (!ok)
        _Fail(nullptr);
    return ok != 0;
}

bool YOSMessageBusConnection::_ReceiveMore(bool wait)
{
    int32_t received = 0;
    if (m_pLong != nullptr)
    {
        // The buffer is empty while a long frame comes: a large rest goes
        // straight into its frame.
        uint32_t total = 0;
        std::memcpy(&total, m_pLong, sizeof(total));
        // With a buffer of 4096 bytes and a frame of 10000 of which 4000 are here, the missing
        // 6000 are received straight into the frame. Once fewer than 4096 are missing, reads go
        // through the buffer again and can bring the following frames along.
        if (total - m_nLongHave >= sizeof(m_ahead))
        {
            if (!_ReceiveSome(m_pLong + m_nLongHave, total - m_nLongHave, wait, &received))
                return false;
            // The frame may be complete now with nothing in m_ahead; the dispatch that follows
            // then copies 0 bytes and delivers it.
            m_nLongHave += static_cast<uint32_t>(received);
            return true;
        }
    }
    // Small reads take whatever has arrived, so that frames that come
    // together cost one receive.
    if (!_ReceiveSome(m_ahead + m_nAheadSize, static_cast<uint32_t>(sizeof(m_ahead)) - m_nAheadSize, wait, &received))
        return false;
    // There was room for this receive: the dispatch before it left less than one frame that fits
    // m_ahead, moved to the front.
    m_nAheadSize += static_cast<uint32_t>(received);
    return true;
}

// Takes over the array: it is deleted here when its lengths disagree, and otherwise belongs to the
// packet. A handler that answers false ends the connection.
bool YOSMessageBusConnection::_Deliver(uint8_t* frame)
{
    if (!YOSMessageBusPacket::IsConsistent(frame))
    {
        delete[] frame;
        _Fail(L"frame length disagrees with its payload length");
        return false;
    }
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

bool YOSMessageBusConnection::_DispatchBuffered()
{
    YOSMessageBusFrameHandler* const handler = m_pHandler;
    if (handler != nullptr)
        handler->OnFramesBegin(this);
    // The end call below follows also when a frame failed, and goes to the handler that got the
    // begin call, so work gathered between the two can be finished.
    const bool ok = _DispatchBufferedFrames();
    if (handler != nullptr)
        handler->OnFramesEnd(this);
    return ok;
}

// Delivers each complete frame in m_ahead, in order of arrival, and stops at the first incomplete
// one. It runs under the read role, since m_ahead and m_pLong have no lock of their own.
bool YOSMessageBusConnection::_DispatchBufferedFrames()
{
    for (;;)
    {
        if (m_pLong != nullptr)
        {
            uint32_t total = 0;
            std::memcpy(&total, m_pLong, sizeof(total));
            // Takes no more than the frame lacks; bytes after it belong to the next frame and stay
            // in m_ahead.
            const uint32_t take = std::min(m_nAheadSize - m_nAheadUsed, total - m_nLongHave);
            std::memcpy(m_pLong + m_nLongHave, m_ahead + m_nAheadUsed, take);
            m_nAheadUsed += take;
            m_nLongHave += take;
            if (m_nLongHave < total)
                break;
            uint8_t* frame = m_pLong;
            m_pLong = nullptr;
            m_nLongHave = 0;
            if (!_Deliver(frame))
                return false;
            continue;
        }
        const uint32_t have = m_nAheadSize - m_nAheadUsed;
        if (have < sizeof(uint32_t))
            break;
        uint32_t total = 0;
        std::memcpy(&total, m_ahead + m_nAheadUsed, sizeof(total));
        // The length comes from the peer: bound it before allocating.
        if (!YOSMessageBusPacket::IsValidTotal(total, YOS_MSGBUS_MAX_FRAME))
        {
            _Fail(L"frame length out of range");
            return false;
        }
        // A frame that fits the buffer waits there until it is whole: with 100 of 300 bytes here,
        // the next receive appends to them. A longer one could not become whole there and gets its
        // own array now.
        if (have < total && total <= sizeof(m_ahead))
            break;
        // A failed allocation gives null here and costs this one connection; an exception would
        // leave the reading thread.
        uint8_t* frame = new (std::nothrow) uint8_t[total];
        if (frame == nullptr)
        {
            _Fail(L"no memory for a frame");
            return false;
        }
        const uint32_t take = std::min(have, total);
        std::memcpy(frame, m_ahead + m_nAheadUsed, take);
        m_nAheadUsed += take;
        if (take < total)
        {
            // Longer than the buffer: the rest is received into the frame.
            m_pLong = frame;
            m_nLongHave = take;
            break;
        }
        if (!_Deliver(frame))
            return false;
    }
    // What is left of an incomplete frame moves to the front.
    if (m_nAheadUsed > 0)
    {
        // The two ranges can overlap, which memcpy does not allow.
        std::memmove(m_ahead, m_ahead + m_nAheadUsed, m_nAheadSize - m_nAheadUsed);
        m_nAheadSize -= m_nAheadUsed;
        m_nAheadUsed = 0;
    }
    return true;
}

// Waits until the reader thread may read, and answers false once the connection is closed. Each
// wait leads back to the top, because a wake-up may mean a close, the end of a pump or just the
// passing of time.
bool YOSMessageBusConnection::_TakeReadRole()
{
    std::unique_lock<std::mutex> guard(m_roleLock);
    for (;;)
    {
        if (!IsOpen())
            return false;
        const long now = YOSMessageBusNowMs();
        if (m_eReading == Reading::Pump)
        {
            // A short pump ends without telling: look again soon. A long one
            // tells its end.
            const long age = now - m_nPumpStartMs;
            // With a hand-back time of 5 ms, a pump begun at 100 and seen at 102 gives a wait of 3
            // ms before the next look.
            if (age < yosmessagebusconnection::kPumpHandBackMs)
            {
                m_roleChanged.wait_for(guard, std::chrono::milliseconds(yosmessagebusconnection::kPumpHandBackMs - age));
            }
            else
            {
                // Tells PumpFor that its end is worth a notification. The pumper ends its turn
                // under the same lock, so it cannot end unseen between this line and the wait.
                m_bReaderWaitsForPump = true;
                m_roleChanged.wait(guard);
                m_bReaderWaitsForPump = false;
            }
            continue;
        }
        const long quiet = now - m_nLastPumpMs;
        // A value of 0 means that no thread has pumped yet, and the reader goes ahead at once.
        // After a pump at 100, a look at 102 waits another 3 ms.
        if (m_nLastPumpMs != 0 && quiet >= 0 && quiet < yosmessagebusconnection::kPumpHandBackMs)
        {
            // A pumper is likely back in a moment.
            m_roleChanged.wait_for(guard, std::chrono::milliseconds(yosmessagebusconnection::kPumpHandBackMs - quiet));
            continue;
        }
        m_eReading = Reading::Reader;
        return true;
    }
}

bool YOSMessageBusConnection::_ReadSome()
{
    // A Close between two frames is reported like one during a wait.
    if (!IsOpen() || !_TakeReadRole())
    {
        _Fail(nullptr);
        return false;
    }
    // The role covers the receive and the dispatch, because both work on the buffers. Deferred
    // frames are dealt with first, before the thread settles into a receive without a limit.
    const bool ok = _FlushWhenQuiet() && _ReceiveMore(true) && _DispatchBuffered();
    {
        std::lock_guard<std::mutex> guard(m_roleLock);
        // Given back after each receive, so that a pumping thread can step in between two. Nobody
        // needs a wake-up: PumpFor does not wait for the role.
        m_eReading = Reading::None;
    }
    return ok;
}

// Lets a thread that waits for `queue` read the socket itself until the queue has entries or the
// deadline passes; a deadline of 0 means no limit. False means it had no turn and has to wait some
// other way. True does not promise an entry, since a failure or the deadline ends the turn as
// well.
bool YOSMessageBusConnection::PumpFor(YOSEventQueueImpl* queue, int64_t deadlineNs, int interruptFd)
{
    if (m_pTimedSocket == nullptr || interruptFd < 0)
        return false;
    {
        std::lock_guard<std::mutex> guard(m_roleLock);
        const long now = YOSMessageBusNowMs();
        // Even a pumper that finds the socket taken keeps the reader thread
        // back after its current receive.
        m_nLastPumpMs = now;
        if (!IsOpen() || m_eReading != Reading::None)
            return false;
        m_eReading = Reading::Pump;
        m_nPumpStartMs = now;
    }
    bool ok = true;
    while (ok && !queue->HasEntries())
    {
        timespec limit{};
        if (deadlineNs != 0)
        {
            const int64_t left = deadlineNs - yosmessagebusconnection::NowNs();
            if (left <= 0)
                break;
            // 2500000000 ns left become 2 s and 500000000 ns. The rest is worked out anew on each
            // turn, so an early wake-up does not extend the deadline.
            limit.tv_sec = static_cast<time_t>(left / 1000000000);
            limit.tv_nsec = static_cast<long>(left % 1000000000);
        }
        // The descriptor is used between BeginPoll and EndPoll, and each path out of the wait has
        // to pass EndPoll. Receiving and dispatching come after it.
        const int fd = BeginPoll();
        if (fd < 0)
        {
            _Fail(nullptr);
            break;
        }
        pollfd entries[2] = {{fd, POLLIN, 0}, {interruptFd, POLLIN, 0}};
        const int ready = ::ppoll(entries, 2, deadlineNs != 0 ? &limit : nullptr, nullptr);
        EndPoll();
        if (ready < 0 && errno != EINTR)
            break;
        // After a timeout or a signal the loop head looks at the queue and the deadline again.
        if (ready <= 0)
            continue;
        if (entries[1].revents != 0)
        {
            // One read takes the whole counter, so several interrupts become one wake-up. Left
            // unread, it would make the next ppoll return at once.
            uint64_t count = 0;
            if (::read(interruptFd, &count, sizeof(count)) < 0)
            {
                // Already drained by an earlier wake.
            }
        }
        // Tests for more than POLLIN, so that an error or a hang-up also leads to a receive, which
        // finds out what happened.
        if (entries[0].revents != 0)
            ok = _ReceiveMore(false) && _DispatchBuffered();
    }
    {
        std::lock_guard<std::mutex> guard(m_roleLock);
        m_eReading = Reading::None;
        // Stamped again at the end, which holds the reader thread back a few milliseconds more and
        // leaves the socket free for a pumper that soon returns.
        m_nLastPumpMs = YOSMessageBusNowMs();
        if (m_bReaderWaitsForPump)
            m_roleChanged.notify_all();
    }
    return true;
}

bool YOSMessageBusConnection::Enqueue(YOSMessageBusPacket* packet)
{
    if (!Append(packet))
        return false;
    Flush();
    return IsOpen();
}

bool YOSMessageBusConnection::Append(YOSMessageBusPacket* packet)
{
    if (!IsOpen() || packet == nullptr)
        return false;
    // Without a writer nobody would drain a backlog, so the frame is written here and now.
    if (m_pWriter == nullptr || m_pTimedSocket == nullptr)
        return Write(packet);
    bool overflow = false;
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        // The stall clock starts when bytes begin to wait.
        if (m_sendQueue.empty())
            m_nLastProgressMs = YOSMessageBusNowMs();
        // The queue's own reference, released when the frame is fully sent or the queue is
        // cleared.
        packet->Retain();
        m_sendQueue.push_back(Outgoing{packet, 0});
        m_nSendBytes += packet->GetTotal();
        const Outgoing& head = m_sendQueue.front();
        // The unsent rest of the head does not count, so a single large frame cannot overflow the
        // queue by itself. With 3 MiB left of the head and 8 MiB behind it, the total of 11 MiB is
        // still within the limit; one byte more is not.
        overflow = m_nSendBytes - (head.packet->GetTotal() - head.offset) > YOS_MSGBUS_SEND_QUEUE_LIMIT;
    }
    if (overflow)
    {
        _Fail(L"send queue over 8 MiB");
        return false;
    }
    return true;
}

bool YOSMessageBusConnection::AppendDeferred(YOSMessageBusPacket* packet)
{
    if (!Append(packet))
        return false;
    std::lock_guard<std::mutex> guard(m_sendLock);
    // The time of the first deferred frame stands until a flush, so further ones do not push the
    // bound back.
    if (!m_bFlushDue)
        m_nDeferredSinceMs = YOSMessageBusNowMs();
    m_bFlushDue = true;
    return true;
}

bool YOSMessageBusConnection::_FlushWhenQuiet()
{
    long left = 0;
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        if (!m_bFlushDue)
            return true;
        // Nothing is left to send, or the writer drains the queue already.
        if (m_sendQueue.empty() || m_bWatched)
        {
            m_bFlushDue = false;
            return true;
        }
        // A peer that keeps sending gets its echoes within the same bound.
        left = m_nDeferredSinceMs + yosmessagebusconnection::kDeferredFlushMs - YOSMessageBusNowMs();
    }
    // With a bound of 1 ms, a frame deferred at 500 and looked at in the same millisecond leaves 1
    // ms to poll; at 501 nothing is left and it goes out at once.
    if (left <= 0)
    {
        Flush();
        return true;
    }
    const int fd = BeginPoll();
    if (fd < 0)
    {
        _Fail(nullptr);
        return false;
    }
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left));
    EndPoll();
    // Quiet: the deferred frames go now. Else they go with the next frame
    // routed to this peer, or after its next frame.
    if (ready == 0)
        Flush();
    return true;
}

// Writes what the socket takes and hands a rest to the writer. From then on m_bWatched makes
// further calls return early, and Drain goes on with the queue.
void YOSMessageBusConnection::Flush()
{
    bool failed = false;
    bool tell = false;
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        m_bFlushDue = false;
        // The writer drains a queue it was told of, as the socket takes it.
        if (m_bWatched || m_sendQueue.empty() || !IsOpen())
            return;
        tell = _WriteQueue(&failed) && !failed;
        // Set under the lock, while the writer is told outside it, since the writer may turn to
        // Drain or GetStallDeadline, which take m_sendLock.
        m_bWatched = tell;
    }
    if (failed)
        _Fail(nullptr);
    else if (tell)
        m_pWriter->WatchBacklog(this);
}

// Needs m_sendLock. True means that the socket is full and frames still wait; false means an empty
// queue, or a failure when `failed` is set.
bool YOSMessageBusConnection::_WriteQueue(bool* failed)
{
    *failed = false;
    while (!m_sendQueue.empty())
    {
        // Every frame waiting goes in one call, as far as the socket
        // takes them.
        iovec pieces[yosmessagebusconnection::kDrainPieces];
        int count = 0;
        for (auto it = m_sendQueue.begin(); it != m_sendQueue.end() && count < yosmessagebusconnection::kDrainPieces;
             ++it, ++count)
        {
            pieces[count].iov_base = const_cast<uint8_t*>(it->packet->GetBuffer() + it->offset);
            pieces[count].iov_len = it->packet->GetTotal() - it->offset;
        }
        size_t sent = 0;
        if (!IsOpen() || !m_pTimedSocket->SendPiecesNow(pieces, count, &sent))
        {
            *failed = true;
            return false;
        }
        if (sent == 0)
            return true;
        // Any progress starts the stall time afresh, so a slow peer that keeps taking bytes does
        // not run into the limit.
        m_nLastProgressMs = YOSMessageBusNowMs();
        m_nSendBytes -= sent;
        while (sent > 0)
        {
            Outgoing& head = m_sendQueue.front();
            // A head of 100 bytes at offset 40 has 60 left: 25 bytes sent move its offset to 65,
            // while 60 or more finish it and the remainder counts for the next frame.
            const size_t left = head.packet->GetTotal() - head.offset;
            if (sent < left)
            {
                head.offset += static_cast<uint32_t>(sent);
                return true;
            }
            sent -= left;
            head.packet->Release();
            m_sendQueue.pop_front();
        }
    }
    return false;
}

// The writer's turn on a watched connection. True asks it to keep watching. When the queue is
// empty m_bWatched is cleared, and the next Flush writes by itself again.
bool YOSMessageBusConnection::Drain()
{
    bool failed = false;
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        const bool waiting = _WriteQueue(&failed);
        if (!failed)
        {
            m_bWatched = waiting;
            return waiting;
        }
    }
    _Fail(nullptr);
    return false;
}

// A time on the clock of YOSMessageBusNowMs, by which the peer has to take more bytes; 0 when
// nothing waits.
long YOSMessageBusConnection::GetStallDeadline()
{
    std::lock_guard<std::mutex> guard(m_sendLock);
    return m_sendQueue.empty() ? 0 : m_nLastProgressMs + static_cast<long>(YOS_MSGBUS_STALL_LIMIT_MS);
}

// Needs m_sendLock, and releases the reference Append took for each frame.
void YOSMessageBusConnection::_ClearSendQueue()
{
    for (Outgoing& outgoing : m_sendQueue)
        outgoing.packet->Release();
    m_sendQueue.clear();
    m_nSendBytes = 0;
}

int YOSMessageBusConnection::BeginPoll()
{
    return m_pTimedSocket != nullptr ? m_pTimedSocket->BeginPoll() : -1;
}

void YOSMessageBusConnection::EndPoll()
{
    if (m_pTimedSocket != nullptr)
        m_pTimedSocket->EndPoll();
}

// Reads the first frame without waiting: 1 with a packet, 0 when more has to arrive, -1 after a
// failure. Call it again after 0; the bytes so far stay in m_first.
int YOSMessageBusConnection::ReadFirstFrameNow(uint32_t maxTotal, YOSMessageBusPacket** out)
{
    *out = nullptr;
    if (!IsOpen() || m_pTimedSocket == nullptr)
    {
        _Fail(nullptr);
        return -1;
    }
    // Exactly the frame: what follows it is the reader's.
    uint32_t total = sizeof(uint32_t);
    for (;;)
    {
        // The first turn asks for the 4 length bytes. If they say 40, this turn enlarges m_first
        // to 40 and asks for the other 36, and the next one finds the frame whole.
        if (m_nFirstHave >= sizeof(uint32_t))
        {
            std::memcpy(&total, m_first.data(), sizeof(total));
            // The length comes from the peer: bound it before allocating.
            if (!YOSMessageBusPacket::IsValidTotal(total, std::min(maxTotal, YOS_MSGBUS_MAX_FRAME)))
            {
                _Fail(L"frame length out of range");
                return -1;
            }
        }
        if (m_first.size() < total)
            m_first.resize(total);
        if (m_nFirstHave == total && total > sizeof(uint32_t))
            break;
        int32_t received = 0;
        if (!m_pTimedSocket->ReceiveNow(m_first.data() + m_nFirstHave, static_cast<int32_t>(total - m_nFirstHave),
                                        &received))
        {
            _Fail(nullptr);
            return -1;
        }
        if (received == 0)
            return 0;
        m_nFirstHave += static_cast<uint32_t>(received);
    }
    if (!YOSMessageBusPacket::IsConsistent(m_first.data()))
    {
        _Fail(L"frame length disagrees with its payload length");
        return -1;
    }
    uint8_t* frame = new (std::nothrow) uint8_t[total];
    if (frame == nullptr)
    {
        _Fail(L"no memory for a frame");
        return -1;
    }
    // Copied because a packet takes over an array made with new[], which a vector cannot give
    // away.
    std::memcpy(frame, m_first.data(), total);
    // The swap frees the memory at once; clear would keep it for as long as the connection lives.
    std::vector<uint8_t>().swap(m_first);
    *out = YOSMessageBusPacket::Adopt(frame);
    return 1;
}

// Takes one connection on the listener's thread. True keeps Run going, also after a refused peer
// or a passing error; false ends the listener.
bool YOSMessageBusConnection::_AcceptOne()
{
    if (!IsOpen())
    {
        _Fail(nullptr);
        return false;
    }
    if (!m_bListening)
    {
        if (!m_pSocket->Listen(YOS_MSGBUS_LISTEN_BACKLOG))
        {
            _Fail(L"cannot listen");
            return false;
        }
        m_bListening = true;
    }
    YOSSocket* accepted = nullptr;
    uint32_t peerAddress = 0;
    uint32_t peerPort = 0;
    if (!m_pSocket->Accept(&peerAddress, &peerPort, &accepted))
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
        // Without this pause a lasting lack of descriptors would make the loop spin.
        if (YOSThreadManager* manager = g_pYOSThreadManager.Get())
            manager->Sleep(100);
        return true;
    }
    bool ownUser = false;
    if (m_pHandler != nullptr && !m_pHandler->OnAccepted(accepted, peerAddress, peerPort, &ownUser))
    {
        accepted->Close();
        accepted->Release();
        return true;
    }
    YOSSocketSetNoDelay(accepted);
    YOSMessageBusConnection* connection = new YOSMessageBusConnection(accepted, m_nEventType);
    accepted->Release();
    // Set before the post, so whoever takes the event already sees it. The connection is posted
    // without a reader thread.
    connection->SetOwnUser(ownUser);
    YOSPostBusEvent(m_pEventSource, m_nEventType, YOS_MSGBUS_GROUP_CONNECTION, YOS_MSGBUS_CODE_NEW_CONNECTION,
                    connection, YOS_MSGBUS_NO_ID);
    connection->Release();
    return true;
}

void YOSMessageBusConnection::Run()
{
    // No yield between frames: the next wait gives the processor up anyway,
    // and a yield under load delays the next frame.
    while (m_bAcceptMode ? _AcceptOne() : _ReadSome())
    {
    }
    // This may delete the object, so nothing may follow it.
    Release();
}

// Non-blocking, so that reading an already drained counter in PumpFor returns at once. If no
// descriptor can be made it is negative, PumpFor refuses, and the reader thread does the reading
// alone.
YOSMessageBusPump::YOSMessageBusPump() : m_nInterrupt(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

YOSMessageBusPump::~YOSMessageBusPump()
{
    YOSSafeRelease(m_pConnection);
    if (m_nInterrupt >= 0)
        ::close(m_nInterrupt);
}

YOSBOOL YOSMessageBusPump::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSInterface>(this, id, out);
}

void YOSMessageBusPump::SetConnection(YOSMessageBusConnection* connection)
{
    if (connection != nullptr)
        connection->Retain();
    YOSMessageBusConnection* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        old = m_pConnection;
        m_pConnection = connection;
    }
    // Outside the lock, because the last reference deletes the connection and its destructor
    // closes it.
    YOSSafeRelease(old);
}

bool YOSMessageBusPump::Pump(YOSEventQueueImpl* queue, int64_t deadlineNs)
{
    YOSMessageBusConnection* connection = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        connection = m_pConnection;
        // The reference keeps the connection alive while it is pumped without m_lock, so
        // SetConnection can exchange it meanwhile and need not wait for the pump to end.
        if (connection != nullptr)
            connection->Retain();
    }
    if (connection == nullptr)
        return false;
    const bool pumped = connection->PumpFor(queue, deadlineNs, m_nInterrupt);
    connection->Release();
    return pumped;
}

// Ends a wait in PumpFor. A call that comes just before the wait is not lost: the counter stays
// above 0 and ppoll returns at once.
void YOSMessageBusPump::Interrupt()
{
    const uint64_t one = 1;
    if (m_nInterrupt >= 0 && ::write(m_nInterrupt, &one, sizeof(one)) < 0)
    {
        // The counter is full: a wake is pending anyway.
    }
}
