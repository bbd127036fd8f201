#include "YBSCrc32.h"

#include <array>

namespace
{
constexpr uint32_t kPolynomial = 0x04C11DB7u;

// The table is a constant of the program: nothing to build at start.
constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table = {};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ kPolynomial : crc << 1;
        table[i] = crc;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();
} // namespace

uint32_t YBSCrc32(const uint8_t* bytes, size_t count, uint32_t crc)
{
    for (size_t i = 0; i < count; ++i)
        crc = (crc << 8) ^ kTable[((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}
