// Any first payload of a connection, read as the client's handshake (by a
// server) and as the server's answer (by a client). Whatever reads must
// write back to bytes that read the same again.
// Replayed over its seed corpus by every test run; `make fuzz` links it with
// libFuzzer.
#include "ProtocolFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    codecfuzz::QuietLog();
    codecfuzz::CheckElement<YMPClientHandshakeMessage>(data, size);
    codecfuzz::CheckElement<YMPServerHandshakeMessage>(data, size);
    return 0;
}
