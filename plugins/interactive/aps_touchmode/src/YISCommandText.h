// Button commands as text: actions and command records, key-command ids
// ("YIS_CMD_CTRL_0xDA"), the stored assignment values and the "INTERACTIVE"
// entry of application manifests. No core; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class YISCommandCallback;

// What a pen contact or a button does: kind and value.
constexpr int32_t YIS_ACTION_PEN = 0;      // the pen's button word
constexpr int32_t YIS_ACTION_STYLUS = 1;   // the stylus colour (ARGB)
constexpr int32_t YIS_ACTION_ERASER = 2;   // the eraser size x 100, truncated
constexpr int32_t YIS_ACTION_FUNCTION = 3; // the function-button code

struct YIS_ACTION
{
    int32_t kind = 0;
    int32_t value = 0;
    bool operator==(const YIS_ACTION& other) const { return kind == other.kind && value == other.value; }
    bool operator<(const YIS_ACTION& other) const
    {
        return kind != other.kind ? kind < other.kind : value < other.value;
    }
};

// Key 0xFF: no key (a callback command); 0 and the button codes 0x93 to
// 0x9C: mouse commands; any other key: a combination to type.
constexpr uint8_t YIS_NO_KEY = 0xFF;

struct YIS_COMMAND
{
    std::wstring name;
    std::wstring id;
    YISCommandCallback* callback = nullptr; // not retained
    uint8_t key = YIS_NO_KEY;
    uint8_t alt = 0;
    uint8_t ctrl = 0;
    uint8_t shift = 0;
};

// The eraser's action value: the size x 100 truncated, in double so that
// the float nearest 2.8 gives 279.
int32_t YISEraserValue(float size);

// Reads the key and modifiers from the record's id when it begins with
// "YIS_CMD"; true when a key was read.
bool YISParseKeyCommand(YIS_COMMAND* record);

// The stored value's name of an action, "0x%08X-0x%08X", and back.
std::wstring YISActionValueName(const YIS_ACTION& action);
bool YISParseActionValueName(const std::wstring& name, YIS_ACTION* out);

// A stored command id: UTF-32 text with its terminating 0.
std::vector<uint8_t> YISEncodeStoredCommand(const std::wstring& id);
// False when the bytes hold no terminating 0 (or are no whole units).
bool YISDecodeStoredCommand(const uint8_t* bytes, size_t size, std::wstring* id);

// An application's "INTERACTIVE" entry: the command text, then pairs of a
// flags item and an action item.
struct YISApplicationAssignment
{
    uint32_t flags = 0;
    int32_t kind = -1; // YIS_ACTION_PEN or YIS_ACTION_FUNCTION; -1 skipped
    uint32_t value = 0;
};
struct YISApplicationEntry
{
    std::wstring command;
    std::vector<YISApplicationAssignment> assignments;
};
// False for an even number of items (the entry is not used).
bool YISParseApplicationEntry(const std::wstring& text, YISApplicationEntry* out);
// The launch part and the running part of a command text ("A:B"; without
// ":" both are the whole text). "_" means nothing is done.
void YISSplitApplicationCommand(const std::wstring& command, std::wstring* launch, std::wstring* running);
