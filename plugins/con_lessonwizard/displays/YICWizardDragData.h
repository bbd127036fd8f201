// The wizard's drag data: a 12-byte header (the process id, the data
// service's sequence number and the item count, each 32 bits) and then 8
// bytes per dragged item, the picture's asset id and the entity's id, all
// in the machine's byte order. The numbers mean something only in the
// process that made them and only while the buckets they came from are the
// current ones: a reader refuses data of another process or of an older
// build of the buckets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "YICActivityTypes.h"

constexpr size_t YIC_DRAG_HEADER_SIZE = 12;
constexpr size_t YIC_DRAG_ITEM_SIZE = 8;
// The most items one drag carries; the pool holds far fewer.
constexpr uint32_t YIC_DRAG_MAX_ITEMS = 4096;

struct YIC_DRAG_HEADER
{
    uint32_t process = 0;
    int32_t sequence = 0;
    uint32_t count = 0;
};

enum class YICDragDataResult
{
    kOk,
    kWrongSize,     // no whole header, or bytes that are no whole items
    kCountMismatch, // the header's count is not the number of items
    kOtherProcess,  // made by another process
    kStale,         // made under an older build of the buckets
};

std::vector<uint8_t> YICEncodeDragData(uint32_t process, int32_t sequence,
                                       const std::vector<YIC_ACTIVITY_ITEM_IDS>& items);
// Reads the bytes (any bytes) into the header and the items; the items are
// filled only for kOk. `process` and `sequence` are the reader's own.
YICDragDataResult YICDecodeDragData(const uint8_t* bytes, size_t size, uint32_t process, int32_t sequence,
                                    YIC_DRAG_HEADER* header, std::vector<YIC_ACTIVITY_ITEM_IDS>* items);
// A line for the log about a refused drag.
const wchar_t* YICDragDataProblem(YICDragDataResult result);
