// Access codes: eight digits from the system's random source.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "YVMAccessCode.h"

namespace
{
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Chi-square of the digit counts of `count` codes against a uniform spread.
double DigitChiSquare(int count)
{
    std::array<int, 10> seen = {};
    int total = 0;
    for (int i = 0; i < count; ++i)
    {
        std::wstring code;
        EXPECT_TRUE(GenerateAccessCode(YVM_ACCESS_CODE_DIGITS, code));
        for (char c : Narrow(code))
        {
            ++seen[static_cast<size_t>(c - '0')];
            ++total;
        }
    }
    const double expected = total / 10.0;
    double chi = 0;
    for (int n : seen)
        chi += (n - expected) * (n - expected) / expected;
    return chi;
}
} // namespace

TEST(AccessCode, EightDigitsThatDoNotRepeatWithinOneMillisecond)
{
    std::set<std::string> codes;
    for (int i = 0; i < 1000; ++i)
    {
        std::wstring code;
        ASSERT_TRUE(GenerateAccessCode(YVM_ACCESS_CODE_DIGITS, code));
        const std::string text = Narrow(code);
        ASSERT_EQ(text.size(), 8u);
        EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
        codes.insert(text);
    }
    // A clock-seeded generator gives one code for all of them.
    EXPECT_GT(codes.size(), 990u);

    std::wstring none = L"kept";
    EXPECT_FALSE(GenerateAccessCode(0, none));
    EXPECT_EQ(Narrow(none), "kept");
}

TEST(AccessCode, DigitsAreUniform)
{
    // 21.666 is the 1 % point of chi-square with 9 degrees of freedom. A
    // fair source fails one sample in a hundred, so one of three samples
    // must pass; a biased one fails them all.
    bool passed = false;
    for (int sample = 0; sample < 3 && !passed; ++sample)
        passed = DigitChiSquare(1000) < 21.666;
    EXPECT_TRUE(passed);
}
