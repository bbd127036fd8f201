// The vote view on real vote devices: this process hosts the bus and loads
// the vote model, the vote view and the vote device system from its
// installation; the device source, the hub device system, the hub protocol
// and the handset protocol are built in. A simulated receiver with 30
// handsets sits behind the virtual hub on a socketpair. A poll run by the
// vote view's manager reaches the handsets, their answers come back through
// the vote bridge and end up stored and scored in the gradebook.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "HandsetsTestSupport.h"

namespace
{
using namespace pollviewtest;

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", HandsetsHost()));

std::vector<std::string> Counts(const std::string& written)
{
    std::vector<std::string> found;
    const std::string mark = "COUNT=\"";
    for (size_t at = written.find(mark); at != std::string::npos; at = written.find(mark, at + 1))
        found.push_back(written.substr(at + mark.size(), written.find('"', at + mark.size()) - at - mark.size()));
    return found;
}

// The 24-bit value a handset sends with its answer, and what the handset
// protocol decodes it to: bit 23 scales the rest by 128.
uint32_t SentValue(int32_t handset)
{
    return handset % 4 == 3 ? 0x800000u | uint32_t(handset) : uint32_t(100 + handset);
}
uint32_t DecodedValue(int32_t handset)
{
    return handset % 4 == 3 ? uint32_t(handset) << 7 : uint32_t(100 + handset);
}

// These handsets answer the first question with their keys, a few to a
// packet, at random moments.
void Answer(DeviceStack& stack, const std::vector<int32_t>& handsets, const std::vector<uint8_t>& keys,
            std::mt19937& random)
{
    for (size_t at = 0; at < handsets.size();)
    {
        const size_t take = std::min(handsets.size() - at, size_t(1 + random() % 4));
        std::vector<ybstest::SimVote> votes;
        for (size_t k = at; k < at + take; ++k)
            votes.push_back({uint8_t(handsets[k]), 0, keys[handsets[k]], SentValue(handsets[k])});
        stack.Send({ybstest::SimVoteReceiver::VoterData(votes)});
        at += take;
        yoreltest::PumpFor(std::chrono::milliseconds(random() % 20));
    }
}

// 12 A, 8 B, 5 C, 3 D, 2 E over the handsets (keys 1 to 5).
std::vector<uint8_t> ScriptedKeys()
{
    std::vector<uint8_t> keys;
    const uint32_t counts[] = {12, 8, 5, 3, 2};
    for (uint8_t key = 0; key < 5; ++key)
        keys.insert(keys.end(), counts[key], uint8_t(key + 1));
    return keys;
}

std::vector<int32_t> Shuffled(std::mt19937& random)
{
    std::vector<int32_t> order(30);
    for (int32_t n = 0; n < 30; ++n)
        order[n] = n;
    std::shuffle(order.begin(), order.end(), random);
    return order;
}

// One device stack for the whole suite: the byte-stream modules start once
// in a process.
class VoteHandsets : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_stack = new DeviceStack(); }
    static void TearDownTestSuite()
    {
        delete s_stack;
        s_stack = nullptr;
    }
    // The hub plugged in with the receiver behind it, until the vote device
    // system has the receiver's device attached.
    static void Connect(ybstest::SimVoteReceiver* receiver)
    {
        ASSERT_NO_FATAL_FAILURE(s_stack->PlugHub());
        ASSERT_NO_FATAL_FAILURE(s_stack->PlugReceiver(receiver));
        ASSERT_TRUE(Pump([&] { return !Receiver().IsNull(); }));
    }
    // A manager of the vote view with the master and the class of 30.
    static void OpenManager(RecordingWindow* window, YVMVoteViewManager** out)
    {
        YVMVoteViewManager* manager = *out = NewManager().Detach();
        ASSERT_NE(manager, nullptr);
        manager->AddCallback(window);
        ASSERT_TRUE(Pump([&] { return manager->HasVoteDevice() != 0; }));
        ASSERT_TRUE(Pump([&] { return Details(manager)->GetStudentCount() == 30; }));
    }

    static DeviceStack* s_stack;
};
DeviceStack* VoteHandsets::s_stack = nullptr;

TEST_F(VoteHandsets, ThirtyHandsetsBehindTheHubAnswerAPollThatEndsAfterTheLast)
{
    std::printf("The class poll runs through the simulated receiver behind the virtual hub.\n");
    YDKPtr<YVMClass> classObject;
    const std::vector<int32_t> studentIds = ActivateThirty(L"Class of Thirty", &classObject);

    DeviceStack& stack = *s_stack;
    ybstest::SimVoteReceiver receiver(kReceiverProduct & 0xFFFFFF, kReceiverId);
    receiver.SetHubChannel(5);
    ASSERT_NO_FATAL_FAILURE(Connect(&receiver));
    YDKPtr<YVMVoteViewManager> manager;
    RecordingWindow window;
    ASSERT_NO_FATAL_FAILURE(OpenManager(&window, &manager));

    const std::vector<uint8_t> keys = ScriptedKeys();
    std::mt19937 random(121);
    std::vector<int32_t> questionIds;
    for (int round = 0; round < 3; ++round)
    {
        YDKPtr<YVMQuestion> question = FiveAnswerQuestion(manager);
        ASSERT_FALSE(question.IsNull());
        questionIds.push_back(question->GetID());
        ASSERT_TRUE(manager->StartAssessment(ListOf(question), 0));
        ASSERT_TRUE(Pump([&] { return manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; })) << round;
        ASSERT_TRUE(receiver.VotingOpen());
        // Five keys; a poll's option bit 18 adds bit 7.
        EXPECT_EQ(std::vector<uint8_t>{0x9F}, receiver.KeyMasks());

        Answer(stack, Shuffled(random), keys, random);
        // The last answer ends the poll; the receiver closes voting.
        ASSERT_TRUE(Pump([&] { return manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; })) << round;
        EXPECT_FALSE(receiver.VotingOpen());
        const std::string id = std::to_string(question->GetID());
        EXPECT_EQ(Query("SELECT COUNT(*) FROM QUESTION_RESPONSE WHERE QuestionID = " + id),
                  std::vector<std::string>{"30"});
        // Each row holds the handset's key as a mask, the decoded value as
        // the response time, and the score.
        std::vector<std::string> expected;
        for (int32_t n = 0; n < 30; ++n)
            expected.push_back(std::to_string(studentIds[n]) + "|" + std::to_string(1u << (keys[n] - 1)) + "|" +
                               std::to_string(DecodedValue(n)) + "|" + (keys[n] == 1 ? "1.0" : "0.0"));
        EXPECT_EQ(Query("SELECT StudentID, Response, ResponseTime, Score FROM QUESTION_RESPONSE WHERE QuestionID = " +
                        id + " ORDER BY StudentID"),
                  expected)
            << round;
        YDKPtr<YOSXMLElement> tree;
        ASSERT_TRUE(manager->GetQuestionResults(question, &tree));
        EXPECT_EQ(Counts(Written(tree)), (std::vector<std::string>{"12", "8", "5", "3", "2"})) << round;
    }
    // Three sessions' questions, nothing else of this class.
    std::string ids;
    for (int32_t id : questionIds)
        ids += (ids.empty() ? "" : ",") + std::to_string(id);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM QUESTION_RESPONSE WHERE StudentID IN (SELECT StudentID FROM "
                    "CLASS_STUDENT WHERE ClassID = " +
                    std::to_string(classObject->GetID()) + ")"),
              std::vector<std::string>{"90"});
    EXPECT_EQ(Query("SELECT COUNT(DISTINCT SessionID) FROM QUESTION WHERE ID IN (" + ids + ")"),
              std::vector<std::string>{"3"});

    // Unplugged: the vote device system detaches the receiver.
    stack.Unplug();
    EXPECT_TRUE(Pump([&] { return Receiver().IsNull(); }));
    manager->RemoveCallback(&window);
    manager.Release();
    Activate(nullptr);
    yoreltest::PumpFor(std::chrono::milliseconds(50));
}

// The receiver is unplugged halfway through a poll: the poll goes on, the
// manager holds the master, and the receiver plugged in again joins the poll
// (the question uploads again and voting opens); the rest of the class
// answers and the poll ends by itself with every answer stored once.
TEST_F(VoteHandsets, AReceiverUnpluggedMidPollJoinsAgainAndThePollEnds)
{
    YDKPtr<YVMClass> classObject;
    const std::vector<int32_t> studentIds = ActivateThirty(L"Class Replugged", &classObject);
    DeviceStack& stack = *s_stack;
    auto receiver = std::make_unique<ybstest::SimVoteReceiver>(kReceiverProduct & 0xFFFFFF, kReceiverId);
    ASSERT_NO_FATAL_FAILURE(Connect(receiver.get()));
    YDKPtr<YVMVoteViewManager> manager;
    RecordingWindow window;
    ASSERT_NO_FATAL_FAILURE(OpenManager(&window, &manager));

    YDKPtr<YVMQuestion> question = FiveAnswerQuestion(manager);
    ASSERT_FALSE(question.IsNull());
    ASSERT_TRUE(manager->StartAssessment(ListOf(question), 0));
    ASSERT_TRUE(Pump([&] { return manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    ASSERT_TRUE(receiver->VotingOpen());
    const std::vector<uint8_t> keys = ScriptedKeys();
    std::mt19937 random(118);
    const std::vector<int32_t> order = Shuffled(random);
    const std::vector<int32_t> first(order.begin(), order.begin() + 12), rest(order.begin() + 12, order.end());
    Answer(stack, first, keys, random);
    const std::string id = std::to_string(question->GetID());
    ASSERT_TRUE(Pump([&] { return Query("SELECT COUNT(*) FROM QUESTION_RESPONSE WHERE QuestionID = " + id) ==
                                  std::vector<std::string>{"12"}; }));

    stack.Unplug();
    ASSERT_TRUE(Pump([&] { return Receiver().IsNull(); }));
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(manager->GetAssessmentState(), YVM_ASSESSMENT_STARTED);
    EXPECT_TRUE(manager->HasVoteDevice());

    receiver = std::make_unique<ybstest::SimVoteReceiver>(kReceiverProduct & 0xFFFFFF, kReceiverId);
    ASSERT_NO_FATAL_FAILURE(s_stack->PlugHub());
    ASSERT_NO_FATAL_FAILURE(s_stack->PlugReceiver(receiver.get()));
    ASSERT_TRUE(Pump([&] { return receiver->VotingOpen(); }));
    EXPECT_EQ(std::vector<uint8_t>{0x9F}, receiver->KeyMasks());
    Answer(stack, rest, keys, random);
    ASSERT_TRUE(Pump([&] { return manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
    EXPECT_FALSE(receiver->VotingOpen());
    EXPECT_EQ(Query("SELECT COUNT(*) FROM QUESTION_RESPONSE WHERE QuestionID = " + id),
              std::vector<std::string>{"30"});
    YDKPtr<YOSXMLElement> tree;
    ASSERT_TRUE(manager->GetQuestionResults(question, &tree));
    EXPECT_EQ(Counts(Written(tree)), (std::vector<std::string>{"12", "8", "5", "3", "2"}));

    stack.Unplug();
    EXPECT_TRUE(Pump([&] { return Receiver().IsNull(); }));
    manager->RemoveCallback(&window);
    manager.Release();
    Activate(nullptr);
    yoreltest::PumpFor(std::chrono::milliseconds(50));
}

// The poll's start and end as the windows hear them.
class PollWindow : public RecordingWindow
{
public:
    void OnAssessmentStarting() override { Add("starting"); }
    void OnAssessmentStarted() override { Add("started"); }
    void OnAssessmentStopped() override { Add("stopped"); }
};

// The receiver refuses to open voting, once with nobody waiting and once
// with a stop pressed meanwhile: the start ends (the manager idle, the
// activity free, the windows told). The hub sends the open again until the
// receiver takes it; its voting is closed again. The next poll opens and
// is answered.
TEST_F(VoteHandsets, AStartTheReceiverRefusesEndsAndTheNextPollRuns)
{
    YDKPtr<YVMClass> classObject;
    ActivateThirty(L"Class Refused", &classObject);
    DeviceStack& stack = *s_stack;
    ybstest::SimVoteReceiver receiver(kReceiverProduct & 0xFFFFFF, kReceiverId);
    ASSERT_NO_FATAL_FAILURE(Connect(&receiver));
    YDKPtr<YVMVoteViewManager> manager;
    PollWindow window;
    ASSERT_NO_FATAL_FAILURE(OpenManager(&window, &manager));
    YDKPtr<YVMVoteSettings> settings = Settings();
    ASSERT_FALSE(settings.IsNull());

    for (const bool stopMeanwhile : {false, true})
    {
        SCOPED_TRACE(stopMeanwhile ? "stopped meanwhile" : "no stop");
        window.calls.clear();
        receiver.RefuseOpens(3);
        YDKPtr<YVMQuestion> question = FiveAnswerQuestion(manager);
        ASSERT_FALSE(question.IsNull());
        ASSERT_TRUE(manager->StartAssessment(ListOf(question), 0));
        if (stopMeanwhile)
        {
            manager->StopAssessment();
            EXPECT_EQ(manager->GetAssessmentState(), YVM_ASSESSMENT_STOPPING);
        }
        ASSERT_TRUE(Pump([&] { return manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }))
            << manager->GetAssessmentState() << " " << ::testing::PrintToString(window.calls);
        EXPECT_TRUE(Pump([&] { return window.Heard("stopped"); }));
        EXPECT_FALSE(window.Heard("started"));
        EXPECT_TRUE(settings->GetActivityOwner().IsFree());
        EXPECT_TRUE(manager->IsDeviceReady());
        // The fourth open is taken, and closed.
        ASSERT_TRUE(Pump([&] { return receiver.CountReceived(3, 0x85) == 4 * (stopMeanwhile ? 2u : 1u); }));
        ASSERT_TRUE(Pump([&] { return !receiver.VotingOpen(); }));
        EXPECT_EQ(manager->GetAssessmentState(), YVM_ASSESSMENT_IDLE);
    }

    YDKPtr<YVMQuestion> question = FiveAnswerQuestion(manager);
    ASSERT_FALSE(question.IsNull());
    ASSERT_TRUE(manager->StartAssessment(ListOf(question), 0));
    ASSERT_TRUE(Pump([&] { return manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    ASSERT_TRUE(receiver.VotingOpen());
    std::mt19937 random(84);
    Answer(stack, Shuffled(random), ScriptedKeys(), random);
    ASSERT_TRUE(Pump([&] { return manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM QUESTION_RESPONSE WHERE QuestionID = " + std::to_string(question->GetID())),
              std::vector<std::string>{"30"});

    stack.Unplug();
    EXPECT_TRUE(Pump([&] { return Receiver().IsNull(); }));
    manager->RemoveCallback(&window);
    manager.Release();
    Activate(nullptr);
    yoreltest::PumpFor(std::chrono::milliseconds(50));
}

// A program that is no bus host runs a vote on the handsets: its master is a
// proxy of this process's, the start reaches the receiver behind the hub
// (voting opens), the handsets' answers reach the client's listener with
// their units, and its stop closes voting.
TEST_F(VoteHandsets, AClientProcessRunsAVoteOnTheHandsetsThroughTheProxies)
{
    DeviceStack& stack = *s_stack;
    ybstest::SimVoteReceiver receiver(kReceiverProduct & 0xFFFFFF, kReceiverId);
    ASSERT_NO_FATAL_FAILURE(Connect(&receiver));

    std::unique_ptr<yoreltest::ProcessPeer> peer = StartPeerIn(VOTE_PEER, {});
    yoreltest::ProcessPeer& client = *peer;
    const std::string attached = "devices " + std::to_string(kReceiverId) + ":1:0";
    ASSERT_TRUE(Pump([&] { return PeerAsk(client, "devices", "devices") == attached; }));
    ASSERT_EQ(PeerAsk(client, "listen", "listening"), "listening");

    const size_t mark = client.LineCount();
    ASSERT_EQ(PeerAsk(client, "start", "started"), "started 1");
    ASSERT_TRUE(Pump([&] { return receiver.VotingOpen(); }));
    EXPECT_FALSE(PeerLine(client, "event master 2 0", mark).empty());

    stack.Send({ybstest::SimVoteReceiver::VoterData({{4, 0, 1, 50}, {7, 0, 2, 60}}),
                ybstest::SimVoteReceiver::VoterData({{29, 0, 1, 70}})});
    ASSERT_TRUE(Pump([&] { return !client.WaitLine("event master 2 2 29", mark, std::chrono::milliseconds(0)).empty(); }));
    std::vector<std::string> answers;
    for (const std::string& line : client.Lines(mark))
        if (line.rfind("event master 2 2 ", 0) == 0)
            answers.push_back(line);
    EXPECT_EQ(answers, (std::vector<std::string>{"event master 2 2 4", "event master 2 2 7", "event master 2 2 29"}));

    ASSERT_EQ(PeerAsk(client, "stop", "stopped"), "stopped 1");
    ASSERT_TRUE(Pump([&] { return !receiver.VotingOpen(); }));
    EXPECT_FALSE(PeerLine(client, "event master 2 1", mark).empty());
    client.Command("quit");
    EXPECT_EQ(PeerLine(client, "bye", 0), "bye");
    EXPECT_EQ(client.WaitExit(), 0);

    stack.Unplug();
    EXPECT_TRUE(Pump([&] { return Receiver().IsNull(); }));
}
} // namespace
