// Question and answer texts: the element text of a pool element, and the
// HTML scan that turns it into text items.
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <string>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YDKXMLUtils.h"
#include "YOMBankReader.h"
#include "YOMBankXml.h"
#include "YOSIds.h"
#include "YOSXML.h"

namespace
{
using yombank::AttributeOf;
using yombank::Wide;

// Deeper than this, an element's own structure is no longer read.
constexpr int kMaxTextDepth = 64;

std::wstring DataOf(YOSXMLNode* node)
{
    YDKPtr<YOSXMLCharacterData> data;
    YDKPtr<YOSString> value;
    if (node->QueryInterface(IID_YOSXMLCharacterData, data.Receive()) && !data.IsNull() && data->GetData(&value))
        return Wide(value);
    return std::wstring();
}

std::wstring TagOf(YOSXMLNode* node)
{
    YDKPtr<YOSXMLElement> element;
    YDKPtr<YOSString> tag;
    if (node->QueryInterface(IID_YOSXMLElement, element.Receive()) && !element.IsNull() && element->GetTagName(&tag))
        return Wide(tag);
    return std::wstring();
}

void AppendText(YOSXMLNode* element, int depth, std::wstring& text)
{
    YDKForEachChild(element, [&](YOSXMLNode* child) {
        switch (child->GetNodeType())
        {
        case YOS_XML_TEXT_NODE:
        case YOS_XML_CDATA_SECTION_NODE:
            text += DataOf(child);
            break;
        case YOS_XML_ELEMENT_NODE:
            if (depth < kMaxTextDepth)
            {
                const std::wstring tag = TagOf(child);
                // A paragraph or line break separates what came before.
                if ((tag == L"br" || tag == L"p") && !text.empty())
                    text += L'\n';
            }
            AppendText(child, depth + 1, text);
            break;
        default:
            break;
        }
        return true;
    });
}

// The code point of a numeric reference ("&#65;", "&#x41;"), or 0 when the
// reference is not one or names no character a text may hold.
uint32_t NumericReference(const std::wstring& reference)
{
    if (reference.size() < 4 || reference[1] != L'#')
        return 0;
    size_t at = 2;
    int base = 10;
    if (reference[at] == L'x' || reference[at] == L'X')
    {
        base = 16;
        ++at;
    }
    const size_t end = reference.size() - 1; // the ';'
    if (at >= end)
        return 0;
    uint64_t code = 0;
    for (; at < end; ++at)
    {
        const wchar_t c = reference[at];
        int digit = -1;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (base == 16 && c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else if (base == 16 && c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        if (digit < 0)
            return 0;
        code = code * base + digit;
        if (code > 0x10FFFF)
            return 0;
    }
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return static_cast<uint32_t>(code);
}

std::wstring TrimBlanks(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

void FlushRun(std::wstring& run, bool symbolFont, YOMBankItems* items)
{
    if (run.empty())
        return;
    const std::wstring text = TrimBlanks(YOMBankReplaceEntities(run, symbolFont));
    if (!text.empty())
        items->push_back(YOMBankItem{false, text});
    run.clear();
}

// The tag as an XML document's element (the caller made it an empty-element
// tag); null when it does not parse.
YDKPtr<YOSXMLElement> ParseTag(const std::wstring& tag)
{
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> element;
    if (YDKStringToXML(tag.c_str(), &document) && !document.IsNull())
        document->GetDocumentElement(&element);
    return element;
}

// A span whose style names the Symbol font: font-family, ':', then the name
// in single quotes.
bool IsSymbolFontSpan(YOSXMLElement* element)
{
    const std::wstring style = AttributeOf(element, L"style");
    const size_t family = style.find(L"font-family");
    if (family == std::wstring::npos)
        return false;
    const size_t colon = style.find(L':', family);
    if (colon == std::wstring::npos)
        return false;
    const size_t open = style.find(L'\'', colon);
    if (open == std::wstring::npos)
        return false;
    const size_t close = style.find(L'\'', open + 1);
    if (close == std::wstring::npos)
        return false;
    std::wstring name = style.substr(open + 1, close - open - 1);
    for (wchar_t& c : name)
        c = static_cast<wchar_t>(std::towlower(c));
    return name == L"symbol";
}
} // namespace

std::wstring YOMBankElementText(YOSXMLNode* element)
{
    std::wstring text;
    if (element != nullptr)
        AppendText(element, 0, text);
    return text;
}

std::wstring YOMBankReplaceEntities(const std::wstring& source, bool symbolFont)
{
    const YOMBankCharacterTable& table = symbolFont ? YOMBankSymbolTable() : YOMBankEntityTable();
    std::wstring text = source;
    size_t at = 0;
    while (true)
    {
        const size_t amp = text.find(L'&', at);
        if (amp == std::wstring::npos)
            break;
        const size_t semicolon = text.find(L';', amp);
        if (semicolon == std::wstring::npos)
            break;
        const std::wstring reference = text.substr(amp, semicolon - amp + 1);
        std::wstring replacement;
        const auto found = table.find(reference);
        if (found != table.end())
            replacement = found->second;
        else if (const uint32_t code = NumericReference(reference))
            replacement = std::wstring(1, static_cast<wchar_t>(code));
        else if (symbolFont && reference[1] != L'#')
        {
            // Named references mean nothing in the Symbol font.
            text.erase(amp, reference.size());
            at = amp;
            continue;
        }
        else
        {
            // Unknown: kept as written, and a reference inside it still counts.
            at = amp + 1;
            continue;
        }
        text.replace(amp, reference.size(), replacement);
        at = amp + replacement.size();
    }
    return text;
}

bool YOMBankConvertHtml(const std::wstring& text, const YOMBankImageTable& images, YOMBankItems* items)
{
    items->clear();
    std::wstring run;
    bool symbolFont = false;
    size_t at = 0;
    while (at < text.size())
    {
        const wchar_t c = text[at];
        if (c == L'>')
        {
            ++at;
            continue;
        }
        if (c != L'<')
        {
            run += c;
            ++at;
            continue;
        }
        FlushRun(run, symbolFont, items);
        const size_t close = text.find(L'>', at);
        if (close == std::wstring::npos)
        {
            // An unended tag reads as text.
            run = text.substr(at);
            break;
        }
        const std::wstring written = text.substr(at, close - at + 1);
        at = close + 1;
        // Made an empty-element tag, so that an img or br without its slash
        // parses as XML.
        std::wstring tag = written.substr(0, written.size() - 1);
        if (tag.back() != L'/')
            tag += L'/';
        tag += L'>';
        const YDKPtr<YOSXMLElement> element = ParseTag(tag);
        YDKPtr<YOSString> name;
        if (!element.IsNull())
            element->GetTagName(&name);
        const std::wstring tagName = Wide(name);
        if (tagName == L"img")
        {
            const std::wstring source = AttributeOf(element.Get(), L"src");
            if (images.count(source) != 0)
                items->push_back(YOMBankItem{true, source});
        }
        else if (tagName == L"span" && IsSymbolFontSpan(element.Get()))
            symbolFont = true;
        else if (symbolFont && written.find(L"/span") != std::wstring::npos)
            symbolFont = false;
    }
    FlushRun(run, symbolFont, items);
    return !items->empty();
}

std::wstring YOMBankItemsToPlainText(const YOMBankItems& items, int* counter, const std::wstring& imageFormat)
{
    std::wstring text;
    for (const YOMBankItem& item : items)
    {
        if (!text.empty())
            text += L' ';
        if (!item.image)
        {
            text += item.text;
            continue;
        }
        // The format's integer is its first "%d"; nothing else in it is read.
        std::wstring caption = imageFormat;
        const size_t slot = caption.find(L"%d");
        if (slot != std::wstring::npos)
            caption.replace(slot, 2, std::to_wstring(*counter));
        text += caption;
        ++*counter;
    }
    return text;
}
