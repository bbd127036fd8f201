/*
 * Reads and writes button commands as text and keeps no state between calls. Numbers are read by
 * one lenient hex reader that stops at the first character that is no digit; it reports whether it
 * read anything, and its callers decide if that matters. Key ids are cut at "_" and application
 * entries at ",". Action names and stored command bytes each have a writer and a reader, which
 * have to change together because one reads what the other wrote.
 */
#include "YISCommandText.h"

#include <cmath>
#include <cstring>
#include <cwchar>

namespace
{
constexpr wchar_t kKeyPrefix[] = L"YIS_CMD";

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// "%X" with an optional "0x": the digits that read, 0 when none do. Wraps
// rather than overflowing.
uint32_t ReadHex(const std::wstring& text, size_t begin, size_t end, bool* read = nullptr)
{
    size_t i = begin;
    // The "0x" is skipped only when a digit follows it. A bare "0x" still reads, as the digit 0
    // with the x ending the number.
    if (end - i >= 2 && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X') && i + 2 < end &&
        HexDigit(text[i + 2]) >= 0)
        i += 2;
    uint32_t value = 0;
    bool any = false;
    for (; i < end && HexDigit(text[i]) >= 0; ++i)
    {
        // Digits shifted out at the top are lost, so "123456789" gives 0x23456789.
        value = (value << 4) | static_cast<uint32_t>(HexDigit(text[i]));
        any = true;
    }
    if (read != nullptr)
        *read = any;
    return any ? value : 0;
}

bool ReadHexWord(const std::wstring& text, size_t begin, uint32_t* out)
{
    bool read = false;
    *out = ReadHex(text, begin, text.size(), &read);
    return read;
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> items;
    size_t start = 0;
    for (;;)
    {
        const size_t at = text.find(separator, start);
        items.push_back(text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
        if (at == std::wstring::npos)
            return items;
        start = at + 1;
    }
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}
} // namespace

int32_t YISEraserValue(float size)
{
    const double scaled = std::trunc(static_cast<double>(size) * 100.0);
    // Tested before the cast, which is undefined for a value that int32_t can't hold. NaN, the
    // infinities and sizes too large give 0.
    if (!std::isfinite(scaled) || scaled > 2147483647.0 || scaled < -2147483648.0)
        return 0;
    return static_cast<int32_t>(scaled);
}

bool YISParseKeyCommand(YIS_COMMAND* record)
{
    if (record == nullptr)
        return false;
    // Reset first, so that an id that is no key command doesn't leave the key or modifiers of an
    // earlier parse in the record.
    record->key = YIS_NO_KEY;
    record->alt = record->ctrl = record->shift = 0;
    const std::wstring& id = record->id;
    const size_t prefix = std::wcslen(kKeyPrefix);
    if (!StartsWith(id, kKeyPrefix))
        return false;
    // The prefix and one separator; the rest with one more "_" is cut at
    // every "_".
    const std::wstring rest = (id.size() > prefix ? id.substr(prefix + 1) : std::wstring()) + L"_";
    size_t start = 0;
    while (start < rest.size())
    {
        const size_t end = rest.find(L'_', start);
        if (end > start)
        {
            // "YIS_CMD_CTRL_0xDA" gives the tokens "CTRL" and "0xDA", so ctrl becomes 1 and key
            // 0xDA. Of several key tokens the last one wins, and only its low byte is kept.
            const std::wstring token = rest.substr(start, end - start);
            if (token == L"CTRL")
                record->ctrl = 1;
            else if (token == L"ALT")
                record->alt = 1;
            else if (token == L"SHIFT")
                record->shift = 1;
            else
                record->key = static_cast<uint8_t>(ReadHex(token, 0, token.size()) & 0xFF);
        }
        start = end + 1;
    }
    return record->key != YIS_NO_KEY;
}

std::wstring YISActionValueName(const YIS_ACTION& action)
{
    wchar_t text[32];
    // The text takes 21 characters and a terminator. The casts print a negative number as its 32
    // bits: -1 is written as 0xFFFFFFFF and parses back to -1.
    std::swprintf(text, 32, L"0x%08X-0x%08X", static_cast<uint32_t>(action.kind), static_cast<uint32_t>(action.value));
    return text;
}

bool YISParseActionValueName(const std::wstring& name, YIS_ACTION* out)
{
    const size_t dash = name.find(L'-');
    if (dash == std::wstring::npos)
        return false;
    bool kindRead = false;
    bool valueRead = false;
    const uint32_t kind = ReadHex(name, 0, dash, &kindRead);
    const uint32_t value = ReadHex(name, dash + 1, name.size(), &valueRead);
    if (!kindRead || !valueRead)
        return false;
    out->kind = static_cast<int32_t>(kind);
    out->value = static_cast<int32_t>(value);
    return true;
}

std::vector<uint8_t> YISEncodeStoredCommand(const std::wstring& id)
{
    std::vector<uint8_t> bytes((id.size() + 1) * 4, 0);
    for (size_t i = 0; i < id.size(); ++i)
    {
        const uint32_t unit = static_cast<uint32_t>(id[i]);
        std::memcpy(bytes.data() + i * 4, &unit, 4);
    }
    return bytes;
}

bool YISDecodeStoredCommand(const uint8_t* bytes, size_t size, std::wstring* id)
{
    if (bytes == nullptr || id == nullptr)
        return false;
    std::wstring text;
    // Leftover bytes short of a whole unit are ignored, and id is written only once the terminator
    // has been reached.
    for (size_t at = 0; at + 4 <= size; at += 4)
    {
        uint32_t unit = 0;
        std::memcpy(&unit, bytes + at, 4);
        if (unit == 0)
        {
            *id = text;
            return true;
        }
        text.push_back(static_cast<wchar_t>(unit));
    }
    return false;
}

bool YISParseApplicationEntry(const std::wstring& text, YISApplicationEntry* out)
{
    const std::vector<std::wstring> items = Split(text, L',');
    // A command followed by whole pairs makes an odd count. "app,1,PEN=2" has three items and
    // gives one assignment with flags 1, kind YIS_ACTION_PEN and value 2; empty text is one item,
    // an empty command without assignments.
    if (items.size() % 2 == 0 || out == nullptr)
        return false;
    out->command = items[0];
    out->assignments.clear();
    for (size_t i = 1; i + 1 < items.size(); i += 2)
    {
        YISApplicationAssignment assignment;
        ReadHexWord(items[i], 0, &assignment.flags);
        const std::wstring& action = items[i + 1];
        size_t number = 0;
        if (StartsWith(action, L"PEN="))
        {
            assignment.kind = YIS_ACTION_PEN;
            number = 4;
        }
        else if (StartsWith(action, L"FUNCTION="))
        {
            assignment.kind = YIS_ACTION_FUNCTION;
            number = 9;
        }
        if (assignment.kind >= 0)
            ReadHexWord(action, number, &assignment.value);
        // An action of neither kind is still added, with kind -1 and value 0, so the assignments
        // stay in step with the pairs of the text.
        out->assignments.push_back(assignment);
    }
    return true;
}

void YISSplitApplicationCommand(const std::wstring& command, std::wstring* launch, std::wstring* running)
{
    // Only the first colon splits: "A:B:C" launches "A" and has "B:C" as its running part. Neither
    // output may be the command string itself, since launch is written before running is cut from
    // it.
    const size_t colon = command.find(L':');
    if (colon == std::wstring::npos)
    {
        *launch = *running = command;
        return;
    }
    *launch = command.substr(0, colon);
    *running = command.substr(colon + 1);
}
