// Any bytes as one received advertisement datagram. Nothing may crash or
// read beyond the datagram, and a packet is accepted only when it encodes
// back to exactly the bytes received.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "YNSServicePacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    // A block of exactly the datagram's size, so that the sanitizer sees
    // every read past its end.
    std::unique_ptr<uint8_t[]> datagram(new uint8_t[size == 0 ? 1 : size]);
    for (size_t i = 0; i < size; ++i)
        datagram[i] = data[i];
    YNS_SERVICE_PACKET packet;
    if (!YNSDecodePacket(datagram.get(), size, &packet))
        return 0;
    const std::vector<uint8_t> again = YNSEncodePacket(packet.type, packet.id, packet.name.c_str(),
                                                       packet.data.data(), packet.data.size());
    if (again.size() != size || !std::equal(again.begin(), again.end(), datagram.get()))
    {
        std::fprintf(stderr, "service_packet_fuzzer: an accepted packet does not encode back to its bytes\n");
        std::abort();
    }
    return 0;
}
