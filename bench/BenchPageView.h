// What the page view's benchmarks share: documents of one page of random
// strokes of 50 points (1366 x 768), and the page view of such a document in
// an 800 x 600 host window, as the notebook makes it.
#pragma once

#include <vector>

#include "BenchStrokes.h"
#include "BenchWindowSystem.h"
#include "YDKEventManager.h"
#include "YOMCanvasViewFactoryImpl.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMObjectFactoryImpl.h"
#include "YOMSettingsManagerImpl.h"
#include "YSASinglePageWindow.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace benchpageview
{
using benchwindows::System;

constexpr float kPageWidth = 1366;
constexpr float kPageHeight = 768;
// The window is smaller than the page both ways, so at one pixel per unit it cannot show the whole
// page.
constexpr float kWindowWidth = 800;
constexpr float kWindowHeight = 600;

// Lists come from the global g_oObjectFactory, not from the YOMObjectFactory handed to MakePage
// and MakeDocument, so that global must be set before either is called.
inline YDKPtr<YOSList> NewList()
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    return list;
}

// A page of random strokes of 50 points, the walks drawn from the seed.
inline YDKPtr<YOMPage> MakePage(YOMObjectFactory* factory, int strokes, unsigned seed)
{
    YDKPtr<YOSList> objects = NewList();
    // The ranges passed are 10 to 1246 across and 10 to 758 down. With 0 strokes the loop adds
    // nothing, and the page still gets its one layer, with an empty list.
    for (const std::vector<YOSPOINT>& points :
         benchstrokes::RandomWalks(seed, strokes, 50, 10, kPageWidth - 120, 10, kPageHeight - 10))
        objects->AddTail(benchstrokes::MakeStroke(factory, points, 3, 0xFF203080u));
    YDKPtr<YOMObject> layer;
    factory->CreateLayer(nullptr, objects, &layer);
    YDKPtr<YOSList> layers = NewList();
    layers->AddTail(layer);
    YDKPtr<YOMPage> page;
    factory->CreatePage(nullptr, kPageWidth, kPageHeight, 0xFFFFFFFFu, layers, &page);
    return page;
}

// Builds from the inside out: strokes into a layer, the layer into a page, the page into the
// document. The seed is fixed at 11, so calls with the same stroke count ask for the same walks.
inline YDKPtr<YOMDocument> MakeDocument(YOMObjectFactory* factory, int strokes)
{
    YDKPtr<YOSList> pages = NewList();
    pages->AddTail(MakePage(factory, strokes, 11));
    YDKPtr<YOMDocument> document;
    factory->CreateDocument(nullptr, pages, &document);
    // Both calls come after the page list is complete and handed over; the document is given out
    // only once they have run.
    document->FinishBuild();
    document->PrepareForUse();
    return document;
}

// Serves what is ready on the main loop without blocking. The inner loop ends when nothing is
// pending, and the 20 rounds pick up work that becomes ready in between. Nothing sleeps here, so a
// timer due later may not have run on return.
inline void SettleView()
{
    for (int i = 0; i < 20; ++i)
        while (g_main_context_iteration(nullptr, FALSE))
        {
        }
}

// A host window with a document manager and the page view of a document.
struct Host
{
    Host(YOMCanvasViewFactoryImpl* factory, YOMDocument* document, float x)
    {
        g_oWindowFactory->CreateWindow(L"Notebook", x, 0, kWindowWidth, kWindowHeight, 0x14000, 0, nullptr, &top);
        factory->CreateDocumentManager(top, L"Notebook", 0x0F, &manager);
        // SetDocument is reached through the implementation class, so the cast holds only while
        // the factory makes a YOMDocumentManagerImpl.
        static_cast<YOMDocumentManagerImpl*>(manager.Get())->SetDocument(document);
        factory->CreateSinglePageView(manager, top, 1, YSA_VIEW_FLAGS_NOTEBOOK, YSA_COLOR_BACKGROUND,
                                      YSA_COLOR_FULLSCREEN_BACKGROUND, YSA_COLOR_PAGE_BORDER, YSA_COLOR_PAGE_SHADOW,
                                      YSA_COLOR_SELECTION_LINE, YSA_COLOR_SELECTION_FILL, YSA_HANDLE_SIZE,
                                      YSA_COLOR_HANDLE, YSA_COLOR_ROTATION_HANDLE, YSA_COLOR_RUBBER_BAND_FILL,
                                      YSA_COLOR_RUBBER_BAND_BORDER, YSA_COLOR_ZOOM_BAND_FILL,
                                      YSA_COLOR_ZOOM_BAND_BORDER, &view);
        YDKPtr<YWSWindow> window;
        View()->GetWindow(&window);
        window->SetBounds(0, 0, kWindowWidth, kWindowHeight);
        top->Show(1);
        // A zoom above 0 is taken as the sign that the view has been laid out. The wait ends after
        // 200 tries at the latest.
        for (int i = 0; i < 200 && View()->GetZoom() <= 0; ++i)
            SettleView();
        SettleView();
        View()->GetCanvas()->Update();
    }
    ~Host()
    {
        // The members' own destructors run only after this body, so without these releases the
        // window would be destroyed while view and manager were still held.
        view.Release();
        manager.Release();
        top->Destroy();
    }
    // The pointer is borrowed: it is good only while this Host holds the view.
    YSASinglePageWindow* View() { return static_cast<YSASinglePageWindow*>(view.Get()); }
    // A 40 x 40 pixel rectangle in the middle of the page, flushed at once.
    bool Flush()
    {
        const YOSRECT page = View()->GetPageRect();
        const float cx = (page.left + page.right) / 2, cy = (page.top + page.bottom) / 2;
        YDKPtr<YOSTransform> transform;
        View()->GetViewTransform(3, &transform);
        // The corners are set in view pixels and then taken back through the view transform,
        // because AddDirtyRect gets untransformed coordinates. For a page rectangle of 0, 75, 800,
        // 525 the centre is 400, 300 and the corners are 380, 280 and 420, 320; at a scale of 0.5
        // the 40 pixels become 80 units.
        YOSPOINT a = {cx - 20, cy - 20}, b = {cx + 20, cy + 20};
        transform->InverseTransformPoint(a);
        transform->InverseTransformPoint(b);
        View()->AddDirtyRect({a.x, a.y, b.x, b.y});
        View()->UpdateDirtyRect(true);
        return true;
    }
    YDKPtr<YWSWindow> top;
    YDKPtr<YOMDocumentManager> manager;
    YDKPtr<YOMView> view;
};

// Holds the globals the page view works with and two documents to compare: one of 5000 strokes,
// 250,000 points in all, and one whose page has none. A Host uses the factory and a document from
// here, so it should end before the Fixture does.
struct Fixture
{
    Fixture()
    {
        System();
        YOMRegisterEventTypes();
        YDKEventManager::InitializeMessages();
        objects.Attach(new YOMObjectFactoryImpl());
        // The global keeps a reference beside the member's own, which is why the destructor
        // releases both.
        YOMGlobals().objectFactory = objects;
        YOMGlobals().editorToolsManager.Attach(new YOMEditorToolsManagerImpl(true));
        YOMGlobals().editorToolsManager->Initialize();
        YOMGlobals().settingsManager.Attach(new YOMSettingsManagerImpl());
        factory.Attach(new YOMCanvasViewFactoryImpl());
        full = MakeDocument(objects, 5000);
        empty = MakeDocument(objects, 0);
    }
    ~Fixture()
    {
        // Taken down in reverse: documents first, then the view factory and the managers, and the
        // object factory after all that was made with it. Shutdown goes through the global
        // pointer, so it must come before that pointer's Release.
        full.Release();
        empty.Release();
        factory.Release();
        YOMGlobals().settingsManager.Release();
        YOMGlobals().editorToolsManager->Shutdown();
        YOMGlobals().editorToolsManager.Release();
        YOMGlobals().objectFactory.Release();
        objects.Release();
        YDKEventManager::UninitializeMessages();
    }
    YDKPtr<YOMObjectFactory> objects;
    YDKPtr<YOMCanvasViewFactoryImpl> factory;
    YDKPtr<YOMDocument> full;
    YDKPtr<YOMDocument> empty;
};
} // namespace benchpageview
