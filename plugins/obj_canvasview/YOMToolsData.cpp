/*
 * Turns tool records, styles, commands and input tables into little-endian byte strings and back.
 * The encoders append words to a fresh vector through a few private writers, so a form's size
 * follows from the words put. The decoders check pointer and length before reading; the larger
 * ones fill a local and hand it over once it has passed, so a refused form leaves the caller's
 * output as it was. Tool records, styles and style changes share one 24-byte block of drawing
 * values, so its writer and reader must change together. No state is kept between calls.
 */
#include "YOMToolsData.h"

#include <cmath>
#include <cstring>

namespace
{
// Shifting puts the low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02
// 01.
void ToolsPutU32(std::vector<uint8_t>* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutF32(std::vector<uint8_t>* bytes, float value)
{
    uint32_t word = 0;
    // The float's bits are copied, not converted: 1.0f becomes the word 0x3F800000. A numeric cast
    // would drop the fraction, and a pointer cast would break the aliasing rules.
    std::memcpy(&word, &value, 4);
    ToolsPutU32(bytes, word);
}

uint32_t ToolsU32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

float F32(const uint8_t* bytes)
{
    const uint32_t word = ToolsU32(bytes);
    float value = 0;
    std::memcpy(&value, &word, 4);
    return value;
}

void PutValues(std::vector<uint8_t>* bytes, const YOM_STYLE_VALUES& values)
{
    PutF32(bytes, values.width);
    ToolsPutU32(bytes, values.lineColor);
    ToolsPutU32(bytes, values.lineStyle);
    ToolsPutU32(bytes, values.arrowStyle);
    ToolsPutU32(bytes, values.fillColor);
    // The 8-bit transparency is widened to a full word, so the block is six words and its last
    // three bytes are zero. ReadStyle refuses a form where they are not.
    ToolsPutU32(bytes, values.transparency);
}

// Six words from `bytes`; the last one's low byte is the transparency.
YOM_STYLE_VALUES ReadValues(const uint8_t* bytes)
{
    YOM_STYLE_VALUES values;
    values.width = F32(bytes);
    values.lineColor = ToolsU32(bytes + 4);
    values.lineStyle = ToolsU32(bytes + 8);
    values.arrowStyle = ToolsU32(bytes + 12);
    values.fillColor = ToolsU32(bytes + 16);
    values.transparency = bytes[20];
    return values;
}

bool IsScalarValue(uint32_t unit)
{
    return unit <= 0x10FFFF && (unit < 0xD800 || unit > 0xDFFF);
}
} // namespace

bool operator==(const YOM_STYLE_VALUES& a, const YOM_STYLE_VALUES& b)
{
    // Width is compared by its bits, so two NaNs with the same bits are equal while 0.0f and -0.0f
    // differ.
    return std::memcmp(&a.width, &b.width, 4) == 0 && a.lineColor == b.lineColor && a.lineStyle == b.lineStyle &&
           a.arrowStyle == b.arrowStyle && a.fillColor == b.fillColor && a.transparency == b.transparency;
}

bool YOMCheckLineWidth(float* width)
{
    // A refused width is left unchanged. Zero is refused here, although the table and style
    // decoders let it pass.
    if (!std::isfinite(*width) || !(*width > 0.0f))
        return false;
    if (*width > YOM_MAX_LINE_WIDTH)
        *width = YOM_MAX_LINE_WIDTH;
    return true;
}

std::vector<uint8_t> YOMEncodeU32(uint32_t value)
{
    std::vector<uint8_t> bytes;
    ToolsPutU32(&bytes, value);
    return bytes;
}

std::vector<uint8_t> YOMEncodeToolTable(const std::vector<YOM_TOOL_RECORD>& records)
{
    std::vector<uint8_t> bytes;
    ToolsPutU32(&bytes, static_cast<uint32_t>(records.size()));
    for (const YOM_TOOL_RECORD& record : records)
    {
        // A record takes 28 bytes, the tool word and six value words, so two records make a form
        // of 4 + 56 = 60 bytes.
        ToolsPutU32(&bytes, record.tool);
        PutValues(&bytes, record.values);
    }
    return bytes;
}

std::vector<uint8_t> YOMEncodeEditorStyle(const YOM_EDITOR_STYLE_DATA& style)
{
    std::vector<uint8_t> bytes;
    ToolsPutU32(&bytes, style.mask);
    ToolsPutU32(&bytes, style.flags);
    PutValues(&bytes, style.values);
    return bytes;
}

std::vector<uint8_t> YOMEncodeStyleChange(uint32_t bits, const YOM_STYLE_VALUES& values)
{
    std::vector<uint8_t> bytes;
    // The kind stands where an editor style has its mask, and the bits where it has its flags.
    // That shared shape lets YOMDecodeStyleChange read the form through ReadStyle.
    ToolsPutU32(&bytes, YOM_TOOLS_EVENT_STYLE_CHANGE);
    ToolsPutU32(&bytes, bits);
    PutValues(&bytes, values);
    return bytes;
}

std::vector<uint8_t> YOMEncodeCommand(const YOM_TOOLS_COMMAND& command)
{
    std::vector<uint8_t> bytes;
    ToolsPutU32(&bytes, YOM_TOOLS_EVENT_COMMAND);
    ToolsPutU32(&bytes, static_cast<uint32_t>(command.command));
    // No text and an empty text stay distinct: the first gives 12 bytes, the second 20.
    if (!command.hasText)
    {
        ToolsPutU32(&bytes, 0);
        return bytes;
    }
    // Each unit takes a whole word whatever the size of wchar_t. YOMDecodeCommand refuses a 0 or a
    // surrogate among them.
    for (wchar_t unit : command.text)
        ToolsPutU32(&bytes, static_cast<uint32_t>(unit));
    ToolsPutU32(&bytes, 0);
    ToolsPutU32(&bytes, 0);
    ToolsPutU32(&bytes, 0);
    return bytes;
}

std::vector<uint8_t> YOMEncodeInputTable(const std::vector<YOM_MSGBUS_INPUT_DATA>& inputs)
{
    const uint32_t count = inputs.size() < YOM_MAX_INPUTS ? static_cast<uint32_t>(inputs.size()) : YOM_MAX_INPUTS;
    std::vector<uint8_t> bytes;
    bytes.reserve(YOM_MSGBUS_INPUT_TABLE_SIZE);
    ToolsPutU32(&bytes, count);
    for (uint32_t i = 0; i < YOM_MAX_INPUTS; ++i)
    {
        // Slots past the count are filled with the mouse entry, and their uids below with 0, so
        // the table has its full 1284 bytes even for an empty list.
        const YWS_INPUT_INFO input = i < count ? inputs[i].input : YWS_INPUT_INFO_MOUSE;
        ToolsPutU32(&bytes, static_cast<uint32_t>(input.kind));
        ToolsPutU32(&bytes, static_cast<uint32_t>(input.id));
        ToolsPutU32(&bytes, static_cast<uint32_t>(input.device));
        ToolsPutU32(&bytes, static_cast<uint32_t>(input.flags));
    }
    for (uint32_t i = 0; i < YOM_MAX_INPUTS; ++i)
        ToolsPutU32(&bytes, i < count ? inputs[i].uid : 0);
    return bytes;
}

bool YOMDecodeU32(const uint8_t* bytes, uint32_t length, uint32_t* out)
{
    if (bytes == nullptr || length != 4)
        return false;
    *out = ToolsU32(bytes);
    return true;
}

bool YOMDecodeToolTable(const uint8_t* bytes, uint32_t length, std::vector<YOM_TOOL_RECORD>* out)
{
    if (bytes == nullptr || length < 4)
        return false;
    const uint32_t count = ToolsU32(bytes);
    // The count is bounded first, which keeps 28 * count from overflowing; at 17 records the sum
    // is 480. Bytes after the last record are accepted and ignored.
    if (count > YOM_TOOL_PROPERTY_RECORDS || 4 + 28 * count > length)
        return false;
    std::vector<YOM_TOOL_RECORD> records(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* at = bytes + 4 + 28 * i;
        records[i].tool = ToolsU32(at);
        records[i].values = ReadValues(at + 4);
        float& width = records[i].values.width;
        // A bad width in one record refuses the whole table, and the records already read are
        // dropped with the local vector.
        if (!std::isfinite(width) || width < 0.0f)
            return false;
        if (width > YOM_MAX_LINE_WIDTH)
            width = YOM_MAX_LINE_WIDTH;
    }
    out->swap(records);
    return true;
}

namespace
{
bool ReadStyle(const uint8_t* bytes, uint32_t length, YOM_EDITOR_STYLE_DATA* out)
{
    // The values begin at byte 8 and their last word at byte 28, so bytes 29 to 31 are the unused
    // part of the transparency word.
    if (bytes == nullptr || length != YOM_EDITOR_STYLE_DATA_SIZE || bytes[29] != 0 || bytes[30] != 0 ||
        bytes[31] != 0)
        return false;
    YOM_EDITOR_STYLE_DATA style;
    style.mask = ToolsU32(bytes);
    style.flags = ToolsU32(bytes + 4);
    style.values = ReadValues(bytes + 8);
    if (!std::isfinite(style.values.width) || style.values.width < 0.0f)
        return false;
    if (style.values.width > YOM_MAX_LINE_WIDTH)
        style.values.width = YOM_MAX_LINE_WIDTH;
    *out = style;
    return true;
}
} // namespace

bool YOMDecodeEditorStyle(const uint8_t* bytes, uint32_t length, YOM_EDITOR_STYLE_DATA* out)
{
    return ReadStyle(bytes, length, out);
}

bool YOMDecodeStyleChange(const uint8_t* bytes, uint32_t length, YOM_EDITOR_STYLE_DATA* out)
{
    YOM_EDITOR_STYLE_DATA change;
    // At this point the mask still holds the kind word, because ReadStyle reads the form as if it
    // were an editor style.
    if (!ReadStyle(bytes, length, &change) || change.mask != YOM_TOOLS_EVENT_STYLE_CHANGE)
        return false;
    // The first word is the kind; the property bits follow.
    change.mask = change.flags;
    change.flags = 0;
    // Bit 0x1 says that the change carries a width. Without it a width of 0 passes, since
    // ReadStyle refuses just negative and non-finite ones.
    if ((change.mask & 0x1) != 0 && !YOMCheckLineWidth(&change.values.width))
        return false;
    *out = change;
    return true;
}

bool YOMEventFormKind(const uint8_t* bytes, uint32_t length, uint32_t* kind)
{
    if (bytes == nullptr || length < 4)
        return false;
    *kind = ToolsU32(bytes);
    return true;
}

bool YOMDecodeCommand(const uint8_t* bytes, uint32_t length, YOM_TOOLS_COMMAND* out)
{
    if (bytes == nullptr || length < 12 || ToolsU32(bytes) != YOM_TOOLS_EVENT_COMMAND)
        return false;
    YOM_TOOLS_COMMAND command;
    command.command = static_cast<int32_t>(ToolsU32(bytes + 4));
    if (length == 12)
    {
        if (ToolsU32(bytes + 8) != 0)
            return false;
        *out = command;
        return true;
    }
    // 20 bytes are kind, command, closing 0 and two zero words around an empty text. Each unit
    // adds 4, so 28 bytes hold two units.
    if (length < 20 || (length - 20) % 4 != 0)
        return false;
    const uint32_t units = (length - 20) / 4;
    // The text, its 0 unit, then two zero words.
    if (ToolsU32(bytes + 8 + 4 * units) != 0 || ToolsU32(bytes + length - 8) != 0 || ToolsU32(bytes + length - 4) != 0)
        return false;
    command.hasText = true;
    command.text.reserve(units);
    for (uint32_t i = 0; i < units; ++i)
    {
        const uint32_t unit = ToolsU32(bytes + 8 + 4 * i);
        // A 0 inside the text would look like its end, and surrogates are no characters by
        // themselves.
        if (unit == 0 || !IsScalarValue(unit))
            return false;
        command.text.push_back(static_cast<wchar_t>(unit));
    }
    *out = std::move(command);
    return true;
}

bool YOMDecodeInputTable(const uint8_t* bytes, uint32_t length, std::vector<YOM_MSGBUS_INPUT_DATA>* out)
{
    if (bytes == nullptr || length != YOM_MSGBUS_INPUT_TABLE_SIZE)
        return false;
    const uint32_t count = ToolsU32(bytes);
    if (count > YOM_MAX_INPUTS)
        return false;
    std::vector<YOM_MSGBUS_INPUT_DATA> inputs(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* at = bytes + 4 + 16 * i;
        inputs[i].input = {static_cast<int32_t>(ToolsU32(at)), static_cast<int32_t>(ToolsU32(at + 4)),
                           static_cast<int32_t>(ToolsU32(at + 8)), static_cast<int32_t>(ToolsU32(at + 12))};
        // The uids follow all 64 input slots, used or not, so they start at byte 4 + 16 * 64 =
        // 1028; the uid of input 3 is at 1040.
        inputs[i].uid = ToolsU32(bytes + 4 + 16 * YOM_MAX_INPUTS + 4 * i);
    }
    out->swap(inputs);
    return true;
}
