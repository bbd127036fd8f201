// Which protocol factories a connection is offered to.
#include <gtest/gtest.h>

#include "YBSDevices.h"

namespace
{
struct MatchCase
{
    uint32_t factory;
    uint32_t connection;
    bool match;
};

TEST(ProtocolMatchTest, FactoryAndConnectionWords)
{
    const MatchCase cases[] = {
        {YBS_PROTOCOL_CAPTURE_BAR, 0x20000, true},
        {YBS_PROTOCOL_CAPTURE_BAR, 0x20001, false},
        {YBS_PROTOCOL_CAPTURE_BAR, 0x20002, false},
        {YBS_PROTOCOL_WIRELESS_PEN, 0x20000, false},
        // An unopened USB connection matches every factory kind.
        {YBS_PROTOCOL_HUB, YBS_PROTOCOL_ANY, true},
        {YBS_PROTOCOL_CAPTURE_BAR, YBS_PROTOCOL_ANY, true},
        {YBS_PROTOCOL_WIRELESS_PEN, YBS_PROTOCOL_ANY, true},
        {YBS_PROTOCOL_VOTE, YBS_PROTOCOL_ANY, true},
        {YBS_PROTOCOL_TABLET, YBS_PROTOCOL_ANY, true},
        // A wildcard variant on either side.
        {0x2FFFF, 0x20001, true},
        {0x20001, 0x2FFFF, true},
        {0x3FFFF, 0x20001, false},
        // A wildcard class on the factory side.
        {0xFFFF0005, 0x40000, true},
        // Differing classes.
        {YBS_PROTOCOL_HUB, 0x20000, false},
        {YBS_PROTOCOL_VOTE, YBS_PROTOCOL_TABLET, false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(c.match, YBSProtocolTypesMatch(c.factory, c.connection))
            << std::hex << "factory 0x" << c.factory << " connection 0x" << c.connection;
}
} // namespace
