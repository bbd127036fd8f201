// Reading the core's XML elements as the wizard's documents need it: an
// attribute's value, an element's tag, its first child's text.
#pragma once

#include "YDKPtr.h"
#include "YDKString.h"
#include "YOSXML.h"

// The value of the last attribute of that name; false and empty when the
// element has none.
inline bool YICGetAttribute(YOSXMLElement* element, const wchar_t* name, YDKString& value)
{
    value.Clear();
    return element != nullptr && element->GetAttribute(name, value.Reset()) != 0;
}

// The tag of an element node; empty for other nodes.
inline YDKString YICTagOf(YOSXMLNode* node)
{
    YDKString tag;
    YDKPtr<YOSXMLElement> element;
    if (node != nullptr && node->GetNodeType() == YOS_XML_ELEMENT_NODE &&
        node->QueryInterface(IID_YOSXMLElement, element.Receive()) && !element.IsNull())
        element->GetTagName(tag.Reset());
    return tag;
}

// The data of a text or CDATA node; false for other nodes.
inline bool YICCharacterData(YOSXMLNode* node, YDKString& text)
{
    text.Clear();
    YDKPtr<YOSXMLCharacterData> data;
    const uint32_t kind = node != nullptr ? node->GetNodeType() : YOS_XML_ELEMENT_NODE;
    return (kind == YOS_XML_TEXT_NODE || kind == YOS_XML_CDATA_SECTION_NODE) &&
           node->QueryInterface(IID_YOSXMLCharacterData, data.Receive()) && data->GetData(text.Reset());
}
