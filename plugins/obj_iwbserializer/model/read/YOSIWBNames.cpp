/*
 * Keeps a stack of prefix-to-namespace maps, one per entered element, and uses it to turn a tag
 * name into one with a fixed prefix. Enter pushes a map, Resolve searches from the innermost map
 * outwards, and Leave pops. Each Enter needs its Leave, and an element must be entered before
 * Resolve if its own declarations are to count.
 */
#include "YOSIWBNames.h"

#include <cwchar>

#include "YDKPtr.h"
#include "YOSIWBDocument.h"
#include "YOSObject.h"

namespace
{
const wchar_t kDraftNamespace[] = L"http://www.becta.org.uk/iwb";

std::wstring Text(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? std::wstring(text->GetBuffer(), text->GetLength())
                                                          : std::wstring();
}
} // namespace

std::wstring YOSIWBAttribute(YOSXMLElement* element, const wchar_t* name)
{
    YDKPtr<YOSString> value;
    // Missing and empty attributes both give empty text, so callers cannot tell them apart. The
    // name is asked for as written, without resolving a prefix.
    if (element == nullptr || !element->GetAttribute(name, &value))
        return std::wstring();
    return Text(value.Get());
}

void YOSIWBNames::Enter(YOSXMLElement* element)
{
    std::unordered_map<std::wstring, std::wstring> scope;
    YDKPtr<YOSList> attributes;
    YDKPtr<YOSEnumeration> items;
    if (element != nullptr && element->GetAttributes(&attributes) && !attributes.IsNull() &&
        attributes->CreateEnumeration(&items))
    {
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            YDKPtr<YOSXMLAttribute> attribute;
            if (item == nullptr || !item->QueryInterface(IID_YOSXMLAttribute, reinterpret_cast<void**>(&attribute)))
                continue;
            YDKPtr<YOSString> name;
            attribute->GetName(&name);
            // Values only of declarations: the others may be long ("points").
            // Names are looked at in place, most are not declarations.
            const wchar_t* text = !name.IsNull() ? name->GetBuffer() : nullptr;
            const size_t length = text != nullptr ? name->GetLength() : 0;
            // Accepts "xmlns" and "xmlns:svg" but not "xmlnsfoo"; the length test comes first so
            // that neither the compare nor text[5] reads past the name.
            if (length < 5 || std::wmemcmp(text, L"xmlns", 5) != 0 || (length != 5 && text[5] != L':'))
                continue;
            const std::wstring key(text, length);
            YDKPtr<YOSString> value;
            attribute->GetValue(&value);
            // "xmlns" is stored under the empty prefix, "xmlns:svg" under "svg".
            scope[key.size() == 5 ? std::wstring() : key.substr(6)] = Text(value.Get());
        }
    }
    // Pushed even when empty or for a null element, to keep Leave paired.
    m_scopes.push_back(std::move(scope));
}

void YOSIWBNames::Leave()
{
    if (!m_scopes.empty())
        m_scopes.pop_back();
}

std::wstring YOSIWBNames::Resolve(YOSXMLElement* element) const
{
    YDKPtr<YOSString> tag;
    if (element == nullptr || !element->GetTagName(&tag))
        return std::wstring();
    const std::wstring name = Text(tag.Get());
    const size_t colon = name.find(L':');
    const std::wstring prefix = colon == std::wstring::npos ? std::wstring() : name.substr(0, colon);
    const std::wstring local = colon == std::wstring::npos ? name : name.substr(colon + 1);
    for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope)
    {
        const auto found = scope->find(prefix);
        if (found == scope->end())
            continue;
        if (found->second == kYOSSVGNamespace)
            return L"svg:" + local;
        if (found->second == kYOSIWBNamespace || found->second == kDraftNamespace)
            return L"iwb:" + local;
        // The nearest declaration of the prefix decides, even when it names some other namespace:
        // outer scopes are not asked.
        return name;
    }
    return name;
}
