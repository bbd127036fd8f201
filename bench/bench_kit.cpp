// The kit's event manager and image helpers against what they stand on, in
// the same run, on an X server of their own:
//   PostedCall   PostCall + WaitForCall on a worker against
//                YOSSystem::RunOnMainThread of the same function (medians);
//   ScaleImage   YDKScaleImage of a 1920 x 1080 image to 960 x 540 against
//                gdk_pixbuf_scale_simple (bilinear) of the same pixels;
//   PixbufPixels YDKPixbufToPixels and back into a pixbuf against a plain
//                memcpy of the rows both ways (reported only).
#include <gdkmm/pixbuf.h>
#include <gtkmm/main.h>

#include <cstring>
#include <vector>

#include "BenchRatio.h"
#include "BenchWindowSystem.h"
#include "YDKEventManager.h"
#include "YDKImage.h"
#include "YDKPixbuf.h"
#include "YDKWindow.h"

namespace
{
using namespace benchwindows;

constexpr int kCalls = 2000;
constexpr int kImageWidth = 1920;
constexpr int kImageHeight = 1080;

// A kit window that gives every event to its event manager first.
class ManagedWindow : public YDKWindow<YWSWindow>
{
public:
    ManagedWindow()
    {
        g_oWindowFactory->CreateWindow(L"", 0, 0, 0, 0, 0, 0, nullptr, &m_pWindow);
        m_pWindow->AddCallback(m_pListener);
        manager = new YDKEventManager(m_pWindow, m_pListener);
    }
    // The callback is removed before the window is destroyed, so events from the destruction
    // cannot reach OnEvent, which would use the manager already released above.
    ~ManagedWindow() override
    {
        manager->Release();
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
    }
    // The base class sees an event only when the manager did not take it.
    void OnEvent(YOSEvent* event) override
    {
        if (!manager->DispatchEvent(event))
            YDKWindow<YWSWindow>::OnEvent(event);
    }
    // Holds the reference that came with new; the destructor gives it back with Release.
    YDKEventManager* manager = nullptr;
};

// The counter is a plain int, so calls on one counter must not overlap. The benchmark keeps to
// this by waiting for each posted call before it posts the next.
uint32_t CountCall(void* counter)
{
    ++*static_cast<int*>(counter);
    return 1;
}

// Adapts CountCall to the return type RunOnMainThread expects, so that both sides do the same
// work.
YOSBOOL CountMainThreadCall(void* counter)
{
    return CountCall(counter);
}

void BM_PostedCallFromWorker(benchmark::State& state)
{
    System();
    // The messages must be set up before a manager exists and taken down only after the last one
    // is gone.
    YDKEventManager::InitializeMessages();
    Samples samples;
    int ours = 0;
    int reference = 0;
    {
        // Lives in a block of its own so that the window and its manager are destroyed before
        // UninitializeMessages; the counters stay outside because they are compared afterwards.
        ManagedWindow window;
        for (auto _ : state)
            samples = TimeWorkerCalls(
                kCalls, [&] { window.manager->WaitForCall(window.manager->PostCall(&CountCall, &ours)); },
                [&] { g_oSystem->RunOnMainThread(&CountMainThreadCall, &reference); });
    }
    YDKEventManager::UninitializeMessages();
    Report(state, samples);
    // A call lost or run twice on one side would make its times meaningless, so the totals must
    // agree.
    if (ours != reference)
        state.SkipWithError("the two sides ran a different number of calls");
}

std::vector<uint32_t> TestPixels()
{
    std::vector<uint32_t> pixels(size_t(kImageWidth) * kImageHeight);
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x)
            pixels[size_t(y) * kImageWidth + x] = 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 |
                                                  uint32_t((y * 3) & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
    return pixels;
}

void BM_ScaleImage(benchmark::State& state)
{
    System();
    const std::vector<uint32_t> pixels = TestPixels();
    YDKPtr<YGSBitmapImage> image;
    g_oGraphicsFactory->CreateBitmapImageFromData(kImageWidth, kImageHeight, pixels.data(), &image);
    std::vector<uint8_t> rgba(pixels.size() * 4);
    // On a little-endian machine 0xFF463C1E lies in memory as 1E 3C 46 FF, while a pixbuf wants
    // red first: 46 3C 1E FF.
    YDKSwapRedBlue(kImageWidth, kImageHeight, reinterpret_cast<const uint8_t*>(pixels.data()), rgba.data());
    // The pixbuf borrows the bytes and does not copy them, so rgba must outlive it; the unref at
    // the end of the function comes before the vector is freed.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, kImageWidth, kImageHeight,
                                                 kImageWidth * 4, nullptr, nullptr);
    RunRatio(
        state,
        [&] {
            YDKPtr<YGSBitmapImage> scaled;
            return YDKScaleImage(image, kImageWidth / 2.0f, kImageHeight / 2.0f, &scaled) &&
                   scaled->GetWidth() == kImageWidth / 2u;
        },
        [&] {
            // The result is freed within the turn, as the smart pointer does on the other side, so
            // both times include the release.
            GdkPixbuf* scaled =
                gdk_pixbuf_scale_simple(pixbuf, kImageWidth / 2, kImageHeight / 2, GDK_INTERP_BILINEAR);
            const bool ok = scaled != nullptr;
            if (scaled != nullptr)
                g_object_unref(scaled);
            return ok;
        });
    g_object_unref(pixbuf);
}

void BM_PixbufPixels(benchmark::State& state)
{
    System();
    // What every program's start does: the C++ wrappers of GDK objects.
    Gtk::Main::init_gtkmm_internals();
    Glib::RefPtr<Gdk::Pixbuf> pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, kImageWidth, kImageHeight);
    pixbuf->fill(0x336699FF);
    Glib::RefPtr<Gdk::Pixbuf> target = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, kImageWidth, kImageHeight);
    std::vector<uint8_t> pixels(size_t(kImageWidth) * kImageHeight * 4);
    const size_t row = size_t(kImageWidth) * 4;
    RunRatio(
        state,
        [&] {
            YDKPixbufToPixels(pixbuf, pixels.data());
            // No row stride is passed for the target, so its rows must lie without gaps. They do
            // at this width: 1920 x 4 = 7680 bytes, already a multiple of the 4 that gdk-pixbuf
            // rounds rows up to.
            YDKSwapRedBlue(kImageWidth, kImageHeight, pixels.data(), target->get_pixels());
            return true;
        },
        [&] {
            // The middle buffer is packed while a pixbuf may pad its rows, hence the two different
            // steps per row. Channels keep their order here, so this side is pure copying.
            for (int y = 0; y < kImageHeight; ++y)
                std::memcpy(pixels.data() + y * row, pixbuf->get_pixels() + y * pixbuf->get_rowstride(), row);
            for (int y = 0; y < kImageHeight; ++y)
                std::memcpy(target->get_pixels() + y * target->get_rowstride(), pixels.data() + y * row, row);
            return true;
        });
}
} // namespace

// One iteration is enough, since it makes kCalls calls a side; a further one would replace the
// samples of the one before.
BENCHMARK(BM_PostedCallFromWorker)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleImage)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixbufPixels)->Iterations(30)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
