// Any bytes as the wizard's drag data: the reader never reads past them,
// accepts them only when they are a whole header and whole items that its
// count agrees with, and what it accepts writes back to the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "YICWizardDragData.h"

namespace
{
void Check(bool holds)
{
    if (!holds)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Once as a stranger, once as the process and build that made them.
    std::vector<YIC_ACTIVITY_ITEM_IDS> items;
    YIC_DRAG_HEADER header;
    const YICDragDataResult stranger = YICDecodeDragData(data, size, 0xFFFFFFFFu, -1, &header, &items);
    Check(stranger != YICDragDataResult::kOk || (header.process == 0xFFFFFFFFu && header.sequence == -1));
    if (stranger == YICDragDataResult::kWrongSize)
    {
        Check(items.empty());
        return 0;
    }
    Check(size >= YIC_DRAG_HEADER_SIZE);
    const YICDragDataResult own = YICDecodeDragData(data, size, header.process, header.sequence, nullptr, &items);
    if (own != YICDragDataResult::kOk)
    {
        Check(own == YICDragDataResult::kCountMismatch && items.empty());
        return 0;
    }
    Check(items.size() == header.count);
    const std::vector<uint8_t> again = YICEncodeDragData(header.process, header.sequence, items);
    Check(again.size() == size && std::memcmp(again.data(), data, size) == 0);
    return 0;
}
