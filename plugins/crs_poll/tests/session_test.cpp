// Sessions of a class: types and weights, points from questions or stored,
// hand-given session scores and the attendance they mark, the class
// averages, and the events of deleting sessions and classes.
#include "VoteModelFixture.h"

using namespace votetest;

namespace
{
// Each test gets its own class "Math". m_class belongs to the derived fixture, so it is still held
// while the base TearDown runs and goes only with the fixture object itself.
class Sessions : public VoteModelTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, because NewClass works on what it prepares.
        VoteModelTest::SetUp();
        m_class = NewClass(L"Math");
    }
    YDKPtr<YVMClass> m_class;
};

TEST_F(Sessions, TypesAndWeightsAreStoredAsIntegers)
{
    // The types are signed 32-bit values: homework is 0x10000 = 65536, and other is 0xFFFF0000,
    // which reads as -65536. Stored as unsigned, the last one would come back as 4294901760.
    const std::pair<int32_t, const char*> types[] = {
        {YVM_SESSION_TEST, "0"}, {YVM_SESSION_HOMEWORK, "65536"}, {YVM_SESSION_OTHER, "-65536"}};
    for (const auto& type : types)
    {
        YDKPtr<YVMSession> session = NewSession(m_class, L"S", type.first);
        EXPECT_EQ(Value(L"SELECT Type FROM SESSION WHERE ID=" + std::to_wstring(session->GetID())), type.second);
        // 1 is none of the three types, so a GetType that succeeds without writing its result
        // fails the comparison.
        int32_t read = 1;
        ASSERT_TRUE(session->GetType(&read));
        EXPECT_EQ(read, type.first);
    }
    YDKPtr<YVMSession> session = NewSession(m_class, L"Quiz", YVM_SESSION_TEST, Day(2026, 3, 2, 14));
    ASSERT_TRUE(session->SetWeight(3));
    int32_t weight = 0;
    ASSERT_TRUE(session->GetWeight(&weight));
    EXPECT_EQ(weight, 3);
    YOS_SYSTEM_TIME date{};
    ASSERT_TRUE(session->GetDate(&date));
    EXPECT_EQ(date.year, 2026);
    EXPECT_EQ(date.day, 2);
    EXPECT_EQ(date.hour, 14);
    // By date, and any session by id.
    YDKPtr<YOSList> sessions;
    ASSERT_TRUE(m_class->GetSessions(&sessions, 1));
    // Three sessions from the loop plus Quiz make four, although the loop's own pointers are gone
    // by now.
    EXPECT_EQ(sessions->GetCount(), 4u);
    YDKPtr<YVMSession> again;
    ASSERT_TRUE(m_class->GetSession(session->GetID(), &again));
    // The lookup must return the very object already held, not a second one for the same row.
    EXPECT_EQ(again.Get(), session.Get());
}

TEST_F(Sessions, PointsComeFromGradableQuestionsAndSessionScoresOverrideResponses)
{
    YDKPtr<YVMSession> session = NewSession(m_class, L"Quiz");
    YDKPtr<YVMStudent> given = NewStudent(m_class, L"Gil");
    YDKPtr<YVMStudent> answered = NewStudent(m_class, L"Ann");
    YDKPtr<YVMQuestion> choice = NewQuestion(session, YVM_QUESTION_MULTIPLE_CHOICE);
    YDKPtr<YVMQuestion> alpha = NewQuestion(session, YVM_QUESTION_ALPHA);
    ASSERT_TRUE(choice->SetWeight(2));
    ASSERT_TRUE(choice->SetCorrectAnswer(1));
    ASSERT_TRUE(alpha->SetWeight(3));
    ASSERT_TRUE(alpha->SetAnswers(Texts({L"paris"}), 1));
    float points = 0;
    int32_t fromQuestions = 0;
    ASSERT_TRUE(session->GetPoints(&points, &fromQuestions));
    // Only the multiple-choice question counts: 2, not 2 + 3 = 5, even though the alpha question
    // has a weight and an accepted answer.
    EXPECT_EQ(points, 2);
    EXPECT_EQ(fromQuestions, 1);
    // While the points come from questions, a stored value is refused and the column stays NULL.
    EXPECT_FALSE(session->SetPoints(10));
    EXPECT_EQ(Value(L"SELECT Points FROM SESSION WHERE ID=" + std::to_wstring(session->GetID())), "NULL");

    ASSERT_TRUE(choice->SetResponse(answered, 1, 4));
    ASSERT_TRUE(alpha->SetTextResponse(answered, Texts({L"Paris"}), 6));
    ASSERT_TRUE(session->SetStudentScore(given, 1.5f));
    float score = 0;
    float possible = 0;
    int32_t time = -1;
    ASSERT_TRUE(session->GetStudentScore(given, &score, &possible, &time, &fromQuestions));
    // Gil has no responses. His score of 1.5 was given by hand, so it is measured against the
    // session's own 2 points and reported as not coming from questions.
    EXPECT_EQ(score, 1.5f);
    EXPECT_EQ(possible, 2);
    EXPECT_EQ(fromQuestions, 0);
    ASSERT_TRUE(session->GetStudentScore(answered, &score, &possible, &time, &fromQuestions));
    // Both answers are right, "Paris" being accepted for the stored "paris": 2 + 3 = 5 points, and
    // the times add up to 4 + 6 = 10. The alpha question counts among this student's possible
    // points, though GetPoints left it out.
    EXPECT_EQ(score, 5);
    EXPECT_EQ(possible, 5);
    EXPECT_EQ(time, 10);
    EXPECT_EQ(fromQuestions, 1);
    // Both counted (one by score, one present): (1.5 + 5) / 2 of 5.
    float average = 0;
    float averagePossible = 0;
    ASSERT_TRUE(session->GetStatistics(&average, &averagePossible));
    EXPECT_FLOAT_EQ(average, 3.25f);
    // 5 is neither the mean of the two students' possible points, (2 + 5) / 2 = 3.5, nor the
    // session's own 2.
    EXPECT_FLOAT_EQ(averagePossible, 5);

    // -1 removes the score; the responses count again.
    ASSERT_TRUE(session->SetStudentScore(answered, 4));
    // 4 differs from the 5 earned by responses, so a score left behind would show below.
    ASSERT_TRUE(session->SetStudentScore(answered, -1));
    ASSERT_TRUE(session->GetStudentScore(answered, &score, &possible, &time, &fromQuestions));
    EXPECT_EQ(score, 5);
    // Without graded responses and score: false and zeros.
    YDKPtr<YVMStudent> idle = NewStudent(m_class, L"Ida");
    // score and possible still hold 5 from the call before, so the zeros prove that they are
    // written even when the answer is false. The last output may be null.
    EXPECT_FALSE(session->GetStudentScore(idle, &score, &possible, &time, nullptr));
    EXPECT_EQ(score, 0);
    EXPECT_EQ(possible, 0);
}

TEST_F(Sessions, AScoreMarksAbsentStudentsPresentAndStatisticsStoreDefaultPoints)
{
    YDKPtr<YVMSession> session = NewSession(m_class, L"Homework", YVM_SESSION_HOMEWORK);
    YDKPtr<YVMStudent> away = NewStudent(m_class, L"Abe");
    YDKPtr<YVMStudent> excused = NewStudent(m_class, L"Eve");
    // The score marks attendance on the session's day, so these records have to lie on the day
    // NewSession takes by default.
    ASSERT_TRUE(away->SetAttendance(Day(2026, 3, 2), m_class, YVM_ATTENDANCE_ABSENT));
    ASSERT_TRUE(excused->SetAttendance(Day(2026, 3, 2), m_class, YVM_ATTENDANCE_EXCUSED));
    ASSERT_TRUE(session->SetStudentScore(away, 80));
    ASSERT_TRUE(session->SetStudentScore(excused, 70));
    int32_t value = 0;
    ASSERT_TRUE(away->GetAttendance(Day(2026, 3, 2), m_class, &value));
    // A score turns absent into present but leaves excused alone.
    EXPECT_EQ(value, YVM_ATTENDANCE_PRESENT);
    ASSERT_TRUE(excused->GetAttendance(Day(2026, 3, 2), m_class, &value));
    EXPECT_EQ(value, YVM_ATTENDANCE_EXCUSED);
    // Empties the recorded events, so that the next Take shows only what GetStatistics causes.
    m_events->Take();

    float average = 0;
    float possible = 0;
    ASSERT_TRUE(session->GetStatistics(&average, &possible));
    // Reading the statistics also writes: a session without questions or points gets 100 stored,
    // and that change is announced once as 3/6.
    EXPECT_EQ(Value(L"SELECT Points FROM SESSION WHERE ID=" + std::to_wstring(session->GetID())), "100.0");
    EXPECT_EQ(m_events->Take(), (std::vector<std::string>{"3/6"}));
    // (80 + 70) / 2 = 75.
    EXPECT_FLOAT_EQ(average, 75);
    EXPECT_FLOAT_EQ(possible, 100);

    // A student who left the class keeps a score that no longer counts.
    ASSERT_TRUE(m_class->RemoveStudent(excused));
    ASSERT_TRUE(session->GetStatistics(&average, &possible));
    EXPECT_FLOAT_EQ(average, 80);
    EXPECT_FLOAT_EQ(possible, 100);
    float earned = 0;
    float total = 0;
    ASSERT_TRUE(m_class->GetScore(&earned, &total));
    EXPECT_FLOAT_EQ(total, 100);
}

TEST_F(Sessions, DeletingSessionsAndClassesAnnouncesEachQuestionAndSession)
{
    YDKPtr<YVMSession> quiz = NewSession(m_class, L"Quiz");
    YDKPtr<YVMStudent> ann = NewStudent(m_class, L"Ann");
    YDKPtr<YVMQuestion> first = NewQuestion(quiz, YVM_QUESTION_MULTIPLE_CHOICE);
    YDKPtr<YVMQuestion> second = NewQuestion(quiz, YVM_QUESTION_ESSAY);
    ASSERT_TRUE(first->SetCorrectAnswer(1));
    ASSERT_TRUE(first->SetResponse(ann, 1, 1));
    ASSERT_TRUE(second->SetTextResponse(ann, Texts({L"text"}), 1));
    m_events->Take();
    ASSERT_TRUE(m_class->DeleteSession(quiz));
    // Events read group/code. The two questions are announced first, and their session follows.
    EXPECT_EQ(m_events->Take(), (std::vector<std::string>{"3/5", "3/5", "1/6"}));
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM QUESTION_RESPONSE"), "0");
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM RESPONSE_ANSWER"), "0");
    YDKPtr<YVMSession> gone;
    // quiz keeps the deleted object alive, so its id can still be read, but the class no longer
    // finds it.
    EXPECT_FALSE(m_class->GetSession(quiz->GetID(), &gone));

    NewSession(m_class, L"One");
    NewSession(m_class, L"Two");
    m_events->Take();
    ASSERT_TRUE(m_manager->DeleteClass(m_class));
    // These sessions have no questions, so each gives just its own 1/6 before the class's 0/1.
    EXPECT_EQ(m_events->Take(), (std::vector<std::string>{"1/6", "1/6", "0/1"}));
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM SESSION"), "0");
}
} // namespace
