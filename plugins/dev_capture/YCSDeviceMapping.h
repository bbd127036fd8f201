// The device mapping of a mounting style, surface shape and class outline,
// through which a simple device maps its points, and the drawing of a
// class's display picture under such a mapping. The device computes its own
// from its style and shape; the settings windows compute one for a pending
// style and shape the device does not have yet.
#pragma once

#include "YDKPtr.h"
#include "ycs/YCSDevices.h"

class YGSGraphics;
class YGSImage;

// The style's transform followed by the translation that aligns the outline
// on the shape as the style's alignment says; null when that is the identity
// (no mapping), or without a style. Without an outline or a shape only the
// style's transform counts. Takes no lock.
YDKPtr<YOSTransform> YCSComputeMapping(YCSMountingStyle* style, YOSShape* shape, YOSShape* outline);

// Draws the picture scaled into the bounds (the class outline's) under the
// mapping, when there is one, followed by the graphics' own transform; the
// graphics' state is as before afterwards.
void YCSDrawDisplayImage(YGSGraphics* graphics, YGSImage* image, const YOSRECT& bounds, YOSTransform* mapping);
