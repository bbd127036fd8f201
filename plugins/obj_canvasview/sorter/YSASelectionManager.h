// The selection manager of list-like views: a sorted set of selected item
// indices with a focus item and an insertion index, driven by the view
// window's events (clicks with Ctrl and Shift, rubber band, drag out, keys).
// It listens to the window itself; the view only forwards its paint. While
// it handles an event it holds its owner view, so an owner lets go of its
// manager first when it is destroyed.
#pragma once

#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOMSelectionManager.h"
#include "YOSEvents.h"

class YOMView;
class YWSWindow;

struct YSA_SELECTION_MANAGER_ARGS
{
    uint32_t layoutFlags = 0; // bit 0: one column (list), else a grid
    float horizontalSpacing = 0;
    float verticalSpacing = 0;
    float marginX = 0;
    float marginY = 0;
    float spare1 = 10;
    float spare2 = 20;
    bool showInsertionMark = false;
    bool copyOnlyFromOutside = false;
    uint32_t activeFill = 0;
    uint32_t activeBorder = 0;
    uint32_t inactiveFill = 0;
    uint32_t inactiveBorder = 0;
};

constexpr uint32_t YSA_SELECTION_LIST_LAYOUT = 0x1;

class YSASelectionManager : public YDKCounted<YOMSelectionManager>, public YOSEventListenerCallback
{
public:
    // The window may be null (no events, no scrolling); neither the view,
    // the window nor the callback is retained.
    YSASelectionManager(YOMView* owner, YWSWindow* window, YOMSelectionManagerCallback* callback,
                        const YSA_SELECTION_MANAGER_ARGS& args);
    ~YSASelectionManager() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    void Draw(YGSGraphics* graphics) override;
    uint32_t GetSelectedCount() override;
    int32_t GetSelectedItem(uint32_t position) override;
    YOSBOOL IsSelected(uint32_t index) override;
    void ClearSelection() override;
    void Select(uint32_t index) override;
    void Deselect(uint32_t index) override;
    int32_t GetFocusItem() override;
    uint32_t GetInsertionIndex() override;
    void SetInsertionIndex(uint32_t index) override;
    void EnsureVisible(uint32_t index) override;

    void OnEvent(YOSEvent* event) override;

    // The window's input, after the point transform; the event handler
    // calls these.
    void OnPointerPress(uint8_t button, float x, float y);
    void OnPointerMove(float x, float y);
    void OnPointerRelease(uint8_t button, float x, float y);
    void OnDoubleClick(uint8_t button, float x, float y);
    void OnKey(uint8_t key);
    void OnContextMenuRequest(float x, float y);
    void OnFocusChange();

    // Drops into the view (the 208 events); effect receives the answer.
    void OnDropEnter(uint8_t button, float x, float y, YWSDataObject* data, uint32_t allowed, uint32_t* effect);
    void OnDropOver(float x, float y, YWSDataObject* data, uint32_t allowed, uint32_t* effect);
    void OnDropLeave(uint32_t* effect);
    void OnDrop(uint8_t button, float x, float y, YWSDataObject* data, uint32_t allowed, uint32_t* effect);
    // The standard move/copy menu; 1 copy, 2 move, 0 none.
    virtual int32_t ShowDragDropMenu(uint32_t allowed, float x, float y);
    // Which items of that menu are enabled.
    void DragMenuItems(uint32_t allowed, bool* move, bool* copy) const;
    bool IsDraggingOut() const { return m_bDraggingOut; }
    uint32_t GetDropEffect() const { return m_nDropEffect; }

    // The insertion mark's two ends; false when there is no line to draw.
    bool GetInsertionMark(YOSPOINT line[2]);

    int32_t HitTest(float x, float y);
    uint32_t InsertionIndexAt(float x, float y);
    bool IsRubberBandActive() const { return m_bRubberBand; }
    bool IsButtonDown() const { return m_bButtonDown; }

protected:
    // Whether the modifier key (78 Shift, 79 Ctrl) is held.
    virtual bool IsKeyHeld(uint32_t code);
    // Runs a drag of this view's items; answers the effect.
    virtual uint32_t RunDrag(YWSDataObject* data, uint32_t allowed);
    virtual bool CreateDragData(YWSDataObject** out);
    // The width of the window's client area; none without a window.
    virtual float ClientWidth();
    // The clipboard manager's side of a drop.
    virtual uint32_t FindDropFormat(YWSDataObject* data, uint32_t acceptable);
    virtual bool PasteDropped(YWSDataObject* data, YOSList** out, uint8_t* pasteFlag);
    virtual bool HaveDroppedObjects();
    virtual void ClearDragData(bool keepOwn);

private:
    void StartDrag();
    void SelectOnly(uint32_t index);
    bool SelectionIsRun() const;
    uint32_t ColumnCount();
    void ArrowKey(uint8_t key, bool shift);
    void Changed();
    void Highlight(YGSGraphics* graphics, const YOSRECT& rect, uint32_t fill, uint32_t border);
    void DrawInsertionMark(YGSGraphics* graphics);
    bool MapPoint(float& x, float& y);
    uint32_t DropEffect(uint32_t allowed);
    bool IsDropPlace(float x, float y);
    void EmptyDropped();

    YOMView* m_pOwner;
    YWSWindow* m_pWindow;
    YOMSelectionManagerCallback* m_pCallback;
    YSA_SELECTION_MANAGER_ARGS m_args;
    YOSEventListener* m_pListener = nullptr;
    uint32_t m_nWindowEventType = 0;
    std::vector<uint32_t> m_selection; // ascending, no duplicates
    bool m_bRubberBand = false;
    YOSPOINT m_bandStart{0, 0};
    YOSPOINT m_bandCurrent{0, 0};
    std::vector<uint32_t> m_baseSelection;
    int32_t m_nFocus = -1;
    uint32_t m_nInsertion = 0;
    bool m_bButtonDown = false;
    YOSPOINT m_lastPoint{-1, -1};
    bool m_bDraggingOut = false;
    bool m_bDropOver = false;
    uint32_t m_nDropEffect = 0;
    uint32_t m_nDropFormat = 0;
    YDKPtr<YOSList> m_droppedObjects;
    uint8_t m_nPasteFlag = 0;
    uint8_t m_nDragButton = 255;
    YWSWindow* m_pDragMenu = nullptr;
    uint16_t* m_pDragMenuResult = nullptr;
};
