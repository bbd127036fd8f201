// Sockets and socket streams over loopback: connections, datagrams, errors,
// and Close from another thread while a wait is pending.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "YOSCore.h"
#include "YOSIO.h"
#include "YOSObject.h"
#include "YOSSocket.h"
#include "YOSSocketFactoryImpl.h"
#include "YOSSocketImpl.h"
#include "YorelTestSupport.h"

namespace
{
// Fixture with a fresh core for each test. Sockets are handed out as raw pointers that the test
// owns, and they must be released before TearDown gives up the core.
class Sockets : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pCore = CreateCore(2);
        // Fetched after the core is created. The pointer is borrowed from the global and is
        // therefore not released in TearDown.
        m_pFactory = g_pYOSSocketFactory.Get();
    }
    // A result of 0 means this was the last reference, so a test that leaves the core held by
    // someone else fails here.
    void TearDown() override { EXPECT_EQ(m_pCore->Release(), 0); }

    YOSSocket* NewStream()
    {
        YOSSocket* socket = nullptr;
        EXPECT_TRUE(m_pFactory->CreateStreamSocket(&socket));
        return socket;
    }
    YOSSocket* NewDatagram()
    {
        YOSSocket* socket = nullptr;
        EXPECT_TRUE(m_pFactory->CreateDatagramSocket(&socket));
        return socket;
    }
    // A listening loopback socket on a free port.
    YOSSocket* NewListener(uint32_t* port)
    {
        YOSSocket* listener = NewStream();
        // Binding to port 0 lets the kernel pick a free port, so tests running side by side do not
        // collide. The number is known only afterwards, which is why GetLocalPort comes last.
        EXPECT_TRUE(listener->Bind(YOS_SOCKET_LOOPBACK, 0));
        EXPECT_TRUE(listener->Listen(-1));
        EXPECT_TRUE(listener->GetLocalPort(port));
        return listener;
    }
    // A connected pair: `client` made here, `server` accepted.
    void Connect(YOSSocket** client, YOSSocket** server)
    {
        uint32_t port = 0;
        YOSSocket* listener = NewListener(&port);
        *client = NewStream();
        // One thread is enough for both ends: the kernel completes the connection for a listening
        // socket and queues it, so Connect returns before Accept is called. Swapping the two calls
        // would block in Accept.
        EXPECT_TRUE((*client)->Connect(YOS_SOCKET_LOOPBACK, port));
        uint32_t address = 0;
        uint32_t peerPort = 0;
        EXPECT_TRUE(listener->Accept(&address, &peerPort, server));
        EXPECT_EQ(address, YOS_SOCKET_LOOPBACK);
        uint32_t clientPort = 0;
        EXPECT_TRUE((*client)->GetLocalPort(&clientPort));
        // The port seen by the accepting side must be the client's own local port, which proves
        // that the two sockets really belong together.
        EXPECT_EQ(peerPort, clientPort);
        // An accepted socket does not depend on its listener, so the listener can go while the
        // pair stays connected.
        listener->Release();
    }

    YOSCore* m_pCore = nullptr;
    YOSSocketFactory* m_pFactory = nullptr;
};

// Narrows character by character, which is right for ASCII only. That is enough for stream names
// made of digits, dots and a colon.
std::string ToUTF8Name(YOSString* name)
{
    std::string text;
    for (const wchar_t* p = name->GetBuffer(); *p != L'\0'; ++p)
        text += static_cast<char>(*p);
    return text;
}
} // namespace

TEST_F(Sockets, ObjectsKeepTheInterfaceContract)
{
    yoreltest::ExpectInterfaceContract(m_pFactory, {IID_YOSSocketFactory});
    YOSSocket* client = nullptr;
    YOSSocket* server = nullptr;
    Connect(&client, &server);
    yoreltest::ExpectInterfaceContract(client, {IID_YOSSocket});
    yoreltest::ExpectInterfaceContract(server, {IID_YOSSocket});
    YOSSocket* datagram = NewDatagram();
    yoreltest::ExpectInterfaceContract(datagram, {IID_YOSSocket});
    YOSIO* stream = nullptr;
    ASSERT_TRUE(m_pFactory->CreateSocketIO(client, &stream));
    yoreltest::ExpectInterfaceContract(stream, {IID_YOSIO});
    stream->Release();
    datagram->Release();
    server->Release();
    client->Release();

    // Starts as a non-null dummy value, so the null check below proves that the failing call
    // cleared the output and did not just leave it alone.
    YOSIO* none = reinterpret_cast<YOSIO*>(1);
    EXPECT_FALSE(m_pFactory->CreateSocketIO(nullptr, &none));
    EXPECT_EQ(none, nullptr);
}

TEST_F(Sockets, ConnectedPairCarriesBytesBothWaysAndKnowsItsEnds)
{
    YOSSocket* client = nullptr;
    YOSSocket* server = nullptr;
    Connect(&client, &server);

    int32_t sent = 0;
    ASSERT_TRUE(client->Send("hello", 5, &sent));
    EXPECT_EQ(sent, 5);
    char buffer[16] = {};
    int32_t received = 0;
    std::string got;
    // TCP keeps the order of bytes but not the borders of a send: "hello" may arrive as "he" and
    // "llo". The loop collects until five bytes are there and ends early if a receive fails.
    while (got.size() < 5 && server->Receive(buffer, sizeof(buffer), &received))
        got.append(buffer, static_cast<size_t>(received));
    EXPECT_EQ(got, "hello");

    ASSERT_TRUE(server->Send("ok", 2, &sent));
    got.clear();
    while (got.size() < 2 && client->Receive(buffer, sizeof(buffer), &received))
        got.append(buffer, static_cast<size_t>(received));
    EXPECT_EQ(got, "ok");

    uint32_t address = 0;
    uint32_t port = 0;
    uint32_t serverPort = 0;
    EXPECT_TRUE(client->GetPeerAddress(&address, &port));
    // The address output may be null when only the port is wanted.
    EXPECT_TRUE(server->GetLocalAddress(nullptr, &serverPort));
    EXPECT_EQ(address, YOS_SOCKET_LOOPBACK);
    EXPECT_EQ(port, serverPort);
    EXPECT_EQ(client->GetLastError(), YOS_SOCKET_ERROR_NONE);
    server->Release();
    client->Release();
}

TEST_F(Sockets, ReceiveAfterThePeerClosedFailsAsClosedAndCloseTwiceIsFine)
{
    YOSSocket* client = nullptr;
    YOSSocket* server = nullptr;
    Connect(&client, &server);
    EXPECT_TRUE(client->Close());
    char buffer[8];
    // A value that no receive here could produce, so the check for 0 shows that the failing call
    // resets the count.
    int32_t received = 7;
    // The peer's orderly end reaches the system call as a receive of 0 bytes. For a stream socket
    // this must turn into a failure with the closed error, not into a success with nothing read.
    EXPECT_FALSE(server->Receive(buffer, sizeof(buffer), &received));
    EXPECT_EQ(received, 0);
    EXPECT_EQ(server->GetLastError(), YOS_SOCKET_ERROR_CLOSED);

    EXPECT_TRUE(client->Close()) << "a second Close answers 1";
    // Every later wait on the closed socket fails at once.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client->Receive(buffer, sizeof(buffer), &received));
    int32_t sent = 0;
    EXPECT_FALSE(client->Send("x", 1, &sent));
    YOSSocket* accepted = reinterpret_cast<YOSSocket*>(1);
    EXPECT_FALSE(client->Accept(nullptr, nullptr, &accepted));
    EXPECT_EQ(accepted, nullptr);
    // The limit is as long as a single wait turn, so three calls can meet it only if they notice
    // the closed state without waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(client->GetLastError(), YOS_SOCKET_ERROR_CLOSED);
    server->Release();
    client->Release();
}

TEST_F(Sockets, SystemCallFailuresSetErrorOneAndStayUntilTheNextFailure)
{
    uint32_t port = 0;
    YOSSocket* listener = NewListener(&port);
    YOSSocket* second = NewStream();
    EXPECT_FALSE(second->Bind(YOS_SOCKET_LOOPBACK, port)) << "the port is taken";
    EXPECT_EQ(second->GetLastError(), YOS_SOCKET_ERROR_FAILED);
    // A failed bind leaves the socket usable, and the same object can be bound to another port.
    EXPECT_TRUE(second->Bind(YOS_SOCKET_LOOPBACK, 0));
    EXPECT_EQ(second->GetLastError(), YOS_SOCKET_ERROR_FAILED) << "success does not reset the error";
    second->Release();
    listener->Release();

    // Nothing listens on a port whose listener is gone.
    YOSSocket* lonely = NewStream();
    // port still holds the number of the released listener, so the connection is refused at once
    // and no timeout is needed.
    EXPECT_FALSE(lonely->Connect(YOS_SOCKET_LOOPBACK, port));
    EXPECT_EQ(lonely->GetLastError(), YOS_SOCKET_ERROR_FAILED);
    uint32_t address = 0;
    // A socket without a connection has no peer to name, so this fails too.
    EXPECT_FALSE(lonely->GetPeerAddress(&address, &port));
    lonely->Release();
}

TEST_F(Sockets, ConnectToHostTakesDottedAddressesAndNamesAndReportsUnresolvedOnes)
{
    uint32_t port = 0;
    YOSSocket* listener = NewListener(&port);
    struct Case
    {
        const wchar_t* host;
        bool connects;
    };
    // The name under .invalid is reserved and never resolves, so that case needs no network. The
    // last three cases must fail while the address is worked out, before any connection is tried,
    // which is what the unresolved error tells apart from a refused connection.
    const Case cases[] = {
        {L"127.0.0.1", true},
        {L"localhost", true},
        {L"no-such-host.invalid", false},
        {L"255.255.255.255", false}, // all ones is no address
        {L"", false},
    };
    for (const Case& c : cases)
    {
        // The trace shows only the length of the host text: 9, 9, 20, 15 and 0 in the order of the
        // table.
        SCOPED_TRACE(testing::Message() << "host " << static_cast<int>(std::wcslen(c.host)));
        YOSSocket* socket = NewStream();
        EXPECT_EQ(socket->ConnectToHost(c.host, port) != 0, c.connects);
        if (c.connects)
        {
            YOSSocket* accepted = nullptr;
            // Takes the finished connection out of the listener's queue, so that the next case
            // accepts its own and not a leftover.
            EXPECT_TRUE(listener->Accept(nullptr, nullptr, &accepted));
            YOSSafeRelease(accepted);
        }
        else
        {
            EXPECT_EQ(socket->GetLastError(), YOS_SOCKET_ERROR_UNRESOLVED);
        }
        socket->Release();
    }
    YOSSocket* socket = NewStream();
    EXPECT_FALSE(socket->ConnectToHost(nullptr, port));
    socket->Release();
    listener->Release();
}

TEST_F(Sockets, CloseFromAnotherThreadEndsBlockedWaitsWithinATurn)
{
    YOSSocket* client = nullptr;
    YOSSocket* server = nullptr;
    Connect(&client, &server);
    uint32_t port = 0;
    YOSSocket* listener = NewListener(&port);

    // What one blocked thread reports. The result starts at 1, so a 0 must come from the call
    // itself. It is a plain value because it is read only after the join, whereas done is polled
    // during the wait and has to be atomic.
    struct Waiter
    {
        std::atomic<bool> done{false};
        YOSBOOL result = 1;
    };
    Waiter receiving;
    Waiter accepting;
    std::thread receiver([&] {
        char buffer[8];
        int32_t received = 0;
        receiving.result = server->Receive(buffer, sizeof(buffer), &received);
        receiving.done = true;
    });
    std::thread acceptor([&] {
        YOSSocket* accepted = nullptr;
        accepting.result = listener->Accept(nullptr, nullptr, &accepted);
        YOSSafeRelease(accepted);
        accepting.done = true;
    });
    // Longer than two wait turns of 100 ms. Both threads must still be blocked afterwards, which
    // shows that a turn without data does not end the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_FALSE(receiving.done);
    EXPECT_FALSE(accepting.done);

    const auto start = std::chrono::steady_clock::now();
    // The sockets are closed but not released here: the two threads are still inside calls on
    // them. The references are dropped only after both joins.
    EXPECT_TRUE(server->Close());
    EXPECT_TRUE(listener->Close());
    EXPECT_TRUE(yoreltest::WaitFor([&] { return receiving.done && accepting.done; }));
    // One 100 ms turn, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    receiver.join();
    acceptor.join();
    EXPECT_FALSE(receiving.result);
    EXPECT_FALSE(accepting.result);
    EXPECT_EQ(server->GetLastError(), YOS_SOCKET_ERROR_CLOSED);
    EXPECT_EQ(listener->GetLastError(), YOS_SOCKET_ERROR_CLOSED);
    listener->Release();
    server->Release();
    client->Release();
}

TEST_F(Sockets, WaitingReceivesTakeBytesAsTheyComeAndEndOnACloseOrThePeersEnd)
{
    YOSSocket* client = nullptr;
    YOSSocket* server = nullptr;
    Connect(&client, &server);
    // ReceiveWaiting and SendPiecesNow are called on the implementation class, hence the casts
    // from the interface pointers.
    YOSSocketImpl* waiting = static_cast<YOSSocketImpl*>(server);

    // Pieces sent in one call arrive whole and in order.
    const iovec pieces[] = {{const_cast<char*>("ab"), 2}, {const_cast<char*>("cde"), 3}};
    size_t sent = 0;
    ASSERT_TRUE(static_cast<YOSSocketImpl*>(client)->SendPiecesNow(pieces, 2, &sent));
    EXPECT_EQ(sent, 5u);
    char buffer[16] = {};
    int32_t received = 0;
    int32_t total = 0;
    // Each round appends behind the bytes already there and asks only for the rest. If "ab" came
    // first, the next call would write at offset 2 and take at most 3 bytes.
    while (total < 5 && waiting->ReceiveWaiting(buffer + total, 5 - total, &received))
        total += received;
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(total)), "abcde");

    // A receive waiting before the bytes come takes them when they do.
    std::atomic<int32_t> late{0};
    std::thread reader([&] {
        char byte = 0;
        int32_t count = 0;
        if (waiting->ReceiveWaiting(&byte, 1, &count) && byte == 'z')
            late = count;
    });
    // Gives the reader time to be waiting before the byte is sent. If it is slower than that, the
    // result is the same, so the pause cannot make the test fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int32_t one = 0;
    ASSERT_TRUE(client->Send("z", 1, &one));
    reader.join();
    EXPECT_EQ(late, 1);

    // The peer's end, then a Close from another thread, end a waiting receive as closed.
    struct Case
    {
        bool byPeer;
    };
    // Each case needs a new pair, since the previous one ends with a closed connection. In both
    // cases the blocked end is near.
    for (const Case& each : {Case{true}, Case{false}})
    {
        YOSSocket* near = nullptr;
        YOSSocket* far = nullptr;
        Connect(&far, &near);
        std::atomic<bool> done{false};
        YOSBOOL result = 1;
        std::thread blocked([&] {
            char byte = 0;
            int32_t count = 0;
            result = static_cast<YOSSocketImpl*>(near)->ReceiveWaiting(&byte, 1, &count);
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(done);
        // Either the peer ends the connection or the waiting socket is closed locally. The waiting
        // side must report the same closed error for both.
        EXPECT_TRUE(each.byPeer ? far->Close() : near->Close());
        EXPECT_TRUE(yoreltest::WaitFor([&] { return done.load(); })) << "by peer: " << each.byPeer;
        blocked.join();
        EXPECT_FALSE(result);
        EXPECT_EQ(near->GetLastError(), YOS_SOCKET_ERROR_CLOSED);
        near->Release();
        far->Release();
    }
    server->Release();
    client->Release();
}

TEST_F(Sockets, DatagramsCarryTheirSenderAndMayBeEmpty)
{
    YOSSocket* receiver = NewDatagram();
    ASSERT_TRUE(receiver->Bind(YOS_SOCKET_LOOPBACK, 0));
    uint32_t port = 0;
    ASSERT_TRUE(receiver->GetLocalPort(&port));
    YOSSocket* sender = NewDatagram();
    // Bound explicitly so that the sender's port is known before anything is sent and can be
    // compared with what the receiver reports.
    ASSERT_TRUE(sender->BindPort(0));
    uint32_t senderPort = 0;
    ASSERT_TRUE(sender->GetLocalPort(&senderPort));

    int32_t sent = 0;
    ASSERT_TRUE(sender->SendTo("ping", 4, &sent, YOS_SOCKET_LOOPBACK, port));
    EXPECT_EQ(sent, 4);
    ASSERT_TRUE(sender->SendTo("", 0, &sent, YOS_SOCKET_LOOPBACK, port));
    char buffer[16];
    int32_t received = -1;
    uint32_t from = 0;
    uint32_t fromPort = 0;
    // One call takes exactly one datagram, so no collecting loop is needed as with streams: the
    // first gives 4 bytes, the second 0.
    ASSERT_TRUE(receiver->ReceiveFrom(buffer, sizeof(buffer), &received, &from, &fromPort));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(received)), "ping");
    EXPECT_EQ(from, YOS_SOCKET_LOOPBACK);
    EXPECT_EQ(fromPort, senderPort);
    ASSERT_TRUE(receiver->ReceiveFrom(buffer, sizeof(buffer), &received, &from, &fromPort));
    EXPECT_EQ(received, 0) << "an empty datagram is a success with 0 bytes";
    sender->Release();
    receiver->Release();
}

TEST_F(Sockets, DatagramSocketsMaySendToTheBroadcastAddress)
{
    // A plain socket without SO_BROADCAST is refused with EACCES only where a
    // route for the broadcast address exists; elsewhere nothing can be sent.
    const int plain = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(plain, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(0xFFFFFFFFu);
    to.sin_port = htons(9);
    // errno is meaningful only after a failed call, so it is read behind the && and stored before
    // close can change it.
    const bool refused = ::sendto(plain, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) < 0 &&
                         errno == EACCES;
    ::close(plain);
    // Also skips when the plain socket failed for another reason or was allowed to send. The check
    // below proves something only where a socket without the option is refused.
    if (!refused)
        GTEST_SKIP() << "no route for the broadcast address on this machine";
    YOSSocket* socket = NewDatagram();
    int32_t sent = 0;
    // The plain socket was just refused for the same address and port, so success here means that
    // datagram sockets come with SO_BROADCAST set.
    EXPECT_TRUE(socket->SendTo("x", 1, &sent, 0xFFFFFFFFu, 9));
    EXPECT_EQ(sent, 1);
    socket->Release();
}

TEST_F(Sockets, StreamReadsWholeElementsAndMapsSocketErrors)
{
    YOSSocket* client = nullptr;
    YOSSocket* server = nullptr;
    Connect(&client, &server);
    YOSIO* reader = nullptr;
    YOSIO* writer = nullptr;
    ASSERT_TRUE(m_pFactory->CreateSocketIO(server, &reader));
    ASSERT_TRUE(m_pFactory->CreateSocketIO(client, &writer));
    EXPECT_TRUE(reader->IsOpen());
    EXPECT_EQ(reader->GetMode(), 3u);

    YOSString* name = nullptr;
    ASSERT_TRUE(writer->GetName(&name));
    uint32_t clientPort = 0;
    client->GetLocalPort(&clientPort);
    // A stream is named after the local address and port of its socket, here the client's end and
    // not the peer's.
    EXPECT_EQ(ToUTF8Name(name), "127.0.0.1:" + std::to_string(clientPort));
    name->Release();

    uint32_t written = 0;
    ASSERT_TRUE(writer->Write("abcdef", 1, 6, &written));
    EXPECT_EQ(written, 6u);
    // Wait until all six bytes are there, so that one receive takes them.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint32_t elements[2] = {};
    uint32_t read = 0;
    // Asks for two elements, 8 bytes, with 6 on the way. Read does not wait for the missing 2
    // bytes but counts the whole elements it got: 6 / 4 = 1. A receive of only 3 bytes would give
    // 0, hence the pause above.
    ASSERT_TRUE(reader->Read(elements, 4, 2, &read));
    EXPECT_EQ(read, 1u) << "6 bytes are one whole 4-byte element";

    uint32_t position = 0;
    // Gives calls with different parameters one common shape, so a single loop can check them.
    // Lambdas without captures convert to plain function pointers, and those that need no output
    // ignore the second argument.
    struct Unsupported
    {
        const char* name;
        YOSBOOL (*call)(YOSIO*, uint32_t*);
    };
    const Unsupported unsupported[] = {
        {"SeekForward", [](YOSIO* s, uint32_t* p) { return s->SeekForward(1, p); }},
        {"SeekBackward", [](YOSIO* s, uint32_t* p) { return s->SeekBackward(1, p); }},
        {"GetPosition", [](YOSIO* s, uint32_t* p) { return s->GetPosition(p); }},
        {"SetPosition", [](YOSIO* s, uint32_t*) { return s->SetPosition(0); }},
        {"GetSize", [](YOSIO* s, uint32_t* p) { return s->GetSize(p); }},
        {"Flush", [](YOSIO* s, uint32_t*) { return s->Flush(); }},
        {"Lock", [](YOSIO* s, uint32_t*) { return s->Lock(); }},
        {"Unlock", [](YOSIO* s, uint32_t*) { return s->Unlock(); }},
        {"Open", [](YOSIO* s, uint32_t*) { return s->Open(L"x", 3); }},
    };
    for (const Unsupported& u : unsupported)
    {
        SCOPED_TRACE(u.name);
        EXPECT_FALSE(u.call(reader, &position));
        EXPECT_EQ(reader->GetLastError(), YOS_IO_ERROR_NOT_ALLOWED);
    }

    // The peer goes: the read fails as "not open".
    EXPECT_TRUE(writer->Close());
    EXPECT_FALSE(writer->IsOpen());
    // Unlike a socket, where a second Close answers 1, a closed stream refuses another Close and
    // sets an error.
    EXPECT_FALSE(writer->Close());
    EXPECT_EQ(writer->GetLastError(), YOS_IO_ERROR_NOT_OPEN);
    // Closes the socket itself, so the reader sees the end whatever the stream's Close did to it.
    // A repeated Close on a socket is allowed.
    client->Close();
    EXPECT_FALSE(reader->Read(elements, 4, 2, &read));
    EXPECT_EQ(read, 0u);
    // The socket's closed error comes out of the stream as "not open", the same code a closed
    // stream gives.
    EXPECT_EQ(reader->GetLastError(), YOS_IO_ERROR_NOT_OPEN);
    reader->Release();
    writer->Release();
    server->Release();
    client->Release();
}

TEST_F(Sockets, SendToAGonePeerFailsWithoutKillingTheProcess)
{
    YOSSocket* client = nullptr;
    YOSSocket* server = nullptr;
    Connect(&client, &server);
    // Only closed, not released, so the object stays valid until the end of the test while the
    // connection is gone.
    server->Close();
    // The first sends may still be taken by the kernel; a reset peer soon refuses.
    std::string block(65536, 'x');
    // Writing to a reset connection raises SIGPIPE by default, which would end the whole test run.
    // Send has to suppress the signal and return a failure instead.
    bool failed = false;
    // Up to 200 tries with a 1 ms pause give the peer's reset time to arrive. The loop stops at
    // the first refused send.
    for (int i = 0; i < 200 && !failed; ++i)
    {
        int32_t sent = 0;
        failed = !client->Send(block.data(), static_cast<int32_t>(block.size()), &sent);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(failed);
    // The general failure and not the closed error: the client's own socket is still open, and it
    // was the system call that failed.
    EXPECT_EQ(client->GetLastError(), YOS_SOCKET_ERROR_FAILED);
    server->Release();
    client->Release();
}
