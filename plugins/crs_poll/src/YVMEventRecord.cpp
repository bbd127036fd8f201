/*
 * Turns change events and class ids into fixed-size byte arrays and back. Everything goes through
 * Put32 and Get32, and the date through DateFields, so writer and reader share one byte order and
 * one field order. The readers check pointers and size first and leave the output alone when they
 * refuse.
 */
#include "YVMEventRecord.h"

namespace
{
// Shifts rather than copies memory, so the bytes are the same on any host: 0x01020304 becomes 04
// 03 02 01.
void Put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Get32(const uint8_t* at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

// Fixes the order of the date fields in the record, with dayOfWeek before day. The index must be 0
// to 7.
uint16_t* DateFields(YOS_SYSTEM_TIME& date, int index)
{
    uint16_t* fields[] = {&date.year, &date.month, &date.dayOfWeek, &date.day,
                          &date.hour, &date.minute, &date.second, &date.milliseconds};
    return fields[index];
}
} // namespace

void YVMWriteEventRecord(const YVMEventRecord& record, uint8_t (&bytes)[YVM_EVENT_RECORD_SIZE])
{
    Put32(bytes, record.group);
    Put32(bytes + 4, record.code);
    Put32(bytes + 8, static_cast<uint32_t>(record.kind));
    for (int i = 0; i < 3; ++i)
        Put32(bytes + 12 + 4 * i, static_cast<uint32_t>(record.ids[i]));
    // A copy, because DateFields needs a date it may modify.
    YOS_SYSTEM_TIME date = record.date;
    for (int i = 0; i < 8; ++i)
    {
        const uint16_t field = *DateFields(date, i);
        bytes[24 + 2 * i] = static_cast<uint8_t>(field);
        bytes[25 + 2 * i] = static_cast<uint8_t>(field >> 8);
    }
}

bool YVMReadEventRecord(const uint8_t* bytes, uint32_t size, YVMEventRecord* record)
{
    if (bytes == nullptr || size != YVM_EVENT_RECORD_SIZE || record == nullptr)
        return false;
    record->group = Get32(bytes);
    record->code = Get32(bytes + 4);
    // Negative values survive the trip through unsigned: -1 is written as four FF bytes and read
    // back as -1.
    record->kind = static_cast<int32_t>(Get32(bytes + 8));
    for (int i = 0; i < 3; ++i)
        record->ids[i] = static_cast<int32_t>(Get32(bytes + 12 + 4 * i));
    for (int i = 0; i < 8; ++i)
        *DateFields(record->date, i) = static_cast<uint16_t>(bytes[24 + 2 * i] | (bytes[25 + 2 * i] << 8));
    return true;
}

void YVMWriteClassId(int32_t id, uint8_t (&bytes)[YVM_ACTIVE_CLASS_SIZE])
{
    Put32(bytes, static_cast<uint32_t>(id));
}

bool YVMReadClassId(const uint8_t* bytes, uint32_t size, int32_t* id)
{
    if (bytes == nullptr || size != YVM_ACTIVE_CLASS_SIZE || id == nullptr)
        return false;
    *id = static_cast<int32_t>(Get32(bytes));
    return true;
}
