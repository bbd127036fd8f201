/*
 * Reads and writes the CLASS and STUDENT rows behind the class and student objects, going to the
 * open database on each call and keeping only the member list in memory. A call takes the database
 * lock, works through the typed record access or a query, and after a stored change tells the
 * manager, which announces it. Methods call one another with the lock held, so the lock must let
 * the same thread enter again. Changes to CLASS_STUDENT made elsewhere must be followed by
 * ResetStudents, or GetStudents goes on serving the old list.
 */
#include "YVMRows.h"

#include <cstring>
#include <cwchar>

#include "YDKGlobals.h"
#include "YDKLog.h"
#include "YVMAccessCodeRule.h"
#include "YVMDatabaseImpl.h"
#include "YVMManagerImpl.h"
#include "YVMModel.h"

namespace
{
// Null while no gradebook is open, which is why the methods below test Rows() after they have
// built their lock.
YOSThreadSync* RowsDatabaseLock()
{
    return g_pYVMDatabase != nullptr ? g_pYVMDatabase->GetLock() : nullptr;
}

// The record lives inside the database object, so the pointer is fetched anew for each access
// under the lock and must not be kept across calls.
YDKDatabaseRecord* Rows()
{
    return g_pYVMDatabase != nullptr ? &g_pYVMDatabase->Record() : nullptr;
}

// Clears *out before trying, so a caller that gets 0 for a valid pointer also finds null there. On
// success the caller owns the list and must release it or pass it on.
YOSBOOL NewList(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateList(out) && *out != nullptr;
}

// Appends a 16-byte date data object.
void AddDate(YOSList* list, const YOS_SYSTEM_TIME& date)
{
    // The factory is used without a null test: the list passed in came from NewList, which
    // succeeds only when the factory exists.
    YDKPtr<YOSData> data;
    if (g_oObjectFactory->CreateData(&date, sizeof(date), 1, &data) && !data.IsNull())
        list->AddTail(data);
}

// Appends a date of each Date text the query yields.
bool AddDates(YVMQuery& query, YOSList* list)
{
    if (!query.Run())
        return false;
    // A row whose text is missing or does not parse as a day is skipped and does not fail the
    // call, so the list may be shorter than the result set. False comes back only when the query
    // cannot run.
    while (query.Step())
    {
        // Declared inside the loop so that each row starts with an empty pointer and cannot see
        // the text of the row before.
        YDKPtr<YOSString> text;
        YOS_SYSTEM_TIME date;
        if (query.GetString(0, &text) && !text.IsNull() && YVMParseDay(text->GetBuffer(), &date))
            AddDate(list, date);
    }
    return true;
}
} // namespace

// Without the event factory the object still works; it merely has no source, and GetEventSource
// then returns 0 with a null result.
YDKPtr<YOSEventSource> YVMMakeEventSource(YOSInterface* owner)
{
    YDKPtr<YOSEventSource> source;
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(owner, nullptr, &source);
    return source;
}

YOSBOOL YVMHandOutSource(YOSEventSource* source, YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = source;
    if (source == nullptr)
        return 0;
    // The caller gets a reference of its own and must release it; the object keeps the one in
    // m_source.
    source->Retain();
    return 1;
}

// ---- classes

YVMClassImpl::YVMClassImpl(int32_t id) : m_nId(id)
{
    // The source retains its owner only while it holds listeners.
    m_source = YVMMakeEventSource(this);
}

YVMClassImpl::~YVMClassImpl() = default;

YOSBOOL YVMClassImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVMClass>(this, id, out);
}

YOSBOOL YVMClassImpl::GetName(YOSString** out)
{
    YDKScopedLock lock(RowsDatabaseLock());
    return Rows() != nullptr && Rows()->GetString(L"[CLASS]", m_nId, L"Name", out);
}

// An empty name is passed on to the record; only null is refused here. The change is announced
// after the write succeeded, so a listener that reads the name back gets the new one.
YOSBOOL YVMClassImpl::SetName(const wchar_t* name)
{
    YDKScopedLock lock(RowsDatabaseLock());
    if (name == nullptr || Rows() == nullptr || !Rows()->SetString(L"[CLASS]", m_nId, L"Name", name))
        return 0;
    g_pYVMManager->AnnounceClassChange(this, YVM_GROUP_CLASS, YVM_CLASS_NAME);
    return 1;
}

YOSBOOL YVMClassImpl::GetPassword(YOSString** out)
{
    YDKScopedLock lock(RowsDatabaseLock());
    return Rows() != nullptr && Rows()->GetString(L"[CLASS]", m_nId, L"Password", out);
}

// The code is checked before the lock is taken; a refused one leaves the stored value alone and
// announces nothing.
YOSBOOL YVMClassImpl::SetPassword(const wchar_t* password)
{
    // Mobile devices read the code out of "yorel://addresses:port:code".
    if (!YVMIsValidAccessCode(password))
        return 0;
    YDKScopedLock lock(RowsDatabaseLock());
    if (Rows() == nullptr || !Rows()->SetString(L"[CLASS]", m_nId, L"Password", password))
        return 0;
    g_pYVMManager->AnnounceClassChange(this, YVM_GROUP_CLASS, YVM_CLASS_PASSWORD);
    return 1;
}

YOSBOOL YVMClassImpl::IsHidden()
{
    YDKScopedLock lock(RowsDatabaseLock());
    int32_t hidden = 0;
    // Only the low byte decides: a stored 1 reads as hidden, while 256 (0x100) has a zero low byte
    // and reads as visible. A failed read counts as visible too.
    return Rows() != nullptr && Rows()->GetInt(L"[CLASS]", m_nId, L"Hidden", hidden) && (hidden & 0xFF) != 0;
}

// Succeeds for a student who is already a member, but then without an announcement, since nothing
// changed. The StudentID column here holds the row id from GetID(), not the number that
// GetStudentID returns.
YOSBOOL YVMClassImpl::AddStudent(YVMStudent* student)
{
    if (student == nullptr)
        return 0;
    YDKScopedLock lock(RowsDatabaseLock());
    bool added = false;
    {
        // The block ends the insert query before the membership query is built or listeners are
        // called.
        YVMQuery insert(L"INSERT INTO [CLASS_STUDENT] ( [ClassID], [StudentID] ) VALUES( ?, ? )");
        added = insert.Int(m_nId).Int(student->GetID()).Run();
    }
    if (!added)
    {
        // Already a member: the key (ClassID, StudentID) exists.
        YVMQuery member(L"SELECT ClassID FROM [CLASS_STUDENT] WHERE StudentID=? AND ClassID=?");
        return member.Int(student->GetID()).Int(m_nId).Run() && member.Step();
    }
    // The cache goes before the announcement, so a listener that asks for the students at once
    // gets a list with the new member.
    ResetStudents();
    g_pYVMManager->AnnounceClassStudentChange(this, student, YVM_GROUP_CLASS, YVM_CLASS_STUDENT_ADDED);
    return 1;
}

YOSBOOL YVMClassImpl::RemoveStudent(YVMStudent* student)
{
    if (student == nullptr)
        return 0;
    YDKScopedLock lock(RowsDatabaseLock());
    YVMQuery remove(L"DELETE FROM [CLASS_STUDENT] WHERE ClassID=? AND StudentID=?");
    if (!remove.Int(m_nId).Int(student->GetID()).Run())
        return 0;
    ResetStudents();
    g_pYVMManager->AnnounceClassStudentChange(this, student, YVM_GROUP_CLASS, YVM_CLASS_STUDENT_REMOVED);
    return 1;
}

// Fills m_members on first use, then copies it into a new list for the caller. An empty cache also
// means "not loaded", so a class without students runs the query on each call.
YOSBOOL YVMClassImpl::GetStudents(YOSList** out)
{
    YDKScopedLock lock(RowsDatabaseLock());
    if (m_members.empty())
    {
        std::vector<int32_t> ids;
        YVMQuery members(L"SELECT StudentID FROM [CLASS_STUDENT] WHERE ClassID=?");
        if (!members.Int(m_nId).ReadInts(&ids))
            return 0;
        for (int32_t id : ids)
        {
            YDKPtr<YVMStudent> student;
            // An id for which the manager yields no student is left out of the cache and does not
            // fail the call.
            if (g_pYVMManager->GetStudent(id, &student))
                m_members.push_back(student);
        }
    }
    if (!NewList(out))
        return 0;
    // The caller gets a list of its own and may empty it, as CompleteHandsetIDs does with PopHead,
    // without touching the cache.
    for (const YDKPtr<YVMStudent>& student : m_members)
        (*out)->AddTail(student.Get());
    return 1;
}

YOSBOOL YVMClassImpl::GetAttendanceDates(YOSList** out)
{
    YDKScopedLock lock(RowsDatabaseLock());
    if (!NewList(out))
        return 0;
    YVMQuery dates(L"SELECT DISTINCT Date FROM [STUDENT_ATTENDANCE] WHERE ClassID=?");
    dates.Int(m_nId);
    // On failure the list made above is released and *out is cleared, so the caller never receives
    // a partly filled list along with a 0.
    if (!AddDates(dates, *out))
    {
        (*out)->Release();
        *out = nullptr;
        return 0;
    }
    return 1;
}

YOSBOOL YVMClassImpl::SetHandsetID(YVMStudent* student, int32_t handset)
{
    if (student == nullptr)
        return 0;
    YDKScopedLock lock(RowsDatabaseLock());
    YVMQuery update(L"UPDATE [CLASS_STUDENT] SET HandsetID=? WHERE StudentID=? AND ClassID=?");
    if (!update.IntOrNull(handset).Int(student->GetID()).Int(m_nId).Run())
        return 0;
    g_pYVMManager->AnnounceClassStudentChange(this, student, YVM_GROUP_CLASS, YVM_CLASS_HANDSET);
    return 1;
}

// Returns 0 when the student has no membership row here or no number can be read from it.
// CompleteHandsetIDs takes that 0 as "needs a number".
YOSBOOL YVMClassImpl::GetHandsetID(YVMStudent* student, int32_t* out)
{
    if (student == nullptr || out == nullptr)
        return 0;
    YDKScopedLock lock(RowsDatabaseLock());
    YVMQuery read(L"SELECT HandsetID FROM [CLASS_STUDENT] WHERE StudentID=? AND ClassID=?");
    return read.Int(student->GetID()).Int(m_nId).Run() && read.Step() && read.GetInt(0, out);
}

// Gives the lowest free numbers from 0 to 63 to members without one, in the order of the member
// list. With 0 and 2 held and three students missing, they get 1, 3 and 4. The updates share one
// transaction, and *completed stays 0 unless it was committed.
YOSBOOL YVMClassImpl::CompleteHandsetIDs(int32_t* completed)
{
    if (completed != nullptr)
        *completed = 0;
    YDKPtr<YOSList> list;
    if (!GetStudents(&list) || list.IsNull())
        return 0;
    // Lives outside the locked block because the announcements follow after the commit, when this
    // method has let go of its lock.
    std::vector<YDKPtr<YVMStudent>> given;
    {
        YDKScopedLock lock(RowsDatabaseLock());
        YVMTransaction transaction(g_pYVMDatabase);
        if (!transaction.IsOpen())
            return 0;
        bool held[64] = {};
        std::vector<YDKPtr<YVMStudent>> missing;
        YDKPtr<YOSInterface> item;
        while (list->PopHead(&item) && !item.IsNull())
        {
            YDKPtr<YVMStudent> student;
            if (item->QueryInterface(IID_YVMStudent, reinterpret_cast<void**>(&student)) && !student.IsNull())
            {
                // A number outside 0 to 63 goes into neither group: the student keeps it, and it
                // takes up no slot in held.
                int32_t handset = -1;
                if (!GetHandsetID(student, &handset))
                    missing.push_back(student);
                else if (handset >= 0 && handset < 64)
                    held[handset] = true;
            }
            item.Release();
        }
        // The search never goes back: the numbers below next are already held, so one pass over
        // the table serves the whole list of missing students.
        int32_t next = 0;
        for (const YDKPtr<YVMStudent>& student : missing)
        {
            while (next < 64 && held[next])
                ++next;
            // With the 64 numbers used up, the remaining students stay without one. Those served
            // so far are still committed, and the call succeeds, so a caller learns how many got a
            // number from *completed.
            if (next == 64)
                break;
            YVMQuery update(L"UPDATE [CLASS_STUDENT] SET HandsetID=? WHERE StudentID=? AND ClassID=?");
            if (!update.Int(next).Int(student->GetID()).Int(m_nId).Run())
                return 0;
            held[next] = true;
            given.push_back(student);
        }
        // Nothing was updated, so there is nothing to commit or announce; *completed is still 0
        // from the top.
        if (given.empty())
            return 1;
        if (!transaction.Commit())
            return 0;
    }
    // Listeners hear of the numbers only once all of them are stored.
    for (const YDKPtr<YVMStudent>& student : given)
        g_pYVMManager->AnnounceClassStudentChange(this, student, YVM_GROUP_CLASS, YVM_CLASS_HANDSET);
    if (completed != nullptr)
        *completed = static_cast<int32_t>(given.size());
    return 1;
}

YOSBOOL YVMClassImpl::GetEventSource(YOSEventSource** out)
{
    return YVMHandOutSource(m_source, out);
}

// Only drops the cache; the next GetStudents loads it again. It takes the lock itself because it
// is public, and enters it a second time when called from AddStudent or RemoveStudent.
void YVMClassImpl::ResetStudents()
{
    YDKScopedLock lock(RowsDatabaseLock());
    m_members.clear();
}

// ---- students

YVMStudentImpl::YVMStudentImpl(int32_t id) : m_nId(id)
{
    m_source = YVMMakeEventSource(this);
}

YOSBOOL YVMStudentImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVMStudent>(this, id, out);
}

YOSBOOL YVMStudentImpl::GetText(const wchar_t* column, YOSString** out)
{
    YDKScopedLock lock(RowsDatabaseLock());
    return Rows() != nullptr && Rows()->GetString(L"[STUDENT]", m_nId, column, out);
}

// The column name goes into the record access as given; the inline setters in the header pass
// fixed names, each with the change code that listeners receive.
YOSBOOL YVMStudentImpl::SetText(const wchar_t* column, const wchar_t* text, uint32_t code)
{
    YDKScopedLock lock(RowsDatabaseLock());
    if (text == nullptr || Rows() == nullptr || !Rows()->SetString(L"[STUDENT]", m_nId, column, text))
        return 0;
    g_pYVMManager->AnnounceStudentChange(this, YVM_GROUP_STUDENT, code);
    return 1;
}

YOSBOOL YVMStudentImpl::GetStudentID(int32_t* out)
{
    YDKScopedLock lock(RowsDatabaseLock());
    return out != nullptr && Rows() != nullptr && Rows()->GetInt(L"[STUDENT]", m_nId, L"StudentID", *out);
}

// This is the StudentID column of STUDENT, a number separate from the row id. For row 7 with
// number 1234, the memberships and attendance rows refer to 7, so changing the number breaks no
// link.
YOSBOOL YVMStudentImpl::SetStudentID(int32_t number)
{
    YDKScopedLock lock(RowsDatabaseLock());
    if (Rows() == nullptr)
        return 0;
    // -1 stands for "no number" and is stored as NULL, so it cannot be stored as a number itself.
    const bool written = number == -1 ? Rows()->SetNull(L"[STUDENT]", m_nId, L"StudentID")
                                      : Rows()->SetInt(L"[STUDENT]", m_nId, L"StudentID", number);
    if (!written)
        return 0;
    g_pYVMManager->AnnounceStudentChange(this, YVM_GROUP_STUDENT, YVM_STUDENT_NUMBER);
    return 1;
}

YOSBOOL YVMStudentImpl::IsHidden()
{
    YDKScopedLock lock(RowsDatabaseLock());
    int32_t hidden = 0;
    return Rows() != nullptr && Rows()->GetInt(L"[STUDENT]", m_nId, L"Hidden", hidden) && (hidden & 0xFF) != 0;
}

YOSBOOL YVMStudentImpl::GetGender(int32_t* out)
{
    YDKScopedLock lock(RowsDatabaseLock());
    return out != nullptr && Rows() != nullptr && Rows()->GetInt(L"[STUDENT]", m_nId, L"Gender", *out);
}

YOSBOOL YVMStudentImpl::SetGender(int32_t gender)
{
    YDKScopedLock lock(RowsDatabaseLock());
    if (Rows() == nullptr || !Rows()->SetInt(L"[STUDENT]", m_nId, L"Gender", gender))
        return 0;
    g_pYVMManager->AnnounceStudentChange(this, YVM_GROUP_STUDENT, YVM_STUDENT_GENDER);
    return 1;
}

YOSBOOL YVMStudentImpl::GetBirthdate(YOS_SYSTEM_TIME* out)
{
    YDKScopedLock lock(RowsDatabaseLock());
    YDKPtr<YOSData> data;
    // Anything but the record's sixteen bytes is no birth date.
    if (out == nullptr || Rows() == nullptr || !Rows()->GetData(L"[STUDENT]", m_nId, L"Birthdate", &data) ||
        data.IsNull() || data->GetSize() != sizeof(YOS_SYSTEM_TIME))
        return 0;
    std::memcpy(out, data->GetData(), sizeof(YOS_SYSTEM_TIME));
    return 1;
}

// Stores the structure's bytes as they lie in memory. GetBirthdate accepts only a value of exactly
// that size, so the two must go on using the same layout.
YOSBOOL YVMStudentImpl::SetBirthdate(const YOS_SYSTEM_TIME& date)
{
    YDKScopedLock lock(RowsDatabaseLock());
    if (Rows() == nullptr || !Rows()->SetData(L"[STUDENT]", m_nId, L"Birthdate", &date, sizeof(date)))
        return 0;
    g_pYVMManager->AnnounceStudentChange(this, YVM_GROUP_STUDENT, YVM_STUDENT_BIRTHDATE);
    return 1;
}

// With a class, reads that class's entry for the day; without one, takes the first row the query
// yields for the day, in no set order. When there is no row, *out is left as it was, which
// SetAttendance relies on.
YOSBOOL YVMStudentImpl::GetAttendance(const YOS_SYSTEM_TIME& date, YVMClass* classObject, int32_t* out)
{
    if (out == nullptr)
        return 0;
    wchar_t day[16];
    // Days are stored and compared as text, so reading and writing must go through the same
    // formatter to meet the same row.
    YVMFormatDay(date, day);
    YDKScopedLock lock(RowsDatabaseLock());
    if (classObject != nullptr)
    {
        YVMQuery read(L"SELECT Attendance FROM [STUDENT_ATTENDANCE] WHERE StudentID=? AND Date=? AND ClassID=?");
        return read.Int(m_nId).Text(day).Int(classObject->GetID()).Run() && read.Step() && read.GetInt(0, out);
    }
    YVMQuery read(L"SELECT Attendance FROM [STUDENT_ATTENDANCE] WHERE StudentID=? AND Date=?");
    return read.Int(m_nId).Text(day).Run() && read.Step() && read.GetInt(0, out);
}

// "None" is kept as the absence of a row: setting it deletes the entry, and reading a day without
// a row leaves the preset value in old. Setting the value a day already has returns 1 without a
// write or an announcement.
YOSBOOL YVMStudentImpl::SetAttendance(const YOS_SYSTEM_TIME& date, YVMClass* classObject, int32_t value)
{
    if (classObject == nullptr)
        return 0;
    wchar_t day[16];
    YVMFormatDay(date, day);
    YDKScopedLock lock(RowsDatabaseLock());
    int32_t old = YVM_ATTENDANCE_NONE;
    GetAttendance(date, classObject, &old);
    if (old == value)
        return 1;
    // Delete and insert together: a failed insert keeps the day's old row.
    YVMTransaction transaction(g_pYVMDatabase);
    if (!transaction.IsOpen())
        return 0;
    {
        YVMQuery remove(L"DELETE FROM [STUDENT_ATTENDANCE] WHERE StudentID=? AND Date=? AND ClassID=?");
        if (!remove.Int(m_nId).Text(day).Int(classObject->GetID()).Run())
            return 0;
    }
    // For "none" the delete above was the whole change.
    if (value != YVM_ATTENDANCE_NONE)
    {
        YVMQuery insert(L"INSERT INTO [STUDENT_ATTENDANCE] ( [StudentID], [Date], [ClassID], [Attendance] ) "
                        L"VALUES( ?, ?, ?, ? )");
        if (!insert.Int(m_nId).Text(day).Int(classObject->GetID()).Int(value).Run())
            return 0;
    }
    // Grades follow whether the day counts as attended, before and after.
    const auto counts = [](int32_t attendance) {
        return attendance == YVM_ATTENDANCE_PRESENT || attendance == YVM_ATTENDANCE_TARDY;
    };
    const bool newCounts = value != YVM_ATTENDANCE_NONE && value != YVM_ATTENDANCE_ABSENT &&
                           value != YVM_ATTENDANCE_EXCUSED;
    YDKPtr<YVMClass> owner;
    // Grades move only when the day changes sides. Absent to present grades the student, present
    // to none ungrades, and present to tardy does neither, since both count as attended.
    if (g_pYVMManager->GetClass(classObject->GetID(), &owner))
    {
        // The object is fetched from the manager by id and classObject is not cast itself, as it
        // is only known by its interface. The cast holds only while the manager's GetClass hands
        // out YVMClassImpl objects.
        YVMClassImpl* rows = static_cast<YVMClassImpl*>(owner.Get());
        if (counts(old) && !counts(value))
            rows->RescoreStudentOnDate(this, date, false);
        else if (!counts(old) && newCounts)
            rows->RescoreStudentOnDate(this, date, true);
    }
    g_pYVMManager->AnnounceAttendanceChange(this, date, classObject, YVM_GROUP_STUDENT, YVM_STUDENT_ATTENDANCE);
    return transaction.Commit();
}

// Without a class the dates of all classes are listed with no merging, so a day recorded in two
// classes appears twice.
YOSBOOL YVMStudentImpl::GetAttendanceDates(YVMClass* classObject, YOSList** out)
{
    YDKScopedLock lock(RowsDatabaseLock());
    if (!NewList(out))
        return 0;
    bool ok = false;
    if (classObject != nullptr)
    {
        YVMQuery dates(L"SELECT Date FROM [STUDENT_ATTENDANCE] WHERE StudentID=? AND ClassID=?");
        dates.Int(m_nId).Int(classObject->GetID());
        ok = AddDates(dates, *out);
    }
    else
    {
        YVMQuery dates(L"SELECT Date FROM [STUDENT_ATTENDANCE] WHERE StudentID=?");
        dates.Int(m_nId);
        ok = AddDates(dates, *out);
    }
    if (!ok)
    {
        (*out)->Release();
        *out = nullptr;
    }
    return ok;
}

// Works on the row id, as AddStudent wrote it, and returns plain ids without creating class
// objects.
bool YVMStudentImpl::GetClassIds(std::vector<int32_t>* ids)
{
    YDKScopedLock lock(RowsDatabaseLock());
    YVMQuery classes(L"SELECT ClassID FROM [CLASS_STUDENT] WHERE StudentID=?");
    return classes.Int(m_nId).ReadInts(ids);
}

YOSBOOL YVMStudentImpl::GetClasses(YOSList** out)
{
    YDKScopedLock lock(RowsDatabaseLock());
    std::vector<int32_t> ids;
    if (!GetClassIds(&ids) || !NewList(out))
        return 0;
    for (int32_t id : ids)
    {
        YDKPtr<YVMClass> found;
        // A class the manager does not yield is left out; a student without classes gets an empty
        // list and a 1.
        if (g_pYVMManager->GetClass(id, &found))
            (*out)->AddTail(found.Get());
    }
    return 1;
}

YOSBOOL YVMStudentImpl::GetEventSource(YOSEventSource** out)
{
    return YVMHandOutSource(m_source, out);
}
