// Operations on whole pages and documents of the object model: blank and
// untouched tests, the default page and document, page reset and page
// property copy, the printed page's layout, and small services (the x20
// scaling of capture-device units, the recogniser lookup, the locale test,
// the fixed-aspect-ratio test). GTK thread (they change documents).
#pragma once

#include <cstdint>

#include "YOSGeometry.h"

class YCSDevice;
class YGSPrinterGraphics;
class YOMDocument;
class YOMObject;
class YOMPage;
class YOSCollection;
struct YOM_TRANSITION;

// The page of a new document.
constexpr float YOM_PAGE_WIDTH = 1366.0f;
constexpr float YOM_PAGE_HEIGHT = 768.0f;

// Page flags of ResetPage and CopyPageProperties.
constexpr uint32_t YOM_PAGE_COLOR = 0x01;
constexpr uint32_t YOM_PAGE_BACKGROUND_IMAGE = 0x02;
constexpr uint32_t YOM_PAGE_BACKGROUND_MODE = 0x04;
constexpr uint32_t YOM_PAGE_OBJECTS = 0x08;
constexpr uint32_t YOM_PAGE_ANIMATIONS = 0x10;
// The item list and the region's areas.
constexpr uint32_t YOM_PAGE_ITEMS = 0x20;
constexpr uint32_t YOM_PAGE_METADATA = 0x40;
// Activity pages keep their transitions; the page template's paste.
constexpr uint32_t YOM_PAGE_ACTIVITY_RESET = 0x6F;
constexpr uint32_t YOM_PAGE_TEMPLATE_PASTE = 0x2E;

// DrawPrintPage flags.
constexpr uint32_t YOM_PRINT_FRAME = 0x01;
constexpr uint32_t YOM_PRINT_HEADER = 0x02;
constexpr uint32_t YOM_PRINT_FOOTER = 0x04;
constexpr uint32_t YOM_PRINT_NUMBER = 0x08;

// The looks of page transitions, which the model leaves to its views: a
// fade (YOM_EFFECT_TRANSPARENCY) brings the page in from the step's start
// opacity (the parameter's low byte), a wipe uncovers it and a push slides
// it in, both from the side in the parameter's low two bits (0 the left,
// 1 the right, 2 the top, 3 the bottom). Other effects show the whole page.
constexpr uint32_t YOM_TRANSITION_WIPE = 16;
constexpr uint32_t YOM_TRANSITION_PUSH = 256;

struct YOM_TRANSITION_LOOK
{
    // The part of the page rectangle the page covers.
    YOSRECT shown;
    // The page's shift, in the units of the rectangle.
    float dx;
    float dy;
    uint8_t opacity;
};

// The look of a step at its progress (0 to 1) over the page rectangle.
YOM_TRANSITION_LOOK GetTransitionLook(const YOM_TRANSITION& step, float progress, const YOSRECT& page);
// The look of the page's transition (its first step) at its progress over
// the rectangle; false while no transition of the page runs.
bool GetRunningTransitionLook(YOMObject* page, const YOSRECT& rect, YOM_TRANSITION_LOOK* out);

bool IsBlankPage(YOMObject* page);
bool IsUntouchedDocument(YOMObject* document);
// Keeps the first corner and the angle.
void ResizeObjectTo(YOMObject* object, float right, float bottom);
bool CreateDefaultPage(YOMPage** out);
bool CreateDefaultDocument(YOMDocument** out);
void ResetPage(YOMObject* page, uint32_t flags);
void CopyPageProperties(YOMObject* target, YOMObject* source, uint32_t flags);
// A page of zero or non-finite size is not drawn; false then.
bool DrawPrintPage(YGSPrinterGraphics* graphics, YOMObject* page, uint32_t flags, const wchar_t* header,
                   const wchar_t* footer, int32_t number);
YOSSIZE GetPageSizeTwentieths(YOMObject* object);
inline YOSPOINT ScalePointBy20(const YOSPOINT& point)
{
    return YOSPOINT{point.x * 20.0f, point.y * 20.0f};
}
inline float ScaleBy20(float value)
{
    return value * 20.0f;
}
// -1 without a recogniser of the kind; found ids are kept per kind.
int32_t GetRecognizerId(uint32_t kind);
// Forgets the kept ids (the recogniser manager changed).
void ResetRecognizerIds();
bool IsUSEnglishLocale();
// Whether the interactive system drives this device now (same device id);
// with `check`, only when no device in its tree carries the hardware's
// feature bit 3. False without the interactive system.
bool IsCurrentInteractiveTarget(YCSDevice* device, bool check);
// Turns interactive mode off; false without the interactive system.
bool DisableInteractiveMode();
bool IsFixedAspectRatio(YOMObject* object);
bool AreAllFixedAspectRatio(YOSCollection* objects);
