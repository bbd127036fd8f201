/*
 * Decides which role a login gets and how many failures are tolerated before further tries are
 * refused. YNDDecideRole works only on the facts it is given, turning the message's UTF-8 into
 * wide text and comparing codes with YNDCodesEqual. YNDLoginLimits keeps the times of failures in
 * one queue per address key and one for the server, all under one mutex. The two halves do not
 * call each other: MayTry only asks, so a failure counts only once Failed is called.
 */
#include "YNDLoginGuard.h"

#include <arpa/inet.h>
#include <cstring>

bool YNDWideFromUtf8(const std::string& text, std::wstring* out)
{
    std::wstring result;
    result.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;)
    {
        const unsigned char lead = bytes[i];
        uint32_t value = 0;
        size_t extra = 0;
        uint32_t least = 0;
        // The lead byte gives the number of bytes that follow and the smallest value needing that
        // length. 0x80 to 0xC1 are refused: they are continuation bytes or could only begin an
        // overlong form. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        if (lead < 0x80)
            value = lead;
        else if (lead >= 0xC2 && lead <= 0xDF)
            value = lead & 0x1F, extra = 1, least = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            value = lead & 0x0F, extra = 2, least = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            value = lead & 0x07, extra = 3, least = 0x10000;
        else
        {
            out->clear();
            return false;
        }
        for (size_t k = 1; k <= extra; ++k)
        {
            // The bound is tested first, so a sequence cut off by the end of the text fails
            // without reading past it.
            if (i + k >= size || (bytes[i + k] & 0xC0) != 0x80)
            {
                out->clear();
                return false;
            }
            value = (value << 6) | (bytes[i + k] & 0x3F);
        }
        // E0 80 80 decodes to 0, below its least value 0x800, and F4 90 80 80 to 0x110000; both
        // pass the byte checks and fail only here.
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        {
            out->clear();
            return false;
        }
        result.push_back(static_cast<wchar_t>(value));
        i += extra + 1;
    }
    out->swap(result);
    return true;
}

bool YNDCodesEqual(const std::wstring& a, const std::wstring& b)
{
    const size_t longer = a.size() > b.size() ? a.size() : b.size();
    // Lengths differ: the walk still covers the longer text.
    uint32_t diff = a.size() == b.size() ? 0 : 1;
    // A volatile write in each round keeps the compiler from ending the loop once diff is set.
    volatile uint32_t sink = 0;
    for (size_t i = 0; i < longer; ++i)
    {
        // Past its end the shorter text reads as 0, which would equal a real null character; the
        // length difference already in diff covers that case.
        const uint32_t x = i < a.size() ? static_cast<uint32_t>(a[i]) : 0;
        const uint32_t y = i < b.size() ? static_cast<uint32_t>(b[i]) : 0;
        diff |= x ^ y;
        sink = sink + 1;
    }
    return diff == 0;
}

namespace
{
// Empty and not UTF-8 never match anything.
bool Matches(const std::string& given, const std::wstring& stored)
{
    std::wstring wide;
    if (!YNDWideFromUtf8(given, &wide))
        return false;
    return YNDCodesEqual(wide, stored);
}
} // namespace

YNDRoleDecision YNDDecideRole(const YNDLoginFacts& facts)
{
    YNDRoleDecision decision;
    if (facts.teacher)
    {
        // YNDCodesEqual takes two empty texts as equal, so without the empty test a missing
        // passcode would match a code that was not set. A present teacher is reported only after
        // the right code.
        if (facts.teacherCode.empty() || !Matches(facts.passcode, facts.teacherCode))
            decision.code = YND_CODE_WRONG_CODE;
        else if (facts.teacherPresent)
            decision.code = YND_CODE_TEACHER_PRESENT;
        else
            decision = {2, YND_CODE_OK};
        return decision;
    }
    std::wstring className;
    const bool nameIsText = YNDWideFromUtf8(facts.className, &className);
    // An empty class name in the message stands for the active class. With "5B" active, "" and
    // "5B" go on to the code, while "5b" ends as a wrong class.
    if (!facts.activeClass || facts.activeClassName.empty())
        decision.code = YND_CODE_WRONG_CLASS;
    else if (!facts.className.empty() && (!nameIsText || className != facts.activeClassName))
        decision.code = YND_CODE_WRONG_CLASS;
    else if (facts.classCode.empty() || !Matches(facts.passcode, facts.classCode))
        decision.code = YND_CODE_WRONG_CODE;
    else if (!facts.hasStudents)
        decision.code = YND_CODE_WRONG_CODE;
    else
        decision = {1, YND_CODE_OK};
    return decision;
}

std::string YNDLimitKey(const std::string& address)
{
    std::string text = address;
    // inet_pton takes neither brackets nor a zone suffix, so both go before parsing.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    const size_t zone = text.find('%');
    if (zone != std::string::npos)
        text.resize(zone);
    unsigned char bytes[16];
    if (inet_pton(AF_INET6, text.c_str(), bytes) != 1)
        return text;
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    char buffer[INET6_ADDRSTRLEN] = {};
    if (std::memcmp(bytes, mapped, sizeof(mapped)) == 0)
    {
        inet_ntop(AF_INET, bytes + 12, buffer, sizeof(buffer));
        return buffer;
    }
    // Clearing the lower 8 of the 16 bytes gives all hosts of one /64 the same key, and so one
    // shared count.
    std::memset(bytes + 8, 0, 8);
    inet_ntop(AF_INET6, bytes, buffer, sizeof(buffer));
    return std::string(buffer) + "/64";
}

constexpr std::chrono::seconds YNDLoginLimits::WINDOW;

YNDLoginLimits::YNDLoginLimits() : m_clock([] { return std::chrono::steady_clock::now(); }) {}

void YNDLoginLimits::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The clock is called with m_lock held, so it must not call back into this object.
    m_clock = clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); });
}

void YNDLoginLimits::SetLevels(uint32_t perAddress, uint32_t perServer)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_perAddress = perAddress != 0 ? perAddress : DEFAULT_PER_ADDRESS;
    m_perServer = perServer != 0 ? perServer : DEFAULT_PER_SERVER;
}

std::chrono::steady_clock::time_point YNDLoginLimits::Now() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_clock();
}

// The caller holds m_lock. Times are appended in order, so each queue is trimmed from the front up
// to the first young entry; a failure at second 0 is gone at second 60. Emptied addresses are
// erased to keep the map from growing.
void YNDLoginLimits::_Expire(std::chrono::steady_clock::time_point now)
{
    while (!m_server.empty() && now - m_server.front() >= WINDOW)
        m_server.pop_front();
    for (auto each = m_byAddress.begin(); each != m_byAddress.end();)
    {
        auto& times = each->second;
        while (!times.empty() && now - times.front() >= WINDOW)
            times.pop_front();
        each = times.empty() ? m_byAddress.erase(each) : std::next(each);
    }
}

bool YNDLoginLimits::MayTry(const std::string& address, bool* firstThisMinute)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto now = m_clock();
    _Expire(now);
    const auto found = m_byAddress.find(YNDLimitKey(address));
    // With the default of 5 per address, the fifth failure within the window blocks the next try
    // until the oldest one expires.
    const bool allowed =
        m_server.size() < m_perServer && (found == m_byAddress.end() || found->second.size() < m_perAddress);
    bool first = false;
    // The log mark is shared by all addresses: a refusal of one address also silences those of
    // others for the window.
    if (!allowed && (!m_bLogged || now - m_loggedAt >= WINDOW))
    {
        m_bLogged = true;
        m_loggedAt = now;
        first = true;
    }
    if (firstThisMinute != nullptr)
        *firstThisMinute = first;
    return allowed;
}

void YNDLoginLimits::Failed(const std::string& address)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto now = m_clock();
    m_byAddress[YNDLimitKey(address)].push_back(now);
    m_server.push_back(now);
}

uint64_t YNDLoginLimits::Comparisons() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nComparisons;
}

void YNDLoginLimits::CountComparison()
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_nComparisons;
}

// Levels, clock and comparison count stay; the next refusal is reported as a first one again.
void YNDLoginLimits::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_byAddress.clear();
    m_server.clear();
    m_bLogged = false;
}
