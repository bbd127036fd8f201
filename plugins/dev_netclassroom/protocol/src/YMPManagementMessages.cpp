#include "YMPManagementMessages.h"

#include <algorithm>
#include <locale>
#include <ostream>

#include "YMPBinaryEncoder.h"
#include "YMPCodecSupport.h"

namespace
{
constexpr size_t STUDENT_ELEMENT_MIN_BYTES = 2 * YMP_MIN_STRING_BYTES;

// The environment's locale, or the classic one when the environment names a
// locale the system lacks.
std::locale EnvironmentLocale()
{
    try
    {
        return std::locale("");
    }
    catch (const std::exception&)
    {
        return std::locale::classic();
    }
}

bool CompareStudentsByName(const std::collate<char>& collate, const YMPStudentElementPtr& a,
                           const YMPStudentElementPtr& b)
{
    const std::string first = a->GetStudentName();
    const std::string second = b->GetStudentName();
    return collate.compare(first.data(), first.data() + first.size(), second.data(),
                           second.data() + second.size()) < 0;
}
} // namespace

bool YMPStudentElement::Write(YMPBinaryEncoder& encoder)
{
    return encoder.WriteString(m_StudentName) != 0 && encoder.WriteString(m_StudentID) != 0;
}

bool YMPStudentElement::Read(YMPBinaryEncoder& encoder)
{
    return encoder.ReadString(m_StudentName) != 0 && encoder.ReadString(m_StudentID) != 0;
}

void YMPStudentElement::Dump(std::ostream& out)
{
    out << " BEGIN_STUDENT\n";
    out << "  StudentName = " << m_StudentName << '\n';
    out << "  StudentID = " << m_StudentID << '\n';
    out << " END_STUDENT\n";
}

YMPAuthenticationMsg::YMPAuthenticationMsg() : YMPMessageBase(YMP_MSG_AUTHENTICATION, YMP_VERSION_1) {}

YMPAuthenticationMsg::YMPAuthenticationMsg(const std::string& deviceID, const std::string& deviceName,
                                           const std::string& osVersion, const std::string& appVersion,
                                           bool teacher, const std::string& className, const std::string& passcode)
    : YMPMessageBase(YMP_MSG_AUTHENTICATION, YMP_VERSION_1), m_DeviceID(deviceID), m_DeviceName(deviceName),
      m_OSVersion(osVersion), m_AppVersion(appVersion), m_Role(teacher), m_ClassName(className),
      m_Passcode(passcode)
{
}

bool YMPAuthenticationMsg::Write(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Write(encoder) && encoder.WriteString(m_DeviceID) != 0 &&
           encoder.WriteString(m_DeviceName) != 0 && encoder.WriteString(m_OSVersion) != 0 &&
           encoder.WriteString(m_AppVersion) != 0 && encoder.WriteBool(m_Role) != 0 &&
           encoder.WriteString(m_ClassName) != 0 && encoder.WriteString(m_Passcode) != 0;
}

bool YMPAuthenticationMsg::Read(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Read(encoder) && encoder.ReadString(m_DeviceID) != 0 &&
           encoder.ReadString(m_DeviceName) != 0 && encoder.ReadString(m_OSVersion) != 0 &&
           encoder.ReadString(m_AppVersion) != 0 && encoder.ReadBool(m_Role) != 0 &&
           encoder.ReadString(m_ClassName) != 0 && encoder.ReadString(m_Passcode) != 0;
}

void YMPAuthenticationMsg::DumpBody(std::ostream& out)
{
    out << " DeviceID = " << m_DeviceID << '\n';
    out << " DeviceName = " << m_DeviceName << '\n';
    out << " OSVersion = " << m_OSVersion << '\n';
    out << " AppVersion = " << m_AppVersion << '\n';
    out << " Role = " << (m_Role ? "Teacher" : "Student") << '\n';
    out << " ClassName = " << m_ClassName << '\n';
}

YMPRoleIdentityMsg::YMPRoleIdentityMsg() : YMPMessageBase(YMP_MSG_ROLE_IDENTITY, YMP_VERSION_1) {}

YMPRoleIdentityMsg::YMPRoleIdentityMsg(int16_t role, const YMPErrorCode& errorCode)
    : YMPMessageBase(YMP_MSG_ROLE_IDENTITY, YMP_VERSION_1), m_Role(role), m_errorCode(errorCode)
{
}

bool YMPRoleIdentityMsg::SetStudent(const std::string& name, const std::string& id)
{
    if (m_Role != YMP_ROLE_STUDENT)
        return false;
    m_student = boost::make_shared<YMPStudentElement>(name, id);
    return true;
}

bool YMPRoleIdentityMsg::Write(YMPBinaryEncoder& encoder)
{
    if (!YMPMessageBase::Write(encoder) || encoder.WriteInt16(m_Role) == 0 || !m_errorCode.Write(encoder))
        return false;
    const bool hasStudent = static_cast<bool>(m_student);
    return encoder.WriteBool(hasStudent) != 0 && (!hasStudent || m_student->Write(encoder));
}

bool YMPRoleIdentityMsg::Read(YMPBinaryEncoder& encoder)
{
    bool hasStudent = false;
    if (!YMPMessageBase::Read(encoder) || encoder.ReadInt16(m_Role) == 0 || !m_errorCode.Read(encoder) ||
        encoder.ReadBool(hasStudent) == 0)
        return false;
    if (!hasStudent)
        return true;
    YMPStudentElementPtr student = boost::make_shared<YMPStudentElement>();
    if (!student->Read(encoder))
        return false;
    m_student = student;
    return true;
}

void YMPRoleIdentityMsg::DumpBody(std::ostream& out)
{
    const char* role = m_Role == YMP_ROLE_STUDENT ? "Student" : m_Role == YMP_ROLE_TEACHER ? "Teacher" : "UNKNOWN";
    out << " Role = " << role << '\n';
    m_errorCode.Dump(out);
    if (m_student)
        m_student->Dump(out);
}

YMPErrorCodeMsg::YMPErrorCodeMsg(int16_t type, const YMPErrorCode& errorCode)
    : YMPMessageBase(type, YMP_VERSION_1), m_errorCode(errorCode)
{
}

bool YMPErrorCodeMsg::Write(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Write(encoder) && m_errorCode.Write(encoder);
}

bool YMPErrorCodeMsg::Read(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Read(encoder) && m_errorCode.Read(encoder);
}

void YMPErrorCodeMsg::DumpBody(std::ostream& out)
{
    m_errorCode.Dump(out);
}

YMPAppStateMsg::YMPAppStateMsg() : YMPMessageBase(YMP_MSG_APP_STATE, YMP_VERSION_1) {}

YMPAppStateMsg::YMPAppStateMsg(int32_t state) : YMPMessageBase(YMP_MSG_APP_STATE, YMP_VERSION_1), m_AppState(state) {}

bool YMPAppStateMsg::Write(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Write(encoder) && encoder.WriteInt16(static_cast<int16_t>(m_AppState)) != 0;
}

bool YMPAppStateMsg::Read(YMPBinaryEncoder& encoder)
{
    int16_t state = 0;
    if (!YMPMessageBase::Read(encoder) || encoder.ReadInt16(state) == 0)
        return false;
    m_AppState = state;
    return true;
}

void YMPAppStateMsg::DumpBody(std::ostream& out)
{
    if (m_AppState == YMP_APP_FOREGROUND)
        out << " AppState = Foreground\n";
    else if (m_AppState == YMP_APP_BACKGROUND)
        out << " AppState = Background\n";
}

YMPClassroomMessage::YMPClassroomMessage() : YMPMessageBase(YMP_MSG_CLASSROOM, YMP_VERSION_1) {}

YMPClassroomMessage::YMPClassroomMessage(const char* className, size_t classNameLength, int32_t classValue,
                                         char classFlag)
    : YMPMessageBase(YMP_MSG_CLASSROOM, YMP_VERSION_1), m_ClassName(className, classNameLength),
      m_ClassValue(classValue), m_ClassFlag(classFlag)
{
}

bool YMPClassroomMessage::AddStudent(const std::string& name, const std::string& id)
{
    m_students.push_back(boost::make_shared<YMPStudentElement>(name, id));
    return true;
}

void YMPClassroomMessage::SortStudents()
{
    if (m_students.empty())
        return;
    const std::locale locale = EnvironmentLocale();
    const std::collate<char>& collate = std::use_facet<std::collate<char>>(locale);
    std::sort(m_students.begin(), m_students.end(),
              [&collate](const YMPStudentElementPtr& a, const YMPStudentElementPtr& b) {
                  return CompareStudentsByName(collate, a, b);
              });
}

bool YMPClassroomMessage::Write(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Write(encoder) && encoder.WriteString(m_ClassName) != 0 &&
           encoder.WriteUInt32(static_cast<uint32_t>(m_ClassValue)) != 0 && encoder.WriteInt8(m_ClassFlag) != 0 &&
           YMPWriteCount(encoder, m_students.size(), YMP_MAX_STUDENTS, 1) && YMPWriteElements(encoder, m_students);
}

bool YMPClassroomMessage::Read(YMPBinaryEncoder& encoder)
{
    uint32_t value = 0;
    char count = 0;
    if (!YMPMessageBase::Read(encoder) || encoder.ReadString(m_ClassName) == 0 || encoder.ReadUInt32(value) == 0)
        return false;
    m_ClassValue = static_cast<int32_t>(value);
    if (encoder.ReadInt8(m_ClassFlag) == 0 || encoder.ReadInt8(count) == 0)
        return false;
    const int students = static_cast<uint8_t>(count);
    YMPStudentList list;
    if (!encoder.CheckCount(students, STUDENT_ELEMENT_MIN_BYTES) ||
        !YMPReadElements<YMPStudentElement>(encoder, students, list))
        return false;
    m_students.swap(list);
    return true;
}

void YMPClassroomMessage::DumpBody(std::ostream& out)
{
    out << " ClassName = " << m_ClassName << '\n';
    out << " NumberOfStudents = " << m_students.size() << '\n';
    for (const YMPStudentElementPtr& student : m_students)
        student->Dump(out);
}

YMPStudentMessage::YMPStudentMessage()
    : YMPMessageBase(YMP_MSG_STUDENT, YMP_VERSION_1), m_student(boost::make_shared<YMPStudentElement>())
{
}

YMPStudentMessage::YMPStudentMessage(const char* className, size_t classNameLength, const std::string& studentName,
                                     const std::string& studentID)
    : YMPMessageBase(YMP_MSG_STUDENT, YMP_VERSION_1), m_ClassName(className, classNameLength),
      m_student(boost::make_shared<YMPStudentElement>(studentName, studentID))
{
}

bool YMPStudentMessage::Write(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Write(encoder) && encoder.WriteString(m_ClassName) != 0 && m_student->Write(encoder);
}

bool YMPStudentMessage::Read(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Read(encoder) && encoder.ReadString(m_ClassName) != 0 && m_student->Read(encoder);
}

void YMPStudentMessage::DumpBody(std::ostream& out)
{
    out << " ClassName = " << m_ClassName << '\n';
    m_student->Dump(out);
}
