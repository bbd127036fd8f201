/*
 * Turns the drawing elements read from an interchange page into native lesson objects. MakeObject
 * picks the maker by the element's class id; the maker gets a position on the page, calls the
 * object factory and ends in Made, which sets the marks and hands over the reference. Pictures,
 * videos and sounds come out of the package through the shared functions, which record in the load
 * context what could not be used. MakeGroups later collects objects waiting in the context under
 * their ids into native groups. Caches, counters and group tables all live in that context, so one
 * load must use one context throughout.
 */
#include "YOSBECTAYorelConversionFactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YOMIWBPackage.h"
#include "YOSIWBTables.h"
#include "YOSSVGPage.h"
#include "yom/YOMFacets.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;
// A box side closer to the other than this has no extent.
constexpr float kNoExtent = 0.0001f;
// Two angles closer than this are the same turn.
constexpr double kSameAngle = 0.01;
// The bitmap a text without height is measured on.
constexpr uint32_t kMeasureSide = 1000;
// Highlighter strokes are drawn at this transparency.
constexpr uint32_t kHighlightStrokeAlpha = 127;
// The revealer's shade and the codes of its two click effects.
constexpr uint32_t kRevealerFill = 0xFF808080u;
constexpr uint32_t kRevealerStroke = 0xFF000000u;
constexpr uint32_t kRevealerEffects[] = {YOM_ANIMATION_ON_CLICK, YOM_ANIMATION_ON_CLICK_2};
// The box left where a picture or video was not loaded: the grey of a
// picture the model does not have.
constexpr uint32_t kPlaceholderFill = 0xFFC8C8C8u;
constexpr uint32_t kPlaceholderLine = 0xFF808080u;

std::wstring NativeWide(const YDKString& text)
{
    // A std::wstring must not be built from a null pointer, so a text without a buffer becomes an
    // empty string. Passing the length keeps characters that follow an embedded zero.
    return text.GetBuffer() != nullptr ? std::wstring(text.GetBuffer(), text.GetLength()) : std::wstring();
}

YDKPtr<YOSString> NewString(const wchar_t* text)
{
    YDKPtr<YOSString> string;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateString(text, &string);
    return string;
}

// The element's transform list as one matrix; a rotation made in the model
// (no list read) turns about the box's centre, as it is written.
YOSMATRIX MatrixOf(const YOSSVGElement& element, const YOSIWBRect& box)
{
    YOSMATRIX m{1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
    YOSSVGTransform* transform = nullptr;
    if (!element.GetTransform(&transform) || transform == nullptr)
        return m;
    // A matrix from the file is used as it stands, offsets included. The box given by the caller
    // matters only below, for a transform that carries just an angle.
    if (transform->HasMatrix())
        return transform->GetMatrix();
    const double radians = double(transform->GetAngle()) * kPi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    // The x row comes first, then the y row; the two offsets keep the centre fixed. For 90 degrees
    // about (10, 20) the x offset is 10 - 0 + 20 = 30, so the centre's x becomes 0 * 10 - 1 * 20 +
    // 30 = 10 again.
    m = {c, -s, cx - c * cx + s * cy, s, c, cy - s * cx - c * cy};
    return m;
}

double Normalized(double degrees)
{
    // fmod keeps the sign, so the remainder lies between -360 and 360 and one correction is enough
    // to reach the range above -180 up to and including 180. 200 becomes -160, and -180 becomes
    // 180, so a half turn has one form.
    double angle = std::fmod(degrees, 360.0);
    if (angle <= -180.0)
        angle += 360.0;
    else if (angle > 180.0)
        angle -= 360.0;
    return angle;
}

// The fill of the file as the model keeps it: a colour nobody sees is none.
uint32_t NativeFill(uint32_t argb)
{
    // Only the top byte decides: 0x00FF0000 becomes YOM_COLOR_NONE, while 0x01FF0000 is kept
    // unchanged although it is nearly invisible.
    return (argb >> 24) == 0 ? YOM_COLOR_NONE : argb;
}

void SetMarks(YOMObject* object, const YOSSVGElement& element)
{
    YDKPtr<YOSData> mark;
    // Only the exact value 1 sets a mark. The decoding runs inside the condition, so it is skipped
    // for unmarked elements, and a null result (no object factory) leaves the metadata out.
    if (element.IsLocked() == 1 && !(mark = YOSBECTAYorelConversionFactory::DecodeBase64(L"AQ==")).IsNull())
        object->SetMetadata(L"LOCKED", mark, 0);
    if (element.IsReplicated() == 1 && !(mark = YOSBECTAYorelConversionFactory::DecodeBase64(L"AQ==")).IsNull())
    {
        object->SetMetadata(L"CLONE", mark, 0);
        object->SetMetadata(L"ONDRAG", NewString(L"CLONE"), 0);
    }
}

bool Made(YOMObject** out, YDKPtr<YOMObject>& object, const YOSSVGElement& element, YOM_BECTA_LOAD_CONTEXT& context)
{
    // The common end of the makers: a null object means the factory made nothing, which is counted
    // here once. *out is then left untouched, so callers may read it only after true.
    if (object.IsNull())
    {
        ++context.skipped.unmade;
        return false;
    }
    // The marks go on before Detach, because afterwards the smart pointer is empty and the
    // reference belongs to the caller.
    SetMarks(object, element);
    *out = object.Detach();
    return true;
}

// The points of a polygon or polyline in the native frame: about the box's
// placed centre, scaled as the box, unturned (the object's angle turns them).
std::vector<YOSPOINT> PlacePoints(const YOSSVGElement& element, const YOSSVGMultipointElement& points,
                                  const YOMIWBPlacement& placed, YOM_BECTA_LOAD_CONTEXT&)
{
    const YOSIWBRect box = const_cast<YOSSVGElement&>(element).GetBounds();
    const YOSMATRIX m = MatrixOf(element, box);
    // The lengths of the matrix rows give the scale of each axis. A negative determinant means a
    // mirror, which is put on x alone, matching how YOMIWBPlace takes it; the turn left over is
    // then the angle the object gets.
    const double sx = std::hypot(m.M11, m.M12) * (m.M11 * m.M22 - m.M21 * m.M12 < 0 ? -1.0 : 1.0);
    const double sy = std::hypot(m.M21, m.M22);
    const double cx = (double(box.left) + box.right) / 2.0, cy = (double(box.top) + box.bottom) / 2.0;
    // The midpoint stays the same when Unmirrored swaps the corners, so the box may be put in
    // order first; the mirror reaches the points through the sign of sx.
    const double px = (double(placed.first.x) + placed.second.x) / 2.0;
    const double py = (double(placed.first.y) + placed.second.y) / 2.0;
    std::vector<YOSPOINT> placedPoints;
    placedPoints.reserve(points.GetPointCount());
    const YOSIWBPoint* given = points.GetPoints();
    // Each point keeps its scaled distance from the centre. With cx = 10, sx = 2 and px = 100, x =
    // 15 lands at 100 + 5 * 2 = 110, and at 90 if sx is -2. A null point array gives an empty
    // result.
    for (uint32_t i = 0; given != nullptr && i < points.GetPointCount(); ++i)
        placedPoints.push_back(
            YOSPOINT{float(px + (given[i].x - cx) * sx), float(py + (given[i].y - cy) * sy)});
    return placedPoints;
}

// The box of a shape without a mirror: only pictures show one.
YOMIWBPlacement Unmirrored(YOMIWBPlacement placed)
{
    // Puts the corners in ascending order, leaving the centre and angle alone. YOMIWBPlace marks a
    // mirror by a first x greater than the second, so this drops exactly that sign; a box given
    // upside down is put right as well.
    if (placed.first.x > placed.second.x)
        std::swap(placed.first.x, placed.second.x);
    if (placed.first.y > placed.second.y)
        std::swap(placed.first.y, placed.second.y);
    return placed;
}

// The MIME type of a picture from its first bytes, for names without a known
// extension.
const wchar_t* SniffImageType(const std::string& bytes)
{
    // compare cuts its range to the bytes present, so a file shorter than the signature, even an
    // empty one, simply does not match.
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0)
        return L"image/png";
    if (bytes.compare(0, 3, "\xFF\xD8\xFF") == 0)
        return L"image/jpeg";
    if (bytes.compare(0, 4, "GIF8") == 0)
        return L"image/gif";
    if (bytes.compare(0, 2, "BM") == 0)
        return L"image/bmp";
    return nullptr;
}

} // namespace

YDKPtr<YGSImage> YOMIWBLoadImage(const std::wstring& reference, YOM_BECTA_LOAD_CONTEXT& context)
{
    const auto cached = context.images.find(reference);
    if (cached != context.images.end())
    {
        // A null entry is the memory of an earlier failure. Each further use counts one more
        // refused image, but neither reads the package again nor adds to the list of parts left
        // out.
        if (cached->second.IsNull())
            ++context.skipped.refusedImages;
        return cached->second;
    }
    // Indexing creates the null entry before anything is tried, so every early return below leaves
    // the failure cached without a further step. Success fills the same entry through this
    // reference.
    YDKPtr<YGSImage>& image = context.images[reference];
    std::wstring entry;
    std::string bytes;
    if (context.package == nullptr || !context.package->FindEntry(reference, &entry))
    {
        ++context.skipped.missingMedia;
        context.leftOut.Add(YOM_LEFT_OUT_MISSING, reference);
        return image;
    }
    switch (context.package->Read(entry, YOMIWBPackage::kMaxImage, &bytes))
    {
    case YOMIWBPackage::Entry::Ok:
        break;
    case YOMIWBPackage::Entry::TooLarge:
        ++context.skipped.tooLarge;
        context.leftOut.Add(YOM_LEFT_OUT_TOO_LARGE, entry);
        return image;
    default:
        ++context.skipped.refusedImages;
        context.leftOut.Add(YOM_LEFT_OUT_DAMAGED, entry);
        return image;
    }
    // The extension gives a first guess, and a recognised signature overrides it: a PNG file named
    // photo.jpg is loaded as image/png. If neither yields a type, the picture ends up among the
    // damaged ones.
    YDKString type = YDKGetImageMimeType(GetFileExtension(YDKString(entry.c_str())).GetBuffer());
    const wchar_t* sniffed = SniffImageType(bytes);
    if (sniffed != nullptr)
        type = YDKString(sniffed);
    YDKPtr<YOSIO> stream;
    YDKPtr<YGSBitmapImage> bitmap;
    uint32_t written = 0;
    // The steps depend on each other from left to right, and the first failure skips the rest. The
    // stream has to go back to position 0 after the write, or the loader would start reading
    // behind the data.
    if (!type.IsEmpty() && !g_oGraphicsFactory.IsNull() && !g_oIOFactory.IsNull() &&
        g_oIOFactory->CreateMemoryIO(&stream) && !stream.IsNull() &&
        stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) &&
        stream->Write(bytes.data(), 1, uint32_t(bytes.size()), &written) && stream->SetPosition(0) &&
        g_oGraphicsFactory->LoadImage(stream, type.GetBuffer(), &bitmap) && !bitmap.IsNull())
        image.Assign(bitmap.Get());
    else
    {
        ++context.skipped.refusedImages;
        context.leftOut.Add(YOM_LEFT_OUT_DAMAGED, entry);
    }
    return image;
}

// ---- placement

YOSPOINT YOMIWBMapPoint(const YOSSVGElement& element, float x, float y, const YOM_BECTA_LOAD_CONTEXT& context)
{
    // GetBounds is not a const method, hence the cast. The box serves only as the centre of a turn
    // for elements without a matrix.
    const YOSIWBRect box = const_cast<YOSSVGElement&>(element).GetBounds();
    const YOSMATRIX m = MatrixOf(element, box);
    return YOSPOINT{float(m.M11 * x + m.M21 * y + m.DX + context.originX),
                    float(m.M12 * x + m.M22 * y + m.DY + context.originY)};
}

YOMIWBPlacement YOMIWBPlace(const YOSSVGElement& element, const YOSIWBRect& box, const YOM_BECTA_LOAD_CONTEXT& context)
{
    const YOSMATRIX m = MatrixOf(element, box);
    const double cx = (double(box.left) + box.right) / 2.0, cy = (double(box.top) + box.bottom) / 2.0;
    // Only the centre goes through the full matrix. The origin is added after it, so the view
    // box's shift is neither scaled nor turned.
    const double px = m.M11 * cx + m.M21 * cy + m.DX + context.originX;
    const double py = m.M12 * cx + m.M22 * cy + m.DY + context.originY;
    const bool mirrored = m.M11 * m.M22 - m.M21 * m.M12 < 0;
    // Row lengths ignore the turn: a box 10 wide under a scale of 2 and any rotation is 20 wide.
    // The box stays unturned and the rotation travels separately in the angle.
    double width = (double(box.right) - box.left) * std::hypot(m.M11, m.M12);
    const double height = (double(box.bottom) - box.top) * std::hypot(m.M21, m.M22);
    // A mirror is taken as one of the x axis: the turn is that of the rest.
    double angle = mirrored ? std::atan2(-m.M12, -m.M11) : std::atan2(m.M12, m.M11);
    angle = angle * 180.0 / kPi;
    if (mirrored)
        width = -width;
    // The turn as the file writes it (200 stays 200, not -160).
    YOSSVGTransform* transform = nullptr;
    // atan2 cannot return more than 180 degrees, so a written 200 comes back as -160. Both sides
    // are normalized before comparing, and on a match the written value replaces the computed one.
    // Otherwise tiny rounding residues, and a negative zero, become plain 0.
    if (element.GetTransform(&transform) && transform != nullptr && transform->GetKind() == 1 &&
        std::fabs(Normalized(transform->GetAngle()) - Normalized(angle)) < kSameAngle)
        angle = transform->GetAngle();
    else if (std::fabs(angle) < 1e-9)
        angle = 0.0;
    YOMIWBPlacement placed;
    placed.first = YOSPOINT{float(px - width / 2.0), float(py - height / 2.0)};
    placed.second = YOSPOINT{float(px + width / 2.0), float(py + height / 2.0)};
    placed.angle = float(angle);
    return placed;
}

// ---- the factory

YOSBECTAYorelConversionFactory::YOSBECTAYorelConversionFactory(YOMObjectFactory* objects) : m_objects(objects) {}

YOSBOOL YOSBECTAYorelConversionFactory::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSBECTAYorelConversionFactory>(this, id, out);
}

bool YOSBECTAYorelConversionFactory::MakeRectangleObject(YOMObject** out, YOSSVGRectangle* element, float pageWidth,
                                                         float pageHeight, YOM_BECTA_LOAD_CONTEXT& context)
{
    // A revealer ignores the element's box, colours and transform: the shade covers the page from
    // (0, 0) to the page size.
    if (element->IsRevealer() == 1)
    {
        YDKPtr<YOMObject> object;
        m_objects->CreateRectangle(nullptr, 0, 0, pageWidth, pageHeight, 0.0f, 0.0f, kRevealerStroke, 0,
                                   kRevealerFill, 255, &object);
        if (object.IsNull())
            return Made(out, object, *element, context);
        // A shade always stays where it is.
        YDKPtr<YOSData> mark = DecodeBase64(L"AQ==");
        object->SetMetadata(L"LOCKED", mark, 0);
        // Made fills *out, so the animation can only be added after it; the local pointer has
        // given its reference away by then.
        const bool made = Made(out, object, *element, context);
        AddRevealerAnimation(*out);
        return made;
    }
    return _MakeBoxShape(out, element, &YOMObjectFactory::CreateRectangle, context);
}

bool YOSBECTAYorelConversionFactory::MakeCircleObject(YOMObject** out, YOSSVGCircle* element,
                                                      YOM_BECTA_LOAD_CONTEXT& context)
{
    return _MakeBoxShape(out, element, &YOMObjectFactory::CreateEllipse, context);
}

bool YOSBECTAYorelConversionFactory::MakeEllipseObject(YOMObject** out, YOSSVGEllipse* element,
                                                       YOM_BECTA_LOAD_CONTEXT& context)
{
    return _MakeBoxShape(out, element, &YOMObjectFactory::CreateEllipse, context);
}

// Rectangles and ellipses share this path because their factory methods have the same signature;
// the caller passes the method as a member pointer. A mirror can be dropped, since both shapes
// look the same mirrored once the angle is applied.
bool YOSBECTAYorelConversionFactory::_MakeBoxShape(YOMObject** out, YOSSVGShape* element, BoxCreator create,
                                                   YOM_BECTA_LOAD_CONTEXT& context)
{
    const YOMIWBPlacement placed = Unmirrored(YOMIWBPlace(*element, element->GetBounds(), context));
    YDKPtr<YOMObject> object;
    (m_objects.Get()->*create)(nullptr, placed.first.x, placed.first.y, placed.second.x, placed.second.y,
                               placed.angle, element->GetStrokeWidth(), element->GetStrokeColor(5),
                               uint32_t(element->GetLineStyle()), NativeFill(element->GetFillColor()), 255, &object);
    return Made(out, object, *element, context);
}

bool YOSBECTAYorelConversionFactory::MakeLineObject(YOMObject** out, YOSSVGLine* element,
                                                    YOM_BECTA_LOAD_CONTEXT& context)
{
    const YOSIWBPoint start = element->GetStart(), end = element->GetEnd();
    // A line has no angle of its own, so its ends go through the full transform one by one.
    // Rotation, scale and mirror are already contained in the two points.
    const YOSPOINT a = YOMIWBMapPoint(*element, start.x, start.y, context);
    const YOSPOINT b = YOMIWBMapPoint(*element, end.x, end.y, context);
    const int32_t shapes = element->GetLineShapes();
    // The two low bits are independent: 1 gives the start end, 2 the other end, 3 both and 0 none.
    // Higher bits are ignored.
    uint32_t ends = 0;
    if ((shapes & 1) != 0)
        ends |= YOM_LINE_END_START;
    if ((shapes & 2) != 0)
        ends |= YOM_LINE_END_END;
    YDKPtr<YOMObject> object;
    m_objects->CreateLine(nullptr, a.x, a.y, b.x, b.y, element->GetStrokeWidth(), element->GetStrokeColor(5),
                          uint32_t(element->GetLineStyle()), ends, element->GetStrokeAlpha(), &object);
    return Made(out, object, *element, context);
}

bool YOSBECTAYorelConversionFactory::MakePolylineObject(YOMObject** out, YOSSVGPolyline* element,
                                                        YOM_BECTA_LOAD_CONTEXT& context)
{
    // Without points there is no shape to place, so the element is counted as unmade before the
    // factory is called. MakePolygonObject does the same.
    if (element->GetPointCount() == 0)
    {
        ++context.skipped.unmade;
        return false;
    }
    const YOMIWBPlacement placed = Unmirrored(YOMIWBPlace(*element, element->GetBounds(), context));
    const std::vector<YOSPOINT> points = PlacePoints(*element, *element, placed, context);
    // A highlighted stroke gets the fixed value in place of its own stroke alpha; the two are not
    // combined.
    const uint32_t alpha = element->IsHighlighted() == 1 ? kHighlightStrokeAlpha : element->GetStrokeAlpha();
    YDKPtr<YOMObject> object;
    m_objects->CreatePolyline(nullptr, placed.first.x, placed.first.y, placed.second.x, placed.second.y,
                              placed.angle, points.data(), uint32_t(points.size()), element->GetStrokeWidth(),
                              element->GetStrokeColor(5), alpha, 0, 0, &object);
    return Made(out, object, *element, context);
}

bool YOSBECTAYorelConversionFactory::MakePolygonObject(YOMObject** out, YOSSVGPolygon* element,
                                                       YOM_BECTA_LOAD_CONTEXT& context)
{
    if (element->GetPointCount() == 0)
    {
        ++context.skipped.unmade;
        return false;
    }
    const YOMIWBPlacement placed = Unmirrored(YOMIWBPlace(*element, element->GetBounds(), context));
    const std::vector<YOSPOINT> points = PlacePoints(*element, *element, placed, context);
    YDKPtr<YOMObject> object;
    m_objects->CreatePolygon(nullptr, placed.first.x, placed.first.y, placed.second.x, placed.second.y, placed.angle,
                             points.data(), uint32_t(points.size()), element->GetStrokeWidth(),
                             element->GetStrokeColor(5), uint32_t(element->GetLineStyle()),
                             NativeFill(element->GetFillColor()), 255, &object);
    return Made(out, object, *element, context);
}

bool YOSBECTAYorelConversionFactory::MakeTextObject(YOMObject** out, YOSSVGText* element, float pageWidth, float,
                                                    YOM_BECTA_LOAD_CONTEXT& context)
{
    const YDKString rtf = element->GetRTF();
    YOSIWBRect box = element->GetRect();
    // The page width is taken as the right coordinate, not added to the left one: a box starting
    // at 50 on a page 800 wide becomes 750 wide. This must come before the height, because the
    // text is measured against the width.
    if (std::fabs(box.right - box.left) < kNoExtent)
        box.right = pageWidth;
    if (std::fabs(box.bottom - box.top) < kNoExtent && !g_oGraphicsFactory.IsNull())
    {
        YDKPtr<YGSGraphics> graphics;
        if (g_oGraphicsFactory->CreateBitmapImage(kMeasureSide, kMeasureSide, &graphics) && !graphics.IsNull())
            box.bottom = box.top + graphics->GetRichTextHeight(rtf.GetBuffer(), box.right - box.left);
    }
    // The completed box is written back into the element, because the placement below reads it
    // from there. The element stays changed afterwards, so its rectangle then has the measured
    // size.
    element->SetRect(box.left, box.top, box.right, box.bottom);
    uint32_t background = YOM_COLOR_NONE;
    YDKPtr<YOSSVGColor> fill;
    if (element->GetBackgroundFill(&fill) && !fill.IsNull())
        background = NativeFill(fill->GetARGB());
    const YOMIWBPlacement placed = Unmirrored(YOMIWBPlace(*element, element->GetRect(), context));
    // No outline: a text box of the file has none.
    YDKPtr<YOMObject> object;
    m_objects->CreateText(nullptr, placed.first.x, placed.first.y, placed.second.x, placed.second.y, placed.angle,
                          0.0f, 0, 0, background, 255, rtf.GetBuffer(), &object);
    return Made(out, object, *element, context);
}

bool YOSBECTAYorelConversionFactory::MakeImageObject(YOMObject** out, YOSSVGImage* element,
                                                     YOM_BECTA_LOAD_CONTEXT& context)
{
    YDKPtr<YGSImage> image = YOMIWBLoadImage(NativeWide(element->GetPath()), context);
    // The loader has already recorded why the picture is absent, so the placeholder adds no second
    // reason. The return value is then that of the grey box: true if it could be made.
    if (image.IsNull())
        return _MakePlaceholder(out, element, element->GetRect(), context);
    // A mirrored box shows the picture mirrored.
    const YOMIWBPlacement placed = YOMIWBPlace(*element, element->GetRect(), context);
    YDKPtr<YOMObject> object;
    m_objects->CreateImage(nullptr, placed.first.x, placed.first.y, placed.second.x, placed.second.y, placed.angle,
                           image, &object);
    if (!object.IsNull())
        object->SetTransparency(element->GetFillAlpha());
    return Made(out, object, *element, context);
}

bool YOSBECTAYorelConversionFactory::MakeVideoObject(YOMObject** out, YOSSVGMedia* element,
                                                     YOM_BECTA_LOAD_CONTEXT& context)
{
    std::wstring entry, path;
    // The unpacked copy needs a path on disk for the media object. When unpacking fails, the
    // reason is already counted and a placeholder takes over, as for pictures.
    if (!YOMIWBUnpackEntry(NativeWide(element->GetPath()), YOMIWBPackage::kMaxTotal, context, &entry, &path))
        return _MakePlaceholder(out, element, element->GetRect(), context);
    const YOMIWBPlacement placed = Unmirrored(YOMIWBPlace(*element, element->GetRect(), context));
    // The type comes from the name of the archive entry, not from the path of the copy.
    const YDKString type = GetFileExtension(YDKString(entry.c_str()));
    YDKPtr<YOMObject> object;
    m_objects->CreateMediaObject(placed.first.x, placed.first.y, placed.second.x, placed.second.y, placed.angle,
                                 path.c_str(), type.GetBuffer(), nullptr, 255, &object);
    return Made(out, object, *element, context);
}

// Takes the element's transform like any other box, so the grey rectangle is turned and scaled as
// the missing content would have been. It also carries the element's marks, since it ends in Made.
bool YOSBECTAYorelConversionFactory::_MakePlaceholder(YOMObject** out, YOSSVGElement* element, const YOSIWBRect& box,
                                                      YOM_BECTA_LOAD_CONTEXT& context)
{
    const YOMIWBPlacement placed = Unmirrored(YOMIWBPlace(*element, box, context));
    YDKPtr<YOMObject> object;
    m_objects->CreateRectangle(nullptr, placed.first.x, placed.first.y, placed.second.x, placed.second.y, placed.angle,
                               1.0f, kPlaceholderLine, 0, kPlaceholderFill, 255, &object);
    return Made(out, object, *element, context);
}

bool YOSBECTAYorelConversionFactory::MakeObject(YOMObject** out, YOSIWBObject* element,
                                                YOM_BECTA_LOAD_CONTEXT& context)
{
    // The casts below rely on this id: each static_cast is reached only when the id equals that of
    // the target class. A null element, a null id or an unknown class returns false without
    // touching the counters.
    const YOSIID* type = element != nullptr ? element->GetTypeId() : nullptr;
    if (type == nullptr)
        return false;
    const YOSIID& id = *type;
    if (YOSIsEqualId(id, IID_YOSSVGRectangle))
        return MakeRectangleObject(out, static_cast<YOSSVGRectangle*>(element), context.pageWidth, context.pageHeight,
                                   context);
    if (YOSIsEqualId(id, IID_YOSSVGImage))
        return MakeImageObject(out, static_cast<YOSSVGImage*>(element), context);
    if (YOSIsEqualId(id, IID_YOSSVGEllipse))
        return MakeEllipseObject(out, static_cast<YOSSVGEllipse*>(element), context);
    if (YOSIsEqualId(id, IID_YOSSVGCircle))
        return MakeCircleObject(out, static_cast<YOSSVGCircle*>(element), context);
    if (YOSIsEqualId(id, IID_YOSSVGLine))
        return MakeLineObject(out, static_cast<YOSSVGLine*>(element), context);
    if (YOSIsEqualId(id, IID_YOSSVGPolygon))
        return MakePolygonObject(out, static_cast<YOSSVGPolygon*>(element), context);
    if (YOSIsEqualId(id, IID_YOSSVGPolyline))
        return MakePolylineObject(out, static_cast<YOSSVGPolyline*>(element), context);
    if (YOSIsEqualId(id, IID_YOSSVGText))
        return MakeTextObject(out, static_cast<YOSSVGText*>(element), context.pageWidth, context.pageHeight,
                              context);
    if (YOSIsEqualId(id, IID_YOSSVGMedia))
        return MakeVideoObject(out, static_cast<YOSSVGMedia*>(element), context);
    return false;
}

// ---- groups

YDKPtr<YOSList> YOSBECTAYorelConversionFactory::MakeGroupMembers(YOM_BECTA_LOAD_CONTEXT& context,
                                                                 const YOSIWBGroup& group, YOSIWBRect* bounds)
{
    // Nothing is taken out of the context unless the list exists, so after a null result the
    // members are still waiting and *bounds is unwritten.
    YDKPtr<YOSList> members;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&members) || members.IsNull())
        return members;
    YOSIWBBounds joint;
    for (size_t i = 0; i < group.GetMemberCount(); ++i)
    {
        // Ids that are not waiting are skipped. An id listed twice is found only the first time,
        // because the entry is erased once it has been used.
        const auto found = context.waiting.find(NativeWide(group.GetMemberAt(i)));
        if (found == context.waiting.end())
            continue;
        YOSPOINT a{}, b{};
        float angle = 0.0f;
        // The corners are sorted, since a mirrored picture may have its first x on the right. A
        // member without geometry still joins the list but does not widen the joint box.
        if (found->second->GetGeometry(&a, &b, &angle))
            ExtendBounds(YOSIWBRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)},
                         &joint);
        // The list gets the object before the entry is erased, so the context still holds its
        // reference while the object is being added.
        members->AddTail(found->second.Get());
        context.waiting.erase(found);
    }
    *bounds = YOSIWBRect{joint.left, joint.top, joint.right, joint.bottom};
    return members;
}

bool YOSBECTAYorelConversionFactory::_MakeGroup(YOM_BECTA_LOAD_CONTEXT& context, YOMObject* container, size_t index)
{
    // The index must be valid for both the groups and groupsMade; MakeGroups resizes the flags and
    // checks the index before calling.
    const YOSIWBGroup& group = *context.document->GetGroups()[index];
    // The flag is set before the attempt, so a group that fails is not tried again in a later
    // step.
    context.groupsMade[index] = true;
    YOSIWBRect bounds{};
    YDKPtr<YOSList> members = MakeGroupMembers(context, group, &bounds);
    if (members.IsNull())
        return false;
    YDKPtr<YOMObject> native;
    if (m_objects->CreateGroup(nullptr, bounds.left, bounds.top, bounds.right, bounds.bottom, 0.0f, members,
                               &native) &&
        !native.IsNull() && container->AppendChild(native))
        return true;
    // The members stay on the page, ungrouped.
    YOSInterface* member = nullptr;
    // MakeGroupMembers has already removed these objects from the waiting table, so this list is
    // the only way left to get them onto the page. PopHead hands over a reference, which is
    // released once the query has taken its own.
    while (members->PopHead(&member))
    {
        YDKPtr<YOMObject> object;
        member->QueryInterface(IID_YOMObject, object.Receive());
        member->Release();
        if (!object.IsNull())
            container->AppendChild(object);
    }
    return false;
}

bool YOSBECTAYorelConversionFactory::MakeGroups(YOM_BECTA_LOAD_CONTEXT& context, YOMObject* container,
                                                bool requireAll)
{
    if (context.document.IsNull() || !context.document->HasGroups() || context.waiting.empty())
    {
        context.touched.clear();
        return true;
    }
    const auto& groups = context.document->GetGroups();
    // Resizing adds false flags for new places and keeps those already set, so repeated calls
    // during a load remember which groups are done.
    context.groupsMade.resize(groups.size(), false);
    // Only groups a member of which came since the last step can be whole
    // now; at the page's end every group with a member waiting is made.
    std::set<size_t> candidates;
    // The indexes are gathered first because making a group erases entries from the waiting table,
    // which must not happen while it is being walked. The set also removes duplicates and gives
    // ascending order, so groups are made in the order of the document.
    if (requireAll)
        candidates.insert(context.touched.begin(), context.touched.end());
    else
        for (const auto& waiting : context.waiting)
        {
            const auto owner = context.groupOf.find(waiting.first);
            if (owner != context.groupOf.end())
                candidates.insert(owner->second);
        }
    context.touched.clear();
    for (size_t index : candidates)
    {
        if (index >= groups.size() || context.groupsMade[index])
            continue;
        // Sets make a repeated id count once. An id that groupOf assigns to another group, or to
        // none, is not counted as a member: with a and b owned here and c owned elsewhere, a and b
        // waiting are enough for a complete group.
        std::set<std::wstring> members, found;
        for (size_t i = 0; i < groups[index]->GetMemberCount(); ++i)
        {
            const std::wstring id = NativeWide(groups[index]->GetMemberAt(i));
            const auto owner = context.groupOf.find(id);
            if (owner == context.groupOf.end() || owner->second != index)
                continue;
            members.insert(id);
            if (context.waiting.count(id) != 0)
                found.insert(id);
        }
        // The empty test is needed on its own: a group that owns none of its listed ids has 0
        // found of 0 members and would otherwise pass as complete. It also stops a group whose
        // members an earlier one in this loop has used up.
        if (found.empty() || (requireAll && found.size() != members.size()))
            continue;
        _MakeGroup(context, container, index);
    }
    return true;
}

// ---- marks

YDKPtr<YOSData> YOSBECTAYorelConversionFactory::DecodeBase64(const wchar_t* text)
{
    // Built once, on the first call. Values 0 to 63 are digits, 254 marks a character outside the
    // alphabet and 255 the padding sign, so one lookup tells all three apart.
    static const struct Table
    {
        uint8_t values[256];
        Table()
        {
            std::memset(values, 254, sizeof(values));
            const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            for (int i = 0; i < 64; ++i)
            {
                values[uint8_t(alphabet[i])] = uint8_t(i);
                // The same digit is stored again with the high bit set, so a character code such
                // as 0xC1 reads like 0x41, the letter A.
                values[uint8_t(alphabet[i]) | 0x80] = uint8_t(i);
            }
            values[uint8_t('=')] = 255;
            values[uint8_t('=') | 0x80] = 255;
        }
    } table;
    YDKPtr<YOSData> data;
    if (text == nullptr || g_oObjectFactory.IsNull())
        return data;
    std::string bytes;
    const size_t length = std::wcslen(text);
    for (size_t i = 0; i + 4 <= length; i += 4)
    {
        uint8_t v[4];
        bool valid = true;
        for (int k = 0; k < 4; ++k)
        {
            const wchar_t c = text[i + size_t(k)];
            // Codes of 256 and above would index past the table, so they are treated as invalid
            // straight away.
            v[k] = c < 256 ? table.values[c] : 254;
            valid = valid && v[k] != 254;
        }
        // An invalid character, or padding in the first two places, ends the decoding. The bytes
        // of the earlier groups are kept and still returned.
        if (!valid || v[0] == 255 || v[1] == 255)
            break;
        // Four digits of 6 bits make three bytes. TWFu has the values 19, 22, 5, 46: 19 * 4 + 1 =
        // 77, 6 * 16 + 1 = 97 and 1 * 64 + 46 = 110, which is "Man".
        bytes += char(v[0] << 2 | v[1] >> 4);
        // Padding in the third place leaves one byte for the group, in the fourth place two.
        // Either way the text ends here, and whatever follows is not read.
        if (v[2] == 255)
            break;
        bytes += char((v[1] & 0x0F) << 4 | v[2] >> 2);
        if (v[3] == 255)
            break;
        bytes += char((v[2] & 0x03) << 6 | v[3]);
    }
    g_oObjectFactory->CreateData(bytes.data(), uint32_t(bytes.size()), 0, &data);
    return data;
}

// ---- shared functions

YDKPtr<YMSMultimediaClip> FindOrLoadClip(const std::wstring& reference, YOM_BECTA_LOAD_CONTEXT& context)
{
    YDKPtr<YMSMultimediaClip> clip;
    // Returns before the cache is touched, so no null entry is stored for a reference that was
    // never tried.
    if (context.multimedia.IsNull())
        return clip;
    const auto cached = context.clips.find(reference);
    if (cached != context.clips.end())
        return cached->second;
    std::wstring entry, path;
    // The two failures are counted in different places: a failed unpacking inside
    // YOMIWBUnpackEntry, a clip that could not be made here as a silent sound. The condition is
    // true only for the second, so no failure is counted twice.
    if (YOMIWBUnpackEntry(reference, YOMIWBPackage::kMaxTotal, context, &entry, &path) &&
        (!context.multimedia->CreateClip(path.c_str(), nullptr, GetFileExtension(YDKString(entry.c_str())).GetBuffer(),
                                         YMS_CLIP_COPY, &clip) ||
         clip.IsNull()))
    {
        clip.Release();
        ++context.skipped.silentSounds;
    }
    // A null clip is stored too. Later calls with the same reference return it at once, without
    // another copy and, unlike with pictures, without counting again.
    context.clips[reference] = clip;
    return clip;
}

bool YOMIWBUnpackEntry(const std::wstring& reference, uint64_t limit, YOM_BECTA_LOAD_CONTEXT& context,
                       std::wstring* entry, std::wstring* path)
{
    // Starting from Missing lets an absent package, an unknown reference and a failed copy share
    // one branch below. Too large can only come from Unpack, so the entry name is known in that
    // case.
    YOMIWBPackage::Entry copied = YOMIWBPackage::Entry::Missing;
    const bool held = context.package != nullptr && context.package->FindEntry(reference, entry);
    if (held)
        copied = context.package->Unpack(*entry, limit, path);
    if (copied == YOMIWBPackage::Entry::TooLarge)
    {
        ++context.skipped.tooLarge;
        context.leftOut.Add(YOM_LEFT_OUT_TOO_LARGE, *entry);
    }
    else if (copied != YOMIWBPackage::Entry::Ok)
    {
        ++context.skipped.missingMedia;
        // An entry that was found but could not be copied is listed as damaged under its own name.
        // One that was not found has no name, so the reference from the file is listed.
        context.leftOut.Add(held ? YOM_LEFT_OUT_DAMAGED : YOM_LEFT_OUT_MISSING, held ? *entry : reference);
    }
    return copied == YOMIWBPackage::Entry::Ok;
}

void AddRevealerAnimation(YOMObject* object)
{
    if (object == nullptr || g_oObjectFactory.IsNull())
        return;
    YDKPtr<YOSArray> effects;
    if (!g_oObjectFactory->CreateArray(&effects) || effects.IsNull())
        return;
    YDKPtr<YOMAnimation> animation;
    if (object->QueryInterface(IID_YOMAnimation, animation.Receive()) && !animation.IsNull())
    {
        // The positions below use right and bottom as width and height, which fits the shade
        // because it starts at (0, 0). On a page of 800 by 600 they are (1190, 300) and (400,
        // 300); the second is the centre of the shade itself.
        float left = 0, top = 0, right = 0, bottom = 0;
        object->GetBounds(&left, &top, &right, &bottom, nullptr);
        // The shade slides out to the right, then the page shows through.
        const YOSPOINT points[] = {{left + 1.5f * right - 10.0f, top + 0.5f * bottom},
                                   {left + 0.5f * right, top + 0.5f * bottom}};
        for (size_t i = 0; i < 2; ++i)
        {
            animation->AddEffect(kRevealerEffects[i], 0.0f, 0.5f, points[i].x, points[i].y, 1);
            YDKPtr<YOSData> code;
            // Each code is stored as the four raw bytes of the integer, in the same order as the
            // effects were added, so the array and the animation agree.
            g_oObjectFactory->CreateData(&kRevealerEffects[i], sizeof(uint32_t), 0, &code);
            effects->Add(code);
        }
    }
    // Reached with an empty array when the object offers no animation. Only a null object, or an
    // array that could not be created, leaves the metadata unset.
    object->SetMetadata(L"ANIMATION", effects, 0);
    object->SetMetadata(L"ONCLICK", NewString(L"ANIMATION"), 0);
}
