// The component manager in a process that hosts the bus, and as a client:
// its folders, the component list, opening descriptors, the schedule, the
// work queue and thread, its events and the message object.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ComponentTestSupport.h"
#include "PluginHost.h"
#include "YCMMessageManager.h"
#include "YDKRegistryKey.h"

namespace
{
using cmtest::ComponentTest;
using cmtest::CountingManager;
using cmtest::EventRecorder;
namespace fs = std::filesystem;

// Drives managers built by the fixture's NewManager, whose first argument makes the manager a host
// rather than a client and whose second grants administrator rights. Descriptors go into the
// installed folder before the host exists and into the updates folder afterwards, because a
// starting host empties that one; CreateComponents then reads the offers. Queued work runs on a
// worker thread, so the tests wait with WaitForJobs before reading Order, and OnServiceStop ends
// that thread. Successive managers within a test share the registry and the folders, which is how
// a restart is simulated.
std::vector<std::string> Sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The mask picks by status bit: 1 for installed, 2 for update, 4 for new, so 7 takes the three
// together. A mask that matches nothing must still succeed with an empty list, since GetComponents
// is expected to return true here for mask 0 as well.
std::vector<std::string> Listed(YCMComponentManager* manager, uint32_t mask)
{
    YDKPtr<YOSList> list;
    EXPECT_TRUE(manager->GetComponents(mask, &list));
    return ComponentTest::Describe(list);
}

bool ThreadRuns(const wchar_t* name)
{
    return yoreltest::IsThreadRunning(name);
}

// Installed names the file after the component, so the folder holds one file per name. Offered
// takes the file name separately, which lets a test swap a2.ycd for a3.ycd while both describe A.
class ComponentManagerTest : public ComponentTest
{
protected:
    void Installed(const std::string& name, const std::string& version)
    {
        WriteDescriptor(InstalledDir() + "/" + name + ".ycd", Descriptor(name, version));
    }
    void Offered(const std::string& file, const std::string& name, const std::string& version,
                 const std::string& implementation = std::string())
    {
        WriteDescriptor(UpdatesDir() + "/" + file, Descriptor(name, version, implementation));
    }
    // Makes the parent folders first, because an ofstream does not create them and would write
    // nothing, without an error, when one is missing.
    static void Touch(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
    }
    std::string InstallersDir() const { return std::string(std::getenv("HOME")) + "/.yorel/tmp/yorel-suite-installers"; }
};

TEST_F(ComponentManagerTest, ConstructionMakesTheFoldersAndTheHostClearsLeftOvers)
{
    // Written before the first manager exists, because the move to the new folder happens during
    // construction.
    Touch(SystemDir() + "/ycm_addonmanager/installed/Old.ycd");
    {
        YDKPtr<CountingManager> client = NewManager(false, false);
        EXPECT_TRUE(client->FoldersUsable());
        for (const char* folder : {"updates", "installed", "packages"})
            EXPECT_TRUE(fs::is_directory(DataDir() + "/" + folder)) << folder;
        EXPECT_TRUE(fs::is_directory(InstallersDir()));
        // The old release's data folder moved with its contents.
        EXPECT_FALSE(fs::exists(SystemDir() + "/ycm_addonmanager"));
        EXPECT_TRUE(fs::exists(InstalledDir() + "/Old.ycd"));
        // Handling of the ycd file type belongs to the host, so a client must leave it
        // unregistered.
        EXPECT_FALSE(m_fileTypes->Has(L"ycd"));
    }
    // One file for each place the host clears: offered descriptors, downloaded packages, extracted
    // installers and the staged install tree.
    const std::vector<std::string> leftOvers = {UpdatesDir() + "/u.ycd", DataDir() + "/packages/p.zip",
                                                InstallersDir() + "/i.bin", Dir() + "/install/system/x.so"};
    for (const std::string& file : leftOvers)
        Touch(file);
    {
        // The client has to run before the host does: once a host has started, the files are gone
        // and nothing would be left for the client to spare.
        YDKPtr<CountingManager> client = NewManager(false, false);
        for (const std::string& file : leftOvers)
            EXPECT_TRUE(fs::exists(file)) << file;
    }
    // The second argument is false, so clearing up and registering the file type and the task
    // depend on being the host, not on administrator rights.
    YDKPtr<CountingManager> host = NewManager(true, false);
    for (const std::string& file : leftOvers)
        EXPECT_FALSE(fs::exists(file)) << file;
    // The staged tree goes together with its root folder, while the installed descriptors below
    // must survive the clearing.
    EXPECT_FALSE(fs::exists(Dir() + "/install"));
    EXPECT_TRUE(fs::exists(InstalledDir() + "/Old.ycd"));
    EXPECT_TRUE(m_fileTypes->Has(L"ycd"));
    EXPECT_EQ(L"Update Check", m_tasks->Name(YCM_TASK_UPDATE_CHECK));
}

TEST_F(ComponentManagerTest, RestartedIsReadAndClearedAtStartAndStoredOnTheLastRelease)
{
    // Opens the key afresh at each call, so it reports what is in the registry and not what a
    // manager holds in memory. A missing key and a missing value both give "none"; a stored bool
    // gives "0" or "1".
    auto stored = [] {
        YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, L"YCM\\Component Manager", false);
        bool value = false;
        return !key.IsNull() && key.GetBool(L"Restarted", &value) ? std::to_string(value) : std::string("none");
    };
    EXPECT_EQ("none", stored());
    YDKPtr<CountingManager> host = NewManager(true, true);
    EXPECT_FALSE(host->WasRestarted());
    host->SetRestarted();
    // Drops the only reference, which ends the manager; the value is looked up after that because
    // the last release writes it.
    host.Release();
    EXPECT_EQ("1", stored());
    // A client neither reads nor stores it.
    NewManager(false, false);
    EXPECT_EQ("1", stored());
    // Construction copies the stored 1 into the manager and at once writes 0, so WasRestarted
    // stays true for this run while the registry no longer says so.
    host = NewManager(true, true);
    EXPECT_TRUE(host->WasRestarted());
    EXPECT_EQ("0", stored());
    // This run read a 1 but did not call SetRestarted, so its release must store 0: what was read
    // at the start is not written back.
    host.Release();
    EXPECT_EQ("0", stored());
}

// An offer that raises just the second version number over the installed one becomes an update
// (2); one that raises the first number, or has no installed namesake, is new (4); an older one is
// dropped. Here B 1,0 to 1,5 gives 2, A 1,0 to 2,0 gives 4, N gives 4, and C 1,0 against 2,0 gives
// no entry.
TEST_F(ComponentManagerTest, TheListHoldsOneInstalledAndTheNewestOfferedComponentPerName)
{
    Installed("A", "1,0");
    Installed("B", "1,0");
    Installed("C", "2,0");
    YDKPtr<CountingManager> host = NewManager(true, true);
    // Offers are written after the host is built; written earlier, they would be deleted by its
    // start.
    Offered("a2.ycd", "A", "2,0");
    Offered("b.ycd", "B", "1,5");
    Offered("c.ycd", "C", "1,0");
    Offered("n.ycd", "N", "1,0");
    ASSERT_TRUE(host->CreateComponents(Wide(UpdatesDir()), YCM_STATUS_NEW));
    EXPECT_EQ((std::vector<std::string>{"A 1,0,0 (1)", "B 1,0,0 (1)", "C 2,0,0 (1)"}),
              Sorted(Listed(host, YCM_STATUS_INSTALLED)));
    // C 1 is older than the installed C 2; A 2 changes the first number.
    EXPECT_EQ((std::vector<std::string>{"A 2,0,0 (4)", "B 1,5,0 (2)", "N 1,0,0 (4)"}),
              Sorted(Listed(host, YCM_STATUS_OFFERED)));
    EXPECT_EQ(std::vector<std::string>{"B 1,5,0 (2)"}, Listed(host, YCM_STATUS_UPDATE));
    EXPECT_TRUE(Listed(host, 0).empty());

    // A second check offering A 3 leaves the installed A and the offered A 3.
    fs::remove(UpdatesDir() + "/a2.ycd");
    // The files of B, C and N stay in the folder, so the next call reads them a second time and
    // must not list B 1,5 or N 1,0 twice.
    Offered("a3.ycd", "A", "3,0");
    ASSERT_TRUE(host->CreateComponents(Wide(UpdatesDir()), YCM_STATUS_NEW));
    EXPECT_EQ((std::vector<std::string>{"A 1,0,0 (1)", "A 3,0,0 (4)", "B 1,0,0 (1)", "B 1,5,0 (2)", "C 2,0,0 (1)",
                                        "N 1,0,0 (4)"}),
              Sorted(Listed(host, 7)));
}

// A newer offer takes the slot of the older offer, but an installed entry is kept and the offer
// goes to the end. From A1, B1, Z1 the calls give A2 in place of A1, then B2 at the end; the equal
// Z1 and the older A 1,5 are turned down, leaving A2, B1, Z1, B2.
TEST_F(ComponentManagerTest, AddComponentReplacesAnOlderOfferedOneAndAppendsAfterAnInstalledOne)
{
    YDKPtr<CountingManager> host = NewManager(true, true);
    // The status is handed to the parser by the caller, so a component can count as installed
    // without lying in the installed folder.
    auto component = [&](const std::string& name, const std::string& version, uint32_t status) {
        const std::string path = Dir() + "/" + name + version + ".ycd";
        WriteDescriptor(path, Descriptor(name, version));
        YDKPtr<YCMComponentImpl> parsed;
        parsed.Attach(ParseYCDFile(Wide(path).c_str(), nullptr, status));
        return parsed;
    };
    YCMComponentVector list = {component("A", "1", YCM_STATUS_NEW), component("B", "1", YCM_STATUS_INSTALLED),
                               component("Z", "1", YCM_STATUS_NEW)};
    EXPECT_TRUE(host->AddComponent(component("A", "2", YCM_STATUS_NEW), list));
    EXPECT_TRUE(host->AddComponent(component("B", "2", YCM_STATUS_UPDATE), list));
    EXPECT_FALSE(host->AddComponent(component("Z", "1", YCM_STATUS_NEW), list));
    // Must come after A 2 was added: 1,5 is refused against that entry, though it would have
    // beaten the original A 1.
    EXPECT_FALSE(host->AddComponent(component("A", "1,5", YCM_STATUS_NEW), list));
    YCMComponentVector empty;
    EXPECT_TRUE(host->AddComponent(component("E", "1", YCM_STATUS_NEW), empty));
    std::vector<std::wstring> order;
    for (const YDKPtr<YCMComponentImpl>& entry : list)
        order.push_back(entry->Name() + std::to_wstring(entry->Version().major));
    EXPECT_EQ((std::vector<std::wstring>{L"A2", L"B1", L"Z1", L"B2"}), order);
    EXPECT_EQ(1u, empty.size());
}

// With 1,4 installed, the same or an older version needs nothing (0), 1,5 differs in the second
// number (1), and 2,0 differs in the first (2). A name that is not installed also gives 2.
TEST_F(ComponentManagerTest, InstallNeedComparesWithTheInstalledVersion)
{
    Installed("A", "1,4");
    YDKPtr<CountingManager> host = NewManager(true, true);
    struct Case
    {
        std::string name;
        std::string version;
        uint32_t need;
    };
    for (const Case& c : {Case{"A", "1,4", 0}, Case{"A", "1,2", 0}, Case{"A", "1,5", 1}, Case{"A", "2,0", 2},
                          Case{"Other", "1,0", 2}})
    {
        const std::string path = Dir() + "/need.ycd";
        WriteDescriptor(path, Descriptor(c.name, c.version));
        YDKPtr<YCMComponentImpl> component;
        component.Attach(ParseYCDFile(Wide(path).c_str(), nullptr, YCM_STATUS_NEW));
        EXPECT_EQ(c.need, host->GetInstallNeed(component)) << c.name << " " << c.version;
    }
}

TEST_F(ComponentManagerTest, OpeningAnInstalledVersionPostsStatusZeroAndQueuesNothing)
{
    Installed("A", "1,4");
    YDKPtr<CountingManager> host = NewManager(true, true);
    YDKPtr<YOSEventSource> source;
    host->GetEventSource(&source);
    // The recorder is connected before the file is opened, since an event posted earlier would not
    // reach it.
    EventRecorder events(source);
    const std::string opened = SourceDir("stick") + "/A.ycd";
    WriteDescriptor(opened, Descriptor("A", "1,4"));
    EXPECT_FALSE(m_fileTypes->OpenFile(Wide(opened).c_str()));
    ASSERT_TRUE(events.WaitForCount(1));
    // An event constant holds the group above its low byte and the code in it, so shifting by 8
    // leaves the group. For example 0x102 is group 1, code 2.
    EXPECT_EQ(YCM_EVENT_STATUS >> 8, events.Events()[0].group);
    EXPECT_EQ(YCM_STATUS_ALREADY_INSTALLED, events.Events()[0].value);
    // The worker starts with the first queued item, so a missing thread shows that nothing was
    // queued.
    EXPECT_FALSE(ThreadRuns(L"Component Manager"));

    // A newer version next to it is installed through the queue.
    const std::string newer = SourceDir("stick2") + "/A.ycd";
    // A second folder is used because both files are called A.ycd; 1,6 against the installed 1,4
    // is what makes OpenFile return true here.
    WriteDescriptor(newer, Descriptor("A", "1,6"));
    EXPECT_TRUE(m_fileTypes->OpenFile(Wide(newer).c_str()));
    ASSERT_TRUE(host->WaitForJobs(1));
    EXPECT_EQ(std::vector<std::wstring>{L"install A"}, host->Order());
    // Ends the worker that the install started before the host goes out of scope.
    host->OnServiceStop();
}

TEST_F(ComponentManagerTest, AnUnresolvableOfferedDescriptorIsSkippedAndTheNextIsStillRead)
{
    YDKPtr<CountingManager> host = NewManager(true, true);
    Offered("a.ycd", "A", "1");
    Offered("broken.ycd", "Broken", "1", "<DEPENDENCY><SOFTPKG NAME=\"Nowhere\" VERSION=\"1\"/></DEPENDENCY>");
    Offered("z.ycd", "Z", "1");
    // Despite its file name, this descriptor depends on Z and not on Broken. Z is itself just an
    // offer, so dependencies must resolve among the offers, whichever file is read first.
    Offered("needs_broken.ycd", "User", "1", "<DEPENDENCY><SOFTPKG NAME=\"Z\" VERSION=\"1\"/></DEPENDENCY>");
    // A descriptor that is skipped does not make the whole call fail.
    EXPECT_TRUE(host->CreateComponents(Wide(UpdatesDir()), YCM_STATUS_NEW));
    EXPECT_EQ((std::vector<std::string>{"A 1,0,0 (4)", "User 1,0,0 (4)", "Z 1,0,0 (4)"}),
              Sorted(Listed(host, YCM_STATUS_OFFERED)));
    EXPECT_EQ(1u, m_log.Count(L"Unresolved dependencies of " + Wide(UpdatesDir() + "/broken.ycd")));
}

TEST_F(ComponentManagerTest, InstallingIsRefusedToClientsAndToUsersWhoAreNotAdministrators)
{
    Installed("A", "1");
    YDKPtr<YOSList> list;
    YDKCreateList(&list);
    for (bool host : {false, true})
    {
        YDKPtr<CountingManager> manager = NewManager(host, false);
        YDKPtr<YOSEventSource> source;
        manager->GetEventSource(&source);
        EventRecorder events(source);
        YDKPtr<YOSList> installed;
        // A real list with A in it is used, so the refusal comes from the manager's role and not
        // from an empty argument.
        manager->GetComponents(YCM_STATUS_INSTALLED, &installed);
        EXPECT_FALSE(manager->InstallComponents(installed));
        // A host without administrator rights answers even a null component with the administrator
        // status, so the rights are checked before the argument.
        EXPECT_FALSE(manager->InstallComponent(nullptr));
        // Cancelling asks for the host role alone: it succeeds without administrator rights, but
        // not on a client.
        EXPECT_EQ(host ? 1 : 0, manager->CancelOperation());
        if (host)
        {
            ASSERT_TRUE(events.WaitForCount(2));
            for (const cmtest::SeenEvent& seen : events.Events())
                EXPECT_EQ(YCM_STATUS_NOT_ADMINISTRATOR, seen.value);
        }
        else
        {
            // The client posts nothing: a later host event arrives alone.
            manager->PostStatus(YCM_STATUS_NO_SITE);
            // An event that does not come cannot be waited for, so a marker is posted instead. Had
            // a refusal posted something, it would stand ahead of the marker and the count would
            // exceed 1.
            ASSERT_TRUE(events.WaitForCount(1));
            EXPECT_EQ(1u, events.Events().size());
            EXPECT_EQ(YCM_STATUS_NO_SITE, events.Events()[0].value);
        }
        EXPECT_TRUE(manager->Order().empty());
    }
}

TEST_F(ComponentManagerTest, ThePeriodicCheckSurvivesARestartAndOtherKindsAreReset)
{
    struct Case
    {
        uint32_t kind;
        uint32_t afterRestart;
    };
    // Kind 4 is the one that outlives the restart. Kinds 3 and 5 hold for the current run and read
    // 0 in the next, while kind 1 already reads 0 straight after it is set.
    for (const Case& c : {Case{4, 4}, Case{5, 0}, Case{3, 0}, Case{1, 0}})
    {
        YDKPtr<CountingManager> host = NewManager(true, true);
        host->OnServiceStart();
        EXPECT_TRUE(host->SetUpdateCheckInterval(c.kind));
        EXPECT_EQ(c.kind > 1 ? c.kind : 0u, host->GetUpdateCheckInterval()) << c.kind;
        host->OnServiceStop();
        // The first host must be gone before the second is built; what the second reports then
        // comes from storage.
        host.Release();
        YDKPtr<CountingManager> restarted = NewManager(true, true);
        restarted->OnServiceStart();
        EXPECT_EQ(c.afterRestart, restarted->GetUpdateCheckInterval()) << c.kind;
        // Puts the stored interval back to 0, so the next case does not start with the kind 4 of
        // the first.
        restarted->SetUpdateCheckInterval(0);
        restarted->OnServiceStop();
    }
    YDKPtr<CountingManager> host = NewManager(true, true);
    // An unknown kind is not refused: the call returns true and the interval reads 0.
    EXPECT_TRUE(host->SetUpdateCheckInterval(9));
    EXPECT_EQ(0u, host->GetUpdateCheckInterval());
    EXPECT_EQ(2026, host->GetLastCheckTime().year);
    YDKPtr<CountingManager> client = NewManager(false, false);
    EXPECT_FALSE(client->SetUpdateCheckInterval(4));
    EXPECT_EQ(0u, client->GetUpdateCheckInterval());
    EXPECT_NE(0, client->GetLastCheckTime().year);
}

TEST_F(ComponentManagerTest, UpdatesAvailableIsCreatedFalseAndKeepsWhatIsSet)
{
    YDKPtr<CountingManager> host = NewManager(true, true);
    EXPECT_FALSE(host->GetUpdatesAvailable());
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, L"YCM\\Updates", false);
    // Starts at a value the test does not expect, so the 0 checked below must have come from the
    // registry.
    uint32_t stored = 9;
    ASSERT_TRUE(key.GetUInt(L"UpdatesAvailable", &stored));
    EXPECT_EQ(0u, stored);
    host->SetUpdatesAvailable(true);
    EXPECT_TRUE(NewManager(false, false)->GetUpdatesAvailable());
    // Only the first byte counts.
    key.SetUInt(L"UpdatesAvailable", 0x100);
    // On a little-endian machine 0x100 is stored as the bytes 00 01 00 00; the first is 0, so the
    // answer is false although the number is not zero.
    EXPECT_FALSE(host->GetUpdatesAvailable());
}

TEST_F(ComponentManagerTest, TheUpdateTaskQueuesOneCheckAndOtherTasksNone)
{
    YDKPtr<CountingManager> host = NewManager(true, true);
    host->OnServiceStart();
    YDKPtr<cmtest::FakeTask> task = m_tasks->Task(YCM_TASK_UPDATE_CHECK);
    ASSERT_FALSE(task.IsNull());
    task->Fire(YCM_TASK_UPDATE_CHECK);
    // A task with another identifier reaches the same handler and must add no job.
    task->Fire(IID_YOSInterface);
    ASSERT_TRUE(host->WaitForJobs(1));
    // Stopping before counting ends the worker, so the numbers below can no longer change.
    host->OnServiceStop();
    EXPECT_EQ(1u, host->Checks());
    EXPECT_EQ(1u, host->Order().size());
    EXPECT_LE(1u, task->DisabledCount());
}

TEST_F(ComponentManagerTest, TheWorkerHandlesItemsInOrderAndEndsAtServiceStop)
{
    Installed("A", "1");
    YDKPtr<CountingManager> host = NewManager(true, true);
    host->OnServiceStart();
    // Starting the service does not start the thread; the first queued item does.
    EXPECT_FALSE(ThreadRuns(L"Component Manager"));
    YDKPtr<YOSList> installed;
    host->GetComponents(YCM_STATUS_INSTALLED, &installed);
    host->CheckForUpdates();
    EXPECT_TRUE(host->InstallComponents(installed));
    host->CheckForUpdates();
    // Checked without waiting, which works because the worker stays alive with an empty queue
    // until the service stops.
    EXPECT_TRUE(ThreadRuns(L"Component Manager"));
    ASSERT_TRUE(host->WaitForJobs(3));
    EXPECT_EQ((std::vector<std::wstring>{L"check", L"install A", L"check"}), host->Order());
    // Cancelling succeeds even though the three jobs are done, and the cancelled state remains
    // readable afterwards.
    EXPECT_TRUE(host->CancelOperation());
    EXPECT_TRUE(host->IsCancelled());
    host->OnServiceStop();
    // Holds directly after the call, so OnServiceStop must wait for the thread to end and not
    // merely ask it to.
    EXPECT_FALSE(ThreadRuns(L"Component Manager"));
}

TEST_F(ComponentManagerTest, EventsCarryTheirRecordSizesAndIds)
{
    YDKPtr<CountingManager> host = NewManager(true, true);
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(host->GetEventSource(&source));
    EventRecorder events(source);
    // The six posts are checked by position below, so their order matters: indexes 0 and 2 are
    // plain records, 1 and 3 carry a value, 4 and 5 carry progress.
    host->PostEvent(YCM_EVENT_CHECK_STARTED);
    host->PostStatus(YCM_STATUS_NO_SITE);
    host->PostEvent(YCM_EVENT_INSTALLING);
    host->PostValue(YCM_EVENT_CHECK_FINISHED, 1);
    host->PostProgress(8192, nullptr);
    host->OnCopyProgress(16384);
    ASSERT_TRUE(events.WaitForCount(6));
    const std::vector<cmtest::SeenEvent> seen = events.Events();
    EXPECT_EQ(sizeof(YCM_EVENT_RECORD), seen[0].size);
    EXPECT_EQ(0u, seen[0].group);
    EXPECT_EQ(0u, seen[0].code);
    EXPECT_EQ(sizeof(YCM_EVENT_VALUE_RECORD), seen[1].size);
    EXPECT_EQ(2u, seen[1].group);
    EXPECT_EQ(YCM_STATUS_NO_SITE, seen[1].value);
    EXPECT_EQ(1u, seen[2].group);
    EXPECT_EQ(3u, seen[2].code);
    EXPECT_EQ(0u, seen[3].group);
    EXPECT_EQ(1u, seen[3].code);
    EXPECT_EQ(1u, seen[3].value);
    // PostProgress and OnCopyProgress must yield the same kind of event, 0x102 (group 1, code 2)
    // with a null component; they differ in the byte count alone.
    for (size_t i : {size_t(4), size_t(5)})
    {
        EXPECT_EQ(sizeof(YCM_EVENT_PROGRESS_RECORD), seen[i].size);
        EXPECT_EQ(0x102u, seen[i].group << 8 | seen[i].code);
        EXPECT_EQ(i == 4 ? 8192u : 16384u, seen[i].value);
        EXPECT_EQ(nullptr, seen[i].component);
    }
    for (const cmtest::SeenEvent& event : seen)
        EXPECT_TRUE(event.fromManager);
    // Registering the same type again must return the number the manager already uses, otherwise
    // listeners would compare against a different one.
    EXPECT_EQ(g_oEventFactory->RegisterEventType(&YCM_EVENT_TYPE_COMPONENT_MANAGER), host->EventType());
    // The records a 32-bit build puts on the wire are 16, 20 and 28 bytes.
    EXPECT_EQ(sizeof(void*) == 4 ? 28u : 48u, sizeof(YCM_EVENT_PROGRESS_RECORD));
    yoreltest::ExpectInterfaceContract(static_cast<YCMComponentManager*>(host.Get()), {IID_YCMComponentManager});
}

TEST_F(ComponentManagerTest, AClientsCheckRunsExactlyOnceInTheHost)
{
    YDKPtr<CountingManager> host = NewManager(true, true);
    YDKPtr<CountingManager> client = NewManager(false, false);
    YDKPtr<YCMMessageManager> owner;
    // The flag marks the side that carries out requests. The client's check goes to its own side,
    // across to this one, and from there into the host's queue.
    owner.Attach(new YCMMessageManager(true, host, host->EventType()));
    YDKPtr<YCMMessageManager> side;
    side.Attach(new YCMMessageManager(false, client, client->EventType()));
    host->SetMessageManager(owner);
    client->SetMessageManager(side);

    client->CheckForUpdates();
    ASSERT_TRUE(host->WaitForJobs(1));
    // Records shorter than a word, unknown kinds and requests reaching a
    // client side run nothing.
    const uint8_t shortRecord[2] = {1, 0};
    const uint8_t unknown[4] = {2, 0, 0, 0};
    // The first four bytes form the kind: 1 asks for a check and 2 is unknown. The short record
    // begins with 1 as well, so it is its length that rules it out.
    const uint8_t check[4] = {1, 0, 0, 0};
    YDKPtr<YOSEvent> made;
    EXPECT_FALSE(owner->OnRequest(shortRecord, 2, &made));
    EXPECT_FALSE(owner->OnRequest(unknown, 4, &made));
    EXPECT_FALSE(owner->OnRequest(nullptr, 4, &made));
    EXPECT_FALSE(side->OnRequest(check, 4, &made));
    EXPECT_TRUE(made.IsNull());
    // One more check through the host's own side marks the end of the queue.
    EXPECT_FALSE(owner->OnRequest(check, 4, &made));
    ASSERT_TRUE(host->WaitForJobs(2));
    // One check came from the client and one from the marker. A bad record that had been accepted
    // would have queued its check ahead of the marker and raised the count.
    EXPECT_EQ(2u, host->Checks());
    EXPECT_EQ(0u, client->Checks());
    EXPECT_TRUE(client->Order().empty());
    host->OnServiceStop();
    // Each manager and its message manager were handed to one another, so the tie is undone
    // explicitly, after the worker has stopped.
    host->SetMessageManager(nullptr);
    client->SetMessageManager(nullptr);
}
} // namespace
