// Helpers of the codec tests: byte vectors written as hexadecimal text,
// elements written to bytes and read back as the protocol engine does, and
// the protocol log captured.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "YMPBinaryEncoder.h"
#include "YMPMessageElement.h"
#include "YMPServiceFactory.h"

namespace codectest
{
typedef std::vector<uint8_t> Bytes;

// "00 04 31 2E" as bytes; blanks anywhere, two digits a byte.
inline Bytes Hex(const std::string& text)
{
    Bytes bytes;
    std::string digits;
    for (char c : text)
    {
        if (c == ' ' || c == '\n')
            continue;
        digits += c;
        if (digits.size() == 2)
        {
            bytes.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return bytes;
}

inline std::string HexOf(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (i > 0)
            text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes StreamBytes(const YMPByteStream& stream)
{
    return Bytes(stream.Data(), stream.Data() + stream.Size());
}

// The protocol a message type belongs to, as the engine sets it on sending.
inline uint8_t ProtocolOf(int16_t type)
{
    return type >= 512 ? YMP_PROTOCOL_TABLET : type >= 256 ? YMP_PROTOCOL_VOTE : YMP_PROTOCOL_MANAGEMENT;
}

// The element's bytes; empty and a test failure when the write fails.
inline Bytes Written(YMPMessageElement& element)
{
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    const bool written = element.Write(encoder);
    EXPECT_TRUE(written);
    return written ? StreamBytes(stream) : Bytes();
}

// Whether the element writes at all; what it wrote goes to `bytes`.
inline bool Writes(YMPMessageElement& element, Bytes* bytes = nullptr)
{
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    const bool written = element.Write(encoder);
    if (bytes != nullptr)
        *bytes = StreamBytes(stream);
    return written;
}

// A message's bytes as the engine sends it, with its protocol id.
inline Bytes Written(YMPMessageBase& message)
{
    message.SetProtocolID(ProtocolOf(message.GetMessageType()));
    return Written(static_cast<YMPMessageElement&>(message));
}

inline bool Writes(YMPMessageBase& message, Bytes* bytes = nullptr)
{
    message.SetProtocolID(ProtocolOf(message.GetMessageType()));
    return Writes(static_cast<YMPMessageElement&>(message), bytes);
}

// Reads an element from the whole of `bytes`; `left` gets the bytes not read.
inline bool ReadsFrom(YMPMessageElement& element, const Bytes& bytes, size_t* left = nullptr)
{
    YMPByteStream stream(bytes.data(), bytes.size());
    YMPBinaryEncoder encoder(&stream);
    const bool read = element.Read(encoder);
    if (left != nullptr)
        *left = stream.Remaining();
    return read;
}

// A whole message as the engine reads one: the header into a bare header
// object, then the body into `message` with the header's version and id.
inline bool ReadsMessage(YMPMessageBase& message, const Bytes& bytes, size_t* left = nullptr)
{
    YMPByteStream stream(bytes.data(), bytes.size());
    YMPBinaryEncoder encoder(&stream);
    YMPMessageBase header;
    if (!header.Read(encoder) || header.GetMessageType() != message.GetMessageType())
        return false;
    message.SetVersion(header.GetVersion());
    message.SetProtocolID(header.GetProtocolID());
    const bool read = message.Read(encoder);
    if (left != nullptr)
        *left = stream.Remaining();
    return read;
}

// A message of class T read from `bytes`; empty when the read fails.
template <class T> boost::shared_ptr<T> ReadMessage(const Bytes& bytes)
{
    boost::shared_ptr<T> message = boost::make_shared<T>();
    if (!ReadsMessage(*message, bytes))
        return boost::shared_ptr<T>();
    return message;
}

// The text form; for a message without its time stamp line, which differs
// from run to run.
inline std::string DumpOf(YMPMessageElement& element)
{
    std::ostringstream out;
    element.Dump(out);
    std::istringstream lines(out.str());
    std::string text, line;
    while (std::getline(lines, line))
    {
        if (line.rfind("  Timestamp = ", 0) == 0)
            continue;
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

// The body lines of a message's text form.
inline std::string BodyOf(YMPMessageBase& message)
{
    std::ostringstream out;
    message.DumpBody(out);
    return out.str();
}

// Captures every protocol log line while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        m_factory.SetLogFunction([this](const char* line) { m_lines.push_back(line); });
    }
    ~LogCapture() { m_factory.SetLogFunction(YMPLogFunction()); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return m_lines; }
    bool Has(const std::string& line) const
    {
        for (const std::string& l : m_lines)
        {
            if (l == line)
                return true;
        }
        return false;
    }
    bool AnyContains(const std::string& text) const
    {
        for (const std::string& l : m_lines)
        {
            if (l.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    YMPServiceFactory m_factory;
    std::vector<std::string> m_lines;
};

// The header of a message of version "1.0": protocol id, type, "1.0".
inline Bytes Header(uint8_t protocol, int16_t type, const char* version = "1.0")
{
    Bytes bytes{protocol, static_cast<uint8_t>(static_cast<uint16_t>(type) >> 8), static_cast<uint8_t>(type)};
    const std::string text(version);
    bytes.push_back(static_cast<uint8_t>((text.size() + 1) >> 8));
    bytes.push_back(static_cast<uint8_t>(text.size() + 1));
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}
} // namespace codectest
