// The page sorter on a lesson of 200 pages of 100 strokes of 50 points each
// (1366 x 768), in the notebook's panel (200 x 600):
// (a) scrolling the list from the first thumbnail to the last, a page of
//     the list at a time, every thumbnail drawn for the first time, against
//     drawing the same 200 thumbnails into off-screen images without the
//     view (goal <= 1.3x);
// (b) one stroke added on a shown page: how many thumbnails are drawn
//     again (goal 1), with the time to the painted list against drawing
//     that one thumbnail off-screen.
// Each side's fastest of many turns taken in alternation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "BenchPageView.h"
#include "BenchRatio.h"
#include "BenchWindowSystem.h"
#include "YOMObjectGeometry.h"
#include "YSAMultiPageWindow.h"

namespace
{
using namespace benchwindows;
using namespace benchpageview;

constexpr int kPages = 200;
constexpr int kStrokesPerPage = 100;
constexpr float kPanelWidth = 200;
constexpr float kPanelHeight = 600;

YDKPtr<YOMDocument> MakeLesson(YOMObjectFactory* factory)
{
    YDKPtr<YOSList> pages = NewList();
    for (int p = 0; p < kPages; ++p)
        pages->AddTail(MakePage(factory, kStrokesPerPage, static_cast<unsigned>(p + 1)));
    YDKPtr<YOMDocument> document;
    factory->CreateDocument(nullptr, pages, &document);
    document->FinishBuild();
    document->PrepareForUse();
    return document;
}

// A host with a document manager and the notebook's sorter in its panel.
struct SorterHost
{
    SorterHost(YOMCanvasViewFactoryImpl* factory, YOMDocument* document)
    {
        g_oWindowFactory->CreateWindow(L"Notebook", 0, 0, kPanelWidth + 20, kPanelHeight + 20, 0x14000, 0, nullptr,
                                       &top);
        factory->CreateDocumentManager(top, L"Notebook", 0x0F, &manager);
        static_cast<YOMDocumentManagerImpl*>(manager.Get())->SetDocument(document);
        YDKPtr<YOSInterface> made;
        factory->CreateMultiPageView(manager.Get(), top.Get(), &made);
        made->QueryInterface(IID_YOMView, view.Receive());
        Sorter()->GetScrollWindow()->SetBounds(0, 0, kPanelWidth, kPanelHeight);
        top->Show(1);
        for (int i = 0; i < 200 && Sorter()->GetColumns() == 0; ++i)
            SettleView();
        SettleView();
        Sorter()->GetScrollWindow()->Update();
    }
    ~SorterHost()
    {
        view.Release();
        manager.Release();
        top->Destroy();
    }
    YSAMultiPageWindow* Sorter()
    {
        return static_cast<YSAMultiPageWindow*>(static_cast<YSASorterViewSide*>(view.Get()));
    }
    YDKPtr<YWSWindow> top;
    YDKPtr<YOMDocumentManager> manager;
    YDKPtr<YOMView> view;
};

// An off-screen image of a thumbnail's cell with its right and bottom edge.
YDKPtr<YGSOffScreenGraphics> CellImage(int32_t size)
{
    YDKPtr<YGSOffScreenGraphics> image;
    g_oGraphicsFactory->CreateOffScreenGraphics(static_cast<uint32_t>(size + 1), static_cast<uint32_t>(size + 1),
                                                &image);
    return image;
}

// The thumbnail of a page into an off-screen image of the cell's size, as
// a list would draw it without keeping anything.
bool DrawThumbnail(YOMPage* page, int32_t size, YGSOffScreenGraphics* image)
{
    const YOSRECT bounds = GetObjectBounds(page);
    YDKPtr<YOSTransform> fit = FitRectPreservingAspect(bounds.left, bounds.top, bounds.right, bounds.bottom, 0, 0,
                                                       static_cast<float>(size), static_cast<float>(size));
    if (fit.IsNull())
        return false;
    image->BeginDraw();
    image->FillRectangle(0, 0, static_cast<float>(size + 1), static_cast<float>(size + 1), 0xFFF6F8FCu);
    image->SetTransform(fit);
    image->SetAntialias(1);
    const bool drawn = page->Draw(image, 0) != 0;
    image->SetTransform(nullptr);
    image->EndDraw();
    return drawn;
}

struct SorterFixture : Fixture
{
    SorterFixture() { lesson = MakeLesson(objects); }
    ~SorterFixture() { lesson.Release(); }
    YDKPtr<YOMDocument> lesson;
};

void BM_PageSorterScrollToTheLastThumbnail(benchmark::State& state)
{
    SorterFixture fixture;
    SorterHost host(fixture.factory, fixture.lesson);
    YSAMultiPageWindow* sorter = host.Sorter();
    const int32_t size = sorter->GetThumbnailSize();
    YDKPtr<YWSScrollBar> bar;
    sorter->GetScrollWindow()->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar);
    std::vector<YDKPtr<YOMPage>> pages;
    for (uint32_t i = 0; i < static_cast<uint32_t>(kPages); ++i)
    {
        YDKPtr<YOMPage> page;
        fixture.lesson->GetPage(i, &page);
        pages.push_back(page);
    }
    YDKPtr<YGSOffScreenGraphics> image = CellImage(size);
    uint32_t drawnPerScroll = 0;
    RunRatio(
        state,
        [&] {
            // Cold: the list forgets what it kept and starts at the top.
            bar->SetPosition(0);
            const uint32_t before = sorter->GetThumbnailsDrawn();
            sorter->SetDocument(fixture.lesson);
            sorter->GetScrollWindow()->Update();
            const float page = bar->GetPageSize();
            for (float position = page; position < bar->GetRange(); position += page)
            {
                bar->SetPosition(position);
                sorter->GetScrollWindow()->Update();
            }
            drawnPerScroll = sorter->GetThumbnailsDrawn() - before;
            return drawnPerScroll == static_cast<uint32_t>(kPages);
        },
        [&] {
            bool drawn = true;
            for (const YDKPtr<YOMPage>& page : pages)
                drawn = DrawThumbnail(page, size, image) && drawn;
            return drawn;
        });
    state.counters["thumbnail_size"] = size;
    state.counters["thumbnails_per_scroll"] = drawnPerScroll;
}

void BM_PageSorterOneStrokeAdded(benchmark::State& state)
{
    SorterFixture fixture;
    SorterHost host(fixture.factory, fixture.lesson);
    YSAMultiPageWindow* sorter = host.Sorter();
    const int32_t size = sorter->GetThumbnailSize();
    YDKPtr<YOMPage> page;
    fixture.lesson->GetPage(1, &page);
    YDKPtr<YOMObject> layer;
    page->GetObjectLayer(&layer);
    YDKPtr<YGSOffScreenGraphics> image = CellImage(size);
    const std::vector<YOSPOINT> points =
        benchstrokes::RandomWalks(7, 1, 50, 100, kPageWidth - 200, 100, kPageHeight - 100).front();
    uint32_t most = 0;
    RunRatio(
        state,
        [&] {
            YDKPtr<YOMObject> stroke = benchstrokes::MakeStroke(fixture.objects, points, 3, 0xFFC02020u);
            const uint32_t before = sorter->GetThumbnailsDrawn();
            layer->AppendChild(stroke);
            sorter->GetScrollWindow()->Update();
            most = std::max(most, sorter->GetThumbnailsDrawn() - before);
            // Taken away again: the turn draws the thumbnail twice, as the
            // reference does.
            layer->RemoveChild(stroke);
            sorter->GetScrollWindow()->Update();
            return true;
        },
        [&] {
            DrawThumbnail(page, size, image);
            DrawThumbnail(page, size, image);
            return true;
        });
    state.counters["thumbnails_repainted"] = most;
}
} // namespace

BENCHMARK(BM_PageSorterScrollToTheLastThumbnail)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageSorterOneStrokeAdded)->Iterations(100)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
