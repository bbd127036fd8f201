// The two handshake messages and the protocol element they list.
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "CodecTestSupport.h"
#include "YMPHandshake.h"

using namespace codectest;

namespace
{
// Compares both handshake messages with fixed bytes, reads them back and checks their text dumps,
// then probes the limits of the protocol list they share. Both begin with a one-byte count and
// that many protocols; the client's message ends with a device type byte, the server's with an
// error code and its text. The same two protocols serve both directions, so the bytes of the two
// messages can be compared by eye. The count is signed, and that one fact decides both what an odd
// count reads as and how long a list can be written.
const char* const CLIENT_HANDSHAKE = "02 03 00 04 59 54 50 00 00 04 33 2E 30 00 01 00 04 59 4D 50 00 00 04 31 2E 30 00 01";

// Tablet comes before management although its id is higher, which shows that the list keeps its
// order and is not sorted by id.
YMPProtocolList TabletAndManagement()
{
    return {boost::make_shared<YMPProtocolElement>(3, "YTP", "3.0"),
            boost::make_shared<YMPProtocolElement>(1, "YMP", "1.0")};
}

void ExpectProtocol(const YMPProtocolElementPtr& protocol, int id, const char* name, const char* version)
{
    // Leaves only this helper when the pointer is null; the calling test goes on.
    ASSERT_TRUE(protocol);
    EXPECT_EQ(id, protocol->GetProtocolID());
    EXPECT_EQ(name, protocol->GetProtocolName());
    EXPECT_EQ(version, protocol->GetProtocolVersion());
}
} // namespace

TEST(HandshakeTest, TheClientHandshakeOfTabletAndManagement)
{
    YMPClientHandshakeMessage hello(TabletAndManagement(), mobileprotocol::DEVICE_IPAD);
    // The bytes are the count 02, then for each protocol its id, name and version, then device
    // type 01. "YTP" goes as 00 04 59 54 50 00: its length with the NUL, then the characters.
    EXPECT_EQ(CLIENT_HANDSHAKE, HexOf(Written(hello)));

    YMPClientHandshakeMessage read;
    // Starts at 1, so the 0 below has to come from the read itself.
    size_t left = 1;
    ASSERT_TRUE(ReadsFrom(read, Hex(CLIENT_HANDSHAKE), &left));
    EXPECT_EQ(0u, left);
    const YMPProtocolList protocols = read.GetProtocols();
    ASSERT_EQ(2u, protocols.size());
    ExpectProtocol(protocols[0], 3, "YTP", "3.0");
    ExpectProtocol(protocols[1], 1, "YMP", "1.0");
    EXPECT_EQ(1, read.GetDeviceType());
    // Each level of nesting is indented by one more space, and the last line has no line break.
    EXPECT_EQ("BEGIN_CLIENT_HANDSHAKE\n"
              " NumberOfProtocols = 2\n"
              " BEGIN_PROTOCOL\n  ProtocolID = 3\n  ProtocolName = YTP\n  ProtocolVersion = 3.0\n END_PROTOCOL\n"
              " BEGIN_PROTOCOL\n  ProtocolID = 1\n  ProtocolName = YMP\n  ProtocolVersion = 1.0\n END_PROTOCOL\n"
              " DeviceType = 1\n"
              "END_CLIENT_HANDSHAKE",
              DumpOf(read));
}

TEST(HandshakeTest, TheServerAnswerWithItsResult)
{
    YMPServerHandshakeMessage answer(TabletAndManagement(), YMPErrorCode::FromCategory(512));
    const Bytes bytes = Written(answer);
    // After the list come 02 00, which is 512, and the text "No Error" with length 9: eight
    // characters and the NUL.
    EXPECT_EQ(Hex("02 03 00 04 59 54 50 00 00 04 33 2E 30 00 01 00 04 59 4D 50 00 00 04 31 2E 30 00"
                  "02 00 00 09 4E 6F 20 45 72 72 6F 72 00"),
              bytes);

    YMPServerHandshakeMessage read;
    ASSERT_TRUE(ReadsFrom(read, bytes));
    ASSERT_EQ(2u, read.GetProtocols().size());
    ExpectProtocol(read.GetProtocols()[0], 3, "YTP", "3.0");
    EXPECT_EQ(512, read.GetErrorCode().GetErrorCode());
    EXPECT_EQ("No Error", read.GetErrorCode().GetErrorMessage());

    // The dump shows the code in decimal: 0x405 is 1029. An empty list is valid in an answer.
    YMPServerHandshakeMessage refused(YMPProtocolList(), YMPErrorCode::FromCategory(0x405));
    EXPECT_EQ("BEGIN_SERVER_HANDSHAKE\n NumberOfProtocols = 0\n BEGIN_ERROR_CODE\n  ErrorCode = 1029\n"
              "  ErrorMessage = Server - Unknown Device\n END_ERROR_CODE\nEND_SERVER_HANDSHAKE",
              DumpOf(refused));
    // A message built without arguments already holds 512, the code whose text is "No Error".
    YMPServerHandshakeMessage empty;
    EXPECT_EQ(512, empty.GetErrorCode().GetErrorCode());
}

// Separates counts that are odd but accepted from lists that end too early.
TEST(HandshakeTest, ReadingRulesOfTheProtocolList)
{
    struct ListCase
    {
        const char* name;
        const char* bytes;
        bool read;
        size_t protocols;
    };
    // 0x80 and 0xFF are negative as signed bytes, so no protocol is read and the next byte is the
    // device type. A count of 3 with only one protocol behind it fails. The empty name has length
    // 0, which is a failed text read; an empty text that can be read would be 00 01 00.
    const ListCase cases[] = {
        {"count 0x80 reads as an empty list", "80 05", true, 0},
        {"count 0xFF reads as an empty list", "FF 07", true, 0},
        {"an empty list", "00 03", true, 0},
        {"more protocols than bytes", "03 03 00 04 59 54 50 00 00 04 33 2E 30 00 01", false, 0},
        {"a protocol cut short", "01 03 00 04 59 54 50 00 00 04 33", false, 0},
        {"no device type", "01 03 00 04 59 54 50 00 00 04 33 2E 30 00", false, 0},
        {"an empty name", "01 03 00 00 00 04 33 2E 30 00 01", false, 0},
    };
    for (const ListCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        YMPClientHandshakeMessage read;
        EXPECT_EQ(c.read, ReadsFrom(read, Hex(c.bytes)));
        // A failed read leaves no half-filled list behind: the case without a device type holds
        // one complete protocol and still reports none.
        EXPECT_EQ(c.protocols, read.GetProtocols().size());
    }
}

TEST(HandshakeTest, AListTheSignedCountCannotCarryIsNotWritten)
{
    // All 128 entries point to the same element, which is enough because only the number matters
    // here.
    YMPProtocolList many(128, boost::make_shared<YMPProtocolElement>(1, "YMP", "1.0"));
    YMPClientHandshakeMessage tooMany(many, 1);
    EXPECT_FALSE(Writes(tooMany));
    // 127 is the largest signed byte, so with one entry fewer the list can be written and reads
    // back in full.
    many.pop_back();
    YMPClientHandshakeMessage most(many, 1);
    Bytes bytes;
    ASSERT_TRUE(Writes(most, &bytes));
    YMPClientHandshakeMessage read;
    ASSERT_TRUE(ReadsFrom(read, bytes));
    EXPECT_EQ(127u, read.GetProtocols().size());
}

TEST(HandshakeTest, DeviceTypeTexts)
{
    const char* const texts[] = {"UNKNOWN device",       "iPad Device",        "iPhone Device",
                                 "Android Pad Device",   "Android Phone device", "Windows Pad device",
                                 "Windows Phone device", "Web Browser",        "UNKNOWN device"};
    // Runs one past the last known type: 0 and 8 both give the unknown text, as does 255 below.
    for (int type = 0; type <= 8; ++type)
        EXPECT_STREQ(texts[type], mobileprotocol::DeviceTypeText(static_cast<uint8_t>(type))) << type;
    EXPECT_STREQ("UNKNOWN device", mobileprotocol::DeviceTypeText(255));
}
