// The vote protocol's messages and the question and response elements.
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "CodecTestSupport.h"
#include "YMPVoteMessages.h"

using namespace codectest;

namespace
{
YMPVoteResponseListPtr Responses(std::initializer_list<YMPVoteResponseElementPtr> items)
{
    return boost::make_shared<YMPVoteResponseList>(items);
}
} // namespace

TEST(VoteMessagesTest, GoldenBytes)
{
    YMPVoteStartAssessment start;
    start.SetProtocolID(YMP_PROTOCOL_VOTE);
    EXPECT_EQ("02 01 01 00 04 31 2E 30 00", HexOf(Written(start)));
    YMPVoteStopAssessment stop;
    stop.SetProtocolID(YMP_PROTOCOL_VOTE);
    EXPECT_EQ("02 01 02 00 04 31 2E 30 00", HexOf(Written(stop)));
    EXPECT_TRUE(ReadMessage<YMPVoteStartAssessment>(Hex("02 01 01 00 04 31 2E 30 00")));
    EXPECT_TRUE(ReadMessage<YMPVoteStopAssessment>(Hex("02 01 02 00 04 31 2E 30 00")));

    YMPVoteVoterFeedback score(YMP_FEEDBACK_SCORE, 85);
    score.SetProtocolID(YMP_PROTOCOL_VOTE);
    EXPECT_EQ("02 01 03 00 04 31 2E 30 00 03 55", HexOf(Written(score)));

    YMPVoteVoterDataV2 answer(1, Responses({boost::make_shared<YMPVoteResponseElement>(char(2))}), 1500000);
    const Bytes bytes = Written(answer);
    EXPECT_EQ(Header(2, 260, "2.0") + Hex("00 01 00 16 E3 60 00 00 01 02 00 01 00"), bytes);

    YMPVoteResponseElement text(std::string("3.14"));
    EXPECT_EQ("00 00 05 33 2E 31 34 00", HexOf(Written(text)));
}

TEST(VoteMessagesTest, VoterDataReadsBack)
{
    YMPVoteVoterDataV2 answer(3, Responses({boost::make_shared<YMPVoteResponseElement>(std::string("3.14")),
                                            boost::make_shared<YMPVoteResponseElement>(char(4))}),
                              2000);
    const auto read = ReadMessage<YMPVoteVoterDataV2>(Written(answer));
    ASSERT_TRUE(read);
    EXPECT_EQ(3, read->GetQuestionNumber());
    EXPECT_EQ(2000u, read->GetTimeUSec());
    EXPECT_EQ(YMP_VOTER_ANSWER, read->GetCommand());
    ASSERT_TRUE(read->GetResponses());
    ASSERT_EQ(2u, read->GetResponses()->size());
    EXPECT_EQ("3.14", (*read->GetResponses())[0]->GetResponseText());
    EXPECT_EQ(0, (*read->GetResponses())[0]->GetResponse());
    EXPECT_EQ(4, (*read->GetResponses())[1]->GetResponse());
    EXPECT_EQ(" QuestionNumber = 3\n TimeUSec = 2000\n Command = 0\n Response = 0\n Response = 3.14\n"
              " Response = 4\n Response = \n",
              BodyOf(*read));

    // A command carries no list, and reads back with an empty one.
    YMPVoteVoterDataV2 submit(0, YMP_VOTER_SUBMIT, 10);
    EXPECT_FALSE(submit.GetResponses());
    const auto submitted = ReadMessage<YMPVoteVoterDataV2>(Written(submit));
    ASSERT_TRUE(submitted);
    EXPECT_EQ(YMP_VOTER_SUBMIT, submitted->GetCommand());
    ASSERT_TRUE(submitted->GetResponses());
    EXPECT_TRUE(submitted->GetResponses()->empty());

    YMPVoteVoterData v1(2, 4, 123456);
    const Bytes v1Bytes = Written(v1);
    EXPECT_EQ(Header(2, 260) + Hex("00 02 04 00 01 E2 40"), v1Bytes);
    const auto v1Read = ReadMessage<YMPVoteVoterData>(v1Bytes);
    ASSERT_TRUE(v1Read);
    EXPECT_EQ(4, v1Read->GetQuestionData());
    EXPECT_EQ(" QuestionNumber = 2\n QuestionData = 4\n TimeUSec = 123456\n", BodyOf(*v1Read));
}

TEST(VoteMessagesTest, DefinitionsOfBothVersions)
{
    YMPVoteDefineAssessment v1;
    v1.SetTestOptions(0x0104);
    v1.AddQuestion(0x60, 1);
    v1.AddQuestion(static_cast<char>(0x87), 9);
    const Bytes v1Bytes = Written(v1);
    EXPECT_EQ(Header(2, 256) + Hex("01 04 02 60 01 87 09"), v1Bytes);
    const auto v1Read = ReadMessage<YMPVoteDefineAssessment>(v1Bytes);
    ASSERT_TRUE(v1Read);
    std::vector<char> questions, data;
    ASSERT_TRUE(v1Read->GetQuestions(questions, data));
    EXPECT_EQ((std::vector<char>{0x60, static_cast<char>(0x87)}), questions);
    EXPECT_EQ((std::vector<char>{1, 9}), data);
    EXPECT_EQ(0x0104, v1Read->GetTestOptions());

    YMPVoteDefineAssessmentV2 v2;
    v2.SetTestOptions(3);
    v2.AddQuestion(boost::make_shared<YMPVoteQuestionElement>(
        YMP_QUESTION_MULTIPLE_CHOICE, char(0x0F), Responses({boost::make_shared<YMPVoteResponseElement>(char(8))})));
    v2.AddQuestion(
        boost::make_shared<YMPVoteQuestionElement>(YMP_QUESTION_NUMERIC, char(2), char(1), YMPVoteResponseListPtr()));
    const Bytes v2Bytes = Written(v2);
    EXPECT_EQ(Header(2, 256, "2.0") + Hex("00 03 00 02 00 02 0F 00 00 00 01 08 00 01 00 00 04 00 02 01 00 00"),
              v2Bytes);
    const auto v2Read = ReadMessage<YMPVoteDefineAssessmentV2>(v2Bytes);
    ASSERT_TRUE(v2Read);
    YMPVoteQuestionList list;
    ASSERT_TRUE(v2Read->GetQuestions(list));
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(YMP_QUESTION_MULTIPLE_CHOICE, list[0]->GetType());
    EXPECT_EQ(0x0F, list[0]->GetQuestion());
    EXPECT_EQ(1u, list[0]->GetResponses()->size());
    EXPECT_EQ(2, list[1]->GetNumRequiredResponses());
    EXPECT_EQ(1, list[1]->GetPrecision());
    // Written without a list, read back with an empty one.
    ASSERT_TRUE(list[1]->GetResponses());
    EXPECT_TRUE(list[1]->GetResponses()->empty());
    EXPECT_EQ(" TestOptions = 3\n Type = 2\n Question = 15\n NumRequiredResponses = 0\n Precision = 0\n"
              " Response = 8\n Response = \n"
              " Type = 4\n Question = 0\n NumRequiredResponses = 2\n Precision = 1\n",
              BodyOf(*v2Read));
}

TEST(VoteMessagesTest, ReadingRules)
{
    struct DefinitionCase
    {
        const char* name;
        Bytes bytes;
        bool read;
        size_t questions;
    };
    const DefinitionCase v2Cases[] = {
        {"count 0xFFFF reads with no questions", Header(2, 256, "2.0") + Hex("00 00 FF FF"), true, 0},
        {"count 0x8000 reads with no questions", Header(2, 256, "2.0") + Hex("00 00 80 00"), true, 0},
        {"a question announced, none there", Header(2, 256, "2.0") + Hex("00 00 00 01"), false, 0},
        {"32767 announced in a short message", Header(2, 256, "2.0") + Hex("00 00 7F FF 00 01 60 00 00 00 00"), false,
         0},
        {"a question with a negative response count",
         Header(2, 256, "2.0") + Hex("00 00 00 01 00 01 60 00 00 FF FF"), true, 1},
    };
    for (const DefinitionCase& c : v2Cases)
    {
        SCOPED_TRACE(c.name);
        YMPVoteDefineAssessmentV2 read;
        EXPECT_EQ(c.read, ReadsMessage(read, c.bytes));
        YMPVoteQuestionList list;
        read.GetQuestions(list);
        EXPECT_EQ(c.questions, list.size());
    }

    // The version 1 count is one byte taken unsigned.
    Bytes many = Header(2, 256) + Hex("00 00 FF");
    for (int i = 0; i < 255; ++i)
        many = many + Hex("40 01");
    const auto v1 = ReadMessage<YMPVoteDefineAssessment>(many);
    ASSERT_TRUE(v1);
    std::vector<char> questions, data;
    v1->GetQuestions(questions, data);
    EXPECT_EQ(255u, questions.size());
    EXPECT_FALSE(ReadMessage<YMPVoteDefineAssessment>(Bytes(many.begin(), many.end() - 1)));

    // Feedback keeps its mode only when both bytes were read.
    YMPVoteVoterFeedback feedback;
    EXPECT_FALSE(ReadsMessage(feedback, Header(2, 259) + Hex("03")));
    EXPECT_EQ(0, feedback.GetMode());
    const auto negative = ReadMessage<YMPVoteVoterFeedback>(Header(2, 259) + Hex("FF 01"));
    ASSERT_TRUE(negative);
    EXPECT_EQ(-1, negative->GetMode());
}

TEST(VoteMessagesTest, AQuestionReadsIntoANewListAndLeavesTheCallersAlone)
{
    const YMPVoteResponseListPtr shared = Responses({boost::make_shared<YMPVoteResponseElement>(char(1))});
    YMPVoteQuestionElement question(YMP_QUESTION_TRUE_FALSE, char(0x60), shared);
    EXPECT_FALSE(ReadsFrom(question, Hex("00 01 60 00 00 00 02 40 00 01 00")));
    EXPECT_TRUE(ReadsFrom(question, Hex("00 01 60 00 00 00 01 40 00 01 00")));
    EXPECT_EQ(1u, shared->size());
    EXPECT_EQ(1, (*shared)[0]->GetResponse());
    ASSERT_NE(shared, question.GetResponses());
    EXPECT_EQ(64, (*question.GetResponses())[0]->GetResponse());

    YMPVoteQuestionElement bare;
    EXPECT_EQ("00 00 00 00 00 00 00", HexOf(Written(bare)));
}

TEST(VoteMessagesTest, ListsTheirCountsCannotCarryAreNotWritten)
{
    YMPVoteDefineAssessment tooMany;
    for (int i = 0; i < 256; ++i)
        tooMany.AddQuestion(1, 1);
    EXPECT_FALSE(Writes(tooMany));

    YMPVoteResponseListPtr responses = boost::make_shared<YMPVoteResponseList>(
        32768, boost::make_shared<YMPVoteResponseElement>(char(1)));
    YMPVoteVoterDataV2 answer(1, responses, 0);
    EXPECT_FALSE(Writes(answer));
    responses->pop_back();
    Bytes bytes;
    ASSERT_TRUE(Writes(answer, &bytes));
    const auto read = ReadMessage<YMPVoteVoterDataV2>(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(32767u, read->GetResponses()->size());
}

TEST(VoteMessagesTest, FeedbackTextForms)
{
    struct FeedbackCase
    {
        int32_t mode;
        char score;
        const char* body;
    };
    const FeedbackCase cases[] = {
        {0, 0, " Mode = Invalid\n"},
        {1, 0, " Mode = Disabled\n"},
        {2, 9, " Mode = Normal\n"},
        {3, 85, " Mode = Score\n Score = 85\n"},
        {4, 0, " Mode = Celebration\n"},
        {5, 1, " Mode = Help\n Help = On\n"},
        {5, 0, " Mode = Help\n Help = Off\n"},
        {7, 1, " Mode = "},
    };
    for (const FeedbackCase& c : cases)
    {
        YMPVoteVoterFeedback feedback(c.mode, c.score);
        EXPECT_EQ(c.body, BodyOf(feedback)) << c.mode;
    }
    YMPVoteStartAssessment start;
    EXPECT_EQ("", BodyOf(start));
}
