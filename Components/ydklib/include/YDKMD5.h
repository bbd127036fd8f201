// MD5 message digest (RFC 1321) over bytes in memory, for cheap content
// fingerprints (cache names, recognising an item again). Not for security:
// MD5 collisions are easy to make.
#pragma once

#include <cstdint>

struct YDKMD5
{
    // Message length in bits so far, low word first.
    uint32_t count[2];
    uint32_t state[4];
    // The unfinished block.
    uint8_t buffer[64];

    void Init();
    // A length of 0 or less adds nothing.
    void Update(const void* bytes, int64_t length);
    // Pads, appends the length and writes the 16-byte digest. The context
    // must be initialised again before it is used for another message.
    void Final(uint8_t digest[16]);
    // The block function: one 64-byte block into the four state words.
    static void Transform(uint32_t blockState[4], const uint8_t block[64]);
};
