// Paints the gradebook grid's model through the graphics service: the
// header row with its sort glyphs, the cells' texts and result pictures,
// the frozen area and the summary row that stay while the rest scrolls,
// and the selection and edited-cell frames.
#pragma once

#include <cstdint>
#include <set>

#include "YDKPtr.h"
#include "YSAGradebookImageCodes.h"
#include "YSAGridModel.h"
#include "ygs/YGSGraphics.h"

// Colours (ARGB).
constexpr YGSCOLOR YSA_GRID_WINDOW_BACKGROUND = 0xFFF7F7F7;
constexpr YGSCOLOR YSA_GRID_CONTENT_BACKGROUND = 0xFFFFFFFF;
constexpr YGSCOLOR YSA_GRID_HEADER_SELECTABLE = 0xFF85A2DD;
constexpr YGSCOLOR YSA_GRID_HEADER_PLAIN = 0xFFC0C0C0;
constexpr YGSCOLOR YSA_GRID_HEADER_SELECTED = 0xFF2659C2;
constexpr YGSCOLOR YSA_GRID_HEADER_HIGHLIGHT = 0x2EFFFFFF;
constexpr YGSCOLOR YSA_GRID_TEXT = 0xFF122B62;
constexpr YGSCOLOR YSA_GRID_LINE = 0xFFD1D6DB;
constexpr YGSCOLOR YSA_GRID_ROW_HEADER = 0xFFEFF3F9;
constexpr YGSCOLOR YSA_GRID_ROW_HEADER_SELECTED = 0xFF3C8DEE;
constexpr YGSCOLOR YSA_GRID_SELECTION_FILL = 0x151F7DEE;
constexpr YGSCOLOR YSA_GRID_SELECTION_FRAME = 0xFF1F7DEE;

// The grid's 58 pictures, looked up once by key.
class YSAGridImages
{
public:
    // Through the module's image table; a missing picture stays empty.
    void Load();
    // lookup (key, YGSBitmapImage** out): a test's or a program's own.
    template <class Lookup> void LoadWith(Lookup lookup)
    {
        lookup(YSA_GRID_IMAGE_CURSOR_RESIZE, &cursor);
        lookup(YSA_GRID_IMAGE_SORT_ASCENDING, &ascending);
        lookup(YSA_GRID_IMAGE_SORT_DESCENDING, &descending);
        for (uint32_t number = 1; number <= YSA_GRID_RESULT_IMAGES; ++number)
            lookup(YSAGridImageKey(number).c_str(), &results[number - 1]);
    }
    // The result picture of a code, not retained; null for 0, a code
    // outside the table (logged once per code) or a missing picture.
    YGSBitmapImage* GetCellImageForCode(uint32_t code);

    YDKPtr<YGSBitmapImage> cursor;
    YDKPtr<YGSBitmapImage> ascending;
    YDKPtr<YGSBitmapImage> descending;
    YDKPtr<YGSBitmapImage> results[YSA_GRID_RESULT_IMAGES];

private:
    std::set<uint32_t> m_loggedCodes;
};

// What painting reads besides the model: the client size, the scroll
// positions and the interaction state of the window.
struct YSAGridPaintState
{
    float width = 0;
    float height = 0;
    int32_t horizontal = 0;
    int32_t vertical = 0;
    uint16_t hoveredHeaderColumn = YSA_GRID_NONE;
    bool overSortButton = false;
    bool buttonDown = false;
    uint16_t editRow = YSA_GRID_NONE;
    uint16_t editColumn = YSA_GRID_NONE;
};

class YSAGridPainter
{
public:
    YSAGridPainter(const YSAGridModel& model, YSAGridImages& images, const YSAGridPaintState& state,
                   const wchar_t* font);

    void Paint(YGSGraphics* graphics);
    // Where a header's sort glyph is drawn, in window coordinates.
    YOSRECT GetSortButtonRect(uint16_t columnId) const;
    // Left moves in by 2 for left-aligned texts, right for right-aligned;
    // one line, an over-long text ends with an ellipsis.
    void DrawCellText(YGSGraphics* graphics, const std::wstring& text, float left, float top, float right,
                      float bottom, uint32_t alignment, YGSCOLOR colour) const;

private:
    void _DrawHeaderCell(YGSGraphics* graphics, const YSAGridColumn& column, float left, float right, float top,
                         float bottom);
    void _DrawSummaryRow(YGSGraphics* graphics);
    // Resets the transform, clips (or not) and sets the translation.
    void _Place(YGSGraphics* graphics, float dx, float dy, const YOSRECT* clip) const;
    void _Frame(YGSGraphics* graphics, float left, float top, float right, float bottom, YGSCOLOR colour) const;
    void _Line(YGSGraphics* graphics, float x0, float y0, float x1, float y1, YGSCOLOR colour) const;
    void _CellEdge(YGSGraphics* graphics, float left, float top, float right, float bottom) const;

    const YSAGridModel& m_model;
    YSAGridImages& m_images;
    const YSAGridPaintState& m_state;
    const wchar_t* m_font;
};
