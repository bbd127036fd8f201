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
class YTDDeviceManager;
class YWSWindow;

// Null when the service is not there. Factories given here come before the
// root's (a host that made them itself); null gives the root's again.
void YSASetCoteachFactories(YOMCanvasViewFactory* views, YOMObjectFactory* objects);
YDKPtr<YOMObjectFactory> YSACoteachObjectFactory();
YDKPtr<YOMCanvasViewFactory> YSACoteachViewFactory();
// The tablet device system's manager: the one given (a test's), else the
// root's; null without one.
void YSASetCoteachDeviceManager(YTDDeviceManager* manager);
// A test's process that stands for one without a tablet device system:
// the root's manager is not taken.
void YSAHideCoteachDeviceSystem(bool hidden);
YDKPtr<YTDDeviceManager> YSACoteachDeviceManager();
// Asks the teacher whether to end the collaboration (a yes/no box over the
// window, answering the pressed button's bit); a test may answer instead.
void YSASetCoteachConfirm(uint32_t (*answer)(YWSWindow* window));
uint32_t YSACoteachConfirmClose(YWSWindow* window);
bool YSACoteachImage(const wchar_t* name, YGSBitmapImage** out);
// The text of the key, or the key itself.
std::wstring YSACoteachString(const wchar_t* key);
// The system's tick count; 0 without a system.
uint32_t YSATickCount();
// The image scaled into the rectangle; nothing without one.
void YSADrawImageIn(YGSGraphics* graphics, YGSBitmapImage* image, const YOSRECT& rect);
