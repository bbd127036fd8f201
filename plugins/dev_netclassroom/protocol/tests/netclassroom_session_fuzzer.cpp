// A whole session's received bytes, as the protocol engine meets them: the
// first byte picks the side (even: the server end, odd: a client end that
// offered all three protocols), the rest is the TCP stream of 4-byte
// big-endian lengths and payloads. Each payload goes to the engine over an
// in-memory connection in whatever state it is in: the handshake first, then
// message decoding and dispatch; what arrives is written back. A length over
// the side's limit ends the session, as the connection closes then.
// Replayed over its seed sessions by every test run; `make fuzz` links it
// with libFuzzer.
#include "MemoryConnection.h"
#include "SessionFuzzSupport.h"

namespace
{
constexpr uint32_t SERVER_LIMIT = 102400;
constexpr uint32_t CLIENT_LIMIT = 10485760;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool server = (data[0] & 1) == 0;
    boost::asio::io_context io; // never run: timers and the peer's deliveries stay pending
    auto pair = MemoryConnection::Pair(io);
    boost::shared_ptr<MemoryConnection> end = server ? pair.first : pair.second;
    YMPProtocolPtr protocol = sessionfuzz::StartEngine(end, server);
    const uint32_t limit = server ? SERVER_LIMIT : CLIENT_LIMIT;
    size_t at = 1;
    while (size - at >= 4)
    {
        const uint32_t length = (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) |
                                (uint32_t(data[at + 2]) << 8) | uint32_t(data[at + 3]);
        at += 4;
        if (length > limit || length > size - at)
            break;
        end->Deliver(std::vector<uint8_t>(data + at, data + at + length));
        at += length;
    }
    protocol->Close();
    return 0;
}
