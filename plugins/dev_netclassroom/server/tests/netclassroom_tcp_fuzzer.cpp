// Any bytes as what arrives on a classroom TCP connection, read by the
// transport itself: the first byte picks the side (even: a connection the
// server accepted, odd: a client's, which offers all three protocols), the
// rest comes through a local stream socket into the connection's own
// framing (4-byte big-endian lengths, keep-alives, the side's limit), and
// each message it hands out goes to the protocol engine in whatever state
// it is in; what arrives is written back. The run ends when the connection
// meets the end of the bytes or closes itself. Nothing may crash, leak or
// read out of bounds.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "SessionFuzzSupport.h"
#include "YMPTCPConnection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool server = (data[0] & 1) == 0;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return 0;
    boost::asio::io_context io;
    boost::shared_ptr<YMPTCPConnection> connection = YMPTCPConnection::Create(io, server ? 1 : 0);
    boost::system::error_code assigned;
    connection->GetSocket().assign(boost::asio::ip::tcp::v4(), ends[0], assigned);
    if (assigned)
    {
        ::close(ends[0]);
        ::close(ends[1]);
        return 0;
    }
    std::atomic<bool> ended{false};
    connection->ConnectErrorHandler([&ended](const boost::system::error_code&) { ended = true; });
    YMPProtocolPtr protocol = sessionfuzz::StartEngine(connection, server);
    // The peer: the bytes, then the end of its sending; what comes back is
    // read and dropped, so that the engine's answers never fill the socket.
    std::thread peer([&] {
        const uint8_t* at = data + 1;
        size_t left = size - 1;
        while (left > 0)
        {
            const ssize_t sent = ::send(ends[1], at, left, MSG_NOSIGNAL);
            if (sent <= 0)
                break;
            at += sent;
            left -= size_t(sent);
        }
        ::shutdown(ends[1], SHUT_WR);
        char sink[4096];
        while (::recv(ends[1], sink, sizeof(sink), 0) > 0)
        {
        }
    });
    // Handlers run until the connection ends; the engine's timers (seconds
    // away) never come first.
    while (!ended && io.run_one() > 0)
    {
    }
    protocol->Close();
    connection->Disconnect();
    ::shutdown(ends[1], SHUT_RDWR);
    peer.join();
    ::close(ends[1]);
    io.restart();
    io.poll();
    return 0;
}
