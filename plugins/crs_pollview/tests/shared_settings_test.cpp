// The shared vote settings across programs: this process hosts the bus and
// owns them, client peers (vote_settings_peer) in the same HOME and
// installation see every change, and the desktop's one activity is granted
// by this process only.
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>

#include "ProcessPeer.h"
#include "VoteViewTestSupport.h"
#include "YVMMessageObject.h"
#include "YDKRegistryKey.h"
#include "YOSRegistry.h"

namespace
{
using namespace pollviewtest;
using yoreltest::ProcessPeer;

std::string Ask(ProcessPeer& peer, const std::string& command, const std::string& answer)
{
    return PeerAsk(peer, command, answer);
}

bool AskUntil(ProcessPeer& peer, const std::string& command, const std::string& expected)
{
    return Pump([&] { return Ask(peer, command, expected.substr(0, expected.find(' '))) == expected; });
}

std::unique_ptr<ProcessPeer> StartPeer(const std::vector<std::string>& arguments)
{
    return StartPeerIn(VOTE_SETTINGS_PEER, arguments);
}

int32_t StoredButtonsMode()
{
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"YVM", false);
    int32_t mode = -1;
    return !key.IsNull() && key.GetInt(L"Buttons Mode", &mode) ? mode : -1;
}

class SharedVoteSettings : public ::testing::Test
{
protected:
    YDKPtr<YVMVoteSettings> m_settings = Settings();
};

TEST_F(SharedVoteSettings, ChangesInEitherProgramReachTheOtherAndAreAnnouncedOnceInEach)
{
    ASSERT_FALSE(m_settings.IsNull());
    // An empty registry gives the defaults, here and in the client.
    EXPECT_EQ(m_settings->GetButtonsMode(), 1);
    EXPECT_TRUE(m_settings->GetCaptureImage());
    EXPECT_TRUE(m_settings->GetSelfPacedShowScore());
    auto client = StartPeer({"client"});
    EXPECT_EQ(Ask(*client, "settings", "settings "), "settings 1 1 1");

    SettingsEvents events;
    EXPECT_EQ(Ask(*client, "set-mode 2", "done"), "done");
    ASSERT_TRUE(Pump([&] { return m_settings->GetButtonsMode() == 2 && events.Count(1) == 1; }));
    EXPECT_EQ(StoredButtonsMode(), 2);
    EXPECT_TRUE(Pump([&] { return client->CountLines("event 1") == 1; }));

    m_settings->SetCaptureImage(false);
    EXPECT_TRUE(AskUntil(*client, "settings", "settings 2 0 1"));
    EXPECT_TRUE(Pump([&] { return client->CountLines("event 1") == 2 && events.Count(1) == 2; }));
    EXPECT_EQ(Ask(*client, "set-score 0", "done"), "done");
    ASSERT_TRUE(Pump([&] { return !m_settings->GetSelfPacedShowScore(); }));

    // The same value again is still stored and announced.
    YDKRegistryKey(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"YVM", false).SetInt(L"Buttons Mode", 7);
    m_settings->SetButtonsMode(2);
    EXPECT_EQ(StoredButtonsMode(), 2);
    EXPECT_TRUE(Pump([&] { return events.Count(1) == 4 && client->CountLines("event 1") == 4; }));
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(events.Count(1), 4u);
    EXPECT_EQ(client->CountLines("event 1"), 4u);
    m_settings->SetButtonsMode(1);
    m_settings->SetCaptureImage(true);
    m_settings->SetSelfPacedShowScore(true);
    EXPECT_EQ(client->Quit(), 0);
}

TEST_F(SharedVoteSettings, AFlagIsAnnouncedOnlyWhenItChanges)
{
    auto client = StartPeer({"client"});
    SettingsEvents events;
    EXPECT_EQ(Ask(*client, "flag 7 1", "done"), "done");
    ASSERT_TRUE(Pump([&] { return m_settings->GetStudentFlag(7) == 1 && events.Count(0) == 1; }));
    EXPECT_EQ(Ask(*client, "flag 7 1", "done"), "done");
    m_settings->SetStudentFlag(7, 1);
    m_settings->SetStudentFlag(9, 0);
    EXPECT_TRUE(AskUntil(*client, "flags", "flags 7:1,9:0"));
    EXPECT_TRUE(Pump([&] { return events.Count(0) == 2; }));
    m_settings->ClearStudentFlags();
    EXPECT_TRUE(AskUntil(*client, "flags", "flags "));
    EXPECT_TRUE(Pump([&] { return events.Count(0) == 3; }));
    // Clearing no flags announces nothing.
    EXPECT_EQ(Ask(*client, "clear-flags", "done"), "done");
    m_settings->ClearStudentFlags();
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(events.Count(0), 3u);
    EXPECT_EQ(client->CountLines("event 0"), 3u);
    EXPECT_EQ(Ask(*client, "quit", "bye"), "bye");
}

TEST_F(SharedVoteSettings, ValuesOfAnotherSizeFromAPeerAreDroppedAndWholeFlagEntriesKept)
{
    auto raw = StartPeer({"raw"});
    SettingsEvents events;
    // Too short for their ids: nothing changes.
    const char* shortValues[] = {"1 0300", "2 ", "3 ", "4 01000000"};
    for (const char* value : shortValues)
        EXPECT_EQ(Ask(*raw, std::string("raw ") + value, "sent"), "sent");
    // Two whole entries and four bytes more: the two are stored.
    EXPECT_EQ(Ask(*raw, "raw 0 05000000010000000600000002000000ffffffff", "sent"), "sent");
    ASSERT_TRUE(Pump([&] { return m_settings->GetStudentFlags().size() == 2; }));
    EXPECT_EQ((m_settings->GetStudentFlags()), (YVMStudentFlags{{5, 1}, {6, 2}}));
    EXPECT_EQ(m_settings->GetButtonsMode(), 1);
    EXPECT_TRUE(m_settings->GetCaptureImage());
    EXPECT_TRUE(m_settings->GetSelfPacedShowScore());
    EXPECT_TRUE(m_settings->GetActivityOwner().IsFree());
    // A plain owner value only while the activity is free.
    EXPECT_EQ(Ask(*raw, "raw 4 0100000002000000", "sent"), "sent");
    ASSERT_TRUE(Pump([&] { return m_settings->GetActivityOwner() == (YVMOwner{1, 2}); }));
    EXPECT_EQ(Ask(*raw, "raw 4 0300000004000000", "sent"), "sent");
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(m_settings->GetActivityOwner(), (YVMOwner{1, 2}));
    EXPECT_TRUE(m_settings->ReleaseActivityOfProcess(3));
    EXPECT_FALSE(m_settings->ReleaseActivityOfProcess(1));
    EXPECT_TRUE(m_settings->GetActivityOwner().IsFree());
    m_settings->ClearStudentFlags();
    EXPECT_EQ(Ask(*raw, "quit", "bye"), "bye");
}

class ActivityOwner : public SharedVoteSettings
{
};

TEST_F(ActivityOwner, TwoClientsAskingAtOnceAreNeverBothGranted)
{
    auto a = StartPeer({"client"});
    auto b = StartPeer({"client"});
    int grantedA = 0, grantedB = 0;
    for (int round = 0; round < 1000; ++round)
    {
        const size_t fromA = a->LineCount();
        const size_t fromB = b->LineCount();
        a->Command("acquire 1");
        b->Command("acquire 1");
        std::string lineA, lineB;
        ASSERT_TRUE(Pump([&] {
            lineA = a->WaitLine("acquired", fromA, std::chrono::milliseconds(0));
            lineB = b->WaitLine("acquired", fromB, std::chrono::milliseconds(0));
            return !lineA.empty() && !lineB.empty();
        }));
        const bool gotA = lineA == "acquired 1";
        const bool gotB = lineB == "acquired 1";
        ASSERT_FALSE(gotA && gotB) << "round " << round;
        grantedA += gotA ? 1 : 0;
        grantedB += gotB ? 1 : 0;
        // The one that does not hold it cannot give it back.
        if (gotA || gotB)
        {
            ProcessPeer& holder = gotA ? *a : *b;
            ProcessPeer& other = gotA ? *b : *a;
            EXPECT_EQ(Ask(other, "release 1", "released"), "released 0");
            EXPECT_EQ(Ask(holder, "release 1", "released"), "released 1");
        }
        ASSERT_TRUE(Pump([&] { return m_settings->GetActivityOwner().IsFree(); })) << "round " << round;
    }
    // Both got their turns, and nearly every round one of them.
    EXPECT_GT(grantedA, 0);
    EXPECT_GT(grantedB, 0);
    EXPECT_GT(grantedA + grantedB, 900);
    EXPECT_EQ(Ask(*a, "quit", "bye"), "bye");
    EXPECT_EQ(Ask(*b, "quit", "bye"), "bye");
}

// Holds this process's side of the shared object: its bus thread takes no
// client's request meanwhile.
class HeldOwner
{
public:
    explicit HeldOwner(YVMVoteSettings* settings)
        : m_bus(static_cast<YVMMessageObject*>(settings)->GetMessageObject())
    {
        m_bus->Lock();
    }
    ~HeldOwner() { LetGo(); }
    void LetGo()
    {
        if (m_bus != nullptr)
            m_bus->Unlock();
        m_bus = nullptr;
    }

private:
    YOSMessageObject* m_bus;
};

TEST_F(ActivityOwner, AnAnswerSentBeforeTheOwnerTookARelease_DoesNotGiveTheClaimBack)
{
    auto a = StartPeer({"client"});
    auto b = StartPeer({"client"});
    ASSERT_EQ(Ask(*b, "acquire 1", "acquired"), "acquired 1");
    const std::string heldByB = "owner " + std::to_string(b->Pid()) + " 1";
    ASSERT_TRUE(AskUntil(*a, "owner", heldByB));
    // B's bus thread stops; another program's claim is refused, and the
    // answer naming B waits for B, with a flag behind it.
    auto raw = StartPeer({"raw"});
    ASSERT_EQ(Ask(*b, "hold", "held"), "held");
    EXPECT_EQ(Ask(*raw, "raw 4 ffffffff00000000010000000100000002000000", "sent"), "sent");
    // Refused while B holds it: once the owner has taken it, not later.
    EXPECT_EQ(Ask(*raw, "answered 0100000002000000", "answered"), "answered 1");
    EXPECT_TRUE(AskUntil(*a, "owner", heldByB));
    m_settings->SetStudentFlag(9, 1);
    EXPECT_TRUE(AskUntil(*a, "flags", "flags 9:1"));
    {
        // The owner takes no release yet. B gives the claim up; its request
        // leaves at let-go, and then the old answer arrives.
        HeldOwner owner(m_settings.Get());
        EXPECT_EQ(Ask(*b, "release 1", "released"), "released 1");
        EXPECT_EQ(Ask(*b, "let-go", "let"), "let go");
        EXPECT_TRUE(AskUntil(*b, "flags", "flags 9:1"));
        EXPECT_EQ(Ask(*b, "owner", "owner"), "owner -1 0");
        EXPECT_EQ(Ask(*b, "release 1", "released"), "released 0");
    }
    ASSERT_TRUE(Pump([&] { return m_settings->GetActivityOwner().IsFree(); }));
    EXPECT_TRUE(AskUntil(*a, "owner", "owner -1 0"));
    // The owner answers each request by its number: A's next claim is its own.
    EXPECT_EQ(Ask(*a, "acquire 1", "acquired"), "acquired 1");
    EXPECT_EQ(Ask(*b, "acquire 1", "acquired"), "acquired 0");
    EXPECT_EQ(Ask(*b, "release 1", "released"), "released 0");
    EXPECT_EQ(Ask(*a, "release 1", "released"), "released 1");
    ASSERT_TRUE(Pump([&] { return m_settings->GetActivityOwner().IsFree(); }));
    m_settings->ClearStudentFlags();
    EXPECT_EQ(Ask(*raw, "quit", "bye"), "bye");
    EXPECT_EQ(Ask(*a, "quit", "bye"), "bye");
    EXPECT_EQ(Ask(*b, "quit", "bye"), "bye");
}

TEST_F(ActivityOwner, TheEndOfTheOwningProgramFreesItAndStopsTheDevice)
{
    // A manager of this process sees the master; the client's program holds
    // the activity.
    YDKPtr<YVMVoteViewManager> manager;
    ASSERT_TRUE(Factory()->CreateManager(nullptr, &manager));
    Devices()->SetConnected(true);
    ASSERT_TRUE(Pump([&] { return manager->HasVoteDevice() != 0; }));
    auto client = StartPeer({"client", "bus:peerone"});
    EXPECT_EQ(Ask(*client, "acquire 5", "acquired"), "acquired 1");
    EXPECT_FALSE(manager->CanStartAssessment());
    EXPECT_FALSE(m_settings->AcquireActivity(Details(manager)->GetActivityToken()));
    const uint32_t stops = Devices()->GetStopCount();
    client->Signal(SIGKILL);
    client->WaitExit();
    EXPECT_TRUE(Pump([&] { return m_settings->GetActivityOwner().IsFree(); }, std::chrono::seconds(120)));
    EXPECT_TRUE(Pump([&] { return Devices()->GetStopCount() > stops; }));
    EXPECT_TRUE(manager->CanStartAssessment());
    Devices()->SetConnected(false);
    ASSERT_TRUE(Pump([&] { return manager->HasVoteDevice() == 0; }));
}
} // namespace
