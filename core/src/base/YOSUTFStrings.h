// Temporary UTF-8 and UTF-16 copies of wide text, and the string object made
// from UTF-8, through the system service's conversions. Used by one thread at
// a time, as local variables. Without a system service the copies are empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "YOSTypes.h"

class YOSString;

// A NUL-terminated UTF-8 copy; the buffer is never null (one NUL byte for a
// null or empty text, or one that does not convert).
class YOSUTF8String
{
public:
    explicit YOSUTF8String(const wchar_t* text);
    ~YOSUTF8String();
    YOSUTF8String(const YOSUTF8String&) = delete;
    YOSUTF8String& operator=(const YOSUTF8String&) = delete;

    const char* GetBuffer() const { return m_pBuffer; }
    const char* GetData() const { return m_pBuffer; }

private:
    char* m_pBuffer;
};

// A zero-terminated UTF-16 copy in the host's byte order; never null.
class YOSUTF16String
{
public:
    explicit YOSUTF16String(const wchar_t* text);
    ~YOSUTF16String();
    YOSUTF16String(const YOSUTF16String&) = delete;
    YOSUTF16String& operator=(const YOSUTF16String&) = delete;

    const uint16_t* GetBuffer() const { return m_pBuffer; }

private:
    uint16_t* m_pBuffer;
};

// A new string from NUL-terminated UTF-8 (text that is not UTF-8 gives the
// empty string). Stores null first; answers whether `out` holds a string.
// A null text makes no string.
YOSBOOL YOSCreateStringFromUTF8(const char* utf8, YOSString** out);

// Wide text to and from UTF-8 as standard strings, for code that hands text
// to libraries (SQLite, Botan). Null, empty or unconvertible text gives the
// empty string.
std::string YOSToUTF8(const wchar_t* text);
std::wstring YOSFromUTF8(const char* utf8);

// Measures through the system service, then converts in place.
size_t YOSMeasureUTF8(const wchar_t* text);
bool YOSConvertUTF8(const wchar_t* text, char* destination, size_t length);

// Appends the UTF-8 form of `text` to `buffer` (any container of char with
// resize and data), without a terminator; answers the number of bytes added.
template <class Buffer> size_t YOSAppendUTF8(const wchar_t* text, Buffer& buffer)
{
    const size_t length = YOSMeasureUTF8(text);
    if (length == 0)
        return 0;
    const size_t start = buffer.size();
    // One more for the terminator the conversion writes; cut off again below.
    buffer.resize(start + length + 1);
    if (!YOSConvertUTF8(text, buffer.data() + start, length))
    {
        buffer.resize(start);
        return 0;
    }
    buffer.resize(start + length);
    return length;
}
