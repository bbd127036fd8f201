// The activity wizard's library of 500 picture items scrolled through its
// whole height, a row at a time with each step painted, in the refine step
// of a dialog over the demo pack on an X server of the run's own, until the
// server has done the last paint; beside drawing the same cells at the same
// steps into an off-screen picture of the display's size in a plain loop.
// The demo's items with pictures are repeated up to 500. Goal: at most 2
// times the plain loop.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BenchWizardRun.h"
#include "YDKGeometry.h"
#include "YDKWindow.h"
#include "YICActivityBucket.h"
#include "YICActivityItem.h"
#include "YICItemDisplay.h"
#include "YICRefineActivityStep.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr size_t kItems = 500;
constexpr uint32_t kFrame = 0xFF9B9B9B;

// Counts the library window's paints beside the display's own drawing.
class PaintCounter : public YDKWindow<YWSWindow>
{
public:
    explicit PaintCounter(YWSWindow* window) : m_pWindow(window) { m_pWindow->AddCallback(m_pListener); }
    ~PaintCounter() override { m_pWindow->RemoveCallback(m_pListener, 1); }
    void OnWindowDraw(YWSWindow*, YGSGraphics*, int32_t, int32_t, int32_t, int32_t) override { ++paints; }
    int paints = 0;

private:
    YWSWindow* m_pWindow;
};

// The run's items with a picture, of every bucket, repeated up to the count.
YDKPtr<YOSList> LibraryItems(YICLessonWizardWindowImpl* run, size_t count)
{
    std::vector<YDKPtr<YOSInterface>> found;
    YDKPtr<YOSList> buckets;
    run->GetManager()->GetBuckets(&buckets);
    YICForEachElement(buckets, [&](YOSInterface* element) {
        YDKPtr<YICActivityBucketDAO> bucket;
        YDKPtr<YOSList> items;
        if (element == nullptr || !element->QueryInterface(YOSIdOf<YICActivityBucketDAO>(), bucket.Receive()) ||
            !run->GetManager()->GetSortedItems(bucket, YIC_ITEM_MODE_IMAGE, &items, -1))
            return;
        YICForEachElement(items, [&](YOSInterface* element) {
            YDKPtr<YICActivityItemDAO> item;
            if (element != nullptr && element->QueryInterface(YOSIdOf<YICActivityItemDAO>(), item.Receive()) &&
                item->HasImage())
                found.push_back(YDKPtr<YOSInterface>(element));
        });
    });
    YDKPtr<YOSList> list = YICNewList();
    for (size_t i = 0; !found.empty() && i < count; ++i)
        list->AddTail(found[i % found.size()].Get());
    return list;
}

// Moves the bar and paints what it uncovered now; the X server's part of
// the paints is waited for once a turn (Finish), as it takes the requests
// in order.
void ScrollTo(YWSScrollBar* bar, float position)
{
    bar->SetPosition(position);
    gdk_window_process_all_updates();
}

void Finish()
{
    gdk_display_sync(gdk_display_get_default());
}

// The display's drawing of the visible cells, as a plain loop: white, each
// cell's picture and frame, moved up by the scroll position.
void DrawCells(YGSGraphics* graphics, const std::vector<YIC_ITEM_DISPLAY_INFO>& cells, float width, float height,
               float top)
{
    graphics->FillRectangle(0, 0, width, height, 0xFFFFFFFF);
    const YOSRECT visible{0, top, width, top + height};
    for (const YIC_ITEM_DISPLAY_INFO& cell : cells)
    {
        if (!YDKRectsIntersect(cell.picture, visible))
            continue;
        graphics->DrawImageScaled(cell.image, cell.picture.left, cell.picture.top - top, cell.picture.right,
                                  cell.picture.bottom - top);
        graphics->DrawRectangle(cell.frame.left, cell.frame.top - top, cell.frame.right, cell.frame.bottom - top,
                                kFrame, 1.0f, 0, 2);
    }
}

void BM_ScrollTheLibrary(benchmark::State& state)
{
    benchwizardrun::RunNewWizard(state, [&](YICLessonWizardWindowImpl* run) {
        wizardui::ToRefineStep(run);
        auto* step = dynamic_cast<YICRefineActivityStep*>(run->GetStep(YIC_STEP_REFINE));
        YICLibraryItemDisplay* library = step != nullptr ? step->GetLibraryDisplay() : nullptr;
        if (run->GetManager()->GetStep() != YIC_STEP_REFINE || library == nullptr || library->GetWindow() == nullptr)
        {
            state.SkipWithError("the refine step's library was not reached");
            return;
        }
        step->SetItemMode(YIC_ITEM_MODE_IMAGE);
        library->SetItems(LibraryItems(run, kItems));
        const std::vector<YIC_ITEM_DISPLAY_INFO>& cells = library->GetCells();
        YWSVirtualScrollWindow* window = library->GetWindow();
        YDKPtr<YWSScrollBar> bar;
        float width = 0, height = 0, contentWidth = 0, contentHeight = 0;
        if (cells.size() != kItems || cells.front().image.IsNull() ||
            !window->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar) || bar.IsNull())
        {
            state.SkipWithError("no library of 500 pictures with a scroll bar");
            return;
        }
        // Laid out and shown: the bar's page is the client's height.
        yoreltest::PumpUntil([&] {
            window->GetContentSize(&contentWidth, &contentHeight);
            return bar->IsVisible() && bar->GetPageSize() > 2 * YIC_CELL_PITCH &&
                   bar->GetRange() - bar->GetPageSize() > 10 * YIC_CELL_PITCH;
        });
        window->GetClientSize(&width, &height);
        const float last = bar->GetRange() - bar->GetPageSize();
        std::vector<float> positions;
        // From the top down a row at a time, the last step to the bottom.
        for (float position = YIC_CELL_PITCH; position < last; position += YIC_CELL_PITCH)
            positions.push_back(position);
        positions.push_back(last);

        YDKPtr<YGSBitmapImage> picture;
        YDKPtr<YGSGraphics> graphics;
        if (!g_oGraphicsFactory->CreateBitmapImageFromData(uint32_t(width), uint32_t(height), nullptr, &picture) ||
            !g_oGraphicsFactory->CreateImageGraphics(picture, &graphics))
        {
            state.SkipWithError("no off-screen picture");
            return;
        }
        PaintCounter counter(window);
        ScrollTo(bar, 0);
        Finish();
        int fewest = -1;
        float reached = 0;
        RunRatio(
            state,
            [&] {
                const int before = counter.paints;
                for (float position : positions)
                    ScrollTo(bar, position);
                reached = bar->GetPosition();
                const int paints = counter.paints - before;
                fewest = fewest < 0 ? paints : std::min(fewest, paints);
                ScrollTo(bar, 0);
                Finish();
                // One paint at least for every step taken.
                return reached == last && paints >= int(positions.size());
            },
            [&] {
                for (float position : positions)
                    DrawCells(graphics, cells, width, height, position);
                DrawCells(graphics, cells, width, height, 0);
                return true;
            });
        state.counters["steps"] = double(positions.size());
        state.counters["fewest_paints"] = fewest;
        state.counters["last_position"] = reached;
        state.counters["bottom"] = last;
        state.counters["virtual_height"] = contentHeight;
        state.counters["client_height"] = height;
        state.counters["goal_ratio"] = 2;
        run->Cancel();
    });
}
BENCHMARK(BM_ScrollTheLibrary)->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return benchwizardrun::Main(argc, argv);
}
