// Object elements: the protocol's picture of a lesson document's objects.
// An element names an object by its UUID and gives its kind, bounding
// rectangle and rotation, and for the kinds that need it its style and
// geometry (stroke points, line caps, polygon corners, image bytes, group
// members). They travel inside the tablet sync-data message.
//
// Every element begins on the wire with its type code. A container reads the
// code of its next child first and then makes the class the code calls for
// with the code preset, so that the child reads only the rest. Groups nest at
// most YMP_MAX_OBJECT_NESTING levels deep, on writing as on reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YMPMessageElement.h"

// Object type codes.
constexpr int32_t YMP_OBJECT_UNKNOWN = 0;
constexpr int32_t YMP_OBJECT_LINE = 1;
constexpr int32_t YMP_OBJECT_RECTANGLE = 2;
constexpr int32_t YMP_OBJECT_ELLIPSE = 3;
constexpr int32_t YMP_OBJECT_POLYGON = 4;
constexpr int32_t YMP_OBJECT_TEXT = 5;
constexpr int32_t YMP_OBJECT_IMAGE = 6;
constexpr int32_t YMP_OBJECT_STROKE = 7;
constexpr int32_t YMP_OBJECT_MULTIMEDIA = 8;
constexpr int32_t YMP_OBJECT_GROUP = 9;
constexpr int32_t YMP_OBJECT_LAYER = 10;
constexpr int32_t YMP_OBJECT_PAGE = 11;
constexpr int32_t YMP_OBJECT_DOCUMENT = 12;
constexpr int32_t YMP_OBJECT_SELECTION = 13;
constexpr int32_t YMP_OBJECT_SELECTION_GROUP = 14;

// The name of a type code; "UNKNOWN" for codes outside 1 to 14.
const char* GetObjectTypeName(int32_t type);

// How deep groups, selections and selection groups nest, counting the
// outermost: a deeper element fails to read or write instead of exhausting
// the stack.
constexpr int YMP_MAX_OBJECT_NESTING = 32;

struct YMPPoint
{
    float X = 0;
    float Y = 0;
};

typedef std::vector<YMPPoint> YMPPointList;

// The type code alone; 0 means not set. Reading reads the code only while it
// is 0, so an element whose code a container preset reads on with its other
// fields.
class YMPObjectTypeElement : public YMPMessageElement
{
public:
    YMPObjectTypeElement() = default;
    explicit YMPObjectTypeElement(int32_t type) : m_ObjectType(type) {}

    int32_t GetObjectType() const { return m_ObjectType; }
    void SetObjectType(int32_t type) { m_ObjectType = type; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void Dump(std::ostream& out) override;

private:
    int32_t m_ObjectType = YMP_OBJECT_UNKNOWN;
};

typedef boost::shared_ptr<YMPObjectTypeElement> YMPObjectTypeElementPtr;

// An object's identity and geometry; the whole element of the kinds without
// details of their own.
class YMPObjectElement : public YMPObjectTypeElement
{
public:
    YMPObjectElement() = default;
    YMPObjectElement(int32_t type, const std::string& uuid, float x, float y, float width, float height,
                     float theta);

    std::string GetUUID() const { return m_UUID; }
    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    float GetTheta() const { return m_Theta; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    // The object's lines, with the class's own between the geometry and the
    // closing line.
    void Dump(std::ostream& out) override;

protected:
    friend class YMPGroupObjectElement;

    // The class's own lines of the text form.
    virtual void _DumpDetails(std::ostream& out);
    // Write and read at a nesting level (1 outermost); only containers look
    // at it.
    virtual bool _WriteAt(YMPBinaryEncoder& encoder, int level);
    virtual bool _ReadAt(YMPBinaryEncoder& encoder, int level);

private:
    std::string m_UUID;
    float m_X = 0;
    float m_Y = 0;
    float m_Width = 0;
    float m_Height = 0;
    float m_Theta = 0;
};

typedef boost::shared_ptr<YMPObjectElement> YMPObjectElementPtr;
typedef std::vector<YMPObjectElementPtr> YMPObjectElementList;

// A pen stroke: its points and, when it has any, its style and the time of
// each point. A stroke without points carries no style on the wire.
class YMPStrokeObjectElement : public YMPObjectElement
{
public:
    YMPStrokeObjectElement() = default;
    YMPStrokeObjectElement(const std::string& uuid, float x, float y, float width, float height, float theta,
                           const YMPPointList& points, float lineWidth, uint32_t lineColor, uint32_t transparency,
                           int16_t style, const std::vector<uint32_t>& times);

    YMPPointList GetPoints() const { return m_points; }
    std::vector<uint32_t> GetTimes() const { return m_times; }
    float GetLineWidth() const { return m_LineWidth; }
    uint32_t GetLineColor() const { return m_LineColor; }
    uint32_t GetTransparency() const { return m_Transparency; }
    // 1 BRUSH, anything else NONE.
    int16_t GetStyle() const { return m_Style; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;

protected:
    void _DumpDetails(std::ostream& out) override;

private:
    YMPPointList m_points;
    float m_LineWidth = 0;
    uint32_t m_LineColor = 0;
    uint32_t m_Transparency = 0;
    int16_t m_Style = 0;
    std::vector<uint32_t> m_times;
};

// The style lines and shapes share, in this order on the wire.
class YMPLineStyleFields
{
public:
    float GetLineWidth() const { return m_LineWidth; }
    uint32_t GetLineColor() const { return m_LineColor; }
    int16_t GetLineStyle() const { return m_LineStyle; }
    uint32_t GetFillColor() const { return m_FillColor; }
    uint32_t GetTransparency() const { return m_Transparency; }

protected:
    YMPLineStyleFields() = default;
    YMPLineStyleFields(float lineWidth, uint32_t lineColor, int16_t lineStyle, uint32_t fillColor,
                       uint32_t transparency)
        : m_LineWidth(lineWidth), m_LineColor(lineColor), m_LineStyle(lineStyle), m_FillColor(fillColor),
          m_Transparency(transparency)
    {
    }

    bool _WriteStyle(YMPBinaryEncoder& encoder) const;
    bool _ReadStyle(YMPBinaryEncoder& encoder);
    // Any style dumps as "Solid".
    void _DumpStyle(std::ostream& out) const;

private:
    float m_LineWidth = 0;
    uint32_t m_LineColor = 0;
    int16_t m_LineStyle = 0;
    uint32_t m_FillColor = 0;
    uint32_t m_Transparency = 0;
};

// A line, with its caps: 0 NONE, 1 BEGIN_ARROW, 2 END_ARROW, 3 BOTH_ARROW.
class YMPLineObjectElement : public YMPObjectElement, public YMPLineStyleFields
{
public:
    YMPLineObjectElement() = default;
    YMPLineObjectElement(const std::string& uuid, float x, float y, float width, float height, float theta,
                         float lineWidth, uint32_t lineColor, int16_t lineStyle, uint32_t fillColor,
                         uint32_t transparency, int16_t lineCaps);

    int16_t GetLineCaps() const { return m_LineCaps; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;

protected:
    void _DumpDetails(std::ostream& out) override;

private:
    int16_t m_LineCaps = 0;
};

// A rectangle, an ellipse or a polygon; only a polygon carries its corners.
class YMPShapesObjectElement : public YMPObjectElement, public YMPLineStyleFields
{
public:
    YMPShapesObjectElement() = default;
    YMPShapesObjectElement(int32_t type, const std::string& uuid, float x, float y, float width, float height,
                           float theta, float lineWidth, uint32_t lineColor, int16_t lineStyle, uint32_t fillColor,
                           uint32_t transparency, const YMPPointList& points);

    YMPPointList GetPoints() const { return m_points; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;

protected:
    void _DumpDetails(std::ostream& out) override;

private:
    YMPPointList m_points;
};

// A picture: its bytes as "image/png", owned by the element.
class YMPImageObjectElement : public YMPObjectElement
{
public:
    YMPImageObjectElement() = default;
    // Takes over `data`, allocated with new[].
    YMPImageObjectElement(const std::string& uuid, float x, float y, float width, float height, float theta,
                          uint8_t* data, int32_t length, uint32_t transparency);
    ~YMPImageObjectElement() override;
    YMPImageObjectElement(const YMPImageObjectElement&) = delete;
    YMPImageObjectElement& operator=(const YMPImageObjectElement&) = delete;

    // Still owned by the element.
    const uint8_t* GetImageData(int32_t& length) const
    {
        length = m_nLength;
        return m_pData;
    }
    uint32_t GetTransparency() const { return m_Transparency; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;

protected:
    void _DumpDetails(std::ostream& out) override;

private:
    uint8_t* m_pData = nullptr;
    int32_t m_nLength = 0;
    uint32_t m_Transparency = 0;
};

// A group and its members, each of any class here.
class YMPGroupObjectElement : public YMPObjectElement
{
public:
    YMPGroupObjectElement() = default;
    YMPGroupObjectElement(const std::string& uuid, float x, float y, float width, float height, float theta)
        : YMPGroupObjectElement(YMP_OBJECT_GROUP, uuid, x, y, width, height, theta)
    {
    }

    YMPObjectElementList GetChildren() const { return m_children; }
    void AddChild(const YMPObjectElementPtr& child) { m_children.push_back(child); }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;

protected:
    YMPGroupObjectElement(int32_t type, const std::string& uuid, float x, float y, float width, float height,
                          float theta)
        : YMPObjectElement(type, uuid, x, y, width, height, theta)
    {
    }

    void _DumpDetails(std::ostream& out) override;
    bool _WriteAt(YMPBinaryEncoder& encoder, int level) override;
    bool _ReadAt(YMPBinaryEncoder& encoder, int level) override;
    // The element a child of type `type` (not 0) is read into.
    virtual YMPObjectElementPtr _MakeChild(int32_t type);

private:
    YMPObjectElementList m_children;
};

// The current selection: its children are the selected objects, each read as
// a plain element, or a selection group.
class YMPSelectionObjectElement : public YMPGroupObjectElement
{
public:
    YMPSelectionObjectElement() = default;
    YMPSelectionObjectElement(const std::string& uuid, float x, float y, float width, float height, float theta)
        : YMPGroupObjectElement(YMP_OBJECT_SELECTION, uuid, x, y, width, height, theta)
    {
    }

protected:
    YMPObjectElementPtr _MakeChild(int32_t type) override;
};

// A group made from a selection: its members are read as plain elements.
class YMPSelectionGroupObjectElement : public YMPGroupObjectElement
{
public:
    YMPSelectionGroupObjectElement() = default;
    YMPSelectionGroupObjectElement(const std::string& uuid, float x, float y, float width, float height,
                                   float theta)
        : YMPGroupObjectElement(YMP_OBJECT_SELECTION_GROUP, uuid, x, y, width, height, theta)
    {
    }

protected:
    YMPObjectElementPtr _MakeChild(int32_t type) override;
};
