/*
 * Keeps one question row of the gradebook and the students' responses to it: reads and writes the
 * fields, stores and scores responses, and counts results. The correct answer, weight and required
 * count are cached; setters that affect scores write the column, update the cache, rescore the
 * stored responses, queue the announcement and commit, and drop the cached value when a later step
 * fails. Mask types are scored by one SQL update, text types by comparing texts in code. The
 * database lock is recursive, so methods call one another while holding it.
 */
#include "YVMQuestionImpl.h"

#include <cwctype>

#include "YVMManagerImpl.h"
#include "YVMRowSupport.h"
#include "YVMRows.h"
#include "YVMSessionImpl.h"

namespace
{
constexpr const wchar_t* kTable = L"[QUESTION]";
// The bit-mask rule, written into the response row itself.
constexpr const wchar_t* kMaskScore =
    L"UPDATE QUESTION_RESPONSE SET Score = (SELECT QUESTION.Weight * (CASE WHEN QUESTION.Type = 3 THEN"
    L" QUESTION.CorrectAnswer = QUESTION_RESPONSE.Response ELSE (QUESTION.CorrectAnswer & QUESTION_RESPONSE.Response)"
    L" != 0 END) FROM QUESTION WHERE QUESTION.ID = QUESTION_RESPONSE.QuestionID)";

// Cuts white space at both ends only: "  New York " becomes "New York". For blank text begin runs
// to the end, the second loop stops at once and the result is empty, as it is for null.
std::wstring Trimmed(const wchar_t* text)
{
    std::wstring value(text != nullptr ? text : L"");
    size_t begin = 0;
    while (begin < value.size() && std::iswspace(value[begin]))
        ++begin;
    size_t end = value.size();
    while (end > begin && std::iswspace(value[end - 1]))
        --end;
    return value.substr(begin, end - begin);
}

// Applied to both sides of a comparison, so "Rome" equals "ROME". It works one wchar_t at a time
// and follows the current C locale.
std::wstring LoweredAnswer(std::wstring text)
{
    for (wchar_t& ch : text)
        ch = static_cast<wchar_t>(std::towlower(ch));
    return text;
}

// The texts of an array of strings; false for an element that is none.
bool Texts(YOSArray* array, std::vector<std::wstring>* texts)
{
    // A null array yields no texts and true, so a caller that needs an array must test for null
    // itself. Texts read before a bad element stay in the vector.
    const uint32_t count = array != nullptr ? array->GetCount() : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<YOSString> text;
        if (!array->GetAt(i, &item) || item == nullptr ||
            !item->QueryInterface(IID_YOSString, reinterpret_cast<void**>(&text)) || text.IsNull())
            return false;
        texts->push_back(text->GetBuffer());
    }
    return true;
}

void AddText(YOSArray* array, YOSString* text)
{
    if (text != nullptr)
        array->Add(text);
}

// A score that cannot be read, such as NULL, means ungraded. Of the others only 0 is wrong: an
// essay given 0.5 points out of 2 counts as correct.
int32_t ResultOf(YVMQuery& query, int32_t column)
{
    double score = 0;
    if (!query.GetDouble(column, &score))
        return YVM_RESULT_UNGRADED;
    return score == 0 ? YVM_RESULT_WRONG : YVM_RESULT_CORRECT;
}
} // namespace

YOSBOOL YVMStudentResponseImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

// Fills the caches from a single read. When the row, its session or its type cannot be read, the
// members keep their initial values. Any of the three cached columns that cannot be read leaves
// its flag false, so its getter asks the database again.
YVMQuestionImpl::YVMQuestionImpl(int32_t id) : m_nId(id)
{
    YDKScopedLock lock(YVMDatabaseLock());
    YVMQuery row(L"SELECT SessionID, Type, CorrectAnswer, Weight, AllowPartialCredit, RequiredResponses FROM QUESTION"
                 L" WHERE ID = ?");
    int32_t session = 0;
    int32_t type = 0;
    if (!row.Int(id).Run() || !row.GetInt(0, &session) || !row.GetInt(1, &type))
        return;
    m_nSessionId = session;
    m_nType = type;
    m_bCorrectLoaded = row.GetInt(2, &m_nCorrect);
    m_bWeightLoaded = row.GetDouble(3, &m_dWeight);
    int32_t partial = 0;
    m_bPartialCredit = row.GetInt(4, &partial) && partial == 1;
    m_bRequiredLoaded = row.GetInt(5, &m_nRequired);
}

YOSBOOL YVMQuestionImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVMQuestion>(this, id, out);
}

// Only marks the three values as stale; the next getter call reads each one again. Session, type
// and partial credit are not reloaded.
void YVMQuestionImpl::ResetCache()
{
    YDKScopedLock lock(YVMDatabaseLock());
    m_bCorrectLoaded = m_bWeightLoaded = m_bRequiredLoaded = false;
}

YOSBOOL YVMQuestionImpl::GetSession(YVMSession** out)
{
    return g_pYVMManager != nullptr && m_nSessionId != -1 && g_pYVMManager->FindSession(m_nSessionId, out);
}

// With a student the event is about that student's response, otherwise about the question. Setters
// call this before Commit: inside the transaction the event is only queued, so it goes out or is
// dropped together with the write. When the session cannot be found nothing is announced, and the
// write still stands.
void YVMQuestionImpl::Announce(uint32_t code, YVMStudent* student)
{
    YDKPtr<YVMSession> session;
    if (!GetSession(&session))
        return;
    if (student != nullptr)
        g_pYVMManager->AnnounceResponseChange(session, this, student, YVM_GROUP_QUESTION, code);
    else
        g_pYVMManager->AnnounceQuestionChange(session, this, YVM_GROUP_QUESTION, code);
}

YOSBOOL YVMQuestionImpl::GetText(YOSString** out)
{
    YDKScopedLock lock(YVMDatabaseLock());
    return YVMRecord() != nullptr && YVMRecord()->GetString(kTable, m_nId, L"Text", out);
}

YOSBOOL YVMQuestionImpl::SetText(const wchar_t* text)
{
    YDKScopedLock lock(YVMDatabaseLock());
    if (text == nullptr || YVMRecord() == nullptr || !YVMRecord()->SetString(kTable, m_nId, L"Text", text))
        return 0;
    Announce(YVM_QUESTION_TEXT);
    return 1;
}

YOSBOOL YVMQuestionImpl::GetCorrectAnswer(int32_t* out)
{
    YDKScopedLock lock(YVMDatabaseLock());
    // The column is read once and then served from the cache until the flag is cleared. A failed
    // read leaves the flag false and is tried again on the next call. GetWeight and
    // GetRequiredResponses work the same way.
    if (!m_bCorrectLoaded)
        m_bCorrectLoaded = YVMRecord() != nullptr && YVMRecord()->GetInt(kTable, m_nId, L"CorrectAnswer", m_nCorrect);
    if (m_bCorrectLoaded && out != nullptr)
        *out = m_nCorrect;
    return m_bCorrectLoaded && out != nullptr;
}

YOSBOOL YVMQuestionImpl::GetWeight(float* out)
{
    YDKScopedLock lock(YVMDatabaseLock());
    if (!m_bWeightLoaded)
        m_bWeightLoaded = YVMRecord() != nullptr && YVMRecord()->GetDouble(kTable, m_nId, L"Weight", m_dWeight);
    if (m_bWeightLoaded && out != nullptr)
        *out = static_cast<float>(m_dWeight);
    return m_bWeightLoaded && out != nullptr;
}

YOSBOOL YVMQuestionImpl::GetRequiredResponses(int32_t* out)
{
    YDKScopedLock lock(YVMDatabaseLock());
    if (!m_bRequiredLoaded)
        m_bRequiredLoaded =
            YVMRecord() != nullptr && YVMRecord()->GetInt(kTable, m_nId, L"RequiredResponses", m_nRequired);
    if (m_bRequiredLoaded && out != nullptr)
        *out = m_nRequired;
    return m_bRequiredLoaded && out != nullptr;
}

YOSBOOL YVMQuestionImpl::GetAnswers(YOSArray** out)
{
    if (!YVMNewArray(out))
        return 0;
    YDKScopedLock lock(YVMDatabaseLock());
    if (IsTextType())
    {
        YVMQuery all(L"SELECT Answer FROM [QUESTION_ANSWER] WHERE QuestionID=?");
        if (all.Int(m_nId).Run())
            while (all.Step())
            {
                YDKPtr<YOSString> text;
                if (all.GetString(0, &text))
                    AddText(*out, text);
            }
        return 1;
    }
    YVMQuery row(L"SELECT Answer1, Answer2, Answer3, Answer4, Answer5 FROM [QUESTION] WHERE ID = ?");
    if (row.Int(m_nId).Run())
        for (int32_t column = 0; column < 5; ++column)
        {
            YDKPtr<YOSString> text;
            // SetAnswers fills the columns from Answer1 on without gaps, so the first one that
            // cannot be read ends the list.
            if (!row.GetString(column, &text))
                break;
            AddText(*out, text);
        }
    return 1;
}

// Replaces the whole answer list. The count is checked against the type before anything is
// written: one or two texts for true/false, and one to five for the choice types, whose texts live
// in the five Answer columns of the row. The other types store theirs as rows of QUESTION_ANSWER.
YOSBOOL YVMQuestionImpl::SetAnswers(YOSArray* answers, uint32_t requiredResponses)
{
    std::vector<std::wstring> texts;
    if (answers != nullptr && !Texts(answers, &texts))
        return 0;
    const size_t count = texts.size();
    switch (m_nType)
    {
    case YVM_QUESTION_TRUE_FALSE:
        if (answers == nullptr || count < 1 || count > 2)
            return 0;
        break;
    case YVM_QUESTION_MULTIPLE_CHOICE:
    case YVM_QUESTION_MULTIPLE_ANSWER:
        if (answers == nullptr || count < 1 || count > 5)
            return 0;
        break;
    case YVM_QUESTION_ALPHA:
    case YVM_QUESTION_NUMERIC:
        // There must be at least as many accepted texts as a student has to give: three texts with
        // two required pass, one text with two required is refused. A null array clears the list
        // and passes only with nothing required.
        if (answers == nullptr ? requiredResponses != 0 : count < requiredResponses)
            return 0;
        break;
    case YVM_QUESTION_ESSAY:
        break;
    default:
        return 0;
    }
    YDKScopedLock lock(YVMDatabaseLock());
    // Clearing and writing go together: a refused write keeps the old answers.
    YVMTransaction transaction(g_pYVMDatabase);
    if (!transaction.IsOpen())
        return 0;
    {
        // Both places are cleared whatever the type. The statements are reset at the closing
        // brace, before the new answers are written.
        YVMQuery clear(L"UPDATE [QUESTION] SET Answer1=null, Answer2=null, Answer3=null, Answer4=null, Answer5=null,"
                       L" RequiredResponses=0 WHERE ID = ?");
        YVMQuery remove(L"DELETE FROM [QUESTION_ANSWER] WHERE QuestionID = ?");
        if (!clear.Int(m_nId).Run() || !remove.Int(m_nId).Run())
            return 0;
    }
    // Mask types are scored from CorrectAnswer and not from these texts, so this branch does not
    // rescore.
    if (IsMaskType())
    {
        const wchar_t* columns[] = {L"Answer1", L"Answer2", L"Answer3", L"Answer4", L"Answer5"};
        for (size_t i = 0; i < count; ++i)
            if (!YVMRecord()->SetString(kTable, m_nId, columns[i], texts[i].c_str()))
                return 0;
    }
    else
    {
        for (const std::wstring& text : texts)
        {
            // OR IGNORE turns an insert that would break a uniqueness constraint into no insert,
            // so it does not fail the call. The text is trimmed here as it is in SetTextResponse,
            // because ScoreText compares the two and evens out only the case.
            YVMQuery insert(L"INSERT OR IGNORE INTO [QUESTION_ANSWER] ( [QuestionID], [Answer], [SequenceNumber] )"
                            L" VALUES( ?, ?, ? )");
            if (!insert.Int(m_nId).Text(Trimmed(text.c_str()).c_str()).Null().Run())
                return 0;
        }
        if (!YVMRecord()->SetInt(kTable, m_nId, L"RequiredResponses", static_cast<int32_t>(requiredResponses)))
            return 0;
        // The cache is set before Rescore, which reads the count through GetRequiredResponses. If
        // Rescore or Commit fails the flag is cleared, so that a number that was rolled back is
        // not served later.
        m_nRequired = static_cast<int32_t>(requiredResponses);
        m_bRequiredLoaded = true;
        if (!Rescore())
        {
            m_bRequiredLoaded = false;
            return 0;
        }
    }
    Announce(YVM_QUESTION_ANSWERS);
    // The accepted texts are also what responses are scored against, so a text question reports a
    // changed correct answer as well.
    if (IsTextType())
        Announce(YVM_QUESTION_CORRECT_ANSWER);
    if (!transaction.Commit())
    {
        m_bRequiredLoaded = false;
        return 0;
    }
    return 1;
}

// A mask of 0 means that no answer is correct yet: the column becomes NULL, and for a mask
// question Rescore then clears the scores and sets no new ones.
YOSBOOL YVMQuestionImpl::SetCorrectAnswer(int32_t mask)
{
    YDKScopedLock lock(YVMDatabaseLock());
    YVMTransaction transaction(g_pYVMDatabase);
    if (!transaction.IsOpen() || YVMRecord() == nullptr)
        return 0;
    const bool written = mask != 0 ? YVMRecord()->SetInt(kTable, m_nId, L"CorrectAnswer", mask)
                                   : YVMRecord()->SetNull(kTable, m_nId, L"CorrectAnswer");
    if (!written)
        return 0;
    m_nCorrect = mask;
    m_bCorrectLoaded = mask != 0;
    // The column is already written at this point, as it must be: the mask rule takes
    // CorrectAnswer from the row, not from m_nCorrect.
    if (!Rescore())
    {
        m_bCorrectLoaded = false;
        return 0;
    }
    Announce(YVM_QUESTION_CORRECT_ANSWER);
    if (!transaction.Commit())
    {
        m_bCorrectLoaded = false;
        return 0;
    }
    return 1;
}

// Scores are stored as points and not as right or wrong, so a new weight makes the old ones stale.
// When the weight goes from 2 to 3, a right answer stored as 2 has to become 3, while a wrong one
// stays 0.
YOSBOOL YVMQuestionImpl::SetWeight(float weight)
{
    YDKScopedLock lock(YVMDatabaseLock());
    YVMTransaction transaction(g_pYVMDatabase);
    if (!transaction.IsOpen() || YVMRecord() == nullptr || !YVMRecord()->SetDouble(kTable, m_nId, L"Weight", weight))
        return 0;
    m_dWeight = weight;
    m_bWeightLoaded = true;
    if (!Rescore())
    {
        m_bWeightLoaded = false;
        return 0;
    }
    Announce(YVM_QUESTION_WEIGHT);
    if (!transaction.Commit())
    {
        m_bWeightLoaded = false;
        return 0;
    }
    return 1;
}

YOSBOOL YVMQuestionImpl::SetAllowPartialCredit(YOSBOOL allow)
{
    YDKScopedLock lock(YVMDatabaseLock());
    if (YVMRecord() == nullptr || !YVMRecord()->SetInt(kTable, m_nId, L"AllowPartialCredit", allow ? 1 : 0))
        return 0;
    m_bPartialCredit = allow != 0;
    Announce(YVM_QUESTION_PARTIAL_CREDIT);
    return 1;
}

YOSBOOL YVMQuestionImpl::GetImage(YGSBitmapImage** out)
{
    YDKScopedLock lock(YVMDatabaseLock());
    if (out != nullptr)
        *out = nullptr;
    return out != nullptr && YVMRecord() != nullptr && YVMRecord()->GetImage(kTable, m_nId, L"Image", out);
}

YOSBOOL YVMQuestionImpl::SetImage(YGSImage* image)
{
    if (image == nullptr)
        return 0;
    YDKScopedLock lock(YVMDatabaseLock());
    if (YVMRecord() == nullptr || !YVMRecord()->SetImage(kTable, m_nId, L"Image", image))
        return 0;
    Announce(YVM_QUESTION_IMAGE);
    return 1;
}

// Counts the responses of all students, whether or not they are still in the class. A failed query
// also gives 0.
uint32_t YVMQuestionImpl::GetResponseCount()
{
    YDKScopedLock lock(YVMDatabaseLock());
    YVMQuery count(L"SELECT COUNT(StudentID) FROM [QUESTION_RESPONSE] WHERE QuestionID=?");
    int32_t value = 0;
    if (!count.Int(m_nId).Run() || !count.GetInt(0, &value))
        return 0;
    return static_cast<uint32_t>(value);
}

// Replaces a student's response by delete and insert, so the old score goes with the old row. It
// opens no transaction itself: the caller must hold one, or a failed insert would lose the old
// response.
bool YVMQuestionImpl::WriteResponse(int32_t studentId, int32_t mask, int32_t time)
{
    {
        YVMQuery remove(L"DELETE FROM [QUESTION_RESPONSE] WHERE QuestionID=? AND StudentID=?");
        if (!remove.Int(m_nId).Int(studentId).Run())
            return false;
    }
    YVMQuery insert(L"INSERT INTO [QUESTION_RESPONSE] ( [QuestionID], [StudentID], [Response], [ResponseTime] )"
                    L" VALUES( ?, ?, ?, ? )");
    return insert.Int(m_nId).Int(studentId).Int(mask).Int(time).Run();
}

// Scores one stored response by the mask rule. With weight 2 and correct answer 5 (binary 101),
// response 4 shares a bit and scores 2, and response 2 shares none and scores 0. For type 3 the
// masks must be equal, so response 4 scores 0 and only 5 scores 2. A NULL correct answer makes the
// product NULL, which leaves the response ungraded.
bool YVMQuestionImpl::ScoreMask(int32_t studentId)
{
    YVMQuery score((std::wstring(kMaskScore) + L" WHERE QuestionID = ? AND StudentID = ?").c_str());
    return score.Int(m_nId).Int(studentId).Run();
}

// A studentId of -1 binds only the question's id, for statements with a single parameter. Texts
// that cannot be read are skipped.
bool YVMQuestionImpl::ReadTexts(const wchar_t* sql, int32_t studentId, std::vector<std::wstring>* texts)
{
    YVMQuery all(sql);
    all.Int(m_nId);
    if (studentId != -1)
        all.Int(studentId);
    if (!all.Run())
        return false;
    while (all.Step())
    {
        YDKPtr<YOSString> text;
        if (all.GetString(0, &text))
            texts->push_back(text->GetBuffer());
    }
    return true;
}

// Scores all or nothing: the student must have given exactly the required number of texts, and
// each must match an accepted one regardless of case. With two required, weight 3 and Paris, Rome
// and Oslo accepted, "rome" and "PARIS" score 3, "rome" and "Bonn" score 0, and "rome" alone
// scores 0.
bool YVMQuestionImpl::ScoreText(int32_t studentId)
{
    int32_t required = 0;
    if (!GetRequiredResponses(&required))
        required = 0;
    // With nothing required there is nothing to grade. The score becomes NULL and not 0, so that
    // ResultOf reports ungraded instead of wrong. A count that cannot be read is treated the same
    // way.
    if (required == 0)
    {
        YVMQuery clear(L"UPDATE [QUESTION_RESPONSE] SET Score=? WHERE QuestionID=? AND StudentID=?");
        return clear.Null().Int(m_nId).Int(studentId).Run();
    }
    int32_t given = 0;
    {
        // Counts the stored rows, not the texts handed in: "Rome" given twice is kept once, so
        // with two required it scores 0.
        YVMQuery count(L"SELECT COUNT(*) FROM [RESPONSE_ANSWER] WHERE QuestionID=? AND StudentID=?");
        if (!count.Int(m_nId).Int(studentId).Run() || !count.GetInt(0, &given))
            given = 0;
    }
    double score = 0;
    std::vector<std::wstring> accepted;
    std::vector<std::wstring> typed;
    if (given == required && ReadTexts(L"SELECT Answer FROM [QUESTION_ANSWER] WHERE QuestionID=?", -1, &accepted) &&
        ReadTexts(L"SELECT Answer FROM [RESPONSE_ANSWER] WHERE QuestionID=? AND StudentID=?", studentId, &typed))
    {
        // The test runs from the typed texts to the accepted ones, so accepted texts nobody typed
        // do no harm.
        bool all = true;
        for (const std::wstring& answer : typed)
        {
            bool partner = false;
            for (const std::wstring& key : accepted)
                partner = partner || LoweredAnswer(key) == LoweredAnswer(answer);
            if (!partner)
            {
                all = false;
                break;
            }
        }
        float weight = 0;
        if (all && GetWeight(&weight))
            score = weight;
    }
    YVMQuery write(L"UPDATE [QUESTION_RESPONSE] SET Score=? WHERE QuestionID=? AND StudentID=?");
    return write.Double(static_cast<float>(score)).Int(m_nId).Int(studentId).Run();
}

// True for a student marked present or tardy in the session's class on the session's day. A
// missing session, class or attendance record counts as not attended.
bool YVMQuestionImpl::Attended(int32_t studentId)
{
    YDKPtr<YVMSession> session;
    YDKPtr<YVMClass> owner;
    wchar_t day[16];
    if (!GetSession(&session) || !static_cast<YVMSessionImpl*>(session.Get())->ClassAndDay(&owner, day))
        return false;
    YVMQuery read(L"SELECT Attendance FROM [STUDENT_ATTENDANCE] WHERE StudentID=? AND Date=? AND ClassID=?");
    int32_t value = 0;
    return read.Int(studentId).Text(day).Int(owner->GetID()).Run() && read.GetInt(0, &value) &&
           (value == YVM_ATTENDANCE_PRESENT || value == YVM_ATTENDANCE_TARDY);
}

// Recomputes the stored scores after the key, the weight or the required count changed. All scores
// are set to NULL first, so students who did not attend, and questions without a key, end up
// ungraded. It must run inside the caller's transaction, because a failure halfway has to bring
// the cleared scores back.
bool YVMQuestionImpl::Rescore()
{
    // Essay points are entered through SetResponseScore and cannot be recomputed, so they are
    // kept.
    if (m_nType == YVM_QUESTION_ESSAY)
        return true;
    {
        YVMQuery clear(L"UPDATE [QUESTION_RESPONSE] SET Score=NULL WHERE QuestionID=?");
        if (!clear.Int(m_nId).Run())
            return false;
    }
    if (IsTextType())
    {
        int32_t required = 0;
        if (!GetRequiredResponses(&required) || required == 0)
            return true;
        // The ids are collected first, so the SELECT is finished and reset before ScoreText
        // updates the same table.
        std::vector<int32_t> students;
        {
            YVMQuery all(L"SELECT StudentID FROM [QUESTION_RESPONSE] WHERE QuestionID=?");
            if (!all.Int(m_nId).ReadInts(&students))
                return false;
        }
        for (int32_t student : students)
            if (Attended(student) && !ScoreText(student))
                return false;
        return true;
    }
    int32_t correct = 0;
    // Without a key the cleared scores are the right final state, so this is success and not an
    // error.
    if (!GetCorrectAnswer(&correct) || correct == 0)
        return true;
    YDKPtr<YVMSession> session;
    YDKPtr<YVMClass> owner;
    wchar_t day[16];
    if (!GetSession(&session) || !static_cast<YVMSessionImpl*>(session.Get())->ClassAndDay(&owner, day))
        return true;
    // Scores all attending students in one statement, with the attendance test in SQL instead of a
    // call to Attended for each of them.
    YVMQuery score((std::wstring(kMaskScore) +
                    L" WHERE QuestionID = ? AND StudentID IN (SELECT StudentID FROM STUDENT_ATTENDANCE WHERE"
                    L" ClassID=? AND Date=? AND (Attendance=1 OR Attendance=2))")
                       .c_str());
    return score.Int(m_nId).Int(owner->GetID()).Text(day).Run();
}

// Takes a response as proof that the student was there. A record that cannot be read, or one that
// says absent or excused, becomes present; another value, such as tardy, stays. It returns
// nothing, so a response is stored even when the attendance could not be set.
void YVMQuestionImpl::MarkPresent(YVMStudent* student)
{
    YDKPtr<YVMSession> session;
    YDKPtr<YVMClass> owner;
    YOS_SYSTEM_TIME date;
    if (!GetSession(&session) || !session->GetDate(&date) || !session->GetClass(&owner))
        return;
    int32_t attendance = YVM_ATTENDANCE_NONE;
    if (!student->GetAttendance(date, owner, &attendance) || attendance == YVM_ATTENDANCE_ABSENT ||
        attendance == YVM_ATTENDANCE_EXCUSED)
        student->SetAttendance(date, owner, YVM_ATTENDANCE_PRESENT);
}

// Stores and scores the choice of one student; a mask of 0, with no choice in it, is refused.
YOSBOOL YVMQuestionImpl::SetResponse(YVMStudent* student, int32_t mask, int32_t time)
{
    if (student == nullptr || mask == 0 || !IsMaskType())
        return 0;
    YDKScopedLock lock(YVMDatabaseLock());
    // The old response goes only when the new one is stored and scored.
    YVMTransaction transaction(g_pYVMDatabase);
    // The score is set without asking Attended, since the student may still be marked absent here;
    // MarkPresent corrects that next.
    if (!transaction.IsOpen() || !WriteResponse(student->GetID(), mask, time) || !ScoreMask(student->GetID()))
        return 0;
    MarkPresent(student);
    Announce(YVM_QUESTION_RESPONSE, student);
    return transaction.Commit();
}

YOSBOOL YVMQuestionImpl::SetTextResponse(YVMStudent* student, YOSArray* answers, int32_t time)
{
    std::vector<std::wstring> texts;
    if (student == nullptr || !IsTextType() || answers == nullptr || !Texts(answers, &texts) || texts.empty())
        return 0;
    YDKScopedLock lock(YVMDatabaseLock());
    YVMTransaction transaction(g_pYVMDatabase);
    // The texts live in RESPONSE_ANSWER, so the response row itself carries mask 0.
    if (!transaction.IsOpen() || !WriteResponse(student->GetID(), 0, time))
        return 0;
    for (const std::wstring& text : texts)
    {
        // A repeated text is kept once.
        YVMQuery insert(L"INSERT OR IGNORE INTO [RESPONSE_ANSWER] ( [QuestionID], [StudentID], [Answer],"
                        L" [SequenceNumber] ) VALUES( ?, ?, ?, ? )");
        if (!insert.Int(m_nId).Int(student->GetID()).Text(Trimmed(text.c_str()).c_str()).Null().Run())
            return 0;
    }
    // ScoreText counts and compares the stored texts, so it has to follow the inserts. An essay
    // stays without points until SetResponseScore.
    if (m_nType != YVM_QUESTION_ESSAY && !ScoreText(student->GetID()))
        return 0;
    MarkPresent(student);
    Announce(YVM_QUESTION_RESPONSE, student);
    return transaction.Commit();
}

// A student without a response gives 0, which is how GetAnswerCount passes over those who did not
// answer.
YOSBOOL YVMQuestionImpl::GetResponse(YVMStudent* student, int32_t* mask, int32_t* time)
{
    if (student == nullptr || mask == nullptr || time == nullptr || !IsMaskType())
        return 0;
    YDKScopedLock lock(YVMDatabaseLock());
    YVMQuery read(L"SELECT Response, ResponseTime FROM [QUESTION_RESPONSE] WHERE QuestionID=? AND StudentID=?");
    return read.Int(m_nId).Int(student->GetID()).Run() && read.GetInt(0, mask) && read.GetInt(1, time);
}

// The response row decides the result: without it the call answers 0, though *answers already
// holds a new, empty array. Texts that cannot be read only make the array shorter.
YOSBOOL YVMQuestionImpl::GetTextResponse(YVMStudent* student, YOSArray** answers, int32_t* time)
{
    if (student == nullptr || time == nullptr || !IsTextType() || !YVMNewArray(answers))
        return 0;
    *time = 0;
    YDKScopedLock lock(YVMDatabaseLock());
    {
        YVMQuery read(L"SELECT ResponseTime FROM [QUESTION_RESPONSE] WHERE QuestionID=? AND StudentID=?");
        if (!read.Int(m_nId).Int(student->GetID()).Run() || !read.GetInt(0, time))
            return 0;
    }
    YVMQuery all(L"SELECT Answer FROM [RESPONSE_ANSWER] WHERE QuestionID=? AND StudentID=?");
    if (all.Int(m_nId).Int(student->GetID()).Run())
        while (all.Step())
        {
            YDKPtr<YOSString> text;
            if (all.GetString(0, &text))
                AddText(*answers, text);
        }
    return 1;
}

// Success with a null *out means that the student has not responded; 0 means a bad argument or a
// failed query. The reference to the new object passes to the caller.
YOSBOOL YVMQuestionImpl::GetStudentResult(YVMStudent* student, YVMStudentResponse** out)
{
    if (student == nullptr || out == nullptr)
        return 0;
    *out = nullptr;
    YDKScopedLock lock(YVMDatabaseLock());
    YVMQuery read(L"SELECT Response, Score FROM QUESTION_RESPONSE WHERE QuestionID = ? AND StudentID = ?");
    if (!read.Int(m_nId).Int(student->GetID()).Run())
        return 0;
    int32_t response = 0;
    if (read.GetInt(0, &response))
        *out = new YVMStudentResponseImpl(m_nId, student->GetID(), response, ResultOf(read, 1));
    return 1;
}

// A failed query still answers 1 with an empty map, so the result alone does not tell it from a
// question nobody answered.
YOSBOOL YVMQuestionImpl::GetResponses(YOSMap** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateMap(out) || *out == nullptr)
        return 0;
    YDKScopedLock lock(YVMDatabaseLock());
    YVMQuery all(L"SELECT StudentID, Response, Score FROM QUESTION_RESPONSE WHERE QuestionID = ?");
    if (!all.Int(m_nId).Run())
        return 1;
    while (all.Step())
    {
        int32_t student = 0;
        int32_t response = 0;
        YDKPtr<YOSData> key;
        // The key is the student's id as the raw bytes of an int32_t, so a lookup has to build its
        // key the same way. A row that cannot be read is skipped.
        if (!all.GetInt(0, &student) || !all.GetInt(1, &response) ||
            !g_oObjectFactory->CreateData(&student, sizeof(student), 1, &key) || key.IsNull())
            continue;
        YDKPtr<YVMStudentResponse> value;
        // Attach takes over the reference the object is created with and adds none.
        value.Attach(new YVMStudentResponseImpl(m_nId, student, response, ResultOf(all, 2)));
        (*out)->SetAt(key, value);
    }
    return 1;
}

// Counts only current members of the class, so the response of a student who has left is missing
// here but still counted by GetCorrectCount. Without a session or class it answers 0 with all
// three counts at 0.
YOSBOOL YVMQuestionImpl::GetStatistics(int32_t* attended, int32_t* responded, int32_t* correct)
{
    if (attended == nullptr || responded == nullptr || correct == nullptr)
        return 0;
    *attended = *responded = *correct = 0;
    YDKScopedLock lock(YVMDatabaseLock());
    YDKPtr<YVMSession> session;
    YDKPtr<YVMClass> owner;
    wchar_t day[16];
    if (!GetSession(&session) || !static_cast<YVMSessionImpl*>(session.Get())->ClassAndDay(&owner, day))
        return 0;
    const int32_t classId = owner->GetID();
    YVMQuery present(L"SELECT COUNT(*) FROM [STUDENT_ATTENDANCE] WHERE ClassID=? AND Date=? AND ( Attendance=1 or"
                     L" Attendance=2 ) AND StudentID IN (SELECT StudentID FROM CLASS_STUDENT WHERE ClassID=?)");
    if (!present.Int(classId).Text(day).Int(classId).Run() || !present.GetInt(0, attended))
        return 0;
    YVMQuery answered(L"SELECT COUNT(*) FROM [QUESTION_RESPONSE] WHERE QuestionID = ? AND StudentID IN (SELECT"
                      L" StudentID FROM CLASS_STUDENT WHERE ClassID=?)");
    if (!answered.Int(m_nId).Int(classId).Run() || !answered.GetInt(0, responded))
        return 0;
    // In SQL, NULL != 0 is not true, so ungraded responses drop out as well: scores of 2, 0 and
    // NULL give three responses and one correct.
    YVMQuery right(L"SELECT COUNT(*) FROM [QUESTION_RESPONSE] WHERE QuestionID = ? AND Score != 0 AND StudentID IN"
                   L" (SELECT StudentID FROM CLASS_STUDENT WHERE ClassID=?)");
    return right.Int(m_nId).Int(classId).Run() && right.GetInt(0, correct);
}

YOSBOOL YVMQuestionImpl::GetCorrectCount(int32_t* correct, int32_t* responded)
{
    if (correct == nullptr || responded == nullptr)
        return 0;
    *responded = static_cast<int32_t>(GetResponseCount());
    *correct = 0;
    YDKScopedLock lock(YVMDatabaseLock());
    YVMQuery right(L"SELECT COUNT(StudentID) FROM [QUESTION_RESPONSE] WHERE QuestionID=? and Score != 0");
    return right.Int(m_nId).Run() && right.GetInt(0, correct);
}

// Enters the points of an essay by hand. It updates a response row that is already there and adds
// none.
YOSBOOL YVMQuestionImpl::SetResponseScore(YVMStudent* student, float score)
{
    if (student == nullptr || m_nType != YVM_QUESTION_ESSAY)
        return 0;
    YDKScopedLock lock(YVMDatabaseLock());
    YVMQuery write(L"UPDATE [QUESTION_RESPONSE] SET Score=? WHERE QuestionID=? AND StudentID=?");
    return write.Double(score).Int(m_nId).Int(student->GetID()).Run();
}

// Answers 0 when the response is missing or ungraded, although *possible may already hold the
// weight by then; callers should use the numbers only after a 1.
YOSBOOL YVMQuestionImpl::GetStudentScore(YVMStudent* student, float* score, float* possible)
{
    if (student == nullptr || score == nullptr || possible == nullptr)
        return 0;
    *score = *possible = 0;
    YDKScopedLock lock(YVMDatabaseLock());
    float weight = 0;
    // A weight within 0.0001 of zero is taken as zero despite float rounding, and a question worth
    // nothing gives no score at all.
    if (!GetWeight(&weight) || (weight > -0.0001f && weight < 0.0001f))
        return 0;
    *possible = weight;
    YVMQuery read(L"SELECT Score FROM [QUESTION_RESPONSE] WHERE QuestionID=? AND StudentID=?");
    double value = 0;
    if (!read.Int(m_nId).Int(student->GetID()).Run() || !read.GetDouble(0, &value))
        return 0;
    *score = static_cast<float>(value);
    return 1;
}

namespace
{
// The members of the question's class; empty without session or class.
std::vector<YDKPtr<YVMStudent>> ClassMembers(YVMQuestion* question)
{
    std::vector<YDKPtr<YVMStudent>> members;
    YDKPtr<YVMSession> session;
    YDKPtr<YVMClass> owner;
    YDKPtr<YOSList> list;
    if (!question->GetSession(&session) || !session->GetClass(&owner) || !owner->GetStudents(&list))
        return members;
    YDKPtr<YOSEnumeration> items;
    if (!list->CreateEnumeration(&items))
        return members;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<YVMStudent> student;
        // The enumeration only lends the item; QueryInterface gets the reference that keeps the
        // student alive in the vector. Items that are not students are passed over.
        if (items->GetNext(&item) && item != nullptr &&
            item->QueryInterface(IID_YVMStudent, reinterpret_cast<void**>(&student)) && !student.IsNull())
            members.push_back(student);
    }
    return members;
}
} // namespace

YOSBOOL YVMQuestionImpl::GetAverageScore(float* averageScore, float* averagePossible)
{
    if (averageScore == nullptr || averagePossible == nullptr)
        return 0;
    YDKScopedLock lock(YVMDatabaseLock());
    float earned = 0;
    float possible = 0;
    int32_t counted = 0;
    for (const YDKPtr<YVMStudent>& student : ClassMembers(this))
    {
        float score = 0;
        float points = 0;
        // Members without a graded response enter neither the sums nor the divisor. With weight 2
        // and scores of 2, 0 and NULL, earned is 2, possible is 4 and counted is 2.
        if (GetStudentScore(student, &score, &points))
        {
            earned += score;
            possible += points;
            ++counted;
        }
    }
    // Guards the division below; the caller's values are left as they were.
    if (counted == 0)
        return 0;
    *averageScore = (*averageScore + earned) / counted;
    *averagePossible = (*averagePossible + possible) / counted;
    return 1;
}

YOSBOOL YVMQuestionImpl::GetAnswerCount(int32_t mask, int32_t* matching, int32_t* responded)
{
    if (matching == nullptr || responded == nullptr)
        return 0;
    YDKScopedLock lock(YVMDatabaseLock());
    bool any = false;
    for (const YDKPtr<YVMStudent>& student : ClassMembers(this))
    {
        int32_t response = 0;
        int32_t time = 0;
        if (!GetResponse(student, &response, &time))
            continue;
        any = true;
        ++*responded;
        // One shared bit is enough, so a response of 6 matches mask 2 as well as mask 4.
        if ((response & mask) != 0)
            ++*matching;
    }
    return any;
}

// Brings one student's score in line with attendance, which the caller passes in and which is not
// looked up here. Not attended sets the score to NULL, so the response itself stays and can be
// scored again later.
bool YVMQuestionImpl::ScoreStudent(YVMStudent* student, bool attended)
{
    if (student == nullptr)
        return false;
    YDKScopedLock lock(YVMDatabaseLock());
    if (!attended)
    {
        YVMQuery clear(L"UPDATE [QUESTION_RESPONSE] SET Score=? WHERE QuestionID=? AND StudentID=?");
        return clear.Null().Int(m_nId).Int(student->GetID()).Run();
    }
    if (IsMaskType())
        return ScoreMask(student->GetID());
    if (m_nType == YVM_QUESTION_ALPHA || m_nType == YVM_QUESTION_NUMERIC)
        return ScoreText(student->GetID());
    // An attended essay keeps the points it has.
    return true;
}
