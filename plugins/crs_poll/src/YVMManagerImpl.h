// The vote manager: classes and students by id (one object per row and
// process), the active class shared by every program through the message
// object "YVMManager" (key 0: the class id, -1 for none), and the one place
// where change events are built, posted and passed between programs.
//
// Locks: every database use holds the database's recursive lock; the active
// class changes under the message object's lock, taken before the database
// lock and never while holding it. Events of a write are posted after its
// outermost commit (YVMDatabaseImpl::AfterCommit) and dropped on rollback.
#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSMessage.h"
#include "YVMEventRecord.h"
#include "YVMManager.h"

class YVMClassImpl;
class YVMStudentImpl;

class YVMManagerImpl final : public YVMManager, public YVMManagerBatch, public YOSMessageObjectCallback
{
public:
    YVMManagerImpl();

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL CreateClass(const wchar_t* name, YOSBOOL hidden, YVMClass** out) override;
    YOSBOOL CreateStudent(const wchar_t* firstName, const wchar_t* middleName, const wchar_t* lastName,
                          YOSBOOL hidden, YVMStudent** out) override;
    YOSBOOL GetClass(int32_t id, YVMClass** out) override;
    YOSBOOL GetStudent(int32_t id, YVMStudent** out) override;
    YOSBOOL DeleteClass(YVMClass* classObject) override;
    YOSBOOL DeleteStudent(YVMStudent* student) override;
    YOSBOOL GetClasses(YOSList** out, int32_t flag) override;
    YOSBOOL GetStudents(YOSList** out) override;
    YOSBOOL GetActiveClass(YVMClass** out) override;
    YOSBOOL SetActiveClass(YVMClass* classObject) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    YOSBOOL BeginBatch() override;
    YOSBOOL EndBatch() override;

    // The message object's callback.
    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t kind, YOSData** out) override;
    void OnDisconnected() override {}
    void OnResynced() override;
    YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out) override;
    YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out) override;

    // Makes the message object, owner side when this process hosts the bus.
    bool Start();
    // Lets the event source and the message object go.
    void Stop();

    // Sessions and questions by id; without a row, false.
    bool FindSession(int32_t id, YVMSession** out);
    bool FindQuestion(int32_t id, YVMQuestion** out);
    // Forgets the object of a deleted row.
    void DropSession(int32_t id);
    void DropQuestion(int32_t id);

    // Posting: each builds its own event per source (the source being its
    // sender); true when every post succeeded. Posted after the current
    // write's outermost commit.
    bool PostClassEvent(YVMClass* classObject, uint32_t code);
    bool PostStudentEvent(YVMStudent* student, uint32_t code);
    bool AnnounceClassChange(YVMClass* classObject, uint32_t group, uint32_t code);
    bool AnnounceClassStudentChange(YVMClass* classObject, YVMStudent* student, uint32_t group, uint32_t code);
    bool AnnounceStudentChange(YVMStudent* student, uint32_t group, uint32_t code);
    bool AnnounceAttendanceChange(YVMStudent* student, const YOS_SYSTEM_TIME& date, YVMClass* classObject,
                                  uint32_t group, uint32_t code);
    bool AnnounceSessionChange(YVMSession* session, uint32_t group, uint32_t code);
    bool AnnounceSessionStudentChange(YVMSession* session, YVMStudent* student, uint32_t group, uint32_t code);
    bool AnnounceQuestionChange(YVMSession* session, YVMQuestion* question, uint32_t group, uint32_t code);
    bool AnnounceResponseChange(YVMSession* session, YVMQuestion* question, YVMStudent* student, uint32_t group,
                                uint32_t code);

    // The record of an event for the other programs (kind -1 for events
    // that are not the vote model's or carry nothing).
    static YVMEventRecord EncodeRecord(YOSEvent* event);
    // A new vote model event carrying up to three objects (none may be
    // null), retained by the event until its last holder lets go.
    static YDKPtr<YOSEvent> MakeEvent(YOSEventSource* sender, uint32_t group, uint32_t code,
                                      std::initializer_list<YOSInterface*> values);
    // The attendance form: the student, the day, the class.
    static YDKPtr<YOSEvent> MakeAttendanceEvent(YOSEventSource* sender, uint32_t group, uint32_t code,
                                                YVMStudent* student, const YOS_SYSTEM_TIME& date,
                                                YVMClass* classObject);

private:
    ~YVMManagerImpl();

    // Posts a new event on each source once the current write commits.
    bool PostOn(std::vector<YDKPtr<YOSEventSource>> sources, uint32_t group, uint32_t code,
                std::vector<YDKPtr<YOSInterface>> values);
    bool PostWhenCommitted(std::vector<YDKPtr<YOSEventSource>> sources,
                           std::function<YDKPtr<YOSEvent>(YOSEventSource*)> make);
    YDKPtr<YOSEventSource> Source();
    YDKPtr<YVMClass> ClassOfSession(YVMSession* session);
    // The row's object, or when the row is gone a new one no cache holds.
    YDKPtr<YVMClass> ClassForEvent(int32_t id);
    YDKPtr<YVMStudent> StudentForEvent(int32_t id);
    YDKPtr<YVMSession> SessionForEvent(int32_t id);
    YDKPtr<YVMQuestion> QuestionForEvent(int32_t id);
    // Replaces the active class; false when it already was that one.
    bool ReplaceActive(YVMClass* classObject);
    void DropMemberLists(const std::vector<int32_t>& classIds);

    std::atomic<int32_t> m_nRefCount{1};
    // Open batches; changed only by the thread holding the database lock.
    int m_nBatches = 0;
    std::map<int32_t, YDKPtr<YVMClass>> m_classes;
    std::map<int32_t, YDKPtr<YVMStudent>> m_students;
    std::map<int32_t, YDKPtr<YVMSession>> m_sessions;
    std::map<int32_t, YDKPtr<YVMQuestion>> m_questions;

    std::mutex m_stateLock; // the active class, the message object and source
    YDKPtr<YVMClass> m_active;
    YDKPtr<YOSMessageObject> m_object;
    YDKPtr<YOSEventSource> m_source;
};
