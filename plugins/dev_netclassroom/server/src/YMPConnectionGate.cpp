/*
 * Limits, per address, how fast connections are let in and how many log lines they may cause. Both
 * decisions pass through Decide, which first lets Collect close finished minutes and drop quiet
 * entries, then finds or makes the address's entry and hands it to the decision. Refusals and
 * left-out lines are counted in the entry and reported as one summary once its minute is over. The
 * map, the clock and the last collection time are shared between callers under m_lock.
 */
#include "YMPConnectionGate.h"

#include <algorithm>

#include "YMPLog.h"

namespace
{
constexpr std::chrono::seconds MINUTE{60};
// Entries quiet this long are forgotten, so a flood of addresses does not
// grow the map for ever.
constexpr std::chrono::seconds IDLE_LIMIT{120};
} // namespace

constexpr double YMPConnectionGate::CONNECTIONS_PER_SECOND;
constexpr size_t YMPConnectionGate::LINES_PER_MINUTE;

// A rate of zero or less falls back to the default, while a line limit of zero is kept and leaves
// out all lines.
YMPConnectionGate::YMPConnectionGate(double connectionsPerSecond, size_t linesPerMinute)
    : m_rate(connectionsPerSecond > 0 ? connectionsPerSecond : CONNECTIONS_PER_SECOND),
      m_linesPerMinute(linesPerMinute), m_clock(&Clock::now)
{
    m_lastCollect = m_clock();
}

void YMPConnectionGate::SetClock(std::function<Clock::time_point()> clock)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_clock = std::move(clock);
    // Times taken from the old clock cannot be compared with the new one, so the entries go and
    // the collection time is taken afresh.
    m_entries.clear();
    m_lastCollect = m_clock();
}

YMPConnectionGate::Entry& YMPConnectionGate::Find(const std::string& key, Clock::time_point now)
{
    auto found = m_entries.find(key);
    if (found != m_entries.end())
        return found->second;
    Entry& entry = m_entries[key];
    entry.tokens = m_rate;
    entry.refilled = now;
    entry.minuteStart = now;
    return entry;
}

template <class Decision> bool YMPConnectionGate::Decide(const std::string& address, Decision decide)
{
    std::vector<std::string> summaries;
    bool admitted = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const Clock::time_point now = m_clock();
        // Collect may erase entries, so it has to run before Find hands out a reference into the
        // map.
        Collect(now, summaries);
        admitted = decide(Find(address, now), now);
    }
    // Written outside the lock: the log function may take locks of its own.
    Write(summaries);
    return admitted;
}

bool YMPConnectionGate::AdmitConnection(const std::string& address)
{
    return Decide(address, [this](Entry& entry, Clock::time_point now) {
        const double elapsed = std::chrono::duration<double>(now - entry.refilled).count();
        // With a rate of 5, a new address gets five connections at once and the sixth is refused;
        // 0.2 seconds later one token is back. The cap keeps a long pause from saving up more than
        // one second's worth.
        entry.tokens = std::min(m_rate, entry.tokens + elapsed * m_rate);
        entry.refilled = now;
        if (entry.tokens < 1)
        {
            ++entry.refused;
            return false;
        }
        entry.tokens -= 1;
        return true;
    });
}

bool YMPConnectionGate::AdmitLine(const std::string& address, Line line)
{
    return Decide(address, [this, line](Entry& entry, Clock::time_point) {
        size_t& count = entry.lines[line == Line::Accept ? 0 : 1];
        if (count >= m_linesPerMinute)
        {
            ++entry.linesLeftOut;
            return false;
        }
        ++count;
        return true;
    });
}

void YMPConnectionGate::FlushSummaries()
{
    std::vector<std::string> summaries;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Collect(m_clock(), summaries);
    }
    Write(summaries);
}

void YMPConnectionGate::Collect(Clock::time_point now, std::vector<std::string>& out)
{
    // Once a second is enough: a flood calls here for every connection.
    if (now - m_lastCollect < std::chrono::seconds(1) && now >= m_lastCollect)
        return;
    m_lastCollect = now;
    for (auto it = m_entries.begin(); it != m_entries.end();)
    {
        Entry& entry = it->second;
        if (now - entry.minuteStart >= MINUTE)
        {
            if (entry.linesLeftOut != 0 || entry.refused != 0)
                out.push_back(it->first + ": " + std::to_string(entry.linesLeftOut) + " connection lines left out, " +
                              std::to_string(entry.refused) + " connections refused in the last minute");
            // The counts must be zero already, so an entry just reported stays at least one more
            // minute. Erasing loses nothing, as a bucket refills within a second and a new entry
            // starts full.
            const bool idle = entry.lines[0] == 0 && entry.lines[1] == 0 && entry.linesLeftOut == 0 &&
                              entry.refused == 0 &&
                              now - entry.refilled >= IDLE_LIMIT;
            if (idle)
            {
                it = m_entries.erase(it);
                continue;
            }
            entry.minuteStart = now;
            entry.lines[0] = entry.lines[1] = entry.linesLeftOut = entry.refused = 0;
        }
        ++it;
    }
}

void YMPConnectionGate::Write(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        YMPLog("ConnectionLimit", line);
}

std::string YMPConnectionGate::KeyOf(const boost::asio::ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

// Takes a bracketed host with a port, host:port, or a bare address; exactly one colon marks a
// port, since a bare IPv6 address has at least two. Text that does not parse becomes the key
// without its port.
std::string YMPConnectionGate::KeyOf(const std::string& peerAddress)
{
    std::string host = peerAddress;
    if (!host.empty() && host[0] == '[')
    {
        const size_t end = host.find(']');
        host = host.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    else if (std::count(host.begin(), host.end(), ':') == 1)
        host = host.substr(0, host.find(':'));
    boost::system::error_code error;
    const boost::asio::ip::address parsed = boost::asio::ip::make_address(host, error);
    return error ? host : KeyOf(parsed);
}
