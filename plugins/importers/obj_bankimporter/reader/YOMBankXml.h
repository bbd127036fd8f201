// Small readers of pool XML shared by the text and package halves.
#pragma once

#include <string>

#include "YDKPtr.h"
#include "YOSXML.h"

namespace yombank
{
inline std::wstring Wide(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? std::wstring(text->GetBuffer(), text->GetLength())
                                                           : std::wstring();
}

// The attribute's value; empty when it is missing.
inline std::wstring AttributeOf(YOSXMLElement* element, const wchar_t* name)
{
    YDKPtr<YOSString> value;
    if (element != nullptr && element->GetAttribute(name, &value))
        return Wide(value);
    return std::wstring();
}
} // namespace yombank
