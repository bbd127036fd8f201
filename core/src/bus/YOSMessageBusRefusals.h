// How the bus host tells of connections it closed before they proved
// themselves: the first of each kind at once, with its connection, and the
// ones of that kind that follow within a second as one line with their
// count, once that second is over. Any local process can open such
// connections as fast as it likes; their lines must not push the programs'
// own records out of the log ring.
//
// Any thread notes; the host's watcher thread ends each second (Flush).
#pragma once

#include <cstdint>
#include <mutex>

class YOSMessageBus;

class YOSMessageBusRefusals
{
public:
    enum Kind
    {
        kOtherUser,        // the peer's socket belongs to another user
        kGone,             // the peer had closed it by the time it was taken
        kCrowded,          // closed to make room for a newer one
        kNotAuthenticated, // its first frame was no authentication
        kFailed,           // no whole first frame in time, a bad frame
        kKinds
    };

    // `owner` is named as the object that logs.
    explicit YOSMessageBusRefusals(YOSMessageBus* owner) : m_pOwner(owner) {}

    // One more closing. `id` is the connection's bus id (for kOtherUser the
    // peer's user id) and `why` the reason of a kFailed one. True when this
    // note began a second of counting: a flush is due a second from now.
    bool Note(Kind kind, int32_t id, const wchar_t* why = nullptr);
    // Logs the counts of each second that is over; a kind that counted any
    // goes on counting for another second. When the next flush is due
    // (monotonic milliseconds), or -1 when nothing is being counted.
    long Flush(long nowMs);
    // Logs what was counted, however short the second (the host stops).
    void FlushAll();
    static constexpr long kSecondMs = 1000;

private:
    struct Count
    {
        long since = -1; // the second being counted began, or -1: none
        uint32_t more = 0;
    };
    void _LogMore(Kind kind, uint32_t more, long spanMs);

    YOSMessageBus* const m_pOwner;
    std::mutex m_lock;
    Count m_counts[kKinds];
};
