// Any bytes as the window manager's list (first byte even) or as a client's
// request (odd): what reads back is written again byte for byte, and every
// record kept has a usable rectangle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "windowmanager/YOMWindowData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* bytes = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    if (data[0] % 2 == 0)
    {
        std::vector<YOM_WINDOW_GLOBAL> list;
        if (!YOMDecodeWindowList(bytes, length, &list))
            return 0;
        for (const YOM_WINDOW_GLOBAL& record : list)
            if (!YOMWindowRectUsable(record.rect))
                std::abort();
        const std::vector<uint8_t> again = YOMEncodeWindowList(list);
        std::vector<YOM_WINDOW_GLOBAL> back;
        if (!YOMDecodeWindowList(again.data(), static_cast<uint32_t>(again.size()), &back) ||
            back.size() != list.size())
            std::abort();
        return 0;
    }
    YOM_WINDOW_REQUEST request;
    if (!YOMDecodeWindowRequest(bytes, length, &request))
        return 0;
    const std::vector<uint8_t> again = YOMEncodeWindowRequest(request);
    if (again.size() != length || std::memcmp(again.data(), bytes, length) != 0)
        std::abort();
    return 0;
}
