// The object factory: makes every kind of model object.
#pragma once

#include "YOMCounted.h"
#include "yom/YOMObjectModel.h"

class YOMObjectFactoryImpl final : public YOMCounted<YOMObjectFactory>
{
public:
    YOSBOOL CreateDocument(const wchar_t* idText, YOSList* pages, YOMDocument** out) override;
    YOSBOOL CreatePage(const wchar_t* idText, float width, float height, uint32_t color, YOSList* layers,
                       YOMPage** out) override;
    YOSBOOL CreateLayer(const wchar_t* idText, YOSList* children, YOMObject** out) override;
    YOSBOOL CreateGroup(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle, YOSList* children,
                        YOMObject** out) override;
    YOSBOOL CreateContainer(const wchar_t* idText, YOSList* children, YOMObject** out) override;
    YOSBOOL CreateLine(const wchar_t* idText, float x1, float y1, float x2, float y2, float width, uint32_t lineColor,
                       uint32_t lineStyle, uint32_t lineEnds, uint32_t transparency, YOMObject** out) override;
    YOSBOOL CreateRectangle(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle, float width,
                            uint32_t lineColor, uint32_t lineStyle, uint32_t fillColor, uint32_t transparency,
                            YOMObject** out) override;
    YOSBOOL CreateEllipse(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle, float width,
                          uint32_t lineColor, uint32_t lineStyle, uint32_t fillColor, uint32_t transparency,
                          YOMObject** out) override;
    YOSBOOL CreatePolygon(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle,
                          const YOSPOINT* points, uint32_t count, float width, uint32_t lineColor, uint32_t lineStyle,
                          uint32_t fillColor, uint32_t transparency, YOMObject** out) override;
    YOSBOOL CreateStroke(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle,
                         const YOSPOINT* points, uint32_t count, float width, uint32_t lineColor, uint32_t lineStyle,
                         uint32_t fillColor, uint32_t transparency, YOMObject** out) override;
    YOSBOOL CreateRotatedText(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle, float width,
                              uint32_t lineColor, uint32_t lineStyle, uint32_t fillColor, uint32_t transparency,
                              const wchar_t* rtf, YOMObject** out) override;
    YOSBOOL CreateRotatedImageObject(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle,
                                     YGSImage* image, uint32_t transparency, YOMObject** out) override;
    YOSBOOL CreateImageObject(const wchar_t* idText, float x, float y, YGSImage* image, YOMObject** out) override;
    uint32_t RegisterDrawFlag(const YOSGUID* id) override;
    uint32_t RegisterHitKind(const YOSGUID* id) override;
    YOSBOOL CreateStrokeBuilder(const wchar_t* idText, uint32_t color, uint32_t alpha, uint32_t, uint32_t,
                                YOMStrokeBuilder** out) override;
    YOSBOOL CreateSelection(const wchar_t* idText, float handleSize, uint32_t line, uint32_t fill, uint32_t handle,
                            uint32_t rotation, YOMDocument* document, YOMObject** out) override;
    YOSBOOL CreateStrokeCollection(const wchar_t* idText, YOSList* strokes, YOMObject** out) override;
    YOSBOOL CreateLineTool(float width, uint32_t color, uint32_t style, uint32_t ends, uint32_t alpha,
                           YOMToolObject** out) override;
    YOSBOOL CreateRectangleTool(float width, uint32_t color, uint32_t style, uint32_t fill, uint32_t alpha,
                                YOMToolObject** out) override;
    YOSBOOL CreateEllipseTool(float width, uint32_t color, uint32_t style, uint32_t fill, uint32_t alpha,
                              YOMToolObject** out) override;
    YOSBOOL CreatePolygonTool(const YOSPOINT* points, uint32_t count, float width, uint32_t color, uint32_t style,
                              uint32_t fill, uint32_t alpha, YOMToolObject** out) override;
    YOSBOOL CreateTextTool(const wchar_t* text, const wchar_t* face, float size, uint32_t style, uint32_t color,
                           uint32_t flags, YOMToolObject** out) override;
    YOSBOOL CreateInkTool(float width, uint32_t color, uint32_t alpha, uint32_t brush, uint32_t,
                          YOMToolObject** out) override;
    YOSBOOL CreateRegionArea(YOSShape* shape, YOSString* name, YOSString* value, uint32_t flags,
                             YOMRegionArea** out) override;
    YOSBOOL CreateAttachment(const wchar_t* path, uint32_t folder, uint32_t temporary, YOMAttachment** out) override;
    YOSBOOL CreateRotatedMultimediaObject(float x1, float y1, float x2, float y2, float angle, YMSMultimediaClip* clip,
                                          YGSImage* preview, uint32_t transparency, YOMObject** out) override;
    YOSBOOL CreateMultimediaObject(float x, float y, YMSMultimediaClip* clip, YGSImage* preview, uint32_t transparency,
                                   YOMObject** out) override;
    YOSBOOL CreateMediaObject(float x1, float y1, float x2, float y2, float angle, const wchar_t* path,
                              const wchar_t* type, YGSImage* preview, uint32_t transparency, YOMObject** out) override;
    YOSBOOL CreateUnpackFolder(YOSString** path, YOSObject** keeper) override;
};
