// Wide text to and from UTF-8 through the system service, for the code that
// hands text to SQLite and Botan. Without a system service every conversion
// yields the empty text.
#pragma once

#include <string>

#include "YOSCoreGlobals.h"

class YOSString;

// Appends the UTF-8 form of `text` to `buffer` (any container of char with
// resize and data), without a terminator; answers the number of bytes added.
// A null or empty text, or one that does not convert, adds nothing.
template <class Buffer> size_t YOSAppendUTF8(const wchar_t* text, Buffer& buffer);

// The UTF-8 form of `text`; empty for a null text.
std::string YOSToUTF8(const wchar_t* text);

// The wide form of NUL-terminated UTF-8 bytes; empty for a null text or one
// that is not UTF-8.
std::wstring YOSFromUTF8(const char* utf8);

// A new string holding the wide form of NUL-terminated UTF-8 bytes; text that
// is not UTF-8 gives the empty string. False with out null when no string
// could be made (a null text included).
YOSBOOL YOSStringFromUTF8(const char* utf8, YOSString** out);

// Measures through the system service, then converts in place.
size_t YOSMeasureUTF8(const wchar_t* text);
bool YOSConvertUTF8(const wchar_t* text, char* destination, size_t length);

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
