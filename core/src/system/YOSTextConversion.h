// Text conversions between the core's wide (UTF-32) text and UTF-8 or UTF-16.
// The system service answers its conversion operations with these; core code
// that runs without a system service (tests, early start-up) may call them
// directly. Stateless: any thread.
//
// Each answers the length without the terminator; with a destination it also
// writes the text and a terminator. A null destination asks for the length
// only, so callers measure first and allocate length + 1. A null text counts
// as the empty text.
#pragma once

#include <cstdint>

// Host byte order of this platform: little-endian.
constexpr int32_t YOS_HOST_BYTE_ORDER = 1;

// U+D800..U+DFFF become U+FFFD, so the result always reads back. A value
// above U+10FFFF fails the whole conversion: 0, destination empty.
uint32_t YOSTextWideToUTF8(char* destination, const wchar_t* text);
// Strict: any ill-formed sequence fails the whole conversion (0, destination
// empty), so callers detect text that is not UTF-8 by the empty result.
uint32_t YOSTextUTF8ToWide(wchar_t* destination, const char* text);
// Above U+FFFF as surrogate pairs; surrogates and values above U+10FFFF as
// U+FFFD. Byte order 0 stores the units big-endian, 1 and -1 host order.
uint32_t YOSTextWideToUTF16(uint16_t* destination, const wchar_t* text, int32_t byteOrder);
// Pairs join; an unpaired surrogate stays as it is.
uint32_t YOSTextUTF16ToWide(wchar_t* destination, const uint16_t* text, int32_t byteOrder);
// Copies the characters; byte order 0 reverses the four bytes of each one.
uint32_t YOSTextCopyWide(wchar_t* destination, const wchar_t* text, int32_t byteOrder);
