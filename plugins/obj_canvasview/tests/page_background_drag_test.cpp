// A picture file dragged with the real pointer (XTest, on a connection of
// its own) from a window of the test onto the page background dialog's
// preview: the X drag and drop brings it to the dialog, which shows it.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "PageDialogTestSupport.h"
#include "YDKEventManager.h"
#include "YDKRegistryKey.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMEvents.h"
#include "YOMMessageManager.h"
#include "YOMPageObjects.h"
#include "YOMSettingsManagerImpl.h"
#include "YOSRegistry.h"
#include "YorelTestSupport.h"
#include "dialogs/YSAPageBackgroundDlg.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSEvents.h"

// Xlib's macros (None, Bool...) come after every other header.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
// The pointer's hand, moved from a thread of its own.
class DragHand
{
public:
    // XOpenDisplay(nullptr) opens the display named by the DISPLAY variable and gives null when
    // that fails. The moves and the button use the pointer unchecked, so a test asserts Ok()
    // before the first of them.
    DragHand() : m_pDisplay(XOpenDisplay(nullptr)) {}
    ~DragHand()
    {
        if (m_pDisplay != nullptr)
            XCloseDisplay(m_pDisplay);
    }
    // The destructor closes the connection, so a copy would close the same one a second time.
    DragHand(const DragHand&) = delete;
    DragHand& operator=(const DragHand&) = delete;
    bool Ok() const { return m_pDisplay != nullptr; }
    void MoveTo(int x, int y)
    {
        // Screen -1 means the screen the pointer is on. The last argument is a delay in
        // milliseconds, and CurrentTime is 0, so the move happens at once. Without the flush the
        // request would stay in Xlib's buffer.
        XTestFakeMotionEvent(m_pDisplay, -1, x, y, CurrentTime);
        XFlush(m_pDisplay);
    }
    // In small steps, so that every window on the way sees the pointer.
    void Glide(int fromX, int fromY, int toX, int toY)
    {
        // Starting at 1 skips the point the pointer is already at. The product is taken before the
        // division, so step 20 lands exactly on the target: from 100 to 300 it visits 110, 120 and
        // so on to 300, in about 200 ms.
        for (int step = 1; step <= 20; ++step)
        {
            MoveTo(fromX + (toX - fromX) * step / 20, fromY + (toY - fromY) * step / 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(m_pDisplay, 1, down ? True : False, CurrentTime);
        XFlush(m_pDisplay);
    }

private:
    Display* m_pDisplay;
};

// On the hand's thread: until the condition holds, false after the bound.
bool AwaitOnHand(const std::function<bool()>& condition,
                 std::chrono::milliseconds bound = std::chrono::milliseconds(30000))
{
    // The wait sleeps and does not run the GTK main loop, which belongs to the main thread. The
    // conditions run on the hand's thread, so they read atomics.
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The drag source starts the drag from the press, as a view does; the
// preview's listener notes the pointer over it (heard beside the dialog).
class DragSourceListener final : public YOSEventListenerCallback
{
public:
    // One class plays both parts, told apart by source: set, it answers the first press with a
    // drag; null, it only notes drop events.
    void OnEvent(YOSEvent* event) override
    {
        const YWS_EVENT_RECORD* record = YWSEventRecord(event);
        if (record == nullptr)
            return;
        const uint32_t group = YOSEventGroup(record->id);
        const uint32_t code = YOSEventCode(record->id);
        if (source != nullptr && group == YWS_GROUP_INPUT && code == YWS_EVENT_MOUSE_DOWN && !started.load())
        {
            // DoDragDrop returns when the drag is over, so started has to be set before it: the
            // hand waits for it before moving. The flag also keeps a second press from starting
            // another drag.
            started = true;
            result = source->DoDragDrop(data, YWS_DROP_COPY | YWS_DROP_MOVE);
            // Set after result is stored, so whoever sees ended can read the result.
            ended = true;
        }
        if (source == nullptr && group == YWS_GROUP_DROP && code == 1)
            over = true;
    }
    // Borrowed pointers: the smart pointers of the test hold the window and the data while the
    // listener is in use.
    YWSWindow* source = nullptr;
    YWSDataObject* data = nullptr;
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> over{false};
    // Keeps this starting number until DoDragDrop has returned.
    uint32_t result = 99;
};

// Fills the picture with opaque green, the fill colour being read as RGBA, and saves it in TMPDIR,
// or in /tmp when that is not set. Returns the path as wide text, the form the string factory
// takes.
std::wstring WriteWidePicture(const std::string& name, int width, int height)
{
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(picture, 0x00FF00FFu);
    const char* folder = getenv("TMPDIR");
    const std::string path = std::string(folder != nullptr ? folder : "/tmp") + "/" + name;
    EXPECT_TRUE(gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(picture);
    return yoreltest::Wide(path);
}

// Width of the page's background picture, or 0 for no page or no picture, so it can be polled
// while the dialog is still waiting for the drop.
float BackgroundWidth(YOMPage* page)
{
    YDKPtr<YOMObject> image;
    if (page == nullptr || !page->GetBackgroundImage(&image) || image.IsNull())
        return 0;
    float l = 0, t = 0, r = 0, b = 0;
    image->GetBounds(&l, &t, &r, &b, nullptr);
    return r - l;
}

// Fills the global slots the dialog works through (object factory, settings, editor tools,
// messages, archive) before the case and empties them after it, so that no case inherits another's
// objects.
class PageBackgroundDragTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(YOMRegisterEventTypes());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        YOMGlobals().objectFactory.Release();
        ASSERT_TRUE(yoreltest::Process().core->Root()->GetInterface(IID_YOMObjectFactory,
                                                                    YOMGlobals().objectFactory.Receive()));
        YOMGlobals().settingsManager.Attach(new YOMSettingsManagerImpl());
        YOMGlobals().editorToolsManager.Attach(new YOMEditorToolsManagerImpl(true));
        YOMGlobals().editorToolsManager->Initialize();
        YOMSetMessageManager(new YOMMessageManager(false));
        ASSERT_TRUE(pagedialogs::BindCanvasViewArchive());
        // The list of recent pictures lives in the registry under this folder; deleting it makes
        // the dialog start with an empty list.
        YDKRegistryKey notebook(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Diviveve", true);
        notebook.Get()->DeleteFolder(L"Recent Background List", 1);
    }
    void TearDown() override
    {
        g_oWindowTable.Release();
        g_oStringTable.Release();
        g_oResource.Release();
        YOMSetMessageManager(nullptr);
        // The tools manager is shut down while the global slot still holds it; the release comes
        // after.
        YOMGlobals().editorToolsManager->Shutdown();
        YOMGlobals().editorToolsManager.Release();
        YOMGlobals().settingsManager.Release();
        YOMGlobals().objectFactory.Release();
        YDKEventManager::UninitializeMessages();
    }
};

TEST_F(PageBackgroundDragTest, APictureDraggedOntoThePreviewWithThePointerIsShown)
{
    DragHand hand;
    ASSERT_TRUE(hand.Ok());
    YDKPtr<YOSList> pages = YOMNewList();
    YDKPtr<YOMPage> page;
    ASSERT_TRUE(YOMGlobals().objectFactory->CreatePage(nullptr, 200, 200, 0xFFFFFFFFu, nullptr, &page));
    pages->AddTail(page);
    YDKPtr<YOMDocument> document;
    ASSERT_TRUE(YOMGlobals().objectFactory->CreateDocument(nullptr, pages, &document));
    document->FinishBuild();
    document->PrepareForUse();

    // The data a file drag carries: a list of path strings under YWS_DATA_FILES.
    YDKPtr<YWSDataObject> data;
    ASSERT_TRUE(g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data));
    YDKPtr<YOSList> files = YOMNewList();
    YDKPtr<YOSString> path;
    // The width of 70 is what the last step looks for in the preview, so it tells this picture
    // from any other background.
    g_oObjectFactory->CreateString(WriteWidePicture("dragged.png", 70, 30).c_str(), &path);
    files->AddTail(path);
    ASSERT_TRUE(data->SetData(YWS_DATA_FILES, files));

    YSAPageBackgroundDlg dialog(document, nullptr, true);
    const std::string title = pagedialogs::Utf8(YSAModuleText(L"STR_PAGE_BACKGROUND_TITLE"));
    DragSourceListener dragger, watcher;
    YDKPtr<YOSEventListener> draggerListener, watcherListener;
    ASSERT_TRUE(g_oEventFactory->CreateEventListener(&dragger, 0, &draggerListener));
    ASSERT_TRUE(g_oEventFactory->CreateEventListener(&watcher, 0, &watcherListener));
    // These outlive the script's steps, because later steps, the hand's thread and the cleanup
    // after the dialog use them by reference.
    YDKPtr<YWSWindow> source, preview;
    YOSPOINT from{}, to{};
    std::thread driver;
    std::atomic<bool> handDone{false};

    pagedialogs::Script script;
    // Steps run in order while DoModal holds the main thread: each waits for its condition, then
    // acts.
    script.Then("the dialog", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        ASSERT_TRUE(dialog.GetDialogWindow()->GetControl(L"WINDOW_PREVIEW", 1, &preview));
        preview->AddCallback(watcherListener);
        to = YOSPOINT{30, 30};
        // XTest moves the pointer in screen coordinates, so the preview's point (30, 30) is
        // converted first.
        g_oWindowSystem->ClientToScreen(preview, &to);
        // The source beside the dialog, on whichever side has room.
        GdkWindow* top = gtk_widget_get_window(GTK_WIDGET(yoreltest::TopLevelTitled(title)));
        gint x = 0, y = 0, w = 0, h = 0;
        gdk_window_get_origin(top, &x, &y);
        gdk_drawable_get_size(top, &w, &h);
        // The source is 160 wide. With the dialog at x = 300 it goes to 10 and ends at 170, clear
        // of the dialog; with the dialog at x = 50 and 400 wide it goes to 470.
        const float left = x > 200 ? 10.0f : float(x + w + 20);
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"drag source", left, float(y), 160, 120, 0x14000, 0, nullptr,
                                                   &source));
        dragger.source = source;
        dragger.data = data;
        source->AddCallback(draggerListener);
        source->Show(1);
    });
    script.Then("the source on the screen", [&] { return yoreltest::TopLevelTitled("drag source") != nullptr; },
                [&] {
        // The dialog's grab holds its own window group only: the source
        // gets a group of its own, as a window of another program has.
        GtkWindowGroup* group = gtk_window_group_new();
        gtk_window_group_add_window(group, yoreltest::TopLevelTitled("drag source"));
        // The window took its own reference to the group, so the local one can be dropped.
        g_object_unref(group);
        from = YOSPOINT{80, 60};
        g_oWindowSystem->ClientToScreen(source, &from);
        EXPECT_NE(yoreltest::WindowUnderPointer(int(from.x), int(from.y)), nullptr);
        // The hand needs its own thread, since DoDragDrop keeps the main thread busy from the
        // press until the drop.
        driver = std::thread([&] {
            hand.MoveTo(int(from.x), int(from.y));
            hand.Button(true);
            if (AwaitOnHand([&] { return dragger.started.load(); }))
            {
                hand.Glide(int(from.x), int(from.y), int(to.x), int(to.y));
                // Moves made before the drag took the pointer go unheard:
                // nudge until the preview hears one.
                for (int nudge = 0; nudge < 600 && !watcher.over.load(); ++nudge)
                {
                    // The target alternates by 4 pixels, because a move to the place the pointer
                    // is already at makes no motion event. 600 tries of 50 ms bound the wait to
                    // about 30 seconds.
                    hand.MoveTo(int(to.x) + (nudge % 2) * 4, int(to.y) + (nudge % 2) * 4);
                    AwaitOnHand([&] { return watcher.over.load(); }, std::chrono::milliseconds(50));
                }
                hand.Glide(int(to.x), int(to.y), int(to.x) + 5, int(to.y) + 5);
            }
            // Outside the condition on purpose: even when the press was not heard, the button
            // comes up again and handDone is set.
            hand.Button(false);
            handDone = true;
        });
    });
    script.Then("dropped and shown",
                [&] { return handDone.load() && dragger.ended.load() && BackgroundWidth(dialog.GetPreviewPage()) > 0; },
                [&] {
                    EXPECT_FLOAT_EQ(BackgroundWidth(dialog.GetPreviewPage()), 70.0f);
                    pagedialogs::Press(yoreltest::TopLevelTitled(title),
                                       pagedialogs::Utf8(YSAModuleText(L"STR_PAGE_DIALOG_OK")));
                });
    EXPECT_EQ(script.Run([&] { return dialog.DoModal(nullptr); }), 1u);
    // There is a thread only if the second step ran. Destroying a joinable std::thread ends the
    // program, and the thread uses locals of this test by reference.
    if (driver.joinable())
        driver.join();
    EXPECT_TRUE(watcher.over.load()) << "the preview heard the pointer over it";
    EXPECT_EQ(dragger.result, YWS_DROP_COPY) << "a picture is copied";
    EXPECT_TRUE(dialog.ImageSet());
    // The listeners call back into dragger and watcher, which live on this stack, so they are
    // taken off the windows before the test returns. Either window is null if its step did not get
    // that far.
    if (!preview.IsNull())
        preview->RemoveCallback(watcherListener, 1);
    if (!source.IsNull())
    {
        source->RemoveCallback(draggerListener, 1);
        source->Destroy();
    }
}
} // namespace
