/*
 * Writes groups and links, with their children, into an XML tree, and works out what kind of
 * target a link points to. A group's Serialize chooses by the child's exact type: nested
 * containers get a tag named there, other children the tag of the type table, and each then
 * serializes itself into its new node. A link settles its kind and the spelling of its target when
 * it is built, and SetLinkExtension may later override the kind. Writing stops at the first child
 * that fails.
 */
#include "YOSSVGGroup.h"

#include <cwchar>
#include <cwctype>
#include <string>

#include "YDKXMLUtils.h"
#include "YOSIWBTables.h"
#include "YOSIWBText.h"

namespace
{
// Compares the reported type id, not the interfaces, because groups, links and switches are all
// told apart by it while sharing the container family.
bool IsType(YOSIWBObject* object, const YOSIID& id)
{
    const YOSIID* type = object != nullptr ? object->GetTypeId() : nullptr;
    return type != nullptr && YOSIsEqualId(*type, id);
}

// A drawing element in the element of its type's tag.
YOSBOOL WriteElement(YOSSVGContainer& container, YOSIWBObject* child, YOSXMLNode* node)
{
    void* found = nullptr;
    if (child == nullptr || !child->QueryInterface(IID_YOSSVGElement, &found))
        return 0;
    YDKPtr<YOSSVGElement> element;
    // The query already added a reference, so Attach takes it over and the pointer releases it on
    // each way out.
    element.Attach(static_cast<YOSSVGElement*>(found));
    YDKPtr<YOSXMLElement> childNode;
    if (!container.CreateChildNode(*child->GetTypeId(), node, &childNode))
        return 0;
    return element->Serialize(childNode.Get());
}

// A nested container in a new element of the tag.
YOSBOOL WriteContainer(YOSIWBObject* child, YOSXMLNode* node, const wchar_t* tag)
{
    void* found = nullptr;
    if (!child->QueryInterface(IID_YOSSVGContainer, &found))
        return 0;
    YDKPtr<YOSSVGContainer> container;
    container.Attach(static_cast<YOSSVGContainer*>(found));
    YDKPtr<YOSXMLElement> childNode;
    childNode.Attach(YDKAppendElement(node, tag));
    // The null test comes first so that the container is never asked to write into a node that
    // could not be made.
    return !childNode.IsNull() && container->Serialize(childNode.Get()) ? 1 : 0;
}

// Null means the attribute was absent and keeps the earlier value; an empty text counts as given
// and replaces it.
void CopyIfGiven(YDKString& field, const wchar_t* value)
{
    if (value != nullptr)
        field = YDKString(value);
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    // A text shorter than the prefix is no special case: compare uses what there is and reports a
    // difference.
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// "http://...", "mailto:..." and the like; a drive letter is no scheme.
bool HasUrlScheme(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && (std::iswalnum(text[i]) || text[i] == L'+' || text[i] == L'.' || text[i] == L'-'))
        ++i;
    // At least two characters must stand before the colon, so "mailto:" passes with six and "C:"
    // fails with one. A slash ends the scan early, so a colon later in a path does not count.
    return i >= 2 && i < text.size() && text[i] == L':' && std::iswalpha(text[0]);
}

const wchar_t* const kVideoExtensions[] = {L"asf", L"avi", L"divx", L"flv", L"mlv", L"m2v", L"m4v", L"mov",
                                 L"mp4", L"mpeg", L"mpg", L"qt", L"rm", L"rmvb", L"wmv"};
const wchar_t* const kAudioExtensions[] = {L"aif", L"aiff", L"au", L"m4a", L"mid", L"midi",
                                 L"mp2", L"mp3", L"mpa", L"snd", L"wav", L"wma"};

// The list length is deduced from the array, so an extension can be added to either table without
// changing a count. Entries are written without the dot.
template <size_t N> bool InList(const YDKString& extension, const wchar_t* const (&list)[N])
{
    for (const wchar_t* item : list)
    {
        if (extension == item)
            return true;
    }
    return false;
}
} // namespace

// ---- YOSSVGGroup

YOSBOOL YOSSVGGroup::QueryInterface(const YOSIID& id, void** out)
{
    return QueryContainer(id, out, IID_YOSSVGGroup, static_cast<YOSSVGGroup*>(this));
}

YOSBOOL YOSSVGGroup::Serialize(YOSXMLNode* node)
{
    if (YOSIWBAsElement(node) == nullptr)
        return 0;
    for (uint32_t i = 0; i < GetChildCount(); ++i)
    {
        YOSIWBObject* child = GetChildAt(i);
        YOSBOOL ok = 0;
        if (IsType(child, IID_YOSSVGGroup))
            ok = WriteContainer(child, node, L"svg:g");
        else if (IsType(child, IID_YOSSVGLink))
            ok = WriteContainer(child, node, L"svg:a");
        else if (IsType(child, IID_YOSSVGSwitch))
            ok = WriteContainer(child, node, L"svg:switch");
        else
            ok = WriteElement(*this, child, node);
        // Nodes appended before the failure are not taken back, so after a 0 the caller holds a
        // partly filled node.
        if (!ok)
            return 0;
    }
    return 1;
}

void YOSSVGGroup::SetFillValues(const wchar_t* fill, const wchar_t* opacity)
{
    CopyIfGiven(m_fill, fill);
    CopyIfGiven(m_fillOpacity, opacity);
}

// The width comes by pointer so that a given 0 differs from no width at all; the texts make the
// same distinction with null.
void YOSSVGGroup::SetStrokeValues(const float* width, const wchar_t* stroke, const wchar_t* opacity,
                                  const wchar_t* linecap, const wchar_t* linejoin, const wchar_t* dasharray)
{
    if (width != nullptr)
        m_strokeWidth = *width;
    CopyIfGiven(m_stroke, stroke);
    CopyIfGiven(m_strokeOpacity, opacity);
    CopyIfGiven(m_strokeLinecap, linecap);
    CopyIfGiven(m_strokeLinejoin, linejoin);
    CopyIfGiven(m_strokeDasharray, dasharray);
}

void YOSSVGGroup::SetTransformText(const wchar_t* text)
{
    CopyIfGiven(m_transform, text);
}

bool YOSSVGGroup::GetTransformText(YDKString* out) const
{
    // An empty transform counts as none, and out is then left untouched.
    if (out == nullptr || m_transform.IsEmpty())
        return false;
    *out = m_transform;
    return true;
}

// ---- YOSSVGLink

YOSSVGLink::YOSSVGLink(YOSIWBCounters& counters, const wchar_t* target, const wchar_t* id)
{
    if (id != nullptr)
        m_id = YDKString(id);
    else
        m_id = YDKString((L"Link" + std::to_wstring(counters.Next(YOSIWBCounter::Link))).c_str());
    if (target != nullptr)
    {
        m_hasTarget = true;
        m_target = YDKString(target);
        Classify();
        // File paths are kept with backslashes as stored files have them;
        // addresses and page links keep their text.
        std::wstring text(m_target.GetBuffer(), m_target.GetLength());
        // Classify has to run first, since it sets the kind tested here and may rewrite the
        // target. The scheme test is still needed: a video at a web address is classed as video,
        // not web, and must keep its forward slashes. "media/clip.mp4" becomes "media\clip.mp4".
        if (m_kind != kPage && m_kind != kWeb && !HasUrlScheme(text))
        {
            for (wchar_t& c : text)
            {
                if (c == L'/')
                    c = L'\\';
            }
            m_target = YDKString(text.c_str());
        }
    }
}

YOSBOOL YOSSVGLink::QueryInterface(const YOSIID& id, void** out)
{
    return QueryContainer(id, out, IID_YOSSVGLink, static_cast<YOSSVGLink*>(this));
}

void YOSSVGLink::Classify()
{
    const std::wstring text(m_target.GetBuffer() != nullptr ? m_target.GetBuffer() : L"", m_target.GetLength());
    const YDKString extension = text.find(L'.') != std::wstring::npos ? GetFileExtension(m_target) : YDKString(L"");
    if (!extension.IsEmpty() && InList(extension, kVideoExtensions))
    {
        m_kind = kVideo;
        return;
    }
    if (!extension.IsEmpty() && InList(extension, kAudioExtensions))
    {
        m_kind = kAudio;
        return;
    }
    if (StartsWith(text, L"#"))
    {
        m_kind = kPage;
        return;
    }
    if (StartsWith(text, L"page://"))
    {
        const wchar_t* digits = text.c_str() + 7;
        const wchar_t* end = text.c_str() + text.size();
        int64_t number = 0;
        if (YOSIWBReadInt(digits, end, &number) && number != -1)
        {
            m_target = YDKString((L"#page" + std::to_wstring(number)).c_str());
            m_kind = kPage;
            return;
        }
    }
    m_kind = text.find(L"www.") != std::wstring::npos ? kWeb : kOther;
}

bool YOSSVGLink::SetLinkExtension(YOSIWBLinkExt* extension)
{
    if (extension == nullptr)
        return false;
    m_extension.Assign(extension);
    // File value 1 derives the kind from the target again, 2 changes it only for the web prefix
    // below and otherwise keeps it, and any other value clears it to kNone. The target text is not
    // converted again here.
    const int32_t file = extension->GetFile();
    if (file == 1)
    {
        if (m_hasTarget)
            Classify();
    }
    else if (file == 2)
    {
        if (StartsWith(std::wstring(m_target.GetBuffer() != nullptr ? m_target.GetBuffer() : L""), L"http://www."))
            m_kind = kWeb;
    }
    else
    {
        m_kind = kNone;
    }
    return true;
}

YOSBOOL YOSSVGLink::Serialize(YOSXMLNode* node)
{
    if (YOSIWBAsElement(node) == nullptr)
        return 0;
    YOSIWBAttributeWriter writer(node);
    // The attributes go in before the children, and both are written even when empty.
    writer.Set(L"id", m_id.GetBuffer() != nullptr ? m_id.GetBuffer() : L"");
    writer.Set(L"xlink:href", m_target.GetBuffer() != nullptr ? m_target.GetBuffer() : L"");
    if (!writer.Ok())
        return 0;
    for (uint32_t i = 0; i < GetChildCount(); ++i)
    {
        // Children go through the type table only, so a nested group or link, having no tag there,
        // makes the whole call return 0.
        if (!WriteElement(*this, GetChildAt(i), node))
            return 0;
    }
    return 1;
}
