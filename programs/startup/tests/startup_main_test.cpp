// The shared main's command line, and an application object without a core.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "YDKApplication.h"
#include "YDKProgramMain.h"

namespace
{
std::wstring Join(std::vector<std::string> arguments)
{
    std::vector<char*> argv{const_cast<char*>("program")};
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    return YDKJoinArguments(static_cast<int>(argv.size() - 1), argv.data());
}
} // namespace

TEST(StartupMain, ArgumentsAreQuotedAndJoined)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::wstring line;
    };
    const Case cases[] = {
        {{}, L""},
        {{"a b", "c"}, L"\"a b\" \"c\""},
        // Quotes inside an argument are left out when they would end it and
        // make the rest a switch; a command word's attributes keep theirs.
        {{"x\"y"}, L"\"xy\""},
        {{"a\" -install \"b.ink"}, L"\"a -install b.ink\""},
        {{"<COMMAND NAME=\"X\" TOOL=\"PEN\"/>"}, L"\"<COMMAND NAME=\"X\" TOOL=\"PEN\"/>\""},
        {{""}, L"\"\""},
        {{"-d", "<CLOSE>"}, L"\"-d\" \"<CLOSE>\""},
        // Not readable in the C locale: taken as UTF-8.
        {{"caf\xC3\xA9.ink"}, L"\"caf\u00E9.ink\""},
    };
    for (const Case& c : cases)
    {
        const std::wstring line = Join(c.arguments);
        EXPECT_EQ(line, c.line);
    }
    EXPECT_EQ(Join({"a b", "c"}).size(), 9u);
}

TEST(StartupMain, ApplicationWithoutCoreRunsNothingAndFails)
{
    class Callback final : public YDKApplicationCallback
    {
    public:
        YOSBOOL OnAppStart(YDK_APPLICATION_ARGS*) override
        {
            started = true;
            return 1;
        }
        bool started = false;
    } callback;
    {
        // No yorelsys.so beside the test program.
        testing::internal::CaptureStderr();
        YDKApplication application(L"bus:nocore", YOS_APP_SINGLE_INSTANCE, nullptr, &callback, 2, 0);
        EXPECT_TRUE(application.AddService(&IID_YOSSystem));
        EXPECT_EQ(application.Run(L"\"a\""), 0);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("YDKLoadLibrary('"), std::string::npos) << errors;
        EXPECT_NE(errors.find("yorelsys.so') failed: "), std::string::npos) << errors;
        EXPECT_EQ(YDKApplication::GetExitStatus(), YDK_EXIT_NO_CORE);
    }
    EXPECT_FALSE(callback.started);
    // Events reaching the callback without an application do nothing.
    YOS_CALLBACK_EVENT start = {YOS_APP_START, 0, 0, nullptr};
    EXPECT_EQ(CoreCallbackFn(nullptr, YOS_CALLBACK_APPLICATION, &start), 1u);
    EXPECT_EQ(CoreCallbackFn(nullptr, 7, nullptr), 1u);
}
