// The CRC-32 the device firmware checks its images and blocks with: the
// MPEG-2 form (polynomial 0x04C11DB7, most significant bit first, initial
// value 0xFFFFFFFF, no reflection and no final inversion). zlib's crc32 is
// the reflected form and gives other values.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC of `count` bytes; continue a running CRC by passing it as `crc`.
uint32_t YBSCrc32(const uint8_t* bytes, size_t count, uint32_t crc = 0xFFFFFFFFu);
