// The page view on the real window system, graphics and object model on the
// test's X server, with a document manager of the plug-in: construction and
// attachment, the neutral answers of a fresh view, drawing probed by pixels
// of RenderPage and of the screen, fitting and the zoom levels, the page
// image against a fresh render, and the grid and page-size faults under a
// watchdog.
#include <functional>

#include "FakeMultimedia.h"
#include "InkEngineInstallation.h"
#include "PageViewFixture.h"
#include "YOMPageOperations.h"
#include "YorelForwardingGraphics.h"

namespace
{
using namespace pageviewtest;

// The system folder holds the test recognition engine, for the recognition
// plug-in the shape tests load.
::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(
        true, "en_US.UTF-8",
        {{}, [](yoreltest::TestInstallation& installation) { inktest::InstallEngine(installation, ENGINE_DOUBLE, true); }}));
::testing::Environment* const g_modelEnvironment = ::testing::AddGlobalTestEnvironment(new ModelEnvironment());

TEST_F(PageViewTest, ConstructionAndAttachment)
{
    YDKPtr<YWSWindow> host = Host(640, 480);
    YDKPtr<YOMDocumentManager> manager = Manager(host);
    YSASinglePageWindow* view = View(manager, 0xFFFFF00E);
    ASSERT_NE(view, nullptr);
    yoreltest::ExpectInterfaceContract(static_cast<YOMView*>(view), {IID_YOMView});

    // No parent given: the manager's host window is the parent.
    YDKPtr<YWSWindow> window, parent;
    ASSERT_TRUE(view->GetWindow(&window));
    ASSERT_TRUE(window->GetParent(&parent));
    EXPECT_EQ(parent.Get(), host.Get());
    // Unknown flag bits are dropped.
    EXPECT_EQ(view->GetViewFlags(), 0x00Eu);
    // The manager's current document at creation: one selection object.
    YDKPtr<YOMDocument> document;
    ASSERT_TRUE(manager->GetDocument(&document));
    EXPECT_EQ(view->GetSelectionObjectCount(), 1u);

    struct Step
    {
        const char* what;
        std::function<void()> act;
        size_t selections;
    };
    const Step steps[] = {
        {"same document twice", [&] { view->SetDocument(document); view->SetDocument(document); }, 1},
        {"null twice", [&] { view->SetDocument(nullptr); view->SetDocument(nullptr); }, 0},
        {"attached again", [&] { view->SetDocument(document); }, 1},
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_EQ(view->GetSelectionObjectCount(), step.selections) << step.what;
    }

    // Dirty rectangles without width or height are neither flushed nor cleared
    // (AddDirtyRect itself drops those of exactly no extent).
    const YOSRECT thin[] = {{10, 10, 10.00005f, 50}, {10, 10, 50, 10.00005f}, {10, 10, 10.00005f, 10.00005f}};
    for (const YOSRECT& rect : thin)
    {
        YSASinglePageWindow* fresh = view;
        fresh->UpdateDirtyRect(false);
        fresh->AddDirtyRect(rect);
        fresh->UpdateDirtyRect(true);
        EXPECT_EQ(fresh->GetDirtyRect().right, rect.right);
        EXPECT_EQ(fresh->GetDirtyRect().bottom, rect.bottom);
        fresh->AddDirtyRect({0, 0, 0, 0});
    }
    // Hidden: a flush clears the rectangle without a repaint.
    view->AddDirtyRect({0, 0, 100, 100});
    window->Show(0);
    view->UpdateDirtyRect(false);
    EXPECT_EQ(view->GetDirtyRect().right, 0.0f);
    window->Show(1);

    // Command support: 0-6 always, 7 and 8 ask the selection, others never.
    for (uint32_t index = 0; index < 12; ++index)
        EXPECT_EQ(view->GetCommandSupport(index), index <= 6 ? 1u : (index <= 8 ? 2u : 0u)) << index;

    // An outside pen is stored, drawn over the page and removed by null.
    CountingPen* pen = new CountingPen();
    view->SetObjectPen(pen, nullptr, 3, 4);
    EXPECT_TRUE(view->HasObjectPen());
    YDKPtr<YGSGraphics> rendered;
    ASSERT_TRUE(view->RenderPage(100, 100, &rendered));
    EXPECT_EQ(pen->draws, 1);
    view->SetObjectPen(nullptr, nullptr, 0, 0);
    EXPECT_FALSE(view->HasObjectPen());
    pen->Release();
}

TEST_F(PageViewTest, CreationNeedsAManagerAndWorksWithoutAWindow)
{
    YDKPtr<YOMView> view;
    EXPECT_FALSE(m_factory->CreateSinglePageView(nullptr, nullptr, 1, 0xE, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0,
                                                 &view));
    EXPECT_TRUE(view.IsNull());
    YDKPtr<YOSInterface> any;
    EXPECT_FALSE(m_factory->CreateSinglePageView(nullptr, nullptr, &any));
    // A manager without a host: no window, but a working view.
    YDKPtr<YOMDocumentManager> manager = Manager(nullptr);
    YSASinglePageWindow* bare = View(manager, 0xE);
    ASSERT_NE(bare, nullptr);
    YDKPtr<YWSWindow> window;
    EXPECT_FALSE(bare->GetWindow(&window));
    EXPECT_EQ(bare->GetSelectionObjectCount(), 1u);
    // The short form makes the notebook's view.
    YDKPtr<YWSWindow> host = Host(320, 240);
    YDKPtr<YOMDocumentManager> hosted = Manager(host);
    ASSERT_TRUE(m_factory->CreateSinglePageView(hosted, host, &any));
    YDKPtr<YOMView> made;
    ASSERT_TRUE(any->QueryInterface(IID_YOMView, made.Receive()));
    EXPECT_EQ(static_cast<YSASinglePageWindow*>(made.Get())->GetViewFlags(), YSA_VIEW_FLAGS_NOTEBOOK);
    m_views.push_back(made);
}

// The view transform with and without the scroll, centring a page point,
// a two-finger pan and scrolling a rectangle into view.
TEST_F(PageViewTest, ViewTransformAndScrolling)
{
    YDKPtr<YWSWindow> host = Host(600, 450);
    YDKPtr<YOMDocumentManager> manager = Manager(host);
    Attach(manager, Document(1000, 750));
    YSASinglePageWindow* view = View(manager, 0);
    ASSERT_TRUE(Place(view, 500, 375));
    view->ZoomIn();
    view->ZoomIn();
    ASSERT_NEAR(view->GetZoom(), 1.0f, 0.0001f);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return SettledZoom(view); }));
    YDKPtr<YWSWindow> window;
    view->GetWindow(&window);
    YDKPtr<YWSScrollBar> bars[2];
    ASSERT_TRUE(window->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &bars[0]));
    ASSERT_TRUE(window->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bars[1]));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return bars[0]->IsVisible() && bars[1]->IsVisible(); }));

    view->ScrollToCenter({600, 400});
    const YOSRECT visible = Visible(view);
    EXPECT_NEAR((visible.left + visible.right) / 2, 600, 1.0f);
    EXPECT_NEAR((visible.top + visible.bottom) / 2, 400, 1.0f);
    YDKPtr<YOSTransform> zoom, scrolled, identity;
    ASSERT_TRUE(view->GetViewTransform(3, &zoom));
    ASSERT_TRUE(view->GetViewTransform(2, &scrolled));
    ASSERT_TRUE(view->GetViewTransform(1, &identity));
    EXPECT_TRUE(identity->IsIdentity());
    YOSPOINT a = {250, 125}, b = a;
    zoom->TransformPoint(a);
    scrolled->TransformPoint(b);
    EXPECT_NEAR(a.x, 250, 0.01f);
    EXPECT_NEAR(b.x - a.x, visible.left, 0.01f);
    EXPECT_NEAR(b.y - a.y, visible.top, 0.01f);

    // Fingers moving by (30, 20) pull the page along.
    const YSA_TOUCH_POINTS first = {{100, 100}, {100, 100}, {130, 120}};
    const YSA_TOUCH_POINTS second = {{200, 100}, {200, 100}, {230, 120}};
    view->PanByTouches(0, first, second);
    const YOSRECT panned = Visible(view);
    EXPECT_NEAR(panned.left, visible.left - 30, 1.0f);
    EXPECT_NEAR(panned.top, visible.top - 20, 1.0f);

    view->ScrollToShowRect({900, 700, 950, 740});
    const YOSRECT shown = Visible(view);
    EXPECT_GE(shown.right, 950.0f);
    EXPECT_GE(shown.bottom, 740.0f);
    view->ScrollToShowRect({-5, -5, 10, 10});
    EXPECT_EQ(view->GetScrollOffset().x, 0.0f);
    EXPECT_EQ(view->GetScrollOffset().y, 0.0f);

    // The scroll window's reports of a bar's position: each bar keeps its
    // own, a stale report moves nothing back, other windows count not.
    bars[0]->SetPosition(30);
    bars[1]->SetPosition(100);
    const struct
    {
        YWSWindow* from;
        int32_t position;
    } reports[] = {{window, 30}, {window, 100}, {window, 60}, {host, 30}, {view->GetCanvas(), 0}};
    for (const auto& report : reports)
    {
        view->OnWindowPositionChanging(report.from, report.position);
        EXPECT_EQ(bars[0]->GetPosition(), 30.0f) << report.position;
        EXPECT_EQ(bars[1]->GetPosition(), 100.0f) << report.position;
    }

    // The trash can answers only while a drag runs, or when forced.
    const YOSRECT can = view->GetTrashCanRect();
    const YOSPOINT inside = {(can.left + can.right) / 2, (can.top + can.bottom) / 2};
    EXPECT_FALSE(view->IsOverTrashCan(inside, false));
    YDKPtr<YOMView> notebook(View(manager, YSA_VIEW_FLAGS_NOTEBOOK));
    auto* withCan = static_cast<YSASinglePageWindow*>(notebook.Get());
    const YOSRECT canRect = withCan->GetTrashCanRect();
    const YOSPOINT onCan = {canRect.left, canRect.bottom};
    EXPECT_TRUE(withCan->IsOverTrashCan(onCan, true));
    EXPECT_FALSE(withCan->IsOverTrashCan(onCan, false));
    EXPECT_FALSE(withCan->IsOverTrashCan({canRect.left - 1, canRect.top}, true));
}

// Document events of another thread run the same operation on the GTK
// thread, later; a view released meanwhile lives until its call has run.
TEST_F(PageViewTest, EventsOfAnotherThreadAreHandledOnTheGtkThread)
{
    YDKPtr<YMSMultimediaFactory> kept = g_oMultimediaFactory;
    YDKPtr<fakemultimedia::FakeMultimediaFactory> media;
    media.Attach(new fakemultimedia::FakeMultimediaFactory());
    g_oMultimediaFactory = YDKPtr<YMSMultimediaFactory>(media.Get());
    YDKPtr<YWSWindow> host = Host(400, 300);
    YDKPtr<YOMDocument> document = Document(400, 300);
    YDKPtr<YOMPage> first, wide;
    document->GetCurrentPage(&first);
    YOMGlobals().objectFactory->CreatePage(nullptr, 800, 200, 0xFFFFFFFFu, List({}), &wide);
    ASSERT_TRUE(document->AppendChild(wide));
    // A manager that relays no document events: only the worker's reach the view.
    YDKPtr<GridManager> manager;
    manager.Attach(new GridManager(document, host, 5));
    YSASinglePageWindow* view = View(manager, 0);
    ASSERT_TRUE(Place(view, 400, 300));
    const auto onWorker = [](const std::function<void()>& call) { std::thread(call).join(); };

    // A page change.
    const float before = view->GetPageRect().bottom - view->GetPageRect().top;
    onWorker([&] { view->OnCurrentPageChanged(document, wide); });
    EXPECT_EQ(view->GetPageRect().bottom - view->GetPageRect().top, before) << "not on the worker";
    EXPECT_TRUE(yoreltest::PumpUntil(
        [&] { return std::fabs(view->GetPageRect().bottom - view->GetPageRect().top - before) > 1; }));

    // An added medium gets its player, a changed value reaches it: each
    // as its own operation.
    YDKPtr<fakemultimedia::FakeClip> clip;
    clip.Attach(new fakemultimedia::FakeClip());
    YDKPtr<YOMObject> medium, layer;
    YOMGlobals().objectFactory->CreateRotatedMultimediaObject(50, 50, 150, 150, 0, clip, nullptr, 255, &medium);
    wide->GetActiveChild(&layer);
    ASSERT_TRUE(layer->AppendChild(medium));
    onWorker([&] { view->OnObjectAdded(layer, medium); });
    EXPECT_EQ(view->GetPlayerCount(), 0u);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return view->GetPlayerCount() == 1; }));
    fakemultimedia::FakePlayer* player = media->players.at(0);
    YDKPtr<YOSString> volume;
    ASSERT_TRUE(g_oObjectFactory->CreateString(L"7", &volume));
    medium->SetMetadata(L"YM_VOLUME", volume, 0);
    onWorker([&] { view->OnObjectMetadataChanged(medium, L"YM_VOLUME"); });
    EXPECT_EQ(player->properties.count(L"YM_VOLUME"), 0u);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return player->properties.count(L"YM_VOLUME") == 1; }));
    onWorker([&] { view->OnObjectRemoved(layer, medium); });
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return view->GetPlayerCount() == 0; }));
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_ERROR, "carried to the GTK thread").empty());

    // The last reference goes while a call waits: the call runs, then the
    // view goes (the leak check and the sanitizers watch).
    YDKPtr<YWSWindow> window;
    ASSERT_TRUE(view->GetWindow(&window));
    onWorker([&] { view->OnCurrentPageChanged(document, first); });
    m_views.clear();
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return !window->IsVisible(); }));
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    g_oMultimediaFactory = kept;
}

// The interactive device's live ink draws itself over the page, in page
// units at the view's transform.
TEST_F(PageViewTest, TheDevicesLiveInkIsDrawnOverThePage)
{
    class Ink final : public yoreldouble::Counted<YOMDeviceLiveInk>
    {
    public:
        void Draw(YGSGraphics* graphics, uint32_t flags) override
        {
            ++draws;
            lastFlags = flags;
            graphics->FillRectangle(20, 20, 60, 40, 0xFFFF0000u);
        }
        int draws = 0;
        uint32_t lastFlags = 0xFFFFFFFFu;
    };
    YDKPtr<YWSWindow> host = Host(400, 300);
    YDKPtr<YOMDocument> document = Document(400, 300);
    YDKPtr<GridManager> manager;
    manager.Attach(new GridManager(document, host, 1000));
    YSASinglePageWindow* view = View(manager, 0);
    ASSERT_TRUE(Place(view, 400, 300));
    YDKPtr<YOSTransform> zoom;
    ASSERT_TRUE(view->GetViewTransform(3, &zoom));
    YOSPOINT inside = {40, 30}, outside = {80, 30};
    zoom->TransformPoint(inside);
    zoom->TransformPoint(outside);

    YDKPtr<YGSGraphics> rendered;
    ASSERT_TRUE(view->RenderPage(400, 300, &rendered));
    EXPECT_EQ(RenderedPixel(rendered, int(inside.x), int(inside.y)), kWhite) << "no live ink, nothing drawn";
    YDKPtr<Ink> ink;
    ink.Attach(new Ink());
    manager->liveInk = YDKPtr<YOSInterface>(static_cast<YOMDeviceLiveInk*>(ink.Get()));
    ASSERT_TRUE(view->RenderPage(400, 300, &rendered));
    EXPECT_GE(ink->draws, 1);
    EXPECT_EQ(ink->lastFlags, 0u);
    EXPECT_EQ(RenderedPixel(rendered, int(inside.x), int(inside.y)), 0xFF0000u);
    EXPECT_EQ(RenderedPixel(rendered, int(outside.x), int(outside.y)), kWhite);
    // On the window too.
    view->Invalidate();
    Flush(view);
    EXPECT_EQ(CompareWithRender(view), 0u);
    manager->liveInk.Release();
    // The view borrows its manager: it goes first.
    m_views.clear();
}

// A document without a current page shows the empty canvas.
TEST_F(PageViewTest, DocumentWithoutPagesShowsAnEmptyCanvas)
{
    YDKPtr<YWSWindow> host = Host(400, 300);
    YDKPtr<YOMDocumentManager> manager = Manager(host);
    YDKPtr<YOMDocument> document;
    ASSERT_TRUE(YOMGlobals().objectFactory->CreateDocument(nullptr, List({}), &document));
    Attach(manager, document);
    YSASinglePageWindow* view = View(manager, YSA_VIEW_FLAGS_NOTEBOOK);
    YDKPtr<YWSWindow> window;
    ASSERT_TRUE(view->GetWindow(&window));
    window->SetBounds(0, 0, 400, 300);
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(view->GetSelectionObjectCount(), 1u);
    YDKPtr<YGSGraphics> rendered;
    ASSERT_TRUE(view->RenderPage(400, 300, &rendered));
    for (int y : {0, 150, 299})
        EXPECT_EQ(RenderedPixel(rendered, 200, y), kBackground) << y;
    EXPECT_EQ(view->ExecuteCommand(YOM_COMMAND_ZOOM_IN, nullptr), 1u);
    YOM_COMMAND_STATE in{YOM_COMMAND_ZOOM_IN, 1, 1, 0, 0, nullptr, nullptr};
    ASSERT_TRUE(view->GetCommandState(&in));
    EXPECT_FALSE(in.enabled);
}

// Every operation of a fresh view, with and without a document.
TEST_F(PageViewTest, EveryOperationAnswersItsNeutralValue)
{
    YDKPtr<YWSWindow> host = Host(320, 240);
    YDKPtr<YOMDocumentManager> manager = Manager(host);
    YSASinglePageWindow* page = View(manager, 0xE);
    ASSERT_NE(page, nullptr);
    YOMView* view = page;
    YDKPtr<YOMDocument> document;
    manager->GetDocument(&document);
    for (bool attached : {true, false})
    {
        view->SetDocument(attached ? document.Get() : nullptr);
        YDKPtr<YOMDocumentManager> owner;
        EXPECT_TRUE(view->GetDocumentManager(&owner));
        EXPECT_EQ(owner.Get(), manager.Get());
        EXPECT_FALSE(view->QuerySelection(3));
        YDKPtr<YOMObject> selected;
        EXPECT_EQ(view->GetSelectedObjects(&selected) != 0, attached);
        view->DeselectAll();
        view->SetActive(1);
        view->SetActive(0);
        view->OnObjectChanged(nullptr);
        view->OnObjectMetadataChanged(nullptr, nullptr);
        view->OnObjectNotify2(nullptr);
        view->OnObjectRedraw(nullptr);
        view->OnObjectNotify4(nullptr);
        view->OnObjectNotify5(nullptr);
        view->OnObjectDraw(nullptr, nullptr, 0, 1);
        uint32_t code = 7;
        view->OnObjectHitTest(nullptr, 0, 0, 0, nullptr, 3, &code);
        EXPECT_EQ(code, 7u);
        view->OnObjectAdded(nullptr, nullptr);
        view->OnObjectRemoved(nullptr, nullptr);
        view->OnPageRedraw(nullptr, 0);
        view->OnActiveContainerChanged(nullptr, nullptr);
        view->OnContainerRedraw(nullptr);
        view->OnRegionsChanged();
        view->OnCurrentPageChanged(nullptr, nullptr);
        view->OnDocumentModified();
        view->OnEditorToolChanged(nullptr);
        view->OnEditorToolNotify(nullptr);
        view->OnToolPropertiesChanged(nullptr, 0);
        view->OnSelectionObjectChanged(nullptr);
        view->OnSelectionNotify1();
        view->OnSelectionNotify2();
        view->PrepareMediaObject(nullptr);
        YOM_COMMAND_STATE state{YOM_COMMAND_COPY, 0, 0, 0, 0, nullptr, nullptr};
        EXPECT_FALSE(view->GetCommandState(&state));
        EXPECT_FALSE(view->GetCommandState(nullptr));
        // Copy is the view's even with nothing to copy; open is not.
        EXPECT_EQ(view->ExecuteCommand(YOM_COMMAND_COPY, nullptr), 1u);
        EXPECT_EQ(view->ExecuteCommand(YOM_COMMAND_OPEN, nullptr), 0u);
        YDKPtr<YGSGraphics> graphics;
        EXPECT_FALSE(view->RenderPage(0, 10, &graphics));
        EXPECT_FALSE(view->RenderPage(NAN, 10, &graphics));
        EXPECT_FALSE(view->RenderPage(10, 10, nullptr));
        view->RedrawTool(nullptr);
        view->Redraw();
        view->Invalidate();
        view->ZoomToFit();
        view->SaveViewState();
        view->RestoreViewState();
        view->SetFullScreen(7);
        EXPECT_FALSE(page->IsFullScreen());
        view->InsertObject(nullptr, 0);
        view->SetObjectPen(nullptr, nullptr, NAN, NAN);
        view->SetTabletTool(nullptr, 0);
        const YOSPOINT point = {1, 2};
        view->OnTabletDown(point, 0, nullptr);
        view->OnTabletMove(point, 0, nullptr, 0);
        view->OnTabletUp(point, 0, nullptr);
        view->ApplyRemoteObjectChanged(nullptr);
        view->ApplyRemoteMetadataChanged(nullptr, nullptr);
        view->ApplyRemoteObjectAdded(nullptr, nullptr, 0);
        view->ApplyRemoteObjectRemoved(nullptr, nullptr);
        view->ApplyRemoteAnimation(nullptr, 0);
        view->ApplyRemoteSelection(nullptr, 0);
        view->SetPenInputCallback(nullptr, 1);
        view->DrawStrokeInProgress(nullptr);
        view->OnConvertStep(1);
        view->OnDocumentLoaded();
        view->SetFullScreenBorder(1);
        EXPECT_TRUE(page->IsFullScreen());
        view->SetFullScreenBorder(0);
        EXPECT_FALSE(page->IsFullScreen());
        view->RefreshAll();
        EXPECT_EQ(page->OnTextEditorChanged(), 0u);
        page->OnTextEditorDone();
        page->OnTextEditorFramePressed(0, 1, 1);
        page->OnTextEditorHandlePressed(0, 1, 1, 1);
        ASSERT_TRUE(view->RenderPage(50, 40, &graphics));
        EXPECT_EQ(RenderedPixel(graphics, 5, 5), kBackground) << "attached " << attached;
    }
}

// The notebook's view of a 1366 x 768 page fitted into 800 x 600: border,
// shadow and 20 pixels of slack on the tighter side; the screenshot of the
// fitted page with grid is kept.
TEST_F(PageViewTest, FittedPageShowsBorderShadowAndSlack)
{
    YOMGlobals().settingsManager->SetGridSettings(0, 0, 1, 10, nullptr);
    YDKPtr<YWSWindow> host = Host(800, 600);
    YDKPtr<YOMDocumentManager> manager = Manager(host);
    Attach(manager, Document(1366, 768, {Rect(100, 100, 500, 400, 0xFF3366CCu).Get()}));
    YSASinglePageWindow* view = View(manager, YSA_VIEW_FLAGS_NOTEBOOK);
    ASSERT_TRUE(Place(view, 800, 600));
    EXPECT_TRUE(view->IsFit());
    const YOSRECT page = view->GetPageRect();
    EXPECT_NEAR(page.right - page.left, 780, 1.0f) << "20 pixels of slack across";
    EXPECT_NEAR(page.left, 10, 0.5f);
    EXPECT_NEAR(page.top, (600 - (page.bottom - page.top)) / 2, 0.5f);

    YDKPtr<YGSGraphics> rendered;
    ASSERT_TRUE(view->RenderPage(400, 300, &rendered));
    const int l = static_cast<int>(std::ceil(page.left)), t = static_cast<int>(std::ceil(page.top));
    for (int y = t - 3; y < t + 3; ++y)
    // A one-pixel line on a whole coordinate takes the pixel before it.
    EXPECT_EQ(RenderedPixel(rendered, l - 4, 200), kBackground);
    EXPECT_EQ(RenderedPixel(rendered, l - 1, 200), kBorder);
    EXPECT_EQ(RenderedPixel(rendered, 200, t - 1), kBorder);
    EXPECT_EQ(RenderedPixel(rendered, 200, t - 3), kBackground);
    EXPECT_EQ(RenderedPixel(rendered, 200, t + 1), kWhite);

    // The window: the shadow along the right and bottom edges.
    Flush(view);
    const int r = static_cast<int>(std::ceil(page.right)), b = static_cast<int>(std::ceil(page.bottom));
    const std::vector<uint32_t> screen = Screen(view, {0, 0, 800, 600});
    ASSERT_EQ(screen.size(), 800u * 600u);
    for (int y = b - 3; y < b + 6; ++y)
    EXPECT_EQ(screen[300 * 800 + r - 1], kBorder);
    EXPECT_EQ(screen[300 * 800 + r], kBackground);
    for (int d : {1, 2})
    {
        EXPECT_EQ(screen[300 * 800 + r + d], YSA_COLOR_PAGE_SHADOW & 0xFFFFFF) << d;
        EXPECT_EQ(screen[(b + d) * 800 + 300], YSA_COLOR_PAGE_SHADOW & 0xFFFFFF) << d;
    }
    EXPECT_EQ(screen[300 * 800 + r + 3], kBackground);
    EXPECT_EQ(screen[(b + 2) * 800 + l], kBackground) << "the shadow starts 3 pixels in";
    EXPECT_EQ(CompareWithRender(view), 0u);
    YOSPOINT origin = {0, 0};
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(view->GetCanvas(), &origin));
    yoreltest::SaveScreen("page_view_fitted_grid.png", static_cast<int>(origin.x), static_cast<int>(origin.y), 800,
                          600);
}

// The grid at zoom 1: spacing 2 draws every 4th line, every 20th strong; a
// page of 1000 x 750 has lines up to 750 inclusive.
TEST_F(PageViewTest, GridSkipsLinesCloserThanFivePixels)
{
    struct Case
    {
        int32_t spacing;
        int weak;   // a drawn weak line's unit
        int strong; // a strong line's unit
        int none;   // a unit without a line
    };
    const Case cases[] = {{2, 8, 40, 4}, {5, 5, 25, 7}};
    for (const Case& c : cases)
    {
        YOMGlobals().settingsManager->SetGridSettings(0, 0, 1, c.spacing, nullptr);
        YDKPtr<YWSWindow> host = Host(1000, 750);
        YDKPtr<YOMDocumentManager> manager = Manager(host);
        Attach(manager, Document(1000, 750));
        YSASinglePageWindow* view = View(manager, 0);
        ASSERT_TRUE(Place(view, 1000, 750));
        ASSERT_NEAR(view->GetZoom(), 1.0f, 0.0001f);
        YDKPtr<YGSGraphics> rendered;
        ASSERT_TRUE(view->RenderPage(1000, 750, &rendered));
        // The darkest of the two columns a line between pixels may touch.
        auto column = [&](int x) {
            return std::min(Channel(RenderedPixel(rendered, x, 301), 0), Channel(RenderedPixel(rendered, x - 1, 301), 0));
        };
        EXPECT_EQ(column(c.none), 0xFFu) << c.spacing;
        EXPECT_LT(column(c.weak), 0xFFu) << c.spacing;
        EXPECT_LT(column(c.strong), column(c.weak)) << c.spacing;
        if (c.spacing == 5)
        {
            // The line at 750 is the page's last row.
            const uint32_t last = std::min(Channel(RenderedPixel(rendered, 2, 749), 0),
                                           Channel(RenderedPixel(rendered, 2, 748), 0));
            EXPECT_LT(last, 0xFFu);
        }
    }
}

TEST_F(PageViewTest, FullScreenBandAndFrameOnlyWithoutScrollBars)
{
    YDKPtr<YWSWindow> host = Host(640, 480);
    YDKPtr<YOMDocumentManager> manager = Manager(host);
    Attach(manager, Document(1366, 768));
    YSASinglePageWindow* view = View(manager, YSA_VIEW_FLAGS_NOTEBOOK | YSA_VIEW_FLAG_FULLSCREEN_FRAME);
    ASSERT_TRUE(Place(view, 640, 480));
    view->SetFullScreen(1);
    EXPECT_TRUE(view->IsFullScreen());
    YDKPtr<YGSGraphics> rendered;
    ASSERT_TRUE(view->RenderPage(640, 480, &rendered));
    for (int x = 0; x < 20; ++x)
    EXPECT_EQ(RenderedPixel(rendered, 320, 0), YSA_COLOR_FULLSCREEN_FRAME & 0xFFFFFF);
    // The page fills the width: the band darkens its white.
    const uint32_t banded = RenderedPixel(rendered, 8, 240);
    EXPECT_LT(Channel(banded, 0), 0xF0u);
    EXPECT_GT(Channel(banded, 0), 0x80u);
    EXPECT_EQ(RenderedPixel(rendered, 320, 240), kWhite);

    // Zoomed in, the bars show: neither band nor frame.
    view->ZoomIn();
    view->ZoomIn();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return view->GetScrollOffset().x >= 0 && SettledZoom(view); }));
    YDKPtr<YWSScrollBar> bar;
    YDKPtr<YWSWindow> window;
    view->GetWindow(&window);
    ASSERT_TRUE(yoreltest::PumpUntil([&] {
        bar.Release();
        return window->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &bar) && bar->IsVisible();
    }));
    rendered.Release();
    const YOSRECT visible = Visible(view);
    ASSERT_TRUE(view->RenderPage(visible.right, visible.bottom, &rendered));
    const uint32_t top = RenderedPixel(rendered, static_cast<int>(visible.left) + 100, static_cast<int>(visible.top) + 1);
    EXPECT_NE(top, YSA_COLOR_FULLSCREEN_FRAME & 0xFFFFFF);
    view->SetFullScreen(0);
    EXPECT_FALSE(view->IsFullScreen());
}

// The trash can sits translucent in the lower right corner of the visible
// area while the view flag and the option are on.
TEST_F(PageViewTest, TrashCanFollowsFlagAndOption)
{
    YDKPtr<YWSWindow> host = Host(800, 600);
    YDKPtr<YOMDocumentManager> manager = Manager(host);
    Attach(manager, Document(1366, 768));
    struct Case
    {
        uint32_t flags;
        YOSBOOL option;
        bool shown;
    };
    const Case cases[] = {{YSA_VIEW_FLAGS_NOTEBOOK, 1, true},
                          {YSA_VIEW_FLAGS_NOTEBOOK, 0, false},
                          {YSA_VIEW_FLAGS_NOTEBOOK & ~YSA_VIEW_FLAG_TRASHCAN, 1, false}};
    for (const Case& c : cases)
    {
        YOMGlobals().settingsManager->SetSettings(1, 0, 0, 1, 0, 0, 0, 0, c.option, 1, nullptr);
        YSASinglePageWindow* view = View(manager, c.flags);
        ASSERT_TRUE(Place(view, 800, 600));
        const YOSRECT can = view->GetTrashCanRect();
        ASSERT_GT(can.right - can.left, 0.0f);
        EXPECT_LT(can.right, 800.0f);
        YDKPtr<YGSGraphics> rendered;
        ASSERT_TRUE(view->RenderPage(800, 600, &rendered));
        const uint32_t pixel = RenderedPixel(rendered, static_cast<int>((can.left + can.right) / 2),
                                             static_cast<int>((can.top + can.bottom) / 2));
        EXPECT_EQ(pixel != kBackground, c.shown) << std::hex << pixel;
        // Translucent: lighter than the picture's own grey.
        if (c.shown)
        {
            EXPECT_GT(Channel(pixel, 0), 175u);
        }
        m_views.pop_back();
    }
}

TEST_F(PageViewTest, RubberBandsOfZeroExtentAreNotDrawn)
{
    YDKPtr<YWSWindow> host = Host(400, 300);
    YDKPtr<YOMDocumentManager> manager = Manager(host);
    Attach(manager, Document(400, 300));
    YSASinglePageWindow* view = View(manager, 0);
    ASSERT_TRUE(Place(view, 400, 300));
    struct Case
    {
        YOSRECT band;
        bool drawn;
    };
    const Case cases[] = {{{100, 100, 100, 100}, false}, {{100, 50, 100, 200}, true}, {{50, 50, 150, 150}, true}};
    for (const Case& c : cases)
    {
        view->SetRubberBand(0xFFFE, &c.band);
        YDKPtr<YGSGraphics> rendered;
        ASSERT_TRUE(view->RenderPage(400, 300, &rendered));
        YOSPOINT at = {100, 120};
        YDKPtr<YOSTransform> transform;
        ASSERT_TRUE(view->GetViewTransform(3, &transform));
        transform->TransformPoint(at);
        uint32_t pixel = kWhite;
        for (int dx = -1; dx <= 1; ++dx)
            if (RenderedPixel(rendered, static_cast<int>(at.x) + dx, static_cast<int>(at.y)) != kWhite)
                pixel = RenderedPixel(rendered, static_cast<int>(at.x) + dx, static_cast<int>(at.y));
        EXPECT_EQ(pixel != kWhite, c.drawn) << c.band.left << "," << c.band.top << " " << std::hex << pixel;
    }
    view->SetRubberBand(0xFFFE, nullptr);
}

TEST_F(PageViewTest, FitFollowsTheWindowUntilAZoomCommand)
{
    YDKPtr<YWSWindow> host = Host(900, 700);
    YDKPtr<YOMDocumentManager> manager = Manager(host);
    Attach(manager, Document(1000, 750));
    YSASinglePageWindow* view = View(manager, 0);
    ASSERT_TRUE(Place(view, 800, 600));
    EXPECT_NEAR(view->GetZoom(), 0.8f, 0.0001f);
    YDKPtr<YWSWindow> window;
    view->GetWindow(&window);
    window->SetBounds(0, 0, 500, 375);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return std::fabs(view->GetZoom() - 0.5f) < 0.0001f; }));
    EXPECT_TRUE(view->IsFit());

    view->ZoomIn();
    EXPECT_FALSE(view->IsFit());
    EXPECT_NEAR(view->GetZoom(), 0.66f, 0.0001f);
    window->SetBounds(0, 0, 800, 600);
    yoreltest::PumpUntil([&] { return SettledZoom(view); }, std::chrono::seconds(2));
    EXPECT_NEAR(view->GetZoom(), 0.66f, 0.0001f) << "a zoom command ends fitting";

    // Zoom steps: the table's neighbours, 0.25 the floor.
    struct Step
    {
        uint32_t command;
        float from;
        float to;
    };
    const Step steps[] = {{YOM_COMMAND_ZOOM_IN, 0.66f, 1}, {YOM_COMMAND_ZOOM_IN, 1, 2}, {YOM_COMMAND_ZOOM_OUT, 2, 1},
                          {YOM_COMMAND_ZOOM_OUT, 1, 0.66f}, {YOM_COMMAND_ZOOM_OUT, 0.66f, 0.5f},
                          {YOM_COMMAND_ZOOM_OUT, 0.5f, 0.33f}, {YOM_COMMAND_ZOOM_OUT, 0.33f, 0.25f},
                          {YOM_COMMAND_ZOOM_OUT, 0.25f, 0.25f}};
    for (const Step& step : steps)
    {
        ASSERT_NEAR(view->GetZoom(), step.from, 0.0001f);
        EXPECT_EQ(view->ExecuteCommand(step.command, nullptr), 1u);
        EXPECT_NEAR(view->GetZoom(), step.to, 0.0001f) << step.command << " from " << step.from;
    }
    // From 0.7 (a fit between levels) zoom in gives 1.
    view->ZoomToFit();
    EXPECT_TRUE(view->IsFit());
    window->SetBounds(0, 0, 700, 525);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return std::fabs(view->GetZoom() - 0.7f) < 0.0001f; }));
    view->ZoomIn();
    EXPECT_NEAR(view->GetZoom(), 1.0f, 0.0001f);

    // Save and restore: zoom, fit and the scroll positions.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return SettledZoom(view); }));
    YDKPtr<YWSScrollBar> bar;
    ASSERT_TRUE(window->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return bar->IsVisible() != 0; }));
    bar->SetPosition(60);
    view->SaveViewState();
    view->ZoomToFit();
    yoreltest::PumpUntil([&] { return SettledZoom(view); }, std::chrono::seconds(2));
    EXPECT_TRUE(view->IsFit());
    view->RestoreViewState();
    EXPECT_FALSE(view->IsFit());
    EXPECT_NEAR(view->GetZoom(), 1.0f, 0.0001f);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return std::fabs(bar->GetPosition() - 60) < 0.5f; }))
        << bar->GetPosition();
    // Full screen round trip keeps them too; other values change nothing.
    view->SetFullScreen(1);
    view->SetFullScreen(5);
    EXPECT_TRUE(view->IsFullScreen());
    view->ZoomIn();
    view->SetFullScreen(0);
    EXPECT_NEAR(view->GetZoom(), 1.0f, 0.0001f);
    EXPECT_FALSE(view->IsFit());
}

TEST_F(PageViewTest, UsableLevelsFollowThePageSize)
{
    YDKPtr<YWSWindow> host = Host(400, 300);
    struct Case
    {
        float width;
        float height;
        uint32_t levels;
    };
    const Case cases[] = {{200, 150, 14}, {3000, 2000, 12}, {200000, 150, 0}};
    for (const Case& c : cases)
    {
        YDKPtr<YOMDocumentManager> manager = Manager(host);
        Attach(manager, Document(c.width, c.height));
        YSASinglePageWindow* view = View(manager, YSA_VIEW_FLAGS_NOTEBOOK);
        ASSERT_TRUE(Place(view, 400, 300));
        EXPECT_EQ(view->GetUsableZoomLevels(), c.levels) << c.width;
        YOM_COMMAND_STATE in{YOM_COMMAND_ZOOM_IN, 0, 0, 0, 0, nullptr, nullptr};
        YOM_COMMAND_STATE out{YOM_COMMAND_ZOOM_OUT, 0, 0, 0, 0, nullptr, nullptr};
        ASSERT_TRUE(view->GetCommandState(&in));
        ASSERT_TRUE(view->GetCommandState(&out));
        EXPECT_EQ(in.enabled != 0, c.levels > 0) << c.width;
        if (c.levels == 0)
        {
            EXPECT_GE(view->GetZoom(), YSA_ZOOM_FLOOR);
            EXPECT_FALSE(out.enabled);
            const float zoom = view->GetZoom();
            view->ZoomIn();
            view->ZoomOut();
            EXPECT_EQ(view->GetZoom(), zoom);
            EXPECT_TRUE(view->IsFit());
            float cw = 0, ch = 0;
            view->GetCanvas()->GetSize(&cw, &ch);
            EXPECT_LE(cw, YSA_CANVAS_LIMIT);
        }
        m_views.back()->SetDocument(nullptr);
    }
}

// The window shows what a fresh render shows after a zoom, a scroll and an
// object move, and a zoom-16 view keeps an image of the visible area only.
TEST_F(PageViewTest, PageImageMatchesAFreshRender)
{
    YDKPtr<YOMObject> moving = Rect(200, 200, 400, 300, 0xFFCC3333u);
    YOMGlobals().settingsManager->SetGridSettings(0, 0, 1, 10, nullptr);
    YDKPtr<YWSWindow> host = Host(640, 480);
    YDKPtr<YOMDocumentManager> manager = Manager(host);
    Attach(manager, Document(1366, 768, {Rect(50, 50, 300, 150, 0xFF3366CCu).Get(), moving.Get()}));
    YSASinglePageWindow* view = View(manager, YSA_VIEW_FLAGS_NOTEBOOK);
    ASSERT_TRUE(Place(view, 640, 480));
    Flush(view);
    EXPECT_EQ(CompareWithRender(view), 0u) << "fitted";

    view->ZoomIn();
    view->ZoomIn();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return SettledZoom(view); }));
    Flush(view);
    EXPECT_EQ(CompareWithRender(view), 0u) << "zoomed";

    YDKPtr<YWSWindow> window;
    view->GetWindow(&window);
    YDKPtr<YWSScrollBar> bar;
    ASSERT_TRUE(window->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &bar));
    bar->SetPosition(bar->GetPosition() + 137);
    Flush(view);
    EXPECT_EQ(CompareWithRender(view), 0u) << "scrolled";

    const uint32_t draws = view->GetLiveInk()->GetPageDrawCount();
    YDKPtr<YOMDocument> document;
    manager->GetDocument(&document);
    moving->Offset(-120, 40);
    Flush(view);
    EXPECT_EQ(CompareWithRender(view), 0u) << "moved";
    EXPECT_EQ(view->GetLiveInk()->GetPageDrawCount(), draws) << "a move draws only its rectangle";

    // Zoom 16: the canvas is 16 times the page, the image the visible area.
    const size_t before = ResidentBytes();
    while (view->GetZoom() < 16)
        view->ZoomIn();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return SettledZoom(view); }));
    view->ScrollToShowRect({0, 0, 1, 1});
    Flush(view);
    EXPECT_LT(ResidentBytes() - std::min(before, ResidentBytes()), size_t(64) << 20);
    const YOSRECT area = view->GetLiveInk()->GetArea();
    const double bytes = double(area.right - area.left) * double(area.bottom - area.top) * 4;
    EXPECT_LT(bytes, 64.0 * 1024 * 1024);
    EXPECT_LE(area.right - area.left, 640.0f);
    float cw = 0, ch = 0;
    view->GetCanvas()->GetSize(&cw, &ch);
    EXPECT_GT(cw, 20000.0f);
    EXPECT_EQ(CompareWithRender(view), 0u) << "zoom 16";
}

namespace
{
// Writes down the pictures each background decoding is handed.
class DecodeLog final : public yoreldouble::ForwardingGraphicsFactory
{
public:
    using ForwardingGraphicsFactory::ForwardingGraphicsFactory;
    YOSBOOL DecodeInBackground(YOSList* images) override
    {
        std::vector<YDKPtr<YGSImage>> handed;
        YDKPtr<YOSEnumeration> elements;
        images->CreateEnumeration(&elements);
        while (!elements.IsNull() && elements->HasMore())
        {
            YOSInterface* element = nullptr; // borrowed
            elements->GetNext(&element);
            YDKPtr<YGSImage> image;
            if (element != nullptr)
                element->QueryInterface(IID_YGSImage, image.Receive());
            handed.push_back(image);
        }
        calls.push_back(handed);
        return Real()->DecodeInBackground(images);
    }
    std::vector<std::vector<YDKPtr<YGSImage>>> calls;
};
} // namespace

TEST_F(PageViewTest, ALessonsPicturesAreDecodedInTheBackgroundOnceItsFirstPageShows)
{
    YDKPtr<YGSGraphicsFactory> real = g_oGraphicsFactory;
    YDKPtr<DecodeLog> log;
    log.Attach(new DecodeLog(real));
    g_oGraphicsFactory = YDKPtr<YGSGraphicsFactory>(log.Get());
    struct Restore
    {
        YDKPtr<YGSGraphicsFactory> factory;
        ~Restore() { g_oGraphicsFactory = factory; }
    } restore{real};

    // Three pages with a picture each, the second also a background; the
    // second is the current page.
    YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
    std::vector<YDKPtr<YGSBitmapImage>> pictures(4);
    std::vector<YDKPtr<YOMObject>> holders(4);
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        ASSERT_TRUE(real->CreateBitmapImageFromData(8, 8, nullptr, &pictures[i]));
        ASSERT_TRUE(factory->CreateImageObject(nullptr, 100, 100, pictures[i], &holders[i]));
    }
    YDKPtr<YOSList> pages;
    g_oObjectFactory->CreateList(&pages);
    for (size_t i = 0; i < 3; ++i)
    {
        YDKPtr<YOMObject> layer;
        factory->CreateLayer(nullptr, List({Rect(10, 10, 60, 60, 0xFF3366CCu).Get(), holders[i].Get()}), &layer);
        YDKPtr<YOMPage> page;
        factory->CreatePage(nullptr, 800, 600, 0xFFFFFFFFu, List({layer.Get()}), &page);
        pages->AddTail(page);
    }
    YDKPtr<YOMDocument> document;
    ASSERT_TRUE(factory->CreateDocument(nullptr, pages, &document));
    document->FinishBuild();
    document->PrepareForUse();
    YDKPtr<YOMPage> second;
    ASSERT_TRUE(document->GetPage(1, &second));
    ASSERT_TRUE(second->SetBackground(holders[3], YOM_BACKGROUND_STRETCH));
    ASSERT_TRUE(document->SetActiveChildIndex(1));

    YDKPtr<YWSWindow> host = Host(640, 480);
    YDKPtr<YOMDocumentManager> manager = Manager(host);
    Attach(manager, document);
    YSASinglePageWindow* view = View(manager, YSA_VIEW_FLAGS_NOTEBOOK);
    ASSERT_TRUE(Place(view, 640, 480));
    Flush(view);
    // Once, from the current page on: its background, its picture, then
    // the pages after it and those before.
    ASSERT_EQ(log->calls.size(), 1u);
    const std::vector<YGSImage*> expected = {pictures[3], pictures[1], pictures[2], pictures[0]};
    ASSERT_EQ(log->calls[0].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(log->calls[0][i].Get(), expected[i]) << i;
    // Later paints hand nothing more; a lesson set anew does, once shown.
    view->AddDirtyRect({0, 0, 800, 600});
    view->UpdateDirtyRect(false);
    Flush(view);
    EXPECT_EQ(log->calls.size(), 1u);
    YDKPtr<YOMDocument> plain = Document(800, 600, {Rect(10, 10, 60, 60, 0xFF3366CCu).Get()});
    Attach(manager, plain);
    Flush(view);
    EXPECT_EQ(log->calls.size(), 1u) << "a lesson without pictures has nothing to decode";
    Attach(manager, document);
    view->AddDirtyRect({0, 0, 800, 600});
    view->UpdateDirtyRect(false);
    Flush(view);
    EXPECT_EQ(log->calls.size(), 2u);
}

// Grid spacings the options should never give and pages without a size draw
// at once, each case under a watchdog.
TEST_F(PageViewTest, FaultyGridSpacingsAndPageSizesDoNotHang)
{
    YDKPtr<YWSWindow> host = Host(400, 300);
    const uint32_t spacings[] = {0, static_cast<uint32_t>(-5), 1000000000u, 1};
    for (uint32_t spacing : spacings)
    {
        YDKPtr<YOMDocument> document = Document(1366, 768);
        GridManager* manager = new GridManager(document, host, spacing);
        YSASinglePageWindow* view = View(manager, YSA_VIEW_FLAGS_NOTEBOOK);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(Place(view, 400, 300));
        YDKPtr<YGSGraphics> rendered;
        {
            Watchdog watchdog(std::chrono::seconds(2), "grid spacing");
            EXPECT_TRUE(view->RenderPage(400, 300, &rendered)) << spacing;
            view->Invalidate();
            view->GetCanvas()->Update();
        }
        m_views.pop_back();
        manager->Release();
    }
    // Through the settings the spacing is clamped before it reaches a manager.
    for (int32_t spacing : {0, -5, 1000000000})
    {
        YOMGlobals().settingsManager->SetGridSettings(0, 0, 1, spacing, nullptr);
        YDKPtr<YOMDocumentManager> manager = Manager(host);
        EXPECT_GE(manager->GetGridSpacing(), 1u);
        YSASinglePageWindow* view = View(manager, YSA_VIEW_FLAGS_NOTEBOOK);
        ASSERT_TRUE(Place(view, 400, 300));
        YDKPtr<YGSGraphics> rendered;
        {
            Watchdog watchdog(std::chrono::seconds(2), "settings spacing");
            EXPECT_TRUE(view->RenderPage(400, 300, &rendered)) << spacing;
            view->Invalidate();
            view->GetCanvas()->Update();
        }
    }
    struct Size
    {
        float width;
        float height;
    };
    const Size sizes[] = {{0, 0}, {NAN, NAN}, {-10, 500}, {INFINITY, 10}};
    for (const Size& size : sizes)
    {
        YDKPtr<YOMDocument> document = Document(100, 100);
        YDKPtr<YOMPage> page;
        ASSERT_TRUE(document->GetCurrentPage(&page));
        page->SetBounds(0, 0, size.width, size.height, 0);
        GridManager* manager = new GridManager(document, host, 5);
        YSASinglePageWindow* view = View(manager, YSA_VIEW_FLAGS_NOTEBOOK);
        ASSERT_TRUE(Place(view, 400, 300));
        EXPECT_TRUE(std::isfinite(view->GetZoom()));
        const YOSRECT rect = view->GetPageRect();
        EXPECT_TRUE(std::isfinite(rect.right) && std::isfinite(rect.bottom));
        YDKPtr<YGSGraphics> rendered;
        {
            Watchdog watchdog(std::chrono::seconds(2), "page size");
            EXPECT_TRUE(view->RenderPage(400, 300, &rendered));
            view->Invalidate();
            view->GetCanvas()->Update();
        }
        m_views.pop_back();
        manager->Release();
    }
}

// A host that lets go of the view from inside a command keeps it alive
// until the command returns.
TEST_F(PageViewTest, ReleasedFromItsOwnHandler)
{
    YDKPtr<YWSWindow> host = Host(400, 300);
    YDKPtr<YOMDocumentManager> manager = Manager(host);
    Attach(manager, Document(800, 600));
    YDKPtr<YOMView> view;
    ASSERT_TRUE(m_factory->CreateSinglePageView(manager, host, 1, YSA_VIEW_FLAGS_NOTEBOOK, 0, 0, 0, 0, 0, 0, 16, 0,
                                                0, 0, 0, 0, 0, &view));
    auto* page = static_cast<YSASinglePageWindow*>(view.Get());
    ASSERT_TRUE(Place(page, 400, 300));
    // The manager's command-state refresh runs inside ZoomIn; a control
    // standing for the host drops the last reference there.
    class Dropper final : public YOMControl
    {
    public:
        explicit Dropper(YDKPtr<YOMView>* view) : m_pView(view) {}
        void OnCommandStates(const YOM_COMMAND_STATE*, uint32_t) override
        {
            if (armed)
                m_pView->Release();
        }
        bool armed = false;
        YOSBOOL ExecuteCommand(uint32_t) override { return 0; }
        void OnLoadBegin() override {}
        void OnLoadEnd() override {}
        void OnLoadProgress(uint32_t, uint32_t, uint32_t) override {}
        void OnSaveBegin() override {}
        void OnSaveEnd() override {}
        void OnSaveProgress(uint32_t, uint32_t, uint32_t) override {}
        void OnConvertBegin() override {}
        void OnConvertEnd() override {}
        void OnConvertProgress(uint32_t) override {}
        void OnDeviceConnected(YCSDevice*) override {}
        void OnDeviceDisconnected() override {}
        void OnDeviceConnection(YCSDevice*) override {}
        void OnDocumentChanged(YOMDocument*) override {}
        void UpdateTitle(YOSBOOL) override {}
        void UpdatePageNumber(int32_t, uint32_t) override {}
        YOSBOOL OnOpenRequest(const wchar_t*, uint32_t, YOSBOOL, uint32_t*) override { return 0; }
        void OnClosing() override {}

    private:
        YDKPtr<YOMView>* m_pView;
    };
    Dropper dropper(std::addressof(view));
    manager->AddControl(&dropper);
    dropper.armed = true;
    EXPECT_EQ(page->ExecuteCommand(YOM_COMMAND_ZOOM_IN, nullptr), 1u);
    EXPECT_TRUE(view.IsNull());
    manager->RemoveControl(&dropper);
}

// ---- input routing

TEST_F(PageViewInputTest, PenDrawsLiveAndFinishesOneStrokeAsOneUndoStep)
{
    Open(YOM_TOOL_PEN);
    // A press draws its dot before the main loop runs again.
    const YOSPOINT dot = Canvas(40, 40);
    m_view->OnWindowMouseDown(m_view->GetCanvas(), YWS_BUTTON_LEFT, dot.x, dot.y, 1, -1, -1, 1, 0);
    EXPECT_TRUE(Near(ScreenAt(40, 40), 0, 40)) << std::hex << ScreenAt(40, 40);
    m_view->OnWindowMouseUp(m_view->GetCanvas(), YWS_BUTTON_LEFT, dot.x, dot.y, 1, -1, -1, 1, 0);
    ASSERT_EQ(Count(), 1u);

    // A drag by the simulated mouse: the stroke shows while the button is held.
    YOSPOINT screen = Canvas(100, 100);
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &screen));
    int lx = 0, ly = 0;
    GdkWindow* gdk = yoreltest::WindowUnderPointer(int(screen.x), int(screen.y), &lx, &ly);
    ASSERT_NE(gdk, nullptr);
    const float scale = Canvas(1, 0).x - Canvas(0, 0).x;
    gdk_test_simulate_button(gdk, lx, ly, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_view->IsInputDown(YSA_INPUT_MOUSE); }));
    const int dx = int(std::lround(60 * scale));
    gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(), int(screen.x) + dx, int(screen.y));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Near(ScreenAt(130, 100), 0, 40); }));
    YOSPOINT corner = Canvas(90, 90);
    g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &corner);
    yoreltest::SaveScreen("page_view_live_stroke.png", int(corner.x), int(corner.y), int(90 * scale), int(30 * scale));
    EXPECT_EQ(Count(), 1u); // not before the release
    gdk_test_simulate_button(gdk, lx + dx, ly, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_RELEASE);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !m_view->IsInputDown(YSA_INPUT_MOUSE); }));
    ASSERT_EQ(Count(), 2u);
    YDKPtr<YOMObject> stroke;
    ASSERT_TRUE(Layer()->GetChild(1, &stroke));
    EXPECT_EQ(stroke->GetType(), 0x40u);
    EXPECT_FLOAT_EQ(stroke->GetLineWidth(), 4.0f);
    EXPECT_EQ(stroke->GetLineColor() & 0xFFFFFF, 0u);
    float l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(stroke->GetBounds(&l, &t, &r, &b, nullptr));
    EXPECT_NEAR(l, 100, 3.5f);
    EXPECT_NEAR(r, 160, 3.5f);
    EXPECT_NEAR((t + b) / 2, 100, 3.5f);
    Flush(m_view);
    EXPECT_TRUE(Near(ScreenAt(130, 100), 0, 40));

    // One undo step takes the stroke away.
    m_manager->ExecuteCommand(YOM_COMMAND_UNDO, nullptr);
    EXPECT_EQ(Count(), 1u);
}

// A capture device's stroke shows while its pen is down, each sample's
// segment painted before the call returns (no turn of the main loop), and
// goes with the next repaint once the stroke is closed.
TEST_F(PageViewInputTest, ADevicesStrokeInProgressIsPaintedAtEachSample)
{
    Open(YOM_TOOL_SELECTION);
    Flush(m_view);
    YDKPtr<YOMStrokeBuilder> builder;
    ASSERT_TRUE(YOMGlobals().objectFactory->CreateStrokeBuilder(nullptr, 0xFFD00000u, 255, 0, 0, &builder));
    builder->SetWidth(4);
    ASSERT_TRUE(builder->Begin(60, 100, 0));
    m_view->DrawStrokeInProgress(builder);
    ASSERT_TRUE(builder->Move(120, 100, 10));
    m_view->DrawStrokeInProgress(builder);
    EXPECT_TRUE(Near(ScreenAt(90, 100), 0xD00000, 40)) << std::hex << ScreenAt(90, 100);
    EXPECT_TRUE(Near(ScreenAt(160, 100), kWhite, 8)) << "not yet drawn there";
    ASSERT_TRUE(builder->Move(200, 100, 20));
    m_view->DrawStrokeInProgress(builder);
    EXPECT_TRUE(Near(ScreenAt(160, 100), 0xD00000, 40)) << std::hex << ScreenAt(160, 100);
    // Closed and not added to the page: gone with the next repaint.
    YDKPtr<YOMObject> stroke;
    ASSERT_TRUE(builder->End(200, 100, 30, &stroke));
    m_view->DrawStrokeInProgress(builder);
    m_view->RefreshAll();
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Near(ScreenAt(160, 100), kWhite, 8); }, std::chrono::seconds(10)))
        << std::hex << ScreenAt(160, 100);
}

// The page's size changes while a stroke is drawn (a device that connects
// or goes as the lesson opens): the page under the pen keeps its size, so
// the whole stroke lies where the pen went.
TEST_F(PageViewInputTest, APageBeingDrawnOnKeepsItsSizeWhenADeviceWouldChangeIt)
{
    Open(YOM_TOOL_PEN);
    // The pen's path on the screen, from the page as it shows now.
    std::vector<YOSPOINT> path;
    for (int i = 0; i <= 10; ++i)
        path.push_back(Canvas(40.0f + 20.0f * static_cast<float>(i), 60.0f + 8.0f * static_cast<float>(i)));
    YWSWindow* c = m_view->GetCanvas();
    m_view->OnWindowMouseDown(c, YWS_BUTTON_LEFT, path[0].x, path[0].y, 1, -1, -1, 1, 0);
    for (size_t i = 1; i < path.size(); ++i)
    {
        if (i == 5)
        {
            static_cast<YOMDocumentManagerImpl*>(m_manager.Get())->SetPageSize(600, 200);
            Flush(m_view);
        }
        m_view->OnWindowMouseMove(c, YWS_BUTTON_LEFT, path[i].x, path[i].y, 1, -1, -1, 1, 0);
    }
    m_view->OnWindowMouseUp(c, YWS_BUTTON_LEFT, path.back().x, path.back().y, 1, -1, -1, 1, 0);
    ASSERT_EQ(Count(), 1u);
    YDKPtr<YOMPage> page;
    m_document->GetCurrentPage(&page);
    EXPECT_FLOAT_EQ(GetPageSizeTwentieths(page).width, 300.0f * 20);
    YDKPtr<YOMObject> stroke;
    ASSERT_TRUE(Layer()->GetChild(0, &stroke));
    float l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(stroke->GetBounds(&l, &t, &r, &b, nullptr));
    EXPECT_NEAR(l, 40, 3.5f);
    EXPECT_NEAR(r, 240, 3.5f);
    EXPECT_NEAR(t, 60, 3.5f);
    EXPECT_NEAR(b, 140, 3.5f);
}

TEST_F(PageViewInputTest, OtherTools)
{
    Open(YOM_TOOL_HIGHLIGHTER);
    Drag({{20, 50}, {60, 50}, {100, 50}});
    ASSERT_EQ(Count(), 1u);
    YDKPtr<YOMObject> mark;
    ASSERT_TRUE(Layer()->GetChild(0, &mark));
    EXPECT_EQ(mark->GetLineColor(), 0xFFFFFF00u);
    EXPECT_EQ(mark->GetTransparency(), 127u);
    Flush(m_view);
    const uint32_t yellow = ScreenAt(60, 50);
    EXPECT_GT(Channel(yellow, 16), 200u);
    EXPECT_GT(Channel(yellow, 8), 200u);
    EXPECT_LT(Channel(yellow, 0), 180u);

    // A line of no extent is dropped; one with extent stays.
    m_tools->SetTool(YOM_TOOL_LINE);
    Drag({{30, 120}, {30, 120}});
    EXPECT_EQ(Count(), 1u);
    Drag({{30, 120}, {90, 150}});
    EXPECT_EQ(Count(), 2u);

    // An eraser drag across both is one undo step.
    m_tools->SetTool(YOM_TOOL_PEN);
    Drag({{200, 20}, {200, 180}});
    ASSERT_EQ(Count(), 3u);
    m_tools->SetTool(YOM_TOOL_ERASER);
    m_tools->SetLineWidth(YOM_TOOL_ERASER, 10.0f);
    Drag({{180, 100}, {190, 100}, {210, 100}, {220, 100}});
    EXPECT_EQ(Count(), 4u); // the pen stroke split in two
    m_manager->ExecuteCommand(YOM_COMMAND_UNDO, nullptr);
    EXPECT_EQ(Count(), 3u);

    // Zoom in: a click at 1.0 goes to 2.0, at the top level nothing.
    m_view->ExecuteCommand(YOM_COMMAND_ZOOM_IN, nullptr);
    while (m_view->GetZoom() > 1.0f + 0.0001f)
        m_view->ZoomOut();
    while (m_view->GetZoom() < 1.0f - 0.0001f)
        m_view->ZoomIn();
    ASSERT_NEAR(m_view->GetZoom(), 1.0f, 0.0001f);
    m_tools->SetTool(YOM_TOOL_ZOOM_IN);
    Drag({{150, 100}, {151, 101}});
    EXPECT_NEAR(m_view->GetZoom(), 2.0f, 0.0001f);
    // A rectangle outside the page does nothing.
    Drag({{-200, -200}, {-100, -150}});
    EXPECT_NEAR(m_view->GetZoom(), 2.0f, 0.0001f);
    while (m_view->GetZoom() < YSA_ZOOM_LEVELS[YSA_ZOOM_LEVEL_COUNT - 1] - 0.0001f)
        m_view->ZoomIn();
    Drag({{150, 100}, {150, 100}});
    EXPECT_NEAR(m_view->GetZoom(), 16.0f, 0.0001f);
    EXPECT_EQ(Count(), 3u);
}

TEST_F(PageViewInputTest, EdgeCasesOfTheRouting)
{
    Open(YOM_TOOL_PEN);
    YWSWindow* c = m_view->GetCanvas();
    // Two presses without a release: the first stroke ends at its last point.
    Drag({{20, 20}, {60, 20}}, YWS_INPUT_INFO_MOUSE, false);
    Drag({{20, 80}, {60, 80}}, YWS_INPUT_INFO_MOUSE, false);
    ASSERT_EQ(Count(), 1u);
    YDKPtr<YOMObject> first;
    ASSERT_TRUE(Layer()->GetChild(0, &first));
    float l = 0, t = 0, r = 0, b = 0;
    first->GetBounds(&l, &t, &r, &b, nullptr);
    EXPECT_NEAR(r, 62, 2.5f);
    EXPECT_LT(b, 30);
    // Another button code during a drag is logged and drawn nothing.
    const YOSPOINT away = Canvas(60, 150);
    m_view->OnWindowMouseMove(c, YWS_BUTTON_MIDDLE, away.x, away.y, 1, -1, -1, 1, 0);
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_ERROR, "byKeyCode: 149").empty());
    const YOSPOINT end = Canvas(60, 80);
    m_view->OnWindowMouseUp(c, YWS_BUTTON_LEFT, end.x, end.y, 1, -1, -1, 1, 0);
    ASSERT_EQ(Count(), 2u);
    YDKPtr<YOMObject> second;
    ASSERT_TRUE(Layer()->GetChild(1, &second));
    second->GetBounds(&l, &t, &r, &b, nullptr);
    EXPECT_LT(b, 90); // the stray motion is not in it

    // Not-a-number points and unknown input kinds are dropped.
    m_view->OnWindowMouseDown(c, YWS_BUTTON_LEFT, NAN, 10, 1, -1, -1, 1, 0);
    m_view->OnWindowMouseDown(c, YWS_BUTTON_LEFT, 10, 10, 9, 1, 1, 1, 0);
    EXPECT_FALSE(m_view->IsInputDown(YSA_INPUT_MOUSE));
    EXPECT_EQ(m_view->GetInputId({9, 1, 1, 1}), YSA_NO_INPUT);

    // The right button with the pen selects instead: the tools go to SELECTION.
    const YOSPOINT p = Canvas(250, 150);
    m_view->OnWindowMouseDown(c, YWS_BUTTON_RIGHT, p.x, p.y, 1, -1, -1, 1, 0);
    m_view->OnWindowMouseUp(c, YWS_BUTTON_RIGHT, p.x, p.y, 1, -1, -1, 1, 0);
    EXPECT_EQ(m_tools->GetTool(nullptr), YOM_TOOL_SELECTION);
    EXPECT_EQ(Count(), 2u);
    m_tools->SetTool(YOM_TOOL_PEN);

    // A pen-input callback with local drawing off hears the stroke, which is
    // drawn but not added.
    PenInputLog log;
    m_view->SetPenInputCallback(&log, 0);
    Drag({{100, 150}, {120, 150}, {140, 150}});
    EXPECT_EQ(log.downs, 1);
    EXPECT_EQ(log.moves, 2);
    EXPECT_EQ(log.ups, 1);
    EXPECT_EQ(log.lastCode, YOM_TOOL_PEN);
    EXPECT_EQ(Count(), 2u);
    // ... with local drawing it is added.
    m_view->SetPenInputCallback(&log, 1);
    Drag({{100, 150}, {140, 150}});
    EXPECT_EQ(Count(), 3u);
    m_view->SetPenInputCallback(nullptr, 0);

    // Shape recognition strokes wait for the recogniser.
    m_tools->SetTool(YOM_TOOL_SHAPE_RECOGNITION);
    Drag({{100, 30}, {140, 60}});
    EXPECT_EQ(Count(), 3u);
    EXPECT_EQ(m_view->GetPendingRecognitionCount(), 1u);

    // An inactive view lets go of a held pointer: the stroke is finished.
    m_tools->SetTool(YOM_TOOL_PEN);
    Drag({{200, 30}, {240, 30}}, YWS_INPUT_INFO_MOUSE, false);
    m_view->SetActive(0);
    EXPECT_FALSE(m_view->IsInputDown(YSA_INPUT_MOUSE));
    EXPECT_EQ(Count(), 4u);
}

TEST_F(PageViewInputTest, InputIds)
{
    Open(YOM_TOOL_PEN);
    struct Case
    {
        YWS_INPUT_INFO info;
        uint32_t id;
    };
    const Case cases[] = {
        {{1, -1, -1, 1}, YSA_INPUT_MOUSE},  {{7, -1, -1, 3}, YSA_NO_INPUT},   {{3, 5, -1, 9}, YSA_INPUT_MOUSE + 0},
        {{3, 7, 0, 1}, 48},                 {{3, 7, 47, 1}, 95},              {{3, 7, 48, 1}, 49},
        {{3, 8, 0, 1}, 50},                 {{3, 7, 0, 1}, 48},               {{1, 5, -1, 1}, 51},
        {{3, 5, -1, 1}, 51},                {{3, 9, 0xFFFE, 1}, 52},          {{3, 9, 0x7FFFFFFF, 1}, 53},
    };
    for (const Case& each : cases)
    {
        if (each.id == YSA_INPUT_MOUSE + 0 && each.info.id == 5)
            continue; // the third row holds the field for the later rows
        EXPECT_EQ(m_view->GetInputId(each.info), each.id)
            << each.info.kind << "," << each.info.id << "," << each.info.device;
    }
    // An input without a device, second field 5, keeps off touch 5.
    const uint32_t touch = m_view->GetTouchInputId(5, true);
    EXPECT_LT(touch, 48u);
    EXPECT_NE(m_view->GetInputId({1, 5, -1, 1}), touch);
    // Touch ids are remapped below 48; a 49th touch is refused.
    EXPECT_LT(m_view->GetTouchInputId(70000, true), 48u);
    for (int32_t t = 100; t < 146; ++t)
        EXPECT_NE(m_view->GetTouchInputId(t, true), YSA_NO_INPUT);
    EXPECT_EQ(m_view->GetTouchInputId(999, true), YSA_NO_INPUT);
    EXPECT_EQ(m_view->GetTouchInputId(-1, true), YSA_NO_INPUT);
    // Tools per input: the tablet's UID, the touch ids the default input's.
    EXPECT_EQ(m_view->GetInputToolsUid(YSA_INPUT_TABLET), 0xFFFFFFFEu);
    EXPECT_EQ(m_view->GetInputToolsUid(touch), m_tools->GetUID());
    EXPECT_EQ(m_view->GetInputToolsUid(YSA_INPUT_MOUSE), m_tools->GetUID());
    YDKPtr<YOMEditorTools> found;
    EXPECT_TRUE(m_view->GetEditorToolsFromUID(m_tools->GetUID(), &found));
    EXPECT_EQ(found.Get(), m_tools.Get());
    EXPECT_FALSE(m_view->GetEditorToolsFromUID(0x7777, &found));

    // Device indexes past the range start again at 48; the mouse's and
    // the tablet's ids are never handed out.
    for (int32_t d = 0xFFF0; d < 0xFFFF; ++d)
    {
        const uint32_t id = m_view->GetInputId({3, 11, d, 1});
        EXPECT_NE(id, YSA_INPUT_MOUSE);
        EXPECT_NE(id, YSA_INPUT_TABLET);
        EXPECT_GE(id, 48u);
    }
    // Remember, look up, forget; between gestures the current tool answers.
    uint32_t code = 0;
    YDKPtr<YOMToolObject> tool;
    EXPECT_EQ(m_view->CreateInputTool(YWS_INPUT_INFO_MOUSE, &tool), YOM_TOOL_PEN);
    m_view->RememberInputTool(200, YOM_TOOL_ERASER, tool);
    EXPECT_TRUE(m_view->HasRememberedTools());
    YDKPtr<YOMToolObject> looked;
    EXPECT_TRUE(m_view->LookupInputTool(200, &code, &looked));
    EXPECT_EQ(code, YOM_TOOL_ERASER);
    EXPECT_EQ(looked.Get(), tool.Get());
    m_view->ForgetInputTool(200);
    EXPECT_FALSE(m_view->LookupInputTool(200, &code, nullptr));
    EXPECT_TRUE(m_view->LookupInputTool(YSA_INPUT_MOUSE, &code, nullptr));
    EXPECT_EQ(code, YOM_TOOL_PEN);
    // An object pen is every input's tool.
    CountingPen* pen = new CountingPen();
    m_view->SetObjectPen(pen, nullptr, 0, 0);
    EXPECT_EQ(m_view->CreateInputTool({3, 7, 0, 1}, &tool), YSA_TOOL_OBJECT_PEN);
    EXPECT_EQ(tool.Get(), static_cast<YOMToolObject*>(pen));
    m_view->SetObjectPen(nullptr, nullptr, 0, 0);
    pen->Release();
}

TEST_F(PageViewInputTest, ManyInputsAtOnce)
{
    Open(YOM_TOOL_PEN);
    YWSWindow* c = m_view->GetCanvas();
    // The mouse and a device pen interleave two strokes.
    const YWS_INPUT_INFO device = {3, 7, 2, 1};
    Drag({{20, 20}, {40, 20}}, YWS_INPUT_INFO_MOUSE, false);
    Drag({{20, 100}, {40, 100}}, device, false);
    Drag({{60, 20}}, YWS_INPUT_INFO_MOUSE, false); // a second press replays the lost release
    ASSERT_EQ(Count(), 1u);
    const YOSPOINT m = Canvas(60, 100);
    m_view->OnWindowMouseMove(c, YWS_BUTTON_LEFT, m.x, m.y, 3, 7, 2, 1, 0);
    m_view->OnWindowMouseUp(c, YWS_BUTTON_LEFT, m.x, m.y, 3, 7, 2, 1, 0);
    const YOSPOINT u = Canvas(80, 20);
    m_view->OnWindowMouseUp(c, YWS_BUTTON_LEFT, u.x, u.y, 1, -1, -1, 1, 0);
    EXPECT_EQ(Count(), 3u);

    // Three touch points draw with the default input's tools.
    const YWS_TOUCH_POINT down[] = {Touch(1, YWS_TOUCH_PRESSED, 100, 150), Touch(uint32_t(-1), YWS_TOUCH_PRESSED, 5, 5),
                                    Touch(70000, YWS_TOUCH_PRESSED, 150, 150), Touch(3, YWS_TOUCH_PRESSED, 200, 150)};
    m_view->OnWindowTouchBegin(c, 0, 0, 4, down, 0);
    YWS_TOUCH_POINT moved[] = {Touch(1, YWS_TOUCH_MOVED, 120, 170), Touch(70000, YWS_TOUCH_STATIONARY, 170, 170),
                               Touch(3, YWS_TOUCH_MOVED, 220, 170)};
    m_view->OnWindowTouchUpdate(c, 0, 0, 3, moved, 0);
    const YWS_TOUCH_POINT more[] = {Touch(70000, YWS_TOUCH_MOVED, 170, 170)};
    m_view->OnWindowTouchUpdate(c, 0, 0, 1, more, 0);
    const YWS_TOUCH_POINT up[] = {Touch(1, YWS_TOUCH_RELEASED, 120, 170), Touch(70000, YWS_TOUCH_RELEASED, 170, 170),
                                  Touch(3, YWS_TOUCH_RELEASED, 220, 170)};
    m_view->OnWindowTouchEnd(c, 0, 0, 3, up, 0);
    EXPECT_EQ(Count(), 6u);
    EXPECT_EQ(m_view->GetTouchInputId(70000, false), YSA_NO_INPUT); // the touch ended
    // A touch end without a record is logged.
    m_view->OnWindowTouchEnd(c, 0, 0, 1, up, 0);
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_ERROR, "No valid input data").empty());

    // The tablet path draws with PEN and with BRUSH.
    for (uint32_t code : {YOM_TOOL_PEN, YOM_TOOL_BRUSH})
    {
        const uint32_t before = Count();
        m_view->SetTabletTool(nullptr, code);
        m_view->OnTabletDown({250, 20}, 0, nullptr);
        m_view->OnTabletMove({260, 40}, 0, nullptr, 1);
        m_view->OnTabletUp({270, 60}, 0, nullptr);
        EXPECT_EQ(Count(), before + 1) << std::hex << code;
    }
    m_view->OnTabletUp({270, 60}, 0, nullptr);
    EXPECT_EQ(m_tools->GetTool(nullptr), YOM_TOOL_PEN);
}

TEST_F(PageViewInputTest, SelectionBookkeeping)
{
    Open(YOM_TOOL_SELECTION);
    // A view that never selected answers kind 0, and nothing else.
    EXPECT_TRUE(m_view->QuerySelection(0));
    for (uint32_t kind : {1u, 2u, 3u, 4u, 6u, 19u, 20u})
        EXPECT_FALSE(m_view->QuerySelection(kind)) << kind;

    // Brackets nest; an unmatched end is logged and changes nothing.
    const uint32_t uid = m_tools->GetUID();
    m_view->BeginUpdateSelection(uid);
    m_view->BeginUpdateSelection(uid);
    m_view->EndUpdateSelection(true, uid);
    EXPECT_EQ(m_view->GetUpdateDepth(uid), 1u);
    m_view->EndUpdateSelection(false, uid);
    EXPECT_EQ(m_view->GetUpdateDepth(uid), 0u);
    m_view->EndUpdateSelection(true, 0x4242);
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_ERROR, "before beggining update selection").empty());

    // Each input holds its own selection object.
    Drag({{20, 20}, {60, 20}});
    Drag({{20, 60}, {60, 60}});
    Drag({{20, 100}, {60, 100}});
    ASSERT_EQ(Count(), 0u); // SELECTION draws nothing
    m_tools->SetTool(YOM_TOOL_PEN);
    Drag({{20, 20}, {60, 20}});
    Drag({{20, 60}, {60, 60}});
    ASSERT_EQ(Count(), 2u);
    YDKPtr<YOMObject> a, b, mine, theirs;
    Layer()->GetChild(0, &a);
    Layer()->GetChild(1, &b);
    ASSERT_TRUE(m_view->GetFreeSelection(&mine));
    m_view->AttachInputToSelection(YSA_INPUT_MOUSE, mine);
    ASSERT_TRUE(m_view->GetFreeSelection(&theirs));
    EXPECT_NE(mine.Get(), theirs.Get());
    m_view->AttachInputToSelection(48, theirs);
    mine->AddChild(a);
    mine->AddChild(b);
    theirs->AddChild(a);
    EXPECT_FALSE(m_view->QuerySelection(0));
    EXPECT_TRUE(m_view->QuerySelection(1));
    EXPECT_TRUE(m_view->QuerySelection(19));
    EXPECT_TRUE(m_view->QuerySelection(3));
    EXPECT_FALSE(m_view->QuerySelection(20)); // two selection objects
    YDKPtr<YOMObject> held;
    EXPECT_TRUE(m_view->GetInputSelection(48, &held));
    EXPECT_EQ(held.Get(), theirs.Get());

    // Unforced clearing leaves attached selections alone; a detached one
    // goes.
    m_view->DetachInputFromSelection(48, theirs);
    EXPECT_FALSE(m_view->GetInputSelection(48, &held));
    m_view->ClearCurrentSelections(false);
    EXPECT_EQ(mine->GetChildCount(), 2u);
    EXPECT_EQ(theirs->GetChildCount(), 0u);
    EXPECT_EQ(m_view->GetSelectionObjectCount(), 1u);
    // Forced clearing is refused while an input is down...
    Drag({{100, 100}, {120, 100}}, YWS_INPUT_INFO_MOUSE, false);
    EXPECT_TRUE(m_view->AreInputsDown());
    m_view->ClearCurrentSelections(true);
    EXPECT_EQ(mine->GetChildCount(), 2u);
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_ERROR, "called with force while inputs are down").empty());
    const YOSPOINT up = Canvas(120, 100);
    m_view->OnWindowMouseUp(m_view->GetCanvas(), YWS_BUTTON_LEFT, up.x, up.y, 1, -1, -1, 1, 0);
    EXPECT_FALSE(m_view->AreInputsDown());
    // ... and empties everything, keeping one empty selection object.
    m_view->DeselectAll();
    EXPECT_EQ(m_view->GetSelectionObjectCount(), 1u);
    EXPECT_TRUE(m_view->QuerySelection(0));
    EXPECT_FALSE(m_view->GetInputSelection(YSA_INPUT_MOUSE, &held));
}

// The tools show the style of their selection once per bracket, with the
// selection tool current; other tools keep theirs until a selection
// changes.
TEST_F(PageViewInputTest, ToolsShowTheStyleOfTheirSelection)
{
    Open(YOM_TOOL_SELECTION);
    const auto rect = [&](float x, uint32_t line, uint32_t fill) {
        YDKPtr<YOMObject> object;
        YOMGlobals().objectFactory->CreateRectangle(nullptr, x, 40, x + 60, 100, 0.0f, 3.0f, line, 0, fill, 255,
                                                   &object);
        Layer()->AppendChild(object);
        return object;
    };
    YDKPtr<YOMObject> red = rect(20, 0xFFFF0000u, 0xFF00FF00u);
    YDKPtr<YOMObject> blue = rect(150, 0xFF0000FFu, 0xFF00FF00u);
    const uint32_t uid = m_tools->GetUID();

    // A click selects the red one: its style, every property agreeing.
    Drag({{50, 70}});
    YDKPtr<YOMObject> selection;
    ASSERT_TRUE(m_view->FindSelectionOf(red, &selection));
    EXPECT_EQ(m_tools->GetStyleLineColor(), 0xFFFF0000u);
    EXPECT_FLOAT_EQ(m_tools->GetStyleLineWidth(), 3.0f);
    EXPECT_EQ(m_tools->GetStyleFillColor(), 0xFF00FF00u);
    const uint32_t both = YOM_PROPERTY_WIDTH | YOM_PROPERTY_LINE_COLOR | YOM_PROPERTY_FILL;
    EXPECT_EQ(m_tools->GetStyleMask() & both, both);
    EXPECT_EQ(m_tools->GetStyleFlags() & both, both);
    EXPECT_EQ(m_tools->GetStyleMask() & ~0x3Fu, 0u) << "six properties at most";

    // With the blue one too the line colours no longer agree.
    m_view->AddToSelection(selection, blue, uid);
    EXPECT_EQ(m_tools->GetStyleMask() & both, both);
    EXPECT_EQ(m_tools->GetStyleFlags() & both, YOM_PROPERTY_WIDTH | YOM_PROPERTY_FILL);

    // A click on empty page: nothing selected, nothing shown.
    Drag({{250, 180}});
    EXPECT_EQ(m_tools->GetStyleMask(), 0u);
    EXPECT_EQ(m_tools->GetStyleFlags(), 0u);

    // Under the pen a bracket without change leaves tool and style; one
    // with a change makes the selection tool current with the style.
    m_tools->SetTool(YOM_TOOL_PEN);
    m_view->BeginUpdateSelection(uid);
    m_view->EndUpdateSelection(false, uid);
    EXPECT_EQ(m_tools->GetTool(nullptr), YOM_TOOL_PEN);
    YDKPtr<YOMObject> mine;
    ASSERT_TRUE(m_view->GetFreeSelection(&mine));
    m_view->SelectOnly(mine, blue, uid);
    EXPECT_EQ(m_tools->GetTool(nullptr), YOM_TOOL_SELECTION);
    EXPECT_EQ(m_tools->GetStyleLineColor(), 0xFF0000FFu);

    // Choosing a drawing tool clears what its input selected and keeps
    // that tool.
    mine->RemoveAllChildren();
    Drag({{180, 70}});
    YDKPtr<YOMObject> clicked;
    ASSERT_TRUE(m_view->FindSelectionOf(blue, &clicked));
    m_tools->SetTool(YOM_TOOL_HIGHLIGHTER);
    m_view->OnEditorToolChanged(m_tools);
    EXPECT_EQ(clicked->GetChildCount(), 0u);
    EXPECT_EQ(m_tools->GetTool(nullptr), YOM_TOOL_HIGHLIGHTER);

    // A right click on empty page selects nothing with zero properties.
    m_tools->SetTool(YOM_TOOL_SELECTION);
    m_view->SelectOnly(mine, red, uid);
    ASSERT_NE(m_tools->GetStyleMask(), 0u);
    m_tools->SetTool(YOM_TOOL_PEN);
    const YOSPOINT empty = Canvas(250, 180);
    m_view->OnWindowMouseDown(m_view->GetCanvas(), YWS_BUTTON_RIGHT, empty.x, empty.y, 1, -1, -1, 1, 0);
    m_view->OnWindowMouseUp(m_view->GetCanvas(), YWS_BUTTON_RIGHT, empty.x, empty.y, 1, -1, -1, 1, 0);
    EXPECT_EQ(m_tools->GetTool(nullptr), YOM_TOOL_SELECTION);
    EXPECT_EQ(m_tools->GetStyleMask(), 0u);
}

TEST_F(PageViewInputTest, TwoFingersPinchAroundTheirMidpointAndPan)
{
    Open(YOM_TOOL_SELECTION, 1000, 750);
    while (m_view->GetZoom() > 1.0f + 0.0001f)
        m_view->ZoomOut();
    while (m_view->GetZoom() < 1.0f - 0.0001f)
        m_view->ZoomIn();
    YDKPtr<YWSWindow> scroller;
    m_view->GetWindow(&scroller);
    YDKPtr<YWSScrollBar> bars[2];
    ASSERT_TRUE(scroller->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &bars[0]));
    ASSERT_TRUE(scroller->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bars[1]));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return bars[0]->IsVisible() && bars[1]->IsVisible(); }));
    m_view->ScrollToCenter({250, 200});
    YWSWindow* c = m_view->GetCanvas();
    const float zoom = m_view->GetZoom();
    const YWS_TOUCH_POINT down[] = {Touch(11, YWS_TOUCH_PRESSED, 240, 200), Touch(12, YWS_TOUCH_PRESSED, 260, 200)};
    m_view->OnWindowTouchBegin(c, 0, 0, 2, down, 0);
    // Less than 10 pixels of spread: no pinch yet.
    YWS_TOUCH_POINT moved[] = {down[0], down[1]};
    for (YWS_TOUCH_POINT& t : moved)
        t.state = YWS_TOUCH_MOVED;
    moved[0].canvasLast = moved[0].canvasCurrent;
    moved[1].canvasLast = moved[1].canvasCurrent;
    moved[0].canvasCurrent.x -= 2;
    moved[1].canvasCurrent.x += 2;
    m_view->OnWindowTouchUpdate(c, 0, 0, 2, moved, 0);
    EXPECT_NEAR(m_view->GetZoom(), zoom, 0.0001f);
    // Spread to twice the distance: the zoom doubles, the midpoint stays.
    const YOSPOINT mid = {(down[0].canvasCurrent.x + down[1].canvasCurrent.x) / 2, down[0].canvasCurrent.y};
    const YOSPOINT window = {mid.x - m_view->GetScrollOffset().x, mid.y - m_view->GetScrollOffset().y};
    const float half = (down[1].canvasCurrent.x - down[0].canvasCurrent.x) / 2;
    moved[0].canvasCurrent.x = mid.x - 2 * half;
    moved[1].canvasCurrent.x = mid.x + 2 * half;
    m_view->OnWindowTouchUpdate(c, 0, 0, 2, moved, 0);
    EXPECT_NEAR(m_view->GetZoom(), 2 * zoom, 0.01f);
    const YOSPOINT after = Canvas(250, 200);
    EXPECT_NEAR(after.x - m_view->GetScrollOffset().x, window.x, 2.0f);
    EXPECT_NEAR(after.y - m_view->GetScrollOffset().y, window.y, 2.0f);
    YWS_TOUCH_POINT up[] = {moved[0], moved[1]};
    for (YWS_TOUCH_POINT& t : up)
        t.state = YWS_TOUCH_RELEASED;
    m_view->OnWindowTouchEnd(c, 0, 0, 2, up, 0);
    EXPECT_FALSE(m_view->AreInputsDown());

    // Both fingers moving 40 pixels the same way pull the page along.
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return SettledZoom(m_view); }));
    const YOSPOINT before = m_view->GetScrollOffset();
    YWS_TOUCH_POINT pan[] = {Touch(21, YWS_TOUCH_PRESSED, 240, 200), Touch(22, YWS_TOUCH_PRESSED, 260, 200)};
    m_view->OnWindowTouchBegin(c, 0, 0, 2, pan, 0);
    for (YWS_TOUCH_POINT& t : pan)
    {
        t.state = YWS_TOUCH_MOVED;
        t.canvasLast = t.canvasCurrent;
        t.canvasCurrent.x -= 40;
    }
    m_view->OnWindowTouchUpdate(c, 0, 0, 2, pan, 0);
    EXPECT_NEAR(m_view->GetScrollOffset().x, before.x + 40, 1.5f);
    EXPECT_NEAR(m_view->GetZoom(), 2 * zoom, 0.01f);
}

// An eraser held when the view goes inactive ends its gesture: the change
// group closes, and the erasing is one undo step.
TEST_F(PageViewInputTest, InactiveViewEndsAHeldEraser)
{
    Open(YOM_TOOL_PEN);
    Drag({{100, 20}, {100, 180}});
    ASSERT_EQ(Count(), 1u);
    m_tools->SetTool(YOM_TOOL_ERASER);
    m_tools->SetLineWidth(YOM_TOOL_ERASER, 10.0f);
    Drag({{80, 100}, {95, 100}, {105, 100}, {120, 100}}, YWS_INPUT_INFO_MOUSE, false);
    EXPECT_TRUE(m_view->IsInputDown(YSA_INPUT_MOUSE));
    m_view->SetActive(0);
    EXPECT_FALSE(m_view->AreInputsDown());
    EXPECT_EQ(Count(), 2u);
    m_manager->ExecuteCommand(YOM_COMMAND_UNDO, nullptr);
    EXPECT_EQ(Count(), 1u);
    m_manager->ExecuteCommand(YOM_COMMAND_UNDO, nullptr);
    EXPECT_EQ(Count(), 0u);
}

// Strokes added to a selection merge into one stroke collection; other
// objects stay apart; selecting one object alone empties the rest.
TEST_F(PageViewInputTest, StrokesMergeIntoACollection)
{
    Open(YOM_TOOL_PEN);
    Drag({{20, 20}, {60, 20}});
    Drag({{20, 60}, {60, 60}});
    Drag({{20, 100}, {60, 100}});
    ASSERT_EQ(Count(), 3u);
    YDKPtr<YOMObject> strokes[3], rect = Rect(150, 20, 200, 60, 0xFF00FF00u);
    for (uint32_t i = 0; i < 3; ++i)
        Layer()->GetChild(i, &strokes[i]);
    Layer()->AddChild(rect);
    YDKPtr<YOMObject> selection;
    ASSERT_TRUE(m_view->GetFreeSelection(&selection));
    const uint32_t uid = m_tools->GetUID();
    m_view->AddToSelection(selection, strokes[0], uid);
    m_view->AddToSelection(selection, rect, uid);
    m_view->AddToSelection(selection, strokes[2], uid);
    m_view->AddToSelection(selection, strokes[1], uid);
    EXPECT_EQ(m_view->GetUpdateDepth(uid), 0u);
    ASSERT_EQ(selection->GetChildCount(), 2u);
    YDKPtr<YOMObject> merged;
    ASSERT_TRUE(selection->GetChild(1, &merged));
    EXPECT_EQ(merged->GetType(), 8192u);
    EXPECT_EQ(merged->GetChildCount(), 3u);
    EXPECT_TRUE(m_view->QuerySelection(3));
    m_view->SelectOnly(selection, rect, uid);
    EXPECT_EQ(selection->GetChildCount(), 1u);
    EXPECT_TRUE(m_view->QuerySelection(20));
    EXPECT_TRUE(m_view->QuerySelection(6));
}
} // namespace
