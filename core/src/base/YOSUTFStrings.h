// Temporary UTF-8 and UTF-16 copies of wide text, and the string object made
// from UTF-8, through the system service's conversions. Used by one thread at
// a time, as local variables. Without a system service the copies are empty.
#pragma once

#include <cstdint>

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
