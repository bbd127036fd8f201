// The slave-mode player's drawing of a video frame against the copy it
// rests on, in the same run: 1,000 Draw calls of the controller with a
// 640 x 480 clip's first frames in its off-screen window (the window's
// contents copied into the frame buffer, handed to the image and drawn into
// a bitmap graphics), beside 1,000 bare gdk_pixbuf_get_from_drawable copies
// of the same window's contents into a buffer of the same kind. Samples are
// taken in turns. Goal: the drawing's median at most 2 times the copy's (one
// copy per drawing).
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "BenchRanges.h"
#include "BenchXServer.h"
#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YGSModuleImpl.h"
#include "YMSMultimediaModule.h"
#include "YOSCore.h"
#include "player/YMSAudioVideoLinuxImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Total samples for each side, spread evenly over the turns: 1000 / 10 gives 100 calls a turn. The
// loops use integer division, so a turn count that does not divide this total would lower the
// number of samples.
constexpr int kCalls = 1000;
constexpr int kTurns = 10;
constexpr double kGoal = 2.0;
// The converter command spells out 640x480 as text, so a change of these two values has to be made
// there as well.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

class BenchVideoClip final : public YDKCounted<YMSMultimediaClip>
{
public:
    explicit BenchVideoClip(std::wstring path) : m_path(std::move(path)) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YMSMultimediaClip, YOSObject>(this, id, out);
    }
    // Hands out the same object with one more reference. Sharing is enough because the path is not
    // changed after construction.
    YOSBOOL Clone(YOSObject** out) override
    {
        Retain();
        *out = this;
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSMultimediaClip; }
    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(L"avi", out); }
    YOSBOOL GetFileName(YOSString** out) override { return g_oObjectFactory->CreateString(m_path.c_str(), out); }
    uint32_t GetPreviewImage(YGSImage** out, const wchar_t*) override
    {
        *out = nullptr;
        return 2;
    }
    int32_t GetKind() override { return YMS_MEDIA_VIDEO; }

private:
    std::wstring m_path;
};

// Keeps fractions of a microsecond: 1,500 ns comes back as 1.5.
double Micros(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

void BM_VideoFrameDraw(benchmark::State& state)
{
    // Started ahead of gdk_init_check, which needs a display to connect to. The depth of 24
    // matches the visual requested for the colormap further down.
    const pid_t server = benchxserver::Start("1024x768x24");
    char pattern[] = "/tmp/yorel-bench-frame-XXXXXX";
    // mkdtemp writes the final name into its argument, hence the writable array instead of a
    // string literal.
    const fs::path scratch = ::mkdtemp(pattern);
    fs::create_symlink(fs::path(YOREL_STAGE_DIR) / "resources", scratch / "resources");
    fs::create_directories(scratch / "home/.mplayer");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // clip is opened.
    std::ofstream(scratch / "home/.mplayer/config") << "ao=null\n";
    ::setenv("HOME", (scratch / "home").c_str(), 1);
    ::setenv("YOREL_APPLICATION_DIR", scratch.c_str(), 1);
    const fs::path clipPath = scratch / "frames.avi";
    // Two seconds at 10 frames a second make a clip of 20 frames. The quotes keep the path one
    // argument for the shell.
    const std::string make = "/usr/bin/ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=s=640x480:r=10:d=2 "
                             "-c:v mpeg4 -q:v 2 '" +
                             clipPath.string() + "'";
    std::vector<double> ours, reference;
    // A skip does not return from the function, so the cleanup at the end runs on this path too.
    if (!gdk_init_check(nullptr, nullptr) || std::system(make.c_str()) != 0)
        state.SkipWithError("no X server or no converter program");
    else
    {
        YOSCore* core = CreateCore(2);
        YOSRoot* root = core->GetRoot();
        YGSModuleImpl* graphicsModule = new YGSModuleImpl(root);
        YMSMultimediaModule* module = new YMSMultimediaModule(root);
        if (!graphicsModule->Initialize() || !module->Initialize())
            state.SkipWithError("the graphics or multimedia module did not start");
        else
        {
            YDKPtr<BenchVideoClip> clip;
            clip.Attach(new BenchVideoClip(clipPath.wstring()));
            YDKPtr<YGSGraphics> graphics;
            g_oGraphicsFactory->CreateBitmapImage(kWidth, kHeight, &graphics);
            {
                // The inner scope destroys the controller while the bitmap graphics and both
                // modules still exist.
                YMSAudioVideoLinuxImpl controller(nullptr);
                // The checks run in order: the window is asked for only after a successful open.
                // The one draw here shows that drawing works, since the timed loop ignores its
                // result, and keeps the first draw's cost out of the samples.
                if (controller.Open(clip) != 0 || controller.GetVideoWindow() == 0 || graphics.IsNull() ||
                    !controller.DrawFrame(graphics))
                    state.SkipWithError("the clip did not open into a window");
                else
                {
                    // The same window's contents, copied bare.
                    GdkDisplay* display = gdk_display_get_default();
                    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
                    const Pixmap named = XCompositeNameWindowPixmap(xdisplay, controller.GetVideoWindow());
                    // Waits for the server to handle the naming request, so an X error from it
                    // turns up here and not inside the later GDK calls.
                    XSync(xdisplay, False);
                    GdkPixmap* contents = gdk_pixmap_foreign_new_for_display(display, named);
                    // A pixmap wrapped from a foreign id has no colormap of its own, and the copy
                    // below passes none, so it relies on this one.
                    GdkColormap* colormap =
                        gdk_colormap_new(gdk_visual_get_best_with_both(24, GDK_VISUAL_TRUE_COLOR), FALSE);
                    gdk_drawable_set_colormap(contents, colormap);
                    // Allocated once outside the timing; 640 x 480 pixels at 4 bytes each are
                    // 1,228,800 bytes.
                    GdkPixbuf* buffer = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kWidth, kHeight);
                    for (auto _ : state)
                    {
                        ours.clear();
                        reference.clear();
                        for (int turn = 0; turn < kTurns; ++turn)
                        {
                            for (int i = 0; i < kCalls / kTurns; ++i)
                            {
                                auto begin = Clock::now();
                                gdk_pixbuf_get_from_drawable(buffer, contents, nullptr, 0, 0, 0, 0, kWidth, kHeight);
                                // The end time is read while the argument is evaluated, before
                                // push_back runs, so growth of the vector is not part of the
                                // sample.
                                reference.push_back(Micros(begin, Clock::now()));
                            }
                            for (int i = 0; i < kCalls / kTurns; ++i)
                            {
                                auto begin = Clock::now();
                                controller.DrawFrame(graphics);
                                ours.push_back(Micros(begin, Clock::now()));
                            }
                        }
                    }
                    g_object_unref(buffer);
                    g_object_unref(contents);
                    g_object_unref(colormap);
                    // GDK does not free the X pixmap behind a foreign wrapper, so the name is
                    // released by hand, after the wrapper is gone.
                    XFreePixmap(xdisplay, named);
                }
                controller.Close();
            }
            graphics.Release();
        }
        // Teardown runs in reverse order of creation: multimedia before graphics, then the root,
        // then the core.
        module->Shutdown();
        module->Release();
        graphicsModule->Shutdown();
        graphicsModule->Release();
        root->Release();
        core->Release();
    }
    std::error_code ignored;
    // The error_code form does not throw if something cannot be deleted. remove_all deletes the
    // resources link itself and does not follow it, so the stage directory keeps its files.
    fs::remove_all(scratch, ignored);
    if (server > 0)
        benchxserver::Stop(server);

    benchranges::PutMedians(state, ours, reference, kGoal);
}
// One iteration already takes 2,000 samples. The time the framework prints covers both sides
// together, so the medians are the figures to read.
BENCHMARK(BM_VideoFrameDraw)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
