// Vote activities with the fake master: what reaches the device, the
// answers stored and scored in the gradebook, who has answered, attendance,
// feedback and student flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <unistd.h>

#include "FileTestHelpers.h"
#include "LogRingReader.h"
#include "ResultsTestSupport.h"
#include "VoteViewTestSupport.h"
#include "YVMVoteViewManagerImpl.h"

namespace
{
using namespace pollviewtest;

// Plays a classroom vote from end to end: a manager starts an activity on the fake master, the
// test posts what a receiver would report, and the checks read the window callbacks, the gradebook
// rows, the result trees and the feedback sent. Reports and responses arrive as messages, so a
// test pumps until a condition holds before it checks their effect. The usual order is active
// class, manager, window, connection, session, start, started report, responses, stopped report.
// The device and the settings outlive a single case, so counts are taken relative to a starting
// value and switches are put back at the end.
TEST(VoteActivityWords, QuestionTypesAndOptionWordsAsTheDeviceExpectsThem)
{
    // Each named type has one bit of its own, and the bits don't follow the order of the names:
    // ALPHA is 0x40 but NUMERIC 0x20. The last two rows are numbers that are no question type and
    // must give 0.
    const std::pair<int32_t, uint32_t> types[] = {
        {YVM_QUESTION_TRUE_FALSE, 0x1},   {YVM_QUESTION_MULTIPLE_CHOICE, 0x4}, {YVM_QUESTION_MULTIPLE_ANSWER, 0x8},
        {YVM_QUESTION_ALPHA, 0x40},       {YVM_QUESTION_NUMERIC, 0x20},        {YVM_QUESTION_ESSAY, 0x10000},
        {0, 0},                           {7, 0}};
    for (const auto& type : types)
        EXPECT_EQ(YVMDeviceQuestionType(type.first), type.second) << type.first;
    struct Words
    {
        // The mode here is not the second argument of StartAssessment. The cases below pass 0 and
        // find 0x60000, or pass 1 and find 0x463C00, and both of these are mode 1 rows.
        uint32_t kind, mode, options;
    };
    // Mode 1 adds 0x60000 and mode 2 adds 0x20000 to the word of the kind. A self-paced test
    // starts from 0x403C00, so mode 1 gives 0x403C00 + 0x60000 = 0x463C00. Attendance ignores the
    // mode and keeps 0x20600.
    const Words words[] = {{YVM_ASSESSMENT_QUESTIONS, 0, 0},          {YVM_ASSESSMENT_QUESTIONS, 1, 0x60000},
                           {YVM_ASSESSMENT_QUESTIONS, 2, 0x20000},    {YVM_ASSESSMENT_SELF_PACED, 0, 0x403C00},
                           {YVM_ASSESSMENT_SELF_PACED, 1, 0x463C00},  {YVM_ASSESSMENT_SELF_PACED, 2, 0x423C00},
                           {YVM_ASSESSMENT_ATTENDANCE, 0, 0x20600},   {YVM_ASSESSMENT_ATTENDANCE, 1, 0x20600},
                           {YVM_ASSESSMENT_ATTENDANCE, 2, 0x20600}};
    for (const Words& each : words)
        EXPECT_EQ(YVMAssessmentOptions(each.kind, each.mode), each.options) << each.kind << "/" << each.mode;
}

// A window that records what the activities tell it.
class ActivityWindow : public RecordingWindow
{
public:
    // Keeps each number in order rather than the latest one, so a test can compare the whole
    // sequence and notice a notification too many.
    void OnResponseCountChanged(uint32_t count) override { counts.push_back(count); }
    void OnAssessmentStopping() override { Add("stopping"); }
    void OnAssessmentStarted() override { Add("started"); }
    // With the kind the windows see at that moment.
    void OnAssessmentStarting() override
    {
        // The kind is read inside the callback, so "starting 2" proves that the manager had set
        // its type before it told the windows. 99 marks a window that was given no manager.
        Add("starting " + std::to_string(manager != nullptr ? manager->GetAssessmentType() : 99));
    }
    std::vector<uint32_t> counts;
    // Borrowed, with no reference held. TearDown takes the window off the manager before it
    // releases the manager, so the pointer is not used after that.
    YVMVoteViewManager* manager = nullptr;
};

// Class names are unique in a gradebook, which may outlive one run.
std::wstring UniqueSuffix()
{
    // The counter tells the classes of one process apart and the process id those of different
    // processes: process 4711 makes 4711-1, then 4711-2.
    static int s_count = 0;
    return std::to_wstring(getpid()) + L"-" + std::to_wstring(++s_count);
}

// A class of three on handsets 10-12, active, with a manager on the
// connected fake master and a session.
class VoteActivities : public ::testing::Test
{
protected:
    // The class is made active before the manager exists, and the window is added before the
    // master connects. If an ASSERT fails here, the test body is skipped but TearDown still runs.
    void SetUp() override
    {
        const std::wstring name = L"Chemistry " + UniqueSuffix();
        m_class = MakeClass(name.c_str(), {{L"Ann", L"Lee"}, {L"Bob", L"Ray"}, {L"Cy", L"Ode"}});
        Activate(m_class);
        m_manager = NewManager();
        m_manager->AddCallback(&m_window);
        m_window.manager = m_manager.Get();
        Devices()->SetConnected(true);
        // The connection reaches the manager as a message, so HasVoteDevice turns true only after
        // pumping. A start before that would find no device.
        ASSERT_TRUE(Pump([&] { return m_manager->HasVoteDevice() != 0; }));
        ASSERT_TRUE(m_manager->StartSession(YVM_SESSION_TEST));
        ASSERT_TRUE(m_manager->GetSession(&m_session));
        YDKPtr<YOSList> students;
        ASSERT_TRUE(m_class->GetStudents(&students));
        // The tests rely on this order: index 0 is Ann on handset 10, 1 is Bob on 11 and 2 is Cy
        // on 12.
        for (YVMStudent* each : Items<YVMStudent>(students))
            m_students.emplace_back(each);
        ASSERT_EQ(m_students.size(), 3u);
    }
    void TearDown() override
    {
        // Brings the manager back to idle from whatever state the test left, also after a failed
        // ASSERT in the middle of a poll. The stopped report is posted by hand because the fake
        // sends none while SetReportsItself is off.
        Impl()->EndActivity();
        Devices()->PostStopped();
        // The result is not checked on purpose of going on: the steps below have to run even if
        // the manager never gets idle.
        Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; });
        // The fake is shared by all cases of the process. A refusal left on would make the next
        // case's start fail.
        Devices()->SetReportsItself(false);
        Devices()->SetRefusesStart(false);
        // The window must be off the manager before the reference is dropped, since another holder
        // could keep the manager alive while the fixture and its window are destroyed.
        m_manager->RemoveCallback(&m_window);
        m_manager.Release();
        Devices()->SetConnected(false);
        Activate(nullptr);
        // Lets messages already posted by the disconnect and the class change be handled here, not
        // in the middle of the next case.
        yoreltest::PumpFor(std::chrono::milliseconds(50));
    }

    // The windows' operations, run by the plug-in's code.
    YDKPtr<YVMVoteViewManagerDetails> Impl() { return Details(m_manager); }
    // The correct answer is a bit mask with bit 0 for the first answer, so 0x4 means the third.
    // The checks are EXPECT because gtest's ASSERT can't be used in a function that returns a
    // value.
    YDKPtr<YVMQuestion> Choice(const std::vector<std::wstring>& answers, int32_t correct)
    {
        YDKPtr<YVMQuestion> question;
        EXPECT_TRUE(m_session->CreateQuestion(YVM_QUESTION_MULTIPLE_CHOICE, &question));
        question->SetText(L"Which gas?");
        EXPECT_TRUE(question->SetAnswers(Texts(answers), 1));
        EXPECT_TRUE(question->SetCorrectAnswer(correct));
        question->SetWeight(1);
        return question;
    }
    // Callers pass the result straight into StartAssessment, so their reference to the list ends
    // with that statement. The questions themselves stay held by the test.
    YDKPtr<YOSList> ListOf(YVMQuestion* question)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        list->AddTail(question);
        return list;
    }
    // Starts from -1 so that a read which writes nothing shows up as -1 and not as a leftover
    // value.
    int32_t Attendance(YVMStudent* student)
    {
        int32_t value = -1;
        student->GetAttendance(g_oSystem->GetLocalTime(), m_class, &value);
        return value;
    }
    // The gradebook's id of the student, which is not the handset number: Ann votes on handset 10
    // but is stored under this id.
    std::string Id(size_t n) { return std::to_string(m_students[n]->GetID()); }
    // A golden text with {C} for the class and {0}-{2} for its students.
    std::string Golden(std::string text)
    {
        const std::pair<std::string, std::string> names[] = {
            {"{C}", std::to_string(m_class->GetID())}, {"{0}", Id(0)}, {"{1}", Id(1)}, {"{2}", Id(2)}};
        // Each search starts again from the front, so repeated names are all replaced. The loop
        // ends because an id is digits only and can't bring a placeholder back.
        for (const auto& name : names)
            for (size_t at; (at = text.find(name.first)) != std::string::npos;)
                text.replace(at, name.first.size(), name.second);
        // Written lines end in CR LF.
        std::string lines;
        // Every line feed gets a carriage return in front, so the golden text itself must be
        // written with bare line feeds. One that already had CR LF would come out with two
        // carriage returns.
        for (char c : text)
            lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return lines;
    }
    std::string ClassName() { return NameOf(m_class.Get()); }

    YDKPtr<YVMClass> m_class;
    YDKPtr<YVMVoteViewManager> m_manager;
    YDKPtr<YVMSession> m_session;
    std::vector<YDKPtr<YVMStudent>> m_students;
    // Members are destroyed in reverse order, so the window goes before m_manager does. That is
    // why RemoveCallback has to happen in TearDown and can't be left to the destructors.
    ActivityWindow m_window;
};

// Two answers, then a run of strays, then the third answer. The poll must end on that third answer
// and on nothing earlier, so a stray that counted would show as an extra count or an early stop.
TEST_F(VoteActivities, APollStoresAndScoresEveryAnswerAndEndsWhenTheClassHasAnswered)
{
    YDKPtr<YVMQuestion> question = Choice({L"O2", L"N2", L"CO2", L"He"}, 0x4);
    // Cy is late before the poll begins; the check further down shows that answering doesn't turn
    // a tardy student into a present one.
    ASSERT_TRUE(m_students[2]->SetAttendance(g_oSystem->GetLocalTime(), m_class, YVM_ATTENDANCE_TARDY));
    // The fake counts starts over the whole process, so only the difference from here means
    // anything.
    const uint32_t starts = Devices()->GetStartCount();
    ASSERT_TRUE(m_manager->StartAssessment(ListOf(question), 0));
    // Checked without pumping: the state and the kind are set inside StartAssessment, before the
    // receiver has reported anything.
    EXPECT_EQ(m_manager->GetAssessmentState(), YVM_ASSESSMENT_STARTING);
    EXPECT_EQ(m_manager->GetAssessmentType(), YVM_ASSESSMENT_QUESTIONS);

    // What the receiver got: type bits, answers, id and required responses.
    YDKPtr<YVDAssessment> sent;
    ASSERT_TRUE(Devices()->GetLastAssessment(&sent));
    EXPECT_EQ(sent->GetOptions(), 0x60000u);
    YDKPtr<YOSList> questions;
    ASSERT_TRUE(sent->GetQuestions(&questions));
    ASSERT_EQ(questions->GetCount(), 1u);
    // A borrowed pointer into the list, good as long as the list is held.
    YVDQuestion* device = Items<YVDQuestion>(questions)[0];
    EXPECT_EQ(device->GetType(), 0x4u);
    EXPECT_EQ(device->GetID(), static_cast<uint32_t>(question->GetID()));
    int32_t required = -1;
    ASSERT_TRUE(question->GetRequiredResponses(&required));
    EXPECT_EQ(device->GetExtraValue(), static_cast<uint32_t>(required));
    YDKPtr<YOSArray> answers;
    ASSERT_TRUE(device->GetAnswers(&answers));
    EXPECT_EQ(answers->GetCount(), 4u);

    // A second start while one runs changes nothing.
    EXPECT_FALSE(m_manager->StartAssessment(ListOf(question), 1));
    // The second start is turned down by the manager itself and never reaches the device, so the
    // count stays at one more than before. A refusal by the device would have been counted.
    EXPECT_EQ(Devices()->GetStartCount(), starts + 1);
    EXPECT_EQ(m_manager->GetAssessmentType(), YVM_ASSESSMENT_QUESTIONS);

    // SetReportsItself is off here, so the manager stays in the starting state until the test
    // posts this report.
    Devices()->PostStarted();
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    const int32_t id = question->GetID();
    // With no student id (-1) the student is found by handset. 0x25 is the bits 0x20, 0x4 and 0x1;
    // 0x20 is dropped and 5 is stored. It scores 1.0 because it contains the correct bit 0x4,
    // although A was pressed too.
    Devices()->PostResponse(10, -1, id, 0x25, 7);
    Devices()->PostResponse(11, -1, id, 0x02, 9);
    ASSERT_TRUE(Pump([&] { return m_window.counts.size() >= 2; }));
    // Strays: a handset nobody holds, a student outside the class, a question
    // outside the poll, a choice answer with no answer key, a flag press.
    YDKPtr<YVMStudent> stranger;
    // In the gradebook but never added to the class. The response below names this student
    // directly, with -1 for the handset, so the lookup succeeds and only the class membership can
    // reject it.
    ASSERT_TRUE(VoteModel()->CreateStudent(L"Zed", L"", L"Out", 0, &stranger));
    Devices()->PostResponse(40, -1, id, 0x01, 1);
    Devices()->PostResponse(-1, stranger->GetID(), id, 0x01, 1);
    Devices()->PostResponse(12, -1, id + 1000, 0x01, 1);
    Devices()->PostResponse(12, -1, id, 0x20, 1);
    Devices()->PostResponse(12, -1, id, 0x20000, 1);
    // The bit 0x10000 comes along with the answer bit 0x4; only the 4 is stored, with time 12.
    Devices()->PostResponse(12, -1, id, 0x10004, 12);
    ASSERT_TRUE(Pump([&] { return m_window.counts.size() >= 3; }));
    // Responses are handled in the order posted, so by the time Cy's answer has made the count 3,
    // the five strays have been handled and have added nothing.
    EXPECT_EQ(m_window.counts, (std::vector<uint32_t>{1, 2, 3}));
    // The last of the class ended it.
    EXPECT_TRUE(m_window.Heard("stopping"));
    // Stays here until the stopped report comes; reaching the last answer alone doesn't make the
    // manager idle.
    EXPECT_EQ(m_manager->GetAssessmentState(), YVM_ASSESSMENT_STOPPING);

    // Sorting by StudentID gives Ann, Bob, Cy, because their ids rise in the order the students
    // were created.
    EXPECT_EQ(Query("SELECT StudentID || ',' || Response || ',' || ResponseTime || ',' || Score FROM "
                    "QUESTION_RESPONSE WHERE QuestionID = " +
                    std::to_string(id) + " ORDER BY StudentID"),
              (std::vector<std::string>{Id(0) + ",5,7,1.0", Id(1) + ",2,9,0.0", Id(2) + ",4,12,1.0"}));
    EXPECT_TRUE(Query("SELECT COUNT(*) FROM QUESTION_RESPONSE WHERE StudentID = " +
                      std::to_string(stranger->GetID()))[0] == "0");
    EXPECT_EQ(Attendance(m_students[0]), YVM_ATTENDANCE_PRESENT);
    EXPECT_EQ(Attendance(m_students[1]), YVM_ATTENDANCE_PRESENT);
    EXPECT_EQ(Attendance(m_students[2]), YVM_ATTENDANCE_TARDY);
    // The flag press was a flag, not an answer.
    EXPECT_EQ(Settings()->GetStudentFlag(m_students[2]->GetID()), 1);
    // Flags live in the settings, not in this manager, so they would still be set in a later case.
    Settings()->ClearStudentFlags();

    // The question's tree, of the poll's first question when none is given.
    YDKPtr<YOSXMLElement> tree;
    // Asked for while the assessment is still stopping: the tree doesn't have to wait for the
    // receiver's stopped report.
    ASSERT_TRUE(m_manager->GetQuestionResults(nullptr, &tree));
    // Percentages are cut, not rounded: 2 of 3 is 66 and 1 of 3 is 33. Ann's AC counts under both
    // O2 and CO2, so the counts add up to 4 for three students, and the question's score comes
    // from Ann and Cy being right.
    EXPECT_EQ(Written(tree), Golden(R"(<YM_VOTE_QUESTION_RESULT>
  <CLASS ID="{C}" NAME=")" + ClassName() + R"(">
    <STUDENT ID="{0}" NAME="Ann Lee" RESPONSE="AC" RESPONSE_TIME="7" />
    <STUDENT ID="{1}" NAME="Bob Ray" RESPONSE="B" RESPONSE_TIME="9" />
    <STUDENT ID="{2}" NAME="Cy Ode" RESPONSE="C" RESPONSE_TIME="12" />
  </CLASS>
  <QUESTION TYPE="ABCD" NUMBER="1" SCORE="66">
    <TEXT><![CDATA[Which gas?]]></TEXT>
    <ANSWER SCORE="33" COUNT="1"><![CDATA[O2]]></ANSWER>
    <ANSWER SCORE="33" COUNT="1"><![CDATA[N2]]></ANSWER>
    <ANSWER CORRECT="YES" SCORE="66" COUNT="2"><![CDATA[CO2]]></ANSWER>
    <ANSWER SCORE="0" COUNT="0"><![CDATA[He]]></ANSWER>
  </QUESTION>
</YM_VOTE_QUESTION_RESULT>)"));

    Devices()->PostStopped();
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
    // The windows are told 0 once the assessment is over, so the count of the finished poll
    // doesn't stand in the next one.
    EXPECT_EQ(m_window.counts.back(), 0u);
}

// Trees of answers stored straight in the vote model: a true/false
// question, an ALPHA question answered by the second and third students
// only, a multiple-answer question, and choice questions of one answer and
// of a 0x13 mask.
TEST_F(VoteActivities, QuestionTreesFollowTheQuestionsType)
{
    // The questions all go into the fixture's session and are numbered as they are created, 1 to 7
    // below. Adding or moving one changes the NUMBER in every golden text after it.
    auto make = [&](int32_t type, const std::vector<std::wstring>& answers, int32_t correct, uint32_t required = 0) {
        YDKPtr<YVMQuestion> question;
        EXPECT_TRUE(m_session->CreateQuestion(type, &question));
        question->SetText(L"Q");
        EXPECT_TRUE(question->SetAnswers(Texts(answers), required));
        // Text questions pass 0 and get no mask; their right answers are the texts given to
        // SetAnswers.
        if (correct != 0)
        {
            EXPECT_TRUE(question->SetCorrectAnswer(correct));
        }
        question->SetWeight(1);
        return question;
    };
    // No assessment is running here: naming the question is enough to build its tree from the
    // stored answers.
    auto tree = [&](YVMQuestion* question) {
        YDKPtr<YOSXMLElement> root;
        EXPECT_TRUE(m_manager->GetQuestionResults(question, &root));
        return Written(root);
    };
    // The opening shared by all the trees. {C} is still in it and is filled in when the joined
    // text goes through Golden.
    const std::string head = R"(<YM_VOTE_QUESTION_RESULT>
  <CLASS ID="{C}" NAME=")" + ClassName() + R"(">
)";

    YDKPtr<YVMQuestion> trueFalse = make(YVM_QUESTION_TRUE_FALSE, {L"True", L"False"}, 0x1);
    // 3 is both keys, True (0x1) and False (0x2), so Ann counts in both rows. Shares are taken of
    // the two who answered, not of the three in class: False has 2 of 2 = 100, and True 1 of 2 =
    // 50.
    ASSERT_TRUE(trueFalse->SetResponse(m_students[0], 3, 4));
    ASSERT_TRUE(trueFalse->SetResponse(m_students[1], 2, 6));
    EXPECT_EQ(tree(trueFalse), Golden(head + R"(    <STUDENT ID="{0}" NAME="Ann Lee" RESPONSE="TRUEFALSE" RESPONSE_TIME="4" />
    <STUDENT ID="{1}" NAME="Bob Ray" RESPONSE="FALSE" RESPONSE_TIME="6" />
    <STUDENT ID="{2}" NAME="Cy Ode" RESPONSE="" RESPONSE_TIME="0" />
  </CLASS>
  <QUESTION TYPE="TF" NUMBER="1" SCORE="50">
    <TEXT><![CDATA[Q]]></TEXT>
    <ANSWER CORRECT="YES" SCORE="50" COUNT="1"><![CDATA[True]]></ANSWER>
    <ANSWER SCORE="100" COUNT="2"><![CDATA[False]]></ANSWER>
  </QUESTION>
</YM_VOTE_QUESTION_RESULT>)"));

    // One answer required: two texts score 0, "au" matches "Au".
    YDKPtr<YVMQuestion> alpha = make(YVM_QUESTION_ALPHA, {L"Au"}, 0, 1);
    // Given as Au, Ag but listed as Ag, Au in the table: the texts of one response are not kept in
    // the order sent.
    ASSERT_TRUE(alpha->SetTextResponse(m_students[1], Texts({L"Au", L"Ag"}), 8));
    ASSERT_TRUE(alpha->SetTextResponse(m_students[2], Texts({L"au"}), 3));
    // In a text question's tree an unanswered student has no RESPONSE at all, while the choice
    // trees write an empty one. The RESPONSE number refers to the table below it, numbered here in
    // the order of the students.
    EXPECT_EQ(tree(alpha), Golden(head + R"(    <STUDENT ID="{0}" NAME="Ann Lee" RESPONSE_TIME="0" />
    <STUDENT ID="{1}" NAME="Bob Ray" RESPONSE="1" CORRECT="NO" RESPONSE_TIME="8" />
    <STUDENT ID="{2}" NAME="Cy Ode" RESPONSE="2" CORRECT="YES" RESPONSE_TIME="3" />
  </CLASS>
  <RESPONSE_TABLE>
    <RESPONSE ID="1">
      <TEXT><![CDATA[Ag]]></TEXT>
      <TEXT><![CDATA[Au]]></TEXT>
    </RESPONSE>
    <RESPONSE ID="2">
      <TEXT><![CDATA[au]]></TEXT>
    </RESPONSE>
  </RESPONSE_TABLE>
  <QUESTION TYPE="ALPHA" NUMBER="2" SCORE="50">
    <TEXT><![CDATA[Q]]></TEXT>
    <ANSWER CORRECT="YES"><![CDATA[Au]]></ANSWER>
  </QUESTION>
</YM_VOTE_QUESTION_RESULT>)"));

    // Bob answers none of the next three questions, so his line is the same in their trees.
    const std::string unanswered = R"(    <STUDENT ID="{1}" NAME="Bob Ray" RESPONSE="" RESPONSE_TIME="0" />
)";
    // The tree has no form for this type: TYPE and RESPONSE are empty and there are no ANSWER
    // rows, even for Ann who answered. The score is still worked out, 3 against the mask 0x3, one
    // right of one = 100.
    YDKPtr<YVMQuestion> several = make(YVM_QUESTION_MULTIPLE_ANSWER, {L"H", L"He", L"Li"}, 0x3);
    ASSERT_TRUE(several->SetResponse(m_students[0], 3, 2));
    EXPECT_EQ(tree(several), Golden(head + R"(    <STUDENT ID="{0}" NAME="Ann Lee" RESPONSE="" RESPONSE_TIME="2" />
)" + unanswered + R"(    <STUDENT ID="{2}" NAME="Cy Ode" RESPONSE="" RESPONSE_TIME="0" />
  </CLASS>
  <QUESTION TYPE="" NUMBER="3" SCORE="100">
    <TEXT><![CDATA[Q]]></TEXT>
  </QUESTION>
</YM_VOTE_QUESTION_RESULT>)"));

    // A choice question with a single answer also gets an empty TYPE and no rows. Nobody answered
    // it, and the score is then 0.
    YDKPtr<YVMQuestion> lone = make(YVM_QUESTION_MULTIPLE_CHOICE, {L"Only"}, 0x1);
    EXPECT_EQ(tree(lone), Golden(head + R"(    <STUDENT ID="{0}" NAME="Ann Lee" RESPONSE="" RESPONSE_TIME="0" />
)" + unanswered + R"(    <STUDENT ID="{2}" NAME="Cy Ode" RESPONSE="" RESPONSE_TIME="0" />
  </CLASS>
  <QUESTION TYPE="" NUMBER="4" SCORE="0">
    <TEXT><![CDATA[Q]]></TEXT>
  </QUESTION>
</YM_VOTE_QUESTION_RESULT>)"));

    YDKPtr<YVMQuestion> five = make(YVM_QUESTION_MULTIPLE_CHOICE, {L"a", L"b", L"c", L"d", L"e"}, 0x10);
    // 0x13 is 0x10 + 0x2 + 0x1, the keys E, B and A, written as ABE in answer order. It contains
    // the correct 0x10, so the one response scores 100.
    ASSERT_TRUE(five->SetResponse(m_students[2], 0x13, 5));
    EXPECT_EQ(tree(five), Golden(head + R"(    <STUDENT ID="{0}" NAME="Ann Lee" RESPONSE="" RESPONSE_TIME="0" />
)" + unanswered + R"(    <STUDENT ID="{2}" NAME="Cy Ode" RESPONSE="ABE" RESPONSE_TIME="5" />
  </CLASS>
  <QUESTION TYPE="ABCDE" NUMBER="5" SCORE="100">
    <TEXT><![CDATA[Q]]></TEXT>
    <ANSWER SCORE="100" COUNT="1"><![CDATA[a]]></ANSWER>
    <ANSWER SCORE="100" COUNT="1"><![CDATA[b]]></ANSWER>
    <ANSWER SCORE="0" COUNT="0"><![CDATA[c]]></ANSWER>
    <ANSWER SCORE="0" COUNT="0"><![CDATA[d]]></ANSWER>
    <ANSWER CORRECT="YES" SCORE="100" COUNT="1"><![CDATA[e]]></ANSWER>
  </QUESTION>
</YM_VOTE_QUESTION_RESULT>)"));

    // NUMERIC: a text question; one answer required, so its answer is
    // marked correct.
    YDKPtr<YVMQuestion> numeric = make(YVM_QUESTION_NUMERIC, {L"42"}, 0, 1);
    ASSERT_TRUE(numeric->SetTextResponse(m_students[0], Texts({L"42"}), 7));
    // A wrong number beside Ann's right one, so the score is 1 of 2 = 50; Bob, who gave no answer,
    // is left out of the share.
    ASSERT_TRUE(numeric->SetTextResponse(m_students[2], Texts({L"41"}), 2));
    EXPECT_EQ(tree(numeric), Golden(head + R"(    <STUDENT ID="{0}" NAME="Ann Lee" RESPONSE="1" CORRECT="YES" RESPONSE_TIME="7" />
    <STUDENT ID="{1}" NAME="Bob Ray" RESPONSE_TIME="0" />
    <STUDENT ID="{2}" NAME="Cy Ode" RESPONSE="2" CORRECT="NO" RESPONSE_TIME="2" />
  </CLASS>
  <RESPONSE_TABLE>
    <RESPONSE ID="1">
      <TEXT><![CDATA[42]]></TEXT>
    </RESPONSE>
    <RESPONSE ID="2">
      <TEXT><![CDATA[41]]></TEXT>
    </RESPONSE>
  </RESPONSE_TABLE>
  <QUESTION TYPE="NUMERIC" NUMBER="6" SCORE="50">
    <TEXT><![CDATA[Q]]></TEXT>
    <ANSWER CORRECT="YES"><![CDATA[42]]></ANSWER>
  </QUESTION>
</YM_VOTE_QUESTION_RESULT>)"));

    // ESSAY: no answer required, so its model answer carries no CORRECT;
    // an essay scores nothing.
    YDKPtr<YVMQuestion> essay = make(YVM_QUESTION_ESSAY, {L"Model"}, 0, 0);
    // The text holds the characters that close a CDATA section. The expected tree splits them,
    // ending one section after the two brackets and opening another for the rest, so the X element
    // stays plain text and doesn't become part of the tree.
    ASSERT_TRUE(essay->SetTextResponse(m_students[1], Texts({L"Atoms <are> small.]]><X/>"}), 30));
    // A handset's text stays text, also where it holds a CDATA end.
    EXPECT_EQ(tree(essay), Golden(head + R"(    <STUDENT ID="{0}" NAME="Ann Lee" RESPONSE_TIME="0" />
    <STUDENT ID="{1}" NAME="Bob Ray" RESPONSE="1" CORRECT="NO" RESPONSE_TIME="30" />
    <STUDENT ID="{2}" NAME="Cy Ode" RESPONSE_TIME="0" />
  </CLASS>
  <RESPONSE_TABLE>
    <RESPONSE ID="1">
      <TEXT><![CDATA[Atoms <are> small.]]]]><![CDATA[><X/>]]></TEXT>
    </RESPONSE>
  </RESPONSE_TABLE>
  <QUESTION TYPE="ESSAY" NUMBER="7" SCORE="0">
    <TEXT><![CDATA[Q]]></TEXT>
    <ANSWER><![CDATA[Model]]></ANSWER>
  </QUESTION>
</YM_VOTE_QUESTION_RESULT>)"));
}

// First a session with nothing scored, then ten equal questions with a tie between Bob and Cy,
// then no session at all.
TEST_F(VoteActivities, TheSessionTreeRanksByScoreThenTime)
{
    // Without scored students: the class only.
    YDKPtr<YOSXMLElement> tree;
    ASSERT_TRUE(m_manager->GetSessionResults(nullptr, &tree));
    EXPECT_EQ(Written(tree), Golden(R"(<YM_VOTE_SESSION_RESULT>
  <CLASS ID="{C}" NAME=")" + ClassName() + R"(" SCORE="0" />
</YM_VOTE_SESSION_RESULT>)"));
    // Ann 9 of 10, Bob and Cy 8 of 10 in 12 and 9.
    const int32_t right[] = {9, 8, 8};
    const int32_t time[] = {5, 12, 9};
    // Each student is right on the first right[s] questions and wrong on the others. The whole
    // time is put on the first question and 0 on the rest, so the session's total is the number in
    // time[].
    for (int n = 0; n < 10; ++n)
    {
        YDKPtr<YVMQuestion> question = Choice({L"A", L"B"}, 0x1);
        for (size_t s = 0; s < 3; ++s)
            ASSERT_TRUE(question->SetResponse(m_students[s], n < right[s] ? 0x1 : 0x2, n == 0 ? time[s] : 0));
    }
    // The first tree is let go before the same pointer is handed in again to receive the second.
    tree.Release();
    // The class score is the three students' 90, 80 and 80, 250 / 3 = 83.3, cut to 83.
    ASSERT_TRUE(m_manager->GetSessionResults(nullptr, &tree));
    // 90 % first; the two at 80 % by time, 9 before 12.
    EXPECT_EQ(Written(tree), Golden(R"(<YM_VOTE_SESSION_RESULT>
  <CLASS ID="{C}" NAME=")" + ClassName() + R"(" SCORE="83">
    <STUDENT ID="{0}" NAME="Ann Lee" SCORE="90" RESPONSE_TIME="5" />
    <STUDENT ID="{2}" NAME="Cy Ode" SCORE="80" RESPONSE_TIME="9" />
    <STUDENT ID="{1}" NAME="Bob Ray" SCORE="80" RESPONSE_TIME="12" />
  </CLASS>
</YM_VOTE_SESSION_RESULT>)"));
    YDKPtr<YOSXMLElement> none;
    // A null session means the current one. Once it has ended there is none, so the call must fail
    // and leave the pointer null.
    m_manager->EndSession();
    EXPECT_FALSE(m_manager->GetSessionResults(nullptr, &none));
    EXPECT_TRUE(none.IsNull());
}

// Gives more responses than the class has students, yet only two students with a stored answer.
// The poll may end only on students, not on the number of messages.
TEST_F(VoteActivities, StraysNeverEndAPoll)
{
    YDKPtr<YVMQuestion> question = Choice({L"A", L"B"}, 0x1);
    ASSERT_TRUE(m_manager->StartAssessment(ListOf(question), 0));
    Devices()->PostStarted();
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    const int32_t id = question->GetID();
    YDKPtr<YVMStudent> stranger;
    ASSERT_TRUE(VoteModel()->CreateStudent(L"Zed", L"", L"Out", 0, &stranger));
    // Ann answers twice, the others only through strays.
    Devices()->PostResponse(10, -1, id, 0x1, 1);
    // Replaces Ann's first answer: the windows are told again, but the count stays 1 and the
    // gradebook keeps one row for her.
    Devices()->PostResponse(10, -1, id, 0x2, 2);
    Devices()->PostResponse(-1, stranger->GetID(), id, 0x1, 1);
    Devices()->PostResponse(11, -1, id + 1000, 0x1, 1);
    Devices()->PostResponse(12, -1, id, 0x40, 1);
    // Responses are handled in order: Bob's answer comes after the strays.
    Devices()->PostResponse(11, -1, id, 0x2, 3);
    ASSERT_TRUE(Pump([&] { return m_window.counts.size() >= 3; }));
    // Ann, Ann again, then Bob. Had a stray counted for Cy, the poll would already be stopping.
    EXPECT_EQ(m_window.counts, (std::vector<uint32_t>{1, 1, 2}));
    EXPECT_EQ(m_manager->GetAssessmentState(), YVM_ASSESSMENT_STARTED);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM QUESTION_RESPONSE WHERE QuestionID = " + std::to_string(id)),
              std::vector<std::string>{"2"});
}

// One manager's lines in this process's log ring as "level function text":
// the first line that starts with `anchor` and the later lines of the same
// manager (each line names its manager; every manager of the process hears
// the device). Lines of earlier cases may still come in late, never after
// this case's own.
std::vector<std::string> ManagerLinesFrom(const std::string& anchor)
{
    // Stays empty until the anchor has been found, so a caller can simply ask again while the log
    // is still filling.
    std::vector<std::string> lines;
    uint64_t manager = 0;
    const yoreltest::RingSnapshot ring = yoreltest::ReadLogRing(20000);
    for (const yoreltest::RawRecord& record : ring.unread)
    {
        const std::string line = std::to_string(record.level) + " " + record.function + " " + record.text;
        if (record.file != "YVMVoteViewManagerImpl")
            continue;
        // The test for empty lines makes the first match decide the manager; a later line with the
        // same start can't switch to another one.
        if (lines.empty() && line.rfind(anchor, 0) == 0)
            manager = record.object;
        // Runs for the anchor's own record too, so the anchor is the first line returned. 0 means
        // that no manager has been picked yet.
        if (manager != 0 && record.object == manager)
            lines.push_back(line);
    }
    return lines;
}

// Provokes one line for each step in a known order and compares the whole list, so an additional
// line from this manager fails the test as well as a missing one.
TEST_F(VoteActivities, TheActivitiesLogTheirLinesAtTheirLevels)
{
    YDKPtr<YVMQuestion> question = Choice({L"A", L"B"}, 0x1);
    ASSERT_TRUE(m_manager->StartAssessment(ListOf(question), 0));
    const int32_t id = question->GetID();
    // A question outside the poll (its id makes the first line this case's
    // own); started, and started again; a handset nobody holds; a choice
    // answer without an answer key; stopped.
    Devices()->PostResponse(10, -1, id + 1000, 0x1, 1);
    Devices()->PostStarted();
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    Devices()->PostStarted();
    Devices()->PostResponse(40, -1, id, 0x1, 1);
    Devices()->PostResponse(10, -1, id, 0x40, 1);
    Impl()->EndActivity();
    Devices()->PostStopped();
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));

    const std::string anchor =
        "2 OnVoteDeviceAssessmentResponse Could not find question with ID=" + std::to_string(id + 1000) + "!";
    std::vector<std::string> lines;
    // The lines may reach the ring after the state has changed, so the ring is read again until
    // six are there.
    ASSERT_TRUE(Pump([&] {
        lines = ManagerLinesFrom(anchor);
        return lines.size() >= 6;
    })) << lines.size();
    // The device's numbers follow the colon.
    std::vector<std::string> heads;
    // Cuts a line after its first colon, which removes the device's changing numbers. Lines
    // without a colon, such as the anchor, are kept whole.
    for (const std::string& line : lines)
        heads.push_back(line.substr(0, line.find(':') == std::string::npos ? line.size() : line.find(':') + 1));
    const std::vector<std::string> expected = {
        anchor,
        "0 OnVoteDeviceAssessmentStarted Vote Device Assessment Started:",
        "2 OnVoteDeviceAssessmentStarted Unexpected Assessment Started Message:",
        "2 OnVoteDeviceAssessmentResponse Vote Assessment Response with no student!",
        "2 OnVoteDeviceAssessmentResponse Vote Assessment Response not stored:",
        "0 OnVoteDeviceAssessmentStopped Vote Device Assessment Stopped:"};
    EXPECT_EQ(heads, expected);
    ASSERT_EQ(lines.size(), expected.size());
    // The device's id and number.
    for (size_t at : {size_t(1), size_t(2), size_t(5)})
        EXPECT_NE(lines[at].find(": 0x"), std::string::npos) << lines[at];
    EXPECT_EQ(lines[4], "2 OnVoteDeviceAssessmentResponse Vote Assessment Response not stored: question " +
                            std::to_string(id) + ", value 0x40");
}

TEST_F(VoteActivities, ASelfPacedTestSendsEachScoreOnce)
{
    YDKPtr<YVMQuestion> question = Choice({L"A", L"B", L"C"}, 0x2);
    // The fake keeps the feedback of earlier cases, so this case looks only at what comes after
    // this point.
    const size_t base = Devices()->GetFeedback().size();
    // What was sent in this test.
    auto sentHere = [base] {
        std::vector<YVDFakeFeedback> all = Devices()->GetFeedback();
        return std::vector<YVDFakeFeedback>(all.begin() + static_cast<std::ptrdiff_t>(base), all.end());
    };
    // The 1 selects a self-paced test, where the polls pass 0.
    ASSERT_TRUE(m_manager->StartAssessment(ListOf(question), 1));
    YDKPtr<YVDAssessment> sent;
    ASSERT_TRUE(Devices()->GetLastAssessment(&sent));
    EXPECT_EQ(sent->GetOptions(), 0x463C00u);
    Devices()->PostStarted();
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    const int32_t id = question->GetID();
    Devices()->PostResponse(10, -1, id, 0x2, 5);
    // 0x10000 with question 0 is the press that finishes the test; it gets the score back. The
    // second press must send nothing.
    Devices()->PostResponse(10, -1, 0, 0x10000, 0);
    Devices()->PostResponse(10, -1, 0, 0x10000, 0);
    // Bob finishes after Ann's second press.
    Devices()->PostResponse(11, -1, 0, 0x10000, 0);
    // Bob's press is handled after both of Ann's. If her second press had been answered, entry 1
    // would carry unit 10 and not 11.
    ASSERT_TRUE(Pump([&] { return sentHere().size() >= 2; }));
    std::vector<YVDFakeFeedback> feedback = sentHere();
    ASSERT_EQ(feedback.size(), 2u);
    EXPECT_EQ(feedback[1].unit, 11);
    // Bob finished without answering anything, so he gets 0x2000000 where Ann gets 0x4000000 and
    // her 100.
    EXPECT_EQ(feedback[1].kind, 0x2000000u);
    EXPECT_EQ(feedback[0].studentId, m_students[0]->GetID());
    EXPECT_EQ(feedback[0].unit, 10);
    EXPECT_EQ(feedback[0].kind, 0x4000000u);
    EXPECT_EQ(feedback[0].value, 100);

    // The rest of the class, once each: only Cy (who did not answer, so
    // there is no score to show: 0x2000000).
    Impl()->SendFeedbackToClass(0x4000000);
    Impl()->SendFeedbackToClass(0x4000000);
    feedback = sentHere();
    ASSERT_EQ(feedback.size(), 3u);
    EXPECT_EQ(feedback[2].unit, 12);
    EXPECT_EQ(feedback[2].kind, 0x2000000u);

    // Show-score off: every score becomes "done", sent in one list.
    Settings()->SetSelfPacedShowScore(false);
    // This goes to all three again, including those already served, so 3 entries become 6. The
    // equal batch number of the first and last shows that they went out in one SendFeedback call.
    Impl()->SendFeedbackToClass(0x2000000);
    feedback = sentHere();
    ASSERT_EQ(feedback.size(), 6u);
    EXPECT_EQ(feedback[3].batch, feedback[5].batch);
    for (size_t n = 3; n < 6; ++n)
        EXPECT_EQ(feedback[n].kind, 0x2000000u);
    // The setting is shared with later cases, which expect scores to be shown.
    Settings()->SetSelfPacedShowScore(true);
}

// The three students begin in three different states: Ann with nothing set, Bob tardy, Cy absent.
// After one press each, only Bob may keep his.
TEST_F(VoteActivities, AttendanceMakesStudentsPresentAndKeepsTardyOnes)
{
    ASSERT_TRUE(m_students[1]->SetAttendance(g_oSystem->GetLocalTime(), m_class, YVM_ATTENDANCE_TARDY));
    ASSERT_TRUE(m_students[2]->SetAttendance(g_oSystem->GetLocalTime(), m_class, YVM_ATTENDANCE_ABSENT));
    ASSERT_TRUE(m_manager->StartAttendance());
    EXPECT_EQ(m_manager->GetAssessmentType(), YVM_ASSESSMENT_ATTENDANCE);
    YDKPtr<YVDAssessment> sent;
    ASSERT_TRUE(Devices()->GetLastAssessment(&sent));
    EXPECT_EQ(sent->GetOptions(), 0x20600u);
    // Another activity meanwhile is refused.
    EXPECT_FALSE(m_manager->StartAttendance());
    Devices()->PostStarted();
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    // Attendance has no question, so the id is 0, and the press alone counts.
    for (int32_t handset : {10, 11, 12})
        Devices()->PostResponse(handset, -1, 0, 0x1, 0);
    // Cy's press is the last one posted, so once he is present, Bob's has been handled as well and
    // the tardy check below is not just early.
    ASSERT_TRUE(Pump([&] { return Attendance(m_students[2]) == YVM_ATTENDANCE_PRESENT; }));
    ASSERT_TRUE(Pump([&] { return Attendance(m_students[0]) == YVM_ATTENDANCE_PRESENT; }));
    EXPECT_EQ(Attendance(m_students[1]), YVM_ATTENDANCE_TARDY);
    m_manager->StopAttendance();
    // The kind is cleared at once by the stop, while the state still waits for the receiver's
    // report.
    EXPECT_EQ(m_manager->GetAssessmentType(), YVM_ASSESSMENT_NONE);
    Devices()->PostStopped();
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));

    // Without an active class: refused.
    Activate(nullptr);
    // The class change arrives as a message. Starting before the window has heard it could still
    // find the old class.
    ASSERT_TRUE(Pump([&] { return m_window.Heard("class none"); }));
    EXPECT_FALSE(m_manager->StartAttendance());
}

TEST_F(VoteActivities, AStartTheDeviceRefusesChangesNothingAndFreesTheActivity)
{
    YDKPtr<YVMQuestion> question = Choice({L"O2", L"N2"}, 0x1);
    Devices()->SetRefusesStart(true);
    const uint32_t starts = Devices()->GetStartCount();
    EXPECT_FALSE(m_manager->StartAssessment(ListOf(question), 0));
    EXPECT_FALSE(m_manager->StartAssessment(ListOf(question), 1));
    EXPECT_FALSE(m_manager->StartAttendance());
    // All three starts reached the device. That shows the activity was freed after each refusal,
    // because a manager that thought itself busy would have refused the next one without asking
    // the device.
    EXPECT_EQ(Devices()->GetStartCount(), starts + 3);
    EXPECT_EQ(m_manager->GetAssessmentState(), YVM_ASSESSMENT_IDLE);
    EXPECT_EQ(m_manager->GetAssessmentType(), YVM_ASSESSMENT_NONE);
    // The three kinds by number: none of the starts may be announced to the windows if the device
    // didn't accept it.
    EXPECT_FALSE(m_window.Heard("starting 2") || m_window.Heard("starting 3") || m_window.Heard("starting 1"));
    // An answer to the refused poll is not stored.
    Devices()->PostStarted();
    Devices()->PostResponse(10, -1, question->GetID(), 0x1, 5);
    // Something that must not happen can't be waited for, so the messages get a fixed time to be
    // handled before the table is read.
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM QUESTION_RESPONSE WHERE QuestionID = " + std::to_string(question->GetID())),
              std::vector<std::string>{"0"});

    // The activity was let go: the next start runs, and the windows that
    // hear it starting see its kind (attendance too).
    Devices()->SetRefusesStart(false);
    // From here the fake posts the started and stopped reports itself, so the states move on with
    // no Post calls.
    Devices()->SetReportsItself(true);
    ASSERT_TRUE(m_manager->StartAssessment(ListOf(question), 0));
    // No pumping is needed: the windows are told inside StartAssessment.
    EXPECT_TRUE(m_window.Heard("starting 2"));
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    m_manager->StopAssessment();
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
    ASSERT_TRUE(m_manager->StartAttendance());
    EXPECT_TRUE(m_window.Heard("starting 1"));
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    m_manager->StopAttendance();
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
}

// Follows one press of Bob's handset to the settings, this window, the handset's feedback and two
// other processes, then a second press back to off.
TEST_F(VoteActivities, AFlagPressTogglesTheFlagAndTheFlagsGoToTheHandsets)
{
    // A program of the desktop that is no bus host sees the flag too, and
    // so do the windows of a voting program's manager.
    std::unique_ptr<yoreltest::ProcessPeer> client = StartPeerIn(VOTE_SETTINGS_PEER, {"client"});
    std::unique_ptr<yoreltest::ProcessPeer> voting = StartPeerIn(VOTE_SETTINGS_PEER, {"window"});
    // Only Bob's flag may be listed, as his id and 1.
    const std::string flagged = "flags " + Id(1) + ":1";
    YDKPtr<YVMQuestion> question = Choice({L"A", L"B"}, 0x1);
    ASSERT_TRUE(m_manager->StartAssessment(ListOf(question), 0));
    Devices()->PostStarted();
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    const size_t before = Devices()->GetFeedback().size();
    // The press comes with the poll's question id, but 0x20000 is no answer: no count is announced
    // and no row is stored.
    Devices()->PostResponse(11, -1, question->GetID(), 0x20000, 0);
    ASSERT_TRUE(Pump([&] { return m_window.Heard("flags"); }));
    EXPECT_EQ(Settings()->GetStudentFlag(m_students[1]->GetID()), 1);
    ASSERT_TRUE(Pump([&] { return Devices()->GetFeedback().size() > before; }));
    std::vector<YVDFakeFeedback> feedback = Devices()->GetFeedback();
    // The feedback for a flag that is set ends in 1; after the second press the flag is cleared
    // and the feedback ends in 2.
    EXPECT_EQ(feedback.back().kind, 0x20000001u);
    EXPECT_EQ(feedback.back().unit, 11);
    EXPECT_TRUE(m_window.counts.empty());
    // The peers are separate processes and hear the change in their own time, so each is asked
    // until it agrees.
    EXPECT_TRUE(Pump([&] { return PeerAsk(*client, "flags", "flags") == flagged; }));
    EXPECT_TRUE(Pump([&] { return client->CountLines("event 0") == 1; }));
    EXPECT_TRUE(Pump([&] { return voting->CountLines("window flags") == 1; }));

    // The same press again. The handset sends no on or off, so the new value has to come from the
    // flag stored so far.
    Devices()->PostResponse(11, -1, question->GetID(), 0x20000, 0);
    ASSERT_TRUE(Pump([&] { return Settings()->GetStudentFlag(m_students[1]->GetID()) == 0; }));
    ASSERT_TRUE(Pump([&] { return Devices()->GetFeedback().back().kind == 0x20000002u; }));
    EXPECT_TRUE(Pump([&] { return PeerAsk(*client, "flags", "flags") == "flags " + Id(1) + ":0"; }));
    EXPECT_TRUE(Pump([&] { return client->CountLines("event 0") == 2; }));
    EXPECT_TRUE(Pump([&] { return voting->CountLines("window flags") == 2; }));
    EXPECT_EQ(client->Quit(), 0);
    voting->Command("quit");
    EXPECT_FALSE(PeerLine(*voting, "bye", 0).empty());
    EXPECT_EQ(voting->WaitExit(), 0);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM QUESTION_RESPONSE WHERE QuestionID = " +
                    std::to_string(question->GetID())),
              std::vector<std::string>{"0"});
}
} // namespace

namespace
{
// A class of 30 on handsets 0-29 answers one five-answer question in a
// shuffled order, three polls in a row. The simulated receiver is not there
// yet: the same script runs against the fake master.
TEST(VoteClassPoll, ThirtyHandsetsAnswerAndThePollEndsAfterTheLast)
{
    std::printf("The class poll runs against the fake master (VoteHandsets runs it through the simulated receiver).\n");
    YDKPtr<YVMManager> model = VoteModel();
    YDKPtr<YVMClass> classObject;
    ASSERT_TRUE(model->CreateClass((L"Class of Thirty " + UniqueSuffix()).c_str(), 0, &classObject));
    for (int32_t n = 0; n < 30; ++n)
    {
        YDKPtr<YVMStudent> member;
        ASSERT_TRUE(model->CreateStudent((L"S" + std::to_wstring(n)).c_str(), L"", L"", 0, &member));
        ASSERT_TRUE(classObject->AddStudent(member));
        // Handset numbers start at 0 here, so 0 has to work as a handset and can't mean none.
        ASSERT_TRUE(classObject->SetHandsetID(member, n));
    }
    Activate(classObject);
    YDKPtr<YVMVoteViewManager> manager = NewManager();
    // A window reads the active class into the manager, as the vote pane does.
    RecordingWindow window;
    manager->AddCallback(&window);
    Devices()->SetConnected(true);
    Devices()->SetReportsItself(true);
    ASSERT_TRUE(Pump([&] { return manager->HasVoteDevice() != 0; }));
    // The poll ends when the whole class has answered, so the manager must know all 30 before the
    // first start.
    ASSERT_TRUE(Pump([&] { return Details(manager)->GetStudentCount() == 30; }));
    // 12 A, 8 B, 5 C, 3 D, 2 E over the handsets, in a shuffled order.
    std::vector<uint32_t> keys;
    const uint32_t counts[] = {12, 8, 5, 3, 2};
    // Answer n is the bit 1 << n, from A = 0x1 to E = 0x10. Handsets 0-11 press A, 12-19 B, 20-24
    // C, 25-27 D and 28-29 E, 30 in all. The keys stay with their handsets; only the order of
    // posting is shuffled.
    for (uint32_t key = 0; key < 5; ++key)
        keys.insert(keys.end(), counts[key], 1u << key);
    // A fixed seed repeats the same orders on each run. The generator carries on over the rounds,
    // so the three polls get different orders.
    std::mt19937 random(121);
    std::vector<int32_t> questionIds;
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(manager->StartSession(YVM_SESSION_TEST));
        YDKPtr<YVMSession> session;
        ASSERT_TRUE(manager->GetSession(&session));
        YDKPtr<YVMQuestion> question;
        ASSERT_TRUE(session->CreateQuestion(YVM_QUESTION_MULTIPLE_CHOICE, &question));
        ASSERT_TRUE(question->SetAnswers(Texts({L"A", L"B", L"C", L"D", L"E"}), 0));
        ASSERT_TRUE(question->SetCorrectAnswer(0x1));
        questionIds.push_back(question->GetID());
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        list->AddTail(question);
        ASSERT_TRUE(manager->StartAssessment(list, 0));
        ASSERT_TRUE(Pump([&] { return manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
        std::vector<int32_t> order(30);
        for (int32_t n = 0; n < 30; ++n)
            order[n] = n;
        std::shuffle(order.begin(), order.end(), random);
        // Posts all 30 without pumping between them, so the manager gets them as one burst. The
        // time is 1 + handset, never 0.
        for (int32_t handset : order)
            Devices()->PostResponse(handset, -1, question->GetID(), keys[handset], 1 + handset);
        // The last answer ends the poll; the fake reports the stop.
        ASSERT_TRUE(Pump([&] { return manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; })) << round;
        EXPECT_EQ(Query("SELECT COUNT(*) FROM QUESTION_RESPONSE WHERE QuestionID = " +
                        std::to_string(question->GetID())),
                  std::vector<std::string>{"30"});
        YDKPtr<YOSXMLElement> tree;
        ASSERT_TRUE(manager->GetQuestionResults(question, &tree));
        const std::string written = Written(tree);
        std::vector<std::string> found;
        const std::string mark = "COUNT=\"";
        // Takes what stands between the quotes after each COUNT, in document order, so the list
        // follows the answers A to E.
        for (size_t at = written.find(mark); at != std::string::npos; at = written.find(mark, at + 1))
            found.push_back(written.substr(at + mark.size(), written.find('"', at + mark.size()) - at - mark.size()));
        EXPECT_EQ(found, (std::vector<std::string>{"12", "8", "5", "3", "2"})) << round;
        if (round == 2)
        {
            // The teacher opens the results: the bars follow the handsets' counts.
            yvmtest::BindResultsArchive();
            {
                // The inner block closes the shown results before the archive they draw from is
                // unbound.
                yvmtest::ShownResults shown(YVMResultsKind::kQuestion, yoreltest::Wide(written).c_str());
                yvmtest::ExpectRatio(shown.ColumnHeights({true, false, false, false, false}), {12, 8, 5, 3, 2});
                shown.Save("results_thirty_handsets.png");
            }
            yvmtest::UnbindResultsArchive();
        }
    }
    // Three sessions' questions, nothing else of this class.
    std::string ids;
    // Joins the ids with commas for the IN list, such as 5,6,7.
    for (int32_t id : questionIds)
        ids += (ids.empty() ? "" : ",") + std::to_string(id);
    // 3 rounds of 30 answers. A row lost or stored twice in any round would change the 90.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM QUESTION_RESPONSE WHERE StudentID IN (SELECT StudentID FROM "
                    "CLASS_STUDENT WHERE ClassID = " +
                    std::to_string(classObject->GetID()) + ")"),
              std::vector<std::string>{"90"});
    EXPECT_EQ(Query("SELECT COUNT(DISTINCT SessionID) FROM QUESTION WHERE ID IN (" + ids + ")"),
              std::vector<std::string>{"3"});
    // There is no fixture here, so the test does the clean-up itself, in the order TearDown uses:
    // switch off, window off, manager released, master gone, class cleared, messages drained.
    Devices()->SetReportsItself(false);
    manager->RemoveCallback(&window);
    manager.Release();
    Devices()->SetConnected(false);
    Activate(nullptr);
    yoreltest::PumpFor(std::chrono::milliseconds(50));
}
} // namespace
