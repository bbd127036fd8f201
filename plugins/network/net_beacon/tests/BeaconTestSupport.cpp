#include "BeaconTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "LogRingReader.h"
#include "YNSNetworkServicesImpl.h"
#include "YNSServiceImpl.h"
#include "YorelTestSupport.h"

namespace beacontest
{
// 12345678-9abc-def0-1122-334455667788, the peer's default type id.
constexpr YOSGUID kPeerType = {0x12345678, 0x9ABC, 0xDEF0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};

EventRecorder::EventRecorder(YNSServiceAdvertiser* advertiser)
{
    advertiser->GetEventSource(&m_source);
    g_oEventFactory->CreateEventHost(&m_host);
    g_oEventFactory->CreateEventListener(this, 0, &m_listener);
    EXPECT_TRUE(m_host->AddSource(m_source, m_listener));
}

EventRecorder::~EventRecorder()
{
    m_host->RemoveSource(m_source, m_listener);
}

void EventRecorder::OnEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    SeenEvent seen;
    seen.code = YOSEventCode(event->GetCode());
    YNSService* service = YNSEventService(record);
    EXPECT_EQ(record->size, YOS_EVENT_RECORD_LONG_SIZE);
    EXPECT_EQ(YOSEventSender(record), static_cast<void*>(m_source.Get()));
    if (service != nullptr)
    {
        YDKPtr<YOSString> name;
        if (service->GetName(&name))
            seen.name = name->GetBuffer();
        seen.address = service->GetAddress();
        seen.id = service->GetId();
        if (service->GetData() != nullptr)
            seen.data.assign(service->GetData(), service->GetData() + service->GetDataSize());
    }
    if (action)
        action(seen);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.push_back(seen);
    }
    m_changed.notify_all();
}

std::vector<SeenEvent> EventRecorder::Events()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
}

bool EventRecorder::WaitFor(uint32_t code, size_t count)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kDeadline, [&] {
        size_t seen = 0;
        for (const SeenEvent& event : m_events)
            seen += event.code == code ? 1 : 0;
        return seen >= count;
    });
}

std::vector<uint32_t> EventRecorder::CodesOf(uint32_t id, uint32_t address)
{
    std::vector<uint32_t> codes;
    for (const SeenEvent& event : Events())
        if (event.id == id && event.address == address)
            codes.push_back(event.code);
    return codes;
}

AdvertiserTest::AdvertiserTest()
{
    m_pCore = CreateCore(2);
    m_pRoot = m_pCore->GetRoot();
    m_kit.reset(new YDKModule(m_pRoot, nullptr));
    m_pCore->StartServices();
}

void AdvertiserTest::SetUp()
{
    // Generous: a loaded machine may take long to start Python.
    m_peer.reset(new yoreltest::ProcessPeer(YNS_TEST_PYTHON, {YNS_BEACON_PEER}));
    const std::string line = m_peer->WaitLine("port ", 0, kDeadline);
    ASSERT_FALSE(line.empty()) << "the UDP peer did not start";
    m_nPeerPort = static_cast<uint32_t>(std::atoi(line.c_str() + 5));
}

AdvertiserTest::~AdvertiserTest()
{
    for (YDKPtr<YNSServiceAdvertiserImpl>& advertiser : m_advertisers)
        advertiser->Stop();
    m_advertisers.clear();
    if (m_peer)
        m_peer->Quit();
    m_peer.reset();
    m_pCore->StopServices();
    m_kit.reset();
    m_pRoot->Release();
    m_pCore->Release();
}

YNSServiceAdvertiserImpl* AdvertiserTest::NewAdvertiser(uint32_t receivePort, uint32_t destinationPort)
{
    YDKPtr<YNSNetworkServices> services;
    services.Attach(new YNSNetworkServicesImpl());
    YDKPtr<YNSServiceAdvertiserImpl> advertiser;
    advertiser.Attach(new YNSServiceAdvertiserImpl(services, receivePort, kLoopback, destinationPort,
                                                   [this] { return m_now.load(); }));
    m_advertisers.push_back(std::move(advertiser));
    return m_advertisers.back();
}

YDKPtr<YNSService> AdvertiserTest::NewLocal(const wchar_t* name, uint32_t id, const std::vector<uint8_t>& data)
{
    YDKPtr<YNSService> service;
    service.Attach(new YNSServiceImpl(name, kPeerType, id, 0, data.data(), data.size()));
    return service;
}

void AdvertiserTest::Peer(const std::string& command, const std::string& answer)
{
    const size_t from = m_peer->LineCount();
    m_peer->Command(command);
    EXPECT_FALSE(m_peer->WaitLine(answer, from, kDeadline).empty()) << "the peer did not answer: " << command;
}

std::vector<YDKPtr<YNSService>> AdvertiserTest::Services(YNSServiceAdvertiser* advertiser)
{
    std::vector<YDKPtr<YNSService>> services;
    YDKPtr<YOSArray> array;
    if (!advertiser->GetServices(&array) || array.IsNull())
        return services;
    for (uint32_t i = 0; i < array->GetCount(); ++i)
    {
        YOSInterface* item = nullptr;
        array->GetAt(i, &item);
        services.emplace_back(static_cast<YNSService*>(item));
    }
    return services;
}

bool AdvertiserTest::WaitForCount(YNSServiceAdvertiser* advertiser, size_t count)
{
    return yoreltest::WaitFor([&] { return Services(advertiser).size() >= count; }, kDeadline);
}

bool AdvertiserTest::Has(YNSServiceAdvertiser* advertiser, uint32_t id, uint32_t address)
{
    for (const YDKPtr<YNSService>& service : Services(advertiser))
        if (service->GetId() == id && service->GetAddress() == address)
            return true;
    return false;
}

std::vector<std::string> AdvertiserTest::LoggedContaining(const std::string& part)
{
    std::vector<std::string> texts;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(20000).unread)
        if (record.text.find(part) != std::string::npos)
            texts.push_back(record.text);
    return texts;
}

uint32_t FreeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t length = sizeof(local);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    ::close(fd);
    return ntohs(local.sin_port);
}
} // namespace beacontest
