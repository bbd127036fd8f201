#include "YCSDeviceMapping.h"

#include "YCSCaptureGlobals.h"
#include "YDKGlobals.h"
#include "ygs/YGSGraphics.h"

YDKPtr<YOSTransform> YCSComputeMapping(YCSMountingStyle* style, YOSShape* shape, YOSShape* outline)
{
    YDKPtr<YOSTransform> mapping;
    if (g_oGeometryFactory.IsNull() || style == nullptr || !g_oGeometryFactory->CreateTranslation(0, 0, &mapping) ||
        mapping.IsNull())
        return YDKPtr<YOSTransform>();
    YDKPtr<YOSTransform> transform;
    if (style->GetTransform(&transform) && !transform.IsNull())
        mapping->Append(transform);
    if (outline != nullptr && shape != nullptr)
    {
        double dx = 0, dy = 0;
        YCSAlignmentOffset(style->GetAlignment(), outline->GetBounds(), shape->GetBounds(), &dx, &dy);
        mapping->Translate(dx, dy);
    }
    if (mapping->IsIdentity())
        mapping.Release();
    return mapping;
}

void YCSDrawDisplayImage(YGSGraphics* graphics, YGSImage* image, const YOSRECT& bounds, YOSTransform* mapping)
{
    if (graphics == nullptr || image == nullptr)
        return;
    graphics->SaveState();
    // A copy: appending the graphics' transform must leave the caller's as it was.
    YDKPtr<YOSTransform> combined = YCSCopyOf<YOSTransform>(mapping);
    if (!combined.IsNull())
    {
        YDKPtr<YOSTransform> current;
        if (graphics->GetTransform(&current) && !current.IsNull())
            combined->Append(current);
        graphics->SetTransform(combined);
    }
    graphics->DrawImageScaled(image, bounds.left, bounds.top, bounds.right, bounds.bottom);
    graphics->RestoreState();
}
