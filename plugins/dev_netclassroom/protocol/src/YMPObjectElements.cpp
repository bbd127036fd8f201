#include "YMPObjectElements.h"

#include <ostream>

#include "YMPBinaryEncoder.h"
#include "YMPCodecSupport.h"

namespace
{
constexpr size_t POINT_BYTES = 8;
constexpr size_t TIME_BYTES = 4;
// A child's smallest form: type code, UUID and five floats.
constexpr size_t CHILD_MIN_BYTES = 2 + YMP_MIN_STRING_BYTES + 5 * 4;

bool WritePoints(YMPBinaryEncoder& encoder, const YMPPointList& points)
{
    if (!YMPWriteCount(encoder, points.size(), YMP_MAX_LIST16, 2))
        return false;
    for (const YMPPoint& point : points)
    {
        if (encoder.WriteFloat(point.X) == 0 || encoder.WriteFloat(point.Y) == 0)
            return false;
    }
    return true;
}

bool ReadPointsAfterCount(YMPBinaryEncoder& encoder, int count, YMPPointList& points)
{
    if (!encoder.CheckCount(count, POINT_BYTES))
        return false;
    YMPPointList read(static_cast<size_t>(count));
    for (YMPPoint& point : read)
    {
        if (encoder.ReadFloat(point.X) == 0 || encoder.ReadFloat(point.Y) == 0)
            return false;
    }
    points.swap(read);
    return true;
}

void DumpPoints(std::ostream& out, const YMPPointList& points)
{
    if (points.empty())
        return;
    out << "  BEGIN_POINTS\n";
    for (const YMPPoint& point : points)
    {
        out << "   BEGIN_POINT\n";
        out << "    X = " << point.X << '\n';
        out << "    Y = " << point.Y << '\n';
        out << "   END_POINT\n";
    }
    out << "  END_POINTS\n";
}

} // namespace

const char* GetObjectTypeName(int32_t type)
{
    static const char* const names[] = {"UNKNOWN", "LINE",  "RECTANGLE", "ELLIPSE", "POLYGON",
                                        "TEXT",    "IMAGE", "STROKE",    "MULTIMEDIA", "GROUP",
                                        "LAYER",   "PAGE",  "DOCUMENT",  "SELECTION",  "SELECTION_GROUP"};
    if (type < 0 || type >= static_cast<int32_t>(sizeof(names) / sizeof(names[0])))
        return names[0];
    return names[type];
}

bool YMPObjectTypeElement::Write(YMPBinaryEncoder& encoder)
{
    return encoder.WriteInt16(static_cast<int16_t>(m_ObjectType)) != 0;
}

bool YMPObjectTypeElement::Read(YMPBinaryEncoder& encoder)
{
    if (m_ObjectType != YMP_OBJECT_UNKNOWN)
        return true;
    int16_t type = 0;
    if (encoder.ReadInt16(type) == 0)
        return false;
    m_ObjectType = type;
    return true;
}

void YMPObjectTypeElement::Dump(std::ostream&) {}

YMPObjectElement::YMPObjectElement(int32_t type, const std::string& uuid, float x, float y, float width,
                                   float height, float theta)
    : YMPObjectTypeElement(type), m_UUID(uuid), m_X(x), m_Y(y), m_Width(width), m_Height(height), m_Theta(theta)
{
}

bool YMPObjectElement::Write(YMPBinaryEncoder& encoder)
{
    return YMPObjectTypeElement::Write(encoder) && encoder.WriteString(m_UUID) != 0 &&
           encoder.WriteFloat(m_X) != 0 && encoder.WriteFloat(m_Y) != 0 && encoder.WriteFloat(m_Width) != 0 &&
           encoder.WriteFloat(m_Height) != 0 && encoder.WriteFloat(m_Theta) != 0;
}

bool YMPObjectElement::Read(YMPBinaryEncoder& encoder)
{
    return YMPObjectTypeElement::Read(encoder) && encoder.ReadString(m_UUID) != 0 && encoder.ReadFloat(m_X) != 0 &&
           encoder.ReadFloat(m_Y) != 0 && encoder.ReadFloat(m_Width) != 0 && encoder.ReadFloat(m_Height) != 0 &&
           encoder.ReadFloat(m_Theta) != 0;
}

void YMPObjectElement::Dump(std::ostream& out)
{
    out << " BEGIN_OBJECT\n";
    out << "  ObjectType = " << GetObjectTypeName(GetObjectType()) << '\n';
    out << "  UUID = " << m_UUID << '\n';
    out << "  X = " << m_X << '\n';
    out << "  Y = " << m_Y << '\n';
    out << "  Width = " << m_Width << '\n';
    out << "  Height = " << m_Height << '\n';
    out << "  Theta = " << m_Theta << '\n';
    _DumpDetails(out);
    out << " END_OBJECT\n";
}

void YMPObjectElement::_DumpDetails(std::ostream&) {}

bool YMPObjectElement::_WriteAt(YMPBinaryEncoder& encoder, int)
{
    return Write(encoder);
}

bool YMPObjectElement::_ReadAt(YMPBinaryEncoder& encoder, int)
{
    return Read(encoder);
}

YMPStrokeObjectElement::YMPStrokeObjectElement(const std::string& uuid, float x, float y, float width, float height,
                                               float theta, const YMPPointList& points, float lineWidth,
                                               uint32_t lineColor, uint32_t transparency, int16_t style,
                                               const std::vector<uint32_t>& times)
    : YMPObjectElement(YMP_OBJECT_STROKE, uuid, x, y, width, height, theta), m_points(points), m_LineWidth(lineWidth),
      m_LineColor(lineColor), m_Transparency(transparency), m_Style(style), m_times(times)
{
}

bool YMPStrokeObjectElement::Write(YMPBinaryEncoder& encoder)
{
    if (!YMPObjectElement::Write(encoder) || !WritePoints(encoder, m_points))
        return false;
    // A stroke without points carries nothing more.
    if (m_points.empty())
        return true;
    if (encoder.WriteFloat(m_LineWidth) == 0 || encoder.WriteUInt32(m_LineColor) == 0 ||
        encoder.WriteUInt32(m_Transparency) == 0 || encoder.WriteInt16(m_Style) == 0 ||
        !YMPWriteCount(encoder, m_times.size(), YMP_MAX_LIST16, 2))
        return false;
    for (uint32_t time : m_times)
    {
        if (encoder.WriteUInt32(time) == 0)
            return false;
    }
    return true;
}

bool YMPStrokeObjectElement::Read(YMPBinaryEncoder& encoder)
{
    int16_t count = 0;
    if (!YMPObjectElement::Read(encoder) || encoder.ReadInt16(count) == 0)
        return false;
    if (count < 1)
        return true;
    int times = 0;
    if (!ReadPointsAfterCount(encoder, count, m_points) || encoder.ReadFloat(m_LineWidth) == 0 ||
        encoder.ReadUInt32(m_LineColor) == 0 || encoder.ReadUInt32(m_Transparency) == 0 ||
        encoder.ReadInt16(m_Style) == 0 || !YMPReadCount16(encoder, times, TIME_BYTES))
        return false;
    std::vector<uint32_t> read(static_cast<size_t>(times));
    for (uint32_t& time : read)
    {
        if (encoder.ReadUInt32(time) == 0)
            return false;
    }
    m_times.swap(read);
    return true;
}

void YMPStrokeObjectElement::_DumpDetails(std::ostream& out)
{
    if (m_points.empty())
        return;
    DumpPoints(out, m_points);
    out << "  LineWidth = " << m_LineWidth << '\n';
    out << "  LineColor = " << m_LineColor << '\n';
    out << "  Transparency = " << m_Transparency << '\n';
    out << "  Style = " << (m_Style == 1 ? "BRUSH" : "NONE") << '\n';
    if (m_times.empty())
        return;
    out << "  BEGIN_TIMES\n";
    for (uint32_t time : m_times)
        out << "   TIME = " << time << '\n';
    out << "  END_TIMES\n";
}

bool YMPLineStyleFields::_WriteStyle(YMPBinaryEncoder& encoder) const
{
    return encoder.WriteFloat(m_LineWidth) != 0 && encoder.WriteUInt32(m_LineColor) != 0 &&
           encoder.WriteInt16(m_LineStyle) != 0 && encoder.WriteUInt32(m_FillColor) != 0 &&
           encoder.WriteUInt32(m_Transparency) != 0;
}

bool YMPLineStyleFields::_ReadStyle(YMPBinaryEncoder& encoder)
{
    return encoder.ReadFloat(m_LineWidth) != 0 && encoder.ReadUInt32(m_LineColor) != 0 &&
           encoder.ReadInt16(m_LineStyle) != 0 && encoder.ReadUInt32(m_FillColor) != 0 &&
           encoder.ReadUInt32(m_Transparency) != 0;
}

void YMPLineStyleFields::_DumpStyle(std::ostream& out) const
{
    out << "  LineWidth = " << m_LineWidth << '\n';
    out << "  LineColor = " << m_LineColor << '\n';
    out << "  LineStyle = Solid\n";
    out << "  FillColor = " << m_FillColor << '\n';
    out << "  Transparency = " << m_Transparency << '\n';
}

YMPLineObjectElement::YMPLineObjectElement(const std::string& uuid, float x, float y, float width, float height,
                                           float theta, float lineWidth, uint32_t lineColor, int16_t lineStyle,
                                           uint32_t fillColor, uint32_t transparency, int16_t lineCaps)
    : YMPObjectElement(YMP_OBJECT_LINE, uuid, x, y, width, height, theta),
      YMPLineStyleFields(lineWidth, lineColor, lineStyle, fillColor, transparency), m_LineCaps(lineCaps)
{
}

bool YMPLineObjectElement::Write(YMPBinaryEncoder& encoder)
{
    return YMPObjectElement::Write(encoder) && _WriteStyle(encoder) && encoder.WriteInt16(m_LineCaps) != 0;
}

bool YMPLineObjectElement::Read(YMPBinaryEncoder& encoder)
{
    return YMPObjectElement::Read(encoder) && _ReadStyle(encoder) && encoder.ReadInt16(m_LineCaps) != 0;
}

void YMPLineObjectElement::_DumpDetails(std::ostream& out)
{
    static const char* const caps[] = {"NONE", "BEGIN_ARROW", "END_ARROW", "BOTH_ARROW"};
    _DumpStyle(out);
    if (m_LineCaps >= 0 && m_LineCaps <= 3)
        out << "  LineCaps = " << caps[m_LineCaps] << '\n';
}

YMPShapesObjectElement::YMPShapesObjectElement(int32_t type, const std::string& uuid, float x, float y, float width,
                                               float height, float theta, float lineWidth, uint32_t lineColor,
                                               int16_t lineStyle, uint32_t fillColor, uint32_t transparency,
                                               const YMPPointList& points)
    : YMPObjectElement(type, uuid, x, y, width, height, theta),
      YMPLineStyleFields(lineWidth, lineColor, lineStyle, fillColor, transparency), m_points(points)
{
}

bool YMPShapesObjectElement::Write(YMPBinaryEncoder& encoder)
{
    if (!YMPObjectElement::Write(encoder) || !_WriteStyle(encoder))
        return false;
    // Only a polygon carries its corners.
    return GetObjectType() != YMP_OBJECT_POLYGON || WritePoints(encoder, m_points);
}

bool YMPShapesObjectElement::Read(YMPBinaryEncoder& encoder)
{
    if (!YMPObjectElement::Read(encoder) || !_ReadStyle(encoder))
        return false;
    if (GetObjectType() != YMP_OBJECT_POLYGON)
        return true;
    int16_t count = 0;
    if (encoder.ReadInt16(count) == 0)
        return false;
    return ReadPointsAfterCount(encoder, count > 0 ? count : 0, m_points);
}

void YMPShapesObjectElement::_DumpDetails(std::ostream& out)
{
    _DumpStyle(out);
    DumpPoints(out, m_points);
}

YMPImageObjectElement::YMPImageObjectElement(const std::string& uuid, float x, float y, float width, float height,
                                             float theta, uint8_t* data, int32_t length, uint32_t transparency)
    : YMPObjectElement(YMP_OBJECT_IMAGE, uuid, x, y, width, height, theta), m_pData(data), m_nLength(length),
      m_Transparency(transparency)
{
}

YMPImageObjectElement::~YMPImageObjectElement()
{
    delete[] m_pData;
}

bool YMPImageObjectElement::Write(YMPBinaryEncoder& encoder)
{
    YMPBlob image;
    image.pData = m_pData;
    image.nLength = m_nLength;
    return YMPObjectElement::Write(encoder) && encoder.WriteBlob(image) >= 0 &&
           encoder.WriteUInt32(m_Transparency) != 0;
}

bool YMPImageObjectElement::Read(YMPBinaryEncoder& encoder)
{
    YMPBlob image;
    if (!YMPObjectElement::Read(encoder) || encoder.ReadBlob(image) < 0)
        return false;
    delete[] m_pData;
    m_pData = image.pData;
    m_nLength = image.nLength;
    return encoder.ReadUInt32(m_Transparency) != 0;
}

void YMPImageObjectElement::_DumpDetails(std::ostream& out)
{
    out << "  Transparency = " << m_Transparency << '\n';
}

bool YMPGroupObjectElement::Write(YMPBinaryEncoder& encoder)
{
    return _WriteAt(encoder, 1);
}

bool YMPGroupObjectElement::Read(YMPBinaryEncoder& encoder)
{
    return _ReadAt(encoder, 1);
}

bool YMPGroupObjectElement::_WriteAt(YMPBinaryEncoder& encoder, int level)
{
    if (level > YMP_MAX_OBJECT_NESTING)
    {
        YMPLog("Write", "Objects nested too deeply");
        return false;
    }
    if (!YMPObjectElement::Write(encoder) || !YMPWriteCount(encoder, m_children.size(), YMP_MAX_LIST16, 2))
        return false;
    for (const YMPObjectElementPtr& child : m_children)
    {
        if (!child || !child->_WriteAt(encoder, level + 1))
            return false;
    }
    return true;
}

bool YMPGroupObjectElement::_ReadAt(YMPBinaryEncoder& encoder, int level)
{
    if (level > YMP_MAX_OBJECT_NESTING)
    {
        YMPLog("Read", "Objects nested too deeply");
        return false;
    }
    int count = 0;
    if (!YMPObjectElement::Read(encoder) || !YMPReadCount16(encoder, count, CHILD_MIN_BYTES))
        return false;
    for (int i = 0; i < count; ++i)
    {
        YMPObjectTypeElement code;
        if (!code.Read(encoder))
            return false;
        // No element is ever written with type 0; preset, it would read a
        // further code.
        if (code.GetObjectType() == YMP_OBJECT_UNKNOWN)
        {
            YMPLog("Read", "Child without an object type");
            return false;
        }
        YMPObjectElementPtr child = _MakeChild(code.GetObjectType());
        child->SetObjectType(code.GetObjectType());
        if (!child->_ReadAt(encoder, level + 1))
            return false;
        m_children.push_back(child);
    }
    return true;
}

YMPObjectElementPtr YMPGroupObjectElement::_MakeChild(int32_t type)
{
    switch (type)
    {
    case YMP_OBJECT_GROUP: return boost::make_shared<YMPGroupObjectElement>();
    case YMP_OBJECT_STROKE: return boost::make_shared<YMPStrokeObjectElement>();
    case YMP_OBJECT_LINE: return boost::make_shared<YMPLineObjectElement>();
    case YMP_OBJECT_RECTANGLE:
    case YMP_OBJECT_ELLIPSE:
    case YMP_OBJECT_POLYGON: return boost::make_shared<YMPShapesObjectElement>();
    case YMP_OBJECT_IMAGE: return boost::make_shared<YMPImageObjectElement>();
    default: return boost::make_shared<YMPObjectElement>();
    }
}

void YMPGroupObjectElement::_DumpDetails(std::ostream& out)
{
    for (const YMPObjectElementPtr& child : m_children)
    {
        if (child)
            child->Dump(out);
    }
}

YMPObjectElementPtr YMPSelectionObjectElement::_MakeChild(int32_t type)
{
    if (type == YMP_OBJECT_SELECTION_GROUP)
        return boost::make_shared<YMPSelectionGroupObjectElement>();
    return boost::make_shared<YMPObjectElement>();
}

YMPObjectElementPtr YMPSelectionGroupObjectElement::_MakeChild(int32_t)
{
    return boost::make_shared<YMPObjectElement>();
}
