#include "YOMIWBPageLinks.h"

#include <cwctype>

#include "YDKPtr.h"
#include "yom/YOMObjectModel.h"

namespace
{
// Digits only, in the base, fitting in 32 bits.
bool ReadNumber(const std::wstring& text, size_t from, uint32_t base, uint32_t* out)
{
    uint64_t value = 0;
    if (from >= text.size())
        return false;
    for (size_t i = from; i < text.size(); ++i)
    {
        const wchar_t c = text[i];
        uint32_t digit = 0;
        if (c >= L'0' && c <= L'9')
            digit = uint32_t(c - L'0');
        else if (base == 16 && std::iswxdigit(c))
            digit = uint32_t(std::towlower(c) - L'a' + 10);
        else
            return false;
        value = value * base + digit;
        // Checked after every digit, so the value entering a step fits in 32 bits and the 64-bit
        // product cannot overflow.
        if (value > UINT32_MAX)
            return false;
    }
    *out = uint32_t(value);
    return true;
}

// A page without a "NAME" value, or with one that is no string, matches no name, not even an empty
// one.
bool HasName(YOMObject* page, const std::wstring& name)
{
    YDKPtr<YOSObject> value;
    YDKPtr<YOSString> text;
    return page->GetMetadata(L"NAME", &value) && !value.IsNull() &&
           value->QueryInterface(IID_YOSString, text.Receive()) && !text.IsNull() &&
           std::wstring(text->GetBuffer(), text->GetLength()) == name;
}
} // namespace

int32_t YOMIWBResolvePageLink(const std::wstring& text, const std::vector<YOMObject*>& pages, int32_t current)
{
    const size_t at = text.find(L"page://");
    if (at == std::wstring::npos)
        return -1;
    const std::wstring rest = text.substr(at + 7);
    const int64_t count = int64_t(pages.size());
    int64_t index = -1;
    uint32_t number = 0;
    if (rest == L"first")
        index = 0;
    else if (rest == L"last")
        index = count - 1;
    else if (rest == L"prev")
        index = int64_t(current) - 1;
    else if (rest == L"next")
        index = current < 0 ? -1 : int64_t(current) + 1;
    else if (rest.size() >= 2 && rest.front() == L'"' && rest.back() == L'"')
    {
        const std::wstring name = rest.substr(1, rest.size() - 2);
        // The first page of that name wins when several share it.
        for (int64_t i = 0; i < count && index < 0; ++i)
            if (HasName(pages[size_t(i)], name))
                index = i;
    }
    else if (rest.compare(0, 2, L"0x") == 0)
    {
        if (ReadNumber(rest, 2, 16, &number))
            for (int64_t i = 0; i < count && index < 0; ++i)
                if (pages[size_t(i)]->GetId() == number)
                    index = i;
    }
    else if (ReadNumber(rest, 0, 10, &number))
        index = number;
    return index >= 0 && index < count ? int32_t(index) : -1;
}
