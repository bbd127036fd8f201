// Libraries, the program's folder, argument splitting and outside programs.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingLogger.h"
#include "YDKPlatform.h"
#include "YOSDebug.h"
#include "YorelTestSupport.h"

namespace
{
std::string ProbeDirectory()
{
    char folder[4096];
    YDKGetApplicationDirectory(folder, sizeof(folder));
    return folder;
}

// Lines the argument probe wrote: its pid, then one argument per line.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ShellProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_out = std::string(std::getenv("HOME")) + "/probe-" + std::to_string(m_counter++) + ".txt";
        ::setenv("YDK_PROBE_OUT", m_out.c_str(), 1);
        ::unsetenv("YDK_PROBE_SLEEP_MS");
    }

    // Runs the probe with the argument text and waits for it; answers the
    // arguments it saw.
    std::vector<std::string> Arguments(const wchar_t* text)
    {
        int32_t pid = 0;
        EXPECT_TRUE(YDKExecuteShellProcess(Probe().c_str(), text, 1, &pid, nullptr));
        std::vector<std::string> lines = ReadLines(m_out);
        EXPECT_FALSE(lines.empty());
        if (!lines.empty())
        {
            EXPECT_EQ(lines[0], std::to_string(pid));
            lines.erase(lines.begin());
        }
        ::unlink(m_out.c_str());
        return lines;
    }

    static std::wstring Probe() { return YDKFromUTF8(YDK_ARGV_PROBE); }

    std::string m_out;
    static int m_counter;
};
int ShellProcess::m_counter = 0;
} // namespace

TEST(Platform, ApplicationDirectoryIsTheProgramsFolder)
{
    const std::string folder = ProbeDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder + "ydk_argv_probe", std::string(YDK_ARGV_PROBE));
    wchar_t wide[4096];
    YDKGetApplicationDirectory(wide, 4096);
    EXPECT_EQ(YDKToUTF8(wide), folder);
    wchar_t tiny[4];
    YDKGetApplicationDirectory(tiny, 4);
    EXPECT_EQ(std::wstring(tiny), YDKFromUTF8(folder.c_str()).substr(0, 3));
}

TEST(Platform, RelativeLibraryComesFromTheProgramsFolder)
{
    const std::wstring name = YDKFromUTF8(YDK_PROBE_PLUGIN);
    void* library = YDKLoadLibrary(name.c_str());
    ASSERT_NE(library, nullptr);
    typedef int (*AnswerFn)();
    AnswerFn answer = reinterpret_cast<AnswerFn>(YDKGetAddress(library, "YdkProbeAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    testing::internal::CaptureStderr();
    EXPECT_EQ(YDKGetAddress(library, "NoSuchSymbol"), nullptr);
    const std::string symbolError = testing::internal::GetCapturedStderr();
    EXPECT_EQ(symbolError.rfind("YDKGetAddress(", 0), 0u) << symbolError;
    EXPECT_NE(symbolError.find(",'NoSuchSymbol') failed: "), std::string::npos) << symbolError;
    EXPECT_NE(symbolError.back(), '\n') << "no line end after the symbol message";
    EXPECT_EQ(YDKFreeLibrary(library), 0);

    // A name that exists only in the library search path is not found there.
    testing::internal::CaptureStderr();
    EXPECT_EQ(YDKLoadLibrary(L"libc.so.6"), nullptr);
    const std::string loadError = testing::internal::GetCapturedStderr();
    const std::string expected = "YDKLoadLibrary('" + ProbeDirectory() + "libc.so.6') failed: ";
    EXPECT_EQ(loadError.rfind(expected, 0), 0u) << loadError;
    EXPECT_EQ(loadError.back(), '\n');
}

TEST(Platform, LibraryPathsAreUTF8WhateverTheLocale)
{
    // The test runs under the C locale, where a multibyte conversion of this
    // name would fail.
    const std::string target = std::string(std::getenv("HOME")) + "/pl\xC3\xBCgin.so";
    {
        std::ifstream in(ProbeDirectory() + YDK_PROBE_PLUGIN, std::ios::binary);
        std::ofstream out(target, std::ios::binary);
        out << in.rdbuf();
    }
    const std::wstring wide = YDKFromUTF8(target.c_str());
    EXPECT_NE(wide.find(L'\xFC'), std::wstring::npos);
    void* library = YDKLoadLibrary(wide.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(YDKGetAddress(library, "YdkProbeAnswer"), nullptr);
    YDKFreeLibrary(library);
}

TEST(Platform, ArgumentLinesSplitLikeTheirQuotesSay)
{
    struct Case
    {
        const wchar_t* text;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {nullptr, {}},
        {L"", {}},
        {L"   ", {}},
        {L"one", {"one"}},
        {L"  one   two\tthree ", {"one", "two", "three"}},
        {L"word \"two words\" word", {"word", "two words", "word"}},
        {L"'single quoted' x", {"single quoted", "x"}},
        // What stands before a quote in the same word is dropped, and so is
        // what follows the closing quote.
        {L"pre\"in side\"post next", {"in side", "next"}},
        {L"\"\" after", {"", "after"}},
        {L"\"unterminated rest", {"unterminated rest"}},
        {L"\"it's\"", {"it's"}},
        // One quoted XML command stays one argument without its quotes.
        {L"\"<COMMAND NAME=\"X\" />\"", {"<COMMAND NAME=\"X\" />"}},
        {L"caf\xE9", {"caf\xC3\xA9"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text != nullptr ? YDKToUTF8(c.text) : "(null)");
        EXPECT_EQ(YDKSplitArguments(c.text), c.arguments);
    }
}

TEST_F(ShellProcess, ProgramSeesTheSplitArguments)
{
    EXPECT_EQ(Arguments(L"word \"two words\" word"),
              (std::vector<std::string>{"word", "two words", "word"}));
    EXPECT_EQ(Arguments(L"\"<COMMAND NAME=\"APS_COTEACH_LAUNCH\"/>\""),
              (std::vector<std::string>{"<COMMAND NAME=\"APS_COTEACH_LAUNCH\"/>"}));
    EXPECT_EQ(Arguments(nullptr), std::vector<std::string>{});
    // Beyond 126 arguments nothing is cut off or overwritten.
    std::wstring many;
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i)
    {
        many += L"a" + std::to_wstring(i) + L" ";
        expected.push_back("a" + std::to_string(i));
    }
    EXPECT_EQ(Arguments(many.c_str()), expected);
}

TEST_F(ShellProcess, WaitsWhenAskedAndRunsDetached)
{
    ::setenv("YDK_PROBE_SLEEP_MS", "300", 1);
    int32_t pid = 0;
    ASSERT_TRUE(YDKExecuteShellProcess(Probe().c_str(), L"x", 1, &pid, nullptr));
    EXPECT_GT(pid, 0);
    // Bit 0: the call returned only after the program had ended.
    ASSERT_FALSE(ReadLines(m_out).empty());
    EXPECT_EQ(ReadLines(m_out)[0], std::to_string(pid));
    ::unlink(m_out.c_str());

    ASSERT_TRUE(YDKExecuteShellProcess(Probe().c_str(), L"y", 0, &pid, nullptr));
    // The program is not our child: there is nothing for us to reap.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return ReadLines(m_out).size() == 2; }));
    EXPECT_EQ(ReadLines(m_out)[0], std::to_string(pid));

    // Without a pid wanted the program still runs.
    ::unlink(m_out.c_str());
    ::unsetenv("YDK_PROBE_SLEEP_MS");
    ASSERT_TRUE(YDKExecuteShellProcess(Probe().c_str(), L"z", 1, nullptr, nullptr));
    EXPECT_EQ(ReadLines(m_out).size(), 2u);
}

TEST_F(ShellProcess, ProgramNamesAreLookedUpInPathAndFailedStartsReported)
{
    // "true" has no folder: found through PATH.
    int32_t pid = 0;
    EXPECT_TRUE(YDKExecuteShellProcess(L"true", nullptr, 1, &pid, nullptr));
    EXPECT_GT(pid, 0);
    for (const wchar_t* missing : {L"/nonexistent/program", L"no-such-program-anywhere"})
    {
        pid = 0;
        yoreltest::RecordingLogger logger;
        EXPECT_FALSE(YDKExecuteShellProcess(missing, L"a b", 0, &pid, &logger));
        EXPECT_EQ(pid, -1);
        const std::vector<std::wstring> records = logger.Records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0], std::wstring(L"1 executing: '") + missing + L"' args: 'a b'");
        EXPECT_EQ(records[1], L"2 Error 'No such file or directory' attempting to exec '" +
                                         std::wstring(missing) + L"'");
    }
}

TEST(Platform, RunProcessGivesStatusAndOutput)
{
    std::string output;
    EXPECT_EQ(YDKRunProcess("/bin/sh", {"sh", "-c", "printf 'a b'; exit 3"}, YDK_PROCESS_CAPTURE_OUTPUT, &output),
              3);
    EXPECT_EQ(output, "a b");
    // Arguments reach the program as they are: no shell sees them.
    EXPECT_EQ(YDKRunProcess("echo", {"echo", "$HOME;", "`x`"}, YDK_PROCESS_CAPTURE_OUTPUT, &output), 0);
    EXPECT_EQ(output, "$HOME; `x`\n");
    EXPECT_EQ(YDKRunProcess("false", {"false"}, YDK_PROCESS_QUIET), 1);
    EXPECT_EQ(YDKRunProcess("/nonexistent", {"x"}, 0), -1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(YDKRunProcess("/bin/sh", {"sh", "-c", "echo loud >&2"}, YDK_PROCESS_QUIET), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A descriptor the caller left inheritable stays the caller's.
    int inheritable[2] = {-1, -1};
    ASSERT_EQ(::pipe(inheritable), 0);
    const std::string fd = std::to_string(inheritable[1]);
    EXPECT_EQ(YDKRunProcess("/bin/sh", {"sh", "-c", "test -e /proc/$$/fd/" + fd + " && exit 5; exit 0"}, 0), 0);
    ::close(inheritable[0]);
    ::close(inheritable[1]);
}
