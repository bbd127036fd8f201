// The two bus commands that drive the default input's editor tools from
// other processes: YOM_CHANGE_TOOL (tool and properties) and
// YOM_SEND_COMMAND (a command code to the document managers that listen).
// Nothing is reported: names not in their tables change nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class YOMEditorTools;
class YOMEditorToolsManager;
class YOSXMLElement;

// The attributes of YOM_CHANGE_TOOL as read (absent and empty alike).
struct YOM_CHANGE_TOOL_ARGS
{
    uint32_t mask = 0;
    float width = 0.0f;
    uint32_t lineColor = 0xFF000000u;
    uint32_t lineStyle = 0;
    uint32_t fillColor = 0xFF000000u;
    uint8_t transparency = 0;
    bool hasTool = false;
    uint32_t tool = 0;
};

YOM_CHANGE_TOOL_ARGS YOMReadChangeToolTexts(const std::wstring& tool, const std::wstring& lineColor,
                                            const std::wstring& lineWidth, const std::wstring& lineStyle,
                                            const std::wstring& fillColor, const std::wstring& transparency);

void YOMChangeToolCommand(YOMEditorToolsManager* manager, YOSXMLElement* command);
void YOMSendToolCommand(YOMEditorToolsManager* manager, YOSXMLElement* command,
                        const std::vector<std::pair<std::wstring, uint32_t>>& table);

// The commands' work on a tool set, once the attributes are read.
void YOMApplyChangeTool(YOMEditorTools* tools, const YOM_CHANGE_TOOL_ARGS& args);
void YOMApplySendCommand(YOMEditorTools* tools, const std::wstring& id,
                         const std::vector<std::pair<std::wstring, uint32_t>>& table);
