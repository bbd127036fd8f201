// What the applications menu reads of a manifest's PARAMs, apart from the
// toolbox so that it can be fed any XML on its own.
#include "YDKApplicationMenu.h"
#include "YDKGlobals.h"
#include "YSAToolsWindow.h"

namespace
{
std::wstring MenuNodeText(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? text->GetBuffer() : L"";
}
} // namespace

std::wstring YSAElementCharacters(YOSXMLElement* element)
{
    YDKPtr<YOSXMLNode> child;
    for (element->GetFirstChild(&child); !child.IsNull();)
    {
        const uint32_t type = child->GetNodeType();
        YDKPtr<YOSXMLCharacterData> data;
        YDKPtr<YOSString> text;
        if ((type == YOS_XML_TEXT_NODE || type == YOS_XML_CDATA_SECTION_NODE) && child.QueryInterface(data) &&
            data->GetData(&text) && !MenuNodeText(text).empty())
            return MenuNodeText(text);
        YDKPtr<YOSXMLNode> next;
        if (!child->GetNextSibling(&next))
            next.Release();
        child = next;
    }
    return std::wstring();
}

bool YSAReadToolMenu(YOSXMLElement* toolMenu, uint8_t* level, std::wstring* commandLine)
{
    *level = YDK_MENU_NO_LEVEL;
    commandLine->clear();
    YDKReadMenuParameter(g_oXMLFactory.Get(), toolMenu, level, commandLine);
    return *level != YDK_MENU_NO_LEVEL;
}
