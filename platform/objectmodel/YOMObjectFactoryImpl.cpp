#include "YOMObjectFactoryImpl.h"

#include <algorithm>

#include "YDKGlobals.h"
#include "YOMObjectImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
// Hands out a made node as the interface the creator answers.
template <class Face> YOSBOOL HandOut(YOMNode* node, Face** out)
{
    if (out == nullptr)
    {
        if (node != nullptr)
            node->ReleaseNode();
        return 0;
    }
    *out = node != nullptr ? static_cast<Face*>(node->AsObject()) : nullptr;
    return node != nullptr ? 1 : 0;
}

YOMNode* Make(uint32_t kind, const wchar_t* idText)
{
    YOMNode* node = YOMNode::Create(kind);
    node->KeepIdText(idText);
    return node;
}

// Adds the list's objects; a list that cannot be added drops the node.
YOMNode* WithChildren(YOMNode* node, YOSList* children)
{
    if (children == nullptr || children->IsEmpty() || node->AddChildren(children, 0))
        return node;
    node->ReleaseNode();
    return nullptr;
}

// Children given in page coordinates go into the group's frame.
YOMNode* IntoFrame(YOMNode* group)
{
    if (group != nullptr)
        for (YOMNode* child : *group->Children())
            group->IntoFrame(child);
    return group;
}

YOMNode* MakeShape(uint32_t kind, const wchar_t* idText, float x1, float y1, float x2, float y2, float angle,
                   float width, uint32_t lineColor, uint32_t lineStyle, uint32_t lineEnds, uint32_t fillColor,
                   uint32_t transparency)
{
    YOMNode* node = Make(kind, idText);
    node->InitGeometry(x1, y1, x2, y2, angle);
    node->InitStyle(width, lineColor, lineStyle, lineEnds, fillColor, transparency);
    return node;
}

YOMNode* WithPoints(YOMNode* node, const YOSPOINT* points, uint32_t count)
{
    if (points == nullptr && count != 0)
    {
        YDK_LOG(YOS_LOG_STATUS, node, L"No points for a polygon or stroke of %u points", count);
        node->ReleaseNode();
        return nullptr;
    }
    node->SetPoints(points, count, nullptr);
    return node;
}
} // namespace

YOSBOOL YOMObjectFactoryImpl::CreateDocument(const wchar_t* idText, YOSList* pages, YOMDocument** out)
{
    return HandOut(WithChildren(Make(YOM_OBJECT_DOCUMENT, idText), pages), out);
}

YOSBOOL YOMObjectFactoryImpl::CreatePage(const wchar_t* idText, float width, float height, uint32_t color,
                                         YOSList* layers, YOMPage** out)
{
    YOMNode* page = Make(YOM_OBJECT_PAGE, idText);
    page->InitGeometry(0.0f, 0.0f, width, height, 0.0f);
    page->InitStyle(1.0f, 0xFF000000u, 0, 0, color, 255);
    if (layers == nullptr || layers->IsEmpty())
    {
        YOMNode* layer = Make(YOM_OBJECT_LAYER, nullptr);
        layer->InitGeometry(0.0f, 0.0f, width, height, 0.0f);
        page->InsertChild(layer->AsObject(), 0);
        layer->ReleaseNode();
        return HandOut(page, out);
    }
    return HandOut(WithChildren(page, layers), out);
}

YOSBOOL YOMObjectFactoryImpl::CreateLayer(const wchar_t* idText, YOSList* children, YOMObject** out)
{
    return HandOut(WithChildren(Make(YOM_OBJECT_LAYER, idText), children), out);
}

YOSBOOL YOMObjectFactoryImpl::CreateGroup(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle,
                                          YOSList* children, YOMObject** out)
{
    YOMNode* group = Make(YOM_OBJECT_GROUP, idText);
    group->InitGeometry(x1, y1, x2, y2, angle);
    return HandOut(IntoFrame(WithChildren(group, children)), out);
}

YOSBOOL YOMObjectFactoryImpl::CreateContainer(const wchar_t* idText, YOSList* children, YOMObject** out)
{
    YOMNode* group = WithChildren(Make(YOM_OBJECT_GROUP, idText), children);
    if (group != nullptr && group->GetChildCount() > 0)
    {
        YOSRECT box = (*group->Children())[0]->GetBoundingRect();
        for (YOMNode* child : *group->Children())
        {
            const YOSRECT r = child->GetBoundingRect();
            box = YOSRECT{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                          std::max(box.bottom, r.bottom)};
        }
        group->InitGeometry(box.left, box.top, box.right, box.bottom, 0.0f);
    }
    return HandOut(IntoFrame(group), out);
}

YOSBOOL YOMObjectFactoryImpl::CreateLine(const wchar_t* idText, float x1, float y1, float x2, float y2, float width,
                                         uint32_t lineColor, uint32_t lineStyle, uint32_t lineEnds,
                                         uint32_t transparency, YOMObject** out)
{
    return HandOut(MakeShape(YOM_OBJECT_LINE, idText, x1, y1, x2, y2, 0.0f, width, lineColor, lineStyle, lineEnds,
                             YOM_COLOR_NONE, transparency),
                   out);
}

YOSBOOL YOMObjectFactoryImpl::CreateRectangle(const wchar_t* idText, float x1, float y1, float x2, float y2,
                                              float angle, float width, uint32_t lineColor, uint32_t lineStyle,
                                              uint32_t fillColor, uint32_t transparency, YOMObject** out)
{
    return HandOut(MakeShape(YOM_OBJECT_RECTANGLE, idText, x1, y1, x2, y2, angle, width, lineColor, lineStyle, 0,
                             fillColor, transparency),
                   out);
}

YOSBOOL YOMObjectFactoryImpl::CreateEllipse(const wchar_t* idText, float x1, float y1, float x2, float y2,
                                            float angle, float width, uint32_t lineColor, uint32_t lineStyle,
                                            uint32_t fillColor, uint32_t transparency, YOMObject** out)
{
    return HandOut(MakeShape(YOM_OBJECT_ELLIPSE, idText, x1, y1, x2, y2, angle, width, lineColor, lineStyle, 0,
                             fillColor, transparency),
                   out);
}

YOSBOOL YOMObjectFactoryImpl::CreatePolygon(const wchar_t* idText, float x1, float y1, float x2, float y2,
                                            float angle, const YOSPOINT* points, uint32_t count, float width,
                                            uint32_t lineColor, uint32_t lineStyle, uint32_t fillColor,
                                            uint32_t transparency, YOMObject** out)
{
    return HandOut(WithPoints(MakeShape(YOM_OBJECT_POLYGON, idText, x1, y1, x2, y2, angle, width, lineColor,
                                        lineStyle, 0, fillColor, transparency),
                              points, count),
                   out);
}

YOSBOOL YOMObjectFactoryImpl::CreateStroke(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle,
                                           const YOSPOINT* points, uint32_t count, float width, uint32_t lineColor,
                                           uint32_t lineStyle, uint32_t fillColor, uint32_t transparency,
                                           YOMObject** out)
{
    return HandOut(WithPoints(MakeShape(YOM_OBJECT_STROKE, idText, x1, y1, x2, y2, angle, width, lineColor,
                                        lineStyle, 0, fillColor, transparency),
                              points, count),
                   out);
}

YOSBOOL YOMObjectFactoryImpl::CreateRotatedText(const wchar_t* idText, float x1, float y1, float x2, float y2,
                                                float angle, float width, uint32_t lineColor, uint32_t lineStyle,
                                                uint32_t fillColor, uint32_t transparency, const wchar_t* rtf,
                                                YOMObject** out)
{
    YOMNode* node = MakeShape(YOM_OBJECT_TEXT, idText, x1, y1, x2, y2, angle, width, lineColor, lineStyle, 0,
                              fillColor, transparency);
    node->SetText(rtf != nullptr ? rtf : L"");
    return HandOut(node, out);
}

YOSBOOL YOMObjectFactoryImpl::CreateRotatedImageObject(const wchar_t* idText, float x1, float y1, float x2, float y2,
                                                       float angle, YGSImage* image, uint32_t transparency,
                                                       YOMObject** out)
{
    if (image == nullptr)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"No image object without an image");
        return HandOut<YOMObject>(nullptr, out);
    }
    YOMNode* node = MakeShape(YOM_OBJECT_IMAGE, idText, x1, y1, x2, y2, angle, 1.0f, 0xFF000000u, 0, 0,
                              YOM_COLOR_NONE, transparency);
    node->SetImage(image);
    return HandOut(node, out);
}

YOSBOOL YOMObjectFactoryImpl::CreateImageObject(const wchar_t* idText, float x, float y, YGSImage* image,
                                                YOMObject** out)
{
    if (image == nullptr)
        return CreateRotatedImageObject(idText, x, y, x, y, 0.0f, nullptr, 255, out);
    return CreateRotatedImageObject(idText, x, y, x + float(image->GetWidth()), y + float(image->GetHeight()), 0.0f,
                                    image, 255, out);
}

YOSBOOL YOMObjectFactoryImpl::CreateStrokeBuilder(const wchar_t*, uint32_t color, uint32_t alpha, uint32_t, uint32_t,
                                                  YOMStrokeBuilder** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOMStrokeBuilderImpl(color, alpha);
    return 1;
}

YOSBOOL YOMObjectFactoryImpl::CreateSelection(const wchar_t* idText, float handleSize, uint32_t line, uint32_t fill,
                                              uint32_t handle, uint32_t rotation, YOMDocument* document,
                                              YOMObject** out)
{
    if (out == nullptr)
        return 0;
    *out = YOMCreateSelection(handleSize, line, fill, handle, rotation, document);
    if (*out != nullptr)
        YOMNode::Of(*out)->KeepIdText(idText);
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YOMObjectFactoryImpl::CreateStrokeCollection(const wchar_t* idText, YOSList* strokes, YOMObject** out)
{
    if (out == nullptr)
        return 0;
    *out = YOMCreateStrokeCollection(strokes);
    if (*out != nullptr)
        YOMNode::Of(*out)->KeepIdText(idText);
    return *out != nullptr ? 1 : 0;
}

namespace
{
YOSBOOL HandOutTool(YOMToolObject* tool, YOMToolObject** out)
{
    if (out == nullptr)
    {
        YOSSafeRelease(tool);
        return 0;
    }
    *out = tool;
    return tool != nullptr ? 1 : 0;
}
} // namespace

YOSBOOL YOMObjectFactoryImpl::CreateLineTool(float width, uint32_t color, uint32_t style, uint32_t ends,
                                             uint32_t alpha, YOMToolObject** out)
{
    return HandOutTool(YOMCreateTool(YOM_OBJECT_LINE, width, color, style, ends, alpha), out);
}

YOSBOOL YOMObjectFactoryImpl::CreateRectangleTool(float width, uint32_t color, uint32_t style, uint32_t fill,
                                                  uint32_t alpha, YOMToolObject** out)
{
    return HandOutTool(YOMCreateTool(YOM_OBJECT_RECTANGLE, width, color, style, fill, alpha), out);
}

YOSBOOL YOMObjectFactoryImpl::CreateEllipseTool(float width, uint32_t color, uint32_t style, uint32_t fill,
                                                uint32_t alpha, YOMToolObject** out)
{
    return HandOutTool(YOMCreateTool(YOM_OBJECT_ELLIPSE, width, color, style, fill, alpha), out);
}

YOSBOOL YOMObjectFactoryImpl::CreatePolygonTool(const YOSPOINT* points, uint32_t count, float width, uint32_t color,
                                                uint32_t style, uint32_t fill, uint32_t alpha, YOMToolObject** out)
{
    return HandOutTool(YOMCreatePolygonTool(points, count, width, color, style, fill, alpha), out);
}

YOSBOOL YOMObjectFactoryImpl::CreateTextTool(const wchar_t* text, const wchar_t* face, float size, uint32_t style,
                                             uint32_t color, uint32_t, YOMToolObject** out)
{
    return HandOutTool(YOMCreateTextTool(text, face, size, style, color), out);
}

YOSBOOL YOMObjectFactoryImpl::CreateInkTool(float width, uint32_t color, uint32_t alpha, uint32_t brush, uint32_t,
                                            YOMToolObject** out)
{
    return HandOutTool(YOMCreateInkTool(width, color, alpha, brush), out);
}
