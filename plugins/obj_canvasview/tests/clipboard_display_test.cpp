// Copy and paste of page objects between two programs on one X server (a
// peer of this binary holds the copied objects), and with xclip: a picture
// and text offered by xclip paste as objects, and our bitmap reads as a PNG.
#include <glib/gstdio.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

#include "PeerProcess.h"
#include "WindowTestSupport.h"
#include "YDKPlatform.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManagerImpl.h"
#include "YorelTestSupport.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"

namespace
{
YOSRoot* DisplayCoreRoot()
{
    return yoreltest::Process().core->Root();
}

// The object model plug-in in the core, once for the process.
class ModelEnvironment : public ::testing::Environment
{
public:
    // Google Test sets environments up in the order they were added, so the window system's
    // environment, registered first, has run when this one asks the core for its loader; TearDown
    // goes the other way round.
    void SetUp() override
    {
        ASSERT_TRUE(DisplayCoreRoot()->GetInterface(IID_YOSLoader, m_loader.Receive()));
        ASSERT_TRUE(m_loader->LoadModule(yoreltest::Wide(OBJECTMODEL_PLUGIN).c_str(), &m_module));
        ASSERT_TRUE(DisplayCoreRoot()->AddModule(m_module));
    }
    void TearDown() override
    {
        // Null when SetUp stopped before the module was loaded. Otherwise the core has to let go
        // of the module before its code is unloaded, and the loader is needed until then, so it is
        // released last.
        if (m_module != nullptr)
        {
            DisplayCoreRoot()->RemoveModule(m_module);
            m_loader->UnloadModule(m_module);
        }
        m_loader.Release();
    }

private:
    YDKPtr<YOSLoader> m_loader;
    YOSModule* m_module = nullptr;
};

::testing::Environment* const g_displayWindows =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_displayModel = ::testing::AddGlobalTestEnvironment(new ModelEnvironment());

// Asks the core at each call instead of keeping the factory, so no reference is left over to
// outlive the plug-in. The pointer is null if the core has no such interface.
YDKPtr<YOMObjectFactory> Objects()
{
    YDKPtr<YOMObjectFactory> factory;
    DisplayCoreRoot()->GetInterface(IID_YOMObjectFactory, factory.Receive());
    return factory;
}

YDKPtr<YWSDataObject> ClipboardData()
{
    YDKPtr<YWSDataObject> clipboard;
    g_oWindowSystem->GetClipboard(&clipboard);
    return clipboard;
}

// A hidden window whose render requests (209/0) the manager answers, as a
// view's window does.
class CopyingOwner
{
public:
    // The parts are joined here: the window receives the render requests, the recorder hears them
    // and the hook hands them to the manager. The hook holds this, so the object must stay at its
    // address.
    CopyingOwner()
    {
        // Both programs register the same identifier, and by it the format offered by the peer is
        // found again under the number that this program's manager holds.
        const uint32_t format = g_oWindowFactory->RegisterDataFormat(YOM_OBJECT_DATA_FORMAT_ID);
        manager.Attach(new YOMClipboardManagerImpl(format));
        g_oWindowFactory->CreateWindow(L"", 0, 0, 0, 0, 0, 0, nullptr, &window);
        recorder.Watch(window.Get());
        recorder.hook = [this](const yoreltest::HeardEvent& heard) {
            // The recorder hears other events of the window too; just the render request of the
            // drag group matters.
            if (heard.group != YWS_GROUP_DRAG || heard.code != 0)
                return;
            YWSDataObject* data = static_cast<YWSDataObject*>(YWSResolve(heard.record.drag.data));
            // The record's value is the wanted format, so one hook serves the bitmap and the
            // object format. The last argument is the background, opaque white.
            if (data != nullptr)
                manager->RenderData(data, heard.record.drag.value, 0xFFFFFFFFu);
        };
    }
    // Copies three boxes to the clipboard as a view does.
    bool Copy()
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        // Left, top, right, bottom. Together they span (10, 20) to (180, 260), the 170 by 240 that
        // the bitmap test expects, and the paste test looks at the second one.
        const float boxes[3][4] = {{10, 20, 60, 50}, {100, 120, 180, 200}, {30, 220, 90, 260}};
        for (const auto& b : boxes)
        {
            YDKPtr<YOMObject> box;
            Objects()->CreateRectangle(nullptr, b[0], b[1], b[2], b[3], 0.0f, 0.0f, 0xFF000000u, 0, 0xFF3366CCu, 255,
                                       &box);
            list->AddTail(box.Get());
        }
        YDKPtr<YWSDataObject> clipboard = ClipboardData();
        // Stored before the formats are offered, so a request that follows at once finds the
        // objects.
        manager->SetObjects(clipboard->GetKind(), YOM_PASTE_OBJECTS, 0, list);
        // The && chain keeps the order: old content goes first, and nothing is offered if clearing
        // failed.
        return clipboard->Clear() && clipboard->OfferFormat(YWS_DATA_BITMAP, 0, window.Get()) &&
               clipboard->OfferFormat(manager->GetObjectFormat(), 0, window.Get());
    }

    // Members are destroyed in reverse order, so the recorder and its hook go first, then the
    // window, and the manager that the hook calls goes last.
    YDKPtr<YOMClipboardManagerImpl> manager;
    YDKPtr<YWSWindow> window;
    yoreltest::EventRecorder recorder;
};

// Walks the list up to the index. The list must hold at least one item; an index past the end
// gives the last one. The corners are as GetGeometry gives them, with the angle left out.
YOSRECT CornersOf(YOSList* list, uint32_t index, uint32_t* type = nullptr)
{
    YDKPtr<YOSEnumeration> items;
    list->CreateEnumeration(&items);
    YOSInterface* item = nullptr;
    for (uint32_t i = 0; i <= index && items->HasMore(); ++i)
        items->GetNext(&item);
    YDKPtr<YOMObject> object;
    item->QueryInterface(IID_YOMObject, object.Receive());
    YOSPOINT a{}, b{};
    float angle = 0;
    object->GetGeometry(&a, &b, &angle);
    if (type != nullptr)
        *type = object->GetType();
    return YOSRECT{a.x, a.y, b.x, b.y};
}

// xclip offering the bytes as one target until it is killed.
class XclipServe
{
public:
    // The bytes go through a file in a fresh folder because xclip reads what it offers from there.
    // With -quiet it stays in the foreground, so m_pid is the very process that holds the
    // selection and ending it ends the offer.
    XclipServe(const char* target, const std::string& bytes)
    {
        gchar* folder = g_dir_make_tmp("clip-XXXXXX", nullptr);
        m_folder = folder;
        g_free(folder);
        m_path = m_folder + "/offer";
        // The length is given because a PNG holds zero bytes, at which a plain C string would end.
        g_file_set_contents(m_path.c_str(), bytes.data(), gssize(bytes.size()), nullptr);
        const gchar* argv[] = {"xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i", m_path.c_str(),
                               nullptr};
        // Without DO_NOT_REAP_CHILD GLib would reap the process itself and the destructor could
        // not wait for it. If the start fails, m_pid stays 0.
        g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                      GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                  G_SPAWN_STDERR_TO_DEV_NULL),
                      nullptr, nullptr, &m_pid, nullptr);
    }
    ~XclipServe()
    {
        // The test matters: kill with process ID 0 would signal this program's whole process
        // group.
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            // Waits for the end, so no zombie is left and the file goes after its reader has.
            waitpid(m_pid, nullptr, 0);
        }
        g_unlink(m_path.c_str());
        // rmdir takes an empty folder only, hence the unlink before it.
        g_rmdir(m_folder.c_str());
    }

private:
    GPid m_pid = 0;
    std::string m_folder;
    std::string m_path;
};

// xclip reading a target of the clipboard while this thread serves it.
std::string XclipRead(const char* target)
{
    const gchar* argv[] = {"xclip", "-selection", "clipboard", "-t", target, "-o", nullptr};
    GPid pid = 0;
    gint out = -1;
    // A failed start gives an empty string, which the caller's check for empty bytes reports.
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                  GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid,
                                  nullptr, &out, nullptr, nullptr))
        return std::string();
    // xclip waits for this very thread to render the data. A blocking read would stop the pump,
    // and both would wait for each other; non-blocking, read returns -1 when nothing is there yet
    // and the pump goes on.
    fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
    std::string bytes;
    bool ended = false;
    yoreltest::PumpUntil(
        [&] {
            char buffer[65536];
            ssize_t got;
            while ((got = read(out, buffer, sizeof(buffer))) > 0)
                bytes.append(buffer, size_t(got));
            // Asked until it succeeds once; after that the process is reaped and its ID may belong
            // to another.
            if (!ended)
                ended = waitpid(pid, nullptr, WNOHANG) == pid;
            // Both are needed. The process may have ended with bytes still in the pipe, and got is
            // 0 at the end of the stream but -1 when it is merely empty. If the end shows up in a
            // round where got was -1, the next round reads the 0.
            return ended && got == 0;
        },
        std::chrono::seconds(60));
    // After the 60 seconds the process is killed and reaped; what has arrived until then is
    // returned, possibly cut short.
    if (!ended)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(out);
    return bytes;
}

// One plain colour, since the paste test looks just at the size: 120 by 45 has two different
// sides, so swapped ones would show.
std::string Png(uint32_t width, uint32_t height)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, int(width), int(height));
    gdk_pixbuf_fill(pixbuf, 0x336699FFu);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    // Copied with its length, for the zero bytes inside, and before the buffer is freed.
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

// The peer's side: copies on "copy", lets its window go on "release".
void ServeCopyingPeer()
{
    // Standard input is read through the pump, so the window's render requests are answered while
    // the peer waits for its next command; a plain getline would leave the other program's paste
    // hanging.
    yoreltest::LineReader input;
    input.SetFd(0);
    std::unique_ptr<CopyingOwner> owner(new CopyingOwner());
    auto reply = [](const std::string& text) {
        // The prefix tells replies from the lines that Google Test prints on the same stream. The
        // flush is needed because standard output is buffered in blocks when it is a pipe.
        std::printf("PEER:%s\n", text.c_str());
        std::fflush(stdout);
    };
    reply("ready");
    for (;;)
    {
        std::string line;
        const bool got =
            yoreltest::PumpUntil([&] { return input.Next(&line) || input.Ended(); }, std::chrono::minutes(5));
        // Five minutes without a line, a closed input or an empty line ends the peer, so it does
        // not stay behind when its parent has gone.
        if (!got || line.empty())
            return;
        if (line == "quit")
        {
            reply("bye");
            return;
        }
        if (line == "copy")
            reply(owner->Copy() ? "ok" : "failed");
        else if (line == "release")
        {
            YDKPtr<YWSClipboard> board;
            ClipboardData()->QueryInterface(IID_YWSClipboard, reinterpret_cast<void**>(&board));
            // The clipboard is asked to release the window while that still exists, and the window
            // is closed afterwards. The objects have to be pasteable from then on without it.
            const bool released = !board.IsNull() && board->ReleaseOwner(owner->window.Get());
            owner->window->Close();
            reply(released ? "ok" : "failed");
        }
        else
            reply("unknown");
    }
}
} // namespace

TEST(TransferPeer, Serve)
{
    // An ordinary run of all the tests passes here too and must not sit waiting for commands, so
    // without the variable the test is skipped.
    if (std::getenv("YWS_TRANSFER_PEER") == nullptr)
        GTEST_SKIP() << "runs only as the peer of the two-program tests";
    ServeCopyingPeer();
}

TEST(ClipboardBetweenPrograms, CopiedObjectsPasteInAnotherProgramAlsoAfterItsWindowWent)
{
    yoreltest::PeerProcess peer;
    ASSERT_TRUE(peer.Start());
    ASSERT_EQ("ok", peer.Ask("copy"));
    // This manager has stored nothing, so whatever it pastes has come from the peer through the
    // clipboard.
    CopyingOwner here;
    YDKPtr<YWSDataObject> clipboard = ClipboardData();
    // The peer's answer and the news of the new clipboard owner travel by different ways, so the
    // format may show up a little after the "ok".
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return clipboard->HasFormat(here.manager->GetObjectFormat()) != 0; },
                          std::chrono::seconds(30)));
    for (const char* when : {"while the peer's window lives", "after the peer's window went"})
    {
        SCOPED_TRACE(when);
        YDKPtr<YOSList> first, second;
        // Set to 1 beforehand, so the check for 0 shows that Paste writes it.
        YOSBOOL fromFiles = 1;
        ASSERT_TRUE(here.manager->Paste(clipboard, nullptr, YOM_PASTE_OBJECTS, 0, &first, &fromFiles, nullptr));
        ASSERT_TRUE(here.manager->Paste(clipboard, nullptr, YOM_PASTE_OBJECTS, 0, &second, nullptr, nullptr));
        EXPECT_EQ(0, fromFiles);
        ASSERT_EQ(3u, first->GetCount());
        ASSERT_EQ(3u, second->GetCount());
        // Index 1 is the second box of Copy, (100, 120)-(180, 200), which shows that places and
        // order came through.
        const YOSRECT r = CornersOf(first, 1);
        EXPECT_EQ(100.0f, r.left);
        EXPECT_EQ(120.0f, r.top);
        EXPECT_EQ(180.0f, r.right);
        EXPECT_EQ(200.0f, r.bottom);
        YOSInterface* a = nullptr;
        YOSInterface* b = nullptr;
        first->GetHead(&a);
        second->GetHead(&b);
        EXPECT_NE(a, b) << "independent copies";
        // True in the first round alone, as its text holds no "after"; the peer then lets its
        // window go and the second round repeats the same paste without it.
        if (std::string(when).find("after") == std::string::npos)
        {
            ASSERT_EQ("ok", peer.Ask("release"));
        }
    }
    EXPECT_TRUE(peer.Stop());
}

TEST(ClipboardBetweenPrograms, PicturesAndTextOfOtherProgramsBecomeObjects)
{
    CopyingOwner here;
    YDKPtr<YWSDataObject> clipboard = ClipboardData();
    {
        // The block around it ends xclip before the next offer starts, so the two do not compete
        // for the clipboard.
        XclipServe offer("image/png", Png(120, 45));
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return clipboard->HasFormat(YWS_DATA_BITMAP) != 0; },
                                         std::chrono::seconds(30)));
        YDKPtr<YOSList> pasted;
        ASSERT_TRUE(here.manager->Paste(clipboard, nullptr, YOM_PASTE_OBJECTS, 0, &pasted, nullptr, nullptr));
        uint32_t type = 0;
        const YOSRECT r = CornersOf(pasted, 0, &type);
        EXPECT_EQ(YOM_OBJECT_IMAGE, type);
        EXPECT_EQ(0.0f, r.left);
        EXPECT_EQ(0.0f, r.top);
        // The picture's 120 by 45 pixels become as many units, placed at the origin.
        EXPECT_EQ(120.0f, r.right);
        EXPECT_EQ(45.0f, r.bottom);
    }
    {
        XclipServe offer("UTF8_STRING", "pasted from elsewhere");
        // The spawned xclip needs a moment to take the clipboard, so the paste waits until the
        // text format is seen.
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return clipboard->HasFormat(YWS_DATA_TEXT) != 0; },
                                         std::chrono::seconds(30)));
        YDKPtr<YOSList> pasted;
        ASSERT_TRUE(here.manager->Paste(clipboard, nullptr, YOM_PASTE_OBJECTS, 0, &pasted, nullptr, nullptr));
        uint32_t type = 0;
        const YOSRECT r = CornersOf(pasted, 0, &type);
        EXPECT_EQ(YOM_OBJECT_TEXT, type);
        EXPECT_EQ(547.0f, r.right);
    }
}

TEST(ClipboardBetweenPrograms, OurBitmapReadsAsAPngOfTheObjects)
{
    CopyingOwner here;
    // Owner and reader are joined here by the X server alone: xclip's request comes back as an
    // event of this window, and the hook renders the bitmap while XclipRead pumps.
    ASSERT_TRUE(here.Copy());
    const std::string png = XclipRead("image/png");
    ASSERT_FALSE(png.empty());
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr));
    gdk_pixbuf_loader_close(loader, nullptr);
    // The loader owns this pixbuf and hands out no reference of its own, so releasing the loader
    // below is enough, and it has to come after the size checks.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    ASSERT_NE(nullptr, pixbuf);
    // The union of (10, 20)-(180, 260).
    EXPECT_EQ(170, gdk_pixbuf_get_width(pixbuf));
    EXPECT_EQ(240, gdk_pixbuf_get_height(pixbuf));
    g_object_unref(loader);
}
