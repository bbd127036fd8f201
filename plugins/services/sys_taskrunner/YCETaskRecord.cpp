/*
 * Turns a task record into its stored values and back, one named value at a time. Numbers, times
 * and the id are kept as their raw memory, texts as UTF-32 with a closing zero unit, so what
 * YCEWriteTaskValue gives is what YCEReadTaskValue takes. A reader checks the bytes before it
 * writes the field, so one bad value costs no other.
 */
#include "YCETaskRecord.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

const wchar_t* const YCE_TASK_VALUE_NAMES[9] = {L"Guid",       L"Name",       L"Description",
                                                L"Recur Type", L"Recur Unit", L"Start Time",
                                                L"Run Time",   L"Activity",   L"First Time"};

namespace
{
template <class T> std::vector<uint8_t> Bytes(const T& value)
{
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(&value);
    return std::vector<uint8_t>(begin, begin + sizeof(T));
}

template <class T> bool Read(const uint8_t* bytes, size_t size, T* value)
{
    if (size != sizeof(T))
        return false;
    std::memcpy(value, bytes, sizeof(T));
    return true;
}

// UTF-32 units with one zero unit at the end, and none before it.
bool ReadText(const uint8_t* bytes, size_t size, std::wstring* text)
{
    static_assert(sizeof(wchar_t) == 4, "texts are stored as UTF-32");
    // Below 4 bytes there would be no last unit for back() to look at.
    if (size < 4 || size % 4 != 0)
        return false;
    std::wstring units(size / 4, L'\0');
    std::memcpy(&units[0], bytes, size);
    // The first zero must also be the last unit: 'a', 0, 0 has it at 1 and not at 2, and is
    // refused.
    if (units.back() != L'\0' || units.find(L'\0') != units.size() - 1)
        return false;
    units.pop_back();
    *text = units;
    return true;
}

std::vector<uint8_t> TextBytes(const std::wstring& text)
{
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(text.c_str());
    // c_str() ends in a zero that size() does not count, hence the + 1: "Nightly" takes 4 * 8 = 32
    // bytes.
    return std::vector<uint8_t>(begin, begin + 4 * (text.size() + 1));
}
} // namespace

std::wstring YCETaskIdText(const YOSGUID& id)
{
    // The text is 64 characters long: 10, twice 7 and eight times 5.
    wchar_t text[128];
    std::swprintf(text, 128,
                  L"0x%08X-0x%04X-0x%04X-0x%02X-0x%02X-0x%02X-0x%02X-0x%02X-0x%02X-0x%02X-0x%02X", id.Data1,
                  id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5],
                  id.Data4[6], id.Data4[7]);
    return text;
}

int32_t YCEClampTaskUnit(int32_t type, int32_t unit)
{
    // Indexed by type. A unit over the limit becomes 1, not the limit: type 4 keeps 20 but turns
    // 21 into 1.
    static const int32_t kLimits[] = {1, 1, 11, 6, 20, 11, 5};
    if (type < 0 || type > 6)
        return 1;
    return unit >= 1 && unit <= kLimits[type] ? unit : 1;
}

bool YCEReadTaskValue(YCE_TASK_RECORD* record, const wchar_t* name, const uint8_t* bytes, size_t size)
{
    // Null with size 0 gets past here and fails the size check of the value.
    if (bytes == nullptr && size != 0)
        return false;
    const std::wstring value = name != nullptr ? name : L"";
    if (value == L"Guid")
    {
        YOSGUID stored = {};
        // The folder is named by the id; another id there is no record of this task.
        return Read(bytes, size, &stored) && YOSIsEqualId(stored, record->guid);
    }
    if (value == L"Name")
        return ReadText(bytes, size, &record->name);
    if (value == L"Description")
        return ReadText(bytes, size, &record->description);
    if (value == L"Recur Type")
    {
        int32_t type = 0;
        if (!Read(bytes, size, &type))
            return false;
        // 7 is read as 0 and still counts as applied, unlike a value of the wrong size.
        record->type = type >= 0 && type <= 6 ? type : 0;
        return true;
    }
    if (value == L"Recur Unit")
        return Read(bytes, size, &record->unit);
    if (value == L"Start Time")
        return Read(bytes, size, &record->start);
    if (value == L"Run Time")
        return Read(bytes, size, &record->run);
    uint8_t flag = 0;
    // A wrong size falls through both flag tests to the false at the end.
    if (value == L"Activity" && Read(bytes, size, &flag))
    {
        record->active = flag != 0 ? 1 : 0;
        return true;
    }
    if (value == L"First Time" && Read(bytes, size, &flag))
    {
        record->firstTime = flag != 0 ? 1 : 0;
        return true;
    }
    return false;
}

std::vector<uint8_t> YCEWriteTaskValue(const YCE_TASK_RECORD& record, const wchar_t* name)
{
    const std::wstring value = name != nullptr ? name : L"";
    if (value == L"Guid")
        return Bytes(record.guid);
    if (value == L"Name")
        return TextBytes(record.name);
    if (value == L"Description")
        return TextBytes(record.description);
    if (value == L"Recur Type")
        return Bytes(record.type);
    if (value == L"Recur Unit")
        return Bytes(record.unit);
    if (value == L"Start Time")
        return Bytes(record.start);
    if (value == L"Run Time")
        return Bytes(record.run);
    if (value == L"Activity")
        return Bytes(record.active);
    if (value == L"First Time")
        return Bytes(record.firstTime);
    // No bytes means an unknown name; even an empty text gives 4.
    return {};
}
