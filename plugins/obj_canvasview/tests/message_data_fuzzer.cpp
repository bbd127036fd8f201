// Any bytes as message data of every kind of "YOMDocumentManager", applied
// by a bus host's message manager. The first byte picks the kind (0-6).
#include <cstddef>
#include <cstdint>

#include "CanvasFuzzEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static canvasfuzz::Environment environment;
    if (size == 0)
        return 0;
    environment.Messages()->ApplyData(data[0] % 7, data + 1, static_cast<uint32_t>(size - 1));
    environment.Messages()->AcceptsCommand(1u, 1u);
    return 0;
}
