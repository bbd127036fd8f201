// The kit's MD5 against the values RFC 1321 lists, whole and in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "YDKMD5.h"

namespace
{
// Feeds messages to the kit's MD5 in pieces of chosen size and compares the digest, written as
// lowercase hex, with known values or with the digest of the whole message. A digest takes one
// Init, then the updates, then Final.
std::string Hex(const uint8_t digest[16])
{
    std::string text;
    // Two hex digits and the terminating null.
    char pair[3];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(pair, sizeof(pair), "%02x", digest[i]);
        text += pair;
    }
    return text;
}

// The digest of the message fed in pieces of at most `piece` bytes.
std::string Digest(const std::string& message, size_t piece)
{
    YDKMD5 md5;
    md5.Init();
    // An empty message skips the loop, so Final follows Init directly.
    for (size_t at = 0; at < message.size(); at += piece)
        md5.Update(message.data() + at, static_cast<int64_t>(std::min(piece, message.size() - at)));
    uint8_t digest[16];
    md5.Final(digest);
    return Hex(digest);
}

TEST(MD5, TheTestSuiteOfTheStandard)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Digest(c.first, c.first.size() + 1), c.second) << c.first;
}

TEST(MD5, PiecesAroundTheBlockSizeGiveTheSameDigest)
{
    // Lengths on both sides of the padding boundaries.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u})
    {
        // A block has 64 bytes, and padding needs one byte plus eight for the length: 55 + 1 + 8 =
        // 64 still fits, while 56 needs another block. 119 and 120 are the same pair one block
        // later.
        std::string message(length, '\0');
        for (size_t i = 0; i < length; ++i)
            message[i] = static_cast<char>(i * 31 + 7);
        const std::string whole = Digest(message, length + 1);
        for (size_t piece : {1u, 63u, 64u, 65u})
            EXPECT_EQ(Digest(message, piece), whole) << length << " in pieces of " << piece;
    }
    // 15384 full pieces of 65 bytes and a last one of 40.
    EXPECT_EQ(Digest(std::string(1000000, 'a'), 65), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5, EmptyAndNegativeLengthsAddNothing)
{
    YDKMD5 md5;
    md5.Init();
    md5.Update("abc", 0);
    md5.Update("abc", -5);
    // A null pointer is ignored even with a positive length, so the digest is that of "abc" alone.
    md5.Update(nullptr, 3);
    md5.Update("abc", 3);
    uint8_t digest[16];
    md5.Final(digest);
    EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}
} // namespace
