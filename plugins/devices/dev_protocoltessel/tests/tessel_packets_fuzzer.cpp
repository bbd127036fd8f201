// Any bytes as what a tablet behind a hub sends: read as remote packets by
// the tablet's protocol until the stream ends. Nothing may read past a
// packet, and every report is one of the protocol's codes.
#include <cstdlib>

#include "YBSSocketConnection.h"
#include "YBSTesselProtocolImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    YDKPtr<ybstest::InputIO> stream;
    stream.Attach(new ybstest::InputIO(data, size));
    YDKPtr<YBSTesselProtocolImpl> protocol;
    protocol.Attach(new YBSTesselProtocolImpl());
    protocol->AttachStream(stream);
    for (size_t reads = 0; reads < 4 * size + 16; ++reads)
    {
        uint32_t index = 0, buttons = 0;
        YOSPOINT point{0, 0};
        const int32_t code = protocol->ReadEvent(&index, &buttons, &point);
        switch (code)
        {
        case 0:
        case 256:
        case 257:
        case 258:
        case 260:
        case 264:
        case 271:
            break;
        case 768:
            return 0;
        default:
            std::abort();
        }
    }
    return 0;
}
