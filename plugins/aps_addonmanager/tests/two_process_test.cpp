// The check-for-updates request across two programs of one desktop: this
// process hosts the bus and the owner side of the message object, a client
// program asks for a check through its own manager.
#include <chrono>

#include "ComponentTestSupport.h"
#include "ProcessPeer.h"
#include "YCMMessageManager.h"

namespace
{
constexpr std::chrono::seconds kDeadline(120);

class TwoProgramsTest : public cmtest::ComponentTest
{
};

TEST_F(TwoProgramsTest, AClientProgramsCheckRunsOnceInTheHostAndNotInTheClient)
{
    YDKPtr<cmtest::CountingManager> host = NewManager(true, true);
    YDKPtr<YCMMessageManager> owner;
    owner.Attach(new YCMMessageManager(true, host, host->EventType()));
    host->SetMessageManager(owner);

    yoreltest::ProcessPeer client(CHECK_REQUEST_PEER, {});
    ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
    client.Command("check");
    ASSERT_EQ(client.WaitLine("requested", 0, kDeadline), "requested");
    ASSERT_TRUE(host->WaitForJobs(1));
    // The client's worker ran nothing of its own.
    client.Command("stop");
    EXPECT_EQ(client.WaitLine("jobs ", 0, kDeadline), "jobs 0 checks 0");
    // A request delivered twice would show as a second job.
    EXPECT_EQ(client.Quit(), 0);
    host->OnServiceStop();
    EXPECT_EQ(host->Checks(), 1u);
    EXPECT_EQ(host->Order().size(), 1u);
    host->SetMessageManager(nullptr);
}
} // namespace
