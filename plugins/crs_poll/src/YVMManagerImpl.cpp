/*
 * Keeps one shared object per row of the poll database's classes, students, sessions and
 * questions, and turns changes to them into events for listeners in this program and in others.
 * Lookups and deletes run under the database's re-entrant lock, which also guards the row caches,
 * while a separate state lock guards the active class, the message object and the event source. A
 * change writes its rows first and then queues its events until the transaction commits, so
 * listeners are not told of work that was undone. Events travel between programs as fixed-size
 * records of ids: EncodeRecord writes them, and DeserializeEvent turns the ids back into objects,
 * clears stale caches and posts the events again.
 */
#include "YVMManagerImpl.h"

#include <cstring>
#include <string>

#include "YDKGlobals.h"
#include "YDKLog.h"
#include "YOSMessage.h"
#include "YVMAccessCode.h"
#include "YVMDatabaseImpl.h"
#include "YVMModel.h"
#include "YVMRows.h"

namespace
{
// Null while there is no database, which the batch calls check for. The lock has to be re-entrant:
// methods here take it again while they already hold it, as DeleteStudent does through
// DropMemberLists.
YOSThreadSync* DatabaseLock()
{
    return g_pYVMDatabase != nullptr ? g_pYVMDatabase->GetLock() : nullptr;
}

// Holds one reference to each object an event carries until the event goes.
class YVMEventTrigger final : public YOSEventTriggerCallback
{
public:
    // Null values are skipped, so m_values can be shorter than the list. The event's record keeps
    // the null positions, not this object.
    explicit YVMEventTrigger(std::initializer_list<YOSInterface*> values)
    {
        for (YOSInterface* value : values)
            if (value != nullptr)
                m_values.emplace_back(value);
    }
    // The trigger deletes itself here, so it has to come from new and must not be touched after
    // this call.
    void OnTrigger() override { delete this; }

private:
    std::vector<YDKPtr<YOSInterface>> m_values;
};

// Builds an event whose objects stay referenced by a trigger for as long as the event lives. The
// result is null when there is no factory or the creation fails, and Post accepts that.
YDKPtr<YOSEvent> MakeFromRecord(const YOS_EVENT_RECORD* record, std::initializer_list<YOSInterface*> values)
{
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory.IsNull())
        return event;
    YVMEventTrigger* trigger = new YVMEventTrigger(values);
    if (!g_oEventFactory->CreateTriggerEvent(record, trigger, &event) || event.IsNull())
    {
        // Without an event nobody will call OnTrigger, so the trigger and its references are freed
        // here.
        delete trigger;
        event = nullptr;
    }
    return event;
}

// The objects an event carries, as its record holds them.
struct Carried
{
    // Number of value slots the record covers; 0 marks a record too short to carry an object,
    // which EncodeRecord sends without ids.
    int count = 0;
    void* values[3] = {};
    // Set only for a full-size attendance record and otherwise null, so readers have to check it
    // before they take the date or class.
    const YVM_ATTENDANCE_EVENT_VALUES* attendance = nullptr;
};

// Works out from the record's size how many objects it carries, the reverse of the size table in
// MakeEvent. A record that ends where `third` begins yields two values, and one of full size
// yields three.
Carried ReadCarried(const YOS_EVENT_RECORD* record)
{
    Carried carried;
    if (record == nullptr || record->size < YOS_EVENT_RECORD_LONG_SIZE)
        return carried;
    carried.count = 1;
    carried.values[0] = YOSEventData(record);
    // The attendance record holds a date where the others hold objects.
    if (YOSEventGroup(record->id) == YVM_GROUP_STUDENT && YOSEventCode(record->id) == YVM_STUDENT_ATTENDANCE)
    {
        if (record->size >= sizeof(YVM_ATTENDANCE_EVENT_VALUES))
            carried.attendance = reinterpret_cast<const YVM_ATTENDANCE_EVENT_VALUES*>(record);
        return carried;
    }
    const YVM_EVENT_VALUES* values = reinterpret_cast<const YVM_EVENT_VALUES*>(record);
    // The size is tested first, so that the accessor of a shorter record is not read past the
    // record's end.
    if (record->size >= offsetof(YVM_EVENT_VALUES, third) && values->secondAccessor != nullptr)
    {
        carried.count = 2;
        carried.values[1] = values->secondAccessor(values->second, 1);
    }
    // Tested apart from the second value. With no second accessor but a third one, count is 3 and
    // values[1] stays null, which IdOf turns into YVM_NO_ID.
    if (record->size >= sizeof(YVM_EVENT_VALUES) && values->thirdAccessor != nullptr)
    {
        carried.count = 3;
        carried.values[2] = values->thirdAccessor(values->third, 1);
    }
    return carried;
}

// The pointers were stored as YOSInterface, so the cast goes back through that type before it goes
// down to T. A direct cast from void* would skip any pointer adjustment between the two types.
template <class T> int32_t IdOf(void* value)
{
    return value != nullptr ? static_cast<T*>(static_cast<YOSInterface*>(value))->GetID() : YVM_NO_ID;
}

// Accepts a null source or event, so callers can hand over the results of OwnSource and MakeEvent
// unchecked.
void Post(YOSEventSource* source, YOSEvent* event)
{
    if (source != nullptr && event != nullptr)
        source->Post(event);
}
} // namespace

YVMManagerImpl::YVMManagerImpl() = default;

// Stops while the members still exist, because releasing the message object waits for callbacks
// that may be running in this object.
YVMManagerImpl::~YVMManagerImpl()
{
    Stop();
}

int32_t YVMManagerImpl::Retain()
{
    return m_nRefCount.fetch_add(1) + 1;
}

// fetch_sub gives the count before the change, so 1 is taken off again: with two owners the first
// release returns 1 and the second returns 0 and deletes. The result sits in a local because the
// member is gone after the delete.
int32_t YVMManagerImpl::Release()
{
    const int32_t count = m_nRefCount.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YVMManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVMManager, YVMManagerBatch>(this, id, out);
}

// ---- batches

YOSBOOL YVMManagerImpl::BeginBatch()
{
    YOSThreadSync* lock = DatabaseLock();
    if (lock == nullptr)
        return 0;
    // Held until the batch's end: the transaction stays on this thread.
    lock->Lock();
    // When the transaction does not open, the lock is given back at once; the caller gets 0 and
    // must not call EndBatch for this attempt.
    if (!g_pYVMDatabase->BeginTransaction())
    {
        lock->Unlock();
        return 0;
    }
    // Changed only under the database lock. EndBatch uses it to tell a matching call from a stray
    // one.
    ++m_nBatches;
    return 1;
}

// Has to run on the thread that called BeginBatch, since that thread still owns the lock. A call
// from another thread waits until the batch is over and then finds no batch to end, unless it has
// one of its own.
YOSBOOL YVMManagerImpl::EndBatch()
{
    YOSThreadSync* lock = DatabaseLock();
    if (lock == nullptr)
        return 0;
    lock->Lock();
    // Another thread's call gets here only once no batch holds the lock.
    if (m_nBatches == 0)
    {
        lock->Unlock();
        return 0;
    }
    --m_nBatches;
    const bool committed = g_pYVMDatabase->CommitTransaction();
    // Two unlocks for two holds: one for the Lock above and one for the hold BeginBatch left in
    // place. For a single batch the depth goes from 1 to 2 and back to 0. Both are given back even
    // when the commit failed, or other threads would wait forever.
    lock->Unlock();
    lock->Unlock();
    return committed ? 1 : 0;
}

// ---- classes and students

YOSBOOL YVMManagerImpl::CreateClass(const wchar_t* name, YOSBOOL hidden, YVMClass** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // A class needs a name, while CreateStudent passes its name parts on without such a check.
    if (name == nullptr)
        return 0;
    YDKScopedLock lock(DatabaseLock());
    int32_t id = 0;
    {
        YVMQuery insert(L"INSERT INTO [CLASS] ( [Name], [Hidden] ) VALUES( ?, ? )");
        // Only the low byte of the flag is stored, so 1 is written as 1 but 0x100 is written as 0.
        if (!insert.Text(name).Int(hidden & 0xFF).Run() || !insert.GetInsertedId(&id))
            return 0;
    }
    YDKPtr<YVMClass> created;
    // Attach takes over the reference the new object starts with. The cache and the caller then
    // each hold one of their own.
    created.Attach(new YVMClassImpl(id));
    // Cached under the new id, so a later GetClass returns this same object and not a second one
    // for the row.
    m_classes[id] = created;
    PostClassEvent(created, YVM_CLASS_CREATED);
    *out = created.Detach();
    return 1;
}

// Works like CreateClass: insert the row, wrap its new id, cache the object, announce it and hand
// out a reference. When the insert fails, *out stays null and nothing is cached or announced.
YOSBOOL YVMManagerImpl::CreateStudent(const wchar_t* firstName, const wchar_t* middleName, const wchar_t* lastName,
                                      YOSBOOL hidden, YVMStudent** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKScopedLock lock(DatabaseLock());
    int32_t id = 0;
    {
        YVMQuery insert(L"INSERT INTO [STUDENT] ( [FirstName], [MiddleName], [LastName], [Hidden] ) "
                        L"VALUES( ?, ?, ?, ? )");
        if (!insert.Text(firstName).Text(middleName).Text(lastName).Int(hidden & 0xFF).Run() ||
            !insert.GetInsertedId(&id))
            return 0;
    }
    YDKPtr<YVMStudent> created;
    created.Attach(new YVMStudentImpl(id));
    m_students[id] = created;
    PostStudentEvent(created, YVM_STUDENT_CREATED);
    *out = created.Detach();
    return 1;
}

namespace
{
// The cached object of an id, else a new one when the row exists.
template <class Interface, class Impl>
bool FindRow(std::map<int32_t, YDKPtr<Interface>>& cache, const wchar_t* sql, int32_t id, Interface** out)
{
    // A cache hit is returned without looking at the table, so whoever deletes a row has to erase
    // its entry too, or the id would still be found. The first GetClass(7) runs the query and
    // stores the object; the second returns the same pointer with no query. The caller owns the
    // reference it receives.
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKScopedLock lock(DatabaseLock());
    auto found = cache.find(id);
    if (found == cache.end())
    {
        // Only an id that is not cached costs a query. Without a row nothing is stored, so unknown
        // ids do not fill the cache.
        YVMQuery exists(sql);
        if (!exists.Int(id).Run() || !exists.Step())
            return false;
        YDKPtr<Interface> made;
        made.Attach(new Impl(id));
        found = cache.emplace(id, made).first;
    }
    *out = found->second.Get();
    (*out)->Retain();
    return true;
}
} // namespace

YOSBOOL YVMManagerImpl::GetClass(int32_t id, YVMClass** out)
{
    return FindRow<YVMClass, YVMClassImpl>(m_classes, L"SELECT ID FROM [CLASS] WHERE ID=?", id, out);
}

YOSBOOL YVMManagerImpl::GetStudent(int32_t id, YVMStudent** out)
{
    return FindRow<YVMStudent, YVMStudentImpl>(m_students, L"SELECT ID FROM [STUDENT] WHERE ID=?", id, out);
}

bool YVMManagerImpl::FindSession(int32_t id, YVMSession** out)
{
    return FindRow<YVMSession, YVMSessionImpl>(m_sessions, L"SELECT ID FROM [SESSION] WHERE ID=?", id, out);
}

bool YVMManagerImpl::FindQuestion(int32_t id, YVMQuestion** out)
{
    return FindRow<YVMQuestion, YVMQuestionImpl>(m_questions, L"SELECT ID FROM [QUESTION] WHERE ID=?", id, out);
}

// Gives up only the cache's reference, so holders keep their object. The next FindSession for this
// id asks the table again.
void YVMManagerImpl::DropSession(int32_t id)
{
    YDKScopedLock lock(DatabaseLock());
    m_sessions.erase(id);
}

void YVMManagerImpl::DropQuestion(int32_t id)
{
    YDKScopedLock lock(DatabaseLock());
    m_questions.erase(id);
}

// Deletes the class with its memberships, attendance and sessions in one transaction. An early
// return leaves without Commit, and the cache entry goes only after a successful one.
YOSBOOL YVMManagerImpl::DeleteClass(YVMClass* classObject)
{
    if (classObject == nullptr)
        return 0;
    YDKScopedLock lock(DatabaseLock());
    const int32_t id = classObject->GetID();
    // Memberships, attendance and the row go together or not at all.
    YVMTransaction transaction(g_pYVMDatabase);
    if (!transaction.IsOpen())
        return 0;
    for (const wchar_t* sql :
         {L"DELETE FROM [CLASS_STUDENT] WHERE ClassID=?", L"DELETE FROM [STUDENT_ATTENDANCE] WHERE ClassID=?"})
    {
        YVMQuery remove(sql);
        if (!remove.Int(id).Run())
            return 0;
    }
    // Each session with its questions and scores, announced one by one.
    std::vector<YDKPtr<YVMSession>> sessions;
    // The object has to be one of this module's YVMClassImpl objects; the cast does not check it.
    YVMClassImpl* rows = static_cast<YVMClassImpl*>(classObject);
    // The sessions are gathered into a list of references first, so deleting them does not disturb
    // the loop that walks them.
    if (!rows->SessionList(&sessions))
        return 0;
    for (const YDKPtr<YVMSession>& session : sessions)
        if (!rows->DeleteSession(session))
            return 0;
    {
        YVMQuery remove(L"DELETE FROM [CLASS] WHERE ID=?");
        if (!remove.Int(id).Run())
            return 0;
    }
    // Queued while the transaction is still open, so it goes out with the commit. The queued call
    // holds a reference, which keeps the class object alive for listeners after its row is gone.
    PostClassEvent(classObject, YVM_CLASS_DELETED);
    // A failed commit leaves the cache entry in place, matching the row that is still in the
    // table.
    if (!transaction.Commit())
        return 0;
    // The active class stays as it is, even when it was this one.
    m_classes.erase(id);
    return 1;
}

YOSBOOL YVMManagerImpl::DeleteStudent(YVMStudent* student)
{
    if (student == nullptr)
        return 0;
    YDKScopedLock lock(DatabaseLock());
    const int32_t id = student->GetID();
    // Read before the deletes, because the membership rows that name these classes are removed
    // below and the list is still needed after the commit.
    std::vector<int32_t> classIds;
    {
        YVMQuery classes(L"SELECT ClassID FROM [CLASS_STUDENT] WHERE StudentID=?");
        if (!classes.Int(id).ReadInts(&classIds))
            return 0;
    }
    YVMTransaction transaction(g_pYVMDatabase);
    if (!transaction.IsOpen())
        return 0;
    // The student's answers go with the responses (cascade).
    for (const wchar_t* sql :
         {L"DELETE FROM [CLASS_STUDENT] WHERE StudentID=?", L"DELETE FROM [STUDENT_ATTENDANCE] WHERE StudentID=?",
          L"DELETE FROM [SESSION_STUDENT_SCORE] WHERE StudentID=?", L"DELETE FROM [QUESTION_RESPONSE] WHERE StudentID=?",
          L"DELETE FROM [STUDENT] WHERE ID=?"})
    {
        // Rows that refer to the student go first and the STUDENT row last; one failure ends the
        // whole delete.
        YVMQuery remove(sql);
        if (!remove.Int(id).Run())
            return 0;
    }
    PostStudentEvent(student, YVM_STUDENT_DELETED);
    if (!transaction.Commit())
        return 0;
    m_students.erase(id);
    // Cached classes may still list the student, so their member lists are reset once the delete
    // is final.
    DropMemberLists(classIds);
    return 1;
}

// Touches only classes that are in the cache; one that is not cached has no shared object whose
// list could be out of date.
void YVMManagerImpl::DropMemberLists(const std::vector<int32_t>& classIds)
{
    YDKScopedLock lock(DatabaseLock());
    for (int32_t classId : classIds)
    {
        auto found = m_classes.find(classId);
        if (found != m_classes.end())
            static_cast<YVMClassImpl*>(found->second.Get())->ResetStudents();
    }
}

namespace
{
// Lists a table through the row getter, so the list holds the same shared objects as single
// lookups do. An empty table gives an empty list and 1. The order is whatever the query returns,
// since its callers' SQL does not sort.
template <class Interface, class Get>
YOSBOOL ListRows(const wchar_t* sql, YOSList** out, Get get)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKScopedLock lock(DatabaseLock());
    // All ids are read and the query is closed before the loop, because each uncached row runs a
    // query of its own.
    std::vector<int32_t> ids;
    {
        YVMQuery all(sql);
        if (!all.ReadInts(&ids))
            return 0;
    }
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    for (int32_t id : ids)
    {
        YDKPtr<Interface> row;
        // A row that cannot be fetched is left out, so the list can be shorter than the ids read.
        if (get(id, &row))
            (*out)->AddTail(row.Get());
    }
    return 1;
}
} // namespace

YOSBOOL YVMManagerImpl::GetClasses(YOSList** out, int32_t)
{
    return ListRows<YVMClass>(L"SELECT ID FROM [CLASS]", out,
                              [this](int32_t id, YVMClass** row) { return GetClass(id, row); });
}

YOSBOOL YVMManagerImpl::GetStudents(YOSList** out)
{
    return ListRows<YVMStudent>(L"SELECT ID FROM [STUDENT]", out,
                                [this](int32_t id, YVMStudent** row) { return GetStudent(id, row); });
}

// ---- the active class

YOSBOOL YVMManagerImpl::GetActiveClass(YVMClass** out)
{
    // With no active class the result is 0 and *out is null. The reference is taken under the
    // state lock, so another thread cannot replace and free the class in between.
    if (out == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(m_stateLock);
    *out = m_active.Get();
    if (*out == nullptr)
        return 0;
    (*out)->Retain();
    return 1;
}

// Compares pointers, not ids, so two objects for the same row count as a change. Null clears the
// active class. The result tells the caller whether there is anything to announce.
bool YVMManagerImpl::ReplaceActive(YVMClass* classObject)
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    if (m_active.Get() == classObject)
        return false;
    m_active.Assign(classObject);
    return true;
}

// Makes a class active, gives it an access code when it needs one, shares the choice with other
// programs and then announces it. Null is allowed and means that no class is active.
YOSBOOL YVMManagerImpl::SetActiveClass(YVMClass* classObject)
{
    YDKPtr<YOSMessageObject> object;
    {
        // The pointer is copied and the state lock let go before object->Lock(), so this thread
        // does not wait for the object while it holds the state lock. ReplaceActive takes the
        // state lock again later.
        std::lock_guard<std::mutex> guard(m_stateLock);
        object = m_object;
    }
    // Taken before the database lock, as the message object's own thread does.
    if (!object.IsNull())
        object->Lock();
    const bool changed = ReplaceActive(classObject);
    if (changed && classObject != nullptr)
    {
        YDKPtr<YOSString> code;
        // A hidden class gets a new code every time it becomes active; another class gets one only
        // when it has none that can be read.
        if (classObject->IsHidden() || !classObject->GetPassword(&code) || code.IsNull() || code->IsEmpty())
        {
            std::wstring fresh;
            // A failure to make a code does not stop the change: the class becomes active with the
            // password it had.
            if (GenerateAccessCode(YVM_ACCESS_CODE_DIGITS, fresh))
                classObject->SetPassword(fresh.c_str());
        }
    }
    if (!object.IsNull())
    {
        // Kind 0 is the only kind Start registers, and GetData answers for it with the active
        // class's id.
        if (changed)
            object->Post(0);
        object->Unlock();
    }
    // Choosing the class that is already active succeeds without a new code, a shared update or an
    // event.
    if (!changed)
        return 1;
    return PostClassEvent(classObject, YVM_ACTIVE_CLASS_CHANGED);
}

// Takes over the active class another program shared. It posts no event itself; OnResynced
// announces whichever class is active.
void YVMManagerImpl::ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    int32_t id = YVM_NO_ID;
    if (kind != 0 || !YVMReadClassId(bytes, length, &id))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YVMManager*>(this),
                L"YVMManager: dropped a shared value of kind %d and %u bytes", kind, length);
        return;
    }
    // Stays null for YVM_NO_ID and also for an id with no row here, and in both cases the active
    // class is cleared.
    YDKPtr<YVMClass> found;
    if (id != YVM_NO_ID)
        GetClass(id, &found);
    ReplaceActive(found);
}

YOSBOOL YVMManagerImpl::GetData(int32_t kind, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (kind != 0 || g_oObjectFactory.IsNull())
        return 0;
    // YVM_NO_ID stands for no active class, so that state can be shared as well. The bytes have
    // the form that ApplyData reads back.
    int32_t id = YVM_NO_ID;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        if (!m_active.IsNull())
            id = m_active->GetID();
    }
    uint8_t bytes[YVM_ACTIVE_CLASS_SIZE];
    YVMWriteClassId(id, bytes);
    return g_oObjectFactory->CreateData(bytes, sizeof(bytes), 1, out);
}

// Posts even when no class is active; the event then carries a null class, so listeners learn that
// there is none.
void YVMManagerImpl::OnResynced()
{
    YDKPtr<YVMClass> active;
    GetActiveClass(&active);
    PostClassEvent(active, YVM_ACTIVE_CLASS_CHANGED);
}

// ---- service start and stop

bool YVMManagerImpl::Start()
{
    // Lets go of an earlier message object and source first, so a second start does not leave two
    // in use.
    Stop();
    if (g_oMessageFactory.IsNull() || g_oRoot.IsNull())
        return false;
    // The lowest bit of the root's flags picks the side: flags of 3 make this the owner, flags of
    // 2 a client.
    const int32_t side = (g_oRoot->GetFlags() & 1) != 0 ? YOS_MSGOBJ_OWNER : YOS_MSGOBJ_CLIENT;
    const int32_t kinds[] = {0};
    YDKPtr<YOSMessageObject> object;
    if (!g_oMessageFactory->CreateMessageObject(L"YVMManager", side, this, kinds, 1, &object) || object.IsNull())
        return false;
    YDKPtr<YOSEventSource> source;
    object->GetEventSource(&source);
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_object = object;
        m_source = source;
    }
    // A client tells its listeners which class the owner has active.
    if (side == YOS_MSGOBJ_CLIENT)
        OnResynced();
    // False without an event source, although the message object is kept by then; Stop releases
    // it.
    return !source.IsNull();
}

// Moves both pointers out under the state lock and releases them after it. Callbacks such as
// GetData take that lock, so waiting for them while holding it would block both sides.
void YVMManagerImpl::Stop()
{
    YDKPtr<YOSEventSource> source;
    YDKPtr<YOSMessageObject> object;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        source = std::move(m_source);
        object = std::move(m_object);
    }
    // Released outside the lock: the last release waits for callbacks.
    source = nullptr;
    object = nullptr;
}

YOSBOOL YVMManagerImpl::GetEventSource(YOSEventSource** out)
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return YVMHandOutSource(m_source, out);
}

// Returns a counted copy, so the source stays alive for the caller even if Stop runs right after.
YDKPtr<YOSEventSource> YVMManagerImpl::Source()
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_source;
}

// ---- events

YDKPtr<YOSEvent> YVMManagerImpl::MakeEvent(YOSEventSource* sender, uint32_t group, uint32_t code,
                                           std::initializer_list<YOSInterface*> values)
{
    // Zeroed first, so that slots without a value keep a null accessor, which ReadCarried takes as
    // absent.
    YVM_EVENT_VALUES record{};
    record.head.id = YOSMakeEventId(g_nYVMEventType, group, code);
    record.head.sender = sender;
    record.head.senderAccessor = &YOSEventValueAccessor;
    void** slots[] = {&record.head.data, &record.second, &record.third};
    YOSEventAccessor* accessors[] = {&record.head.dataAccessor, &record.secondAccessor, &record.thirdAccessor};
    // Indexed by the number of values: none gives the short size, one the long size, two
    // everything before `third`, and three the whole record.
    const uint32_t sizes[] = {YOS_EVENT_RECORD_SHORT_SIZE, YOS_EVENT_RECORD_LONG_SIZE,
                              static_cast<uint32_t>(offsetof(YVM_EVENT_VALUES, third)),
                              static_cast<uint32_t>(sizeof(YVM_EVENT_VALUES))};
    size_t count = 0;
    // A null value still takes its slot, so the others keep their positions: {session, null}
    // counts as two values with an empty second one. Values after the third are not written to the
    // record.
    for (YOSInterface* value : values)
    {
        if (count == 3)
            break;
        *slots[count] = value;
        *accessors[count] = &YOSEventValueAccessor;
        ++count;
    }
    record.head.size = sizes[count];
    return MakeFromRecord(&record.head, values);
}

// Uses its own record because a date sits where other events have their second object. The full
// size set here is what ReadCarried checks before it reads the date and class.
YDKPtr<YOSEvent> YVMManagerImpl::MakeAttendanceEvent(YOSEventSource* sender, uint32_t group, uint32_t code,
                                                     YVMStudent* student, const YOS_SYSTEM_TIME& date,
                                                     YVMClass* classObject)
{
    YVM_ATTENDANCE_EVENT_VALUES record{};
    record.head.size = sizeof(record);
    record.head.id = YOSMakeEventId(g_nYVMEventType, group, code);
    record.head.sender = sender;
    record.head.senderAccessor = &YOSEventValueAccessor;
    record.head.data = static_cast<YOSInterface*>(student);
    record.head.dataAccessor = &YOSEventValueAccessor;
    record.date = date;
    record.classValue = static_cast<YOSInterface*>(classObject);
    record.classAccessor = &YOSEventValueAccessor;
    return MakeFromRecord(&record.head, {student, classObject});
}

// Queues one announcement for all the sources given. A missing source makes the result false, yet
// the sources that do exist still get their event; with no database nothing is queued.
bool YVMManagerImpl::PostWhenCommitted(std::vector<YDKPtr<YOSEventSource>> sources,
                                       std::function<YDKPtr<YOSEvent>(YOSEventSource*)> make)
{
    // Every source must exist for the announcement to count as made.
    bool all = true;
    for (const YDKPtr<YOSEventSource>& source : sources)
        all = all && !source.IsNull();
    if (g_pYVMDatabase == nullptr)
        return false;
    // Sources and maker are captured by value, since the call can run after this method and its
    // caller have returned.
    g_pYVMDatabase->AfterCommit([sources, make] {
        for (const YDKPtr<YOSEventSource>& source : sources)
        {
            if (source.IsNull())
                continue;
            // Each source gets an event of its own, because the sender is part of the record.
            YDKPtr<YOSEvent> event = make(source);
            Post(source, event);
        }
    });
    return all;
}

namespace
{
// The row's own event source; null for none.
template <class Row> YDKPtr<YOSEventSource> OwnSource(Row* row)
{
    YDKPtr<YOSEventSource> source;
    if (row != nullptr)
        row->GetEventSource(&source);
    return source;
}
// Needed beside the raw-pointer form because template deduction does not look through YDKPtr's
// conversion to a pointer.
template <class Row> YDKPtr<YOSEventSource> OwnSource(const YDKPtr<Row>& row)
{
    return OwnSource(row.Get());
}
} // namespace

// `values` has to hold one to three entries, since the default case reads three. Null entries are
// allowed. The captured vector keeps the objects referenced until the events are made.
bool YVMManagerImpl::PostOn(std::vector<YDKPtr<YOSEventSource>> sources, uint32_t group, uint32_t code,
                            std::vector<YDKPtr<YOSInterface>> values)
{
    return PostWhenCommitted(std::move(sources), [group, code, values](YOSEventSource* source) {
        // An initializer list cannot be built from a vector whose length is known only at run
        // time, so each length has its own case.
        switch (values.size())
        {
        case 1:
            return MakeEvent(source, group, code, {values[0].Get()});
        case 2:
            return MakeEvent(source, group, code, {values[0].Get(), values[1].Get()});
        default:
            return MakeEvent(source, group, code, {values[0].Get(), values[1].Get(), values[2].Get()});
        }
    });
}

// Goes to the manager's own source only, whereas the Announce methods also reach the source of the
// row concerned.
bool YVMManagerImpl::PostClassEvent(YVMClass* classObject, uint32_t code)
{
    return PostOn({Source()}, YVM_GROUP_MANAGER, code, {YDKPtr<YOSInterface>(classObject)});
}

bool YVMManagerImpl::PostStudentEvent(YVMStudent* student, uint32_t code)
{
    return PostOn({Source()}, YVM_GROUP_MANAGER, code, {YDKPtr<YOSInterface>(student)});
}

// Reaches listeners of the manager and of this class. If the class has no source the result is
// false, but the manager's listeners are still told.
bool YVMManagerImpl::AnnounceClassChange(YVMClass* classObject, uint32_t group, uint32_t code)
{
    return PostOn({Source(), OwnSource(classObject)}, group, code, {YDKPtr<YOSInterface>(classObject)});
}

bool YVMManagerImpl::AnnounceClassStudentChange(YVMClass* classObject, YVMStudent* student, uint32_t group,
                                                uint32_t code)
{
    return PostOn({Source(), OwnSource(classObject)}, group, code,
                  {YDKPtr<YOSInterface>(classObject), YDKPtr<YOSInterface>(student)});
}

bool YVMManagerImpl::AnnounceStudentChange(YVMStudent* student, uint32_t group, uint32_t code)
{
    return PostOn({Source(), OwnSource(student)}, group, code, {YDKPtr<YOSInterface>(student)});
}

bool YVMManagerImpl::AnnounceAttendanceChange(YVMStudent* student, const YOS_SYSTEM_TIME& date,
                                              YVMClass* classObject, uint32_t group, uint32_t code)
{
    // Counted pointers replace the raw ones, because the maker may run only at the commit, when
    // the caller's references may be gone. The date is copied for the same reason.
    YDKPtr<YVMStudent> keptStudent(student);
    YDKPtr<YVMClass> keptClass(classObject);
    return PostWhenCommitted({Source(), OwnSource(student)},
                             [group, code, keptStudent, date, keptClass](YOSEventSource* source) {
                                 return MakeAttendanceEvent(source, group, code, keptStudent, date, keptClass);
                             });
}

// Reads the class id from the session's row, so the row must still be there; once it is deleted
// the result is null.
YDKPtr<YVMClass> YVMManagerImpl::ClassOfSession(YVMSession* session)
{
    YDKPtr<YVMClass> found;
    if (session == nullptr)
        return found;
    YDKScopedLock lock(DatabaseLock());
    int32_t classId = 0;
    bool known = false;
    {
        YVMQuery read(L"SELECT ClassID FROM [SESSION] WHERE ID=?");
        known = read.Int(session->GetID()).Run() && read.Step() && read.GetInt(0, &classId);
    }
    if (known)
        GetClass(classId, &found);
    return found;
}

// Adds the owning class's source when it can be found, so a session change usually makes three
// events. The sources are gathered at the call, not at the commit, so a later delete of the row
// does not lose the class.
bool YVMManagerImpl::AnnounceSessionChange(YVMSession* session, uint32_t group, uint32_t code)
{
    std::vector<YDKPtr<YOSEventSource>> sources{Source(), OwnSource(session)};
    YDKPtr<YVMClass> owner = ClassOfSession(session);
    if (!owner.IsNull())
        sources.push_back(OwnSource(owner));
    return PostOn(std::move(sources), group, code, {YDKPtr<YOSInterface>(session)});
}

bool YVMManagerImpl::AnnounceSessionStudentChange(YVMSession* session, YVMStudent* student, uint32_t group,
                                                  uint32_t code)
{
    return PostOn({Source(), OwnSource(session)}, group, code,
                  {YDKPtr<YOSInterface>(session), YDKPtr<YOSInterface>(student)});
}

bool YVMManagerImpl::AnnounceQuestionChange(YVMSession* session, YVMQuestion* question, uint32_t group,
                                            uint32_t code)
{
    return PostOn({Source(), OwnSource(session)}, group, code,
                  {YDKPtr<YOSInterface>(session), YDKPtr<YOSInterface>(question)});
}

// The order session, question, student is a contract: EncodeRecord reads the ids from these
// positions.
bool YVMManagerImpl::AnnounceResponseChange(YVMSession* session, YVMQuestion* question, YVMStudent* student,
                                            uint32_t group, uint32_t code)
{
    return PostOn({Source(), OwnSource(session)}, group, code,
                  {YDKPtr<YOSInterface>(session), YDKPtr<YOSInterface>(question), YDKPtr<YOSInterface>(student)});
}

// ---- between programs

YVMEventRecord YVMManagerImpl::EncodeRecord(YOSEvent* event)
{
    // Starts from a default record, so an event that cannot be described still gives something to
    // write. Group and code are filled in before the checks that may return early.
    YVMEventRecord out;
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    if (record == nullptr)
        return out;
    out.group = YOSEventGroup(record->id);
    out.code = YOSEventCode(record->id);
    const Carried carried = ReadCarried(record);
    // Only the low 12 bits of the type number are compared: a registered type of 0x1005 matches
    // 0x005. An event of another type, or one without values, gets no kind or ids.
    if (YOSEventTypeNumber(record->id) != (g_nYVMEventType & 0xFFFu) || carried.count == 0)
        return out;
    void* const* v = carried.values;
    // Ids that are not given become YVM_NO_ID, so a record for a single object does not carry
    // leftover ids.
    auto set = [&out](int32_t kind, int32_t a, int32_t b = YVM_NO_ID, int32_t c = YVM_NO_ID) {
        out.kind = kind;
        out.ids[0] = a;
        out.ids[1] = b;
        out.ids[2] = c;
    };
    switch (out.group)
    {
    case YVM_GROUP_MANAGER:
        if (out.code == YVM_CLASS_CREATED || out.code == YVM_CLASS_DELETED || out.code == YVM_ACTIVE_CLASS_CHANGED)
            set(YVM_KIND_CLASS, IdOf<YVMClass>(v[0]));
        else if (out.code == YVM_STUDENT_CREATED || out.code == YVM_STUDENT_DELETED)
            set(YVM_KIND_STUDENT, IdOf<YVMStudent>(v[0]));
        break;
    case YVM_GROUP_CLASS:
        // The tests rely on their order: each takes the codes above the previous limit, up to and
        // including its own. The range decides whether v[0] is a class or a session, so a new code
        // has to fall into the range that fits its objects.
        if (out.code <= YVM_CLASS_PASSWORD)
            set(YVM_KIND_CLASS, IdOf<YVMClass>(v[0]));
        else if (out.code <= YVM_CLASS_HANDSET)
            set(YVM_KIND_CLASS_STUDENT, IdOf<YVMClass>(v[0]), IdOf<YVMStudent>(v[1]));
        else if (out.code <= YVM_CLASS_SESSION_DELETED)
            set(YVM_KIND_SESSION, IdOf<YVMSession>(v[0]));
        break;
    case YVM_GROUP_STUDENT:
        if (out.code == YVM_STUDENT_ATTENDANCE)
        {
            const YVM_ATTENDANCE_EVENT_VALUES* attendance = carried.attendance;
            // The class is fetched through its accessor and may be missing, in which case its id
            // is sent as YVM_NO_ID.
            void* classValue = attendance != nullptr && attendance->classAccessor != nullptr
                                   ? attendance->classAccessor(attendance->classValue, 1)
                                   : nullptr;
            set(YVM_KIND_ATTENDANCE, IdOf<YVMStudent>(v[0]), IdOf<YVMClass>(classValue));
            if (attendance != nullptr)
                out.date = attendance->date;
        }
        else
            set(YVM_KIND_STUDENT, IdOf<YVMStudent>(v[0]));
        break;
    case YVM_GROUP_SESSION:
        // The code decides what the second value is: a question for 4 and 5, a student for 3.
        // Casting it to the wrong type would read the id from an unrelated object.
        if (out.code == 4 || out.code == 5)
            set(YVM_KIND_SESSION_QUESTION, IdOf<YVMSession>(v[0]), IdOf<YVMQuestion>(v[1]));
        else if (out.code == 3)
            set(YVM_KIND_SESSION_STUDENT, IdOf<YVMSession>(v[0]), IdOf<YVMStudent>(v[1]));
        else
            set(YVM_KIND_SESSION, IdOf<YVMSession>(v[0]));
        break;
    case YVM_GROUP_QUESTION:
        // Code 7 is the one question event with a student as third value; the others are sent as a
        // session and a question.
        if (out.code == 7)
            set(YVM_KIND_RESPONSE, IdOf<YVMSession>(v[0]), IdOf<YVMQuestion>(v[1]), IdOf<YVMStudent>(v[2]));
        else
            set(YVM_KIND_SESSION_QUESTION, IdOf<YVMSession>(v[0]), IdOf<YVMQuestion>(v[1]));
        break;
    default:
        break;
    }
    return out;
}

// Always writes the same number of bytes, also for an event EncodeRecord could not describe; only
// a missing factory or a failed creation gives 0.
YOSBOOL YVMManagerImpl::SerializeEvent(YOSEvent* event, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    uint8_t bytes[YVM_EVENT_RECORD_SIZE];
    YVMWriteEventRecord(EncodeRecord(event), bytes);
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateData(bytes, sizeof(bytes), 1, out);
}

namespace
{
// The row's object, else a new one for the id that no cache holds.
template <class Interface, class Impl, class Find> YDKPtr<Interface> FoundOrNew(int32_t id, Find find)
{
    // An event about a deleted row arrives when the table no longer has it, and listeners still
    // need an object with its id. That object stays out of the cache, so a later lookup does not
    // find the deleted row.
    YDKPtr<Interface> row;
    if (!find(id, &row))
        row.Attach(new Impl(id));
    return row;
}
} // namespace

YDKPtr<YVMClass> YVMManagerImpl::ClassForEvent(int32_t id)
{
    return FoundOrNew<YVMClass, YVMClassImpl>(id, [this](int32_t n, YVMClass** out) { return GetClass(n, out); });
}

YDKPtr<YVMStudent> YVMManagerImpl::StudentForEvent(int32_t id)
{
    return FoundOrNew<YVMStudent, YVMStudentImpl>(id,
                                                  [this](int32_t n, YVMStudent** out) { return GetStudent(n, out); });
}

YDKPtr<YVMSession> YVMManagerImpl::SessionForEvent(int32_t id)
{
    return FoundOrNew<YVMSession, YVMSessionImpl>(id,
                                                  [this](int32_t n, YVMSession** out) { return FindSession(n, out); });
}

YDKPtr<YVMQuestion> YVMManagerImpl::QuestionForEvent(int32_t id)
{
    return FoundOrNew<YVMQuestion, YVMQuestionImpl>(
        id, [this](int32_t n, YVMQuestion** out) { return FindQuestion(n, out); });
}

// Rebuilds an event from another program's record. It resets the caches the change makes stale,
// posts a copy on the source of the row concerned, and returns a further event with a null sender
// to the caller.
YOSBOOL YVMManagerImpl::DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YVMEventRecord record;
    if (!YVMReadEventRecord(bytes, length, &record))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YVMManager*>(this), L"YVMManager: dropped an event of %u bytes", length);
        return 0;
    }
    // The unsigned cast lets one comparison reject both ends: a kind of -1 becomes 4294967295 and
    // is dropped like one that is too large.
    if (static_cast<uint32_t>(record.kind) > YVM_KIND_RESPONSE)
        return 0;
    // Group and code count by their low byte only, so 0x0102 is read as 2.
    const uint32_t group = record.group & 0xFF;
    const uint32_t code = record.code & 0xFF;
    // Events of the manager's group are not posted on a row's own source, the same split as in
    // PostClassEvent and PostStudentEvent.
    const bool ownToo = group != YVM_GROUP_MANAGER;
    YDKPtr<YOSEvent> event;
    switch (record.kind)
    {
    case YVM_KIND_CLASS:
    {
        YDKPtr<YVMClass> row = ClassForEvent(record.ids[0]);
        if (ownToo)
            Post(OwnSource(row), MakeEvent(OwnSource(row), group, code, {row.Get()}));
        event = MakeEvent(nullptr, group, code, {row.Get()});
        break;
    }
    case YVM_KIND_STUDENT:
    {
        YDKPtr<YVMStudent> row = StudentForEvent(record.ids[0]);
        // Codes 1 and 3 of a student change its classes' member lists.
        if (code == 1 || code == 3)
        {
            std::vector<int32_t> classIds;
            static_cast<YVMStudentImpl*>(row.Get())->GetClassIds(&classIds);
            DropMemberLists(classIds);
        }
        if (ownToo)
            Post(OwnSource(row), MakeEvent(OwnSource(row), group, code, {row.Get()}));
        event = MakeEvent(nullptr, group, code, {row.Get()});
        break;
    }
    case YVM_KIND_ATTENDANCE:
    {
        YDKPtr<YVMStudent> student = StudentForEvent(record.ids[0]);
        YDKPtr<YVMClass> row = ClassForEvent(record.ids[1]);
        if (ownToo)
            Post(OwnSource(student), MakeAttendanceEvent(OwnSource(student), group, code, student, record.date, row));
        event = MakeAttendanceEvent(nullptr, group, code, student, record.date, row);
        break;
    }
    case YVM_KIND_CLASS_STUDENT:
    {
        YDKPtr<YVMClass> row = ClassForEvent(record.ids[0]);
        YDKPtr<YVMStudent> student = StudentForEvent(record.ids[1]);
        // The member list is reset before the event is posted, so a listener that asks for the
        // students at once gets the new list.
        if (code == YVM_CLASS_STUDENT_ADDED || code == YVM_CLASS_STUDENT_REMOVED)
            static_cast<YVMClassImpl*>(row.Get())->ResetStudents();
        if (ownToo)
            Post(OwnSource(row), MakeEvent(OwnSource(row), group, code, {row.Get(), student.Get()}));
        event = MakeEvent(nullptr, group, code, {row.Get(), student.Get()});
        break;
    }
    case YVM_KIND_SESSION:
    {
        YDKPtr<YVMSession> session = SessionForEvent(record.ids[0]);
        // Session events of the class group go to the source of the owning class, not to the
        // session's. When the session's row is gone no class is found, and only the returned event
        // tells of it.
        if (group == YVM_GROUP_CLASS)
        {
            YDKPtr<YVMClass> owner = ClassOfSession(session);
            if (!owner.IsNull())
                Post(OwnSource(owner), MakeEvent(OwnSource(owner), group, code, {session.Get()}));
        }
        else if (ownToo)
            Post(OwnSource(session), MakeEvent(OwnSource(session), group, code, {session.Get()}));
        event = MakeEvent(nullptr, group, code, {session.Get()});
        break;
    }
    case YVM_KIND_SESSION_STUDENT:
    {
        YDKPtr<YVMSession> session = SessionForEvent(record.ids[0]);
        YDKPtr<YVMStudent> student = StudentForEvent(record.ids[1]);
        if (ownToo)
            Post(OwnSource(session), MakeEvent(OwnSource(session), group, code, {session.Get(), student.Get()}));
        event = MakeEvent(nullptr, group, code, {session.Get(), student.Get()});
        break;
    }
    case YVM_KIND_SESSION_QUESTION:
    {
        YDKPtr<YVMSession> session = SessionForEvent(record.ids[0]);
        YDKPtr<YVMQuestion> question = QuestionForEvent(record.ids[1]);
        // Another program changed the question: read its list and key again.
        static_cast<YVMSessionImpl*>(session.Get())->ClearQuestionList();
        // Reset before posting, so listeners do not read the old question. Session-group events
        // clear only the session's question list.
        if (group == YVM_GROUP_QUESTION)
            static_cast<YVMQuestionImpl*>(question.Get())->ResetCache();
        if (ownToo)
            Post(OwnSource(session), MakeEvent(OwnSource(session), group, code, {session.Get(), question.Get()}));
        event = MakeEvent(nullptr, group, code, {session.Get(), question.Get()});
        break;
    }
    // Carries all three ids and, unlike the question case above, clears no cache.
    default: // YVM_KIND_RESPONSE
    {
        YDKPtr<YVMSession> session = SessionForEvent(record.ids[0]);
        YDKPtr<YVMQuestion> question = QuestionForEvent(record.ids[1]);
        YDKPtr<YVMStudent> student = StudentForEvent(record.ids[2]);
        if (ownToo)
            Post(OwnSource(session),
                 MakeEvent(OwnSource(session), group, code, {session.Get(), question.Get(), student.Get()}));
        event = MakeEvent(nullptr, group, code, {session.Get(), question.Get(), student.Get()});
        break;
    }
    }
    *out = event.Detach();
    // 0 when the event could not be made. Copies for the row's own source may have been posted by
    // then and are not taken back.
    return *out != nullptr;
}
