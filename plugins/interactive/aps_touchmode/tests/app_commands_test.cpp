// Commands other programs offer through their manifests' "INTERACTIVE"
// entry, with the core's application manager and recording programs
// (app_peer links the test's installation lists, host_test.cpp).
#include <signal.h>

#include <fstream>

#include "InteractiveTestSupport.h"
#include "ProcessTable.h"
#include "WindowTestSupport.h"
#include "YISManagerHost.h"
#include "YDKModule.h"
#include "YOSApplication.h"
#include "YorelCounted.h"

namespace
{
// What the recording programs noted: "<pid> as <sysname>", arguments and
// command words, one a line, without the pids.
std::vector<std::string> Notes()
{
    std::vector<std::string> notes;
    // Until a program has written the log the stream does not open, the loop below runs zero times
    // and the result is empty, which is how a test sees that nothing was started.
    std::ifstream log(std::string(std::getenv("HOME")) + "/launches.log");
    // Cuts after the first space, so "4711 argument <SHOW>" becomes "argument <SHOW>". A line
    // without a space stays whole, as npos + 1 wraps to 0.
    for (std::string line; std::getline(log, line);)
        notes.push_back(line.substr(line.find(' ') + 1));
    return notes;
}

// Earlier cases' recorders are in the log too, long ended: only a process
// still this test's own is signalled.
void EndRecorders()
{
    std::ifstream log(std::string(std::getenv("HOME")) + "/launches.log");
    // The pid leads the line and atoi stops at the space after it. Only the "as bus:" line is
    // used, so a program's argument and command lines bring it no further signals.
    for (std::string line; std::getline(log, line);)
        if (line.find(" as bus:") != std::string::npos)
            yoreltest::SignalOwnProcess(static_cast<pid_t>(std::atoi(line.c_str())), SIGTERM);
}

// An application with instances of the test's own, which note their
// command lines.
class Instance final : public yoreldouble::Counted<YOSApplicationInstance>
{
public:
    YOSBOOL GetApplication(YOSApplication** out) override
    {
        *out = nullptr;
        return 0;
    }
    int32_t GetProcessId() override { return 1; }
    YOSBOOL SendCommandLine(const wchar_t* text) override
    {
        // Kept as a wstring copy, so the text may go away after the call. The 1 returned below
        // reports the line as delivered.
        lines.push_back(text);
        return 1;
    }
    YOSBOOL Terminate(uint8_t) override { return 0; }
    YOSBOOL Wait(uint32_t) override { return 0; }
    std::vector<std::wstring> lines;
};

// The commands under test are steered through two members: instances decides whether the
// application counts as running, and launched records each start asked for. The other queries
// answer 0, with a null result where they have one.
class Application final : public yoreldouble::Counted<YOSApplication>
{
public:
    YOSBOOL AddListener(YOSEventListener*) override { return 0; }
    YOSBOOL RemoveListener(YOSEventListener*) override { return 0; }
    YOSBOOL HasListener(YOSEventListener*) override { return 0; }
    uint32_t GetFlags() override { return 0; }
    YOSBOOL GetSysName(YOSString** out) override { return None(out); }
    YOSBOOL GetName(YOSString** out) override { return None(out); }
    YOSBOOL GetArchivePath(YOSString** out) override { return None(out); }
    YOSBOOL GetTarget(YOSString** out) override { return None(out); }
    YOSBOOL FindParameter(const wchar_t*, YOSXMLElement** out) override { return None(out); }
    YOSBOOL FindInstance(int32_t, YOSApplicationInstance** out) override { return None(out); }
    YOSBOOL GetInstances(YOSList** out) override
    {
        // A new list is built on each call, so a change the test makes to instances shows at the
        // next command.
        if (!YDKCreateList(out))
            return 0;
        for (const YDKPtr<Instance>& instance : instances)
            (*out)->AddTail(static_cast<YOSApplicationInstance*>(instance.Get()));
        return 1;
    }
    YOSBOOL Terminate(uint8_t) override { return 0; }
    YOSBOOL Launch(const wchar_t* line, YOSApplicationInstance** out) override
    {
        // The request is noted although the call then reports failure with a null instance: no
        // process is started here.
        launched.push_back(line);
        return None(out);
    }
    std::vector<YDKPtr<Instance>> instances;
    std::vector<std::wstring> launched;

private:
    // Nulls the result before failing, so a caller that looks at the pointer anyway finds no
    // leftover value.
    template <class T> static YOSBOOL None(T** out)
    {
        *out = nullptr;
        return 0;
    }
};

bool Has(const std::vector<std::string>& notes, const std::string& note)
{
    return std::find(notes.begin(), notes.end(), note) != notes.end();
}

TEST(ApplicationCommands, EntriesLaunchOrSignalOnPenUpOnly)
{
    ASSERT_TRUE(YISRegisterEventTypes());
    YISManagerHost* host = new YISManagerHost();
    YDKPtr<YOSString> name;
    ASSERT_TRUE(host->GetCommandName(L"bus:showpeer::SHOW", &name));
    EXPECT_STREQ(name->GetBuffer(), L"show_peer");
    EXPECT_TRUE(host->GetCommandName(L"bus:togglepeer::_:TOGGLE", &name));
    // Two items: ignored entirely.
    EXPECT_FALSE(host->GetCommandName(L"bus:evenpeer::SHOW", &name));
    // Assigned to function button 9 in the first built-in set.
    YDKPtr<interactivetest::Board> board;
    board.Attach(new interactivetest::Board(700, 0x700, 0));
    board->owner.Attach(new interactivetest::Product(0x00000044));
    std::map<YIS_ACTION, YIS_COMMAND> effective;
    host->GetEffectiveCommandsOf(board, &effective, 8);
    // operator[] adds an empty command for a missing key, so a lost assignment shows as a failed
    // comparison.
    EXPECT_EQ(effective[(YIS_ACTION{YIS_ACTION_FUNCTION, 9})].id, L"bus:showpeer::SHOW");

    uint8_t result = 0;
    // Down and move run nothing; not running, "_:TOGGLE" starts nothing.
    EXPECT_EQ(host->RunCommand(L"bus:showpeer::SHOW", 0, nullptr, &result), 0u);
    EXPECT_EQ(host->RunCommand(L"bus:showpeer::SHOW", 2, nullptr, &result), 0u);
    // The pen-up counts as handled, 1, even when there is nothing to start.
    EXPECT_EQ(host->RunCommand(L"bus:togglepeer::_:TOGGLE", 1, nullptr, &result), 1u);
    // A program started by mistake needs time to write its note; without this wait the check below
    // could pass too early.
    yoreltest::PumpFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(Notes().empty()) << ::testing::PrintToString(Notes());

    // Pen up: not running, so it starts with "<SHOW>" ...
    EXPECT_EQ(host->RunCommand(L"bus:showpeer::SHOW", 1, nullptr, &result), 1u);
    // The program runs as a process of its own, so its note is polled for while events are pumped.
    ASSERT_TRUE(yoreltest::PumpUntil([] { return Has(Notes(), "argument <SHOW>"); }, std::chrono::seconds(30)))
        << ::testing::PrintToString(Notes());
    EndRecorders();
    host->Release();
}

TEST(ApplicationCommands, RunningInstancesGetTheRunningPart)
{
    YDKPtr<Application> application;
    application.Attach(new Application());
    YOSInterface* holder = nullptr;
    // The part before the colon is for an application that is not running, the part after it for
    // running instances; "_" means do nothing. The callback comes back as a plain pointer and the
    // reference to it in holder, so kept has to outlive toggle.
    YISCommandCallback* toggle = YISManagerHost::MakeApplicationCommand(L"_:TOGGLE", application, &holder);
    YDKPtr<YOSInterface> kept;
    kept.Attach(holder);
    uint8_t result = 0;
    EXPECT_EQ(toggle->OnCommand(nullptr, 1, nullptr, &result), 1u);
    EXPECT_TRUE(application->launched.empty());
    for (int i = 0; i < 2; ++i)
    {
        YDKPtr<Instance> instance;
        instance.Attach(new Instance());
        application->instances.push_back(instance);
    }
    EXPECT_EQ(toggle->OnCommand(nullptr, 0, nullptr, &result), 0u);
    EXPECT_EQ(toggle->OnCommand(nullptr, 2, nullptr, &result), 0u);
    // Code 3 runs the command just as 1 does, while 0 and 2 above return 0.
    EXPECT_EQ(toggle->OnCommand(nullptr, 3, nullptr, &result), 1u);
    // Exactly one line in each instance also proves that codes 0 and 2 sent nothing.
    for (const YDKPtr<Instance>& instance : application->instances)
        EXPECT_EQ(instance->lines, std::vector<std::wstring>{L"<TOGGLE>"});
    EXPECT_TRUE(application->launched.empty());

    // Without a colon the one word serves both cases: sent to running instances, or launched when
    // there are none. Reusing holder is fine, since kept already has the first reference.
    YISCommandCallback* show = YISManagerHost::MakeApplicationCommand(L"SHOW", application, &holder);
    YDKPtr<YOSInterface> keptShow;
    keptShow.Attach(holder);
    EXPECT_EQ(show->OnCommand(nullptr, 1, nullptr, &result), 1u);
    // Only the last line is compared, as each instance still has "<TOGGLE>" from before.
    for (const YDKPtr<Instance>& instance : application->instances)
        EXPECT_EQ(instance->lines.back(), L"<SHOW>");
    application->instances.clear();
    // The return value is not checked, because Launch reports failure here.
    show->OnCommand(nullptr, 1, nullptr, &result);
    // A single entry shows too that the earlier SHOW, sent while two instances ran, launched
    // nothing.
    EXPECT_EQ(application->launched, std::vector<std::wstring>{L"<SHOW>"});
}
} // namespace
