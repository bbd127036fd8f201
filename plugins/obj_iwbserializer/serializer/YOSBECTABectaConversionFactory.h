// The conversion from native objects: one object of a lesson page becomes
// one interchange element, with its element extension, an "svg:a" where it
// carries a hyperlink or a sound, and the pictures and media it refers to
// written into the archive. The serializer calls it once per object on the
// thread that saves; it keeps no state of its own, so saves on two threads
// share it.
#pragma once

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOMIWBContexts.h"
#include "YOSIWBObjectFactory.h"
#include "yom/YOMObjectModel.h"

class YOSBECTABectaConversionFactory final : public YDKCounted<YOSInterface>
{
public:
    explicit YOSBECTABectaConversionFactory(YOSIWBObjectFactory* factory);

    // Its own id and the interface id.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Each hands out one reference to what it made (the link or switch
    // where one was made, else the element) and answers whether the object
    // converted; a false result hands out nothing and fails the save.
    bool ConvertLine(YOSIWBObject** out, YOMObject* object, YOM_BECTA_SAVE_CONTEXT& context);
    bool ConvertRectangle(YOSIWBObject** out, YOMObject* object, YOM_BECTA_SAVE_CONTEXT& context);
    bool ConvertCircle(YOSIWBObject** out, YOMObject* object, YOM_BECTA_SAVE_CONTEXT& context);
    bool ConvertEllipse(YOSIWBObject** out, YOMObject* object, YOM_BECTA_SAVE_CONTEXT& context);
    bool ConvertPolygon(YOSIWBObject** out, YOMObject* object, YOM_BECTA_SAVE_CONTEXT& context);
    bool ConvertPolyline(YOSIWBObject** out, YOMObject* object, YOM_BECTA_SAVE_CONTEXT& context);
    bool ConvertText(YOSIWBObject** out, YOMObject* object, YOM_BECTA_SAVE_CONTEXT& context);
    // A multimedia object whose media cannot be written is left out (true,
    // nothing handed out); its id still joins the current group.
    bool ConvertMultimedia(YOSIWBObject** out, YOMObject* object, YOM_BECTA_SAVE_CONTEXT& context);
    // The page's background image is marked as such and placed by the
    // page's placement (YOM_BACKGROUND_...) about the page centre.
    bool ConvertImage(YOSIWBObject** out, YOMObject* object, YOM_BECTA_SAVE_CONTEXT& context, bool background,
                      int32_t placement, float centreX, float centreY);
    // A rectangle over the page (corners x1, y1, x2, y2) filled with the
    // colour and marked as the page background.
    bool ConvertPageBackground(YOSIWBObject** out, uint32_t color, float x1, float y1, float x2, float y2,
                               YOM_BECTA_SAVE_CONTEXT& context);

private:
    ~YOSBECTABectaConversionFactory() override = default;

    YDKPtr<YOSIWBObjectFactory> m_factory;
};

// A native object as it stands on the page: the box (x, y, width, height;
// the sizes may be negative) and the angle, in page coordinates also inside
// groups.
struct YOMIWBObjectRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float angle = 0.0f;
};
bool GetObjectRect(YOMObject* object, YOMIWBObjectRect* rect);
// Makes the sizes positive, moving x and y; bit 0 set when the width was
// negative, bit 1 when the height was: the codes of the extension's flip.
int32_t NormalizeBox(YOMIWBObjectRect* rect);
// GetObjectRect, then NormalizeBox.
bool NormalizedRect(YOMObject* object, YOMIWBObjectRect* box);
// The polygon's points fitted into the box: each axis maps from the
// points' own extent (a zero extent keeps scale 1) so that the smallest
// coordinates land on x and y.
std::vector<YOSIWBPoint> FitPointsToBox(const YOSPOINT* points, uint32_t count, const YOMIWBObjectRect& box);
// An entry extension from a media type: lower-cased letters and digits, at
// most 16, "bin" when none is left.
std::wstring YOMIWBMediaExtension(const std::wstring& type);
