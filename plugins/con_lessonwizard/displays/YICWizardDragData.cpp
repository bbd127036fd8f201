/*
 * Packs the ids of dragged items into a flat run of bytes and unpacks them again at the drop. Put
 * and Get do the copying in both directions, so the layout stays the same on either side. The
 * decoder checks size, then count, then process, then sequence, and stops at the first that
 * disagrees; YICDragDataProblem turns that result into log text. No state is kept between calls.
 */
#include "YICWizardDragData.h"

#include <cstring>

namespace
{
void Put(std::vector<uint8_t>& bytes, uint32_t value)
{
    uint8_t raw[sizeof(value)];
    std::memcpy(raw, &value, sizeof(value));
    bytes.insert(bytes.end(), raw, raw + sizeof(value));
}

// Copies instead of casting the pointer, since the bytes need not be aligned for a 32-bit read.
// The caller makes sure that four bytes are there.
uint32_t Get(const uint8_t* bytes)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}
} // namespace

std::vector<uint8_t> YICEncodeDragData(uint32_t process, int32_t sequence,
                                       const std::vector<YIC_ACTIVITY_ITEM_IDS>& items)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(YIC_DRAG_HEADER_SIZE + items.size() * YIC_DRAG_ITEM_SIZE);
    Put(bytes, process);
    Put(bytes, static_cast<uint32_t>(sequence));
    Put(bytes, static_cast<uint32_t>(items.size()));
    for (const YIC_ACTIVITY_ITEM_IDS& item : items)
    {
        Put(bytes, static_cast<uint32_t>(item.imageID));
        Put(bytes, static_cast<uint32_t>(item.entityID));
    }
    return bytes;
}

YICDragDataResult YICDecodeDragData(const uint8_t* bytes, size_t size, uint32_t process, int32_t sequence,
                                    YIC_DRAG_HEADER* header, std::vector<YIC_ACTIVITY_ITEM_IDS>* items)
{
    if (items != nullptr)
        items->clear();
    // The header size is tested first because the subtraction is unsigned and would wrap for
    // shorter input. 28 bytes pass as a header and two items (16 % 8 = 0), 12 bytes as a header
    // alone.
    if (bytes == nullptr || size < YIC_DRAG_HEADER_SIZE || (size - YIC_DRAG_HEADER_SIZE) % YIC_DRAG_ITEM_SIZE != 0)
        return YICDragDataResult::kWrongSize;
    YIC_DRAG_HEADER read;
    read.process = Get(bytes);
    read.sequence = static_cast<int32_t>(Get(bytes + 4));
    read.count = Get(bytes + 8);
    if (header != nullptr)
        *header = read;
    const size_t count = (size - YIC_DRAG_HEADER_SIZE) / YIC_DRAG_ITEM_SIZE;
    if (count > YIC_DRAG_MAX_ITEMS)
        return YICDragDataResult::kWrongSize;
    // The loop below runs on the count derived from the size; the header's own count only has to
    // agree with it. The header is already handed out, so a caller can read it even when the data
    // is refused from here on.
    if (read.count != count)
        return YICDragDataResult::kCountMismatch;
    if (read.process != process)
        return YICDragDataResult::kOtherProcess;
    if (read.sequence != sequence)
        return YICDragDataResult::kStale;
    if (items != nullptr)
    {
        items->reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t* at = bytes + YIC_DRAG_HEADER_SIZE + i * YIC_DRAG_ITEM_SIZE;
            YIC_ACTIVITY_ITEM_IDS ids;
            ids.imageID = static_cast<int32_t>(Get(at));
            ids.entityID = static_cast<int32_t>(Get(at + 4));
            items->push_back(ids);
        }
    }
    return YICDragDataResult::kOk;
}

const wchar_t* YICDragDataProblem(YICDragDataResult result)
{
    switch (result)
    {
    case YICDragDataResult::kOk:
        return L"";
    case YICDragDataResult::kWrongSize:
        return L"Drag data of the wrong size dropped\n";
    case YICDragDataResult::kCountMismatch:
        return L"Drag data whose count disagrees with its bytes dropped\n";
    case YICDragDataResult::kOtherProcess:
        return L"Drag data of another process dropped\n";
    case YICDragDataResult::kStale:
        return L"Drag data of an older build of the buckets dropped\n";
    }
    return L"";
}
