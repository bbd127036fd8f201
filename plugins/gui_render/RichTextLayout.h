// The layout of rich text on a cairo context with Pango: every paragraph of
// a document a Pango layout of its own, stacked from top to bottom, a list
// paragraph with its prefix, indented by its level in tab widths. The
// drawing service also prepares its plain-text layouts here.
#pragma once

#include <cstdint>
#include <vector>

#include "YOSGeometry.h"

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;
class RtfDocument;

// Document indices count the bytes of each paragraph's text and its
// trailing blank, prefixes not counted.
constexpr uint32_t kRichTextNoIndex = 0xFFFFFFFFu;

class RichTextLayout
{
public:
    // Prepares the layout's Pango context from the cairo context's font
    // options: hinted metrics and full hinting when hinting is on, neither
    // when it is off; 96 dots per inch, so that text measures the same on
    // every surface.
    static void SetFontOptions(cairo_t* context, PangoLayout* layout, bool hinting);

    // The unwrapped size plus one unit each way.
    static void Measure(cairo_t* context, RtfDocument& document, float* width, float* height);
    // The height wrapped in the width (no indentation taken off).
    static float GetHeight(cairo_t* context, RtfDocument& document, float width);
    // Draws in the rectangle, clipped to it; opacity 0..255. The drawing
    // service passes kRichTextNoIndex for the selection and the caret.
    static void Draw(cairo_t* context, uint8_t opacity, RtfDocument& document, const YOSRECT& rect,
                     uint32_t selectionStart, uint32_t selectionEnd, uint32_t caret, bool blockCaret);

    // Editing operations.
    static void HighlightRange(PangoLayout* layout, int start, int end, bool invert, bool background);
    static void MoveCursorVisually(cairo_t* context, RtfDocument& document, int direction, int32_t* index,
                                   int32_t* trailing);
    static uint32_t GetCharacterBoxes(cairo_t* context, RtfDocument& document, const YOSRECT& rect, uint32_t start,
                                      uint32_t end, std::vector<YOSRECT>* boxes);
    static bool HitTest(cairo_t* context, RtfDocument& document, const YOSRECT& rect, const YOSPOINT& point,
                        int32_t* index, int32_t* trailing, bool nearestBoundary);
    static void GetCaretPosition(cairo_t* context, RtfDocument& document, const YOSRECT& rect, uint32_t index,
                                 YOSPOINT* point);
};
