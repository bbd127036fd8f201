// A list every process holds a copy of, kept in step through the message
// object: a process changes its copy at once and sends it whole; the owner
// takes lists whole, in the order they come, and sends each one on to every
// client, the sender included.
//
// A client's list is the last one the owner sent with the client's own
// changes replayed on it, those the owner has not sent back yet. A list the
// owner made before it took them (its own change, another client's, the
// state it sends a program that joins) then arrives on top of them without
// undoing them; the owner's copy of a list sent back, once the client's own
// changes have all come back, is the oldest news there is.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

template <class Entry>
class YOMSharedList
{
public:
    using List = std::vector<Entry>;
    using Change = std::function<void(List*)>;
    using Encoder = std::vector<uint8_t> (*)(const List&);

    YOMSharedList(bool client, Encoder encode) : m_bClient(client), m_encode(encode) {}

    const List& Get() const { return m_list; }

    // A change made here; a client keeps it, with the list as it is sent,
    // until the owner sends that list back.
    void Apply(const Change& change)
    {
        change(&m_list);
        if (!m_bClient)
            return;
        m_pending.push_back({change, m_encode(m_list)});
        // Lists lost on the way go when a later one comes back; only an
        // owner that never comes leaves them here.
        if (m_pending.size() > kMaxPending)
        {
            m_pending.front().change(&m_base);
            m_pending.pop_front();
        }
    }

    // A list from the owner, decoded, with its bytes as they came. True when
    // this side is to send its list again: the owner took a list of ours
    // made before news it has had since, and holds it without that news.
    bool Receive(List received, const std::vector<uint8_t>& bytes)
    {
        if (!m_bClient)
        {
            m_list.swap(received);
            return false;
        }
        const auto sent = std::find_if(m_pending.begin(), m_pending.end(),
                                       [&](const Pending& pending) { return pending.sent == bytes; });
        if (sent != m_pending.end())
        {
            // The owner has taken this change of ours; those before it that
            // did not come back were lost on the way, with the owner gone.
            for (auto taken = m_pending.begin(); taken != sent + 1; ++taken)
                taken->change(&m_base);
            m_pending.erase(m_pending.begin(), sent + 1);
        }
        else
        {
            m_base = received;
        }
        m_list = m_base;
        for (const Pending& pending : m_pending)
            pending.change(&m_list);
        return m_pending.empty() && !(m_list == received);
    }

    // After a resynchronisation (the owner's state has been received, with
    // our changes replayed on it): true when this side is to send its list
    // again, as changes sent while the owner was away never reached it.
    bool Resynced() const { return !m_pending.empty(); }

private:
    struct Pending
    {
        Change change;
        std::vector<uint8_t> sent;
    };
    static constexpr size_t kMaxPending = 256;

    const bool m_bClient;
    const Encoder m_encode;
    List m_list;
    List m_base;
    std::deque<Pending> m_pending;
};
