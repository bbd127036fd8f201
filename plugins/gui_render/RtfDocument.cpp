/*
 * Holds a document as a row of paragraphs and converts it between markup, text with Pango
 * attributes, and RTF. FromMarkup and FromTextAndAttributes replace the contents, numbering list
 * paragraphs with one set of counters as they go. GetRtf first collects fonts and colours from the
 * paragraphs, because the tables stand before the text that refers to them by index; WriteRtf then
 * writes header, tables and paragraphs. The RTF is kept in narrow and wide form until Clear. The
 * free functions at the end turn plain text into markup and convert between markup and RTF
 * strings.
 */
#include "RtfDocument.h"

#include <pango/pango.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "RtfReader.h"
#include "YDKPlatform.h"
#include "YGSGraphicsCommon.h"

// The RTF texts, their flags and the index tables must go together with the paragraphs: GetRtf
// would otherwise return the old text, and old fonts would stay in the new table.
void RtfDocument::Clear()
{
    m_paragraphs.clear();
    m_rtfDone = false;
    m_rtf.clear();
    m_rtfWideDone = false;
    m_rtfWide.clear();
    m_fonts.clear();
    m_colors.clear();
}

void RtfDocument::FromMarkup(const std::string& markup)
{
    Clear();
    ListCounters counters;
    int64_t position = 0;
    // The body runs before the test, so even empty markup gives one paragraph. ReadParElement
    // moves the position on, and -1 ends the loop.
    do
    {
        RtfParagraph paragraph;
        paragraph.ReadParElement(markup, &position);
        counters.Number(&paragraph);
        m_paragraphs.push_back(std::move(paragraph));
    } while (position != -1 && static_cast<uint64_t>(position) < markup.size());
}

// Makes one paragraph of each line, its newline included. "ab\ncd" gives "ab\n" and "cd\n"; a
// newline at the very end starts no further paragraph, and empty text gives none.
void RtfDocument::FromTextAndAttributes(const std::string& text, PangoAttrList* attributes)
{
    Clear();
    if (text.empty())
        return;
    ListCounters counters;
    // A list of its own, since the loop releases rest at each step and must not release the
    // caller's.
    PangoAttrList* rest = attributes != nullptr ? pango_attr_list_copy(attributes) : nullptr;
    if (rest == nullptr)
        rest = pango_attr_list_new();
    size_t start = 0;
    while (start < text.size())
    {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string::npos ? text.size() : newline + 1;
        PangoAttrList* before = nullptr;
        PangoAttrList* after = nullptr;
        // The index is the line's length, not its end in the text, because rest is counted from
        // the start of the current line. In "ab\ncd" the splits fall at 3 and then at 2.
        AttrListSplit(rest, static_cast<unsigned>(end - start), &before, &after);
        std::string line = text.substr(start, end - start);
        if (newline == std::string::npos)
            line += "\n";
        RtfParagraph paragraph = RtfParagraph::FromTextAndAttributes(line, before);
        counters.Number(&paragraph);
        m_paragraphs.push_back(std::move(paragraph));
        pango_attr_list_unref(before);
        pango_attr_list_unref(rest);
        rest = after;
        start = end;
    }
    pango_attr_list_unref(rest);
}

std::string RtfDocument::GetMarkup()
{
    std::string markup;
    for (RtfParagraph& paragraph : m_paragraphs)
        markup += paragraph.ToParElement();
    return markup;
}

namespace
{
// Makes a string object for the caller. Returns 0 without an output pointer, and 0 with *out null
// when there is no factory.
YOSBOOL HandOut(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull())
        return 0;
    return g_oObjectFactory->CreateString(text.c_str(), out);
}

std::wstring Widen(const std::string& text)
{
    YOSSystem* system = g_oSystem.Get();
    if (system == nullptr)
        return YDKFromUTF8(text.c_str());
    // The call without a buffer gives the length to reserve; the second fills the string.
    std::wstring wide(system->UTF8ToWide(nullptr, text.c_str()), L'\0');
    system->UTF8ToWide(&wide[0], text.c_str());
    return wide;
}
} // namespace

YOSBOOL RtfDocument::CreateMarkupString(YOSString** out)
{
    return HandOut(Widen(GetMarkup()), out);
}

// Joins the paragraphs into one text and one list with indices into that text. The caller owns the
// list and must unref it.
void RtfDocument::GetTextAndAttributes(std::string* text, PangoAttrList** attributes)
{
    text->clear();
    PangoAttrList* joined = pango_attr_list_new();
    for (RtfParagraph& paragraph : m_paragraphs)
    {
        PangoAttrList* own = paragraph.GetAttributesWithPar();
        // The text's size before the paragraph is appended is the paragraph's offset, so the
        // append has to come last. The concatenation also stops open ends of earlier paragraphs
        // there.
        PangoAttrList* next = AttrListConcat(joined, static_cast<unsigned>(text->size()), own);
        pango_attr_list_unref(own);
        pango_attr_list_unref(joined);
        joined = next;
        *text += paragraph.GetText();
    }
    *attributes = joined;
}

// Returns the family's index, adding it if new. The size is taken before the insertion, so indices
// run 0, 1, 2 without gaps, as InIndexOrder needs; a known family keeps its index.
int32_t RtfDocument::AddFont(const std::string& family)
{
    return m_fonts.emplace(family, static_cast<int32_t>(m_fonts.size())).first->second;
}

// Works like AddFont. The key is the text, so one colour written with 2 and with 4 digits a
// channel would take two entries; the callers here use 4 digits.
int32_t RtfDocument::AddColor(const std::string& color)
{
    return m_colors.emplace(color, static_cast<int32_t>(m_colors.size())).first->second;
}

// Builds the RTF on the first call and copies it out afterwards; later changes to the paragraphs
// show only after Clear.
void RtfDocument::GetRtf(std::string* out)
{
    if (!m_rtfDone)
    {
        // Black goes in first and so is always colour 1 in the RTF.
        AddColor("#000000000000");
        for (RtfParagraph& paragraph : m_paragraphs)
        {
            PangoAttrList* list = paragraph.GetAttributesWithPar();
            AttrCopies copies(list);
            // Must find all fonts and colours that WriteParagraph will refer to, since one added
            // while the text is written comes too late for the tables.
            for (PangoAttribute* attribute : copies.Items())
            {
                switch (AttrType(attribute))
                {
                case PANGO_ATTR_FONT_DESC: {
                    const char* family =
                        pango_font_description_get_family(reinterpret_cast<PangoAttrFontDesc*>(attribute)->desc);
                    AddFont(family != nullptr ? family : "");
                    break;
                }
                case PANGO_ATTR_FAMILY:
                    AddFont(reinterpret_cast<PangoAttrString*>(attribute)->value);
                    break;
                case PANGO_ATTR_FOREGROUND:
                case PANGO_ATTR_BACKGROUND: {
                    char* text = pango_color_to_string(&reinterpret_cast<PangoAttrColor*>(attribute)->color);
                    AddColor(text);
                    g_free(text);
                    break;
                }
                default:
                    break;
                }
            }
            pango_attr_list_unref(list);
            AddColor(paragraph.color.ToString(4));
        }
        // The table needs an entry 0, because \deff0 and paragraphs without a font refer to it.
        if (m_fonts.empty())
            AddFont("Sans");
        WriteRtf();
        m_rtfDone = true;
    }
    *out = m_rtf;
}

// The reference points to the member, so its text lasts only until Clear or the end of the
// document.
const std::wstring& RtfDocument::GetRtfWide()
{
    if (!m_rtfWideDone)
    {
        std::string rtf;
        GetRtf(&rtf);
        m_rtfWide = Widen(rtf);
        m_rtfWideDone = true;
    }
    return m_rtfWide;
}

YOSBOOL RtfDocument::CreateRtfString(YOSString** out)
{
    return HandOut(GetRtfWide(), out);
}

std::string RtfListLevel(int format, const std::string& levelText, const std::string& levelNumbers, int font)
{
    return "\n{\\listlevel\\levelnfc" + std::to_string(format) +
           "\\leveljc0\\levelstartat1\\levelfollow0{\\leveltext " + levelText + ";}{\\levelnumbers" + levelNumbers +
           ";}\\f" + std::to_string(font) + "\\fi-360\\li360}";
}

// Gives the opening of the RTF group for one attribute, without the blank that must end its
// control word. It is empty for attributes that have no RTF here, and RtfCloseAttribute must
// return "}" in exactly the cases where this returns a group, or the braces lose their balance.
std::string RtfOpenAttribute(RtfDocument* document, const PangoAttribute* attribute)
{
    switch (AttrType(attribute))
    {
    case PANGO_ATTR_STYLE:
        return reinterpret_cast<const PangoAttrInt*>(attribute)->value == PANGO_STYLE_ITALIC ? "{\\i" : "";
    case PANGO_ATTR_WEIGHT:
        return reinterpret_cast<const PangoAttrInt*>(attribute)->value >= 700 ? "{\\b" : "";
    case PANGO_ATTR_FONT_DESC: {
        const PangoFontDescription* desc = reinterpret_cast<const PangoAttrFontDesc*>(attribute)->desc;
        const char* family = pango_font_description_get_family(desc);
        // Pango counts 1024 units to the point and \fs counts half points, so 12 points are 12288
        // units and give \fs24.
        return "{\\f" + std::to_string(document->AddFont(family != nullptr ? family : "")) + "\\fs" +
               std::to_string(pango_font_description_get_size(desc) / 512);
    }
    case PANGO_ATTR_FOREGROUND:
    case PANGO_ATTR_BACKGROUND: {
        char* text = pango_color_to_string(&reinterpret_cast<const PangoAttrColor*>(attribute)->color);
        // One more than the table index, because entry 0 of the RTF colour table is the empty one
        // WriteColorTable puts first.
        const int32_t index = document->AddColor(text) + 1;
        g_free(text);
        return (AttrType(attribute) == PANGO_ATTR_FOREGROUND ? "{\\cf" : "{\\cb") + std::to_string(index);
    }
    case PANGO_ATTR_UNDERLINE:
        return "{\\ul";
    case PANGO_ATTR_STRIKETHROUGH:
        return "{\\strike";
    case PANGO_ATTR_RISE:
        return reinterpret_cast<const PangoAttrInt*>(attribute)->value < 1 ? "{\\sub" : "{\\super";
    default:
        return std::string();
    }
}

// The conditions for style and weight repeat those of RtfOpenAttribute and must change together
// with them.
std::string RtfCloseAttribute(const PangoAttribute* attribute)
{
    switch (AttrType(attribute))
    {
    case PANGO_ATTR_STYLE:
        return reinterpret_cast<const PangoAttrInt*>(attribute)->value == PANGO_STYLE_ITALIC ? "}" : "";
    case PANGO_ATTR_WEIGHT:
        return reinterpret_cast<const PangoAttrInt*>(attribute)->value >= 700 ? "}" : "";
    case PANGO_ATTR_FONT_DESC:
    case PANGO_ATTR_FOREGROUND:
    case PANGO_ATTR_BACKGROUND:
    case PANGO_ATTR_UNDERLINE:
    case PANGO_ATTR_STRIKETHROUGH:
    case PANGO_ATTR_RISE:
        return "}";
    default:
        return std::string();
    }
}

namespace
{
// Entries of a name-to-index table in index order.
std::vector<std::string> InIndexOrder(const std::map<std::string, int32_t>& table)
{
    // The map runs in name order, so each name is put in the slot of its index. at() throws if an
    // index lies outside the table.
    std::vector<std::string> entries(table.size());
    for (const auto& entry : table)
        entries.at(static_cast<size_t>(entry.second)) = entry.first;
    return entries;
}
} // namespace

void RtfDocument::WriteRtf()
{
    // Without markup the RTF stays an empty string, with no header either.
    if (GetMarkup().empty())
        return;
    // Font and colour tables belong to the header and must precede the paragraphs. The list tables
    // are written only if some paragraph is a list item.
    m_rtf = "{\\rtf1\\ansi\\deff0";
    WriteFontTable();
    WriteColorTable();
    if (std::any_of(m_paragraphs.begin(), m_paragraphs.end(),
                    [](const RtfParagraph& paragraph) { return paragraph.listType != 0; }))
        WriteListTable();
    for (RtfParagraph& paragraph : m_paragraphs)
        WriteParagraph(paragraph);
    m_rtf += "}";
}

void RtfDocument::WriteFontTable()
{
    m_rtf += "\n{\\fonttbl";
    const std::vector<std::string> names = InIndexOrder(m_fonts);
    for (size_t i = 0; i < names.size(); ++i)
        m_rtf += "{\\f" + std::to_string(i) + " " + RtfEscape(names[i], true) + ";}";
    m_rtf += "}";
}

void RtfDocument::WriteColorTable()
{
    // The semicolon alone is entry 0, the automatic colour; the collected colours follow from 1.
    m_rtf += "\n{\\colortbl;";
    char buffer[96];
    for (const std::string& text : InIndexOrder(m_colors))
    {
        Color color;
        color.Parse(text, 1.0f);
        // Brings 16-bit channels down to 8: "8080" is 32896/65535, the same as 128/255, and
        // ColorSteps gives 128.
        std::snprintf(buffer, sizeof(buffer), "\\red%d\\green%d\\blue%d;", ColorSteps(color.red, 255),
                      ColorSteps(color.green, 255), ColorSteps(color.blue, 255));
        m_rtf += buffer;
    }
    m_rtf += "}";
}

// Writes a single list whose nine levels are the nine kinds of list, not depths of nesting.
// WriteParagraph picks one with \ilvl as listType - 1 and refers to the list as \ls1.
void RtfDocument::WriteListTable()
{
    // A level text starts with its length, then holds a placeholder naming the level itself: entry
    // 3 has two characters, the number of level 3 and ")". The order must therefore match the
    // placeholders. Bullets have no placeholder, so their numbers text is empty.
    static const struct
    {
        int format;
        const char* text;
        const char* numbers;
    } kLevels[] = {{0, "\\'02\\'00.", "\\'01"},    {1, "\\'02\\'01.", "\\'01"},    {2, "\\'02\\'02.", "\\'01"},
                   {3, "\\'02\\'03)", "\\'01"},    {4, "\\'02\\'04)", "\\'01"},    {23, "\\'01\\u8226?", ""},
                   {23, "\\'01\\u9642?", ""},       {23, "\\'01\\u9670?", ""},       {23, "\\'01\\u8227?", ""}};
    m_rtf += "\n{\\*\\listtable";
    m_rtf += "\n{\\list\\listtemplateid1";
    for (const auto& level : kLevels)
        m_rtf += RtfListLevel(level.format, level.text, level.numbers, 0);
    m_rtf += "\\listid1}";
    m_rtf += "}";
    m_rtf += "\n{\\listoverridetable";
    m_rtf += "\n{\\listoverride\\listid1\\listoverridecount0\\ls1}";
    m_rtf += "}";
}

void RtfDocument::WriteParagraph(RtfParagraph& paragraph)
{
    const std::string text = paragraph.GetText();
    const unsigned n = static_cast<unsigned>(text.size());
    m_rtf += "\n\\pard\\plain ";
    // Justified wins over the alignment; left writes nothing, since \pard has reset the paragraph
    // to it.
    if (paragraph.justify)
        m_rtf += "\\qj";
    else if (paragraph.align == 1)
        m_rtf += "\\qc";
    else if (paragraph.align == 2)
        m_rtf += "\\qr";
    if (paragraph.listType != 0)
    {
        // The prefix as plain text serves readers that do not know list tables; others skip this
        // group and number by \ls1.
        m_rtf += "{\\listtext " + RtfEscape(paragraph.GetListPrefix()) + "}";
        m_rtf += "\\ilvl" + std::to_string(int64_t(paragraph.listType) - 1) + "\\ls1";
    }
    // 360 twips, a quarter of an inch, for each level: level 2 gives \li720.
    const std::string indent = std::to_string(int64_t(paragraph.level) * 360);
    m_rtf += "\\li" + indent + "\\ri0\\lin" + indent;

    PangoAttrList* list = paragraph.GetAttributesWithPar();
    PangoAttrIterator* iterator = pango_attr_list_get_iterator(list);
    PangoAttribute* font = nullptr;
    {
        // The iterator keeps ownership of what it returns, so the font is copied to outlast the
        // steps below.
        PangoAttribute* first = pango_attr_iterator_get(iterator, PANGO_ATTR_FONT_DESC);
        if (first != nullptr)
            font = pango_attribute_copy(first);
    }
    // Without its "{" the font holds for the whole paragraph and needs no closing brace.
    if (font != nullptr)
        m_rtf += RtfOpenAttribute(this, font).substr(1) + " ";
    else
        // No font over the start: the first font at the paragraph's size, so
        // that the text reads back in the font it was drawn in.
        m_rtf += "\\f0\\fs" + std::to_string(paragraph.size) + " ";
    do
    {
        int rangeStart = 0, rangeEnd = 0;
        pango_attr_iterator_range(iterator, &rangeStart, &rangeEnd);
        const unsigned s = static_cast<unsigned>(rangeStart);
        // Ranges behind the text have nothing to write. With empty text this also leaves the loop
        // before n - 1 below could wrap.
        if (s >= n)
            break;
        const unsigned e = std::min(static_cast<unsigned>(rangeEnd), n);
        std::string open, close, reopen;
        bool flag = false;
        GSList* attributes = pango_attr_iterator_get_attrs(iterator);
        for (GSList* item = attributes; item != nullptr; item = item->next)
        {
            const PangoAttribute* attribute = static_cast<PangoAttribute*>(item->data);
            // This font is already in force from the paragraph's start; opening it again would add
            // a needless group.
            if (font != nullptr && attribute->start_index == font->start_index &&
                attribute->end_index == font->end_index && pango_attribute_equal(attribute, font))
                continue;
            const unsigned as = std::min(attribute->start_index, n);
            const unsigned ae = std::min(attribute->end_index, n);
            if (as == s)
                open += RtfOpenAttribute(this, attribute);
            // RTF groups must nest, but attributes may overlap. Once one closes, those later in
            // the list, which lie inside it, close too and are reopened if they go on. Bold over
            // 0-4 and italic over 2-6 of "abcdef" give {\b ab{\i cd}}{\i ef}. This counts on the
            // outer attributes coming first in the list.
            if (ae == e || flag)
            {
                close += RtfCloseAttribute(attribute);
                if (ae > e)
                {
                    flag = false;
                    if (!close.empty())
                    {
                        reopen += RtfOpenAttribute(this, attribute);
                        flag = true;
                    }
                }
                else
                    flag = !close.empty();
            }
        }
        // pango_attr_iterator_get_attrs returns copies, so both links and attributes are freed
        // here.
        g_slist_free_full(attributes, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
        // The blank ends the control word and is not shown. Without it "{\b" and "ab" would read
        // as the control word \bab.
        if (!open.empty())
            open += " ";
        if (!reopen.empty())
            reopen += " ";
        // Leaves out the last byte of the text, the paragraph's end, which \par stands for.
        const unsigned textEnd = std::min(e, n - 1);
        m_rtf += open;
        if (textEnd > s)
            m_rtf += RtfEscape(text.substr(s, textEnd - s));
        m_rtf += close;
        m_rtf += reopen;
    } while (pango_attr_iterator_next(iterator));
    pango_attr_iterator_destroy(iterator);
    if (font != nullptr)
        pango_attribute_destroy(font);
    pango_attr_list_unref(list);
    // Gives the paragraph mark the list item's colour and size. GetRtf has collected this same
    // colour text, so AddColor merely finds its index here.
    if (paragraph.listType != 0)
        m_rtf += "\\cf" + std::to_string(AddColor(paragraph.color.ToString(4)) + 1) + "\\fs" +
                 std::to_string(paragraph.size);
    m_rtf += "\\par";
}

// Wraps each non-empty line in a paragraph of its own with the same font, colour and styles.
// Alignment 16 centres, 32 sets right, other values left; style bits 1, 2, 4 and 8 are bold,
// italic, underline and strikethrough.
std::string PlainTextToMarkup(const std::string& text, const std::string& family, float size, uint32_t color,
                              uint32_t style, int32_t alignment)
{
    const char* align = alignment == 16 ? "center" : (alignment == 32 ? "right" : "left");
    char buffer[64];
    std::string colorAttribute;
    // Black is left out, and the top byte of the colour is ignored.
    if ((color & 0xFFFFFF) != 0)
    {
        std::snprintf(buffer, sizeof(buffer), " color='#%06X'", color & 0xFFFFFF);
        colorAttribute = buffer;
    }
    // Reuses the buffer, which is possible because the colour text has been copied out. %g drops
    // needless zeros: 12 gives "12", 10.5 gives "10.5".
    std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(size));
    const std::string head = std::string("<par align='") + align + "'><span font=\"" +
                             RtfCommon::EscapeMarkup(family) + ", " + buffer + "\"" + colorAttribute + ">" +
                             ((style & 1) ? "<b>" : "") + ((style & 2) ? "<i>" : "") + ((style & 8) ? "<s>" : "") +
                             ((style & 4) ? "<u>" : "");
    // Closes the tags in the reverse of the order in which head opens them.
    const std::string tail = std::string((style & 4) ? "</u>" : "") + ((style & 8) ? "</s>" : "") +
                             ((style & 2) ? "</i>" : "") + ((style & 1) ? "</b>" : "") + "</span></par>";
    // Escaping before the split changes no line ends and adds none, so the lines stay the same.
    const std::string escaped = RtfCommon::EscapeMarkup(text);
    std::string markup;
    size_t start = 0;
    while (start < escaped.size())
    {
        const size_t end = escaped.find_first_of("\r\n", start);
        const size_t stop = end == std::string::npos ? escaped.size() : end;
        // Skipping empty pieces makes "\r\n" a single break; blank lines give no paragraph either.
        if (stop > start)
            markup += head + escaped.substr(start, stop - start) + tail;
        start = stop + 1;
    }
    // Text without any visible line still gives one empty paragraph that carries the font.
    if (markup.empty())
        markup = head + tail;
    return markup;
}

YOSBOOL RtfToMarkup(const wchar_t* text, YOSString** out)
{
    const std::wstring wide = text != nullptr ? text : L"";
    // Text that does not begin with the five characters {\rtf is handed back unchanged as markup;
    // null counts as empty text.
    if (wide.compare(0, 5, L"{\\rtf") != 0)
        return HandOut(wide, out);
    const RtfReader reader(YDKToUTF8(wide.c_str()));
    return HandOut(Widen(reader.markup), out);
}

// Goes through a temporary document; null is read as empty markup, and the result is that of
// CreateRtfString.
YOSBOOL MarkupToRtf(const wchar_t* markup, YOSString** out)
{
    RtfDocument document;
    document.FromMarkup(YDKToUTF8(markup != nullptr ? markup : L""));
    return document.CreateRtfString(out);
}
