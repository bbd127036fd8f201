/*
 * Holds the interchange model in memory and turns it into an XML tree. Pages pass from the
 * interchange document through its SVG document to the page set, and the page calls answer a
 * missing link in that chain with false, an empty id or -1. Extension records are kept by kind in
 * arrival order, beside an index by id that finds duplicates. YOSIWBWriteContent makes the XML
 * document and its root, then Serialize walks the SVG part, the groups and the records, carrying
 * one success flag through all of them.
 */
#include "YOSIWBDocument.h"

#include <cmath>

#include "YDKGlobals.h"
#include "YDKXMLUtils.h"
#include "YOSIWBText.h"

// The extern declarations in the header give these const arrays external linkage; without them
// they would be local to this source file.
const wchar_t kYOSIWBNamespace[] = L"http://www.imsglobal.org/xsd/iwb_v1p0";
const wchar_t kYOSSVGNamespace[] = L"http://www.w3.org/2000/svg";
const wchar_t kYOSXLinkNamespace[] = L"http://www.w3.org/1999/xlink";

namespace
{
// A null buffer gives the same key as an empty id, so the two share one registry entry.
std::wstring Key(const YDKString& id)
{
    const wchar_t* buffer = id.GetBuffer();
    return buffer ? std::wstring(buffer, id.GetLength()) : std::wstring();
}

// A size as "%d" of its truncation; a negative one as the fallback.
long long ViewBoxSize(float size, long long fallback)
{
    // NaN, the infinities and sizes from 2^31 up take the fallback before the cast is reached.
    if (!std::isfinite(size) || size >= 2147483648.0f)
        return fallback;
    const long long whole = static_cast<long long>(std::trunc(static_cast<double>(size)));
    // The sign is tested after truncation: -0.5 becomes 0 and stays 0, while -3.2 becomes -3 and
    // gives the fallback.
    return whole < 0 ? fallback : whole;
}
} // namespace

// ---- YOSSVGDocument

YOSSVGDocument::YOSSVGDocument(bool withPageSet)
{
    if (withPageSet)
        m_pageSet.Attach(new YOSSVGPageSet());
}

// Zero stands for "not yet set", so the first size is taken whatever it is and later ones only
// when larger. The dimensions grow separately: 640 x 480 followed by 320 x 600 ends as 640 x 600.
void YOSSVGDocument::GrowSize(float width, float height)
{
    if (m_width == 0.0f || width > m_width)
        m_width = width;
    if (m_height == 0.0f || height > m_height)
        m_height = height;
}

void YOSSVGDocument::SetViewBox(const wchar_t* text)
{
    float box[4];
    if (text == nullptr || !YOSIWBParseViewBox(text, box))
        return;
    // A size that is already set wins over the box, but the origin is replaced on each successful
    // parse. With "10 20 800 600" a new document gets the size 800 x 600 and the origin (-10,
    // -20).
    if (m_width == 0.0f)
        m_width = box[2];
    if (m_height == 0.0f)
        m_height = box[3];
    m_originX = -box[0];
    m_originY = -box[1];
}

bool YOSSVGDocument::AddPage(YOSSVGPage* page)
{
    return !m_pageSet.IsNull() && m_pageSet->AddPage(page);
}

YDKString YOSSVGDocument::GetLastPageId() const
{
    return m_pageSet.IsNull() ? YDKString(L"") : m_pageSet->GetLastPageId();
}

int32_t YOSSVGDocument::GetPageNumber(const wchar_t* reference) const
{
    return m_pageSet.IsNull() ? -1 : m_pageSet->FindPageNumber(reference);
}

YOSBOOL YOSSVGDocument::Serialize(YOSXMLNode* node)
{
    if (YOSIWBAsElement(node) == nullptr)
        return 0;
    YOSIWBAttributeWriter writer(node);
    writer.Set(L"viewbox", L"0 0 " + std::to_wstring(ViewBoxSize(m_width, 800)) + L" " +
                               std::to_wstring(ViewBoxSize(m_height, 600)));
    YDKPtr<YOSXMLElement> pages;
    pages.Attach(YDKAppendElement(node, L"svg:pageset"));
    if (!writer.Ok() || pages.IsNull())
        return 0;
    // Without a page set the element stays empty.
    return m_pageSet.IsNull() || m_pageSet->Serialize(pages.Get()) ? 1 : 0;
}

// ---- YOSIWBGroup

bool YOSIWBGroup::HasMember(const YDKString& id) const
{
    for (const YDKString& member : m_members)
    {
        if (member == id)
            return true;
    }
    return false;
}

YOSBOOL YOSIWBGroup::Serialize(YOSXMLNode* node)
{
    if (YOSIWBAsElement(node) == nullptr)
        return 0;
    for (const YDKString& member : m_members)
    {
        // An empty id can be stored, and HasMember finds it, but it gives no element. A group of
        // empty ids alone therefore stays childless, and the document takes its node out again.
        if (member.IsEmpty())
            continue;
        YDKPtr<YOSXMLElement> element;
        element.Attach(YDKAppendElement(node, L"iwb:element"));
        YOSIWBAttributeWriter writer(element.Get());
        writer.Set(L"ref", member.GetBuffer());
        if (!writer.Ok())
            return 0;
    }
    return 1;
}

// ---- YOSIWBDocument

YOSIWBDocument::YOSIWBDocument()
{
    m_svg.Attach(new YOSSVGDocument(true));
}

YOSBOOL YOSIWBDocument::Clone(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    auto* copy = new YOSIWBDocument();
    // The constructor has already made an SVG document with a page set. Dropping it leaves the
    // copy without one, so AddPage on the copy returns false until SetSVGDocument is called.
    copy->m_svg.Release();
    *out = copy;
    return 1;
}

void YOSIWBDocument::GrowSize(float width, float height)
{
    if (!m_svg.IsNull())
        m_svg->GrowSize(width, height);
}

bool YOSIWBDocument::AddPage(YOSSVGPage* page)
{
    return !m_svg.IsNull() && m_svg->AddPage(page);
}

YDKString YOSIWBDocument::GetLastPageId() const
{
    return m_svg.IsNull() ? YDKString(L"") : m_svg->GetLastPageId();
}

int32_t YOSIWBDocument::GetPageNumber(const wchar_t* reference) const
{
    return m_svg.IsNull() ? -1 : m_svg->GetPageNumber(reference);
}

// Decides which kinds exist. Callers test for null before they use the kind any further.
YOSIWBDocument::Registry* YOSIWBDocument::RegistryOf(int32_t kind)
{
    switch (kind)
    {
    case kElement: return &m_elements;
    case kLink: return &m_links;
    case kTSpan: return &m_spans;
    default: return nullptr;
    }
}

bool YOSIWBDocument::AddExtension(int32_t kind, const YDKString& id, YOSIWBSvgExtension* extension)
{
    Registry* registry = RegistryOf(kind);
    if (registry == nullptr || extension == nullptr)
        return false;
    // Indexed by kind. Slot 2 has no registry, so the return above comes before its null could be
    // dereferenced. The id comparison below is what makes the static_cast in the merge valid.
    static const YOSIID* const kTypes[] = {&IID_YOSIWBElementExt, &IID_YOSIWBLinkExt, nullptr, &IID_YOSIWBTSpanExt};
    const YOSIID* type = extension->GetTypeId();
    if (type == nullptr || !YOSIsEqualId(*type, *kTypes[kind]))
        return false;
    const std::wstring key = Key(id);
    const auto found = registry->index.find(key);
    if (found != registry->index.end())
    {
        if (kind == kElement)
            static_cast<YOSIWBElementExt*>(registry->items[found->second].Get())
                ->MergeFrom(static_cast<YOSIWBElementExt*>(extension));
        return false;
    }
    // The position is read before the append, so it is the one the new record is about to get.
    // Records are not removed or reordered afterwards, which keeps the stored positions valid.
    registry->index.emplace(key, registry->items.size());
    registry->items.emplace_back(extension);
    return true;
}

// The result points at the stored record itself, so a change made through it shows in what
// Serialize writes later.
YDKPtr<YOSIWBSvgExtension> YOSIWBDocument::FindExtension(int32_t kind, const YDKString& id)
{
    Registry* registry = RegistryOf(kind);
    if (registry == nullptr)
        return YDKPtr<YOSIWBSvgExtension>();
    const auto found = registry->index.find(Key(id));
    return found == registry->index.end() ? YDKPtr<YOSIWBSvgExtension>() : registry->items[found->second];
}

bool YOSIWBDocument::AddGroup(YOSIWBGroup* group)
{
    if (group == nullptr)
        return false;
    m_groups.emplace_back(group);
    return true;
}

// Groups are used without a null check because AddGroup turns null away.
bool YOSIWBDocument::IsInGroup(const YDKString& id) const
{
    for (const YDKPtr<YOSIWBGroup>& group : m_groups)
    {
        if (group->HasMember(id))
            return true;
    }
    return false;
}

YOSBOOL YOSIWBDocument::Serialize(YOSXMLNode* root)
{
    if (YOSIWBAsElement(root) == nullptr)
        return 0;
    YOSIWBAttributeWriter writer(root);
    writer.Set(L"xmlns:iwb", kYOSIWBNamespace);
    writer.Set(L"xmlns:svg", kYOSSVGNamespace);
    writer.Set(L"xmlns:xlink", kYOSXLinkNamespace);
    writer.Set(L"version", L"1.0");
    bool ok = writer.Ok();
    // The unprefixed root in the format's namespace for readers that check.
    if (ok)
        ok = YOSIWBAttributeWriter(root).Set(L"xmlns", kYOSIWBNamespace);

    YDKPtr<YOSXMLElement> svg;
    svg.Attach(YDKAppendElement(root, L"svg:svg"));
    // The node is appended before the flag is looked at, so "svg:svg" is in the tree even after a
    // failed attribute; it is then left unfilled.
    ok = !svg.IsNull() && ok && (m_svg.IsNull() || m_svg->Serialize(svg.Get()));

    for (const YDKPtr<YOSIWBGroup>& group : m_groups)
    {
        YDKPtr<YOSXMLElement> node;
        node.Attach(YDKAppendElement(root, L"iwb:group"));
        if (node.IsNull())
        {
            ok = false;
            continue;
        }
        if (ok)
            ok = group->Serialize(node.Get()) != 0;
        // Catches groups without a usable member and also those reached after a failure, which
        // were not serialized and so have no children.
        if (!node->HasChildNodes())
            root->RemoveChild(node.Get());
    }
    const std::pair<Registry*, const wchar_t*> kinds[] = {
        {&m_elements, L"iwb:element"}, {&m_links, L"iwb:link"}, {&m_spans, L"iwb:tspan"}};
    for (const auto& kind : kinds)
    {
        for (const YDKPtr<YOSIWBSvgExtension>& extension : kind.first->items)
        {
            YDKPtr<YOSXMLElement> node;
            node.Attach(YDKAppendElement(root, kind.second));
            if (node.IsNull())
                ok = false;
            else if (ok)
                ok = extension->Serialize(node.Get()) != 0;
        }
    }
    return ok ? 1 : 0;
}

bool YOSIWBWriteContent(YOSIWBDocument& document, YOSXMLDocument** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YOSXMLDocument> xml;
    YDKPtr<YOSXMLElement> root;
    if (g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateDocument(&xml) || xml.IsNull() ||
        !g_oXMLFactory->CreateElement(L"iwb", &root) || root.IsNull() || !xml->AppendChild(root.Get()))
        return false;
    static const wchar_t* const kTextElements[] = {L"svg:textarea", L"svg:text"};
    xml->SetUnindentedElements(kTextElements, 2);
    // On failure the local pointer still holds the half-written tree and lets it go on return.
    // Only a complete tree is detached, which hands that reference to the caller.
    if (!document.Serialize(root.Get()))
        return false;
    *out = xml.Detach();
    return true;
}
