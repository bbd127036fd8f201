// The common ground of the interchange document's SVG tree: the drawing
// element base (box, fill, rotation, id, extension record and the
// attributes every drawing element writes) and the container base that keeps
// children by id in insertion order and names the XML element of each child
// type.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "YDKPtr.h"
#include "YDKString.h"
#include "YOSIWBCounters.h"
#include "YOSIWBExtensions.h"
#include "YOSIWBObject.h"
#include "YOSIWBTables.h"
#include "YOSSVGColor.h"
#include "YOSSVGTransform.h"

class YOSSVGElement : public YOSIWBObject, public YOSIWBSerializable
{
public:
    // Box 0, opaque black fill, no transform or extension; the id is the
    // document's element counter in decimal.
    explicit YOSSVGElement(YOSIWBCounters& counters);
    YOSSVGElement(YOSIWBCounters& counters, float x, float y, float width, float height);
    // The id is copied when given and stays empty otherwise; the element
    // counter moves all the same.
    YOSSVGElement(YOSIWBCounters& counters, const wchar_t* id, float x, float y, float width, float height);
    ~YOSSVGElement() override = default;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGElement; }

    // id, x and y as attribute text: name="value" and a blank each.
    virtual YOSBOOL GetDescription(YOSString** out);
    // "id" (when not empty), "x", "y".
    virtual YOSBOOL WritePosition(YOSXMLNode* node);
    // "width", "height".
    virtual YOSBOOL WriteSize(YOSXMLNode* node);
    // "fill" unless noFill, then "fill-opacity" when alpha is below 255.
    virtual YOSBOOL WriteFill(YOSXMLNode* node, bool noFill);
    // "transform" = "rotate(angle,cx,cy)" about the box's centre, when the
    // element has a transform.
    virtual YOSBOOL WriteRotation(YOSXMLNode* node);
    virtual YOSIWBRect GetBounds();

    YOSBOOL SerializePosition(YOSXMLNode* node) { return WritePosition(node); }
    YOSBOOL SerializeSize(YOSXMLNode* node) { return WriteSize(node); }
    YOSBOOL SerializeFill(YOSXMLNode* node, bool noFill) { return WriteFill(node, noFill); }
    YOSBOOL SerializeTransform(YOSXMLNode* node) { return WriteRotation(node); }

    const YDKString& GetId() const { return m_id; }
    // An empty text sets "-1".
    void SetId(const YDKString& id);
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    YOSIWBRect GetRect() const { return {m_x, m_y, m_x + m_width, m_y + m_height}; }
    void SetRect(float left, float top, float right, float bottom);

    // An empty or null text changes nothing and is true; otherwise the
    // transform (made when missing) parses it.
    bool SetTransform(const wchar_t* text);
    // Below 0.01 either way nothing changes and the result is false;
    // otherwise a new rotation by the angle replaces the transform.
    bool SetRotation(float angle);
    float GetRotation() const;
    // No reference added.
    bool GetTransform(YOSSVGTransform** out) const;

    // Keeps the extension and applies its flip to the box; null changes
    // nothing. True.
    bool SetExtension(YOSIWBElementExt* extension);
    YOSIWBElementExt* GetExtension() const { return m_extension.Get(); }
    int32_t IsBackground() const;
    int32_t IsHighlighted() const;
    int32_t IsLocked() const;
    int32_t IsReplicated() const;
    int32_t IsRevealer() const;
    // Bit 0: a start line shape ("arrow", "circle" or "line"); bit 1: an end.
    int32_t GetLineShapes() const;
    // A copy of the extension's background fill; nothing without one.
    bool GetBackgroundFill(YOSSVGColor** out) const;

    const YOSSVGColor& GetFill() const { return m_fill; }
    uint32_t GetFillColor() const { return m_fill.GetARGB(); }
    void SetFillColor(uint32_t argb) { m_fill.SetARGB(argb); }
    uint8_t GetFillAlpha() const { return m_fill.GetAlpha(); }
    // A fill that is absent, empty, "none" or "NONE" is white with alpha 0;
    // any other goes to the colour parser with the opacity text.
    bool SetFill(const wchar_t* fill, const wchar_t* opacity);

protected:
    // The class's own id, then the element family.
    YOSBOOL QueryElement(const YOSIID& id, void** out, const YOSIID& own, void* asOwn);

    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    YOSSVGColor m_fill;
    YDKPtr<YOSSVGTransform> m_transform;
    YDKString m_id;
    YDKPtr<YOSIWBElementExt> m_extension;
};

class YOSSVGContainer : public YOSIWBObject, public YOSIWBSerializable
{
public:
    YOSSVGContainer() = default;
    ~YOSSVGContainer() override = default;

    // Keyed by the child's container id, or else its element id; false for
    // a child that is neither and for a key already held.
    virtual YOSBOOL AddChild(YOSIWBObject* child);
    // The child under the id with one reference added, or null and false.
    virtual YOSBOOL FindChild(const YDKString& id, YOSIWBObject** out);

    // A new element named after the child type, appended to the parent;
    // false for a null parent or a type without a name.
    YOSBOOL CreateChildNode(const YOSIID& childType, YOSXMLNode* parent, YOSXMLElement** out);

    const YDKString& GetId() const { return m_id; }
    void SetId(const YDKString& id) { m_id = id; }
    uint32_t GetChildCount() const { return static_cast<uint32_t>(m_children.size()); }
    // In insertion order; no reference added.
    YOSIWBObject* GetChildAt(uint32_t index) const;
    const YDKString& GetChildIdAt(uint32_t index) const { return m_children.at(index).id; }

    // The last rectangle in child order that its extension marks as the
    // revealer, with one reference; *out stays as it was when there is none.
    void FindRevealer(YOSSVGElement** out);

protected:
    // The class's own id, then the container family.
    YOSBOOL QueryContainer(const YOSIID& id, void** out, const YOSIID& own, void* asOwn);

    YDKString m_id;

private:
    struct Child
    {
        YDKString id;
        YDKPtr<YOSIWBObject> object;
    };
    std::vector<Child> m_children;
    std::unordered_map<std::wstring, size_t> m_index;
};

// The element name of a child type ("svg:rect" ...); null for other types.
const wchar_t* YOSSVGTagForType(const YOSIID& type);

inline YOSBOOL CreateElementNodeForType(YOSSVGContainer* container, const YOSIID& type, YOSXMLNode* parent,
                                        YOSXMLElement** out)
{
    if (container == nullptr)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    return container->CreateChildNode(type, parent, out);
}
