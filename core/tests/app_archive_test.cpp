// Application archives, their instances and the application manager inside
// one process: fixture archives in a temporary installation's apps folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LogRingReader.h"
#include "MessageTestSupport.h"
#include "TestInstallation.h"
#include "YDKPlatform.h"
#include "YOSApplicationImpl.h"
#include "YOSApplicationManagerImpl.h"
#include "YOSFileSystem.h"
#include "YOSSystemImpl.h"
#include "YOSXML.h"

namespace
{
using yoreltest::Wide;

// Both arguments go into the text unescaped, so callers write their own quotes and markup:
// SYSNAME="a" becomes <APPLICATION SYSNAME="a"></APPLICATION>.
std::string Manifest(const std::string& attributes, const std::string& children = std::string())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><APPLICATION " + attributes + ">" + children +
           "</APPLICATION>";
}

// A null string reads as empty, so a getter that gave nothing shows up as a failed comparison and
// not as a crash.
std::string TextOf(YOSString* text)
{
    return text != nullptr ? YDKToUTF8(text->GetBuffer()) : std::string();
}

// Lowest byte first: 0x80000000 is appended as 00 00 00 80. The hand-made records and command
// lines below are built from these.
void AppendU32(std::vector<uint8_t>* bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes->push_back(static_cast<uint8_t>(value >> shift));
}

bool IsDirectory(const std::string& path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A child process that sleeps until it is signalled.
pid_t StartSleeper()
{
    // The child must not return into the test program. It either becomes sleep or leaves through
    // _exit, which skips the exit handlers it inherited from the parent.
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// How a child ended: its status word, or -1 while it runs.
int EndOf(pid_t pid, std::chrono::milliseconds within)
{
    // Looks at least once, even with a zero limit, then every 10 ms. A status other than -1 means
    // the child has been reaped, so its number must not be signalled or waited for afterwards.
    const auto deadline = std::chrono::steady_clock::now() + within;
    do
    {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return -1;
}

// Records the events a caster delivers, as "started|ended <pid>".
class EventLines : public YOSEventListenerCallback
{
public:
    // The listener calls back into this object, so a test takes it off its caster before the
    // object goes out of scope.
    EventLines() { g_pYOSEventFactory->CreateEventListener(this, 0, &listener); }
    ~EventLines() override { listener->Release(); }
    void OnEvent(YOSEvent* event) override
    {
        // An event whose data is null or no application instance leaves no line. The instance
        // pointer is local, so recording an event does not keep the instance alive afterwards.
        YOSInterface* data = static_cast<YOSInterface*>(YOSEventData(event->GetData()));
        YDKPtr<YOSApplicationInstance> instance;
        if (data != nullptr && data->QueryInterface(IID_YOSApplicationInstance, instance.Receive()))
            lines.Add(std::string(YOSEventCode(event->GetCode()) == YOS_APPLICATION_EVENT_STARTED ? "started "
                                                                                                : "ended ") +
                      std::to_string(instance->GetProcessId()));
    }
    messagetest::Lines lines;
    YOSEventListener* listener = nullptr;
};

// What a program's callback saw of command lines.
messagetest::Lines* s_pCommands = nullptr;
// The address of s_pCommands serves as the user value: a line is added only if the value given to
// SetProgramCallback comes back unchanged. A line reads like "kind 2 code 2 files 0 commands
// [text]", with one pair of brackets for each command.
uint32_t RecordCommand(void* user, uint32_t kind, void* record)
{
    const YOS_CALLBACK_EVENT* event = static_cast<const YOS_CALLBACK_EVENT*>(record);
    const YOS_APP_ARGUMENTS* arguments = static_cast<const YOS_APP_ARGUMENTS*>(event->pointer);
    std::string line = "kind " + std::to_string(kind) + " code " + std::to_string(event->code) + " files " +
                       std::to_string(arguments->wordCount) + " commands";
    for (uint32_t i = 0; i < arguments->commandCount; ++i)
        line += " [" + YDKToUTF8(arguments->commands[i]) + "]";
    if (user == &s_pCommands)
        s_pCommands->Add(line);
    return 1;
}

// A temporary installation whose apps folder holds the archives a test writes.
class Applications : public testing::Test
{
protected:
    void SetUp() override
    {
        m_apps = m_installation.OwnAppsDir();
    }
    void TearDown() override
    {
        // Services are stopped while the core still exists, and only if the test started them; the
        // core goes afterwards.
        if (m_bStarted)
        {
            YOSCore* core = CreateCore(2);
            core->StopServices();
            core->Release();
        }
        m_pCore.reset();
    }

    void AddArchive(const std::string& file, const std::string& manifest)
    {
        // The archive holds a single entry, manifest.xml. It has to be written before MakeCore to
        // be seen by the core.
        yoreltest::WriteZip(m_apps + "/" + file, {{L"manifest.xml", manifest}});
    }
    // The core reads the archives as it is made.
    YOSApplicationManagerImpl* MakeCore()
    {
        m_pCore.reset(new yoreltest::TestCore());
        // The global keeps the manager; callers get a bare pointer that they must not release.
        return g_pYOSApplicationManager.Get();
    }
    YDKPtr<YOSApplication> Find(const wchar_t* sysName)
    {
        YDKPtr<YOSApplication> application;
        // The answer is dropped on purpose: for an unknown name the pointer stays null, and
        // callers check that instead.
        g_pYOSApplicationManager->FindApplication(sysName, &application);
        return application;
    }
    std::string TargetOf(const wchar_t* sysName)
    {
        YDKPtr<YOSString> target;
        YDKPtr<YOSApplication> application = Find(sysName);
        // An unknown application and one without a target both give "-", which matches none of the
        // expected paths.
        return !application.IsNull() && application->GetTarget(&target) ? TextOf(target) : std::string("-");
    }
    void StartServices()
    {
        YOSCore* core = CreateCore(2);
        core->StartServices();
        core->Release();
        m_bStarted = true;
    }

    yoreltest::TestInstallation m_installation;
    std::string m_apps;
    std::unique_ptr<yoreltest::TestCore> m_pCore;
    bool m_bStarted = false;
};
} // namespace

TEST_F(Applications, TargetsExpandTheirFolderMacrosAndSeparators)
{
    // Each "::" becomes "/", and a macro is replaced wherever it stands, not just at the start.
    // Macro names are matched by letter case: %system_os%::x keeps its macro text and still gets
    // its slash.
    const struct
    {
        const char* target;
        std::string expected;
    } cases[] = {
        {"%SYSTEM_OS%::yorel-notebook", m_installation.Dir() + "/yorel-notebook"},
        {"%SYSTEM_SYSTEM%::tool", m_installation.Dir() + "/system/tool"},
        {"%SYSTEM_APPS%::one::%SYSTEM_APPS%", m_apps + "/one/" + m_apps},
        {"%SYSTEM_TOOLS%::pad",
         (IsDirectory(m_installation.Dir() + "/tools") ? m_installation.Dir() + "/tools" : m_installation.Dir()) +
             "/pad"},
        {"/usr/bin/env", "/usr/bin/env"},
        {"%system_os%::x", "%system_os%/x"},
    };
    // The cases are numbered t1 to t6 as they are written. The second loop starts again from 0 so
    // that each target is looked up under the number it was stored with.
    int n = 0;
    for (const auto& c : cases)
    {
        const std::string number = std::to_string(++n);
        AddArchive("t" + number + ".ymf",
                   Manifest("SYSNAME=\"bus:t" + number + "\" NAME=\"T\" TARGET=\"" + c.target + "\""));
    }
    MakeCore();
    n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(TargetOf(Wide("bus:t" + std::to_string(++n)).c_str()), c.expected);
    }
}

TEST_F(Applications, ManifestsGiveNamesFlagsParametersAndTheirArchivePath)
{
    // ICON appears twice to show which one is kept, one PARAM has no name, and NAME is a key into
    // the string table and not the name itself.
    AddArchive("notebook.ymf",
               Manifest("SYSNAME=\"bus:notebook\" NAME=\"STR_NOTEBOOK\" SYSINSTANCE=\"yes\" TARGET=\"/bin/true\" "
                        "FILETYPE=\"ink:3,iwb\"",
                        "<PARAM NAME=\"ICON\">old.png</PARAM><PARAM>nameless</PARAM><PARAM NAME=\"ICON\">icon.png"
                        "</PARAM><PARAM NAME=\"SUPPORTS_SETUP\">yes</PARAM>"
                        "<RESOURCE><STRINGTABLE><STRING NAME=\"STR_NOTEBOOK\">Note Book</STRING></STRINGTABLE>"
                        "</RESOURCE>"));
    AddArchive("plain.ymf", Manifest("SYSNAME=\"bus:plain\" NAME=\"Plain Name\" SYSINSTANCE=\"Yes\" TARGET=\"/bin/true\""));
    YOSApplicationManagerImpl* manager = MakeCore();

    YDKPtr<YOSApplication> notebook = Find(L"bus:notebook");
    ASSERT_FALSE(notebook.IsNull());
    YDKPtr<YOSString> text;
    ASSERT_TRUE(notebook->GetName(&text));
    EXPECT_EQ(TextOf(text), "Note Book") << "the string table's text for the NAME key";
    ASSERT_TRUE(notebook->GetSysName(&text));
    EXPECT_EQ(TextOf(text), "bus:notebook");
    ASSERT_TRUE(notebook->GetArchivePath(&text));
    EXPECT_EQ(TextOf(text), m_apps + "/notebook.ymf");
    // The manifest says nothing about parameters, and the application then answers with the path
    // of its own archive.
    ASSERT_TRUE(notebook->GetParameters(&text));
    EXPECT_EQ(TextOf(text), m_apps + "/notebook.ymf");
    EXPECT_EQ(notebook->GetFlags(), YOS_APPFLAG_SYSINSTANCE);

    YDKPtr<YOSXMLElement> param;
    ASSERT_TRUE(notebook->FindParameter(L"ICON", &param));
    YDKPtr<YOSXMLNode> content;
    ASSERT_TRUE(param->GetLastChild(&content)) << "after the NAME attribute";
    YDKPtr<YOSXMLCharacterData> data;
    ASSERT_TRUE(content.QueryInterface(data));
    ASSERT_TRUE(data->GetData(&text));
    EXPECT_EQ(TextOf(text), "icon.png") << "a later PARAM of the same NAME replaces the earlier";
    // FindFileType also finds a PARAM by its name; the FILETYPE attribute lists only ink and iwb.
    EXPECT_TRUE(notebook->FindFileType(L"SUPPORTS_SETUP", &param));
    EXPECT_FALSE(notebook->FindParameter(L"icon", &param)) << "letter case counts";
    // param still held SUPPORTS_SETUP from the lookup above, so a null here shows that a failed
    // lookup clears the caller's pointer.
    EXPECT_TRUE(param.IsNull());
    EXPECT_FALSE(notebook->FindParameter(L"ink", &param)) << "FILETYPE makes no parameters";

    YDKPtr<YOSApplication> plain = Find(L"bus:plain");
    ASSERT_FALSE(plain.IsNull());
    ASSERT_TRUE(plain->GetName(&text));
    EXPECT_EQ(TextOf(text), "Plain Name");
    EXPECT_EQ(plain->GetFlags(), 0u) << "only the exact text \"yes\" sets the flag";

    YDKPtr<YOSList> all;
    ASSERT_TRUE(manager->GetApplications(&all));
    EXPECT_EQ(all->GetCount(), 2u);
    EXPECT_FALSE(manager->FindApplication(L"bus:Notebook", &notebook)) << "letter case counts";
    EXPECT_TRUE(notebook.IsNull());

    std::vector<std::string> logged =
        yoreltest::TextsFrom(yoreltest::ReadLogRing(), "_ParseFileTypes");
    // "ink:3,iwb" is split at the comma, and what follows a colon is left out of the logged
    // extension. The lines carry the name from the string table, and the plain archive, having no
    // FILETYPE, adds none.
    EXPECT_EQ(logged, (std::vector<std::string>{"App: 'Note Book' Ext: 'ink'", "App: 'Note Book' Ext: 'iwb'"}));

    yoreltest::ExpectInterfaceContract(manager, {IID_YOSApplicationManager, IID_YOSEventCaster});
    yoreltest::ExpectInterfaceContract(plain, {IID_YOSApplication, IID_YOSEventCaster});
}

TEST_F(Applications, BrokenArchivesAreLoggedAndLeftOut)
{
    const struct
    {
        const char* file;
        std::string manifest;
        // The attribute whose absence must be logged. It is null where loading fails for another
        // reason: a root element of the wrong name, or text that does not parse.
        const char* missing;
    } cases[] = {
        {"no-sysname.ymf", Manifest("NAME=\"N\" TARGET=\"/bin/true\""), "SYSNAME"},
        {"no-name.ymf", Manifest("SYSNAME=\"bus:noname\" TARGET=\"/bin/true\""), "NAME"},
        {"no-target.ymf", Manifest("SYSNAME=\"bus:notarget\" NAME=\"N\""), "TARGET"},
        {"wrong-root.ymf", "<APP SYSNAME=\"bus:wrong\" NAME=\"N\" TARGET=\"/bin/true\"/>", nullptr},
        {"not-xml.ymf", "<APPLICATION", nullptr},
    };
    for (const auto& c : cases)
        AddArchive(c.file, c.manifest);
    // Written outside the table because AddArchive would wrap the text in a real zip.
    yoreltest::WriteFile(m_apps + "/not-a-zip.ymf", "plain text");
    AddArchive("good.ymf", Manifest("SYSNAME=\"bus:good\" NAME=\"N\" TARGET=\"/bin/true\""));
    YOSApplicationManagerImpl* manager = MakeCore();

    YDKPtr<YOSList> all;
    ASSERT_TRUE(manager->GetApplications(&all));
    EXPECT_EQ(all->GetCount(), 1u) << "only the good archive";
    // One snapshot of the ring serves both filters, so the two lists describe the same moment.
    const yoreltest::RingSnapshot ring = yoreltest::ReadLogRing();
    const std::vector<std::string> failed = yoreltest::TextsFrom(ring, "_LoadApplications");
    const std::vector<std::string> attributes = yoreltest::TextsFrom(ring, "LogMissingAttribute");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Exactly one line for each file: a load tried twice would fail here as well as one that
        // went unlogged.
        EXPECT_EQ(std::count(failed.begin(), failed.end(),
                             "Failed to initialize app '" + m_apps + "/" + c.file + "'"),
                  1);
        if (c.missing != nullptr)
        {
            EXPECT_EQ(std::count(attributes.begin(), attributes.end(),
                                 std::string("Failed to get attribute '") + c.missing + "'"),
                      1);
        }
    }
    // Five files from the table and not-a-zip.ymf; the good archive must add no line.
    EXPECT_EQ(failed.size(), 6u);
}

// A folder's listing order need not be alphabetical, so the test does not assume that b.ymf wins.
// It lists the folder through the core's own file system and expects the name from whichever
// archive comes last.
TEST_F(Applications, OfTwoArchivesWithOneSysNameTheLaterInTheFolderWins)
{
    AddArchive("a.ymf", Manifest("SYSNAME=\"bus:twice\" NAME=\"From A\" TARGET=\"/bin/true\""));
    AddArchive("b.ymf", Manifest("SYSNAME=\"bus:twice\" NAME=\"From B\" TARGET=\"/bin/true\""));
    MakeCore();
    // The folder's own order decides, as the file system lists it.
    YDKPtr<YOSFileSystem> files;
    ASSERT_TRUE(g_pYOSSystem->GetFileSystem(&files));
    // FindFiles is given a bare pattern, so the apps folder has to be made the current one first.
    ASSERT_TRUE(files->ChangeDirectory(YOS_FOLDER_APPS));
    YDKPtr<YOSList> names;
    ASSERT_TRUE(files->FindFiles(L"*.ymf", &names, 1));
    YDKPtr<YOSEnumeration> items;
    ASSERT_TRUE(names->CreateEnumeration(&items));
    YOSInterface* item = nullptr;
    std::string last;
    // The loop runs to the end and keeps overwriting last, which is left with the final name of
    // the listing.
    while (items->HasMore() && items->GetNext(&item))
        last = YDKToUTF8(static_cast<YOSString*>(item)->GetBuffer());
    YDKPtr<YOSString> name;
    ASSERT_TRUE(Find(L"bus:twice")->GetName(&name));
    EXPECT_EQ(TextOf(name), last == "a.ymf" ? "From A" : "From B");
}

TEST_F(Applications, LaunchHandsBackAnInstanceOnlyForSysInstanceApplications)
{
    // touch creates this file, which is how the test sees that the program ran although Launch
    // returned 0 and gave no instance.
    const std::string marker = m_installation.Dir() + "/touched";
    AddArchive("sleeper.ymf", Manifest("SYSNAME=\"bus:sleeper\" NAME=\"S\" SYSINSTANCE=\"yes\" TARGET=\"/bin/sleep\""));
    AddArchive("toucher.ymf", Manifest("SYSNAME=\"bus:toucher\" NAME=\"T\" TARGET=\"/usr/bin/touch\""));
    AddArchive("missing.ymf",
               Manifest("SYSNAME=\"bus:missing\" NAME=\"M\" SYSINSTANCE=\"yes\" TARGET=\"%SYSTEM_OS%::nothing\""));
    MakeCore();

    YDKPtr<YOSApplicationInstance> instance;
    // The path is quoted so that it reaches touch as one argument even if the temporary folder's
    // name has a space in it.
    EXPECT_FALSE(Find(L"bus:toucher")->Launch(Wide("\"" + marker + "\"").c_str(), &instance));
    EXPECT_TRUE(instance.IsNull());
    EXPECT_TRUE(yoreltest::WaitFor([&] { return ::access(marker.c_str(), F_OK) == 0; })) << "it ran all the same";

    EXPECT_FALSE(Find(L"bus:missing")->Launch(nullptr, &instance)) << "a program that cannot start";
    EXPECT_TRUE(instance.IsNull());

    // Makes the program "sleep 30", which outlasts the checks below and ends early only through
    // Terminate.
    ASSERT_TRUE(Find(L"bus:sleeper")->Launch(L"30", &instance));
    ASSERT_FALSE(instance.IsNull());
    EXPECT_GT(instance->GetProcessId(), 0);
    YDKPtr<YOSApplication> owner;
    ASSERT_TRUE(instance->GetApplication(&owner));
    // Compares addresses: the instance must lead back to the very object the manager finds, not to
    // an equal one.
    EXPECT_EQ(owner.Get(), Find(L"bus:sleeper").Get());
    YDKPtr<YOSApplicationInstance> listed;
    EXPECT_FALSE(Find(L"bus:sleeper")->FindInstance(instance->GetProcessId(), &listed)) << "launched: in no list";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(instance->Wait(250)) << "the program goes on";
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The lower bound leaves 10 ms for coarse timers under the 250 ms limit. The upper one is far
    // below the 30 seconds of the sleep, so a wait that ignored its limit would fail.
    EXPECT_GE(waited, 240);
    EXPECT_LT(waited, 2000);
    EXPECT_FALSE(instance->Terminate(0)) << "signalled, and 0 all the same";
    EXPECT_TRUE(instance->Wait(0)) << "SIGUSR1 ends it";
    yoreltest::ExpectInterfaceContract(instance, {IID_YOSApplicationInstance});
}

TEST_F(Applications, TerminateSignalsOnlyThisUsersProcessesOfTheApplicationsProgram)
{
    // This target has no folder, so the program has to be found through PATH before it can be
    // compared with what the process runs; the toucher's target is a full path.
    AddArchive("sleeper.ymf", Manifest("SYSNAME=\"bus:sleeper\" NAME=\"S\" TARGET=\"sleep\""));
    AddArchive("toucher.ymf", Manifest("SYSNAME=\"bus:toucher\" NAME=\"T\" TARGET=\"/usr/bin/touch\""));
    MakeCore();
    YDKPtr<YOSApplication> toucher = Find(L"bus:toucher");
    YDKPtr<YOSApplication> sleeper = Find(L"bus:sleeper");
    const pid_t child = StartSleeper();
    ASSERT_GT(child, 0);
    // Between fork and exec the child still runs the test program. Without this wait the checks
    // could compare the wrong program.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return YOSProcessRunsProgram(child, L"/bin/sleep"); }));

    // A record that names the sleeping process as a toucher is not believed.
    YOSApplicationInstanceImpl* claimed = nullptr;
    // The instance comes back as a plain pointer with a reference that the test has to release.
    ASSERT_TRUE(static_cast<YOSApplicationImpl*>(toucher.Get())->AddRemoteInstance(child, &claimed));
    EXPECT_FALSE(toucher->Terminate(0));
    // Gives a signal 300 ms to take effect. As -1 also means the child was not reaped, its number
    // still belongs to it for the second half of the test.
    EXPECT_EQ(EndOf(child, std::chrono::milliseconds(300)), -1) << "not signalled";
    const std::vector<std::string> logged = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "Terminate");
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), "Process " + std::to_string(child) + " does not run '/usr/bin/touch' as this user: not signalled");
    claimed->Release();

    // The sleeper's own program, found in PATH, is signalled.
    YOSApplicationInstanceImpl* real = nullptr;
    ASSERT_TRUE(static_cast<YOSApplicationImpl*>(sleeper.Get())->AddRemoteInstance(child, &real));
    EXPECT_FALSE(sleeper->Terminate(0)) << "0 whenever a remote instance is there";
    // Returns as soon as the child ends, so the 20 seconds are spent only on failure. The same
    // call reaps it.
    const int status = EndOf(child, std::chrono::seconds(20));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1);
    real->Release();
    // This process is alive but runs the test program, and -1 is no process number at all; both
    // must be answered with 0.
    EXPECT_FALSE(YOSProcessRunsProgram(::getpid(), L"/bin/sleep"));
    EXPECT_FALSE(YOSProcessRunsProgram(-1, L"/bin/sleep"));
}

// Threads take their numbers from the processes' range, and /proc answers
// for them too: a recorded process whose number a thread of another
// program now has is gone, and never signalled as that program.
TEST_F(Applications, AThreadsNumberIsNoProcess)
{
    // started carries the thread's number out, and done holds the thread until the checks are
    // over. If it ended earlier, its number would be refused merely for being gone.
    std::promise<pid_t> started;
    std::promise<void> done;
    std::thread thread([&] {
        started.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
        done.get_future().wait();
    });
    const pid_t threadId = started.get_future().get();
    // readlink adds no terminator; the zeroed buffer and the length of one less than its size
    // provide it.
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    const std::wstring program = YDKFromUTF8(self);
    EXPECT_TRUE(YOSProcessIsAlive(::getpid()));
    EXPECT_TRUE(YOSProcessRunsProgram(::getpid(), program));
    EXPECT_FALSE(YOSProcessIsAlive(threadId));
    EXPECT_FALSE(YOSProcessRunsProgram(threadId, program));
    // The thread waits for this, so join would never return without it.
    done.set_value();
    thread.join();
}

TEST_F(Applications, InstancesListOnlyLiveProcessesAndGoWithTheirLastOutsideReference)
{
    AddArchive("sleeper.ymf", Manifest("SYSNAME=\"bus:sleeper\" NAME=\"S\" TARGET=\"/bin/sleep\""));
    MakeCore();
    StartServices();
    // The pointer from Find is a temporary that goes at the end of this line. The bare pointer
    // relies on the manager holding the application while the core lives.
    YOSApplicationImpl* sleeper = static_cast<YOSApplicationImpl*>(Find(L"bus:sleeper").Get());
    EventLines events;
    sleeper->AddListener(events.listener);

    // The child exits at once and is left unreaped until the end of the test. That keeps its
    // number from being given to another process while it counts as not alive.
    const pid_t zombie = ::fork();
    if (zombie == 0)
        ::_exit(0);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return !YOSProcessIsAlive(zombie); })) << "not reaped: a zombie";
    const pid_t child = StartSleeper();
    YOSApplicationInstanceImpl* dead = nullptr;
    YOSApplicationInstanceImpl* live = nullptr;
    ASSERT_TRUE(sleeper->AddRemoteInstance(zombie, &dead));
    ASSERT_TRUE(sleeper->AddRemoteInstance(child, &live));
    // A started event comes for each instance added, even for the process that has already ended;
    // being alive matters only when the instances are listed.
    EXPECT_EQ(events.lines.All(), (std::vector<std::string>{"started " + std::to_string(zombie),
                                                            "started " + std::to_string(child)}));

    YDKPtr<YOSList> instances;
    ASSERT_TRUE(sleeper->GetInstances(&instances));
    ASSERT_EQ(instances->GetCount(), 1u);
    YOSInterface* head = nullptr;
    ASSERT_TRUE(instances->GetHead(&head));
    EXPECT_EQ(head, static_cast<YOSInterface*>(static_cast<YOSApplicationInstance*>(live)));
    // The list holds references to its items. Kept any longer, it would hold the live instance and
    // no ended event would follow live->Release().
    instances.Release();
    YDKPtr<YOSApplicationInstance> found;
    EXPECT_TRUE(sleeper->FindInstance(zombie, &found)) << "still listed, only not alive";
    // A process that is gone counts as ended, so Wait answers nonzero even with no time to wait.
    EXPECT_FALSE(dead->Wait(0) == 0);

    // Found again, it stays listed; the last outside reference ends it.
    dead->Release();
    // dead and found are two references to one instance. Releasing the first leaves one, so there
    // is no event yet; releasing the second brings exactly one.
    EXPECT_EQ(events.lines.Count("ended " + std::to_string(zombie)), 0u);
    found.Release();
    EXPECT_EQ(events.lines.Count("ended " + std::to_string(zombie)), 1u);
    EXPECT_FALSE(sleeper->FindInstance(zombie, &found));
    live->Release();
    EXPECT_TRUE(events.lines.WaitFor("ended " + std::to_string(child)));
    // events is destroyed on return, so the application must let go of its listener first.
    sleeper->RemoveListener(events.listener);
    ::waitpid(zombie, nullptr, 0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST_F(Applications, SelfInstanceIsTheCurrentApplicationAndTakesCommandLinesDirectly)
{
    AddArchive("me.ymf", Manifest("SYSNAME=\"bus:me\" NAME=\"Me\" TARGET=\"/bin/true\""));
    YOSApplicationManagerImpl* manager = MakeCore();
    StartServices();
    EventLines events;
    // Listens at the manager and not at the application, so the started and ended lines below show
    // that the manager forwards the events of its applications.
    manager->AddListener(events.listener);
    const std::string self = std::to_string(::getpid());

    YDKPtr<YOSApplicationInstance> none;
    EXPECT_FALSE(manager->GetCurrentApplication(&none));
    YDKPtr<YOSApplicationInstance> instance;
    ASSERT_TRUE(static_cast<YOSApplicationImpl*>(Find(L"bus:me").Get())->CreateSelfInstance(&instance));
    EXPECT_EQ(instance->GetProcessId(), ::getpid());
    EXPECT_TRUE(events.lines.WaitFor("started " + self)) << "passed on by the manager";
    YDKPtr<YOSApplicationInstance> current;
    ASSERT_TRUE(manager->GetCurrentApplication(&current));
    EXPECT_EQ(current.Get(), instance.Get());
    EXPECT_FALSE(instance->Wait(0)) << "never for the own process";

    EXPECT_FALSE(instance->SendCommandLine(L"<CLOSE>")) << "no program callback yet";
    messagetest::Lines commands;
    s_pCommands = &commands;
    manager->SetProgramCallback(&RecordCommand, &s_pCommands);
    EXPECT_TRUE(instance->SendCommandLine(L"<COMMAND NAME=\"X\"/> and \"more\""));
    // Read straight after the call with no waiting, so the callback must have run inside
    // SendCommandLine. The space and the quotes do not split the text.
    EXPECT_EQ(commands.All(),
              (std::vector<std::string>{"kind 2 code 2 files 0 commands [<COMMAND NAME=\"X\"/> and \"more\"]"}))
        << "at once, as one command word";
    // commands is a local, so the callback and the pointer to it are cleared before it goes out of
    // scope.
    manager->SetProgramCallback(nullptr, nullptr);
    s_pCommands = nullptr;

    // Both pointers refer to the same instance. Only when the second is dropped does it end, send
    // its one event and stop being the current application.
    current.Release();
    instance.Release();
    EXPECT_EQ(events.lines.Count("ended " + self), 1u);
    EXPECT_FALSE(manager->GetCurrentApplication(&current));
    manager->RemoveListener(events.listener);
}

TEST_F(Applications, MalformedRecordsAndCommandLinesFromOtherProcessesAreDropped)
{
    AddArchive("known.ymf", Manifest("SYSNAME=\"bus:known\" NAME=\"K\" TARGET=\"/bin/true\""));
    YOSApplicationManagerImpl* manager = MakeCore();
    // One code point takes four bytes, so a surrogate value can be written as it stands, which a
    // UTF-8 text could not carry.
    auto units = [](std::vector<uint8_t>* bytes, const std::u32string& text) {
        for (char32_t c : text)
            AppendU32(bytes, static_cast<uint32_t>(c));
    };
    // Lays out one record: the name filled up to YOS_APPLICATION_SYSNAME_UNITS units, then the
    // process number. With terminated false the filling is 'x' instead of zero, so the name field
    // has no terminator anywhere.
    auto record = [&](const std::u32string& name, int32_t pid, bool terminated = true) {
        std::vector<uint8_t> bytes;
        std::u32string units128 = name;
        units128.resize(YOS_APPLICATION_SYSNAME_UNITS, terminated ? U'\0' : U'x');
        units(&bytes, units128);
        AppendU32(&bytes, static_cast<uint32_t>(pid));
        return bytes;
    };
    // The count is given apart from the records so that it can disagree with them.
    auto list = [](uint32_t count, const std::vector<std::vector<uint8_t>>& records) {
        std::vector<uint8_t> bytes;
        AppendU32(&bytes, count);
        for (const auto& r : records)
            bytes.insert(bytes.end(), r.begin(), r.end());
        return bytes;
    };
    // The instance found is let go on return, so asking does not keep it listed for a later check.
    auto remote = [&](int32_t pid) {
        YDKPtr<YOSApplicationInstance> instance;
        return manager->FindApplicationByProcess(pid, &instance) != 0;
    };

    // The running list a client receives (kind 0).
    const std::vector<uint8_t> good = record(U"bus:known", 424242);
    // The overflowing count is chosen for 32-bit arithmetic: a record's size is a multiple of 4,
    // and 0x80000000 times that wraps to 0, which would hide that the records are not there.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } lists[] = {
        {"shorter than its count", {1, 0, 0}},
        {"count beyond the records", list(2, {good})},
        {"count that overflows", list(0x80000000u, {good})},
        {"bytes beyond the records", [&] { auto b = list(1, {good}); b.push_back(0); return b; }()},
    };
    for (const auto& c : lists)
    {
        SCOPED_TRACE(c.what);
        manager->ApplyData(0, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        // Three of the four lists do contain the good record, so a list that was applied in part
        // before being refused would show here.
        EXPECT_FALSE(remote(424242));
    }
    // Bad records are left out of a good list; the good one is taken.
    manager->ApplyData(0, list(6, {record(U"bus:known", 1001, false), record(U"bus:kn\xD800wn", 1002),
                                   record(U"bus:known", 0), record(U"bus:known", -7), record(U"bus:unknown", 1003),
                                   good})
                              .data(),
                       4 + 6 * sizeof(YOS_APPLICATION_RECORD));
    EXPECT_TRUE(remote(424242));
    // 1001 had no terminator, 1002 had a surrogate in its name and 1003 named an application that
    // no archive declares.
    for (int32_t pid : {1001, 1002, 1003})
        EXPECT_FALSE(remote(pid)) << pid;
    // Four bytes are the whole list here: a count of zero and no records. The list is applied as
    // the full state, so what it does not name is removed.
    manager->ApplyData(0, list(0, {}).data(), 4);
    EXPECT_FALSE(remote(424242)) << "gone from the owner's list, gone here";

    // Command lines (event data of the manager's message object).
    const int32_t self = ::getpid();
    // Layout of a command line: the process number, the count of units, then the units, terminator
    // included. Again the count is given apart so that it can be wrong.
    auto command = [&](int32_t pid, uint32_t count, const std::u32string& text) {
        std::vector<uint8_t> bytes;
        AppendU32(&bytes, static_cast<uint32_t>(pid));
        AppendU32(&bytes, count);
        units(&bytes, text);
        return bytes;
    };
    messagetest::Lines commands;
    s_pCommands = &commands;
    manager->SetProgramCallback(&RecordCommand, &s_pCommands);
    // Texts with a zero in them are built with an explicit length, since a string made from the
    // bare literal would stop at the first zero. The count 0x40000001 times 4 bytes wraps to 4 in
    // 32 bits, less than the 8 bytes of text that follow.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"shorter than its header", {1, 2, 3}},
        {"no units", command(self, 0, U"")},
        {"count beyond the bytes", command(self, 3, std::u32string(U"a\0", 2))},
        {"count that overflows", command(self, 0x40000001u, std::u32string(U"a\0", 2))},
        {"no terminator at the end", command(self, 2, U"ab")},
        {"terminator inside", command(self, 3, std::u32string(U"a\0b", 3))},
        {"a surrogate", command(self, 2, std::u32string(U"\xDC00\0", 2))},
    };
    for (const auto& c : bad)
    {
        SCOPED_TRACE(c.what);
        // Starts as a value that is not null, so the check below proves that a refused command
        // line clears the caller's pointer.
        YOSEvent* event = reinterpret_cast<YOSEvent*>(1);
        EXPECT_FALSE(manager->DeserializeEvent(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &event));
        EXPECT_EQ(event, nullptr);
    }
    EXPECT_TRUE(commands.All().empty());

    // A good one for another process makes the event only; for this one the
    // program hears it too.
    YDKPtr<YOSEvent> event;
    // The number only has to differ from this process's own; the test does not need such a process
    // to exist.
    const std::vector<uint8_t> other = command(self + 1, 3, std::u32string(U"hi\0", 3));
    ASSERT_TRUE(manager->DeserializeEvent(other.data(), static_cast<uint32_t>(other.size()), &event));
    EXPECT_EQ(event->GetCode(), YOSMakeEventId(manager->GetEventType(), 0, 0));
    EXPECT_TRUE(commands.All().empty());
    YDKPtr<YOSData> data;
    // Serializing must give back the number, count and units exactly, so an event can be passed on
    // without changing.
    ASSERT_TRUE(manager->SerializeEvent(event, &data)) << "and back into the same bytes";
    EXPECT_EQ(std::vector<uint8_t>(data->GetData(), data->GetData() + data->GetSize()), other);
    // Five units: "<", U+00E9, U+1F600, ">" and the terminator. Each code point is one unit here,
    // while the recorded line shows them in UTF-8 as two and four bytes.
    const std::vector<uint8_t> mine = command(self, 5, std::u32string(U"<\u00E9\U0001F600>\0", 5));
    ASSERT_TRUE(manager->DeserializeEvent(mine.data(), static_cast<uint32_t>(mine.size()), &event));
    EXPECT_EQ(commands.All(), (std::vector<std::string>{"kind 2 code 2 files 0 commands [<\xC3\xA9\xF0\x9F\x98\x80>]"}));
    manager->SetProgramCallback(nullptr, nullptr);
    s_pCommands = nullptr;
}
