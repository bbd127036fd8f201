/*
 * Serves one SESSION row: its plain fields go through the shared record helper, its questions and
 * scores through SQL of its own. The date, class and question list are kept once read; creating or
 * deleting a question here empties the list, so the next LoadQuestions reads it again. Scores have
 * two sources, and a row in SESSION_STUDENT_SCORE wins over the sum of a student's responses.
 * Methods that hold the database lock call others that take it too, so it must let the same thread
 * in again.
 */
#include "YVMSessionImpl.h"

#include "YVMManagerImpl.h"
#include "YVMQuestionImpl.h"
#include "YVMRowSupport.h"
#include "YVMRows.h"

namespace
{
constexpr const wchar_t* kTable = L"[SESSION]";
// The weights of the questions that can be graded.
constexpr const wchar_t* kGradedWeights =
    L"SELECT sum(Weight) FROM [QUESTION] WHERE SessionID = ? AND ( ( CorrectAnswer != 0 ) OR"
    L" ( ( Type >= 4 ) AND ( RequiredResponses != 0 ) ) )";
} // namespace

YVMSessionImpl::YVMSessionImpl(int32_t id) : m_nId(id)
{
    m_source = YVMMakeEventSource(this);
    YOS_SYSTEM_TIME date;
    // Fills m_date and m_class ahead of use. The results are ignored because both getters try the
    // database again on a later call while nothing is cached. The reference placed in owner ends
    // with the constructor; m_class holds its own.
    GetDate(&date);
    YDKPtr<YVMClass> owner;
    GetClass(&owner);
}

YOSBOOL YVMSessionImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVMSession>(this, id, out);
}

YOSBOOL YVMSessionImpl::GetEventSource(YOSEventSource** out)
{
    return YVMHandOutSource(m_source, out);
}

YOSBOOL YVMSessionImpl::GetName(YOSString** out)
{
    YDKScopedLock lock(YVMDatabaseLock());
    return YVMRecord() != nullptr && YVMRecord()->GetString(kTable, m_nId, L"Name", out);
}

YOSBOOL YVMSessionImpl::SetName(const wchar_t* name)
{
    YDKScopedLock lock(YVMDatabaseLock());
    // A null name or a failed write returns before the announcement, so listeners hear of a name
    // only once the row holds it. The other setters keep the same order.
    if (name == nullptr || YVMRecord() == nullptr || !YVMRecord()->SetString(kTable, m_nId, L"Name", name))
        return 0;
    g_pYVMManager->AnnounceSessionChange(this, YVM_GROUP_SESSION, YVM_SESSION_NAME);
    return 1;
}

// Returns the day of the session, parsed from the Date text on first use and then kept in m_date.
// A null out fails; a missing or unreadable date fails too, but still writes an all-zero date to
// out.
YOSBOOL YVMSessionImpl::GetDate(YOS_SYSTEM_TIME* out)
{
    if (out == nullptr)
        return 0;
    YDKScopedLock lock(YVMDatabaseLock());
    // Year 0 stands for "not read yet". A failed read puts the zero date back, so a half-parsed
    // value is not kept and the next call tries again.
    if (m_date.year == 0)
    {
        YDKPtr<YOSString> text;
        if (YVMRecord() == nullptr || !YVMRecord()->GetString(kTable, m_nId, L"Date", &text) || text.IsNull() ||
            !YVMParseDay(text->GetBuffer(), &m_date))
            m_date = YOS_SYSTEM_TIME{};
    }
    *out = m_date;
    return m_date.year != 0;
}

YOSBOOL YVMSessionImpl::GetType(int32_t* out)
{
    YDKScopedLock lock(YVMDatabaseLock());
    return out != nullptr && YVMRecord() != nullptr && YVMRecord()->GetInt(kTable, m_nId, L"Type", *out);
}

YOSBOOL YVMSessionImpl::SetType(int32_t type)
{
    YDKScopedLock lock(YVMDatabaseLock());
    if (YVMRecord() == nullptr || !YVMRecord()->SetInt(kTable, m_nId, L"Type", type))
        return 0;
    g_pYVMManager->AnnounceSessionChange(this, YVM_GROUP_SESSION, YVM_SESSION_TYPE);
    return 1;
}

YOSBOOL YVMSessionImpl::GetWeight(int32_t* out)
{
    YDKScopedLock lock(YVMDatabaseLock());
    return out != nullptr && YVMRecord() != nullptr && YVMRecord()->GetInt(kTable, m_nId, L"Weight", *out);
}

YOSBOOL YVMSessionImpl::SetWeight(int32_t weight)
{
    YDKScopedLock lock(YVMDatabaseLock());
    if (YVMRecord() == nullptr || !YVMRecord()->SetInt(kTable, m_nId, L"Weight", weight))
        return 0;
    g_pYVMManager->AnnounceSessionChange(this, YVM_GROUP_SESSION, YVM_SESSION_WEIGHT);
    return 1;
}

// Inserts the row with its session and type, then has the manager make the object for the new id.
// On failure no question is announced, and the cached list is left as it was.
YOSBOOL YVMSessionImpl::CreateQuestion(int32_t type, YVMQuestion** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKScopedLock lock(YVMDatabaseLock());
    int32_t id = 0;
    {
        // The block ends the insert's query object before the manager looks up the new row.
        YVMQuery insert(L"INSERT INTO [QUESTION] ( [SessionID], [Type] ) VALUES( ?, ? )");
        if (!insert.Int(m_nId).Int(type).Run() || !insert.GetInsertedId(&id))
            return 0;
    }
    if (!g_pYVMManager->FindQuestion(id, out))
        return 0;
    // The list is emptied rather than extended: LoadQuestions takes an empty list as unread and
    // fetches the new question along with the rest.
    m_questions.clear();
    g_pYVMManager->AnnounceQuestionChange(this, *out, YVM_GROUP_SESSION, YVM_SESSION_QUESTION_CREATED);
    return 1;
}

// The id goes straight to the manager's lookup; it is not compared with this session's questions.
YOSBOOL YVMSessionImpl::GetQuestion(int32_t id, YVMQuestion** out)
{
    return g_pYVMManager != nullptr && g_pYVMManager->FindQuestion(id, out);
}

YOSBOOL YVMSessionImpl::DeleteQuestion(YVMQuestion* question)
{
    if (question == nullptr)
        return 0;
    YDKScopedLock lock(YVMDatabaseLock());
    // Taken before the rows go, since both statements and the later drop from the manager need it.
    const int32_t id = question->GetID();
    // Responses and the row go together: a failure keeps both.
    YVMTransaction transaction(g_pYVMDatabase);
    if (!transaction.IsOpen())
        return 0;
    // Responses go first because they refer to the question by id. Any early return here leaves
    // the transaction uncommitted.
    for (const wchar_t* sql : {L"DELETE FROM [QUESTION_RESPONSE] WHERE QuestionID=?", L"DELETE FROM [QUESTION] WHERE ID=?"})
    {
        YVMQuery remove(sql);
        if (!remove.Int(id).Run())
            return 0;
    }
    g_pYVMManager->AnnounceQuestionChange(this, question, YVM_GROUP_SESSION, YVM_SESSION_QUESTION_DELETED);
    if (!transaction.Commit())
        return 0;
    // The manager's entry and the cached list are dropped only after the commit, so a failed
    // commit leaves both in place to match the rows that stay.
    g_pYVMManager->DropQuestion(id);
    m_questions.clear();
    return 1;
}

// Gives the caller a copy of the question list, reading it first when the cache is empty. An empty
// cache also means "no questions", so such a session runs the query on each call. Because it is a
// copy, the caller can go on iterating even if m_questions is cleared meanwhile.
bool YVMSessionImpl::LoadQuestions(std::vector<YDKPtr<YVMQuestion>>* questions)
{
    YDKScopedLock lock(YVMDatabaseLock());
    if (m_questions.empty())
    {
        std::vector<int32_t> ids;
        YVMQuery all(L"SELECT ID FROM [QUESTION] WHERE SessionID=?");
        if (!all.Int(m_nId).ReadInts(&ids))
            return false;
        for (int32_t id : ids)
        {
            YDKPtr<YVMQuestion> question;
            // An id the manager cannot turn into a question is left out of the list; it does not
            // fail the load.
            if (GetQuestion(id, &question))
                m_questions.push_back(question);
        }
    }
    *questions = m_questions;
    return true;
}

YOSBOOL YVMSessionImpl::GetQuestions(YOSList** out)
{
    std::vector<YDKPtr<YVMQuestion>> questions;
    if (!LoadQuestions(&questions) || !YVMNewList(out))
        return 0;
    for (const YDKPtr<YVMQuestion>& question : questions)
        (*out)->AddTail(question.Get());
    return 1;
}

void YVMSessionImpl::ClearQuestionList()
{
    YDKScopedLock lock(YVMDatabaseLock());
    m_questions.clear();
}

// Hands out the session's class with one reference added for the caller, who has to release it.
// The class is looked up once through ClassID and then kept; a failed lookup leaves m_class null,
// so the next call tries again.
YOSBOOL YVMSessionImpl::GetClass(YVMClass** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKScopedLock lock(YVMDatabaseLock());
    if (m_class.IsNull())
    {
        int32_t classId = 0;
        if (YVMRecord() == nullptr || !YVMRecord()->GetInt(kTable, m_nId, L"ClassID", classId) ||
            g_pYVMManager == nullptr || !g_pYVMManager->GetClass(classId, &m_class))
            return 0;
    }
    *out = m_class.Get();
    (*out)->Retain();
    return 1;
}

bool YVMSessionImpl::ClassAndDay(YVMClass** classObject, wchar_t (&day)[16])
{
    YOS_SYSTEM_TIME date;
    // The date is asked for first, so when it is missing classObject is not written at all.
    if (!GetDate(&date) || !GetClass(classObject))
        return false;
    YVMFormatDay(date, day);
    return true;
}

// Gives the points the session is worth. With questions, that is the sum of the weights of those
// with a correct answer, even if the sum is 0; the stored Points value is read only when there are
// none or they cannot be loaded. On failure points is 0 and fromQuestions is not written.
YOSBOOL YVMSessionImpl::GetPoints(float* points, int32_t* fromQuestions)
{
    if (points == nullptr)
        return 0;
    *points = 0;
    YDKScopedLock lock(YVMDatabaseLock());
    std::vector<YDKPtr<YVMQuestion>> questions;
    if (LoadQuestions(&questions) && !questions.empty())
    {
        if (fromQuestions != nullptr)
            *fromQuestions = 1;
        // Text questions have no correct answer and do not count here.
        for (const YDKPtr<YVMQuestion>& question : questions)
        {
            int32_t correct = 0;
            float weight = 0;
            // Weights 2 and 3 with a correct answer plus a weight of 5 without one give 5 points,
            // not 10.
            if (question->GetCorrectAnswer(&correct) && correct != 0 && question->GetWeight(&weight))
                *points += weight;
        }
        return 1;
    }
    double stored = 0;
    if (YVMRecord() == nullptr || !YVMRecord()->GetDouble(kTable, m_nId, L"Points", stored))
        return 0;
    *points = static_cast<float>(stored);
    if (fromQuestions != nullptr)
        *fromQuestions = 0;
    return 1;
}

// Stores points for a session without questions. With questions it refuses, because GetPoints
// would take the sum of their weights and pass over the stored value. It also refuses when the
// questions cannot be read, as it cannot tell which case applies.
YOSBOOL YVMSessionImpl::SetPoints(float points)
{
    YDKScopedLock lock(YVMDatabaseLock());
    std::vector<YDKPtr<YVMQuestion>> questions;
    if (!LoadQuestions(&questions) || !questions.empty())
        return 0;
    if (YVMRecord() == nullptr || !YVMRecord()->SetDouble(kTable, m_nId, L"Points", points))
        return 0;
    g_pYVMManager->AnnounceSessionChange(this, YVM_GROUP_SESSION, YVM_SESSION_POINTS);
    return 1;
}

bool YVMSessionImpl::PossiblePoints(double* points)
{
    YDKScopedLock lock(YVMDatabaseLock());
    {
        YVMQuery sum(kGradedWeights);
        if (sum.Int(m_nId).Run() && sum.GetDouble(0, points))
            return true;
    }
    // Reached when no sum could be read from the graded questions.
    if (YVMRecord() != nullptr && YVMRecord()->GetDouble(kTable, m_nId, L"Points", *points))
        return true;
    *points = 100;
    // SetPoints turns down a session that has questions, so the 100 is stored only for one
    // without. The caller gets 100 either way.
    SetPoints(100);
    return true;
}

void YVMSessionImpl::MarkPresent(YVMStudent* student)
{
    YDKPtr<YVMClass> owner;
    YOS_SYSTEM_TIME date;
    if (!GetDate(&date) || !GetClass(&owner))
        return;
    // An attendance that cannot be read is treated like an absence and becomes present. Any other
    // value that was read stays as it is.
    int32_t attendance = YVM_ATTENDANCE_NONE;
    if (!student->GetAttendance(date, owner, &attendance) || attendance == YVM_ATTENDANCE_ABSENT)
        student->SetAttendance(date, owner, YVM_ATTENDANCE_PRESENT);
}

// Replaces the student's hand-given score. A score of exactly -1 means "none": the old row is
// removed and nothing is inserted, so GetStudentScore falls back to the responses.
YOSBOOL YVMSessionImpl::SetStudentScore(YVMStudent* student, float score)
{
    if (student == nullptr)
        return 0;
    YDKScopedLock lock(YVMDatabaseLock());
    // The old score goes only when the new one is stored.
    YVMTransaction transaction(g_pYVMDatabase);
    if (!transaction.IsOpen())
        return 0;
    {
        YVMQuery remove(L"DELETE FROM [SESSION_STUDENT_SCORE] WHERE SessionID=? AND StudentID=?");
        const bool removed = remove.Int(m_nId).Int(student->GetID()).Run();
        // For -1 the delete is the whole job, so its failure ends the call. For any other score
        // the insert below decides.
        if (score == -1.0f && !removed)
            return 0;
    }
    if (score != -1.0f)
    {
        YVMQuery insert(L"INSERT INTO [SESSION_STUDENT_SCORE] ( [SessionID], [StudentID], [Score] ) VALUES( ?, ?, ? )");
        if (!insert.Int(m_nId).Int(student->GetID()).Double(score).Run())
            return 0;
        MarkPresent(student);
    }
    g_pYVMManager->AnnounceSessionStudentChange(this, student, YVM_GROUP_SESSION, YVM_SESSION_STUDENT_SCORE);
    return transaction.Commit();
}

// Gives one student's score and the points possible. A hand-given score is taken first and reports
// time 0 and fromQuestions 0; otherwise the responses are summed. Failure can come after score was
// written, for example when the possible points are zero, so the return value must be tested
// before the outputs are used.
YOSBOOL YVMSessionImpl::GetStudentScore(YVMStudent* student, float* score, float* possible, int32_t* time,
                                        int32_t* fromQuestions)
{
    if (student == nullptr || score == nullptr || possible == nullptr)
        return 0;
    *score = 0;
    *possible = 0;
    if (fromQuestions != nullptr)
        *fromQuestions = 0;
    YDKScopedLock lock(YVMDatabaseLock());
    {
        YVMQuery stored(L"SELECT Score FROM [SESSION_STUDENT_SCORE] WHERE SessionID=? AND StudentID=?");
        double value = 0;
        if (stored.Int(m_nId).Int(student->GetID()).Run() && stored.GetDouble(0, &value))
        {
            *score = static_cast<float>(value);
            // A session with neither questions nor stored points counts as worth 100, and that
            // value is stored so later reads agree.
            if (!GetPoints(possible, nullptr))
            {
                *possible = 100;
                SetPoints(100);
            }
            if (time != nullptr)
                *time = 0;
            return 1;
        }
    }
    double earned = 0;
    int32_t seconds = 0;
    {
        // The comparison is 1 or 0, so only responses that earned something add their time. Scores
        // 2, 0 and 3 with times 10, 7 and 5 give a score of 5 and a time of 15.
        YVMQuery sums(L"SELECT SUM( QUESTION_RESPONSE.Score ), SUM( QUESTION_RESPONSE.ResponseTime * ("
                      L" QUESTION_RESPONSE.Score != 0 ) ) FROM QUESTION_RESPONSE, QUESTION WHERE QUESTION.SessionID"
                      L" = ? AND QUESTION_RESPONSE.QuestionID = QUESTION.ID AND QUESTION_RESPONSE.StudentID = ?");
        if (!sums.Int(m_nId).Int(student->GetID()).Run())
            return 0;
        const bool haveScore = sums.GetDouble(0, &earned);
        const bool haveTime = sums.GetInt(1, &seconds);
        *score = static_cast<float>(earned);
        if (time != nullptr)
            *time = seconds;
        if (!haveScore || !haveTime)
            return 0;
    }
    double points = 0;
    YVMQuery sum(kGradedWeights);
    // Weights are floating point, so a total within 0.0001 of zero counts as zero. Such a session
    // has nothing to be scored against and yields no score.
    if (!sum.Int(m_nId).Run() || !sum.GetDouble(0, &points) || (points > -0.0001 && points < 0.0001))
        return 0;
    *possible = static_cast<float>(points);
    if (fromQuestions != nullptr)
        *fromQuestions = 1;
    return 1;
}

// Follows the two sources of GetStudentScore for all students at once: hand-given scores fill the
// map first, then the response sums are added for students not yet in it.
bool YVMSessionImpl::GetStudentScores(std::map<int32_t, std::pair<float, float>>* scores)
{
    scores->clear();
    YDKScopedLock lock(YVMDatabaseLock());
    {
        YVMQuery stored(L"SELECT StudentID, Score FROM [SESSION_STUDENT_SCORE] WHERE SessionID=?");
        bool pointsRead = false;
        float points = 0;
        if (!stored.Int(m_nId).Run())
            return false;
        while (stored.Step())
        {
            int32_t student = 0;
            double value = 0;
            if (!stored.GetInt(0, &student) || !stored.GetDouble(1, &value))
                continue;
            // The points belong to the session, not the student, so they are read at the first
            // usable row and reused. With no such row they are neither read nor defaulted.
            if (!pointsRead && !GetPoints(&points, nullptr))
            {
                points = 100;
                SetPoints(100);
            }
            pointsRead = true;
            (*scores)[student] = {static_cast<float>(value), points};
        }
    }
    double weights = 0;
    {
        YVMQuery sum(kGradedWeights);
        // Without gradable weights GetStudentScore fails for everyone who has no hand-given score,
        // so the map is already complete.
        if (!sum.Int(m_nId).Run() || !sum.GetDouble(0, &weights) || (weights > -0.0001 && weights < 0.0001))
            return true;
    }
    YVMQuery sums(L"SELECT QUESTION_RESPONSE.StudentID, SUM( QUESTION_RESPONSE.Score ), SUM("
                  L" QUESTION_RESPONSE.ResponseTime * ( QUESTION_RESPONSE.Score != 0 ) ) FROM QUESTION_RESPONSE,"
                  L" QUESTION WHERE QUESTION.SessionID = ? AND QUESTION_RESPONSE.QuestionID = QUESTION.ID GROUP BY"
                  L" QUESTION_RESPONSE.StudentID");
    if (!sums.Int(m_nId).Run())
        return false;
    while (sums.Step())
    {
        int32_t student = 0;
        double earned = 0;
        int32_t seconds = 0;
        // emplace leaves an existing entry alone: a student with a hand-given 8 and responses
        // worth 5 keeps 8. The time is read only so that a row fails here under the same
        // conditions as in GetStudentScore.
        if (sums.GetInt(0, &student) && sums.GetDouble(1, &earned) && sums.GetInt(2, &seconds))
            scores->emplace(student, std::make_pair(static_cast<float>(earned), static_cast<float>(weights)));
    }
    return true;
}

// Averages the score and the possible points over the students counted for the class and day.
// Hand-given scores and response scores are added up separately and then divided by the same
// count.
YOSBOOL YVMSessionImpl::GetStatistics(float* averageScore, float* averagePossible)
{
    if (averageScore == nullptr || averagePossible == nullptr)
        return 0;
    *averageScore = 0;
    *averagePossible = 0;
    YDKScopedLock lock(YVMDatabaseLock());
    YDKPtr<YVMClass> owner;
    wchar_t day[16];
    if (!ClassAndDay(&owner, day))
        return 0;
    const int32_t classId = owner->GetID();
    int32_t counted = 0;
    {
        YVMQuery n(L"SELECT COUNT(*) FROM STUDENT_ATTENDANCE WHERE ClassID=? AND Date=? AND (Attendance=1 OR"
                   L" Attendance=2 OR StudentID IN ( SELECT StudentID FROM SESSION_STUDENT_SCORE WHERE"
                   L" SessionID=?) ) AND StudentID IN (SELECT StudentID FROM CLASS_STUDENT WHERE ClassID=?)");
        // A count of zero ends the call here, which also keeps the divisions at the end from
        // dividing by zero.
        if (!n.Int(classId).Text(day).Int(m_nId).Int(classId).Run() || !n.GetInt(0, &counted) || counted == 0)
            return 0;
    }
    double possible = 0;
    PossiblePoints(&possible);
    // Session scores count only for students the count above holds, so
    // fewer students than counted are ever left for the responses.
    int32_t scored = 0;
    double totalScore = 0;
    double totalPossible = 0;
    {
        YVMQuery k(L"SELECT count(*), sum(Score) FROM SESSION_STUDENT_SCORE WHERE SessionID = ? AND StudentID IN"
                   L" (SELECT StudentID FROM STUDENT_ATTENDANCE WHERE ClassID=? AND Date=?) AND StudentID IN"
                   L" (SELECT StudentID FROM CLASS_STUDENT WHERE ClassID=?)");
        double sum = 0;
        if (k.Int(m_nId).Int(classId).Text(day).Int(classId).Run() && k.GetInt(0, &scored) && k.GetDouble(1, &sum))
        {
            totalScore = sum;
            totalPossible = scored * possible;
        }
    }
    bool fromResponses = false;
    {
        YVMQuery s2(L"SELECT SUM( QUESTION_RESPONSE.Score ) FROM QUESTION_RESPONSE, QUESTION WHERE"
                    L" QUESTION_RESPONSE.QuestionID = QUESTION.ID AND QUESTION.SessionID = ? AND"
                    L" QUESTION_RESPONSE.StudentID NOT IN (SELECT StudentID FROM SESSION_STUDENT_SCORE WHERE"
                    L" SessionID=?) AND QUESTION_RESPONSE.StudentID IN (SELECT StudentID FROM CLASS_STUDENT WHERE"
                    L" ClassID=?)");
        double sum = 0;
        if (s2.Int(m_nId).Int(m_nId).Int(classId).Run() && s2.GetDouble(0, &sum))
        {
            fromResponses = true;
            totalScore += sum;
            // Each counted student without a hand-given score adds the full possible points, with
            // or without responses. With 4 counted, 10 possible, one hand-given 8 and responses of
            // 18, the totals are 26 and 40, so the averages are 6.5 and 10.
            totalPossible += (counted - scored) * possible;
        }
    }
    *averageScore = static_cast<float>(totalScore / counted);
    *averagePossible = static_cast<float>(totalPossible / counted);
    return fromResponses || scored > 0;
}

bool YVMSessionImpl::ScoreStudent(YVMStudent* student, bool attended)
{
    std::vector<YDKPtr<YVMQuestion>> questions;
    YDKScopedLock lock(YVMDatabaseLock());
    LoadQuestions(&questions);
    for (const YDKPtr<YVMQuestion>& question : questions)
        static_cast<YVMQuestionImpl*>(question.Get())->ScoreStudent(student, attended);
    return true;
}
