/*
 * Reads a menu's level and command line out of an XML parameter element, and tells whether its
 * command contains a raw double quote or '>'. The COMMAND element becomes XML text between double
 * quotes, while the check walks the same element for content that XML writes unescaped. Both look
 * for COMMAND among the direct children only.
 */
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
    // The next sibling has to be read before AppendChild moves the command out of its parent, or
    // its place would be lost.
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
            // At most two hex digits are read: "0x1F" gives 31, and "0x123" gives 0x12, which is
            // 18. Text of another form leaves the level as it was.
            if (name == L"MENU_LEVEL" && element->GetAttribute(L"LEVEL", &value) && !value.IsNull() &&
                std::swscanf(value->GetBuffer(), L"0x%02X", &number) == 1)
                *level = static_cast<uint8_t>(number & 0xFF);
            else if (name == L"COMMAND")
                *commandLine = L"\"" + MenuCommandText(xml, element) + L"\"";
        }
        YDKPtr<YOSXMLNode> next;
        // A failed call must leave null here, since null is what ends the loop.
        if (!child->GetNextSibling(&next))
            next.Release();
        child = next;
    }
}

namespace
{
// Calls `visit` with each child node until it answers true.
template <class Visit> bool MenuAnyChild(YOSXMLNode* node, Visit&& visit)
{
    YDKPtr<YOSXMLNode> child;
    for (node->GetFirstChild(&child); !child.IsNull();)
    {
        if (visit(child.Get()))
            return true;
        YDKPtr<YOSXMLNode> next;
        if (!child->GetNextSibling(&next))
            next.Release();
        child = next;
    }
    return false;
}

// Goes to any depth: an element answers for its own children, and the first hit ends the whole
// walk.
bool MenuHasRawQuote(YOSXMLNode* node)
{
    return MenuAnyChild(node, [](YOSXMLNode* child) {
        const uint32_t type = child->GetNodeType();
        if (type == YOS_XML_ELEMENT_NODE)
            return MenuHasRawQuote(child);
        YDKPtr<YOSXMLCharacterData> data;
        YDKPtr<YOSString> text;
        if (type == YOS_XML_CDATA_SECTION_NODE || type == YOS_XML_COMMENT_NODE)
        {
            YDKPtr<YOSXMLNode> held(child);
            if (!held.QueryInterface(data) || !data->GetData(&text))
                return false;
        }
        else if (type == YOS_XML_PROCESSING_INSTRUCTION_NODE)
            // Written as "<?target data?>": its own '>' ends the angles.
            return true;
        // Ordinary text nodes had no data read above, so the string is empty for them and they do
        // not count.
        const std::wstring raw = MenuText(text);
        return raw.find_first_of(L"\">") != std::wstring::npos;
    });
}
} // namespace

bool YDKMenuCommandHasRawQuote(YOSXMLElement* parameter)
{
    if (parameter == nullptr)
        return false;
    // One matching COMMAND child is enough here, while YDKReadMenuParameter keeps the last of
    // several.
    return MenuAnyChild(parameter, [](YOSXMLNode* child) {
        YDKPtr<YOSXMLNode> held(child);
        YDKPtr<YOSXMLElement> element;
        YDKPtr<YOSString> tag;
        return child->GetNodeType() == YOS_XML_ELEMENT_NODE && held.QueryInterface(element) &&
               element->GetTagName(&tag) && MenuText(tag) == L"COMMAND" && MenuHasRawQuote(element);
    });
}
