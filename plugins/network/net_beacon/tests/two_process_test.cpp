// Two advertisers in two processes, each sending to the other's port on
// 127.0.0.1, on the real clock and the real timer.
#include <gtest/gtest.h>

#include <chrono>

#include "BeaconTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"

namespace
{
TEST(TwoAdvertisersTest, EachSeesTheOthersServiceComeAndGoAfterItStops)
{
    yoreltest::TestInstallation installation;
    const uint32_t p = beacontest::FreeUdpPort();
    uint32_t q = beacontest::FreeUdpPort();
    while (q == p)
        q = beacontest::FreeUdpPort();
    yoreltest::ProcessPeer a(YNS_BEACON_HOST, {std::to_string(p), std::to_string(q), "Room A"});
    yoreltest::ProcessPeer b(YNS_BEACON_HOST, {std::to_string(q), std::to_string(p), "Room B"});
    ASSERT_FALSE(a.WaitLine("ready", 0, beacontest::kDeadline).empty());
    ASSERT_FALSE(b.WaitLine("ready", 0, beacontest::kDeadline).empty());
    // Each has its own service first (address 0), then the other's.
    ASSERT_EQ("added 0 127.0.0.1 Room B", a.WaitLine("added 0 127.0.0.1 ", 0, beacontest::kDeadline));
    ASSERT_EQ("added 0 127.0.0.1 Room A", b.WaitLine("added 0 127.0.0.1 ", 0, beacontest::kDeadline));
    EXPECT_EQ(1u, a.CountLines("added 0 0.0.0.0 Room A"));

    const auto stopped = yoreltest::ProcessPeer::Clock::now();
    EXPECT_EQ(0, b.Quit());
    yoreltest::ProcessPeer::Clock::time_point at;
    EXPECT_EQ("removed 0 127.0.0.1 Room B", a.WaitLine("removed ", 0, beacontest::kDeadline, &at));
    // B's last packet went out at most one interval before it stopped, and
    // its service lives 5000 ms after that packet (less a little slack).
    EXPECT_GE(at - stopped, std::chrono::milliseconds(2000));
    EXPECT_EQ(0, a.Quit());
}
} // namespace
