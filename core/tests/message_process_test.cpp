// Message objects between real processes sharing this test's HOME: a bus
// host, an owner in a client process and two clients, all app_peer programs.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "HexText.h"
#include "ProcessPeer.h"
#include "YOSMessage.h"
#include "YorelTestSupport.h"

namespace
{
class Peer : public yoreltest::ProcessPeer
{
public:
    Peer() : ProcessPeer(APP_PEER, {"client"}) { EXPECT_FALSE(WaitLine("ready").empty()); }
    explicit Peer(const char* kind) : ProcessPeer(APP_PEER, {kind}) { EXPECT_FALSE(WaitLine("ready").empty()); }
};

struct FrameLine
{
    int source = 0;
    int destination = 0;
    int flags = 0;
    std::string hex;
};

bool ParseFrame(const std::string& line, FrameLine* frame)
{
    std::istringstream words(line);
    std::string word;
    words >> word >> frame->source >> frame->destination >> frame->flags;
    if (word != "message" || words.fail())
        return false;
    // A frame without payload ends its line after the flags.
    words >> frame->hex;
    return true;
}

// An item as it travels: kind, length, the text and three zero bytes.
std::string ItemHex(int kind, const std::string& text)
{
    std::string bytes(8, '\0');
    bytes[0] = static_cast<char>(kind);
    bytes[4] = static_cast<char>(text.size());
    const std::string all = bytes + text + std::string(3, '\0');
    return yoreltest::HexText(all.data(), all.size());
}
} // namespace

TEST(MessageObjectProcesses, ClientsFollowTheOwnerAcrossProcessesAndItsReturn)
{
    Peer host("host");
    auto owner = std::make_unique<Peer>();
    const int id = owner->Ask("object owner Shared a b", "created");
    ASSERT_GE(id, 0);

    // A new client: it asks with its anonymous id, the owner publishes every
    // kind to the object id, then tells that client alone it is done.
    Peer one;
    size_t from = one.LineCount();
    one.Command("watch");
    ASSERT_FALSE(one.WaitLine("watching", from).empty());
    from = one.LineCount();
    EXPECT_EQ(one.Ask("object client Shared", "created"), id);
    // The frames are printed by a thread of their own: wait for the notice.
    std::vector<FrameLine> sequence;
    int anonymous = -1;
    auto complete = [&] {
        sequence.clear();
        anonymous = -1;
        for (const std::string& line : one.Lines(from))
        {
            FrameLine frame;
            if (!ParseFrame(line, &frame))
                continue;
            if (frame.flags == YOS_MSGOBJ_SYNC && frame.destination == id)
            {
                anonymous = frame.source;
                sequence.clear();
            }
            else if (anonymous >= 0 && frame.source == id && frame.flags >= YOS_MSGOBJ_OWNER_BEGIN)
            {
                sequence.push_back(frame);
            }
        }
        return sequence.size() >= 5;
    };
    EXPECT_TRUE(yoreltest::WaitFor(complete)) << testing::PrintToString(one.Lines(from));
    ASSERT_GE(anonymous, 0);
    ASSERT_GE(sequence.size(), 5u);
    const int flags[] = {YOS_MSGOBJ_OWNER_BEGIN, YOS_MSGOBJ_OWNER_ITEM, YOS_MSGOBJ_OWNER_ITEM, YOS_MSGOBJ_OWNER_END,
                         YOS_MSGOBJ_SYNC_DONE};
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(sequence[i].flags, flags[i]);
        EXPECT_EQ(sequence[i].destination, i < 4 ? id : anonymous);
    }
    EXPECT_EQ(sequence[1].hex, ItemHex(0, "a"));
    EXPECT_EQ(sequence[2].hex, ItemHex(1, "b"));
    EXPECT_EQ(one.CountLines("apply 0 a"), 1u) << "applied before the creation returned";
    EXPECT_EQ(one.CountLines("apply 1 b"), 1u);

    // A client's change goes through the owner to everybody, the sender too.
    Peer two;
    EXPECT_EQ(two.Ask("object client Shared", "created"), id);
    one.Command("set 1 c");
    for (Peer* peer : {owner.get(), &one, &two})
        EXPECT_FALSE(peer->WaitLine("apply 1 c").empty());

    // An event posted in a client arrives once everywhere; the sentinel
    // comes after any second copy would have.
    one.Command("post hello");
    one.Command("post bye");
    for (Peer* peer : {owner.get(), &one, &two})
    {
        EXPECT_FALSE(peer->WaitLine("event bye").empty());
        EXPECT_EQ(peer->CountLines("event hello"), 1u);
    }

    // The owner dies: the clients are told; a new owner brings the state back.
    const size_t oneFrom = one.LineCount();
    const size_t twoFrom = two.LineCount();
    owner->Signal(SIGKILL);
    EXPECT_EQ(owner->WaitExit(), 128 + SIGKILL);
    owner.reset();
    EXPECT_FALSE(one.WaitLine("disconnected", oneFrom).empty());
    EXPECT_FALSE(two.WaitLine("disconnected", twoFrom).empty());
    Peer again;
    EXPECT_EQ(again.Ask("object owner Shared x y", "created"), id) << "the host keeps the name's id";
    for (const auto& client : {std::make_pair(&one, oneFrom), std::make_pair(&two, twoFrom)})
    {
        EXPECT_FALSE(client.first->WaitLine("apply 0 x", client.second).empty());
        EXPECT_FALSE(client.first->WaitLine("apply 1 y", client.second).empty());
        EXPECT_FALSE(client.first->WaitLine("resynced", client.second).empty());
    }
    for (Peer* peer : {&one, &two, &again, &host})
        EXPECT_EQ(peer->Quit(), 0);
}
