// The bus forms of the editor tools (little-endian, packed) and their
// checked reading: a form whose sizes or values do not hold is refused
// whole, so no partial table is ever applied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "yws/YWSEvents.h"

// Data items of a tool set's message object.
constexpr int32_t YOM_TOOLS_ITEM_TOOL = 1;
constexpr int32_t YOM_TOOLS_ITEM_PROPERTIES = 2;
constexpr int32_t YOM_TOOLS_ITEM_STYLE = 3;
constexpr int32_t YOM_TOOLS_ITEM_MODE = 4;
// The manager's data items, both the input table's record: a change sends
// the whole table, which replaces every other process's; a synchronisation
// sends the inputs its side knows, which are added and remove nothing, as a
// program that joined late (or an owner that came late) knows only some.
constexpr int32_t YOM_TOOLS_ITEM_INPUTS = 1;
constexpr int32_t YOM_TOOLS_ITEM_KNOWN_INPUTS = 2;
// Event ids of a tool set's message object.
constexpr uint32_t YOM_TOOLS_EVENT_COMMAND = 0;
constexpr uint32_t YOM_TOOLS_EVENT_STYLE_CHANGE = 1;

constexpr uint32_t YOM_TOOL_PROPERTY_RECORDS = 17;
constexpr uint32_t YOM_TOOL_PROPERTY_TABLE_SIZE = 4 + 28 * YOM_TOOL_PROPERTY_RECORDS; // 480
constexpr uint32_t YOM_EDITOR_STYLE_DATA_SIZE = 32;
constexpr uint32_t YOM_STYLE_CHANGE_DATA_SIZE = 32;
constexpr uint32_t YOM_MAX_INPUTS = 64;
constexpr uint32_t YOM_MSGBUS_INPUT_TABLE_SIZE = 4 + 16 * YOM_MAX_INPUTS + 4 * YOM_MAX_INPUTS; // 1284
// Widths above this are taken as this.
constexpr float YOM_MAX_LINE_WIDTH = 1000.0f;

// The drawing values of a style or of one tool record.
struct YOM_STYLE_VALUES
{
    float width = 0.0f;
    uint32_t lineColor = 0;
    uint32_t lineStyle = 0;
    uint32_t arrowStyle = 0;
    uint32_t fillColor = 0;
    uint8_t transparency = 0;
};
bool operator==(const YOM_STYLE_VALUES& a, const YOM_STYLE_VALUES& b);

struct YOM_TOOL_RECORD
{
    uint32_t tool = 0;
    YOM_STYLE_VALUES values;
};

// Item 3, the selection style; also a style change (mask = its property bits).
struct YOM_EDITOR_STYLE_DATA
{
    uint32_t mask = 0;
    uint32_t flags = 0;
    YOM_STYLE_VALUES values;
};

struct YOM_MSGBUS_INPUT_DATA
{
    YWS_INPUT_INFO input;
    uint32_t uid;
};

struct YOM_TOOLS_COMMAND
{
    int32_t command = 0;
    bool hasText = false;
    std::wstring text;
};

std::vector<uint8_t> YOMEncodeU32(uint32_t value);
std::vector<uint8_t> YOMEncodeToolTable(const std::vector<YOM_TOOL_RECORD>& records);
std::vector<uint8_t> YOMEncodeEditorStyle(const YOM_EDITOR_STYLE_DATA& style);
std::vector<uint8_t> YOMEncodeStyleChange(uint32_t bits, const YOM_STYLE_VALUES& values);
std::vector<uint8_t> YOMEncodeCommand(const YOM_TOOLS_COMMAND& command);
// The first 64 inputs; the rest are left out.
std::vector<uint8_t> YOMEncodeInputTable(const std::vector<YOM_MSGBUS_INPUT_DATA>& inputs);

// Exactly 4 bytes.
bool YOMDecodeU32(const uint8_t* bytes, uint32_t length, uint32_t* out);
// 4 + 28n <= length, n <= 17. A width that is no number or below 0 refuses
// the table; 0 is "not carried" and comes back as 0; above 1000 is 1000.
bool YOMDecodeToolTable(const uint8_t* bytes, uint32_t length, std::vector<YOM_TOOL_RECORD>* out);
// Exactly 32 bytes, three zero bytes at the end; the width as above.
bool YOMDecodeEditorStyle(const uint8_t* bytes, uint32_t length, YOM_EDITOR_STYLE_DATA* out);
// Exactly 32 bytes of kind 1; a width it carries must be above 0.
bool YOMDecodeStyleChange(const uint8_t* bytes, uint32_t length, YOM_EDITOR_STYLE_DATA* out);
// 12 bytes (kind 0, command, 0) or 4n + 20 (kind 0, command, n code units,
// 0, 8 zero bytes) with Unicode scalar values only.
bool YOMDecodeCommand(const uint8_t* bytes, uint32_t length, YOM_TOOLS_COMMAND* out);
// The kind word of an event's bus form; false under 4 bytes.
bool YOMEventFormKind(const uint8_t* bytes, uint32_t length, uint32_t* kind);
// Exactly 1284 bytes with at most 64 inputs.
bool YOMDecodeInputTable(const uint8_t* bytes, uint32_t length, std::vector<YOM_MSGBUS_INPUT_DATA>* out);

// A width as the tools keep it: false for no number or not above 0, else
// clamped to 1000.
bool YOMCheckLineWidth(float* width);
