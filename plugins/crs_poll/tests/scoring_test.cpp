// Questions, responses and scoring against a real gradebook: the bit-mask
// and text rules as a table, re-grading by attendance, typed answers that
// survive a new key, and writes that fail halfway keeping the old rows.
#include "VoteModelFixture.h"

using namespace votetest;

namespace
{
// Gives each test a class and one session to add questions to. Grades are read back from the
// database and, in the mask test, through the model as well, so the two views are checked against
// each other.
class Scoring : public VoteModelTest
{
protected:
    void SetUp() override
    {
        VoteModelTest::SetUp();
        m_class = NewClass(L"Math");
        m_session = NewSession(m_class, L"Quiz");
    }
    // Reads the score as text straight from the table, which keeps "0.0", a wrong answer, apart
    // from "NULL". The latter also comes back when there is no row, as for a refused response.
    std::string Score(YVMQuestion* question, YVMStudent* student)
    {
        return Value(L"SELECT Score FROM QUESTION_RESPONSE WHERE QuestionID=" + std::to_wstring(question->GetID()) +
                     L" AND StudentID=" + std::to_wstring(student->GetID()));
    }
    // The call succeeds without a response and leaves the pointer null; 0 stands for that here,
    // which is what the cases expect when nothing was stored.
    int32_t Result(YVMQuestion* question, YVMStudent* student)
    {
        YDKPtr<YVMStudentResponse> response;
        EXPECT_TRUE(question->GetStudentResult(student, &response));
        return response.IsNull() ? 0 : response->GetResult();
    }
    // The day has to be the one the fixture's session is held on, because attendance is kept per
    // day and class and decides whether that day's responses are graded. The ASSERT leaves only
    // this helper, not the test that calls it.
    void Attend(YVMStudent* student, int32_t value)
    {
        ASSERT_TRUE(student->SetAttendance(Day(2026, 3, 2), m_class, value));
    }

    YDKPtr<YVMClass> m_class;
    YDKPtr<YVMSession> m_session;
};

// One row of the table: a question's type, key and weight, the mask sent, and what should follow
// from it.
struct MaskCase
{
    int32_t type;
    int32_t key; // 0: none
    float weight;
    int32_t response;
    // Whether SetResponse accepts the mask; when false, the score is "NULL" and the result 0.
    bool stored;
    const char* score;
    int32_t result;
};

TEST_F(Scoring, BitMaskResponsesFollowTheRuleOfTheirType)
{
    // True/false and multiple choice need one bit in common with the key: 6 is 4 + 2 and meets key
    // 4, while 3 is 2 + 1 and doesn't. Multiple answer needs the exact mask, so against key 5 both
    // 1 and 7 are wrong. An empty mask is refused, a weight of 0 makes even a match wrong, and
    // without a key the response is stored but ungraded.
    const MaskCase cases[] = {
        {YVM_QUESTION_MULTIPLE_CHOICE, 4, 2, 6, true, "2.0", YVM_RESULT_CORRECT},
        {YVM_QUESTION_MULTIPLE_CHOICE, 4, 2, 3, true, "0.0", YVM_RESULT_WRONG},
        {YVM_QUESTION_TRUE_FALSE, 1, 1, 3, true, "1.0", YVM_RESULT_CORRECT},
        {YVM_QUESTION_MULTIPLE_ANSWER, 5, 3, 5, true, "3.0", YVM_RESULT_CORRECT},
        {YVM_QUESTION_MULTIPLE_ANSWER, 5, 3, 1, true, "0.0", YVM_RESULT_WRONG},
        {YVM_QUESTION_MULTIPLE_ANSWER, 5, 3, 7, true, "0.0", YVM_RESULT_WRONG},
        {YVM_QUESTION_MULTIPLE_ANSWER, 5, 3, 31, true, "0.0", YVM_RESULT_WRONG},
        {YVM_QUESTION_MULTIPLE_CHOICE, 4, 2, 0, false, "NULL", 0},
        {YVM_QUESTION_MULTIPLE_CHOICE, 4, 2, 36, true, "2.0", YVM_RESULT_CORRECT},
        {YVM_QUESTION_MULTIPLE_CHOICE, 32, 2, 33, true, "2.0", YVM_RESULT_CORRECT},
        {YVM_QUESTION_MULTIPLE_CHOICE, 4, 0, 4, true, "0.0", YVM_RESULT_WRONG},
        {YVM_QUESTION_MULTIPLE_CHOICE, 0, 2, 4, true, "NULL", YVM_RESULT_UNGRADED},
        {YVM_QUESTION_ALPHA, 4, 2, 4, false, "NULL", 0},
    };
    YDKPtr<YVMStudent> ann = NewStudent(m_class, L"Ann");
    for (const MaskCase& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.type) + " key " + std::to_string(c.key) + " response " +
                     std::to_string(c.response));
        // A new question for each case, so Ann's earlier responses can't affect the next one.
        YDKPtr<YVMQuestion> question = NewQuestion(m_session, c.type);
        ASSERT_TRUE(question->SetWeight(c.weight));
        // Key 0 means that SetCorrectAnswer isn't called at all, leaving the question without a
        // key.
        if (c.key != 0)
        {
            ASSERT_TRUE(question->SetCorrectAnswer(c.key));
        }
        EXPECT_EQ(question->SetResponse(ann, c.response, 1500) != 0, c.stored);
        EXPECT_EQ(Score(question, ann), c.score);
        EXPECT_EQ(Result(question, ann), c.result);
        int32_t mask = 0;
        int32_t time = 0;
        if (c.stored)
        {
            ASSERT_TRUE(question->GetResponse(ann, &mask, &time));
            // The mask comes back as sent, with the bits that aren't in the key: 6 stays 6
            // although it was graded against 4.
            EXPECT_EQ(mask, c.response);
            EXPECT_EQ(time, 1500);
        }
    }
    // Weight 0: every response wrong, no student score, nobody correct.
    YDKPtr<YVMQuestion> free = NewQuestion(m_session, YVM_QUESTION_MULTIPLE_CHOICE);
    ASSERT_TRUE(free->SetWeight(0));
    ASSERT_TRUE(free->SetCorrectAnswer(4));
    ASSERT_TRUE(free->SetResponse(ann, 4, 1));
    // The values start at -1, so a count of 0 below shows that the call really wrote it.
    float score = -1;
    float possible = -1;
    EXPECT_FALSE(free->GetStudentScore(ann, &score, &possible));
    int32_t correct = -1;
    int32_t responded = -1;
    ASSERT_TRUE(free->GetCorrectCount(&correct, &responded));
    EXPECT_EQ(correct, 0);
    // The response still counts as given, though it can't count as correct.
    EXPECT_EQ(responded, 1);
}

struct TextCase
{
    int32_t type;
    // How many of the typed answers must be accepted ones; 0 leaves the response ungraded.
    uint32_t required;
    std::initializer_list<const wchar_t*> typed;
    const char* score;
    // The number of answers left after exact repeats are dropped.
    int32_t storedAnswers;
};

TEST_F(Scoring, TypedResponsesMatchTheAcceptedAnswers)
{
    // The accepted answers are "paris" and "rome", and matching ignores case and outer spaces.
    // "Rome" twice is stored once, so it gives one match of the two required and scores 0. "Rome"
    // and "rome" differ as texts, so both are stored and both count. "Oslo" is stored but matches
    // nothing, which again leaves one match.
    const TextCase cases[] = {
        {YVM_QUESTION_ALPHA, 2, {L"  Rome ", L"PARIS"}, "3.0", 2},
        {YVM_QUESTION_ALPHA, 2, {L"Rome"}, "0.0", 1},
        {YVM_QUESTION_ALPHA, 2, {L"Rome", L"Rome"}, "0.0", 1},
        {YVM_QUESTION_ALPHA, 2, {L"Rome", L"rome"}, "3.0", 2},
        {YVM_QUESTION_ALPHA, 2, {L"Rome", L"Oslo"}, "0.0", 2},
        {YVM_QUESTION_ALPHA, 0, {L"Rome", L"Paris"}, "NULL", 2},
        {YVM_QUESTION_NUMERIC, 0, {L"3"}, "NULL", 1},
    };
    int n = 0;
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE("case " + std::to_string(n));
        // A student of their own for each case; the counter is raised here, after the trace above
        // has used it.
        YDKPtr<YVMStudent> student = NewStudent(m_class, L"S", std::to_wstring(n++).c_str());
        YDKPtr<YVMQuestion> question = NewQuestion(m_session, c.type);
        ASSERT_TRUE(question->SetWeight(3));
        ASSERT_TRUE(question->SetAnswers(Texts({L"paris", L"rome"}), c.required));
        ASSERT_TRUE(question->SetTextResponse(student, Texts(c.typed), 700));
        EXPECT_EQ(Score(question, student), c.score);
        YDKPtr<YOSArray> typed;
        int32_t time = 0;
        ASSERT_TRUE(question->GetTextResponse(student, &typed, &time));
        EXPECT_EQ(static_cast<int32_t>(typed->GetCount()), c.storedAnswers);
        EXPECT_EQ(time, 700);
    }
    // Numbers are compared as texts.
    YDKPtr<YVMStudent> numeric = NewStudent(m_class, L"Num");
    YDKPtr<YVMQuestion> three = NewQuestion(m_session, YVM_QUESTION_NUMERIC);
    ASSERT_TRUE(three->SetWeight(1));
    ASSERT_TRUE(three->SetAnswers(Texts({L"3"}), 1));
    ASSERT_TRUE(three->SetTextResponse(numeric, Texts({L"3.0"}), 1));
    EXPECT_EQ(Score(three, numeric), "0.0");
    // A second response replaces the first and is graded at once: "3.0" failed against "3", the
    // plain "3" earns the full point.
    ASSERT_TRUE(three->SetTextResponse(numeric, Texts({L"3"}), 1));
    EXPECT_EQ(Score(three, numeric), "1.0");
    // Bit-mask types take no typed response, text types no mask.
    YDKPtr<YVMQuestion> choice = NewQuestion(m_session, YVM_QUESTION_MULTIPLE_CHOICE);
    EXPECT_FALSE(choice->SetTextResponse(numeric, Texts({L"A"}), 1));
    // An empty list is refused even by a type that takes typed responses.
    EXPECT_FALSE(three->SetTextResponse(numeric, Texts({}), 1));
}

TEST_F(Scoring, ANewKeyRegradesOnlyStudentsWhoAttendedAndKeepsTypedAnswers)
{
    YDKPtr<YVMStudent> present = NewStudent(m_class, L"Pat");
    YDKPtr<YVMStudent> tardy = NewStudent(m_class, L"Tim");
    YDKPtr<YVMStudent> absent = NewStudent(m_class, L"Abe");
    YDKPtr<YVMQuestion> choice = NewQuestion(m_session, YVM_QUESTION_MULTIPLE_CHOICE);
    YDKPtr<YVMQuestion> alpha = NewQuestion(m_session, YVM_QUESTION_ALPHA);
    ASSERT_TRUE(choice->SetWeight(2));
    ASSERT_TRUE(choice->SetCorrectAnswer(1));
    ASSERT_TRUE(alpha->SetWeight(1));
    ASSERT_TRUE(alpha->SetAnswers(Texts({L"paris"}), 1));
    // All three answer both questions correctly, so any difference in score later on comes from
    // attendance alone.
    for (YVMStudent* student : {present.Get(), tardy.Get(), absent.Get()})
    {
        ASSERT_TRUE(choice->SetResponse(student, 1, 10));
        ASSERT_TRUE(alpha->SetTextResponse(student, Texts({L"Paris"}), 10));
    }
    // Responding marked everyone present.
    int32_t attendance = 0;
    ASSERT_TRUE(absent->GetAttendance(Day(2026, 3, 2), m_class, &attendance));
    EXPECT_EQ(attendance, YVM_ATTENDANCE_PRESENT);
    Attend(tardy, YVM_ATTENDANCE_TARDY);
    Attend(absent, YVM_ATTENDANCE_ABSENT);
    // Marking Abe absent clears his score but not his response, which is needed again at the end.
    EXPECT_EQ(Score(choice, absent), "NULL");

    // Changing a weight is enough to grade again: the two who attended go from 2 to 5 points and
    // from 1 to 4, while Abe stays without a score.
    ASSERT_TRUE(choice->SetWeight(5));
    ASSERT_TRUE(alpha->SetWeight(4));
    EXPECT_EQ(Score(choice, present), "5.0");
    EXPECT_EQ(Score(choice, tardy), "5.0");
    EXPECT_EQ(Score(choice, absent), "NULL");
    EXPECT_EQ(Score(alpha, present), "4.0");
    EXPECT_EQ(Score(alpha, absent), "NULL");
    // "paris" remains accepted in the wider key, so Tim keeps his 4 points after the new grading.
    ASSERT_TRUE(alpha->SetAnswers(Texts({L"paris", L"lyon"}), 1));
    EXPECT_EQ(Score(alpha, tardy), "4.0");
    // The typed answers outlive every re-grading.
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM RESPONSE_ANSWER WHERE QuestionID=" + std::to_wstring(alpha->GetID())), "3");
    // Back to present grades again.
    Attend(absent, YVM_ATTENDANCE_PRESENT);
    // Graded with the weights of now, 5 and 4, not with the 2 and 1 that held when Abe responded.
    EXPECT_EQ(Score(choice, absent), "5.0");
    EXPECT_EQ(Score(alpha, absent), "4.0");
}

TEST_F(Scoring, AttendanceChangesGradeOnlyWhenTheDayStartsOrStopsCounting)
{
    YDKPtr<YVMStudent> ann = NewStudent(m_class, L"Ann");
    YDKPtr<YVMQuestion> choice = NewQuestion(m_session, YVM_QUESTION_MULTIPLE_CHOICE);
    ASSERT_TRUE(choice->SetWeight(2));
    ASSERT_TRUE(choice->SetCorrectAnswer(2));
    ASSERT_TRUE(choice->SetResponse(ann, 2, 1));
    // Puts in a score that grading can't produce, as the question is worth 2. If 99 is still there
    // after a change of attendance, nothing was graded; any other value shows that it was.
    const std::wstring mangle = L"UPDATE QUESTION_RESPONSE SET Score=99 WHERE QuestionID=" +
                                std::to_wstring(choice->GetID());
    ASSERT_TRUE(Sql(mangle));
    Attend(ann, YVM_ATTENDANCE_TARDY); // present to tardy: nothing
    EXPECT_EQ(Score(choice, ann), "99.0");
    Attend(ann, YVM_ATTENDANCE_ABSENT);
    EXPECT_EQ(Score(choice, ann), "NULL");
    // Excused doesn't count as attending, so the score stays empty until the statement below
    // plants 99 again.
    Attend(ann, YVM_ATTENDANCE_EXCUSED);
    ASSERT_TRUE(Sql(mangle));
    Attend(ann, YVM_ATTENDANCE_ABSENT); // excused to absent: nothing
    EXPECT_EQ(Score(choice, ann), "99.0");
    Attend(ann, YVM_ATTENDANCE_PRESENT);
    // The score is worked out anew from the stored response, which replaces the planted 99 with
    // the weight of 2.
    EXPECT_EQ(Score(choice, ann), "2.0");
    Attend(ann, YVM_ATTENDANCE_NONE); // removed: ungraded
    EXPECT_EQ(Score(choice, ann), "NULL");

    // An essay's hand score goes with absence and stays gone.
    YDKPtr<YVMQuestion> essay = NewQuestion(m_session, YVM_QUESTION_ESSAY);
    ASSERT_TRUE(essay->SetTextResponse(ann, Texts({L"Long answer"}), 3));
    EXPECT_EQ(Score(essay, ann), "NULL");
    // A score by hand is refused for a question that is graded by its key.
    EXPECT_FALSE(choice->SetResponseScore(ann, 4));
    ASSERT_TRUE(essay->SetResponseScore(ann, 4));
    EXPECT_EQ(Score(essay, ann), "4.0");
    Attend(ann, YVM_ATTENDANCE_ABSENT);
    EXPECT_EQ(Score(essay, ann), "NULL");
    Attend(ann, YVM_ATTENDANCE_PRESENT);
    // There is no key to work the 4 points out from, so coming back to present can't restore them.
    EXPECT_EQ(Score(essay, ann), "NULL");
}

TEST_F(Scoring, RefusedAnswersAndResponsesKeepTheOldOnes)
{
    YDKPtr<YVMStudent> ann = NewStudent(m_class, L"Ann");
    YDKPtr<YVMQuestion> choice = NewQuestion(m_session, YVM_QUESTION_MULTIPLE_CHOICE);
    YDKPtr<YVMQuestion> truth = NewQuestion(m_session, YVM_QUESTION_TRUE_FALSE);
    ASSERT_TRUE(choice->SetAnswers(Texts({L"A", L"B", L"C"}), 0));
    ASSERT_TRUE(truth->SetAnswers(Texts({L"True", L"False"}), 0));
    // Six answers are one too many for multiple choice, and three are one too many for true/false.
    // The lists set before must come back whole.
    EXPECT_FALSE(choice->SetAnswers(Texts({L"1", L"2", L"3", L"4", L"5", L"6"}), 0));
    EXPECT_FALSE(truth->SetAnswers(Texts({L"1", L"2", L"3"}), 0));
    YDKPtr<YOSArray> answers;
    ASSERT_TRUE(choice->GetAnswers(&answers));
    EXPECT_EQ(Strings(answers), (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_TRUE(truth->GetAnswers(&answers));
    EXPECT_EQ(Strings(answers), (std::vector<std::string>{"True", "False"}));

    // Without a response: success and nothing.
    YDKPtr<YVMStudentResponse> none;
    ASSERT_TRUE(choice->GetStudentResult(ann, &none));
    EXPECT_TRUE(none.IsNull());

    // A write the database refuses halfway keeps the old rows and posts nothing.
    ASSERT_TRUE(choice->SetWeight(1));
    ASSERT_TRUE(choice->SetCorrectAnswer(1));
    ASSERT_TRUE(choice->SetResponse(ann, 1, 5));
    // Take empties the recorder, so events from the setup don't mix with later ones.
    m_events->Take();
    // RAISE(ABORT) undoes only the statement that failed; what the same transaction did before it,
    // such as removing the old row, is left for the model to roll back. That is the path these
    // triggers force.
    ASSERT_TRUE(Sql(L"CREATE TRIGGER refuse_13 BEFORE INSERT ON QUESTION_RESPONSE WHEN NEW.Response = 13"
                    L" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // "boom" comes second in the list below, so "rome" has already been inserted when the trigger
    // fires.
    ASSERT_TRUE(Sql(L"CREATE TRIGGER refuse_boom BEFORE INSERT ON QUESTION_ANSWER WHEN NEW.Answer = 'boom'"
                    L" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // 13 is 8 + 4 + 1, an ordinary mask within five answers, so the refusal comes from the trigger
    // and not from a check in the model.
    EXPECT_FALSE(choice->SetResponse(ann, 13, 6));
    int32_t mask = 0;
    int32_t time = 0;
    ASSERT_TRUE(choice->GetResponse(ann, &mask, &time));
    EXPECT_EQ(mask, 1);
    // The old time of 5 and not the 6 just sent: mask, time and score have to survive together.
    EXPECT_EQ(time, 5);
    EXPECT_EQ(Score(choice, ann), "1.0");
    YDKPtr<YVMQuestion> alpha = NewQuestion(m_session, YVM_QUESTION_ALPHA);
    ASSERT_TRUE(alpha->SetAnswers(Texts({L"paris"}), 1));
    // Drops the events of creating this question and its answers, so the last check sees only what
    // the refused SetAnswers posts.
    m_events->Take();
    EXPECT_FALSE(alpha->SetAnswers(Texts({L"rome", L"boom"}), 1));
    ASSERT_TRUE(alpha->GetAnswers(&answers));
    EXPECT_EQ(Strings(answers), (std::vector<std::string>{"paris"}));
    int32_t required = 0;
    ASSERT_TRUE(alpha->GetRequiredResponses(&required));
    // The refused call asked for 1 as well, so this shows that the number wasn't lost along the
    // way.
    EXPECT_EQ(required, 1);
    EXPECT_TRUE(m_events->Take().empty());
}
} // namespace
