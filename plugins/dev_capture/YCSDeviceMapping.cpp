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
        const YOSRECT k = outline->GetBounds();
        const YOSRECT s = shape->GetBounds();
        const uint32_t align = style->GetAlignment();
        double dy = 0;
        if ((align & YCS_ALIGN_TOP) != 0)
            dy = s.top - k.top;
        else if ((align & YCS_ALIGN_VCENTER) != 0)
            dy = ((s.bottom - s.top) - (k.bottom - k.top)) / 2.0;
        else if ((align & YCS_ALIGN_BOTTOM) != 0)
            dy = s.bottom - k.bottom;
        double dx = 0;
        if ((align & YCS_ALIGN_LEFT) != 0)
            dx = s.left - k.left;
        else if ((align & YCS_ALIGN_HCENTER) != 0)
            dx = ((s.right - s.left) - (k.right - k.left)) / 2.0;
        else if ((align & YCS_ALIGN_RIGHT) != 0)
            dx = s.right - k.right;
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
