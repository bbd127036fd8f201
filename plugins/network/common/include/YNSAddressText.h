// IPv4 addresses (host byte order) as the network plug-ins write them.
#pragma once

#include <cstdint>
#include <cwchar>
#include <string>

// "a.b.c.d", most significant byte first.
inline std::wstring YNSFormatIPv4(uint32_t address)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu, (address >> 8) & 0xFFu,
                  address & 0xFFu);
    return text;
}
