#include "YOSStringTableImpl.h"

#include "YOSResourceFactoryImpl.h"
#include "YDKWalk.h"
#include "YOSValueObjects.h"

namespace
{
// RESOURCE is the document element, or the last RESOURCE child of it.
YDKPtr<YOSXMLNode> StringTableFindResource(YOSXMLDocument* document)
{
    YDKPtr<YOSXMLElement> top;
    if (!document->GetDocumentElement(&top) || top.IsNull())
        return YDKPtr<YOSXMLNode>();
    YDKPtr<YOSXMLNode> topNode;
    top->QueryInterface(IID_YOSXMLNode, topNode.Receive());
    if (ydkwalk::TagOf(topNode) == L"RESOURCE")
        return topNode;
    YDKPtr<YOSXMLNode> found;
    for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(topNode))
    {
        if (ydkwalk::TagOf(child) == L"RESOURCE")
            found = child;
    }
    return found;
}

// Content of a STRING: anything but its attributes.
bool StringTableHasContent(const std::vector<YDKPtr<YOSXMLNode>>& children)
{
    for (const YDKPtr<YOSXMLNode>& child : children)
    {
        if (child->GetNodeType() != YOS_XML_ATTRIBUTE_NODE)
            return true;
    }
    return false;
}
} // namespace

YOSBOOL YOSStringTableImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSStringTable, YOSResourceProperty>(this, id, out);
}

YOSBOOL YOSStringTableImpl::GetPropertyName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOSStringImpl(L"STRINGTABLE");
    return 1;
}

const wchar_t* YOSStringTableImpl::GetString(const wchar_t* key)
{
    if (key == nullptr)
        return nullptr;
    const auto found = m_strings.find(key);
    return found != m_strings.end() ? found->second.c_str() : nullptr;
}

YOSStringTableImpl* YOSStringTableImpl::Build(YOSResource* resource, YOSResourceFactoryImpl* macros)
{
    YDKPtr<YOSXMLDocument> document;
    if (resource == nullptr || !resource->GetDocument(&document) || document.IsNull())
        return nullptr;
    YDKPtr<YOSXMLNode> resourceElement = StringTableFindResource(document);
    if (resourceElement.IsNull())
        return nullptr;
    YDKPtr<YOSXMLNode> tableElement;
    for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(resourceElement))
    {
        if (ydkwalk::TagOf(child) == L"STRINGTABLE")
        {
            tableElement = child;
            break;
        }
    }
    if (tableElement.IsNull())
        return nullptr;

    YOSStringTableImpl* table = new YOSStringTableImpl();
    bool valid = true;
    for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(tableElement))
    {
        if (ydkwalk::TagOf(child) != L"STRING")
            continue;
        std::wstring name;
        if (!ydkwalk::AttributeOf(ydkwalk::AsElement(child), L"NAME", &name))
        {
            valid = false;
            continue;
        }
        const std::vector<YDKPtr<YOSXMLNode>> content = ydkwalk::Children(child);
        // Blank-only text leaves no node, so such a STRING counts as empty too.
        if (!StringTableHasContent(content))
        {
            valid = false;
            continue;
        }
        for (const YDKPtr<YOSXMLNode>& node : content)
        {
            if (node->GetNodeType() != YOS_XML_TEXT_NODE || table->m_strings.count(name) != 0)
                continue;
            YDKPtr<YOSXMLCharacterData> text;
            YDKPtr<YOSString> data;
            if (!node->QueryInterface(IID_YOSXMLCharacterData, text.Receive()) || !text->GetData(&data) ||
                data.IsNull())
                continue;
            YDKPtr<YOSString> expanded;
            if (macros == nullptr || !macros->LoadString(data->GetBuffer(), &expanded) || expanded.IsNull())
                expanded = data;
            table->m_strings.emplace(name, std::wstring(expanded->GetBuffer(), expanded->GetLength()));
        }
    }
    if (!valid)
    {
        table->Release();
        return nullptr;
    }
    return table;
}
