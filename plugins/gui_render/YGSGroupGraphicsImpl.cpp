/*
 * Records drawing calls and plays them back later, in the same order, on whatever graphics is
 * given. A recorded call appends one YGSDrawRecord through _Add, with its numbers in the value
 * slots and clones of its shape or transform; YGSDrawRecord::Replay picks the call by kind and
 * reads the slots back. Both sides must agree on the slot order, so a change to one needs the same
 * change in the other. Recordings can be nested as images, and m_held tracks them so that cycles
 * are refused. Text is measured on a private one-pixel graphics.
 */
#include "YGSGroupGraphicsImpl.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "YGSBitmapImageImpl.h"
#include "YGSGraphicsImpl.h"

namespace YGSGroupGraphicsDetail
{
// Record kinds: the group in the high 16 bits.
enum : uint32_t
{
    kSetAntialias = 0x00000,
    kSetOpacity = 0x00001,
    kSetClip = 0x00002,
    kSetTransform = 0x00003,
    kSaveState = 0x00004,
    kRestoreState = 0x00005,
    kDrawLines = 0x10000,
    kDrawRectangle = 0x20000,
    kDrawEllipse = 0x20001,
    kDrawPolygon = 0x20002,
    kDrawShape = 0x20003,
    kFillRectangle = 0x30000,
    kFillEllipse = 0x30001,
    kFillPolygon = 0x30002,
    kFillShape = 0x30003,
    kDrawImage = 0x40000,
    kDrawText = 0x50000,
    kDrawRichText = 0x50001,
};

// Makes a private copy, so that later changes to the caller's object do not alter the recording.
// Null comes back for a null object, a failed Clone or a clone without the interface T, and the
// callers record that null as it is.
template <class T> YDKPtr<T> CloneOf(T* object)
{
    YDKPtr<T> copy;
    YDKPtr<YOSObject> clone;
    if (object != nullptr && object->Clone(&clone) && !clone.IsNull())
        clone.QueryInterface(copy);
    return copy;
}

// Writes the float side of consecutive slots; SetWords writes the integer side. Replay must read
// each slot by the side it was written with.
void SetValues(YGSDrawRecord& record, std::initializer_list<float> floats, size_t first = 0)
{
    size_t i = first;
    for (float value : floats)
        record.values[i++].f = value;
}

void SetWords(YGSDrawRecord& record, std::initializer_list<uint32_t> words, size_t first)
{
    size_t i = first;
    for (uint32_t value : words)
        record.values[i++].u = value;
}

// A stroke's colour, width and styles, in that order from the slot first.
void SetStroke(YGSDrawRecord& record, YGSCOLOR color, float width, std::initializer_list<uint32_t> styles,
               size_t first)
{
    // With first = 4, as for boxes, the colour goes to slot 4, the width to 5 and the line and
    // join styles to 6 and 7. With first = 0, as in DrawLines, the four styles fill 2 to 5.
    SetWords(record, {color}, first);
    SetValues(record, {width}, first + 1);
    SetWords(record, styles, first + 2);
}
} // namespace YGSGroupGraphicsDetail

void YGSDrawRecord::Replay(YGSGraphics* target, YOSTransform* base) const
{
    using namespace YGSGroupGraphicsDetail;
    const Value* v = values;
    // Without points the target gets null and a count of 0, whatever count came with a null array
    // at recording.
    const YOSPOINT* p = points.empty() ? nullptr : points.data();
    const uint32_t n = static_cast<uint32_t>(points.size());
    switch (kind)
    {
    case kSetAntialias:
        target->SetAntialias(v[0].u);
        break;
    case kSetOpacity:
        target->SetOpacity(static_cast<uint8_t>(v[0].u));
        break;
    case kSetClip:
        // One kind serves two calls: a width of zero replays as SetClipPath, other widths as
        // SetClip. The mode is in slot 1 for both.
        if (YGSIsZero(v[0].f))
            target->SetClipPath(shape, v[1].u);
        else
            target->SetClip(shape, v[0].f, v[1].u);
        break;
    case kSetTransform:
    {
        // The recording's space is the one the replay began in.
        YDKPtr<YOSTransform> placed;
        // With at most one of the two there is nothing to combine: a recorded null goes back to
        // base, and without a base the recorded transform is used alone. With both they are
        // composed; if that fails, the target keeps the transform it had.
        if (transform.IsNull() || base == nullptr)
            placed.Assign(transform.IsNull() ? base : transform.Get());
        else if (g_oGeometryFactory.IsNull() || !g_oGeometryFactory->CreateComposition(transform, base, &placed))
            break;
        target->SetTransform(placed);
        break;
    }
    case kSaveState:
        target->SaveState();
        break;
    case kRestoreState:
        target->RestoreState();
        break;
    case kDrawLines:
        target->DrawLines(p, n, v[0].u, v[1].f, v[2].u, v[3].u, v[4].u, v[5].u);
        break;
    case kDrawRectangle:
        target->DrawRectangle(v[0].f, v[1].f, v[2].f, v[3].f, v[4].u, v[5].f, v[6].u, v[7].u);
        break;
    case kDrawEllipse:
        target->DrawEllipse(v[0].f, v[1].f, v[2].f, v[3].f, v[4].u, v[5].f, v[6].u, v[7].u);
        break;
    case kDrawPolygon:
        target->DrawPolygon(shape, v[0].u, v[1].f, v[2].u, v[3].u);
        break;
    case kDrawShape:
        target->DrawShape(p, n, v[0].u, v[1].f, v[2].u, v[3].u);
        break;
    case kFillRectangle:
        target->FillRectangle(v[0].f, v[1].f, v[2].f, v[3].f, v[4].u);
        break;
    case kFillEllipse:
        target->FillEllipse(v[0].f, v[1].f, v[2].f, v[3].f, v[4].u);
        break;
    case kFillPolygon:
        target->FillPolygon(shape, v[0].u);
        break;
    case kFillShape:
        target->FillShape(p, n, v[0].u);
        break;
    case kDrawImage:
        target->DrawImageRect(image, v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f);
        break;
    // Slots 0 to 4 are floats, the box and the size; 5 to 8 are words, the style, flags, alignment
    // and colour.
    case kDrawText:
        // No face and an empty face both mean the default family.
        target->DrawText(text.c_str(), v[0].f, v[1].f, v[2].f, v[3].f, face.c_str(), v[4].f, v[5].u, v[6].u, v[7].u,
                         v[8].u);
        break;
    case kDrawRichText:
        target->DrawRichText(text.c_str(), v[0].f, v[1].f, v[2].f, v[3].f);
        break;
    default:
        break;
    }
}

YGSGroupGraphicsImpl::YGSGroupGraphicsImpl(uint32_t width, uint32_t height) : m_nWidth(width), m_nHeight(height)
{
}

YGSGroupGraphicsImpl::~YGSGroupGraphicsImpl() = default;

// The object has several bases, so the cast decides which base pointer goes out, and a caller
// given the wrong one would call the wrong methods. A match adds a reference that the caller must
// release; an unknown id leaves null in out and returns 0.
YOSBOOL YGSGroupGraphicsImpl::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (YOSIsEqualId(id, IID_YOSInterface) || YOSIsEqualId(id, IID_YGSGraphics))
        *out = static_cast<YGSGraphics*>(this);
    else if (YOSIsEqualId(id, IID_YOSObject) || YOSIsEqualId(id, IID_YGSImage) ||
             YOSIsEqualId(id, IID_YGSVectorImage))
        *out = static_cast<YGSVectorImage*>(this);
    else if (YOSIsEqualId(id, IID_YGSGroupGraphicsImpl))
        *out = this;
    if (*out == nullptr)
        return 0;
    Retain();
    return 1;
}

// Asks the image for IID_YGSGroupGraphicsImpl and gives the added reference straight back. The
// result is borrowed: it must not be released and is good only while the image is held. Null for a
// null image or one that does not answer to the id.
YGSGroupGraphicsImpl* YGSGroupGraphicsImpl::FromImage(YOSInterface* image)
{
    YGSGroupGraphicsImpl* group = nullptr;
    if (image == nullptr || !image->QueryInterface(IID_YGSGroupGraphicsImpl, reinterpret_cast<void**>(&group)) ||
        group == nullptr)
        return nullptr;
    // The caller still holds the image.
    group->Release();
    return group;
}

YGSDrawRecord& YGSGroupGraphicsImpl::_Add(uint32_t kind)
{
    m_records.emplace_back();
    m_records.back().kind = kind;
    return m_records.back();
}

// Searches nested recordings at any depth with its own stack: if A holds B and B holds C,
// A.Holds(C) is true. A recording does not count as holding itself, so DrawImageRect tests for
// that apart.
bool YGSGroupGraphicsImpl::Holds(const YGSGroupGraphicsImpl* other) const
{
    // Recordings never form a cycle, but may share members: each is walked once.
    std::unordered_set<const YGSGroupGraphicsImpl*> seen;
    std::vector<const YGSGroupGraphicsImpl*> pending{this};
    while (!pending.empty())
    {
        const YGSGroupGraphicsImpl* group = pending.back();
        pending.pop_back();
        for (const YGSGroupGraphicsImpl* held : group->m_held)
        {
            if (held == other)
                return true;
            if (seen.insert(held).second)
                pending.push_back(held);
        }
    }
    return false;
}

void YGSGroupGraphicsImpl::DrawImageRect(YGSImage* image, float sx0, float sy0, float sx1, float sy1, float dx0,
                                         float dy0, float dx1, float dy1)
{
    using namespace YGSGroupGraphicsDetail;
    if (image == nullptr)
    {
        YGSLogError("YGSGroupGraphicsImpl", "DrawImageRect", L"No image to record");
        return;
    }
    // A recording holding itself would never be freed and never end.
    YGSGroupGraphicsImpl* group = FromImage(image);
    // Checked before _Add, so a refused image leaves no record. If B was drawn into A, drawing A
    // into B is refused here, because A holds B.
    if (group != nullptr && (group == this || group->Holds(this)))
    {
        YGSLogError("YGSGroupGraphicsImpl", "DrawImageRect",
                    L"A vector image cannot be recorded into itself or into a recording it holds");
        return;
    }
    YGSDrawRecord& record = _Add(kDrawImage);
    // The image itself is kept, not a clone as with shapes; a nested recording could not be
    // cloned, as its Clone fails.
    record.image.Assign(image);
    SetValues(record, {sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1});
    // Listed once however often it is drawn; Holds walks this list.
    if (group != nullptr && std::find(m_held.begin(), m_held.end(), group) == m_held.end())
        m_held.push_back(group);
}

YOSBOOL YGSGroupGraphicsImpl::GetImage(YGSBitmapImage** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

void YGSGroupGraphicsImpl::DrawText(const wchar_t* text, float x0, float y0, float x1, float y1,
                                    const wchar_t* face, float size, uint32_t style, uint32_t flags,
                                    uint32_t alignment, YGSCOLOR color)
{
    using namespace YGSGroupGraphicsDetail;
    if (text == nullptr)
        return;
    // Empty text is recorded, null is not. The box and the size are not checked here but passed on
    // to the target at replay.
    YGSDrawRecord& record = _Add(kDrawText);
    record.text = text;
    if (face != nullptr)
        record.face = face;
    SetValues(record, {x0, y0, x1, y1, size});
    SetWords(record, {style, flags, alignment, color}, 5);
}

// Measuring needs a real drawing context, which a recording lacks. The graphics is made on first
// use and kept; the state recorded so far is not applied to it.
YGSGraphics* YGSGroupGraphicsImpl::_Measuring()
{
    if (m_measuring.IsNull())
    {
        YGSBitmapImageImpl* pixel = new YGSBitmapImageImpl(1, 1);
        // Attach takes over the reference made with the graphics. The pixel's first reference is
        // then given up, leaving the graphics to hold it.
        m_measuring.Attach((new YGSGraphicsImpl(pixel))->AsGraphics());
        pixel->Release();
    }
    return m_measuring.Get();
}

void YGSGroupGraphicsImpl::MeasureText(const wchar_t* text, const wchar_t* face, float size, uint32_t style,
                                       uint32_t flags, float* width, float* height)
{
    _Measuring()->MeasureText(text, face, size, style, flags, width, height);
}

void YGSGroupGraphicsImpl::DrawRichText(const wchar_t* rtf, float x0, float y0, float x1, float y1)
{
    using namespace YGSGroupGraphicsDetail;
    if (rtf == nullptr)
        return;
    YGSDrawRecord& record = _Add(kDrawRichText);
    record.text = rtf;
    SetValues(record, {x0, y0, x1, y1});
}

void YGSGroupGraphicsImpl::MeasureRichText(const wchar_t* rtf, float* width, float* height)
{
    _Measuring()->MeasureRichText(rtf, width, height);
}

float YGSGroupGraphicsImpl::GetRichTextHeight(const wchar_t* rtf, float width)
{
    return _Measuring()->GetRichTextHeight(rtf, width);
}

void YGSGroupGraphicsImpl::DrawLines(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width,
                                     uint32_t lineStyle, uint32_t capStyle, uint32_t endCapStyle, uint32_t joinStyle)
{
    using namespace YGSGroupGraphicsDetail;
    YGSDrawRecord& record = _Add(kDrawLines);
    if (points != nullptr)
        record.points.assign(points, points + count);
    SetStroke(record, color, width, {lineStyle, capStyle, endCapStyle, joinStyle}, 0);
}

void YGSGroupGraphicsImpl::DrawPolygon(YOSShape* shape, YGSCOLOR color, float width, uint32_t lineStyle,
                                       uint32_t joinStyle)
{
    using namespace YGSGroupGraphicsDetail;
    YGSDrawRecord& record = _Add(kDrawPolygon);
    record.shape = CloneOf(shape);
    SetStroke(record, color, width, {lineStyle, joinStyle}, 0);
}

void YGSGroupGraphicsImpl::DrawRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color, float width,
                                         uint32_t lineStyle, uint32_t joinStyle)
{
    _AddStrokedBox(YGSGroupGraphicsDetail::kDrawRectangle, x0, y0, x1, y1, color, width, lineStyle, joinStyle);
}

void YGSGroupGraphicsImpl::DrawEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color, float width,
                                       uint32_t lineStyle, uint32_t joinStyle)
{
    _AddStrokedBox(YGSGroupGraphicsDetail::kDrawEllipse, x0, y0, x1, y1, color, width, lineStyle, joinStyle);
}

// Rectangles and ellipses share one slot order, so only kind differs: the corners are in 0 to 3
// and the stroke starts at 4.
void YGSGroupGraphicsImpl::_AddStrokedBox(uint32_t kind, float x0, float y0, float x1, float y1, YGSCOLOR color,
                                          float width, uint32_t lineStyle, uint32_t joinStyle)
{
    using namespace YGSGroupGraphicsDetail;
    YGSDrawRecord& record = _Add(kind);
    SetValues(record, {x0, y0, x1, y1});
    SetStroke(record, color, width, {lineStyle, joinStyle}, 4);
}

void YGSGroupGraphicsImpl::DrawShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color, float width,
                                     uint32_t lineStyle, uint32_t joinStyle)
{
    using namespace YGSGroupGraphicsDetail;
    YGSDrawRecord& record = _Add(kDrawShape);
    if (points != nullptr)
        record.points.assign(points, points + count);
    SetStroke(record, color, width, {lineStyle, joinStyle}, 0);
}

void YGSGroupGraphicsImpl::FillPolygon(YOSShape* shape, YGSCOLOR color)
{
    using namespace YGSGroupGraphicsDetail;
    YGSDrawRecord& record = _Add(kFillPolygon);
    record.shape = CloneOf(shape);
    SetWords(record, {color}, 0);
}

void YGSGroupGraphicsImpl::FillRectangle(float x0, float y0, float x1, float y1, YGSCOLOR color)
{
    using namespace YGSGroupGraphicsDetail;
    YGSDrawRecord& record = _Add(kFillRectangle);
    SetValues(record, {x0, y0, x1, y1});
    SetWords(record, {color}, 4);
}

void YGSGroupGraphicsImpl::FillEllipse(float x0, float y0, float x1, float y1, YGSCOLOR color)
{
    using namespace YGSGroupGraphicsDetail;
    YGSDrawRecord& record = _Add(kFillEllipse);
    SetValues(record, {x0, y0, x1, y1});
    SetWords(record, {color}, 4);
}

void YGSGroupGraphicsImpl::FillShape(const YOSPOINT* points, uint32_t count, YGSCOLOR color)
{
    using namespace YGSGroupGraphicsDetail;
    YGSDrawRecord& record = _Add(kFillShape);
    if (points != nullptr)
        record.points.assign(points, points + count);
    SetWords(record, {color}, 0);
}

void YGSGroupGraphicsImpl::SetAntialias(YOSBOOL antialias)
{
    using namespace YGSGroupGraphicsDetail;
    m_nAntialias = antialias;
    SetWords(_Add(kSetAntialias), {static_cast<uint32_t>(antialias)}, 0);
}

void YGSGroupGraphicsImpl::SetOpacity(uint8_t opacity)
{
    using namespace YGSGroupGraphicsDetail;
    m_nOpacity = opacity;
    SetWords(_Add(kSetOpacity), {opacity}, 0);
}

void YGSGroupGraphicsImpl::SetClip(YOSShape* shape, float width, uint32_t mode)
{
    using namespace YGSGroupGraphicsDetail;
    YGSDrawRecord& record = _Add(kSetClip);
    record.shape = CloneOf(shape);
    SetValues(record, {width});
    SetWords(record, {mode}, 1);
}

void YGSGroupGraphicsImpl::SetTransform(YOSTransform* transform)
{
    using namespace YGSGroupGraphicsDetail;
    // Two separate clones: m_transform answers GetTransform and the record's own is for the
    // replay, so neither can be changed through the other.
    m_transform = CloneOf(transform);
    _Add(kSetTransform).transform = m_transform.IsNull() ? nullptr : CloneOf(m_transform.Get());
}

// Hands out a fresh clone that the caller owns, so changing it does not change the recording.
// Returns 0 with null in out when no transform is set or the clone fails.
YOSBOOL YGSGroupGraphicsImpl::GetTransform(YOSTransform** out)
{
    using namespace YGSGroupGraphicsDetail;
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (m_transform.IsNull())
        return 0;
    *out = CloneOf(m_transform.Get()).Detach();
    return *out != nullptr;
}

void YGSGroupGraphicsImpl::SaveState()
{
    _Add(YGSGroupGraphicsDetail::kSaveState);
}

void YGSGroupGraphicsImpl::RestoreState()
{
    _Add(YGSGroupGraphicsDetail::kRestoreState);
}

// A recording cannot be cloned: this returns 0, and CloneOf would give null for one.
YOSBOOL YGSGroupGraphicsImpl::Clone(YOSObject** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

int32_t YGSGroupGraphicsImpl::Compare(YOSObject* other)
{
    // The cast goes through YGSVectorImage, the same base QueryInterface uses for IID_YOSObject;
    // through another base an object might not compare equal to itself.
    YOSObject* self = static_cast<YGSVectorImage*>(this);
    if (other == self)
        return 0;
    // A null other has no type and falls through to the address comparison, where it is the lower
    // one, so the result is 1.
    const YOSIID* type = other != nullptr ? other->GetTypeId() : nullptr;
    if (type != nullptr && !YOSIsEqualId(*type, IID_YGSVectorImage))
        return std::memcmp(&IID_YGSVectorImage, type, sizeof(YOSIID)) < 0 ? -1 : 1;
    // Recordings hold nothing that orders them: by address.
    return reinterpret_cast<uintptr_t>(other) < reinterpret_cast<uintptr_t>(self) ? 1 : -1;
}

// Plays the records in the order they were made, since state records act on those after them. base
// matters only to recorded transforms; with null they are used as recorded. Nothing is saved or
// restored around the loop, so state the recording leaves set stays on the target.
void YGSGroupGraphicsImpl::Replay(YGSGraphics* target, YOSTransform* base) const
{
    if (target == nullptr)
        return;
    for (const YGSDrawRecord& record : m_records)
        record.Replay(target, base);
}
