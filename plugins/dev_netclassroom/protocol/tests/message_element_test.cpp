// The message header, its text form, the error code element and the "ymp"
// error category.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include <gtest/gtest.h>

#include "CodecTestSupport.h"
#include "YMPErrorCategory.h"
#include "YMPManagementMessages.h"
#include "YMPTabletMessages.h"
#include "YMPVoteMessages.h"

using namespace codectest;

// Pins the exact bytes and text of the message header, the error code element and the error
// category. The tests write an element to bytes, read bytes back into a fresh element, or dump it
// as text, and compare the result with literals. Multi-byte integers stand high byte first on the
// wire. Reads that must fail are also checked for what they leave behind in the element.
TEST(MessageBaseTest, TheHeaderLeadsEveryMessage)
{
    YMPAuthenticationMsg message("id", "name", "os", "app", false, "class", "1234");
    message.SetProtocolID(YMP_PROTOCOL_MANAGEMENT);
    const Bytes bytes = Written(message);
    // The nine bytes are protocol (1), type (2), version length (2) and "1.0" with its NUL (4).
    // The check has to be fatal because the next line forms begin() + 9.
    ASSERT_GE(bytes.size(), 9u);
    EXPECT_EQ("01 00 01 00 04 31 2E 30 00", HexOf(Bytes(bytes.begin(), bytes.begin() + 9)));
}

TEST(MessageBaseTest, ABareHeaderAcceptsProtocols1To3Only)
{
    struct HeaderCase
    {
        const char* bytes;
        bool read;
        int type;
    };
    // The type is two bytes, so 01 04 gives 1 * 256 + 4 = 260. A refused header reports type 0
    // even where its bytes spell 02 00, which is 512.
    const HeaderCase cases[] = {
        {"03 02 00 00 04 31 2E 30 00", true, 512},
        {"01 00 01 00 04 31 2E 30 00", true, 1},
        {"02 01 04 00 04 32 2E 30 00", true, 260},
        {"04 02 00 00 04 31 2E 30 00", false, 0},
        {"00 02 00 00 04 31 2E 30 00", false, 0},
        {"FF 02 00 00 04 31 2E 30 00", false, 0},
        {"03 02 00 00 00", false, 0}, // a version without its NUL length
        {"03 02", false, 0},
    };
    for (const HeaderCase& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        // A new header for each row, so a type read by an earlier row cannot hide a failed read.
        YMPMessageBase header;
        EXPECT_EQ(c.read, ReadsFrom(header, Hex(c.bytes)));
        EXPECT_EQ(c.type, header.GetMessageType());
    }

    YMPMessageBase header;
    ASSERT_TRUE(ReadsFrom(header, Hex("02 01 04 00 04 32 2E 30 00")));
    EXPECT_EQ(2, header.GetProtocolID());
    EXPECT_EQ("2.0", header.GetVersion());
}

TEST(MessageBaseTest, ATypedMessageReadsNoHeaderOfItsOwn)
{
    YMPVoteStartAssessment start;
    size_t left = 0;
    // These bytes would begin a header of protocol 2, type 257. The typed message must leave all
    // three unread, because the header is decoded separately before it.
    EXPECT_TRUE(ReadsFrom(start, Hex("02 01 01"), &left));
    EXPECT_EQ(3u, left);
}

TEST(MessageBaseTest, TheTextFormOfAMessageWithoutBodyLines)
{
    YMPVoteStopAssessment stop;
    stop.SetProtocolID(YMP_PROTOCOL_VOTE);
    std::ostringstream out;
    // The system clock, as the stamp reads it: time() takes a coarser clock
    // that can still be in the last second.
    const auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    // Taken on both sides of the dump, so the test also holds when the second changes while Dump
    // runs.
    const time_t before = now();
    stop.Dump(out);
    const time_t after = now();
    const std::string text = out.str();

    std::istringstream lines(text);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    ASSERT_EQ(8u, got.size()) << text;
    EXPECT_EQ("BEGIN_MSG", got[0]);
    EXPECT_EQ(" BEGIN_HDR", got[1]);
    EXPECT_EQ("  ProtocolID = 2", got[2]);
    EXPECT_EQ("  MessageType = 258", got[3]);
    EXPECT_EQ("  Version = 1.0", got[4]);
    EXPECT_EQ(" END_HDR", got[6]);
    EXPECT_EQ("END_MSG", got[7]);

    // The local wall clock counted as if it were UTC, in milliseconds.
    ASSERT_EQ(0u, got[5].rfind("  Timestamp = ", 0));
    // The prefix "  Timestamp = " is 14 characters long, so the digits start there.
    const long long stamp = std::atoll(got[5].c_str() + 14);
    std::tm local{};
    localtime_r(&before, &local);
    // timegm treats the local fields as UTC. In a zone two hours ahead, noon UTC is expected as
    // the stamp of 14:00 UTC.
    const long long low = static_cast<long long>(timegm(&local)) * 1000;
    localtime_r(&after, &local);
    // The clock value was cut to whole seconds, so the stamp may lie up to 999 ms past it.
    const long long high = static_cast<long long>(timegm(&local)) * 1000 + 999;
    EXPECT_GE(stamp, low);
    EXPECT_LE(stamp, high);
    // Dump must hand the stream back with its normal fill character, or the caller's later output
    // would be padded with zeros.
    EXPECT_EQ(' ', out.fill());
}

TEST(MessageBaseTest, BodyNumbersArePaddedWithZerosWhileTheMessageIsDumped)
{
    YMPVoteDefineAssessment define;
    define.SetTestOptions(0x12);
    define.AddQuestion(static_cast<char>(0xC1), 3);
    // The question byte 0xC1 appears as 0x41: the text leaves out its top bit.
    EXPECT_NE(std::string::npos,
              DumpOf(define).find(" END_HDR\n TestOptions = 0x0012\n NumberOfQuestions = 1\n Question = 0x41:3\nEND_MSG"))
        << DumpOf(define);
}

TEST(ErrorCodeTest, DefaultAndNamedCodes)
{
    YMPErrorCode none;
    // A default element holds 0x0200, which is 512, and an empty text, written as length 1 and a
    // lone NUL.
    EXPECT_EQ("02 00 00 01 00", HexOf(Written(none)));

    YMPErrorCode timeout = YMPErrorCode::FromCategory(0x401);
    EXPECT_EQ("Server - Request Timeout", timeout.GetErrorMessage());
    const Bytes bytes = Written(timeout);
    YMPErrorCode read;
    ASSERT_TRUE(ReadsFrom(read, bytes));
    EXPECT_EQ(0x401, read.GetErrorCode());
    EXPECT_EQ("Server - Request Timeout", read.GetErrorMessage());
    EXPECT_EQ(" BEGIN_ERROR_CODE\n  ErrorCode = 1025\n  ErrorMessage = Server - Request Timeout\n END_ERROR_CODE",
              DumpOf(read));

    // A code without its text fails and leaves the element as it was.
    YMPErrorCode partial(0x123, "kept");
    // Only the code 0x403 is there, with no text after it. Storing the code before the text has
    // been read would break the two checks below.
    EXPECT_FALSE(ReadsFrom(partial, Hex("04 03")));
    EXPECT_EQ(0x123, partial.GetErrorCode());
    EXPECT_EQ("kept", partial.GetErrorMessage());
}

TEST(ErrorCategoryTest, TextsOfTheYmpCategory)
{
    const boost::system::error_category& category = YMPGetErrorCategory();
    EXPECT_STREQ("ymp", category.name());
    // Boost compares such categories by address, so there must be one instance for codes to
    // compare equal.
    EXPECT_EQ(&category, &YMPGetErrorCategory());
    struct TextCase
    {
        int code;
        const char* text;
    };
    // The high byte selects the prefix, 3 for the client and 4 for the server, and the low byte
    // the detail: 0x301 and 0x401 share "Request Timeout". An unlisted low byte leaves the bare
    // prefix, as 0x308 shows, while 0 and 0x500 give "Unknown Message".
    const TextCase cases[] = {
        {0x100, "In Progress"},
        {512, "No Error"},
        {0x401, "Server - Request Timeout"},
        {0x301, "Client - Request Timeout"},
        {0x402, "Server - Message Too Big"},
        {0x403, "Server - Invalid Protocol"},
        {0x304, "Client - Incompatible Protocol Version"},
        {0x405, "Server - Unknown Device"},
        {0x406, "Server - Disconnected End Of Class"},
        {0x407, "Server - Disconnected Service Stopped"},
        {0x410, "Server - Invalid Student ID"},
        {0x411, "Server - Student ID In Use"},
        {0x420, "Server - Authentication Failed"},
        {0x421, "Server - Teacher Already Connected"},
        {0x422, "Server - Class Not Started"},
        {0x423, "Server - Max Connections Exceeded"},
        {0x308, "Client - "},
        {0x4FF, "Server - "},
        {0x500, "Unknown Message"},
        {0, "Unknown Message"},
    };
    for (const TextCase& c : cases)
    {
        EXPECT_EQ(c.text, category.message(c.code)) << c.code;
        EXPECT_EQ(c.text, YMPMakeErrorCode(c.code).message()) << c.code;
    }
    EXPECT_EQ(&category, &YMPMakeErrorCode(0x401).category());
}
