#include "YMPMessageElement.h"

#include <sys/time.h>

#include <ctime>
#include <ostream>
#include <sstream>

#include "YMPBinaryEncoder.h"
#include "YMPLog.h"

namespace
{
// The local date and time of day in milliseconds, counted as if it were UTC.
long long LocalMilliseconds()
{
    timeval now{};
    ::gettimeofday(&now, nullptr);
    std::tm local{};
    const time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &local);
    return static_cast<long long>(::timegm(&local)) * 1000 + now.tv_usec / 1000;
}

const char* ErrorReasonText(int reason)
{
    switch (reason)
    {
    case YMP_REQUEST_TIMEOUT: return "Request Timeout";
    case YMP_MESSAGE_TOO_BIG: return "Message Too Big";
    case YMP_INVALID_PROTOCOL: return "Invalid Protocol";
    case YMP_INCOMPATIBLE_PROTOCOL_VERSION: return "Incompatible Protocol Version";
    case YMP_UNKNOWN_DEVICE: return "Unknown Device";
    case YMP_DISCONNECTED_END_OF_CLASS: return "Disconnected End Of Class";
    case YMP_DISCONNECTED_SERVICE_STOPPED: return "Disconnected Service Stopped";
    case YMP_INVALID_STUDENT_ID: return "Invalid Student ID";
    case YMP_STUDENT_ID_IN_USE: return "Student ID In Use";
    case YMP_AUTHENTICATION_FAILED: return "Authentication Failed";
    case YMP_TEACHER_ALREADY_CONNECTED: return "Teacher Already Connected";
    case YMP_CLASS_NOT_STARTED: return "Class Not Started";
    case YMP_MAX_CONNECTIONS_EXCEEDED: return "Max Connections Exceeded";
    default: return "";
    }
}
} // namespace

void YMPMessageElement::Print()
{
    std::ostringstream text;
    Dump(text);
    YMPLog("Print", text.str(), YMPConsole::Output);
}

bool YMPMessageBase::Write(YMPBinaryEncoder& encoder)
{
    return encoder.WriteInt8(static_cast<char>(m_ProtocolID)) != 0 && encoder.WriteInt16(m_MessageType) != 0 &&
           encoder.WriteString(m_Version) != 0;
}

bool YMPMessageBase::Read(YMPBinaryEncoder& encoder)
{
    if (m_MessageType != 0)
        return true;
    char id = 0;
    if (encoder.ReadInt8(id) == 0)
        return false;
    const uint8_t protocol = static_cast<uint8_t>(id);
    if (protocol < YMP_PROTOCOL_MANAGEMENT || protocol > YMP_PROTOCOL_TABLET)
        return false;
    int16_t type = 0;
    std::string version;
    if (encoder.ReadInt16(type) == 0 || encoder.ReadString(version) == 0)
        return false;
    m_ProtocolID = protocol;
    m_MessageType = type;
    m_Version = version;
    return true;
}

void YMPMessageBase::Dump(std::ostream& out)
{
    out << "BEGIN_MSG" << std::endl;
    out.fill('0');
    out << " BEGIN_HDR" << std::endl;
    out << "  ProtocolID = " << static_cast<int>(m_ProtocolID) << std::endl;
    out << "  MessageType = " << m_MessageType << std::endl;
    out << "  Version = " << m_Version << std::endl;
    out << "  Timestamp = " << LocalMilliseconds() << std::endl;
    out << " END_HDR" << std::endl;
    DumpBody(out);
    out << "END_MSG" << std::endl;
    out.fill(' ');
}

void YMPMessageBase::DumpBody(std::ostream&) {}

std::string YMPErrorText(int code)
{
    switch (code & 0xF00)
    {
    case YMP_IN_PROGRESS: return "In Progress";
    case YMP_NO_ERROR: return "No Error";
    case YMP_CLIENT_ERROR: return std::string("Client - ") + ErrorReasonText(code & 0xFF);
    case YMP_SERVER_ERROR: return std::string("Server - ") + ErrorReasonText(code & 0xFF);
    default: return "Unknown Message";
    }
}

bool YMPErrorCode::Write(YMPBinaryEncoder& encoder)
{
    return encoder.WriteInt16(m_ErrorCode) != 0 && encoder.WriteString(m_ErrorMessage) != 0;
}

bool YMPErrorCode::Read(YMPBinaryEncoder& encoder)
{
    int16_t code = 0;
    std::string message;
    if (encoder.ReadInt16(code) == 0 || encoder.ReadString(message) == 0)
        return false;
    m_ErrorCode = code;
    m_ErrorMessage = message;
    return true;
}

void YMPErrorCode::Dump(std::ostream& out)
{
    out << " BEGIN_ERROR_CODE\n";
    out << "  ErrorCode = " << m_ErrorCode << '\n';
    out << "  ErrorMessage = " << m_ErrorMessage << '\n';
    out << " END_ERROR_CODE\n";
}
