// Vote receivers behind a hub. The vote bridge against a scripted protocol
// and the vote device system built in: voter data posts one response event
// per entry in order, an empty feedback list sends nothing, a failed
// connection ends the bridge. And end to end: the hub device system, the
// device source, the hub protocol, the vote protocol and the vote device
// system in one process, with a simulated receiver and three handsets behind
// the virtual hub; the master runs a vote on them.
#include <sys/stat.h>

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "HubModelTestSupport.h"
#include "PluggedHubSupport.h"
#include "PackageFixtures.h"
#include "YBSByteSourceModule.h"
#include "YBSFakeConnection.h"
#include "YBSHubProtocolModule.h"
#include "YBSSimVote.h"
#include "YBSSocketConnection.h"
#include "YBSVirtualHub.h"
#include "YBSVoteDeviceImpl.h"
#include "YBSVoteProtocolModule.h"
#include "YDKCounted.h"
#include "YOSModuleDeviceImpl.h"
#include "YVDDeviceModel.h"
#include "YVDEventPosters.h"
#include "YVDValues.h"

using namespace hubtest;

namespace votebridgetest
{
constexpr uint32_t kReceiverProduct = 0x01030010;
constexpr uint32_t kReceiverId = 0xC1;

// What a vote listener heard: group, code, and a response's values.
struct Heard
{
    uint32_t group;
    uint32_t code;
    int32_t unit;
    int32_t questionId;
    int32_t response;
};

class VoteListener final : public YOSEventListenerCallback
{
public:
    VoteListener()
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        g_oEventFactory->CreateEventHost(&m_host);
    }
    // The source is set by Listen, so a listener that was not put to use has nothing to remove.
    ~VoteListener() override
    {
        if (!m_source.IsNull())
            m_host->RemoveSource(m_source, m_listener);
    }
    // Meant for one call per listener: the single stored source is what the destructor takes off
    // the host.
    void Listen(YVDDevice* device)
    {
        device->GetEventSource(&m_source);
        m_host->AddSource(m_source, m_listener);
    }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        // Events of other types and other groups are dropped here, which is what lets a test check
        // the exact number of events heard.
        if (YOSEventTypeNumber(id) != g_nYVDEventType || YOSEventGroup(id) != YVD_GROUP_ASSESSMENT)
            return;
        YVDResponse* response = YVDEventResponse(event->GetData());
        std::lock_guard<std::mutex> guard(m_lock);
        m_heard.push_back({YOSEventGroup(id), YOSEventCode(id), response ? response->GetUnit() : -1,
                           response ? response->GetQuestionID() : -1, response ? response->GetResponse() : -1});
    }
    // Hands out a copy made under the lock, so Count and the tests can walk it while further
    // events arrive.
    std::vector<Heard> Heard_()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_heard;
    }
    size_t Count(uint32_t code)
    {
        size_t n = 0;
        for (const Heard& h : Heard_())
            n += h.code == code ? 1 : 0;
        return n;
    }
    // Counts from the creation of the listener, not from this call: to wait for another event of
    // the same code, ask for a higher count.
    bool Wait(uint32_t code, size_t count)
    {
        return yoreltest::WaitFor([&] { return Count(code) >= count; });
    }

private:
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSEventSource> m_source;
    std::mutex m_lock;
    std::vector<Heard> m_heard;
};

// A vote protocol that hands out scripted events and records commands.
class ScriptedVoteProtocol final : public YDKCounted<YBSVoteProtocol>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSVoteProtocol>(this, id, out);
    }
    YOSBOOL Setup(YBSConnection*, uint32_t*, uint32_t*, YOSList**, YVD_DEVICE_CAPS*) override { return 0; }
    YOSBOOL Close() override
    {
        ++closes;
        return 1;
    }
    uint32_t ReadEvent(YBS_VOTE_EVENT** record) override
    {
        *record = nullptr;
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_script.empty())
            return YBS_VOTE_NONE;
        // The words are copied out before the pop, which destroys the entry in the queue.
        std::vector<uint32_t> words = m_script.front();
        m_script.pop_front();
        // The record is a plain block of 4 bytes per word, so {YBS_VOTE_OPENED, 8} takes 8 bytes.
        // It comes from malloc because FreeEvent gives it back with free. The first word is the
        // code that the call returns.
        auto* copy = static_cast<YBS_VOTE_EVENT*>(std::malloc(words.size() * 4));
        std::memcpy(copy, words.data(), words.size() * 4);
        *record = copy;
        return copy->code;
    }
    void FreeEvent(YBS_VOTE_EVENT* record) override
    {
        // An empty read hands out no record, so this count should match the number of scripted
        // events.
        ++frees;
        std::free(record);
    }
    YOSBOOL ExecuteCommand(const YBS_VOTE_COMMAND* command) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_commands.push_back(command->id);
        return 1;
    }
    void Script(std::vector<uint32_t> words)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_script.push_back(std::move(words));
    }
    std::vector<uint32_t> Commands()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_commands;
    }
    std::atomic<int> closes{0};
    std::atomic<int> frees{0};

private:
    std::mutex m_lock;
    std::deque<std::vector<uint32_t>> m_script;
    std::vector<uint32_t> m_commands;
};

class VoteDevicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The installation and its device packages are written before the core is made, so they
        // are in place when the modules start.
        m_installation = std::make_unique<yoreltest::TestInstallation>();
        const std::string devices = m_installation->Dir() + "/devices";
        ::mkdir(devices.c_str(), 0755);
        ASSERT_TRUE(capturetest::WriteDevicePackages(devices));
        m_core = std::make_unique<yoreltest::TestCore>("en_US.UTF-8", 1);
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
        g_oDebug.Attach(&m_log);
        YOSRoot* root = m_core->Root();
        // The device system facility the protocol modules need.
        m_modules.push_back(new YOSModuleDeviceImpl(root));
        ASSERT_TRUE(m_modules.back()->Initialize()) << LogText();
        // The event type and the global manager pointer are set before the modules below are
        // initialised and before anything is plugged in.
        g_nYHDEventType = g_oEventFactory->RegisterEventType(&YHD_EVENT_TYPE);
        m_hubManager.Attach(new YHDHubManagerImpl());
        ASSERT_TRUE(m_hubManager->IsReady());
        g_pYHDHubManager = m_hubManager.Get();
        YDKPtr<YHDHubFactoryImpl> hubFactory;
        hubFactory.Attach(new YHDHubFactoryImpl());
        ASSERT_TRUE(root->RegisterInterface(IID_YHDHubManager, static_cast<YHDHubManager*>(m_hubManager.Get())));
        ASSERT_TRUE(root->RegisterInterface(IID_YHDHubFactory, static_cast<YHDHubFactory*>(hubFactory.Get())));
        // The vote device system as its module makes it (the hub model holds
        // the kit's one resource archive here).
        g_nYVDEventType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_VOTE);
        m_voteManager.Attach(new YVDDeviceManagerImpl(true));
        ASSERT_TRUE(m_voteManager->IsReady());
        g_pYVDDeviceManager = m_voteManager.Get();
        m_voteFactory.Attach(new YVDDeviceFactoryImpl());
        ASSERT_TRUE(root->RegisterInterface(IID_YVDDeviceManager, static_cast<YVDDeviceManager*>(m_voteManager.Get())));
        ASSERT_TRUE(root->RegisterInterface(IID_YVDDeviceFactory, static_cast<YVDDeviceFactory*>(m_voteFactory.Get())));
        for (YOSModuleImpl* module : std::initializer_list<YOSModuleImpl*>{
                 new YBSByteSourceModule(root), new YBSHubProtocolModule(root), new YBSVoteProtocolModule(root)})
        {
            // Stored before Initialize, so that TearDown shuts down and releases the module even
            // if the assertion on the next line ends SetUp.
            m_modules.push_back(module);
            ASSERT_TRUE(module->Initialize()) << m_modules.size() << "\n" << LogText();
        }
        // A module's initialisation binds the kit again.
        g_oDebug.Attach(&m_log);
        m_source = m_core->Get<YBSDeviceSource>();
        ASSERT_FALSE(m_source.IsNull());
        m_manager = m_core->Get<YHDHubManager>();
        m_core->Core()->StartServices();
        g_pYVDDeviceManager->Start();
        // The byte source's service is started last, when the core's services and the vote manager
        // are running, so its first scan finds the device systems ready.
        ASSERT_TRUE(m_modules[1]->OnServiceStart());
        // Set once everything has started. TearDown also runs after a SetUp that failed part way,
        // and then leaves the stops out.
        m_started = true;
    }
    void TearDown() override
    {
        // The listener goes first, while the device whose events it hears and the event system
        // still exist.
        m_listener.reset();
        // The hub is unplugged while the source still runs, so that its devices can end in the
        // usual way before the services stop.
        m_hub.Unplug();
        if (m_started)
        {
            m_modules[1]->OnServiceStop();
            m_core->Core()->StopServices();
        }
        m_hub.Release();
        m_source.Release();
        // Modules go in the reverse of the order in which they were initialised, so the protocol
        // modules leave before the device module they need.
        for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it)
        {
            (*it)->Shutdown();
            (*it)->Release();
        }
        m_modules.clear();
        // The manager is null if SetUp ended before making it. Otherwise it is stopped before the
        // global pointer and the registrations are taken away.
        if (!m_voteManager.IsNull())
        {
            m_voteManager->Stop();
            g_pYVDDeviceManager = nullptr;
            m_core->Root()->UnregisterInterface(IID_YVDDeviceFactory);
            m_core->Root()->UnregisterInterface(IID_YVDDeviceManager);
            m_voteFactory.Release();
            m_voteManager.Release();
        }
        if (!m_hubManager.IsNull())
        {
            m_hubManager->RemoveAllHubs();
            g_pYHDHubManager = nullptr;
            m_core->Root()->UnregisterInterface(IID_YHDHubFactory);
            m_core->Root()->UnregisterInterface(IID_YHDHubManager);
            m_hubManager.Release();
        }
        m_manager.Release();
        m_core->Core()->UnloadAllModules();
        YDKReleaseCoreServices();
        // The core goes after its modules are unloaded and the services released, and the
        // installation it was made in goes last.
        m_core.reset();
        m_installation.reset();
    }
    std::string LogText()
    {
        std::string text;
        for (const std::wstring& line : m_log.Records())
            text += YDKToUTF8(line.c_str()) + "\n";
        return text;
    }
    // A snapshot of the manager's list at the time of the call, empty if the manager gives none.
    // Waits have to call it again to see a device that comes later.
    std::vector<YDKPtr<YVDDevice>> Devices()
    {
        std::vector<YDKPtr<YVDDevice>> devices;
        YDKPtr<YOSList> list;
        if (!g_pYVDDeviceManager->GetDevices(&list) || list.IsNull())
            return devices;
        YDKPtr<YOSEnumeration> walk;
        list->CreateEnumeration(&walk);
        while (walk->HasMore())
        {
            YOSInterface* item = nullptr;
            walk->GetNext(&item);
            devices.emplace_back(static_cast<YVDDevice*>(item));
        }
        return devices;
    }
    // The master is the first device in the manager's list, so the list must not be empty when
    // this is called.
    YDKPtr<YVDDevice> Master() { return Devices().front(); }
    // Questions get the ids 500, 501 and so on, far from the handsets' own indices, so a test can
    // tell a question id from an index.
    static YDKPtr<YVDAssessment> Assessment(uint32_t questions)
    {
        YDKPtr<YVDAssessment> assessment;
        YVDNewAssessment(&assessment);
        for (uint32_t i = 0; i < questions; ++i)
        {
            YDKPtr<YVDQuestion> question;
            YVDNewQuestion(&question);
            question->SetType(YVD_QUESTION_CHOICE_1);
            question->SetID(500 + i);
            assessment->AddQuestion(question);
        }
        return assessment;
    }
    // Each pair is a unit, in the numbering of the device it will be sent to, and the value for
    // that unit.
    static YDKPtr<YOSList> Feedback(const std::vector<std::pair<int32_t, int32_t>>& unitsAndValues)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (const auto& entry : unitsAndValues)
        {
            YDKPtr<YVDFeedback> feedback;
            YVDNewFeedback(&feedback);
            feedback->SetUnit(entry.first);
            feedback->SetKind(YVD_FEEDBACK_VALUE);
            feedback->SetValue(entry.second);
            list->AddTail(feedback);
        }
        return list;
    }
    // A failed ASSERT leaves only this helper, so the caller wraps it in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    void PlugHub() { ASSERT_TRUE(m_hub.Plug(m_source, m_manager)) << LogText(); }
    // The receiver bound behind the hub and its vote device attached.
    YDKPtr<YVDDevice> PlugReceiver(ybstest::SimVoteReceiver* receiver)
    {
        EXPECT_NE(0, m_hub.Bind(kReceiverProduct, kReceiverId, receiver)) << LogText();
        YDKPtr<YVDDevice> found;
        // A device can be listed before it is attached, so both the id and the attachment are
        // polled for. When the wait runs out the result is null, which the caller has to check.
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            for (const YDKPtr<YVDDevice>& d : Devices())
                if (d->GetDeviceID() == kReceiverId && d->IsAttached())
                    found = d;
            return !found.IsNull();
        })) << LogText();
        return found;
    }

    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    std::unique_ptr<yoreltest::TestCore> m_core;
    yoreltest::RecordingLogger m_log;
    // Plain pointers, each owning the reference from new, until TearDown shuts the module down and
    // releases it.
    std::vector<YOSModuleImpl*> m_modules;
    YDKPtr<YVDDeviceManagerImpl> m_voteManager;
    YDKPtr<YVDDeviceFactoryImpl> m_voteFactory;
    YDKPtr<YHDHubManagerImpl> m_hubManager;
    YDKPtr<YBSDeviceSource> m_source;
    YDKPtr<YHDHubManager> m_manager;
    bool m_started = false;
    PluggedHub m_hub{[](const std::function<bool()>& done) { return yoreltest::WaitFor(done); }};
    std::unique_ptr<VoteListener> m_listener;
};

TEST_F(VoteDevicesTest, TheBridgePostsResponsesInOrderAndEndsWithTheConnection)
{
    const YVD_DEVICE_CAPS caps = {0xB7C67E07u, 5, 32};
    YDKPtr<YVDDevice> device;
    // The device is made directly in the manager, and the bridge gets a scripted protocol, so no
    // hub or receiver takes part. Its id differs from kReceiverId.
    ASSERT_TRUE(g_pYVDDeviceManager->CreateDevice(L"0x000000c2", kReceiverProduct, 0xC2, &caps, &device));
    YDKPtr<ScriptedVoteProtocol> protocol;
    protocol.Attach(new ScriptedVoteProtocol());
    YDKPtr<ybstest::FakeConnection> connection;
    connection.Attach(new ybstest::FakeConnection());
    std::atomic<int> released{0};
    m_listener = std::make_unique<VoteListener>();
    m_listener->Listen(device);
    auto bridge = std::make_unique<YBSVoteDeviceImpl>(connection, protocol, device, nullptr,
                                                      [&](YBSConnection*, YOSInterface*) { ++released; });
    ASSERT_TRUE(bridge->Start());
    // Attached, the receiver is reset, then numbered after the attachment
    // is announced.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return device->IsAttached() != 0 && protocol->Commands().size() >= 2; }));
    EXPECT_EQ((std::vector<uint32_t>{YBS_VOTE_RESET, YBS_VOTE_SET_UNIT_BASE}), protocol->Commands());

    // An empty feedback list answers true and sends nothing.
    YDKPtr<YOSList> empty;
    g_oObjectFactory->CreateList(&empty);
    EXPECT_TRUE(bridge->SendFeedback(empty, 0));
    EXPECT_TRUE(bridge->SendFeedback(nullptr, 0));
    // Still the two commands from the attachment, so neither call above reached the protocol.
    EXPECT_EQ(2u, protocol->Commands().size());

    protocol->Script({YBS_VOTE_OPENED, 8});
    // After the code, the size in bytes and the count 3 come four words per entry, beginning with
    // unit, question id and response bits: 4, 11, 2, then 7, 12, 4, then 9, 13, 0x10000. That
    // makes 3 + 3 * 4 = 15 words, or 60 bytes.
    protocol->Script({YBS_VOTE_VOTER_DATA, YBSVoterDataSize(3), 3, 4, 11, 2, 0, 7, 12, 4, 0, 9, 13, 0x10000, 0});
    // A code the bridge does not know, 0x4242 or 16962 in decimal. It must be logged once and
    // skipped, with the closing event after it still handled.
    protocol->Script({0x4242, 8});
    protocol->Script({YBS_VOTE_CLOSED, 8});
    ASSERT_TRUE(m_listener->Wait(YVD_CODE_STOPPED, 1));
    const std::vector<Heard> heard = m_listener->Heard_();
    // One started, three responses and one stopped; the unknown record adds no event.
    ASSERT_EQ(5u, heard.size());
    EXPECT_EQ(YVD_CODE_STARTED, heard[0].code);
    const int32_t units[] = {4, 7, 9}, ids[] = {11, 12, 13}, bits[] = {2, 4, 0x10000};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(YVD_CODE_RESPONSE, heard[1 + i].code);
        EXPECT_EQ(units[i], heard[1 + i].unit);
        EXPECT_EQ(ids[i], heard[1 + i].questionId);
        EXPECT_EQ(bits[i], heard[1 + i].response);
    }
    EXPECT_EQ(YVD_CODE_STOPPED, heard[4].code);
    EXPECT_EQ(1u, m_log.Count(L"2 Received Invalid Vote Message Type 16962")) << LogText();

    // The connection failed: the bridge detaches and gives it back.
    protocol->Script({YBS_VOTE_FAILED, 12, 0});
    ASSERT_TRUE(yoreltest::WaitFor([&] { return bridge->HasEnded(); }));
    EXPECT_EQ(1, released.load());
    EXPECT_FALSE(device->IsAttached());
    // One free for each of the five scripted records, including the unknown one and the failure
    // that ended the bridge.
    EXPECT_EQ(5, protocol->frees.load());
    bridge.reset();
}

TEST_F(VoteDevicesTest, AVoteWithThreeHandsetsBehindTheHub)
{
    ASSERT_NO_FATAL_FAILURE(PlugHub());
    // The simulated receiver takes the low 24 bits of the product, 0x030010, while the binding to
    // the hub uses the full value.
    ybstest::SimVoteReceiver receiver(kReceiverProduct & 0xFFFFFF, kReceiverId);
    receiver.SetHubChannel(5);
    // Set before the receiver is plugged in, because the reset that picks the channel runs on
    // attachment. With the hub on 5 and this level given for 11, the receiver ends up on 11.
    receiver.SetLevel(11, 3);
    YDKPtr<YVDDevice> device = PlugReceiver(&receiver);
    ASSERT_FALSE(device.IsNull());
    EXPECT_EQ(32u, device->GetUnits());
    EXPECT_EQ(0xB7C67E07u, device->GetCapabilities(0));
    // The reset: closed, feedback cleared, a quiet channel picked.
    EXPECT_EQ(11, receiver.Channel());
    EXPECT_EQ(1u, receiver.CountReceived(3, 0x86));

    // The vote is run on the master and not on the receiver's own device, so the units heard below
    // are in the master's numbering.
    YDKPtr<YVDDevice> master = Master();
    m_listener = std::make_unique<VoteListener>();
    m_listener->Listen(master);
    ASSERT_TRUE(master->StartAssessment(Assessment(3)));
    ASSERT_TRUE(m_listener->Wait(YVD_CODE_STARTED, 1)) << LogText();
    EXPECT_TRUE(receiver.VotingOpen());
    EXPECT_EQ((std::vector<uint8_t>{1, 1, 1}), receiver.KeyMasks());

    // Three handsets answer, one question each.
    m_hub.Virtual().SendPackets(kReceiverId, {ybstest::SimVoteReceiver::VoterData({{0, 0, 1, 0}, {1, 1, 2, 0}}),
                                            ybstest::SimVoteReceiver::VoterData({{2, 2, 3, 0}})});
    // The two packets carry two entries and one, so three responses are due.
    ASSERT_TRUE(m_listener->Wait(YVD_CODE_RESPONSE, 3)) << LogText();
    std::vector<Heard> responses;
    for (const Heard& h : m_listener->Heard_())
        if (h.code == YVD_CODE_RESPONSE)
            responses.push_back(h);
    ASSERT_EQ(3u, responses.size());
    // Where the receiver's units start in the master's numbering is not fixed by the test, so it
    // is taken from the first response; the other handsets follow on from it.
    const int32_t base = responses[0].unit;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(500 + i, responses[i].questionId);
        EXPECT_EQ(base + i, responses[i].unit);
        // The receiver sends an index and an answer number, and the master reports an id and a
        // bit. The entry {2, 2, 3, 0} arrives as unit base + 2, question 502 and response 1 << 2 =
        // 4.
        EXPECT_EQ(1 << i, responses[i].response);
    }

    // Feedback in the master's numbering reaches the three handsets.
    ASSERT_TRUE(master->SendFeedback(Feedback({{base, 10}, {base + 1, 20}, {base + 2, 30}}), 0));
    // Waits for the last of the three handsets, after which the other two are checked without a
    // wait.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return receiver.FeedbackOf(2) == 30; })) << LogText();
    EXPECT_EQ(10, receiver.FeedbackOf(0));
    EXPECT_EQ(20, receiver.FeedbackOf(1));
    // Handset 3 was not in the list, so it must not have received any of the three values.
    EXPECT_EQ(0x7F, receiver.FeedbackOf(3));

    ASSERT_TRUE(master->StopAssessment());
    ASSERT_TRUE(m_listener->Wait(YVD_CODE_STOPPED, 1)) << LogText();
    EXPECT_FALSE(receiver.VotingOpen());

    // Unplugged: the vote device is detached and its connection given back.
    m_hub.Unplug();
    // The test still holds its reference, so the device can be asked about its state after the hub
    // has gone.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return !device->IsAttached(); })) << LogText();
}
} // namespace votebridgetest
