/*
 * Holds a styled piece of text as a tree and writes it as XML or as plain text. Children of both
 * kinds, nested spans and string objects, share one ordered list, and the two cast helpers tell
 * them apart. Paragraph breaks are strings too, known by how they begin. Both walks over the tree
 * carry a depth and stop at the same limit, so that recursion stays bounded.
 */
#include "YOSSVGTSpan.h"

#include <string>

#include "YDKXMLUtils.h"
#include "YOSIWBText.h"
#include "YOSIds.h"
#include "YOSObject.h"

namespace
{
const wchar_t kBreak[] = L"svg:tbreak";

// Compares the exact type id, which is what makes the static casts below valid. The casts add no
// reference, so their result lives only as long as the caller's object.
bool IsType(YOSObject* object, const YOSIID& id)
{
    const YOSIID* type = object != nullptr ? object->GetTypeId() : nullptr;
    return type != nullptr && YOSIsEqualId(*type, id);
}
} // namespace

YOSString* YOSIWBAsString(YOSObject* object)
{
    return IsType(object, IID_YOSString) ? static_cast<YOSString*>(object) : nullptr;
}

YOSSVGTSpan* YOSIWBAsSpan(YOSObject* object)
{
    return IsType(object, IID_YOSSVGTSpan) ? static_cast<YOSSVGTSpan*>(object) : nullptr;
}

YOSSVGTSpan::YOSSVGTSpan(YOSIWBCounters& counters)
    : m_id((L"tspan" + std::to_wstring(counters.Next(YOSIWBCounter::TSpan))).c_str())
{
}

YOSBOOL YOSSVGTSpan::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YOSSVGTSpan))
        return 0;
    // The caller gets a reference of its own and has to release it.
    Retain();
    *out = this;
    return 1;
}

void YOSSVGTSpan::SetStyle(const YOSSVGTextStyle& style)
{
    if (&style != &m_style)
        m_style = style;
}

void YOSSVGTSpan::AddChild(YOSObject* child)
{
    if (child != nullptr)
        m_children.emplace_back(child);
}

void YOSSVGTSpan::SetExtension(YOSIWBTSpanExt* extension)
{
    // Null keeps the extension already set; it does not clear it.
    if (extension != nullptr)
        m_extension = YDKPtr<YOSIWBTSpanExt>(extension);
}

bool YOSSVGTSpan::IsListItem() const
{
    if (m_extension.IsNull())
        return false;
    const YDKString type = m_extension->GetType();
    return type == L"list" || type == L"normal";
}

bool YOSSVGTSpan::WriteAttributes(YOSXMLElement* element) const
{
    YOSIWBAttributeWriter writer(element);
    writer.Set(L"id", m_id.GetBuffer() ? m_id.GetBuffer() : L"");
    const YDKString family = m_style.GetFontFamily();
    writer.Set(L"font-family", YOSIWBXmlSafe(family.GetBuffer(), family.GetLength()));
    // Truncated; sizes that are no number or do not fit are left out.
    const float size = m_style.GetFontSize();
    // The bounds keep the conversion to long defined, and NaN fails both tests. 12.7 is written as
    // "12"; 0.5 would become 0 and is left out.
    if (size >= 1.0f && size < 2147483648.0f)
        writer.Set(L"font-size", std::to_wstring(static_cast<long>(size)));
    else if (size <= -1.0f && size > -2147483648.0f)
        writer.Set(L"font-size", std::to_wstring(static_cast<long>(size)));
    if (m_style.GetFontStyle() == 3)
        writer.Set(L"font-style", L"italic");
    if (m_style.GetFillColor() != nullptr)
        writer.Set(L"fill", m_style.GetFillColorText(false).GetBuffer());
    const YDKString weight = m_style.GetFontWeight();
    if (!weight.IsEmpty())
        writer.Set(L"font-weight", weight.GetBuffer());
    const YDKString align = m_style.GetAlignment();
    if (!align.IsEmpty())
        writer.Set(L"text-align", align.GetBuffer());
    // Decorations other than 0 and 1 leave the attribute out.
    if (m_style.GetDecoration() == 1)
        writer.Set(L"text-decoration", L"underline");
    else if (m_style.GetDecoration() == 0)
        writer.Set(L"text-decoration", L"none");
    return writer.Ok();
}

bool YOSSVGTSpan::Serialize(YOSXMLNode* parent, YOSXMLElement** out) const
{
    return SerializeAt(parent, out, 0);
}

bool YOSSVGTSpan::SerializeAt(YOSXMLNode* parent, YOSXMLElement** out, int depth) const
{
    // Cleared first, so that a caller can tell by null that no element was made.
    if (out != nullptr)
        *out = nullptr;
    YDKPtr<YOSXMLElement> element;
    element.Attach(YDKAppendElement(parent, L"svg:tspan"));
    if (element.IsNull())
        return false;
    bool ok = WriteAttributes(element.Get());
    // Characters XML cannot carry would make the whole document unwritable.
    const std::wstring own = YOSIWBXmlSafe(m_text.GetBuffer(), m_text.GetLength());
    if (!own.empty())
    {
        YDKPtr<YOSXMLCharacterData> cdata;
        ok = ok && g_oXMLFactory->CreateCDATASection(own.c_str(), &cdata) && !cdata.IsNull() &&
             element->AppendChild(cdata.Get());
    }
    // Text pieces after the first (a file's text around breaks and nested
    // spans) are written in place; the first repeats the span's own text.
    bool skipCopy = !m_text.IsEmpty();
    for (const YDKPtr<YOSObject>& child : m_children)
    {
        if (YOSSVGTSpan* span = YOSIWBAsSpan(child.Get()))
        {
            YDKPtr<YOSXMLElement> written;
            // The top span has depth 0, so 64 levels are written. The call stands left of ok, so
            // nested spans are still written after a failure, whereas text pieces are not.
            if (depth + 1 < kMaxDepth)
                ok = span->SerializeAt(element.Get(), &written, depth + 1) && ok;
            continue;
        }
        YOSString* piece = YOSIWBAsString(child.Get());
        const wchar_t* buffer = piece != nullptr ? piece->GetBuffer() : nullptr;
        if (buffer == nullptr || *buffer == 0)
            continue;
        const std::wstring text(buffer, piece->GetLength());
        // Only the beginning is compared, so "svg:tbreak-list" also becomes a plain "svg:tbreak".
        if (text.compare(0, std::wcslen(kBreak), kBreak) == 0)
        {
            YDKPtr<YOSXMLElement> mark;
            mark.Attach(YDKAppendElement(element.Get(), kBreak));
            continue;
        }
        // Nested spans and breaks do not clear skipCopy; the first text piece does. With the own
        // text "ab" and the pieces "ab", break, "ab", the first is dropped and the last is
        // written.
        const bool copy = skipCopy && text == std::wstring(m_text.GetBuffer(), m_text.GetLength());
        skipCopy = false;
        if (copy)
            continue;
        const std::wstring safe = YOSIWBXmlSafe(text.c_str(), text.size());
        YDKPtr<YOSXMLCharacterData> cdata;
        // A piece with nothing left after filtering counts as written.
        ok = ok && (safe.empty() || (g_oXMLFactory->CreateCDATASection(safe.c_str(), &cdata) && !cdata.IsNull() &&
                                     element->AppendChild(cdata.Get())));
    }
    // Hands the element's reference over to the caller.
    if (out != nullptr)
        *out = element.Detach();
    return ok;
}

YDKString YOSSVGTSpan::GetPlainText() const
{
    std::wstring text;
    AppendPlainText(text, 0);
    return YDKString(text.c_str());
}

void YOSSVGTSpan::AppendPlainText(std::wstring& out, int depth) const
{
    for (const YDKPtr<YOSObject>& child : m_children)
    {
        if (YOSString* piece = YOSIWBAsString(child.Get()))
        {
            const wchar_t* buffer = piece->GetBuffer();
            std::wstring text = buffer ? std::wstring(buffer, piece->GetLength()) : std::wstring();
            if (text.compare(0, std::wcslen(kBreak), kBreak) != 0)
                out += text;
        }
        else if (YOSSVGTSpan* span = YOSIWBAsSpan(child.Get()))
        {
            // The same limit as in SerializeAt, so both leave out the same levels.
            if (depth + 1 < kMaxDepth)
                span->AppendPlainText(out, depth + 1);
        }
    }
}
