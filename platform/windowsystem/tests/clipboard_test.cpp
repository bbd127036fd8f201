// Data objects and the clipboard: formats, data read back in one process,
// delayed rendering, and the clipboard between two programs on one display
// (a peer of this binary, and xclip).
#include <glib/gstdio.h>

#include <algorithm>
#include <chrono>

#include "FileTestHelpers.h"
#include "PeerProcess.h"
#include "TransferTestSupport.h"

// Xlib's macros (None, Bool...) come after every other header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace yoreltest;

namespace
{
std::string FormatName(uint32_t format)
{
    return format >= YWS_DATA_FIRST_REGISTERED ? "registered" : std::to_string(format);
}

// A clipboard owner that answers every request with INCR and then one byte
// a second, on a connection of its own.
class TricklingOwner
{
public:
    explicit TricklingOwner(const std::string& target)
    {
        m_pDisplay = XOpenDisplay(nullptr);
        m_window = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, 1, 1, 0, 0, 0);
        m_target = XInternAtom(m_pDisplay, target.c_str(), False);
        m_clipboard = XInternAtom(m_pDisplay, "CLIPBOARD", False);
        XSetSelectionOwner(m_pDisplay, m_clipboard, m_window, CurrentTime);
        XFlush(m_pDisplay);
    }
    ~TricklingOwner()
    {
        XDestroyWindow(m_pDisplay, m_window);
        XCloseDisplay(m_pDisplay);
    }
    // Answers what has come; called while the peer waits for commands.
    void Serve()
    {
        while (XPending(m_pDisplay) > 0)
        {
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            if (event.type == SelectionRequest)
                _Answer(event.xselectionrequest);
            else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete &&
                     event.xproperty.window == m_requestor && event.xproperty.atom == m_property)
                m_bWanted = true;
        }
        if (m_bWanted && std::chrono::steady_clock::now() - m_lastChunk >= std::chrono::seconds(1))
        {
            const unsigned char byte = 'x';
            XChangeProperty(m_pDisplay, m_requestor, m_property, m_target, 8, PropModeReplace, &byte, 1);
            XFlush(m_pDisplay);
            m_bWanted = false;
            m_lastChunk = std::chrono::steady_clock::now();
        }
    }

private:
    void _Answer(const XSelectionRequestEvent& request)
    {
        XSelectionEvent answer{};
        answer.type = SelectionNotify;
        answer.requestor = request.requestor;
        answer.selection = request.selection;
        answer.target = request.target;
        answer.time = request.time;
        answer.property = None;
        if (request.target == m_target)
        {
            m_requestor = request.requestor;
            m_property = request.property;
            XSelectInput(m_pDisplay, m_requestor, PropertyChangeMask);
            const long size = 1000;
            XChangeProperty(m_pDisplay, m_requestor, m_property, XInternAtom(m_pDisplay, "INCR", False), 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
            answer.property = request.property;
            m_lastChunk = std::chrono::steady_clock::now();
        }
        XSendEvent(m_pDisplay, request.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
        XFlush(m_pDisplay);
    }

    Display* m_pDisplay;
    Window m_window;
    Atom m_target;
    Atom m_clipboard;
    Window m_requestor = 0;
    Atom m_property = 0;
    bool m_bWanted = false;
    std::chrono::steady_clock::time_point m_lastChunk;
};

// The peer's side: commands from standard input, one reply line each.
void ServePeer()
{
    LineReader input;
    input.SetFd(0);
    std::unique_ptr<RenderingOwner> owner(new RenderingOwner());
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    auto reply = [](const std::string& text) {
        std::printf("PEER:%s\n", text.c_str());
        std::fflush(stdout);
    };
    std::unique_ptr<TricklingOwner> trickler;
    TestFormat();
    Fixture(TestFormat()); // the big block is made before any request waits for it
    reply("ready");
    for (;;)
    {
        std::string line;
        const bool got = PumpUntil(
            [&] {
                if (trickler)
                    trickler->Serve();
                return input.Next(&line) || input.Ended();
            },
            std::chrono::minutes(5));
        if (!got || line.empty())
            return;
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "quit")
        {
            reply("bye");
            return;
        }
        if (command == "offer" || command == "copy")
        {
            // offer F F ...: every format offered by the owner window; copy
            // offers them in place of what was offered before.
            uint32_t format;
            bool offered = command == "offer" || clipboard->Clear();
            while (words >> format)
                offered = clipboard->OfferFormat(format, 0, owner->window.Get()) && offered;
            reply(offered ? "ok" : "failed");
        }
        else if (command == "renders")
        {
            uint32_t format = 0;
            words >> format;
            reply(std::to_string(owner->renders[format]));
        }
        else if (command == "release")
        {
            YDKPtr<YWSClipboard> board;
            clipboard->QueryInterface(IID_YWSClipboard, reinterpret_cast<void**>(&board));
            const bool released = !board.IsNull() && board->ReleaseOwner(owner->window.Get());
            owner->window->Close();
            reply(released ? "ok" : "failed");
        }
        else if (command == "exit")
            std::exit(0); // as GDK ends a program on an X error, the window system loaded
        else if (command == "trickle")
        {
            trickler.reset(new TricklingOwner(kTestFormatTarget));
            reply("ok");
        }
        else if (command == "read")
        {
            uint32_t format = 0;
            words >> format;
            reply(ReadDigest(clipboard.Get(), format));
        }
        else if (command == "gtkread")
        {
            // gtkread TARGET: GTK's own reader, as another GTK program reads.
            std::string target;
            words >> target;
            GtkSelectionData* data = gtk_clipboard_wait_for_contents(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
                                                                     gdk_atom_intern(target.c_str(), FALSE));
            const gint length = data != nullptr ? gtk_selection_data_get_length(data) : -1;
            reply(length < 0 ? "none"
                             : Digest(MakeData(std::string(reinterpret_cast<const char*>(
                                                               gtk_selection_data_get_data(data)),
                                                           static_cast<size_t>(length)))
                                          .Get()));
            if (data != nullptr)
                gtk_selection_data_free(data);
        }
        else if (!ServeDragCommand(command, words, reply))
            reply("unknown");
    }
}

// Runs a program while this thread pumps the main loop (so that it can read
// this process's clipboard); answers its standard output and exit status.
int RunPumping(const std::vector<std::string>& command, std::string* output,
               std::chrono::milliseconds deadline = std::chrono::seconds(30))
{
    std::vector<gchar*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<gchar*>(word.c_str()));
    argv.push_back(nullptr);
    GPid pid = 0;
    gint out = -1;
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                  nullptr, &pid, nullptr, &out, nullptr, nullptr))
        return -1;
    fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
    int status = -1;
    bool ended = false;
    PumpUntil(
        [&] {
            char buffer[65536];
            ssize_t got;
            while ((got = read(out, buffer, sizeof(buffer))) > 0)
                output->append(buffer, static_cast<size_t>(got));
            if (!ended)
                ended = waitpid(pid, &status, WNOHANG) == pid;
            return ended && got == 0;
        },
        deadline);
    if (!ended)
    {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(out);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// xclip serving a file's bytes as one target, in the foreground until the
// clipboard is taken or it is killed.
class XclipOffer
{
public:
    XclipOffer(const std::string& target, const std::string& bytes)
    {
        gchar* folder = g_dir_make_tmp("xclip-XXXXXX", nullptr);
        m_path = std::string(folder) + "/offer";
        m_folder = folder;
        g_free(folder);
        g_file_set_contents(m_path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
        const gchar* argv[] = {"xclip", "-quiet", "-selection", "clipboard", "-t", target.c_str(), "-i",
                               m_path.c_str(), nullptr};
        g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                               G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                      nullptr, nullptr, &m_pid, nullptr);
    }
    ~XclipOffer()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        g_unlink(m_path.c_str());
        g_rmdir(m_folder.c_str());
    }
    bool Started() const { return m_pid > 0; }

private:
    GPid m_pid = 0;
    std::string m_path;
    std::string m_folder;
};
} // namespace

TEST(TransferPeer, Serve)
{
    if (std::getenv("YWS_TRANSFER_PEER") == nullptr)
        GTEST_SKIP() << "runs only as the peer of the two-program tests";
    ServePeer();
}

// A program that calls exit() with the window system loaded ends.
TEST(ProgramExit, ExitWithTheWindowSystemLoadedEndsTheProgram)
{
    PeerProcess peer;
    ASSERT_TRUE(peer.Start());
    EXPECT_EQ(peer.Ask("exit", std::chrono::seconds(5)), "");
    EXPECT_TRUE(peer.Stop()) << "the program did not end by itself within 30 s";
}

TEST(DataFormats, OneNumberPerIdStableInTheProcess)
{
    const YOSGUID other = {0x01020304, 0x0506, 0x0708, {1, 2, 3, 4, 5, 6, 7, 8}};
    const uint32_t first = TestFormat();
    EXPECT_GE(first, YWS_DATA_FIRST_REGISTERED);
    EXPECT_EQ(TestFormat(), first);
    EXPECT_EQ(g_oWindowFactory->RegisterClipboardFormat(kTestFormatId), first);
    const uint32_t second = g_oWindowFactory->RegisterDataFormat(other);
    EXPECT_NE(second, first);
    EXPECT_EQ(g_oWindowFactory->RegisterDataFormat(other), second);
}

TEST(DataObject, EveryFormatReadsBackAsSet)
{
    YDKPtr<YWSDataObject> data;
    ASSERT_TRUE(g_oWindowFactory->CreateDataObject(&data));
    EXPECT_EQ(data->GetKind(), YWS_DATA_KIND_CLIPBOARD);
    for (uint32_t format : AllFormats())
    {
        SCOPED_TRACE(FormatName(format));
        EXPECT_FALSE(data->HasFormat(format));
        ASSERT_TRUE(data->SetFormatData(format, Fixture(format).Get(), 0));
        EXPECT_TRUE(data->HasFormat(format));
        EXPECT_EQ(ReadDigest(data.Get(), format), FixtureDigest(format));
    }
    // Data of the wrong kind, an unknown format and nothing are refused.
    EXPECT_FALSE(data->SetData(0x7777, MakeString(L"x").Get()));
    EXPECT_FALSE(data->SetData(YWS_DATA_TEXT, nullptr));
    EXPECT_TRUE(data->Clear());
    EXPECT_FALSE(data->HasFormat(YWS_DATA_TEXT));
    YDKPtr<YWSDataObject> drag;
    ASSERT_TRUE(g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &drag));
    EXPECT_EQ(drag->GetSource(), YWS_DATA_KIND_DRAG);
}

TEST(Clipboard, EveryFormatReadsBackInOneProcess)
{
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    ASSERT_FALSE(clipboard.IsNull());
    EXPECT_EQ(clipboard->GetKind(), YWS_DATA_KIND_CLIPBOARD);
    for (uint32_t format : AllFormats())
        ASSERT_TRUE(clipboard->SetData(format, Fixture(format).Get()));
    for (uint32_t format : AllFormats())
    {
        SCOPED_TRACE(FormatName(format));
        EXPECT_TRUE(clipboard->HasFormat(format));
        EXPECT_EQ(ReadDigest(clipboard.Get(), format), FixtureDigest(format));
    }
}

TEST(Clipboard, AnOfferIsRenderedOnceWhenReadAndNeverOtherwise)
{
    RenderingOwner owner;
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    ASSERT_TRUE(clipboard->Clear());
    ASSERT_TRUE(clipboard->OfferFormat(YWS_DATA_TEXT, 0, owner.window.Get()));
    ASSERT_TRUE(clipboard->OfferFormat(YWS_DATA_BITMAP, 0, owner.window.Get()));
    EXPECT_TRUE(clipboard->HasFormat(YWS_DATA_TEXT));
    EXPECT_EQ(owner.renders[YWS_DATA_TEXT], 0);
    EXPECT_EQ(ReadDigest(clipboard.Get(), YWS_DATA_TEXT), FixtureDigest(YWS_DATA_TEXT));
    EXPECT_EQ(ReadDigest(clipboard.Get(), YWS_DATA_TEXT), FixtureDigest(YWS_DATA_TEXT));
    EXPECT_EQ(owner.renders[YWS_DATA_TEXT], 1);
    EXPECT_EQ(owner.renders[YWS_DATA_BITMAP], 0);
    // An owner that renders nothing: no data, and a level-2 line.
    owner.refuse = true;
    ASSERT_TRUE(clipboard->OfferFormat(YWS_DATA_FILES, 0, owner.window.Get()));
    EXPECT_EQ(ReadDigest(clipboard.Get(), YWS_DATA_FILES), "none");
    EXPECT_FALSE(LoggedLines(YOS_LOG_ERROR, "did not render the offered format").empty());
}

TEST(Clipboard, ReleaseOwnerRendersEveryOfferOfTheWindowAtOnce)
{
    auto owner = std::make_unique<RenderingOwner>();
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    ASSERT_TRUE(clipboard->Clear());
    for (uint32_t format : {YWS_DATA_TEXT, YWS_DATA_FILES})
        ASSERT_TRUE(clipboard->OfferFormat(format, 0, owner->window.Get()));
    YDKPtr<YWSClipboard> board;
    ASSERT_TRUE(clipboard->QueryInterface(IID_YWSClipboard, reinterpret_cast<void**>(&board)));
    ASSERT_TRUE(board->ReleaseOwner(owner->window.Get()));
    EXPECT_EQ(owner->renders[YWS_DATA_TEXT], 1);
    EXPECT_EQ(owner->renders[YWS_DATA_FILES], 1);
    owner->window->Close();
    owner.reset();
    EXPECT_EQ(ReadDigest(clipboard.Get(), YWS_DATA_TEXT), FixtureDigest(YWS_DATA_TEXT));
    EXPECT_EQ(ReadDigest(clipboard.Get(), YWS_DATA_FILES), FixtureDigest(YWS_DATA_FILES));
}

TEST(Clipboard, SetDataObjectHandsTheClipboardItsFormats)
{
    RenderingOwner owner;
    YDKPtr<YWSDataObject> data;
    ASSERT_TRUE(g_oWindowFactory->CreateDataObject(&data));
    ASSERT_TRUE(data->SetOwner(owner.window.Get()));
    ASSERT_TRUE(data->OfferFormat(YWS_DATA_BITMAP, 0, nullptr));
    ASSERT_TRUE(data->SetData(YWS_DATA_TEXT, Fixture(YWS_DATA_TEXT).Get()));
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    YDKPtr<YWSClipboard> board;
    ASSERT_TRUE(clipboard->QueryInterface(IID_YWSClipboard, reinterpret_cast<void**>(&board)));
    ASSERT_TRUE(board->SetDataObject(data.Get()));
    EXPECT_EQ(ReadDigest(clipboard.Get(), YWS_DATA_TEXT), FixtureDigest(YWS_DATA_TEXT));
    EXPECT_EQ(ReadDigest(clipboard.Get(), YWS_DATA_BITMAP), FixtureDigest(YWS_DATA_BITMAP));
    EXPECT_EQ(owner.renders[YWS_DATA_BITMAP], 1);
}

// Two programs: the peer copies (every format offered and rendered late),
// this process reads.
TEST(ClipboardTwoPrograms, WhatOneCopiesTheOtherReadsUntilItEnds)
{
    PeerProcess peer;
    ASSERT_TRUE(peer.Start());
    std::string offer = "offer";
    for (uint32_t format : AllFormats())
        offer += " " + std::to_string(format);
    ASSERT_EQ(peer.Ask(offer), "ok");
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    for (uint32_t format : AllFormats())
    {
        SCOPED_TRACE(FormatName(format));
        EXPECT_TRUE(clipboard->HasFormat(format));
        EXPECT_EQ(peer.Ask("renders " + std::to_string(format)), "0");
        EXPECT_EQ(ReadDigest(clipboard.Get(), format), FixtureDigest(format));
        EXPECT_EQ(peer.Ask("renders " + std::to_string(format)), "1");
    }
    // The copying window goes: the peer keeps the data.
    ASSERT_EQ(peer.Ask("release"), "ok");
    for (uint32_t format : AllFormats())
    {
        SCOPED_TRACE(FormatName(format));
        EXPECT_EQ(ReadDigest(clipboard.Get(), format), FixtureDigest(format));
    }
    // The peer ends: nothing is left, and the read says so at once.
    ASSERT_TRUE(peer.Stop());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadDigest(clipboard.Get(), YWS_DATA_TEXT), "none");
    EXPECT_FALSE(clipboard->HasFormat(YWS_DATA_TEXT));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The formats another program offers are asked once per copy: each new copy
// of the same program, through the same window, is seen at once, as is the
// end of its ownership.
TEST(ClipboardTwoPrograms, EachNewCopyOfTheOwnerIsSeenAtOnce)
{
    PeerProcess peer;
    ASSERT_TRUE(peer.Start());
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    const struct
    {
        uint32_t offered;
        uint32_t other;
    } copies[] = {{YWS_DATA_TEXT, YWS_DATA_BITMAP}, {YWS_DATA_BITMAP, YWS_DATA_TEXT}, {YWS_DATA_TEXT, YWS_DATA_BITMAP}};
    for (const auto& copy : copies)
    {
        SCOPED_TRACE(FormatName(copy.offered));
        ASSERT_EQ(peer.Ask("copy " + std::to_string(copy.offered)), "ok");
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(clipboard->HasFormat(copy.offered));
            EXPECT_FALSE(clipboard->HasFormat(copy.other));
        }
    }
    EXPECT_EQ(ReadDigest(clipboard.Get(), YWS_DATA_TEXT), FixtureDigest(YWS_DATA_TEXT));
    ASSERT_TRUE(peer.Stop());
    EXPECT_FALSE(clipboard->HasFormat(YWS_DATA_TEXT));
    EXPECT_FALSE(clipboard->HasFormat(YWS_DATA_BITMAP));
}

// Formats asked at once answer as each asked alone, whoever owns the
// clipboard; a copy between two evaluations shows in the second.
TEST(ClipboardTwoPrograms, FormatsAskedAtOnceAnswerAsEachAlone)
{
    PeerProcess peer;
    ASSERT_TRUE(peer.Start());
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    const std::vector<uint32_t> formats = AllFormats();
    const auto bitOf = [&](uint32_t format) {
        return 1u << uint32_t(std::find(formats.begin(), formats.end(), format) - formats.begin());
    };
    const auto atOnce = [&] { return clipboard->HasFormats(formats.data(), uint32_t(formats.size())); };
    const auto alone = [&] {
        uint32_t offered = 0;
        for (uint32_t format : formats)
            offered |= clipboard->HasFormat(format) ? bitOf(format) : 0;
        return offered;
    };
    std::string everything = "offer";
    for (uint32_t format : formats)
        everything += " " + std::to_string(format);
    const struct
    {
        const char* name;
        std::string ask;
        uint32_t offered;
    } copies[] = {
        {"the peer's text", "copy " + std::to_string(YWS_DATA_TEXT), bitOf(YWS_DATA_TEXT)},
        {"the peer's bitmap", "copy " + std::to_string(YWS_DATA_BITMAP), bitOf(YWS_DATA_BITMAP)},
        {"all the peer offers", everything, (1u << formats.size()) - 1},
    };
    for (const auto& copy : copies)
    {
        SCOPED_TRACE(copy.name);
        ASSERT_EQ(peer.Ask(copy.ask), "ok");
        EXPECT_EQ(copy.offered, atOnce());
        EXPECT_EQ(alone(), atOnce());
    }
    // This process copies: its own formats are answered.
    ASSERT_TRUE(clipboard->SetData(YWS_DATA_RICH_TEXT, Fixture(YWS_DATA_RICH_TEXT).Get()));
    EXPECT_EQ(bitOf(YWS_DATA_RICH_TEXT), atOnce());
    EXPECT_EQ(alone(), atOnce());
    // The peer takes it back; once it ends, nothing is offered.
    ASSERT_EQ(peer.Ask("copy " + std::to_string(YWS_DATA_TEXT)), "ok");
    EXPECT_TRUE(PumpUntil([&] { return atOnce() == bitOf(YWS_DATA_TEXT); }));
    EXPECT_EQ(alone(), atOnce());
    ASSERT_TRUE(peer.Stop());
    EXPECT_EQ(0u, atOnce());
    EXPECT_EQ(0u, alone());
}

// This process copies, the peer reads: the peer waits while this process
// renders.
TEST(ClipboardTwoPrograms, TheOtherProgramReadsWhatThisOneOffers)
{
    PeerProcess peer;
    ASSERT_TRUE(peer.Start());
    RenderingOwner owner;
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    ASSERT_TRUE(clipboard->Clear());
    for (uint32_t format : AllFormats())
        ASSERT_TRUE(clipboard->OfferFormat(format, 0, owner.window.Get()));
    for (uint32_t format : AllFormats())
    {
        SCOPED_TRACE(FormatName(format));
        EXPECT_EQ(peer.Ask("read " + std::to_string(format)), FixtureDigest(format));
        EXPECT_EQ(owner.renders[format], 1);
    }
}

// Readers other than ours take what this process offers whole: GTK's own
// (in the peer) and xclip, a block that fits one request and the 16 MiB
// one, which goes in steps.
TEST(ClipboardTwoPrograms, GtkAndXclipReadLargeBlocksWhole)
{
    PeerProcess peer;
    ASSERT_TRUE(peer.Start());
    RenderingOwner owner;
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    const std::string oneRequest = BigBlock(1u << 20);
    for (const bool stepped : {false, true})
    {
        SCOPED_TRACE(stepped ? "16 MiB" : "1 MiB");
        ASSERT_TRUE(clipboard->Clear());
        if (stepped)
            ASSERT_TRUE(clipboard->OfferFormat(TestFormat(), 0, owner.window.Get()));
        else
            ASSERT_TRUE(clipboard->SetData(TestFormat(), MakeData(oneRequest).Get()));
        const std::string expected = stepped ? FixtureDigest(TestFormat()) : Digest(MakeData(oneRequest).Get());
        EXPECT_EQ(peer.Ask(std::string("gtkread ") + kTestFormatTarget), expected);
        std::string output;
        ASSERT_EQ(RunPumping({"xclip", "-selection", "clipboard", "-t", kTestFormatTarget, "-o"}, &output), 0);
        EXPECT_EQ(Digest(MakeData(output).Get()), expected);
    }
    EXPECT_EQ(owner.renders[TestFormat()], 1);
}

// A requestor that goes in the middle of a transfer in steps: the step sent
// to its window fails without ending this process, which serves the next
// read whole.
TEST(ClipboardTwoPrograms, ARequestorGoneMidTransferLeavesTheOwnerServing)
{
    RenderingOwner owner;
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    ASSERT_TRUE(clipboard->Clear());
    ASSERT_TRUE(clipboard->OfferFormat(TestFormat(), 0, owner.window.Get()));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(display, "YWS_GONE", False);
    const Atom target = XInternAtom(display, kTestFormatTarget, False);
    XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), target, property, window, CurrentTime);
    XFlush(display);
    Atom type = None;
    EXPECT_TRUE(PumpUntil([&] {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionNotify)
                continue;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType, &type, &format, &count,
                               &after, &data);
            XFree(data);
            return true;
        }
        return false;
    }));
    EXPECT_EQ(type, XInternAtom(display, "INCR", False));
    // The deletion asks for the first step, which finds the window gone.
    XDeleteProperty(display, window, property);
    XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    PumpFor(std::chrono::milliseconds(300));
    PeerProcess peer;
    ASSERT_TRUE(peer.Start());
    EXPECT_EQ(peer.Ask("read " + std::to_string(TestFormat())), FixtureDigest(TestFormat()));
    EXPECT_EQ(owner.renders[TestFormat()], 1);
}

// An owner that answers with INCR and then one byte a second: the read
// ends within the bound and answers nothing.
TEST(ClipboardTwoPrograms, ATricklingOwnerEndsTheReadWithin10Seconds)
{
    PeerProcess peer;
    ASSERT_TRUE(peer.Start());
    ASSERT_EQ(peer.Ask("trickle"), "ok");
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadDigest(clipboard.Get(), TestFormat()), "none");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(12));
    EXPECT_GT(took, std::chrono::seconds(5)) << "the owner made progress every second";
    EXPECT_FALSE(LoggedLines(YOS_LOG_ERROR, "stalled or took over 10 s").empty());
}

// An owner on a connection of its own that answers only when told: TARGETS
// with UTF8_STRING, and UTF8_STRING with the text.
class HeldOwner
{
public:
    explicit HeldOwner(const std::string& text) : m_text(text)
    {
        m_pDisplay = XOpenDisplay(nullptr);
        m_window = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, 1, 1, 0, 0, 0);
        m_utf8 = XInternAtom(m_pDisplay, "UTF8_STRING", False);
        m_targets = XInternAtom(m_pDisplay, "TARGETS", False);
        XSetSelectionOwner(m_pDisplay, XInternAtom(m_pDisplay, "CLIPBOARD", False), m_window, CurrentTime);
        XFlush(m_pDisplay);
    }
    ~HeldOwner()
    {
        XDestroyWindow(m_pDisplay, m_window);
        XCloseDisplay(m_pDisplay);
    }
    void Serve()
    {
        while (XPending(m_pDisplay) > 0)
        {
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            if (event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XSelectionEvent answer{};
            answer.type = SelectionNotify;
            answer.requestor = request.requestor;
            answer.selection = request.selection;
            answer.target = request.target;
            answer.time = request.time;
            answer.property = request.property;
            if (request.target == m_targets)
            {
                const long atoms[] = {static_cast<long>(m_targets), static_cast<long>(m_utf8)};
                XChangeProperty(m_pDisplay, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(atoms), 2);
            }
            else if (request.target == m_utf8)
                XChangeProperty(m_pDisplay, request.requestor, request.property, m_utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(m_text.data()),
                                static_cast<int>(m_text.size()));
            else
                answer.property = None;
            XSendEvent(m_pDisplay, request.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
            XFlush(m_pDisplay);
        }
    }

private:
    std::string m_text;
    Display* m_pDisplay;
    Window m_window;
    Atom m_utf8;
    Atom m_targets;
};

// A handler run by the main loop while a read waits (a model event that
// updates the command states, say) may read the clipboard too: that read is
// refused at once, and the waiting one ends with its data. Shared, the
// reader's window went to the inner read, both waited out the 10 s, and the
// window was destroyed twice (an X error at exit).
TEST(ClipboardTwoPrograms, AReadFromWithinAnotherReadsWaitIsRefusedAndTheFirstEndsWithItsData)
{
    HeldOwner owner("held back");
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    struct Nested
    {
        YWSDataObject* clipboard;
        HeldOwner* owner;
        std::string digest = "not run";
    } nested{clipboard.Get(), &owner};
    // The owner answers only from this handler, so it runs within the read.
    const guint source = g_timeout_add(
        5,
        [](gpointer data) -> gboolean {
            Nested* state = static_cast<Nested*>(data);
            if (state->digest == "not run")
                state->digest = ReadDigest(state->clipboard, YWS_DATA_TEXT);
            state->owner->Serve();
            return TRUE;
        },
        &nested);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadDigest(clipboard.Get(), YWS_DATA_TEXT), Digest(MakeString(L"held back").Get()));
    EXPECT_EQ(nested.digest, "none");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    // The reader goes on: the next read gets the data as well.
    EXPECT_EQ(ReadDigest(clipboard.Get(), YWS_DATA_TEXT), Digest(MakeString(L"held back").Get()));
    g_source_remove(source);
}

TEST(ClipboardXclip, XclipReadsOurTextPngAndFileListByteForByte)
{
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    ASSERT_TRUE(clipboard->Clear());
    ASSERT_TRUE(clipboard->SetData(YWS_DATA_TEXT, Fixture(YWS_DATA_TEXT).Get()));
    ASSERT_TRUE(clipboard->SetData(YWS_DATA_BITMAP, Fixture(YWS_DATA_BITMAP).Get()));
    ASSERT_TRUE(clipboard->SetData(YWS_DATA_FILES, Fixture(YWS_DATA_FILES).Get()));
    ASSERT_TRUE(clipboard->SetData(TestFormat(), MakeData("registered block").Get()));
    struct Case
    {
        const char* target;
        std::string expected;
    };
    const Case cases[] = {
        {"UTF8_STRING", YDKToUTF8(kTestText)},
        {"text/plain;charset=utf-8", YDKToUTF8(kTestText)},
        {"text/uri-list", "file:///tmp/lesson%20one.ink\r\nfile:///tmp/Gr%C3%BC%C3%9Fe/bild%231.png\r\n"
                          "file:///tmp/100%25.txt\r\n"},
        // A registered format's target is named by its id alone.
        {kTestFormatTarget, "registered block"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        std::string output;
        ASSERT_EQ(RunPumping({"xclip", "-selection", "clipboard", "-t", c.target, "-o"}, &output), 0);
        EXPECT_EQ(output, c.expected);
    }
    std::string output;
    ASSERT_EQ(RunPumping({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}, &output), 0);
    ASSERT_GT(output.size(), 8u);
    EXPECT_EQ(output.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    // Read back through a second owner (xclip), the PNG gives the same pixels.
    XclipOffer offer("image/png", output);
    ASSERT_TRUE(offer.Started());
    ASSERT_TRUE(PumpUntil([&] { return clipboard->HasFormat(YWS_DATA_BITMAP) && !clipboard->HasFormat(YWS_DATA_TEXT); }));
    EXPECT_EQ(ReadDigest(clipboard.Get(), YWS_DATA_BITMAP), FixtureDigest(YWS_DATA_BITMAP));
}

TEST(ClipboardXclip, WeReadTextPngAndFileListsXclipOffers)
{
    YDKPtr<YWSDataObject> clipboard = Clipboard();
    struct Case
    {
        const char* target;
        std::string bytes;
        uint32_t format;
        std::string expected;
    };
    const std::string text = YDKToUTF8(kTestText);
    // Blocks over xclip's 1 MiB chunks arrive in pieces; every read reuses
    // the buffer of the one before, longer or shorter.
    std::string large(3u << 20, '\0'), shorter(2u << 20, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 2654435761u) >> 24);
    for (size_t i = 0; i < shorter.size(); ++i)
        shorter[i] = static_cast<char>(i * 7);
    const Case cases[] = {
        {kTestFormatTarget, large, TestFormat(), Digest(MakeData(large).Get())},
        {"UTF8_STRING", text, YWS_DATA_TEXT, FixtureDigest(YWS_DATA_TEXT)},
        {kTestFormatTarget, shorter, TestFormat(), Digest(MakeData(shorter).Get())},
        {"image/png", TestPng(), YWS_DATA_BITMAP, FixtureDigest(YWS_DATA_BITMAP)},
        {"text/uri-list",
         "# a comment\r\nfile:///tmp/lesson%20one.ink\r\nhttp://example.org/x\r\nfile:///tmp/Gr%C3%BC%C3%9Fe/bild%231.png"
         "\r\nfile:///tmp/bad%zz\r\nfile://otherhost/etc/passwd\r\nfile:///tmp/100%25.txt\r\n",
         YWS_DATA_FILES, FixtureDigest(YWS_DATA_FILES)},
        // Bytes that are not UTF-8 become U+FFFD.
        {"UTF8_STRING", "a\xff" "b", YWS_DATA_TEXT, Digest(MakeString(L"a\xFFFD" L"b").Get())},
        // A PNG cut short is no image; an empty registered block is empty data.
        {"image/png", TestPng().substr(0, TestPng().size() / 2), YWS_DATA_BITMAP, "none"},
        // A 200-byte PNG another program offers claiming 30000 x 30000
        // pixels goes through the kit's checked decode: refused.
        {"image/png", yoreltest::ReadFile(yoreltest::SourceDir() + "/plugins/gui_render/tests/data/hostile/png-huge.png"),
         YWS_DATA_BITMAP, "none"},
        {kTestFormatTarget, "", TestFormat(), Digest(MakeData("").Get())},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        XclipOffer offer(c.target, c.bytes);
        ASSERT_TRUE(offer.Started());
        ASSERT_TRUE(PumpUntil([&] { return clipboard->HasFormat(c.format); }));
        EXPECT_EQ(ReadDigest(clipboard.Get(), c.format), c.expected);
    }
}
