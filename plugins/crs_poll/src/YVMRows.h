// The row objects of the vote model: live views on one row each, holding
// the row id and an event source of their own, never column values.
#pragma once

#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YVMManager.h"
#include "YVMQuestionImpl.h"
#include "YVMSessionImpl.h"

// One row of CLASS.
class YVMClassImpl final : public YDKCounted<YVMClass>
{
public:
    explicit YVMClassImpl(int32_t id);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    int32_t GetID() override { return m_nId; }
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL SetName(const wchar_t* name) override;
    YOSBOOL GetPassword(YOSString** out) override;
    YOSBOOL SetPassword(const wchar_t* password) override;
    YOSBOOL IsHidden() override;
    YOSBOOL AddStudent(YVMStudent* student) override;
    YOSBOOL RemoveStudent(YVMStudent* student) override;
    YOSBOOL GetStudents(YOSList** out) override;
    YOSBOOL GetAttendanceDates(YOSList** out) override;
    YOSBOOL CreateSessionNow(const wchar_t* name, int32_t type, YVMSession** out) override;
    YOSBOOL CreateSession(const wchar_t* name, int32_t type, YOS_SYSTEM_TIME date, YVMSession** out) override;
    YOSBOOL GetSession(int32_t id, YVMSession** out) override;
    YOSBOOL GetSessions(YOSList** out, int32_t flag) override;
    YOSBOOL DeleteSession(YVMSession* session) override;
    YOSBOOL SetHandsetID(YVMStudent* student, int32_t handset) override;
    YOSBOOL GetHandsetID(YVMStudent* student, int32_t* out) override;
    YOSBOOL CompleteHandsetIDs(int32_t* completed) override;
    YOSBOOL GetScore(float* earned, float* possible) override;
    YOSBOOL GetStudentScore(YVMStudent* student, float* earned, float* possible) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // Drops the cached member list (membership changed here or elsewhere).
    void ResetStudents();
    // Grades (counts) or ungrades the student in the sessions of that day.
    bool RescoreStudentOnDate(YVMStudent* student, const YOS_SYSTEM_TIME& date, bool counts);
    // The class's sessions by date.
    bool SessionList(std::vector<YDKPtr<YVMSession>>* sessions);

private:
    ~YVMClassImpl() override;

    const int32_t m_nId;
    YDKPtr<YOSEventSource> m_source;
    // Filled on demand, under the database lock.
    std::vector<YDKPtr<YVMStudent>> m_members;
};

// One row of STUDENT.
class YVMStudentImpl final : public YDKCounted<YVMStudent>
{
public:
    explicit YVMStudentImpl(int32_t id);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    int32_t GetID() override { return m_nId; }
    YOSBOOL GetStudentID(int32_t* out) override;
    YOSBOOL SetStudentID(int32_t number) override;
    YOSBOOL IsHidden() override;
    YOSBOOL GetFirstName(YOSString** out) override { return GetText(L"FirstName", out); }
    YOSBOOL GetMiddleName(YOSString** out) override { return GetText(L"MiddleName", out); }
    YOSBOOL GetLastName(YOSString** out) override { return GetText(L"LastName", out); }
    YOSBOOL GetGender(int32_t* out) override;
    YOSBOOL GetBirthdate(YOS_SYSTEM_TIME* out) override;
    YOSBOOL GetAddress(YOSString** out) override { return GetText(L"Address", out); }
    YOSBOOL GetCity(YOSString** out) override { return GetText(L"City", out); }
    YOSBOOL GetState(YOSString** out) override { return GetText(L"State", out); }
    YOSBOOL GetZipcode(YOSString** out) override { return GetText(L"Zipcode", out); }
    YOSBOOL GetCountry(YOSString** out) override { return GetText(L"Country", out); }
    YOSBOOL SetFirstName(const wchar_t* text) override { return SetText(L"FirstName", text, YVM_STUDENT_FIRST_NAME); }
    YOSBOOL SetMiddleName(const wchar_t* text) override
    {
        return SetText(L"MiddleName", text, YVM_STUDENT_MIDDLE_NAME);
    }
    YOSBOOL SetLastName(const wchar_t* text) override { return SetText(L"LastName", text, YVM_STUDENT_LAST_NAME); }
    YOSBOOL SetGender(int32_t gender) override;
    YOSBOOL SetBirthdate(const YOS_SYSTEM_TIME& date) override;
    YOSBOOL SetAddress(const wchar_t* text) override { return SetText(L"Address", text, YVM_STUDENT_ADDRESS); }
    YOSBOOL SetCity(const wchar_t* text) override { return SetText(L"City", text, YVM_STUDENT_CITY); }
    YOSBOOL SetState(const wchar_t* text) override { return SetText(L"State", text, YVM_STUDENT_STATE); }
    YOSBOOL SetZipcode(const wchar_t* text) override { return SetText(L"Zipcode", text, YVM_STUDENT_ZIPCODE); }
    YOSBOOL SetCountry(const wchar_t* text) override { return SetText(L"Country", text, YVM_STUDENT_COUNTRY); }
    YOSBOOL SetAttendance(const YOS_SYSTEM_TIME& date, YVMClass* classObject, int32_t value) override;
    YOSBOOL GetAttendance(const YOS_SYSTEM_TIME& date, YVMClass* classObject, int32_t* out) override;
    YOSBOOL GetAttendanceDates(YVMClass* classObject, YOSList** out) override;
    YOSBOOL GetClasses(YOSList** out) override;
    YOSBOOL GetSessions(YOSList** out) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // The ids of the student's classes, as the memberships list them.
    bool GetClassIds(std::vector<int32_t>* ids);

private:
    ~YVMStudentImpl() override = default;
    YOSBOOL GetText(const wchar_t* column, YOSString** out);
    YOSBOOL SetText(const wchar_t* column, const wchar_t* text, uint32_t code);

    const int32_t m_nId;
    YDKPtr<YOSEventSource> m_source;
};

// A new event source owned by the object; null without the event factory.
YDKPtr<YOSEventSource> YVMMakeEventSource(YOSInterface* owner);
// Hands out a retained source; false for none.
YOSBOOL YVMHandOutSource(YOSEventSource* source, YOSEventSource** out);
