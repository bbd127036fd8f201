#include "YCMWindowTexts.h"

#include <cstdio>

#include "YCMComponentImpl.h"
#include "YDKGlobals.h"
#include "YDKServices.h"

std::wstring YCMStringText(YOSString* text)
{
    return text != nullptr ? std::wstring(text->GetBuffer(), text->GetLength()) : std::wstring();
}

std::wstring YCMCleanText(const std::wstring& text, size_t limit)
{
    std::wstring clean;
    for (wchar_t c : text)
    {
        if (clean.size() >= limit)
            break;
        const uint32_t code = static_cast<uint32_t>(c);
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            continue;
        clean.push_back(c);
    }
    return clean;
}

std::wstring YCMComponentTitle(YCMComponent* component)
{
    YDKPtr<YOSString> title;
    if (component == nullptr || !component->GetTitle(&title))
        return std::wstring();
    return YCMCleanText(YCMStringText(title), YCM_TITLE_MAX);
}

std::wstring YCMComponentName(YCMComponent* component)
{
    YDKPtr<YOSString> name;
    if (component == nullptr || !component->GetName(&name))
        return std::wstring();
    return YCMStringText(name);
}

std::wstring YCMShortVersionText(const YCMVersion& version)
{
    wchar_t text[64];
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%u.%.2u", version.major, version.minor);
    return text;
}

bool YCMIsListable(YCMComponent* component)
{
    return component != nullptr && YCMComponentName(component) != YCM_HIDDEN_COMPONENT &&
           YCMIsComponentGroup(component);
}

std::wstring YCMModuleText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? std::wstring(text) : std::wstring();
}

std::wstring YCMMacroText(const wchar_t* macro)
{
    YDKPtr<YOSString> value;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->GetMacroValue(macro, &value) || value.IsNull())
        return macro;
    return YCMStringText(value);
}

std::wstring YCMFillText(const std::wstring& text, const std::vector<std::wstring>& arguments)
{
    std::wstring filled;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text.compare(i, 3, L"%ls") == 0 && next < arguments.size())
        {
            filled += arguments[next++];
            i += 2;
            continue;
        }
        filled.push_back(text[i]);
    }
    return filled;
}

bool YCMIsPlainFileName(const std::wstring& name)
{
    return !name.empty() && name.find(L'/') == std::wstring::npos && name.find(L'\\') == std::wstring::npos &&
           name.find(L"..") == std::wstring::npos;
}
