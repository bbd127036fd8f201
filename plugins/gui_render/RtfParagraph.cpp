#include "RtfParagraph.h"

#include <pango/pango.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

namespace
{
const char* const kListNames[] = {"none",   "number1", "number2", "number3", "alpha1",
                                  "alpha2", "bullet1", "bullet2", "bullet3", "bullet4"};

std::string Roman(int64_t value, bool upper)
{
    static const struct
    {
        int value;
        const char* text;
    } kDigits[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                   {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    std::string out;
    for (const auto& digit : kDigits)
    {
        while (value >= digit.value)
        {
            out += digit.text;
            value -= digit.value;
        }
    }
    if (!upper)
        std::transform(out.begin(), out.end(), out.begin(), [](char c) { return static_cast<char>(c + 32); });
    return out;
}

// 1 "A", 26 "Z", 27 "AA", 28 "AB" ...
std::string Letters(int64_t value, char first)
{
    std::string out;
    while (value > 0)
    {
        --value;
        out.insert(out.begin(), static_cast<char>(first + value % 26));
        value /= 26;
    }
    return out;
}

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A decimal integer as %d reads it, kept within 32 bits; 0 for none.
int32_t ReadDecimal(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    {
        value = value * 10 + (text[i++] - '0');
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, value)));
}

// Equal attributes that meet become one, so that text read back in runs
// carries the same ranges as the text it was written from.
PangoAttrList* JoinAdjacent(PangoAttrList* list)
{
    PangoAttrList* joined = pango_attr_list_new();
    std::vector<PangoAttribute*> kept;
    std::map<int, size_t> lastOfType;
    {
        AttrCopies copies(list);
        for (PangoAttribute* attribute : copies.Items())
        {
            auto last = lastOfType.find(AttrType(attribute));
            if (last != lastOfType.end())
            {
                PangoAttribute* previous = kept[last->second];
                if (previous->end_index >= attribute->start_index && pango_attribute_equal(previous, attribute))
                {
                    previous->end_index = std::max(previous->end_index, attribute->end_index);
                    continue;
                }
            }
            lastOfType[AttrType(attribute)] = kept.size();
            kept.push_back(pango_attribute_copy(attribute));
        }
    }
    for (PangoAttribute* attribute : kept)
        pango_attr_list_insert(joined, attribute);
    return joined;
}
} // namespace

const char* ListTypeName(int32_t listType)
{
    return listType >= 0 && listType <= 9 ? kListNames[listType] : nullptr;
}

std::string ListItemText(int32_t listType, int32_t number)
{
    const int64_t item = int64_t(number) + 1;
    switch (listType)
    {
    case kListNumber1:
        return std::to_string(item) + ".";
    case kListNumber2:
    case kListNumber3:
        if (item >= 1 && item <= 3999)
            return Roman(item, listType == kListNumber2) + ".";
        return std::to_string(item) + ".";
    case kListAlpha1:
        return Letters(item, 'A') + ")";
    case kListAlpha2:
        return Letters(item, 'a') + ")";
    case kListBullet1:
        return "\xE2\x80\xA2";
    case kListBullet2:
        return "\xE2\x96\xAA";
    case kListBullet3:
        return "\xE2\x97\x86";
    case kListBullet4:
        return "\xE2\x80\xA3";
    default:
        return std::string();
    }
}

std::string MarkupFallbackText(const std::string& markup)
{
    static const struct
    {
        const char* entity;
        char c;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
    std::string out;
    for (size_t i = 0; i < markup.size();)
    {
        if (markup[i] == '<')
        {
            const size_t close = markup.find('>', i);
            if (close == std::string::npos)
                break;
            i = close + 1;
            continue;
        }
        bool replaced = false;
        if (markup[i] == '&')
        {
            for (const auto& entity : kEntities)
            {
                if (markup.compare(i, std::char_traits<char>::length(entity.entity), entity.entity) == 0)
                {
                    out += entity.c;
                    i += std::char_traits<char>::length(entity.entity);
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += markup[i++];
    }
    return RtfCommon::MakeValidUTF8(out);
}

RtfParagraph::RtfParagraph() = default;

RtfParagraph::RtfParagraph(const RtfParagraph& other)
    : number(other.number), align(other.align), justify(other.justify), listType(other.listType),
      color(other.color), size(other.size), level(other.level), hasParAttribute(other.hasParAttribute),
      m_markupValid(other.m_markupValid), m_markup(other.m_markup), m_textValid(other.m_textValid),
      m_textDerived(other.m_textDerived), m_text(other.m_text),
      m_attributes(other.m_attributes != nullptr ? pango_attr_list_copy(other.m_attributes) : nullptr)
{
}

RtfParagraph& RtfParagraph::operator=(const RtfParagraph& other)
{
    if (this != &other)
    {
        RtfParagraph copy(other);
        std::swap(number, copy.number);
        std::swap(align, copy.align);
        std::swap(justify, copy.justify);
        std::swap(listType, copy.listType);
        std::swap(color, copy.color);
        std::swap(size, copy.size);
        std::swap(level, copy.level);
        std::swap(hasParAttribute, copy.hasParAttribute);
        std::swap(m_markupValid, copy.m_markupValid);
        std::swap(m_markup, copy.m_markup);
        std::swap(m_textValid, copy.m_textValid);
        std::swap(m_textDerived, copy.m_textDerived);
        std::swap(m_text, copy.m_text);
        std::swap(m_attributes, copy.m_attributes);
    }
    return *this;
}

RtfParagraph::~RtfParagraph()
{
    if (m_attributes != nullptr)
        pango_attr_list_unref(m_attributes);
}

void RtfParagraph::SetMarkup(const std::string& markup)
{
    m_markup = markup;
    m_markupValid = true;
    m_textValid = false;
    m_textDerived = false;
    m_text.clear();
    if (m_attributes != nullptr)
        pango_attr_list_unref(m_attributes);
    m_attributes = nullptr;
}

void RtfParagraph::ReplaceMarkup(const std::string& markup)
{
    SetMarkup(markup);
}

void RtfParagraph::SetTextAndAttributes(const std::string& text, PangoAttrList* attributes)
{
    m_text = text;
    if (m_attributes != nullptr)
        pango_attr_list_unref(m_attributes);
    m_attributes = attributes != nullptr ? pango_attr_list_copy(attributes) : nullptr;
    if (m_attributes == nullptr)
        m_attributes = pango_attr_list_new();
    m_textValid = true;
    m_textDerived = false;
    m_markup.clear();
    m_markupValid = false;
}

const std::string& RtfParagraph::GetMarkup()
{
    if (!m_markupValid)
        WriteMarkup();
    return m_markup;
}

const std::string& RtfParagraph::GetText()
{
    if (!m_textValid && !m_textDerived)
        ParseMarkup();
    return m_text;
}

PangoAttrList* RtfParagraph::GetAttributes()
{
    GetText();
    return m_attributes;
}

void RtfParagraph::ParseMarkup()
{
    PangoAttrList* parsed = nullptr;
    char* text = nullptr;
    if (pango_parse_markup(m_markup.c_str(), static_cast<int>(std::min<size_t>(m_markup.size(), INT_MAX)), 0,
                           &parsed, &text, nullptr, nullptr))
    {
        m_text = text;
        g_free(text);
    }
    else
    {
        // Markup Pango refuses is read as its plain text, without formatting.
        m_text = MarkupFallbackText(m_markup);
        parsed = pango_attr_list_new();
    }
    if (m_attributes != nullptr)
        pango_attr_list_unref(m_attributes);
    m_attributes = JoinAdjacent(parsed);
    pango_attr_list_unref(parsed);
    AttrListOpenAt(m_attributes, static_cast<unsigned>(m_text.size()));
    m_text += "\n";
    m_textDerived = true;
}

std::string OpenTagForAttribute(const PangoAttribute* attribute)
{
    char buffer[64];
    switch (AttrType(attribute))
    {
    case PANGO_ATTR_STYLE:
        return reinterpret_cast<const PangoAttrInt*>(attribute)->value == PANGO_STYLE_ITALIC ? "<i>" : "";
    case PANGO_ATTR_WEIGHT:
        return reinterpret_cast<const PangoAttrInt*>(attribute)->value == 700 ? "<b>" : "";
    case PANGO_ATTR_SIZE:
        return "<span size='" + std::to_string(reinterpret_cast<const PangoAttrSize*>(attribute)->size) + "'>";
    case PANGO_ATTR_FONT_DESC: {
        char* text = pango_font_description_to_string(reinterpret_cast<const PangoAttrFontDesc*>(attribute)->desc);
        std::string tag = "<span font=\"" + RtfCommon::EscapeMarkup(text, std::strlen(text)) + "\">";
        g_free(text);
        return tag;
    }
    case PANGO_ATTR_FOREGROUND:
    case PANGO_ATTR_BACKGROUND: {
        const PangoColor& c = reinterpret_cast<const PangoAttrColor*>(attribute)->color;
        std::snprintf(buffer, sizeof(buffer), "<span %s='#%02X%02X%02X'>",
                      AttrType(attribute) == PANGO_ATTR_FOREGROUND ? "color" : "bgcolor", c.red >> 8,
                      c.green >> 8, c.blue >> 8);
        return buffer;
    }
    case PANGO_ATTR_UNDERLINE:
        return "<u>";
    case PANGO_ATTR_STRIKETHROUGH:
        return "<s>";
    case PANGO_ATTR_RISE:
        return "<span rise='" + std::to_string(reinterpret_cast<const PangoAttrInt*>(attribute)->value) + "'>";
    default:
        return std::string();
    }
}

std::string CloseTagForAttribute(const PangoAttribute* attribute)
{
    switch (AttrType(attribute))
    {
    case PANGO_ATTR_STYLE:
        return reinterpret_cast<const PangoAttrInt*>(attribute)->value == PANGO_STYLE_ITALIC ? "</i>" : "";
    case PANGO_ATTR_WEIGHT:
        return reinterpret_cast<const PangoAttrInt*>(attribute)->value == 700 ? "</b>" : "";
    case PANGO_ATTR_SIZE:
    case PANGO_ATTR_FONT_DESC:
    case PANGO_ATTR_FOREGROUND:
    case PANGO_ATTR_BACKGROUND:
    case PANGO_ATTR_RISE:
        return "</span>";
    case PANGO_ATTR_UNDERLINE:
        return "</u>";
    case PANGO_ATTR_STRIKETHROUGH:
        return "</s>";
    default:
        return std::string();
    }
}

void RtfParagraph::WriteMarkup()
{
    std::string markup;
    const unsigned n = static_cast<unsigned>(m_text.size());
    PangoAttrList* list = m_attributes != nullptr ? m_attributes : pango_attr_list_new();
    PangoAttrIterator* iterator = pango_attr_list_get_iterator(list);
    do
    {
        int rangeStart = 0, rangeEnd = 0;
        pango_attr_iterator_range(iterator, &rangeStart, &rangeEnd);
        const unsigned s = static_cast<unsigned>(rangeStart);
        if (s >= n)
            break;
        const unsigned e = std::min(static_cast<unsigned>(rangeEnd), n);
        std::string open, close, reopen;
        bool flag = false;
        GSList* attributes = pango_attr_iterator_get_attrs(iterator);
        for (GSList* item = attributes; item != nullptr; item = item->next)
        {
            const PangoAttribute* attribute = static_cast<PangoAttribute*>(item->data);
            const unsigned as = std::min(attribute->start_index, n);
            const unsigned ae = std::min(attribute->end_index, n);
            if (as == s)
                open += OpenTagForAttribute(attribute);
            if (ae == e || flag)
            {
                close = CloseTagForAttribute(attribute) + close;
                flag = !close.empty();
                if (ae > e && !close.empty())
                {
                    reopen += OpenTagForAttribute(attribute);
                    flag = true;
                }
            }
        }
        g_slist_free_full(attributes, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
        const unsigned textEnd = std::min(e, n - 1);
        markup += open;
        if (textEnd > s)
            markup += RtfCommon::EscapeMarkup(m_text.data() + s, textEnd - s);
        markup += close;
        markup += reopen;
    } while (pango_attr_iterator_next(iterator));
    pango_attr_iterator_destroy(iterator);
    if (list != m_attributes)
        pango_attr_list_unref(list);
    m_markup = markup;
    m_markupValid = true;
}

RtfParagraph RtfParagraph::FromTextAndAttributes(const std::string& text, PangoAttrList* attributes)
{
    RtfParagraph paragraph;
    paragraph.SetTextAndAttributes(text, attributes);
    AttrCopies copies(attributes);
    for (PangoAttribute* attribute : copies.Items())
    {
        ParProperties properties;
        if (attribute->start_index == 0 && ReadParAttribute(attribute, &properties))
        {
            paragraph.SetProperties(properties);
            paragraph.hasParAttribute = true;
            break;
        }
    }
    return paragraph;
}

ParProperties RtfParagraph::Properties() const
{
    ParProperties p;
    p.align = align;
    p.justify = justify;
    p.listType = listType;
    p.color = color;
    p.size = size;
    p.level = level;
    return p;
}

void RtfParagraph::SetProperties(const ParProperties& p)
{
    align = p.align;
    justify = p.justify;
    listType = p.listType;
    color = p.color;
    size = p.size;
    level = p.level;
}

PangoAttrList* RtfParagraph::GetAttributesWithPar()
{
    PangoAttrList* source = GetAttributes();
    PangoAttrList* list = source != nullptr ? pango_attr_list_copy(source) : nullptr;
    if (list == nullptr)
        list = pango_attr_list_new();
    if (!hasParAttribute)
    {
        PangoAttribute* par = CreateParAttribute(Properties());
        par->start_index = 0;
        par->end_index = kAttrUnlimited;
        pango_attr_list_insert_before(list, par);
    }
    return list;
}

void RtfParagraph::ReadParElement(const std::string& markup, int64_t* position)
{
    *this = RtfParagraph();
    const int64_t p = *position;
    if (p < 0 || static_cast<uint64_t>(p) > markup.size() || markup.compare(static_cast<size_t>(p), 4, "<par") != 0)
    {
        *position = -1;
        return;
    }
    const size_t tagEnd = markup.find('>', static_cast<size_t>(p) + 4);
    const size_t close = tagEnd == std::string::npos ? std::string::npos : markup.find("</par>", tagEnd);
    if (close == std::string::npos)
    {
        *position = -1;
        return;
    }
    ParseParAttributes(markup, static_cast<size_t>(p) + 4, tagEnd);
    SetMarkup(markup.substr(tagEnd + 1, close - tagEnd - 1));
    *position = static_cast<int64_t>(close + 6);
}

void RtfParagraph::ParseParAttributes(const std::string& markup, size_t from, size_t end)
{
    size_t i = from;
    while (i < end && IsBlank(markup[i]))
        ++i;
    while (i < end && markup[i] != '>')
    {
        size_t j = i;
        while (j < end && IsNameChar(markup[j]))
            ++j;
        if (j == i || j + 2 >= end || markup[j] != '=' || (markup[j + 1] != '\'' && markup[j + 1] != '"'))
            return;
        const char quote = markup[j + 1];
        const size_t valueStart = j + 2;
        const size_t valueEnd = markup.find(quote, valueStart);
        if (valueEnd == std::string::npos || valueEnd >= end || valueEnd == valueStart)
            return;
        ApplyParAttribute(markup.substr(i, j - i), markup.substr(valueStart, valueEnd - valueStart));
        i = valueEnd + 1;
        while (i < end && IsBlank(markup[i]))
            ++i;
    }
}

void RtfParagraph::ApplyParAttribute(const std::string& name, const std::string& value)
{
    if (name == "align")
    {
        if (value == "left")
            align = 0;
        else if (value == "center")
            align = 1;
        else if (value == "right")
            align = 2;
    }
    else if (name == "justify")
    {
        if (value == "true")
            justify = true;
    }
    else if (name == "type")
    {
        for (int32_t type = 0; type <= 9; ++type)
        {
            if (value == kListNames[type])
                listType = type;
        }
    }
    else if (name == "color")
        color.Parse(value, 1.0f);
    else if (name == "size")
        size = ReadDecimal(value);
    else if (name == "level")
        level = ReadDecimal(value);
}

std::string RtfParagraph::ToParElement()
{
    const std::string& markup = GetMarkup();
    std::string element = "<par";
    if (align == 1)
        element += " align='center'";
    else if (align == 2)
        element += " align='right'";
    else if (align != 0)
        element += " align='left'";
    if (justify)
        element += "justify='true'";
    if (listType != 0)
    {
        const char* name = ListTypeName(listType);
        element += std::string(" type='") + (name != nullptr ? name : "none") + "'";
    }
    if (color != Color())
        element += " color='" + color.ToString(2) + "'";
    // The reader's default: markup reads back as written.
    if (size != 20)
        element += " size='" + std::to_string(size) + "'";
    if (level != 0)
        element += " level='" + std::to_string(level) + "'";
    element += ">";
    element += markup;
    element += "</par>";
    return element;
}

std::string RtfParagraph::GetListPrefix() const
{
    if (listType <= 0 || listType > 9)
        return std::string();
    std::ostringstream points;
    points << size * 0.5;
    const std::string text = ListItemText(listType, number);
    if (color != Color())
        return "<span color='" + color.ToString(2) + "' font='" + points.str() + "'>" + text + "</span> ";
    return "<span font='" + points.str() + "'>" + text + "</span> ";
}

void ListCounters::Number(RtfParagraph* paragraph)
{
    const int32_t level = paragraph->level > 9 ? 9 : (paragraph->level < 0 ? 0 : paragraph->level);
    int32_t number = 0;
    if (paragraph->listType == m_types[level] && m_lastLevel >= level)
        number = m_counters[level];
    else
        m_types[level] = paragraph->listType;
    paragraph->number = number;
    m_counters[level] = number == INT32_MAX ? number : number + 1;
    m_lastLevel = level;
}
