// What the collaboration windows take from the process: the object model's
// and the object view's factories from the root, and the plug-in's own
// texts and pictures from the archive the kit is bound to.
#pragma once

#include <cstdint>
#include <string>

#include "YDKPtr.h"
#include "YOSGeometry.h"

class YGSBitmapImage;
class YGSGraphics;
class YOMCanvasViewFactory;
class YOMObjectFactory;

// Null when the service is not there. Factories given here come before the
// root's (a host that made them itself); null gives the root's again.
void YSASetCoteachFactories(YOMCanvasViewFactory* views, YOMObjectFactory* objects);
YDKPtr<YOMObjectFactory> YSACoteachObjectFactory();
YDKPtr<YOMCanvasViewFactory> YSACoteachViewFactory();
bool YSACoteachImage(const wchar_t* name, YGSBitmapImage** out);
// The text of the key, or the key itself.
std::wstring YSACoteachString(const wchar_t* key);
// The system's tick count; 0 without a system.
uint32_t YSATickCount();
// The image scaled into the rectangle; nothing without one.
void YSADrawImageIn(YGSGraphics* graphics, YGSBitmapImage* image, const YOSRECT& rect);
