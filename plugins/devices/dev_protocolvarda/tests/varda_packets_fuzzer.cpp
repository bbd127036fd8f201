// Any bytes as what a pen behind a hub sends: read as remote packets by the
// pen's protocol until the stream ends. Nothing may read past a packet, and
// every report is one of the protocol's codes.
#include <cstdlib>

#include "YBSSocketConnection.h"
#include "YBSVardaProtocolImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    YDKPtr<ybstest::InputIO> stream;
    stream.Attach(new ybstest::InputIO(data, size));
    YDKPtr<YBSVardaProtocolImpl> protocol;
    protocol.Attach(new YBSVardaProtocolImpl([] { return true; }));
    protocol->SetEventMode(1);
    protocol->AttachStream(stream);
    for (size_t reads = 0; reads < 4 * size + 16; ++reads)
    {
        uint32_t index = 0, value = 0;
        YOSPOINT point{0, 0};
        const int32_t code = protocol->ReadEvent(&index, &value, &point);
        if (code != 0 && code != 256 && code != 257 && code != 258 && code != 512 && code != 768)
            std::abort();
        if (code == 768 && protocol->Pending() == 0)
            break;
    }
    return 0;
}
