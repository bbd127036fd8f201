// The object view factory: document managers, page views, page sorters, the
// attachment list and the object properties panel; the other view creators
// answer false and leave out null until their views come.
#pragma once

#include "YDKCounted.h"
#include "YOMObjectView.h"

// Declares the plug-in's maker of document managers, page views, selection managers and side
// panels, reference counted through YDKCounted. The creators hand their result back through the
// last parameter and report success as a YOSBOOL. The module makes one instance, only where it has
// both an object factory and windows, and registers it under IID_YOMCanvasViewFactory.
class YOMCanvasViewFactoryImpl final : public YDKCounted<YOMCanvasViewFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateDocumentManager(YWSWindow* host, const wchar_t* name, uint32_t flags,
                                  YOMDocumentManager** out) override;
    // Shares its name with the typed form further down, as two other creators do; the argument
    // list alone picks the overload, and override makes the compiler reject a signature that
    // drifts from the interface.
    YOSBOOL CreateSinglePageView(YOSInterface* first, YOSInterface* second, YOSInterface** out) override;
    YOSBOOL CreateMultiPageView(YOSInterface* first, YOSInterface* second, YOSInterface** out) override;
    YOSBOOL CreateFileAttachmentView(YOSInterface* first, YOSInterface* second, YOSInterface** out) override;
    YOSBOOL CreateObjectPropertiesView(YOSInterface* first, YOSInterface* second, YOSInterface** out) override;
    YOSBOOL CreateSelectionManager(YOSInterface* view, YOSInterface** out) override;
    // Neighbouring uint32_t arguments convert into one another, so two swapped colours compile
    // without a warning; callers must keep to this order.
    YOSBOOL CreateSinglePageView(YOMDocumentManager* manager, YWSWindow* parent, uint32_t hostKind, uint32_t flags,
                                 uint32_t background, uint32_t fullScreenBackground, uint32_t pageBorder,
                                 uint32_t pageShadow, uint32_t selectionLine, uint32_t selectionFill, float handleSize,
                                 uint32_t handle, uint32_t rotationHandle, uint32_t rubberBandFill,
                                 uint32_t rubberBandBorder, uint32_t zoomBandFill, uint32_t zoomBandBorder,
                                 YOMView** out) override;
    YOSBOOL CreateSelectionManager(YOMView* owner, YWSWindow* window, YOMSelectionManagerCallback* callback,
                                   uint32_t layoutFlags, float horizontalSpacing, float verticalSpacing, float marginX,
                                   float marginY, float spare1, float spare2, YOSBOOL showInsertionMark,
                                   YOSBOOL copyOnlyFromOutside, uint32_t activeFill, uint32_t activeBorder,
                                   uint32_t inactiveFill, uint32_t inactiveBorder, YOMSelectionManager** out) override;
    // Hands back no object; what was read ahead and never opened is dropped in the module's
    // Shutdown.
    YOSBOOL LoadAhead(const wchar_t* path) override;
    YOSBOOL CreateMultiPageView(YOMDocumentManager* manager, YWSWindow* parent, uint32_t flags, uint32_t background,
                                uint32_t frame, uint32_t number, uint32_t activeFill, uint32_t activeBorder,
                                uint32_t inactiveFill, uint32_t inactiveBorder, YOMView** out) override;
};
