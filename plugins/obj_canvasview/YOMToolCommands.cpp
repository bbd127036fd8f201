/*
 * Turns the attributes of two XML commands into calls on the editor tools of the mouse input. Each
 * command runs in two steps: its texts are read into plain values, then an Apply function makes
 * the calls, so the second step needs no XML. A missing manager or tool set ends a command
 * quietly, and so does a command name that is not in the table. A change command takes one of
 * three routes, depending on whether it names a tool and, if not, on whether the selection tool is
 * current.
 */
#include "YOMToolCommands.h"

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <locale.h>

#include "YDKPtr.h"
#include "YOMCodes.h"
#include "YOMObjectView.h"
#include "YOSObject.h"
#include "YOSXML.h"
#include "yws/YWSEvents.h"

namespace
{
// A null element, a missing attribute and a null buffer all give the empty string, which the
// readers below take as not given.
std::wstring Attribute(YOSXMLElement* element, const wchar_t* name)
{
    YDKPtr<YOSString> text;
    if (element == nullptr || !element->GetAttribute(name, &text) || text.IsNull() || text->GetBuffer() == nullptr)
        return std::wstring();
    return text->GetBuffer();
}

// "%x" of formatted input; false when no number was read.
bool ReadHex(const std::wstring& text, uint32_t* out)
{
    // Reading stops at the first character that is no hex digit, so "FF00zz" gives 0xFF00. An
    // optional 0x prefix is accepted, and out is untouched on failure.
    unsigned int value = 0;
    if (std::swscanf(text.c_str(), L"%x", &value) != 1)
        return false;
    *out = value;
    return true;
}

bool ReadInt(const std::wstring& text, int* out)
{
    return std::swscanf(text.c_str(), L"%d", out) == 1;
}

// "%f", with the point as decimal separator whatever the process's locale.
bool ReadFloat(const std::wstring& text, float* out)
{
    // Made once, on the first call, and kept for the life of the process. In this locale "1.5"
    // gives 1.5, while "1,5" stops at the comma and gives 1.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    wchar_t* end = nullptr;
    const double value = wcstod_l(text.c_str(), &end, c);
    // An end that has not moved means no number was read; text after a number is ignored.
    if (end == text.c_str())
        return false;
    *out = static_cast<float>(value);
    return true;
}

// The result may be null, and both commands test it before going on.
YDKPtr<YOMEditorTools> DefaultTools(YOMEditorToolsManager* manager)
{
    YDKPtr<YOMEditorTools> tools;
    if (manager != nullptr)
        manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools);
    return tools;
}
} // namespace

YOM_CHANGE_TOOL_ARGS YOMReadChangeToolTexts(const std::wstring& tool, const std::wstring& lineColor,
                                            const std::wstring& lineWidth, const std::wstring& lineStyle,
                                            const std::wstring& fillColor, const std::wstring& transparency)
{
    // A bit in mask says that the text was there, not that it could be read. LINE_COLOR "red" sets
    // its bit but holds no number, so lineColor keeps its default of 0xFF000000 and that value is
    // applied.
    YOM_CHANGE_TOOL_ARGS args;
    if (!lineColor.empty())
    {
        args.mask |= YOM_TOOL_PROPERTY_LINE_COLOR;
        ReadHex(lineColor, &args.lineColor);
    }
    if (!lineWidth.empty())
    {
        args.mask |= YOM_TOOL_PROPERTY_WIDTH;
        ReadFloat(lineWidth, &args.width);
    }
    if (!lineStyle.empty())
    {
        args.mask |= YOM_TOOL_PROPERTY_LINE_STYLE;
        ReadHex(lineStyle, &args.lineStyle);
    }
    if (!fillColor.empty())
    {
        args.mask |= YOM_TOOL_PROPERTY_FILL_COLOR;
        ReadHex(fillColor, &args.fillColor);
    }
    if (!transparency.empty())
    {
        args.mask |= YOM_TOOL_PROPERTY_TRANSPARENCY;
        int value = 0;
        // Only the low byte is kept: 300 becomes 44, and -1 becomes 255.
        if (ReadInt(transparency, &value))
            args.transparency = static_cast<uint8_t>(value & 0xFF);
    }
    // The name must match exactly, case included. An unknown name leaves hasTool false, so the
    // properties then go the way of a command without a tool.
    if (!tool.empty())
        for (const YOM_CODE_NAME& name : YOM_TOOL_NAMES)
            if (tool == name.name)
            {
                args.hasTool = true;
                args.tool = name.code;
                break;
            }
    return args;
}

void YOMChangeToolCommand(YOMEditorToolsManager* manager, YOSXMLElement* command)
{
    YDKPtr<YOMEditorTools> tools = DefaultTools(manager);
    if (tools.IsNull())
        return;
    YOMApplyChangeTool(tools, YOMReadChangeToolTexts(Attribute(command, L"TOOL"), Attribute(command, L"LINE_COLOR"),
                                                     Attribute(command, L"LINE_WIDTH"), Attribute(command, L"LINE_STYLE"),
                                                     Attribute(command, L"FILL_COLOR"),
                                                     Attribute(command, L"TRANSPARENCY")));
}

// tools must not be null. With no tool named and an empty mask, nothing is set.
void YOMApplyChangeTool(YOMEditorTools* tools, const YOM_CHANGE_TOOL_ARGS& args)
{
    if (args.hasTool)
    {
        // The properties go to the named tool first, so it already has them when SetTool makes it
        // current. The call is made even with an empty mask.
        tools->SetToolProperties(args.tool, args.mask, args.width, args.lineColor, args.lineStyle, 0, args.fillColor,
                                 args.transparency);
        tools->SetTool(args.tool);
        return;
    }
    // With the selection tool current the values go to the style setters, otherwise to the setters
    // for the current tool. LINE_WIDTH "2.5" alone thus ends in one call, SetStyleLineWidth(2.5)
    // or SetCurrentLineWidth(2.5).
    if (tools->GetTool(nullptr) == YOM_TOOL_SELECTION)
    {
        if (args.mask & YOM_TOOL_PROPERTY_WIDTH)
            tools->SetStyleLineWidth(args.width);
        if (args.mask & YOM_TOOL_PROPERTY_LINE_COLOR)
            tools->SetStyleLineColor(args.lineColor);
        if (args.mask & YOM_TOOL_PROPERTY_LINE_STYLE)
            tools->SetStyleLineStyle(args.lineStyle);
        if (args.mask & YOM_TOOL_PROPERTY_FILL_COLOR)
            tools->SetStyleFillColor(args.fillColor);
        if (args.mask & YOM_TOOL_PROPERTY_TRANSPARENCY)
            tools->SetStyleTransparency(args.transparency);
        return;
    }
    if (args.mask & YOM_TOOL_PROPERTY_WIDTH)
        tools->SetCurrentLineWidth(args.width);
    if (args.mask & YOM_TOOL_PROPERTY_LINE_COLOR)
        tools->SetCurrentLineColor(args.lineColor);
    if (args.mask & YOM_TOOL_PROPERTY_LINE_STYLE)
        tools->SetCurrentLineStyle(args.lineStyle);
    if (args.mask & YOM_TOOL_PROPERTY_FILL_COLOR)
        tools->SetCurrentFillColor(args.fillColor);
    if (args.mask & YOM_TOOL_PROPERTY_TRANSPARENCY)
        tools->SetCurrentTransparency(args.transparency);
}

void YOMSendToolCommand(YOMEditorToolsManager* manager, YOSXMLElement* command,
                        const std::vector<std::pair<std::wstring, uint32_t>>& table)
{
    YDKPtr<YOMEditorTools> tools = DefaultTools(manager);
    if (tools.IsNull())
        return;
    YOMApplySendCommand(tools, Attribute(command, L"ID"), table);
}

void YOMApplySendCommand(YOMEditorTools* tools, const std::wstring& id,
                         const std::vector<std::pair<std::wstring, uint32_t>>& table)
{
    // Stops a command without an ID from matching a table entry whose name is empty.
    if (id.empty())
        return;
    for (const auto& entry : table)
        if (entry.first == id)
        {
            // The first entry with the name wins, and later duplicates are not sent. Codes are
            // unsigned in the table but signed in the call, so one above 0x7FFFFFFF arrives
            // negative.
            tools->SendCommand(static_cast<int32_t>(entry.second), nullptr);
            return;
        }
}
