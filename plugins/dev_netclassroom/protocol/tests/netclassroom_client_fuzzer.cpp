// Any payload, decoded as the client side of a connection decodes one: the
// header, then what the suite sends a device (management messages 2, 3, 5
// and 7, vote messages 256 of both versions to 259, tablet messages 512,
// 514, 515, 517, 518 and 519).
// Whatever reads must write back to bytes that read the same again.
// Replayed over its seed corpus by every test run; `make fuzz` links it with
// libFuzzer.
#include "ProtocolFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return codecfuzz::FuzzPayload(codecfuzz::Side::Client, data, size);
}
