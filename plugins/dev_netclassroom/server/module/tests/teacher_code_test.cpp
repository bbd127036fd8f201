// The teacher pass code without a core: digits from the kernel's random
// source, the sealed form and the user's key file.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "YNDTeacherCode.h"

namespace
{
std::string Home()
{
    return std::getenv("HOME");
}

std::vector<uint8_t> Key(uint8_t fill)
{
    return std::vector<uint8_t>(32, fill);
}

TEST(TeacherCode, CodesAreEightAsciiDigitsAndTwoCodesDrawnAtOnceDiffer)
{
    std::wstring first;
    std::wstring second;
    ASSERT_TRUE(YNDGenerateDigits(8, first));
    ASSERT_TRUE(YNDGenerateDigits(8, second));
    for (const std::wstring* code : {&first, &second})
    {
        ASSERT_EQ(code->size(), 8u);
        for (wchar_t c : *code)
            EXPECT_TRUE(c >= L'0' && c <= L'9') << int(c);
    }
    // No clock goes into a code: two drawn in the same instant are not alike
    // (a chance of one in 10^8 otherwise).
    EXPECT_NE(first, second);
    std::wstring none;
    EXPECT_FALSE(YNDGenerateDigits(0, none));
}

TEST(TeacherCode, TenThousandCodesGiveEvenDigitFrequencies)
{
    long counts[10] = {};
    long total = 0;
    for (int n = 0; n < 10000; ++n)
    {
        std::wstring code;
        ASSERT_TRUE(YNDGenerateDigits(8, code));
        for (wchar_t c : code)
        {
            ++counts[c - L'0'];
            ++total;
        }
    }
    const double expected = total / 10.0;
    double chi = 0;
    for (long count : counts)
        chi += (count - expected) * (count - expected) / expected;
    // The chi-square bound of 9 degrees of freedom at p = 0.001. Taking
    // bytes modulo 10 without drawing 250..255 again gives about 600 here.
    EXPECT_LT(chi, 27.88);
}

TEST(TeacherCode, ASealedCodeOpensOnlyUnderItsKeyAndUndamaged)
{
    const std::wstring code = L"01234567";
    std::wstring sealed;
    ASSERT_TRUE(YNDSealCode(Key(7), code, sealed));
    EXPECT_EQ(sealed.find(code), std::wstring::npos);
    EXPECT_EQ(sealed.compare(0, 2, L"1:"), 0);
    std::wstring again;
    ASSERT_TRUE(YNDSealCode(Key(7), code, again));
    // A fresh nonce each time.
    EXPECT_NE(again, sealed);
    std::wstring opened;
    ASSERT_TRUE(YNDUnsealCode(Key(7), sealed, opened));
    EXPECT_EQ(opened, code);

    std::wstring flipped = sealed;
    flipped[10] = flipped[10] == L'0' ? L'1' : L'0';
    const struct
    {
        std::vector<uint8_t> key;
        std::wstring text;
    } refused[] = {{Key(8), sealed},
                   {Key(7), flipped},
                   {Key(7), sealed.substr(0, sealed.size() - 2)},
                   {Key(7), L"01234567"},
                   {Key(7), L"1:zz"},
                   {Key(7), L"1:"},
                   {std::vector<uint8_t>(16, 7), sealed}};
    for (const auto& each : refused)
    {
        std::wstring left = L"untouched";
        EXPECT_FALSE(YNDUnsealCode(each.key, each.text, left));
        EXPECT_EQ(left, L"untouched");
    }
    std::wstring out;
    EXPECT_FALSE(YNDSealCode(Key(7), L"caf\u00e9code", out));
}

// While it lives, this thread reads files as their modes say, even as root
// (which gives up the power to read past them on this thread only).
class ReadsByMode
{
public:
    ReadsByMode()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_bHeld = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_bHeld)
            return;
        __user_cap_data_struct less[2] = {m_saved[0], m_saved[1]};
        less[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_bHeld = ::syscall(SYS_capset, &m_header, less) == 0;
    }
    ~ReadsByMode()
    {
        if (m_bHeld)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    bool Held() const { return m_bHeld; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_bHeld = false;
};

TEST(TeacherCode, AKeyFileThatCannotBeReadIsKeptAndItsErrorTold)
{
    const std::string path = Home() + "/netclassroom.key";
    std::vector<uint8_t> key;
    ASSERT_TRUE(YNDLoadOrCreateKey(path, key));
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    {
        ReadsByMode byMode;
        ASSERT_TRUE(byMode.Held());
        std::vector<uint8_t> other;
        int error = 0;
        EXPECT_FALSE(YNDLoadOrCreateKey(path, other, &error));
        EXPECT_EQ(error, EACCES);
        EXPECT_TRUE(other.empty());
    }
    // Readable again, it is the same key: the code sealed under it opens.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    std::vector<uint8_t> again;
    int error = -1;
    ASSERT_TRUE(YNDLoadOrCreateKey(path, again, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(again, key);
    ::unlink(path.c_str());
}

TEST(TeacherCode, TheKeyFileIsMadeOnceWithMode0600)
{
    const std::string path = Home() + "/netclassroom.key";
    std::vector<uint8_t> key;
    ::umask(022);
    ASSERT_TRUE(YNDLoadOrCreateKey(path, key));
    ASSERT_EQ(key.size(), 32u);
    struct stat info = {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::vector<uint8_t> same;
    ASSERT_TRUE(YNDLoadOrCreateKey(path, same));
    EXPECT_EQ(same, key);

    // A key others may read, a short file or a link is replaced, never used
    // or followed.
    ::chmod(path.c_str(), 0644);
    std::vector<uint8_t> fresh;
    ASSERT_TRUE(YNDLoadOrCreateKey(path, fresh));
    EXPECT_NE(fresh, key);
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string target = Home() + "/elsewhere";
    std::ofstream(target) << std::string(32, 'x');
    ::unlink(path.c_str());
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    std::vector<uint8_t> unlinked;
    ASSERT_TRUE(YNDLoadOrCreateKey(path, unlinked));
    EXPECT_NE(unlinked, std::vector<uint8_t>(32, 'x'));
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    std::ifstream untouched(target);
    std::string text;
    untouched >> text;
    EXPECT_EQ(text, std::string(32, 'x'));

    std::ofstream(path, std::ios::trunc) << "short";
    ::chmod(path.c_str(), 0600);
    std::vector<uint8_t> replaced;
    ASSERT_TRUE(YNDLoadOrCreateKey(path, replaced));
    EXPECT_EQ(replaced.size(), 32u);
    EXPECT_FALSE(YNDLoadOrCreateKey(Home() + "/no/such/folder/key", replaced));
}
} // namespace
