// What the page view hands to and hears from its neighbours: an outside pen
// that takes over pointer input, the callback that hears a view's pen input
// (collaboration windows), the in-place text editor's notifications and the
// region manager of activity pages.
//
// Threads: the GTK thread.
#pragma once

#include <cstdint>

#include "YOSInterface.h"
#include "activity/YSARegionManager.h"
#include "yom/YOMInteraction.h"

class YGSGraphics;
class YOMDocument;
class YOMDocumentManager;
class YOMObject;
class YOMView;
class YOSTransform;

// An outside pen is a tool object of its owner: a pressing input gets it as
// its tool, and the view draws its live output.
class YOMObjectPen : public YOMToolObject
{
};

// Pen input of a view, reported before the view acts on it. Points are page
// units; button 147 is the touch and pen button.
class YOMPenInputCallback
{
public:
    virtual ~YOMPenInputCallback() {}
    virtual void OnPenInputDown(uint32_t button, float x, float y, uint32_t toolCode, float lineWidth,
                                uint32_t lineColor, uint32_t lineStyle, uint32_t lineEnds, uint32_t fillColor,
                                uint32_t transparency) = 0;
    virtual void OnPenInputMove(uint32_t button, float x, float y) = 0;
    virtual void OnPenInputUp(uint32_t button, float x, float y) = 0;
};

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
