// The role decision, the pass-code comparison and the login limits, without
// a core: a table over the decision's cases and a test clock for the limits.
#include <gtest/gtest.h>

#include "YNDLoginGuard.h"

namespace
{
// Checks the login rules as plain functions and objects, with no server running. The two builders
// make facts that would be accepted, and each decision case spoils one or more of them and states
// the role and code expected. Further cases cover strict text conversion, whole-code comparison
// and the key an address is counted under. The limits run on a local time variable that the test
// moves by hand, so a minute passes without waiting.
YNDLoginFacts Teacher(const std::string& code)
{
    YNDLoginFacts facts;
    facts.teacher = true;
    facts.passcode = code;
    facts.teacherCode = L"12345678";
    return facts;
}

// The teacher's code is filled in too, so a student who sends it can be shown to be refused. The
// class name arrives as UTF-8 bytes while the active class's name is wide text.
YNDLoginFacts Student(const std::string& className, const std::string& code)
{
    YNDLoginFacts facts;
    facts.passcode = code;
    facts.className = className;
    facts.teacherCode = L"12345678";
    facts.activeClass = true;
    facts.activeClassName = L"Klasse 4\u00e4";
    facts.classCode = L"4711";
    facts.hasStudents = true;
    return facts;
}
} // namespace

TEST(LoginDecision, FirstMatchingCaseDecidesRoleAndCode)
{
    // Role 2 is a teacher, 1 a student and 0 a refusal. Code 0x200 goes with acceptance, and the
    // three others tell the refusals apart.
    struct Case
    {
        const char* what;
        YNDLoginFacts facts;
        int16_t role;
        uint16_t code;
    };
    std::vector<Case> cases;
    cases.push_back({"teacher, right code", Teacher("12345678"), 2, 0x200});
    cases.push_back({"teacher, wrong code", Teacher("12345679"), 0, 0x420});
    cases.push_back({"teacher, prefix of the code", Teacher("1234567"), 0, 0x420});
    cases.push_back({"teacher, code and more", Teacher("123456780"), 0, 0x420});
    cases.push_back({"teacher, empty code", Teacher(""), 0, 0x420});
    // The byte 0xff occurs nowhere in UTF-8, so a code that can't be converted counts as a wrong
    // one.
    cases.push_back({"teacher, not UTF-8", Teacher("1234567\xff"), 0, 0x420});
    {
        // Two empty codes compare as equal, so the decision has to refuse this case by a rule of
        // its own.
        YNDLoginFacts facts = Teacher("");
        facts.teacherCode.clear();
        cases.push_back({"empty stored code refuses an empty one", facts, 0, 0x420});
    }
    {
        // The code is judged before the teacher's presence: 0x421 goes only to a right code, and a
        // wrong one gets 0x420 either way.
        YNDLoginFacts facts = Teacher("12345678");
        facts.teacherPresent = true;
        cases.push_back({"second teacher, right code", facts, 0, 0x421});
        // The case above holds its own copy of the facts, so this change affects only the next
        // one.
        facts.passcode = "1";
        cases.push_back({"second teacher, wrong code", facts, 0, 0x420});
    }
    {
        YNDLoginFacts facts = Teacher("12345678");
        facts.activeClass = false;
        cases.push_back({"teacher without an active class", facts, 2, 0x200});
    }
    cases.push_back({"student, class named", Student("Klasse 4\xc3\xa4", "4711"), 1, 0x200});
    cases.push_back({"student, empty class name", Student("", "4711"), 1, 0x200});
    cases.push_back({"student, other class", Student("Klasse 5", "4711"), 0, 0x422});
    // The single byte e4 is no UTF-8 sequence, so the name can't match and counts as another
    // class.
    cases.push_back({"student, class name not UTF-8", Student("Klasse 4\xe4", "4711"), 0, 0x422});
    cases.push_back({"student, wrong class code", Student("", "4712"), 0, 0x420});
    cases.push_back({"student, teacher's code", Student("", "12345678"), 0, 0x420});
    {
        // The missing class decides before the code does, so even the usual right code gets 0x422.
        YNDLoginFacts facts = Student("", "4711");
        facts.activeClass = false;
        facts.activeClassName.clear();
        cases.push_back({"student without an active class", facts, 0, 0x422});
    }
    {
        YNDLoginFacts facts = Student("", "");
        facts.classCode.clear();
        cases.push_back({"class without a code", facts, 0, 0x420});
    }
    {
        YNDLoginFacts facts = Student("", "4711");
        facts.hasStudents = false;
        cases.push_back({"class without students", facts, 0, 0x420});
    }
    for (const Case& each : cases)
    {
        const YNDRoleDecision decision = YNDDecideRole(each.facts);
        EXPECT_EQ(each.role, decision.role) << each.what;
        EXPECT_EQ(each.code, decision.code) << each.what;
    }
}

TEST(LoginDecision, TextsAreStrictUtf8AndCodesCompareWhole)
{
    std::wstring out = L"x";
    // One character each of one, two, three and four bytes.
    EXPECT_TRUE(YNDWideFromUtf8("a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", &out));
    EXPECT_EQ(std::wstring(L"a\u00e4\u20ac\U0001F600"), out);
    // Overlong forms, a surrogate, a value above U+10FFFF, cut-off sequences, a lone continuation
    // byte, and lead bytes that UTF-8 doesn't have.
    for (const char* bad : {"\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc3", "\xe2\x82",
                            "\x80", "a\xff", "\xf8\x88\x80\x80\x80"})
    {
        // Filled beforehand, so the check below proves that a failure clears the output.
        out = L"x";
        EXPECT_FALSE(YNDWideFromUtf8(bad, &out)) << bad;
        EXPECT_TRUE(out.empty());
    }
    EXPECT_TRUE(YNDCodesEqual(L"", L""));
    EXPECT_TRUE(YNDCodesEqual(L"0042", L"0042"));
    EXPECT_FALSE(YNDCodesEqual(L"0042", L"00420"));
    EXPECT_FALSE(YNDCodesEqual(L"", L"0"));
    // A code followed by a NUL is not the code.
    EXPECT_FALSE(YNDCodesEqual(std::wstring(L"42\0", 3), L"42"));
}

TEST(LoginLimits, AddressesCountAsTheirLimitKey)
{
    EXPECT_EQ("127.0.0.1", YNDLimitKey("127.0.0.1"));
    EXPECT_EQ("127.0.0.1", YNDLimitKey("::ffff:127.0.0.1"));
    EXPECT_EQ("2001:db8:1:2::/64", YNDLimitKey("2001:db8:1:2:aaaa:bbbb:cccc:dddd"));
    // Only the first 64 bits of an IPv6 address count, and brackets are dropped.
    EXPECT_EQ(YNDLimitKey("2001:db8:1:2::1"), YNDLimitKey("[2001:db8:1:2::ffff]"));
    EXPECT_NE(YNDLimitKey("2001:db8:1:2::1"), YNDLimitKey("2001:db8:1:3::1"));
}

TEST(LoginLimits, PerAddressAndPerServerOverARollingMinute)
{
    auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    YNDLoginLimits limits;
    // The clock holds a reference to now, so moving now moves the limiter's time.
    limits.SetClock([&now] { return now; });
    bool first = false;
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(limits.MayTry("127.0.0.1", &first)) << i;
        EXPECT_FALSE(first);
        limits.Failed("127.0.0.1");
        now += std::chrono::seconds(1);
    }
    EXPECT_FALSE(limits.MayTry("127.0.0.1", &first));
    EXPECT_TRUE(first);
    // The mapped form shares the count and the once-a-minute mark of the plain address.
    EXPECT_FALSE(limits.MayTry("::ffff:127.0.0.1", &first));
    EXPECT_FALSE(first) << "logged once a minute";
    EXPECT_TRUE(limits.MayTry("127.0.0.2", &first));
    // The first failure leaves the window 60 s after it was counted.
    now += std::chrono::seconds(55);
    // The failures were counted at 0, 1, 2, 3 and 4 s and it is now 60 s. The one at 0 s has
    // dropped out, which leaves four, below the limit of five.
    EXPECT_TRUE(limits.MayTry("127.0.0.1", nullptr));
    now += std::chrono::seconds(60);
    EXPECT_TRUE(limits.MayTry("127.0.0.1", nullptr));

    YNDLoginLimits server;
    server.SetClock([&now] { return now; });
    // One failure per address keeps each far below its own limit, so only the total of 30 can
    // refuse the next.
    for (int i = 0; i < 30; ++i)
    {
        const std::string address = "127.0.0." + std::to_string(i + 1);
        ASSERT_TRUE(server.MayTry(address, nullptr)) << i;
        server.Failed(address);
    }
    EXPECT_FALSE(server.MayTry("127.0.0.31", &first));
    EXPECT_TRUE(first);
    now += std::chrono::seconds(60);
    EXPECT_TRUE(server.MayTry("127.0.0.31", nullptr));

    YNDLoginLimits raised;
    raised.SetClock([&now] { return now; });
    // The first level is per address, the second for the whole server; seven failures reach only
    // the first.
    raised.SetLevels(7, 100);
    for (int i = 0; i < 7; ++i)
    {
        ASSERT_TRUE(raised.MayTry("10.0.0.1", nullptr));
        raised.Failed("10.0.0.1");
    }
    EXPECT_FALSE(raised.MayTry("10.0.0.1", nullptr));
}
