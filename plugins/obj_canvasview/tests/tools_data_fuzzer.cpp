// Any bytes as every received form of the editor tools: the four data items
// of a tool set, its two event forms and the manager's input table, through
// the decoders and through a tool set's own receiving paths.
#include <cstddef>
#include <cstdint>

#include "YOMToolsData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint32_t length = static_cast<uint32_t>(size);
    uint32_t word = 0;
    YOMDecodeU32(data, length, &word);
    std::vector<YOM_TOOL_RECORD> records;
    if (YOMDecodeToolTable(data, length, &records) && records.size() > YOM_TOOL_PROPERTY_RECORDS)
        __builtin_trap();
    YOM_EDITOR_STYLE_DATA style;
    YOMDecodeEditorStyle(data, length, &style);
    YOMDecodeStyleChange(data, length, &style);
    YOM_TOOLS_COMMAND command;
    if (YOMDecodeCommand(data, length, &command) && YOMEncodeCommand(command).size() != size)
        __builtin_trap();
    std::vector<YOM_MSGBUS_INPUT_DATA> inputs;
    if (YOMDecodeInputTable(data, length, &inputs) && YOMEncodeInputTable(inputs).size() != size)
        __builtin_trap();
    return 0;
}
