// The management protocol's messages (protocol 1): a device's
// authentication, the role the server grants, the class list a student
// device picks its identity from, the student's choice and its
// acknowledgement, the device application's state and the end of the
// connection. Strings are UTF-8 as the caller gives them; nothing converts
// or checks them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "YMPMessageElement.h"

// Message types of the management protocol.
constexpr int16_t YMP_MSG_AUTHENTICATION = 1;
constexpr int16_t YMP_MSG_ROLE_IDENTITY = 2;
constexpr int16_t YMP_MSG_SHUTDOWN = 3;
constexpr int16_t YMP_MSG_APP_STATE = 4;
constexpr int16_t YMP_MSG_CLASSROOM = 5;
constexpr int16_t YMP_MSG_STUDENT = 6;
constexpr int16_t YMP_MSG_STUDENT_ACK = 7;

// Roles of the role-identity message.
constexpr int16_t YMP_ROLE_STUDENT = 1;
constexpr int16_t YMP_ROLE_TEACHER = 2;

// Application states of the app-state message.
constexpr int32_t YMP_APP_FOREGROUND = 0;
constexpr int32_t YMP_APP_BACKGROUND = 1;

// One student of a class.
class YMPStudentElement : public YMPMessageElement
{
public:
    YMPStudentElement() = default;
    YMPStudentElement(const std::string& name, const std::string& id) : m_StudentName(name), m_StudentID(id) {}

    std::string GetStudentName() const { return m_StudentName; }
    // The server sends a decimal number.
    std::string GetStudentID() const { return m_StudentID; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void Dump(std::ostream& out) override;

private:
    std::string m_StudentName;
    std::string m_StudentID;
};

typedef boost::shared_ptr<YMPStudentElement> YMPStudentElementPtr;
typedef std::vector<YMPStudentElementPtr> YMPStudentList;

// Type 1, from the device. Its text form never shows the pass code.
class YMPAuthenticationMsg : public YMPMessageBase
{
public:
    YMPAuthenticationMsg();
    YMPAuthenticationMsg(const std::string& deviceID, const std::string& deviceName, const std::string& osVersion,
                         const std::string& appVersion, bool teacher, const std::string& className,
                         const std::string& passcode);

    std::string GetDeviceID() const { return m_DeviceID; }
    std::string GetDeviceName() const { return m_DeviceName; }
    std::string GetOSVersion() const { return m_OSVersion; }
    std::string GetAppVersion() const { return m_AppVersion; }
    bool IsTeacher() const { return m_Role; }
    std::string GetClassName() const { return m_ClassName; }
    std::string GetPasscode() const { return m_Passcode; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    std::string m_DeviceID;
    std::string m_DeviceName;
    std::string m_OSVersion;
    std::string m_AppVersion;
    bool m_Role = false;
    std::string m_ClassName;
    std::string m_Passcode;
};

// Type 2, from the server: the granted role, the result of the
// authentication and, for a student, the student.
class YMPRoleIdentityMsg : public YMPMessageBase
{
public:
    YMPRoleIdentityMsg();
    YMPRoleIdentityMsg(int16_t role, const YMPErrorCode& errorCode);

    int16_t GetRole() const { return m_Role; }
    YMPErrorCode GetErrorCode() const { return m_errorCode; }
    // Empty without a student.
    YMPStudentElementPtr GetStudent() const { return m_student; }
    // Only for the Student role; false, changing nothing, for any other.
    bool SetStudent(const std::string& name, const std::string& id);

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    int16_t m_Role = 0;
    YMPErrorCode m_errorCode;
    YMPStudentElementPtr m_student;
};

// Types 3 and 7: one error code each.
class YMPErrorCodeMsg : public YMPMessageBase
{
public:
    YMPErrorCode GetErrorCode() const { return m_errorCode; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

protected:
    YMPErrorCodeMsg(int16_t type, const YMPErrorCode& errorCode);

private:
    YMPErrorCode m_errorCode;
};

// Type 3, from the server: the connection ends, with the reason.
class YMPShutdownMsg : public YMPErrorCodeMsg
{
public:
    YMPShutdownMsg() : YMPShutdownMsg(YMPErrorCode()) {}
    explicit YMPShutdownMsg(const YMPErrorCode& errorCode) : YMPErrorCodeMsg(YMP_MSG_SHUTDOWN, errorCode) {}
};

// Type 7, from the server: the result of the student's choice.
class YMPStudentAckMessage : public YMPErrorCodeMsg
{
public:
    YMPStudentAckMessage() : YMPStudentAckMessage(YMPErrorCode()) {}
    explicit YMPStudentAckMessage(const YMPErrorCode& errorCode) : YMPErrorCodeMsg(YMP_MSG_STUDENT_ACK, errorCode)
    {
    }
};

// Type 4, from the device: 0 Foreground, 1 Background; 16 bits on the wire.
class YMPAppStateMsg : public YMPMessageBase
{
public:
    YMPAppStateMsg();
    explicit YMPAppStateMsg(int32_t state);

    int32_t GetAppState() const { return m_AppState; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    int32_t m_AppState = YMP_APP_FOREGROUND;
};

// A class carries at most this many students: its count is one byte.
constexpr size_t YMP_MAX_STUDENTS = 255;

// Type 5, from the server: the class and its students, for a student device
// to pick its identity from.
class YMPClassroomMessage : public YMPMessageBase
{
public:
    YMPClassroomMessage();
    YMPClassroomMessage(const char* className, size_t classNameLength, int32_t classValue, char classFlag);

    std::string GetClassName() const { return m_ClassName; }
    int32_t GetClassValue() const { return m_ClassValue; }
    char GetClassFlag() const { return m_ClassFlag; }
    YMPStudentList GetStudents() const { return m_students; }
    // Appends; true. A message of more than YMP_MAX_STUDENTS fails to write.
    bool AddStudent(const std::string& name, const std::string& id);
    // Orders the students by name under the environment's collation (the
    // classic byte order when the environment names a locale the system
    // lacks); equal names in no defined order. Never throws.
    void SortStudents();

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    std::string m_ClassName;
    int32_t m_ClassValue = -1;
    char m_ClassFlag = 0;
    YMPStudentList m_students;
};

// Type 6, from the device: the student identity it picked.
class YMPStudentMessage : public YMPMessageBase
{
public:
    YMPStudentMessage();
    YMPStudentMessage(const char* className, size_t classNameLength, const std::string& studentName,
                      const std::string& studentID);

    std::string GetClassName() const { return m_ClassName; }
    YMPStudentElementPtr GetStudent() const { return m_student; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    std::string m_ClassName;
    YMPStudentElementPtr m_student;
};
