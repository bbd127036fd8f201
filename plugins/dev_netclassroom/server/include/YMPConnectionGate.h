// What one address may take of a server facing the school's network: new
// connections per second (a token bucket) and connection log lines per
// minute. The device manager gives one gate to both its servers, so the two
// transports share one budget per address; a server without a gate admits
// everything. Safe from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/ip/address.hpp>

class YMPConnectionGate
{
public:
    typedef std::chrono::steady_clock Clock;
    static constexpr double CONNECTIONS_PER_SECOND = 20;
    static constexpr size_t LINES_PER_MINUTE = 10;

    explicit YMPConnectionGate(double connectionsPerSecond = CONNECTIONS_PER_SECOND,
                               size_t linesPerMinute = LINES_PER_MINUTE);

    // True when a new connection from `address` may go on to its handshake;
    // false takes no token and counts a refusal.
    bool AdmitConnection(const std::string& address);
    // Lines about connections: the accept and refusal lines the manager
    // writes, and the transport's own notes on one connection's life (taken
    // once per connection, for all its notes).
    enum class Line
    {
        Accept,
        Notes
    };
    // True when a line about `address` may be written; false counts it for
    // the minute's summary.
    bool AdmitLine(const std::string& address, Line line = Line::Accept);
    // Writes the summary of every address whose minute has ended with
    // lines left out or connections refused; each call site passes by here.
    void FlushSummaries();

    // The key an address counts under: IPv4-mapped IPv6 as IPv4, and the
    // ":port" or "[...]:port" of a peer address text dropped.
    static std::string KeyOf(const boost::asio::ip::address& address);
    static std::string KeyOf(const std::string& peerAddress);

    // Tests: the clock every decision reads.
    void SetClock(std::function<Clock::time_point()> clock);

private:
    struct Entry
    {
        double tokens = 0;
        Clock::time_point refilled;
        Clock::time_point minuteStart;
        size_t lines[2] = {0, 0};
        size_t linesLeftOut = 0;
        size_t refused = 0;
    };

    Entry& Find(const std::string& key, Clock::time_point now);
    // Under the lock: `decide` on the address's entry; the summaries of
    // ended minutes written after.
    template <class Decision> bool Decide(const std::string& address, Decision decide);
    // Under the lock: summaries of ended minutes into `out`, idle entries
    // dropped.
    void Collect(Clock::time_point now, std::vector<std::string>& out);
    static void Write(const std::vector<std::string>& lines);

    const double m_rate;
    const size_t m_linesPerMinute;
    std::mutex m_lock;
    std::function<Clock::time_point()> m_clock;
    std::map<std::string, Entry> m_entries;
    Clock::time_point m_lastCollect;
};
