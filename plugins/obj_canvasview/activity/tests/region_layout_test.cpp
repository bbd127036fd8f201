// The layout of items in the sub-areas of a page, as exact floats: reading
// order, bottom-anchored and spread tiles, fitting to the grid, the wrap of
// a full grid, the tile-size cache and the degenerate grids that lay
// nothing out.
#include <chrono>
#include <future>

#include "RegionTestSupport.h"

namespace
{
using namespace regiontest;

class RegionLayoutPageTest : public RegionTest
{
protected:
    // One sub-area of the bounds and flags, and items of 100 x 100 centred
    // on the points.
    void Scene(const YOSRECT& bounds, uint32_t flags, const std::vector<YOSPOINT>& centres, float size = 100)
    {
        m_items.clear();
        for (const YOSPOINT& c : centres)
            m_items.push_back(Item({c.x - size / 2, c.y - size / 2, c.x + size / 2, c.y + size / 2}, L"COLOR", L"red"));
        m_document = ActivityDocument(m_items, {Area({false, bounds, L"COLOR", L"red"}, flags)});
        m_manager.reset(new YSARegionManager(nullptr, &m_view));
        m_manager->SetDocument(m_document);
        ASSERT_TRUE(m_manager->IsBuilt());
    }
    std::vector<std::string> Centres()
    {
        std::vector<std::string> centres;
        for (const YDKPtr<YOMObject>& item : m_items)
            centres.push_back(CentreText(item));
        return centres;
    }
    void TearDown() override
    {
        m_manager.reset();
        m_items.clear();
        m_document.Release();
    }

    RecordingRegionView m_view;
    std::vector<YDKPtr<YOMObject>> m_items;
    YDKPtr<YOMDocument> m_document;
    std::unique_ptr<YSARegionManager> m_manager;
};

TEST(RegionLayoutPointTest, NextTileByRowsOrColumnsAndTheWrapOfAFullGrid)
{
    const uint32_t spreadColumns = kYSALayoutSpread | kYSALayoutColumnTiling;
    struct Case
    {
        uint32_t flags;
        YOSPOINT from;
        float dx, dy;
        YOSPOINT to;
    } cases[] = {
        {kBottomRows, {0, 0}, 100, 100, {100, 0}},
        {kBottomRows, {200, 0}, 100, 100, {0, 100}},  // next row
        {kBottomRows, {200, 100}, 100, 100, {0, 20}}, // full: first tile, a fifth lower
        {kBottomRows, {0, 0}, 0, 100, {0, 100}},      // one column: down
        {kBottomColumns, {0, 0}, 100, 100, {0, 100}},
        {kBottomColumns, {0, 100}, 100, 100, {100, 0}},         // next column
        {kBottomColumns, {200, 100}, 100, 100, {0, 20}},        // full
        {kBottomColumns, {0, 0}, 100, 0, {100, 0}},             // one row: across
        {spreadColumns, {50, 0}, 100, 100, {50, 100}},          // spread without fit: down only
        {kYSALayoutBottomAnchor, {50, 50}, 100, 100, {50, 50}}, // no tiling bit: stays
    };
    for (const Case& c : cases)
    {
        YOSPOINT p = c.from;
        YSAGetNextLayoutPoint(p, 0, 0, 200, 100, c.dx, c.dy, c.flags);
        EXPECT_EQ(p.x, c.to.x) << c.flags << " from " << c.from.x << "," << c.from.y;
        EXPECT_EQ(p.y, c.to.y) << c.flags << " from " << c.from.x << "," << c.from.y;
    }
    // Three steps of a third of 14.5 add up to a little more than 14.5 in
    // floats: the fourth centre still belongs to the first row.
    const uint32_t fitSpread = kSpreadRows | kYSALayoutFitToGrid;
    YOSPOINT p{5, 0};
    for (int i = 0; i < 3; ++i)
        YSAGetNextLayoutPoint(p, 5, 0, 19.5f, 100, (19.5f - 5) / 3, 50, fitSpread);
    EXPECT_NEAR(p.x, 19.5f, 0.0001f);
    EXPECT_EQ(p.y, 0.0f);
}

TEST_F(RegionLayoutPageTest, TilesInReadingOrderAndTheFullGridWrap)
{
    // Layout rectangle of (0, 0, 330, 230) for 100 x 100 tiles: 65 to 265
    // across, 59 to 159 down (4 above the grid, 16 below).
    const YOSRECT bounds{0, 0, 330, 230};
    const std::vector<YOSPOINT> scattered{{250, 150}, {50, 50}, {150, 60}, {60, 180}};
    struct Case
    {
        const char* what;
        uint32_t flags;
        std::vector<YOSPOINT> centres;
        std::vector<std::string> laidOut;
    } cases[] = {
        {"rows", kBottomRows, scattered, {"65,159", "65,59", "165,59", "265,59"}},
        {"columns", kBottomColumns, scattered, {"165,159", "65,59", "165,59", "65,159"}},
        {"full grid",
         kBottomRows,
         {{10, 10}, {20, 10}, {30, 10}, {40, 10}, {50, 10}, {60, 10}, {70, 10}},
         {"65,59", "165,59", "265,59", "65,159", "165,159", "265,159", "65,79"}},
        {"spread, one item", kSpreadRows, {{300, 200}}, {"165,115"}},
        {"spread, three items", kSpreadRows, {{300, 200}, {20, 20}, {150, 100}}, {"165,175", "165,55", "165,115"}},
    };
    for (const Case& c : cases)
    {
        Scene(bounds, c.flags, c.centres);
        m_manager->ReLayoutSubAreas();
        EXPECT_EQ(Centres(), c.laidOut) << c.what;
    }
}

TEST_F(RegionLayoutPageTest, FitToGridShrinksTilesAndSpreadsRows)
{
    const uint32_t fitSpreadRows = kSpreadRows | kYSALayoutFitToGrid;
    const uint32_t fitBottomRows = kBottomRows | kYSALayoutFitToGrid;
    struct Case
    {
        const char* what;
        YOSRECT bounds;
        uint32_t flags;
        size_t items;
        std::vector<std::string> laidOut;
        float size; // of every item afterwards
    } cases[] = {
        // 3 x 4 tiles of 100: the top row full, the bottom one from the left.
        {"spread, 5 items",
         {0, 0, 310, 410},
         fitSpreadRows,
         5,
         {"55,55", "155,55", "255,55", "55,355", "155,355"},
         100},
        // All in one row: spread over the whole width.
        {"spread, one row", {0, 0, 310, 410}, fitSpreadRows, 2, {"55,205", "255,205"}, 100},
        // 7 items need tiles of 66: 4 across (56 to 254), rows at 38 and 104.
        {"bottom, 7 items",
         {0, 0, 310, 210},
         fitBottomRows,
         7,
         {"56,38", "122,38", "188,38", "254,38", "56,104", "122,104", "188,104"},
         66},
    };
    for (const Case& c : cases)
    {
        std::vector<YOSPOINT> centres;
        for (size_t i = 0; i < c.items; ++i)
            centres.push_back(YOSPOINT{60 + 10 * float(i), 60});
        Scene(c.bounds, c.flags, centres);
        m_manager->ReLayoutSubAreas();
        EXPECT_EQ(Centres(), c.laidOut) << c.what;
        for (const YDKPtr<YOMObject>& item : m_items)
        {
            const YOSRECT r = item->GetBoundingRect();
            EXPECT_EQ(r.right - r.left, c.size) << c.what;
            EXPECT_EQ(r.bottom - r.top, c.size) << c.what;
        }
        // The sub-area is redrawn with the marks' overhang (none here).
        ASSERT_FALSE(m_view.redraws.empty()) << c.what;
        EXPECT_EQ(RectText(m_view.redraws.back()), RectText(c.bounds)) << c.what;
    }
}

TEST_F(RegionLayoutPageTest, InsertionFollowsTheCachedGridUntilTheItemsChange)
{
    // Seven items laid out on tiles of 66; an item at (150, 60) then sorts
    // into the first tile row by the cached tile, not by the standard 100.
    const uint32_t fitBottomRows = kBottomRows | kYSALayoutFitToGrid;
    std::vector<YOSPOINT> centres;
    for (int i = 0; i < 7; ++i)
        centres.push_back(YOSPOINT{60 + 10 * float(i), 60});
    Scene({0, 0, 310, 210}, fitBottomRows, centres);
    m_manager->ReLayoutSubAreas();
    const auto sub = m_manager->GetSubAreas().front();
    float tw = 0, th = 0;
    ASSERT_TRUE(m_manager->GetCachedTileSize(*sub, &tw, &th));
    EXPECT_EQ(tw, 66.0f);

    // With tiles of 100 both rows would read as one.
    YDKPtr<YOMObject> probe = Item({90, 70, 110, 90}, L"COLOR", L"red");
    YSARegionManager::ItemList list = m_manager->CollectObjectsPerSubArea().front();
    ASSERT_EQ(list.size(), 7u);
    ASSERT_TRUE(m_manager->InsertObjectByPosition(probe, *sub, list));
    EXPECT_EQ(list[5], probe); // second row, between the tiles at 56 and 122

    // A move keeps the cache; an item joining the page or an area change
    // drops it, and the next drag's refresh makes it again.
    m_items[0]->Offset(1, 1);
    EXPECT_TRUE(m_manager->GetCachedTileSize(*sub, &tw, &th));
    YDKPtr<YOMObject> layer = Child(Child(m_document, 0), 0);
    ASSERT_TRUE(layer->AppendChild(Item({0, 300, 100, 400}, L"COLOR", L"red")));
    EXPECT_FALSE(m_manager->GetCachedTileSize(*sub, &tw, &th));
    m_manager->BeginDrop();
    EXPECT_TRUE(m_manager->GetCachedTileSize(*sub, &tw, &th));
    m_manager->AddRegionArea(Area({false, {600, 0, 700, 100}, L"COLOR", L"blue"}));
    EXPECT_FALSE(m_manager->GetCachedTileSize(*sub, &tw, &th));
}

TEST_F(RegionLayoutPageTest, DegenerateGridsLeaveItemsWhereTheyAre)
{
    const uint32_t fitBottomRows = kBottomRows | kYSALayoutFitToGrid;
    struct Case
    {
        const char* what;
        YOSRECT bounds;
        uint32_t flags;
        float size;
    } cases[] = {
        {"tile 0", {0, 0, 300, 300}, kBottomRows, 0},
        {"tile 0.5", {0, 0, 300, 300}, kBottomRows, 0.5f},
        {"tile 0.5, fit", {0, 0, 300, 300}, fitBottomRows, 0.5f},
        {"narrower than a tile", {0, 0, 40, 300}, kBottomRows, 100},
        {"narrower than a tile, spread", {0, 0, 40, 300}, kSpreadRows, 100},
        {"half a unit high", {0, 0, 300, 10.5f}, fitBottomRows, 100},
        {"half a unit high, columns", {0, 0, 300, 10.5f}, kBottomColumns | kYSALayoutFitToGrid, 100},
    };
    for (const Case& c : cases)
    {
        std::vector<YOSPOINT> centres;
        for (int i = 0; i < 60; ++i)
            centres.push_back(YOSPOINT{c.bounds.left + 8 + float(i % 20), c.bounds.top + 6 + 0.05f * float(i)});
        Scene(c.bounds, c.flags, centres, c.size);
        const std::vector<std::string> before = Centres();
        auto run = std::async(std::launch::async, [&] {
            m_manager->ReLayoutSubAreas();
            m_manager->RefreshTileSizes();
        });
        ASSERT_EQ(run.wait_for(std::chrono::seconds(1)), std::future_status::ready) << c.what;
        run.get();
        EXPECT_EQ(Centres(), before) << c.what;
    }
}
} // namespace
