/*
 * Builds model objects with new and hands them out through out-pointers. Each creation method runs
 * one constructor and passes the result to FactoryStore, which either gives the caller the initial
 * reference or drops the object. Creation answers 0 for success and 1 for a null out-pointer, the
 * reverse of QueryInterface, where 1 means success. The only state is the factory's own reference
 * count; the counters belong to the caller and are passed on by reference.
 */
#include "YOSIWBObjectFactory.h"

namespace
{
// Hands over the count of 1 that the object was born with, so no Retain is needed and the caller
// owes exactly one Release. The null check comes after construction: the constructor has already
// run when 1 is returned, and the object must be released here or nobody would hold it.
template <class T> int32_t FactoryStore(T* made, T** out)
{
    if (out == nullptr)
    {
        made->Release();
        return 1;
    }
    *out = made;
    return 0;
}
} // namespace

int32_t YOSIWBObjectFactory::Retain()
{
    return m_count.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t YOSIWBObjectFactory::Release()
{
    // fetch_sub returns the value before the subtraction, so the extra - 1 gives the new count: a
    // previous value of 1 yields 0 and deletes the factory.
    const int32_t count = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YOSIWBObjectFactory::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    // An unknown id clears the caller's pointer, so a failed query does not leave an old value
    // that looks like a result.
    if (!YOSIsEqualId(id, IID_YOSIWBObjectFactory) && !YOSIsEqualId(id, IID_YOSInterface))
    {
        *out = nullptr;
        return 0;
    }
    Retain();
    *out = this;
    return 1;
}

int32_t YOSIWBObjectFactory::CreateDocument(bool withSVGDocument, YOSIWBDocument** out)
{
    auto* document = new YOSIWBDocument();
    // The SVG document is cleared before the pointer is handed out, so a caller that passed false
    // receives a document already without one.
    if (!withSVGDocument)
        document->SetSVGDocument(nullptr);
    return FactoryStore(document, out);
}

int32_t YOSIWBObjectFactory::CreateSVGDocument(bool withPageSet, YOSSVGDocument** out)
{
    return FactoryStore(new YOSSVGDocument(withPageSet), out);
}

int32_t YOSIWBObjectFactory::CreatePageSet(YOSSVGPageSet** out)
{
    return FactoryStore(new YOSSVGPageSet(), out);
}

int32_t YOSIWBObjectFactory::CreatePage(YOSIWBCounters& counters, const wchar_t* id, YOSSVGPage** out)
{
    return FactoryStore(new YOSSVGPage(counters, id), out);
}

int32_t YOSIWBObjectFactory::CreateRectangle(YOSIWBCounters& counters, float x, float y, float width, float height,
                                             YOSSVGRectangle** out)
{
    return FactoryStore(new YOSSVGRectangle(counters, x, y, width, height), out);
}

int32_t YOSIWBObjectFactory::CreateColorComponent(uint8_t red, uint8_t green, uint8_t blue,
                                                  YOSSVGColorComponent** out)
{
    return FactoryStore(new YOSSVGColorComponent(red, green, blue), out);
}

int32_t YOSIWBObjectFactory::CreateCircle(YOSIWBCounters& counters, float cx, float cy, float radius,
                                          YOSSVGCircle** out)
{
    return FactoryStore(new YOSSVGCircle(counters, cx, cy, radius), out);
}

int32_t YOSIWBObjectFactory::CreateEllipse(YOSIWBCounters& counters, float cx, float cy, float rx, float ry,
                                           YOSSVGEllipse** out)
{
    return FactoryStore(new YOSSVGEllipse(counters, cx, cy, rx, ry), out);
}

int32_t YOSIWBObjectFactory::CreateLine(YOSIWBCounters& counters, float x1, float y1, float x2, float y2,
                                        YOSSVGLine** out)
{
    return FactoryStore(new YOSSVGLine(counters, x1, y1, x2, y2), out);
}

int32_t YOSIWBObjectFactory::CreateGroup(YOSSVGGroup** out)
{
    return FactoryStore(new YOSSVGGroup(), out);
}

int32_t YOSIWBObjectFactory::CreateLink(YOSIWBCounters& counters, const wchar_t* target, const wchar_t* id,
                                        YOSSVGLink** out)
{
    return FactoryStore(new YOSSVGLink(counters, target, id), out);
}

int32_t YOSIWBObjectFactory::CreatePolygon(YOSIWBCounters& counters, const YOSIWBPoint* points, uint32_t count,
                                           YOSSVGPolygon** out)
{
    // The points are copied and the copy is moved into the polygon, so the caller may free its
    // array after the call. A null array gives an empty polygon whatever count says; otherwise
    // points must hold at least count entries, since points + count is the end of the range read.
    std::vector<YOSIWBPoint> copy;
    if (points != nullptr)
        copy.assign(points, points + count);
    return FactoryStore(new YOSSVGPolygon(counters, std::move(copy)), out);
}

int32_t YOSIWBObjectFactory::CreatePolyline(YOSIWBCounters& counters, const YOSIWBPoint* points, uint32_t count,
                                            YOSSVGPolyline** out)
{
    // Same contract as CreatePolygon: null gives no points, and three points with a count of 3 are
    // copied in order, with no closing point added here.
    std::vector<YOSIWBPoint> copy;
    if (points != nullptr)
        copy.assign(points, points + count);
    return FactoryStore(new YOSSVGPolyline(counters, std::move(copy)), out);
}

int32_t YOSIWBObjectFactory::CreateText(YOSIWBCounters& counters, float x, float y, float width, float height,
                                        YOSSVGText** out)
{
    return FactoryStore(new YOSSVGText(counters, x, y, width, height), out);
}

int32_t YOSIWBObjectFactory::CreateTSpan(YOSIWBCounters& counters, YOSSVGTSpan** out)
{
    return FactoryStore(new YOSSVGTSpan(counters), out);
}

int32_t YOSIWBObjectFactory::CreateTSpanExt(YOSIWBTSpanExt** out)
{
    return FactoryStore(new YOSIWBTSpanExt(), out);
}

int32_t YOSIWBObjectFactory::CreateElementExt(YOSIWBElementExt** out)
{
    return FactoryStore(new YOSIWBElementExt(), out);
}

int32_t YOSIWBObjectFactory::CreateLinkExt(const wchar_t* file, const wchar_t* ref, YOSIWBLinkExt** out)
{
    // A null ref becomes an empty string, because the constructor takes a string object; file is
    // passed on as it came, null included.
    return FactoryStore(new YOSIWBLinkExt(file, YDKString(ref != nullptr ? ref : L"")), out);
}

int32_t YOSIWBObjectFactory::CreateIWBGroup(YOSIWBGroup** out)
{
    return FactoryStore(new YOSIWBGroup(), out);
}

int32_t YOSIWBObjectFactory::CreateImage(YOSIWBCounters& counters, float x, float y, float width, float height,
                                         const wchar_t* id, const wchar_t* path, bool writeRequiredExtensions,
                                         YOSSVGImage** out)
{
    return FactoryStore(new YOSSVGImage(counters, x, y, width, height, id, path, writeRequiredExtensions), out);
}

int32_t YOSIWBObjectFactory::CreateVideo(YOSIWBCounters& counters, float x, float y, float width, float height,
                                         const wchar_t* id, const wchar_t* path, bool writeRequiredExtensions,
                                         YOSSVGMedia** out)
{
    // Video and audio share one class, and the kind constant tells them apart. Audio uses the
    // shorter constructor, with no position, size or id.
    return FactoryStore(new YOSSVGMedia(counters, x, y, width, height, YOSSVGMedia::kVideo, id, path,
                                        writeRequiredExtensions),
                        out);
}

int32_t YOSIWBObjectFactory::CreateAudio(YOSIWBCounters& counters, const wchar_t* path, YOSSVGMedia** out)
{
    return FactoryStore(new YOSSVGMedia(counters, YOSSVGMedia::kAudio, path), out);
}

int32_t YOSIWBObjectFactory::CreateSwitch(YOSIWBCounters& counters, YOSSVGSwitch** out)
{
    return FactoryStore(new YOSSVGSwitch(counters), out);
}
