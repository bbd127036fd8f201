/*
 * Turns wide text into temporary UTF-8 or UTF-16 buffers, and UTF-8 into string objects, through
 * the system service. Each conversion runs twice, first with a null destination to learn the
 * length and then into a buffer one unit longer. When the second pass reports another length than
 * the first, the result is cut to empty text.
 */
#include "YOSUTFStrings.h"

#include <vector>

#include "YOSObject.h"
#include "YOSSystemImpl.h"

namespace yosutfstrings
{
// Measures, then converts into length + 1 units (the conversion writes the
// terminator); a single zero unit when nothing resulted.
template <class Unit, class Convert> Unit* Copy(const wchar_t* text, Convert convert)
{
    YOSSystemImpl* system = g_pYOSSystem.Get();
    uint32_t length = 0;
    if (system != nullptr && text != nullptr && text[0] != 0)
        length = convert(system, nullptr, text);
    Unit* buffer = new Unit[length + 1];
    buffer[0] = 0;
    // A text measured at 5 units has a buffer of 6; if the second pass reports 4, the first unit
    // is zeroed and the copy reads as empty.
    if (length != 0 && convert(system, buffer, text) != length)
        buffer[0] = 0;
    return buffer;
}
} // namespace yosutfstrings

YOSUTF8String::YOSUTF8String(const wchar_t* text)
    : m_pBuffer(yosutfstrings::Copy<char>(text, [](YOSSystemImpl* system, char* destination, const wchar_t* wide) {
          return system->WideToUTF8(destination, wide);
      }))
{
}

YOSUTF8String::~YOSUTF8String()
{
    delete[] m_pBuffer;
}

YOSUTF16String::YOSUTF16String(const wchar_t* text)
    : m_pBuffer(yosutfstrings::Copy<uint16_t>(
          text, [](YOSSystemImpl* system, uint16_t* destination, const wchar_t* wide) {
              return system->WideToUTF16(destination, wide, -1);
          }))
{
}

YOSUTF16String::~YOSUTF16String()
{
    delete[] m_pBuffer;
}

YOSBOOL YOSCreateStringFromUTF8(const char* utf8, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOSSystemImpl* system = g_pYOSSystem.Get();
    YOSObjectFactory* factory = g_pYOSObjectFactory.Get();
    if (utf8 == nullptr || system == nullptr || factory == nullptr)
        return 0;
    const uint32_t length = system->UTF8ToWide(nullptr, utf8);
    // One unit more than measured, so that a length of 0 still leaves a terminated empty text for
    // the factory.
    std::vector<wchar_t> wide(length + 1, L'\0');
    if (length != 0 && system->UTF8ToWide(wide.data(), utf8) != length)
        wide[0] = L'\0';
    if (!factory->CreateString(wide.data(), out))
        *out = nullptr;
    return *out != nullptr ? 1 : 0;
}
