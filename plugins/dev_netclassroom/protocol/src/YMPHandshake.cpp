#include "YMPHandshake.h"

#include <ostream>

#include "YMPBinaryEncoder.h"
#include "YMPCodecSupport.h"

namespace
{
constexpr size_t PROTOCOL_ELEMENT_MIN_BYTES = 1 + 2 * YMP_MIN_STRING_BYTES;

bool WriteProtocols(YMPBinaryEncoder& encoder, const YMPProtocolList& protocols)
{
    return YMPWriteCount(encoder, protocols.size(), YMP_MAX_HANDSHAKE_PROTOCOLS, 1) &&
           YMPWriteElements(encoder, protocols);
}

bool ReadProtocols(YMPBinaryEncoder& encoder, YMPProtocolList& protocols)
{
    char count = 0;
    if (encoder.ReadInt8(count) == 0 || !encoder.CheckCount(count, PROTOCOL_ELEMENT_MIN_BYTES))
        return false;
    return YMPReadElements<YMPProtocolElement>(encoder, count, protocols);
}

void DumpProtocols(std::ostream& out, const YMPProtocolList& protocols)
{
    out << " NumberOfProtocols = " << protocols.size() << '\n';
    for (const YMPProtocolElementPtr& protocol : protocols)
    {
        if (protocol)
            protocol->Dump(out);
    }
}
} // namespace

const char* mobileprotocol::DeviceTypeText(uint8_t type)
{
    switch (type)
    {
    case DEVICE_IPAD: return "iPad Device";
    case DEVICE_IPHONE: return "iPhone Device";
    case DEVICE_ANDROID_PAD: return "Android Pad Device";
    case DEVICE_ANDROID_PHONE: return "Android Phone device";
    case DEVICE_WINDOWS_PAD: return "Windows Pad device";
    case DEVICE_WINDOWS_PHONE: return "Windows Phone device";
    case DEVICE_WEB_BROWSER: return "Web Browser";
    default: return "UNKNOWN device";
    }
}

bool YMPProtocolElement::Write(YMPBinaryEncoder& encoder)
{
    return encoder.WriteInt8(static_cast<char>(m_ProtocolID)) != 0 && encoder.WriteString(m_ProtocolName) != 0 &&
           encoder.WriteString(m_ProtocolVersion) != 0;
}

bool YMPProtocolElement::Read(YMPBinaryEncoder& encoder)
{
    char id = 0;
    if (encoder.ReadInt8(id) == 0)
        return false;
    m_ProtocolID = static_cast<uint8_t>(id);
    return encoder.ReadString(m_ProtocolName) != 0 && encoder.ReadString(m_ProtocolVersion) != 0;
}

void YMPProtocolElement::Dump(std::ostream& out)
{
    out << " BEGIN_PROTOCOL\n";
    out << "  ProtocolID = " << static_cast<int>(m_ProtocolID) << '\n';
    out << "  ProtocolName = " << m_ProtocolName << '\n';
    out << "  ProtocolVersion = " << m_ProtocolVersion << '\n';
    out << " END_PROTOCOL\n";
}

bool YMPClientHandshakeMessage::Write(YMPBinaryEncoder& encoder)
{
    return WriteProtocols(encoder, m_protocols) && encoder.WriteInt8(static_cast<char>(m_DeviceType)) != 0;
}

bool YMPClientHandshakeMessage::Read(YMPBinaryEncoder& encoder)
{
    YMPProtocolList protocols;
    char type = 0;
    if (!ReadProtocols(encoder, protocols) || encoder.ReadInt8(type) == 0)
        return false;
    m_protocols.swap(protocols);
    m_DeviceType = static_cast<uint8_t>(type);
    return true;
}

void YMPClientHandshakeMessage::Dump(std::ostream& out)
{
    out << "BEGIN_CLIENT_HANDSHAKE\n";
    DumpProtocols(out, m_protocols);
    out << " DeviceType = " << static_cast<int>(m_DeviceType) << '\n';
    out << "END_CLIENT_HANDSHAKE\n";
}

bool YMPServerHandshakeMessage::Write(YMPBinaryEncoder& encoder)
{
    return WriteProtocols(encoder, m_protocols) && m_result.Write(encoder);
}

bool YMPServerHandshakeMessage::Read(YMPBinaryEncoder& encoder)
{
    YMPProtocolList protocols;
    YMPErrorCode result;
    if (!ReadProtocols(encoder, protocols) || !result.Read(encoder))
        return false;
    m_protocols.swap(protocols);
    m_result = result;
    return true;
}

void YMPServerHandshakeMessage::Dump(std::ostream& out)
{
    out << "BEGIN_SERVER_HANDSHAKE\n";
    DumpProtocols(out, m_protocols);
    m_result.Dump(out);
    out << "END_SERVER_HANDSHAKE\n";
}
