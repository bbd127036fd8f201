/*
 * Moves a text between the XML of an interchange file, an ordered list of content items and RTF.
 * Reading turns the children of the element into string pieces and spans, hands the style down
 * from parent to child and looks up extensions by identifier. A lone outer span without text of
 * its own is dissolved into the text, and Serialize puts such a span around the content again, so
 * writing and reading back adds no level. Breaks travel through the content as strings holding a
 * tag name.
 */
#include "YOSSVGText.h"

#include <cmath>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YDKXMLUtils.h"
#include "YOSIWBText.h"
#include "YOSIds.h"
#include "YOSObject.h"
#include "YOSSVGGroup.h"

namespace
{
const wchar_t kTextBreak[] = L"svg:tbreak";
// Beyond the break itself this one closes the innermost open list span in Serialize. Both are
// written to the file as "svg:tbreak", so the difference exists only in memory.
const wchar_t kListBreak[] = L"svg:tbreak-list";

std::wstring TextWide(const YDKString& text)
{
    // A wide string must not be built from a null pointer, hence the empty string for a null
    // buffer here and in the overload below.
    const wchar_t* buffer = text.GetBuffer();
    return buffer ? std::wstring(buffer, text.GetLength()) : std::wstring();
}

std::wstring TextWide(YOSString* text)
{
    const wchar_t* buffer = text != nullptr ? text->GetBuffer() : nullptr;
    return buffer ? std::wstring(buffer, text->GetLength()) : std::wstring();
}

YDKPtr<YOSObject> NewPiece(const std::wstring& text)
{
    YDKPtr<YOSString> string;
    // Without a factory the piece stays null, which AddChild and AddContent ignore, so callers
    // need no test.
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateString(text.c_str(), &string);
    return YDKPtr<YOSObject>(string.Get());
}

// The attribute's text, or false when the element does not carry it.
bool Attribute(YOSXMLElement* element, const wchar_t* name, std::wstring* out)
{
    YDKPtr<YOSString> value;
    // On false the output is untouched. A present but empty value gives true with an empty text;
    // callers that mind test for it, as ReadSpanAt does with the id.
    if (!element->GetAttribute(name, &value) || value.IsNull())
        return false;
    *out = TextWide(value.Get());
    return true;
}

// Inside a text, spans and breaks go by their local names: files of other
// whiteboards put SVG under a prefix of their own.
std::wstring TagOf(YOSXMLNode* node)
{
    YOSXMLElement* element = YOSIWBAsElement(node);
    YDKPtr<YOSString> tag;
    // Nodes that are no elements get an empty name, which matches none of the tags compared.
    if (element == nullptr || !element->GetTagName(&tag))
        return std::wstring();
    const std::wstring name = TextWide(tag.Get());
    // Both "x:tspan" and a bare "tspan" become "svg:tspan".
    const size_t colon = name.find(L':');
    return L"svg:" + (colon == std::wstring::npos ? name : name.substr(colon + 1));
}

// Text and CDATA nodes' data; false for other nodes.
bool CharacterData(YOSXMLNode* node, std::wstring* out)
{
    const uint32_t type = node->GetNodeType();
    // The node type has to be tested before the cast below, which is valid for these two kinds
    // only.
    if (type != YOS_XML_TEXT_NODE && type != YOS_XML_CDATA_SECTION_NODE)
        return false;
    YDKPtr<YOSString> data;
    static_cast<YOSXMLCharacterData*>(node)->GetData(&data);
    *out = TextWide(data.Get());
    return true;
}

YDKPtr<YOSXMLNode> FirstChild(YOSXMLNode* node)
{
    YDKPtr<YOSXMLNode> child;
    node->GetFirstChild(&child);
    return child;
}

YDKPtr<YOSXMLNode> NextSibling(YOSXMLNode* node)
{
    YDKPtr<YOSXMLNode> next;
    node->GetNextSibling(&next);
    return next;
}

float ReadFloatAttribute(YOSXMLElement* element, const wchar_t* name)
{
    std::wstring text;
    float value = 0.0f;
    // A missing attribute reads as 0.
    if (Attribute(element, name, &text))
        YOSIWBReadFloatText(text.c_str(), &value);
    return value;
}

// A span past the depth limit: every text and break below it, in order,
// becomes a piece of the kept span. Walked without
// recursion, so that no nesting depth reaches the stack.
void FlattenInto(YOSXMLNode* root, YOSSVGTSpan& span)
{
    std::vector<YDKPtr<YOSXMLNode>> pending;
    for (YDKPtr<YOSXMLNode> child = FirstChild(root); !child.IsNull(); child = NextSibling(child.Get()))
        pending.push_back(child);
    // Filled in reverse, so that the first child lies on top and comes off first. With the
    // children A and B, where A is a span holding C and D, the order is A, C, D, B, which is
    // document order.
    std::vector<YDKPtr<YOSXMLNode>> stack(pending.rbegin(), pending.rend());
    while (!stack.empty())
    {
        YDKPtr<YOSXMLNode> node = stack.back();
        stack.pop_back();
        std::wstring data;
        if (CharacterData(node.Get(), &data))
        {
            if (!data.empty())
                span.AddChild(NewPiece(data).Get());
            continue;
        }
        // The style and identifier of a flattened span are not read; its text takes on the style
        // of the kept span. Elements other than breaks and spans are skipped with all they hold.
        const std::wstring tag = TagOf(node.Get());
        if (tag == kTextBreak)
        {
            span.AddChild(NewPiece(kTextBreak).Get());
        }
        else if (tag == L"svg:tspan")
        {
            std::vector<YDKPtr<YOSXMLNode>> children;
            for (YDKPtr<YOSXMLNode> child = FirstChild(node.Get()); !child.IsNull();
                 child = NextSibling(child.Get()))
                children.push_back(child);
            // Reversed for the same reason as the first filling: the children come off before the
            // siblings that follow their parent.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
}

YDKPtr<YOSSVGTSpan> ReadSpanAt(YOSXMLElement* element, const YOSSVGTextStyle& inherited, YOSIWBCounters& counters,
                               YOSIWBExtensionRegistrar* registrar, int depth)
{
    YDKPtr<YOSSVGTSpan> span;
    // The constructor draws a number from the counter even when the identifier from the file
    // replaces the name just below.
    span.Attach(new YOSSVGTSpan(counters));
    std::wstring id;
    if (Attribute(element, L"id", &id) && !id.empty())
    {
        span->SetId(YDKString(id.c_str()));
        span->SetFileId(YDKString(id.c_str()));
        if (registrar != nullptr)
        {
            // Only an identifier from the file is looked up, so a span without one gets no
            // extension.
            YDKPtr<YOSIWBSvgExtension> found = registrar->FindExtension(YOS_IWB_EXTENSION_TSPAN, span->GetId());
            const YOSIID* type = found.IsNull() ? nullptr : found->GetTypeId();
            // The registrar returns the base type, so the type id has to match before the cast.
            if (type != nullptr && YOSIsEqualId(*type, IID_YOSIWBTSpanExt))
                span->SetExtension(static_cast<YOSIWBTSpanExt*>(found.Get()));
        }
    }
    // Starts from a copy of the parent's style and overwrites what the element states. The merged
    // result is also what nested spans inherit.
    YOSSVGTextStyle style(inherited);
    YOSIWBReadTextStyle(element, &style);
    span->SetStyle(style);
    // A backslash of the text is a backslash: escaping is the RTF writer's.
    std::wstring text;
    bool haveText = false;
    for (YDKPtr<YOSXMLNode> child = FirstChild(element); !child.IsNull(); child = NextSibling(child.Get()))
    {
        std::wstring data;
        if (CharacterData(child.Get(), &data))
        {
            // The first character node supplies the span's text and is added as a piece as well;
            // SerializeAt relies on this when it drops the copy. The content "ab", break, "cd"
            // gives the text "ab" and the pieces "ab", break, "cd".
            if (!haveText)
            {
                text = data;
                haveText = true;
            }
            if (!data.empty())
                span->AddChild(NewPiece(data).Get());
            continue;
        }
        const std::wstring tag = TagOf(child.Get());
        if (tag == kTextBreak)
        {
            span->AddChild(NewPiece(kTextBreak).Get());
        }
        else if (tag == L"svg:tspan")
        {
            // The outermost span has depth 0, so spans down to depth 63 are kept and those below
            // are flattened into the one at 63.
            if (depth + 1 < YOSSVGTSpan::kMaxDepth)
            {
                YDKPtr<YOSSVGTSpan> inner =
                    ReadSpanAt(YOSIWBAsElement(child.Get()), style, counters, registrar, depth + 1);
                span->AddChild(inner.Get());
            }
            else
            {
                FlattenInto(child.Get(), *span);
            }
        }
    }
    span->SetText(YDKString(text.c_str()));
    return span;
}
// The link classifies the target and is dropped again; its first text is
// the text's piece when the kind acts.
void ReadTextLink(YOSXMLElement* element, YOSIWBCounters& counters, YOSSVGText& text, YOSIWBTextLink* out)
{
    std::wstring id, href;
    // The link is told apart whether the id is absent, passed as null, or merely empty.
    const bool hasId = Attribute(element, L"id", &id);
    Attribute(element, L"xlink:href", &href);
    YDKPtr<YOSSVGLink> link;
    link.Attach(new YOSSVGLink(counters, href.c_str(), hasId ? id.c_str() : nullptr));
    const int32_t kind = link->GetKind();
    // Filled before the kind is tested, so the caller also learns of links that add no text. With
    // several links in one text the last one read stays.
    if (out != nullptr)
    {
        out->seen = true;
        out->kind = kind;
        // Pages and files as the link keeps them; sounds and addresses as written.
        out->target = kind == YOSSVGLink::kPage || kind == YOSSVGLink::kOther ? link->GetTarget()
                                                                              : YDKString(href.c_str());
    }
    if (kind != YOSSVGLink::kAudio && kind != YOSSVGLink::kPage && kind != YOSSVGLink::kWeb &&
        kind != YOSSVGLink::kOther)
        return;
    // Only character nodes directly under the link count, and the search ends at the first of
    // them, even if it is empty.
    for (YDKPtr<YOSXMLNode> child = FirstChild(element); !child.IsNull(); child = NextSibling(child.Get()))
    {
        std::wstring data;
        if (CharacterData(child.Get(), &data))
        {
            if (!data.empty())
                text.AddContent(NewPiece(data).Get());
            return;
        }
    }
}
} // namespace

// ---- YOSSVGText

YOSSVGText::YOSSVGText(YOSIWBCounters& counters) : YOSSVGElement(counters)
{
    m_id = YDKString((L"text" + std::to_wstring(counters.Next(YOSIWBCounter::Text))).c_str());
    // Names the outer span that Serialize writes. The number comes from the counter that the spans
    // of the content use too.
    m_wrapperId = YDKString((L"tspan" + std::to_wstring(counters.Next(YOSIWBCounter::TSpan))).c_str());
}

YOSSVGText::YOSSVGText(YOSIWBCounters& counters, float x, float y, float width, float height)
    : YOSSVGElement(counters, x, y, width, height)
{
    m_id = YDKString((L"text" + std::to_wstring(counters.Next(YOSIWBCounter::Text))).c_str());
    m_wrapperId = YDKString((L"tspan" + std::to_wstring(counters.Next(YOSIWBCounter::TSpan))).c_str());
}

YOSBOOL YOSSVGText::QueryInterface(const YOSIID& id, void** out)
{
    return QueryElement(id, out, IID_YOSSVGText, static_cast<YOSSVGText*>(this));
}

void YOSSVGText::SetTextStyle(const YOSSVGTextStyle& style)
{
    if (&style != &m_style)
        m_style = style;
}

bool YOSSVGText::IsList() const
{
    // Being a list is a property of the extension, so a text without one is never a list.
    return !m_extension.IsNull() && m_extension->listType == L"list";
}

void YOSSVGText::AddContent(YOSObject* item)
{
    if (item != nullptr)
        m_content.emplace_back(item);
}

YOSBOOL YOSSVGText::Serialize(YOSXMLNode* node)
{
    if (YOSIWBAsElement(node) == nullptr)
        return 0;
    // The result covers position and size only; what happens while the spans are written does not
    // change it. Size is not tried once position has failed.
    const YOSBOOL result = WritePosition(node) && WriteSize(node) ? 1 : 0;

    // The element's style reaches the text through an outer span.
    YOSIWBCounters unused;
    // The span needs a counter to be constructed. A throwaway one keeps writing from using up the
    // document's numbers, and the identifier is replaced at once.
    YDKPtr<YOSSVGTSpan> wrapper;
    wrapper.Attach(new YOSSVGTSpan(unused));
    wrapper->SetId(m_wrapperId);
    wrapper->SetStyle(m_style);
    YDKPtr<YOSXMLElement> outer;
    wrapper->Serialize(node, &outer);
    if (outer.IsNull())
        return result;
    // The outer span stays at the bottom: items never leave it.
    std::vector<YDKPtr<YOSXMLElement>> open{outer};
    for (const YDKPtr<YOSObject>& item : m_content)
    {
        // The last open element receives the next item. Take a flagged span A, a plain span B, a
        // list break and a span C: A goes under the outer span, B and the break go into A, then A
        // is closed and C lands beside it.
        YOSXMLElement* top = open.back().Get();
        if (YOSString* text = YOSIWBAsString(item.Get()))
        {
            const std::wstring value = TextWide(text);
            if (value == kTextBreak || value == kListBreak)
            {
                YDKPtr<YOSXMLElement> mark;
                mark.Attach(YDKAppendElement(top, kTextBreak));
                // The size test keeps the outer span open when list breaks outnumber list spans.
                if (value == kListBreak && open.size() > 1)
                    open.pop_back();
            }
        }
        else if (YOSSVGTSpan* span = YOSIWBAsSpan(item.Get()))
        {
            YDKPtr<YOSXMLElement> written;
            span->Serialize(top, &written);
            // Only a span that was really created may be opened, since later items are appended to
            // it.
            if (span->GetListFlag() != 0 && !written.IsNull())
                open.push_back(written);
        }
    }
    return result;
}

YDKString YOSSVGText::GetRTF()
{
    UpdateStyleFlags(&m_style);
    YOSRTFWriter writer;
    // Registered before any run is written, so it precedes the fonts the runs bring in.
    writer.AddFont(YDKString(L"Arial"));
    YDKString listStyle(L"none");
    bool paragraphOpen = false;
    std::wstring body;
    // A text piece right after a span with the same text is that span's
    // plain-text copy, already written by the span.
    std::wstring spanText;
    bool afterSpan = false;
    for (const YDKPtr<YOSObject>& item : m_content)
    {
        if (YOSString* piece = YOSIWBAsString(item.Get()))
        {
            if (IsList())
                listStyle = YDKString(L"bullet1");
            const std::wstring text = TextWide(piece);
            const bool copy = afterSpan && text == spanText;
            // Cleared by every string, breaks included. In span "ab", break, "ab" the last piece
            // is therefore text of its own and is written.
            afterSpan = false;
            if (text == kTextBreak || text == kListBreak)
            {
                // Written even with no paragraph open, so two breaks in a row give two paragraph
                // ends.
                body += TextWide(writer.GetParagraphEnd());
                paragraphOpen = false;
                continue;
            }
            if (copy)
                continue;
            // A paragraph is opened only when there is text to put in it, not right after a break.
            if (!paragraphOpen)
            {
                body += TextWide(YOSIWBParagraphStart(writer, m_style.GetAlignment(), listStyle));
                paragraphOpen = true;
            }
            // The run writer takes the style by pointer; the copy keeps m_style out of its reach.
            YOSSVGTextStyle style(m_style);
            body += TextWide(WriteStyledRun(&style, writer, YDKString(text.c_str())));
        }
        else if (YOSSVGTSpan* span = YOSIWBAsSpan(item.Get()))
        {
            // Taken before the call, because the span's writer is handed paragraphOpen as well.
            const bool force = !paragraphOpen;
            body += TextWide(SpanToRTF(*span, force, force, writer, paragraphOpen));
            spanText = TextWide(span->GetText());
            afterSpan = true;
        }
    }
    // Content that ends with a break has closed its last paragraph already.
    if (paragraphOpen)
        body += TextWide(writer.GetParagraphEnd());
    // The tables come before the body in the document but are fetched after it is built, because
    // the runs have worked on the same writer by then.
    const std::wstring rtf = TextWide(writer.GetDocumentStart()) + TextWide(writer.GetFontTable()) +
                             TextWide(writer.GetColorTable()) + body + TextWide(writer.GetDocumentEnd());
    return YDKString(rtf.c_str());
}

bool YOSSVGText::LoadRTF(const YDKString& rtf, YOSIWBCounters& counters, YOSIWBExtensionRegistrar& registrar)
{
    // The content list is passed as it stands; nothing is cleared here first.
    return AddTextSpansFromRTF(m_content, rtf, counters, registrar);
}

YDKString YOSSVGText::GetPlainText() const
{
    std::wstring out;
    for (const YDKPtr<YOSObject>& item : m_content)
    {
        if (YOSString* piece = YOSIWBAsString(item.Get()))
        {
            const std::wstring text = TextWide(piece);
            // The test covers the beginning only and so leaves out list breaks as well.
            if (text.compare(0, std::wcslen(kTextBreak), kTextBreak) != 0)
                out += text;
        }
        else if (YOSSVGTSpan* span = YOSIWBAsSpan(item.Get()))
        {
            out += TextWide(span->GetPlainText());
        }
    }
    return YDKString(out.c_str());
}

// ---- reading

void YOSIWBReadTextStyle(YOSXMLElement* element, YOSSVGTextStyle* style)
{
    // Attributes that are absent leave the style as it came in, which is how a span keeps what it
    // inherited from its parent.
    if (element == nullptr || style == nullptr)
        return;
    std::wstring value;
    if (Attribute(element, L"fill", &value))
    {
        YOSSVGColor fill;
        fill.Parse(value.c_str(), nullptr);
        style->SetFillColor(&fill);
    }
    if (Attribute(element, L"font-family", &value))
        style->SetFontFamily(YDKString(value.c_str()));
    if (Attribute(element, L"font-size", &value))
    {
        float size = 0.0f;
        // A size that cannot be read or is practically zero keeps the inherited one. Negative
        // sizes such as -12 are accepted.
        if (YOSIWBReadFloatText(value.c_str(), &size) && std::fabs(size) >= 0.0001f)
            style->SetFontSize(size);
    }
    if (Attribute(element, L"font-weight", &value))
        style->SetFontWeight(YDKString(value.c_str()));
    if (Attribute(element, L"font-stretch", &value))
        style->SetFontStretch(YDKString(value.c_str()));
    if (Attribute(element, L"font-style", &value))
        style->SetFontStyle(YDKString(value.c_str()));
    if (Attribute(element, L"text-align", &value))
        style->SetTextAlign(YDKString(value.c_str()));
    if (Attribute(element, L"text-decoration", &value))
    {
        // Any other value leaves the decoration as it was.
        if (value == L"none")
            style->SetDecoration(0);
        else if (value == L"underline")
            style->SetDecoration(1);
    }
}

YDKPtr<YOSSVGTSpan> YOSIWBReadSpan(YOSXMLElement* element, const YOSSVGTextStyle& inherited,
                                   YOSIWBCounters& counters, YOSIWBExtensionRegistrar* registrar)
{
    // The null result is harmless to AddContent, which ignores it.
    if (element == nullptr)
        return YDKPtr<YOSSVGTSpan>();
    return ReadSpanAt(element, inherited, counters, registrar, 0);
}

YDKPtr<YOSSVGText> YOSIWBReadText(YOSXMLElement* element, YOSIWBCounters& counters,
                                  YOSIWBExtensionRegistrar* registrar, YOSIWBTextLink* link)
{
    if (YOSIWBAsElement(element) == nullptr)
        return YDKPtr<YOSSVGText>();
    YDKPtr<YOSSVGText> text;
    text.Attach(new YOSSVGText(counters, ReadFloatAttribute(element, L"x"), ReadFloatAttribute(element, L"y"),
                               ReadFloatAttribute(element, L"width"), ReadFloatAttribute(element, L"height")));
    std::wstring value;
    if (Attribute(element, L"id", &value))
        text->SetId(YDKString(value.c_str()));
    if (Attribute(element, L"transform", &value))
        text->SetTransform(value.c_str());
    YOSSVGTextStyle style;
    YOSIWBReadTextStyle(element, &style);
    text->SetTextStyle(style);
    if (registrar != nullptr)
    {
        // Has to follow SetId, since the lookup goes by identifier. Unlike a span, a text without
        // an id in the file is looked up too, under the name made from the counter.
        YDKPtr<YOSIWBSvgExtension> found = registrar->FindExtension(YOS_IWB_EXTENSION_ELEMENT, text->GetId());
        const YOSIID* type = found.IsNull() ? nullptr : found->GetTypeId();
        if (type != nullptr && YOSIsEqualId(*type, IID_YOSIWBElementExt))
            text->SetExtension(static_cast<YOSIWBElementExt*>(found.Get()));
    }
    for (YDKPtr<YOSXMLNode> child = FirstChild(element); !child.IsNull(); child = NextSibling(child.Get()))
    {
        std::wstring data;
        if (CharacterData(child.Get(), &data))
        {
            // Blank text counts as a piece as well. Next to a single span it makes two items, and
            // the span is then not dissolved below.
            if (!data.empty())
                text->AddContent(NewPiece(data).Get());
            continue;
        }
        // Spans get the text's style as their starting point, so the style must be complete before
        // this loop runs.
        const std::wstring tag = TagOf(child.Get());
        if (tag == kTextBreak)
            text->AddContent(NewPiece(kTextBreak).Get());
        else if (tag == L"svg:tspan")
            text->AddContent(YOSIWBReadSpan(YOSIWBAsElement(child.Get()), style, counters, registrar).Get());
        else if (tag == L"svg:a")
            ReadTextLink(YOSIWBAsElement(child.Get()), counters, *text, link);
    }
    // The outer span this model writes: its children are the content.
    YOSSVGTSpan* outer = text->GetContent().size() == 1 ? YOSIWBAsSpan(text->GetContent()[0].Get()) : nullptr;
    // Serialize gives its outer span neither text nor extension. A span that has either carries
    // something the text could not take over, so it stays an item of the content.
    if (outer != nullptr && outer->GetText().IsEmpty() && outer->GetExtension() == nullptr)
    {
        // Clearing the content drops the list's reference to the span. This one keeps it alive
        // while its style, identifier and children are moved.
        YDKPtr<YOSSVGTSpan> keep(outer);
        text->Content().clear();
        // Nothing of the text's own style is lost, since the span was read with that style as its
        // starting point.
        text->SetTextStyle(keep->GetStyle());
        text->SetStyleSpanId(keep->GetId());
        for (size_t i = 0; i < keep->GetChildCount(); ++i)
            text->AddContent(keep->GetChildAt(i));
    }
    return text;
}
