// Text spans: their attributes, their XML and plain text, and the content
// RTF becomes: spans, text pieces, breaks and list extensions.
#include <string>
#include <vector>

#include "IwbTestSupport.h"
#include "YDKXMLUtils.h"
#include "YOSIWBRichText.h"

namespace
{
class IwbTextSpansTest : public IwbModelTest
{
};

// Copies taken at the moment of registering, so a later change to the extension does not show
// here.
struct Registration
{
    int32_t kind;
    std::wstring id;
    std::wstring type;
    std::wstring ref;
};

// Keeps what it is given; refuses from the given registration on.
class RecordingRegistrar : public YOSIWBExtensionRegistrar
{
public:
    // The default is far above what these tests register, so it never refuses; 0 refuses the first
    // one.
    explicit RecordingRegistrar(size_t accepted = 1000) : m_accepted(accepted) {}
    bool RegisterExtension(int32_t kind, const YDKString& id, YOSIWBSvgExtension* extension) override
    {
        // A refused extension is neither recorded nor kept, so the size of registered is the
        // number accepted.
        if (registered.size() >= m_accepted)
            return false;
        // The cast holds only for span extensions. The kind is recorded so that a test can check
        // it.
        auto* span = static_cast<YOSIWBTSpanExt*>(extension);
        registered.push_back({kind, IwbWide(id), IwbWide(span->GetType()), IwbWide(span->GetRef())});
        kept.emplace_back(extension);
        return true;
    }
    std::vector<Registration> registered;
    std::vector<YDKPtr<YOSIWBSvgExtension>> kept;

private:
    size_t m_accepted;
};

// The content as one text: "<id|text|L>" per span (L with the list flag),
// the text of each string object in quotes.
std::wstring Describe(const YOSIWBTextContent& content)
{
    std::wstring out;
    for (const YDKPtr<YOSObject>& item : content)
    {
        // Spans are tried before strings. A null or foreign item shows as a question mark, so it
        // can't slip through a comparison unseen.
        if (YOSSVGTSpan* span = YOSIWBAsSpan(item.Get()))
            out += L"<" + IwbWide(span->GetId()) + L"|" + IwbWide(span->GetText()) + (span->GetListFlag() ? L"|L>" : L">");
        else if (YOSString* text = YOSIWBAsString(item.Get()))
            out += L"\"" + std::wstring(text->GetBuffer()) + L"\"";
        else
            out += L"?";
    }
    return out;
}

TEST_F(IwbTextSpansTest, ContentOfRtf)
{
    struct Case
    {
        const char* name;
        const wchar_t* rtf;
        bool result;
        const wchar_t* content;
        size_t registrations;
    };
    // In the third case the bold switch splits one paragraph into two runs: both spans carry the
    // list flag, but the paragraph registers once and ends in one list break. Two list paragraphs
    // register twice. In the case with the missing closing brace, the "a" already read must not
    // show up in the content.
    const Case cases[] = {
        {"tables only", L"{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}{\\colortbl;}}", true, L"", 0},
        {"two paragraphs", L"{a\\par b}", true, L"<tspan0|a>\"a\"\"svg:tbreak\"<tspan1|b>\"b\"", 0},
        {"list paragraph of two runs", L"{\\pn a\\b b\\par}", true,
         L"<tspan0|a|L>\"a\"<tspan1|b|L>\"b\"\"svg:tbreak-list\"", 1},
        {"two list paragraphs", L"{\\pn a\\par\\pn b\\par}", true,
         L"<tspan0|a|L>\"a\"\"svg:tbreak-list\"<tspan1|b|L>\"b\"\"svg:tbreak-list\"", 2},
        {"bad rtf adds nothing", L"{a\\par", false, L"", 0},
        {"braces and backslash", L"{\\{x\\}\\\\}", true, L"<tspan0|{x}\\>\"{x}\\\"", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh counters for each case, so the expected ids start at tspan0 every time.
        YOSIWBCounters counters;
        RecordingRegistrar registrar;
        YOSIWBTextContent content;
        EXPECT_EQ(c.result, AddTextSpansFromRTF(content, YDKString(c.rtf), counters, registrar));
        EXPECT_EQ(std::wstring(c.content), Describe(content));
        // An assertion, not an expectation: a wrong count ends the whole test, including the cases
        // after it.
        ASSERT_EQ(c.registrations, registrar.registered.size());
        for (const Registration& r : registrar.registered)
        {
            EXPECT_EQ(YOS_IWB_EXTENSION_TSPAN, r.kind);
            EXPECT_EQ(L"list", r.type);
            // The extension's ref must name the id it is registered under.
            EXPECT_EQ(r.id, r.ref);
        }
    }
}

TEST_F(IwbTextSpansTest, RefusedRegistrationStopsAndKeepsWhatWasAdded)
{
    YOSIWBCounters counters;
    RecordingRegistrar registrar(0);
    YOSIWBTextContent content;
    // The plain paragraph needs no registration, so its span, piece and break go in first. The
    // list paragraph is then refused and its span is not added. Unlike bad RTF, this failure
    // leaves earlier content in place.
    EXPECT_FALSE(AddTextSpansFromRTF(content, YDKString(L"{x\\par\\pn a\\par}"), counters, registrar));
    EXPECT_EQ(L"<tspan0|x>\"x\"\"svg:tbreak\"", Describe(content));
}

TEST_F(IwbTextSpansTest, SpanAttributesAndXml)
{
    YOSIWBCounters counters;
    YOSIWBTextContent content;
    RecordingRegistrar registrar;
    // Two runs in one centred paragraph. The colour table's empty first entry is index 0, so \cf1
    // is red. \fs24 counts half points: 12 points, which is 16 pixels at 96 per inch. The first
    // text holds the sequence that ends a CDATA section.
    ASSERT_TRUE(AddTextSpansFromRTF(
        content,
        YDKString(L"{{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                  L"\\qc\\f0\\fs24\\cf1\\b\\i\\ul bold]]>red\\b0\\i0\\ulnone\\cf0\\fs0 plain}"),
        counters, registrar));
    // Span, piece, span, piece; the fixed indexes below rely on this.
    ASSERT_EQ(4u, content.size());
    YOSSVGTSpan* first = YOSIWBAsSpan(content[0].Get());
    YOSSVGTSpan* second = YOSIWBAsSpan(content[2].Get());
    ASSERT_TRUE(first && second);
    YDKPtr<YOSXMLElement> element = NewElement(L"svg:tspan");
    ASSERT_TRUE(first->WriteAttributes(element.Get()));
    EXPECT_EQ("<svg:tspan id=\"tspan0\" font-family=\"Arial\" font-size=\"16\" font-style=\"italic\" "
              "fill=\"rgb(255,0,0)\" font-weight=\"bold\" text-align=\"center\" text-decoration=\"underline\"/>",
              Canonical(element.Get()));
    // Size 0: no "font-size"; no font: an empty family still written.
    element = NewElement(L"svg:tspan");
    ASSERT_TRUE(second->WriteAttributes(element.Get()));
    // The second run never changes the font, so \f0 still gives Arial, and the centring belongs to
    // the paragraph. Without italics the font-style is left out, while weight and decoration are
    // written as normal and none.
    EXPECT_EQ("<svg:tspan id=\"tspan1\" font-family=\"Arial\" fill=\"rgb(0,0,0)\" font-weight=\"normal\" "
              "text-align=\"center\" text-decoration=\"none\"/>",
              Canonical(element.Get()));

    // A refusal ends the writing.
    YDKPtr<RefusingElement> refusing;
    // Three attributes are accepted and the fourth is refused. Of the eight that this span writes
    // above, the other four are never tried.
    refusing.Attach(new RefusingElement(3));
    EXPECT_FALSE(first->WriteAttributes(refusing.Get()));
    EXPECT_EQ(4u, refusing->asked.size());

    // The text goes as CDATA, also when it holds the section's end; a nested
    // span follows; strings are not written by the span.
    first->AddChild(second);
    // This is the first span's own text piece. It is what the plain text check at the end of this
    // test finds.
    first->AddChild(content[1].Get());
    YDKPtr<YOSXMLElement> parent = NewElement(L"svg:textarea");
    YDKPtr<YOSXMLElement> written;
    ASSERT_TRUE(first->Serialize(parent.Get(), &written));
    ASSERT_FALSE(written.IsNull());
    YDKPtr<YOSXMLNode> node;
    written->GetFirstChild(&node);
    // Looks for the CDATA node wherever it stands among the children. After the last sibling, next
    // stays null and the loop ends, which the assertion below reports.
    while (!node.IsNull() && node->GetNodeType() != YOS_XML_CDATA_SECTION_NODE)
    {
        YDKPtr<YOSXMLNode> next;
        node->GetNextSibling(&next);
        node = next;
    }
    ASSERT_FALSE(node.IsNull());
    // The node type was checked by the loop, so the cast holds.
    auto* cdata = static_cast<YOSXMLCharacterData*>(node.Get());
    YDKPtr<YOSString> text;
    ASSERT_TRUE(cdata->GetData(&text));
    EXPECT_EQ(L"bold]]>red", std::wstring(text->GetBuffer()));
    YDKPtr<YOSXMLElement> nested;
    ASSERT_TRUE(YDKFindChildElement(written.Get(), L"svg:tspan", &nested));

    // Plain text comes from string children, not from the spans' own texts: the piece appears
    // once, and the nested span, which has no string child, adds nothing.
    EXPECT_EQ(L"bold]]>red", IwbWide(first->GetPlainText()));
}

TEST_F(IwbTextSpansTest, PlainTextSkipsBreaksAndStopsAtDepth)
{
    YOSIWBCounters counters;
    YDKPtr<YOSSVGTSpan> root;
    root.Attach(new YOSSVGTSpan(counters));
    YDKPtr<YOSString> a, brk, brkList;
    g_oObjectFactory->CreateString(L"a", &a);
    g_oObjectFactory->CreateString(L"svg:tbreak", &brk);
    g_oObjectFactory->CreateString(L"svg:tbreak-list", &brkList);
    root->AddChild(a.Get());
    root->AddChild(brk.Get());
    root->AddChild(brkList.Get());
    // A null child must not disturb the plain text, which stays "a".
    root->AddChild(nullptr);
    EXPECT_EQ(L"a", IwbWide(root->GetPlainText()));

    // A chain deeper than the cap ends without running out of stack.
    YOSSVGTSpan* tail = root.Get();
    std::vector<YDKPtr<YOSSVGTSpan>> chain;
    for (int i = 0; i < 500; ++i)
    {
        // Every link holds the same string object, so each level reached adds exactly one "a".
        YDKPtr<YOSSVGTSpan> next;
        next.Attach(new YOSSVGTSpan(counters));
        next->AddChild(a.Get());
        tail->AddChild(next.Get());
        tail = next.Get();
        // tail is a bare pointer; this list holds the spans it walks along.
        chain.push_back(next);
    }
    // The root counts as the first level. There are 501 levels with an "a" each, so a result of
    // kMaxDepth letters shows that the cap cut the walk.
    EXPECT_EQ(std::wstring(YOSSVGTSpan::kMaxDepth, L'a'), IwbWide(root->GetPlainText()));
    YDKPtr<YOSXMLElement> parent = NewElement(L"svg:textarea");
    YDKPtr<YOSXMLElement> written;
    // Reaching such a depth is not an error for Serialize; only its result is checked, not how
    // many levels were written.
    EXPECT_TRUE(root->Serialize(parent.Get(), &written));

    YDKPtr<YOSIWBTSpanExt> extension;
    extension.Attach(new YOSIWBTSpanExt());
    EXPECT_FALSE(root->IsListItem());
    root->SetExtension(extension.Get());
    // An extension alone does not make a list item; its list type must be set too.
    EXPECT_FALSE(root->IsListItem());
    extension->SetListType(YDKString(L"normal"));
    EXPECT_TRUE(root->IsListItem());
    void* self = nullptr;
    EXPECT_TRUE(root->QueryInterface(IID_YOSSVGTSpan, &self));
    // Gives back the reference that the successful query handed out. The refused query below
    // leaves nothing to release.
    static_cast<YOSSVGTSpan*>(self)->Release();
    EXPECT_FALSE(root->QueryInterface(IID_YOSIWBObject, &self));
}
} // namespace
