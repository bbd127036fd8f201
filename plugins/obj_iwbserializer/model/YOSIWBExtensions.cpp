/*
 * Keeps the extra attributes that elements, links and text spans carry in the interchange format,
 * and writes them as attributes of one XML node per record. Setters turn attribute text into small
 * codes, style names or copied colours, and mostly ignore empty text so that an absent attribute
 * changes nothing. Two element records for the same id are joined by MergeFrom, where a set value
 * replaces the earlier one. Serialize first demands a ref and then writes just the values that are
 * set, so defaults do not appear in the output.
 */
#include "YOSIWBExtensions.h"

#include <string>

#include "YOSIWBText.h"

namespace
{
// Gives 1 for "true" and 2 for other text, leaving 0 to mean "not set". Only 1 is ever written,
// but 2 still matters: in MergeFrom a later "false" can replace an earlier "true", which a 0 could
// not.
int32_t TrueOrFalse(const YDKString& text)
{
    return text == L"true" ? 1 : 2;
}

// The list style a list marker name maps to; null for other names.
const wchar_t* MappedListStyle(const YDKString& text)
{
    if (text == L"circle")
        return L"bullet1";
    if (text == L"square")
        return L"bullet2";
    if (text == L"lower-alpha")
        return L"alpha2";
    if (text == L"upper-alpha")
        return L"alpha1";
    return nullptr;
}

// A null colour means the attribute is left out altogether.
void SetColorAttribute(YOSIWBAttributeWriter& writer, const wchar_t* name, const YDKPtr<YOSSVGColor>& color)
{
    if (!color.IsNull())
        writer.Set(name, YOSIWBFormatRgb(color->GetRed(), color->GetGreen(), color->GetBlue()));
}

// Empty text leaves the attribute out, whereas the list style "none" is real text and is written.
void SetTextAttribute(YOSIWBAttributeWriter& writer, const wchar_t* name, const YDKString& text)
{
    if (!text.IsEmpty())
        writer.Set(name, text.GetBuffer());
}

void SetTrueAttribute(YOSIWBAttributeWriter& writer, const wchar_t* name, int32_t value)
{
    if (value == 1)
        writer.Set(name, L"true");
}

// The writer of an extension's element: an element node and a ref, else
// nothing is written.
bool StartExtension(YOSIWBAttributeWriter& writer, const YDKString& ref)
{
    // Without a ref the extension's Serialize returns 0, and the document's Serialize then fails
    // as a whole. The id given to AddExtension is just the registry key and does not fill in the
    // ref.
    if (ref.IsEmpty() || !writer.Ok())
        return false;
    return writer.Set(L"ref", ref.GetBuffer());
}
} // namespace

// Makes a separate colour object, so two records never share one and a caller may change its own
// colour afterwards. Null gives null, which is how the fill setters clear a colour.
YDKPtr<YOSSVGColor> YOSIWBCopyColor(YOSSVGColor* color)
{
    YDKPtr<YOSSVGColor> copy;
    if (color != nullptr)
        copy.Attach(new YOSSVGColor(*color));
    return copy;
}

// The pointer comes in as void*, so the compiler can't check it: each caller must pass its own
// `this`, of exactly the type that `own` names.
YOSBOOL YOSIWBSvgExtension::QueryExtension(const YOSIID& id, void** out, const YOSIID& own, void* asOwn)
{
    return QueryAs(id, out, &own, asOwn, &IID_YOSIWBSvgExtension, static_cast<YOSIWBSvgExtension*>(this));
}

// ---- iwb:element

YOSBOOL YOSIWBElementExt::QueryInterface(const YOSIID& id, void** out)
{
    return QueryExtension(id, out, IID_YOSIWBElementExt, this);
}

void YOSIWBElementExt::SetBackground(const YDKString& text)
{
    if (!text.IsEmpty())
        background = TrueOrFalse(text);
}

// Unknown text becomes 4, which differs from "not set". Serialize writes nothing for it, but
// MergeFrom carries it over, so an unknown posture in a later record removes an earlier "repeated"
// from the output.
void YOSIWBElementExt::SetBackgroundPosture(const YDKString& text)
{
    if (text.IsEmpty())
        return;
    if (text == L"scaled-to-fit")
        backgroundPosture = 1;
    else if (text == L"stretched-to-fill")
        backgroundPosture = 2;
    else if (text == L"repeated")
        backgroundPosture = 3;
    else
        backgroundPosture = 4;
}

// Unknown text becomes 0 here, the same as "not set". It clears the flip of this record, but when
// the record is merged into another one, that one keeps its flip.
void YOSIWBElementExt::SetFlip(const YDKString& text)
{
    if (text.IsEmpty())
        return;
    if (text == L"horizontal")
        flip = 1;
    else if (text == L"vertical")
        flip = 2;
    else if (text == L"both")
        flip = 3;
    else
        flip = 0;
}

void YOSIWBElementExt::SetReplicate(const YDKString& text)
{
    if (!text.IsEmpty())
        replicate = TrueOrFalse(text);
}

void YOSIWBElementExt::SetFreehand(const YDKString& text)
{
    if (!text.IsEmpty())
        freehand = TrueOrFalse(text);
}

void YOSIWBElementExt::SetHighlight(const YDKString& text)
{
    if (!text.IsEmpty())
        highlight = TrueOrFalse(text);
}

void YOSIWBElementExt::SetLocked(const YDKString& text)
{
    if (!text.IsEmpty())
        locked = TrueOrFalse(text);
}

void YOSIWBElementExt::SetLineShapeStart(const YDKString& text)
{
    if (!text.IsEmpty())
        lineShapeStart = text;
}

void YOSIWBElementExt::SetLineShapeEnd(const YDKString& text)
{
    if (!text.IsEmpty())
        lineShapeEnd = text;
}

// Sets the style along with the type, so the order of calls counts. SetListType("list") and then
// SetListStyle("square") ends with "bullet2"; the other way round the style is overwritten by the
// default for "list". Other names, empty text included, change neither field.
void YOSIWBElementExt::SetListType(const YDKString& text)
{
    if (text == L"normal")
    {
        listType = text;
        listStyleType = YDKString(L"none");
    }
    else if (text == L"list")
    {
        listType = text;
        listStyleType = YDKString(L"circle");
    }
}

void YOSIWBElementExt::SetListStyle(const YDKString& text)
{
    // A name without a mapping keeps the current style. The list type is not touched, unlike in
    // the span's SetListStyle.
    if (const wchar_t* style = MappedListStyle(text))
        listStyleType = YDKString(style);
}

void YOSIWBElementExt::SetBackgroundFill(YOSSVGColor* color)
{
    backgroundFill = YOSIWBCopyColor(color);
}

void YOSIWBElementExt::SetHighlightFill(YOSSVGColor* color)
{
    highlightFill = YOSIWBCopyColor(color);
}

void YOSIWBElementExt::SetListStyleTypeFill(YOSSVGColor* color)
{
    listStyleTypeFill = YOSIWBCopyColor(color);
}

// Values set in `other` win, and its unset ones (null, 0 or empty) leave this record as it is, so
// a merge can replace a value but not clear it. For example, locked 1 merged with 2 gives 2, and
// merged with 0 stays 1. The ref is not merged.
void YOSIWBElementExt::MergeFrom(YOSIWBElementExt* other)
{
    if (other == nullptr || other == this)
        return;
    auto mergeColor = [](YDKPtr<YOSSVGColor>& to, const YDKPtr<YOSSVGColor>& from) {
        // Copied rather than shared, since `other` may live on with its own colours.
        if (!from.IsNull())
            to = YOSIWBCopyColor(from.Get());
    };
    auto mergeInt = [](int32_t& to, int32_t from) {
        if (from != 0)
            to = from;
    };
    auto mergeText = [](YDKString& to, const YDKString& from) {
        if (!from.IsEmpty())
            to = from;
    };
    mergeColor(backgroundFill, other->backgroundFill);
    mergeInt(backgroundPosture, other->backgroundPosture);
    mergeInt(flip, other->flip);
    mergeColor(highlightFill, other->highlightFill);
    mergeText(listType, other->listType);
    mergeText(listStyleType, other->listStyleType);
    mergeColor(listStyleTypeFill, other->listStyleTypeFill);
    mergeText(lineShapeStart, other->lineShapeStart);
    mergeText(lineShapeEnd, other->lineShapeEnd);
    mergeInt(background, other->background);
    mergeInt(freehand, other->freehand);
    mergeInt(highlight, other->highlight);
    mergeInt(locked, other->locked);
    mergeInt(replicate, other->replicate);
    mergeInt(revealer, other->revealer);
}

YOSBOOL YOSIWBElementExt::Serialize(YOSXMLNode* node)
{
    static const wchar_t* const kPostures[] = {nullptr, L"scaled-to-fit", L"stretched-to-fill", L"repeated"};
    static const wchar_t* const kFlips[] = {nullptr, L"horizontal", L"vertical", L"both"};
    YOSIWBAttributeWriter writer(node);
    if (!StartExtension(writer, m_ref))
        return 0;
    SetTrueAttribute(writer, L"background", background);
    SetColorAttribute(writer, L"background-fill", backgroundFill);
    // The range test keeps the index inside the table and away from its null slot 0; it also drops
    // the code 4 for unknown postures.
    if (backgroundPosture >= 1 && backgroundPosture <= 3)
        writer.Set(L"background-posture", kPostures[backgroundPosture]);
    if (flip >= 1 && flip <= 3)
        writer.Set(L"flip", kFlips[flip]);
    SetTrueAttribute(writer, L"highlight", highlight);
    SetTrueAttribute(writer, L"freehand", freehand);
    SetColorAttribute(writer, L"highlight-fill", highlightFill);
    SetTextAttribute(writer, L"list-style-type", listStyleType);
    SetColorAttribute(writer, L"list-style-type-fill", listStyleTypeFill);
    SetTrueAttribute(writer, L"locked", locked);
    SetTrueAttribute(writer, L"replicate", replicate);
    SetTrueAttribute(writer, L"revealer", revealer);
    SetTextAttribute(writer, L"stroke-lineshape-start", lineShapeStart);
    SetTextAttribute(writer, L"stroke-lineshape-end", lineShapeEnd);
    // The results of the single writes are not looked at; the writer is asked once, at the end.
    return writer.Ok() ? 1 : 0;
}

// ---- iwb:link

YOSIWBLinkExt::YOSIWBLinkExt(const wchar_t* file, const YDKString& ref)
{
    m_ref = ref;
    // The null test has to come first, because building a std::wstring from a null pointer is
    // undefined. Other text leaves m_file at its initial value.
    if (file != nullptr && std::wstring(file) == L"internal")
        m_file = 1;
    else if (file != nullptr && std::wstring(file) == L"external")
        m_file = 2;
}

YOSBOOL YOSIWBLinkExt::QueryInterface(const YOSIID& id, void** out)
{
    return QueryExtension(id, out, IID_YOSIWBLinkExt, this);
}

YOSBOOL YOSIWBLinkExt::Serialize(YOSXMLNode* node)
{
    YOSIWBAttributeWriter writer(node);
    if (!StartExtension(writer, m_ref))
        return 0;
    if (m_file == 1)
        writer.Set(L"file", L"internal");
    else if (m_file == 2)
        writer.Set(L"file", L"external");
    return writer.Ok() ? 1 : 0;
}

// ---- iwb:tspan

YOSBOOL YOSIWBTSpanExt::QueryInterface(const YOSIID& id, void** out)
{
    return QueryExtension(id, out, IID_YOSIWBTSpanExt, this);
}

YOSBOOL YOSIWBTSpanExt::Clone(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    YOSIWBTSpanExt* copy = new YOSIWBTSpanExt();
    // The setters copy the colours, so recolouring the clone does not change this span.
    copy->SetBackgroundFill(m_backgroundFill.Get());
    copy->SetHighlightFill(m_highlightFill.Get());
    copy->SetListStyleTypeFill(m_listStyleTypeFill.Get());
    copy->SetListStyle(m_listStyleType);
    *out = copy;
    return 1;
}

void YOSIWBTSpanExt::SetListType(const YDKString& text)
{
    if (text == L"normal")
    {
        m_type = text;
        m_listStyleType = YDKString(L"none");
    }
    else if (text == L"list")
    {
        m_type = text;
        m_listStyleType = YDKString(L"circle");
    }
}

// Choosing a style also makes the span a list: after SetListType("normal"), the name "square"
// gives the type "list" with "bullet2". A name without a mapping leaves both fields alone, so the
// pair stays consistent.
void YOSIWBTSpanExt::SetListStyle(const YDKString& text)
{
    if (const wchar_t* style = MappedListStyle(text))
    {
        m_listStyleType = YDKString(style);
        m_type = YDKString(L"list");
    }
}

void YOSIWBTSpanExt::SetBackgroundFill(YOSSVGColor* color)
{
    m_backgroundFill = YOSIWBCopyColor(color);
}

void YOSIWBTSpanExt::SetHighlightFill(YOSSVGColor* color)
{
    m_highlightFill = YOSIWBCopyColor(color);
}

void YOSIWBTSpanExt::SetListStyleTypeFill(YOSSVGColor* color)
{
    m_listStyleTypeFill = YOSIWBCopyColor(color);
}

// Returns a copy, as the other two colour getters do. Changing it has no effect on the span until
// it is passed back through the setter.
YDKPtr<YOSSVGColor> YOSIWBTSpanExt::GetBackgroundFill() const
{
    return YOSIWBCopyColor(m_backgroundFill.Get());
}

YDKPtr<YOSSVGColor> YOSIWBTSpanExt::GetHighlightFill() const
{
    return YOSIWBCopyColor(m_highlightFill.Get());
}

YDKPtr<YOSSVGColor> YOSIWBTSpanExt::GetListStyleTypeFill() const
{
    return YOSIWBCopyColor(m_listStyleTypeFill.Get());
}

YOSBOOL YOSIWBTSpanExt::Serialize(YOSXMLNode* node)
{
    YOSIWBAttributeWriter writer(node);
    // Returning here leaves the remaining attributes unwritten, so a span without a ref adds none
    // to its node.
    if (!StartExtension(writer, m_ref))
        return 0;
    SetTextAttribute(writer, L"type", m_type);
    SetTextAttribute(writer, L"list-style-type", m_listStyleType);
    SetColorAttribute(writer, L"background-fill", m_backgroundFill);
    SetColorAttribute(writer, L"list-style-type-fill", m_listStyleTypeFill);
    SetColorAttribute(writer, L"highlight-fill", m_highlightFill);
    return writer.Ok() ? 1 : 0;
}
