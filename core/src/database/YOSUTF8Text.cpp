/*
 * Converts text in two calls to the system service: one with a null destination for the length,
 * one to write. Results count only when both lengths agree, and the service pointer is fetched
 * anew at each step.
 */
#include "YOSUTF8Text.h"

#include "YOSObject.h"
#include "YOSSystemImpl.h"

size_t YOSMeasureUTF8(const wchar_t* text)
{
    YOSSystemImpl* system = g_pYOSSystem.Get();
    if (system == nullptr || text == nullptr || text[0] == 0)
        return 0;
    return system->WideToUTF8(nullptr, text);
}

bool YOSConvertUTF8(const wchar_t* text, char* destination, size_t length)
{
    YOSSystemImpl* system = g_pYOSSystem.Get();
    if (system == nullptr)
        return false;
    // The destination needs room for length + 1, since the terminator is written too but not
    // counted.
    return system->WideToUTF8(destination, text) == length;
}

std::string YOSToUTF8(const wchar_t* text)
{
    std::string result;
    YOSAppendUTF8(text, result);
    return result;
}

std::wstring YOSFromUTF8(const char* utf8)
{
    YOSSystemImpl* system = g_pYOSSystem.Get();
    if (utf8 == nullptr || utf8[0] == 0 || system == nullptr)
        return std::wstring();
    const uint32_t length = system->UTF8ToWide(nullptr, utf8);
    // The three bytes 68 C3 A9 measure 2: three wide characters are allocated, then cut to 2.
    if (length == 0)
        return std::wstring();
    // One more for the terminator the conversion writes.
    std::wstring wide(length + 1, L'\0');
    if (system->UTF8ToWide(&wide[0], utf8) != length)
        return std::wstring();
    wide.resize(length);
    return wide;
}

YOSBOOL YOSStringFromUTF8(const char* utf8, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOSObjectFactory* factory = g_pYOSObjectFactory.Get();
    if (utf8 == nullptr || factory == nullptr)
        return 0;
    // The temporary wide string lives until this call returns.
    if (!factory->CreateString(YOSFromUTF8(utf8).c_str(), out))
        *out = nullptr;
    return *out != nullptr;
}
