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
    // -1 clears the member's handset number.
    virtual YOSBOOL SetHandsetID(YVMStudent* student, int32_t handset) = 0;
    virtual YOSBOOL GetHandsetID(YVMStudent* student, int32_t* out) = 0;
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
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

// The graded activities of a class and their questions, as far as the change
// events need them.
class YVMSession : public YOSInterface
{
public:
    virtual int32_t GetID() = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

class YVMQuestion : public YOSInterface
{
public:
    virtual int32_t GetID() = 0;
};
