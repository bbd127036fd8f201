// Small geometry of page objects the views share: transforms about a
// rectangle's centre or fitting one rectangle into another, bounds read in
// the un-animated state, a selection in z-order, the leaves of stroke
// collections, rectangle tests and the visible part of a scrolled window.
// Stateless; any thread that may read the objects.
#pragma once

#include "YDKPtr.h"
#include "YOSGeometry.h"

class YOMObject;
class YOSCollection;
class YOSList;
class YWSWindow;

// Equal coordinates and a zero angle are within this.
constexpr float YOM_GEOMETRY_TOLERANCE = 0.0001f;

// None when |angle| < 0.0001.
YDKPtr<YOSTransform> CreateRotationAboutCenter(float x1, float y1, float x2, float y2, float angle);
// Uniform scale of the source into the target (which counts its edge
// pixels), centred along the longer room; the source's origin is not
// subtracted. None for an empty or non-finite source.
YDKPtr<YOSTransform> FitRectPreservingAspect(float sx1, float sy1, float sx2, float sy2, float tl, float tt, float tr,
                                             float tb);
// The objects of the collection that are children of the container, in the
// container's order; out is made on first use.
bool GetSelectedChildrenInOrder(YOMObject* container, YOSCollection* objects, YOSList** out);
// A stroke collection contributes its leaves, any other object itself.
bool CollectLeafObjects(YOMObject* object, YOSList** out);
// The corners read with the rest state pushed.
YOSRECT GetObjectBounds(YOMObject* object);
YOSRECT GetObjectsBounds(YOSCollection* objects);
bool HaveSameBounds(YOMObject* a, YOMObject* b);
// Normalised rectangles; touching ones overlap.
bool RectsOverlap(const YOSRECT& a, const YOSRECT& b);
YOSRECT& NormalizeRect(YOSRECT& rect);
// The scrolled content's part the window shows: the bars' positions (0 for
// a missing or hidden bar) and the client size from there.
YOSRECT GetClientRectWithoutScrollBars(YWSWindow* window);

// Reads the object in its rest state while alive (when it is animated).
class YOMRestState
{
public:
    explicit YOMRestState(YOMObject* object);
    ~YOMRestState();
    YOMRestState(const YOMRestState&) = delete;
    YOMRestState& operator=(const YOMRestState&) = delete;

private:
    YDKPtr<class YOMAnimation> m_animation;
};
