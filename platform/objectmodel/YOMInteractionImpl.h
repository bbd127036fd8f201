// The model's interaction objects and operations: erasing along a path and
// the stroke builder.
#pragma once

#include <vector>

#include "YOMCounted.h"
#include "YOMNode.h"
#include "yom/YOMInteraction.h"

// A selection of the document's objects (or of any objects without one);
// null for a document not of this model.
YOMObject* YOMCreateSelection(float handleSize, uint32_t line, uint32_t fill, uint32_t handle, uint32_t rotation,
                              YOMDocument* document);

// A stroke collection of the list's strokes (or none); null when the list
// cannot be held.
YOMObject* YOMCreateStrokeCollection(YOSList* strokes);
// The document a selection member belongs to: a stroke collection's is its
// strokes'.
class YOMDocumentImpl;
YOMDocumentImpl* YOMMemberDocument(YOMNode* node);

// Tool objects (null for bad arguments).
YOMToolObject* YOMCreateTool(uint32_t kind, float width, uint32_t color, uint32_t style, uint32_t fill,
                             uint32_t alpha);
YOMToolObject* YOMCreatePolygonTool(const YOSPOINT* points, uint32_t count, float width, uint32_t color,
                                    uint32_t style, uint32_t fill, uint32_t alpha);
YOMToolObject* YOMCreateTextTool(const wchar_t* text, const wchar_t* face, float size, uint32_t style,
                                 uint32_t color);

// YOMObject::EraseAlong of a node.
YOSBOOL YOMEraseAlong(YOMNode* node, const YOSPOINT* points, uint32_t count, float radius);

class YOMStrokeBuilderImpl final : public YOMCounted<YOMStrokeBuilder>
{
public:
    YOMStrokeBuilderImpl(uint32_t color, uint32_t alpha);

    float GetWidth() override { return m_fWidth; }
    YOSBOOL SetWidth(float width) override;
    uint32_t GetColor() override { return m_nColor; }
    YOSBOOL SetColor(uint32_t color) override;
    uint32_t GetTransparency() override { return m_nAlpha; }
    YOSBOOL SetTransparency(uint32_t alpha) override;
    YOSBOOL Begin(float x, float y, uint32_t tick) override;
    YOSBOOL Move(float x, float y, uint32_t tick) override;
    YOSBOOL End(float x, float y, uint32_t tick, YOMObject** out) override;
    void Cancel() override;
    YOSBOOL IsOpen() override { return m_bOpen ? 1 : 0; }
    uint32_t GetPointCount() override { return static_cast<uint32_t>(m_points.size()); }
    const YOSPOINT* GetPoints() override { return m_points.empty() ? nullptr : m_points.data(); }
    const uint32_t* GetTimes() override { return m_times.empty() ? nullptr : m_times.data(); }

private:
    void _Add(float x, float y, uint32_t tick, bool always);

    float m_fWidth = 1.0f;
    uint32_t m_nColor;
    uint32_t m_nAlpha;
    bool m_bOpen = false;
    uint32_t m_nFirstTick = 0;
    std::vector<YOSPOINT> m_points;
    std::vector<uint32_t> m_times;
};

// The document a selection shows the objects of (null: none, or not a
// selection).
YOMDocumentImpl* YOMSelectionDocument(YOMNode* selection);
// An ink tool; brush 1 makes brush strokes (null for bad arguments).
YOMToolObject* YOMCreateInkTool(float width, uint32_t color, uint32_t alpha, uint32_t brush);
