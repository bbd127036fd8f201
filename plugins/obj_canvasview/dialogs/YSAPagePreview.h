// The page previews of the page dialogs (transitions, animations): a page
// fitted into the preview window keeping its aspect, over the previews'
// background and inside their outline, painted off screen first. GTK
// thread.
#pragma once

#include <functional>

#include "YOSGeometry.h"

#include "YDKPtr.h"

class YDKEventManager;
class YGSGraphics;
class YOSEventListener;
class YOSTransform;
class YWSWindow;

// A preview shows a page of no page of its own as a page of this size.
constexpr float YSA_PREVIEW_PAGE_WIDTH = 1366.0f;
constexpr float YSA_PREVIEW_PAGE_HEIGHT = 768.0f;
constexpr uint32_t YSA_PREVIEW_BACKGROUND = 0xFFF6F8FCu;
constexpr uint32_t YSA_PREVIEW_OUTLINE = 0xFF8197C5u;

// The page rectangle fitted into (10, 10)-(width - 10, height - 10) and
// clipped to; `drawPage` draws the page there through the fitting transform
// (its pixels the clipped area) and answers false when there is none to
// draw, which shows "?". The outline goes around the fitted rectangle grown
// by `grow` on each side, its far edges one pixel in.
void YSADrawPagePreview(YGSGraphics* graphics, float width, float height, const YOSRECT& page, float grow,
                        const std::function<bool(YGSGraphics*, YOSTransform*, const YOSRECT&)>& drawPage);

// Paints the window through an off-screen picture of its client size.
void YSAPaintPreviewWindow(YWSWindow* window, YGSGraphics* graphics,
                           const std::function<void(YGSGraphics*, float, float)>& draw);

// Runs the layout's dialog modally with the listener hearing the dialog and
// its preview "WINDOW_PREVIEW" (kept in `preview` while it runs). Once the
// loop ends, `ended` runs (it stops the preview), the event manager made
// meanwhile goes and the dialog is destroyed. 1 (OK) or 2 (cancel, or no
// dialog).
uint32_t YSARunPreviewDialog(const wchar_t* layout, YWSWindow* parent, YOSEventListener* listener,
                             YWSWindow** window, YDKPtr<YWSWindow>& preview, YDKEventManager** events,
                             const std::function<void()>& ended);
