// The handshake messages: the first message each side puts on a connection.
// The client names the protocols it speaks and its device type; the server
// answers with the protocols it accepted and a result code. Neither carries
// the message header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YMPMessageElement.h"

namespace mobileprotocol
{
// The kind of client, one byte of the client handshake; 0 until a valid type
// is known.
enum DEVICE_TYPE : uint8_t
{
    DEVICE_NONE = 0,
    DEVICE_IPAD = 1,
    DEVICE_IPHONE = 2,
    DEVICE_ANDROID_PAD = 3,
    DEVICE_ANDROID_PHONE = 4,
    DEVICE_WINDOWS_PAD = 5,
    DEVICE_WINDOWS_PHONE = 6,
    DEVICE_WEB_BROWSER = 7
};

// The server's log text for a received device type; "UNKNOWN device" for 0
// and above 7.
const char* DeviceTypeText(uint8_t type);
} // namespace mobileprotocol

// One protocol and its version: 1 "YMP" management, 2 "YVP" vote, 3 "YTP"
// tablet. The integer part of the version is the major version.
class YMPProtocolElement : public YMPMessageElement
{
public:
    YMPProtocolElement() = default;
    YMPProtocolElement(uint8_t id, const std::string& name, const std::string& version)
        : m_ProtocolID(id), m_ProtocolName(name), m_ProtocolVersion(version)
    {
    }

    uint8_t GetProtocolID() const { return m_ProtocolID; }
    std::string GetProtocolName() const { return m_ProtocolName; }
    std::string GetProtocolVersion() const { return m_ProtocolVersion; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void Dump(std::ostream& out) override;

private:
    uint8_t m_ProtocolID = 0;
    std::string m_ProtocolName;
    std::string m_ProtocolVersion;
};

typedef boost::shared_ptr<YMPProtocolElement> YMPProtocolElementPtr;
typedef std::vector<YMPProtocolElementPtr> YMPProtocolList;

// A handshake lists at most this many protocols: the count is read as a
// signed byte, and 0x80 to 0xFF read as an empty list.
constexpr size_t YMP_MAX_HANDSHAKE_PROTOCOLS = 127;

class YMPClientHandshakeMessage : public YMPMessageElement
{
public:
    YMPClientHandshakeMessage() = default;
    YMPClientHandshakeMessage(const YMPProtocolList& protocols, uint8_t deviceType)
        : m_protocols(protocols), m_DeviceType(deviceType)
    {
    }

    YMPProtocolList GetProtocols() const { return m_protocols; }
    uint8_t GetDeviceType() const { return m_DeviceType; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void Dump(std::ostream& out) override;

private:
    YMPProtocolList m_protocols;
    uint8_t m_DeviceType = mobileprotocol::DEVICE_NONE;
};

class YMPServerHandshakeMessage : public YMPMessageElement
{
public:
    YMPServerHandshakeMessage() = default;
    YMPServerHandshakeMessage(const YMPProtocolList& protocols, const YMPErrorCode& result)
        : m_protocols(protocols), m_result(result)
    {
    }

    YMPProtocolList GetProtocols() const { return m_protocols; }
    YMPErrorCode GetErrorCode() const { return m_result; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void Dump(std::ostream& out) override;

private:
    YMPProtocolList m_protocols;
    YMPErrorCode m_result;
};
