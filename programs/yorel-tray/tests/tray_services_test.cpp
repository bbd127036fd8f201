// The system program's services in the test process, on a core of the
// test's own: the command manager and command files, the file-type manager,
// command words and the system commands, the services' start and release,
// the set-up run and the applet's texts. No display is needed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "ProcessPeer.h"
#include "TrayTestSupport.h"
#include "YCECommandManagerImpl.h"
#include "YCEFileTypeManagerImpl.h"
#include "YCESetupManagerImpl.h"
#include "YDKServices.h"
#include "YDKXMLUtils.h"
#include "YOSCommandHandlerImpl.h"
#include "YOSSetupRun.h"
#include "YOSTrayProgram.h"
#include "YOSTrayText.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::Wide;

// Records what the managers hand it and answers as told.
class RecordingHandler final : public YCECommandCallback, public YCEFileTypeCallback
{
public:
    YOSBOOL HandleCommand(const wchar_t* name, YOSXMLElement* command) override
    {
        std::string call = YDKToUTF8(name);
        YDKPtr<YOSString> value;
        if (command != nullptr && command->GetAttribute(L"V", &value) && !value.IsNull())
            call += "=" + YDKToUTF8(value->GetBuffer());
        calls.push_back(call);
        return answer;
    }
    YOSBOOL OpenFile(const wchar_t* path) override
    {
        calls.push_back(YDKToUTF8(path));
        return answer;
    }

    std::vector<std::string> calls;
    YOSBOOL answer = 1;
};

// The probes' archives go in before the core reads the apps folder; the
// staged programs with a set-up run of their own (the gallery's), which the
// set-up tests do not count, stay out.
struct ProbeInstallation
{
    ProbeInstallation()
    {
        traytest::InstallProbes(installation, true);
        ::unlink((installation.AppsDir() + "/yorel-gallery.ymf").c_str());
    }
    yoreltest::TestInstallation installation;
};

class TrayServicesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(YDKBindCoreServices(m_core.Root(), nullptr)); }
    void TearDown() override { YDKReleaseCoreServices(); }

    YOSRoot* Root() const { return m_core.Root(); }
    std::string Home() const { return std::getenv("HOME"); }
    std::string WriteHomeFile(const std::string& name, const std::string& text) const
    {
        const std::string path = Home() + "/" + name;
        yoreltest::WriteFile(path, text);
        return path;
    }
    // Level-2 lines since the mark.
    static size_t ErrorsSince(const traytest::LogMark& mark) { return mark.Texts(YOS_LOG_ERROR).size(); }

    ProbeInstallation m_probes;
    yoreltest::TestCore m_core;
};

// A command manager and a file-type manager registered with the root, as
// the system program's start makes them.
class RegisteredManagers
{
public:
    explicit RegisteredManagers(YOSRoot* root) : m_root(root)
    {
        fileTypes.Attach(new YCEFileTypeManagerImpl(root));
        root->RegisterInterface(IID_YCEFileTypeManager, static_cast<YCEFileTypeManager*>(fileTypes.Get()));
        commands.Attach(new YCECommandManagerImpl(root));
        root->RegisterInterface(IID_YCECommandManager, static_cast<YCECommandManager*>(commands.Get()));
    }
    ~RegisteredManagers()
    {
        m_root->UnregisterInterface(IID_YCECommandManager);
        m_root->UnregisterInterface(IID_YCEFileTypeManager);
    }

    YDKPtr<YCEFileTypeManagerImpl> fileTypes;
    YDKPtr<YCECommandManagerImpl> commands;

private:
    YOSRoot* m_root;
};

std::vector<std::string> ListTexts(YOSList* list)
{
    std::vector<std::string> texts;
    YOSInterface* item = nullptr;
    while (list != nullptr && list->PopHead(&item))
    {
        YDKPtr<YOSInterface> held;
        held.Attach(item);
        YDKPtr<YOSString> text;
        if (held.QueryInterface(text))
            texts.push_back(YDKToUTF8(text->GetBuffer()));
    }
    return texts;
}

TEST_F(TrayServicesTest, ServiceObjectsKeepTheInterfaceContract)
{
    RegisteredManagers managers(Root());
    yoreltest::ExpectInterfaceContract(static_cast<YCEFileTypeManager*>(managers.fileTypes.Get()),
                                       {IID_YCEFileTypeManager});
    yoreltest::ExpectInterfaceContract(static_cast<YCECommandManager*>(managers.commands.Get()),
                                       {IID_YCECommandManager});
    YDKPtr<YOSCommandHandlerImpl> handler;
    handler.Attach(new YOSCommandHandlerImpl(Root(), managers.commands));
    yoreltest::ExpectInterfaceContract(static_cast<YOSInterface*>(handler.Get()), {});
    YDKPtr<YCESetupManagerImpl> setup;
    setup.Attach(new YCESetupManagerImpl(g_oSystem, nullptr));
    yoreltest::ExpectInterfaceContract(static_cast<YCESetupManager*>(setup.Get()), {IID_YCESetupManager});
}

TEST_F(TrayServicesTest, ACommandNameKeepsItsFirstHandlerAndMatchesOnlyInItsOwnCase)
{
    YDKPtr<YCECommandManagerImpl> commands;
    commands.Attach(new YCECommandManagerImpl(Root()));
    RecordingHandler first;
    RecordingHandler second;
    EXPECT_TRUE(commands->RegisterCommand(L"YOS_SHUTDOWN", &first));
    EXPECT_FALSE(commands->RegisterCommand(L"YOS_SHUTDOWN", &second));
    EXPECT_TRUE(commands->RegisterCommand(L"OTHER", &second));

    // The whole handler pointer is kept: the call reaches the very object.
    EXPECT_TRUE(commands->ExecuteCommand(L"YOS_SHUTDOWN", nullptr));
    EXPECT_FALSE(commands->ExecuteCommand(L"yos_shutdown", nullptr));
    EXPECT_FALSE(commands->ExecuteCommand(L"YOS_SHUTDOWN ", nullptr));
    EXPECT_EQ(first.calls, std::vector<std::string>{"YOS_SHUTDOWN"});
    EXPECT_TRUE(second.calls.empty());

    YDKPtr<YOSList> names;
    ASSERT_TRUE(commands->GetCommands(&names));
    EXPECT_EQ(ListTexts(names), (std::vector<std::string>{"OTHER", "YOS_SHUTDOWN"}));
    EXPECT_TRUE(commands->UnregisterCommand(L"YOS_SHUTDOWN"));
    EXPECT_TRUE(commands->UnregisterCommand(L"NEVER_REGISTERED"));
    EXPECT_FALSE(commands->ExecuteCommand(L"YOS_SHUTDOWN", nullptr));
    // Free again: a new handler takes the name.
    EXPECT_TRUE(commands->RegisterCommand(L"YOS_SHUTDOWN", &second));
}

TEST_F(TrayServicesTest, CommandFilesRunTheirHandledCommandsAndAnswerForTheLast)
{
    YDKPtr<YCECommandManagerImpl> commands;
    commands.Attach(new YCECommandManagerImpl(Root()));
    RecordingHandler handler;
    ASSERT_TRUE(commands->RegisterCommand(L"A", &handler));
    struct Case
    {
        const char* name;
        const char* content; // null: no such file
        bool result;
        std::vector<std::string> calls;
        size_t errors;
    };
    const std::vector<Case> cases = {
        {"the second of two has no handler",
         "<COMMANDS><COMMAND NAME=\"A\" V=\"1\"/><COMMAND NAME=\"B\"/></COMMANDS>", false, {"A=1"}, 1},
        {"the last one has a handler", "<COMMANDS><COMMAND NAME=\"B\"/><COMMAND NAME=\"A\" V=\"2\"/></COMMANDS>",
         true, {"A=2"}, 1},
        {"a root COMMAND is no command file", "<COMMAND NAME=\"A\"/>", false, {}, 1},
        {"not well-formed", "<COMMANDS><COMMAND NAME=\"A\"></COMMANDS>", false, {}, 1},
        {"no file", nullptr, false, {}, 1},
        {"no COMMAND element", "<COMMANDS><!-- none --><ACTION NAME=\"A\"/></COMMANDS>", true, {}, 0},
        {"a COMMAND without NAME is passed over",
         "<COMMANDS>\n  <COMMAND V=\"0\"/>\n  <COMMAND NAME=\"A\" V=\"3\">text</COMMAND>\n</COMMANDS>", true, {"A=3"},
         0},
        {"names match in their own case", "<COMMANDS><COMMAND NAME=\"a\"/></COMMANDS>", false, {}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        handler.calls.clear();
        const std::string path = c.content != nullptr ? WriteHomeFile("case.yos", c.content) : Home() + "/none.yos";
        const traytest::LogMark mark;
        EXPECT_EQ(commands->RunCommandFile(Wide(path).c_str()) != 0, c.result);
        EXPECT_EQ(handler.calls, c.calls);
        EXPECT_EQ(ErrorsSince(mark), c.errors) << ::testing::PrintToString(mark.Texts());
    }
}

TEST_F(TrayServicesTest, FileTypesAreLookedUpInLowerCaseAndHandlersGetThePathUnchanged)
{
    YDKPtr<YCEFileTypeManagerImpl> fileTypes;
    fileTypes.Attach(new YCEFileTypeManagerImpl(Root()));
    RecordingHandler first;
    RecordingHandler second;
    EXPECT_TRUE(fileTypes->RegisterFileType(L"ink", &first, 3));
    // The same extension in other letters replaces the first handler.
    EXPECT_TRUE(fileTypes->RegisterFileType(L"INK", &second, 3));
    EXPECT_TRUE(fileTypes->OpenFile(L"/Lessons/Week One.INK"));
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls, std::vector<std::string>{"/Lessons/Week One.INK"});
    second.answer = 0;
    EXPECT_FALSE(fileTypes->OpenFile(L"/x.ink"));

    YDKPtr<YOSList> types;
    ASSERT_TRUE(fileTypes->GetFileTypes(&types));
    EXPECT_EQ(ListTexts(types), std::vector<std::string>{"ink"});

    struct Case
    {
        const wchar_t* path;
        const wchar_t* extension;
    };
    const Case cases[] = {
        {L"/a/b.c/file", L"c/file"}, // the only dot lies in a folder's name
        {L"/a/file", L""},
        {L"notes.TXT", L"txt"},
        {L"archive.tar.GZ", L"gz"},
        {L"/home/.hidden", L"hidden"},
        {L"trailing.", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(YCEFileTypeManagerImpl::ExtensionOf(c.path), c.extension) << YDKToUTF8(c.path);

    // No handler: false, one line each, nothing called.
    second.calls.clear();
    for (const wchar_t* path : {L"/a/b.ink/file", L"/a/noextension", L"/a/b.pdf"})
    {
        const traytest::LogMark mark;
        EXPECT_FALSE(fileTypes->OpenFile(path));
        EXPECT_EQ(ErrorsSince(mark), 1u) << YDKToUTF8(path);
    }
    EXPECT_TRUE(second.calls.empty());
    EXPECT_TRUE(fileTypes->UnregisterFileType(L"Ink"));
    EXPECT_FALSE(fileTypes->OpenFile(L"/x.ink"));
}

TEST_F(TrayServicesTest, ACommandFileWithItsExtensionInCapitalsRunsThroughTheFileTypes)
{
    YDKPtr<YCEFileTypeManagerImpl> fileTypes;
    {
        RegisteredManagers managers(Root());
        fileTypes = managers.fileTypes;
        RecordingHandler handler;
        ASSERT_TRUE(managers.commands->RegisterCommand(L"A", &handler));
        YDKPtr<YOSList> types;
        ASSERT_TRUE(fileTypes->GetFileTypes(&types));
        EXPECT_EQ(ListTexts(types), std::vector<std::string>{"yos"});

        const std::string path = WriteHomeFile("Run.YOS", "<COMMANDS><COMMAND NAME=\"A\" V=\"x\"/></COMMANDS>");
        EXPECT_TRUE(fileTypes->OpenFile(Wide(path).c_str()));
        EXPECT_EQ(handler.calls, std::vector<std::string>{"A=x"});
    }
    // The command manager took its extension back as it went.
    YDKPtr<YOSList> types;
    ASSERT_TRUE(fileTypes->GetFileTypes(&types));
    EXPECT_TRUE(ListTexts(types).empty());
}

TEST_F(TrayServicesTest, SettingsWordsNameTheirPageBetweenTenCharactersOfFrame)
{
    struct Case
    {
        const wchar_t* word;
        const wchar_t* page;
    };
    const Case cases[] = {
        {L"<SETTINGS>", L""}, // exactly ten characters: no page
        {L"<SETTINGS >", L""},
        {L"<SETTINGS X>", L"X"},
        {L"  <SETTINGS  Language Page >\t", L"Language Page"},
        {L"<SETTINGS:Pens]", L"Pens"},
        {L"<COMMAND NAME=\"X\"/>", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(YOSSettingsPageName(c.word), c.page) << YDKToUTF8(c.word);

    // Without a tray no page opens: a word without a page is bad input.
    traytest::LogMark mark;
    EXPECT_FALSE(YOSHandleCommandWord(Root(), L"<SETTINGS>"));
    EXPECT_EQ(ErrorsSince(mark), 1u);
    traytest::LogMark second;
    EXPECT_FALSE(YOSHandleCommandWord(Root(), L"<SETTINGS LANGUAGE_PAGE>"));
    EXPECT_EQ(ErrorsSince(second), 0u);
    EXPECT_TRUE(traytest::AnyContains(second.Texts(YOS_LOG_STATUS), "LANGUAGE_PAGE"));
}

TEST_F(TrayServicesTest, CommandWordsReachTheHandlerOfTheirName)
{
    RegisteredManagers managers(Root());
    RecordingHandler handler;
    ASSERT_TRUE(managers.commands->RegisterCommand(L"T", &handler));
    struct Case
    {
        const wchar_t* word;
        bool result;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {L"<COMMAND NAME=\"T\" V=\"1\"/>", true, {"T=1"}},
        {L"  <COMMAND NAME='T' V='two words'/>\n", true, {"T=two words"}},
        {L"<COMMAND NAME=\"t\"/>", false, {}},
        {L"<COMMAND NAME=\"T\">", false, {}},
        {L"<COMMAND V=\"1\"/>", false, {}},
        {L"<COMMANDS><COMMAND NAME=\"T\"/></COMMANDS>", false, {}},
        {L"<OPEN>", false, {}},
        {L"lesson.ink", false, {}},
        {L"", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(YDKToUTF8(c.word));
        handler.calls.clear();
        const traytest::LogMark mark;
        EXPECT_EQ(YOSHandleCommandWord(Root(), c.word), c.result);
        EXPECT_EQ(handler.calls, c.calls);
        EXPECT_EQ(ErrorsSince(mark), c.result ? 0u : 1u) << ::testing::PrintToString(mark.Texts());
    }
}

TEST_F(TrayServicesTest, TheApplicationCommandStartsOnlyAnInstalledApplicationWithAPlainCommandLine)
{
    yoreltest::AdoptedPrograms adopted;
    RegisteredManagers managers(Root());
    YDKPtr<YCECommandManager> commands(managers.commands.Get());
    {
        YDKPtr<YOSCommandHandlerImpl> handler;
        handler.Attach(new YOSCommandHandlerImpl(Root(), commands));
        YDKPtr<YOSList> names;
        ASSERT_TRUE(commands->GetCommands(&names));
        EXPECT_EQ(ListTexts(names), (std::vector<std::string>{"YOS_APPLICATION", "YOS_RESTART", "YOS_SHOW_SETTINGS",
                                                              "YOS_SHUTDOWN"}));

        const std::wstring tooLong = L"<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:probebeta\" COMMAND_LINE=\"" +
                                     std::wstring(YOS_COMMAND_LINE_LIMIT + 1, L'x') + L"\"/>";
        struct Case
        {
            std::wstring word;
            bool starts;
        };
        const std::vector<Case> cases = {
            {L"<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:probealpha\" COMMAND_LINE=\"one 'two words'\"/>", true},
            {L"<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:probebeta\"/>", true},
            {L"<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:nothere\" COMMAND_LINE=\"x\"/>", false},
            {L"<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"BUS:PROBEALPHA\"/>", false},
            {L"<COMMAND NAME=\"YOS_APPLICATION\" COMMAND_LINE=\"x\"/>", false},
            {tooLong, false},
            {L"<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:probebeta\" COMMAND_LINE=\"a&#10;b\"/>", false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(YDKToUTF8(c.word.c_str()).substr(0, 120));
            const size_t before = traytest::ProbeRuns().size();
            const traytest::LogMark mark;
            EXPECT_TRUE(YOSHandleCommandWord(Root(), c.word.c_str()));
            if (c.starts)
            {
                EXPECT_TRUE(traytest::WaitForEndedRuns(before + 1));
            }
            EXPECT_EQ(ErrorsSince(mark), c.starts ? 0u : 1u) << ::testing::PrintToString(mark.Texts());
        }
        // Without a tray there are no settings to show.
        YDKPtr<YOSXMLDocument> document;
        ASSERT_TRUE(YDKStringToXML(L"<COMMAND NAME=\"YOS_SHOW_SETTINGS\"/>", &document));
        YDKPtr<YOSXMLElement> element;
        ASSERT_TRUE(document->GetDocumentElement(&element));
        EXPECT_FALSE(handler->HandleCommand(L"YOS_SHOW_SETTINGS", element));
        EXPECT_FALSE(handler->HandleCommand(L"YOS_UNKNOWN", element));
    }
    // The handler's names went with it.
    YDKPtr<YOSList> names;
    ASSERT_TRUE(commands->GetCommands(&names));
    EXPECT_TRUE(ListTexts(names).empty());

    const std::vector<traytest::ProbeRun> runs = traytest::ProbeRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].name, "probe_alpha");
    EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"one", "two words"}));
    EXPECT_EQ(runs[1].name, "probe_beta");
    EXPECT_TRUE(runs[1].arguments.empty());
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGKILL); }));
}

TEST_F(TrayServicesTest, TheServicesAreRegisteredWithTheRootWhileTheyRun)
{
    struct Case
    {
        const char* name;
        uint32_t runFlags;
        bool userInterface;
        bool setupManager;
    };
    const Case cases[] = {
        {"with a user interface", 0, true, true},
        {"a silent run", YOS_RUN_FLAG_SILENT, true, false},
        {"without a display", 0, false, false},
        {"a set-up run", YOS_RUN_FLAG_INSTALL, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        YOSStartTrayServices(Root(), c.runFlags, c.userInterface);
        YDKPtr<YCEFileTypeManager> fileTypes;
        YDKPtr<YCECommandManager> commands;
        YDKPtr<YCESetupManager> setup;
        EXPECT_TRUE(Root()->GetInterface(&fileTypes));
        EXPECT_TRUE(Root()->GetInterface(&commands));
        EXPECT_EQ(Root()->GetInterface(&setup) != 0, c.setupManager);
        EXPECT_EQ(YOSTraySetupManager() != nullptr, c.setupManager);
        YDKPtr<YOSList> types;
        ASSERT_TRUE(fileTypes->GetFileTypes(&types));
        EXPECT_EQ(ListTexts(types), std::vector<std::string>{"yos"});
        YDKPtr<YOSList> names;
        ASSERT_TRUE(commands->GetCommands(&names));
        EXPECT_EQ(ListTexts(names).size(), 4u);
        fileTypes.Release();
        commands.Release();
        setup.Release();
        YOSStopTrayServices();
        EXPECT_FALSE(Root()->GetInterface(&fileTypes));
        EXPECT_FALSE(Root()->GetInterface(&commands));
        EXPECT_FALSE(Root()->GetInterface(&setup));
        EXPECT_EQ(YOSTraySetupManager(), nullptr);
    }
}

TEST_F(TrayServicesTest, AnEventsFilesAndWordsAreCheckedWholeBeforeAnyRuns)
{
    yoreltest::AdoptedPrograms adopted;
    YOSStartTrayServices(Root(), 0, false);
    const std::string file = WriteHomeFile(
        "start.yos", "<COMMANDS><COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:probealpha\"/></COMMANDS>");
    const std::wstring wideFile = Wide(file);
    const std::wstring word = L"<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:probebeta\"/>";
    const std::wstring longWord = L"<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:probebeta\" PAD=\"" +
                                  std::wstring(YOS_TRAY_ARGUMENTS_LIMIT, L'x') + L"\"/>";
    const std::wstring notText = Wide(Home()) + L"/caf\xFFFD.yos";
    struct Case
    {
        const char* name;
        std::vector<std::wstring> words;
        std::vector<std::wstring> commands;
        bool result;
        size_t runs;
        size_t errors;
    };
    const std::vector<Case> cases = {
        {"a command file and a word", {wideFile, L"-d", L"-noui"}, {word}, true, 2, 0},
        {"an over-long line runs nothing", {wideFile}, {longWord}, false, 0, 1},
        {"bytes that are no text run nothing", {wideFile, notText}, {word}, false, 0, 1},
        {"a file of no registered type", {Wide(Home()) + L"/lesson.ink"}, {}, false, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<wchar_t*> words;
        for (const std::wstring& w : c.words)
            words.push_back(const_cast<wchar_t*>(w.c_str()));
        std::vector<wchar_t*> commands;
        for (const std::wstring& w : c.commands)
            commands.push_back(const_cast<wchar_t*>(w.c_str()));
        const YOS_APP_ARGUMENTS arguments = {static_cast<uint32_t>(words.size()), words.data(),
                                             static_cast<uint32_t>(commands.size()), commands.data()};
        const size_t before = traytest::ProbeRuns().size();
        const traytest::LogMark mark;
        EXPECT_EQ(YOSHandleTrayArguments(&arguments), c.result);
        EXPECT_TRUE(traytest::WaitForEndedRuns(before + c.runs));
        EXPECT_EQ(traytest::ProbeRuns().size(), before + c.runs);
        EXPECT_EQ(ErrorsSince(mark), c.errors) << ::testing::PrintToString(mark.Texts());
    }
    YOSStopTrayServices();
    EXPECT_TRUE(YOSHandleTrayArguments(nullptr));
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGKILL); }));
}

TEST_F(TrayServicesTest, TheSetUpRunStartsEachApplicationThatAsksOneAfterAnother)
{
    yoreltest::AdoptedPrograms adopted;
    for (const bool silent : {false, true})
    {
        SCOPED_TRACE(silent ? "silent" : "with a user interface");
        const size_t before = traytest::ProbeRuns().size();
        const YOS_SETUP_RUN run = {Root(), nullptr, L"Setting up %ls", silent, 60000};
        EXPECT_EQ(YOSRunSetup(run), 2);
        std::vector<traytest::ProbeRun> runs = traytest::ProbeRuns();
        runs.erase(runs.begin(), runs.begin() + static_cast<long>(before));
        ASSERT_EQ(runs.size(), 2u);
        // In the order of the list, which is by SYSNAME; never bus:system,
        // bus:settings, a program that is no SYSINSTANCE, nor one that does
        // not say exactly "yes".
        EXPECT_EQ(runs[0].name, "probe_alpha");
        EXPECT_EQ(runs[1].name, "probe_beta");
        const std::vector<std::string> expected =
            silent ? std::vector<std::string>{"-install", "-silent"} : std::vector<std::string>{"-install"};
        for (const traytest::ProbeRun& probe : runs)
        {
            EXPECT_EQ(probe.arguments, expected);
            EXPECT_GE(probe.endedMs, 0) << "waited for";
        }
        EXPECT_LE(runs[0].endedMs, runs[1].startedMs);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGKILL); }));
}

TEST_F(TrayServicesTest, TheSetUpRunGoesOnPastAProgramThatDoesNotEndInTime)
{
    yoreltest::AdoptedPrograms adopted;
    const std::string hold = Home() + "/release";
    ::setenv("TRAY_PROBE_HOLD", hold.c_str(), 1);
    const traytest::LogMark mark;
    const auto begin = std::chrono::steady_clock::now();
    const YOS_SETUP_RUN run = {Root(), nullptr, L"Setting up %ls", false, 300};
    EXPECT_EQ(YOSRunSetup(run), 2);
    ::unsetenv("TRAY_PROBE_HOLD");
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(600));
    // Under load a program may not have recorded its start when its time is
    // up: wait for both, which are held and so still running.
    EXPECT_TRUE(yoreltest::WaitFor([] { return traytest::ProbeRuns().size() >= 2; }));
    const std::vector<traytest::ProbeRun> runs = traytest::ProbeRuns();
    yoreltest::WriteFile(hold, "");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].endedMs, -1);
    EXPECT_EQ(runs[1].endedMs, -1);
    // Both were left running, one line each.
    const std::vector<std::string> errors = mark.Texts(YOS_LOG_ERROR);
    EXPECT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
    EXPECT_TRUE(traytest::AnyContains(errors, "did not end within"));
    EXPECT_TRUE(traytest::WaitForEndedRuns(2));
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGKILL); }));
}

TEST_F(TrayServicesTest, TheAppletsItemFormatHoldsOneNameInEveryLocaleVariant)
{
    const std::string archive = yoreltest::StageDir() + "/resources/app_applet.yrf";
    YDKPtr<YOSZipFileIO> zip;
    zip.Attach(new YOSZipFileIOImpl());
    ASSERT_TRUE(zip->Open(Wide(archive).c_str(), YOS_IO_READ));
    YDKPtr<YOSArray> entries;
    ASSERT_TRUE(zip->GetEntryNames(&entries));
    size_t indexes = 0;
    for (uint32_t i = 0; i < entries->GetCount(); ++i)
    {
        YOSInterface* item = nullptr;
        YDKPtr<YOSString> name;
        if (!entries->GetAt(i, &item) || item == nullptr || !item->QueryInterface(IID_YOSString, name.Receive()))
            continue;
        const std::string entry = YDKToUTF8(name->GetBuffer());
        if (entry.rfind("resource", 0) != 0 || entry.size() < 4 || entry.compare(entry.size() - 4, 4, ".xml") != 0)
            continue;
        SCOPED_TRACE(entry);
        ++indexes;
        ASSERT_TRUE(zip->OpenEntry(name->GetBuffer()));
        YDKPtr<YOSXMLDocument> document;
        ASSERT_TRUE(g_oXMLFactory->CreateDocument(&document));
        ASSERT_TRUE(document->Load(zip));
        zip->CloseEntry();
        YDKPtr<YOSString> format;
        const bool hasFormat = YDKFindResourceString(document, L"STR_SETUP_APPLICATION_FORMAT", &format);
        if (entry == "resource.xml")
        {
            ASSERT_TRUE(hasFormat);
            for (const wchar_t* key : {L"STR_APPLET_NAME", L"STR_SETUP_BUSY", L"STR_SETUP_COMPLETE"})
            {
                YDKPtr<YOSString> text;
                EXPECT_TRUE(YDKFindResourceString(document, key, &text)) << YDKToUTF8(key);
            }
        }
        if (!hasFormat)
            continue;
        std::wstring filled;
        EXPECT_TRUE(YOSFormatOneText(format->GetBuffer(), L"Name", 256, &filled)) << YDKToUTF8(format->GetBuffer());
        EXPECT_NE(filled.find(L"Name"), std::wstring::npos);
    }
    EXPECT_GE(indexes, 2u);
    zip->Close();
}

TEST(TrayTextTest, OneTextFormatsTakeExactlyOneNameAndNothingElse)
{
    struct Case
    {
        const wchar_t* format;
        bool accepted;
        const wchar_t* result;
    };
    const Case cases[] = {
        {L"Setting up %ls", true, L"Setting up Gallery"},
        {L"%ls: 100%% set up", true, L"Gallery: 100% set up"},
        {L"No name", false, L""},
        {L"%ls and %ls", false, L""},
        {L"%s", false, L""},
        {L"%ls %n", false, L""},
        {L"%ls %", false, L""},
        {L"", false, L""},
    };
    for (const Case& c : cases)
    {
        std::wstring out;
        EXPECT_EQ(YOSFormatOneText(c.format, L"Gallery", 256, &out), c.accepted) << YDKToUTF8(c.format);
        EXPECT_EQ(out, c.result) << YDKToUTF8(c.format);
    }
    std::wstring cut;
    ASSERT_TRUE(YOSFormatOneText(L"%ls", std::wstring(300, L'n'), 256, &cut));
    EXPECT_EQ(cut.size(), 256u);
    EXPECT_EQ(YOSTrimWide(L" \t\n x y \r"), L"x y");
}
} // namespace

namespace
{
// The STRING names of the archive's index or of one of its variants, and
// their texts; empty when the archive lacks the entry.
std::map<std::wstring, std::wstring> TableOf(const std::string& archive, const wchar_t* entry)
{
    std::map<std::wstring, std::wstring> table;
    YDKPtr<YOSZipFileIO> zip;
    zip.Attach(new YOSZipFileIOImpl());
    if (!zip->Open(Wide(yoreltest::StageDir() + "/resources/" + archive).c_str(), YOS_IO_READ) ||
        !zip->OpenEntry(entry))
        return table;
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> root;
    YDKPtr<YOSXMLElement> stringTable;
    YDKPtr<YOSList> strings;
    if (!g_oXMLFactory->CreateDocument(&document) || !document->Load(zip) || !document->GetDocumentElement(&root))
        return table;
    stringTable.Attach(YDKGetChildElement(root, L"STRINGTABLE"));
    if (!YDKGetChildElements(stringTable, L"STRING", &strings) || strings.IsNull())
        return table;
    YOSInterface* item = nullptr;
    while (strings->PopHead(&item))
    {
        YDKPtr<YOSXMLElement> element;
        element.Attach(static_cast<YOSXMLElement*>(item));
        YDKPtr<YOSString> name;
        YDKPtr<YOSString> text;
        if (element->GetAttribute(L"NAME", &name) && !name.IsNull())
            table[name->GetBuffer()] = YDKGetElementText(element, &text) && !text.IsNull() ? text->GetBuffer() : L"";
    }
    return table;
}
} // namespace

// A text added to an English table without its German one fails here, as
// does a language offered without the core's variant for it.
TEST_F(TrayServicesTest, EveryTextHasItsGermanAndEveryOfferedLanguageItsCoreVariant)
{
    for (const char* archive : {"app_applet.yrf", "yos_oem.yrf", "yos_common.yrf"})
    {
        SCOPED_TRACE(archive);
        const auto english = TableOf(archive, L"resource.xml");
        const auto german = TableOf(archive, L"resource[de_de].xml");
        ASSERT_FALSE(english.empty());
        for (const auto& text : english)
        {
            const auto translated = german.find(text.first);
            EXPECT_TRUE(translated != german.end() && !translated->second.empty()) << YDKToUTF8(text.first.c_str());
        }
    }
    const auto applet = TableOf("app_applet.yrf", L"resource.xml");
    size_t offered = 0;
    for (unsigned n = 1; applet.count(L"STR_LOCALE_ID_" + std::to_wstring(n)) != 0; ++n, ++offered)
    {
        const std::wstring locale = applet.at(L"STR_LOCALE_ID_" + std::to_wstring(n));
        EXPECT_TRUE(applet.count(L"STR_LANGUAGE_NAME_" + std::to_wstring(n)) != 0);
        YDKPtr<YOSZipFileIO> zip;
        zip.Attach(new YOSZipFileIOImpl());
        ASSERT_TRUE(zip->Open(Wide(yoreltest::StageDir() + "/resources/yos_oem.yrf").c_str(), YOS_IO_READ));
        EXPECT_TRUE(zip->OpenEntry((L"resource[" + locale + L"].xml").c_str())) << YDKToUTF8(locale.c_str());
    }
    EXPECT_EQ(offered, 2u);
}
