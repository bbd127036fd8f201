// The vote model's service and row objects as other plug-ins see them: the
// manager (root id YVMManager) with its classes and students, and the ids of
// the change events it posts on its event source.
//
// Row objects are live views on one row of the gradebook: getters read the
// file, setters write at once and then announce the change. Objects handed
// out through out-parameters carry one reference for the receiver.
#pragma once

#include "YOSEvents.h"
#include "YOSIds.h"
#include "YOSObject.h"
#include "YOSSystem.h"

class YGSBitmapImage;
class YGSImage;

// Change events: id (type << 16) | (group << 8) | code, the type being the
// process's number for YVM_EVENT_TYPE.
constexpr uint32_t YVM_GROUP_MANAGER = 0;
constexpr uint32_t YVM_GROUP_CLASS = 1;
constexpr uint32_t YVM_GROUP_STUDENT = 2;
constexpr uint32_t YVM_GROUP_SESSION = 3;
constexpr uint32_t YVM_GROUP_QUESTION = 4;

// Group 0.
constexpr uint32_t YVM_CLASS_CREATED = 0;
constexpr uint32_t YVM_CLASS_DELETED = 1;
constexpr uint32_t YVM_STUDENT_CREATED = 2;
constexpr uint32_t YVM_STUDENT_DELETED = 3;
constexpr uint32_t YVM_ACTIVE_CLASS_CHANGED = 4;
// Group 1.
constexpr uint32_t YVM_CLASS_NAME = 0;
constexpr uint32_t YVM_CLASS_PASSWORD = 1;
constexpr uint32_t YVM_CLASS_STUDENT_ADDED = 2;
constexpr uint32_t YVM_CLASS_STUDENT_REMOVED = 3;
constexpr uint32_t YVM_CLASS_HANDSET = 4;
constexpr uint32_t YVM_CLASS_SESSION_CREATED = 5;
constexpr uint32_t YVM_CLASS_SESSION_DELETED = 6;
// Group 2: codes 0 to 10 name the field (student number, first, middle and
// last name, gender, birth date, address, city, state, zip code, country).
constexpr uint32_t YVM_STUDENT_NUMBER = 0;
constexpr uint32_t YVM_STUDENT_FIRST_NAME = 1;
constexpr uint32_t YVM_STUDENT_MIDDLE_NAME = 2;
constexpr uint32_t YVM_STUDENT_LAST_NAME = 3;
constexpr uint32_t YVM_STUDENT_GENDER = 4;
constexpr uint32_t YVM_STUDENT_BIRTHDATE = 5;
constexpr uint32_t YVM_STUDENT_ADDRESS = 6;
constexpr uint32_t YVM_STUDENT_CITY = 7;
constexpr uint32_t YVM_STUDENT_STATE = 8;
constexpr uint32_t YVM_STUDENT_ZIPCODE = 9;
constexpr uint32_t YVM_STUDENT_COUNTRY = 10;
constexpr uint32_t YVM_STUDENT_ATTENDANCE = 11;

// Attendance values; 0 (not taken) is never stored.
constexpr int32_t YVM_ATTENDANCE_NONE = 0;
constexpr int32_t YVM_ATTENDANCE_PRESENT = 1;
constexpr int32_t YVM_ATTENDANCE_TARDY = 2;
constexpr int32_t YVM_ATTENDANCE_ABSENT = 3;
constexpr int32_t YVM_ATTENDANCE_EXCUSED = 4;

// The longest access code a class keeps.
constexpr size_t YVM_PASSWORD_MAX = 20;

// What a vote model event carries, read through the record's accessors:
// one to three objects in the order of the event table; the attendance event
// (2/11) carries the student, its date and the class.
struct YVM_EVENT_VALUES
{
    YOS_EVENT_RECORD head; // data: the first object
    void* second;
    YOSEventAccessor secondAccessor;
    void* third;
    YOSEventAccessor thirdAccessor;
};
struct YVM_ATTENDANCE_EVENT_VALUES
{
    YOS_EVENT_RECORD head; // data: the student
    YOS_SYSTEM_TIME date;
    void* classValue;
    YOSEventAccessor classAccessor;
};

class YVMManager : public YOSInterface
{
public:
    // Fails for a name another class has.
    virtual YOSBOOL CreateClass(const wchar_t* name, YOSBOOL hidden, YVMClass** out) = 0;
    virtual YOSBOOL CreateStudent(const wchar_t* firstName, const wchar_t* middleName, const wchar_t* lastName,
                                  YOSBOOL hidden, YVMStudent** out) = 0;
    // One object per row and process: two lookups give the same object.
    virtual YOSBOOL GetClass(int32_t id, YVMClass** out) = 0;
    virtual YOSBOOL GetStudent(int32_t id, YVMStudent** out) = 0;
    virtual YOSBOOL DeleteClass(YVMClass* classObject) = 0;
    virtual YOSBOOL DeleteStudent(YVMStudent* student) = 0;
    // New lists of YVMClass (YVMStudent) objects; the flag is ignored.
    virtual YOSBOOL GetClasses(YOSList** out, int32_t flag) = 0;
    virtual YOSBOOL GetStudents(YOSList** out) = 0;
    // The class every program of the desktop is teaching; false for none.
    virtual YOSBOOL GetActiveClass(YVMClass** out) = 0;
    // A hidden class, or one without access code, gets a new one.
    virtual YOSBOOL SetActiveClass(YVMClass* classObject) = 0;
    // Every change of the vote model, from this process and the others;
    // false before the service has started.
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

// Many writes as one (the manager answers this id too): what the calling
// thread writes between BeginBatch and EndBatch goes to the gradebook in one
// transaction, one flush to the disk rather than one per row, and its change
// events are posted once it is committed. A write that fails inside changes
// nothing and the others stand. Batches nest; other threads' uses of the
// vote model wait until the outermost ends. EndBatch answers false, nothing
// written, when the commit failed or no batch of this thread was open.
class YVMManagerBatch : public YOSInterface
{
public:
    virtual YOSBOOL BeginBatch() = 0;
    virtual YOSBOOL EndBatch() = 0;
};

// Runs `write` (answering bool) as one batch of the manager's, or as plain
// writes when it offers no batch; false when `write` or the commit failed.
template <typename Write> bool YVMWriteInOneBatch(YVMManager* manager, Write write)
{
    YVMManagerBatch* batch = nullptr;
    if (manager == nullptr || !manager->QueryInterface(IID_YVMManagerBatch, reinterpret_cast<void**>(&batch)) ||
        batch == nullptr)
        return write();
    if (!batch->BeginBatch())
    {
        batch->Release();
        return write();
    }
    const bool written = write();
    const bool committed = batch->EndBatch() != 0;
    batch->Release();
    return written && committed;
}

class YVMClass : public YOSInterface
{
public:
    virtual int32_t GetID() = 0;
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual YOSBOOL SetName(const wchar_t* name) = 0;
    virtual YOSBOOL GetPassword(YOSString** out) = 0;
    // Refuses no text and texts longer than YVM_PASSWORD_MAX.
    virtual YOSBOOL SetPassword(const wchar_t* password) = 0;
    virtual YOSBOOL IsHidden() = 0;
    // Adding a member twice answers true and announces nothing.
    virtual YOSBOOL AddStudent(YVMStudent* student) = 0;
    virtual YOSBOOL RemoveStudent(YVMStudent* student) = 0;
    // A new list holding the members.
    virtual YOSBOOL GetStudents(YOSList** out) = 0;
    // A new list of 16-byte YOS_SYSTEM_TIME data objects, one per day.
    virtual YOSBOOL GetAttendanceDates(YOSList** out) = 0;
    virtual YOSBOOL CreateSessionNow(const wchar_t* name, int32_t type, YVMSession** out) = 0;
    virtual YOSBOOL CreateSession(const wchar_t* name, int32_t type, YOS_SYSTEM_TIME date, YVMSession** out) = 0;
    // Any session by id, of this class or another.
    virtual YOSBOOL GetSession(int32_t id, YVMSession** out) = 0;
    // A new list of the class's sessions by date; the flag is ignored.
    virtual YOSBOOL GetSessions(YOSList** out, int32_t flag) = 0;
    // Deletes its questions, responses and scores with it.
    virtual YOSBOOL DeleteSession(YVMSession* session) = 0;
    // -1 clears the member's handset number.
    virtual YOSBOOL SetHandsetID(YVMStudent* student, int32_t handset) = 0;
    virtual YOSBOOL GetHandsetID(YVMStudent* student, int32_t* out) = 0;
    // Every member without a handset number gets the lowest free one (0 to
    // 63, in member order) in one transaction, announced once it is
    // committed; members beyond 64 stay without. *completed (may be null):
    // how many got one. False, and nothing written, when the write failed.
    virtual YOSBOOL CompleteHandsetIDs(int32_t* completed) = 0;
    // Adds the sessions' statistics (student's scores) onto the values
    // passed in; false when no session answered.
    virtual YOSBOOL GetScore(float* earned, float* possible) = 0;
    virtual YOSBOOL GetStudentScore(YVMStudent* student, float* earned, float* possible) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

class YVMStudent : public YOSInterface
{
public:
    virtual int32_t GetID() = 0;
    // The school's student number.
    virtual YOSBOOL GetStudentID(int32_t* out) = 0;
    // -1 clears it.
    virtual YOSBOOL SetStudentID(int32_t number) = 0;
    virtual YOSBOOL IsHidden() = 0;
    virtual YOSBOOL GetFirstName(YOSString** out) = 0;
    virtual YOSBOOL GetMiddleName(YOSString** out) = 0;
    virtual YOSBOOL GetLastName(YOSString** out) = 0;
    // 1 male, 2 female.
    virtual YOSBOOL GetGender(int32_t* out) = 0;
    virtual YOSBOOL GetBirthdate(YOS_SYSTEM_TIME* out) = 0;
    virtual YOSBOOL GetAddress(YOSString** out) = 0;
    virtual YOSBOOL GetCity(YOSString** out) = 0;
    virtual YOSBOOL GetState(YOSString** out) = 0;
    virtual YOSBOOL GetZipcode(YOSString** out) = 0;
    virtual YOSBOOL GetCountry(YOSString** out) = 0;
    virtual YOSBOOL SetFirstName(const wchar_t* text) = 0;
    virtual YOSBOOL SetMiddleName(const wchar_t* text) = 0;
    virtual YOSBOOL SetLastName(const wchar_t* text) = 0;
    virtual YOSBOOL SetGender(int32_t gender) = 0;
    virtual YOSBOOL SetBirthdate(const YOS_SYSTEM_TIME& date) = 0;
    virtual YOSBOOL SetAddress(const wchar_t* text) = 0;
    virtual YOSBOOL SetCity(const wchar_t* text) = 0;
    virtual YOSBOOL SetState(const wchar_t* text) = 0;
    virtual YOSBOOL SetZipcode(const wchar_t* text) = 0;
    virtual YOSBOOL SetCountry(const wchar_t* text) = 0;
    // The day's attendance in the class (year, month and day of the date
    // count); 0 removes it.
    virtual YOSBOOL SetAttendance(const YOS_SYSTEM_TIME& date, YVMClass* classObject, int32_t value) = 0;
    // Without a class: the first class's value of that day.
    virtual YOSBOOL GetAttendance(const YOS_SYSTEM_TIME& date, YVMClass* classObject, int32_t* out) = 0;
    virtual YOSBOOL GetAttendanceDates(YVMClass* classObject, YOSList** out) = 0;
    // A new list of the classes the student belongs to.
    virtual YOSBOOL GetClasses(YOSList** out) = 0;
    // A new list of the sessions of the student's classes.
    virtual YOSBOOL GetSessions(YOSList** out) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

// Session types.
constexpr int32_t YVM_SESSION_TEST = 0;
constexpr int32_t YVM_SESSION_HOMEWORK = 0x10000;
constexpr int32_t YVM_SESSION_OTHER = static_cast<int32_t>(0xFFFF0000u);

// Group 3.
constexpr uint32_t YVM_SESSION_NAME = 0;
constexpr uint32_t YVM_SESSION_TYPE = 1;
constexpr uint32_t YVM_SESSION_WEIGHT = 2;
constexpr uint32_t YVM_SESSION_STUDENT_SCORE = 3;
constexpr uint32_t YVM_SESSION_QUESTION_CREATED = 4;
constexpr uint32_t YVM_SESSION_QUESTION_DELETED = 5;
constexpr uint32_t YVM_SESSION_POINTS = 6;
// Group 4.
constexpr uint32_t YVM_QUESTION_TEXT = 1;
constexpr uint32_t YVM_QUESTION_ANSWERS = 2;
constexpr uint32_t YVM_QUESTION_CORRECT_ANSWER = 3;
constexpr uint32_t YVM_QUESTION_WEIGHT = 4;
constexpr uint32_t YVM_QUESTION_PARTIAL_CREDIT = 5;
constexpr uint32_t YVM_QUESTION_IMAGE = 6;
constexpr uint32_t YVM_QUESTION_RESPONSE = 7;

// Question types: 1 to 3 answer with a bit mask (bit i for answer i + 1),
// 4 to 6 with typed texts.
constexpr int32_t YVM_QUESTION_TRUE_FALSE = 1;
constexpr int32_t YVM_QUESTION_MULTIPLE_CHOICE = 2;
constexpr int32_t YVM_QUESTION_MULTIPLE_ANSWER = 3;
constexpr int32_t YVM_QUESTION_ALPHA = 4;
constexpr int32_t YVM_QUESTION_NUMERIC = 5;
constexpr int32_t YVM_QUESTION_ESSAY = 6;

// A response's grading state.
constexpr int32_t YVM_RESULT_UNGRADED = 1;
constexpr int32_t YVM_RESULT_CORRECT = 2;
constexpr int32_t YVM_RESULT_WRONG = 3;

// One test, homework or other graded activity of a class on one date.
class YVMSession : public YOSInterface
{
public:
    virtual int32_t GetID() = 0;
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual YOSBOOL SetName(const wchar_t* name) = 0;
    virtual YOSBOOL GetDate(YOS_SYSTEM_TIME* out) = 0;
    virtual YOSBOOL GetType(int32_t* out) = 0;
    virtual YOSBOOL SetType(int32_t type) = 0;
    virtual YOSBOOL GetWeight(int32_t* out) = 0;
    virtual YOSBOOL SetWeight(int32_t weight) = 0;
    virtual YOSBOOL CreateQuestion(int32_t type, YVMQuestion** out) = 0;
    // Any question by id, of this session or another.
    virtual YOSBOOL GetQuestion(int32_t id, YVMQuestion** out) = 0;
    virtual YOSBOOL DeleteQuestion(YVMQuestion* question) = 0;
    virtual YOSBOOL GetQuestions(YOSList** out) = 0;
    virtual YOSBOOL GetClass(YVMClass** out) = 0;
    // The graded questions' weights, or the stored points of a session
    // without questions (fromQuestions 0).
    virtual YOSBOOL GetPoints(float* points, int32_t* fromQuestions = nullptr) = 0;
    // Refused while the session has questions.
    virtual YOSBOOL SetPoints(float points) = 0;
    // A hand-given score for the whole session; -1 removes it.
    virtual YOSBOOL SetStudentScore(YVMStudent* student, float score) = 0;
    // The hand-given score, else the sum of the graded responses (time: the
    // summed times of the correct ones).
    virtual YOSBOOL GetStudentScore(YVMStudent* student, float* score, float* possible, int32_t* time,
                                    int32_t* fromQuestions = nullptr) = 0;
    // The average earned and possible points per counted student.
    virtual YOSBOOL GetStatistics(float* averageScore, float* averagePossible) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

// One student's response to one question, as it was when read.
class YVMStudentResponse : public YOSInterface
{
public:
    virtual int32_t GetQuestionID() = 0;
    virtual int32_t GetStudentID() = 0;
    virtual int32_t GetResponse() = 0;
    // YVM_RESULT_UNGRADED, _CORRECT or _WRONG.
    virtual int32_t GetResult() = 0;
};

// A question of a session; every response is stored and scored at once.
// Arrays of answers hold YOSString objects. The picture is kept as PNG in
// the gradebook; reading and writing it needs the graphics facility.
class YVMQuestion : public YOSInterface
{
public:
    virtual int32_t GetID() = 0;
    virtual int32_t GetType() = 0;
    virtual YOSBOOL GetText(YOSString** out) = 0;
    virtual YOSBOOL GetAnswers(YOSArray** out) = 0;
    virtual YOSBOOL GetCorrectAnswer(int32_t* out) = 0;
    virtual YOSBOOL GetWeight(float* out) = 0;
    virtual YOSBOOL GetAllowPartialCredit() = 0;
    virtual YOSBOOL GetRequiredResponses(int32_t* out) = 0;
    virtual YOSBOOL SetText(const wchar_t* text) = 0;
    // Refuses counts that do not fit the type and keeps the old answers.
    virtual YOSBOOL SetAnswers(YOSArray* answers, uint32_t requiredResponses) = 0;
    virtual YOSBOOL SetCorrectAnswer(int32_t mask) = 0;
    virtual YOSBOOL SetWeight(float weight) = 0;
    virtual YOSBOOL SetAllowPartialCredit(YOSBOOL allow) = 0;
    // False while the question has no picture, or its bytes are no PNG.
    virtual YOSBOOL GetImage(YGSBitmapImage** out) = 0;
    // Refuses no image, and one that cannot be written as PNG.
    virtual YOSBOOL SetImage(YGSImage* image) = 0;
    virtual YOSBOOL GetSession(YVMSession** out) = 0;
    virtual uint32_t GetResponseCount() = 0;
    virtual YOSBOOL SetResponse(YVMStudent* student, int32_t mask, int32_t time) = 0;
    virtual YOSBOOL SetTextResponse(YVMStudent* student, YOSArray* answers, int32_t time) = 0;
    virtual YOSBOOL GetResponse(YVMStudent* student, int32_t* mask, int32_t* time) = 0;
    virtual YOSBOOL GetTextResponse(YVMStudent* student, YOSArray** answers, int32_t* time) = 0;
    // True with nothing handed out when the student has not responded.
    virtual YOSBOOL GetStudentResult(YVMStudent* student, YVMStudentResponse** out) = 0;
    // Keys: 4-byte data of the student id.
    virtual YOSBOOL GetResponses(YOSMap** out) = 0;
    virtual YOSBOOL GetStatistics(int32_t* attended, int32_t* responded, int32_t* correct) = 0;
    // Essays only.
    virtual YOSBOOL SetResponseScore(YVMStudent* student, float score) = 0;
    virtual YOSBOOL GetStudentScore(YVMStudent* student, float* score, float* possible) = 0;
    virtual YOSBOOL GetAverageScore(float* averageScore, float* averagePossible) = 0;
    virtual YOSBOOL GetAnswerCount(int32_t mask, int32_t* matching, int32_t* responded) = 0;
    virtual YOSBOOL GetCorrectCount(int32_t* correct, int32_t* responded) = 0;
};
