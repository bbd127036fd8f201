// What the classroom server decides about a device's authentication before
// any device exists: the role and its code, pass codes compared in constant
// time, and the limits on wrong codes per connection, per address and for
// the whole server, over an injectable clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// Result codes of the role identity.
constexpr uint16_t YND_CODE_OK = 0x200;
constexpr uint16_t YND_CODE_AUTH_TIMEOUT = 0x401;
constexpr uint16_t YND_CODE_CLASS_CHANGED = 0x406;
constexpr uint16_t YND_CODE_SERVICE_STOPPED = 0x407;
constexpr uint16_t YND_CODE_WRONG_CODE = 0x420;
constexpr uint16_t YND_CODE_TEACHER_PRESENT = 0x421;
constexpr uint16_t YND_CODE_WRONG_CLASS = 0x422;

// Strict UTF-8 to wide text; false (and `out` empty) for anything that is
// not well-formed UTF-8: overlong forms, surrogates, values past U+10FFFF.
bool YNDWideFromUtf8(const std::string& text, std::wstring* out);

// Equal length and characters, in a time that depends only on the longer
// length. Two empty texts are equal.
bool YNDCodesEqual(const std::wstring& a, const std::wstring& b);

// What the role decision needs of the server and of the message.
struct YNDLoginFacts
{
    bool teacher = false;           // the message's teacher flag
    std::string passcode;           // from the message, UTF-8
    std::string className;          // from the message, UTF-8
    std::wstring teacherCode;       // the stored teacher code
    bool teacherPresent = false;    // a teacher device exists
    bool activeClass = false;       // there is an active class
    std::wstring activeClassName;
    std::wstring classCode;
    bool hasStudents = false;       // the class's student list is not empty
};

struct YNDRoleDecision
{
    int16_t role = 0; // 0 refused, 1 student, 2 teacher
    uint16_t code = YND_CODE_WRONG_CODE;
};

// First match wins; a text that is not UTF-8 never matches.
YNDRoleDecision YNDDecideRole(const YNDLoginFacts& facts);

// The address a failure counts against: an IPv4-mapped IPv6 address as its
// IPv4 address, other IPv6 addresses by their /64, IPv4 as it stands.
std::string YNDLimitKey(const std::string& address);

class YNDLoginLimits
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr uint32_t PER_CONNECTION = 3;
    static constexpr uint32_t DEFAULT_PER_ADDRESS = 5;
    static constexpr uint32_t DEFAULT_PER_SERVER = 30;
    static constexpr std::chrono::seconds WINDOW{60};

    YNDLoginLimits();

    void SetClock(Clock clock);
    void SetLevels(uint32_t perAddress, uint32_t perServer);
    std::chrono::steady_clock::time_point Now() const;

    // True while the address and the server may still fail; when false the
    // caller answers 0x420 without comparing anything. `firstThisMinute`
    // (may be null) tells whether this is the first refusal beyond a limit
    // in the current minute, to be logged once.
    bool MayTry(const std::string& address, bool* firstThisMinute);
    // Counts one wrong or missing code from the address.
    void Failed(const std::string& address);
    // Comparisons made so far (for tests).
    uint64_t Comparisons() const;
    void CountComparison();
    void Clear();

private:
    void _Expire(std::chrono::steady_clock::time_point now);

    mutable std::mutex m_lock;
    Clock m_clock;
    uint32_t m_perAddress = DEFAULT_PER_ADDRESS;
    uint32_t m_perServer = DEFAULT_PER_SERVER;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> m_byAddress;
    std::deque<std::chrono::steady_clock::time_point> m_server;
    bool m_bLogged = false;
    std::chrono::steady_clock::time_point m_loggedAt;
    uint64_t m_nComparisons = 0;
};
