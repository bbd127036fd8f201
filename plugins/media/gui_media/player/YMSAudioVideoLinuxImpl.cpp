/*
 * Runs the outside player as a child process and turns its text output into playback state. Open
 * runs it twice at most, synchronously, to learn the size and other facts of the clip; Play starts
 * a thread whose Run spawns the playing process, sleeps on m_done and then cleans up. Meanwhile
 * the pipe watches feed lines through ReadLine to the line handlers, which update m_status and
 * m_nState and call the redraw callback. Setting m_done ends a run, and both SetState and OnOutput
 * do so. m_lock guards the channels, watch ids and child, and is recursive because handlers
 * holding it write commands.
 */
#include "player/YMSAudioVideoLinuxImpl.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YMSModuleServices.h"
#include "ygs/YGSGraphics.h"

namespace
{
// Below the user interface's own work: playback output never starves it.
constexpr int kWatchPriority = 300;
// Handed to the thread factory together with the thread's name in Play.
constexpr int32_t kPlayThreadPriority = 4;
// How long a program asked to quit may take before it is ended.
constexpr int kQuitGraceMilliseconds = 1500;
// Close sleeps this long, half a second, after sending quit and before it wakes the play thread.
constexpr unsigned kCloseWaitMicroseconds = 500000;

// Gives the clip's file name as UTF-8, or an empty string when the clip has none. The buffer is
// copied by its stated length, so the copy does not rely on a terminator in the source.
std::string ClipFilePath(YMSMultimediaClip* clip)
{
    YDKPtr<YOSString> name;
    if (!clip->GetFileName(&name) || name.IsNull())
        return std::string();
    return YDKToUTF8(std::wstring(name->GetBuffer(), name->GetLength()).c_str());
}

// Builds the null-terminated pointer array that the GLib spawn calls expect. The pointers borrow
// the strings' own storage, so args must outlive the result and stay unchanged while it is in use.
std::vector<char*> Argv(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// A write to a program that has gone fails instead of raising SIGPIPE in
// a process that does not ignore it.
class NoBrokenPipeSignal
{
public:
    // Blocks SIGPIPE for the calling thread only, after noting whether one was already pending. A
    // broken pipe raises the signal in the thread that writes, so the block covers writes made
    // during this object's life.
    NoBrokenPipeSignal()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_bWasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    // A SIGPIPE still pending when the old mask returns would be delivered at that moment, so it
    // is taken off first. One that was pending before the constructor is not ours and is left for
    // its owner.
    ~NoBrokenPipeSignal()
    {
        if (!m_bWasPending)
        {
            // A zero timeout makes this a poll: the loop ends as soon as no SIGPIPE is pending,
            // without waiting.
            const struct timespec none = {0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &none) == SIGPIPE)
            {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    NoBrokenPipeSignal(const NoBrokenPipeSignal&) = delete;
    NoBrokenPipeSignal& operator=(const NoBrokenPipeSignal&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_old;
    bool m_bWasPending = false;
};
} // namespace

YMSAudioVideoLinuxImpl::YMSAudioVideoLinuxImpl(Redraw redraw) : m_redraw(std::move(redraw))
{
    // No clip has been opened yet; Open replaces this with the clip's kind.
    m_status.kind = -1;
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadEvent(0, 0, &m_done);
}

// Close and StopPlayThread come first and without the lock, because Run needs the lock for its own
// cleanup. The helpers are then run here too, since a channel from UseInputForTests has no play
// thread to clean it up; they do nothing where nothing is left. The window goes before the display
// connection it was made on.
YMSAudioVideoLinuxImpl::~YMSAudioVideoLinuxImpl()
{
    Close();
    StopPlayThread();
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        RemoveWatches();
        ShutDownChannels();
        EndChild();
    }
    DestroyWindow();
    if (m_colormap != nullptr)
        g_object_unref(m_colormap);
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

// Collects the current state into one run description, so the same call gives different vectors as
// Open and Play proceed: m_bIdentifyRun picks the kind of run, and the window, size and codec
// fallback are what earlier identify runs left behind.
std::vector<std::string> YMSAudioVideoLinuxImpl::Arguments() const
{
    YMS_PLAYER_RUN run;
    run.program = YDKToUTF8(GetPlayerProgram().c_str());
    run.kind = m_status.kind;
    run.window = m_window;
    run.identify = m_bIdentifyRun;
    run.sizeKnown = m_fVideoWidth > 0 && m_fVideoHeight > 0;
    run.codecFallback = m_bCodecFallback;
    run.file = m_file;
    return YMSPlayerArguments(run);
}

// Blocks the caller until the identify runs are over. On a new controller the first run has
// neither window nor size; ApplyVideoSize supplies both, and Arguments is called afresh so that
// the second run gets them. Success leaves the state at paused although no program is running,
// which Play has to tell apart from a real pause.
uint32_t YMSAudioVideoLinuxImpl::Open(YMSMultimediaClip* clip)
{
    if (clip == nullptr)
        return 2;
    m_clip.Assign(clip);
    m_nState = YMS_PROCESS_IDLE;
    m_status.kind = clip->GetKind();
    m_file = ClipFilePath(clip);
    YDK_LOG(YOS_LOG_TRACE, this, L"Opening video player.");
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_bIdentifyRun = true;
    RunIdentify(Arguments());
    // Now the window exists and the size is known: the program shows the
    // first frames in it.
    if (m_nState != YMS_PROCESS_FAILED && m_status.kind != YMS_PLAYER_KIND_AUDIO)
        RunIdentify(Arguments());
    return m_nState == YMS_PROCESS_FAILED ? 2 : 0;
}

// Runs the program to its end and reads its whole output and error text. Failure is judged by an
// empty vector, a failed spawn or the error text; the exit status is not asked for. The state is
// set to paused first and stays so unless one of these turns it to failed.
void YMSAudioVideoLinuxImpl::RunIdentify(const std::vector<std::string>& args)
{
    m_nState = YMS_PROCESS_PAUSED;
    if (args.empty())
    {
        m_nState = YMS_PROCESS_FAILED;
        return;
    }
    m_runs.push_back(args);
    std::vector<char*> argv = Argv(args);
    gchar* output = nullptr;
    gchar* errors = nullptr;
    GError* error = nullptr;
    // No input: the program in slave mode would read the caller's.
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_STDIN_FROM_DEV_NULL, nullptr, nullptr, &output, &errors,
                      nullptr, &error))
    {
        g_clear_error(&error);
        m_nState = YMS_PROCESS_FAILED;
        return;
    }
    const std::string errorText = errors != nullptr ? errors : "";
    const std::string outputText = output != nullptr ? output : "";
    g_free(output);
    g_free(errors);
    // This check may also set m_bCodecFallback, which the next call of Arguments passes on, so
    // what one run finds shapes the run after it.
    if (!YMSCheckIdentifyErrors(errorText, &m_bCodecFallback))
    {
        m_nState = YMS_PROCESS_FAILED;
        return;
    }
    const YMS_IDENTIFY_RESULT found = YMSParseIdentifyOutput(outputText);
    if (found.refusedSizes > 0)
        YDK_LOG(YOS_LOG_ERROR, this, L"The player reported a picture size out of range.");
    // Both sides must be positive: a result without a picture, as for sound, keeps the old size
    // and makes no window.
    if (found.width > 0 && found.height > 0)
        ApplyVideoSize(found.width, found.height);
    // A run that says nothing about seeking leaves the earlier answer in place.
    if (found.seekableSeen)
        m_status.seekable = found.seekable;
    if (m_redraw)
        m_redraw();
}

// Makes a new off-screen window when the size changes. With the same size the present window is
// kept, so its id, already given to the program, stays valid through the second identify run. The
// size is stored before the X calls, so the getters report it even where no window could be made.
void YMSAudioVideoLinuxImpl::ApplyVideoSize(int32_t width, int32_t height)
{
    if (static_cast<float>(width) == m_fVideoWidth && static_cast<float>(height) == m_fVideoHeight)
        return;
    m_fVideoWidth = static_cast<float>(width);
    m_fVideoHeight = static_cast<float>(height);
    // The old window and the frame buffers have the old size and cannot be reused.
    DestroyWindow();
    if (m_display == nullptr)
        m_display = XOpenDisplay(nullptr);
    if (m_display == nullptr)
        return;
    int event = 0, error = 0;
    if (!XCompositeQueryExtension(m_display, &event, &error))
        return;
    const int screen = DefaultScreen(m_display);
    XVisualInfo visual = {};
    if (!XMatchVisualInfo(m_display, screen, 24, TrueColor, &visual))
        return;
    XSetWindowAttributes attributes = {};
    // No background: the last frame stays when the program is done.
    attributes.background_pixmap = None;
    attributes.colormap = DefaultColormap(m_display, screen);
    // Override-redirect keeps the window manager from framing, placing or resizing the window, so
    // it keeps exactly the video's size.
    attributes.override_redirect = True;
    m_window = XCreateWindow(m_display, RootWindow(m_display, screen), 0, 0, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, 24, InputOutput, visual.visual,
                             CWBackPixmap | CWColormap | CWOverrideRedirect, &attributes);
    // With manual redirection the server does not paint the window onto its parent. This comes
    // before the mapping, so the window is not visible even for a moment.
    XCompositeRedirectWindow(m_display, m_window, CompositeRedirectManual);
    XMapWindow(m_display, m_window);
    // The player and GDK use the window over connections of their own. The requests must have
    // reached the server before another client is given the id.
    XSync(m_display, False);
}

// The frame source names this window's storage and is sized to it, so it is released first.
// Calling this with no window is harmless and leaves m_window at 0.
void YMSAudioVideoLinuxImpl::DestroyWindow()
{
    ReleaseFrameSource();
    if (m_display != nullptr && m_window != 0)
    {
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
    }
    m_window = 0;
}

// Reads the window back over the controller's own X connection, independently of the GDK path in
// DrawFrame. Naming the pixmap gives it an id that must be freed; the storage itself lives on with
// the window.
bool YMSAudioVideoLinuxImpl::CopyFrame(std::vector<uint32_t>* pixels)
{
    if (m_display == nullptr || m_window == 0 || pixels == nullptr)
        return false;
    const unsigned width = static_cast<unsigned>(m_fVideoWidth);
    const unsigned height = static_cast<unsigned>(m_fVideoHeight);
    const Pixmap contents = XCompositeNameWindowPixmap(m_display, m_window);
    XImage* image = XGetImage(m_display, contents, 0, 0, width, height, AllPlanes, ZPixmap);
    XFreePixmap(m_display, contents);
    if (image == nullptr)
        return false;
    // The width is widened before the multiplication, so the product is formed in size_t. The
    // pixels carry no alpha of their own, so it is set to opaque: a pixel 0x102030 becomes
    // 0xFF102030.
    pixels->resize(static_cast<size_t>(width) * height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            (*pixels)[static_cast<size_t>(y) * width + x] =
                0xFF000000u | static_cast<uint32_t>(XGetPixel(image, static_cast<int>(x), static_cast<int>(y)));
    XDestroyImage(image);
    return true;
}

// Builds what DrawFrame needs on its first call for a window and then returns at once until
// ReleaseFrameSource clears m_source. It works on GDK's display connection, not on m_display, so
// the pixmap named here has to be freed there as well.
bool YMSAudioVideoLinuxImpl::PrepareFrameSource()
{
    if (m_source != nullptr)
        return true;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || m_window == 0)
        return false;
    const int width = static_cast<int>(m_fVideoWidth), height = static_cast<int>(m_fVideoHeight);
    // The colormap does not depend on the window or its size, so it is made once and kept until
    // the destructor.
    if (m_colormap == nullptr)
    {
        GdkVisual* visual = gdk_visual_get_best_with_both(24, GDK_VISUAL_TRUE_COLOR);
        if (visual == nullptr)
            return false;
        m_colormap = gdk_colormap_new(visual, FALSE);
    }
    // The storage stays the window's while it is mapped and keeps its
    // size, so one name serves every drawing; the program's frames land
    // in it.
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    m_namedPixmap = XCompositeNameWindowPixmap(xdisplay, m_window);
    XSync(xdisplay, False);
    m_source = gdk_pixmap_foreign_new_for_display(display, m_namedPixmap);
    if (m_source == nullptr)
    {
        XFreePixmap(xdisplay, m_namedPixmap);
        m_namedPixmap = 0;
        return false;
    }
    // A pixmap wrapped from a foreign id has no colormap, and GDK needs one to convert its pixels
    // to RGB in DrawFrame.
    gdk_drawable_set_colormap(m_source, m_colormap);
    m_frame = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    // Four bytes a pixel without row padding: 320 by 240 takes 307200 bytes.
    m_framePixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (!g_oGraphicsFactory.IsNull())
        g_oGraphicsFactory->CreateBitmapImageFromData(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                      nullptr, &m_frameImage);
    return m_frame != nullptr && !m_frameImage.IsNull();
}

// GDK does not free the X pixmap behind a foreign wrapper, so the wrapper is dropped first and the
// id freed separately. Every member is reset, so a second call does nothing and the next
// PrepareFrameSource starts anew.
void YMSAudioVideoLinuxImpl::ReleaseFrameSource()
{
    if (m_source != nullptr)
        g_object_unref(m_source);
    m_source = nullptr;
    if (m_namedPixmap != 0)
        if (GdkDisplay* display = gdk_display_get_default())
            XFreePixmap(GDK_DISPLAY_XDISPLAY(display), m_namedPixmap);
    m_namedPixmap = 0;
    if (m_frame != nullptr)
        g_object_unref(m_frame);
    m_frame = nullptr;
    m_frameImage.Release();
}

// Takes the picture in three steps: window storage to pixbuf, pixbuf to m_framePixels in the
// image's byte order, and those bytes into m_frameImage, which is drawn at the video's own size. A
// false return means nothing was drawn.
bool YMSAudioVideoLinuxImpl::DrawFrame(YGSGraphics* graphics)
{
    if (graphics == nullptr || !PrepareFrameSource())
        return false;
    const int width = gdk_pixbuf_get_width(m_frame), height = gdk_pixbuf_get_height(m_frame);
    if (gdk_pixbuf_get_from_drawable(m_frame, m_source, nullptr, 0, 0, 0, 0, width, height) == nullptr)
        return false;
    // The image takes blue, green, red, alpha rows without gaps.
    const int stride = gdk_pixbuf_get_rowstride(m_frame);
    const guint8* rows = gdk_pixbuf_get_pixels(m_frame);
    // The pixbuf's stride may be larger than this because its rows can be padded, so source and
    // target rows are addressed separately.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
    {
        const guint8* in = rows + static_cast<size_t>(y) * static_cast<size_t>(stride);
        uint8_t* to = m_framePixels.data() + static_cast<size_t>(y) * rowBytes;
        for (size_t x = 0; x < rowBytes; x += 4)
        {
            // Red and blue change places: the bytes 10, 20, 30, 255 become 30, 20, 10, 255.
            to[x] = in[x + 2];
            to[x + 1] = in[x + 1];
            to[x + 2] = in[x];
            to[x + 3] = in[x + 3];
        }
    }
    if (!m_frameImage->SetPixelData(m_framePixels.data()))
        return false;
    graphics->DrawImageRect(m_frameImage, 0, 0, m_fVideoWidth, m_fVideoHeight, 0, 0, m_fVideoWidth, m_fVideoHeight);
    return true;
}

// Starts the play thread and returns without waiting for the program, so a result of 1 does not
// yet mean that the program could be spawned; Run reports that through the state. The paused state
// alone does not prove a live program, because Open leaves it too; hence the test for a thread and
// an input channel.
YOSBOOL YMSAudioVideoLinuxImpl::Play()
{
    YDK_LOG(YOS_LOG_TRACE, this, L"Starting video playback.");
    if (m_nState == YMS_PROCESS_PLAYING)
        return 1;
    // A program that still runs paused is resumed, never started twice.
    if (!m_thread.IsNull() && m_nState == YMS_PROCESS_PAUSED && m_input != nullptr)
        return Pause();
    // The thread of an earlier run is ended and released first, since m_thread is about to be
    // filled again.
    StopPlayThread();
    if (m_done.IsNull() || g_oThreadFactory.IsNull())
        return 0;
    m_bIdentifyRun = false;
    // Ending the previous run signals this event. Left set, it would let the new Run pass its wait
    // at once and end the program it has just started.
    m_done->Reset();
    if (!g_oThreadFactory->CreateThread(this, L"MPlayer Control", kPlayThreadPriority, 0, &m_thread) ||
        m_thread.IsNull() || !m_thread->Start())
    {
        m_thread.Release();
        return 0;
    }
    return 1;
}

// Toggles, as the program's own pause command does, so state and program stay in step only while
// both change together. The state is written directly: SetState would wake the play thread and end
// the run.
YOSBOOL YMSAudioVideoLinuxImpl::Pause()
{
    YDK_LOG(YOS_LOG_TRACE, this, L"Pausing video playback.");
    m_nState = m_nState == YMS_PROCESS_PAUSED ? YMS_PROCESS_PLAYING : YMS_PROCESS_PAUSED;
    YDK_LOG(YOS_LOG_TRACE, this, L"Pause(), State: %d\n", static_cast<int>(m_nState));
    WriteCommand("pause\n");
    return 1;
}

// Asks and returns; it does not wait. The next wake-up of OnOutput sees the stopping state and
// sets m_done, and Run then cleans up and moves on to finished.
YOSBOOL YMSAudioVideoLinuxImpl::Stop()
{
    if (m_nState == YMS_PROCESS_ENDED || m_nState == YMS_PROCESS_FINISHED)
        return 1;
    YDK_LOG(YOS_LOG_TRACE, this, L"Stopping video playback.");
    m_nState = YMS_PROCESS_STOPPING;
    WriteCommand("stop\n");
    return 1;
}

// Stores the target position at once, so the getters show it before the program has reported
// anything. It returns 1 even when no program is there to take the command.
YOSBOOL YMSAudioVideoLinuxImpl::SetPosition(int32_t seconds)
{
    m_status.position = YMSSeekPosition(seconds, m_status.length);
    WriteCommand(YMSSeekCommand(seconds).c_str());
    return 1;
}

// The pausing_keep prefix makes the player leave its pause state as it is; a plain command would
// resume a paused program. The answer arrives later as an output line.
void YMSAudioVideoLinuxImpl::RequestPosition()
{
    if (m_nState == YMS_PROCESS_PLAYING)
        WriteCommand("pausing_keep get_percent_pos\n");
}

// Sends one slave command, which must end with its own newline. False means that the run is over,
// there is no input channel, or the pipe refused the text. The line handlers come here with m_lock
// already held, which is why that mutex is recursive.
bool YMSAudioVideoLinuxImpl::WriteCommand(const char* text)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_nState == YMS_PROCESS_FINISHED || m_input == nullptr)
        return false;
    const NoBrokenPipeSignal noSignal;
    gsize written = 0;
    const GIOStatus wrote = g_io_channel_write_chars(m_input, text, -1, &written, nullptr);
    // The channel buffers what is written, so without the flush a short command could stay in this
    // process.
    const GIOStatus flushed = g_io_channel_flush(m_input, nullptr);
    return wrote == G_IO_STATUS_NORMAL && flushed == G_IO_STATUS_NORMAL;
}

// More than a setter: it also sets m_done, and that makes Run leave its wait and end the program.
// Code that changes the state within a living run therefore assigns m_nState directly.
void YMSAudioVideoLinuxImpl::SetState(int32_t state)
{
    // The exchange yields the old value in the same step, so setting the present state again wakes
    // the thread but asks for no redraw.
    const int32_t was = m_nState.exchange(state);
    if (!m_done.IsNull())
        m_done->Set();
    // The owner's picture and state follow (also from the play thread).
    if (was != state && m_redraw)
        m_redraw();
}

// Ends playback in stages: quit is sent, the program gets half a second, then the play thread is
// woken and stopped. The state is already ended during the sleep, so a reader that wakes late
// treats the output as finished. When no run is in progress, only a leftover thread object is
// cleared away.
YOSBOOL YMSAudioVideoLinuxImpl::Close()
{
    m_clip.Release();
    YDK_LOG(YOS_LOG_TRACE, this, L"Closing A/V playback.");
    if (m_thread.IsNull() || m_nState == YMS_PROCESS_ENDED || m_nState == YMS_PROCESS_FINISHED ||
        m_nState == YMS_PROCESS_FAILED)
    {
        StopPlayThread();
        return 1;
    }
    m_nState = YMS_PROCESS_STOPPING;
    WriteCommand("quit\n");
    m_nState = YMS_PROCESS_ENDED;
    g_usleep(kCloseWaitMicroseconds);
    SetState(YMS_PROCESS_ENDED);
    StopPlayThread();
    return 1;
}

// Wakes Run and then stops and releases the thread. It must not be called with m_lock held, since
// Run takes that lock to clean up before it returns.
void YMSAudioVideoLinuxImpl::StopPlayThread()
{
    if (m_thread.IsNull())
        return;
    // Setting the state to its present value changes nothing but signals m_done. After a failed
    // start Run has returned without waiting, so there is nothing to wake.
    if (!m_done.IsNull() && m_nState != YMS_PROCESS_FAILED)
        SetState(m_nState);
    m_thread->Stop();
    m_thread.Release();
}

// The life of one run on the play thread: spawn, wait for m_done, clean up. A failed spawn returns
// early because no channel, watch or child was made. Play has already refused to start without
// m_done, so it is not tested here.
void YMSAudioVideoLinuxImpl::Run()
{
    const std::vector<std::string> args = Arguments();
    m_nState = YMS_PROCESS_PAUSED;
    RunPlay(args);
    if (m_nState == YMS_PROCESS_FAILED)
        return;
    m_done->Wait(0);
    // Cleanup waits for any line handler that is still at work on the main thread, and keeps later
    // ones out until the channels are gone.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_nState = YMS_PROCESS_FINISHED;
    // The watches go before the channels they look at, and the pipes are closed before the wait
    // for the child, so a program reading its input meets the end of it within its grace time.
    RemoveWatches();
    ShutDownChannels();
    EndChild();
    YDK_LOG(YOS_LOG_TRACE, this, L"Video playback thread ending.");
    if (m_redraw)
        m_redraw();
}

// Spawns the program with three pipes and attaches the readers. On failure the state becomes
// failed and Run stops there.
void YMSAudioVideoLinuxImpl::RunPlay(const std::vector<std::string>& args)
{
    if (args.empty())
    {
        m_nState = YMS_PROCESS_FAILED;
        return;
    }
    // Held until the last watch id is stored. A watch can fire on the main thread as soon as it is
    // added; its handler waits here, and otherwise its zeroing of the id could be overwritten with
    // the id of a removed source.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_runs.push_back(args);
    std::vector<char*> argv = Argv(args);
    int in = -1, out = -1, err = -1;
    GError* error = nullptr;
    // Without the do-not-reap flag GLib would arrange for the child to be reaped elsewhere, and
    // the waitpid calls in EndChild could not collect it.
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                  &m_child, &in, &out, &err, &error))
    {
        g_clear_error(&error);
        m_nState = YMS_PROCESS_FAILED;
        return;
    }
    m_bChildAlive = true;
    m_nState = YMS_PROCESS_PLAYING;
    m_input = g_io_channel_unix_new(in);
    m_output = g_io_channel_unix_new(out);
    m_error = g_io_channel_unix_new(err);
    for (GIOChannel* channel : {m_input, m_output, m_error})
        g_io_channel_set_close_on_unref(channel, TRUE);
    // Commands are written as raw bytes. The output and error channels keep the default UTF-8
    // until ReadLine meets something else.
    g_io_channel_set_encoding(m_input, nullptr, nullptr);
    m_outputWatch = g_io_add_watch_full(m_output, kWatchPriority, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
                                        &OnOutput, this, nullptr);
    m_errorWatch = g_io_add_watch_full(m_error, kWatchPriority,
                                       static_cast<GIOCondition>(G_IO_IN | G_IO_ERR | G_IO_HUP), &OnError, this,
                                       nullptr);
    // A second watch on the same output channel, for its closing alone: it still reports the
    // program's end after OnOutput has removed itself.
    m_completeWatch = g_io_add_watch_full(m_output, kWatchPriority, static_cast<GIOCondition>(G_IO_ERR | G_IO_HUP),
                                          &OnComplete, this, nullptr);
}

// A handler that returns FALSE has its source removed by GLib and zeroes its id beforehand, so
// what is non-zero here is still attached.
void YMSAudioVideoLinuxImpl::RemoveWatches()
{
    for (guint* watch : {&m_outputWatch, &m_errorWatch, &m_completeWatch})
    {
        if (*watch != 0)
            g_source_remove(*watch);
        *watch = 0;
    }
}

// Shutting a channel down closes its descriptor now, even if a reference is held elsewhere. Unsent
// text is dropped, not flushed, because the program may no longer be reading.
void YMSAudioVideoLinuxImpl::ShutDownChannels()
{
    for (GIOChannel** channel : {&m_input, &m_output, &m_error})
    {
        if (*channel == nullptr)
            continue;
        g_io_channel_shutdown(*channel, FALSE, nullptr);
        g_io_channel_unref(*channel);
        *channel = nullptr;
    }
}

// Reaps the child so that no zombie remains. It blocks for up to 1500 milliseconds, in 150 polls
// of 10, and longer if the program is slow to act on SIGTERM.
void YMSAudioVideoLinuxImpl::EndChild()
{
    if (!m_bChildAlive)
        return;
    // A program asked to quit gets its grace time; then it is ended.
    int status = 0;
    // Zero means still running, a positive value that the child was reaped, and a negative one
    // that waitpid failed. Only a zero left after the loop leads to SIGTERM.
    pid_t ended = 0;
    for (int waited = 0; waited < kQuitGraceMilliseconds; waited += 10)
    {
        ended = waitpid(m_child, &status, WNOHANG);
        if (ended != 0 || (ended < 0 && errno != EINTR))
            break;
        g_usleep(10000);
    }
    if (ended == 0)
    {
        kill(m_child, SIGTERM);
        while (waitpid(m_child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    g_spawn_close_pid(m_child);
    m_bChildAlive = false;
    m_child = 0;
}

// Reads one line and strips its ending, so "abc\r\n" yields "abc". End of file and read errors
// other than bad UTF-8 set ended. Bad UTF-8 gets one retry as raw bytes, and the channel stays in
// that mode.
bool YMSAudioVideoLinuxImpl::ReadLine(GIOChannel* channel, std::string* line, bool* ended)
{
    GString* text = g_string_new(nullptr);
    GError* error = nullptr;
    GIOStatus status = g_io_channel_read_line_string(channel, text, nullptr, &error);
    *ended = false;
    if (status != G_IO_STATUS_NORMAL)
    {
        const bool illegal = error != nullptr && error->domain == G_CONVERT_ERROR &&
                             error->code == G_CONVERT_ERROR_ILLEGAL_SEQUENCE;
        g_clear_error(&error);
        if (!illegal)
        {
            g_string_free(text, TRUE);
            *ended = true;
            return false;
        }
        // Not UTF-8: the channel reads bytes from now on.
        g_io_channel_set_encoding(channel, nullptr, nullptr);
        status = g_io_channel_read_line_string(channel, text, nullptr, &error);
        g_clear_error(&error);
        if (status != G_IO_STATUS_NORMAL)
        {
            g_string_free(text, TRUE);
            *ended = true;
            return false;
        }
    }
    // The length is passed along, so a line that contains a zero byte is kept whole.
    line->assign(text->str, text->len);
    g_string_free(text, TRUE);
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r'))
        line->pop_back();
    return true;
}

// Takes over the descriptor: it is closed with the channel, so the caller must not close it too.
void YMSAudioVideoLinuxImpl::UseInputForTests(int fd)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ShutDownChannels();
    m_input = g_io_channel_unix_new(fd);
    g_io_channel_set_close_on_unref(m_input, TRUE);
    g_io_channel_set_encoding(m_input, nullptr, nullptr);
    m_nState = YMS_PROCESS_PLAYING;
}

// Lets the parser update m_status and then carries out what it asks for. The state comes last
// because SetState wakes the play thread, and the commands before it need a run that has not
// finished. A negative state means no change; the return value tells OnOutput whether to go on
// reading.
bool YMSAudioVideoLinuxImpl::HandleOutputLine(const std::string& line)
{
    const YMS_PLAYER_LINE_ACTION action = YMSParsePlayLine(line, &m_status);
    if (action.askLength)
        WriteCommand("pausing_keep get_time_length\n");
    if (action.requestPosition)
        RequestPosition();
    if (action.redraw && m_redraw)
        m_redraw();
    if (action.state >= 0)
        SetState(action.state);
    return action.keep;
}

// While stopping, any error line counts as the end of the run; otherwise only the busy-device line
// does. The rest is ignored and reading goes on.
bool YMSAudioVideoLinuxImpl::HandleErrorLine(const std::string& line)
{
    if (m_nState == YMS_PROCESS_STOPPING || m_nState == YMS_PROCESS_ENDED || YMSIsBusyDeviceLine(line))
    {
        SetState(YMS_PROCESS_FINISHED);
        return false;
    }
    return true;
}

// Takes one line a call; GLib calls again while the channel has more. Returning FALSE removes the
// source, so the id is zeroed first in each such branch, or RemoveWatches would later try to
// remove a source that is gone.
gboolean YMSAudioVideoLinuxImpl::OnOutput(GIOChannel* channel, GIOCondition, gpointer data)
{
    auto* self = static_cast<YMSAudioVideoLinuxImpl*>(data);
    std::lock_guard<std::recursive_mutex> guard(self->m_lock);
    if (self->m_nState == YMS_PROCESS_STOPPING || self->m_nState == YMS_PROCESS_ENDED)
    {
        self->m_outputWatch = 0;
        // Signals the event without SetState, so the state stays as Stop or Close left it until
        // Run finishes.
        self->m_done->Set();
        return FALSE;
    }
    std::string line;
    bool ended = false;
    if (!ReadLine(channel, &line, &ended))
    {
        self->m_outputWatch = 0;
        self->SetState(YMS_PROCESS_ENDED);
        return FALSE;
    }
    if (!self->HandleOutputLine(line))
    {
        self->m_outputWatch = 0;
        return FALSE;
    }
    return TRUE;
}

// Unlike OnOutput, a closed error pipe only ends this watch; it does not change the state, since
// the output pipe decides when the run is over.
gboolean YMSAudioVideoLinuxImpl::OnError(GIOChannel* channel, GIOCondition, gpointer data)
{
    auto* self = static_cast<YMSAudioVideoLinuxImpl*>(data);
    std::lock_guard<std::recursive_mutex> guard(self->m_lock);
    std::string line;
    bool ended = false;
    if (!ReadLine(channel, &line, &ended) || !self->HandleErrorLine(line))
    {
        self->m_errorWatch = 0;
        return FALSE;
    }
    return TRUE;
}

// The output pipe has closed, so the run is finished. The lock is let go before StopPlayThread
// because Run needs it to clean up on the other thread.
gboolean YMSAudioVideoLinuxImpl::OnComplete(GIOChannel*, GIOCondition, gpointer data)
{
    auto* self = static_cast<YMSAudioVideoLinuxImpl*>(data);
    {
        std::lock_guard<std::recursive_mutex> guard(self->m_lock);
        self->m_completeWatch = 0;
        self->SetState(YMS_PROCESS_FINISHED);
    }
    YDK_LOG(YOS_LOG_TRACE, self, L"Player thread is complete");
    self->StopPlayThread();
    return FALSE;
}
