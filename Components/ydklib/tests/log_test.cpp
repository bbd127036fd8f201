// The kit's file logger and scoped lock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "YDKLog.h"
#include "YOSThread.h"

namespace
{
// Compares the bytes of a closed log file with the text expected from plain, formatted and
// overlong messages, and counts the calls a scoped lock makes. The log has to be closed before it
// is read back, and the file is read in binary so that no byte is changed on the way.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts Lock and Unlock calls.
class CountingSync final : public YOSThreadSync
{
public:
    // Fixed answers instead of a count, because the object lives on the stack and must not be
    // deleted by a release.
    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    YOSBOOL QueryInterface(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    int32_t Lock() override { return ++locks, 0; }
    int32_t Unlock() override { return ++unlocks, 0; }
    int locks = 0;
    int unlocks = 0;
};
} // namespace

TEST(KitLog, WritesTextAsGivenOrFormatted)
{
    const std::string path = std::string(std::getenv("HOME")) + "/kit.log";
    YDKLogFile log = nullptr;
    YDKOpenLogFile(&log, path.c_str());
    ASSERT_NE(log, nullptr);
    YDKLogToFile(log, L"first run");
    YDKCloseLogFile(&log);
    EXPECT_EQ(log, nullptr);

    // Reopening empties the file.
    YDKOpenLogFile(&log, path.c_str());
    // "%%" comes out as one percent sign, and the wide E9 is written as the two UTF-8 bytes C3 A9.
    YDKLogToFile(log, L"100%% sure, %d items, %ls\n", 3, L"caf\xE9");
    YDKLogToFile(log, L"no percent sign at all");
    std::wstring longText(1100, L'x');
    YDKLogToFile(log, L"%ls", longText.c_str());
    YDKLogToFile(log, longText.c_str()); // no "%": written whole
    YDKCloseLogFile(&log);
    YDKCloseLogFile(&log); // closing twice is harmless
    // The earlier "first run" is absent because of the reopening. The 1100 characters passed
    // through "%ls" leave the error text, while the same text passed as the format appears in
    // full.
    const std::string expected = "100% sure, 3 items, caf\xC3\xA9\n"
                                 "no percent sign at all"
                                 "<< LOGGER ERROR - Formatted string too long >>" +
                                 std::string(1100, 'x');
    EXPECT_EQ(ReadAll(path), expected);

    YDKLogFile none = nullptr;
    YDKOpenLogFile(&none, nullptr);
    EXPECT_EQ(none, nullptr);
    YDKLogToFile(none, L"ignored");
}

TEST(KitLog, ScopedLockPairsItsCalls)
{
    CountingSync sync;
    {
        YDKScopedLock lock(&sync);
        EXPECT_EQ(sync.locks, 1);
        EXPECT_EQ(sync.unlocks, 0);
    }
    EXPECT_EQ(sync.unlocks, 1);
    // A null lock is accepted, and both ends of the scope do nothing.
    YDKScopedLock nothing(nullptr);
}
