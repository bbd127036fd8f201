// Laying the items of each sub-area out: the reading order, the grid, the
// placement and the scaling into tiles. Plain float arithmetic with the
// floor and ceil steps where the layout rectangle and the grid need them.
#include <algorithm>
#include <cmath>

#include "YDKGlobals.h"
#include "YSARegionManager.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr float kLayoutEpsilon = 0.0001f;

const wchar_t* const kLayoutNoTileBit = L"Cannot Layout Objects: No layout tile bit is set "
                                        L"(YOM_AREA_LAYOUT_TILE_VERTICAL or YOM_AREA_LAYOUT_TILE_HORIZONTAL required).";

// Both bits are required; a plain test of flags & pair would be true with one of them.
bool LayoutHasBoth(uint32_t flags, uint32_t pair)
{
    return (flags & pair) == pair;
}

YOSPOINT LayoutCentreOf(const YOSRECT& r)
{
    return YOSPOINT{(r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f};
}

// Steps are added one by one, so a row's last centre can land a rounding
// error past the row's end; it still belongs to the row.
bool LayoutPastEnd(float value, float end, float start)
{
    // The tolerance grows with the coordinates, as float rounding does: an end at 2000 allows 0.2,
    // one near 0 allows 0.0001.
    const float tolerance = kLayoutEpsilon * std::max({1.0f, std::fabs(end), std::fabs(start)});
    return value > end + tolerance;
}

// A tile under one unit, or a sub-area without room for one whole tile,
// means no layout.
bool LayoutHoldsOneTile(const YOSRECT& bounds, float tw, float th)
{
    const float availW = (bounds.right - kYSALayoutMargin) - (bounds.left + kYSALayoutMargin);
    const float availH = (bounds.bottom - kYSALayoutMargin) - (bounds.top + kYSALayoutMargin);
    // The comparisons are false for NaN, so such a size counts as no room.
    return tw >= 1.0f && th >= 1.0f && std::isfinite(tw) && std::isfinite(th) && tw <= availW + kLayoutEpsilon &&
           th <= availH + kLayoutEpsilon;
}

// A count of tiles, kept within what the counters hold.
uint64_t LayoutTileCount(float tiles)
{
    // The cap keeps rows * columns within 64 bits: 4e9 squared is 1.6e19, under the limit of about
    // 1.8e19. NaN passes through min and max in this order as 0.
    return uint64_t(std::floor(std::max(0.0f, std::min(tiles, 4e9f))));
}

} // namespace

// The result runs between the centres of the first and last tiles, not their edges. With 300 units
// of width inside the margins and tiles of 100, left and right end up 200 apart. Code that needs
// the tiles' outer edges has to add half a tile on each side again.
YOSRECT YSAGetLayoutRect(const YOSRECT& bounds, uint32_t flags, float tw, float th)
{
    YOSRECT r{bounds.left + kYSALayoutMargin, bounds.top + kYSALayoutMargin, bounds.right - kYSALayoutMargin,
              bounds.bottom - kYSALayoutMargin};
    if (tw == 0 || th == 0)
        return r;
    // The spare room beside a whole number of tiles; a product within the
    // epsilon of the length still fits.
    auto spare = [](float length, float tile) {
        if (!(length > 0) || !(tile > 0) || !std::isfinite(length / tile))
            return 0.0f;
        float k = std::floor(length / tile);
        // The division can round to just under a whole number and lose a tile that fits, or to
        // just over and gain one that doesn't. This step mends the first case and the loop below
        // the second.
        if ((k + 1) * tile <= length + kLayoutEpsilon)
            k += 1;
        while (k > 0 && k * tile > length + kLayoutEpsilon)
            k -= 1;
        return length - k * tile;
    };
    const float restW = spare(r.right - r.left, tw);
    if (restW > 0)
    {
        // Spare width is shared equally in whole units: 5 spare units take 2 off each side.
        r.left += std::floor(restW * 0.5f);
        r.right -= std::floor(restW * 0.5f);
    }
    const float restH = spare(r.bottom - r.top, th);
    // Spare height goes one fifth above and four fifths below, so 10 units give 2 and 8. Spread
    // layouts keep the full height, as they share it out between the items.
    if (restH > 0 && !LayoutHasBoth(flags, kYSALayoutSpread))
    {
        r.top += std::floor(restH * 0.2f);
        r.bottom -= std::floor(restH * 0.8f);
    }
    r.left += tw / 2;
    r.top += th / 2;
    r.right -= tw / 2;
    r.bottom -= th / 2;
    return r;
}

// Finds a tile size at which n tiles fit. Without the fit flag, or with no standard size, the
// standard size is returned without looking at the room. The outputs hold the standard size even
// when the result is false, so callers must test the result.
bool YSACalculateGridSize(const YOSRECT& bounds, uint32_t flags, uint32_t n, float standardW, float standardH,
                          float* tw, float* th)
{
    *tw = standardW;
    *th = standardH;
    if ((flags & kYSALayoutFitToGrid) == 0 ||
        (std::fabs(standardW) < kLayoutEpsilon && std::fabs(standardH) < kLayoutEpsilon))
        return true;
    // A zero standard side would divide by zero below.
    if (!(standardW >= 1.0f) || !(standardH >= 1.0f))
        return false;
    const float availW = (bounds.right - kYSALayoutMargin) - (bounds.left + kYSALayoutMargin);
    const float availH = (bounds.bottom - kYSALayoutMargin) - (bounds.top + kYSALayoutMargin);
    if (!(availW >= 1.0f) || !(availH >= 1.0f))
        return false;
    uint64_t rows = LayoutTileCount(availH / standardH);
    uint64_t columns = LayoutTileCount(availW / standardW);
    float w = standardW;
    float h = standardH;
    // Each pass adds a row or a column, so n passes always suffice.
    for (uint32_t pass = 0; rows * columns < n && pass < n; ++pass)
    {
        if (flags & kYSALayoutRowTiling)
        {
            // Row tiling adds a row, takes the tile height from it and the width from the standard
            // proportions. Four tiles of 100 by 100 in 250 by 150 start as 1 row of 2; with 2 rows
            // the tile is 75 by 75, 3 fit across, and 6 places are enough.
            rows += 1;
            h = std::floor(availH / float(rows));
            w = std::floor(h * (standardW / standardH));
            if (!(w >= 1.0f) || !(h >= 1.0f))
                return false;
            columns = LayoutTileCount(availW / w);
        }
        else if (flags & kYSALayoutColumnTiling)
        {
            // Column tiling works from the width instead, so the same area can give another size.
            // In the example above 3 columns give tiles of 83 and just one row; 4 columns give 62
            // and two rows, which is enough.
            columns += 1;
            w = std::floor(availW / float(columns));
            h = std::floor(w * (standardH / standardW));
            if (!(w >= 1.0f) || !(h >= 1.0f))
                return false;
            rows = LayoutTileCount(availH / h);
        }
        else
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"%ls", kLayoutNoTileBit);
            *tw = w;
            *th = h;
            return true;
        }
    }
    // No whole tile fits: the sub-area is smaller than one tile.
    if (rows * columns < n || rows == 0 || columns == 0)
        return false;
    *tw = w;
    *th = h;
    return true;
}

// Scales a size into a tile and keeps its proportions. The longer side is fitted first, then the
// other if it still sticks out. An empty or negative size comes back unchanged.
void YSAFitSizeToTile(float w, float h, float tw, float th, float standardW, float standardH, float* width,
                      float* height)
{
    *width = w;
    *height = h;
    // The standard size is compared with the tile, not the item's own size. While the standard
    // size fits, items keep their size, even those larger than the tile.
    if (!(standardW > tw) && !(standardH > th))
        return;
    if (!(w > 0) || !(h > 0))
        return;
    if (w > h)
    {
        *width = tw;
        *height = h / w * tw;
        // 200 by 100 into a tile of 50 by 20 first gives 50 by 25, which is too high, and so ends
        // as 40 by 20.
        if (*height > th)
        {
            *height = th;
            *width = w / h * th;
        }
    }
    else
    {
        *height = th;
        *width = w / h * th;
        // 100 by 200 into a tile of 30 by 80 first gives 40 by 80, which is too wide, and so ends
        // as 30 by 60.
        if (*width > tw)
        {
            *width = tw;
            *height = h / w * tw;
        }
    }
}

namespace
{
// A step along the axis the tiles are filled on; past its end, back to its
// start and a step across. True when that passes the end across too (the
// grid is full).
bool LayoutStep(float& along, float step, float alongStart, float alongEnd, float& across, float acrossStep,
                float acrossStart, float acrossEnd)
{
    // The caller swaps the axes: row tiling passes x as along and y as across, column tiling the
    // reverse. Both are references into the caller's point and change in place.
    along += step;
    if (!LayoutPastEnd(along, alongEnd, alongStart))
    {
        // A single line of tiles goes on across.
        if (step == 0)
            across += acrossStep;
        return false;
    }
    along = alongStart;
    across += acrossStep;
    return LayoutPastEnd(across, acrossEnd, acrossStart);
}
} // namespace

void YSAGetNextLayoutPoint(YOSPOINT& p, float startX, float y1, float x2, float y2, float dx, float dy, uint32_t flags)
{
    bool full = false;
    // A spread that doesn't fit to a grid is a single column, so x stays and y moves by the given
    // step.
    if (LayoutHasBoth(flags, kYSALayoutSpread) && (flags & kYSALayoutFitToGrid) == 0)
        p.y += dy;
    else if (flags & kYSALayoutRowTiling)
        full = LayoutStep(p.x, dx, startX, x2, p.y, dy, y1, y2);
    else if (flags & kYSALayoutColumnTiling)
        full = LayoutStep(p.y, dy, y1, y2, p.x, dx, startX, x2);
    else
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"%ls", kLayoutNoTileBit);
    // A full grid starts again at the first tile, a fifth of a step lower.
    if (full)
    {
        p.x = startX;
        p.y = y1 + 0.2f * dy;
    }
}

// ---- the manager's layout

bool YSARegionManager::CalculateGridSize(const YSARegionSubArea& sub, uint32_t n, float* tw, float* th) const
{
    // The second test is needed because the free function can return the standard size without
    // comparing it with the room.
    const YOSRECT bounds = sub.GetBounds();
    return YSACalculateGridSize(bounds, sub.GetLayoutFlags(), n, m_fStandardW, m_fStandardH, tw, th) &&
           LayoutHoldsOneTile(bounds, *tw, *th);
}

bool YSARegionManager::GetCachedTileSize(const YSARegionSubArea& sub, float* tw, float* th) const
{
    // Entries are keyed by the sub-area's address. When none is found the outputs stay untouched;
    // callers set them to the standard size beforehand and rely on that.
    const auto found = m_tileSizes.find(&sub);
    if (found == m_tileSizes.end())
        return false;
    *tw = found->second.first;
    *th = found->second.second;
    return true;
}

// Returns true when the item's rectangle was set. The item then has a new size and angle, so
// bounds read earlier no longer hold and the caller must fetch them again.
bool YSARegionManager::_FitToTile(YOMObject* item, const YOSRECT& source, bool home, float tw, float th)
{
    if (home)
        _RedrawItem(item);
    float width = 0, height = 0;
    // The size is worked out from the source rectangle, not from the item's present one. With the
    // home size as source, repeated layouts don't shrink an item step by step, and it can grow
    // back when tiles get larger.
    YSAFitSizeToTile(source.right - source.left, source.bottom - source.top, tw, th, m_fStandardW, m_fStandardH, &width,
                     &height);
    YOSPOINT first{}, second{};
    float angle = 0;
    if (!item->GetRect(&first, &second, &angle))
        return false;
    // An item of that size already is left alone: nothing to record.
    if (angle == 0 && second.x == first.x + width && second.y == first.y + height)
        return false;
    // The first corner stays put and the angle becomes 0, so the centre may shift. The layout
    // places the centre afterwards.
    item->SetRect(first.x, first.y, first.x + width, first.y + height, 0.0f);
    return true;
}

void YSARegionManager::FitObjectToTile(YOMObject* item, float tw, float th)
{
    if (item == nullptr)
        return;
    YOSRECT source{};
    const bool home = YSAGetHomeLocation(item, &source);
    _FitToTile(item, home ? source : item->GetBoundingRect(), home, tw, th);
}

namespace
{
void LayoutMoveCentre(YOMObject* object, const YOSRECT& bounds, const YOSPOINT& point)
{
    const YOSPOINT centre = LayoutCentreOf(bounds);
    const float dx = point.x - centre.x, dy = point.y - centre.y;
    // An item already in place is not offset, which avoids a needless change. The finite test
    // keeps NaN or infinite coordinates from reaching the object.
    if ((dx != 0 || dy != 0) && std::isfinite(dx) && std::isfinite(dy))
        object->Offset(dx, dy, 0, 0);
}

} // namespace

void YSARegionManager::MoveObjectCentreTo(YOMObject* object, const YOSPOINT& point)
{
    if (object != nullptr)
        LayoutMoveCentre(object, object->GetBoundingRect(), point);
}

namespace
{
// What a sub-area's reading order is measured with.
struct LayoutGrid
{
    uint32_t flags;
    float tw, th;
    YOSPOINT origin; // the first tile's top-left corner
};

LayoutGrid LayoutOrderingGrid(const YSARegionSubArea& sub, float tw, float th)
{
    const uint32_t flags = sub.GetLayoutFlags();
    const YOSRECT r = YSAGetLayoutRect(sub.GetBounds(), flags, tw, th);
    // The layout rectangle starts at the first tile's centre; taking half a tile off gives its
    // corner, from which rows and columns are counted.
    return LayoutGrid{flags, tw, th, YOSPOINT{r.left - tw / 2, r.top - th / 2}};
}

bool LayoutHasTiling(uint32_t flags)
{
    if ((flags & (kYSALayoutRowTiling | kYSALayoutColumnTiling)) != 0)
        return true;
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"%ls", kLayoutNoTileBit);
    return false;
}

// The tile row (row tiling) or column (column tiling) of a centre, and its
// offset from the first tile on that axis.
float LayoutLine(const YOSPOINT& c, const LayoutGrid& grid, float* offset)
{
    const bool rows = (grid.flags & kYSALayoutRowTiling) != 0;
    const float step = rows ? grid.th : grid.tw;
    *offset = rows ? c.y - grid.origin.y : c.x - grid.origin.x;
    // The line is the tile's start, not its index: with a step of 100 an offset of 250 gives 200.
    // An offset of -30 gives -100, so items before the first tile still sort ahead of it.
    return step * std::floor(*offset / step);
}

bool LayoutUsableGrid(const LayoutGrid& grid)
{
    return grid.tw >= 1.0f && grid.th >= 1.0f;
}

// Whether an item of centre c goes before the listed one of centre o and
// tile line: by tile row then left to right (row tiling), or by tile column
// then top to bottom (column tiling).
bool LayoutGoesBefore(const YOSPOINT& c, float offset, const YOSPOINT& o, float line, const LayoutGrid& grid)
{
    const bool rows = (grid.flags & kYSALayoutRowTiling) != 0;
    const float step = rows ? grid.th : grid.tw;
    const bool further = rows ? o.x > c.x : o.y > c.y;
    return line > offset || (offset < line + step && further);
}
} // namespace

// Puts the item in front of the first listed one it precedes, or at the end. The list has to be in
// reading order already. Without a usable grid the item is simply appended.
bool YSARegionManager::InsertObjectByPosition(YOMObject* item, const YSARegionSubArea& sub, ItemList& list)
{
    if (item == nullptr)
        return false;
    float tw = m_fStandardW, th = m_fStandardH;
    GetCachedTileSize(sub, &tw, &th);
    const LayoutGrid grid = LayoutOrderingGrid(sub, tw, th);
    if (!LayoutHasTiling(grid.flags))
        return false;
    size_t at = list.size();
    if (LayoutUsableGrid(grid))
    {
        const YOSPOINT c = LayoutCentreOf(item->GetBoundingRect());
        float offset = 0;
        LayoutLine(c, grid, &offset);
        for (size_t i = 0; i < list.size(); ++i)
        {
            const YOSPOINT o = LayoutCentreOf(list[i]->GetBoundingRect());
            float unused = 0;
            if (LayoutGoesBefore(c, offset, o, LayoutLine(o, grid, &unused), grid))
            {
                at = i;
                break;
            }
        }
    }
    list.insert(list.begin() + std::ptrdiff_t(at), YDKPtr<YOMObject>(item));
    return true;
}

std::vector<std::vector<YSARegionManager::LayoutItem>> YSARegionManager::_CollectPerSubArea()
{
    // There is one list for each sub-area, even when the page can't be read, so callers can use
    // the same index for both.
    std::vector<std::vector<LayoutItem>> lists(m_subAreas.size());
    YDKPtr<YOMPage> page;
    if (!m_bBuilt || !_CurrentPage(page))
        return lists;
    // Each sub-area's ordering grid, worked out once for all its items.
    std::vector<LayoutGrid> grids;
    for (const SubArea& sub : m_subAreas)
    {
        float tw = m_fStandardW, th = m_fStandardH;
        GetCachedTileSize(*sub, &tw, &th);
        grids.push_back(LayoutOrderingGrid(*sub, tw, th));
    }
    std::vector<YOSRECT> homes;
    // homes runs parallel to the items: the entry at n is the source rectangle for item n.
    const ItemList items = _CollectItems(page, &homes);
    for (size_t n = 0; n < items.size(); ++n)
    {
        const YOSRECT bounds = items[n]->GetBoundingRect();
        const YOSPOINT c = LayoutCentreOf(bounds);
        for (size_t i = 0; i < m_subAreas.size(); ++i)
        {
            if (!m_subAreas[i]->ContainsPoint(c.x, c.y))
                continue;
            if (IsActivityItem(items[n]) && LayoutHasTiling(grids[i].flags))
            {
                float offset = 0;
                lists[i].push_back(LayoutItem{items[n], homes[n], bounds, c, LayoutLine(c, grids[i], &offset)});
            }
            // The first sub-area holding the centre settles the matter, so where sub-areas overlap
            // an item is listed once at most. This applies even if the item was not added.
            break;
        }
    }
    // Inserting each item before the first listed one it goes before keeps
    // the lists sorted by tile line, then across, in page order where equal.
    for (size_t i = 0; i < lists.size(); ++i)
    {
        // With a tile side of 0 the lines come from a division by zero and can be NaN, which would
        // break the ordering the sort needs. Such lists stay in page order.
        if (!LayoutUsableGrid(grids[i]))
            continue;
        const bool rows = (grids[i].flags & kYSALayoutRowTiling) != 0;
        std::stable_sort(lists[i].begin(), lists[i].end(), [rows](const LayoutItem& a, const LayoutItem& b) {
            if (a.line != b.line)
                return a.line < b.line;
            return rows ? a.centre.x < b.centre.x : a.centre.y < b.centre.y;
        });
    }
    return lists;
}

std::vector<YSARegionManager::ItemList> YSARegionManager::CollectObjectsPerSubArea()
{
    std::vector<ItemList> lists;
    for (const std::vector<LayoutItem>& entries : _CollectPerSubArea())
    {
        lists.emplace_back();
        for (const LayoutItem& entry : entries)
            lists.back().push_back(entry.item);
    }
    return lists;
}

// The order given is the order of placement; it is not sorted here. The line is left at 0 because
// _LayoutSubArea does not use it.
bool YSARegionManager::LayoutObjectsInSubArea(const ItemList& list, const YSARegionSubArea& sub)
{
    std::vector<LayoutItem> entries;
    for (const YDKPtr<YOMObject>& item : list)
    {
        if (item.IsNull())
            continue;
        const YOSRECT bounds = item->GetBoundingRect();
        YOSRECT source{};
        if (!YSAGetHomeLocation(item, &source))
            source = bounds;
        entries.push_back(LayoutItem{item, source, bounds, LayoutCentreOf(bounds), 0});
    }
    return _LayoutSubArea(entries, sub);
}

bool YSARegionManager::_LayoutSubArea(const std::vector<LayoutItem>& list, const YSARegionSubArea& sub)
{
    const uint32_t flags = sub.GetLayoutFlags();
    if (flags == 0 || list.empty())
        return false;
    const uint32_t n = uint32_t(std::min<size_t>(list.size(), UINT32_MAX));
    float tw = 0, th = 0;
    // When no tile size fits, the items stay where they are and the cached tile size is kept.
    if (!CalculateGridSize(sub, n, &tw, &th))
        return false;
    const YOSRECT bounds = sub.GetBounds();
    const YOSRECT r = YSAGetLayoutRect(bounds, flags, tw, th);
    // Remembered for the next reading order, which has to be measured with the tiles the items
    // were placed on.
    m_tileSizes[&sub] = std::make_pair(tw, th);
    const bool fit = (flags & kYSALayoutFitToGrid) != 0;
    YOSPOINT p{r.left, r.top};
    float sx = 0, sy = 0;
    if (LayoutHasBoth(flags, kYSALayoutSpread))
    {
        if (!fit)
        {
            p.x = (r.left + r.right) * 0.5f;
            // The items share the height between the first and last centre: three over 200 units
            // are 100 apart. A single item goes in the middle, as n - 1 would be a zero divisor.
            if (n >= 2)
                sy = (r.bottom - r.top) / float(n - 1);
            else
                p.y = (r.top + r.bottom) * 0.5f;
        }
        else
        {
            // r runs between tile centres, so half a tile is added on each side before whole tiles
            // are counted.
            const uint64_t columns = LayoutTileCount(((r.right + tw / 2) - (r.left - tw / 2)) / tw);
            const uint64_t rows = LayoutTileCount(((r.bottom + th / 2) - (r.top - th / 2)) / th);
            if (columns == 0 || rows == 0)
                return false;
            uint64_t c = columns, rr = rows;
            if (flags & kYSALayoutRowTiling)
            {
                // Rounded up: 7 items in 3 columns need 3 rows. If one row is enough, the columns
                // become the item count, so 2 items spread over the full width instead of leaving
                // a gap for a third.
                rr = (n + columns - 1) / columns;
                if (rr == 1)
                    c = n;
            }
            else if (flags & kYSALayoutColumnTiling)
            {
                // The same with the axes swapped; a single column spreads its items over the full
                // height.
                c = (n + rows - 1) / rows;
                rr = rows;
                if (c == 1)
                    rr = n;
            }
            else
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"%ls", kLayoutNoTileBit);
            if (rr == 1)
                p.y = (r.top + r.bottom) * 0.5f;
            else
                sy = (r.bottom - r.top) / float(rr - 1);
            if (c == 1)
                p.x = (r.left + r.right) * 0.5f;
            else
                sx = (r.right - r.left) / float(c - 1);
        }
        for (const LayoutItem& entry : list)
        {
            // Resizing comes before centring, because it changes the bounds the centre is taken
            // from. An item that was not resized still matches the bounds collected earlier.
            const bool resized = fit && _FitToTile(entry.item, entry.source, true, tw, th);
            LayoutMoveCentre(entry.item, resized ? entry.item->GetBoundingRect() : entry.bounds, p);
            YSAGetNextLayoutPoint(p, r.left, r.top, r.right, r.bottom, sx, sy, flags);
        }
        _Redraw(bounds);
    }
    else if (LayoutHasBoth(flags, kYSALayoutBottomAnchor))
    {
        for (const LayoutItem& entry : list)
        {
            const bool resized = fit && _FitToTile(entry.item, entry.source, true, tw, th);
            const YOSRECT b = resized ? entry.item->GetBoundingRect() : entry.bounds;
            // Items stand on the bottom edge of their tile, whatever their height. In a tile 100
            // high an item of 40 gets its centre 50 - 20 = 30 below the tile's centre, so both end
            // 50 below it.
            LayoutMoveCentre(entry.item, b, YOSPOINT{p.x, p.y + th * 0.5f - (b.bottom - b.top) * 0.5f});
            YSAGetNextLayoutPoint(p, r.left, r.top, r.right, r.bottom, tw, th, flags);
        }
    }
    else
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Cannot Layout Objects: This combination of anchor flags is not supported.");
    return true;
}

void YSARegionManager::ReLayoutSubAreas()
{
    const std::vector<std::vector<LayoutItem>> lists = _CollectPerSubArea();
    // The marks overhang the items.
    const float overhang = m_imageInvalid.IsNull() ? 0.0f : float(m_imageInvalid->GetWidth());
    // The loop runs over a copy of the list, so index and sub-area stay matched with the lists
    // collected above even if m_subAreas were changed on the way.
    const std::vector<SubArea> subs = m_subAreas;
    for (size_t i = 0; i < subs.size() && i < lists.size(); ++i)
    {
        if (!_LayoutSubArea(lists[i], *subs[i]))
            continue;
        if (subs[i]->GetShape() == nullptr)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Failed to Relayout a SubArea, SubArea has no base-shape");
            continue;
        }
        YOSRECT r = subs[i]->GetBounds();
        // The layout itself may redraw less than this. The extra strip to the right and below
        // takes in marks that reach past the sub-area.
        r.right += overhang;
        r.bottom += overhang;
        _Redraw(r);
    }
}

// Works the tile sizes out without moving an item. The lists are collected first, so they are
// still ordered by the sizes cached before.
void YSARegionManager::RefreshTileSizes()
{
    const std::vector<std::vector<LayoutItem>> lists = _CollectPerSubArea();
    for (size_t i = 0; i < m_subAreas.size() && i < lists.size(); ++i)
    {
        float tw = 0, th = 0;
        const uint32_t n = uint32_t(std::min<size_t>(lists[i].size(), UINT32_MAX));
        // Where no tile fits the old entry is dropped, so that later ordering falls back to the
        // standard size instead of using a stale one.
        if (CalculateGridSize(*m_subAreas[i], n, &tw, &th))
            m_tileSizes[m_subAreas[i].get()] = std::make_pair(tw, th);
        else
            m_tileSizes.erase(m_subAreas[i].get());
    }
}
