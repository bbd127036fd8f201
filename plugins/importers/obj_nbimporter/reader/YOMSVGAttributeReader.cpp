/*
 * Turns attribute text into numbers, colours, points, dash styles and links. The free functions in
 * yomsvg work on plain strings and share FloatAt and SplitBlanks; the class methods fetch an
 * attribute through Text and hand the string to one of them. An absent attribute arrives as an
 * empty string, which most parsers leave without writing, so defaults set by the caller survive.
 * Results meant as a whole, such as line ends, ellipse boxes, marker flags and point lists, are
 * reset or overwritten on each call. No state is kept between calls.
 */
#include "YOMSVGAttributeReader.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "YDKPtr.h"
#include "YDKXMLUtils.h"
#include "YOSXML.h"

namespace yomsvg
{
namespace
{
// The blanks of SVG attribute values.
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

// Runs of blanks, also at either end, yield no empty token. ParsePathPoints relies on this when it
// looks at token[0] unchecked, and ParseRotation when it compares a token's whole length.
std::vector<std::wstring> SplitBlanks(const std::wstring& text)
{
    std::vector<std::wstring> tokens;
    size_t at = 0;
    while (at < text.size())
    {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        size_t end = at;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        if (end > at)
            tokens.push_back(text.substr(at, end - at));
        at = end;
    }
    return tokens;
}

// The number at `at` (blanks skipped); `at` moves past it.
bool FloatAt(const std::wstring& text, size_t& at, float& out)
{
    // Callers may pass a position just moved past a comma, which can be the end of the text; that
    // is a failed read.
    if (at >= text.size())
        return false;
    const wchar_t* start = text.c_str() + at;
    wchar_t* end = nullptr;
    errno = 0;
    const float value = std::wcstof(start, &end);
    // No progress means no number. The finite check refuses the infinity that wcstof gives on
    // overflow as well as the literal texts "inf" and "nan".
    if (end == start || !std::isfinite(value))
        return false;
    // Position and output change only on success, so a failed read leaves the caller's default in
    // place.
    at += size_t(end - start);
    out = value;
    return true;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    // A text shorter than the prefix compares unequal here, so no length check is needed first.
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}
} // namespace

bool ParseFloat(const std::wstring& text, float& out)
{
    // What follows the number is ignored: "12px" reads as 12.
    size_t at = 0;
    return FloatAt(text, at, out);
}

bool ParseInt(const std::wstring& text, int32_t& out)
{
    if (text.empty())
        return false;
    wchar_t* end = nullptr;
    errno = 0;
    // Read in a wider type so that large values can be held to the 32-bit range instead of
    // wrapping: "3000000000" gives 2147483647. Digits followed by other text still count, so "7a"
    // gives 7.
    const long long value = std::wcstoll(text.c_str(), &end, 10);
    if (end == text.c_str())
        return false;
    out = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
    return true;
}

void ParseColor(const std::wstring& text, uint32_t& color)
{
    if (text.empty())
        return;
    if (text[0] == L'#')
    {
        // Used first as the index behind the "#", then, after the decrement below, as the number
        // of hex digits found. Reading stops at the first character that is no hex digit.
        size_t digits = 1;
        uint32_t value = 0;
        while (digits < text.size() && HexDigit(text[digits]) >= 0)
            value = (value << 4) | uint32_t(HexDigit(text[digits++]));
        --digits;
        if (digits == 3)
        {
            // #rgb: each digit doubled.
            const uint32_t r = (value >> 8) & 0xF, g = (value >> 4) & 0xF, b = value & 0xF;
            // "#f80" has the value 0xF80, so r = 15, g = 8 and b = 0 become 0xFF, 0x88 and 0x00,
            // giving 0xFF8800 before the alpha is set.
            color = (r * 0x11) << 16 | (g * 0x11) << 8 | (b * 0x11);
        }
        else if (digits > 0)
            color = value;
    }
    // Reached for texts without "#" too: a colour name keeps the caller's red, green and blue and
    // only gets the full alpha.
    color |= 0xFF000000u;
}

void ParseOpacity(const std::wstring& text, uint32_t& alpha)
{
    float value = 0;
    if (!ParseFloat(text, value))
        return;
    // 0.5 gives 127.5 and is cut to 127. The range is settled on the float, before the cast,
    // because converting a negative or too large float to an unsigned integer is undefined.
    const float scaled = std::trunc(value * 255.0f);
    alpha = scaled <= 0 ? 0u : scaled >= 255 ? 255u : uint32_t(scaled);
}

void ParseLineStyle(const std::wstring& text, uint32_t& style)
{
    if (text.empty())
        return;
    std::vector<int32_t> values;
    size_t at = 0;
    for (;;)
    {
        const size_t comma = text.find(L',', at);
        int32_t value = 0;
        // One part that does not read, such as the empty one after a trailing comma, abandons the
        // list with the style untouched.
        if (!ParseInt(text.substr(at, comma == std::wstring::npos ? std::wstring::npos : comma - at), value))
            return;
        values.push_back(value);
        // The seventh value ends the reading: it already shows that the count is not 2, 4 or 6,
        // and the switch below then changes nothing.
        if (comma == std::wstring::npos || values.size() > 6)
            break;
        at = comma + 1;
    }
    // The dash rule: the first value is three times the second and the others equal the second.
    // "9,3,3,3" passes with four values. The product is formed in 64 bits because three times a
    // 32-bit value can overflow.
    const auto dashed = [&values](size_t n) {
        if (int64_t(values[0]) != 3 * int64_t(values[1]))
            return false;
        for (size_t i = 2; i < n; ++i)
            if (values[i] != values[1])
                return false;
        return true;
    };
    switch (values.size())
    {
    case 2:
        // Equality is tested before the dash rule, so "0,0", which meets both, is a dot. "2,2"
        // gives 2, "6,2" gives 1 and "5,2" gives 0.
        style = values[0] == values[1] ? 2u : dashed(2) ? 1u : 0u;
        break;
    case 4:
        style = dashed(4) ? 3u : 0u;
        break;
    case 6:
        style = dashed(6) ? 4u : 0u;
        break;
    default:
        break;
    }
}

bool ParseMarker(const std::wstring& text, const wchar_t* fixed)
{
    if (text.empty())
        return false;
    const size_t length = std::wcslen(fixed);
    // A text that ends inside the fixed part counts, as a formatted scan
    // would count it.
    if (text.size() <= length)
        return std::wcsncmp(text.c_str(), fixed, text.size()) == 0;
    // The text after the fixed part is free, so a numbered marker such as "url(#ArrowStart3)"
    // matches.
    return text.compare(0, length, fixed) == 0;
}

void ParseRotation(const std::wstring& transform, float& angle)
{
    static const wchar_t kRotate[] = L"rotate(";
    const size_t length = std::wcslen(kRotate);
    // The rotation must begin a blank-separated token, and the first one that reads wins.
    // "translate(5,6) rotate(45,10,10)" gives 45; the centre is not read.
    for (const std::wstring& token : SplitBlanks(transform))
    {
        if (token.size() <= length)
        {
            // Ending inside "rotate(" stops the search with no angle.
            if (std::wcsncmp(token.c_str(), kRotate, token.size()) == 0)
                return;
            continue;
        }
        if (!StartsWith(token, kRotate))
            continue;
        float value = 0;
        size_t at = length;
        if (FloatAt(token, at, value))
        {
            angle = value;
            return;
        }
    }
}

void ParseTransformPair(const std::wstring& transform, const wchar_t* name, float& x, float& y)
{
    // Searched for anywhere in the text, so unlike a rotation the part needs no blank before it.
    const std::wstring opening = std::wstring(name) + L"(";
    const size_t start = transform.find(opening);
    if (start == std::wstring::npos)
        return;
    const size_t close = transform.find(L')', start);
    if (close == std::wstring::npos)
        return;
    const std::wstring part = transform.substr(0, close);
    size_t at = start + opening.size();
    if (!FloatAt(part, at, x))
        return;
    // A lone value, as in "scale(2)", or a pair parted by a blank sets x and leaves y as the
    // caller had it. The comma must follow the first number directly.
    if (at >= part.size() || part[at] != L',')
        return;
    ++at;
    FloatAt(part, at, y);
}

std::wstring ParseUrlReference(const std::wstring& text)
{
    if (text.find(L"url(#") == std::wstring::npos)
        return std::wstring();
    const size_t hash = text.find(L'#');
    const size_t close = text.rfind(L')');
    // The closing bracket must lie behind the "#"; otherwise the unsigned length below would wrap.
    // "url(#grad)" gives "grad".
    if (close == std::wstring::npos || close <= hash)
        return std::wstring();
    return text.substr(hash + 1, close - hash - 1);
}

bool ParsePoints(const std::wstring& text, std::vector<YOSPOINT>& points)
{
    points.clear();
    // In place: each blank-separated token is exactly "x,y".
    size_t at = 0;
    for (;;)
    {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        // An empty text is a success with no points, so callers that need a shape must test for an
        // empty list as well.
        if (at >= text.size())
            return true;
        YOSPOINT point{};
        if (!FloatAt(text, at, point.x) || at >= text.size() || text[at] != L',')
            return false;
        ++at;
        // The number parser skips blanks itself. Without the blank test "10, 20" would take its y
        // from the next token, although a pair has to stand in one token.
        if (at >= text.size() || IsBlank(text[at]) || !FloatAt(text, at, point.y))
            return false;
        // What follows the pair within its token is not read.
        while (at < text.size() && !IsBlank(text[at]))
            ++at;
        points.push_back(point);
    }
}

bool ParsePathPoints(const std::wstring& lineType, const std::wstring& data, std::vector<YOSPOINT>& points)
{
    points.clear();
    if (lineType == L"curve")
        return false;
    const std::vector<std::wstring> tokens = SplitBlanks(data);
    // Tokens are taken in twos, an x with an optional letter and then a y. "M10 20 L30 40 z" gives
    // (10,20) and (30,40), and the "z" repeats (10,20), which makes three points.
    for (size_t i = 0; i < tokens.size(); i += 2)
    {
        const std::wstring& token = tokens[i];
        if (token[0] == L'z')
        {
            if (points.empty())
                return false;
            points.push_back(points.front());
            return true;
        }
        YOSPOINT point{};
        // The letter must be joined to its number: for a token "M" alone the read starts at the
        // end of the text and fails. Other letters are not skipped, so "l5" or "C5" fails as a
        // number and drops the path.
        size_t at = token[0] == L'M' || token[0] == L'L' ? 1 : 0;
        if (!FloatAt(token, at, point.x))
        {
            points.clear();
            return false;
        }
        // An x without its y leaves a point half read: the path is dropped.
        size_t y = 0;
        if (i + 1 >= tokens.size() || !FloatAt(tokens[i + 1], y, point.y))
        {
            points.clear();
            return false;
        }
        points.push_back(point);
    }
    return !points.empty();
}

std::wstring ParseHyperlink(const std::wstring& shortcut, const std::vector<std::wstring>& pages)
{
    static const struct
    {
        const wchar_t* script;
        const wchar_t* link;
    } kMoves[] = {{L"firstPage();", L"page://first"},
                  {L"nextPage();", L"page://next"},
                  {L"previousPage();", L"page://prev"},
                  {L"lastPage();", L"page://last"}};
    // The forms are tried from the most exact to the loosest: whole scripts, attachment paths,
    // page names. Anything else, the empty text included, is returned as it came.
    for (const auto& move : kMoves)
        if (shortcut == move.script)
            return move.link;
    static const wchar_t kAttachments[] = L"file://attachments/";
    if (StartsWith(shortcut, kAttachments))
        return L"attach://" + shortcut.substr(std::wcslen(kAttachments));
    static const wchar_t kPage[] = L"page://";
    if (StartsWith(shortcut, kPage))
    {
        size_t end = std::wcslen(kPage);
        while (end < shortcut.size() && !IsBlank(shortcut[end]))
            ++end;
        const std::wstring name = shortcut.substr(std::wcslen(kPage), end - std::wcslen(kPage));
        for (size_t i = 0; i < pages.size(); ++i)
            if (!name.empty() && pages[i] == name)
                return L"page://" + std::to_wstring(i);
    }
    return shortcut;
}

std::wstring FileExtension(const std::wstring& name)
{
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return std::wstring();
    // "Clip.FLV" gives "flv"; a name ending in a dot gives an empty extension, as a name without a
    // dot does.
    std::wstring extension = name.substr(dot + 1);
    for (wchar_t& c : extension)
        c = wchar_t(std::towlower(c));
    return extension;
}
} // namespace yomsvg

std::wstring YOMSVGAttributeReader::Text(YOSXMLElement* element, const wchar_t* name)
{
    YDKPtr<YOSString> value;
    // A null element, an absent attribute and a value without a buffer all end as the empty text,
    // so the readers cannot tell them apart.
    if (element == nullptr || !element->GetAttribute(name, &value) || value.IsNull() || value->GetBuffer() == nullptr)
        return std::wstring();
    return std::wstring(value->GetBuffer(), value->GetLength());
}

void YOMSVGAttributeReader::ReadFloat(YOSXMLElement* element, const wchar_t* name, float& out) const
{
    // The result is dropped on purpose of the contract: when nothing reads, `out` still holds the
    // caller's default.
    yomsvg::ParseFloat(Text(element, name), out);
}

void YOMSVGAttributeReader::ReadInt(YOSXMLElement* element, const wchar_t* name, int32_t& out) const
{
    yomsvg::ParseInt(Text(element, name), out);
}

void YOMSVGAttributeReader::ReadColor(YOSXMLElement* element, const wchar_t* name, uint32_t& out) const
{
    yomsvg::ParseColor(Text(element, name), out);
}

void YOMSVGAttributeReader::ReadFillColor(YOSXMLElement* element, uint32_t& out) const
{
    const std::wstring text = Text(element, L"fill");
    // "none" must not reach ParseColor, which would set the alpha of any non-empty text and turn a
    // fill of 0 into opaque black.
    if (text != L"none")
        yomsvg::ParseColor(text, out);
}

void YOMSVGAttributeReader::ReadPosition(YOSXMLElement* element, float& x, float& y) const
{
    ReadFloat(element, L"x", x);
    ReadFloat(element, L"y", y);
}

void YOMSVGAttributeReader::ReadSize(YOSXMLElement* element, float& width, float& height) const
{
    ReadFloat(element, L"width", width);
    ReadFloat(element, L"height", height);
}

void YOMSVGAttributeReader::ReadLineEnds(YOSXMLElement* element, YOSPOINT& start, YOSPOINT& end) const
{
    // Both points are cleared first, so values the caller had put in them do not survive an absent
    // attribute.
    start = YOSPOINT{0, 0};
    end = YOSPOINT{0, 0};
    ReadFloat(element, L"x1", start.x);
    ReadFloat(element, L"y1", start.y);
    ReadFloat(element, L"x2", end.x);
    ReadFloat(element, L"y2", end.y);
}

void YOMSVGAttributeReader::ReadEllipseBounds(YOSXMLElement* element, YOMSVGRect& out) const
{
    float cx = 0, cy = 0, rx = 0, ry = 0;
    ReadFloat(element, L"cx", cx);
    ReadFloat(element, L"cy", cy);
    ReadFloat(element, L"rx", rx);
    ReadFloat(element, L"ry", ry);
    // With cx = 50 and rx = 20 the box runs from 30 to 70. Absent radii collapse it to the centre
    // point.
    out = YOMSVGRect{cx - rx, cy - ry, cx + rx, cy + ry};
}

void YOMSVGAttributeReader::ReadCircleBounds(YOSXMLElement* element, YOMSVGRect& out) const
{
    float cx = 0, cy = 0, r = 0;
    ReadFloat(element, L"cx", cx);
    ReadFloat(element, L"cy", cy);
    ReadFloat(element, L"r", r);
    out = YOMSVGRect{cx - r, cy - r, cx + r, cy + r};
}

void YOMSVGAttributeReader::ReadOpacity(YOSXMLElement* element, uint32_t& alpha) const
{
    yomsvg::ParseOpacity(Text(element, L"opacity"), alpha);
}

void YOMSVGAttributeReader::ReadLineStyle(YOSXMLElement* element, uint32_t& style) const
{
    yomsvg::ParseLineStyle(Text(element, L"stroke-dasharray"), style);
}

void YOMSVGAttributeReader::ReadArrowMarkers(YOSXMLElement* element, bool& start, bool& end) const
{
    // Both flags are written on each call; an absent marker is false.
    start = yomsvg::ParseMarker(Text(element, L"marker-start"), L"url(#ArrowStart");
    end = yomsvg::ParseMarker(Text(element, L"marker-end"), L"url(#ArrowEnd");
}

std::wstring YOMSVGAttributeReader::_Transform(YOSXMLElement* element)
{
    std::wstring text = Text(element, L"transform");
    // The two attributes are alternatives and are not merged: a non-empty "transform" hides
    // "xbk_transform" even when it lacks the part being asked for.
    return text.empty() ? Text(element, L"xbk_transform") : text;
}

void YOMSVGAttributeReader::ReadRotation(YOSXMLElement* element, float& angle) const
{
    yomsvg::ParseRotation(_Transform(element), angle);
}

void YOMSVGAttributeReader::ReadTranslation(YOSXMLElement* element, float& x, float& y) const
{
    yomsvg::ParseTransformPair(_Transform(element), L"translate", x, y);
}

void YOMSVGAttributeReader::ReadScale(YOSXMLElement* element, float& x, float& y) const
{
    yomsvg::ParseTransformPair(_Transform(element), L"scale", x, y);
}

std::wstring YOMSVGAttributeReader::ReadUrlReference(YOSXMLElement* element, const wchar_t* name) const
{
    return yomsvg::ParseUrlReference(Text(element, name));
}

bool YOMSVGAttributeReader::ReadPoints(YOSXMLElement* element, std::vector<YOSPOINT>& points) const
{
    return yomsvg::ParsePoints(Text(element, L"points"), points);
}

bool YOMSVGAttributeReader::ReadPathPoints(YOSXMLElement* element, std::vector<YOSPOINT>& points) const
{
    return yomsvg::ParsePathPoints(Text(element, L"lineType"), Text(element, L"d"), points);
}

std::wstring YOMSVGAttributeReader::ReadHyperlink(YOSXMLElement* element,
                                                  const std::vector<std::wstring>& pages) const
{
    return yomsvg::ParseHyperlink(Text(element, L"shortcut"), pages);
}

std::wstring YOMSVGAttributeReader::GetText(YOSXMLElement* element)
{
    // The blank stays when there is no text child or when the data of the first one cannot be
    // fetched.
    std::wstring text = L" ";
    YDKForEachChild(element, [&text](YOSXMLNode* node) {
        YDKPtr<YOSXMLCharacterData> data;
        YDKPtr<YOSString> value;
        if (node->GetNodeType() != YOS_XML_TEXT_NODE)
            return true;
        if (node->QueryInterface(IID_YOSXMLCharacterData, data.Receive()) && !data.IsNull() &&
            data->GetData(&value) && !value.IsNull() && value->GetBuffer() != nullptr)
            text.assign(value->GetBuffer(), value->GetLength());
        return false;
    });
    return text;
}
