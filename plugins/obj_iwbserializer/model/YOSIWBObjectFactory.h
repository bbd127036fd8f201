// Makes every object of the interchange model. It keeps no state: elements
// number themselves from the counters of the document they are made for,
// passed to each creation.
#pragma once

#include <atomic>
#include <vector>

#include "YOSIWBDocument.h"
#include "YOSSVGGroup.h"
#include "YOSSVGMedia.h"
#include "YOSSVGShape.h"
#include "YOSSVGText.h"

// Lives on the heap only: the destructor is private, so a local variable or a plain delete outside
// the class does not compile. Whoever creates it with new owns the first reference and gives it up
// with Release.
class YOSIWBObjectFactory : public YOSInterface
{
public:
    int32_t Retain() override;
    int32_t Release() override;
    // Its own id and the interface id.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Each stores the new object (count 1) and answers 0; 1 for a null
    // out-pointer.
    int32_t CreateDocument(bool withSVGDocument, YOSIWBDocument** out);
    int32_t CreateSVGDocument(bool withPageSet, YOSSVGDocument** out);
    int32_t CreatePageSet(YOSSVGPageSet** out);
    // The counters are a non-const reference, so a page and the elements meant for the same
    // document should be given the same object; separate counters would number independently.
    int32_t CreatePage(YOSIWBCounters& counters, const wchar_t* id, YOSSVGPage** out);
    int32_t CreateRectangle(YOSIWBCounters& counters, float x, float y, float width, float height,
                            YOSSVGRectangle** out);
    int32_t CreateColorComponent(uint8_t red, uint8_t green, uint8_t blue, YOSSVGColorComponent** out);
    int32_t CreateCircle(YOSIWBCounters& counters, float cx, float cy, float radius, YOSSVGCircle** out);
    int32_t CreateEllipse(YOSIWBCounters& counters, float cx, float cy, float rx, float ry, YOSSVGEllipse** out);
    int32_t CreateLine(YOSIWBCounters& counters, float x1, float y1, float x2, float y2, YOSSVGLine** out);
    int32_t CreateGroup(YOSSVGGroup** out);
    int32_t CreateLink(YOSIWBCounters& counters, const wchar_t* target, const wchar_t* id, YOSSVGLink** out);
    // points may be null, which makes an empty shape; count is then ignored. The array is copied
    // during the call and need not outlive it.
    int32_t CreatePolygon(YOSIWBCounters& counters, const YOSIWBPoint* points, uint32_t count, YOSSVGPolygon** out);
    int32_t CreatePolyline(YOSIWBCounters& counters, const YOSIWBPoint* points, uint32_t count,
                           YOSSVGPolyline** out);
    int32_t CreateText(YOSIWBCounters& counters, float x, float y, float width, float height, YOSSVGText** out);
    int32_t CreateTSpan(YOSIWBCounters& counters, YOSSVGTSpan** out);
    int32_t CreateTSpanExt(YOSIWBTSpanExt** out);
    int32_t CreateElementExt(YOSIWBElementExt** out);
    // Takes no counters: the link extension is tied to its SVG object by ref. A null ref is
    // accepted and treated as empty text.
    int32_t CreateLinkExt(const wchar_t* file, const wchar_t* ref, YOSIWBLinkExt** out);
    int32_t CreateIWBGroup(YOSIWBGroup** out);
    int32_t CreateImage(YOSIWBCounters& counters, float x, float y, float width, float height, const wchar_t* id,
                        const wchar_t* path, bool writeRequiredExtensions, YOSSVGImage** out);
    int32_t CreateVideo(YOSIWBCounters& counters, float x, float y, float width, float height, const wchar_t* id,
                        const wchar_t* path, bool writeRequiredExtensions, YOSSVGMedia** out);
    int32_t CreateAudio(YOSIWBCounters& counters, const wchar_t* path, YOSSVGMedia** out);
    int32_t CreateSwitch(YOSIWBCounters& counters, YOSSVGSwitch** out);

private:
    // Private so that Release, a member, is the one place that deletes the factory, after the last
    // reference is gone.
    ~YOSIWBObjectFactory() override = default;

    std::atomic<int32_t> m_count{1};
};
