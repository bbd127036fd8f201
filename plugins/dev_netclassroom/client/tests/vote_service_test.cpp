// The vote service and its assessments against a scripted teacher's machine:
// the messages it handles, what it sends for each answer, submission and help
// request, and the rules of the walk, of changing answers and of submitting.
#include <atomic>

#include "ServiceTestSupport.h"
#include "YMPVoteServiceImpl.h"

namespace
{
using namespace clienttest;

// `mask` holds the choices on offer, with bit n - 1 standing for choice n: 0x1f offers 1 to 5 and
// 0x60 offers 6 and 7. `given` is a preset answer in the same form, so 0x04 is choice 3, and 0
// leaves the response list empty.
YMPVoteQuestionElementPtr Choice(int16_t type, uint8_t mask, uint8_t given = 0)
{
    auto responses = boost::make_shared<YMPVoteResponseList>();
    if (given)
        responses->push_back(boost::make_shared<YMPVoteResponseElement>(static_cast<char>(given)));
    return boost::make_shared<YMPVoteQuestionElement>(type, static_cast<char>(mask), responses);
}

YMPVoteQuestionElementPtr Text(int16_t type, std::vector<std::string> given = {})
{
    auto responses = boost::make_shared<YMPVoteResponseList>();
    for (const std::string& text : given)
        responses->push_back(boost::make_shared<YMPVoteResponseElement>(text));
    // The 2 and the 3 are the number of responses asked for and the precision, as
    // TextAnswersAndUnknownTypes reads them back.
    return boost::make_shared<YMPVoteQuestionElement>(type, 2, 3, responses);
}

YMPMessagePtr Definition(uint16_t options, const std::vector<YMPVoteQuestionElementPtr>& questions)
{
    auto definition = boost::make_shared<YMPVoteDefineAssessmentV2>();
    definition->SetTestOptions(static_cast<int16_t>(options));
    for (const YMPVoteQuestionElementPtr& question : questions)
        definition->AddQuestion(question);
    return definition;
}

// Each pair is a mask of choices and a preset. Unlike in Choice, the preset is a choice number and
// not a mask: 3 means choice 3, and 0 means none.
YMPMessagePtr DefinitionV1(uint16_t options, const std::vector<std::pair<uint8_t, uint8_t>>& questions)
{
    auto definition = boost::make_shared<YMPVoteDefineAssessment>();
    definition->SetTestOptions(static_cast<int16_t>(options));
    for (const auto& question : questions)
        definition->AddQuestion(static_cast<char>(question.first), static_cast<char>(question.second));
    return definition;
}

class VoteServiceTest : public ::testing::Test
{
protected:
    // The version given is the one the connection negotiates, and it decides which definitions are
    // accepted and which messages go out. `events` is kept from one Open to the next, so a test
    // that opens again and counts events clears it first.
    void Open(uint32_t version)
    {
        link.reset(new ServiceLink(version));
        service = link->loop.Invoke([&]() { return YMPVoteServiceImpl::Create(link->vote); });
        link->loop.Invoke([&]() {
            service->SetEventCallback([this](int event) { events.push_back(event); });
            return 0;
        });
    }
    // The service is released on its loop while the link is alive. Tests that run once per version
    // call this themselves and then drop the link, after which the framework's own call finds
    // nothing to do.
    void TearDown() override
    {
        if (link)
            link->loop.Invoke([&]() {
                service.reset();
                return 0;
            });
    }
    // The teacher's message, handled on the device's main loop.
    void Teacher(const YMPMessagePtr& message, size_t eventsAfter)
    {
        ASSERT_TRUE(link->Deliver(YMP_PROTOCOL_VOTE, message));
        // The callback appends on the loop, so the size is read there too.
        ASSERT_TRUE(WaitFor([&]() { return link->loop.Invoke([&]() { return events.size() >= eventsAfter; }); }));
    }
    // Handled as if received, for what the server may not send.
    void Arrive(const YMPMessagePtr& message)
    {
        // Bypasses the link, and the message has been handled when Invoke returns, so no wait is
        // needed.
        link->loop.Invoke([&]() {
            service->OnMessage(link->client, message);
            return 0;
        });
    }
    // The pointer is fetched on the loop, and it stays null when the service has no current
    // assessment.
    YMPVoteAssessmentPtr Current()
    {
        return link->loop.Invoke([&]() {
            YMPVoteAssessmentPtr assessment;
            service->GetAssessment(assessment);
            return assessment;
        });
    }
    // The device's messages 260, once `count` have arrived.
    std::vector<YMPMessagePtr> Sent(size_t count)
    {
        // Waits for at least `count`, so callers still check the size to catch a message too many.
        // It is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(WaitFor([&]() { return link->ReceivedCount() >= count; }));
        return link->Received();
    }

    LogCapture log;
    std::unique_ptr<ServiceLink> link;
    boost::shared_ptr<YMPVoteServiceImpl> service;
    std::vector<int> events;
};

TEST_F(VoteServiceTest, MessagesRaiseEventsAndKeepFeedback)
{
    Open(2);
    // A start before any definition, then a stop without an assessment.
    ASSERT_TRUE(link->Deliver(YMP_PROTOCOL_VOTE, boost::make_shared<YMPVoteStartAssessment>()));
    // The start sent before it raises no event, which is why it went through Deliver with no wait.
    // The stop gives the first entry, a 2, even with no assessment to end.
    Teacher(boost::make_shared<YMPVoteStopAssessment>(), 1);
    EXPECT_EQ(events, (std::vector<int>{2}));
    EXPECT_FALSE(Current());

    Teacher(Definition(0x0406, {Choice(1, 0x60), Choice(2, 0x1f)}), 2);
    Teacher(boost::make_shared<YMPVoteStartAssessment>(), 3);
    Teacher(boost::make_shared<YMPVoteVoterFeedback>(3, 7), 4);
    // 2 is the early stop, 0 the definition, 1 the start and 3 the feedback.
    EXPECT_EQ(events, (std::vector<int>{2, 0, 1, 3}));
    ASSERT_TRUE(Current());
    EXPECT_EQ(Current()->GetQuestionCount(), 2u);
    EXPECT_EQ(Current()->GetTestOptions(), 0x0406);

    struct Expect
    {
        bool score;
        uint8_t scoreValue;
        bool help;
        bool helpOn;
    };
    auto read = [&]() {
        return link->loop.Invoke([&]() {
            // Zeroed first, so the values are defined even where a getter returns false and may
            // leave its argument untouched.
            Expect got{};
            got.score = service->GetFeedbackScore(got.scoreValue);
            got.help = service->GetFeedbackHelp(got.helpOn);
            return got;
        });
    };
    Expect score = read();
    // Feedback of kind 3 is a score, here 7; kind 5 below is the help state, with 1 for on. One
    // feedback is held at a time, so the score is gone once the help state arrives.
    EXPECT_TRUE(score.score);
    EXPECT_EQ(score.scoreValue, 7);
    EXPECT_FALSE(score.help);
    Teacher(boost::make_shared<YMPVoteVoterFeedback>(5, 1), 5);
    Expect help = read();
    EXPECT_FALSE(help.score);
    EXPECT_TRUE(help.help);
    EXPECT_TRUE(help.helpOn);

    // A new definition drops the feedback; a stop leaves none current.
    Teacher(Definition(0, {Choice(2, 0x03)}), 6);
    EXPECT_FALSE(link->loop.Invoke([&]() {
        int32_t mode = -1;
        return service->GetFeedbackMode(mode);
    }));
    Teacher(boost::make_shared<YMPVoteStopAssessment>(), 7);
    EXPECT_FALSE(Current());

    // Without a callback everything is handled the same way.
    link->loop.Invoke([&]() {
        service->SetEventCallback(YMPVoteService::EventCallback());
        return 0;
    });
    // With no callback there is no event for Teacher to wait for, so the test watches for the
    // assessment to appear, and the event count stays at seven.
    ASSERT_TRUE(link->Deliver(YMP_PROTOCOL_VOTE, Definition(0, {Choice(2, 0x03)})));
    EXPECT_TRUE(WaitFor([&]() { return Current() != nullptr; }));
    EXPECT_EQ(events.size(), 7u);
}

TEST_F(VoteServiceTest, DefinitionOfTheWrongVersionIsRefused)
{
    Open(2);
    Teacher(Definition(0, {Choice(2, 0x03)}), 1);
    YMPVoteAssessmentPtr before = Current();
    // Goes in through Arrive, since a connection of version 2 need not carry a definition of
    // version 1.
    Arrive(DefinitionV1(0, {{0x03, 0}}));
    // The same object and not just an equal one, so the refused definition has not rebuilt the
    // assessment or lost its answers.
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(log.Count("ProcessDefineAssessment: Invalid Define Assessment Version: 1.0"), 1u);
}

TEST_F(VoteServiceTest, HelpRequestsByVersion)
{
    for (uint32_t version : {1u, 2u})
    {
        SCOPED_TRACE(version);
        Open(version);
        EXPECT_EQ(link->vote->GetNegotiatedVersion(), version);
        EXPECT_TRUE(link->loop.Invoke([&]() { return service->ToggleHelp(); }));
        std::vector<YMPMessagePtr> sent = Sent(1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]->GetMessageType(), YMP_MSG_VOTE_VOTER_DATA);
        if (version == 1)
        {
            auto data = boost::dynamic_pointer_cast<YMPVoteVoterData>(sent[0]);
            ASSERT_TRUE(data);
            EXPECT_EQ(data->GetVersion(), "1.0");
            // No assessment was defined in this test, so the question number and the time are both
            // 0. In version 1 a help request is told by the value 11 in the field that otherwise
            // carries the choice; version 2 has a separate command for it, 2.
            EXPECT_EQ(data->GetQuestionNumber(), 0);
            EXPECT_EQ(data->GetQuestionData(), 11);
            EXPECT_EQ(data->GetTimeUSec(), 0u);
        }
        else
        {
            auto data = boost::dynamic_pointer_cast<YMPVoteVoterDataV2>(sent[0]);
            ASSERT_TRUE(data);
            EXPECT_EQ(data->GetVersion(), "2.0");
            EXPECT_EQ(data->GetQuestionNumber(), 0);
            EXPECT_EQ(data->GetCommand(), 2);
            EXPECT_EQ(data->GetTimeUSec(), 0u);
            EXPECT_TRUE(!data->GetResponses() || data->GetResponses()->empty());
        }
        TearDown();
        // Dropping the link here means the next Open starts clean, and the framework's TearDown
        // after the last round has no loop to call.
        link.reset();
    }
    // Before the handshake there is no version to speak.
    auto detached = boost::make_shared<YMPServiceConnectionInfo>(false, 2, boost::make_shared<YMPVoteProtocolHandler>(0));
    // This connection has no protocol attached, so its version reads 0 and the request is refused
    // with a log line rather than sent in some default form.
    EXPECT_FALSE(YMPVoteServiceImpl::Create(detached)->ToggleHelp());
    EXPECT_EQ(log.Count("ToggleHelp: Invalid Protocol Version: 0"), 1u);
}

TEST_F(VoteServiceTest, ChoicesAndPresets)
{
    Open(2);
    Teacher(Definition(0x0004, {Choice(1, 0x60), Choice(2, 0x1f, 0x04)}), 1);
    YMPVoteAssessmentPtr assessment = Current();
    ASSERT_TRUE(assessment);
    link->loop.Invoke([&]() {
        YMPVoteQuestionPtr trueFalse = assessment->GetNextQuestion();
        // The mask 0x60 offers 6 and 7 alone, so 1 to 5 are refused here although they are valid
        // numbers for other questions.
        for (uint32_t choice = 1; choice <= 5; ++choice)
            EXPECT_FALSE(trueFalse->SetVoterResponse(choice)) << choice;
        EXPECT_FALSE(trueFalse->SetVoterResponse(0u));
        EXPECT_FALSE(trueFalse->SetVoterResponse(8u));
        EXPECT_FALSE(trueFalse->HasVoterResponse());
        EXPECT_TRUE(trueFalse->SetVoterResponse(6u));
        // Replacing 6 by 7 works because the option 0x0004 allows an answer to be changed;
        // MultiAttemptRules covers both settings.
        EXPECT_TRUE(trueFalse->SetVoterResponse(7u));
        // The preset 0x04 is choice 3.
        YMPVoteQuestionPtr multiple = assessment->GetNextQuestion();
        uint32_t choice = 0;
        EXPECT_TRUE(multiple->GetVoterResponse(choice));
        EXPECT_EQ(choice, 3u);
        std::vector<std::string> texts;
        EXPECT_FALSE(multiple->GetVoterResponse(texts));
        uint8_t precision = 0;
        EXPECT_FALSE(multiple->GetPrecision(precision));
        return 0;
    });
    // Seven choices are refused above, 1 to 5, 0 and 8, but six of them leave this line, so one is
    // turned down without it.
    EXPECT_EQ(log.Count("SetVoterResponse: Invalid response"), 6u);
    EXPECT_EQ(log.Count("GetVoterResponse: Not valid for question type 2"), 1u);
    EXPECT_EQ(log.Count("GetPrecision: Not valid for question type 2"), 1u);
    std::vector<YMPMessagePtr> sent = Sent(2);
    ASSERT_EQ(sent.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        auto data = boost::dynamic_pointer_cast<YMPVoteVoterDataV2>(sent[i]);
        ASSERT_TRUE(data && data->GetResponses() && data->GetResponses()->size() == 1u);
        EXPECT_EQ(data->GetQuestionNumber(), 1);
        EXPECT_EQ(data->GetCommand(), 0);
        // Version 2 sends an answer as a mask: choice 6 is 1 << 5 = 0x20 and choice 7 is 1 << 6 =
        // 0x40. The preset of the second question is not sent, as it came from the teacher.
        EXPECT_EQ(static_cast<uint8_t>(data->GetResponses()->front()->GetResponse()), i == 0 ? 0x20 : 0x40);
    }
}

TEST_F(VoteServiceTest, VersionOneQuestions)
{
    Open(1);
    // A version 1 definition carries no question type, so the type has to follow from the mask:
    // 0x7f, which includes choices 6 and 7, gives type 1, and 0x1f gives type 2.
    Teacher(DefinitionV1(0, {{0x7f, 3}, {0x1f, 0}, {0x03, 9}}), 1);
    YMPVoteAssessmentPtr assessment = Current();
    ASSERT_TRUE(assessment);
    link->loop.Invoke([&]() {
        YMPVoteQuestionPtr first = assessment->GetNextQuestion();
        EXPECT_EQ(first->GetType(), 1);
        uint32_t choice = 0;
        EXPECT_TRUE(first->GetVoterResponse(choice));
        EXPECT_EQ(choice, 3u);
        EXPECT_TRUE(first->HasVoterResponse());
        // Without multi-attempt the preset blocks a change.
        EXPECT_FALSE(first->SetVoterResponse(4u));
        YMPVoteQuestionPtr second = assessment->GetNextQuestion();
        EXPECT_EQ(second->GetType(), 2);
        EXPECT_TRUE(second->SetVoterResponse(5u));
        // A preset outside 1 to 7 is no response.
        EXPECT_FALSE(assessment->GetNextQuestion()->HasVoterResponse());
        return 0;
    });
    // One message for three questions: the refused change and the presets send nothing. It carries
    // the choice number itself, 5, where version 2 would send the mask 0x10.
    std::vector<YMPMessagePtr> sent = Sent(1);
    auto data = boost::dynamic_pointer_cast<YMPVoteVoterData>(sent.at(0));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetQuestionNumber(), 2);
    EXPECT_EQ(data->GetQuestionData(), 5);
}

// Changing an answer, with and without multi-attempt.
TEST_F(VoteServiceTest, MultiAttemptRules)
{
    // `results` holds what each call returns, `sends` the messages that go out and `refusals` the
    // log lines, so an answer that is accepted but not sent can be told from one that is refused.
    struct Case
    {
        uint16_t options;
        std::vector<uint32_t> choices;
        std::vector<bool> results;
        size_t sends;
        size_t refusals;
    };
    // Without the option, the first answer is final: even giving 1 again is refused. With 0x0004
    // all four calls succeed, but an answer equal to the one held is not sent again, so 1, 1, 2, 2
    // makes two messages.
    const Case cases[] = {
        {0x0000, {1, 2, 1}, {true, false, false}, 1, 2},
        {0x0004, {1, 1, 2, 2}, {true, true, true, true}, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options);
        // The log is shared by both rounds, and the refusals are counted per round.
        log.Clear();
        Open(2);
        Teacher(Definition(c.options, {Choice(2, 0x07)}), 1);
        YMPVoteAssessmentPtr assessment = Current();
        std::vector<bool> results = link->loop.Invoke([&]() {
            YMPVoteQuestionPtr question = assessment->GetNextQuestion();
            std::vector<bool> got;
            for (uint32_t choice : c.choices)
                got.push_back(question->SetVoterResponse(choice));
            return got;
        });
        EXPECT_EQ(results, c.results);
        // The help request serves as an end mark. It goes out after the answers, so once `sends` +
        // 1 messages are in, an extra answer would have arrived before it and would show in the
        // exact count.
        link->loop.Invoke([&]() { return service->ToggleHelp(); });
        std::vector<YMPMessagePtr> sent = Sent(c.sends + 1);
        EXPECT_EQ(sent.size(), c.sends + 1);
        EXPECT_EQ(log.Count("SetVoterResponse: Not allowed to change response - multi-attempt disabled"), c.refusals);
        TearDown();
        link.reset();
        events.clear();
    }
}

TEST_F(VoteServiceTest, WalkingThreeQuestions)
{
    Open(2);
    Teacher(Definition(0x0003, {Choice(2, 0x03, 0x01), Choice(2, 0x03, 0x02), Choice(2, 0x03)}), 1);
    YMPVoteAssessmentPtr assessment = Current();
    link->loop.Invoke([&]() {
        // Before the first step there is no current question, so it is possible to move on but not
        // back.
        EXPECT_TRUE(assessment->CanMoveNext());
        EXPECT_FALSE(assessment->CanMovePrevious());
        for (uint32_t number = 1; number <= 3; ++number)
            EXPECT_EQ(assessment->GetNextQuestion()->GetQuestionNumber(), number);
        // Stepping past the end gives null and leaves question 3 current, as the step back to
        // question 2 below shows.
        EXPECT_FALSE(assessment->GetNextQuestion());
        EXPECT_FALSE(assessment->CanMoveNext());
        EXPECT_TRUE(assessment->CanMovePrevious());
        EXPECT_EQ(assessment->GetPreviousQuestion()->GetQuestionNumber(), 2u);
        EXPECT_EQ(assessment->GetNextQuestion()->GetQuestionNumber(), 3u);
        // Questions 1 and 2 are answered.
        EXPECT_EQ(assessment->GetFirstUnansweredQuestion()->GetQuestionNumber(), 3u);
        EXPECT_TRUE(assessment->GetFirstUnansweredQuestion()->SetVoterResponse(1u));
        // With every question answered the call still gives question 3 and not null, so its result
        // alone does not say that something is left to answer.
        EXPECT_EQ(assessment->GetFirstUnansweredQuestion()->GetQuestionNumber(), 3u);
        EXPECT_FALSE(assessment->GetNextQuestion());
        return 0;
    });
}

// When submitting is enabled, by the options and the answers given.
TEST_F(VoteServiceTest, SubmitRules)
{
    Open(2);
    struct Case
    {
        uint16_t options;
        bool beforeWalk;
        bool walkedNoAnswers;
        bool exceptCurrentOneMissing; // the last question unanswered and current
        bool allAnswered;
    };
    // Read together, the rows show that 0x0400 turns submission on once the walk has reached the
    // end, that 0x0080 adds the demand for answers, and that 0x0080 without 0x0400 leaves it off
    // whatever is answered.
    const Case cases[] = {
        {0x0400, false, true, true, true},
        {0x0480, false, false, true, true},
        {0x0080, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options);
        // The service is the same for all rows, so the expected total is the count so far plus the
        // event of this definition.
        Teacher(Definition(c.options, {Choice(2, 0x03), Choice(2, 0x03)}), events.size() + 1);
        YMPVoteAssessmentPtr assessment = Current();
        link->loop.Invoke([&]() {
            EXPECT_EQ(assessment->IsSubmitEnabled(), c.beforeWalk);
            YMPVoteQuestionPtr first = assessment->GetNextQuestion();
            YMPVoteQuestionPtr second = assessment->GetNextQuestion();
            EXPECT_EQ(assessment->IsSubmitEnabled(), c.walkedNoAnswers);
            first->SetVoterResponse(1u);
            // Question 2 is current and still open, and this check leaves it out. With 0x0480 it
            // is therefore true here, while the plain check needs the answer given on the next
            // line.
            EXPECT_EQ(assessment->IsSubmitEnabledExceptCurrent(), c.exceptCurrentOneMissing);
            second->SetVoterResponse(2u);
            EXPECT_EQ(assessment->IsSubmitEnabled(), c.allAnswered);
            return 0;
        });
    }
}

TEST_F(VoteServiceTest, SubmissionNumbersAndFreezing)
{
    for (uint32_t version : {1u, 2u})
    {
        SCOPED_TRACE(version);
        log.Clear();
        Open(version);
        // The same three questions in the form each version accepts, with options that allow both
        // submission and changed answers.
        YMPMessagePtr definition =
            version == 1 ? DefinitionV1(0x0404, {{0x03, 0}, {0x03, 0}, {0x03, 0}})
                         : Definition(0x0404, {Choice(2, 0x03), Choice(2, 0x03), Choice(2, 0x03)});
        Teacher(definition, 1);
        YMPVoteAssessmentPtr assessment = Current();
        link->loop.Invoke([&]() {
            // The last question has not been reached yet, so this is refused and logged, and
            // nothing is sent.
            EXPECT_FALSE(assessment->SendSubmit());
            for (int i = 0; i < 3; ++i)
                assessment->GetNextQuestion();
            // Steps back from question 3 so that the current question is 2. The submission carries
            // the current number, which a test ending on the last question could not tell from the
            // question count. Stepping back does not turn submission off again.
            YMPVoteQuestionPtr second = assessment->GetPreviousQuestion();
            EXPECT_TRUE(assessment->SendSubmit());
            EXPECT_FALSE(assessment->SendSubmit());
            // Choice 1 is on offer and 0x0004 allows changes, so the refusal comes from the
            // submission alone.
            EXPECT_FALSE(second->SetVoterResponse(1u));
            return 0;
        });
        EXPECT_EQ(log.Count("SendSubmit: Submit is not enabled"), 1u);
        EXPECT_EQ(log.Count("SendSubmit: Already submitted"), 1u);
        EXPECT_EQ(log.Count("SetVoterResponse: Not allowed to change response - test submitted"), 1u);
        std::vector<YMPMessagePtr> sent = Sent(1);
        ASSERT_EQ(sent.size(), 1u);
        if (version == 1)
        {
            auto data = boost::dynamic_pointer_cast<YMPVoteVoterData>(sent[0]);
            ASSERT_TRUE(data);
            EXPECT_EQ(data->GetQuestionNumber(), 2);
            // In version 1 the submission shares a field with the choices, 1 to 7, and the help
            // request, 11; its value is 8. Version 2 uses command 1.
            EXPECT_EQ(data->GetQuestionData(), 8);
        }
        else
        {
            auto data = boost::dynamic_pointer_cast<YMPVoteVoterDataV2>(sent[0]);
            ASSERT_TRUE(data);
            EXPECT_EQ(data->GetQuestionNumber(), 2);
            EXPECT_EQ(data->GetCommand(), 1);
        }
        TearDown();
        link.reset();
        events.clear();
    }
}

TEST_F(VoteServiceTest, TextAnswersAndUnknownTypes)
{
    Open(2);
    Teacher(Definition(0x0480, {Text(3, {"kept"}), Text(4), Text(5), Choice(9, 0x03)}), 1);
    // The unknown type is logged when the question is built, and it does not cost the definition
    // its other three questions.
    EXPECT_EQ(log.Count("YMPVoteQuestionImpl: Invalid question type: 9"), 1u);
    YMPVoteAssessmentPtr assessment = Current();
    link->loop.Invoke([&]() {
        YMPVoteQuestionPtr alphanumeric = assessment->GetNextQuestion();
        std::vector<std::string> texts;
        EXPECT_TRUE(alphanumeric->GetVoterResponse(texts));
        EXPECT_EQ(texts, (std::vector<std::string>{"kept"}));
        YMPVoteQuestionPtr numeric = assessment->GetNextQuestion();
        uint8_t precision = 0;
        EXPECT_TRUE(numeric->GetPrecision(precision));
        EXPECT_EQ(precision, 3);
        EXPECT_EQ(numeric->GetNumRequiredResponses(), 2);
        // Two texts for the two responses asked for; they must go out as separate entries in this
        // order, which is checked below.
        EXPECT_TRUE(numeric->SetVoterResponse(std::vector<std::string>{"3.14", "2"}));
        // The question asks for two responses, yet a single text is accepted, so the number is not
        // enforced here.
        EXPECT_TRUE(assessment->GetNextQuestion()->SetVoterResponse(std::vector<std::string>{"An essay"}));
        YMPVoteQuestionPtr unknown = assessment->GetNextQuestion();
        // Type 9 is turned into 0, a type that takes neither a choice nor a text. The question
        // keeps its place in the walk but cannot be answered, and with 0x0480 that blocks the
        // submission.
        EXPECT_EQ(unknown->GetType(), 0);
        EXPECT_FALSE(unknown->SetVoterResponse(1u));
        EXPECT_FALSE(unknown->SetVoterResponse(std::vector<std::string>{"x"}));
        EXPECT_FALSE(unknown->HasVoterResponse());
        // The unknown question keeps submission off.
        EXPECT_FALSE(assessment->IsSubmitEnabled());
        return 0;
    });
    // The numeric answer and the essay; the preset "kept" is the teacher's and is not sent back.
    std::vector<YMPMessagePtr> sent = Sent(2);
    ASSERT_EQ(sent.size(), 2u);
    auto numeric = boost::dynamic_pointer_cast<YMPVoteVoterDataV2>(sent[0]);
    ASSERT_TRUE(numeric && numeric->GetResponses());
    EXPECT_EQ(numeric->GetQuestionNumber(), 2);
    ASSERT_EQ(numeric->GetResponses()->size(), 2u);
    EXPECT_EQ(numeric->GetResponses()->at(0)->GetResponseText(), "3.14");
    EXPECT_EQ(numeric->GetResponses()->at(1)->GetResponseText(), "2");

    // On a version-1 connection text answers are kept but not sent.
    TearDown();
    link.reset();
    Open(1);
    // A version 1 definition has no way to carry a text question, so the assessment is built by
    // hand around the service.
    YMPVoteQuestionList questions{Text(3)};
    auto textual = boost::make_shared<YMPVoteAssessmentImpl>(service, 0, questions);
    // False means both that the call returned false and that the text is held afterwards. A caller
    // can therefore not take false as proof that the answer was refused.
    EXPECT_FALSE(link->loop.Invoke([&]() {
        YMPVoteQuestionPtr question = textual->GetNextQuestion();
        return question->SetVoterResponse(std::vector<std::string>{"no"}) || !question->HasVoterResponse();
    }));
    link->Settle();
    EXPECT_EQ(link->ReceivedCount(), 0u);
}

TEST_F(VoteServiceTest, QuestionOutlivingItsAssessment)
{
    Open(2);
    Teacher(Definition(0x0004, {Choice(2, 0x03), Choice(2, 0x03)}), 1);
    YMPVoteAssessmentPtr first = Current();
    // Keeps question 2 of the first assessment, a number the one that replaces it does not have,
    // so the message below can be traced to the old question.
    YMPVoteQuestionPtr held = link->loop.Invoke([&]() {
        first->GetNextQuestion();
        return first->GetNextQuestion();
    });
    Teacher(Definition(0x0004, {Choice(2, 0x03)}), 2);
    Teacher(boost::make_shared<YMPVoteStartAssessment>(), 3);
    EXPECT_TRUE(link->loop.Invoke([&]() { return held->SetVoterResponse(2u); }));
    std::vector<YMPMessagePtr> sent = Sent(1);
    auto data = boost::dynamic_pointer_cast<YMPVoteVoterDataV2>(sent.at(0));
    ASSERT_TRUE(data);
    // The question keeps its own number although the current assessment has one question, so the
    // answer is sent with a number that assessment does not know.
    EXPECT_EQ(data->GetQuestionNumber(), 2);
    // Stamped with the new assessment's time, which started just now.
    EXPECT_LT(data->GetTimeUSec(), 20u * 1000 * 1000);
    // After a stop there is no assessment to stamp with: nothing is sent.
    Teacher(boost::make_shared<YMPVoteStopAssessment>(), 4);
    // Choice 1 is on offer and 0x0004 allows the change from 2, so the false can come from the
    // missing assessment and not from the answer.
    EXPECT_FALSE(link->loop.Invoke([&]() { return held->SetVoterResponse(1u); }));
}
} // namespace
