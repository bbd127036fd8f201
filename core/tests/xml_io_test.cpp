// Reading XML into documents and writing documents as XML: the loader's
// rules, the exact output form, what Save refuses, and save-and-load giving
// the same tree back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "xml_json_test_support.h"

using yoreltest::DocumentServices;
using yoreltest::FaultyStream;
using yoreltest::MemoryStream;
using yoreltest::StreamBytes;

namespace
{
// Drives the XML reader and writer through small trees and compares results as text. A test builds
// nodes through the fixture, then saves them to a string or a memory stream, and often loads the
// bytes back and turns the new tree into a one-line picture with Dump. Expected pictures and
// expected output are written out in the tests, so both directions are pinned apart from each
// other as well as together. Parser tests bypass documents and record the callbacks. The last test
// makes random trees and checks that they come back the same or are refused before a byte is
// written.
std::wstring TextOf(YOSString* s)
{
    return s != nullptr ? std::wstring(s->GetBuffer()) : std::wstring(L"<null>");
}

// A compact picture of a tree: element{children}, @name=value, 'text',
// <!--comment-->, [[cdata]], <?target data?>.
std::wstring Dump(YOSXMLNode* node)
{
    YDKPtr<YOSString> a;
    YDKPtr<YOSString> b;
    std::wstring out;
    // The leaf kinds return at once. An element falls through with its tag name and a document
    // with an empty text, so a document's picture is just its children in braces, or nothing if it
    // has none.
    switch (node->GetNodeType())
    {
    case YOS_XML_ELEMENT_NODE:
        static_cast<YOSXMLElement*>(node)->GetTagName(&a);
        out = TextOf(a);
        break;
    case YOS_XML_ATTRIBUTE_NODE:
        static_cast<YOSXMLAttribute*>(node)->GetName(&a);
        static_cast<YOSXMLAttribute*>(node)->GetValue(&b);
        return L"@" + TextOf(a) + L"=" + TextOf(b);
    case YOS_XML_PROCESSING_INSTRUCTION_NODE:
        static_cast<YOSXMLProcessingInstruction*>(node)->GetTarget(&a);
        static_cast<YOSXMLProcessingInstruction*>(node)->GetData(&b);
        return L"<?" + TextOf(a) + L" " + TextOf(b) + L"?>";
    case YOS_XML_COMMENT_NODE:
        static_cast<YOSXMLCharacterData*>(node)->GetData(&a);
        return L"<!--" + TextOf(a) + L"-->";
    case YOS_XML_TEXT_NODE:
        static_cast<YOSXMLCharacterData*>(node)->GetData(&a);
        return L"'" + TextOf(a) + L"'";
    case YOS_XML_CDATA_SECTION_NODE:
        static_cast<YOSXMLCharacterData*>(node)->GetData(&a);
        return L"[[" + TextOf(a) + L"]]";
    default:
        break;
    }
    YDKPtr<YOSXMLNode> child;
    // Attributes are met in the same child chain as other nodes, which is why they show up as
    // "@x=1" inside the braces. A node without children gets no braces.
    if (!node->GetFirstChild(&child))
        return out;
    out += L"{";
    bool first = true;
    while (child != nullptr)
    {
        if (!first)
            out += L",";
        first = false;
        out += Dump(child);
        // The next sibling is fetched while `child` is still held; the assignment then lets go of
        // the current node.
        YDKPtr<YOSXMLNode> next;
        child->GetNextSibling(&next);
        child = next;
    }
    return out + L"}";
}

// Characters from 0x80 up become '?', so the result suits test messages but does not tell two such
// characters apart.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// UTF-16 code units in host order as bytes.
std::string Bytes(const std::u16string& units)
{
    return std::string(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
}

// The helpers return smart pointers, so nodes and documents need no explicit release. Nodes are
// made by the factory and belong to no tree until a test appends them.
class XmlIoTest : public ::testing::Test
{
protected:
    YDKPtr<YOSXMLDocument> Document()
    {
        YDKPtr<YOSXMLDocument> d;
        EXPECT_TRUE(m_services.xml->CreateDocument(&d));
        return d;
    }
    // Creation does not check the name: the refusal tests make elements named "" or "a b" here
    // without a failure, and it is Save that turns them down.
    YDKPtr<YOSXMLElement> Element(const wchar_t* name)
    {
        YDKPtr<YOSXMLElement> e;
        EXPECT_TRUE(m_services.xml->CreateElement(name, &e));
        return e;
    }
    // Kinds other than text and comment end up as a CDATA section.
    YDKPtr<YOSXMLCharacterData> Data(uint32_t kind, const wchar_t* data)
    {
        YDKPtr<YOSXMLCharacterData> c;
        if (kind == YOS_XML_TEXT_NODE)
            EXPECT_TRUE(m_services.xml->CreateTextNode(data, &c));
        else if (kind == YOS_XML_COMMENT_NODE)
            EXPECT_TRUE(m_services.xml->CreateComment(data, &c));
        else
            EXPECT_TRUE(m_services.xml->CreateCDATASection(data, &c));
        return c;
    }
    YDKPtr<YOSXMLProcessingInstruction> Instruction(const wchar_t* target, const wchar_t* data)
    {
        YDKPtr<YOSXMLProcessingInstruction> p;
        EXPECT_TRUE(m_services.xml->CreateProcessingInstruction(target, data, &p));
        return p;
    }
    // A document holding `root` as its element.
    YDKPtr<YOSXMLDocument> DocumentWith(YOSXMLNode* root)
    {
        YDKPtr<YOSXMLDocument> d = Document();
        EXPECT_TRUE(d->AppendChild(root));
        return d;
    }
    std::wstring SavedString(YOSXMLDocument* document)
    {
        YDKPtr<YOSString> text;
        // The marker cannot be taken for saved XML, so one comparison covers both the answer and
        // the text.
        return document->SaveToString(&text) ? TextOf(text) : L"<failed>";
    }
    // Save into memory, load into a new document; the new document's picture.
    std::wstring Reloaded(YOSXMLDocument* document, YDKPtr<YOSXMLDocument>* copy = nullptr)
    {
        YDKPtr<YOSIO> stream = MemoryStream();
        if (!document->Save(stream))
            return L"<save failed>";
        // Load reads from the stream's current position, which Save has moved to the end, so
        // without this there would be nothing to read.
        stream->SetPosition(0);
        YDKPtr<YOSXMLDocument> loaded = Document();
        if (!loaded->Load(stream))
            return L"<load failed>";
        if (copy != nullptr)
            *copy = loaded;
        return Dump(loaded);
    }

    DocumentServices m_services;
};
} // namespace

// The example document of the output format, byte for byte.
TEST_F(XmlIoTest, SavesTheExactOutputForm)
{
    YDKPtr<YOSXMLElement> root = Element(L"root");
    root->SetAttribute(L"a", L"1");
    YDKPtr<YOSXMLElement> child = Element(L"child");
    child->AppendChild(Data(YOS_XML_TEXT_NODE, L"x & y"));
    root->AppendChild(child);
    root->AppendChild(Element(L"empty"));
    YDKPtr<YOSXMLDocument> document = DocumentWith(root);

    YDKPtr<YOSIO> stream = MemoryStream();
    ASSERT_TRUE(document->Save(stream));
    // The stream form is UTF-16 in host byte order: a byte order mark, the declaration, then the
    // tree with CR LF line ends and two blanks per level. Nothing follows the last tag.
    const std::u16string expected = u"\xFEFF<?xml version=\"1.0\" ?>\r\n<root a=\"1\">\r\n  <child>x &amp; y</child>"
                                    u"\r\n  <empty />\r\n</root>";
    EXPECT_EQ(StreamBytes(stream), Bytes(expected));

    // The string form has neither byte order mark nor declaration, as the text is already decoded.
    EXPECT_EQ(SavedString(document), L"<root a=\"1\">\r\n  <child>x &amp; y</child>\r\n  <empty />\r\n</root>");
    EXPECT_EQ(SavedString(DocumentWith(Element(L"root"))), L"<root />");
}

TEST_F(XmlIoTest, WritesEscapesAndCharactersAsXmlNeedsThem)
{
    YDKPtr<YOSXMLElement> root = Element(L"r");
    root->SetAttribute(L"q", L"say \"hi\" & 'bye' <now>");
    root->SetAttribute(L"w", L"tab\there\r\nline");
    root->AppendChild(Data(YOS_XML_TEXT_NODE, L"a<b>\"c\"\r\nd\te \U0001F600"));
    // Parsers turn a literal tab or line end in an attribute value into a blank, so there all
    // three are written as references. In text just the CR needs one, because a literal CR LF is
    // read as LF. Quotes are escaped in both places, apostrophes in neither.
    EXPECT_EQ(SavedString(DocumentWith(root)),
              L"<r q=\"say &quot;hi&quot; &amp; 'bye' &lt;now&gt;\" w=\"tab&#9;here&#13;&#10;line\">"
              L"a&lt;b&gt;&quot;c&quot;&#13;\nd\te \U0001F600</r>");

    // Above U+FFFF as a surrogate pair.
    YDKPtr<YOSIO> stream = MemoryStream();
    ASSERT_TRUE(DocumentWith(root)->Save(stream));
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00.
    EXPECT_NE(StreamBytes(stream).find(Bytes(u"\xD83D\xDE00")), std::string::npos);
}

TEST_F(XmlIoTest, LoaderRules)
{
    // Blank text is dropped even when written as a reference, as in "&#32;", while a CDATA section
    // stays even if blank or empty. Sections with nothing between them join into one; a blank
    // between them keeps two and is itself dropped. Outside the root element, comments stay and
    // instructions go. An empty text parses to an empty document, unlike an empty stream handed to
    // Load.
    const struct
    {
        const wchar_t* text;
        bool ok;
        const wchar_t* tree;
    } cases[] = {
        {L"<a>x<b/>y</a>", true, L"{a{'x',b,'y'}}"},
        {L"<a>\r\n  <b/>\r\n</a>", true, L"{a{b}}"},
        // Whitespace-only runs of character data go; a run with more in it
        // stays whole, though expat hands out its line ends and references
        // as pieces of their own.
        {L"<a>\n  x\n</a>", true, L"{a{'\n  x\n'}}"},
        {L"<a><b/>\t&amp; c<b/> \n </a>", true, L"{a{b,'\t& c',b}}"},
        {L"<a>&#13;&#10;x</a>", true, L"{a{'\r\nx'}}"},
        {L"<a>a &amp; b</a>", true, L"{a{'a & b'}}"},
        {L"<a>&#32;</a>", true, L"{a}"},
        {L"<a><![CDATA[ x ]]></a>", true, L"{a{[[ x ]]}}"},
        {L"<a><![CDATA[]]></a>", true, L"{a{[[]]}}"},
        {L"<a><![CDATA[x]]><![CDATA[y]]></a>", true, L"{a{[[xy]]}}"},
        {L"<a><![CDATA[x]]> <![CDATA[y]]></a>", true, L"{a{[[x]],[[y]]}}"},
        {L"<!--before--><a/><!--after-->", true, L"{<!--before-->,a,<!--after-->}"},
        {L"<a>x<?t d ?>y</a>", true, L"{a{'x',<?t d ?>,'y'}}"},
        {L"<?t d?><a/>", true, L"{a}"},
        {L"<a x='1' y=\"&lt;2\"/>", true, L"{a{@x=1,@y=<2}}"},
        {L"<a>x<!--c-->  </a>", true, L"{a{'x',<!--c-->}}"},
        {L"<!DOCTYPE a [<!ENTITY e \"inner\">]><a>&e;</a>", true, L"{a{'inner'}}"},
        {L"", true, L""},
        {L"<!--only--> ", true, L"{<!--only-->}"},
        {L"<a></b>", false, L""},
        {L"<a>", false, L""},
        {L"<a><![CDATA[x</a>", false, L""},
        {L"<a/><b/>", false, L""},
        {L"<a b='1' b='2'/>", false, L""},
        {L"<a>\x01</a>", false, L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        YDKPtr<YOSXMLDocument> document = Document();
        // A failed load also removes what was there before.
        document->AppendChild(Element(L"old"));
        // The answer is an integer flag, so it is turned into a bool before it is compared with
        // `ok`.
        EXPECT_EQ(document->Parse(c.text) != 0, c.ok);
        std::wstring tree = Dump(document);
        EXPECT_EQ(tree, c.tree);
    }
}

// Texts that carry their own declaration: it gives way to the one that
// matches the UTF-16 the text is handed to expat in.
TEST_F(XmlIoTest, ParseHandlesAnExistingDeclaration)
{
    // The third text has blanks before its declaration, which expat does not accept as it stands.
    // The fourth begins with the same "<?xml" but is an ordinary instruction; it is dropped for
    // standing outside the root, not taken for a declaration. All five must give the same tree.
    const wchar_t* texts[] = {
        L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\u00e9</a>",
        L"<?xml version='1.0' encoding='ISO-8859-1' standalone='yes' ?>\n<a>\u00e9</a>",
        L"\n  <?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\u00e9</a>",
        L"<?xml-stylesheet href=\"s.css\"?><a>\u00e9</a>",
        L"<a>\u00e9</a>",
    };
    for (const wchar_t* text : texts)
    {
        SCOPED_TRACE(Narrow(text));
        YDKPtr<YOSXMLDocument> document = Document();
        EXPECT_TRUE(document->Parse(text));
        EXPECT_EQ(Dump(document), L"{a{'\u00e9'}}");
    }
}

TEST_F(XmlIoTest, LoadsUtf8AndUtf16Streams)
{
    YDKPtr<YOSXMLDocument> document = Document();
    // C3 A9 is U+00E9 and F0 9F 98 80 is U+1F600, so two-byte and four-byte sequences are both
    // covered.
    YDKPtr<YOSIO> utf8 = MemoryStream("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a b=\"\xC3\xA9\">\xF0\x9F\x98\x80</a>");
    ASSERT_TRUE(document->Load(utf8));
    EXPECT_EQ(Dump(document), L"{a{@b=\u00e9,'\U0001F600'}}");

    // There is no declaration here; the byte order mark alone tells the encoding.
    YDKPtr<YOSIO> utf16 = MemoryStream(Bytes(u"\xFEFF<a>\xD83D\xDE00</a>"));
    ASSERT_TRUE(document->Load(utf16));
    EXPECT_EQ(Dump(document), L"{a{'\U0001F600'}}");

    // From the stream's position on.
    YDKPtr<YOSIO> offset = MemoryStream("garbage<a/>");
    // Seven is the length of "garbage", which puts the position on the first '<'.
    offset->SetPosition(7);
    ASSERT_TRUE(document->Load(offset));
    EXPECT_EQ(Dump(document), L"{a}");

    EXPECT_FALSE(document->Load(MemoryStream()));
    EXPECT_EQ(Dump(document), L"") << "an empty stream fails and empties the document";
    // Puts content back, so that the next check shows the null stream emptying the document and
    // not just finding it empty.
    document->AppendChild(Element(L"old"));
    EXPECT_FALSE(document->Load(nullptr));
    EXPECT_EQ(Dump(document), L"");
}

TEST_F(XmlIoTest, ExpatLimitsHoldAndExternalEntitiesStayOutside)
{
    std::string laughs = "<!DOCTYPE l [<!ENTITY l0 \"lollollollollollollollollollol\">";
    // Each level refers ten times to the one below, so "&l9;" would expand to ten to the ninth
    // copies of the first text, from an input of less than a kilobyte.
    for (int i = 1; i <= 9; ++i)
    {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><l>&l9;</l>";
    YDKPtr<YOSXMLDocument> document = Document();
    EXPECT_FALSE(document->Load(MemoryStream(laughs)));
    EXPECT_EQ(Dump(document), L"");

    // mkstemp writes the chosen name over the X's, so the path has to be a writable array and not
    // a pointer to a literal.
    char path[] = "/tmp/yorel-xml-secret-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const char secret[] = "SECRET";
    // sizeof counts the terminating 0, which does not belong in the file.
    ASSERT_EQ(::write(fd, secret, sizeof(secret) - 1), static_cast<ssize_t>(sizeof(secret) - 1));
    ::close(fd);
    const std::string external = std::string("<!DOCTYPE a [<!ENTITY e SYSTEM \"file://") + path +
                                 "\"><!ENTITY % p SYSTEM \"file://" + path + "\">%p;]><a>&e;</a>";
    // The answer is left unchecked on purpose: loading and refusing are both fine, as long as the
    // file's text does not reach the tree through the general or the parameter entity.
    document->Load(MemoryStream(external));
    EXPECT_EQ(Dump(document).find(L"SECRET"), std::wstring::npos);
    const std::string externalSubset = std::string("<!DOCTYPE a SYSTEM \"file://") + path + "\"><a>x</a>";
    // An external subset is not fetched either, but naming one is no error, so this document has
    // to load.
    ASSERT_TRUE(document->Load(MemoryStream(externalSubset)));
    EXPECT_EQ(Dump(document), L"{a{'x'}}");
    ::unlink(path);
}

TEST_F(XmlIoTest, NestingIsBounded)
{
    // Builds well-formed nesting of the given depth, so a refusal can come from the depth alone.
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<e>";
        for (int i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };
    YDKPtr<YOSXMLDocument> document = Document();
    EXPECT_TRUE(document->Load(MemoryStream(nested(500))));
    EXPECT_TRUE(document->HasChildNodes());
    // The limit lies somewhere from 500 to 599 levels. Recursive code such as Dump uses a stack
    // frame per level, so a bound on what is loaded also bounds the stack such code needs.
    EXPECT_FALSE(document->Load(MemoryStream(nested(600))));
    EXPECT_FALSE(document->HasChildNodes());
    EXPECT_FALSE(document->Load(MemoryStream(nested(200000))));
}

TEST_F(XmlIoTest, DocumentsWithoutElement)
{
    YDKPtr<YOSXMLDocument> document = Document();
    ASSERT_TRUE(document->Parse(L"<!--just a comment-->"));
    YDKPtr<YOSIO> stream = MemoryStream();
    // Without a root element the result would not be well-formed XML, so Save fails, and the
    // stream shows that it does so before the declaration goes out.
    EXPECT_FALSE(document->Save(stream));
    EXPECT_EQ(StreamBytes(stream), "") << "nothing written";
    YDKPtr<YOSString> text;
    EXPECT_FALSE(document->SaveToString(&text));
    EXPECT_EQ(text.Get(), nullptr);
}

TEST_F(XmlIoTest, LayoutOfChildren)
{
    // One text child: one line. Element children: each on its own line, the
    // end tag on a new line at the element's own indent. Instructions follow
    // without a line break. Inside an element that holds text or CDATA
    // nothing is added at all: other readers would take it as content.
    YDKPtr<YOSXMLElement> root = Element(L"r");
    YDKPtr<YOSXMLElement> one = Element(L"one");
    one->AppendChild(Data(YOS_XML_TEXT_NODE, L"t"));
    root->AppendChild(one);
    YDKPtr<YOSXMLElement> two = Element(L"two");
    two->AppendChild(Element(L"three"));
    two->AppendChild(Instruction(L"pi", L"data"));
    two->AppendChild(Data(YOS_XML_COMMENT_NODE, L"note"));
    root->AppendChild(two);
    YDKPtr<YOSXMLElement> four = Element(L"four");
    four->AppendChild(Data(YOS_XML_CDATA_SECTION_NODE, L"c"));
    root->AppendChild(four);
    // The section comes after <six />, yet no line break appears before <six /> in the expected
    // text. The writer therefore has to look at all the children before it lays out the first.
    YDKPtr<YOSXMLElement> five = Element(L"five");
    five->AppendChild(Element(L"six"));
    five->AppendChild(Data(YOS_XML_CDATA_SECTION_NODE, L"d"));
    five->AppendChild(Data(YOS_XML_COMMENT_NODE, L"n"));
    root->AppendChild(five);
    EXPECT_EQ(SavedString(DocumentWith(root)),
              L"<r>\r\n  <one>t</one>\r\n  <two>\r\n    <three /><?pi data?>\r\n    <!--note-->\r\n  </two>"
              L"\r\n  <four><![CDATA[c]]></four>\r\n  <five><six /><![CDATA[d]]><!--n--></five>\r\n</r>");
}

// Indentation stops growing at some depth, as the JSON writer's tabs do.
TEST_F(XmlIoTest, IndentationIsBounded)
{
    YDKPtr<YOSXMLElement> root = Element(L"e");
    YDKPtr<YOSXMLElement> inner = root;
    // The tree is built node by node, so the loader's depth limit plays no part, and 2001 elements
    // are nested.
    for (int i = 0; i < 2000; ++i)
    {
        YDKPtr<YOSXMLElement> next = Element(L"e");
        inner->AppendChild(next);
        inner = next;
    }
    const std::wstring text = SavedString(DocumentWith(root));
    size_t widest = 0;
    // Measures the run of blanks after each line end; `at + 2` steps over the CR and LF.
    for (size_t at = text.find(L"\r\n"); at != std::wstring::npos; at = text.find(L"\r\n", at + 2))
        widest = std::max(widest, text.find_first_not_of(L' ', at + 2) - (at + 2));
    // 64 blanks are 32 levels of two; deeper lines stay at that column.
    EXPECT_EQ(widest, 64u);
    // Allows two lines per element, each with 2 characters of line end, 64 of indentation and up
    // to 6 of tag: 288144 in all. With indentation growing at every level, the blanks alone would
    // come to about eight million.
    EXPECT_LT(text.size(), 2001u * 2 * (2 + 64 + 6));
}

// What the earlier writer got wrong: each of these used to come back
// different, or not at all.
TEST_F(XmlIoTest, SavedTextLoadsBackUnchanged)
{
    // A repeated attribute name is written once, with the value GetAttribute gives.
    YDKPtr<YOSXMLElement> root = Element(L"r");
    root->SetAttribute(L"a", L"1");
    root->SetAttribute(L"b", L"x");
    root->SetAttribute(L"a", L"2");
    // The repeated name appears where it was set last, so "a" comes after "b" although it was set
    // first.
    EXPECT_EQ(SavedString(DocumentWith(root)), L"<r b=\"x\" a=\"2\" />");
    EXPECT_EQ(Reloaded(DocumentWith(root)), L"{r{@b=x,@a=2}}");
    YDKPtr<YOSXMLElement> many = Element(L"m");
    std::wstring expected = L"{m{";
    // Forty settings over twenty names: n0 gets 0 and then 20, n19 gets 19 and then 39. The values
    // from the second pass are the ones that must come back, in that order.
    for (int i = 0; i < 40; ++i)
        many->SetAttribute((L"n" + std::to_wstring(i % 20)).c_str(), std::to_wstring(i).c_str());
    for (int i = 20; i < 40; ++i)
        expected += (i == 20 ? L"@n" : L",@n") + std::to_wstring(i % 20) + L"=" + std::to_wstring(i);
    EXPECT_EQ(Reloaded(DocumentWith(many)), expected + L"}}");

    // Mixed content keeps its text exactly: no indentation is added inside it.
    YDKPtr<YOSXMLElement> mixed = Element(L"p");
    mixed->AppendChild(Data(YOS_XML_TEXT_NODE, L"Hello "));
    YDKPtr<YOSXMLElement> bold = Element(L"b");
    bold->AppendChild(Data(YOS_XML_TEXT_NODE, L"big"));
    mixed->AppendChild(bold);
    mixed->AppendChild(Data(YOS_XML_COMMENT_NODE, L"c"));
    // `n` holds just an element and would be indented elsewhere. Inside `p`, which holds text, it
    // must come out as <n><deep /></n>, so the rule reaches down the whole subtree.
    YDKPtr<YOSXMLElement> nested = Element(L"n");
    nested->AppendChild(Element(L"deep"));
    mixed->AppendChild(nested);
    mixed->AppendChild(Data(YOS_XML_TEXT_NODE, L" world\r\n"));
    YDKPtr<YOSXMLDocument> document = DocumentWith(mixed);
    // The text's own CR LF survives because the CR is written as a reference; a literal one would
    // come back as LF alone.
    EXPECT_EQ(Reloaded(document), L"{p{'Hello ',b{'big'},<!--c-->,n{deep},' world\r\n'}}");

    // Elements named unindented hold their children without line breaks,
    // down to any depth; the rest of the document keeps its indentation, and
    // a document without names writes as before.
    auto runs = [&] {
        // A new document is built on each call, since the list of unindented names belongs to a
        // document and must not carry over to the one saved for comparison.
        YDKPtr<YOSXMLElement> top = Element(L"svg");
        YDKPtr<YOSXMLElement> line = Element(L"t");
        for (const wchar_t* word : {L"Bold", L"Plain"})
        {
            YDKPtr<YOSXMLElement> span = Element(L"span");
            YDKPtr<YOSXMLElement> inner = Element(L"i");
            inner->AppendChild(Data(YOS_XML_TEXT_NODE, word));
            span->AppendChild(inner);
            line->AppendChild(span);
        }
        top->AppendChild(line);
        top->AppendChild(Element(L"after"));
        return DocumentWith(top);
    };
    YDKPtr<YOSXMLDocument> unindented = runs();
    const wchar_t* const names[] = {L"t"};
    ASSERT_TRUE(unindented->SetUnindentedElements(names, 1));
    EXPECT_EQ(SavedString(unindented), L"<svg>\r\n  <t><span><i>Bold</i></span><span><i>Plain</i></span></t>\r\n"
                                       L"  <after />\r\n</svg>");
    EXPECT_EQ(SavedString(runs()), L"<svg>\r\n  <t>\r\n    <span>\r\n      <i>Bold</i>\r\n    </span>\r\n"
                                   L"    <span>\r\n      <i>Plain</i>\r\n    </span>\r\n  </t>\r\n"
                                   L"  <after />\r\n</svg>");
    // A null list with count 0 clears the names and brings the usual layout back, while a null
    // list with a count of 1 is refused.
    ASSERT_TRUE(unindented->SetUnindentedElements(nullptr, 0));
    EXPECT_EQ(SavedString(unindented), SavedString(runs()));
    EXPECT_FALSE(unindented->SetUnindentedElements(nullptr, 1));

    // "]]>" splits the section; the loader joins the pieces. Two sections
    // side by side stay two.
    YDKPtr<YOSXMLElement> holder = Element(L"h");
    holder->AppendChild(Data(YOS_XML_CDATA_SECTION_NODE, L"a]]>b]]]>c"));
    holder->AppendChild(Data(YOS_XML_CDATA_SECTION_NODE, L"second"));
    // "]]>" cannot stand inside a section, so the writer ends one after "]]" and opens the next
    // with ">". The CR LF before "second" is what keeps the two original sections apart: the
    // loader joins sections that touch and drops the blank between those that do not.
    EXPECT_EQ(SavedString(DocumentWith(holder)),
              L"<h><![CDATA[a]]]]><![CDATA[>b]]]]]><![CDATA[>c]]>\r\n<![CDATA[second]]></h>");
    EXPECT_EQ(Reloaded(DocumentWith(holder)), L"{h{[[a]]>b]]]>c]],[[second]]}}");

    // Instruction data is not entity-decoded when read, so it is not escaped.
    YDKPtr<YOSXMLElement> withInstruction = Element(L"i");
    withInstruction->AppendChild(Instruction(L"php", L"echo '<a & b>';"));
    // An escaped "&" or "<" would come back as the reference's own characters and change the data.
    EXPECT_EQ(Reloaded(DocumentWith(withInstruction)), L"{i{<?php echo '<a & b>';?>}}");

    // Comments around the document element are saved too; the string form
    // is the document element alone.
    YDKPtr<YOSXMLDocument> commented = Document();
    commented->AppendChild(Data(YOS_XML_COMMENT_NODE, L" head "));
    commented->AppendChild(Element(L"e"));
    commented->AppendChild(Data(YOS_XML_COMMENT_NODE, L"tail"));
    // The comments on both sides are missing here, while the stream form on the next line carries
    // them.
    EXPECT_EQ(SavedString(commented), L"<e />");
    EXPECT_EQ(Reloaded(commented), L"{<!-- head -->,e,<!--tail-->}");
}

TEST_F(XmlIoTest, SaveRefusesWhatXmlCannotCarry)
{
    const struct
    {
        const char* what;
        // Puts one unacceptable node or attribute into the element it is given; the rest of the
        // tree is valid, so the refusal can be traced to it.
        std::function<void(YOSXMLElement*)> add;
    } cases[] = {
        {"comment with --", [&](YOSXMLElement* e) { e->AppendChild(Data(YOS_XML_COMMENT_NODE, L"a--b")); }},
        {"comment ending in -", [&](YOSXMLElement* e) { e->AppendChild(Data(YOS_XML_COMMENT_NODE, L"a-")); }},
        {"text with U+0001", [&](YOSXMLElement* e) { e->AppendChild(Data(YOS_XML_TEXT_NODE, L"a\x01")); }},
        {"text with U+000B", [&](YOSXMLElement* e) { e->AppendChild(Data(YOS_XML_TEXT_NODE, L"\x0B")); }},
        {"text with U+001F", [&](YOSXMLElement* e) { e->AppendChild(Data(YOS_XML_TEXT_NODE, L"\x1F")); }},
        {"text with U+FFFE", [&](YOSXMLElement* e) { e->AppendChild(Data(YOS_XML_TEXT_NODE, L"\xFFFE")); }},
        {"CDATA with U+FFFF", [&](YOSXMLElement* e) { e->AppendChild(Data(YOS_XML_CDATA_SECTION_NODE, L"\xFFFF")); }},
        {"attribute with U+000C", [&](YOSXMLElement* e) { e->SetAttribute(L"a", L"\x0C"); }},
        {"instruction with ?>", [&](YOSXMLElement* e) { e->AppendChild(Instruction(L"t", L"a?>b")); }},
        // Line ends read back as LF where no reference can stand, and the
        // blanks after an instruction's target are no part of its data.
        {"comment with CR", [&](YOSXMLElement* e) { e->AppendChild(Data(YOS_XML_COMMENT_NODE, L"a\r\nb")); }},
        {"CDATA with CR", [&](YOSXMLElement* e) { e->AppendChild(Data(YOS_XML_CDATA_SECTION_NODE, L"a\rb")); }},
        {"instruction with CR", [&](YOSXMLElement* e) { e->AppendChild(Instruction(L"t", L"a\r")); }},
        {"instruction after a blank", [&](YOSXMLElement* e) { e->AppendChild(Instruction(L"t", L" a")); }},
        {"instruction after a tab", [&](YOSXMLElement* e) { e->AppendChild(Instruction(L"t", L"\ta")); }},
        {"instruction after a LF", [&](YOSXMLElement* e) { e->AppendChild(Instruction(L"t", L"\na")); }},
        {"instruction named xml", [&](YOSXMLElement* e) { e->AppendChild(Instruction(L"XmL", L"d")); }},
        {"element named 1a", [&](YOSXMLElement* e) { e->AppendChild(Element(L"1a")); }},
        {"element named a b", [&](YOSXMLElement* e) { e->AppendChild(Element(L"a b")); }},
        {"element without name", [&](YOSXMLElement* e) { e->AppendChild(Element(L"")); }},
        {"element named a<", [&](YOSXMLElement* e) { e->AppendChild(Element(L"a<")); }},
        {"name starting with U+0300", [&](YOSXMLElement* e) { e->AppendChild(Element(L"\u0300a")); }},
        {"attribute named a=b", [&](YOSXMLElement* e) { e->SetAttribute(L"a=b", L"1"); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        YDKPtr<YOSXMLElement> root = Element(L"root");
        YDKPtr<YOSXMLElement> inner = Element(L"inner");
        // The bad part sits two levels down. A writer that checked nodes as it reached them would
        // already have put out the declaration and the root's start tag.
        root->AppendChild(inner);
        c.add(inner);
        YDKPtr<YOSIO> stream = MemoryStream();
        EXPECT_FALSE(DocumentWith(root)->Save(stream));
        EXPECT_EQ(StreamBytes(stream), "") << "checked before anything is written";
    }
    // A comment beside the document element is checked as well.
    YDKPtr<YOSXMLDocument> document = Document();
    document->AppendChild(Element(L"e"));
    document->AppendChild(Data(YOS_XML_COMMENT_NODE, L"--"));
    EXPECT_EQ(SavedString(document), L"<failed>");
    YDKPtr<YOSXMLDocument> withCR = Document();
    // Here the comment stands before the root element, where the case above has it after, so both
    // sides are covered.
    withCR->AppendChild(Data(YOS_XML_COMMENT_NODE, L"\r"));
    withCR->AppendChild(Element(L"e"));
    EXPECT_EQ(SavedString(withCR), L"<failed>");

    // Names outside ASCII that XML allows are fine.
    YDKPtr<YOSXMLElement> international = Element(L"\u00e9l\u00e9ment");
    international->SetAttribute(L"\u540d\u524d", L"v");
    EXPECT_EQ(Reloaded(DocumentWith(international)), L"{\u00e9l\u00e9ment{@\u540d\u524d=v}}");
}

TEST_F(XmlIoTest, SaveReportsFailedWrites)
{
    YDKPtr<YOSXMLElement> root = Element(L"settings");
    // Two thousand entries make the output long, so there is plenty of it during which a write can
    // fail.
    for (int i = 0; i < 2000; ++i)
    {
        YDKPtr<YOSXMLElement> entry = Element(L"entry");
        entry->SetAttribute(L"n", std::to_wstring(i).c_str());
        root->AppendChild(entry);
    }
    YDKPtr<YOSXMLDocument> document = DocumentWith(root);
    YDKPtr<YOSIO> memory = MemoryStream();
    ASSERT_TRUE(document->Save(memory));
    // The bytes of a good save go to the helper together with a function that saves the same
    // document again to whatever stream it is given.
    const std::string whole = StreamBytes(memory);
    yoreltest::ExpectSavesReportFailedWrites([&](YOSIO* stream) { return document->Save(stream); }, whole);
}

TEST_F(XmlIoTest, ParserRunsAndItsCallback)
{
    struct Recorder final : YOSXMLParserCallback
    {
        YOSBOOL CanContinue() override { return keepGoing; }
        void OnStartDocument() override { events.push_back(L"start"); }
        void OnEndDocument() override { events.push_back(L"end"); }
        void OnStartElement(const wchar_t* name, const wchar_t** attributes) override
        {
            std::wstring e = L"<" + std::wstring(name);
            // Attributes come as one flat array of name, value, name, value, ended by a null name,
            // hence the step of two.
            for (const wchar_t** p = attributes; *p != nullptr; p += 2)
                e += L" " + std::wstring(p[0]) + L"=" + p[1];
            events.push_back(e + L">");
            // Asks the parser to stop from inside a callback; CanContinue answers 0 from here on.
            if (std::wstring(name) == L"stop")
                keepGoing = 0;
        }
        void OnEndElement(const wchar_t* name) override { events.push_back(L"</" + std::wstring(name) + L">"); }
        // Just an opening quote marks the text, so the expected entry for "t" is "'t".
        void OnCharacterData(const wchar_t* text, uint32_t) override { events.push_back(L"'" + std::wstring(text)); }
        void OnStartCDATA() override { events.push_back(L"[["); }
        void OnEndCDATA() override { events.push_back(L"]]"); }
        void OnProcessingInstruction(const wchar_t* target, const wchar_t* data) override
        {
            events.push_back(L"?" + std::wstring(target) + L" " + data);
        }
        void OnNotationDecl(const wchar_t* name, const wchar_t*, const wchar_t*) override
        {
            events.push_back(L"notation " + std::wstring(name));
        }
        void OnUnparsedEntityDecl(const wchar_t* name, const wchar_t*, const wchar_t*, const wchar_t*) override
        {
            events.push_back(L"unparsed " + std::wstring(name));
        }
        void OnComment(const wchar_t* text) override { events.push_back(L"!" + std::wstring(text)); }

        YOSBOOL keepGoing = 1;
        std::vector<std::wstring> events;
    };

    YDKPtr<YOSXMLParser> parser;
    ASSERT_TRUE(m_services.xml->CreateParser(&parser));
    Recorder recorder;
    ASSERT_TRUE(parser->Parse(&recorder, MemoryStream("<!DOCTYPE a [<!NOTATION n SYSTEM \"x\"><!ENTITY u SYSTEM "
                                                      "\"y\" NDATA n>]><a k=\"v\" m=\"w\">t<![CDATA[c]]><?p d?>"
                                                      "<!--m--></a>")));
    // The declarations inside the DOCTYPE come before the first element, and attributes keep the
    // order they were written in. Text inside the CDATA section arrives as ordinary character data
    // between the two section callbacks.
    EXPECT_EQ(recorder.events, (std::vector<std::wstring>{L"start", L"notation n", L"unparsed u", L"<a k=v m=w>",
                                                          L"'t", L"[[", L"'c", L"]]", L"?p d", L"!m", L"</a>",
                                                          L"end"}));

    // A callback that stops: the run ends true after the chunk in hand, and
    // nothing more is reported.
    Recorder stopping;
    ASSERT_TRUE(parser->Parse(&stopping, MemoryStream("<a><stop/><b/></a>")));
    // Not even the end tag of <stop/> is reported, though it belongs to the same tag. The closing
    // "end" still comes, so a callback can count on it to finish up.
    EXPECT_EQ(stopping.events, (std::vector<std::wstring>{L"start", L"<a>", L"<stop>", L"end"}));

    Recorder failing;
    EXPECT_FALSE(parser->Parse(&failing, MemoryStream("<a><b></a>")));
    // A document that is not well formed makes the run answer false, yet "end" is the last event
    // here too.
    EXPECT_EQ(failing.events.back(), L"end");
    Recorder empty;
    EXPECT_FALSE(parser->Parse(&empty, MemoryStream()));
    EXPECT_EQ(empty.events, (std::vector<std::wstring>{L"start", L"end"}));
    YDKPtr<FaultyStream> sizeless;
    sizeless.Attach(new FaultyStream("<a/>"));
    // A stream that cannot tell its size is refused, although its bytes are a valid document.
    sizeless->sizeKnown = false;
    Recorder unknown;
    EXPECT_FALSE(parser->Parse(&unknown, sizeless));
}

// A token longer than a piece (an attribute value of 16 MiB, a comment of
// 8 MiB) is scanned again from its start with each piece expat is given:
// the pieces grow with what expat holds back, so that the reads stay few
// (about sixty fixed pieces would take over a hundred) and the scans linear.
TEST_F(XmlIoTest, LongTokensAreReadInGrowingPieces)
{
    struct Lengths final : YOSXMLParserCallback
    {
        YOSBOOL CanContinue() override { return 1; }
        void OnStartDocument() override {}
        void OnEndDocument() override {}
        void OnStartElement(const wchar_t*, const wchar_t** attributes) override
        {
            // <b/> has no attributes, so its array is just the terminating null. Without this
            // check the callback would read past it and overwrite the length taken from <a>.
            if (attributes[0] != nullptr)
                value = std::wcslen(attributes[1]);
        }
        void OnEndElement(const wchar_t*) override {}
        void OnCharacterData(const wchar_t*, uint32_t) override {}
        void OnStartCDATA() override {}
        void OnEndCDATA() override {}
        void OnProcessingInstruction(const wchar_t*, const wchar_t*) override {}
        void OnNotationDecl(const wchar_t*, const wchar_t*, const wchar_t*) override {}
        void OnUnparsedEntityDecl(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*) override {}
        void OnComment(const wchar_t* text) override { comment = std::wcslen(text); }
        size_t value = 0, comment = 0;
    };
    // The shifts give 16777216 and 8388608 characters. Both are ASCII, so the lengths counted in
    // the callbacks must match exactly; a token delivered in parts or cut short would not.
    const std::string document = "<a v=\"" + std::string(16u << 20, 'x') + "\"><!--" + std::string(8u << 20, 'c') +
                                 "--><b/></a>";
    YDKPtr<FaultyStream> stream;
    stream.Attach(new FaultyStream(document));
    YDKPtr<YOSXMLParser> parser;
    ASSERT_TRUE(m_services.xml->CreateParser(&parser));
    Lengths lengths;
    ASSERT_TRUE(parser->Parse(&lengths, stream));
    EXPECT_EQ(lengths.value, 16u << 20);
    EXPECT_EQ(lengths.comment, 8u << 20);
    // Counts the reads the stream served for some 24 MiB; pieces of one fixed small size would
    // need far more.
    EXPECT_LT(stream->reads, 40);
}

// Save then load gives the same tree for every document XML can carry, and
// Save refuses the others before writing: random trees of every kind of node
// and awkward characters.
TEST_F(XmlIoTest, RandomTreesSurviveSaveAndLoad)
{
    // The seed is fixed and the standard fixes this generator's sequence, so a failing round comes
    // up again on the next run. `pick` uses a plain remainder for the same reason: the library's
    // distributions may differ between implementations.
    std::mt19937 random(20240611);
    const std::vector<std::wstring> names = {L"a", L"b-c", L"d.e", L"_f", L"g:h", L"\u00e9", L"\u540d\u524d"};
    const std::wstring pieces[] = {L"x", L"&", L"<", L">", L"\"", L"'", L"\r", L"\n", L"\t", L" ", L"]]>", L"]",
                                   L"-", L"?", L"\u00e9", L"\U0001F600", L"\uFFFD", L"&amp;"};
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const auto text = [&](bool allowCR) {
        std::wstring t;
        const size_t length = 1 + pick(6);
        // Pieces are appended whole, so the text can run past the chosen length: with a length of
        // 1, drawing "&amp;" gives five characters. It is never empty.
        while (t.size() < length)
        {
            const std::wstring& p = pieces[pick(sizeof(pieces) / sizeof(pieces[0]))];
            // A refused CR is drawn again and adds nothing, so the text still reaches its length.
            if (!allowCR && p == L"\r")
                continue;
            t += p;
        }
        return t;
    };
    const auto isBlank = [](const std::wstring& t) {
        return t.find_first_not_of(L" \t\r\n") == std::wstring::npos;
    };

    // Set when a comment, CDATA section or instruction holds a CR, or an
    // instruction's data starts with a blank: no XML carries those.
    bool carriable = true;
    // Now and then a CR where it cannot survive.
    const auto rareCR = [&]() {
        const bool withCR = pick(12) == 0;
        std::wstring t = text(withCR);
        // Goes by the text itself and not by `withCR`: permission for a CR does not mean that one
        // was drawn.
        if (t.find(L'\r') != std::wstring::npos)
            carriable = false;
        return t;
    };

    // A std::function, because a lambda held in an `auto` variable cannot name itself in its own
    // body.
    std::function<YDKPtr<YOSXMLElement>(int)> build = [&](int depth) {
        YDKPtr<YOSXMLElement> e = Element(names[pick(names.size())].c_str());
        std::vector<std::wstring> used;
        for (size_t i = pick(3); i > 0; --i)
        {
            const std::wstring& n = names[pick(names.size())];
            // A name is used once per element: Save writes a repeated attribute a single time, and
            // the earlier test covers that.
            if (std::find(used.begin(), used.end(), n) != used.end())
                continue;
            used.push_back(n);
            e->SetAttribute(n.c_str(), text(true).c_str());
        }
        uint32_t last = 0;
        for (size_t i = pick(6); i > 0; --i)
        {
            // Four or five of the six kinds stand for an element, at deeper levels just one of
            // five. With 2.5 children on average that makes half an element per element from depth
            // 4 on, so the tree dies out without a hard limit.
            const size_t kind = pick(depth < 4 ? 6 : 5);
            // Two texts side by side would be read back as one run, so a second one in a row is
            // skipped and that turn adds nothing. CDATA sections need no such rule, as the writer
            // keeps neighbours apart.
            if (kind == 0 && last != YOS_XML_TEXT_NODE)
            {
                // Whitespace-only text is dropped when loaded.
                std::wstring t = text(true);
                if (isBlank(t))
                    t += L"x";
                e->AppendChild(Data(YOS_XML_TEXT_NODE, t.c_str()));
                last = YOS_XML_TEXT_NODE;
            }
            else if (kind == 1)
            {
                std::wstring c = rareCR();
                // Breaks up what would be refused for another reason than a CR. "---" becomes
                // "-x-", and since that still ends in a hyphen, the next step makes it "-x-x".
                while (c.find(L"--") != std::wstring::npos)
                    c.replace(c.find(L"--"), 2, L"-x");
                if (c.back() == L'-')
                    c += L"x";
                e->AppendChild(Data(YOS_XML_COMMENT_NODE, c.c_str()));
                last = YOS_XML_COMMENT_NODE;
            }
            else if (kind == 2)
            {
                e->AppendChild(Data(YOS_XML_CDATA_SECTION_NODE, rareCR().c_str()));
                last = YOS_XML_CDATA_SECTION_NODE;
            }
            else if (kind == 3)
            {
                std::wstring d = rareCR();
                while (d.find(L"?>") != std::wstring::npos)
                    d.replace(d.find(L"?>"), 2, L"?x");
                // Three out of four leading blanks are covered by a "y"; the rest stay, so that
                // some documents are refused for this reason too.
                if (isBlank(d.substr(0, 1)) && pick(4) != 0)
                    d = L"y" + d;
                if (isBlank(d.substr(0, 1)))
                    carriable = false;
                // Targets come from the first five names, the ASCII ones.
                e->AppendChild(Instruction(names[pick(5)].c_str(), d.c_str()));
                last = YOS_XML_PROCESSING_INSTRUCTION_NODE;
            }
            else if (kind >= 4)
            {
                e->AppendChild(build(depth + 1));
                last = YOS_XML_ELEMENT_NODE;
            }
        }
        return e;
    };

    int refused = 0;
    for (int round = 0; round < 400; ++round)
    {
        // Has to be set before build runs, since build clears it as a side effect.
        carriable = true;
        YDKPtr<YOSXMLDocument> document = Document();
        if (pick(2) == 0)
            document->AppendChild(Data(YOS_XML_COMMENT_NODE, L"lead"));
        document->AppendChild(build(0));
        if (!carriable)
        {
            YDKPtr<YOSIO> stream = MemoryStream();
            ASSERT_FALSE(document->Save(stream)) << "round " << round << ": " << Narrow(Dump(document));
            ASSERT_EQ(StreamBytes(stream), "") << "round " << round;
            ++refused;
            continue;
        }
        YDKPtr<YOSXMLDocument> copy;
        // std::addressof is needed because & on this smart pointer gives the address of the raw
        // pointer inside, as the factory calls use it, and not that of the smart pointer.
        const std::wstring reloaded = Reloaded(document, std::addressof(copy));
        // The picture gives a readable difference when something is lost; Compare on the next line
        // then checks the nodes themselves.
        ASSERT_EQ(Narrow(reloaded), Narrow(Dump(document))) << "round " << round;
        ASSERT_EQ(document->Compare(copy), 0) << "round " << round;
    }
    // Guards the generator: if a change to the pieces or the odds left almost no document refused,
    // or half of them, one of the two paths above would hardly be tested.
    EXPECT_GT(refused, 20);
    EXPECT_LT(refused, 200);
}
