// The sessions of a class and the scores summed over them.
#include <cwchar>

#include "YVMManagerImpl.h"
#include "YVMRowSupport.h"
#include "YVMRows.h"

namespace
{
// The sessions of the ids, through the manager's cache.
void AddSessions(const std::vector<int32_t>& ids, std::vector<YDKPtr<YVMSession>>* sessions)
{
    // The order of the ids is kept. An id that finds no session is left out, so the result may be
    // shorter than `ids`.
    for (int32_t id : ids)
    {
        YDKPtr<YVMSession> session;
        if (g_pYVMManager->FindSession(id, &session))
            sessions->push_back(session);
    }
}

// No sessions is a success with an empty list; 0 is returned only when the list cannot be made.
YOSBOOL HandOut(const std::vector<YDKPtr<YVMSession>>& sessions, YOSList** out)
{
    if (!YVMNewList(out))
        return 0;
    for (const YDKPtr<YVMSession>& session : sessions)
        (*out)->AddTail(session.Get());
    return 1;
}
} // namespace

YOSBOOL YVMClassImpl::CreateSessionNow(const wchar_t* name, int32_t type, YVMSession** out)
{
    if (g_oSystem.IsNull())
        return 0;
    return CreateSession(name, type, g_oSystem->GetLocalTime(), out);
}

YOSBOOL YVMClassImpl::CreateSession(const wchar_t* name, int32_t type, YOS_SYSTEM_TIME date, YVMSession** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    wchar_t when[32];
    // Zero-padded from year to second, as in "2024-03-05 09:07:00", so that sorting the text sorts
    // by time. SessionList orders by this column, and RescoreStudentOnDate applies date() to it.
    std::swprintf(when, 32, L"%.4d-%.2d-%.2d %.2d:%.2d:%.2d", date.year, date.month, date.day, date.hour, date.minute,
                  date.second);
    YDKScopedLock lock(YVMDatabaseLock());
    int32_t id = 0;
    {
        YVMQuery insert(L"INSERT INTO [SESSION] ( [Name], [Type], [ClassID], [Date] ) VALUES( ?, ?, ?, ? )");
        if (!insert.Text(name).Int(type).Int(m_nId).Text(when).Run() || !insert.GetInsertedId(&id))
            return 0;
    }
    // The new row is loaded through the manager, so the caller and the listeners of the
    // announcement below get the same session object.
    if (!g_pYVMManager->FindSession(id, out))
        return 0;
    g_pYVMManager->AnnounceSessionChange(*out, YVM_GROUP_CLASS, YVM_CLASS_SESSION_CREATED);
    return 1;
}

YOSBOOL YVMClassImpl::GetSession(int32_t id, YVMSession** out)
{
    return g_pYVMManager != nullptr && g_pYVMManager->FindSession(id, out);
}

bool YVMClassImpl::SessionList(std::vector<YDKPtr<YVMSession>>* sessions)
{
    YDKScopedLock lock(YVMDatabaseLock());
    std::vector<int32_t> ids;
    // Oldest first, and callers rely on it: GetSessions passes this order on unchanged.
    YVMQuery all(L"SELECT ID FROM [SESSION] WHERE ClassID=? ORDER BY [Date]");
    if (!all.Int(m_nId).ReadInts(&ids))
        return false;
    AddSessions(ids, sessions);
    return true;
}

YOSBOOL YVMClassImpl::GetSessions(YOSList** out, int32_t)
{
    std::vector<YDKPtr<YVMSession>> sessions;
    return SessionList(&sessions) && HandOut(sessions, out);
}

YOSBOOL YVMClassImpl::DeleteSession(YVMSession* session)
{
    if (session == nullptr)
        return 0;
    YDKScopedLock lock(YVMDatabaseLock());
    // Read up front, because the deletes and the final DropSession still need the id after the
    // questions are gone.
    const int32_t id = session->GetID();
    // Questions, scores and the row go together or not at all.
    YVMTransaction transaction(g_pYVMDatabase);
    if (!transaction.IsOpen())
        return 0;
    YDKPtr<YOSList> questions;
    if (!session->GetQuestions(&questions))
        return 0;
    YDKPtr<YOSInterface> item;
    // Each question goes through the session's own DeleteQuestion. One that fails ends the method
    // before Commit, so the session is not left with part of its questions.
    while (questions->PopHead(&item))
    {
        YDKPtr<YVMQuestion> question;
        if (item.IsNull() || !item->QueryInterface(IID_YVMQuestion, reinterpret_cast<void**>(&question)) ||
            !session->DeleteQuestion(question))
            return 0;
        // Lets go of the current question before PopHead fills the same pointer again.
        item = nullptr;
    }
    for (const wchar_t* sql : {L"DELETE FROM [SESSION_STUDENT_SCORE] WHERE SessionID=?", L"DELETE FROM [SESSION] WHERE ID=?"})
    {
        YVMQuery remove(sql);
        if (!remove.Int(id).Run())
            return 0;
    }
    g_pYVMManager->AnnounceSessionChange(session, YVM_GROUP_CLASS, YVM_CLASS_SESSION_DELETED);
    if (!transaction.Commit())
        return 0;
    // Comes after the commit, so a session whose deletion was not stored stays in the manager's
    // cache.
    g_pYVMManager->DropSession(id);
    return 1;
}

namespace
{
// Adds what each session answers onto the caller's values; false when none
// answered.
template <class Ask>
YOSBOOL SumSessions(YVMClassImpl* owner, float* earned, float* possible, Ask ask)
{
    // The caller must set both values beforehand, since sums are added to them. Starting at 10 of
    // 20, sessions answering 3 of 5 and 4 of 5 give 17 of 30.
    if (earned == nullptr || possible == nullptr)
        return 0;
    std::vector<YDKPtr<YVMSession>> sessions;
    bool any = false;
    // Held over the listing and all the questions to the sessions, so the sum describes one state
    // of the data. SessionList takes the same lock again inside it.
    YDKScopedLock lock(YVMDatabaseLock());
    owner->SessionList(&sessions);
    for (const YDKPtr<YVMSession>& session : sessions)
    {
        float score = 0;
        float points = 0;
        // A session that does not answer adds nothing, not even its points to the possible total.
        if (ask(session.Get(), &score, &points))
        {
            *earned += score;
            *possible += points;
            any = true;
        }
    }
    return any;
}
} // namespace

YOSBOOL YVMClassImpl::GetScore(float* earned, float* possible)
{
    return SumSessions(this, earned, possible, [](YVMSession* session, float* score, float* points) {
        return session->GetStatistics(score, points) != 0;
    });
}

YOSBOOL YVMClassImpl::GetStudentScore(YVMStudent* student, float* earned, float* possible)
{
    if (student == nullptr)
        return 0;
    return SumSessions(this, earned, possible, [student](YVMSession* session, float* score, float* points) {
        // The session also reports a time, which is not part of the sum and is dropped.
        int32_t time = 0;
        return session->GetStudentScore(student, score, points, &time, nullptr) != 0;
    });
}

bool YVMClassImpl::RescoreStudentOnDate(YVMStudent* student, const YOS_SYSTEM_TIME& date, bool counts)
{
    wchar_t day[16];
    YVMFormatDay(date, day);
    YDKScopedLock lock(YVMDatabaseLock());
    std::vector<int32_t> ids;
    {
        // Date(Date) reduces a stored "2024-03-05 09:07:00" to its day, so each session this class
        // held on that day is found, whatever the hour.
        YVMQuery sameDay(L"SELECT ID FROM [SESSION] WHERE ClassID=? AND date(Date) = ?");
        sameDay.Int(m_nId).Text(day).ReadInts(&ids);
    }
    std::vector<YDKPtr<YVMSession>> sessions;
    AddSessions(ids, &sessions);
    for (const YDKPtr<YVMSession>& session : sessions)
        static_cast<YVMSessionImpl*>(session.Get())->ScoreStudent(student, counts);
    return true;
}

YOSBOOL YVMStudentImpl::GetSessions(YOSList** out)
{
    // The sessions of every class the student belongs to.
    YDKScopedLock lock(YVMDatabaseLock());
    std::vector<int32_t> ids;
    {
        // The join on ClassID gathers the sessions of several classes into one list by date: a
        // student in classes with 3 and 2 sessions gets 5, interleaved and not grouped by class.
        YVMQuery all(L"SELECT SESSION.ID FROM [SESSION], [CLASS_STUDENT] WHERE SESSION.ClassID = CLASS_STUDENT.ClassID"
                     L" AND CLASS_STUDENT.StudentID = ? ORDER BY SESSION.Date");
        if (!all.Int(m_nId).ReadInts(&ids))
            return 0;
    }
    std::vector<YDKPtr<YVMSession>> sessions;
    AddSessions(ids, &sessions);
    return HandOut(sessions, out);
}
