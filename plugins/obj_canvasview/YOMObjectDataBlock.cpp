/*
 * Turns drawing objects into one flat run of bytes and builds them again from it. YOMBlockWriter
 * appends to the caller's vector: it writes a count of 0, then the items, and patches the count
 * once it knows how many were really written. YOMBlockReader walks the same layout with a pointer
 * and the number of bytes left, and makes each object through the object factory after its body is
 * read. Nothing in the bytes names the fields, so any change to the order or size of what the
 * writer puts down needs the same change in the reader. Reading separates bytes that cannot be
 * followed, which fail the whole block, from values that were followed but could not be made,
 * which come back null. The YOM functions at the end are the entry points and start every record
 * or value at depth 0.
 */
#include "YOMObjectDataBlock.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMHyperlinks.h"
#include "YOMInkFiles.h"
#include "YOMMediaProperties.h"
#include "YOMObjectsFromFiles.h"
#include "YOSDebug.h"
#include "YOSFileSystem.h"
#include "YOSGeometry.h"
#include "YOSIO.h"
#include "YOSSystem.h"
#include "YOSXML.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"

namespace
{
// First argument of both GetCount and GetAt when the steps are written. The two calls must be
// given the same value, or the index would run over a different list than the one counted.
constexpr uint32_t kBlockAllSteps = 0x7fffffffu;
constexpr size_t kBlockTagSize = 16;
// The smallest object record: the fixed part and four counts.
constexpr size_t kBlockFixedRecord = 53;
// The four counts are metadata, animation steps, animation options and region areas: 53 + 4 * 4 =
// 69 bytes. A list that claims 10 children therefore needs at least 690 bytes left before the
// first child is read.
constexpr uint64_t kBlockMinRecord = kBlockFixedRecord + 16;
// Recordings are drawn into bitmaps up to this many pixels a side.
constexpr uint32_t kBlockRasterSide = 8192;
// Tags are copied and compared as raw bytes, so the size of the identifier type is part of the
// format.
static_assert(sizeof(YOSIID) == kBlockTagSize, "tags are 16 bytes");
// Text is copied straight from and into wchar_t buffers with a length of count * 4. With another
// character size both sides would run past their buffers.
static_assert(sizeof(wchar_t) == 4, "strings travel as 32-bit characters");

YDKPtr<YOMObjectFactory> BlockObjects()
{
    return YOMBoundService(YOMGlobals().objectFactory);
}

// Asks a value for an interface and gives null both for a null value and for one that does not
// answer, so callers can use it as a type test without checking first.
template <class T> YDKPtr<T> BlockAs(YOSInterface* value)
{
    YDKPtr<T> typed;
    if (value != nullptr)
        value->QueryInterface(YOSIdOf<T>(), typed.Receive());
    return typed;
}

// The reader has no case for these two types and would refuse the whole block on meeting one, so
// the writer leaves them out of the count.
bool BlockSkipped(uint32_t type)
{
    return type == YOM_OBJECT_DOCUMENT || type == YOM_OBJECT_SELECTION;
}

bool BlockFinite(float value)
{
    return std::isfinite(value);
}

// The points of a stroke are most of a block: copied out of it and tested
// in one pass the compiler can vectorise (kept out of line: inlined into
// the record reader it is not). A value is infinite or NaN when all its
// exponent bits are set. False when one is.
[[gnu::noinline]] bool BlockCopyFinitePoints(const uint8_t* from, size_t count, YOSPOINT* to)
{
    static_assert(sizeof(YOSPOINT) == 8, "points are two 32-bit floats");
    uint8_t* bytes = reinterpret_cast<uint8_t*>(to);
    const size_t words = count * 2;
    // Collected over the whole list instead of leaving at the first bad value: an early exit would
    // keep the loop from being vectorised. The points are therefore copied even when the answer is
    // false.
    uint32_t bad = 0;
    for (size_t i = 0; i < words; ++i)
    {
        // Copied with memcpy because the source has no alignment: single bytes in the records,
        // such as the transparency, shift all that follows.
        uint32_t bits;
        std::memcpy(&bits, from + i * 4, 4);
        // 1.0f is 0x3F800000 and stays different under the mask. Infinity, 0x7F800000, and a NaN
        // such as 0x7FC00000 both leave exactly the mask and set the flag.
        bad |= static_cast<uint32_t>((bits & 0x7F800000u) == 0x7F800000u);
        std::memcpy(bytes + i * 4, &bits, 4);
    }
    return bad == 0;
}

// ---- writing

class YOMBlockWriter
{
public:
    // Keeps a reference: the vector must outlive the writer, and whatever it already holds stays
    // in front of the new bytes.
    explicit YOMBlockWriter(std::vector<uint8_t>& out) : m_out(out) {}

    // Numbers go out in the byte order of the machine, and the reader copies them back the same
    // way without converting.
    void U32(uint32_t value) { Append(&value, 4); }
    void F32(float value) { Append(&value, 4); }
    void Byte(uint8_t value) { m_out.push_back(value); }
    void Tag(const YOSIID& id) { Append(&id, kBlockTagSize); }
    void Append(const void* bytes, size_t size)
    {
        const uint8_t* from = static_cast<const uint8_t*>(bytes);
        m_out.insert(m_out.end(), from, from + size);
    }
    // The count includes the closing zero. "ab" becomes the count 3, two characters and a zero, 16
    // bytes in all; an empty text becomes the count 1 and a zero, 8 bytes.
    void Text(const wchar_t* text, size_t length)
    {
        U32(static_cast<uint32_t>(length + 1));
        if (length > 0)
            Append(text, length * 4);
        U32(0);
    }
    void Text(const wchar_t* text) { Text(text != nullptr ? text : L"", text != nullptr ? std::wcslen(text) : 0); }
    // A null string and one without a buffer are written like an empty one, so they read back as
    // an empty string and not as null.
    void Text(YOSString* text)
    {
        if (text == nullptr || text->GetBuffer() == nullptr)
            Text(L"", 0);
        else
            Text(text->GetBuffer(), text->GetLength());
    }
    // An offset and not a pointer, because the vector may move its storage as it grows. Mark,
    // Rewind and Patch work as a set: remember a place, then either cut back to it or fill in the
    // word left there.
    size_t Mark() const { return m_out.size(); }
    void Rewind(size_t mark) { m_out.resize(mark); }
    // Overwrites four bytes that must already be there; callers write a 0 at the mark first.
    void Patch(size_t at, uint32_t value) { std::memcpy(m_out.data() + at, &value, 4); }

    // An object record; false (and nothing written) for documents,
    // selections and nesting deeper than a reader follows.
    bool ObjectRecord(YOMObject* object, uint32_t depth)
    {
        // All refusals come before the first byte is written, so a caller that gets false has
        // nothing of this record to take back.
        if (object == nullptr || depth > YOM_BLOCK_MAX_DEPTH)
            return false;
        const uint32_t type = object->GetType();
        if (BlockSkipped(type))
            return false;
        YOSPOINT a{}, b{};
        float angle = 0.0f;
        YDKPtr<YOMObject> parent;
        object->GetGeometry(&a, &b, &angle);
        // A group's children keep corners and points relative to it: the
        // block holds page coordinates, the points moved with the corners.
        YOSPOINT shift{0.0f, 0.0f};
        if (object->GetParent(&parent) && !parent.IsNull() && parent->GetType() == YOM_OBJECT_GROUP)
        {
            // Kept before GetChildBounds overwrites the corner, as the shift is the difference
            // between the two.
            const YOSPOINT local = a;
            parent->GetChildBounds(object->GetId(), &a, &b, &angle);
            // A child whose corner is 10 in its group and 110 on the page gets a shift of 100, so
            // its point at 12 is written as 112.
            shift = YOSPOINT{a.x - local.x, a.y - local.y};
        }
        // From here to the transparency byte the order is fixed: thirteen words and one byte, 13 *
        // 4 + 1 = 53. The reader takes them in one piece and picks them out by offset.
        U32(type);
        F32(a.x);
        F32(a.y);
        F32(b.x);
        F32(b.y);
        F32(angle);
        U32(object->GetAuxValue1());
        U32(object->GetAuxValue2());
        F32(object->GetLineWidth());
        U32(object->GetLineColor());
        U32(object->GetLineStyle());
        U32(object->GetLineEnds());
        U32(object->GetFillColor());
        Byte(static_cast<uint8_t>(object->GetTransparency()));
        // Metadata and animation come before the body and regions after it. The reader relies on
        // this: it holds the first two back until the body lets it make the object, then adds the
        // areas to the finished object.
        Metadata(object, depth);
        Animation(object);
        Body(object, type, depth, shift);
        Regions(object, depth);
        return true;
    }

    // SaveYOSObjectToMemoryIO: a tagged value; false with nothing written.
    bool SaveYOSObjectToMemoryIO(YOSInterface* value, uint32_t depth)
    {
        // The first interface the value answers to decides the tag. On false the output is as long
        // as it was at the call, which lets Elements simply not count the value.
        if (value == nullptr)
            return false;
        if (depth > YOM_BLOCK_MAX_DEPTH)
        {
            YOM_CLIPBOARD_LOG(L"Save Failed! Value nested deeper than %u.\n", YOM_BLOCK_MAX_DEPTH);
            return false;
        }
        const size_t mark = Mark();
        if (YDKPtr<YOSString> text = BlockAs<YOSString>(value))
        {
            Tag(IID_YOSString);
            Text(text);
            return true;
        }
        if (YDKPtr<YOSXMLElement> element = BlockAs<YOSXMLElement>(value))
        {
            YDKPtr<YOSString> text;
            // An XML element travels as its text; the reader parses that text again under the same
            // property type.
            GetPropertyValueAsString(YOM_PROPERTY_TYPE_XML, element, &text);
            Tag(IID_YOSXMLElement);
            Text(text);
            return true;
        }
        if (YDKPtr<YOSData> data = BlockAs<YOSData>(value))
        {
            Tag(IID_YOSData);
            U32(data->GetSize());
            if (data->GetSize() > 0 && data->GetData() != nullptr)
                Append(data->GetData(), data->GetSize());
            return true;
        }
        if (YDKPtr<YOSShape> shape = BlockAs<YOSShape>(value))
            return SaveYOSShapeToMemoryIO(shape, depth);
        if (YDKPtr<YOMObject> object = BlockAs<YOMObject>(value))
        {
            Tag(IID_YOMObject);
            // The object counts as one level deeper than the value that holds it. The reader adds
            // the same level, so both measure nesting through values alike.
            if (ObjectRecord(object, depth + 1))
                return true;
            // The tag is already out when the record is refused. Left there, it would be read as
            // the start of the next value.
            Rewind(mark);
            return false;
        }
        if (YDKPtr<YOSArray> array = BlockAs<YOSArray>(value))
        {
            Tag(IID_YOSArray);
            Elements(array.Get(), depth);
            return true;
        }
        if (YDKPtr<YOSList> list = BlockAs<YOSList>(value))
        {
            Tag(IID_YOSList);
            Elements(list.Get(), depth);
            return true;
        }
        if (YDKPtr<YMSMultimediaClip> clip = BlockAs<YMSMultimediaClip>(value))
        {
            Tag(IID_YMSMultimediaClip);
            // The 0 chooses the path form of a clip, which ClipRecord reads in the same way as the
            // clip of a multimedia object.
            Byte(0);
            YDKPtr<YOSString> type, file;
            clip->GetType(&type);
            clip->GetFileName(&file);
            ClipPath(type, file, nullptr);
            return true;
        }
        if (YDKPtr<YOMAttachment> attachment = BlockAs<YOMAttachment>(value))
        {
            YDKPtr<YOSString> path;
            attachment->GetPath(&path);
            Tag(IID_YOMAttachment);
            Byte(attachment->IsFolder() ? 1 : 0);
            Text(path);
            return true;
        }
        YOM_CLIPBOARD_LOG(L"Save Failed! Invalid YOSObject type.\n");
        return false;
    }

    // SaveYOSShapeToMemoryIO: tag, kind and the kind's data; the transform
    // stays behind.
    bool SaveYOSShapeToMemoryIO(YOSShape* shape, uint32_t depth)
    {
        if (shape == nullptr || depth > YOM_BLOCK_MAX_DEPTH)
            return false;
        YDKPtr<YOSTransform> transform;
        if (shape->GetTransform(&transform) && !transform.IsNull())
            YOM_CLIPBOARD_LOG(L"Saving a YOSShape that contains a transform, saving the transform to the clipboard is "
                          L"not currently supported");
        // Marks the place before the tag, so an unknown kind can take back both the tag and the
        // kind word.
        const size_t mark = Mark();
        const uint32_t kind = shape->GetShapeType();
        Tag(IID_YOSShape);
        U32(kind);
        switch (kind)
        {
        case YOS_SHAPE_RECTANGLE:
        case YOS_SHAPE_ELLIPSE:
        {
            // Starts as zeros, so a shape that answers to neither interface still gets its four
            // numbers and the record keeps its length.
            YOSRECT rect{};
            if (YDKPtr<YOSRectShape> box = BlockAs<YOSRectShape>(shape))
                rect = box->GetRect();
            else if (YDKPtr<YOSEllipticShape> oval = BlockAs<YOSEllipticShape>(shape))
                rect = oval->GetRect();
            F32(rect.left);
            F32(rect.top);
            F32(rect.right);
            F32(rect.bottom);
            return true;
        }
        case YOS_SHAPE_POLYGON:
        {
            YDKPtr<YOSPolygonShape> polygon = BlockAs<YOSPolygonShape>(shape);
            // The first call only asks how many points there are. The count written is the number
            // the second call really copied, so it agrees with the bytes that follow.
            const uint32_t count = polygon.IsNull() ? 0 : polygon->GetPoints(nullptr, 0, 0);
            std::vector<YOSPOINT> points(count);
            const uint32_t copied = count > 0 ? polygon->GetPoints(points.data(), count, 0) : 0;
            U32(copied);
            if (copied > 0)
                Append(points.data(), size_t(copied) * sizeof(YOSPOINT));
            return true;
        }
        case YOS_SHAPE_COMPLEX:
        {
            YDKPtr<YOSComplexShape> complex = BlockAs<YOSComplexShape>(shape);
            YDKPtr<YOSArray> members;
            // Members that are null, nested too deeply or of an unknown kind leave no bytes and
            // are not counted, so with three members and one refused the patched count is 2.
            const size_t at = Mark();
            U32(0);
            uint32_t written = 0;
            if (!complex.IsNull() && complex->GetShapes(&members) && !members.IsNull())
                for (uint32_t i = 0; i < members->GetCount(); ++i)
                {
                    YOSInterface* member = nullptr;
                    members->GetAt(i, &member);
                    YDKPtr<YOSShape> memberShape = BlockAs<YOSShape>(member);
                    if (!memberShape.IsNull() && SaveYOSShapeToMemoryIO(memberShape, depth + 1))
                        ++written;
                }
            Patch(at, written);
            return true;
        }
        default:
            Rewind(mark);
            YOM_CLIPBOARD_LOG(L"Save Failed! Invalid YOSObject type.\n");
            return false;
        }
    }

    // SaveImageToMemoryIO: encoded beyond 200000 pixels, else raw pixels.
    void SaveImageToMemoryIO(YGSImage* image)
    {
        const uint32_t width = image != nullptr ? image->GetWidth() : 0;
        const uint32_t height = image != nullptr ? image->GetHeight() : 0;
        // Multiplied in 64 bits: 70000 by 70000 is 4900000000, more than 32 bits hold.
        const uint64_t pixels = uint64_t(width) * height;
        YDKPtr<YGSBitmapImage> bitmap = BlockAs<YGSBitmapImage>(image);
        // An image of exactly YOM_BLOCK_RAW_IMAGE_PIXELS still goes raw. The first byte of the
        // record, 1 or 0, tells the reader which of the two layouts follows.
        if (pixels > YOM_BLOCK_RAW_IMAGE_PIXELS)
        {
            std::vector<uint8_t> encoded;
            const wchar_t* format = L"png";
            if (bitmap.IsNull())
            {
                // A recording that cannot save itself travels as its picture.
                format = L"emf";
                const YDKString mime = YDKGetImageMimeType(format);
                if (mime.IsEmpty() || !Encode(image, mime.GetBuffer(), encoded))
                {
                    format = L"png";
                    bitmap = BlockRaster(image);
                }
            }
            // Runs for a real bitmap and for the picture drawn from a recording. Encode empties
            // its output when it fails, so the record then carries a length of 0 and can still be
            // followed.
            if (!bitmap.IsNull() && !Encode(bitmap, L"image/png", encoded))
                YOM_CLIPBOARD_LOG(L"An image of %ux%u could not be written as PNG", width, height);
            Byte(1);
            Text(format);
            U32(static_cast<uint32_t>(encoded.size()));
            Append(encoded.data(), encoded.size());
            return;
        }
        if (bitmap.IsNull() && pixels > 0)
            bitmap = BlockRaster(image);
        std::vector<uint8_t> buffer;
        // Becomes true only when the buffer was allocated and filled; the size words and the
        // pixels below both depend on it.
        bool copied = false;
        if (!bitmap.IsNull() && pixels > 0)
        {
            const uint64_t bytes = pixels * 4;
            try
            {
                buffer.resize(size_t(bytes));
                copied = bitmap->GetPixelData(buffer.data()) != 0;
            }
            catch (const std::bad_alloc&)
            {
                YOM_CLIPBOARD_LOG(L"Failed to allocate memory of size %llu", static_cast<unsigned long long>(bytes));
            }
        }
        Byte(0);
        // Without pixels both sides are written as 0. The reader works out the number of bytes
        // from them, here 0 * 0 * 4 = 0, so it expects none and goes on at the right place.
        U32(copied ? width : 0);
        U32(copied ? height : 0);
        U32(image != nullptr ? image->GetFlags() : 0);
        if (copied)
            Append(buffer.data(), buffer.size());
    }

private:
    // Saves into a memory stream and copies the result out. On every failure the output is left
    // empty, so its size alone tells whether there is an image.
    static bool Encode(YGSImage* image, const wchar_t* mime, std::vector<uint8_t>& encoded)
    {
        YDKPtr<YOSIO> stream;
        uint32_t size = 0, read = 0;
        encoded.clear();
        if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateMemoryIO(&stream) || stream.IsNull() ||
            !stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) || !image->Save(stream, mime) ||
            !stream->GetSize(&size) || size == 0)
            return false;
        encoded.resize(size);
        // Saving leaves the position behind the written bytes, so it has to go back to the start
        // before they are read.
        if (stream->SetPosition(0) && stream->Read(encoded.data(), 1, size, &read) && read == size)
            return true;
        encoded.clear();
        return false;
    }

    // The picture of an image that is no bitmap (a recording), at its size.
    static YDKPtr<YGSBitmapImage> BlockRaster(YGSImage* image)
    {
        YDKPtr<YGSBitmapImage> raster;
        YDKPtr<YGSGraphicsFactory> graphics = YOMBoundService(g_oGraphicsFactory);
        YDKPtr<YGSGraphics> canvas;
        const uint32_t width = image->GetWidth(), height = image->GetHeight();
        // Returns null for an empty picture or one with a side above 8192, before any canvas is
        // made.
        if (graphics.IsNull() || width == 0 || height == 0 || width > kBlockRasterSide || height > kBlockRasterSide ||
            !graphics->CreateBitmapImage(width, height, &canvas) || canvas.IsNull())
            return raster;
        canvas->DrawImage(image, 0.0f, 0.0f);
        YGSBitmapImage* drawn = nullptr; // the canvas' own
        if (canvas->GetImage(&drawn) && drawn != nullptr)
            raster.Assign(drawn);
        return raster;
    }

    void Metadata(YOMObject* object, uint32_t depth)
    {
        YDKPtr<YOSList> keys;
        // The count of 0 is put down before anything can fail, so an object without keys still has
        // a valid empty list when the function returns early.
        const size_t at = Mark();
        U32(0);
        uint32_t written = 0;
        YDKPtr<YOSEnumeration> items;
        if (!object->GetMetadataKeys(&keys) || keys.IsNull() || !keys->CreateEnumeration(&items))
            return;
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            YDKPtr<YOSString> key = BlockAs<YOSString>(item);
            YDKPtr<YOSObject> value;
            if (key.IsNull() || !object->GetMetadata(key->GetBuffer(), &value) || value.IsNull())
                continue;
            // Marks the place before the key, because key and value stand or fall together.
            const size_t entry = Mark();
            Text(key);
            YDKPtr<YOSString> link;
            // The link is fetched inside the condition, so a value under this key that is no
            // string falls through to the ordinary way of saving.
            if (key->IsEqual(L"HYPERLINK") && (link = BlockAs<YOSString>(value.Get())) &&
                ParseHyperlink(link->GetBuffer(), nullptr) == YOM_LINK_PAGE_ID)
            {
                // Only the copy loses the page id: the source keeps its link.
                Tag(IID_YOSString);
                Text(YOM_BLOCK_NO_PAGE_LINK);
            }
            else if (!SaveYOSObjectToMemoryIO(value, depth + 1))
            {
                // Takes the key back as well. Otherwise the next key would be read as the value of
                // this one.
                Rewind(entry);
                continue;
            }
            ++written;
        }
        Patch(at, written);
    }

    void Animation(YOMObject* object)
    {
        YDKPtr<YOMAnimation> animation = BlockAs<YOMAnimation>(object);
        if (animation.IsNull())
        {
            // Two zeros, one for the steps and one for the options: the reader expects both counts
            // for every object.
            U32(0);
            U32(0);
            return;
        }
        // Options are written once for each id found in a step or in the option list. Steps with
        // the ids 3, 3 and 5 and options for 5 and 7 give 3, 5 and 7. The set removes duplicates
        // and fixes the order.
        std::set<uint32_t> ids;
        const size_t at = Mark();
        U32(0);
        uint32_t steps = 0;
        const uint32_t count = animation->GetCount(kBlockAllSteps);
        for (uint32_t i = 0; i < count; ++i)
        {
            YOM_TRANSITION step{};
            if (!animation->GetAt(kBlockAllSteps, i, &step))
                continue;
            // The structure goes out as it lies in memory, so its size and layout are part of the
            // format: the reader takes whole YOM_TRANSITION values back.
            Append(&step, sizeof(step));
            ids.insert(step.setId);
            ++steps;
        }
        Patch(at, steps);
        std::vector<uint32_t> optioned(animation->GetOptionIds(nullptr, 0));
        // The second call may return fewer ids than the first announced; the list is cut to what
        // was filled in.
        if (!optioned.empty())
            optioned.resize(animation->GetOptionIds(optioned.data(), uint32_t(optioned.size())));
        ids.insert(optioned.begin(), optioned.end());
        U32(static_cast<uint32_t>(ids.size()));
        for (uint32_t id : ids)
        {
            U32(id);
            // Only the low eight bits of an option travel, as the reader takes one byte for it.
            Byte(static_cast<uint8_t>(animation->GetOption(id)));
        }
    }

    // Writes the count and then the points as pairs of floats. An object without a point array
    // gets a count of 0, whatever its own point count says.
    void Points(YOMObject* object, YOSPOINT shift)
    {
        const YOSPOINT* points = object->GetPoints();
        const uint32_t count = points != nullptr ? object->GetPointCount() : 0;
        U32(count);
        if (count == 0)
            return;
        // Without a shift the points already lie in memory as the block wants them and go out in
        // one copy. The loop below gives the same layout, only moved.
        if (shift.x == 0.0f && shift.y == 0.0f)
        {
            Append(points, size_t(count) * sizeof(YOSPOINT));
            return;
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            F32(points[i].x + shift.x);
            F32(points[i].y + shift.y);
        }
    }

    // The children follow in child order, which is the order the reader puts them back in. A child
    // that ObjectRecord refuses leaves no bytes and is not counted.
    void Children(YOMObject* object, uint32_t depth)
    {
        const size_t at = Mark();
        U32(0);
        uint32_t written = 0;
        for (uint32_t i = 0; i < object->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            if (object->GetChild(i, &child) && ObjectRecord(child, depth + 1))
                ++written;
        }
        Patch(at, written);
    }

    // Serves arrays and lists alike, as both offer an enumeration. Elements that cannot be saved
    // are left out, so the collection may come back shorter.
    template <class T> void Elements(T* collection, uint32_t depth)
    {
        const size_t at = Mark();
        U32(0);
        uint32_t written = 0;
        YDKPtr<YOSEnumeration> items;
        if (collection->CreateEnumeration(&items))
            while (items->HasMore())
            {
                YOSInterface* item = nullptr;
                items->GetNext(&item);
                if (SaveYOSObjectToMemoryIO(item, depth + 1))
                    ++written;
            }
        Patch(at, written);
    }

    // The type text and the path as 32-bit characters with their zero; a
    // container entry is "<container>::<entry>".
    void ClipPath(YOSString* type, YOSString* file, YOSString* entry)
    {
        Text(type);
        std::wstring path;
        if (file != nullptr && file->GetBuffer() != nullptr)
            path.assign(file->GetBuffer(), file->GetLength());
        // The container "a.zip" with the entry "b.mp3" becomes "a.zip::b.mp3". An empty entry adds
        // no separator, and the reader then passes no entry at all.
        if (entry != nullptr && entry->GetBuffer() != nullptr && entry->GetLength() > 0)
            path += L"::" + std::wstring(entry->GetBuffer(), entry->GetLength());
        U32(static_cast<uint32_t>(path.size() + 1));
        Append(path.data(), path.size() * 4);
        U32(0);
    }

    void Media(YOMObject* object)
    {
        YDKPtr<YOMMultimediaObject> media = BlockAs<YOMMultimediaObject>(object);
        YDKPtr<YMSMultimediaClip> clip;
        YDKPtr<YGSImage> preview;
        YOSGUID id{};
        if (!media.IsNull())
        {
            media->GetClip(&clip);
            media->GetPreviewImage(&preview);
        }
        YDKPtr<YMSMultimediaManager> manager = YOMBoundService(g_oMultimediaDevices);
        // A clip the multimedia manager has an id for travels as that id alone. Without one, the
        // path, entry and type of the media source are written so that the clip can be opened
        // again.
        if (!clip.IsNull() && !manager.IsNull() && manager->GetClipId(clip, &id))
        {
            Byte(1);
            Append(&id, sizeof(id));
        }
        else
        {
            YDKPtr<YOSString> path, entry, type;
            if (!media.IsNull())
            {
                media->GetMediaSource(&path, &entry);
                media->GetMediaType(&type);
            }
            Byte(0);
            ClipPath(type, path, entry);
        }
        // Written in both cases, even when there is no preview: the reader expects an image record
        // after every clip.
        SaveImageToMemoryIO(preview);
    }

    void Body(YOMObject* object, uint32_t type, uint32_t depth, YOSPOINT shift)
    {
        switch (type)
        {
        case YOM_OBJECT_POLYGON:
            // The model keeps no shape kind or geometry beside the points.
            U32(0);
            // Together with the 0 before it this fills the place of a shape kind and a tagged
            // geometry. Data of size 0 reads back as null, and the reader goes straight on to the
            // points.
            Tag(IID_YOSData);
            U32(0);
            Points(object, shift);
            break;
        case YOM_OBJECT_STROKE:
            Points(object, shift);
            break;
        case YOM_OBJECT_TEXT:
        {
            YDKPtr<YOSString> text;
            object->GetText(&text);
            Text(text);
            break;
        }
        case YOM_OBJECT_IMAGE:
        {
            YDKPtr<YGSImage> image;
            object->GetImage(&image);
            SaveImageToMemoryIO(image);
            break;
        }
        case YOM_OBJECT_MULTIMEDIA:
            Media(object);
            break;
        case YOM_OBJECT_GROUP:
        case YOM_OBJECT_LAYER:
        case YOM_OBJECT_STROKE_COLLECTION:
            Children(object, depth);
            break;
        case YOM_OBJECT_PAGE:
        {
            YDKPtr<YOMPage> page = BlockAs<YOMPage>(object);
            YDKPtr<YOMObject> background;
            U32(static_cast<uint32_t>(page.IsNull() ? YOM_BACKGROUND_NONE : page->GetBackgroundMode()));
            // The flag byte starts as 0 and becomes 1 only when the background's record was really
            // written. It is set by offset, as the record may have moved the vector's storage.
            const size_t at = Mark();
            Byte(0);
            if (!page.IsNull() && page->GetBackgroundImage(&background) && !background.IsNull() &&
                ObjectRecord(background, depth + 1))
                m_out[at] = 1;
            Children(object, depth);
            break;
        }
        // Lines, rectangles and ellipses add nothing here: the fixed part already holds everything
        // their creators are given.
        default:
            break;
        }
    }

    // An area is its tagged shape, a layout word, two tagged texts and a list of items of three
    // words each. Objects that are no region keep the count of 0, which the reader accepts for any
    // type.
    void Regions(YOMObject* object, uint32_t depth)
    {
        YDKPtr<YOMRegion> region = BlockAs<YOMRegion>(object);
        YDKPtr<YOSList> areas;
        const size_t at = Mark();
        U32(0);
        uint32_t written = 0;
        YDKPtr<YOSEnumeration> items;
        if (region.IsNull() || !region->GetAreas(&areas) || areas.IsNull() || !areas->CreateEnumeration(&items))
            return;
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            YDKPtr<YOMRegionArea> area = BlockAs<YOMRegionArea>(item);
            YDKPtr<YOSShape> shape;
            if (area.IsNull() || !area->GetShape(&shape) || shape.IsNull())
                continue;
            const size_t mark = Mark();
            // The shape goes first, so an area whose shape cannot be saved is dropped before the
            // rest of it is written.
            if (!SaveYOSShapeToMemoryIO(shape, depth + 1))
            {
                Rewind(mark);
                continue;
            }
            U32(area->GetLayout());
            YDKPtr<YOSString> first, second;
            area->GetFirstText(&first);
            area->GetSecondText(&second);
            Tag(IID_YOSString);
            Text(first);
            Tag(IID_YOSString);
            Text(second);
            std::vector<uint32_t> ids(area->GetItemIds(nullptr, 0));
            if (!ids.empty())
                ids.resize(area->GetItemIds(ids.data(), uint32_t(ids.size())));
            U32(static_cast<uint32_t>(ids.size()));
            for (uint32_t id : ids)
            {
                // Zeros stand for an item whose values cannot be fetched, so each item keeps its
                // 12 bytes.
                uint32_t value1 = 0, value2 = 0;
                area->GetItem(id, &value1, &value2);
                U32(id);
                U32(value1);
                U32(value2);
            }
            ++written;
        }
        Patch(at, written);
    }

    std::vector<uint8_t>& m_out;
};

// ---- attachments

std::string BlockRealPath(const std::string& path)
{
    // Gives an empty string for an empty path and for one that cannot be resolved, for instance
    // because it does not exist. BlockUnder takes an empty root as one that contains nothing.
    char resolved[PATH_MAX];
    return !path.empty() && ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Finds a folder by changing into it and asking where that is, then resolves the links in the
// answer. The roots must be resolved like the attachment's own path, or comparing the two as text
// would miss a match.
std::string BlockFolderPath(uint32_t folderId)
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> current;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(folderId) || !files->GetCurrentDirectory(&current) || current.IsNull())
        return std::string();
    return BlockRealPath(YDKToUTF8(current->GetBuffer()));
}

// Where loaded lessons unpack their attachments, by the model's own rule:
// none when that folder is refused (another user's).
std::string BlockAttachmentRoot()
{
    return BlockRealPath(yomink::AttachmentRoot());
}

bool BlockUnder(const std::string& path, const std::string& root)
{
    // With the root "/tmp", "/tmp/a" is inside, "/tmpx/a" fails at the slash, and "/tmp" itself is
    // too short. Both paths have to be resolved already, as only their characters are compared.
    return !root.empty() && path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 &&
           path[root.size()] == '/';
}

// Regular files and folders only, within the paste's limits.
bool BlockCopyable(const std::string& path, bool folder)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    // A single file is judged by its type and size alone; the limit on the number of entries
    // applies to folders.
    if (!folder)
        return S_ISREG(info.st_mode) && uint64_t(info.st_size) <= YOM_BLOCK_ATTACHMENT_MAX_BYTES;
    if (!S_ISDIR(info.st_mode))
        return false;
    // Both totals run over the whole tree and not over each folder, and folders count as entries
    // too.
    uint64_t bytes = 0, entries = 0;
    // Folders still to be visited wait in this list, so a deep tree does not use up the call
    // stack.
    std::vector<std::string> pending{path};
    while (!pending.empty())
    {
        const std::string folderPath = pending.back();
        pending.pop_back();
        DIR* listing = ::opendir(folderPath.c_str());
        if (listing == nullptr)
            return false;
        bool fine = true;
        while (dirent* entry = ::readdir(listing))
        {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            const std::string child = folderPath + "/" + entry->d_name;
            // lstat does not follow links: a link inside the folder is neither a folder nor a
            // regular file here and refuses the whole attachment. Once the entry limit is passed,
            // the listing stops as well.
            if (::lstat(child.c_str(), &info) != 0 || ++entries > YOM_BLOCK_ATTACHMENT_MAX_FILES)
                fine = false;
            else if (S_ISDIR(info.st_mode))
                pending.push_back(child);
            else if (S_ISREG(info.st_mode))
                fine = (bytes += uint64_t(info.st_size)) <= YOM_BLOCK_ATTACHMENT_MAX_BYTES;
            else
                fine = false;
            // Leaves only the inner loop, so the listing is closed before the function returns.
            if (!fine)
                break;
        }
        ::closedir(listing);
        if (!fine)
            return false;
    }
    return true;
}

// A copy of the file or folder in a fresh "clipboard/attachment_<n>" folder
// of the process's temporary folder, attached as a temporary copy. Only
// paths inside our own temporary and attachment folders are taken: any
// client may offer a block.
YDKPtr<YOMAttachment> BlockAttachment(const std::wstring& stored, bool folder)
{
    YDKPtr<YOMAttachment> made;
    // Resolved before the test, so that ".." parts and links are already replaced by the place
    // they lead to.
    const std::string real = BlockRealPath(YDKToUTF8(stored.c_str()));
    const std::string userTemp = BlockFolderPath(YOS_FOLDER_TEMP);
    const std::string processTemp = BlockFolderPath(YOS_FOLDER_TEMP_UNIQUE);
    if (real.empty() ||
        !(BlockUnder(real, userTemp) || BlockUnder(real, processTemp) || BlockUnder(real, BlockAttachmentRoot())))
    {
        YOM_CLIPBOARD_LOG(L"An attachment outside the temporary folders is not taken: %ls", stored.c_str());
        return made;
    }
    // Runs after the test of the place, so nothing outside the three folders is listed or
    // measured.
    if (!BlockCopyable(real, folder))
    {
        YOM_CLIPBOARD_LOG(L"An attachment that is no plain %ls within the limits is not taken: %ls",
                      folder ? L"folder" : L"file", stored.c_str());
        return made;
    }
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> current;
    YDKPtr<YOMObjectFactory> objects = BlockObjects();
    if (objects.IsNull() || g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE) || !files->GetCurrentDirectory(&current))
        return made;
    const std::wstring clipboard = std::wstring(current->GetBuffer()) + L"/clipboard";
    // The result is not looked at, as the folder may exist from an earlier paste. Changing into it
    // on the next line decides whether it can be used.
    files->CreateDirectory(clipboard.c_str());
    if (!files->SetCurrentDirectory(clipboard.c_str()))
        return made;
    std::wstring target;
    for (uint32_t n = 0; n < YOM_BLOCK_ATTACHMENT_FOLDERS && target.empty(); ++n)
    {
        const std::wstring candidate = clipboard + L"/attachment_" + std::to_wstring(n);
        uint32_t attributes = 0;
        // A name is free when its attributes cannot be read. The folder must then be created and
        // entered, or the next number is tried; the loop ends at the first that works.
        if (!files->GetFileAttributes(candidate.c_str(), &attributes) && files->CreateDirectory(candidate.c_str()) &&
            files->SetCurrentDirectory(candidate.c_str()))
            target = candidate;
    }
    if (target.empty())
    {
        YOM_CLIPBOARD_LOG(L"No free attachment folder among %u", YOM_BLOCK_ATTACHMENT_FOLDERS);
        return made;
    }
    const std::wstring source = YDKFromUTF8(real.c_str());
    std::wstring copy = target;
    bool copied = false;
    if (folder)
        copied = files->CopyDirectory(source.c_str(), target.c_str()) != 0;
    else
    {
        // A file keeps its own name inside the new folder: "/tmp/x/notes.txt" is copied to
        // ".../attachment_0/notes.txt". A folder is copied onto the new folder itself.
        copy = target + L"/" + source.substr(source.rfind(L'/') + 1);
        copied = files->CopyFile(source.c_str(), copy.c_str()) != 0;
    }
    if (copied)
        objects->CreateAttachment(copy.c_str(), folder ? 1 : 0, 1, &made);
    // Null when the copy failed. The reader then drops this one value and goes on with the rest.
    return made;
}

// ---- reading

class YOMBlockReader
{
public:
    // The bytes are not copied, so they must stay in place for as long as the reader is used.
    YOMBlockReader(const uint8_t* bytes, size_t size) : m_p(bytes), m_left(size), m_objects(BlockObjects()) {}

    size_t Left() const { return m_left; }
    // Every failure leaves the position and the output as they were. The size is compared with
    // what is left before anything is copied.
    bool Take(void* out, size_t size)
    {
        if (size > m_left)
            return false;
        if (size > 0)
            std::memcpy(out, m_p, size);
        m_p += size;
        m_left -= size;
        return true;
    }
    bool U32(uint32_t& value) { return Take(&value, 4); }
    bool F32(float& value) { return Take(&value, 4); }
    bool Byte(uint8_t& value) { return Take(&value, 1); }
    // Room for count items of at least `each` bytes.
    bool Room(uint64_t count, uint64_t each) const { return count * each <= m_left; }
    // A wide string; `present` is false for a count of 0.
    bool Text(std::wstring& text, bool* present = nullptr)
    {
        uint32_t count = 0;
        if (!U32(count) || !Room(count, 4))
            return false;
        if (present != nullptr)
            *present = count > 0;
        // Makes room for the closing zero too and cuts the text at the first zero afterwards: a
        // count of 3 with "ab" and a zero gives "ab". A text without a zero keeps all its
        // characters.
        text.resize(count);
        if (!Take(&text[0], size_t(count) * 4))
            return false;
        const size_t end = text.find(L'\0');
        if (end != std::wstring::npos)
            text.resize(end);
        return true;
    }
    // A point list into the reader's own buffer, valid until the next call:
    // the creators copy the points anyway.
    bool Points(const YOSPOINT*& points, uint32_t& count)
    {
        count = 0;
        points = nullptr;
        if (!U32(count) || !Room(count, sizeof(YOSPOINT)))
            return false;
        // The buffer only grows, so its size may be larger than the current list; callers have to
        // go by the count.
        if (m_points.size() < count)
            m_points.resize(count);
        // The position moves on only after the test, but no caller tries again: one infinite or
        // NaN coordinate fails the whole block.
        if (!BlockCopyFinitePoints(m_p, count, m_points.data()))
            return false;
        m_p += size_t(count) * sizeof(YOSPOINT);
        m_left -= size_t(count) * sizeof(YOSPOINT);
        points = m_points.data();
        return true;
    }

    bool ObjectRecord(uint32_t depth, YDKPtr<YOMObject>& out);
    bool LoadYOSObjectFromMemory(uint32_t depth, YDKPtr<YOSInterface>& out);
    bool ImageRecord(YDKPtr<YGSImage>& out);
    bool ChildList(uint32_t depth, YDKPtr<YOSList>& out);
    bool ChildrenInto(uint32_t depth, YOMObject* container);

private:
    // Expects the shape's tag to be taken already, by LoadYOSObjectFromMemory or by the loop over
    // the members of a complex shape.
    bool ShapeBody(uint32_t depth, YDKPtr<YOSShape>& out);
    bool ClipRecord(YDKPtr<YMSMultimediaClip>& out);
    bool ClipBody(YDKPtr<YMSMultimediaClip>& out);
    bool RegionAreas(YOMObject* object, uint32_t depth);

    // The next unread byte and how many are left. The two must always be moved by the same amount,
    // as every length test relies on the second.
    const uint8_t* m_p;
    size_t m_left;
    // Looked up once a block, not once a record.
    YDKPtr<YOMObjectFactory> m_objects;
    // Shared by all records of the block. In a polygon the geometry value is read before the
    // points, so no nested value can overwrite them before the creator has had them.
    std::vector<YOSPOINT> m_points;
};

// The fixed part of a record in a form the creators can be called with. The two aux words have no
// field because nothing uses them after reading.
struct YOMBlockRecord
{
    uint32_t type = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, angle = 0, width = 0;
    uint32_t lineColor = 0, lineStyle = 0, lineEnds = 0, fill = 0;
    uint8_t transparency = 0;
};

// Reads the children into a list for the creators that want them all at once, groups and pages.
// The list is made with the first child, so a count of 0 succeeds and leaves it null.
bool YOMBlockReader::ChildList(uint32_t depth, YDKPtr<YOSList>& out)
{
    uint32_t count = 0;
    out.Release();
    if (!U32(count) || !Room(count, kBlockMinRecord))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOMObject> child;
        if (!ObjectRecord(depth + 1, child))
            return false;
        if (out.IsNull() && (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&out) || out.IsNull()))
            return false;
        out->AddTail(child.Get());
    }
    return true;
}

// The children straight into their container, one InsertChild each: a
// list between costs an allocation a child, and AddChildren compares every
// child with all before it (a layer of thousands of strokes).
bool YOMBlockReader::ChildrenInto(uint32_t depth, YOMObject* container)
{
    uint32_t count = 0;
    if (!U32(count) || !Room(count, kBlockMinRecord))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOMObject> child;
        // Each child is inserted before the next is read, in the order of the block. One that
        // cannot be read or inserted fails the container, and with it the whole block.
        if (!ObjectRecord(depth + 1, child) || !container->InsertChild(child, 0xFFFFFFFFu))
            return false;
    }
    return true;
}

// False means the bytes cannot be followed. True with a null image means the record was passed
// over but gave no picture; image and multimedia objects then refuse their own record.
bool YOMBlockReader::ImageRecord(YDKPtr<YGSImage>& out)
{
    out.Release();
    uint8_t encoded = 0;
    if (!Byte(encoded) || encoded > 1)
        return false;
    YDKPtr<YGSGraphicsFactory> graphics = YOMBoundService(g_oGraphicsFactory);
    if (encoded == 1)
    {
        std::wstring format;
        uint32_t length = 0;
        if (!Text(format) || !U32(length) || length > m_left)
            return false;
        // The position moves past the encoded bytes before anything is decoded, so the next record
        // is found whether or not the decoding works.
        const uint8_t* bytes = m_p;
        m_p += length;
        m_left -= length;
        YDKPtr<YOSIO> stream;
        YDKPtr<YGSBitmapImage> image;
        uint32_t written = 0;
        if (format != L"png")
        {
            YOM_CLIPBOARD_LOG(L"An image in the format \"%ls\" cannot be read", format.c_str());
            return true;
        }
        // The picture is copied into a memory stream because LoadImage reads from one. After
        // writing, the position has to return to the start.
        if (!graphics.IsNull() && length > 0 && !g_oIOFactory.IsNull() && g_oIOFactory->CreateMemoryIO(&stream) &&
            stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) &&
            stream->Write(bytes, 1, length, &written) && written == length && stream->SetPosition(0) &&
            graphics->LoadImage(stream, L"image/png", &image) && !image.IsNull())
            out.Attach(image.Detach());
        return true;
    }
    uint32_t width = 0, height = 0, flags = 0;
    if (!U32(width) || !U32(height) || !U32(flags))
        return false;
    const uint64_t bytes = uint64_t(width) * height * 4;
    if (bytes > m_left)
        return false;
    const uint8_t* pixels = m_p;
    m_p += bytes;
    m_left -= size_t(bytes);
    YDKPtr<YGSBitmapImage> image;
    if (width == 0 || height == 0 || graphics.IsNull() ||
        !graphics->CreateBitmapImageFromData(width, height, pixels, &image) || image.IsNull())
        return true;
    image->SetFlags(0, flags);
    out.Attach(image.Detach());
    return true;
}

// A clip that cannot be opened gives true and null, since its bytes were all read. The caller
// decides whether it can do without it.
bool YOMBlockReader::ClipBody(YDKPtr<YMSMultimediaClip>& out)
{
    std::wstring type, path;
    uint32_t count = 0;
    if (!Text(type) || !U32(count) || !Room(count, 4))
        return false;
    path.resize(count);
    if (!Take(&path[0], size_t(count) * 4))
        return false;
    const size_t end = path.find(L'\0');
    if (end != std::wstring::npos)
        path.resize(end);
    std::wstring entry;
    // "a.zip::b.mp3" is split into the path "a.zip" and the entry "b.mp3". Without a separator the
    // whole text is the path.
    const size_t split = path.find(L"::");
    if (split != std::wstring::npos)
    {
        entry = path.substr(split + 2);
        path.resize(split);
    }
    YDKPtr<YMSMultimediaFactory> media = YOMBoundService(g_oMultimediaFactory);
    // Opening a FIFO or a device would block the GTK thread.
    if (path.empty() || !YOMIsRegularFile(path.c_str()))
    {
        YOM_CLIPBOARD_LOG(L"A clip that names no regular file is not taken: %ls", path.c_str());
        return true;
    }
    if (!media.IsNull())
        media->CreateClip(path.c_str(), split != std::wstring::npos ? entry.c_str() : nullptr, type.c_str(),
                          YMS_CLIP_COPY, &out);
    return true;
}

bool YOMBlockReader::ClipRecord(YDKPtr<YMSMultimediaClip>& out)
{
    out.Release();
    uint8_t cached = 0;
    if (!Byte(cached) || cached > 1)
        return false;
    // 0 is followed by a type and a path, 1 by the 16 bytes of an id. Any other value was refused
    // above, since the length of what follows would be unknown.
    if (cached == 0)
        return ClipBody(out);
    YOSGUID id{};
    if (!Take(&id, sizeof(id)))
        return false;
    YDKPtr<YMSMultimediaFactory> media = YOMBoundService(g_oMultimediaFactory);
    if (!media.IsNull())
        media->FindClip(id, &out);
    return true;
}

// Complex shapes call this again for each member, and the depth test stops that recursion. An
// unknown kind fails, as its length cannot be known, while a shape the factory does not make comes
// back null.
bool YOMBlockReader::ShapeBody(uint32_t depth, YDKPtr<YOSShape>& out)
{
    uint32_t kind = 0;
    out.Release();
    if (depth > YOM_BLOCK_MAX_DEPTH || !U32(kind) || g_oGeometryFactory.IsNull())
        return false;
    switch (kind)
    {
    case YOS_SHAPE_RECTANGLE:
    case YOS_SHAPE_ELLIPSE:
    {
        float r[4];
        // All four numbers are needed before either shape can be made; a single one that is not
        // finite ends the reading.
        for (float& value : r)
            if (!F32(value) || !BlockFinite(value))
                return false;
        if (kind == YOS_SHAPE_RECTANGLE)
        {
            YDKPtr<YOSRectShape> rect;
            if (g_oGeometryFactory->CreateRectShape(r[0], r[1], r[2], r[3], nullptr, &rect))
                out.Attach(rect.Detach());
        }
        else
        {
            YDKPtr<YOSEllipticShape> oval;
            if (g_oGeometryFactory->CreateEllipticShape(r[0], r[1], r[2], r[3], nullptr, &oval))
                out.Attach(oval.Detach());
        }
        return true;
    }
    case YOS_SHAPE_POLYGON:
    {
        const YOSPOINT* points = nullptr;
        uint32_t count = 0;
        if (!Points(points, count))
            return false;
        YDKPtr<YOSPolygonShape> polygon;
        if (count > 0 && g_oGeometryFactory->CreatePolygonShape(points, count, nullptr, &polygon))
            out.Attach(polygon.Detach());
        return true;
    }
    case YOS_SHAPE_COMPLEX:
    {
        uint32_t count = 0;
        YDKPtr<YOSArray> members;
        // A member takes at least its 16-byte tag and the 4-byte kind, so 20 bytes for each must
        // be left before the first one is read.
        if (!U32(count) || !Room(count, kBlockTagSize + 4) || g_oObjectFactory.IsNull() ||
            !g_oObjectFactory->CreateArray(&members))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            YOSIID tag{};
            YDKPtr<YOSShape> member;
            if (!Take(&tag, sizeof(tag)) || std::memcmp(&tag, &IID_YOSShape, sizeof(tag)) != 0 ||
                !ShapeBody(depth + 1, member))
                return false;
            // A member that was read but not made is left out, and the others still form the
            // shape.
            if (!member.IsNull())
                members->Add(member.Get());
        }
        YDKPtr<YOSComplexShape> complex;
        if (g_oGeometryFactory->CreateComplexShape(members, nullptr, &complex))
            out.Attach(complex.Detach());
        return true;
    }
    default:
        return false;
    }
}

// The contract for all values: false means the position can no longer be relied on and everything
// above must fail too. True with null means the value was passed but there is nothing to hand
// over, so the caller leaves it out.
bool YOMBlockReader::LoadYOSObjectFromMemory(uint32_t depth, YDKPtr<YOSInterface>& out)
{
    YOSIID tag{};
    out.Release();
    if (depth > YOM_BLOCK_MAX_DEPTH || !Take(&tag, sizeof(tag)) || g_oObjectFactory.IsNull())
        return false;
    auto is = [&tag](const YOSIID& id) { return std::memcmp(&tag, &id, sizeof(tag)) == 0; };
    if (is(IID_YOSString) || is(IID_YOSXMLElement))
    {
        std::wstring text;
        bool present = false;
        YDKPtr<YOSString> string;
        if (!Text(text, &present))
            return false;
        // A count of 0 stands for no string at all and gives null. The count 1 with only the
        // closing zero gives an empty string.
        if (!present || !g_oObjectFactory->CreateString(text.c_str(), &string))
            return true;
        if (is(IID_YOSString))
        {
            out.Attach(string.Detach());
            return true;
        }
        YDKPtr<YOSObject> element;
        if (SetPropertyValueFromString(YOM_PROPERTY_TYPE_XML, string, &element))
            out.Attach(element.Detach());
        return true;
    }
    if (is(IID_YOSData))
    {
        uint32_t size = 0;
        if (!U32(size) || size > m_left)
            return false;
        YDKPtr<YOSData> data;
        // Data of size 0 gives null and not an empty object. The position moves on by the size in
        // either case, also when the data could not be made.
        if (size > 0 && g_oObjectFactory->CreateData(m_p, size, 0, &data))
            out.Attach(data.Detach());
        m_p += size;
        m_left -= size;
        return true;
    }
    if (is(IID_YOSShape))
    {
        YDKPtr<YOSShape> shape;
        if (!ShapeBody(depth, shape))
            return false;
        out.Attach(shape.Detach());
        return true;
    }
    if (is(IID_YOMObject))
    {
        YDKPtr<YOMObject> object;
        if (!ObjectRecord(depth + 1, object))
            return false;
        out.Attach(object.Detach());
        return true;
    }
    if (is(IID_YOSArray) || is(IID_YOSList))
    {
        uint32_t count = 0;
        // Each element has at least a tag, so 16 bytes for each must be left.
        if (!U32(count) || !Room(count, kBlockTagSize))
            return false;
        YDKPtr<YOSArray> array;
        YDKPtr<YOSList> list;
        for (uint32_t i = 0; i < count; ++i)
        {
            YDKPtr<YOSInterface> element;
            if (!LoadYOSObjectFromMemory(depth + 1, element))
                return false;
            // Elements that came back null are left out. The collection itself is made with the
            // first element that is kept, so one with none of them reads back as null.
            if (element.IsNull())
                continue;
            if (is(IID_YOSArray))
            {
                if (array.IsNull() && !g_oObjectFactory->CreateArray(&array))
                    return false;
                array->Add(element.Get());
            }
            else
            {
                if (list.IsNull() && !g_oObjectFactory->CreateList(&list))
                    return false;
                list->AddTail(element.Get());
            }
        }
        if (!array.IsNull())
            out.Attach(array.Detach());
        else if (!list.IsNull())
            out.Attach(list.Detach());
        return true;
    }
    if (is(IID_YOMAttachment))
    {
        uint8_t folder = 0;
        std::wstring path;
        if (!Byte(folder) || folder > 1 || !Text(path))
            return false;
        // A refused or failed attachment leaves the result null but still returns true, so an
        // object holding it as metadata is read without that entry.
        YDKPtr<YOMAttachment> attachment = BlockAttachment(path, folder == 1);
        if (!attachment.IsNull())
            out.Attach(attachment.Detach());
        return true;
    }
    if (is(IID_YMSMultimediaClip))
    {
        YDKPtr<YMSMultimediaClip> clip;
        if (!ClipRecord(clip))
            return false;
        if (!clip.IsNull())
            out.Attach(clip.Detach());
        return true;
    }
    // Where the unknown value ends cannot be told: nothing after it is read.
    YOM_CLIPBOARD_LOG(L"Load Failed! Invalid YOSObject type.\n");
    return false;
}

bool YOMBlockReader::RegionAreas(YOMObject* object, uint32_t depth)
{
    uint32_t count = 0;
    if (!U32(count))
        return false;
    // Comes before the test for a region, since every record carries this count and most checks
    // below only make sense when there are areas. With areas present, an object that is no region
    // fails the block.
    if (count == 0)
        return true;
    YDKPtr<YOMRegion> region = BlockAs<YOMRegion>(object);
    YOMObjectFactory* objects = m_objects.Get();
    if (region.IsNull() || objects == nullptr || !Room(count, kBlockTagSize + 4))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOSInterface> shapeValue, first, second;
        uint32_t layout = 0, items = 0;
        // Shape, layout, the two texts and the number of items, in the order the writer puts them.
        // Each item takes three words, so 12 bytes for each must be left.
        if (!LoadYOSObjectFromMemory(depth + 1, shapeValue) || !U32(layout) ||
            !LoadYOSObjectFromMemory(depth + 1, first) || !LoadYOSObjectFromMemory(depth + 1, second) ||
            !U32(items) || !Room(items, 12))
            return false;
        YDKPtr<YOMRegionArea> area;
        YDKPtr<YOSShape> shape = BlockAs<YOSShape>(shapeValue);
        YDKPtr<YOSString> firstText = BlockAs<YOSString>(first);
        YDKPtr<YOSString> secondText = BlockAs<YOSString>(second);
        if (!shape.IsNull())
            objects->CreateRegionArea(shape, firstText, secondText, layout, &area);
        for (uint32_t k = 0; k < items; ++k)
        {
            uint32_t item[3];
            // The items are read even when the area could not be made. Skipping them would leave
            // the position in the middle of this area.
            if (!Take(item, sizeof(item)))
                return false;
            if (!area.IsNull())
                area->AddItem(item[0], item[1], item[2]);
        }
        if (!area.IsNull())
            region->AddArea(area);
    }
    return true;
}

// Reads the fixed part, the metadata, the steps and options, and the body, makes the object, and
// then adds what was held back and the areas. The result is handed over only at the very end, so
// on false it stays null and the partly built object is released.
bool YOMBlockReader::ObjectRecord(uint32_t depth, YDKPtr<YOMObject>& out)
{
    out.Release();
    YOMObjectFactory* objects = m_objects.Get();
    YOMBlockRecord r;
    uint8_t fixed[kBlockFixedRecord];
    if (depth > YOM_BLOCK_MAX_DEPTH || objects == nullptr || !Take(fixed, sizeof(fixed)))
        return false;
    // type, corners, angle, two aux words (not read back), width, colour,
    // style, ends, fill, transparency.
    std::memcpy(&r.type, fixed, 4);
    std::memcpy(&r.x1, fixed + 4, 4);
    std::memcpy(&r.y1, fixed + 8, 4);
    std::memcpy(&r.x2, fixed + 12, 4);
    std::memcpy(&r.y2, fixed + 16, 4);
    std::memcpy(&r.angle, fixed + 20, 4);
    std::memcpy(&r.width, fixed + 32, 4);
    std::memcpy(&r.lineColor, fixed + 36, 4);
    std::memcpy(&r.lineStyle, fixed + 40, 4);
    std::memcpy(&r.lineEnds, fixed + 44, 4);
    std::memcpy(&r.fill, fixed + 48, 4);
    r.transparency = fixed[52];
    // Checked once here for all types, before a corner, angle or width reaches a creator.
    for (float value : {r.x1, r.y1, r.x2, r.y2, r.angle, r.width})
        if (!BlockFinite(value))
            return false;
    if (r.width < 0.0f)
        return false;

    uint32_t count = 0;
    // Held here because the bytes come before the body, and there is no object to give them to
    // until the body is read. Entries with an empty key or a null value are dropped.
    std::vector<std::pair<std::wstring, YDKPtr<YOSInterface>>> metadata;
    if (!U32(count) || !Room(count, 4 + kBlockTagSize))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::wstring key;
        YDKPtr<YOSInterface> value;
        if (!Text(key) || !LoadYOSObjectFromMemory(depth + 1, value))
            return false;
        if (!key.empty() && !value.IsNull())
            metadata.emplace_back(std::move(key), value);
    }
    std::vector<YOM_TRANSITION> steps;
    // The count is compared with the bytes left before the list is resized to it, so a count the
    // block cannot hold asks for no memory.
    if (!U32(count) || !Room(count, sizeof(YOM_TRANSITION)))
        return false;
    steps.resize(count);
    // The same count variable now takes the number of options, each an id of 4 bytes and a value
    // of 1 byte.
    if (!Take(steps.data(), steps.size() * sizeof(YOM_TRANSITION)) || !U32(count) || !Room(count, 5))
        return false;
    std::vector<std::pair<uint32_t, uint8_t>> options(count);
    for (auto& option : options)
        if (!U32(option.first) || !Byte(option.second))
            return false;

    YDKPtr<YOMObject> object;
    switch (r.type)
    {
    case YOM_OBJECT_LINE:
        objects->CreateLine(nullptr, r.x1, r.y1, r.x2, r.y2, r.width, r.lineColor, r.lineStyle, r.lineEnds,
                            r.transparency, &object);
        break;
    case YOM_OBJECT_RECTANGLE:
        objects->CreateRectangle(nullptr, r.x1, r.y1, r.x2, r.y2, r.angle, r.width, r.lineColor, r.lineStyle, r.fill,
                                 r.transparency, &object);
        break;
    case YOM_OBJECT_ELLIPSE:
        objects->CreateEllipse(nullptr, r.x1, r.y1, r.x2, r.y2, r.angle, r.width, r.lineColor, r.lineStyle, r.fill,
                               r.transparency, &object);
        break;
    case YOM_OBJECT_POLYGON:
    case YOM_OBJECT_STROKE:
    {
        const YOSPOINT* points = nullptr;
        uint32_t pointCount = 0;
        uint32_t shapeKind = 0;
        YDKPtr<YOSInterface> geometry;
        // Only a polygon has a kind and a geometry before its points. Both are read to get past
        // them, and neither is used for the object.
        if (r.type == YOM_OBJECT_POLYGON && (!U32(shapeKind) || !LoadYOSObjectFromMemory(depth + 1, geometry)))
            return false;
        // A polygon or stroke without points fails the record rather than becoming an empty
        // object.
        if (!Points(points, pointCount) || pointCount == 0)
            return false;
        if (r.type == YOM_OBJECT_POLYGON)
            objects->CreatePolygon(nullptr, r.x1, r.y1, r.x2, r.y2, r.angle, points, pointCount, r.width,
                                   r.lineColor, r.lineStyle, r.fill, r.transparency, &object);
        else
            objects->CreateStroke(nullptr, r.x1, r.y1, r.x2, r.y2, r.angle, points, pointCount, r.width,
                                  r.lineColor, r.lineStyle, r.fill, r.transparency, &object);
        break;
    }
    case YOM_OBJECT_TEXT:
    {
        std::wstring text;
        if (!Text(text))
            return false;
        objects->CreateRotatedText(nullptr, r.x1, r.y1, r.x2, r.y2, r.angle, r.width, r.lineColor, r.lineStyle,
                                   r.fill, r.transparency, text.c_str(), &object);
        break;
    }
    case YOM_OBJECT_IMAGE:
    {
        YDKPtr<YGSImage> image;
        if (!ImageRecord(image) || image.IsNull())
            return false;
        objects->CreateRotatedImageObject(nullptr, r.x1, r.y1, r.x2, r.y2, r.angle, image, r.transparency, &object);
        break;
    }
    case YOM_OBJECT_MULTIMEDIA:
    {
        YDKPtr<YMSMultimediaClip> clip;
        YDKPtr<YGSImage> preview;
        // Both records are read before either result is tested. A multimedia object needs its clip
        // and its preview; without one of them the record fails.
        if (!ClipRecord(clip) || !ImageRecord(preview) || clip.IsNull() || preview.IsNull())
            return false;
        objects->CreateRotatedMultimediaObject(r.x1, r.y1, r.x2, r.y2, r.angle, clip, preview, r.transparency,
                                               &object);
        break;
    }
    case YOM_OBJECT_GROUP:
    {
        // The group takes its children from page coordinates into its frame.
        YDKPtr<YOSList> children;
        if (!ChildList(depth, children))
            return false;
        objects->CreateGroup(nullptr, r.x1, r.y1, r.x2, r.y2, r.angle, children, &object);
        break;
    }
    case YOM_OBJECT_LAYER:
    case YOM_OBJECT_STROKE_COLLECTION:
    {
        if (r.type == YOM_OBJECT_LAYER)
            objects->CreateLayer(nullptr, nullptr, &object);
        else
            objects->CreateStrokeCollection(nullptr, nullptr, &object);
        // The container has to exist first, since the children are inserted into it as they are
        // read.
        if (object.IsNull() || !ChildrenInto(depth, object))
            return false;
        break;
    }
    case YOM_OBJECT_PAGE:
    {
        uint32_t mode = 0;
        uint8_t present = 0;
        YDKPtr<YOMObject> background;
        YDKPtr<YOSList> layers;
        // A page takes its size from the second corner, so both values must be above zero. The
        // layers are read in any case before that is tested.
        if (!U32(mode) || !Byte(present) || present > 1 || (present == 1 && !ObjectRecord(depth + 1, background)) ||
            !ChildList(depth, layers) || !(r.x2 > 0.0f) || !(r.y2 > 0.0f))
            return false;
        YDKPtr<YOMPage> page;
        if (!objects->CreatePage(nullptr, r.x2, r.y2, r.fill, layers, &page) || page.IsNull())
            return false;
        // Set after the page is made, as CreatePage is given only the size, the colour and the
        // layers.
        if (!background.IsNull() && !page->SetBackground(background, static_cast<int32_t>(mode)))
            return false;
        if (page->GetChildCount() > 0)
            page->SetActiveChildIndex(0);
        object = YDKPtr<YOMObject>(page.Get());
        break;
    }
    // The length of an unknown body cannot be told, so nothing after it could be read.
    default:
        YOM_CLIPBOARD_LOG(L"Load Failed! Invalid object type %u.\n", r.type);
        return false;
    }
    if (object.IsNull())
        return false;

    // What the creators do not take.
    if (object->GetLineEnds() != r.lineEnds)
        object->SetLineEnds(r.lineEnds);
    if (object->GetLineStyle() != r.lineStyle)
        object->SetLineStyle(r.lineStyle);
    if (object->GetFillColor() != r.fill)
        object->SetFillColor(r.fill);

    for (const auto& entry : metadata)
    {
        YDKPtr<YOSObject> value = BlockAs<YOSObject>(entry.second);
        if (!value.IsNull())
            object->SetMetadata(entry.first.c_str(), value, 0);
    }
    // Asking for the animation makes it: only when there is one to give.
    YDKPtr<YOMAnimation> animation;
    if (!steps.empty() || !options.empty())
        animation = BlockAs<YOMAnimation>(object);
    if (!animation.IsNull())
    {
        // The block keeps no step kinds: page steps are transitions, an
        // object's play on a click.
        const uint32_t kind = r.type == YOM_OBJECT_PAGE ? YOM_ANIMATION_TRANSITION : YOM_ANIMATION_ON_CLICK;
        for (const YOM_TRANSITION& step : steps)
            animation->Add(kind, 0xFFFFFFFFu, &step);
        // An option of 0 is set only where the new object has another value. An id with 0 on both
        // sides is skipped, as setting it would change nothing.
        for (const auto& option : options)
            if (option.second != 0 || animation->GetOption(option.first) != 0)
                animation->SetOption(option.first, option.second);
    }
    // The areas lie behind the body in the bytes and need the finished object to be added to.
    if (!RegionAreas(object, depth))
        return false;
    out.Attach(object.Detach());
    return true;
}
} // namespace

// Appends a header of 12 bytes, the two words given and the number of objects, followed by the
// records. Items that are no objects or that ObjectRecord refuses are not counted, and a null list
// gives a block with the count 0.
void YOMWriteObjectBlock(uint32_t kinds, uint32_t tag, YOSList* objects, std::vector<uint8_t>* out)
{
    YOMBlockWriter writer(*out);
    writer.U32(kinds);
    writer.U32(tag);
    const size_t at = writer.Mark();
    writer.U32(0);
    uint32_t written = 0;
    YDKPtr<YOSEnumeration> items;
    if (objects != nullptr && objects->CreateEnumeration(&items))
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            YDKPtr<YOMObject> object = BlockAs<YOMObject>(item);
            if (!object.IsNull() && writer.ObjectRecord(object, 0))
                ++written;
        }
    writer.Patch(at, written);
}

// A bare record without a header. False means nothing was added to the output.
bool YOMWriteObjectRecord(YOMObject* object, std::vector<uint8_t>* out)
{
    YOMBlockWriter writer(*out);
    return writer.ObjectRecord(object, 0);
}

// A bare tagged value without a header, in the form LoadYOSObjectFromMemory reads.
bool YOMWriteTaggedValue(YOSInterface* value, std::vector<uint8_t>* out)
{
    YOMBlockWriter writer(*out);
    return writer.SaveYOSObjectToMemoryIO(value, 0);
}

// Reads the two leading words without building any object, so a caller can look at them first. The
// outputs are left alone when there are fewer than 8 bytes.
bool YOMReadObjectBlockHeader(const uint8_t* bytes, size_t size, uint32_t* kinds, uint32_t* tag)
{
    if (bytes == nullptr || size < 8)
        return false;
    std::memcpy(kinds, bytes, 4);
    std::memcpy(tag, bytes + 4, 4);
    return true;
}

// All or nothing: one record that cannot be read gives false and a null list, and the objects made
// so far are released. A block with the count 0 succeeds and also leaves the list null, so callers
// have to expect null on success.
bool YOMReadObjectBlock(const uint8_t* bytes, size_t size, uint32_t* kinds, uint32_t* tag, YOSList** objects)
{
    *objects = nullptr;
    uint32_t count = 0;
    if (!YOMReadObjectBlockHeader(bytes, size, kinds, tag))
        return false;
    YOMBlockReader reader(bytes + 8, size - 8);
    // A block of 8 to 11 bytes passes the header test but fails here, as the count is missing. An
    // empty block is exactly 12 bytes long.
    if (!reader.U32(count) || !reader.Room(count, kBlockMinRecord))
        return false;
    // Limits the objects at the top of the block only; children inside them are not counted here.
    if (count > YOM_BLOCK_MAX_OBJECTS)
    {
        YOM_CLIPBOARD_LOG(L"A block of %u objects is refused.\n", count);
        return false;
    }
    YDKPtr<YOSList> list;
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOMObject> object;
        if (!reader.ObjectRecord(0, object))
            return false;
        // Made with the first object, which is why an empty block hands over no list.
        if (list.IsNull() && (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&list) || list.IsNull()))
            return false;
        list->AddTail(object.Get());
    }
    *objects = list.Detach();
    return true;
}
