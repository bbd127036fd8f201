// Rich text without a core: colours, attribute lists, paragraph markup and
// numbering, the RTF writer and reader, and their round trip.
#include <gtest/gtest.h>

#include <pango/pango.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "RtfDocument.h"
#include "RtfReader.h"

namespace
{
// One row of the parse table: the input text and the channel values expected from it, as fractions
// from 0 to 1. Alpha has no column because the test hands it to Parse itself.
struct ColorCase
{
    const char* text;
    float red, green, blue;
};

TEST(RichTextColor, ParsesEveryWidthWithOrWithoutHash)
{
    // The digits are split into three equal groups and each is scaled by the largest value of its
    // width. "#fff" has one digit per channel, "#fff000000" has three and so is pure red, and
    // "#ff8000" gives green 0x80 = 128, or 128 / 255. The hash may be left out. Text that is no
    // colour, or is empty, gives black but still takes the alpha passed in.
    const ColorCase cases[] = {{"#fff", 1, 1, 1},           {"#ff8000", 1, 128 / 255.0f, 0},
                               {"#ffff00000000", 1, 0, 0},   {"ff0000", 1, 0, 0},
                               {"#f00", 1, 0, 0},            {"#fff000000", 1, 0, 0},
                               {"nothing", 0, 0, 0},         {"", 0, 0, 0}};
    for (const ColorCase& c : cases)
    {
        Color color;
        color.Parse(c.text, 1.0f);
        EXPECT_FLOAT_EQ(color.red, c.red) << c.text;
        EXPECT_FLOAT_EQ(color.green, c.green) << c.text;
        EXPECT_FLOAT_EQ(color.blue, c.blue) << c.text;
        EXPECT_FLOAT_EQ(color.alpha, 1.0f) << c.text;
    }
}

TEST(RichTextColor, FormatsClampsAndCompares)
{
    // The argument is the number of hex digits per channel. Half intensity is 0.5 * 255 = 127.5,
    // and the fraction is dropped, so the result is 7f and not 80.
    EXPECT_EQ(Color(0.5f, 0.5f, 0.5f).ToString(2), "#7f7f7f");
    EXPECT_EQ(Color(1, 0, 0).ToString(2), "#ff0000");
    EXPECT_EQ(Color().ToString(4), "#000000000000");
    // A whole number of steps stays that number through float rounding.
    for (int step = 0; step < 256; ++step)
    {
        // Because ToString drops fractions, a step stored as step / 255 could come back just below
        // itself and print one lower. Trying all 256 values shows that none does.
        Color color;
        color.SetRgba(step, step, step, 255);
        // Room for the hash, six digits and the terminating null.
        char expected[8];
        std::snprintf(expected, sizeof(expected), "#%02x%02x%02x", step, step, step);
        EXPECT_EQ(color.ToString(2), expected);
    }
    Color clamped;
    // SetRgba takes channels on a 0 to 255 scale and limits them to it: 300 becomes 255 and -5
    // becomes 0.
    clamped.SetRgba(300, -5, 128, 255);
    EXPECT_EQ(clamped, Color(1, 0, 128 / 255.0f, 1));
    Color nan(0, 0, 0);
    // A comparison that only asks whether the difference exceeds a tolerance is false for NaN and
    // would call the two colours equal.
    nan.red = std::nanf("");
    EXPECT_TRUE(nan != Color());
    Color blended(1, 1, 1);
    // The factor is the share kept of the colour being changed: 1 * 0.25 + 0 * 0.75 = 0.25.
    // Swapped weights would give 0.75.
    blended.Blend(Color(0, 0, 0), 0.25f);
    EXPECT_FLOAT_EQ(blended.red, 0.25f);
}

// An attribute list of one weight attribute per range.
PangoAttrList* ListOf(std::initializer_list<std::pair<unsigned, unsigned>> ranges)
{
    // The caller owns the returned reference. Inserting an attribute hands it to the list, so
    // attributes are not freed separately.
    PangoAttrList* list = pango_attr_list_new();
    for (const auto& range : ranges)
    {
        PangoAttribute* attribute = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
        // A new attribute covers the whole text. Its range, in bytes with the end excluded, has to
        // be set before the insert, since the list is kept in order of start index.
        attribute->start_index = range.first;
        attribute->end_index = range.second;
        pango_attr_list_insert(list, attribute);
    }
    return list;
}

// Reads the ranges of a list and drops the caller's reference to it, so that a freshly returned
// list can be passed straight in. A list handed to this function must not be used or released
// again by the caller.
std::vector<std::pair<unsigned, unsigned>> RangesOf(PangoAttrList* list)
{
    std::vector<std::pair<unsigned, unsigned>> ranges;
    AttrCopies copies(list);
    for (PangoAttribute* attribute : copies.Items())
        ranges.emplace_back(attribute->start_index, attribute->end_index);
    pango_attr_list_unref(list);
    return ranges;
}

typedef std::vector<std::pair<unsigned, unsigned>> Ranges;

TEST(RichTextAttributes, SliceSplitCutAndOpenMoveRangesAsDocumented)
{
    // The slice covers bytes 5 to 8. Of the range 2-6 only 5-6 lies inside, and it is counted from
    // the start of the slice, giving 0-1. The next range begins at 10, past the end, so nothing is
    // left of it.
    EXPECT_EQ(RangesOf(AttrListSlice(ListOf({{2, 6}}), 5, 3)), (Ranges{{0, 1}}));
    EXPECT_EQ(RangesOf(AttrListSlice(ListOf({{10, 12}}), 5, 3)), Ranges{});

    PangoAttrList* removed = nullptr;
    // Bytes 2 to 5 are taken out. The range 0-10 shrinks by three to 0-7, and the part taken out
    // is returned through the last argument, counted from the cut, as 0-3.
    EXPECT_EQ(RangesOf(AttrListCut(ListOf({{0, 10}}), 2, 3, &removed)), (Ranges{{0, 7}}));
    EXPECT_EQ(RangesOf(removed), (Ranges{{0, 3}}));
    // A range wholly inside the cut disappears from the rest and turns up only in the removed
    // list, moved from 3-4 to 1-2.
    EXPECT_EQ(RangesOf(AttrListCut(ListOf({{3, 4}}), 2, 3, &removed)), Ranges{});
    EXPECT_EQ(RangesOf(removed), (Ranges{{1, 2}}));
    // An open end is a marker and not a length, so it must stay as it is and not be lowered by the
    // three bytes cut.
    EXPECT_EQ(RangesOf(AttrListCut(ListOf({{0, kAttrUnlimited}}), 2, 3, &removed)), (Ranges{{0, kAttrUnlimited}}));
    // This removed list was not passed to RangesOf, so its reference is released here.
    pango_attr_list_unref(removed);

    PangoAttrList* before = nullptr;
    PangoAttrList* after = nullptr;
    PangoAttrList* source = ListOf({{2, 6}});
    // The range 2-6 crosses the split at 4. Its first half is left open at the end, so text added
    // there goes on being bold, and the second half becomes 6 - 4 = 2 bytes from 0. The source
    // stays with the caller.
    AttrListSplit(source, 4, &before, &after);
    EXPECT_EQ(RangesOf(before), (Ranges{{2, kAttrUnlimited}}));
    EXPECT_EQ(RangesOf(after), (Ranges{{0, 2}}));
    pango_attr_list_unref(source);

    PangoAttrList* open = ListOf({{0, 4}, {5, 9}});
    // Only the range that ends exactly at the given offset is opened. The one from 5 to 9 starts
    // after it and is left alone.
    AttrListOpenAt(open, 4);
    EXPECT_EQ(RangesOf(open), (Ranges{{0, kAttrUnlimited}, {5, 9}}));

    PangoAttrList* first = ListOf({{0, kAttrUnlimited}});
    PangoAttrList* second = ListOf({{1, kAttrUnlimited}});
    // The 3 is the byte length of the text the first list belongs to. It closes that list's open
    // range at 3 and moves the second list's start from 1 to 4. Byte 3 stays uncovered, so the two
    // cannot join.
    PangoAttrList* joined = AttrListConcat(first, 3, second);
    // Bold up to 3 meets bold from 4 on: two ranges, the second open.
    EXPECT_EQ(RangesOf(joined), (Ranges{{0, 3}, {4, kAttrUnlimited}}));
    PangoAttrList* run = ListOf({{0, 2}});
    // Two bold bytes go in at offset 1 of text that is bold throughout. The equal neighbours must
    // merge again, or each edit would leave more fragments behind. Neither input list is consumed,
    // hence the releases below.
    PangoAttrList* inserted = AttrListInsert(first, 1, 2, run);
    EXPECT_EQ(RangesOf(inserted), (Ranges{{0, kAttrUnlimited}}));
    pango_attr_list_unref(first);
    pango_attr_list_unref(second);
    pango_attr_list_unref(run);

    const std::vector<std::string> lines = RtfCommon::DescribeAttributes(ListOf({{1, 2}}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "1-2 <b>");
}

TEST(RichTextParagraph, ReadsElementsWithMixedQuotesAndStopsAtUnquotedValues)
{
    // Empty markup still gives one paragraph, holding a single space, so paragraph 0 can be
    // reached.
    RtfDocument empty;
    empty.FromMarkup("");
    ASSERT_EQ(empty.GetParagraphCount(), 1u);
    EXPECT_EQ(empty.Paragraph(0).GetMarkup(), " ");

    RtfDocument plain;
    plain.FromMarkup("<par>Hello</par>");
    ASSERT_EQ(plain.GetParagraphCount(), 1u);
    RtfParagraph hello = plain.GetParagraph(0);
    EXPECT_EQ(hello.align, 0);
    EXPECT_FALSE(hello.justify);
    EXPECT_EQ(hello.listType, 0);
    EXPECT_EQ(hello.color, Color());
    // Sizes are in half points, so the default of 20 means 10 points.
    EXPECT_EQ(hello.size, 20);
    EXPECT_EQ(hello.level, 0);
    EXPECT_EQ(hello.GetMarkup(), "Hello");

    RtfDocument mixed;
    mixed.FromMarkup("<par align=\"center\" type='bullet2' size='30'>x</par>");
    RtfParagraph bullet = mixed.GetParagraph(0);
    EXPECT_EQ(bullet.align, 1);
    EXPECT_EQ(bullet.listType, kListBullet2);
    EXPECT_EQ(bullet.size, 30);
    // The list marker is written at the paragraph's size in points: 30 / 2 = 15. The three bytes
    // are the UTF-8 form of a small black square.
    EXPECT_EQ(bullet.GetListPrefix(), "<span font='15'>\xE2\x96\xAA</span> ");

    RtfDocument unquoted;
    // Reading attributes stops at the first value without quotes, so the well-formed type after it
    // is ignored as well. The text is kept.
    unquoted.FromMarkup("<par align=center type='bullet1'>text</par>");
    RtfParagraph stopped = unquoted.GetParagraph(0);
    EXPECT_EQ(stopped.align, 0);
    EXPECT_EQ(stopped.listType, 0);
    EXPECT_EQ(stopped.GetMarkup(), "text");

    RtfDocument blank;
    blank.FromMarkup("<par>a</par> <par>b</par>");
    ASSERT_EQ(blank.GetParagraphCount(), 2u);
    EXPECT_EQ(blank.Paragraph(1).GetMarkup(), " ");

    RtfDocument justified;
    justified.FromMarkup("<par justify='true'>j</par>");
    const std::string element = justified.Paragraph(0).ToParElement();
    EXPECT_EQ(element, "<parjustify='true'>j</par>");
    RtfDocument again;
    again.FromMarkup(element);
    EXPECT_TRUE(again.Paragraph(0).justify);

    RtfDocument colours;
    // Both spellings of red are written back in the six-digit form, and the size of 20 is left out
    // because it is the default.
    colours.FromMarkup("<par color='#f00'>a</par><par color='#ff0000' size='20'>b</par>");
    EXPECT_EQ(colours.Paragraph(0).color, Color(1, 0, 0));
    EXPECT_EQ(colours.Paragraph(1).color, Color(1, 0, 0));
    EXPECT_EQ(colours.GetMarkup(), "<par color='#ff0000'>a</par><par color='#ff0000'>b</par>");
}

// Markup and the list label expected for each of its paragraphs, with an empty string where there
// is none. The number of labels is also the expected number of paragraphs.
struct NumberCase
{
    const char* markup;
    std::vector<std::string> prefixes;
};

// Takes the bare label out of the span around it, so "<span font='10'>1.</span> " gives "1.". A
// paragraph outside any list has no span and gives an empty string.
std::string PrefixText(const RtfParagraph& paragraph)
{
    const std::string prefix = paragraph.GetListPrefix();
    const size_t open = prefix.find('>');
    const size_t close = prefix.find("</span>");
    return open == std::string::npos ? "" : prefix.substr(open + 1, close - open - 1);
}

TEST(RichTextParagraph, NumbersListsAcrossLevelsAndTypes)
{
    // Twenty-eight items carry the lettering past Z at index 25 to AA and AB.
    std::string many;
    for (int i = 0; i < 28; ++i)
        many += "<par type='alpha1'>x</par>";
    std::string roman;
    for (int i = 0; i < 12; ++i)
        roman += "<par type='number2'>x</par>";
    // A different type or a plain paragraph at the same level starts the count again. A deeper
    // item does not disturb the outer count, but returning to the outer level resets the inner
    // one. Levels are limited at both ends: -4 counts as 0, and 12 and 9 land on the same level,
    // so those items number on as one list.
    const NumberCase cases[] = {
        {"<par type='number1'>a</par><par type='number1'>b</par>", {"1.", "2."}},
        {"<par type='number1'>a</par><par type='bullet1'>b</par><par type='number1'>c</par>",
         {"1.", "\xE2\x80\xA2", "1."}},
        {"<par type='number1'>a</par><par type='number1' level='1'>b</par><par type='number1'>c</par>",
         {"1.", "1.", "2."}},
        {"<par type='number1' level='1'>a</par><par type='number1' level='1'>b</par><par "
         "type='number1'>c</par><par type='number1' level='1'>d</par>",
         {"1.", "2.", "1.", "1."}},
        {"<par type='number3'>a</par><par>b</par><par type='number3'>c</par>", {"i.", "", "i."}},
        {"<par type='alpha2' level='-4'>a</par><par type='alpha2'>b</par>", {"a)", "b)"}},
        {"<par type='number1' level='12'>a</par><par type='number1' level='9'>b</par>", {"1.", "2."}},
    };
    for (const NumberCase& c : cases)
    {
        RtfDocument document;
        document.FromMarkup(c.markup);
        // This has to stop the test on a mismatch, because the loop below indexes paragraphs by
        // the expected count.
        ASSERT_EQ(document.GetParagraphCount(), c.prefixes.size()) << c.markup;
        for (unsigned i = 0; i < c.prefixes.size(); ++i)
            EXPECT_EQ(PrefixText(document.Paragraph(i)), c.prefixes[i]) << c.markup << " #" << i;
    }
    RtfDocument letters;
    letters.FromMarkup(many);
    EXPECT_EQ(PrefixText(letters.Paragraph(25)), "Z)");
    EXPECT_EQ(PrefixText(letters.Paragraph(26)), "AA)");
    EXPECT_EQ(PrefixText(letters.Paragraph(27)), "AB)");
    RtfDocument numerals;
    numerals.FromMarkup(roman);
    EXPECT_EQ(PrefixText(numerals.Paragraph(9)), "X.");
    EXPECT_EQ(PrefixText(numerals.Paragraph(11)), "XII.");
    // The index starts at zero, so 3998 is item 3999, the largest that plain Roman numerals can
    // write. The next item falls back to decimal.
    EXPECT_EQ(ListItemText(kListNumber3, 3998), "mmmcmxcix.");
    EXPECT_EQ(ListItemText(kListNumber2, 3999), "4000.");
    EXPECT_EQ(ListItemText(kListNumber1, 10), "11.");

    RtfDocument coloured;
    coloured.FromMarkup("<par type='number1' color='#00ff00' size='25'>a</par>");
    // An odd size keeps its half point: 25 / 2 = 12.5.
    EXPECT_EQ(coloured.Paragraph(0).GetListPrefix(), "<span color='#00ff00' font='12.5'>1.</span> ");
}

TEST(RichTextParagraph, WritesMarkupFromTextAndAttributes)
{
    PangoAttrList* list = ListOf({{0, 1}});
    // The trailing newline ends the paragraph and does not appear in its markup. The list is only
    // read, and the caller still releases it.
    RtfParagraph paragraph = RtfParagraph::FromTextAndAttributes("ab\n", list);
    EXPECT_EQ(paragraph.GetMarkup(), "<b>a</b>b");
    pango_attr_list_unref(list);

    // A family with a quote, "<" and "&" stays one paragraph.
    PangoAttrList* fonts = pango_attr_list_new();
    PangoFontDescription* description = pango_font_description_from_string("A\"<&B 12");
    // The attribute keeps its own copy of the description, so the description can be freed right
    // after.
    pango_attr_list_insert(fonts, pango_attr_font_desc_new(description));
    pango_font_description_free(description);
    RtfParagraph quoted = RtfParagraph::FromTextAndAttributes("x\n", fonts);
    pango_attr_list_unref(fonts);
    // With no outputs requested, the parser serves purely as a validity check. An unescaped quote
    // in the family name would end the attribute value early and make it fail.
    EXPECT_TRUE(pango_parse_markup(quoted.GetMarkup().c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr))
        << quoted.GetMarkup();
}

// The exact bytes the writer gives for a short document.
TEST(RichTextWriter, WritesTheHiDocumentByteForByte)
{
    RtfDocument document;
    document.FromMarkup("<par><span font=\"Sans 12\">Hi</span></par>");
    std::string rtf;
    document.GetRtf(&rtf);
    // The size control counts half points, so 12 points is written as fs24. The colour table
    // starts with an empty entry, which puts black at index 1.
    EXPECT_EQ(rtf, "{\\rtf1\\ansi\\deff0\n{\\fonttbl{\\f0 Sans;}}\n{\\colortbl;\\red0\\green0\\blue0;}"
                   "\n\\pard\\plain \\li0\\ri0\\lin0\\f0\\fs24 Hi\\par}");
    std::string second;
    // Writing again must give the same bytes, so nothing such as font or colour entries may build
    // up in the document between calls.
    document.GetRtf(&second);
    EXPECT_EQ(second, rtf);

    RtfDocument bold;
    bold.FromMarkup("<par><span font=\"Sans 12\">a<b>b</b>c</span></par>");
    bold.GetRtf(&rtf);
    // Bold is written as a group. The closing brace brings back the former state, so no control
    // that switches bold off is needed.
    EXPECT_NE(rtf.find("\\fs24 a{\\b b}c\\par"), std::string::npos) << rtf;

    RtfDocument none;
    // A paragraph that names no font is written in Sans at the default size of 20 half points.
    none.FromMarkup("<par>x</par>");
    none.GetRtf(&rtf);
    EXPECT_NE(rtf.find("{\\f0 Sans;}"), std::string::npos);
    EXPECT_NE(rtf.find("\\f0\\fs20 x\\par"), std::string::npos) << rtf;
}

TEST(RichTextWriter, EscapesSpecialAndWideCharacters)
{
    // Characters with a meaning in RTF become hex bytes, and those beyond ASCII become decimal
    // UTF-16 units, each followed by "?" for readers that cannot show them. U+1F600 needs a
    // surrogate pair, 0xD83D and 0xDE00, hence 55357 and 56832. U+FFFF is the last character that
    // fits in one unit, and U+10000 the first that needs two.
    const std::pair<const char*, const char*> cases[] = {
        {"{", "\\'7b"},
        {"}", "\\'7d"},
        {"\\", "\\'5c"},
        {"\t", "\\'09"},
        {"\xC3\xA9", "\\u233?"},
        {"\xF0\x90\x80\x80", "\\u55296?\\u56320?"},
        {"\xF0\x9F\x98\x80", "\\u55357?\\u56832?"},
        {"\xEF\xBF\xBF", "\\u65535?"},
        {"a;b", "a;b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RtfEscape(c.first), c.second) << c.first;
    // The flag also escapes the semicolon, which would otherwise end a font table entry in the
    // middle of a name.
    EXPECT_EQ(RtfEscape("a;b", true), "a\\'3bb");
}

TEST(RichTextWriter, WritesTheListTableForListParagraphs)
{
    RtfDocument document;
    document.FromMarkup("<par type='bullet1' level='1'><span font=\"Sans 12\">x</span></par>");
    std::string rtf;
    document.GetRtf(&rtf);
    EXPECT_NE(rtf.find("\n{\\*\\listtable\n{\\list\\listtemplateid1\n{\\listlevel\\levelnfc0"), std::string::npos);
    // The '01 is the length of the label, one character. The negative first-line indent hangs the
    // bullet to the left of the text, which is indented by 360 twips.
    EXPECT_NE(rtf.find("{\\leveltext \\'01\\u8226?;}{\\levelnumbers;}\\f0\\fi-360\\li360}"), std::string::npos);
    EXPECT_NE(rtf.find("\n{\\listoverridetable\n{\\listoverride\\listid1\\listoverridecount0\\ls1}}"),
              std::string::npos);
    // After the run at fs24 the paragraph's own colour and size are written once more, just before
    // its end, so that they are not lost behind those of the text.
    EXPECT_NE(rtf.find("{\\listtext <span font='10'>\\u8226?</span> }\\ilvl5\\ls1\\li360\\ri0\\lin360\\f0\\fs24 x"
                       "\\cf1\\fs20\\par"),
              std::string::npos)
        << rtf;

    // A document that was never given markup writes nothing, and the earlier content of the output
    // string is replaced, not kept.
    RtfDocument empty;
    std::string nothing = "x";
    empty.GetRtf(&nothing);
    EXPECT_EQ(nothing, "");
}

// Constructing the reader does the whole conversion. It is a temporary, so the markup is returned
// by value.
std::string Read(const std::string& rtf)
{
    return RtfReader(rtf).markup;
}

TEST(RichTextReader, ReadsTheDocumentedCases)
{
    // Without a size control the text is 10 half points, hence "Sans 5". One fallback character is
    // skipped after a Unicode control unless uc0 says none. Negative values wrap by 65536, so
    // -10179 and -8704 are 55357 and 56832, a surrogate pair. The byte e9 depends on the code
    // page, and a font's charset can set that too. Starred groups are dropped whole, while an
    // unknown plain control loses only itself and its text stays. An escaped line break ends a
    // paragraph, and a last one without a par is still returned.
    const std::pair<std::string, std::string> cases[] = {
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Hello\\par}",
         "<par size='24'><span font=\"Arial 12\">Hello</span></par>"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 \\b Hello\\b0 world\\par}",
         "<par size='24'><span font=\"Arial 12\"><b>Hello</b></span><span font=\"Arial 12\">world</span></par>"},
        {"{\\rtf1 \\u8364?\\par}", "<par size='10'><span font=\"Sans 5\">\xE2\x82\xAC</span></par>"},
        {"{\\rtf1 \\uc0\\u8364?\\par}", "<par size='10'><span font=\"Sans 5\">\xE2\x82\xAC?</span></par>"},
        {"{\\rtf1 \\u-10179?\\u-8704?\\par}", "<par size='10'><span font=\"Sans 5\">\xF0\x9F\x98\x80</span></par>"},
        {"{\\rtf1\\ansi \\'e9\\par}", "<par size='10'><span font=\"Sans 5\">\xC3\xA9</span></par>"},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'e9\\par}", "<par size='10'><span font=\"Sans 5\">\xD0\xB9</span></par>"},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset204 T;}}\\f0 \\'e9\\par}", "<par size='10'><span font=\"T 5\">\xD0\xB9</span></par>"},
        {"{\\rtf1{\\*\\generator x;}{\\info{\\title t}}{\\foo text}\\par}",
         "<par size='10'><span font=\"Sans 5\">text</span></par>"},
        {"{\\rtf1{\\pntext\\f1\\'B7\\tab}Item\\par}", "<par type='bullet1' size='10'><span font=\"Sans 5\">Item</span></par>"},
        {"{\\rtf1\\ilvl11 a\\par}", "<par type='number1' size='10'><span font=\"Sans 5\">a</span></par>"},
        {"{\\rtf1\\ilvl10 a\\par}", "<par type='bullet1' size='10'><span font=\"Sans 5\">a</span></par>"},
        {"{\\rtf1\\fs24\\par}", "<par size='24'><span font=\"Sans 12\"></span></par>"},
        {"{\\rtf1\\ul0 a\\par}", "<par size='10'><span font=\"Sans 5\">a</span></par>"},
        {"{\\rtf1\\ul a\\ulnone b\\par}",
         "<par size='10'><span font=\"Sans 5\"><u>a</u></span><span font=\"Sans 5\">b</span></par>"},
        {"x{\\rtf1 a\\par}", ""},
        {"{\\rtf1 \\b DDE_LINK1\\b0 \\~x\\-y\\par}", "<par size='10'><span font=\"Sans 5\">\xC2\xA0xy</span></par>"},
        {"", ""},
        {"{\\rtf1 a\\\nb}", "<par size='10'><span font=\"Sans 5\">a</span></par><par size='10'><span font=\"Sans 5\">b</span></par>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.first), c.second) << c.first;
}

// A zero parameter ends a raised or lowered run as \nosupersub does, and
// one of the two replaces the other.
TEST(RichTextReader, RaisedAndLoweredRunsEndAtAZeroParameter)
{
    const std::pair<std::string, std::string> cases[] = {
        {"{\\rtf1 a\\super b\\super0 c\\par}", "{\\rtf1 a\\super b\\nosupersub c\\par}"},
        {"{\\rtf1 a\\up b\\up0 c\\par}", "{\\rtf1 a\\super b\\nosupersub c\\par}"},
        {"{\\rtf1 a\\sub b\\sub0 c\\par}", "{\\rtf1 a\\sub b\\nosupersub c\\par}"},
        {"{\\rtf1 a\\super b\\sub c\\par}", "{\\rtf1 a\\super b\\nosupersub\\sub c\\par}"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Read(c.first), Read(c.second)) << c.first;
        // Equality alone would also hold if the reader ignored both controls, so each result must
        // differ from plain text too.
        EXPECT_NE(Read(c.first), Read("{\\rtf1 abc\\par}")) << c.first;
    }
    // Only the middle letter is raised or lowered, whichever word ends it.
    const std::string plain = "<span font=\"Sans 5\">";
    // Pango counts 1024 units to a point, so 5 points are 5120. The rise is half of that, 2560,
    // and the size two thirds, 3413 after dropping the fraction.
    const std::string raised = plain + "<span rise='2560' size='3413'>b</span></span>";
    const std::string lowered = plain + "<span rise='-2560' size='3413'>b</span></span>";
    const std::pair<std::string, std::string> golden[] = {
        {"{\\rtf1 a\\super b\\super0 c\\par}", raised},
        {"{\\rtf1 a\\super b\\nosupersub c\\par}", raised},
        {"{\\rtf1 a\\sub b\\sub0 c\\par}", lowered},
        {"{\\rtf1 a\\sub b\\nosupersub c\\par}", lowered},
        {"{\\rtf1 a\\dn b\\dn0 c\\par}", lowered},
    };
    for (const auto& c : golden)
        EXPECT_EQ(Read(c.first), "<par size='10'>" + plain + "a</span>" + c.second + plain + "c</span></par>") << c.first;
}

// Hostile input: the reader keeps what it can read and stays in bounds.
TEST(RichTextReader, SurvivesHostileInput)
{
    // The text inside the ten thousand groups is dropped, but their braces must still be matched,
    // or "kept" would be taken for part of them.
    const std::string deep = "{\\rtf1 " + std::string(10000, '{') + "x" + std::string(10000, '}') + "kept\\par}";
    EXPECT_EQ(Read(deep), "<par size='10'><span font=\"Sans 5\">kept</span></par>");
    // Sizes are limited to 8000 half points. The next number does not fit in 32 bits and must
    // reach the same limit instead of wrapping round.
    EXPECT_EQ(Read("{\\rtf1\\fs2147483647 a\\par}"), "<par size='8000'><span font=\"Sans 4000\">a</span></par>");
    EXPECT_EQ(Read("{\\rtf1\\fs99999999999999 a\\par}"), "<par size='8000'><span font=\"Sans 4000\">a</span></par>");
    // A colour index beyond the table leaves the text without a colour.
    EXPECT_EQ(Read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf999 a\\par}"),
              "<par size='10'><span font=\"Sans 5\">a</span></par>");
    EXPECT_EQ(Read("{\\rtf1\\ilvl99 a\\par}"), "<par size='10'><span font=\"Sans 5\">a</span></par>");
    // A negative length skips nothing, so "b" survives, though in a span of its own. In the next
    // case the length runs past the input, and skipping stops at its end with "a" kept.
    EXPECT_EQ(Read("{\\rtf1 a\\bin-5 b\\par}"), "<par size='10'><span font=\"Sans 5\">a</span><span font=\"Sans 5\">b</span></par>");
    EXPECT_EQ(Read("{\\rtf1 a\\bin99 bc"), "<par size='10'><span font=\"Sans 5\">a</span></par>");
    EXPECT_EQ(Read("{\\rtf1 a\\"), "<par size='10'><span font=\"Sans 5\">a</span></par>");
    // The hex digits are missing, so the replacement character stands in for the byte.
    EXPECT_EQ(Read("{\\rtf1 a\\'"), "<par size='10'><span font=\"Sans 5\">a" + std::string("\xEF\xBF\xBD") + "</span></par>");
    const std::string replacement = "\xEF\xBF\xBD";
    // An upper surrogate without its partner, a lower one on its own, and 1114112 = 0x110000, one
    // past the last code point, each become one replacement character.
    EXPECT_EQ(Read("{\\rtf1\\uc0 \\u-10179 x\\u-8704 \\u1114112 \\par}"),
              "<par size='10'><span font=\"Sans 5\">" + replacement + "x" + replacement + replacement + "</span></par>");
    // The first closing brace ends the document, and whatever follows is ignored.
    EXPECT_EQ(Read("{\\rtf1 a}}}b{"), "<par size='10'><span font=\"Sans 5\">a</span></par>");
    // The length is given because the text begins with a null byte, at which a plain literal would
    // end.
    EXPECT_EQ(Read(std::string("\0\t\n\r", 4)), "");
    EXPECT_EQ(Read("{}"), "");
    EXPECT_EQ(Read("{\\rtf1{}{\\*}{\\*\\listtable}{\\colortbl}{\\fonttbl}a\\par}"),
              "<par size='10'><span font=\"Sans 5\">a</span></par>");
}

TEST(RichTextReader, ConvertsCodePagesGlibcNamesDifferently)
{
    // Sets glibc knows under another name, and one it lacks entirely.
    EXPECT_EQ(Read("{\\rtf1\\ansicpg737 \\'80\\par}"), "<par size='10'><span font=\"Sans 5\">\xCE\x91</span></par>");
    EXPECT_EQ(Read("{\\rtf1\\ansicpg10007 \\'80\\par}"), "<par size='10'><span font=\"Sans 5\">\xD0\x90</span></par>");
    // The byte that cannot be converted becomes a replacement character while the ASCII letters
    // around it stay. The expected literal is split before "b" because that is a hex digit and
    // would be read as part of the escape.
    EXPECT_EQ(Read("{\\rtf1\\ansicpg57002 a\\'80b\\par}"),
              "<par size='10'><span font=\"Sans 5\">a\xEF\xBF\xBD"
              "b</span></par>");
}

// Everything the writer writes reads back: a second write gives the same
// bytes.
TEST(RichTextRoundTrip, WriteReadWriteGivesTheSameRtf)
{
    // Rise and size in the third paragraph are what the reader computes for 9 points: 9216 / 2 =
    // 4608 and 9216 * 2 / 3 = 6144. Other values would not come back unchanged.
    std::string markup =
        "<par align='center'><span font=\"D\xC3\xA9j\xC3\xA0 Sans 12\">Plain <b>bold</b> <i>italic</i> "
        "<u>under</u> <s>struck</s></span></par>"
        "<par align='right'><span font=\"My &quot;Q&quot;; Face 10.5\">quoted <span color='#FF0000'>red</span> "
        "<span bgcolor='#00FF00'>green</span></span></par>"
        "<parjustify='true'><span font=\"Sans 9\">sup<span rise='4608' size='6144'>2</span> "
        "sub<span rise='-4608' size='6144'>x</span> braces {} \\ \xE2\x82\xAC \xF0\x9F\x98\x80</span></par>"
        // Runs that overlap: one ends inside another, which goes on.
        "<par><span font=\"Sans 12\"><b><i>both</i> bold</b> <i>it <b>both</b></i><b> bold</b></span></par>";
    const char* const types[] = {"number1", "number2", "number3", "alpha1", "alpha2",
                                 "bullet1", "bullet2", "bullet3", "bullet4"};
    // Every list type at three levels adds 27 paragraphs, so numbers, bullets and indents all pass
    // through the list table.
    for (int level = 0; level <= 2; ++level)
    {
        for (const char* type : types)
            markup += std::string("<par type='") + type + "' level='" + std::to_string(level) +
                      "' color='#0000ff' size='24'><span font=\"Sans 12\">" + type + "</span></par>";
    }
    RtfDocument original;
    original.FromMarkup(markup);
    std::string first;
    original.GetRtf(&first);
    // The output must be pure ASCII. The cast matters where char is signed, since a byte from 0x80
    // up would be negative there and pass the check.
    for (char c : first)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80u);

    RtfDocument read;
    read.FromMarkup(RtfReader(first).markup);
    ASSERT_EQ(read.GetParagraphCount(), original.GetParagraphCount());
    for (unsigned i = 0; i < original.GetParagraphCount(); ++i)
    {
        RtfParagraph& a = original.Paragraph(i);
        RtfParagraph& b = read.Paragraph(i);
        EXPECT_EQ(a.GetText(), b.GetText()) << i;
        EXPECT_EQ(a.justify, b.justify) << i;
        // Justified text has no alignment of its own in the output, so it reads back as 0.
        EXPECT_EQ(a.justify ? 0 : a.align, b.align) << i;
        EXPECT_EQ(a.listType, b.listType) << i;
        EXPECT_EQ(a.level, b.level) << i;
        EXPECT_EQ(a.number, b.number) << i;
        // Colour and size are compared only for list paragraphs, where they shape the label. The
        // reader takes a plain paragraph's size from its text, so that may differ from the
        // original's default.
        if (a.listType != 0)
        {
            EXPECT_EQ(a.color, b.color) << i;
            EXPECT_EQ(a.size, b.size) << i;
            EXPECT_EQ(a.GetListPrefix(), b.GetListPrefix()) << i;
        }
        // The descriptions hold both range and kind, so a run that comes back shifted or split
        // shows up here with its paragraph number.
        const std::vector<std::string> kindsA = RtfCommon::DescribeAttributes(a.GetAttributes());
        const std::vector<std::string> kindsB = RtfCommon::DescribeAttributes(b.GetAttributes());
        EXPECT_EQ(kindsA, kindsB) << i;
    }
    std::string second;
    read.GetRtf(&second);
    // Comparing the bytes also covers what the checks above leave out, such as the font and colour
    // tables and their order.
    EXPECT_EQ(second, first);
}
} // namespace
