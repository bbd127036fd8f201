// The firmware CRC against the check value of its form, and a CRC run on
// in pieces.
#include <gtest/gtest.h>

#include "YBSCrc32.h"

namespace
{
TEST(FirmwareCrc, MatchesTheCheckValueAndRunsOnInPieces)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>("123456789");
    EXPECT_EQ(YBSCrc32(bytes, 9), 0x0376E6E7u);
    EXPECT_EQ(YBSCrc32(bytes + 4, 5, YBSCrc32(bytes, 4)), 0x0376E6E7u);
    // No final inversion: nothing gives the initial value.
    EXPECT_EQ(YBSCrc32(bytes, 0), 0xFFFFFFFFu);
}
} // namespace
