/*
 * Paints the grid the model describes, using the scroll, hover and edit state it is given, and
 * looks up the pictures for cell image codes. Paint goes back to front: backgrounds, then the
 * cells column by column, then the edited cell, the selected rows and last the summary row, so
 * each layer covers the ones before it. Coordinates are the model's content coordinates; _Place
 * turns them into window positions by setting a clip and a translation. Paint repeats the model's
 * shared-border arithmetic as it walks the cells, so both must agree or overlays and hit areas
 * drift off the cells.
 */
#include "YSAGridPainter.h"

#include <algorithm>
#include <cmath>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"

namespace
{
constexpr float TEXT_SIZE = 10;
// Measuring and drawing must use the same size and options, or the header's check for room beside
// the sort glyph would not match the text drawn.
constexpr uint32_t TEXT_OPTIONS = YGS_TEXT_SINGLE_LINE | YGS_TEXT_ELLIPSIS;
constexpr uint8_t HOVER_OPACITY = 128;
} // namespace

void YSAGridImages::Load()
{
    LoadWith([](const char* key, YGSBitmapImage** out) {
        // Widens the key one char at a time, which is right only for plain ASCII keys.
        const std::wstring name(key, key + std::char_traits<char>::length(key));
        YDKGetImage(name.c_str(), out);
    });
}

// Returns a borrowed pointer, or null when the code is 0 or has no picture, so callers must test
// it.
YGSBitmapImage* YSAGridImages::GetCellImageForCode(uint32_t code)
{
    if (code == 0)
        return nullptr;
    const uint32_t number = YSAGridImageNumber(code);
    if (number == 0)
    {
        // A bad code is asked for again on each repaint; insert reports true only the first time,
        // so each code is logged once.
        if (m_loggedCodes.insert(code).second)
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The grid has no picture for the cell image code 0x%X", code);
        return nullptr;
    }
    // Numbers start at 1 because 0 means no picture, so number 1 is results[0].
    return results[number - 1].Get();
}

YSAGridPainter::YSAGridPainter(const YSAGridModel& model, YSAGridImages& images, const YSAGridPaintState& state,
                               const wchar_t* font)
    : m_model(model), m_images(images), m_state(state), m_font(font)
{
}

void YSAGridPainter::DrawCellText(YGSGraphics* graphics, const std::wstring& text, float left, float top,
                                  float right, float bottom, uint32_t alignment, YGSCOLOR colour) const
{
    if (text.empty())
        return;
    // Side-aligned text keeps two pixels clear of the border: in a cell from 50 to 80,
    // left-aligned text starts at 52. Centred text gets no inset, and left wins if both side flags
    // are set. The same flags go on to DrawText, so the column constants must keep values it
    // understands.
    if ((alignment & YSAGridColumn::ALIGN_LEFT) != 0)
        left += 2;
    else if ((alignment & YSAGridColumn::ALIGN_RIGHT) != 0)
        right -= 2;
    graphics->DrawText(text.c_str(), left, top, right, bottom, m_font, TEXT_SIZE, 0, TEXT_OPTIONS, alignment, colour);
}

// Sets clip and translation afresh, replacing whatever the last call left. A null clip means no
// clip shape.
void YSAGridPainter::_Place(YGSGraphics* graphics, float dx, float dy, const YOSRECT* clip) const
{
    // The old translation must go first: the clip is given in window coordinates and would
    // otherwise be shifted by the previous scroll offset.
    graphics->SetTransform(nullptr);
    if (clip != nullptr)
    {
        YDKPtr<YOSRectShape> shape;
        if (g_oGeometryFactory->CreateRectShape(clip->left, clip->top, clip->right, clip->bottom, nullptr, &shape))
            graphics->SetClip(shape, 0, YGS_CLIP_REPLACE);
    }
    else
    {
        graphics->SetClip(nullptr, 0, YGS_CLIP_REPLACE);
    }
    if (dx != 0 || dy != 0)
    {
        YDKPtr<YOSTransform> translation;
        if (g_oGeometryFactory->CreateTranslation(dx, dy, &translation))
            graphics->SetTransform(translation);
    }
}

// Grid lines are one-pixel fills: each lands exactly on the pixels its
// end points name, whatever the surface's rule for thin strokes.
void YSAGridPainter::_Frame(YGSGraphics* graphics, float left, float top, float right, float bottom,
                            YGSCOLOR colour) const
{
    // right and bottom name the last pixels inside the frame, so callers pass their exclusive
    // edges less 1: a cell from 0 to 50 is framed at 0 and 49.
    _Line(graphics, left, top, right, top, colour);
    _Line(graphics, left, bottom, right, bottom, colour);
    _Line(graphics, left, top, left, bottom, colour);
    _Line(graphics, right, top, right, bottom, colour);
}

void YSAGridPainter::_Line(YGSGraphics* graphics, float x0, float y0, float x1, float y1, YGSCOLOR colour) const
{
    // Both ends are included: x from 3 to 7 fills 3 up to 8, five pixels. Taking min and max lets
    // callers give the ends in either order, as _CellEdge does for its right side.
    graphics->FillRectangle(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1, colour);
}

// The open edge each cell draws: its bottom, then its right side.
void YSAGridPainter::_CellEdge(YGSGraphics* graphics, float left, float top, float right, float bottom) const
{
    // Left and top stay open because the neighbour's line already lies there: a cell from 50 to 80
    // draws its right side at 79, which is where the next cell begins.
    _Line(graphics, left + 1, bottom - 1, right - 1, bottom - 1, YSA_GRID_LINE);
    _Line(graphics, right - 1, bottom - 1, right - 1, top, YSA_GRID_LINE);
}

// Gives the glyph's place in window coordinates, or an all-zero rectangle when the column or the
// header row is absent. It must match where _DrawHeaderCell draws the glyph.
YOSRECT YSAGridPainter::GetSortButtonRect(uint16_t columnId) const
{
    YOSRECT rect{0, 0, 0, 0};
    float left = 0, right = 0, top = 0, bottom = 0;
    if (!m_model.GetColumnExtent(columnId, &left, &right) || !m_model.GetRowExtent(YSA_GRID_HEADER, &top, &bottom))
        return rect;
    YGSBitmapImage* glyph = m_images.ascending.Get();
    const float gw = glyph != nullptr ? static_cast<float>(glyph->GetWidth()) : 0;
    const float gh = glyph != nullptr ? static_cast<float>(glyph->GetHeight()) : 0;
    // A frozen column's glyph stays where it is drawn.
    const float shift = m_model.IsColumnScrolled(columnId) ? static_cast<float>(m_state.horizontal) : 0;
    // Half a glyph width stays free on the right. With right 100, a glyph 10 wide and a scroll of
    // 30, the button runs from 55 to 65.
    rect.left = right - 1.5f * gw - shift;
    rect.top = bottom * 0.5f - gh * 0.5f;
    rect.right = rect.left + gw;
    rect.bottom = rect.top + gh;
    return rect;
}

void YSAGridPainter::_DrawHeaderCell(YGSGraphics* graphics, const YSAGridColumn& column, float left, float right,
                                     float top, float bottom)
{
    const uint16_t id = column.id;
    const bool sorted = m_model.GetSortColumn() != YSA_GRID_NONE && m_model.GetSortColumn() == id;
    // All three must agree, since the model keeps the last sort-button column it recorded while
    // the pointer may now be over another header.
    const bool hovered =
        m_state.overSortButton && m_model.GetSortButtonColumn() == id && m_state.hoveredHeaderColumn == id;
    YGSBitmapImage* ascending = m_images.ascending.Get();
    const float gw = ascending != nullptr ? static_cast<float>(ascending->GetWidth()) : 0;

    std::wstring text;
    m_model.GetHeaderText(id, &text);
    float limit = right;
    if ((sorted || hovered) && !text.empty())
    {
        float width = 0, height = 0;
        graphics->MeasureText(text.c_str(), m_font, TEXT_SIZE, 0, TEXT_OPTIONS, &width, &height);
        // Text is cut short only if it would reach the glyph. In a header from 0 to 100 with a
        // glyph 10 wide, text of width 85 or more is limited to 85.
        if (left + width >= right - 1.5f * gw)
            limit = right - 1.5f * gw;
    }
    // Rounding up the lower half keeps mid on a whole pixel: a header from 0 to 21 gives 21 - 11 =
    // 10.
    const float mid = bottom - std::ceil((bottom - top) * 0.5f);
    const bool selected = m_model.IsColumnSelected(id);
    YGSCOLOR background = YSA_GRID_HEADER_PLAIN;
    if (selected)
        background = YSA_GRID_HEADER_SELECTED;
    else if ((column.flags & YSAGridColumn::FLAG_SELECTABLE) != 0)
        background = YSA_GRID_HEADER_SELECTABLE;
    graphics->FillRectangle(left, top, right, bottom, background);
    graphics->FillRectangle(left, top, right, mid, YSA_GRID_HEADER_HIGHLIGHT);
    // Reaches one pixel row further than the fill above, so a translucent highlight has two coats
    // above mid and one on the row at mid.
    graphics->FillRectangle(left, top, right, mid + 1, YSA_GRID_HEADER_HIGHLIGHT);
    DrawCellText(graphics, text, left, top, limit, bottom, column.alignment,
                 selected ? YSA_GRID_CONTENT_BACKGROUND : YSA_GRID_TEXT);
    _Frame(graphics, left, top, right - 1, bottom - 1, YSA_GRID_LINE);

    YGSBitmapImage* glyph = nullptr;
    bool half = false;
    if (sorted)
    {
        bool descending = false;
        m_model.GetSortDirection(id, &descending);
        glyph = descending ? m_images.descending.Get() : ascending;
        // A held button over the sorted column's glyph shows it pressed.
        half = hovered && !m_state.buttonDown;
    }
    else if (hovered)
    {
        // An unsorted column under the pointer previews the ascending glyph, faded whether or not
        // the button is down.
        glyph = ascending;
        half = true;
    }
    if (glyph == nullptr)
        return;
    // The opacity belongs to the shared graphics object; unless it is put back, everything painted
    // afterwards would be faded too.
    const uint8_t opacity = graphics->GetOpacity();
    if (half)
        graphics->SetOpacity(HOVER_OPACITY);
    graphics->DrawImage(glyph, right - 1.5f * gw, bottom * 0.5f - static_cast<float>(glyph->GetHeight()) * 0.5f);
    graphics->SetOpacity(opacity);
}

void YSAGridPainter::Paint(YGSGraphics* graphics)
{
    // Without the geometry factory _Place could neither clip nor scroll, so nothing is painted at
    // all.
    if (graphics == nullptr || g_oGeometryFactory.IsNull())
        return;
    const float w = m_state.width;
    const float h = m_state.height;
    const float hpos = static_cast<float>(m_state.horizontal);
    const float vpos = static_cast<float>(m_state.vertical);
    const uint16_t frozen = m_model.GetFrozenColumn();
    // A frozen id with no column counts as none; otherwise the loop would never meet it and no
    // column would scroll sideways.
    const bool noFrozen = frozen == YSA_GRID_NONE || m_model.FindColumn(frozen) == nullptr;
    const std::vector<uint16_t>& rows = m_model.GetRowOrder();
    const std::vector<uint16_t>& columns = m_model.GetColumnOrder();

    graphics->FillRectangle(0, 0, w, h, YSA_GRID_WINDOW_BACKGROUND);
    graphics->FillRectangle(0, 0, m_model.GetTotalWidth(), m_model.GetTotalHeight() + 1, YSA_GRID_CONTENT_BACKGROUND);

    float headerTop = 0, headerBottom = 0;
    m_model.GetRowExtent(YSA_GRID_HEADER, &headerTop, &headerBottom);

    // Remembers the edited cell in content coordinates, so its highlight can be painted after the
    // neighbours that share its border pixels.
    struct
    {
        bool found = false;
        uint16_t row = YSA_GRID_NONE, column = YSA_GRID_NONE;
        float left = 0, top = 0, right = 0, bottom = 0;
    } edited;

    graphics->SaveState();
    bool columnsScroll = false;
    float clipLeft = 0;
    float left = 0;
    for (const uint16_t columnId : columns)
    {
        // Relies on each id in the column order having a column; the row order needs the same for
        // FindRow below.
        const YSAGridColumn& column = *m_model.FindColumn(columnId);
        const float right = left + static_cast<float>(column.width);
        bool rowsScroll = false;
        float clipTop = 0;
        float top = 0;
        float lastBottom = 0;
        // The placement only changes at the header row and past the
        // frozen column, so it is made again only then.
        bool placed = false;
        for (size_t r = 0; r < rows.size(); ++r)
        {
            const uint16_t rowId = rows[r];
            const float bottom = top + m_model.GetRowHeight();
            if (noFrozen)
                columnsScroll = true;
            if (!placed)
            {
                const YOSRECT clip{clipLeft, clipTop, w, h};
                // Four zones result. With the frozen column ending at 50 and the header at 20, the
                // corner is unclipped and fixed, frozen cells are clipped from y 20, scrolled
                // headers from x 50, and the remaining cells from both.
                _Place(graphics, columnsScroll ? -hpos : 0, rowsScroll ? -vpos : 0,
                       columnsScroll || rowsScroll ? &clip : nullptr);
                placed = true;
            }
            // Row 0 is taken to be the header by position. With an empty row order no header is
            // painted either.
            if (r == 0)
                _DrawHeaderCell(graphics, column, left, right, top, bottom);
            // In the row-header column this also runs for row 0, so the corner ends up as a plain
            // row header over the header cell just drawn.
            if (columnId == YSA_GRID_HEADER)
            {
                graphics->FillRectangle(left, top, right, bottom,
                                        m_model.IsRowSelected(rowId) ? YSA_GRID_ROW_HEADER_SELECTED
                                                                     : YSA_GRID_ROW_HEADER);
                _Frame(graphics, left, top, right - 1, bottom - 1, YSA_GRID_LINE);
            }
            else
            {
                if (r > 0)
                {
                    const YSAGridCell& cell = m_model.FindRow(rowId)->Cell(columnId);
                    // A picture code takes precedence over text, so a cell whose code has no
                    // picture stays blank.
                    if (cell.imageCode != 0)
                    {
                        if (YGSBitmapImage* image = m_images.GetCellImageForCode(cell.imageCode))
                            graphics->DrawImage(
                                image, left + (right - left) / 2 - static_cast<float>(image->GetWidth()) / 2,
                                top + (bottom - top) / 2 - static_cast<float>(image->GetHeight()) / 2);
                    }
                    else
                    {
                        DrawCellText(graphics, cell.text, left, top, right, bottom, column.alignment, YSA_GRID_TEXT);
                    }
                    if (rowId == m_state.editRow && columnId == m_state.editColumn)
                        edited = {true, rowId, columnId, left, top, right, bottom};
                }
                _CellEdge(graphics, left, top, right, bottom);
            }
            if (r == 0)
            {
                // Drawn while the header's placement is still in force, so vertical scrolling does
                // not move it. The changes below then make the next row place itself again.
                _Line(graphics, left, bottom, right - 1, bottom, YSA_GRID_LINE);
                rowsScroll = true;
                clipTop = bottom;
                placed = false;
            }
            if (columnId == frozen)
                _Line(graphics, right, top, right, bottom - 1, YSA_GRID_LINE);
            lastBottom = bottom;
            // Neighbouring rows share one border pixel, except below the header. With row height
            // 20 the header is 0 to 20, the first row 20 to 40 and the second 39 to 59.
            top = bottom - 1 + (r == 0 ? 1 : 0);
        }
        // Still under the placement of the column's last row, so the overlay scrolls and is
        // clipped with its cells. It starts below the header, which shows selection by its own
        // colour.
        if (m_model.IsColumnSelected(columnId) && !rows.empty())
        {
            graphics->FillRectangle(left, headerBottom, right, lastBottom, YSA_GRID_SELECTION_FILL);
            _Frame(graphics, left, headerBottom, right - 1, lastBottom - 1, YSA_GRID_SELECTION_FRAME);
        }
        if (columnId == frozen)
        {
            // Takes effect from the next column on, so the frozen column and those before it stay
            // put and the rest are clipped at its right edge.
            columnsScroll = true;
            clipLeft = right;
        }
        // Same sharing as for rows: after a frozen column 50 wide, columns 30 wide run 50 to 80,
        // then 79 to 109.
        left = right - 1 + (columnId == frozen ? 1 : 0);
    }
    graphics->RestoreState();

    if (edited.found)
    {
        graphics->SaveState();
        _Place(graphics, m_model.IsColumnScrolled(edited.column) ? -hpos : 0, -vpos, nullptr);
        graphics->FillRectangle(edited.left, edited.top, edited.right, edited.bottom, YSA_GRID_SELECTION_FILL);
        _Frame(graphics, edited.left, edited.top, edited.right - 1, edited.bottom - 1, YSA_GRID_SELECTION_FRAME);
        graphics->RestoreState();
    }

    if (m_model.GetSelectedRowCount() > 0 && !columns.empty())
    {
        graphics->SaveState();
        // Keeps rows scrolled up under the header from painting their selection over it.
        const YOSRECT clip{0, headerBottom, w, h};
        _Place(graphics, 0, -vpos, &clip);
        float rowHeaderLeft = 0, rowHeaderRight = 0, lastLeft = 0, lastRight = 0;
        // Outputs stay unchanged for an absent id, so without a row-header column the band starts
        // at 0.
        m_model.GetColumnExtent(YSA_GRID_HEADER, &rowHeaderLeft, &rowHeaderRight);
        m_model.GetColumnExtent(columns.back(), &lastLeft, &lastRight);
        for (int32_t i = 0; i < m_model.GetSelectedRowCount(); ++i)
        {
            float top = 0, bottom = 0;
            if (!m_model.GetRowExtent(m_model.GetSelectedRowAt(i), &top, &bottom))
                continue;
            graphics->FillRectangle(rowHeaderRight, top, lastRight, bottom, YSA_GRID_SELECTION_FILL);
            _Frame(graphics, rowHeaderRight, top, lastRight - 1, bottom - 1, YSA_GRID_SELECTION_FRAME);
        }
        graphics->RestoreState();
    }

    if (m_model.IsSummaryRowShown())
        _DrawSummaryRow(graphics);
}

void YSAGridPainter::_DrawSummaryRow(YGSGraphics* graphics)
{
    const float w = m_state.width;
    const float hpos = static_cast<float>(m_state.horizontal);
    const uint16_t frozen = m_model.GetFrozenColumn();
    const std::vector<uint16_t>& columns = m_model.GetColumnOrder();
    const YSAGridRow& summary = m_model.GetSummaryRow();

    graphics->SaveState();
    float top = 0, bottom = 0;
    // Uses the height being painted rather than asking the window, so the row sits at the bottom
    // of this surface.
    m_model.GetSummaryRowExtentFor(m_state.height, &top, &bottom);
    graphics->FillRectangle(0, top, m_model.GetTotalWidth() + 1, top + 2, YSA_GRID_LINE);
    // Moves the cells down onto the rule's second pixel row. With top 100 the rule fills 100 and
    // 101 and the cells start at 101, so the line serves as their upper border.
    top += 1;
    bottom += 1;
    bool pastFrozen = frozen == YSA_GRID_NONE || m_model.FindColumn(frozen) == nullptr;
    float clipLeft = 0;
    for (size_t i = 0; i < columns.size(); ++i)
    {
        const YSAGridColumn& column = *m_model.FindColumn(columns[i]);
        float left = 0, right = 0;
        m_model.GetColumnExtent(column.id, &left, &right);
        bool spanEndsAtFrozen = false;
        // Spans of 0 and 1 both mean a single cell. A larger one widens this cell to the last
        // column's right edge and skips the columns covered: at index 1 a span of 3 ends at index
        // 3. Text and alignment come from the first column.
        if (column.summarySpan >= 2)
        {
            // A span longer than the columns left takes what there is.
            const size_t last = std::min(i + column.summarySpan - 1, columns.size() - 1);
            float lastLeft = 0;
            m_model.GetColumnExtent(columns[last], &lastLeft, &right);
            // column.id stays that of the first column, so a frozen column at the end of the span
            // has to be noted separately.
            spanEndsAtFrozen = columns[last] == frozen;
            i = last;
        }
        if (pastFrozen)
        {
            // Scrolled summary cells are cut off at the frozen edge; cells before it are drawn
            // without any placement.
            const YOSRECT clip{clipLeft, top, w, bottom};
            _Place(graphics, -hpos, 0, &clip);
        }
        if (column.id == YSA_GRID_HEADER)
        {
            graphics->FillRectangle(left, top, right, bottom, YSA_GRID_ROW_HEADER);
            _Frame(graphics, left, top, right - 1, bottom - 1, YSA_GRID_LINE);
        }
        else
        {
            // The fill hides grid rows lying beneath, while starting one pixel in spares the rule
            // and the left neighbour's line.
            graphics->FillRectangle(left + 1, top + 1, right, bottom, YSA_GRID_CONTENT_BACKGROUND);
            DrawCellText(graphics, summary.Cell(column.id).text, left, top, right, bottom, column.alignment,
                         YSA_GRID_TEXT);
            _CellEdge(graphics, left, top, right, bottom);
        }
        if (column.id == frozen || spanEndsAtFrozen)
        {
            _Line(graphics, right, top - 2, right, bottom - 1, YSA_GRID_LINE);
            pastFrozen = true;
            // One pixel past the line just drawn, so scrolled cells cannot cover it: with right 50
            // the line is at 50 and the clip starts at 51.
            clipLeft = right + 1;
        }
    }
    graphics->RestoreState();
}
