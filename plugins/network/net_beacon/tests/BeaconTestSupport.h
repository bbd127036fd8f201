// What the advertiser's tests share: a started core of the test process
// with the kit bound to it, the Python UDP peer, a recorder of table events
// and a clock the test moves by hand.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YDKModule.h"
#include "YNSServiceAdvertiserImpl.h"

namespace beacontest
{
// How long a test waits for the peer, the advertiser or a listener.
constexpr std::chrono::seconds kDeadline(120);

// The loopback address, and 127.0.0.n.
constexpr uint32_t kLoopback = 0x7F000001u;
inline uint32_t Loopback(uint32_t n)
{
    return 0x7F000000u | n;
}

// What a listener saw of one table event, read while it handled it.
struct SeenEvent
{
    uint32_t code = 0;
    std::wstring name;
    uint32_t address = 0;
    uint32_t id = 0;
    std::vector<uint8_t> data;
};

// Records the advertiser's events on an event host of its own; `action`
// runs first in each call.
class EventRecorder final : public YOSEventListenerCallback
{
public:
    explicit EventRecorder(YNSServiceAdvertiser* advertiser);
    ~EventRecorder() override;
    void OnEvent(YOSEvent* event) override;
    std::vector<SeenEvent> Events();
    // Waits until `count` events of the code were seen.
    bool WaitFor(uint32_t code, size_t count);
    // The events of one service id, codes only.
    std::vector<uint32_t> CodesOf(uint32_t id, uint32_t address);

    std::function<void(const SeenEvent&)> action;

private:
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSEventListener> m_listener;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<SeenEvent> m_events;
};

class AdvertiserTest : public ::testing::Test
{
protected:
    AdvertiserTest();
    ~AdvertiserTest() override;
    // Starts the peer.
    void SetUp() override;

    // A new advertiser sending to 127.0.0.1:`destinationPort` and receiving
    // on `receivePort` (0: a free one), on the test's clock, not started.
    // The fixture holds its one reference: its count starts nothing.
    YNSServiceAdvertiserImpl* NewAdvertiser(uint32_t receivePort, uint32_t destinationPort);
    // A new local service.
    YDKPtr<YNSService> NewLocal(const wchar_t* name, uint32_t id, const std::vector<uint8_t>& data = {});
    // A peer command answered by a line starting with `answer`.
    void Peer(const std::string& command, const std::string& answer = "sent ");
    // The advertiser's services.
    static std::vector<YDKPtr<YNSService>> Services(YNSServiceAdvertiser* advertiser);
    // Waits until the advertiser holds `count` services.
    static bool WaitForCount(YNSServiceAdvertiser* advertiser, size_t count);
    static bool Has(YNSServiceAdvertiser* advertiser, uint32_t id, uint32_t address);
    // The texts of this process's log records holding `part`.
    static std::vector<std::string> LoggedContaining(const std::string& part);

    yoreltest::TestInstallation m_installation;
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    std::unique_ptr<YDKModule> m_kit;
    std::unique_ptr<yoreltest::ProcessPeer> m_peer;
    uint32_t m_nPeerPort = 0;
    std::atomic<uint32_t> m_now{100000};
    std::vector<YDKPtr<YNSServiceAdvertiserImpl>> m_advertisers;
};

// A UDP port that is free now.
uint32_t FreeUdpPort();
} // namespace beacontest
