// Any bytes as a block another process sent a camera's message object, at
// the bus host and at a client: only a whole message of the side's codes
// is taken, and what it takes is one of them.
#include <cstdint>
#include <cstdlib>

#include "YDCCameraCommands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool busHost : {true, false})
    {
        uint32_t code = 0xFFFFFFFFu;
        if (!YDCDecodeBusMessage(data, size, busHost, &code))
            continue;
        const bool whole = size == YDC_BUS_MESSAGE_SIZE && data[0] == 16 && data[1] == 0 && data[2] == 0 && data[3] == 0;
        const bool ours = busHost ? code == 1 || code == 5 : code == 6;
        if (!whole || !ours || data[5] != 1 || data[4] != code)
            std::abort();
    }
    return 0;
}
