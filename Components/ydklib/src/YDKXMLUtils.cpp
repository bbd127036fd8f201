#include "YDKXMLUtils.h"

#include <cwchar>
#include <utility>

namespace ydkxmlutils
{
// The node as an element when it is one whose tag name equals the tag (any
// element for a null tag); null otherwise.
YDKPtr<YOSXMLElement> ElementWithTag(YOSXMLNode* node, const wchar_t* tag)
{
    YDKPtr<YOSXMLElement> element;
    if (node->GetNodeType() != YOS_XML_ELEMENT_NODE ||
        !node->QueryInterface(IID_YOSXMLElement, element.Receive()) || tag == nullptr)
        return element;
    YDKPtr<YOSString> name;
    if (!element->GetTagName(&name) || name.IsNull() || std::wcscmp(name->GetBuffer(), tag) != 0)
        element.Release();
    return element;
}

// The element's first text node (CDATA sections are nodes of another kind).
YDKPtr<YOSXMLCharacterData> FirstTextNode(YOSXMLNode* element)
{
    YDKPtr<YOSXMLCharacterData> text;
    YDKForEachChild(element, [&](YOSXMLNode* child) {
        if (child->GetNodeType() != YOS_XML_TEXT_NODE)
            return true;
        child->QueryInterface(IID_YOSXMLCharacterData, text.Receive());
        return false;
    });
    return text;
}
} // namespace ydkxmlutils

bool YDKGetChildElements(YOSXMLNode* element, const wchar_t* tag, YOSList** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return false;
    bool listed = false;
    YDKForEachChild(element, [&](YOSXMLNode* child) {
        YDKPtr<YOSXMLElement> match = ydkxmlutils::ElementWithTag(child, tag);
        if (!match.IsNull())
        {
            (*out)->AddTail(match);
            listed = true;
        }
        return true;
    });
    return listed;
}

std::vector<YDKPtr<YOSXMLElement>> YDKChildElements(YOSXMLNode* element, const wchar_t* tag)
{
    std::vector<YDKPtr<YOSXMLElement>> children;
    YDKForEachChild(element, [&](YOSXMLNode* child) {
        YDKPtr<YOSXMLElement> match = ydkxmlutils::ElementWithTag(child, tag);
        if (!match.IsNull())
            children.push_back(match);
        return true;
    });
    return children;
}

bool YDKGetAttributeText(YOSXMLElement* element, const wchar_t* name, std::wstring& value)
{
    YDKPtr<YOSString> text;
    if (element == nullptr || !element->GetAttribute(name, &text) || text.IsNull())
        return false;
    value = text->GetBuffer();
    return true;
}

std::wstring YDKGetTagName(YOSXMLElement* element)
{
    YDKPtr<YOSString> tag;
    if (element == nullptr || !element->GetTagName(&tag) || tag.IsNull())
        return std::wstring();
    return tag->GetBuffer();
}

YOSXMLElement* YDKGetChildElement(YOSXMLNode* element, const wchar_t* tag)
{
    YDKPtr<YOSXMLElement> found;
    YDKForEachChild(element, [&](YOSXMLNode* child) {
        found = ydkxmlutils::ElementWithTag(child, tag);
        return found.IsNull();
    });
    return found.Detach();
}

bool YDKGetElementText(YOSXMLNode* element, YOSString** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YOSXMLCharacterData> text = ydkxmlutils::FirstTextNode(element);
    if (text.IsNull() || !text->GetData(out))
        return false;
    return *out != nullptr;
}

void YDKSetElementText(YOSXMLNode* element, const wchar_t* text)
{
    if (element == nullptr)
        return;
    if (text == nullptr)
        text = L"";
    YDKPtr<YOSXMLCharacterData> node = ydkxmlutils::FirstTextNode(element);
    if (!node.IsNull())
    {
        node->SetData(text);
        return;
    }
    if (!g_oXMLFactory.IsNull() && g_oXMLFactory->CreateTextNode(text, &node) && !node.IsNull())
        element->AppendChild(node);
}

YOSXMLElement* YDKAppendElement(YOSXMLNode* parent, const wchar_t* tag)
{
    YDKPtr<YOSXMLElement> element;
    if (parent == nullptr || g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateElement(tag, &element) ||
        element.IsNull() || !parent->AppendChild(element))
        return nullptr;
    return element.Detach();
}

bool YDKFindChildElement(YOSXMLNode* element, const wchar_t* name, YOSXMLElement** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    // Walks the tree in document order without recursion: built trees may be
    // deeper than any stack.
    YDKPtr<YOSXMLNode> node;
    if (element == nullptr || !element->GetFirstChild(&node))
        return false;
    size_t depth = 0;
    while (!node.IsNull())
    {
        YDKPtr<YOSXMLElement> match = ydkxmlutils::ElementWithTag(node, name);
        if (!match.IsNull())
        {
            *out = match.Detach();
            return true;
        }
        YDKPtr<YOSXMLNode> next;
        if (node->GetNodeType() == YOS_XML_ELEMENT_NODE && node->GetFirstChild(&next) && !next.IsNull())
        {
            ++depth;
            node = std::move(next);
            continue;
        }
        // On to the next sibling, climbing back up while a level is done.
        while (!node->GetNextSibling(&next) || next.IsNull())
        {
            if (depth == 0 || !node->GetParent(&next) || next.IsNull())
                return false;
            --depth;
            node = std::move(next);
        }
        node = std::move(next);
    }
    return false;
}

bool YDKXMLToString(YOSXMLDocument* document, YOSString** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (document == nullptr || !document->SaveToString(out))
        return false;
    return *out != nullptr;
}

bool YDKStringToXML(const wchar_t* text, YOSXMLDocument** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YOSXMLDocument> document;
    if (text == nullptr || g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateDocument(&document) ||
        document.IsNull() || !document->Parse(text))
        return false;
    *out = document.Detach();
    return true;
}

bool YDKFindResourceString(YOSXMLNode* document, const wchar_t* key, YOSString** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (key == nullptr)
        return false;
    YDKPtr<YOSXMLElement> resource;
    resource.Attach(YDKGetChildElement(document, L"RESOURCE"));
    YDKPtr<YOSXMLElement> table;
    table.Attach(YDKGetChildElement(resource, L"STRINGTABLE"));
    YDKForEachChild(table, [&](YOSXMLNode* child) {
        YDKPtr<YOSXMLElement> string = ydkxmlutils::ElementWithTag(child, L"STRING");
        YDKPtr<YOSString> name;
        if (string.IsNull() || !string->GetAttribute(L"NAME", &name) || name.IsNull() ||
            std::wcscmp(name->GetBuffer(), key) != 0)
            return true;
        if (!YDKGetElementText(string, out) && !g_oObjectFactory.IsNull())
            g_oObjectFactory->CreateEmptyString(out);
        return false;
    });
    return *out != nullptr;
}
