// The vote devices of one process that hosts the bus: the manager's lookups
// and numbering, the master's start, feedback and response rules with fake
// transports, Attach beside a slow transport, and the removal race.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TestInstallation.h"
#include "VoteDeviceTestSupport.h"
#include "VoteFakeTransport.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YOSRegistry.h"
#include "YOSSystem.h"
#include "YVDConvert.h"
#include "YVDDeviceModel.h"
#include "YVDEventPosters.h"
#include "YVDPollModule.h"
#include "YVDValues.h"
#include "YorelTestSupport.h"

namespace
{
using votetest::DevicesOf;
using votetest::FakeTransport;
using votetest::SourceOf;

// One vote event reduced to plain values, so that a test can check it after the event itself is
// gone.
struct Seen
{
    // Compared by address and never dereferenced, so it holds no reference. A test keeps the
    // sources it asks about alive, or a reused address could match the wrong one.
    YOSEventSource* source;
    uint32_t group;
    uint32_t code;
    // -1 when the event carries no response, as with started and stopped.
    int32_t unit;
};

// Keeps the vote events it hears in arrival order. Events can arrive while the test thread is
// reading, so both sides go through m_lock, and tests poll Count with WaitFor instead of expecting
// an event right after the call that causes it.
class VoteRecorder final : public votetest::HostedListener
{
public:
    // StopAll has to run here and not be left to the base destructor: by then m_seen and m_lock
    // are destroyed and OnEvent no longer resolves to this class.
    ~VoteRecorder() override { StopAll(); }
    using HostedListener::Listen;
    // The using-declaration above is needed because this overload would otherwise hide the base's
    // Listen, which it calls with the device's source.
    void Listen(YVDDevice* device) { Listen(votetest::SourceOf(device)); }
    void OnEvent(YOSEvent* event) override
    {
        // Events of other types are dropped before the lock is taken, so the counts cover vote
        // events alone.
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) != g_nYVDEventType)
            return;
        const YOS_EVENT_RECORD* record = event->GetData();
        YVDResponse* response = YVDEventResponse(record);
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen.push_back({static_cast<YOSEventSource*>(YOSEventSender(record)), YOSEventGroup(id), YOSEventCode(id),
                          response != nullptr ? response->GetUnit() : -1});
    }
    // Counts exact matches of source, group and code. In these tests group 2 is the vote, with
    // code 0 for started, 1 for stopped and 2 for a response; group 0 is the device list, with 0
    // for a device made and 1 for one removed.
    size_t Count(YOSEventSource* source, uint32_t group, uint32_t code)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        size_t n = 0;
        for (const Seen& seen : m_seen)
            n += seen.source == source && seen.group == group && seen.code == code ? 1 : 0;
        return n;
    }
    // Returns a copy, so the caller can walk it without holding the lock while events still
    // arrive.
    std::vector<Seen> All()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_seen;
    }

private:
    std::mutex m_lock;
    std::vector<Seen> m_seen;
};

// The vote device system of the process that hosts the bus.
class VoteDeviceTest : public ::testing::Test
{
protected:
    // The order matters: the core services are bound before the module is built on the same root,
    // the module is initialized before the services start, and the manager is started last.
    void SetUp() override
    {
        m_installation = std::make_unique<yoreltest::TestInstallation>();
        m_core = std::make_unique<yoreltest::TestCore>("en_US.UTF-8", 1);
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
        // The fixture keeps the reference from new itself and gives it back with Release in
        // TearDown.
        m_module = new YVDPollModule(m_core->Root());
        ASSERT_TRUE(m_module->Initialize());
        m_core->Core()->StartServices();
        g_pYVDDeviceManager->Start();
        m_manager = g_pYVDDeviceManager;
    }
    // Undoes SetUp from the end: services stop before the module shuts down, the fixture's own
    // reference goes before the core unloads its modules, and the installation outlives the core
    // that was created inside it.
    void TearDown() override
    {
        m_core->Core()->StopServices();
        m_module->Shutdown();
        m_module->Release();
        m_core->Core()->UnloadAllModules();
        YDKReleaseCoreServices();
        m_core.reset();
        m_installation.reset();
    }

    // Uses EXPECT because a fatal assertion cannot leave a function that returns a value; a failed
    // create therefore yields an empty pointer. The caller's pointer keeps the device alive, so
    // tests hold on to it for as long as they need the device.
    YDKPtr<YVDDevice> Make(uint32_t deviceId, uint32_t units = 32, uint32_t caps = 0)
    {
        const YVD_DEVICE_CAPS record = {caps, 5, units};
        YDKPtr<YVDDevice> device;
        EXPECT_TRUE(m_manager->CreateDevice(L"Receiver", 7, deviceId, &record, &device));
        return device;
    }
    // Relies on the manager listing the master first, and on at least one device being held: the
    // master goes with the last device, and front() of an empty list is undefined.
    YDKPtr<YVDDevice> Master() { return DevicesOf(m_manager).front(); }
    // One question with just its type set is enough to be started and to be written as bytes.
    YDKPtr<YVDAssessment> Assessment()
    {
        YDKPtr<YVDAssessment> assessment;
        YVDNewAssessment(&assessment);
        YDKPtr<YVDQuestion> question;
        YVDNewQuestion(&question);
        question->SetType(YVD_QUESTION_CHOICE_1);
        assessment->AddQuestion(question);
        return assessment;
    }

    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    std::unique_ptr<yoreltest::TestCore> m_core;
    YVDPollModule* m_module = nullptr;
    YVDDeviceManagerImpl* m_manager = nullptr;
};

TEST_F(VoteDeviceTest, OneDevicePerIdNextIdsFromTheRegistryAndTheMasterFirst)
{
    FakeTransport transport;
    YDKPtr<YVDDevice> first = Make(0x20);
    YDKPtr<YVDDevice> again = Make(0x20);
    // Compares addresses: a second create with an id in use hands back the existing device instead
    // of an equal copy.
    EXPECT_EQ(first.Get(), again.Get());

    // Device ids of -1 come from "NextID", which grows.
    YDKPtr<YVDDevice> fresh = Make(0xFFFFFFFFu);
    // The first id given out is 0, and the registry then holds the following one, 1. The next
    // create takes that 1 and leaves 2.
    EXPECT_EQ(fresh->GetDeviceID(), 0u);
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"YVD\\VoteDevice", false);
    uint32_t next = 0;
    ASSERT_TRUE(key.GetUInt(L"NextID", &next));
    EXPECT_EQ(next, 1u);
    YDKPtr<YVDDevice> second = Make(0xFFFFFFFFu);
    EXPECT_EQ(second->GetDeviceID(), 1u);
    ASSERT_TRUE(key.GetUInt(L"NextID", &next));
    EXPECT_EQ(next, 2u);

    const std::vector<YDKPtr<YVDDevice>> devices = DevicesOf(m_manager);
    // Four entries: the master, 0x20 and the two numbered 0 and 1. The repeated create of 0x20
    // added none.
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0]->GetProductID(), 0xFFFFFFFFu);
    EXPECT_EQ(devices[0]->GetUID(), -1);
    EXPECT_EQ(devices[1].Get(), first.Get());
    YDKPtr<YOSString> name;
    ASSERT_TRUE(devices[0]->GetName(&name));
    EXPECT_STREQ(name->GetBuffer(), L"YVDMasterDevice");
    // Three devices of 32 units each. None has been attached yet, so the master's total includes
    // detached devices.
    EXPECT_EQ(devices[0]->GetUnits(), 96u);

    // The record: the owner's values, stored when it attaches.
    ASSERT_TRUE(first->Attach(&transport, nullptr));
    YDKRegistryKey record(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"YVD\\VoteDevice\\Simple\\0x00000020",
                          false);
    uint32_t units = 0;
    ASSERT_TRUE(record.GetUInt(L"UnitS", &units));
    EXPECT_EQ(units, 32u);
}

TEST_F(VoteDeviceTest, TheModuleNamesItselfAndMalformedMessagesChangeNothing)
{
    YDKPtr<YOSString> text;
    ASSERT_TRUE(m_module->GetName(&text));
    EXPECT_STREQ(text->GetBuffer(), L"Vote Device System");
    ASSERT_TRUE(m_module->GetDescription(&text));
    EXPECT_STREQ(text->GetBuffer(), L"This module contains the vote device system.");
    YDKPtr<YVDDeviceFactory> factory = m_core->Get<YVDDeviceFactory>();
    ASSERT_FALSE(factory.IsNull());
    EXPECT_FALSE(m_core->Get<YVDDeviceManager>().IsNull());

    FakeTransport transport;
    YDKPtr<YVDDevice> device;
    const YVD_DEVICE_CAPS caps = {0, 5, 32};
    ASSERT_TRUE(factory->CreateDevice(L"Receiver", 7, 9, &caps, &device));
    ASSERT_TRUE(device->Attach(&transport, nullptr));
    // A known value, so that a bad message which overwrote it would show in the check further
    // down.
    ASSERT_TRUE(device->SetStudentID(4));
    auto* owner = static_cast<YVDDeviceImpl*>(device.Get());
    // Read as a 32-bit word the first four bytes give 0xFFFFFFFF, while a length of 3 is too short
    // for even one word.
    const uint8_t junk[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // A truncated assessment, a count of 0xFFFFFFFF, a student id of the
    // wrong size, an event form of nothing known: dropped.
    owner->ApplyData(1, junk, 3);
    owner->ApplyData(1, junk, sizeof(junk));
    owner->ApplyData(3, junk, sizeof(junk));
    owner->ApplyData(5, junk, 3);
    YDKPtr<YOSEvent> event;
    EXPECT_FALSE(owner->DeserializeEvent(junk, sizeof(junk), &event));
    EXPECT_TRUE(event.IsNull());
    // Neither a start nor any feedback may have reached the transport, so a bad message is not
    // carried out in part.
    EXPECT_EQ(transport.starts.load(), 0);
    EXPECT_TRUE(transport.Sent().empty());
    EXPECT_EQ(device->GetStudentID(), 4);
    // The device list is the host's to send, never to take.
    m_manager->ApplyData(0, junk, sizeof(junk));
    // Still the master and the one device made above.
    EXPECT_EQ(DevicesOf(m_manager).size(), 2u);
    // A well-formed request from a proxy starts the transport.
    YDKPtr<YVDAssessment> assessment = Assessment();
    std::string bytes;
    // The same writer and selector 1 as a real request, so the junk sent earlier under that
    // selector was refused for its content.
    ASSERT_TRUE(YVDWriteAssessmentObject(assessment, &bytes));
    owner->ApplyData(1, reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    EXPECT_EQ(transport.starts.load(), 1);
    // Stopping succeeds because a start that arrives as bytes leaves the device running just as a
    // local call does.
    EXPECT_TRUE(device->StopAssessment());
}

TEST_F(VoteDeviceTest, HandsetRangesFollowTheRegistryOrderAndOnlyAttachedReceiversTakeOne)
{
    // B's record comes first in the registry.
    {
        // The keys are created in the order B, A, and the inner scope closes them before any
        // device is made.
        YDKRegistryKey b(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"YVD\\VoteDevice\\Simple\\0x0000000B", true);
        YDKRegistryKey a(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"YVD\\VoteDevice\\Simple\\0x0000000A", true);
        ASSERT_TRUE(b.SetString(L"Name", L"B"));
        ASSERT_TRUE(a.SetString(L"Name", L"A"));
    }
    // Transports outlive their devices, as real ones detach first.
    FakeTransport ta, tb, tc;
    // Made in the order A, C, B and attached A before B, so neither order could produce the bases
    // expected below.
    YDKPtr<YVDDevice> a = Make(0x0A);
    YDKPtr<YVDDevice> c = Make(0x0C);
    YDKPtr<YVDDevice> b = Make(0x0B);
    ASSERT_TRUE(a->Attach(&ta, nullptr));
    ASSERT_TRUE(b->Attach(&tb, nullptr));
    EXPECT_EQ(tb.unitBase.load(), 0);
    // A attached while B was still detached and so began at 0. B's attach puts B's 32 units first
    // and moves A to 32, which its transport is told.
    EXPECT_EQ(ta.unitBase.load(), 32);
    // The name stored earlier wins over the one given.
    YDKPtr<YOSString> name;
    ASSERT_TRUE(b->GetName(&name));
    EXPECT_STREQ(name->GetBuffer(), L"B");

    // A detached receiver takes no range: C follows B directly.
    ASSERT_TRUE(a->Detach());
    ASSERT_TRUE(c->Attach(&tc, nullptr));
    // B keeps 0 to 31, so C begins at 32, the base A had before it detached.
    EXPECT_EQ(tc.unitBase.load(), 32);
    // Detaching also clears the device's own base, so no stale 32 remains.
    EXPECT_EQ(static_cast<YVDDeviceImpl*>(a.Get())->GetUnitBase(), 0);
}

TEST_F(VoteDeviceTest, TheMasterStartsAllReportsOnceSplitsFeedbackAndRenumbersResponses)
{
    FakeTransport t1, t2, t3;
    YDKPtr<YVDDevice> first = Make(1);
    YDKPtr<YVDDevice> second = Make(2);
    YDKPtr<YVDDevice> third = Make(3);
    // These two accept the start, so nothing is reported for them until the test posts it. That
    // keeps the master waiting.
    t1.refuseStart = false;
    t2.refuseStart = false;
    // The third refuses: its device reports started at once.
    for (auto& [device, transport] : {std::pair{first.Get(), &t1}, {second.Get(), &t2}, {third.Get(), &t3}})
        ASSERT_TRUE(device->Attach(transport, nullptr));
    EXPECT_EQ(t2.unitBase.load(), 32);
    YDKPtr<YVDDevice> master = Master();
    // Declared after the devices, so it is destroyed first and stops listening while they still
    // exist.
    VoteRecorder seen;
    seen.Listen(master);
    for (YVDDevice* device : {first.Get(), second.Get(), third.Get()})
        seen.Listen(device);
    YDKPtr<YOSEventSource> masterSource = SourceOf(master);

    YDKPtr<YVDAssessment> assessment = Assessment();
    ASSERT_TRUE(master->StartAssessment(assessment));
    // The refusing third transport is asked as well; its refusal does not end the round or fail
    // the master's start.
    EXPECT_EQ(t1.starts.load() + t2.starts.load() + t3.starts.load(), 3);
    // The first device is already running through the master, so a direct start on it is turned
    // down.
    EXPECT_FALSE(first->StartAssessment(assessment)) << "one assessment at a time";
    ASSERT_TRUE(yoreltest::WaitFor([&] { return seen.Count(SourceOf(third), 2, 0) == 1; }));
    // The transports open voting; the first twice (its hook swallows it).
    for (YVDDevice* device : {first.Get(), first.Get(), second.Get()})
        YVDPostStateEvent(SourceOf(device), g_nYVDEventType, 2, 0, device);
    // The third has reported by itself and the first and second through the posts above, so the
    // last of the three releases the master's single started.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return seen.Count(masterSource, 2, 0) == 1; }));
    EXPECT_EQ(seen.Count(SourceOf(first), 2, 0), 1u);

    // Unit 40 is the second receiver's unit 8.
    YDKPtr<YVDFeedback> entry;
    YVDNewFeedback(&entry);
    entry->SetUnit(40);
    entry->SetKind(YVD_FEEDBACK_VALUE);
    YDKPtr<YOSList> feedback;
    g_oObjectFactory->CreateList(&feedback);
    feedback->AddTail(entry);
    ASSERT_TRUE(master->SendFeedback(feedback, 1));
    // Unit 40 lies outside the first receiver's 0 to 31. The second covers 32 to 63 and gets 40 -
    // 32 = 8.
    EXPECT_TRUE(t1.Sent().empty());
    ASSERT_EQ(t2.Sent().size(), 1u);
    EXPECT_EQ(t2.Sent()[0].unit, 8);

    // The second receiver's unit 3 reaches the master's listeners as 35.
    YDKPtr<YVDResponse> response;
    YVDNewResponse(&response);
    response->SetUnit(3);
    response->SetResponse(YVD_RESPONSE_KEY_1);
    // Detach hands the reference over to the call, so response must not be used afterwards.
    YVDPostResponseEvent(SourceOf(second), g_nYVDEventType, second, response.Detach());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return seen.Count(masterSource, 2, 2) == 1; }));
    for (const Seen& event : seen.All())
    {
        if (event.source == masterSource.Get() && event.code == 2)
        {
            // The base of the second receiver plus its own unit: 32 + 3. The device's own
            // listeners are recorded too, hence the filter on the master's source.
            EXPECT_EQ(event.unit, 35);
        }
    }

    // Stopping: each device reports itself (the transports refuse), the
    // master once after the last.
    ASSERT_TRUE(master->StopAssessment());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return seen.Count(masterSource, 2, 1) == 1; }));
    EXPECT_EQ(t1.stops.load() + t2.stops.load() + t3.stops.load(), 3);
    // WaitFor can prove that an event came but not that a second one stays away, so the test gives
    // a duplicate 50 ms to arrive before counting again.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(seen.Count(masterSource, 2, 1), 1u);
    EXPECT_EQ(seen.Count(masterSource, 2, 0), 1u);
    // A stopped before any started is swallowed by the device's hook.
    YVDPostStateEvent(SourceOf(first), g_nYVDEventType, 2, 1, first);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The one counted here is from the real stop; the posted one added nothing.
    EXPECT_EQ(seen.Count(SourceOf(first), 2, 1), 1u);
}

TEST_F(VoteDeviceTest, StudentDevicesGetOnlyTheirEntries)
{
    FakeTransport tr, ts;
    YDKPtr<YVDDevice> receiver = Make(1);
    // This device is addressed by student id and not by a range of units.
    YDKPtr<YVDDevice> student = Make(2, 1, YVD_CAPS_STUDENT_DEVICE);
    ASSERT_TRUE(receiver->Attach(&tr, nullptr));
    ASSERT_TRUE(student->Attach(&ts, nullptr));
    ASSERT_TRUE(student->SetStudentID(12));
    YDKPtr<YOSList> feedback;
    g_oObjectFactory->CreateList(&feedback);
    for (int32_t id : {11, 12, 13})
    {
        YDKPtr<YVDFeedback> entry;
        YVDNewFeedback(&entry);
        entry->SetStudentID(id);
        // Units 11 to 13 fall in the receiver's range 0 to 31, so it gets all three entries, while
        // the student device gets the one whose student id is 12.
        entry->SetUnit(id);
        feedback->AddTail(entry);
    }
    ASSERT_TRUE(Master()->SendFeedback(feedback, 1));
    ASSERT_EQ(ts.Sent().size(), 1u);
    EXPECT_EQ(ts.Sent()[0].studentId, 12);
    EXPECT_EQ(tr.Sent().size(), 3u);
}

TEST_F(VoteDeviceTest, AttachLeavesTheDeviceAnsweringWhileTheTransportResets)
{
    FakeTransport slow, other;
    YDKPtr<YVDDevice> device = Make(5);
    // Holds Attach inside the transport's reset long enough for the checks below to run meanwhile.
    slow.resetDelayMs = 3000;
    std::atomic<bool> attached{false};
    std::thread attach([&] { attached = device->Attach(&slow, nullptr) != 0; });
    // Without this wait GetName might run before Attach had reached the reset, and the timing
    // would prove nothing.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return slow.resets.load() == 1; }));
    const auto before = std::chrono::steady_clock::now();
    YDKPtr<YOSString> name;
    EXPECT_TRUE(device->GetName(&name));
    // If Attach held the device's lock across the reset, GetName would block for nearly 3000 ms;
    // the 10 ms limit tells the two apart clearly.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(10));
    EXPECT_FALSE(device->Attach(&other, nullptr)) << "a second Attach while the first runs";
    attach.join();
    EXPECT_TRUE(attached.load());
    EXPECT_TRUE(device->IsAttached());
    // The refused Attach returned before touching its transport.
    EXPECT_EQ(other.resets.load(), 0);
}

TEST_F(VoteDeviceTest, CreatingAndReleasingFromManyThreadsRemovesEachDeviceOnce)
{
    VoteRecorder seen;
    YDKPtr<YOSEventSource> managerSource;
    ASSERT_TRUE(m_manager->GetEventSource(&managerSource));
    seen.Listen(managerSource);
    // The counter belongs to the process and may already be above zero, so the test works with the
    // difference.
    const uint64_t removalsBefore = YVDRemovalsPosted();
    // 12500 rounds in each of 8 threads, 100000 creates in all.
    constexpr int kRounds = 100000 / 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
            {
                // Student devices: no numbering, so the rounds race only
                // over lookups, holders and removals.
                YDKPtr<YVDDevice> device;
                const YVD_DEVICE_CAPS caps = {YVD_CAPS_STUDENT_DEVICE, 5, 1};
                // Eight threads over 16 ids meet on the same id again and again. The pointer is
                // dropped at the end of each round, so one thread can release the last hold on a
                // device just as another looks it up.
                EXPECT_TRUE(m_manager->CreateDevice(nullptr, 7, uint32_t((round + t) % 16), &caps, &device));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Removal may finish after the threads have ended, so joining them is not enough.
    ASSERT_TRUE(yoreltest::WaitFor([] { return YVDLiveDevices() == 0; }, std::chrono::milliseconds(60000)));
    const uint64_t removals = YVDRemovalsPosted() - removalsBefore;
    // The number is not fixed: threads that overlap on an id share one device, which is then
    // removed once. The events are waited for separately because they can lag behind the counter.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return seen.Count(managerSource, 0, 1) == removals; },
                                   std::chrono::milliseconds(60000)));
    EXPECT_EQ(seen.Count(managerSource, 0, 0), removals) << "one removal per device made";
    EXPECT_EQ(DevicesOf(m_manager).size(), 0u) << "the master goes with the last device";
}
} // namespace
