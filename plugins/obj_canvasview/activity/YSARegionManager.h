// The regions of an activity page shown in one page view, flattened into
// sub-areas: pieces of the page that each know every area covering them and
// so every attribute value an item lying there must carry. Also the plain
// float geometry of laying items out in a sub-area.
//
// Threads: the GTK thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOSGeometry.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"

class YGSGraphics;
class YOMDocumentManager;
class YOMView;

// Layout flags of a sub-area's first area. Each anchor needs both bits.
constexpr uint32_t kYSALayoutBottomAnchor = 0x00110000u;
constexpr uint32_t kYSALayoutSpread = 0x00220000u;
constexpr uint32_t kYSALayoutRowTiling = 0x01000000u;
constexpr uint32_t kYSALayoutColumnTiling = 0x02000000u;
constexpr uint32_t kYSALayoutFitToGrid = 0x10000000u;
// Space kept free inside a sub-area's edges.
constexpr float kYSALayoutMargin = 5.0f;
// The largest standard item width and height.
constexpr float kYSAStandardSizeCap = 250.0f;
// Overlaps and remainders this thin or thinner are not split off.
constexpr float kYSASplitThreshold = 10.0f;

// Check results.
constexpr uint32_t kYSACheckNone = 0;
constexpr uint32_t kYSACheckWrong = 1;
constexpr uint32_t kYSACheckRight = 2;

// The up to two strips of E left beside B: left (else above) and right
// (else below), each only when wider than the threshold.
std::vector<YOSRECT> YSASplitRectAround(const YOSRECT& e, const YOSRECT& b);

// The rectangle spanning the centres of the first and the last tile of a
// grid of (tw, th) tiles in a sub-area with these bounds and flags.
YOSRECT YSAGetLayoutRect(const YOSRECT& bounds, uint32_t flags, float tw, float th);

// The tile size for n items. False ("no layout") when a tile would be under
// one unit or the sub-area holds no whole tile; the size is then unchanged.
bool YSACalculateGridSize(const YOSRECT& bounds, uint32_t flags, uint32_t n, float standardW, float standardH,
                          float* tw, float* th);

// The size an item of (w, h) gets in a (tw, th) tile: scaled to fit keeping
// its aspect ratio when the tile is smaller than the standard size, else
// its own size.
void YSAFitSizeToTile(float w, float h, float tw, float th, float standardW, float standardH, float* width,
                      float* height);

// The item's "HOME_LOCATION": four finite floats, 16 bytes. Anything else
// counts as absent.
bool YSAGetHomeLocation(YOMObject* object, YOSRECT* out);

class YSARegionSubArea
{
public:
    explicit YSARegionSubArea(YOSShape* shape) : m_shape(shape) {}
    // A copy keeps the area list and gets its own copy of the rules.
    YSARegionSubArea(const YSARegionSubArea&) = default;
    YSARegionSubArea& operator=(const YSARegionSubArea&) = delete;

    YOSShape* GetShape() const { return m_shape; }
    void SetShape(YOSShape* shape) { m_shape = YDKPtr<YOSShape>(shape); }
    bool ContainsPoint(float x, float y) const;
    // Bounding rectangle of the shape; all zero without one.
    YOSRECT GetBounds() const;

    void AddArea(YOMRegionArea* area);
    // Drops the last entry of this area; its value leaves its rule, the rule
    // stays. False when the area is not in the list.
    bool RemoveArea(YOMRegionArea* area);
    bool HasAreas() const { return !m_areas.empty(); }
    const std::vector<YDKPtr<YOMRegionArea>>& GetAreas() const { return m_areas; }
    const std::map<std::wstring, std::set<std::wstring>>& GetRules() const { return m_rules; }
    uint32_t GetLayoutFlags() const;

    // kYSACheckNone when the object carries none of the rules' names,
    // kYSACheckRight when it carries every required value of every name,
    // else kYSACheckWrong.
    uint32_t Check(YOMObject* object) const;

private:
    YDKPtr<YOSShape> m_shape;
    std::vector<YDKPtr<YOMRegionArea>> m_areas;
    std::map<std::wstring, std::set<std::wstring>> m_rules;
};

class YSARegionManager
{
public:
    YSARegionManager(YOMDocumentManager* manager, YOMView* view);
    ~YSARegionManager();
    YSARegionManager(const YSARegionManager&) = delete;
    YSARegionManager& operator=(const YSARegionManager&) = delete;

    void SetDocument(YOMDocument* document);
    // Always empties the sub-area list, built or not, so an inactive
    // region's areas never outlive its page.
    void Clear();
    void Build();
    void Rebuild();
    bool IsBuilt() const { return m_bBuilt; }

    // The page view's names for the manager's operations.
    void Refresh() { Rebuild(); }
    void Reset() {}
    void BeginDrop() {}
    void DrawValidation(YOMObject*, YGSGraphics*) {}

    void AddRegionArea(YOMRegionArea* area);
    void RemoveRegionArea(YOMRegionArea* area);

    const std::vector<std::shared_ptr<YSARegionSubArea>>& GetSubAreas() const { return m_subAreas; }
    // The sub-area made last that contains the point.
    std::shared_ptr<YSARegionSubArea> FindSubAreaAt(float x, float y) const;
    // The sub-area made first where the object is right.
    std::shared_ptr<YSARegionSubArea> FindCorrectSubArea(YOMObject* object) const;
    // True when some sub-area rules on one of the object's attribute names.
    bool IsActivityItem(YOMObject* object) const;
    // Objects with a home location that are not selected, depth first from
    // the root, in walk order.
    static std::vector<YDKPtr<YOMObject>> CollectItems(YOMObject* root);

    // Scales the item (from its home size when it has one) into a tile of
    // (tw, th), keeping its top-left corner; the angle becomes 0.
    void FitObjectToTile(YOMObject* item, float tw, float th) const;
    // Moves the object so the centre of its bounding rectangle is the point.
    static void MoveObjectCentreTo(YOMObject* object, const YOSPOINT& point);

    float GetStandardWidth() const { return m_fStandardW; }
    float GetStandardHeight() const { return m_fStandardH; }

private:
    void AddRegion(YOMRegion* region);
    void UpdateStandardSize(const YOSRECT& home);

    YOMDocumentManager* m_pManager;
    YOMView* m_pView;
    YDKPtr<YOMDocument> m_document;
    // Identity only; never called.
    std::vector<const YOMRegion*> m_regions;
    std::vector<std::shared_ptr<YSARegionSubArea>> m_subAreas;
    bool m_bBuilt = false;
    float m_fStandardW = 0;
    float m_fStandardH = 0;
};
