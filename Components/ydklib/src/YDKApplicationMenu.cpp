#include "YDKApplicationMenu.h"

#include <cwchar>

#include "YDKPtr.h"
#include "YOSObject.h"
#include "YOSXML.h"

namespace
{
std::wstring MenuText(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? text->GetBuffer() : L"";
}

// The COMMAND element written out as XML. The element is lent to a
// document of its own for the writing and put back where it was, so the
// manifest stays as it is.
std::wstring MenuCommandText(YOSXMLFactory* xml, YOSXMLElement* command)
{
    YDKPtr<YOSXMLNode> parent;
    YDKPtr<YOSXMLNode> next;
    YDKPtr<YOSXMLDocument> document;
    if (xml == nullptr || !command->GetParent(&parent) || parent.IsNull() || !xml->CreateDocument(&document))
        return std::wstring();
    command->GetNextSibling(&next);
    YDKPtr<YOSString> text;
    if (document->AppendChild(command))
    {
        document->SaveToString(&text);
        if (!next.IsNull())
            parent->InsertBefore(command, next);
        else
            parent->AppendChild(command);
    }
    return MenuText(text);
}
} // namespace

void YDKReadMenuParameter(YOSXMLFactory* xml, YOSXMLElement* parameter, uint8_t* level, std::wstring* commandLine)
{
    if (parameter == nullptr || level == nullptr || commandLine == nullptr)
        return;
    YDKPtr<YOSXMLNode> child;
    for (parameter->GetFirstChild(&child); !child.IsNull();)
    {
        YDKPtr<YOSXMLElement> element;
        YDKPtr<YOSString> tag;
        if (child->GetNodeType() == YOS_XML_ELEMENT_NODE && child.QueryInterface(element) &&
            element->GetTagName(&tag))
        {
            const std::wstring name = MenuText(tag);
            YDKPtr<YOSString> value;
            unsigned int number = 0;
            if (name == L"MENU_LEVEL" && element->GetAttribute(L"LEVEL", &value) && !value.IsNull() &&
                std::swscanf(value->GetBuffer(), L"0x%02X", &number) == 1)
                *level = static_cast<uint8_t>(number & 0xFF);
            else if (name == L"COMMAND")
                *commandLine = L"\"" + MenuCommandText(xml, element) + L"\"";
        }
        YDKPtr<YOSXMLNode> next;
        if (!child->GetNextSibling(&next))
            next.Release();
        child = next;
    }
}

bool YDKIsWholeCommandLine(const std::wstring& commandLine)
{
    if (commandLine.size() < 4 || commandLine.front() != L'"' || commandLine.back() != L'"')
        return false;
    const std::wstring word = commandLine.substr(1, commandLine.size() - 2);
    if (word.front() != L'<' || word.back() != L'>')
        return false;
    return word.find(L'"') == std::wstring::npos && word.find(L'>') == word.size() - 1;
}
