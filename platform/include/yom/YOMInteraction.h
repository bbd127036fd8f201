// The object model's interaction objects: the stroke builder that turns pen
// samples into strokes, and the interface strokes answer besides YOMObject.
// The factory makes them (YOMObjectFactory::CreateStrokeBuilder).
#pragma once

#include "yom/YOMObjectModel.h"

// Strokes (kind YOM_OBJECT_STROKE) answer this id as well.
class YOMInkStroke : public YOMObject
{
};

// Collects the samples of one pen stroke at a time. Samples carry the tick
// count (milliseconds) they were taken at; a sample closer than
// YOM_STROKE_MIN_STEP to the one kept before it is dropped, the end sample
// always kept. The finished stroke has the builder's width, colour and
// transparency and per-point times in milliseconds from the first sample.
constexpr float YOM_STROKE_MIN_STEP = 0.5f;

class YOMStrokeBuilder : public YOSInterface
{
public:
    virtual float GetWidth() = 0;
    // Positive and finite; takes effect from the next stroke begun.
    virtual YOSBOOL SetWidth(float width) = 0;
    virtual uint32_t GetColor() = 0;
    virtual YOSBOOL SetColor(uint32_t color) = 0;
    virtual uint32_t GetTransparency() = 0;
    // 0 to 255.
    virtual YOSBOOL SetTransparency(uint32_t alpha) = 0;

    // False while a stroke is open (end it first) or for a point not finite.
    virtual YOSBOOL Begin(float x, float y, uint32_t tick) = 0;
    // False without an open stroke.
    virtual YOSBOOL Move(float x, float y, uint32_t tick) = 0;
    // Closes the stroke and hands out the finished, detached stroke; false
    // without an open stroke.
    virtual YOSBOOL End(float x, float y, uint32_t tick, YOMObject** out) = 0;
    // Drops an open stroke.
    virtual void Cancel() = 0;
    virtual YOSBOOL IsOpen() = 0;
    // The stroke in progress, for drawing it live; valid until the next
    // sample.
    virtual uint32_t GetPointCount() = 0;
    virtual const YOSPOINT* GetPoints() = 0;
    virtual const uint32_t* GetTimes() = 0;
};
