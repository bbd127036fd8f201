// The protocol engine over an in-memory connection pair: the handshake of
// both sides, the send tables of the three handlers, messages both ways,
// refusals and their log lines, the handshake time-out and the keep-alives.
#include <atomic>
#include <chrono>
#include <future>
#include <set>

#include <boost/asio/post.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "HexText.h"
#include "MemoryConnection.h"
#include "ProtocolTestSupport.h"
#include "YMPBinaryEncoder.h"
#include "YMPErrorCategory.h"
#include "YMPManagementMessages.h"
#include "YMPProtocolHandlers.h"
#include "YMPTabletMessages.h"
#include "YMPVoteMessages.h"

using namespace protocoltest;

namespace
{
// Drives the protocol engine on one or both ends of an in-memory connection and checks its
// answers, states, reports and log lines. Payloads are posted to the I/O thread, the engine reacts
// there, and a Watched object records its signals until the test thread sees the expected count.
// Handshake tests feed one end by hand, while conversation tests let two engines talk. The last
// tests query the protocol handlers directly, without a connection. State numbers seen here are 0
// before the start, 2 after a time-out, 3 after a refusal and 4 once accepted.
typedef boost::shared_ptr<MemoryConnection> MemoryPtr;

// One protocol as a handshake lists it. The version is text, so cases can offer values that are
// not numbers.
struct Element
{
    uint8_t id;
    const char* name;
    const char* version;
};

// Writes the element through an encoder into a local stream and returns a copy, since the stream's
// memory ends with this function. A failed write is recorded as a test failure, but the bytes
// written so far are still returned.
std::vector<uint8_t> Bytes(YMPMessageElement& element)
{
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    EXPECT_TRUE(element.Write(encoder));
    return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

// Builds a client's first payload. The device is a raw byte, not the enum, so that tests can send
// 0 and 8, which the server must refuse.
std::vector<uint8_t> ClientHandshake(const std::vector<Element>& elements, uint8_t device)
{
    YMPProtocolList list;
    for (const Element& element : elements)
        list.push_back(boost::make_shared<YMPProtocolElement>(element.id, element.name, element.version));
    YMPClientHandshakeMessage handshake(list, device);
    return Bytes(handshake);
}

// Builds a server's answer. The error text is derived from the result by FromCategory, so callers
// give only the number: 512 for acceptance, 0x405 for an unknown device.
std::vector<uint8_t> ServerHandshake(const std::vector<Element>& elements, int result)
{
    YMPProtocolList list;
    for (const Element& element : elements)
        list.push_back(boost::make_shared<YMPProtocolElement>(element.id, element.name, element.version));
    YMPServerHandshakeMessage handshake(list, YMPErrorCode::FromCategory(static_cast<int16_t>(result)));
    return Bytes(handshake);
}

// One protocol and what its validation and disconnection signals reported.
struct Watched
{
    YMPProtocolPtr protocol;
    // The counters are atomic so that a waiting test can poll them without the lock.
    std::atomic<int> validations{0};
    std::atomic<int> drops{0};
    // Guards the codes, the device and the received messages, which the slots write on the I/O
    // thread.
    std::mutex lock;
    boost::system::error_code code;
    boost::system::error_code dropCode;
    mobileprotocol::DEVICE_TYPE device = mobileprotocol::DEVICE_NONE;
    std::vector<YMPMessagePtr> received;

    // Slots that must not outlive this object, and the I/O thread to wait for.
    std::vector<boost::signals2::scoped_connection> slots;

    // Disconnects the slots first, then waits for a marker posted to the I/O thread. Both steps
    // are needed: disconnecting stops new calls, and the marker waits out a call in progress,
    // which still uses this object. It must not run on the I/O thread, where the marker could not
    // be reached.
    ~Watched()
    {
        slots.clear();
        // A slot already running on the I/O thread finishes before this runs.
        std::promise<void> barrier;
        boost::asio::post(protocol->GetConnection()->GetIOService(), [&barrier]() { barrier.set_value(); });
        // The bounded wait keeps a stalled I/O thread from hanging the whole test run.
        barrier.get_future().wait_for(std::chrono::seconds(20));
    }

    // Connects the slots while the protocol is still unstarted, so no report can be missed. They
    // capture this, which is why the tests hold the object in place or by pointer and never move
    // it.
    explicit Watched(const YMPConnectionPtr& connection) : protocol(boost::make_shared<YMPProtocol>(connection))
    {
        slots.emplace_back(protocol->ConnectValidated(
            [this](YMPProtocolPtr, const boost::system::error_code& error, mobileprotocol::DEVICE_TYPE type) {
                std::lock_guard<std::mutex> guard(lock);
                code = error;
                device = type;
                // Raised last, after the code and device are stored, so a test that sees the count
                // finds both filled in.
                ++validations;
            }));
        slots.emplace_back(
            protocol->ConnectDisconnected([this](YMPProtocolPtr, const boost::system::error_code& error) {
                std::lock_guard<std::mutex> guard(lock);
                dropCode = error;
                ++drops;
            }));
    }
    // Records the messages of one protocol. The handler for that protocol must already exist, or
    // the slot is never called.
    void Listen(uint8_t id)
    {
        slots.emplace_back(protocol->ConnectMessageReceived(id, [this](YMPProtocolPtr, YMPMessagePtr message) {
            std::lock_guard<std::mutex> guard(lock);
            received.push_back(message);
        }));
    }
    // Takes the lock because the I/O thread may be appending while a test polls.
    size_t ReceivedCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return received.size();
    }
    // Returns a copy made under the lock. A clear code means the handshake was accepted.
    boost::system::error_code Code()
    {
        std::lock_guard<std::mutex> guard(lock);
        return code;
    }
};

// Owns the I/O thread and both connection ends. Locals of a test body are destroyed before these
// members, so the thread is still there when a Watched waits for its marker.
class ProtocolEngineTest : public ::testing::Test
{
protected:
    ProtocolEngineTest()
    {
        auto pair = MemoryConnection::Pair(io.IO());
        serverEnd = pair.first;
        clientEnd = pair.second;
    }

    // Hands a payload to an end as if its peer had sent it.
    void Arrive(const MemoryPtr& end, const std::vector<uint8_t>& payload)
    {
        // The end and the payload are captured by value, because this function returns before the
        // handler runs. Payloads posted one after the other are delivered in that order.
        boost::asio::post(io.IO(), [end, payload]() { end->Deliver(payload); });
    }

    // The server protocol after a client handshake; waits for its report.
    std::unique_ptr<Watched> ServerAfter(const std::vector<uint8_t>& handshake)
    {
        // Held by pointer because the slots keep its address and the mutex cannot be moved.
        std::unique_ptr<Watched> server(new Watched(serverEnd));
        // The server starts without any handler. It creates them from the client's offer.
        EXPECT_TRUE(server->protocol->Start());
        Arrive(serverEnd, handshake);
        // A refusal is reported through the same signal, so this wait ends for accepted and
        // refused handshakes alike.
        EXPECT_TRUE(WaitFor([&]() { return server->validations == 1; }));
        return server;
    }

    // The answer the server sent.
    YMPServerHandshakeMessage Answer()
    {
        YMPServerHandshakeMessage answer;
        std::vector<std::vector<uint8_t>> sent = serverEnd->Sent();
        EXPECT_FALSE(sent.empty());
        // The check above does not end the function, and front() of an empty list is undefined, so
        // a default answer is returned instead.
        if (sent.empty())
            return answer;
        YMPByteStream stream(sent.front().data(), sent.front().size());
        YMPBinaryEncoder encoder(&stream);
        EXPECT_TRUE(answer.Read(encoder));
        return answer;
    }

    // Declared before the I/O thread and therefore destroyed after it, so the capture is still
    // there for lines logged while the thread winds down.
    LogCapture log;
    IOThread io;
    MemoryPtr serverEnd;
    MemoryPtr clientEnd;
};

// Keeps the order of the list, because the tests compare the order of the answer as well as its
// content.
std::vector<int> Ids(const YMPProtocolList& list)
{
    std::vector<int> ids;
    for (const YMPProtocolElementPtr& element : list)
        ids.push_back(element->GetProtocolID());
    return ids;
}
} // namespace

TEST_F(ProtocolEngineTest, ClientHandshakeWireFormAndServerAcceptance)
{
    std::vector<uint8_t> handshake = ClientHandshake({{3, "YTP", "3.0"}, {1, "YMP", "1.0"}}, 1);
    // 02 is the number of protocols. Then come 03, 0004 and "YTP" with its NUL, 0004 and "3.0"
    // with its NUL, the same fields for protocol 1, and finally the device byte 01.
    EXPECT_EQ(yoreltest::HexText(handshake.data(), handshake.size()),
              "02030004595450000004332e3000010004594d50000004312e300001");
    std::unique_ptr<Watched> server = ServerAfter(handshake);
    // Acceptance has two forms: the wire carries 512 with "No Error", while the local report is a
    // clear error code.
    EXPECT_FALSE(server->Code());
    EXPECT_EQ(server->device, mobileprotocol::DEVICE_IPAD);
    EXPECT_EQ(server->protocol->GetState(), 4);
    EXPECT_EQ(log.Count("ProcessHandshake: iPad Device"), 1u);
    EXPECT_EQ(log.Count("ProcessHandshake: Protocol compatible"), 1u);
    YMPServerHandshakeMessage answer = Answer();
    // The answer lists the protocols in the order offered, not sorted by id.
    EXPECT_EQ(Ids(answer.GetProtocols()), (std::vector<int>{3, 1}));
    EXPECT_EQ(answer.GetErrorCode().GetErrorCode(), 512);
    EXPECT_EQ(answer.GetErrorCode().GetErrorMessage(), "No Error");
}

// The server's answer to client handshakes: result, accepted protocols and
// the negotiated version of each.
struct ServerCase
{
    const char* name;
    std::vector<Element> offered;
    uint8_t device;
    int result;                          // 512: accepted
    // Entry i belongs to entry i of the negotiated versions. A refusal can still list protocols
    // that were accepted before the failing one.
    std::vector<int> answered;           // protocol ids of the answer
    std::vector<uint32_t> negotiated;    // per answered protocol
    // Whether the version text must produce the "Bad lexical cast" line. Such a handshake is still
    // accepted, with version 0.
    bool badCast;
};

// Adds the case parameter to the engine fixture, so every row gets a fresh pair of ends and an
// empty log.
class ServerHandshakeTest : public ProtocolEngineTest, public ::testing::WithParamInterface<ServerCase>
{
};

TEST_P(ServerHandshakeTest, AnswersAndReports)
{
    const ServerCase& c = GetParam();
    std::unique_ptr<Watched> server = ServerAfter(ClientHandshake(c.offered, c.device));
    YMPServerHandshakeMessage answer = Answer();
    // The element holds a signed 16-bit code, so it is converted before being compared with the
    // int of the case.
    EXPECT_EQ(static_cast<uint16_t>(answer.GetErrorCode().GetErrorCode()), c.result);
    EXPECT_EQ(answer.GetErrorCode().GetErrorMessage(), YMPErrorText(c.result));
    EXPECT_EQ(Ids(answer.GetProtocols()), c.answered);
    // Handlers are looked up by protocol id, which also proves that the server created one for
    // each protocol it answered.
    for (size_t i = 0; i < c.answered.size(); ++i)
        EXPECT_EQ(server->protocol->GetProtocolHandler(c.answered[i])->GetNegotiatedVersion(), c.negotiated[i]);
    if (c.result == 512)
    {
        EXPECT_FALSE(server->Code());
        EXPECT_EQ(server->protocol->GetState(), 4);
        EXPECT_TRUE(serverEnd->IsOpen());
    }
    else
    {
        EXPECT_EQ(server->Code(), YMPMakeErrorCode(c.result));
        EXPECT_EQ(server->protocol->GetState(), 3);
        // The refusal is sent first and then the connection closes. Answer() can still find it in
        // the list of sent payloads.
        EXPECT_FALSE(serverEnd->IsOpen());
        EXPECT_EQ(log.Count("ProcessHandshake: Protocol NOT compatible"), 1u);
    }
    EXPECT_EQ(log.Count("ValidProtocol: Bad lexical cast"), c.badCast ? 1u : 0u);
    // Version 0 and an empty list leave nothing to send.
    for (size_t i = 0; i < c.answered.size(); ++i)
    {
        // A tablet protocol at version 0 is connected but useless: the handler exists, yet Send
        // refuses the message.
        if (c.negotiated[i] == 0 && c.answered[i] == YMP_PROTOCOL_TABLET)
        {
            EXPECT_FALSE(server->protocol->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletInteractiveMsg>()));
        }
    }
    // An accepted empty offer leaves the server without a handler, so even a shutdown message
    // cannot be sent.
    if (c.result == 512 && c.answered.empty())
    {
        EXPECT_FALSE(server->protocol->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPShutdownMsg>()));
    }
}

// The server takes the whole part of the offered version and caps it at its own: "2.5" gives 2 and
// "4.0" gives 3. Text that is no usable number, such as "nan", "-1" or "1e12" (beyond 4294967295),
// gives 0 without a refusal. Protocols are checked in order, so with 3, 9, 1 the unknown 9 ends
// the check: 3 is answered and 1 is never reached. Devices 1, 2, 3 and 7 pass, while 0 and 8 do
// not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerHandshakeTest,
    ::testing::Values(
        ServerCase{"TabletAndManagement", {{3, "YTP", "3.0"}, {1, "YMP", "1.0"}}, 1, 512, {3, 1}, {3, 1}, false},
        ServerCase{"AllThree", {{1, "YMP", "1.0"}, {2, "YVP", "2.0"}, {3, "YTP", "3.0"}}, 7, 512, {1, 2, 3},
                   {1, 2, 3}, false},
        ServerCase{"OlderTabletServedAtTwo", {{3, "YTP", "2.5"}}, 3, 512, {3}, {2}, false},
        ServerCase{"NewerTabletServedAtThree", {{3, "YTP", "4.0"}}, 3, 512, {3}, {3}, false},
        ServerCase{"VoteVersionOne", {{2, "YVP", "1.0"}}, 2, 512, {2}, {1}, false},
        ServerCase{"UnknownProtocolKeepsEarlier", {{3, "YTP", "3.0"}, {9, "XXX", "1.0"}, {1, "YMP", "1.0"}}, 1,
                   0x403, {3}, {3}, false},
        ServerCase{"NameMismatch", {{1, "YTP", "1.0"}}, 1, 0x403, {}, {}, false},
        ServerCase{"UnknownDevice", {{3, "YTP", "3.0"}}, 8, 0x405, {}, {}, false},
        ServerCase{"DeviceZero", {{3, "YTP", "3.0"}}, 0, 0x405, {}, {}, false},
        ServerCase{"EmptyList", {}, 1, 512, {}, {}, false},
        ServerCase{"VersionNotANumber", {{3, "YTP", "abc"}}, 1, 512, {3}, {0}, true},
        ServerCase{"VersionInfinite", {{3, "YTP", "inf"}}, 1, 512, {3}, {0}, true},
        ServerCase{"VersionNaN", {{3, "YTP", "nan"}}, 1, 512, {3}, {0}, true},
        ServerCase{"VersionNegative", {{3, "YTP", "-1"}}, 1, 512, {3}, {0}, true},
        ServerCase{"VersionPast32Bits", {{3, "YTP", "1e12"}}, 1, 512, {3}, {0}, true}),
    [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

TEST_F(ProtocolEngineTest, UnknownDeviceReportsDeviceZero)
{
    std::unique_ptr<Watched> server = ServerAfter(ClientHandshake({{3, "YTP", "3.0"}}, 8));
    // The report does not pass on the raw byte 8, which is outside the known devices.
    EXPECT_EQ(server->device, mobileprotocol::DEVICE_NONE);
    EXPECT_EQ(log.Count("ProcessHandshake: UNKNOWN device"), 1u);
}

TEST_F(ProtocolEngineTest, UnreadableHandshakeIsRefusedWithInvalidProtocol)
{
    // One protocol with id 3 is announced, but 7F is only half of the two-byte name length. The
    // client still gets an answer, and the report carries the same code.
    std::unique_ptr<Watched> server = ServerAfter({0x01, 0x03, 0x7F});
    EXPECT_EQ(server->Code(), YMPMakeErrorCode(0x403));
    EXPECT_EQ(static_cast<uint16_t>(Answer().GetErrorCode().GetErrorCode()), 0x403);
    EXPECT_FALSE(serverEnd->IsOpen());
}

// The client's judgement of the server's answer; its own tablet is "3.0".
struct ClientCase
{
    const char* name;
    std::vector<uint8_t> answer;
    // An accepted answer is reported as a clear error code, hence 0 here and not the 512 on the
    // wire.
    int result; // 0: accepted
    // The tablet version the client ends up with. It stays 0 whenever the answer is refused.
    uint32_t tablet;
};

class ClientHandshakeTest : public ProtocolEngineTest, public ::testing::WithParamInterface<ClientCase>
{
};

TEST_P(ClientHandshakeTest, JudgesTheAnswer)
{
    const ClientCase& c = GetParam();
    Watched client(clientEnd);
    // Handlers must be added before Start, because the client builds its offer from them. Their
    // order here, tablet first, is the order in the handshake below.
    client.protocol->AddProtocolHandler(boost::make_shared<YMPTabletProtocolHandler>(0));
    client.protocol->AddProtocolHandler(boost::make_shared<YMPManagementProtocolHandler>(0));
    client.protocol->SetDeviceType(mobileprotocol::DEVICE_ANDROID_PAD);
    ASSERT_TRUE(client.protocol->Start());
    // The client's own handshake went out first.
    ASSERT_EQ(clientEnd->Sent().size(), 1u);
    EXPECT_EQ(clientEnd->Sent()[0], ClientHandshake({{3, "YTP", "3.0"}, {1, "YMP", "1.0"}}, 3));
    Arrive(clientEnd, c.answer);
    ASSERT_TRUE(WaitFor([&]() { return client.validations == 1; }));
    if (c.result == 0)
    {
        EXPECT_FALSE(client.Code());
        EXPECT_EQ(client.protocol->GetState(), 4);
    }
    else
    {
        EXPECT_EQ(client.Code(), YMPMakeErrorCode(c.result));
        EXPECT_EQ(client.protocol->GetState(), 3);
        EXPECT_FALSE(clientEnd->IsOpen());
    }
    // Checked after refusals too: the handler still exists then, but nothing was negotiated.
    EXPECT_EQ(client.protocol->GetProtocolHandler(YMP_PROTOCOL_TABLET)->GetNegotiatedVersion(), c.tablet);
}

// An older server is accepted at its own version, 2, while a newer one is refused with 0x304.
// Refusals the client decides on itself have codes from 0x300, whereas a refusal by the server,
// such as 0x405, is passed on unchanged. A server refusal numbered 0 becomes 0x303, because an
// error code of 0 would look like success.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClientHandshakeTest,
    ::testing::Values(ClientCase{"NewerServerRefused", ServerHandshake({{3, "YTP", "4.0"}}, 512), 0x304, 0},
                      ClientCase{"OlderServerAccepted", ServerHandshake({{3, "YTP", "2.0"}}, 512), 0, 2},
                      ClientCase{"SameVersion", ServerHandshake({{3, "YTP", "3.0"}, {1, "YMP", "1.0"}}, 512), 0, 3},
                      ClientCase{"NameMismatch", ServerHandshake({{3, "YMP", "3.0"}}, 512), 0x303, 0},
                      ClientCase{"ServerRefusal", ServerHandshake({}, 0x405), 0x405, 0},
                      ClientCase{"ServerRefusalNumberedZero", ServerHandshake({}, 0), 0x303, 0},
                      ClientCase{"Unreadable", {0x05, 0x01}, 0x303, 0}),
    [](const ::testing::TestParamInfo<ClientCase>& info) { return std::string(info.param.name); });

TEST_F(ProtocolEngineTest, StartRules)
{
    YMPProtocolPtr server = boost::make_shared<YMPProtocol>(serverEnd);
    server->AddProtocolHandler(boost::make_shared<YMPTabletProtocolHandler>(1));
    // A server must start without handlers, since it makes them from the client's offer. The
    // refused start leaves the state at 0.
    EXPECT_FALSE(server->Start());
    EXPECT_EQ(server->GetState(), 0);
    YMPProtocolPtr client = boost::make_shared<YMPProtocol>(clientEnd);
    // The client's rule is the reverse: without a handler it has nothing to offer.
    EXPECT_FALSE(client->Start());
    client->AddProtocolHandler(boost::make_shared<YMPTabletProtocolHandler>(0));
    EXPECT_TRUE(client->Start());
    // A second start fails, so the handshake cannot go out twice.
    EXPECT_FALSE(client->Start());
    log.Clear();
    // The handshake has not been answered yet. Sending too early is refused without a log line,
    // unlike a message of the wrong type or version.
    EXPECT_FALSE(client->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletCommandMsg>()));
    EXPECT_TRUE(log.Lines().empty());
    client->Close();
}

// Both ends over the pair: each side's messages reach the other's listeners.
class ConversationTest : public ProtocolEngineTest
{
protected:
    // Gives the handlers to the client only, because the server builds its own from the offer, and
    // returns once both sides have accepted.
    void Connect(const std::vector<YMPProtocolHandlerPtr>& handlers)
    {
        server.reset(new Watched(serverEnd));
        client.reset(new Watched(clientEnd));
        for (const YMPProtocolHandlerPtr& handler : handlers)
            client->protocol->AddProtocolHandler(handler);
        client->protocol->SetDeviceType(mobileprotocol::DEVICE_IPAD);
        // The server is started first, so it is ready when the client's start sends the handshake.
        ASSERT_TRUE(server->protocol->Start());
        ASSERT_TRUE(client->protocol->Start());
        ASSERT_TRUE(WaitFor([&]() { return server->validations == 1 && client->validations == 1; }));
        ASSERT_FALSE(server->Code());
        ASSERT_FALSE(client->Code());
        // Listening has to wait until here, since the server has no handlers before the handshake.
        // For a protocol that was not offered, the slot simply stays unconnected.
        for (uint8_t id : {YMP_PROTOCOL_MANAGEMENT, YMP_PROTOCOL_VOTE, YMP_PROTOCOL_TABLET})
        {
            server->Listen(id);
            client->Listen(id);
        }
    }

    // Members of the derived fixture are destroyed before those of the base, so the I/O thread is
    // still there when these two wait for it.
    std::unique_ptr<Watched> server;
    std::unique_ptr<Watched> client;
};

TEST_F(ConversationTest, MessagesOfEveryProtocolReachTheOtherEnd)
{
    Connect({boost::make_shared<YMPManagementProtocolHandler>(0), boost::make_shared<YMPVoteProtocolHandler>(0),
             boost::make_shared<YMPTabletProtocolHandler>(0)});
    EXPECT_TRUE(client->protocol->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPAppStateMsg>(2)));
    // The message has version "2.0", which the send table allows only because both ends negotiated
    // version 2 of the vote protocol.
    EXPECT_TRUE(client->protocol->Send(YMP_PROTOCOL_VOTE, boost::make_shared<YMPVoteVoterDataV2>(3, 'S', 77)));
    EXPECT_TRUE(client->protocol->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletMouseMsg>(1, 2, 100, 200)));
    EXPECT_TRUE(server->protocol->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPShutdownMsg>()));
    EXPECT_TRUE(server->protocol->Send(YMP_PROTOCOL_VOTE, boost::make_shared<YMPVoteDefineAssessmentV2>()));
    EXPECT_TRUE(server->protocol->Send(YMP_PROTOCOL_VOTE, boost::make_shared<YMPVoteStartAssessment>()));
    EXPECT_TRUE(server->protocol->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletCommandMsg>(2)));
    // Three messages go to the server and four to the client. Waiting for the full counts makes
    // the fixed indices below valid.
    ASSERT_TRUE(WaitFor([&]() { return server->ReceivedCount() == 3 && client->ReceivedCount() == 4; }));
    std::lock_guard<std::mutex> a(server->lock);
    std::lock_guard<std::mutex> b(client->lock);
    EXPECT_EQ(server->received[0]->GetMessageType(), YMP_MSG_APP_STATE);
    // The cast to a reference throws if the class is wrong, which fails the test instead of
    // reading a null pointer.
    EXPECT_EQ(dynamic_cast<YMPAppStateMsg&>(*server->received[0]).GetAppState(), 2);
    EXPECT_EQ(server->received[1]->GetVersion(), "2.0");
    EXPECT_TRUE(boost::dynamic_pointer_cast<YMPVoteVoterDataV2>(server->received[1]));
    int32_t x = 0;
    int32_t y = 0;
    dynamic_cast<YMPTabletMouseMsg&>(*server->received[2]).GetPosition(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    // The message was built without a protocol id, so the received header shows that the id given
    // to Send was filled in.
    EXPECT_EQ(server->received[2]->GetProtocolID(), YMP_PROTOCOL_TABLET);
    EXPECT_TRUE(boost::dynamic_pointer_cast<YMPShutdownMsg>(client->received[0]));
    EXPECT_TRUE(boost::dynamic_pointer_cast<YMPVoteDefineAssessmentV2>(client->received[1]));
    EXPECT_TRUE(boost::dynamic_pointer_cast<YMPVoteStartAssessment>(client->received[2]));
    EXPECT_EQ(dynamic_cast<YMPTabletCommandMsg&>(*client->received[3]).GetCommand(), 2);
}

TEST_F(ConversationTest, RefusedSendsAreLogged)
{
    Connect({boost::make_shared<YMPManagementProtocolHandler>(0), boost::make_shared<YMPTabletProtocolHandler>(0)});
    // Drops the handshake's lines so that the counts below cover only the refused sends.
    log.Clear();
    // Without a vote handler there is no send table to ask, so only the general line from Send is
    // expected.
    EXPECT_FALSE(server->protocol->Send(YMP_PROTOCOL_VOTE, boost::make_shared<YMPVoteDefineAssessment>()));
    EXPECT_EQ(log.Count("Send: Message not valid to send: protocol=2 type=256 version=1.0"), 1u);
    // A type this side does not send, then a wrong version.
    EXPECT_FALSE(server->protocol->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletKeyMsg>()));
    EXPECT_EQ(log.Count("IsMessageValidToSend: PROGRAM ERROR - Invalid message type: 516"), 1u);
    // Type 515 is in the server's table with version "1.0". Changing the version to "2.0"
    // therefore fails on the version alone.
    YMPMessagePtr mouse = boost::make_shared<YMPTabletMouseMsg>(1, 0, 1, 1);
    mouse->SetVersion("2.0");
    EXPECT_FALSE(server->protocol->Send(YMP_PROTOCOL_TABLET, mouse));
    EXPECT_EQ(log.Count("IsMessageValidToSend: PROGRAM ERROR - Message version not valid: type=515 version=2.0 "
                        "validversion= 1.0"),
              1u);
    // Send adds its own line after the handler's, so one refusal leaves two lines.
    EXPECT_EQ(log.Count("Send: Message not valid to send: protocol=3 type=515 version=2.0"), 1u);
}

TEST_F(ConversationTest, VoteMessageWithoutVoteHandlerIsDroppedSilently)
{
    Connect({boost::make_shared<YMPManagementProtocolHandler>(0), boost::make_shared<YMPTabletProtocolHandler>(0)});
    log.Clear();
    YMPVoteVoterDataV2 vote(1, 'S', 5);
    // The payload bypasses Send here, so the test has to set the protocol id itself.
    vote.SetProtocolID(YMP_PROTOCOL_VOTE);
    Arrive(serverEnd, Bytes(vote));
    YMPAppStateMsg state(1);
    state.SetProtocolID(YMP_PROTOCOL_MANAGEMENT);
    // Acts as a marker. It is delivered after the vote on the same thread, so once it is received
    // the vote has already been handled, and the empty log can be checked without a delay.
    Arrive(serverEnd, Bytes(state));
    ASSERT_TRUE(WaitFor([&]() { return server->ReceivedCount() == 1; }));
    EXPECT_EQ(server->received[0]->GetMessageType(), YMP_MSG_APP_STATE);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ConversationTest, UnreadableMessageIsDroppedAndTheNextArrives)
{
    Connect({boost::make_shared<YMPManagementProtocolHandler>(0)});
    log.Clear();
    // The header is complete (protocol 1, type 4, version "1.0"), but only one byte of the body
    // follows.
    Arrive(serverEnd, {0x01, 0x00, 0x04, 0x00, 0x04, '1', '.', '0', 0x00, 0x00}); // app state cut short
    YMPAppStateMsg state(7);
    state.SetProtocolID(YMP_PROTOCOL_MANAGEMENT);
    Arrive(serverEnd, Bytes(state));
    // The count stays at 1 because the unreadable message never reaches the listener, and the
    // connection survives for the next one.
    ASSERT_TRUE(WaitFor([&]() { return server->ReceivedCount() == 1; }));
    EXPECT_EQ(dynamic_cast<YMPAppStateMsg&>(*server->received[0]).GetAppState(), 7);
    EXPECT_EQ(log.Count("Read: Buffer not good"), 1u);
}

TEST_F(ConversationTest, DropIsLoggedAndReportedOnce)
{
    Connect({boost::make_shared<YMPManagementProtocolHandler>(0)});
    log.Clear();
    MemoryPtr end = serverEnd;
    boost::asio::post(io.IO(), [end]() { end->Drop(YMPMakeErrorCode(0x402)); });
    ASSERT_TRUE(WaitFor([&]() { return server->drops == 1; }));
    EXPECT_EQ(server->dropCode, YMPMakeErrorCode(0x402));
    // The line gives category, decimal value and text: 0x402 is 1026.
    EXPECT_EQ(log.Count("OnDropConnection: ymp:1026:Server - Message Too Big"), 1u);
    // A drop is reported through its signal only. The state stays at 4, so it cannot be used to
    // tell whether the connection is still up.
    EXPECT_EQ(server->protocol->GetState(), 4);
}

// A slot connected before its protocol's handler exists is never called.
TEST_F(ProtocolEngineTest, MessageSlotNeedsItsHandler)
{
    YMPProtocolPtr server = boost::make_shared<YMPProtocol>(serverEnd);
    // The returned connection is the only sign of the failure, so a caller has to check
    // connected().
    EXPECT_FALSE(server->ConnectMessageReceived(YMP_PROTOCOL_TABLET, [](YMPProtocolPtr, YMPMessagePtr) {}).connected());
}

TEST_F(ProtocolEngineTest, SilentHandshakeTimesOutAndLateOneIsIgnored)
{
    Watched server(serverEnd);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(server.protocol->Start());
    ASSERT_TRUE(WaitFor([&]() { return server.validations == 1; }));
    // The time-out is five seconds. The 100 ms of slack allows for timer and clock rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4900));
    EXPECT_EQ(server.Code(), YMPMakeErrorCode(0x401));
    EXPECT_EQ(server.protocol->GetState(), 2);
    EXPECT_FALSE(serverEnd->IsOpen());
    // A valid handshake, so only its lateness can be the reason it is ignored.
    Arrive(serverEnd, ClientHandshake({{1, "YMP", "1.0"}}, 1));
    std::atomic<bool> flushed(false);
    // Posted after the late handshake, so when the flag is set the handshake has been delivered.
    // Without it, the checks below could pass simply by running too early.
    boost::asio::post(io.IO(), [&]() { flushed = true; });
    ASSERT_TRUE(WaitFor([&]() { return flushed.load(); }));
    // Neither the time-out nor the late handshake makes the server send an answer.
    EXPECT_TRUE(serverEnd->Sent().empty());
    EXPECT_EQ(server.validations, 1);
}

TEST_F(ProtocolEngineTest, KeepAlivesFiveSecondsAfterStartThenEveryThree)
{
    std::unique_ptr<Watched> server(new Watched(serverEnd));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(server->protocol->Start());
    // The handshake must be completed, or the time-out would close the connection at about the
    // moment the first keep-alive is due.
    Arrive(serverEnd, ClientHandshake({{1, "YMP", "1.0"}}, 1));
    // A keep-alive is an empty payload, so counting those leaves out the server's handshake
    // answer.
    auto keepAlives = [&]() {
        size_t count = 0;
        for (const std::vector<uint8_t>& payload : serverEnd->Sent())
            count += payload.empty();
        return count;
    };
    ASSERT_TRUE(WaitFor([&]() { return keepAlives() >= 1; }));
    const auto first = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WaitFor([&]() { return keepAlives() >= 2; }));
    const auto second = std::chrono::steady_clock::now() - start;
    EXPECT_GE(first, std::chrono::milliseconds(4900));
    // The first time is taken only when the test notices the keep-alive, which can make the
    // measured gap a little shorter than three seconds.
    EXPECT_GE(second - first, std::chrono::milliseconds(2900));
    server->protocol->Close();
}

// What each side may send, per protocol and negotiated version.
struct TableCase
{
    const char* name;
    uint8_t protocol;
    // 1 is the server and 0 the client, as in the handler constructors.
    int side;
    uint32_t version;
    // Maps each message type the side may send to the version text the message must carry.
    std::map<int16_t, std::string> table;
};

// Needs no connection or I/O thread, because the handler is asked directly.
class SendTableTest : public ::testing::TestWithParam<TableCase>
{
};

TEST_P(SendTableTest, HoldsExactlyTheListedTypes)
{
    const TableCase& c = GetParam();
    YMPProtocolHandlerPtr handler = YMPCreateProtocolHandler(c.protocol, c.side);
    YMPProtocolHandler::ValidMessages table;
    handler->InitValidMessages(c.version, table);
    // Filling the same table again must change nothing. The whole map is then compared, so an
    // extra type fails as surely as a missing one.
    handler->InitValidMessages(c.version, table);
    EXPECT_EQ(table, c.table);
}

// The management table ignores the version, as the row with version 9 shows. In the vote protocol
// only types 256 and 260 depend on it: version 2 changes their text to "2.0", and an unknown
// version leaves them out, so a client at version 3 may send nothing. Version 3 of the tablet
// protocol adds 515, 517, 518, 519 and 520 for the server but only 520 for the client.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendTableTest,
    ::testing::Values(
        TableCase{"ManagementServer", 1, 1, 1, {{2, "1.0"}, {3, "1.0"}, {5, "1.0"}, {7, "1.0"}}},
        TableCase{"ManagementServerAnyVersion", 1, 1, 9, {{2, "1.0"}, {3, "1.0"}, {5, "1.0"}, {7, "1.0"}}},
        TableCase{"ManagementClient", 1, 0, 1, {{1, "1.0"}, {4, "1.0"}, {6, "1.0"}}},
        TableCase{"VoteServerOne", 2, 1, 1, {{256, "1.0"}, {257, "1.0"}, {258, "1.0"}, {259, "1.0"}}},
        TableCase{"VoteServerTwo", 2, 1, 2, {{256, "2.0"}, {257, "1.0"}, {258, "1.0"}, {259, "1.0"}}},
        TableCase{"VoteServerOther", 2, 1, 0, {{257, "1.0"}, {258, "1.0"}, {259, "1.0"}}},
        TableCase{"VoteClientOne", 2, 0, 1, {{260, "1.0"}}},
        TableCase{"VoteClientTwo", 2, 0, 2, {{260, "2.0"}}},
        TableCase{"VoteClientOther", 2, 0, 3, {}},
        TableCase{"TabletServerTwo", 3, 1, 2, {{512, "1.0"}, {514, "1.0"}}},
        TableCase{"TabletServerThree", 3, 1, 3,
                  {{512, "1.0"}, {514, "1.0"}, {515, "1.0"}, {517, "1.0"}, {518, "1.0"}, {519, "1.0"}, {520, "1.0"}}},
        TableCase{"TabletClientTwo", 3, 0, 2, {{513, "1.0"}, {515, "1.0"}, {516, "1.0"}, {517, "1.0"}, {518, "1.0"}}},
        TableCase{"TabletClientThree", 3, 0, 3,
                  {{513, "1.0"}, {515, "1.0"}, {516, "1.0"}, {517, "1.0"}, {518, "1.0"}, {520, "1.0"}}}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST(ProtocolHandlerTest, VoteTableOneThenTwoLeavesTwo)
{
    YMPVoteProtocolHandler handler(1);
    YMPProtocolHandler::ValidMessages table;
    handler.InitValidMessages(1, table);
    // Refilling for another version has to overwrite the entry for 256. A plain map insert would
    // keep the old "1.0".
    handler.InitValidMessages(2, table);
    EXPECT_EQ(table[256], "2.0");
}

// What each side makes of a received type: the class, or nothing with or
// without the "Invalid message type" line.
TEST(ProtocolHandlerTest, ReceivedMessageClasses)
{
    LogCapture log;
    YMPManagementProtocolHandler managementServer(1);
    // Type 2 is one the server sends, so it is invalid as a received type on that side.
    EXPECT_FALSE(managementServer.GetReceivedMessage(2, "1.0"));
    EXPECT_EQ(log.Count("GetReceivedMessage: Invalid message type: 2"), 1u);
    EXPECT_FALSE(managementServer.GetReceivedMessage(-1, "1.0"));
    EXPECT_EQ(log.Count("GetReceivedMessage: Invalid message type: -1"), 1u);
    YMPManagementProtocolHandler managementClient(0);
    // The version is empty here: for this type the class does not depend on it.
    EXPECT_TRUE(boost::dynamic_pointer_cast<YMPClassroomMessage>(managementClient.GetReceivedMessage(5, "")));
    YMPVoteProtocolHandler voteServer(1);
    log.Clear();
    // The type is known but its version is not, so the result is null without a log line. Only an
    // unknown type is logged.
    EXPECT_FALSE(voteServer.GetReceivedMessage(260, "3.0"));
    EXPECT_TRUE(log.Lines().empty());
    // The same type gives a different class for each version, because the two bodies differ.
    EXPECT_TRUE(boost::dynamic_pointer_cast<YMPVoteVoterData>(voteServer.GetReceivedMessage(260, "1.0")));
    EXPECT_TRUE(boost::dynamic_pointer_cast<YMPVoteVoterDataV2>(voteServer.GetReceivedMessage(260, "2.0")));
    EXPECT_FALSE(voteServer.GetReceivedMessage(256, "1.0"));
    EXPECT_EQ(log.Count("GetReceivedMessage: Invalid message type: 256"), 1u);
    YMPVoteProtocolHandler voteClient(0);
    EXPECT_TRUE(boost::dynamic_pointer_cast<YMPVoteVoterFeedback>(voteClient.GetReceivedMessage(259, "")));
    YMPTabletProtocolHandler tabletClient(0);
    // Type 513 travels from client to server only, so the client has no class for it.
    EXPECT_FALSE(tabletClient.GetReceivedMessage(513, "1.0"));
    EXPECT_TRUE(boost::dynamic_pointer_cast<YMPFileTransferMsg>(tabletClient.GetReceivedMessage(519, "1.0")));
    YMPTabletProtocolHandler tabletServer(1);
    EXPECT_FALSE(tabletServer.GetReceivedMessage(514, "1.0"));
    // Type 520 is in the send tables of both sides at version 3, so the server must also be able
    // to receive it.
    EXPECT_TRUE(tabletServer.GetReceivedMessage(520, "1.0"));
}
