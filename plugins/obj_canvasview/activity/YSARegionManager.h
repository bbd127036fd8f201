// The regions of an activity page shown in one page view, flattened into
// sub-areas: pieces of the page that each know every area covering them and
// so every attribute value an item lying there must carry. The manager lays
// the items of each sub-area out on a grid, checks the answers, carries out
// the feedback the areas ask for and draws the answer marks.
//
// Threads: the GTK thread (the thread that made the manager). The
// document's events may arrive on any thread: those the manager acts on are
// handed to the GTK thread through the view and handled there, those cast
// on the GTK thread at once. DrawValidationMark only reads and may run on
// any thread that draws the page.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YOSGeometry.h"
#include "YSARegionMetadata.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"

class YGSBitmapImage;
class YGSGraphics;
class YOMDocumentManager;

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

// Feedback triggers and actions of the region areas.
constexpr uint32_t kYSATriggerPlaced = 1;
constexpr uint32_t kYSATriggerChecked = 2;
constexpr uint32_t kYSAActionSendHome = 1;
constexpr uint32_t kYSAActionMarkRight = 2;
constexpr uint32_t kYSAActionMarkWrong = 3;
constexpr uint32_t kYSAActionMarkCatchAll = 4;
constexpr uint32_t kYSAActionMoveToCorrect = 0x1000001;

// Metadata flags the feedback writes "VALIDATION" with.
constexpr uint32_t kYSAFeedbackFlags = 5;
constexpr uint32_t kYSABuildFeedbackFlags = 7;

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

// The next tile centre after p in a layout rectangle (x1, y1, x2, y2) with
// steps (dx, dy): rows left to right (row tiling) or columns top to bottom
// (column tiling); a full grid starts again at the first tile a fifth of a
// step lower.
void YSAGetNextLayoutPoint(YOSPOINT& p, float startX, float y1, float x2, float y2, float dx, float dy, uint32_t flags);

// The mark of an icon of (w, h) on an object rectangle: centred across it,
// inside its bottom edge.
YOSRECT YSAGetMarkRect(const YOSRECT& object, float w, float h);

// What the manager asks of the page view that owns it.
class YSARegionView
{
public:
    // Redraws a rectangle of the page (page units), its content included.
    virtual void RedrawPageRect(const YOSRECT& rect) = 0;
    // Clears every selection of the view with force.
    virtual void ClearViewSelections() = 0;
    // Rebuilds the activity menu from the page's activity data.
    virtual void RefreshActivityMenu() = 0;
    // Runs the call on the GTK thread later; false (and the call dropped)
    // when it cannot be posted.
    virtual bool PostToViewThread(std::function<void()> call) = 0;

protected:
    ~YSARegionView() = default;
};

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
    // The first area's action for the trigger and a right (or wrong) item;
    // 0 without an area.
    uint32_t GetFeedback(uint32_t trigger, bool correct) const;

    // Whether the object carries one of the rules' names.
    bool RulesOn(YOMObject* object) const;
    // kYSACheckNone when the object carries none of the rules' names,
    // kYSACheckRight when it carries every required value of every name,
    // else kYSACheckWrong.
    uint32_t Check(YOMObject* object) const;

private:
    YDKPtr<YOSShape> m_shape;
    std::vector<YDKPtr<YOMRegionArea>> m_areas;
    std::map<std::wstring, std::set<std::wstring>> m_rules;
};

class YSARegionManager final : private YOSEventListenerCallback
{
public:
    using SubArea = std::shared_ptr<YSARegionSubArea>;
    using ItemList = std::vector<YDKPtr<YOMObject>>;

    // Both may be null (a manager of its own for tests and tools): nothing is
    // redrawn and events of other threads are dropped.
    YSARegionManager(YOMDocumentManager* manager, YSARegionView* view);
    ~YSARegionManager() override;
    YSARegionManager(const YSARegionManager&) = delete;
    YSARegionManager& operator=(const YSARegionManager&) = delete;

    void SetDocument(YOMDocument* document);
    // Always empties the sub-area list, built or not, so an inactive
    // region's areas never outlive its page.
    void Clear();
    void Build();
    void Rebuild();
    bool IsBuilt() const { return m_bBuilt; }

    void AddRegionArea(YOMRegionArea* area);
    void RemoveRegionArea(YOMRegionArea* area);

    const std::vector<SubArea>& GetSubAreas() const { return m_subAreas; }
    // The sub-area made last that contains the point.
    SubArea FindSubAreaAt(float x, float y) const;
    // The sub-area made first where the object is right.
    SubArea FindCorrectSubArea(YOMObject* object) const;
    // True when some sub-area rules on one of the object's attribute names.
    bool IsActivityItem(YOMObject* object) const;
    // Objects with a home location that are not selected, depth first from
    // the root, in walk order.
    static ItemList CollectItems(YOMObject* root);

    // Layout.
    // Every sub-area laid out again with the items now in it.
    void ReLayoutSubAreas();
    // The tile size of every sub-area for its items now, kept for ordering
    // the next drop.
    void RefreshTileSizes();
    // One list per sub-area, index for index, each in reading order.
    std::vector<ItemList> CollectObjectsPerSubArea();
    // Puts the item into the list at its reading-order place; false (and
    // left out) when the sub-area has no tiling bit.
    bool InsertObjectByPosition(YOMObject* item, const YSARegionSubArea& sub, ItemList& list);
    // True when something was laid out.
    bool LayoutObjectsInSubArea(const ItemList& list, const YSARegionSubArea& sub);
    // The tile size for n items (the standard size without fit to grid);
    // false for "no layout".
    bool CalculateGridSize(const YSARegionSubArea& sub, uint32_t n, float* tw, float* th) const;
    // The cached tile size of the sub-area; false when none is kept.
    bool GetCachedTileSize(const YSARegionSubArea& sub, float* tw, float* th) const;
    // Scales the item (from its home size when it has one) into a tile of
    // (tw, th), keeping its top-left corner; the angle becomes 0.
    void FitObjectToTile(YOMObject* item, float tw, float th);
    // Moves the object so the centre of its bounding rectangle is the point.
    static void MoveObjectCentreTo(YOMObject* object, const YOSPOINT& point);

    float GetStandardWidth() const { return m_fStandardW; }
    float GetStandardHeight() const { return m_fStandardH; }

    // Answers and feedback.
    // Carries out one action; "VALIDATION" is written with the flags
    // without their bit 0.
    void ApplyFeedback(YOMObject* item, uint32_t action, uint32_t flags);
    // Objects dropped (or a selection moved with the pointer) at a page
    // point.
    void DropObjects(const ItemList& objects, const YOSPOINT& point);
    // An object moved by keyboard or an align command.
    void ObjectsMoved(YOMObject* object);
    // Objects picked up for dragging lose their marks (not their children).
    void ClearValidation(const ItemList& objects);
    void DrawValidationMark(YOMObject* object, YGSGraphics* graphics) const;
    // The teacher's commands, each one change of the document.
    void ResetAnswers();
    void CheckAnswers();
    void SolveActivity();

    // The page view's names for the manager's operations; a selection
    // object stands for its objects.
    void Refresh();
    void Reset() { Clear(); }
    void BeginDrop() { RefreshTileSizes(); }
    void DropObjects(YOMObject* selection, const YOSPOINT& point);
    void ObjectMoved(YOMObject* selection);
    void ClearValidation(YOMObject* selection);
    void DrawValidation(YOMObject* object, YGSGraphics* graphics) const { DrawValidationMark(object, graphics); }
    // Both on the document's current page, whichever page is named.
    void SolveActivity(YOMObject*) { SolveActivity(); }
    void ResetActivity(YOMObject*) { ResetAnswers(); }
    void CheckActivity() { CheckAnswers(); }

private:
    // An item as the layout reads it once: where it fits from (its home),
    // its bounds and centre, and its tile row or column for the reading
    // order.
    struct LayoutItem
    {
        YDKPtr<YOMObject> item;
        YOSRECT source;
        YOSRECT bounds;
        YOSPOINT centre;
        float line;
    };
    std::vector<std::vector<LayoutItem>> _CollectPerSubArea();
    bool _LayoutSubArea(const std::vector<LayoutItem>& list, const YSARegionSubArea& sub);
    // True when the item was resized.
    bool _FitToTile(YOMObject* item, const YOSRECT& source, bool home, float tw, float th);
    void _RedrawItem(YOMObject* item);
    // The items and, when asked, their homes.
    static ItemList _CollectItems(YOMObject* root, std::vector<YOSRECT>* homes);

    void OnEvent(YOSEvent* event) override;
    bool _OnViewThread() const { return std::this_thread::get_id() == m_viewThread; }
    // Runs the work now on the GTK thread, else hands it there.
    void _OnViewThreadOrPost(std::function<void()> work);
    void _OnAreaEvent(YOMObject* region, YOMRegionArea* area, uint32_t code);
    void _OnMetadataEvent(YOMObject* object, const wchar_t* key);
    void _RunAnswerKey(YOMObject* object, const std::wstring& key);
    bool _IsPageRegionEvent(YOMObject* region);
    void AddRegion(YOMRegion* region);
    void UpdateStandardSize(const YOSRECT& home);
    void _EvaluateItem(YOMObject* item, uint32_t trigger);
    void _ObjectsMoved(const ItemList& objects);
    // The action on every item of the page shown, the selections cleared
    // first, as one change of the document.
    void _ActOnEveryItem(uint32_t action);
    void _MarkItem(YOMObject* item, bool right, uint32_t flags);
    void _MoveToCorrectSubArea(YOMObject* item);
    // The icon for an object's kind and a mark; null when missing.
    YGSBitmapImage* _Icon(YOMObject* object, bool right) const;
    // The object's bounding rectangle with the marks it may show.
    YOSRECT _ItemArea(YOMObject* object) const;
    void _Redraw(const YOSRECT& rect);
    bool _CurrentPage(YDKPtr<YOMPage>& page) const;

    YOMDocumentManager* m_pManager;
    YSARegionView* m_pView;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOMDocument> m_document;
    uint32_t m_nDocumentType = 0;
    uint32_t m_nQuietType = 0;
    // The pages whose regions are in the sub-area list, by object id.
    std::vector<uint32_t> m_regions;
    std::vector<SubArea> m_subAreas;
    YDKPtr<YGSBitmapImage> m_imageValid;
    YDKPtr<YGSBitmapImage> m_imageInvalid;
    YDKPtr<YGSBitmapImage> m_textValid;
    YDKPtr<YGSBitmapImage> m_textInvalid;
    bool m_bBuilt = false;
    float m_fStandardW = 0;
    float m_fStandardH = 0;
    // The last tile size laid out per sub-area; dropped on any region or
    // item change of the page.
    std::map<const YSARegionSubArea*, std::pair<float, float>> m_tileSizes;
    // Feedback that moves an item to its sub-area does not move it again.
    uint32_t m_nMoveDepth = 0;
    std::thread::id m_viewThread = std::this_thread::get_id();
    // Work handed to the GTK thread finds the manager gone through this.
    std::shared_ptr<YSARegionManager*> m_self;
};
