// Message elements: everything that travels in the network classroom
// protocol writes itself, reads itself back and prints itself for the log.
// Messages are elements with a common header (protocol id, message type,
// version text) and a body of their own; error codes are elements that
// messages and the server handshake embed.
//
// Elements carry no locks: one thread builds or reads an element, after
// which it is only read. Messages are always held by shared pointers.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

class YMPBinaryEncoder;

class YMPMessageElement
{
public:
    virtual ~YMPMessageElement() {}
    // True when every field was written; stops at the first that fails.
    virtual bool Write(YMPBinaryEncoder& encoder) = 0;
    // True when every field was read; after false the element is discarded.
    virtual bool Read(YMPBinaryEncoder& encoder) = 0;
    // The multi-line text form.
    virtual void Dump(std::ostream& out) = 0;

    // Sends the text form to the protocol log under "Print".
    void Print();
};

// Version texts of the message layouts.
constexpr const char* YMP_VERSION_1 = "1.0";
constexpr const char* YMP_VERSION_2 = "2.0";

// Protocol ids of the handshake and the message header.
constexpr uint8_t YMP_PROTOCOL_MANAGEMENT = 1;
constexpr uint8_t YMP_PROTOCOL_VOTE = 2;
constexpr uint8_t YMP_PROTOCOL_TABLET = 3;

class YMPMessageBase : public YMPMessageElement, public boost::enable_shared_from_this<YMPMessageBase>
{
public:
    // Type 0 and no version: the bare header a received message is read into.
    YMPMessageBase() = default;
    explicit YMPMessageBase(int16_t type) : m_MessageType(type) {}
    YMPMessageBase(int16_t type, const std::string& version) : m_MessageType(type), m_Version(version) {}
    YMPMessageBase(int16_t type, const char* version) : m_MessageType(type), m_Version(version) {}

    uint8_t GetProtocolID() const { return m_ProtocolID; }
    // Set by the protocol engine on sending and on receiving.
    void SetProtocolID(uint8_t id) { m_ProtocolID = id; }
    int16_t GetMessageType() const { return m_MessageType; }
    std::string GetVersion() const { return m_Version; }
    // The engine sets the received header's version before the body is read.
    void SetVersion(const std::string& version) { m_Version = version; }

    // The header; message classes write it first, then their body.
    bool Write(YMPBinaryEncoder& encoder) override;
    // Reads the header only into a bare header object (type 0); a typed
    // message's header has already been read, so this reads nothing and
    // answers true. A protocol id outside 1 to 3 fails.
    bool Read(YMPBinaryEncoder& encoder) override;
    // The header lines, DumpBody's lines and the closing line.
    void Dump(std::ostream& out) override;
    // The message's own lines; none here.
    virtual void DumpBody(std::ostream& out);

private:
    uint8_t m_ProtocolID = 0;
    int16_t m_MessageType = 0;
    std::string m_Version;
};

typedef boost::shared_ptr<YMPMessageBase> YMPMessagePtr;

// Error classes (bits 8 to 11) and reasons (bits 0 to 7) of the "ymp" error
// numbers. The side that detects an error uses the client or server class.
enum YMPErrorClass : int
{
    YMP_IN_PROGRESS = 0x100,
    YMP_NO_ERROR = 0x200,
    YMP_CLIENT_ERROR = 0x300,
    YMP_SERVER_ERROR = 0x400
};

enum YMPErrorReason : int
{
    YMP_REQUEST_TIMEOUT = 0x01,
    YMP_MESSAGE_TOO_BIG = 0x02,
    YMP_INVALID_PROTOCOL = 0x03,
    YMP_INCOMPATIBLE_PROTOCOL_VERSION = 0x04,
    YMP_UNKNOWN_DEVICE = 0x05,
    YMP_DISCONNECTED_END_OF_CLASS = 0x06,
    YMP_DISCONNECTED_SERVICE_STOPPED = 0x07,
    YMP_INVALID_STUDENT_ID = 0x10,
    YMP_STUDENT_ID_IN_USE = 0x11,
    YMP_AUTHENTICATION_FAILED = 0x20,
    YMP_TEACHER_ALREADY_CONNECTED = 0x21,
    YMP_CLASS_NOT_STARTED = 0x22,
    YMP_MAX_CONNECTIONS_EXCEEDED = 0x23
};

// The text of an error number: the "ymp" category's message.
std::string YMPErrorText(int code);

class YMPErrorCode : public YMPMessageElement
{
public:
    YMPErrorCode() = default;
    YMPErrorCode(int16_t code, const std::string& message) : m_ErrorCode(code), m_ErrorMessage(message) {}
    // The number with the category's text for it, as a sender puts it in a
    // message.
    static YMPErrorCode FromCategory(int16_t code) { return YMPErrorCode(code, YMPErrorText(code)); }

    int16_t GetErrorCode() const { return m_ErrorCode; }
    void SetErrorCode(int16_t code) { m_ErrorCode = code; }
    std::string GetErrorMessage() const { return m_ErrorMessage; }
    void SetErrorMessage(const std::string& message) { m_ErrorMessage = message; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void Dump(std::ostream& out) override;

private:
    int16_t m_ErrorCode = YMP_NO_ERROR;
    std::string m_ErrorMessage;
};
