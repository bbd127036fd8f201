// What the page view hands to and hears from its neighbours: the in-place
// text editor's notifications and the region manager of activity pages (the
// outside pen and the callback that hears a view's pen input are public, in
// YOMView.h).
//
// Threads: the GTK thread.
#pragma once

#include <cstdint>

#include "YOMView.h"
#include "YOSInterface.h"
#include "activity/YSARegionManager.h"
#include "yom/YOMInteraction.h"

class YGSGraphics;
class YOMDocument;
class YOMDocumentManager;
class YOMObject;
class YOMView;
class YOSTransform;

// The in-place text editor tells its page view, and takes the page's zoom
// from it.
class YSATextObjectEditorNotify
{
public:
    virtual ~YSATextObjectEditorNotify() {}
    // A new transform: the zoom (flag 2) then, without flag 1, the scroll.
    virtual bool GetViewTransform(uint32_t flags, YOSTransform** out) = 0;
    virtual uint32_t OnTextEditorChanged() = 0;
    virtual void OnTextEditorDone() = 0;
    virtual void OnTextEditorFramePressed(uint32_t input, float x, float y) = 0;
    virtual void OnTextEditorHandlePressed(uint32_t input, uint32_t handle, float x, float y) = 0;
};
