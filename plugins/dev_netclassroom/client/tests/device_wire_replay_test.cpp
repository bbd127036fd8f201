// The device wire fuzz target's seeds, replayed: each reaches the services
// it was made for (so a change of the wire forms cannot leave the seeds
// exercising nothing), none breaks a check, and a service that overruns its
// lesson budget is found.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "DeviceWireFuzz.h"

namespace
{
std::string Seed(const std::string& name)
{
    const char* source = std::getenv("YOREL_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") +
                         "/plugins/dev_netclassroom/client/tests/data/netclassroom_device_wire_fuzzer/" + name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

devicewire::Outcome Replay(const std::string& name, bool planted = false)
{
    const std::string seed = Seed(name);
    EXPECT_FALSE(seed.empty()) << name;
    return devicewire::Run(reinterpret_cast<const uint8_t*>(seed.data()), seed.size(), planted);
}

size_t Sent(const devicewire::Outcome& outcome, int16_t type)
{
    auto found = outcome.sent.find(type);
    return found == outcome.sent.end() ? 0 : found->second;
}

TEST(DeviceWireReplay, SeedsReachTheirServices)
{
    {
        SCOPED_TRACE("lesson past the budget: abandoned, nothing left");
        const devicewire::Outcome outcome = Replay("lesson-past-budget");
        EXPECT_EQ(outcome.fault, "");
        EXPECT_EQ(outcome.lessons, 0u);
        EXPECT_EQ(outcome.mode, YMP_MODE_COLLABORATE_NATIVE);
        // Chosen, not yet acknowledged.
        EXPECT_EQ(outcome.studentState, 2);
    }
    {
        SCOPED_TRACE("chunks out of turn, then whole lessons in modes 4, 5 and 1");
        const devicewire::Outcome outcome = Replay("lesson-order");
        EXPECT_EQ(outcome.fault, "");
        EXPECT_GE(outcome.lessons, 3u);
        EXPECT_EQ(outcome.mode, YMP_MODE_DESKTOP_CONTROL);
    }
    {
        SCOPED_TRACE("an assessment walked and answered");
        const devicewire::Outcome outcome = Replay("vote-walk");
        EXPECT_EQ(outcome.fault, "");
        EXPECT_EQ(outcome.questions, 3);
        EXPECT_GE(Sent(outcome, YMP_MSG_VOTE_VOTER_DATA), 2u);
    }
    {
        SCOPED_TRACE("frames, commands and input in desktop control");
        const devicewire::Outcome outcome = Replay("tablet-desktop");
        EXPECT_EQ(outcome.fault, "");
        EXPECT_EQ(outcome.mode, YMP_MODE_DESKTOP_CONTROL);
        EXPECT_EQ(outcome.pen, 3);
        // The program's own mouse message went out.
        EXPECT_EQ(Sent(outcome, YMP_MSG_TABLET_MOUSE), 1u);
    }
    {
        SCOPED_TRACE("a class change ends the student");
        const devicewire::Outcome outcome = Replay("management");
        EXPECT_EQ(outcome.fault, "");
        EXPECT_EQ(outcome.statuses, 2u);
    }
    for (const char* name : {"raw-every-type", "damaged", "vote-versions"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Replay(name).fault, "");
    }
}

// A service given twice the budget the check allows keeps a lesson past it.
TEST(DeviceWireReplay, AServiceOverrunningItsBudgetIsFound)
{
    const devicewire::Outcome outcome = Replay("lesson-past-budget", true);
    EXPECT_EQ(outcome.fault, "lesson files outside the activity folder or past the budget");
    EXPECT_EQ(outcome.lessons, 1u);
}
} // namespace
