// The area of the teacher's collaboration window where the students' views
// are tiled: a grid that keeps the page's proportions and covers as much of
// the area as it can, the teacher choosing students on a still picture with
// a check box per view, and a double click zooming into one student.
//
// Threads: the GTK thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOSGeometry.h"

class YGSBitmapImage;
class YSAStudentWindow;

// Told of the teacher's choices (the teacher window).
class YSAMultiViewCallback
{
public:
    virtual ~YSAMultiViewCallback() {}
    // Show the chosen views.
    virtual void OnShowSelection() = 0;
    // A check box changed.
    virtual void OnSelectionChanged() = 0;
    // All students are paused.
    virtual bool IsPaused() = 0;
};

struct YSA_MULTI_VIEW_CELL
{
    bool selected;
    YOSRECT view;
    YOSRECT checkBox;
};

// A grid for n views in a W x H window: the page w x h of each view, the
// view oW x oH (the page and its 6 x 23 frame), the gap between views and
// where the block starts.
struct YSA_MULTI_VIEW_GRID
{
    uint32_t rows = 1;
    uint32_t columns = 1;
    float pageWidth = 0;
    float pageHeight = 0;
    float viewWidth = 0;
    float viewHeight = 0;
    int32_t gap = 4;
    float x0 = 0;
    float y0 = 0;
};

// The float nearest to 1.333 (not 4/3): the page's width over its height
// until the teacher window says otherwise.
constexpr float YSA_DEFAULT_ASPECT = 1.333f;
// A student view's window is its page plus this frame.
constexpr float YSA_VIEW_FRAME_WIDTH = 6;
constexpr float YSA_VIEW_FRAME_HEIGHT = 23;

class YSAMultiViewWindow final : public YDKWindow<YWSWindow>
{
public:
    YSAMultiViewWindow(YSAMultiViewCallback* callback, YWSWindow* parent, float x, float y, float width, float height,
                       uint32_t style);
    YSAMultiViewWindow(const YSAMultiViewWindow&) = delete;
    YSAMultiViewWindow& operator=(const YSAMultiViewWindow&) = delete;

    void Retain() { ++m_nRefCount; }
    void Release();

    void SetAspectRatio(float aspect) { m_fAspect = aspect; }
    // The views are borrowed: the caller keeps them while they are shown.
    void SetStudentList(const std::vector<YSAStudentWindow*>& students);
    void ShowStudentViews();
    void HideStudentViews();
    void BeginSelection();
    void CancelSelection();
    void ShowSelectedStudents();
    bool HasSelection() const;
    // Lets go of every view without showing, hiding or telling their
    // devices anything (the owner is about to release them).
    void ReleaseStudents();

    // The grid and the fitted views for n (at least 1) views in W x H.
    static YSA_MULTI_VIEW_GRID ComputeGrid(uint32_t count, float width, float height, float aspect);
    // The cells of n views laid out by the grid.
    static void ComputeCells(uint32_t count, const YSA_MULTI_VIEW_GRID& grid, std::vector<YSA_MULTI_VIEW_CELL>* out);

    YWSWindow* GetWindow() const { return m_pWindow; }
    YWSWindow* GetSelectionWindow() const { return m_overlay.Get(); }
    const std::vector<YSA_MULTI_VIEW_CELL>& GetCells() const { return m_cells; }
    const std::vector<YSAStudentWindow*>& GetStudentList() const { return m_current; }
    uint32_t GetRows() const { return m_nRows; }
    uint32_t GetColumns() const { return m_nColumns; }
    bool IsLocked() const { return m_bLocked; }
    YGSBitmapImage* GetSnapshot() const { return m_snapshot.Get(); }

    void OnWindowSize(YWSWindow* window) override;
    void OnWindowMouseDown(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowGroup163Code4(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                               uint32_t) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;

private:
    ~YSAMultiViewWindow() override;

    // A size change keeps the teacher's ticks; a new list starts without.
    void LayoutStudentViews(bool keepSelection = false);
    void _SetDeviceState(YSAStudentWindow* student, uint32_t state);
    void _Listen(const std::vector<YSAStudentWindow*>& students, bool on);

    std::atomic<int32_t> m_nRefCount{1};
    YSAMultiViewCallback* m_pCallback;
    float m_fAspect = YSA_DEFAULT_ASPECT;
    YDKPtr<YWSWindow> m_overlay;
    std::vector<YSA_MULTI_VIEW_CELL> m_cells;
    YDKPtr<YGSBitmapImage> m_check;
    YDKPtr<YGSBitmapImage> m_emptyCheck;
    YDKPtr<YGSBitmapImage> m_snapshot;
    bool m_bLocked = false;
    bool m_bHasList = false;
    std::vector<YSAStudentWindow*> m_current;
    std::vector<YDKPtr<YSAStudentWindow>> m_own;
    uint32_t m_nColumns = 1;
    uint32_t m_nRows = 1;
};
