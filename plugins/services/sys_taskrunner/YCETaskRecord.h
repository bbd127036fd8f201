// The registry record of a task: nine values under
// /System/YCE/Scheduler/<id text> of the machine-wide registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "YOSSystem.h"
#include "YOSTypes.h"

struct YCE_TASK_RECORD
{
    YOSGUID guid = {};
    std::wstring name;
    std::wstring description;
    int32_t type = 5;
    int32_t unit = 1;
    YOS_SYSTEM_TIME start = {};
    YOS_SYSTEM_TIME run = {};
    uint8_t active = 0;
    uint8_t firstTime = 1;
};

// The value names in the order they are written and read.
extern const wchar_t* const YCE_TASK_VALUE_NAMES[9];

// "0x%08X-0x%04X-0x%04X-0x%02X-..." of the id: the task's folder name.
std::wstring YCETaskIdText(const YOSGUID& id);

// Applies one stored value to the record. A value of the wrong size, a
// "Guid" other than the record's id, a text without its zero unit or a
// "Recur Type" outside 0 to 6 (read as 0) leaves the field as it was; false
// for what was ignored.
bool YCEReadTaskValue(YCE_TASK_RECORD* record, const wchar_t* name, const uint8_t* bytes, size_t size);
// The bytes stored for one value.
std::vector<uint8_t> YCEWriteTaskValue(const YCE_TASK_RECORD& record, const wchar_t* name);

// Units a recurrence accepts; any other becomes 1.
int32_t YCEClampTaskUnit(int32_t type, int32_t unit);
