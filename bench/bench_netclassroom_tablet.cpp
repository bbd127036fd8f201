// A device's mouse message to a tablet event on the tablet device's source,
// through the network tablet device, beside the raw delivery of the same
// message to a listener of the tablet protocol in the same run (both over
// the in-memory connection, so the transport is the same on both sides).
// Goal: median at most 1.5 times the raw delivery, p99 at most 2 ms.
// Also the window system's TypeText of 100 characters into a focused GTK
// entry, beside the same key presses made straight through XTest on a
// display connection of the bench's own.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>
#include <gdk/gdkx.h>
#include <boost/make_shared.hpp>
#include <thread>

#include "BenchRanges.h"
#include "BenchWindowSystem.h"
#include "FakeTabletSystem.h"
#include "MemoryConnection.h"
#include "ProtocolTestSupport.h"
#include "YDKModule.h"
#include "YMPProtocolHandlers.h"
#include "YMPServiceFactory.h"
#include "YMPTabletMessages.h"
#include "YNDGlobals.h"
#include "YNDTabletDeviceImpl.h"
#include "YOSCore.h"
#include "yws/YWSWindowSystem.h"

namespace
{
typedef std::chrono::steady_clock Clock;

// A validated server and device pair on one I/O thread.
struct Link
{
    YMPProtocolPtr server;
    YMPProtocolPtr client;
    std::vector<boost::signals2::scoped_connection> slots;

    explicit Link(boost::asio::io_context& io)
    {
        auto ends = MemoryConnection::Pair(io);
        server = boost::make_shared<YMPProtocol>(ends.first);
        client = boost::make_shared<YMPProtocol>(ends.second);
        client->AddProtocolHandler(boost::make_shared<YMPTabletProtocolHandler>(0));
        client->SetDeviceType(mobileprotocol::DEVICE_IPAD);
        server->Start();
        client->Start();
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (!(server->GetState() == 4 && client->GetState() == 4) && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

void BM_MouseToTabletEvent(benchmark::State& state)
{
    YMPServiceFactory().SetLogFunction([](const char*) {});
    YOSCore* core = CreateCore(2);
    {
        YDKModule kit(core->GetRoot(), nullptr);
        YNDGlobal().tabletDeviceEventType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
        YDKPtr<ndtest::FakeNetTabletFactory> factory;
        factory.Attach(new ndtest::FakeNetTabletFactory);
        factory->enabled = 1;
        factory->interactive = 1;
        YNDGlobal().tabletFactory = YDKPtr<YTDDeviceFactory>(factory.Get());
        {
            protocoltest::IOThread io;
            Link ours(io.IO());
            Link raw(io.IO());
            auto device = boost::make_shared<YNDTabletDeviceImpl>(ours.server);
            device->Start(true, L"Teacher", -1);
            YDKPtr<ndtest::FakeNetTablet> tablet = factory->Last();

            std::mutex lock;
            std::condition_variable arrived;
            size_t rawCount = 0;
            raw.slots.emplace_back(raw.server->ConnectMessageReceived(YMP_PROTOCOL_TABLET, [&](YMPProtocolPtr,
                                                                                                YMPMessagePtr) {
                std::lock_guard<std::mutex> guard(lock);
                ++rawCount;
                arrived.notify_all();
            }));
            std::vector<double> oursUs, rawUs;
            size_t sent = 0;
            for (auto _ : state)
            {
                ++sent;
                auto start = Clock::now();
                ours.client->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletMouseMsg>(2, 1, 10, 20));
                if (!tablet->WaitEvents(sent, std::chrono::seconds(10)))
                    state.SkipWithError("no tablet event");
                oursUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
                start = Clock::now();
                raw.client->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletMouseMsg>(2, 1, 10, 20));
                {
                    std::unique_lock<std::mutex> wait(lock);
                    if (!arrived.wait_for(wait, std::chrono::seconds(10), [&] { return rawCount >= sent; }))
                        state.SkipWithError("no raw delivery");
                }
                rawUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
            benchranges::PutMedians(state, oursUs, rawUs, 1.5);
            device->Stop();
            raw.slots.clear();
        }
        YNDGlobal().tabletFactory.Release();
        factory->Clear();
    }
    core->Release();
}

// 100 characters of the keymap, shifted and not.
const wchar_t kHundred[] =
    L"The quick brown fox jumps over the lazy dog 0123456789, THE FIVE BOXING WIZARDS jump quickly; "
    L"ok!?#@";
static_assert(sizeof(kHundred) / sizeof(wchar_t) == 101, "100 characters");

// The reference: each character's key, with Shift when its symbol sits on
// the shifted level, pressed through XTest and flushed with a round trip.
void TypeRaw(Display* display, const wchar_t* text)
{
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    for (const wchar_t* p = text; *p != 0; ++p)
    {
        const KeySym symbol = static_cast<KeySym>(*p);
        const KeyCode code = XKeysymToKeycode(display, symbol);
        if (code == 0)
            continue;
        const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
        if (shifted)
            XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(display, shift, False, CurrentTime);
    }
    XSync(display, False);
}

// From the call on a worker to the whole text in the entry, this thread
// running GTK meanwhile; 0 when the text did not arrive whole.
double TypedInto(GtkWidget* entry, const std::function<void()>& type)
{
    const std::string expected = [] {
        std::string ascii;
        for (const wchar_t* p = kHundred; *p != 0; ++p)
            ascii += static_cast<char>(*p);
        return ascii;
    }();
    gtk_entry_set_text(GTK_ENTRY(entry), "");
    std::atomic<bool> done{false};
    const auto begin = Clock::now();
    std::thread worker([&] {
        type();
        done = true;
        g_main_context_wakeup(nullptr);
    });
    benchwindows::WaitFor([&] { return done.load() && expected == gtk_entry_get_text(GTK_ENTRY(entry)); });
    const auto end = Clock::now();
    worker.join();
    return expected == gtk_entry_get_text(GTK_ENTRY(entry)) ? benchwindows::Micros(begin, end) : 0;
}

void BM_TypeTextHundredCharacters(benchmark::State& state)
{
    benchwindows::System();
    Display* raw = XOpenDisplay(nullptr);
    if (raw == nullptr || g_oWindowSystem.IsNull())
    {
        state.SkipWithError("no display or window system");
        return;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* entry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(window), entry);
    gtk_widget_set_size_request(window, 900, 40);
    gtk_widget_show_all(window);
    benchwindows::WaitFor([&] { return gtk_widget_get_mapped(window) != FALSE; });
    // No window manager: the bench hands the X focus over itself.
    XSetInputFocus(GDK_WINDOW_XDISPLAY(gtk_widget_get_window(window)), GDK_WINDOW_XID(gtk_widget_get_window(window)),
                   RevertToParent, CurrentTime);
    gtk_widget_grab_focus(entry);
    benchwindows::WaitFor([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(window)) != FALSE; });
    benchwindows::Samples samples;
    for (auto _ : state)
    {
        const double reference = TypedInto(entry, [&] { TypeRaw(raw, kHundred); });
        const double ours = TypedInto(entry, [] { g_oWindowSystem->TypeText(kHundred, 0); });
        if (reference == 0 || ours == 0)
        {
            state.SkipWithError("the text did not arrive whole");
            break;
        }
        samples.reference.push_back(reference);
        samples.ours.push_back(ours);
    }
    if (!samples.ours.empty())
        benchwindows::Report(state, samples);
    gtk_widget_destroy(window);
    XCloseDisplay(raw);
}
} // namespace

BENCHMARK(BM_MouseToTabletEvent)->Iterations(3000)->UseRealTime();
BENCHMARK(BM_TypeTextHundredCharacters)->Iterations(30)->UseRealTime();

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
