// Small walkers over page and manifest XML shared by both halves.
#pragma once

#include <cwchar>
#include <string>

#include "YDKPtr.h"
#include "YDKXMLUtils.h"
#include "YOSXML.h"

namespace yomnb
{
inline std::wstring Wide(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? std::wstring(text->GetBuffer(), text->GetLength())
                                                           : std::wstring();
}

inline std::wstring TagOf(YOSXMLElement* element)
{
    YDKPtr<YOSString> name;
    return element != nullptr && element->GetTagName(&name) ? Wide(name) : std::wstring();
}

// Calls visit (YOSXMLElement*) with each child element of the tag, or every
// one for a null tag, in document order.
template <class Visit> void ForEachElement(YOSXMLNode* parent, const wchar_t* tag, Visit visit)
{
    YDKForEachChild(parent, [&](YOSXMLNode* node) {
        YDKPtr<YOSXMLElement> element;
        if (node->GetNodeType() == YOS_XML_ELEMENT_NODE &&
            node->QueryInterface(IID_YOSXMLElement, element.Receive()) && !element.IsNull() &&
            (tag == nullptr || TagOf(element) == tag))
            visit(element.Get());
        return true;
    });
}
} // namespace yomnb
