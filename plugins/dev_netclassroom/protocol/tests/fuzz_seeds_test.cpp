// The fuzz targets' seeds are whole messages: each decodes on the side it is
// meant for, and writes back to exactly its own bytes.
#include <dirent.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ProtocolFuzzSupport.h"
#include "YorelTestSupport.h"

namespace
{
// Loads every seed file of a corpus directory and runs it through the same decoding helpers the
// fuzz targets use. For the two message corpora, a seed has to decode on its own side, be refused
// by the other side unless its type travels both ways, and write back to the bytes it came from.
// Handshake seeds have no message header to tell them apart, so the start of the file name decides
// which of the two elements reads them.
std::string DataDir()
{
    return yoreltest::SourceDir() + "/plugins/dev_netclassroom/protocol/tests/data/";
}

// Name and bytes of every seed of a corpus.
std::vector<std::pair<std::string, std::string>> Seeds(const std::string& corpus)
{
    // The order is whatever readdir gives, so failures are told apart by the name kept with each
    // seed.
    std::vector<std::pair<std::string, std::string>> seeds;
    DIR* dir = ::opendir((DataDir() + corpus).c_str());
    // A missing directory gives an empty list and no error here; the callers' checks on the number
    // of seeds turn that into a failure.
    if (dir == nullptr)
        return seeds;
    while (const dirent* entry = ::readdir(dir))
    {
        // Leaves out "." and ".." along with hidden files.
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream in(DataDir() + corpus + "/" + entry->d_name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        seeds.emplace_back(entry->d_name, bytes.str());
    }
    ::closedir(dir);
    return seeds;
}

// Takes both sides, so that a seed filed under the wrong corpus is noticed and not merely decoded.
void ExpectMessagesOfSide(const std::string& corpus, codecfuzz::Side side, codecfuzz::Side other)
{
    const auto seeds = Seeds(corpus);
    // Without this an empty or missing corpus would pass, as the loop would have nothing to check.
    EXPECT_GE(seeds.size(), 10u);
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE(seed.first);
        const uint8_t* data = reinterpret_cast<const uint8_t*>(seed.second.data());
        YMPMessagePtr message = codecfuzz::Decode(side, data, seed.second.size());
        // Ends this helper at the first seed that doesn't decode, since the message is used below.
        ASSERT_TRUE(message);
        // Mouse, command and property messages go both ways.
        const int16_t type = message->GetMessageType();
        if (type != YMP_MSG_TABLET_MOUSE && type != YMP_MSG_TABLET_COMMAND && type != YMP_MSG_TABLET_PROPERTY)
        {
            EXPECT_FALSE(codecfuzz::Decode(other, data, seed.second.size()));
        }
        // File transfer messages have to decode, but their written form is not compared.
        if (type != YMP_MSG_FILE_TRANSFER)
        {
            EXPECT_EQ(seed.second, codecfuzz::WrittenOrFail(*message));
        }
    }
}
} // namespace

TEST(FuzzSeedsTest, ServerSeedsAreWhatDevicesSend)
{
    ExpectMessagesOfSide("netclassroom_server_fuzzer", codecfuzz::Side::Server, codecfuzz::Side::Client);
}

TEST(FuzzSeedsTest, ClientSeedsAreWhatTheSuiteSends)
{
    ExpectMessagesOfSide("netclassroom_client_fuzzer", codecfuzz::Side::Client, codecfuzz::Side::Server);
}

TEST(FuzzSeedsTest, HandshakeSeedsReadAsOneOfTheTwo)
{
    const auto seeds = Seeds("netclassroom_handshake_fuzzer");
    // An exact number, so adding or removing a handshake seed means changing this line too.
    EXPECT_EQ(4u, seeds.size());
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE(seed.first);
        YMPByteStream stream(seed.second.data(), seed.second.size());
        YMPBinaryEncoder encoder(&stream);
        const bool client = seed.first.rfind("client", 0) == 0;
        YMPClientHandshakeMessage hello;
        YMPServerHandshakeMessage answer;
        // The cast gives both branches of the conditional the common base type, so one set of
        // checks serves either element.
        YMPMessageElement& element = client ? static_cast<YMPMessageElement&>(hello) : answer;
        ASSERT_TRUE(element.Read(encoder));
        // Bytes left over would mean the seed is more than one whole handshake.
        EXPECT_EQ(0u, stream.Remaining());
        EXPECT_EQ(seed.second, codecfuzz::WrittenOrFail(element));
    }
}
