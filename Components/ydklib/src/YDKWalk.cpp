#include "YDKWalk.h"

#include "YDKObject.h"
#include "YOSObject.h"

namespace ydkwalk
{
bool TextOf(YOSInterface* item, std::wstring* text)
{
    YDKPtr<YOSString> string;
    if (item != nullptr && item->QueryInterface(IID_YOSString, string.Receive()) && !string.IsNull())
    {
        text->assign(string->GetBuffer(), string->GetLength());
        return true;
    }
    YDKString boxed;
    if (item == nullptr || !YDKObjectHandler<YDKString>::GetValue(item, boxed))
        return false;
    text->assign(boxed.GetBuffer(), boxed.GetLength());
    return true;
}

std::vector<std::wstring> Texts(YOSCollection* collection)
{
    std::vector<std::wstring> texts;
    YDKPtr<YOSEnumeration> items;
    if (collection == nullptr || !collection->CreateEnumeration(&items) || items.IsNull())
        return texts;
    while (items->HasMore())
    {
        // Enumerations hand their items out without a reference.
        YOSInterface* item = nullptr;
        std::wstring text;
        if (items->GetNext(&item) && TextOf(item, &text))
            texts.push_back(std::move(text));
    }
    return texts;
}

std::vector<YDKPtr<YOSXMLNode>> Children(YOSXMLNode* node)
{
    std::vector<YDKPtr<YOSXMLNode>> children;
    YDKPtr<YOSList> list;
    if (node == nullptr || !node->GetChildNodes(&list, 1) || list.IsNull())
        return children;
    YDKPtr<YOSEnumeration> items;
    if (!list->CreateEnumeration(&items) || items.IsNull())
        return children;
    while (items->HasMore())
    {
        // Enumerations hand their items out without a reference.
        YOSInterface* item = nullptr;
        if (!items->GetNext(&item) || item == nullptr)
            continue;
        YDKPtr<YOSXMLNode> child;
        if (item->QueryInterface(IID_YOSXMLNode, child.Receive()))
            children.push_back(child);
    }
    return children;
}

YDKPtr<YOSXMLElement> AsElement(YOSXMLNode* node)
{
    YDKPtr<YOSXMLElement> element;
    if (node != nullptr && node->GetNodeType() == YOS_XML_ELEMENT_NODE)
        node->QueryInterface(IID_YOSXMLElement, element.Receive());
    return element;
}

std::wstring TagOf(YOSXMLNode* node)
{
    YDKPtr<YOSXMLElement> element = AsElement(node);
    YDKPtr<YOSString> tag;
    if (element.IsNull() || !element->GetTagName(&tag) || tag.IsNull())
        return std::wstring();
    return std::wstring(tag->GetBuffer(), tag->GetLength());
}

bool AttributeOf(YOSXMLElement* element, const wchar_t* name, std::wstring* value)
{
    YDKPtr<YOSString> text;
    if (element == nullptr || !element->GetAttribute(name, &text) || text.IsNull())
        return false;
    if (value != nullptr)
        value->assign(text->GetBuffer(), text->GetLength());
    return true;
}
} // namespace ydkwalk
