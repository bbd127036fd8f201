/*
 * Gives circles, ellipses, lines and archive media their ids and entry paths, and writes them as
 * attributes on an XML element that the caller has already created. The constructors draw numbers
 * from the document's shared counters, so creation order decides the ids. The Serialize methods
 * chain small writers with "&&": the first failure ends the chain with 0, and attributes set
 * before it stay on the node. A generated media path is built in steps, first the folder and base
 * name, then the number, then the extension, and must be complete before Serialize copies it into
 * the reference.
 */
#include "YOSSVGMedia.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "YOSIWBDocument.h"
#include "YOSIWBText.h"

namespace
{
// Uses up one number of the given counter per call: if Next returns 3, the prefix L"circle" gives
// "circle3".
YDKString MediaCountedId(const wchar_t* prefix, YOSIWBCounters& counters, YOSIWBCounter kind)
{
    return YDKString((prefix + YOSIWBDecimal(counters.Next(kind))).c_str());
}

// Takes the caller's writer rather than the node, so a failed id shows up in the caller's own
// later Ok() test. That is why the callers here can ignore the result.
bool MediaWriteId(YOSIWBAttributeWriter& writer, const YDKString& id)
{
    if (!id.IsEmpty())
        writer.Set(L"id", id.GetBuffer());
    return writer.Ok();
}

// A null buffer becomes empty text, because building a std::wstring from a null pointer is
// undefined.
std::wstring MediaWide(const YDKString& text)
{
    return text.GetBuffer() != nullptr ? std::wstring(text.GetBuffer(), text.GetLength()) : std::wstring();
}

// Shared by the name table and the prefix test in SetFileExtension. The two must stay the same
// text, or generated video entries would no longer be recognised there.
const wchar_t kVideoEntry[] = L"videos/video";
} // namespace

// ---- YOSSVGCircle

YOSSVGCircle::YOSSVGCircle(YOSIWBCounters& counters, float cx, float cy, float radius)
    : YOSSVGShape(counters, cx, cy, 0.0f, 0.0f), m_radius(radius)
{
    m_id = MediaCountedId(L"circle", counters, YOSIWBCounter::Circle);
}

YOSBOOL YOSSVGCircle::QueryInterface(const YOSIID& id, void** out)
{
    return QueryElement(id, out, IID_YOSSVGCircle, static_cast<YOSSVGCircle*>(this));
}

YOSBOOL YOSSVGCircle::WritePosition(YOSXMLNode* node)
{
    YOSIWBAttributeWriter writer(node);
    MediaWriteId(writer, m_id);
    writer.Set(L"cx", YOSIWBFormat3(m_x));
    writer.Set(L"cy", YOSIWBFormat3(m_y));
    writer.Set(L"r", YOSIWBFormat3(m_radius));
    return writer.Ok() ? 1 : 0;
}

// The box of the bare outline, in the order left, top, right, bottom: centre (10, 20) with radius
// 5 gives {5, 15, 15, 25}. Neither the stroke width nor the rotation is added.
YOSIWBRect YOSSVGCircle::GetBounds()
{
    return {m_x - m_radius, m_y - m_radius, m_x + m_radius, m_y + m_radius};
}

// The node is tested first, so a node that is not an element is refused before any attribute is
// set.
YOSBOOL YOSSVGCircle::Serialize(YOSXMLNode* node)
{
    if (YOSIWBAsElement(node) == nullptr)
        return 0;
    return WritePosition(node) && WriteStroke(node) && WriteFill(node, false) && WriteRotation(node) ? 1 : 0;
}

// ---- YOSSVGEllipse

YOSSVGEllipse::YOSSVGEllipse(YOSIWBCounters& counters, float cx, float cy, float rx, float ry)
    : YOSSVGShape(counters, cx, cy, 0.0f, 0.0f), m_rx(rx), m_ry(ry)
{
    m_id = MediaCountedId(L"ellipse", counters, YOSIWBCounter::Ellipse);
}

YOSBOOL YOSSVGEllipse::QueryInterface(const YOSIID& id, void** out)
{
    return QueryElement(id, out, IID_YOSSVGEllipse, static_cast<YOSSVGEllipse*>(this));
}

YOSBOOL YOSSVGEllipse::WritePosition(YOSXMLNode* node)
{
    YOSIWBAttributeWriter writer(node);
    MediaWriteId(writer, m_id);
    writer.Set(L"cx", YOSIWBFormat3(m_x));
    writer.Set(L"cy", YOSIWBFormat3(m_y));
    writer.Set(L"rx", YOSIWBFormat3(m_rx));
    writer.Set(L"ry", YOSIWBFormat3(m_ry));
    return writer.Ok() ? 1 : 0;
}

// Each radius is half the box's extent on its own axis: centre (10, 20) with radii 4 and 2 gives
// {6, 18, 14, 22}.
YOSIWBRect YOSSVGEllipse::GetBounds()
{
    return {m_x - m_rx, m_y - m_ry, m_x + m_rx, m_y + m_ry};
}

YOSBOOL YOSSVGEllipse::Serialize(YOSXMLNode* node)
{
    if (YOSIWBAsElement(node) == nullptr)
        return 0;
    return WritePosition(node) && WriteStroke(node) && WriteFill(node, false) && WriteRotation(node) ? 1 : 0;
}

// ---- YOSSVGLine

YOSSVGLine::YOSSVGLine(YOSIWBCounters& counters, float x1, float y1, float x2, float y2)
    : YOSSVGShape(counters), m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2)
{
    m_id = MediaCountedId(L"line", counters, YOSIWBCounter::Line);
}

YOSBOOL YOSSVGLine::QueryInterface(const YOSIID& id, void** out)
{
    return QueryElement(id, out, IID_YOSSVGLine, static_cast<YOSSVGLine*>(this));
}

// The ends may come in any order, so each side is picked by comparison: (30, 5) to (10, 25) gives
// {10, 5, 30, 25}. A horizontal or vertical line gives a box with no height or no width.
YOSIWBRect YOSSVGLine::GetBounds()
{
    return {std::min(m_x1, m_x2), std::min(m_y1, m_y2), std::max(m_x1, m_x2), std::max(m_y1, m_y2)};
}

// Sets the end points itself instead of calling WritePosition, since the coordinates live in this
// class and not in the element's x and y.
YOSBOOL YOSSVGLine::Serialize(YOSXMLNode* node)
{
    YOSIWBAttributeWriter writer(node);
    MediaWriteId(writer, m_id);
    writer.Set(L"x1", YOSIWBFormat3(m_x1));
    writer.Set(L"y1", YOSIWBFormat3(m_y1));
    writer.Set(L"x2", YOSIWBFormat3(m_x2));
    writer.Set(L"y2", YOSIWBFormat3(m_y2));
    return writer.Ok() && WriteStroke(node) && WriteRotation(node) ? 1 : 0;
}

// ---- YOSSVGMedia

YOSSVGMedia::YOSSVGMedia(YOSIWBCounters& counters, int32_t kind, const wchar_t* path)
    : YOSSVGElement(counters), m_requiredExtensions((std::wstring(kYOSIWBNamespace) + L"/").c_str()), m_kind(kind)
{
    if (path != nullptr)
        m_path = YDKString(path);
    // Must follow the path assignment: with no path given, AssignNames fills m_path. This
    // constructor takes no id, so one is generated for a known kind.
    AssignNames(counters, false, path != nullptr);
}

// A null id is passed to the base as empty text and then replaced by AssignNames. What counts is
// the pointer, not the text: an empty but non-null id or path is taken as given and is not
// replaced.
YOSSVGMedia::YOSSVGMedia(YOSIWBCounters& counters, float x, float y, float width, float height, int32_t kind,
                         const wchar_t* id, const wchar_t* path, bool writeRequiredExtensions)
    : YOSSVGElement(counters, id != nullptr ? id : L"", x, y, width, height),
      m_requiredExtensions((std::wstring(kYOSIWBNamespace) + L"/").c_str()), m_writeRequired(writeRequiredExtensions),
      m_kind(kind)
{
    // The system's path separator is "/" already.
    if (path != nullptr)
        m_path = YDKString(path);
    AssignNames(counters, id != nullptr, path != nullptr);
}

YOSBOOL YOSSVGMedia::QueryInterface(const YOSIID& id, void** out)
{
    return QueryElement(id, out, IID_YOSSVGMedia, static_cast<YOSSVGMedia*>(this));
}

// Reads m_kind, so the kind must be set before the call. A generated path carries no number yet;
// the caller adds one with AppendEntryNumber, and it need not be the number in the id.
void YOSSVGMedia::AssignNames(YOSIWBCounters& counters, bool idGiven, bool pathGiven)
{
    // Indexed directly by the kind, so the rows must stay in the order kImage, kAudio, kVideo,
    // kFlash. A new kind needs a row here and a new upper limit in the test below.
    static const struct
    {
        const wchar_t* id;
        const wchar_t* path;
        YOSIWBCounter counter;
    } kNames[] = {
        {L"image", L"images/image", YOSIWBCounter::Image},
        {L"audio", L"audio/audio", YOSIWBCounter::Audio},
        {L"video", kVideoEntry, YOSIWBCounter::Video},
        {L"flash", L"flash/flash", YOSIWBCounter::Flash},
    };
    // Leaves before a number is drawn, so an unknown kind moves no counter and keeps id and path
    // as they were.
    if (m_kind < 0 || m_kind > kFlash)
        return;
    const auto& names = kNames[m_kind];
    // Drawn before the tests below, so an element that brings its own id uses up a number as well.
    const int32_t number = counters.Next(names.counter);
    if (!idGiven)
        m_id = YDKString((names.id + std::to_wstring(number)).c_str());
    if (!pathGiven)
        m_path = YDKString(names.path);
}

// Call this before SetFileExtension, as both add to the end of the path: "images/image" with 7
// becomes "images/image7", while the reverse order would give "images/image.png7".
void YOSSVGMedia::AppendEntryNumber(int32_t number)
{
    m_path = YDKString((MediaWide(m_path) + std::to_wstring(number)).c_str());
}

// Takes the extension without its dot. It appends and does not replace, so it is meant for one
// call per element: a second call with "png" would turn "images/image7.png" into
// "images/image7.png.png" and lengthen the required-extensions text too. Null counts as empty and
// adds just the dot to the path.
void YOSSVGMedia::SetFileExtension(const wchar_t* extension)
{
    const std::wstring ext = extension != nullptr ? extension : L"";
    std::wstring path = MediaWide(m_path);
    // A video entry holding Flash moves to the Flash folder; one named
    // otherwise keeps its name (and its number).
    const size_t length = std::wcslen(kVideoEntry);
    // "videos/video3" with "swf" becomes "flash/flash3.swf". The extension is compared with case,
    // and a path shorter than the prefix simply does not match. Only the path moves; m_kind keeps
    // its value.
    if (ext == L"swf" && path.compare(0, length, kVideoEntry) == 0)
        path = L"flash/flash" + path.substr(length);
    m_path = YDKString((path + L"." + ext).c_str());
    // The constructors leave this text ending in "/", so the extension completes it as its last
    // segment.
    m_requiredExtensions = YDKString((MediaWide(m_requiredExtensions) + ext).c_str());
}

// The last step of Serialize for both plain media and images. The path goes out as it stands at
// that moment.
YOSBOOL YOSSVGMedia::WriteReferences(YOSXMLNode* node)
{
    YOSIWBAttributeWriter writer(node);
    writer.Set(L"xlink:href", MediaWide(m_path));
    if (m_writeRequired)
        writer.Set(L"requiredExtensions", MediaWide(m_requiredExtensions));
    return writer.Ok() ? 1 : 0;
}

YOSBOOL YOSSVGMedia::Serialize(YOSXMLNode* node)
{
    if (YOSIWBAsElement(node) == nullptr)
        return 0;
    return WritePosition(node) && WriteSize(node) && WriteRotation(node) && WriteReferences(node) ? 1 : 0;
}

// ---- YOSSVGImage

YOSSVGImage::YOSSVGImage(YOSIWBCounters& counters, float x, float y, float width, float height, const wchar_t* id,
                         const wchar_t* path, bool writeRequiredExtensions)
    : YOSSVGMedia(counters, x, y, width, height, kImage, id, path, writeRequiredExtensions)
{
    // The alpha of the fill serves as the picture's opacity. At 255 Serialize writes no
    // "fill-opacity".
    m_fill.SetARGB(0xFFFFFFFFu);
}

YOSBOOL YOSSVGImage::QueryInterface(const YOSIID& id, void** out)
{
    return QueryElement(id, out, IID_YOSSVGImage, static_cast<YOSSVGImage*>(this));
}

// Differs from the base version by the WriteFill step, whose true flag is how the opacity gets
// written for a picture.
YOSBOOL YOSSVGImage::Serialize(YOSXMLNode* node)
{
    if (YOSIWBAsElement(node) == nullptr)
        return 0;
    return WritePosition(node) && WriteSize(node) && WriteFill(node, true) && WriteRotation(node) &&
                   WriteReferences(node)
               ? 1
               : 0;
}

int32_t YOSSVGImage::GetBackgroundPosture() const
{
    return m_extension.IsNull() ? 4 : m_extension->backgroundPosture;
}

// Null and empty text both restore the constructor's white, so an opacity set earlier does not
// linger.
void YOSSVGImage::SetOpacity(const wchar_t* opacity)
{
    if (opacity == nullptr || opacity[0] == 0)
        m_fill.SetARGB(0xFFFFFFFFu);
    else
        m_fill.Parse(L"", opacity);
}
