// The message manager in one process (the bus host's side): recent files
// and their registry value, the stored settings, device claims and the
// order of document managers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "CanvasViewTestSupport.h"
#include "YDKRegistryKey.h"
#include "YOMMessageData.h"
#include "YOMSharedList.h"

namespace
{
using canvastest::CanvasCore;
using canvastest::EventLog;
using canvastest::FakeDocumentManager;

// Tests read and write the registry through this folder directly, beside the manager, to check
// what it stored or to prepare what it will find.
YDKRegistryKey Folder()
{
    return YDKRegistryKey(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Diviveve");
}

std::vector<uint8_t> Stored(const wchar_t* name)
{
    // A missing value and an empty one both come back as no bytes, so callers cannot tell them
    // apart.
    YDKPtr<YOSData> data;
    if (!Folder().GetData(name, &data) || data.IsNull())
        return {};
    return std::vector<uint8_t>(data->GetData(), data->GetData() + data->GetSize());
}

// Has to run before StartMessages when the manager is meant to find the value, because stored
// settings are read at the start.
void Store(const wchar_t* name, const std::vector<uint8_t>& bytes)
{
    YDKPtr<YOSData> data;
    g_oObjectFactory->CreateData(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, &data);
    Folder().SetData(name, data);
}

class MessageManager : public ::testing::Test
{
protected:
    // Starts the owner's side and watches its event source. Drain reads through m_source, so a
    // test that starts the manager itself must set that field before it drains.
    YOMMessageManager* Start()
    {
        YOMMessageManager* messages = m_core.StartMessages();
        m_source = m_core.MessageSource();
        m_log.Watch(m_source);
        return messages;
    }
    // Hands over the events seen since the last call, one text for each, and so also serves to
    // discard events before the step under test.
    std::vector<std::string> Drain() { return m_log.Drain(m_source); }

    CanvasCore m_core;
    YDKPtr<YOSEventSource> m_source;
    EventLog m_log;
};

TEST_F(MessageManager, RecentFilesKeepFourMostRecentFirstWithoutDuplicates)
{
    YOMMessageManager* messages = Start();
    for (const wchar_t* path : {L"/d/one.ink", L"/d/two.ink", L"/d/three.ink", L"/d/four.ink"})
        messages->AddRecentFile(path);
    // Four additions post four events of the same form.
    EXPECT_EQ(Drain(), std::vector<std::string>(4, "4/3/0"));

    messages->AddRecentFile(L"/d/four.ink");
    messages->RemoveRecentFile(L"/d/absent.ink");
    messages->RemoveRecentFile(L"/D/ONE.INK");
    EXPECT_TRUE(Drain().empty()) << "already first, and not listed (letter case counts)";

    // A path already listed moves to the front instead of appearing twice: four, three, two, one
    // becomes two, four, three, one.
    messages->AddRecentFile(L"/d/two.ink");
    EXPECT_EQ(messages->GetRecentFiles(),
              (std::vector<std::wstring>{L"/d/two.ink", L"/d/four.ink", L"/d/three.ink", L"/d/one.ink"}));
    // The fifth path pushes out the last one, one.ink.
    messages->AddRecentFile(L"/d/five.ink");
    EXPECT_EQ(messages->GetRecentFiles(),
              (std::vector<std::wstring>{L"/d/five.ink", L"/d/two.ink", L"/d/four.ink", L"/d/three.ink"}));
    EXPECT_EQ(Drain(), std::vector<std::string>(2, "4/3/0"));

    // UTF-32, tab-joined, NUL-ended: 4 bytes for each character and each
    // separator or terminator.
    std::wstring joined = L"/d/five.ink\t/d/two.ink\t/d/four.ink\t/d/three.ink";
    // The range ends one past the last character, so the terminator is part of the expected value.
    std::vector<uint8_t> expected(reinterpret_cast<const uint8_t*>(joined.c_str()),
                                  reinterpret_cast<const uint8_t*>(joined.c_str() + joined.size() + 1));
    EXPECT_EQ(Stored(L"Recent File List"), expected);
    // 44 characters, three tabs and one terminator make 48 units, or 192 bytes.
    EXPECT_EQ(expected.size(), 4u * (11 + 10 + 11 + 12 + 4));

    // A path with a tab would come back as two: it is not added.
    messages->AddRecentFile(L"/d/a\tb.ink");
    EXPECT_EQ(messages->GetRecentFiles().size(), 4u);
    EXPECT_EQ(messages->GetRecentFiles().front(), L"/d/five.ink");

    for (const std::wstring& path : messages->GetRecentFiles())
        messages->RemoveRecentFile(path.c_str());
    EXPECT_TRUE(messages->GetRecentFiles().empty());
    EXPECT_TRUE(Stored(L"Recent File List").empty()) << "removed when the list is empty";

    // A new manager reads the list back.
    messages->AddRecentFile(L"/d/x.ink");
    messages->AddRecentFile(L"/d/y.ink");
    // The first manager must be gone before the next start, so that the list can only come from
    // the registry.
    m_core.StopMessages();
    EXPECT_EQ(m_core.StartMessages()->GetRecentFiles(), (std::vector<std::wstring>{L"/d/y.ink", L"/d/x.ink"}));
}

TEST_F(MessageManager, StoredSettingsAreReadAndBadOnesReplaced)
{
    // Flags alone: bits 0-8 are taken; the trashcan (bit 9) stays on.
    Store(L"Settings", {0x05, 0x00, 0x00, 0x00});
    Start();
    YOMSettingsManager* settings = m_core.Settings();
    // 0x05 sets bits 0 and 2, audio feedback and connect on new, and clears the others up to bit
    // 8. The trashcan and the fullscreen border lie above that range and keep their defaults.
    EXPECT_TRUE(settings->GetAudioFeedback());
    EXPECT_FALSE(settings->GetAntialiasing());
    EXPECT_TRUE(settings->GetConnectOnNew());
    EXPECT_FALSE(settings->GetAutoRecovery());
    EXPECT_FALSE(settings->GetClearLocalStorage());
    EXPECT_TRUE(settings->GetTrashcan());
    EXPECT_TRUE(settings->GetFullscreenBorder());
    // The owner rewrote it in the current format: flags, then the mask.
    const uint32_t flags = 0x1 | 0x4 | 0x200 | 0x800 | 0x10000;
    std::vector<uint8_t> rewritten(8);
    std::memcpy(rewritten.data(), &flags, 4);
    // The mask names the bits that carry a meaning: 0 to 9, 11 and 16.
    const uint32_t mask = 0x10BFF;
    std::memcpy(rewritten.data() + 4, &mask, 4);
    EXPECT_EQ(Stored(L"Settings"), rewritten);
    m_core.StopMessages();

    // Values of the wrong size: the default for that value, rewritten.
    struct Case
    {
        const wchar_t* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {{L"Settings", {1, 2, 3}},
                          {L"Settings", std::vector<uint8_t>(12, 0)},
                          {L"Grid Spacing", {9, 0}},
                          {L"Snap To Grid", {0, 0, 0, 0}},
                          {L"Display Grid", {1, 1}}};
    for (const Case& test : cases)
    {
        // Sets each checked setting to the opposite of its default, or to 9 for the spacing, so a
        // default seen after the start must have been put there by it. The bad value is stored
        // last, so that it is what the start finds.
        m_core.Settings()->SetSettings(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        m_core.Settings()->SetGridSettings(0, 0, 1, 9, nullptr);
        Store(test.name, test.bytes);
        m_core.StartMessages();
        const std::wstring name = test.name;
        if (name == L"Settings")
        {
            EXPECT_TRUE(settings->GetAntialiasing() && settings->GetTrashcan()) << test.bytes.size();
            EXPECT_EQ(Stored(L"Settings").size(), 8u);
        }
        else if (name == L"Grid Spacing")
        {
            EXPECT_EQ(settings->GetGridSpacing(), 5);
            EXPECT_EQ(Stored(L"Grid Spacing").size(), 4u);
        }
        else
        {
            // Snap to grid is on by default and the grid display is off, the reverse of the 0 and
            // 1 set above. The expression turns both cases into an expected 1.
            EXPECT_EQ(name == L"Snap To Grid" ? settings->GetSnapToGrid() : !settings->GetDisplayGrid(), 1);
            EXPECT_EQ(Stored(test.name).size(), 1u);
        }
        m_core.StopMessages();
    }
}

TEST_F(MessageManager, AClaimedDeviceIsHeldUntilItsHolderReleasesIt)
{
    YOMMessageManager* messages = Start();
    YDKPtr<YOSEventSource> devices = m_core.DeviceSource();
    m_log.Watch(devices);
    FakeDocumentManager first;
    FakeDocumentManager second;
    const YOM_DEVICE_INFO board = {2, 7, 0};
    // With true as the second argument the question is whether anyone holds the device, and the id
    // is 0. With false it is whether this very manager does.
    EXPECT_FALSE(messages->IsDeviceAssigned(0, true, board));

    messages->SetDeviceOwner(first.GetManagerId(), board, true);
    EXPECT_TRUE(messages->IsDeviceAssigned(0, true, board));
    EXPECT_TRUE(messages->IsDeviceAssigned(first.GetManagerId(), false, board));
    EXPECT_FALSE(messages->IsDeviceAssigned(second.GetManagerId(), false, board));
    // One claim posts two events, one for the message source and one for the device source.
    EXPECT_EQ(Drain(), (std::vector<std::string>{"4/3/1", "6/0/1"}));

    messages->SetDeviceOwner(first.GetManagerId(), board, true);
    messages->SetDeviceOwner(second.GetManagerId(), board, false);
    EXPECT_TRUE(Drain().empty()) << "a claim by the holder and a release by another";

    // A claim by another manager takes the device over at once, with no release by the first. Only
    // a release depends on being the holder.
    messages->SetDeviceOwner(second.GetManagerId(), board, true);
    EXPECT_TRUE(messages->IsDeviceAssigned(second.GetManagerId(), false, board));
    messages->SetDeviceOwner(second.GetManagerId(), board, false);
    EXPECT_FALSE(messages->IsDeviceAssigned(0, true, board));
    // Two pairs of events: one for the takeover and one for the release.
    EXPECT_EQ(Drain(), (std::vector<std::string>{"4/3/1", "6/0/1", "4/3/1", "6/0/1"}));
}

TEST_F(MessageManager, ACommandGoesToTheNewestManagerThatDoesNotPassItOn)
{
    YOMMessageManager* messages = Start();
    FakeDocumentManager a1;
    FakeDocumentManager b1;
    FakeDocumentManager a2({YOM_COMMAND_SAVE});
    EXPECT_TRUE(messages->AcceptsCommand(&a1, YOM_COMMAND_SAVE)) << "nobody listed";
    // Activation puts a manager at the front, so the order becomes a2, b1, a1.
    for (FakeDocumentManager* manager : {&a1, &b1, &a2})
        messages->SetCurrentManager(manager);
    EXPECT_TRUE(messages->IsCurrentManager(&a2));
    // The search starts at the newest. a2 passes SAVE on, so b1 takes it and a1 behind it gets
    // nothing. OPEN is not on a2's list and stops there.
    EXPECT_FALSE(messages->AcceptsCommand(&a2, YOM_COMMAND_SAVE));
    EXPECT_TRUE(messages->AcceptsCommand(&b1, YOM_COMMAND_SAVE));
    EXPECT_FALSE(messages->AcceptsCommand(&a1, YOM_COMMAND_SAVE));
    EXPECT_TRUE(messages->AcceptsCommand(&a2, YOM_COMMAND_OPEN));
    EXPECT_FALSE(messages->AcceptsCommand(&b1, YOM_COMMAND_OPEN));

    messages->RemoveManager(&b1);
    messages->RemoveManager(&a1);
    EXPECT_FALSE(messages->AcceptsCommand(&a2, YOM_COMMAND_SAVE)) << "only managers that pass it on";

    // The 33rd activation drops the oldest.
    std::vector<std::unique_ptr<FakeDocumentManager>> many;
    // a2 is still listed, so these 32 activations bring the total to 33, one more than the list
    // keeps.
    for (int i = 0; i < 32; ++i)
    {
        // The vector holds pointers, so a manager stays at the same address while the vector grows
        // and the manager is in use by the list.
        many.emplace_back(new FakeDocumentManager());
        messages->SetCurrentManager(many.back().get());
    }
    const std::vector<YOM_MANAGER_ENTRY> listed = messages->GetManagers();
    ASSERT_EQ(listed.size(), 32u);
    EXPECT_EQ(listed.front().manager.managerId, many.back()->GetManagerId());
    EXPECT_EQ(listed.back().manager.managerId, many.front()->GetManagerId()) << "a2 went";
}

TEST_F(MessageManager, AManagerOfAnotherProcessKeepsItsPlaceWhileThatProcessLives)
{
    YOMMessageManager* messages = Start();
    // A process nobody listed, alive; and one that has ended.
    const pid_t alive = ::fork();
    if (alive == 0)
    {
        ::pause();
        ::_exit(0);
    }
    // This child exits at once and is reaped by waitpid. Without that it would remain as a zombie
    // whose process id still exists. _exit keeps a child from running the test program's own exit
    // handlers.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);

    FakeDocumentManager mine;
    messages->SetCurrentManager(&mine);
    std::vector<YOM_MANAGER_ENTRY> managers = messages->GetManagers();
    // Builds the list another process would send after activating its own manager: that one first,
    // ours behind it. Its empty pass-on list means it takes every command.
    managers.insert(managers.begin(), YOM_MANAGER_ENTRY{{static_cast<uint32_t>(alive), 1}, {}});
    std::vector<uint8_t> bytes = YOMEncodeManagers(managers);
    messages->ApplyData(YOM_DATA_MANAGERS, bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_FALSE(messages->IsCurrentManager(&mine)) << "the running process is in front";
    EXPECT_FALSE(messages->AcceptsCommand(&mine, YOM_COMMAND_SAVE));

    // Only the process id changes, so the entry's removal can be due to nothing but the ended
    // process.
    managers[0].manager.processId = static_cast<uint32_t>(ended);
    bytes = YOMEncodeManagers(managers);
    messages->ApplyData(YOM_DATA_MANAGERS, bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_TRUE(messages->IsCurrentManager(&mine)) << "the ended process lost its place";
    EXPECT_EQ(messages->GetManagers().size(), 1u);

    ::kill(alive, SIGKILL);
    ::waitpid(alive, nullptr, 0);
}

TEST_F(MessageManager, AReceivedValueEqualToTheHeldOneChangesNothing)
{
    YOMMessageManager* messages = Start();
    YDKPtr<YOSEventSource> settings = m_core.SettingsSource();
    m_log.Watch(settings);
    // Encoded from the values held now, in the same order as kinds below, because the loop pairs
    // the two by index.
    std::vector<std::vector<uint8_t>> received = {
        YOMEncodeOptionFlags(YOMEncodeOptions(m_core.Settings()->Options())),
        YOMEncodeGrid(m_core.Settings()->Grid()), YOMEncodeDevices({}), YOMEncodeManagers({})};
    const int32_t kinds[] = {YOM_DATA_OPTIONS, YOM_DATA_GRID, YOM_DATA_DEVICES, YOM_DATA_MANAGERS};
    for (size_t i = 0; i < received.size(); ++i)
        messages->ApplyData(kinds[i], received[i].data(), static_cast<uint32_t>(received[i].size()));
    // Recent files are announced without bytes. The list was empty and still is, so this posts
    // nothing either.
    messages->ApplyData(YOM_DATA_RECENT_FILES, nullptr, 0);
    EXPECT_TRUE(Drain().empty());

    // A changed one posts as a local change would.
    YOM_OPTIONS options;
    options.trashcan = false;
    received[0] = YOMEncodeOptionFlags(YOMEncodeOptions(options));
    messages->ApplyData(YOM_DATA_OPTIONS, received[0].data(), 4);
    std::vector<std::string> seen = Drain();
    // The two events belong to different sources, so they are sorted and their order is not part
    // of the expectation.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"4/3/2", "5/0/0"}));
    EXPECT_FALSE(m_core.Settings()->GetTrashcan());
}

TEST_F(MessageManager, AClientDropsTheOwnersEchoOfAListItHasSentANewerOneAfter)
{
    // With true the manager starts as a client, which sends its lists to an owner and hears them
    // come back.
    YOMMessageManager* messages = m_core.StartMessages(true);
    FakeDocumentManager first;
    FakeDocumentManager second;
    messages->SetCurrentManager(&first);
    // Taken while only the first manager is listed, to be delivered later as an echo that is out
    // of date.
    const std::vector<uint8_t> echoFirst = YOMEncodeManagers(messages->GetManagers());
    messages->SetCurrentManager(&second);
    const std::vector<YOM_MANAGER_ENTRY> latest = messages->GetManagers();
    ASSERT_EQ(latest.size(), 2u);

    // The echo of the first list arrives after the second was sent.
    messages->ApplyData(YOM_DATA_MANAGERS, echoFirst.data(), static_cast<uint32_t>(echoFirst.size()));
    EXPECT_TRUE(messages->IsCurrentManager(&second));
    EXPECT_EQ(messages->GetManagers().size(), 2u);
    const std::vector<uint8_t> echoLatest = YOMEncodeManagers(latest);
    // The echo of the newest list leaves nothing in flight, which decides how the next list is
    // treated.
    messages->ApplyData(YOM_DATA_MANAGERS, echoLatest.data(), static_cast<uint32_t>(echoLatest.size()));
    EXPECT_TRUE(messages->IsCurrentManager(&second));

    // Another process's list is taken, even one equal to an echo already heard.
    messages->ApplyData(YOM_DATA_MANAGERS, echoFirst.data(), static_cast<uint32_t>(echoFirst.size()));
    EXPECT_TRUE(messages->IsCurrentManager(&first));
    EXPECT_EQ(messages->GetManagers().size(), 1u);
    m_core.StopMessages();
}

// Reduces a list to its ids in order, newest first, so that one comparison checks both members and
// order.
std::vector<uint32_t> ManagerIds(const std::vector<YOM_MANAGER_ENTRY>& managers)
{
    std::vector<uint32_t> ids;
    for (const YOM_MANAGER_ENTRY& entry : managers)
        ids.push_back(entry.manager.managerId);
    return ids;
}

void Receive(YOMMessageManager* messages, int32_t kind, const std::vector<uint8_t>& bytes)
{
    messages->ApplyData(kind, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The owner sends the state it gives a program that joins, made before it
// took this client's latest lists: the client's changes stay, and the echoes
// that follow change nothing.
TEST_F(MessageManager, AClientKeepsItsChangesUnderAListTheOwnerMadeBeforeTakingThem)
{
    YOMMessageManager* messages = m_core.StartMessages(true);
    // A manager of another process that runs.
    constexpr uint32_t kOther = 0x7F000077;
    // The parent process is running and is not this one, so its entry is not removed as that of an
    // ended process.
    const YOM_MANAGER_ENTRY other = {{static_cast<uint32_t>(::getppid()), kOther}, {}};
    FakeDocumentManager first;
    FakeDocumentManager second;
    FakeDocumentManager third;
    std::vector<std::vector<uint8_t>> sent;
    for (FakeDocumentManager* manager : {&first, &second})
    {
        messages->SetCurrentManager(manager);
        // Encoded at once, since these are the bytes the owner would echo for this step: first
        // alone, then second and first.
        sent.push_back(YOMEncodeManagers(messages->GetManagers()));
    }
    // The owner's list knows neither of our managers. Both activations are replayed on top of it
    // in their order, which gives second, first, other.
    Receive(messages, YOM_DATA_MANAGERS, YOMEncodeManagers({other}));
    EXPECT_EQ(ManagerIds(messages->GetManagers()),
              (std::vector<uint32_t>{second.GetManagerId(), first.GetManagerId(), kOther}));
    EXPECT_TRUE(messages->IsCurrentManager(&second));

    messages->SetCurrentManager(&third);
    sent.push_back(YOMEncodeManagers(messages->GetManagers()));
    const std::vector<uint32_t> all = {third.GetManagerId(), second.GetManagerId(), first.GetManagerId(), kOther};
    EXPECT_EQ(ManagerIds(messages->GetManagers()), all);
    // The first two echoes lack the other process's manager, and the first also lacks second and
    // third. Taking any of them literally would shorten the list, so the four ids must survive
    // each one.
    for (const std::vector<uint8_t>& echo : sent)
    {
        Receive(messages, YOM_DATA_MANAGERS, echo);
        EXPECT_EQ(ManagerIds(messages->GetManagers()), all) << "after an echo";
    }

    // The same for the device table: a claim stays under the owner's older
    // table, and a release under the echo of the claim.
    const YOM_DEVICE_INFO board = {2, 7, 0};
    const YOM_DEVICE_INFO pen = {2, 8, 0};
    messages->SetDeviceOwner(first.GetManagerId(), board, true);
    const std::vector<uint8_t> claimed = YOMEncodeDevices(messages->GetDevices());
    messages->SetDeviceOwner(first.GetManagerId(), pen, true);
    // This empty table is older than both claims, so both are applied to it again.
    Receive(messages, YOM_DATA_DEVICES, YOMEncodeDevices({}));
    EXPECT_TRUE(messages->IsDeviceAssigned(first.GetManagerId(), false, board));
    EXPECT_TRUE(messages->IsDeviceAssigned(first.GetManagerId(), false, pen));
    messages->SetDeviceOwner(first.GetManagerId(), board, false);
    // The echo shows the board as claimed, but the claim of the pen and the release of the board
    // came later and are replayed: the board ends free and the pen held.
    Receive(messages, YOM_DATA_DEVICES, claimed);
    EXPECT_FALSE(messages->IsDeviceAssigned(0, true, board));
    EXPECT_TRUE(messages->IsDeviceAssigned(first.GetManagerId(), false, pen));
    m_core.StopMessages();
}

// A client that changed its options and grid (before its first
// synchronisation on a loaded machine, say) keeps them under the owner's
// older values, and takes another process's once its own have come back.
TEST_F(MessageManager, AClientKeepsTheSettingsItSentUnderTheOwnersOlderOnes)
{
    YOMMessageManager* messages = m_core.StartMessages(true);
    YOMSettingsManagerImpl* settings = m_core.Settings();
    // Encoded before the changes below, these stand for what the owner still holds.
    const std::vector<uint8_t> oldOptions = YOMEncodeOptionFlags(YOMEncodeOptions(settings->Options()));
    const std::vector<uint8_t> oldGrid = YOMEncodeGrid(settings->Grid());
    YOM_OPTIONS options = settings->Options();
    options.trashcan = !options.trashcan;
    settings->SetOptions(options, nullptr);
    YOM_GRID_SETTINGS grid = settings->Grid();
    // Picks a spacing that differs from the current one whatever that is, so that SetGrid makes a
    // real change.
    grid.spacing = grid.spacing == 12 ? 13 : 12;
    settings->SetGrid(grid, nullptr);
    const std::vector<uint8_t> mine = YOMEncodeOptionFlags(YOMEncodeOptions(options));
    const std::vector<uint8_t> myGrid = YOMEncodeGrid(grid);
    m_log.Watch(m_core.SettingsSource());
    m_log.Watch(m_core.MessageSource());
    // Set by hand because this test does not call Start. The Drain that follows discards events of
    // the client's own changes, so only received values can post from here on.
    m_source = m_core.MessageSource();
    Drain();

    Receive(messages, YOM_DATA_OPTIONS, oldOptions);
    Receive(messages, YOM_DATA_GRID, oldGrid);
    EXPECT_EQ(YOMEncodeOptionFlags(YOMEncodeOptions(settings->Options())), mine);
    EXPECT_EQ(YOMEncodeGrid(settings->Grid()), myGrid);
    // The client's own values coming back end the wait for them. Until then, differing values from
    // the owner are not taken.
    Receive(messages, YOM_DATA_OPTIONS, mine);
    Receive(messages, YOM_DATA_GRID, myGrid);
    EXPECT_TRUE(Drain().empty()) << "nothing changed";

    // The same old bytes as before, now accepted because nothing of ours is in flight, and posted
    // like a local change.
    Receive(messages, YOM_DATA_OPTIONS, oldOptions);
    EXPECT_EQ(YOMEncodeOptionFlags(YOMEncodeOptions(settings->Options())), oldOptions) << "another process's";
    std::vector<std::string> seen = Drain();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"4/3/2", "5/0/0"}));
    m_core.StopMessages();
}

// One byte for each number, so distinct lists have distinct bytes only while the numbers stay
// within 0 to 255, as they do below.
std::vector<uint8_t> EncodeInts(const std::vector<int>& list)
{
    std::vector<uint8_t> bytes;
    for (int value : list)
        bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

// The shared list of a client alone, with a list of numbers: which lists
// the owner sends and what the client holds and sends again.
TEST(SharedList, AClientsChangesAreReplayedUntilTheOwnerHasTakenThem)
{
    using List = std::vector<int>;
    // Makes a change as a function that holds its value by copy, because the shared list may run
    // it again on another list after this call has returned.
    auto front = [](int value) { return [value](List* list) { list->insert(list->begin(), value); }; };
    // Passes a list together with its own encoding. A result of true means that the client must
    // send its list again.
    auto receive = [](YOMSharedList<int>* shared, const List& list) {
        return shared->Receive(list, EncodeInts(list));
    };

    YOMSharedList<int> client(true, EncodeInts);
    client.Apply(front(1));
    client.Apply(front(2));
    EXPECT_FALSE(receive(&client, {9})) << "the owner's older list: our changes still come back";
    // Neither [1] nor [2, 1] has come back, so both changes are replayed on the owner's 9: first
    // 1, then 2, in front of it.
    EXPECT_EQ(client.Get(), (List{2, 1, 9}));
    EXPECT_FALSE(receive(&client, {1}));
    EXPECT_EQ(client.Get(), (List{2, 1, 9}));
    // The owner took our second list whole, without the 9 it had before.
    EXPECT_TRUE(receive(&client, {2, 1})) << "to be sent again";
    EXPECT_EQ(client.Get(), (List{2, 1, 9}));
    // A change that does nothing sends the list as it stands. Its echo then matches what is held,
    // and nothing is left to resend.
    client.Apply([](List*) {});
    EXPECT_FALSE(receive(&client, {2, 1, 9}));
    EXPECT_FALSE(client.Resynced());

    // Another process's list with nothing of ours in flight is taken, even
    // one equal to a list we sent before.
    EXPECT_FALSE(receive(&client, {1}));
    EXPECT_EQ(client.Get(), (List{1}));

    // Lost with the owner: after the resynchronisation the list goes again,
    // and the one sent again clears what never came back.
    client.Apply(front(3));
    EXPECT_FALSE(receive(&client, {5}));
    EXPECT_EQ(client.Get(), (List{3, 5}));
    // The 3 was replayed on the owner's 5 but its own echo never arrived, so the resynchronisation
    // reports that the list has to go again.
    EXPECT_TRUE(client.Resynced());
    client.Apply([](List*) {});
    // The echo of the list sent again also settles the older change, whose own echo of [3, 1] will
    // not come.
    EXPECT_FALSE(receive(&client, {3, 5}));
    EXPECT_FALSE(client.Resynced());
    EXPECT_FALSE(receive(&client, {6}));
    EXPECT_EQ(client.Get(), (List{6})) << "the 3 is not replayed any more";

    // The owner's side takes what comes and keeps nothing in flight.
    YOMSharedList<int> owner(false, EncodeInts);
    owner.Apply(front(1));
    // The 1 put in front before is not replayed: the owner's list becomes exactly what it
    // received.
    EXPECT_FALSE(receive(&owner, {4}));
    EXPECT_EQ(owner.Get(), (List{4}));
}
} // namespace
