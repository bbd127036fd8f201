/*
 * Limits the log lines about closed connections with one counter per kind. Note starts an interval
 * with a full line and afterwards only counts; Flush reports the intervals that are over and says
 * when it is needed next; FlushAll reports and clears whatever is left. The counters are shared
 * under one mutex, and the lines are written after it is released.
 */
#include "YOSMessageBusRefusals.h"

#include "YOSMessageBusConnection.h"
#include "YOSMessageBusImpl.h"

bool YOSMessageBusRefusals::Note(Kind kind, int32_t id, const wchar_t* why)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Count& count = m_counts[kind];
        // An interval is already running, so its flush is already due and the caller has nothing
        // to arrange.
        if (count.since >= 0)
        {
            ++count.more;
            return false;
        }
        count.since = YOSMessageBusNowMs();
    }
    switch (kind)
    {
    case kOtherUser:
        YOS_LOG(YOS_LOG_ERROR, m_pOwner, L"Message bus connection of user %d refused: the bus is this user's", id);
        break;
    case kGone:
        YOS_LOG(YOS_LOG_ERROR, m_pOwner, L"Message bus connection refused: its peer had closed it");
        break;
    case kCrowded:
        YOS_LOG(YOS_LOG_ERROR, m_pOwner,
                L"Message bus connection %d closed: more than %u connections wait to authenticate", id,
                YOS_MSGBUS_UNPROVEN_LIMIT);
        break;
    case kNotAuthenticated:
        YOS_LOG(YOS_LOG_ERROR, m_pOwner, L"Message bus connection %d did not authenticate: closed", id);
        break;
    default:
        YOS_LOG(YOS_LOG_ERROR, m_pOwner, L"Message bus connection %d closed: %ls", id, why != nullptr ? why : L"");
        break;
    }
    return true;
}

void YOSMessageBusRefusals::_LogMore(Kind kind, uint32_t more, long spanMs)
{
    // Indexed by Kind: the entries must keep the order of the enum.
    static const wchar_t* const kWhat[kKinds] = {
        L"of other users refused",
        L"refused: their peers had closed them",
        L"closed: too many waited to authenticate",
        L"closed: they did not authenticate",
        L"closed before they authenticated",
    };
    YOS_LOG(YOS_LOG_ERROR, m_pOwner, L"Message bus: %u more connections %ls in %ld ms", more, kWhat[kind], spanMs);
}

long YOSMessageBusRefusals::Flush(long nowMs)
{
    // The counts are copied out under the lock and logged after it, so that a slow log does not
    // hold up threads calling Note.
    uint32_t more[kKinds] = {};
    long spans[kKinds] = {};
    long next = -1;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int kind = 0; kind < kKinds; ++kind)
        {
            Count& count = m_counts[kind];
            if (count.since < 0)
                continue;
            // With since at 5000 and 3 more counted, a flush at 6100 logs 3 in 1100 ms, counts on
            // from 6100 and asks to be called at 7100. If nothing came by then, the kind goes idle
            // and its next note is logged in full again.
            if (nowMs - count.since >= kSecondMs)
            {
                more[kind] = count.more;
                spans[kind] = nowMs - count.since;
                // Still coming: the next second is counted as well, so that a
                // flood writes one line a second and no more.
                count.since = count.more != 0 ? nowMs : -1;
                count.more = 0;
            }
            // Keeps the earliest end among the kinds still counting.
            if (count.since >= 0 && (next < 0 || count.since + kSecondMs < next))
                next = count.since + kSecondMs;
        }
    }
    for (int kind = 0; kind < kKinds; ++kind)
        if (more[kind] != 0)
            _LogMore(static_cast<Kind>(kind), more[kind], spans[kind]);
    return next;
}

void YOSMessageBusRefusals::FlushAll()
{
    const long now = YOSMessageBusNowMs();
    uint32_t more[kKinds] = {};
    long spans[kKinds] = {};
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int kind = 0; kind < kKinds; ++kind)
        {
            Count& count = m_counts[kind];
            more[kind] = count.more;
            spans[kind] = count.since >= 0 ? now - count.since : 0;
            count = Count();
        }
    }
    for (int kind = 0; kind < kKinds; ++kind)
        if (more[kind] != 0)
            _LogMore(static_cast<Kind>(kind), more[kind], spans[kind]);
}
