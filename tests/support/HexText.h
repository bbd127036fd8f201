// Bytes as the test programs print payloads: lowercase hexadecimal, two
// digits a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace yoreltest
{
inline std::string HexText(const void* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    for (size_t i = 0; i < size; ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}
} // namespace yoreltest
