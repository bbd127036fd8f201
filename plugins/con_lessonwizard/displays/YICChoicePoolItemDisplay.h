// The choice pool's grid under the refine step's heading: the pool's items
// in page order, then empty places up to the twentieth, each marked with
// its bucket's bubble. Selected places drag to another position (a marker
// line shows where); their menu includes, excludes or clears them or
// replaces them by items of a bucket, and a click on the first empty place
// offers the buckets for it. Drags carry the wizard's drag data
// (YICWizardDragData.h) and are taken only from the pool itself. GTK thread
// only.
#pragma once

#include <cstdint>
#include <vector>

#include "YICItemDisplay.h"
#include "YICWizardDragData.h"

class YOMClipboardManager;

// Where a drop at the point goes among the cells (at least ten of them):
// after place k, -1 before the first; false when the point is in no zone.
bool YICDropPosition(const std::vector<YOSRECT>& cells, float clientWidth, float x, float y, int32_t* position);

// A reordering of the pool: the new order as indexes of the old one, and
// the first place of the moved items in it.
struct YIC_POOL_MOVE
{
    std::vector<size_t> order;
    int32_t firstMoved = 0;
    size_t movedCount = 0;
};
// The pool's places moved after place `position` (-1: to the head), the
// moved ones in their pool order.
YIC_POOL_MOVE YICPlanPoolMove(const std::vector<bool>& moved, int32_t position);

class YICChoicePoolItemDisplay final : public YICItemDisplay
{
public:
    // The pool in the host's step window at (x, y), shown; it does not
    // scroll.
    YICChoicePoolItemDisplay(YICItemDisplayHost* host, YICLessonWizardManagerCallback* manager,
                             const YDKString& locale, float width, float height, float x, float y,
                             YWSWindow* stepWindow);
    ~YICChoicePoolItemDisplay() override;

    // Replaces the places by the pool's items (YICActivityItemDAO; a null
    // entry is an empty place) and empty places up to the twentieth.
    void SetItems(YOSList* items);
    int32_t GetColumnOffset() override { return m_nColumnOffset; }
    // ---- for tests
    bool IsDragging() const { return m_bDragging; }
    const YOSPOINT* GetMarker() const { return m_marker; }
    // The bucket command ids of the menu shown last.
    const std::vector<uint16_t>& GetBucketEntryIds() const { return m_bucketIds; }
    // The menu shown last: 1 "MENU_IMAGE_CONTEXT", 2 the empty-place menu.
    uint32_t GetLastMenu() const { return m_nLastMenu; }

    void OnContextMenu(float x, float y) override;
    void OnSelectionChanged() override;
    uint32_t BeginDrag(YWSDataObject* data) override;
    void EndDrag(YWSDataObject* data) override;

    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowDropEnter(YWSWindow* sender, uint8_t button, float x, float y, YWSDataObject* data,
                           uint32_t allowed, uint32_t* effect) override;
    void OnWindowDropOver(YWSWindow* sender, uint8_t button, float x, float y, YWSDataObject* data,
                          uint32_t allowed, uint32_t* effect) override;
    void OnWindowDropLeave(YWSWindow* sender, uint8_t button, float x, float y, YWSDataObject* data,
                           uint32_t allowed, uint32_t* effect) override;
    void OnWindowDropDrop(YWSWindow* sender, uint8_t button, float x, float y, YWSDataObject* data,
                          uint32_t allowed, uint32_t* effect) override;

private:
    bool _DropPosition(float x, float y, int32_t* position);
    void _AddBucketEntries(YWSWindow* menu);
    void _ShowEmptyPlaceMenu(float x, float y);
    void _BucketCommand(uint16_t id);
    // True when the dragged items moved to the drop's position.
    bool MoveItemsInChoicePool(YWSDataObject* data, float x, float y);
    // The dragged items, or none with a level-2 line when the data cannot
    // be taken.
    bool _ReadDragData(YWSDataObject* data, std::vector<YIC_ACTIVITY_ITEM_IDS>& items);

    YDKPtr<YOMClipboardManager> m_oClipboard;
    YDKPtr<YWSWindow> m_oEmptyMenu;
    YDKPtr<YGSImage> m_oEmptyIcon;
    std::vector<uint16_t> m_bucketIds;
    uint8_t m_nEmptyClick = 0;
    bool m_bDragging = false;
    YOSPOINT m_marker[2] = {{0, 0}, {0, 0}};
    uint32_t m_nLastMenu = 0;
};
