// The page view's test fixtures: a view on the real window system,
// graphics and object model of the test's X server, with a document
// manager of the plug-in, and the helpers that probe its pixels and drive
// its input. The test executable registers the window-system and model
// environments once (page_view_test.cpp).
#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include "DocumentManagerStub.h"
#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YOMCanvasViewFactoryImpl.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMSettingsManagerImpl.h"
#include "YSASinglePageWindow.h"
#include "YorelTestSupport.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"
#include "ModelTestEnvironment.h"

namespace pageviewtest
{
inline YOSRoot* CoreRoot()
{
    return yoreltest::Process().core->Root();
}

using canvastest::ModelEnvironment;

// The mask drops the alpha byte, so these compare directly with the 0xRRGGBB values that
// RenderedPixel and Screen return.
constexpr uint32_t kBackground = YSA_COLOR_BACKGROUND & 0xFFFFFF;
constexpr uint32_t kBorder = YSA_COLOR_PAGE_BORDER & 0xFFFFFF;
constexpr uint32_t kWhite = 0xFFFFFF;

// Ends the process when a case runs longer than its deadline: a hang fails
// the test instead of stalling it.
class Watchdog
{
public:
    // The text is kept as a pointer and read only when the limit passes, so it must live as long
    // as the watchdog; a string literal does.
    explicit Watchdog(std::chrono::milliseconds limit, const char* what)
        : m_thread([this, limit, what] {
              std::unique_lock<std::mutex> lock(m_lock);
              // The predicate form rechecks m_bDone on waking and before the first wait. A
              // spurious wake-up therefore does not end the wait, and a destructor that ran before
              // this thread got going is still noticed.
              if (!m_done.wait_for(lock, limit, [this] { return m_bDone; }))
              {
                  fprintf(stderr, "watchdog: %s did not end within %lld ms\n", what,
                          static_cast<long long>(limit.count()));
                  // A hung thread cannot be unwound from here, so the whole process ends and the
                  // remaining cases do not run.
                  std::abort();
              }
          })
    {
    }
    // A case that ends in time does not sit out the rest of the limit: the flag and the
    // notification end the wait at once, and the join keeps the members alive until the thread has
    // left them.
    ~Watchdog()
    {
        {
            // The flag changes under the mutex the waiter checks it with; otherwise the
            // notification could fall between its check and its sleep and be missed. The inner
            // scope frees the mutex before the notification, so the woken thread can take it.
            std::lock_guard<std::mutex> guard(m_lock);
            m_bDone = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_bDone = false;
    // Declared last on purpose: members are built in this order, and the thread uses the mutex,
    // the condition and the flag as soon as it starts.
    std::thread m_thread;
};

// 0xRRGGBB of an opaque pixel of a RenderPage result.
inline uint32_t RenderedPixel(YGSGraphics* graphics, int x, int y)
{
    // The cast is unchecked, so the graphics must be an off-screen one, as RenderPage gives.
    auto* image = static_cast<YGSOffScreenGraphics*>(graphics);
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(image->GetPixelData());
    // Rows lie top to bottom without padding, one 32-bit value a pixel: in a picture 500 wide,
    // pixel (3, 2) is entry 2 * 500 + 3 = 1003. The caller keeps x and y inside the picture.
    return pixels[static_cast<size_t>(y) * graphics->GetWidth() + static_cast<size_t>(x)] & 0xFFFFFF;
}

// Shift 16 gives red, 8 green and 0 blue: Channel(0x3366CC, 8) is 0x66.
inline uint32_t Channel(uint32_t rgb, int shift)
{
    return (rgb >> shift) & 0xFF;
}

// Compares channel by channel, so a small difference in red is not mistaken for a large one in the
// whole number. With the default tolerance 0xFFFFFF and 0xFDFFFF are near (2 apart), 0xFFFFFF and
// 0xFCFFFF are not (3 apart).
inline bool Near(uint32_t a, uint32_t b, uint32_t tolerance = 2)
{
    // The channels are made signed before the subtraction; unsigned, 0x10 - 0x12 would wrap to a
    // huge value.
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(Channel(a, shift)) - static_cast<int>(Channel(b, shift))) >
            static_cast<int>(tolerance))
            return false;
    return true;
}

// The process's resident memory.
inline size_t ResidentBytes()
{
    // The first two fields of statm are the total and the resident size, both in pages, hence the
    // page size below. If the file cannot be read, both stay 0 and so does the result.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A manager of its own for the faults: the grid options as given, the draw
// events of its document relayed to its views as the plug-in's manager does.
class GridManager final : public canvastest::StubDocumentManager, public YOSEventListenerCallback
{
public:
    GridManager(YOMDocument* document, YWSWindow* host, uint32_t spacing)
        : m_document(document), m_host(host), m_nSpacing(spacing)
    {
        // The listener calls back into this object, which is why the destructor takes it off the
        // document again: a later draw event would otherwise reach a destroyed manager.
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        m_document->AddListener(m_listener);
    }
    ~GridManager() override { m_document->RemoveListener(m_listener); }
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        // The new count is kept in a local because the member is gone after "delete this".
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOMDocumentManager>(this, id, out);
    }
    // The grid is on whatever the case passes; only the spacing varies.
    YOSBOOL GetDisplayGrid() override { return 1; }
    uint32_t GetGridSpacing() override { return m_nSpacing; }
    YOSBOOL GetLiveInk(YOSInterface** out) override
    {
        *out = liveInk.Get();
        // The caller gets a reference of its own and has to release it. With liveInk unset the
        // result is a null pointer and 0.
        if (*out != nullptr)
            (*out)->Retain();
        return *out != nullptr;
    }
    // What the manager hands out as its device's live ink.
    YDKPtr<YOSInterface> liveInk;
    // Needs a manager that was built with a host, which is retained here for the caller.
    YOSBOOL GetHost(YWSWindow** out) override
    {
        *out = m_host.Get();
        (*out)->Retain();
        return 1;
    }
    void AddView(YOMView* view) override
    {
        // The views are plain pointers without a reference, so a view has to be taken out with
        // RemoveView before it is destroyed; the next draw event would still call it.
        m_views.push_back(view);
        // A view gets the document by being added; no separate call is needed.
        view->SetDocument(m_document);
    }
    void RemoveView(YOMView* view) override
    {
        // Removing a view that was never added changes nothing.
        m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    }
    void OnEvent(YOSEvent* event) override
    {
        // The listener may hear other events of the document too; those without a draw record end
        // here.
        const YOM_DRAW_EVENT_RECORD* draw = YOMDrawEventRecord(event);
        if (draw == nullptr)
            return;
        // Value 1 is the object, 2 the graphics, and 3 a number carried in a pointer, which goes
        // through uintptr_t before it is narrowed to 32 bits. The loop walks m_views itself, so a
        // view must not be added or removed from within its OnObjectDraw.
        for (YOMView* view : m_views)
            view->OnObjectDraw(static_cast<YOMObject*>(YOMEventValue(event, 1)),
                               static_cast<YGSGraphics*>(YOMEventValue(event, 2)),
                               static_cast<uint32_t>(reinterpret_cast<uintptr_t>(YOMEventValue(event, 3))),
                               draw->pass);
    }

private:
    YDKPtr<YOMDocument> m_document;
    YDKPtr<YWSWindow> m_host;
    uint32_t m_nSpacing;
    YDKPtr<YOSEventListener> m_listener;
    std::vector<YOMView*> m_views;
    // Starts at 1 for the creator, whose Release gives that reference up.
    std::atomic<int32_t> m_count{1};
};

// An outside pen that counts its live draws.
class CountingPen final : public YOMObjectPen
{
public:
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YOSQueryInterfaceAs<YOSInterface>(this, id, out); }
    uint32_t GetObjectType() override { return 0x40; }
    YOSBOOL OnDown(float, float, uint32_t, uint32_t, float) override { return 1; }
    YOSBOOL OnMove(float, float, uint32_t, uint32_t, float) override { return 1; }
    // Gives no object back, so a stroke of this pen ends without one to add to the page.
    YOSBOOL OnUp(float, float, uint32_t, uint32_t, float, YOMObject** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSRECT GetBounds(YOSTransform*) override { return {0, 0, 0, 0}; }
    YOSBOOL Draw(YGSGraphics*, uint32_t) override
    {
        // Counts each call, whatever the graphics or flags. The counter is a plain int, unlike the
        // reference count, so draw and read it on one thread.
        ++draws;
        return 1;
    }
    uint32_t GetPointCount() override { return 0; }
    const YOSPOINT* GetPoints() override { return nullptr; }
    float GetLineWidth() override { return 1; }
    YOSBOOL SetLineWidth(float) override { return 1; }
    uint32_t GetLineColor() override { return 0xFF000000; }
    YOSBOOL SetLineColor(uint32_t) override { return 1; }
    uint32_t GetLineStyle() override { return 0; }
    YOSBOOL SetLineStyle(uint32_t) override { return 1; }
    uint32_t GetFillColor() override { return 0; }
    YOSBOOL SetFillColor(uint32_t) override { return 1; }
    uint32_t GetTransparency() override { return 255; }
    YOSBOOL SetTransparency(uint32_t) override { return 1; }
    int draws = 0;

private:
    std::atomic<int32_t> m_count{1};
};

// Base of the cases that need a live view. SetUp fills the plug-in's globals, and Host, Manager
// and View build on them, each keeping a reference in a list of the fixture. Cases can therefore
// drop their own pointers freely, and TearDown decides the order in which things go.
class PageViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(YOMRegisterEventTypes());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        // Empties the slot before Receive offers it for the new pointer.
        YOMGlobals().objectFactory.Release();
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOMObjectFactory, YOMGlobals().objectFactory.Receive()));
        YOMGlobals().editorToolsManager.Attach(new YOMEditorToolsManagerImpl(true));
        YOMGlobals().editorToolsManager->Initialize();
        YOMGlobals().settingsManager.Attach(new YOMSettingsManagerImpl());
        // Antialiasing, full-screen border and trash can on; no grid.
        YOMGlobals().settingsManager->SetSettings(1, 0, 0, 1, 0, 0, 0, 0, 1, 1, nullptr);
        YOMGlobals().settingsManager->SetGridSettings(0, 0, 0, 5, nullptr);
        m_factory.Attach(new YOMCanvasViewFactoryImpl());
        // The plug-in's own pictures, as its module binds them.
        m_savedImages = g_oImageTable;
        YDKPtr<YOSResource> archive;
        YDKPtr<YOSResourceProperty> table;
        // The archive and its property are needed only here; the global image table is what stays
        // bound, until TearDown puts the saved one back.
        ASSERT_TRUE(g_oResourceFactory->OpenResource(L"obj_canvasview.yrf", L"resource.xml", &archive));
        ASSERT_TRUE(archive->GetProperty(L"IMAGETABLE", &table));
        ASSERT_TRUE(table.QueryInterface(g_oImageTable));
    }
    void TearDown() override
    {
        g_oImageTable = m_savedImages;
        // Users go before what they use: views, then their managers, then the host windows, and
        // only after those the settings, tools and object factory of the globals.
        m_views.clear();
        m_managers.clear();
        // Destroy runs while the list still holds its reference, so each window object outlives
        // the call.
        for (YDKPtr<YWSWindow>& window : m_windows)
            window->Destroy();
        m_windows.clear();
        YOMGlobals().settingsManager.Release();
        // Pairs with Initialize in SetUp and has to come while the global still holds the manager.
        YOMGlobals().editorToolsManager->Shutdown();
        YOMGlobals().editorToolsManager.Release();
        YOMGlobals().objectFactory.Release();
        YDKEventManager::UninitializeMessages();
    }

    YDKPtr<YWSWindow> Host(float width, float height)
    {
        YDKPtr<YWSWindow> window;
        // EXPECT rather than ASSERT here and in the helpers below: a fatal assertion returns
        // without a value and only compiles in void functions.
        EXPECT_TRUE(g_oWindowFactory->CreateWindow(L"Notebook", 20, 20, width, height, 0x14000, 0, nullptr, &window));
        m_windows.push_back(window);
        window->Show(1);
        return window;
    }
    YDKPtr<YOMDocumentManager> Manager(YWSWindow* host)
    {
        YDKPtr<YOMDocumentManager> manager;
        EXPECT_TRUE(m_factory->CreateDocumentManager(host, L"Notebook", 0x0F, &manager));
        m_managers.push_back(manager);
        return manager;
    }
    // Keeps the order of the items; no items give an empty list, not a null one.
    static YDKPtr<YOSList> List(std::initializer_list<YOSInterface*> items)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (YOSInterface* item : items)
            list->AddTail(item);
        return list;
    }
    // Builds from the inside out, since each level takes its children as a finished list: objects
    // into one layer, the layer into one page, the page into the document. Without objects the
    // layer is empty, so Count starts at 0.
    static YDKPtr<YOMDocument> Document(float width, float height, std::initializer_list<YOSInterface*> objects = {})
    {
        YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
        YDKPtr<YOMObject> layer;
        factory->CreateLayer(nullptr, List(objects), &layer);
        YDKPtr<YOMPage> page;
        factory->CreatePage(nullptr, width, height, 0xFFFFFFFFu, List({layer.Get()}), &page);
        YDKPtr<YOMDocument> document;
        factory->CreateDocument(nullptr, List({page.Get()}), &document);
        // Both steps are done before the document is returned, so no manager or view gets a
        // half-built one.
        document->FinishBuild();
        document->PrepareForUse();
        return document;
    }
    // Only the corners and the fill vary between rectangles. The fill carries alpha in its top
    // byte: 0xFF3366CC is to be looked for as 0x3366CC in the pixel helpers.
    static YDKPtr<YOMObject> Rect(float x1, float y1, float x2, float y2, uint32_t fill)
    {
        YDKPtr<YOMObject> object;
        YOMGlobals().objectFactory->CreateRectangle(nullptr, x1, y1, x2, y2, 0.0f, 2.0f, 0xFF000000u, 0, fill, 255,
                                                   &object);
        return object;
    }
    // The cast fits managers made by Manager(), not a GridManager, which takes its document in the
    // constructor.
    static void Attach(YOMDocumentManager* manager, YOMDocument* document)
    {
        static_cast<YOMDocumentManagerImpl*>(manager)->SetDocument(document);
    }
    // The returned pointer carries no reference: m_views owns the view, and the pointer is good
    // until TearDown clears that list. Null means the view could not be created. The page and
    // background colours are the defaults that kBackground and kBorder are taken from.
    YSASinglePageWindow* View(YOMDocumentManager* manager, uint32_t flags, YWSWindow* parent = nullptr)
    {
        YDKPtr<YOMView> view;
        EXPECT_TRUE(m_factory->CreateSinglePageView(manager, parent, 1, flags, YSA_COLOR_BACKGROUND,
                                                    YSA_COLOR_FULLSCREEN_BACKGROUND, YSA_COLOR_PAGE_BORDER,
                                                    YSA_COLOR_PAGE_SHADOW, YSA_COLOR_SELECTION_LINE,
                                                    YSA_COLOR_SELECTION_FILL, YSA_HANDLE_SIZE, YSA_COLOR_HANDLE,
                                                    YSA_COLOR_ROTATION_HANDLE, YSA_COLOR_RUBBER_BAND_FILL,
                                                    YSA_COLOR_RUBBER_BAND_BORDER, YSA_COLOR_ZOOM_BAND_FILL,
                                                    YSA_COLOR_ZOOM_BAND_BORDER, &view));
        if (view.IsNull())
            return nullptr;
        m_views.push_back(view);
        return static_cast<YSASinglePageWindow*>(view.Get());
    }
    // Places the view's window at the host's origin and waits for its layout.
    static bool Place(YSASinglePageWindow* view, float width, float height)
    {
        YDKPtr<YWSWindow> window;
        if (!view->GetWindow(&window))
            return false;
        window->SetBounds(0, 0, width, height);
        // Size and layout arrive through the event loop, so it has to run while waiting. The tests
        // for w and h above 0 matter: with an empty window SettledZoom would already hold, as a
        // canvas of 0 is not below -0.5.
        return yoreltest::PumpUntil([&] {
            float w = 0, h = 0;
            window->GetClientSize(&w, &h);
            return w > 0 && h > 0 && view->GetZoom() > 0 && SettledZoom(view);
        });
    }
    // The layout has caught up with the window's size.
    static bool SettledZoom(YSASinglePageWindow* view)
    {
        YDKPtr<YWSWindow> window;
        view->GetWindow(&window);
        float w = 0, h = 0, cw = 0, ch = 0;
        window->GetClientSize(&w, &h);
        view->GetCanvas()->GetSize(&cw, &ch);
        // Half a pixel is allowed for rounding, and there is no upper limit, because a canvas may
        // be larger than its window and scroll. For a window 500 wide, 499.5 and 1200 pass and 499
        // does not.
        return cw >= w - 0.5f && ch >= h - 0.5f;
    }
    // The window's pixels of a canvas rectangle, as 0xRRGGBB rows.
    static std::vector<uint32_t> Screen(YSASinglePageWindow* view, const YOSRECT& rect)
    {
        std::vector<uint32_t> pixels;
        YOSPOINT origin = {rect.left, rect.top};
        // Turns the canvas point into a screen point in place. This and the later failures return
        // an empty vector, which callers have to test for.
        if (!g_oWindowSystem->ClientToScreen(view->GetCanvas(), &origin))
            return pixels;
        // Fractions are cut off: a rectangle 500.6 wide gives rows of 500 pixels.
        const int w = static_cast<int>(rect.right - rect.left), h = static_cast<int>(rect.bottom - rect.top);
        YDKPtr<YGSBitmapImage> shot;
        if (!g_oWindowSystem->CaptureScreen(origin.x, origin.y, static_cast<float>(w), static_cast<float>(h),
                                            &shot))
            return pixels;
        std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
        if (!shot->GetPixelData(bgra.data()))
            return pixels;
        // Sized only after the pixels were read, so a failed capture is not taken for a black
        // picture.
        pixels.resize(static_cast<size_t>(w) * h);
        // The bytes come blue first with alpha last: CC 66 33 FF becomes 0x3366CC.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (uint32_t(bgra[i * 4 + 2]) << 16) | (uint32_t(bgra[i * 4 + 1]) << 8) | bgra[i * 4];
        return pixels;
    }
    // Paints pending exposes of the view's canvas.
    static void Flush(YSASinglePageWindow* view)
    {
        // The first update paints what is already pending, the pumping lets further exposes
        // arrive, and the second update paints those.
        view->GetCanvas()->Update();
        yoreltest::PumpFor(std::chrono::milliseconds(100));
        view->GetCanvas()->Update();
        // Waits until the X server has handled the drawing requests, so that a capture made next
        // shows them.
        gdk_flush();
    }
    // The part of the canvas seen through the window, in canvas coordinates: scrolled by (40, 10),
    // a 500 x 375 window shows {40, 10, 540, 385}.
    static YOSRECT Visible(YSASinglePageWindow* view)
    {
        YDKPtr<YWSWindow> window;
        view->GetWindow(&window);
        float w = 0, h = 0;
        window->GetClientSize(&w, &h);
        const YOSPOINT offset = view->GetScrollOffset();
        return {offset.x, offset.y, offset.x + w, offset.y + h};
    }
    // Mismatching pixels between the window and a fresh render of the same
    // canvas area.
    static size_t CompareWithRender(YSASinglePageWindow* view)
    {
        const YOSRECT visible = Visible(view);
        const std::vector<uint32_t> screen = Screen(view, visible);
        YDKPtr<YGSGraphics> rendered;
        // SIZE_MAX stands for "could not compare", so a case that expects 0 mismatches fails
        // instead of passing on an empty picture. The render starts at the canvas origin and
        // therefore has to reach to the right and bottom edges of the visible part.
        if (screen.empty() || !view->RenderPage(visible.right, visible.bottom, &rendered))
            return SIZE_MAX;
        size_t wrong = 0;
        const int w = static_cast<int>(visible.right - visible.left), h = static_cast<int>(visible.bottom - visible.top);
        // The capture starts at the visible corner, the render at the canvas origin: scrolled by
        // (40, 10), capture pixel (0, 0) is compared with render pixel (40, 10).
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!Near(screen[static_cast<size_t>(y) * w + x],
                          RenderedPixel(rendered, x + static_cast<int>(visible.left), y + static_cast<int>(visible.top))))
                    ++wrong;
        return wrong;
    }

    YDKPtr<YOMCanvasViewFactoryImpl> m_factory;
    YDKPtr<YGSImageTable> m_savedImages;
    std::vector<YDKPtr<YOMView>> m_views;
    std::vector<YDKPtr<YOMDocumentManager>> m_managers;
    std::vector<YDKPtr<YWSWindow>> m_windows;
};



// Hears a view's pen input.
class PenInputLog final : public YOMPenInputCallback
{
public:
    void OnPenInputDown(uint32_t, float, float, uint32_t code, float, uint32_t, uint32_t, uint32_t, uint32_t,
                        uint32_t) override
    {
        ++downs;
        // Stays after the release, so a case can read the code of the latest press at its end.
        lastCode = code;
    }
    void OnPenInputMove(uint32_t, float, float) override { ++moves; }
    void OnPenInputUp(uint32_t, float, float) override { ++ups; }
    int downs = 0, moves = 0, ups = 0;
    uint32_t lastCode = 0;
};

// Adds one host, manager, document and view, set up by Open, and input given in page coordinates.
// Cases that never call Open are fine too: TearDown tests the pointers it calls through.
class PageViewInputTest : public PageViewTest
{
protected:
    // The manager holds its active view: both go before the tools manager.
    void TearDown() override
    {
        if (!m_manager.IsNull())
            m_manager->SetActiveView(nullptr);
        // A pending tool event keeps the tools past the model's unloading:
        // they must not hold a tool object of it by then.
        if (!m_tools.IsNull())
            m_tools->SetTool(YOM_TOOL_SELECTION);
        m_tools.Release();
        m_manager.Release();
        m_document.Release();
        // Only forgotten here; the view itself is released by the base class's TearDown, through
        // m_views.
        m_view = nullptr;
        PageViewTest::TearDown();
    }
    // A 300 x 200 page fitted in a 500 x 375 view, the default input's tool
    // the given one.
    void Open(uint32_t tool, float width = 300, float height = 200)
    {
        // The host is larger than the 500 x 375 view that Place puts at its origin.
        m_host = Host(600, 450);
        m_manager = Manager(m_host);
        m_document = Document(width, height);
        Attach(m_manager, m_document);
        m_view = View(m_manager, 0);
        // A failed assertion here leaves only Open; the case itself carries on unless it asks
        // HasFatalFailure.
        ASSERT_NE(m_view, nullptr);
        ASSERT_TRUE(Place(m_view, 500, 375));
        // The host makes its view the active one; commands go there.
        m_manager->SetActiveView(m_view);
        ASSERT_TRUE(YOMGlobals().editorToolsManager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &m_tools));
        m_tools->SetTool(tool);
        Flush(m_view);
    }
    // Looked up afresh on each call, so it follows a change of the current page or its active
    // layer.
    YDKPtr<YOMObject> Layer()
    {
        YDKPtr<YOMPage> page;
        m_document->GetCurrentPage(&page);
        YDKPtr<YOMObject> layer;
        page->GetActiveChild(&layer);
        return layer;
    }
    // Counts the layer's direct children; objects inside a group would not add to it.
    uint32_t Count() { return Layer()->GetChildCount(); }
    // The transform is fetched for each point, so a scroll or zoom between two points is taken
    // into account.
    YOSPOINT Canvas(float x, float y)
    {
        YDKPtr<YOSTransform> t;
        m_view->GetViewTransform(3, &t);
        YOSPOINT p = {x, y};
        t->TransformPoint(p);
        return p;
    }
    // Press, motions and release of an input at page points, as the
    // window system delivers them.
    void Drag(const std::vector<YOSPOINT>& points, YWS_INPUT_INFO in = YWS_INPUT_INFO_MOUSE, bool release = true)
    {
        // Calls the view's handlers directly, without the X server. Three points give one press,
        // two moves and one release at the third point; a single point gives a click without
        // motion. With release false the button stays down for a later call. The list must not be
        // empty if a release is wanted.
        YWSWindow* c = m_view->GetCanvas();
        for (size_t i = 0; i < points.size(); ++i)
        {
            const YOSPOINT p = Canvas(points[i].x, points[i].y);
            if (i == 0)
                m_view->OnWindowMouseDown(c, YWS_BUTTON_LEFT, p.x, p.y, in.kind, in.id, in.device, in.flags, 0);
            else
                m_view->OnWindowMouseMove(c, YWS_BUTTON_LEFT, p.x, p.y, in.kind, in.id, in.device, in.flags, 0);
        }
        if (release)
        {
            const YOSPOINT p = Canvas(points.back().x, points.back().y);
            m_view->OnWindowMouseUp(c, YWS_BUTTON_LEFT, p.x, p.y, in.kind, in.id, in.device, in.flags, 0);
        }
    }
    YWS_TOUCH_POINT Touch(uint32_t id, uint32_t state, float x, float y)
    {
        YWS_TOUCH_POINT t = {};
        t.id = id;
        t.state = state;
        // Start, last and current position agree, which describes a touch that has not moved; a
        // case wanting motion changes them itself.
        t.canvasStart = t.canvasLast = t.canvasCurrent = Canvas(x, y);
        return t;
    }
    // Goes from page to canvas to screen and reads what is really displayed, so pending paints
    // need a Flush first.
    uint32_t ScreenAt(float x, float y)
    {
        YOSPOINT p = Canvas(x, y);
        g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &p);
        return yoreltest::ScreenPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }

    YDKPtr<YWSWindow> m_host;
    YDKPtr<YOMDocumentManager> m_manager;
    YDKPtr<YOMDocument> m_document;
    // Holds no reference; see View.
    YSASinglePageWindow* m_view = nullptr;
    YDKPtr<YOMEditorTools> m_tools;
};
} // namespace pageviewtest

namespace pageviewtest
{
// An outside pen that records what it was handed: presses, the draw flags
// of its moves and releases; it claims as many points as it was moved.
class RecordingPen final : public YOMObjectPen
{
public:
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSInterface>(this, id, out);
    }
    uint32_t GetObjectType() override { return 0x40; }
    YOSBOOL OnDown(float, float, uint32_t, uint32_t, float) override
    {
        ++downs;
        // The press is the first point, and the count restarts with each stroke, while downs,
        // moveFlags and pointsAtUp run on over all strokes.
        points = 1;
        return 1;
    }
    YOSBOOL OnMove(float, float, uint32_t, uint32_t flags, float) override
    {
        ++points;
        moveFlags.push_back(flags);
        return 1;
    }
    YOSBOOL OnUp(float, float, uint32_t, uint32_t, float, YOMObject** out) override
    {
        // Notes the length of the finished stroke: a press and three moves record 4.
        pointsAtUp.push_back(points);
        *out = nullptr;
        return 0;
    }
    // A small area that is not empty, unlike that of CountingPen.
    YOSRECT GetBounds(YOSTransform*) override { return {0, 0, 1, 1}; }
    YOSBOOL Draw(YGSGraphics*, uint32_t) override { return 1; }
    uint32_t GetPointCount() override { return points; }
    const YOSPOINT* GetPoints() override { return nullptr; }
    float GetLineWidth() override { return 1; }
    YOSBOOL SetLineWidth(float) override { return 1; }
    uint32_t GetLineColor() override { return 0xFF000000; }
    YOSBOOL SetLineColor(uint32_t) override { return 1; }
    uint32_t GetLineStyle() override { return 0; }
    YOSBOOL SetLineStyle(uint32_t) override { return 1; }
    uint32_t GetFillColor() override { return 0; }
    YOSBOOL SetFillColor(uint32_t) override { return 1; }
    uint32_t GetTransparency() override { return 255; }
    YOSBOOL SetTransparency(uint32_t) override { return 1; }
    uint32_t points = 0;
    int downs = 0;
    std::vector<uint32_t> moveFlags;
    std::vector<uint32_t> pointsAtUp;

private:
    std::atomic<int32_t> m_count{1};
};
} // namespace pageviewtest
