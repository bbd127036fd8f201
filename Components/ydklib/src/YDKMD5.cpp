/*
 * Computes an MD5 digest over data fed in pieces of any size. Init must come first, then the
 * Update calls, then Final. Update keeps an incomplete 64-byte block in buffer and hands each full
 * block to Transform, which folds it into state. count holds the message length in bits, low word
 * first, and so also tells how full the buffer is.
 */
#include "YDKMD5.h"

#include <cstring>

namespace
{
// n must lie between 1 and 31, since a shift by 32 would be undefined; the shifts in the table
// below run from 4 to 23.
inline uint32_t MD5RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Per-step shift amounts, four per round.
const int kMD5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The sine table of the standard: floor(abs(sin(i + 1)) * 2^32).
const uint32_t kMD5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Works byte by byte, so the result does not depend on the host's byte order: 0x67452301 becomes
// 01 23 45 67.
void MD5StoreLittleEndian(uint32_t value, uint8_t* out)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}
} // namespace

void YDKMD5::Init()
{
    count[0] = 0;
    count[1] = 0;
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
    std::memset(buffer, 0, sizeof(buffer));
}

void YDKMD5::Transform(uint32_t blockState[4], const uint8_t block[64])
{
    uint32_t words[16];
    for (int i = 0; i < 16; ++i)
    {
        words[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
                   (static_cast<uint32_t>(block[i * 4 + 2]) << 16) | (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
    }
    uint32_t a = blockState[0];
    uint32_t b = blockState[1];
    uint32_t c = blockState[2];
    uint32_t d = blockState[3];
    for (int step = 0; step < 64; ++step)
    {
        const int round = step / 16;
        uint32_t f = 0;
        int word = 0;
        switch (round)
        {
        case 0:
            f = (b & c) | (~b & d);
            word = step;
            break;
        case 1:
            f = (d & b) | (~d & c);
            // Rounds after the first visit the sixteen words in another order: step 16 takes word
            // 81 % 16 = 1, step 17 takes word 86 % 16 = 6.
            word = (5 * step + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            word = (3 * step + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            word = (7 * step) % 16;
            break;
        }
        const uint32_t rotated = MD5RotateLeft(a + f + kMD5Sines[step] + words[word], kMD5Shifts[round][step % 4]);
        // The four working values change places each step; b is updated last because c needs its
        // old value.
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    blockState[0] += a;
    blockState[1] += b;
    blockState[2] += c;
    blockState[3] += d;
}

void YDKMD5::Update(const void* bytes, int64_t length)
{
    if (bytes == nullptr || length <= 0)
        return;
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    // Bits to bytes, modulo 64: after 70 bytes count[0] is 560, which gives 70 and then 6 bytes
    // waiting in the buffer.
    size_t filled = (count[0] >> 3) & 0x3F;
    const uint64_t bits = (static_cast<uint64_t>(count[1]) << 32 | count[0]) + (static_cast<uint64_t>(length) << 3);
    count[0] = static_cast<uint32_t>(bits);
    count[1] = static_cast<uint32_t>(bits >> 32);

    size_t remaining = static_cast<size_t>(length);
    if (filled > 0)
    {
        const size_t take = remaining < 64 - filled ? remaining : 64 - filled;
        std::memcpy(buffer + filled, input, take);
        filled += take;
        input += take;
        remaining -= take;
        // Still short of a block: the bytes wait in the buffer for the next call.
        if (filled < 64)
            return;
        Transform(state, buffer);
    }
    for (; remaining >= 64; remaining -= 64, input += 64)
        Transform(state, input);
    std::memcpy(buffer, input, remaining);
}

void YDKMD5::Final(uint8_t digest[16])
{
    uint8_t length[8];
    // The length is saved before the padding, because the Update calls below add to count as well.
    MD5StoreLittleEndian(count[0], length);
    MD5StoreLittleEndian(count[1], length + 4);
    // A single 1 bit, zeros up to 56 bytes into the block, then the length.
    static const uint8_t kPadding[64] = {0x80};
    const size_t filled = (count[0] >> 3) & 0x3F;
    // Padding takes 1 to 64 bytes: 55 waiting bytes need 1, while 56 need 64, as the 8 length
    // bytes no longer fit into this block.
    const size_t padding = filled < 56 ? 56 - filled : 120 - filled;
    Update(kPadding, static_cast<int64_t>(padding));
    Update(length, 8);
    for (int i = 0; i < 4; ++i)
        MD5StoreLittleEndian(state[i], digest + i * 4);
}
