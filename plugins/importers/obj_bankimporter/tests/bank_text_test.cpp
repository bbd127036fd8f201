// Question texts: the character tables, the HTML scan into text items, the
// element text of pool elements and the plain text of items.
#include <string>
#include <vector>

#include "BankTestSupport.h"
#include "YDKPtr.h"
#include "YDKXMLUtils.h"
#include "YOSXML.h"

using namespace banktest;

namespace
{
using BankText = KitCoreTest;

// Keys are whole references, from the ampersand to the semicolon, and a lookup finds just that
// spelling.
TEST(BankTables, HoldTheReferencesOfPoolTexts)
{
    const YOMBankCharacterTable& entities = YOMBankEntityTable();
    const YOMBankCharacterTable& symbols = YOMBankSymbolTable();
    // The exact sizes catch an entry added or lost that no row below names, so a change to either
    // table changes its number here.
    EXPECT_EQ(563u, entities.size());
    EXPECT_EQ(165u, symbols.size());
    struct Row
    {
        const wchar_t* reference;
        const wchar_t* value; // null: absent
    };
    // One spelling in the table says nothing about the other: &frasl; is there but &#8260; is not,
    // while &#8482; is there and &trade; is not. &#36; is absent too, yet HtmlBecomesTextItems
    // expects "&#36;5" to give "$5", so conversion cannot rest on this table alone.
    for (const Row& row : std::vector<Row>{{L"&nbsp;", L" "},
                                           {L"&#160;", L" "},
                                           {L"&apos;", L"'"},
                                           {L"&#8482;", L"\u2122"},
                                           {L"&trade;", nullptr},
                                           {L"&frasl;", L"\u2044"},
                                           {L"&#8260;", nullptr},
                                           {L"&#36;", nullptr},
                                           {L"&#35;", L"#"},
                                           {L"&eacute;", L"\u00E9"},
                                           {L"&#233;", L"\u00E9"},
                                           {L"&circ;", nullptr},
                                           {L"&#x41;", nullptr}})
    {
        const auto found = entities.find(row.reference);
        if (row.value == nullptr)
            EXPECT_EQ(entities.end(), found) << row.reference;
        else
            EXPECT_TRUE(found != entities.end() && found->second == row.value) << row.reference;
    }
    // The same number can mean another character here: &#97; is alpha, not "a". The null rows pin
    // codes without an entry, and named references such as &amp; have none either.
    for (const Row& row : std::vector<Row>{{L"&#97;", L"\u03B1"},
                                           {L"&#33;", L"!"},
                                           {L"&#96;", L"\u2576"},
                                           {L"&#212;", L"\u2122"},
                                           {L"&#242;", L"\u222B"},
                                           {L"&#32;", nullptr},
                                           {L"&#160;", nullptr},
                                           {L"&#230;", nullptr},
                                           {L"&#243;", nullptr},
                                           {L"&amp;", nullptr}})
    {
        const auto found = symbols.find(row.reference);
        if (row.value == nullptr)
            EXPECT_EQ(symbols.end(), found) << row.reference;
        else
            EXPECT_TRUE(found != symbols.end() && found->second == row.value) << row.reference;
    }
}

// Each row converts one HTML string and checks both the items and the returned flag.
TEST_F(BankText, HtmlBecomesTextItems)
{
    // An image becomes an item only if its source is listed here. The row with c.png therefore
    // ends in the text "and", without a second image.
    const YOMBankImageTable images = {L"a.png", L"dir/b.jpg"};
    // Text inside this span is read through the symbol table, so &#97;&#98; gives alpha and beta.
    // Closing the span ends the run, which is why "=1" follows as an item of its own.
    const wchar_t* symbol = L"<span style=\"font-family: 'Symbol'\">";
    struct Row
    {
        std::wstring html;
        std::wstring items; // runs joined by "|", images in brackets
    };
    // References are decoded once: "&amp;amp;" gives "&amp;", not "&". Numbers that are no
    // character stay as written: zero, the surrogate D800, 110000 (above the last code point
    // 10FFFF) and the malformed "12a". An image needs a lower-case tag and a quoted source. Inside
    // the symbol span &amp; has no entry and vanishes, and trimming then leaves "z". A lone ">" is
    // dropped with both blanks kept, while a lone "<" starts a new run.
    const std::vector<Row> rows = {
        {L"Tom &amp;amp; Jerry", L"Tom &amp; Jerry"},
        {L"&#36;5", L"$5"},
        {L"&#x41;B", L"AB"},
        {L"&nbsp;x&nbsp;", L"x"},
        {L"AT&T", L"AT&T"},
        {L"a; b &c d; e", L"a; b &c d; e"},
        {L"Two &#36;5 &amp; &#x263A; &bogus; &eacute;", L"Two $5 & \u263A &bogus; \u00E9"},
        {L"&#0; &#xD800; &#x110000; &#12a;", L"&#0; &#xD800; &#x110000; &#12a;"},
        {std::wstring(symbol) + L"&#97;&#98;</span>=1", L"\u03B1\u03B2|=1"},
        {std::wstring(symbol) + L"&amp; z</span>", L"z"},
        {L"<span style='font-family: \"Symbol\"'>&#97;</span>", L"a"},
        {L"<p>one</p><p>two</p>", L"one|two"},
        {L"H<sub>2</sub>O", L"H|2|O"},
        {L"<IMG SRC=\"a.png\">", L""},
        {L"<img src=a.png>", L""},
        {L"<img src=\"a.png\">", L"[a.png]"},
        {L"<img src='dir/b.jpg'/> and <img src=\"c.png\">", L"[dir/b.jpg]|and"},
        {L"<img src=\"a.png\"><img src=\"a.png\">", L"[a.png]|[a.png]"},
        {L"a < b", L"a|< b"},
        {L"x > y", L"x  y"},
        {L"a   ", L"a"},
        {L"", L""},
        {L"<br><br/>", L""},
    };
    for (const Row& row : rows)
    {
        YOMBankItems items;
        const bool any = YOMBankConvertHtml(row.html, images, &items);
        EXPECT_EQ(row.items, Text(items)) << row.html;
        // Markup without text or a listed image, such as two line breaks, must give no items and
        // false.
        EXPECT_EQ(!row.items.empty(), any) << row.html;
    }
}

// Element text turns paragraphs and breaks into newlines but leaves references undecoded; that is
// left to YOMBankConvertHtml.
TEST_F(BankText, ElementTextKeepsParagraphsAndFlattensDeepNesting)
{
    struct Row
    {
        std::wstring xml;
        std::wstring text;
    };
    // A break 100 elements deep. The expected "xy" keeps the text but loses the newline that the
    // shallow "c<br/>d" row keeps.
    std::wstring deep;
    for (int i = 0; i < 100; ++i)
        deep += L"<b>";
    deep += L"x<br/>y";
    for (int i = 0; i < 100; ++i)
        deep += L"</b>";
    // The XML parser removes one level of escaping, so "&amp;#36;" arrives as "&#36;" and must
    // stay so. Comments are skipped, CDATA is kept literally with its tags, and a break before any
    // text adds no empty first line.
    const std::vector<Row> rows = {
        {L"<TEXT><p>One</p><p>Two &amp;#36;5 &amp;amp; &amp;#x263A; &amp;bogus; &amp;eacute;</p></TEXT>",
         L"One\nTwo &#36;5 &amp; &#x263A; &bogus; &eacute;"},
        {L"<TEXT>a<!-- not this --><![CDATA[<b>b</b>]]><i>c<br/>d</i></TEXT>", L"a<b>b</b>c\nd"},
        {L"<TEXT><br/>x</TEXT>", L"x"},
        {L"<TEXT>" + deep + L"</TEXT>", L"xy"},
    };
    for (const Row& row : rows)
    {
        YDKPtr<YOSXMLDocument> document;
        ASSERT_TRUE(YDKStringToXML(row.xml.c_str(), &document)) << row.xml;
        YDKPtr<YOSXMLElement> root;
        ASSERT_TRUE(document->GetDocumentElement(&root));
        EXPECT_EQ(row.text, YOMBankElementText(root.Get())) << row.xml;
    }
    // The paragraphs of the issue's example read as one line each.
    YDKPtr<YOSXMLDocument> document;
    // Takes the first row by index, so that row must stay first.
    ASSERT_TRUE(YDKStringToXML(rows[0].xml.c_str(), &document));
    YDKPtr<YOSXMLElement> root;
    document->GetDocumentElement(&root);
    YOMBankItems items;
    // Both steps in sequence: the element text still holds "&#36;5", and the conversion makes it
    // "$5". The newline between the paragraphs survives inside a single item.
    ASSERT_TRUE(YOMBankConvertHtml(YOMBankElementText(root.Get()), {}, &items));
    EXPECT_EQ(L"One\nTwo $5 & \u263A &bogus; \u00E9", Text(items));
}

TEST_F(BankText, PlainTextNumbersEveryImage)
{
    // The same image twice, to show that numbers count occurrences, not distinct images.
    const YOMBankItems items = {{true, L"a.png"}, {false, L"is a cat"}, {true, L"a.png"}};
    // The counter goes in as the number of the next image and comes back advanced by one per
    // image: 3 and 4 are used, 5 is left for the next call.
    int counter = 3;
    EXPECT_EQ(L"(see image 3) is a cat (see image 4)", YOMBankItemsToPlainText(items, &counter, L"(see image %d)"));
    EXPECT_EQ(5, counter);
    // Only the first integer of the format is filled; nothing else is read.
    counter = 1;
    EXPECT_EQ(L"%s 1 %d", YOMBankItemsToPlainText({{true, L"a.png"}}, &counter, L"%s %d %d"));
    counter = 1;
    // Without items the format is not used and the counter stays where it was.
    EXPECT_EQ(L"", YOMBankItemsToPlainText({}, &counter, L"%d"));
    EXPECT_EQ(1, counter);
}
} // namespace
