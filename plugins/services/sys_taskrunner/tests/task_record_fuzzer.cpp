// Any bytes as the nine stored values of a task (each a length byte and
// its bytes, in the order they are stored). Nothing may crash or read out
// of bounds; what is read keeps the record sound and reads back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "YCETaskRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    YCE_TASK_RECORD record;
    record.guid = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    const YOSGUID id = record.guid;
    size_t at = 0;
    for (const wchar_t* name : YCE_TASK_VALUE_NAMES)
    {
        if (at >= size)
            break;
        const size_t length = data[at++];
        const size_t taken = length < size - at ? length : size - at;
        YCEReadTaskValue(&record, name, data + at, taken);
        at += taken;
    }
    if (!YOSIsEqualId(record.guid, id) || record.type < 0 || record.type > 6 ||
        record.name.find(L'\0') != std::wstring::npos || record.description.find(L'\0') != std::wstring::npos ||
        record.active > 1 || record.firstTime > 1)
        std::abort();
    YCE_TASK_RECORD again;
    again.guid = id;
    for (const wchar_t* name : YCE_TASK_VALUE_NAMES)
    {
        const std::vector<uint8_t> bytes = YCEWriteTaskValue(record, name);
        if (!YCEReadTaskValue(&again, name, bytes.data(), bytes.size()))
            std::abort();
    }
    if (again.name != record.name || again.description != record.description || again.type != record.type ||
        again.unit != record.unit || again.active != record.active || again.firstTime != record.firstTime ||
        std::memcmp(&again.start, &record.start, 16) != 0 || std::memcmp(&again.run, &record.run, 16) != 0)
        std::abort();
    return 0;
}
