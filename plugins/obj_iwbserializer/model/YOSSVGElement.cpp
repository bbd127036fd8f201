/*
 * Holds the state shared by drawing elements and writes it as XML attributes, and keeps the
 * ordered, id-indexed children of containers. An element's box, fill, transform and extension are
 * set first; the Write methods then format them into a node. The extension is more than a record,
 * because storing it can mirror the box that the later writing and bounds use. A container stores
 * each child once, finds it through a map from id to position, and names a child's XML element
 * from its type id.
 */
#include "YOSSVGElement.h"

#include <cmath>

#include "YDKGlobals.h"
#include "YDKXMLUtils.h"
#include "YOSIWBText.h"

namespace
{
bool IsLineShape(const YDKString& text)
{
    return text == L"arrow" || text == L"circle" || text == L"line";
}
} // namespace

// ---- YOSSVGElement

YOSSVGElement::YOSSVGElement(YOSIWBCounters& counters)
    : m_id(YOSIWBDecimal(counters.Next(YOSIWBCounter::Element)).c_str())
{
}

YOSSVGElement::YOSSVGElement(YOSIWBCounters& counters, float x, float y, float width, float height)
    : m_x(x), m_y(y), m_width(width), m_height(height),
      m_id(YOSIWBDecimal(counters.Next(YOSIWBCounter::Element)).c_str())
{
}

YOSSVGElement::YOSSVGElement(YOSIWBCounters& counters, const wchar_t* id, float x, float y, float width,
                             float height)
    : m_x(x), m_y(y), m_width(width), m_height(height), m_id(id)
{
    // The counter moves although its number is dropped, so the ids generated for later elements do
    // not depend on whether this one brought its own.
    counters.Next(YOSIWBCounter::Element);
}

YOSBOOL YOSSVGElement::QueryInterface(const YOSIID& id, void** out)
{
    return QueryAs(id, out, &IID_YOSSVGElement, static_cast<YOSSVGElement*>(this), nullptr, nullptr);
}

// A derived class passes its own id and its own pointer. asOwn must already be cast to that class,
// because these classes have several bases and a void pointer can no longer be adjusted.
YOSBOOL YOSSVGElement::QueryElement(const YOSIID& id, void** out, const YOSIID& own, void* asOwn)
{
    return QueryAs(id, out, &own, asOwn, &IID_YOSSVGElement, static_cast<YOSSVGElement*>(this));
}

YOSBOOL YOSSVGElement::GetDescription(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::wstring text;
    if (!m_id.IsEmpty())
        text += L"id=\"" + std::wstring(m_id.GetBuffer(), m_id.GetLength()) + L"\" ";
    text += L"x=\"" + YOSIWBFormat3(m_x) + L"\" y=\"" + YOSIWBFormat3(m_y) + L"\" ";
    // Without the object factory no string can be made; the result is then 0 and *out stays null
    // from above.
    if (g_oObjectFactory.IsNull())
        return 0;
    return g_oObjectFactory->CreateString(text.c_str(), out);
}

YOSBOOL YOSSVGElement::WritePosition(YOSXMLNode* node)
{
    YOSIWBAttributeWriter writer(node);
    if (!m_id.IsEmpty())
        writer.Set(L"id", m_id.GetBuffer());
    writer.Set(L"x", YOSIWBFormat3(m_x));
    writer.Set(L"y", YOSIWBFormat3(m_y));
    return writer.Ok() ? 1 : 0;
}

YOSBOOL YOSSVGElement::WriteSize(YOSXMLNode* node)
{
    YOSIWBAttributeWriter writer(node);
    writer.Set(L"width", YOSIWBFormat3(m_width));
    writer.Set(L"height", YOSIWBFormat3(m_height));
    return writer.Ok() ? 1 : 0;
}

YOSBOOL YOSSVGElement::WriteFill(YOSXMLNode* node, bool noFill)
{
    YOSIWBAttributeWriter writer(node);
    if (!noFill)
        writer.Set(L"fill", YOSIWBFormatRgb(m_fill.GetRed(), m_fill.GetGreen(), m_fill.GetBlue()));
    // Full opacity is left out because a missing opacity is read back as 255. The test does not
    // depend on noFill, so an element can carry an opacity without a fill.
    if (m_fill.GetAlpha() <= 254)
        writer.Set(L"fill-opacity", YOSIWBFormatOpacity(m_fill.GetAlpha()));
    return writer.Ok() ? 1 : 0;
}

YOSBOOL YOSSVGElement::WriteRotation(YOSXMLNode* node)
{
    YOSIWBAttributeWriter writer(node);
    if (m_transform.IsNull())
        return writer.Ok() ? 1 : 0;
    // The centre is the origin plus half the signed size, so it survives a flip: x 10 with width
    // 40 and x 50 with width -40 both give 30.
    writer.Set(L"transform", L"rotate(" + YOSIWBFormat3(m_transform->GetAngle()) + L"," +
                                 YOSIWBFormat3(m_x + m_width * 0.5f) + L"," + YOSIWBFormat3(m_y + m_height * 0.5f) +
                                 L")");
    return writer.Ok() ? 1 : 0;
}

YOSIWBRect YOSSVGElement::GetBounds()
{
    return GetRect();
}

void YOSSVGElement::SetId(const YDKString& id)
{
    m_id = id.IsEmpty() ? YDKString(L"-1") : id;
}

void YOSSVGElement::SetRect(float left, float top, float right, float bottom)
{
    m_x = left;
    m_y = top;
    // The edges are not sorted. A right edge left of the left one gives a negative width, which
    // GetRect turns back into the same edges.
    m_width = right - left;
    m_height = bottom - top;
}

bool YOSSVGElement::SetTransform(const wchar_t* text)
{
    if (text == nullptr || text[0] == 0)
        return true;
    // An existing transform object is parsed into again; a new one is made only for the first
    // text.
    if (m_transform.IsNull())
        m_transform.Attach(new YOSSVGTransform());
    return m_transform->Parse(text);
}

bool YOSSVGElement::SetRotation(float angle)
{
    // Written as a negated test so that an angle that is not a number is refused too, as every
    // comparison with it is false.
    if (!(angle <= -0.01f || angle >= 0.01f))
        return false;
    // The old transform object is replaced, not changed. A pointer taken from GetTransform holds
    // no reference, so it must not be used past this call.
    m_transform.Attach(new YOSSVGTransform(angle));
    return true;
}

float YOSSVGElement::GetRotation() const
{
    return m_transform.IsNull() ? 0.0f : m_transform->GetAngle();
}

bool YOSSVGElement::GetTransform(YOSSVGTransform** out) const
{
    if (out == nullptr)
        return false;
    *out = m_transform.Get();
    return *out != nullptr;
}

// The box must be set before this call, since the flip is worked into it: 1 mirrors horizontally,
// 2 vertically, 3 both. A later SetRect overwrites the mirrored box, and a second call with the
// same flip mirrors it back.
bool YOSSVGElement::SetExtension(YOSIWBElementExt* extension)
{
    if (extension == nullptr)
        return true;
    m_extension.Assign(extension);
    const int32_t flip = extension->flip;
    if (flip == 1 || flip == 3)
    {
        // The origin moves to the opposite edge before the width changes sign: x 10, width 40
        // becomes x 50, width -40. In the other order the origin would move the wrong way.
        m_x += m_width;
        m_width = -m_width;
    }
    if (flip == 2 || flip == 3)
    {
        m_y += m_height;
        m_height = -m_height;
    }
    return true;
}

// This and the four queries below read a missing extension as 0 and otherwise pass the stored
// number through unchanged.
int32_t YOSSVGElement::IsBackground() const
{
    return m_extension.IsNull() ? 0 : m_extension->background;
}

int32_t YOSSVGElement::IsHighlighted() const
{
    return m_extension.IsNull() ? 0 : m_extension->highlight;
}

int32_t YOSSVGElement::IsLocked() const
{
    return m_extension.IsNull() ? 0 : m_extension->locked;
}

int32_t YOSSVGElement::IsReplicated() const
{
    return m_extension.IsNull() ? 0 : m_extension->replicate;
}

int32_t YOSSVGElement::IsRevealer() const
{
    return m_extension.IsNull() ? 0 : m_extension->revealer;
}

int32_t YOSSVGElement::GetLineShapes() const
{
    if (m_extension.IsNull())
        return 0;
    // An arrow at the start alone gives 1, a circle at the end alone 2, and shapes at both ends 3.
    return (IsLineShape(m_extension->lineShapeStart) ? 1 : 0) | (IsLineShape(m_extension->lineShapeEnd) ? 2 : 0);
}

bool YOSSVGElement::GetBackgroundFill(YOSSVGColor** out) const
{
    if (out == nullptr || m_extension.IsNull() || m_extension->backgroundFill.IsNull())
        return false;
    *out = YOSIWBCopyColor(m_extension->backgroundFill.Get()).Detach();
    return true;
}

bool YOSSVGElement::SetFill(const wchar_t* fill, const wchar_t* opacity)
{
    const std::wstring text = fill != nullptr ? fill : L"";
    if (!text.empty() && text != L"none" && text != L"NONE")
        return m_fill.Parse(fill, opacity);
    // This word relies on the colour table not having it: "0" sets alpha to 0, then the failed
    // lookup sets white and returns false. False therefore also comes back for an ordinary "none".
    return m_fill.Parse(L"undefinedfill", L"0");
}

// ---- YOSSVGContainer

YOSBOOL YOSSVGContainer::QueryContainer(const YOSIID& id, void** out, const YOSIID& own, void* asOwn)
{
    return QueryAs(id, out, &own, asOwn, &IID_YOSSVGContainer, static_cast<YOSSVGContainer*>(this));
}

YOSBOOL YOSSVGContainer::AddChild(YOSIWBObject* child)
{
    if (child == nullptr)
        return 0;
    YDKString key;
    void* found = nullptr;
    // A successful query hands out a reference, so each branch releases it once the id is copied.
    // The container family is asked first and wins for a child that answers to both.
    if (child->QueryInterface(IID_YOSSVGContainer, &found))
    {
        YOSSVGContainer* container = static_cast<YOSSVGContainer*>(found);
        key = container->GetId();
        container->Release();
    }
    else if (child->QueryInterface(IID_YOSSVGElement, &found))
    {
        YOSSVGElement* element = static_cast<YOSSVGElement*>(found);
        key = element->GetId();
        element->Release();
    }
    else
        return 0;
    const std::wstring name(key.GetBuffer(), key.GetLength());
    // A duplicate must be turned away here: emplace would keep the old entry while the list grew
    // by a child that no id could find.
    if (m_index.count(name) != 0)
        return 0;
    // The size before the push is the position the child is about to take, so the map entry has to
    // come first. Positions stay valid because children are only ever appended. The key is the id
    // at this moment; a later SetId on the child does not move it.
    m_index.emplace(name, m_children.size());
    m_children.push_back(Child{key, YDKPtr<YOSIWBObject>(child)});
    return 1;
}

YOSBOOL YOSSVGContainer::FindChild(const YDKString& id, YOSIWBObject** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const auto found = m_index.find(std::wstring(id.GetBuffer(), id.GetLength()));
    if (found == m_index.end())
        return 0;
    *out = m_children[found->second].object.Get();
    (*out)->Retain();
    return 1;
}

YOSIWBObject* YOSSVGContainer::GetChildAt(uint32_t index) const
{
    // An index past the end gives null here, whereas GetChildIdAt throws.
    return index < m_children.size() ? m_children[index].object.Get() : nullptr;
}

YOSBOOL YOSSVGContainer::CreateChildNode(const YOSIID& childType, YOSXMLNode* parent, YOSXMLElement** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const wchar_t* tag = YOSSVGTagForType(childType);
    if (parent == nullptr || tag == nullptr)
        return 0;
    *out = YDKAppendElement(parent, tag);
    return *out != nullptr ? 1 : 0;
}

void YOSSVGContainer::FindRevealer(YOSSVGElement** out)
{
    if (out == nullptr)
        return;
    YDKPtr<YOSSVGElement> last;
    for (const Child& child : m_children)
    {
        const YOSIID* type = child.object->GetTypeId();
        // The type id must match exactly, and only direct children are looked at, not those of
        // nested containers.
        if (type == nullptr || !YOSIsEqualId(*type, IID_YOSSVGRectangle))
            continue;
        YDKPtr<YOSSVGElement> element;
        if (!child.object->QueryInterface(IID_YOSSVGElement, reinterpret_cast<void**>(&element)))
            continue;
        // Only the last one is handed out; the earlier ones go back.
        if (element->IsRevealer() == 1)
            last = element;
    }
    // Callers should set *out to null beforehand, or they cannot tell a missing revealer from a
    // found one.
    if (!last.IsNull())
        *out = last.Detach();
}

// Groups and links have no row here, so CreateChildNode refuses them; their tags are given where a
// group writes its children.
const wchar_t* YOSSVGTagForType(const YOSIID& type)
{
    static const struct
    {
        const YOSIID* type;
        const wchar_t* tag;
    } kTags[] = {
        {&IID_YOSSVGRectangle, L"svg:rect"},   {&IID_YOSSVGLine, L"svg:line"},
        {&IID_YOSSVGPolyline, L"svg:polyline"}, {&IID_YOSSVGPolygon, L"svg:polygon"},
        {&IID_YOSSVGCircle, L"svg:circle"},    {&IID_YOSSVGEllipse, L"svg:ellipse"},
        {&IID_YOSSVGText, L"svg:textarea"},    {&IID_YOSSVGImage, L"svg:image"},
        {&IID_YOSSVGMedia, L"svg:video"},      {&IID_YOSSVGSwitch, L"svg:switch"},
    };
    for (const auto& row : kTags)
    {
        if (YOSIsEqualId(type, *row.type))
            return row.tag;
    }
    return nullptr;
}
