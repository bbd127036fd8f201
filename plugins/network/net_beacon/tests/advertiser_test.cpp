// The advertiser against a Python UDP peer on 127.0.0.1, on a clock the
// test moves by hand: it drives the timer's ticks itself.
#include "BeaconTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "YNSNetworkServicesImpl.h"
#include "YNSServiceImpl.h"
#include "YorelTestSupport.h"

namespace
{
using beacontest::AdvertiserTest;
using beacontest::kDeadline;
using beacontest::EventRecorder;
using beacontest::Loopback;
using beacontest::SeenEvent;

std::string Hex(const std::string& text)
{
    std::string hex;
    char two[3];
    for (unsigned char c : text)
    {
        std::snprintf(two, sizeof(two), "%02x", c);
        hex += two;
    }
    return hex;
}

// The peer's command for one packet to `port`.
std::string Packet(uint32_t port, const std::string& more)
{
    return "packet to=" + std::to_string(port) + " " + more;
}

TEST_F(AdvertiserTest, ARemoteServiceIsAddedOnceRefreshedAndRemovedFiveToSevenAndAHalfSecondsAfterItsLastPacket)
{
    YNSServiceAdvertiserImpl* advertiser = NewAdvertiser(0, m_nPeerPort);
    EventRecorder recorder(advertiser);
    ASSERT_TRUE(advertiser->Start());
    const uint32_t port = advertiser->GetReceivePort();
    ASSERT_NE(0u, port);
    const std::string service = Packet(port, "from=127.0.0.2 id=5 data=0a0b namehex=" + Hex("Mathe 7b"));

    Peer(service);
    ASSERT_TRUE(recorder.WaitFor(YNS_SERVICE_ADDED, 1));
    const SeenEvent added = recorder.Events().front();
    EXPECT_EQ(L"Mathe 7b", added.name);
    EXPECT_EQ(Loopback(2), added.address);
    EXPECT_EQ(5u, added.id);
    EXPECT_EQ((std::vector<uint8_t>{0x0A, 0x0B}), added.data);

    // Repeats every 2500 ms only refresh it. A marker of a new id from the
    // same socket tells that the repeat before it was received.
    for (uint32_t round = 1; round <= 4; ++round)
    {
        m_now += 2500;
        advertiser->Tick();
        Peer(service);
        Peer(Packet(port, "from=127.0.0.2 id=" + std::to_string(100 + round)));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return Has(advertiser, 100 + round, Loopback(2)); }, kDeadline));
        ASSERT_TRUE(Has(advertiser, 5, Loopback(2)));
    }
    const uint32_t lastHeard = m_now;
    m_now = lastHeard + 2500;
    advertiser->Tick();
    m_now = lastHeard + 5000;
    advertiser->Tick();
    EXPECT_TRUE(Has(advertiser, 5, Loopback(2)));
    m_now = lastHeard + 5001;
    advertiser->Tick();
    EXPECT_FALSE(Has(advertiser, 5, Loopback(2)));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return recorder.CodesOf(5, Loopback(2)).size() >= 2; }, kDeadline));
    EXPECT_EQ((std::vector<uint32_t>{YNS_SERVICE_ADDED, YNS_SERVICE_REMOVED}), recorder.CodesOf(5, Loopback(2)));
}

TEST_F(AdvertiserTest, SameTypeAndIdFromTwoAddressesOrTwoIdsFromOneAreEntriesOfTheirOwn)
{
    YNSServiceAdvertiserImpl* advertiser = NewAdvertiser(0, m_nPeerPort);
    ASSERT_TRUE(advertiser->Start());
    const uint32_t port = advertiser->GetReceivePort();
    Peer(Packet(port, "from=127.0.0.1 id=5"));
    Peer(Packet(port, "from=127.0.0.2 id=5"));
    Peer(Packet(port, "from=127.0.0.2 id=6"));
    Peer(Packet(port, "from=127.0.0.2 id=6"));
    ASSERT_TRUE(WaitForCount(advertiser, 3));
    EXPECT_TRUE(Has(advertiser, 5, Loopback(1)));
    EXPECT_TRUE(Has(advertiser, 5, Loopback(2)));
    EXPECT_TRUE(Has(advertiser, 6, Loopback(2)));
    // Another type is another service.
    Peer(Packet(port, "from=127.0.0.2 id=6 type=00000000-0000-0000-0000-000000000001"));
    ASSERT_TRUE(WaitForCount(advertiser, 4));
}

TEST_F(AdvertiserTest, TheTableKeepsSixteenServicesPerSenderAndTwoHundredFiftySixInAll)
{
    YNSServiceAdvertiserImpl* advertiser = NewAdvertiser(0, m_nPeerPort);
    ASSERT_TRUE(advertiser->Start());
    const uint32_t port = advertiser->GetReceivePort();
    Peer(Packet(port, "from=127.0.0.2 id=1 count=18"));
    ASSERT_TRUE(yoreltest::WaitFor([] { return !LoggedContaining("127.0.0.2").empty(); }, kDeadline));
    EXPECT_EQ(16u, Services(advertiser).size());
    EXPECT_FALSE(Has(advertiser, 17, Loopback(2)));
    // The first drop from a sender is logged, not every one.
    EXPECT_EQ(1u, LoggedContaining("127.0.0.2").size());

    // One sender at a time: a burst of 240 datagrams can overflow the
    // socket's receive buffer on a loaded machine, and UDP drops silently.
    for (uint32_t sender = 3; sender <= 17; ++sender)
    {
        Peer(Packet(port, "from=127.0.0." + std::to_string(sender) + " id=1 count=16"));
        ASSERT_TRUE(WaitForCount(advertiser, 16 * (sender - 1)));
    }
    Peer(Packet(port, "from=127.0.0.18 id=1"));
    ASSERT_TRUE(yoreltest::WaitFor([] { return !LoggedContaining("127.0.0.18").empty(); }, kDeadline));
    EXPECT_EQ(256u, Services(advertiser).size());
    EXPECT_FALSE(Has(advertiser, 1, Loopback(18)));

    // Room made by expiry is room again.
    m_now += 5001;
    advertiser->Tick();
    EXPECT_TRUE(Services(advertiser).empty());
    Peer(Packet(port, "from=127.0.0.18 id=1"));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Has(advertiser, 1, Loopback(18)); }, kDeadline));
}

TEST_F(AdvertiserTest, LocalServicesAreAddedOnceSentEachTickAndRemovedOnce)
{
    YNSServiceAdvertiserImpl* advertiser = NewAdvertiser(0, m_nPeerPort);
    EventRecorder recorder(advertiser);
    ASSERT_TRUE(advertiser->Start());
    YDKPtr<YNSService> lesson = NewLocal(L"Lesson", 3, {1, 2, 3});
    YDKPtr<YNSService> absent = NewLocal(L"Absent", 4);
    EXPECT_TRUE(advertiser->AddService(lesson));
    EXPECT_FALSE(advertiser->AddService(lesson));
    EXPECT_FALSE(advertiser->AddService(NewLocal(L"Same id", 3)));
    EXPECT_FALSE(advertiser->RemoveService(absent));

    const size_t from = m_peer->LineCount();
    advertiser->Tick();
    const std::string received = m_peer->WaitLine("received ", from, kDeadline);
    EXPECT_EQ("received size=547 version=1 length=547 type=12345678-9abc-def0-1122-334455667788 id=3 datalen=3 "
              "data=010203 name=\"Lesson\"",
              received);
    // Local services never expire.
    m_now += 60000;
    advertiser->Tick();
    EXPECT_EQ(1u, Services(advertiser).size());

    EXPECT_TRUE(advertiser->RemoveService(lesson));
    EXPECT_FALSE(advertiser->RemoveService(lesson));
    ASSERT_TRUE(recorder.WaitFor(YNS_SERVICE_REMOVED, 1));
    std::vector<uint32_t> codes;
    for (const SeenEvent& event : recorder.Events())
        codes.push_back(event.code);
    EXPECT_EQ((std::vector<uint32_t>{YNS_SERVICE_ADDED, YNS_SERVICE_REMOVED}), codes);
}

TEST_F(AdvertiserTest, ARemovedServiceStaysUsableWhileItsEventIsHandled)
{
    YNSServiceAdvertiserImpl* advertiser = NewAdvertiser(0, m_nPeerPort);
    EventRecorder recorder(advertiser);
    std::mutex gate;
    std::unique_lock<std::mutex> held(gate);
    recorder.action = [&](const SeenEvent& seen) {
        if (seen.code == YNS_SERVICE_ADDED)
            std::lock_guard<std::mutex> wait(gate);
    };
    {
        YDKPtr<YNSService> service = NewLocal(L"Kept by its event", 9, {7});
        ASSERT_TRUE(advertiser->AddService(service));
        ASSERT_TRUE(advertiser->RemoveService(service));
    }
    // Only the events hold the service now; the listener reads it after.
    held.unlock();
    ASSERT_TRUE(recorder.WaitFor(YNS_SERVICE_REMOVED, 1));
    const SeenEvent removed = recorder.Events().back();
    EXPECT_EQ(L"Kept by its event", removed.name);
    EXPECT_EQ((std::vector<uint8_t>{7}), removed.data);
}

TEST_F(AdvertiserTest, MalformedDatagramsAreDroppedAndReceptionGoesOn)
{
    YNSServiceAdvertiserImpl* advertiser = NewAdvertiser(0, m_nPeerPort);
    ASSERT_TRUE(advertiser->Start());
    const uint32_t port = advertiser->GetReceivePort();
    const std::string bad[] = {
        "id=1 version=2",
        "id=2 noterm=1",
        "id=3 length=600",
        "id=4 datalen=4294966753",
        "id=5 length=32768",
        "id=6 datalen=0 data=01",
    };
    for (const std::string& options : bad)
        Peer(Packet(port, "from=127.0.0.2 " + options));
    // A header alone, and an empty datagram.
    Peer("raw to=" + std::to_string(port) + " from=127.0.0.2 hex=" + std::string(8, '0'));
    Peer("raw to=" + std::to_string(port) + " from=127.0.0.2 hex=");
    Peer(Packet(port, "from=127.0.0.2 id=50"));
    ASSERT_TRUE(WaitForCount(advertiser, 1));
    EXPECT_EQ(1u, Services(advertiser).size());
    EXPECT_TRUE(Has(advertiser, 50, Loopback(2)));
}

TEST_F(AdvertiserTest, WithItsPortTakenItStartsSendsAndLearnsNothing)
{
    const int taker = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t length = sizeof(local);
    ASSERT_EQ(0, ::bind(taker, reinterpret_cast<sockaddr*>(&local), sizeof(local)));
    ASSERT_EQ(0, ::getsockname(taker, reinterpret_cast<sockaddr*>(&local), &length));
    const uint32_t port = ntohs(local.sin_port);

    YNSServiceAdvertiserImpl* advertiser = NewAdvertiser(port, m_nPeerPort);
    ASSERT_TRUE(advertiser->Start());
    EXPECT_TRUE(advertiser->IsStarted());
    EXPECT_EQ(0u, advertiser->GetReceivePort());
    ASSERT_TRUE(advertiser->AddService(NewLocal(L"Still sent", 1)));
    const size_t from = m_peer->LineCount();
    advertiser->Tick();
    EXPECT_NE(std::string::npos, m_peer->WaitLine("received ", from, kDeadline).find("name=\"Still sent\""));

    Peer(Packet(port, "from=127.0.0.2 id=77"));
    pollfd entry{taker, POLLIN, 0};
    ASSERT_EQ(1, ::poll(&entry, 1, 120000)) << "the packet never reached the port";
    ::close(taker);
    EXPECT_FALSE(Has(advertiser, 77, Loopback(2)));
    EXPECT_EQ(1u, Services(advertiser).size());
}

TEST_F(AdvertiserTest, StopReturnsPromptlyWhileAPeerFloodsThePort)
{
    YNSServiceAdvertiserImpl* advertiser = NewAdvertiser(0, m_nPeerPort);
    ASSERT_TRUE(advertiser->Start());
    const uint32_t port = advertiser->GetReceivePort();
    Peer("flood to=" + std::to_string(port) + " from=127.0.0.2 seconds=20", "flooding");
    ASSERT_TRUE(WaitForCount(advertiser, 16));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(advertiser->Stop());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_FALSE(advertiser->IsStarted());
    Peer("stop", "stopped ");

    // Nothing comes in after the stop, and a new start receives again.
    const size_t count = Services(advertiser).size();
    m_now += 5001;
    advertiser->Tick();
    EXPECT_TRUE(Services(advertiser).empty());
    EXPECT_LE(count, 16u);
    ASSERT_TRUE(advertiser->Start());
    Peer(Packet(advertiser->GetReceivePort(), "from=127.0.0.3 id=1"));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Has(advertiser, 1, Loopback(3)); }, kDeadline));
}

TEST_F(AdvertiserTest, PacketsFromThisMachinesOwnAddressesMakeNoService)
{
    const std::vector<uint32_t> own = YNSCollectLocalIPv4();
    if (own.empty())
        GTEST_SKIP() << "this machine has no address besides loopback";
    YNSServiceAdvertiserImpl* advertiser = NewAdvertiser(0, m_nPeerPort);
    ASSERT_TRUE(advertiser->Start());
    const uint32_t port = advertiser->GetReceivePort();
    // From an own address to 127.0.0.1: the datagram stays on this machine.
    Peer(Packet(port, "from=" + YDKToUTF8(YNSFormatIPv4(own.front()).c_str()) + " id=1"));
    Peer(Packet(port, "from=127.0.0.2 id=2"));
    ASSERT_TRUE(WaitForCount(advertiser, 1));
    EXPECT_EQ(1u, Services(advertiser).size());
    EXPECT_TRUE(Has(advertiser, 2, Loopback(2)));
}

TEST_F(AdvertiserTest, OnlyTimerEventsTick)
{
    YNSServiceAdvertiserImpl* advertiser = NewAdvertiser(0, m_nPeerPort);
    ASSERT_TRUE(advertiser->Start());
    ASSERT_TRUE(advertiser->AddService(NewLocal(L"Ticked", 1)));
    auto eventOf = [](const YOSGUID& type) {
        YOS_EVENT_RECORD record{};
        record.size = YOS_EVENT_RECORD_SHORT_SIZE;
        record.id = YOSMakeEventId(g_oEventFactory->RegisterEventType(&type), 0, 0);
        YDKPtr<YOSEvent> event;
        g_oEventFactory->CreateEvent(&record, &event);
        return event;
    };
    const size_t from = m_peer->LineCount();
    advertiser->OnEvent(eventOf(YNS_EVENT_TYPE_SERVICE_ADVERTISER));
    advertiser->OnEvent(eventOf(YNS_EVENT_TYPE_SERVICE_ADVERTISER_TIMER));
    ASSERT_FALSE(m_peer->WaitLine("received ", from, kDeadline).empty());
    EXPECT_EQ(1u, m_peer->Lines(from).size());
}

TEST_F(AdvertiserTest, ItsObjectsKeepTheInterfaceContract)
{
    YNSServiceAdvertiserImpl* advertiser = NewAdvertiser(0, m_nPeerPort);
    yoreltest::ExpectInterfaceContract(advertiser, {IID_YNSServiceAdvertiser});
    // The contract's references counted up to 3: the first use starts it.
    EXPECT_TRUE(advertiser->IsStarted());
    yoreltest::ExpectInterfaceContract(NewLocal(L"x", 1), {IID_YNSService});
    YDKPtr<YNSServiceFactory> factory;
    factory.Attach(new YNSServiceFactoryImpl(advertiser->Ids()));
    yoreltest::ExpectInterfaceContract(factory, {IID_YNSServiceFactory});
}

TEST_F(AdvertiserTest, TheFactoryMakesLocalServicesWithTheAdvertisersNextIds)
{
    YNSServiceAdvertiserImpl* advertiser = NewAdvertiser(0, m_nPeerPort);
    YDKPtr<YNSServiceFactory> factory;
    factory.Attach(new YNSServiceFactoryImpl(advertiser->Ids()));
    const YOSGUID type = IID_YNSService;
    const uint8_t data[] = {4, 5};
    YDKPtr<YNSService> first;
    YDKPtr<YNSService> second;
    ASSERT_TRUE(factory->CreateService(L"First", &type, 2, data, &first));
    ASSERT_TRUE(factory->CreateService(L"Second", &type, 0, nullptr, &second));
    EXPECT_EQ(0u, first->GetId());
    EXPECT_EQ(1u, second->GetId());
    EXPECT_TRUE(first->IsLocal());
    EXPECT_EQ(0u, first->GetAddress());
    ASSERT_EQ(2u, first->GetDataSize());
    EXPECT_EQ(5, first->GetData()[1]);
    EXPECT_EQ(nullptr, second->GetData());
    EXPECT_EQ(0, std::memcmp(&type, first->GetType(), sizeof(type)));

    YDKPtr<YNSService> refused;
    EXPECT_FALSE(factory->CreateService(L"No data", &type, 3, nullptr, &refused));
    EXPECT_FALSE(factory->CreateService(L"No type", nullptr, 0, nullptr, &refused));
    std::vector<uint8_t> big(YNS_SERVICE_MAX_DATA + 1);
    EXPECT_FALSE(factory->CreateService(L"Too big", &type, static_cast<uint32_t>(big.size()), big.data(), &refused));
    EXPECT_TRUE(refused.IsNull());
}
} // namespace
