// Text objects' boxes: the text laid out by the graphics plug-in's rich
// text at the box's width.
#include <algorithm>
#include <cmath>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOMDrawing.h"
#include "YOMObjectImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
// A graphics to lay text out on; null without the graphics plug-in.
YDKPtr<YGSGraphics> LayoutGraphics()
{
    YDKPtr<YGSGraphicsFactory> factory;
    YDKPtr<YGSGraphics> graphics;
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(&factory) && !factory.IsNull())
        factory->CreateBitmapImage(1, 1, &graphics);
    return graphics;
}

bool IsText(YOMNode* node, const wchar_t* operation)
{
    if (node->GetType() == YOM_OBJECT_TEXT)
        return true;
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"%ls refused: object %u is no text object", operation, node->GetId());
    return false;
}
} // namespace

YOSBOOL YOMGetTextBoxSize(YOMNode* node, float* width, float* height)
{
    if (!IsText(node, L"GetTextBoxSize"))
        return 0;
    const YOMBox box = node->Box();
    if (width != nullptr)
        *width = std::fabs(box.second.x - box.first.x);
    if (height != nullptr)
        *height = std::fabs(box.second.y - box.first.y);
    return 1;
}

YOSBOOL YOMGetTextSize(YOMNode* node, float* width, float* height)
{
    float boxWidth = 0;
    if (!YOMGetTextBoxSize(node, &boxWidth, nullptr))
        return 0;
    YDKPtr<YGSGraphics> graphics = LayoutGraphics();
    if (graphics.IsNull())
        return 0;
    const std::wstring text = node->TextValue();
    float unwrapped = 0, ignored = 0;
    graphics->MeasureRichText(text.c_str(), &unwrapped, &ignored);
    if (width != nullptr)
        *width = std::min(unwrapped, boxWidth);
    if (height != nullptr)
        *height = graphics->GetRichTextHeight(text.c_str(), boxWidth);
    return 1;
}

YOSBOOL YOMSetTextInBox(YOMNode* node, const wchar_t* rtf, float width, float height)
{
    if (!IsText(node, L"SetText") || rtf == nullptr || !std::isfinite(width) || !std::isfinite(height))
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"SetText of object %u refused: no text or a size that is not finite",
                node->GetId());
        return 0;
    }
    // One change: the text and the box make one undo step.
    YOMChange change(node);
    const YOMBox box = node->Box();
    float boxWidth = 0, boxHeight = 0;
    YOMGetTextBoxSize(node, &boxWidth, &boxHeight);
    if (width > 0)
        boxWidth = width;
    if (height > 0)
        boxHeight = height;
    YDKPtr<YGSGraphics> graphics = LayoutGraphics();
    if (!graphics.IsNull())
        boxHeight = std::max(boxHeight, graphics->GetRichTextHeight(rtf, boxWidth));
    if (!node->SetText(rtf))
        return 0;
    // The box grows from its first corner, the way its corners run.
    const float sx = box.second.x >= box.first.x ? 1.0f : -1.0f;
    const float sy = box.second.y >= box.first.y ? 1.0f : -1.0f;
    const YOSPOINT second{box.first.x + sx * boxWidth, box.first.y + sy * boxHeight};
    if (second.x != box.second.x || second.y != box.second.y)
        return node->SetGeometry(box.first, second, box.angle);
    // The views redraw a text object on 0/0 even when its box stays.
    change.Cast(YOM_EVENT_OBJECT_CHANGED, node);
    return 1;
}
