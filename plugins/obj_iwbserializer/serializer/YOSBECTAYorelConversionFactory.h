// The conversion to native objects: one interchange element read from
// content.xml becomes one object of the lesson, placed where the file puts
// it (the element's whole transform and the view box), with its marks,
// pictures and media; the members of an "iwb:group" become a native group.
// It keeps no state of its own: what one load collects lives in its load
// context, so loads on two threads share it.
#pragma once

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOMIWBContexts.h"
#include "YOSSVGMedia.h"
#include "YOSSVGShape.h"
#include "YOSSVGText.h"
#include "yom/YOMObjectModel.h"

class YOSBECTAYorelConversionFactory final : public YDKCounted<YOSInterface>
{
public:
    explicit YOSBECTAYorelConversionFactory(YOMObjectFactory* objects);

    // Its own id and the interface id.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Each hands out one reference to the object made and answers whether
    // one was made; the marks of the element's record ("LOCKED", "CLONE"
    // with "ONDRAG") are set on it.
    // A revealer is a grey shade over the whole page that slides away on a
    // click, whatever its own box.
    bool MakeRectangleObject(YOMObject** out, YOSSVGRectangle* element, float pageWidth, float pageHeight,
                             YOM_BECTA_LOAD_CONTEXT& context);
    bool MakeCircleObject(YOMObject** out, YOSSVGCircle* element, YOM_BECTA_LOAD_CONTEXT& context);
    bool MakeEllipseObject(YOMObject** out, YOSSVGEllipse* element, YOM_BECTA_LOAD_CONTEXT& context);
    // Arrow ends from the record's line shapes.
    bool MakeLineObject(YOMObject** out, YOSSVGLine* element, YOM_BECTA_LOAD_CONTEXT& context);
    // A highlighter stroke (the record's "highlight") at transparency 127.
    bool MakePolylineObject(YOMObject** out, YOSSVGPolyline* element, YOM_BECTA_LOAD_CONTEXT& context);
    bool MakePolygonObject(YOMObject** out, YOSSVGPolygon* element, YOM_BECTA_LOAD_CONTEXT& context);
    // A box without width reaches to the page's right side, one without
    // height is as tall as its text.
    bool MakeTextObject(YOMObject** out, YOSSVGText* element, float pageWidth, float pageHeight,
                        YOM_BECTA_LOAD_CONTEXT& context);
    // False (nothing made, the reason counted) for a picture the archive
    // lacks or that does not decode.
    bool MakeImageObject(YOMObject** out, YOSSVGImage* element, YOM_BECTA_LOAD_CONTEXT& context);
    // The media copied into the unpack folder; false without them.
    bool MakeVideoObject(YOMObject** out, YOSSVGMedia* element, YOM_BECTA_LOAD_CONTEXT& context);
    // Any drawing element, by its class, with the context's page size; false
    // for other classes.
    bool MakeObject(YOMObject** out, YOSIWBObject* element, YOM_BECTA_LOAD_CONTEXT& context);

    // The waiting natives of the members listed, taken out of the context
    // in list order, and their joint box (left, top, right, bottom).
    YDKPtr<YOSList> MakeGroupMembers(YOM_BECTA_LOAD_CONTEXT& context, const YOSIWBGroup& group, YOSIWBRect* bounds);
    // Each group of the document not made yet whose members wait in the
    // context (all of them when `requireAll`, else at least one) becomes a
    // native group appended to the container. True.
    bool MakeGroups(YOM_BECTA_LOAD_CONTEXT& context, YOMObject* container, bool requireAll);

    // Standard Base64 with "=" padding; a trailing partial group is left
    // out. Null for no text.
    static YDKPtr<YOSData> DecodeBase64(const wchar_t* text);

private:
    ~YOSBECTAYorelConversionFactory() override = default;

    // Rectangles and ellipses: a box, an angle, a stroke and a fill.
    typedef YOSBOOL (YOMObjectFactory::*BoxCreator)(const wchar_t*, float, float, float, float, float, float,
                                                     uint32_t, uint32_t, uint32_t, uint32_t, YOMObject**);
    bool _MakeBoxShape(YOMObject** out, YOSSVGShape* element, BoxCreator create, YOM_BECTA_LOAD_CONTEXT& context);
    // A grey box where a picture or video the load left out would be: the
    // page keeps its place, and the document names the part (leftOut).
    bool _MakePlaceholder(YOMObject** out, YOSSVGElement* element, const YOSIWBRect& box,
                          YOM_BECTA_LOAD_CONTEXT& context);
    bool _MakeGroup(YOM_BECTA_LOAD_CONTEXT& context, YOMObject* container, size_t index);

    YDKPtr<YOMObjectFactory> m_objects;
};

// The clip of an archive entry (its copy in the unpack folder), made once
// per load through the context's multimedia factory and kept in the
// context, empty ones too; null without a factory (nothing is copied then)
// or when it makes no clip (counted as a sound left out).
YDKPtr<YMSMultimediaClip> FindOrLoadClip(const std::wstring& entry, YOM_BECTA_LOAD_CONTEXT& context);
// The copy of the archive entry a reference names in the unpack folder, at
// most `limit` bytes: true with its path (and the entry's name), false with
// the reason counted (missing or broken as missing media, past the limit as
// too large).
bool YOMIWBUnpackEntry(const std::wstring& reference, uint64_t limit, YOM_BECTA_LOAD_CONTEXT& context,
                       std::wstring* entry, std::wstring* path);
// The picture of an archive entry, read once per load and kept in the
// context; null (the reason counted) when the archive lacks it, it is past
// the limit or it does not decode.
YDKPtr<YGSImage> YOMIWBLoadImage(const std::wstring& reference, YOM_BECTA_LOAD_CONTEXT& context);
// The revealer's slide: two click effects (codes 4 and 8) in "ANIMATION",
// and "ONCLICK" = "ANIMATION"; the metadata is set even when the object
// has no animation.
void AddRevealerAnimation(YOMObject* object);

// Where an element lands on the page: its box's centre through the whole
// transform and the view box, its sides scaled by the transform's scale on
// each axis, turned by its rotation (a mirroring transform mirrors the box).
struct YOMIWBPlacement
{
    YOSPOINT first;
    YOSPOINT second;
    float angle;
};
YOMIWBPlacement YOMIWBPlace(const YOSSVGElement& element, const YOSIWBRect& box, const YOM_BECTA_LOAD_CONTEXT& context);
// A point through the whole transform and the view box.
YOSPOINT YOMIWBMapPoint(const YOSSVGElement& element, float x, float y, const YOM_BECTA_LOAD_CONTEXT& context);
