// Any payload, decoded as the server side of a connection decodes one: the
// header, then what a device sends the suite (management messages 1, 4 and
// 6, voter data of both versions, tablet messages 513, 515 to 518 and 520).
// Whatever reads must write back to bytes that read the same again.
// Replayed over its seed corpus by every test run; `make fuzz` links it with
// libFuzzer.
#include "ProtocolFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return codecfuzz::FuzzPayload(codecfuzz::Side::Server, data, size);
}
