// The pen-latency harness of the GUI benchmarks: pointer input injected
// through XTest from a second display connection, each event timed from its
// injection to the return of the flush (Update, then XSync) that its
// handler made; and the live ink alone on an owner-drawn window.
// Include it first: Xlib's macros must not meet the project's headers.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <random>
#include <vector>

#include "BenchWindowSystem.h"
#include "YDKWindow.h"
#include "YOMLiveInk.h"

namespace benchpen
{
using benchwindows::Clock;

constexpr int kPresses = 200;
constexpr int kMovesPerPress = 10;

// When the handler of the last injected event finished its flush.
struct Probe
{
    Clock::time_point done;
    bool seen = false;
    bool pressDrawn = false;

    // Called by the handler that flushed last.
    void Done(bool drawn)
    {
        gdk_flush(); // XSync
        done = Clock::now();
        seen = true;
        pressDrawn = drawn;
    }
};

// The live ink on an owner-drawn window.
class InkView : public YDKWindow<YWSWindow>
{
public:
    InkView(YWSWindow* window, YOMLiveInk* ink, Probe* probe) : m_pWindow(window), m_pInk(ink), m_pProbe(probe)
    {
        m_pWindow->AddCallback(m_pListener);
    }
    ~InkView() override { m_pWindow->RemoveCallback(m_pListener, 1); }
    void OnWindowDraw(YWSWindow*, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override
    {
        m_pInk->Paint(graphics, YOSRECT{float(left), float(top), float(right), float(bottom)});
    }
    void OnWindowMouseDown(YWSWindow*, uint8_t, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override
    {
        m_bDown = m_pInk->PenDown(YWS_INPUT_INFO_MOUSE, x, y, 1, ++m_nTick);
        m_pProbe->Done(m_bDown);
    }
    void OnWindowMouseMove(YWSWindow*, uint8_t, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override
    {
        if (m_bDown)
            m_pInk->PenMove(YWS_INPUT_INFO_MOUSE, x, y, 1, ++m_nTick);
        m_pProbe->Done(false);
    }
    void OnWindowMouseUp(YWSWindow*, uint8_t, float x, float y, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override
    {
        // The page gets the stroke as a page view would add it.
        YDKPtr<YOMObject> stroke;
        m_pInk->PenUp(YWS_INPUT_INFO_MOUSE, x, y, 1, ++m_nTick, &stroke);
        m_bDown = false;
        m_pProbe->Done(false);
    }

private:
    YWSWindow* m_pWindow;
    YOMLiveInk* m_pInk;
    Probe* m_pProbe;
    bool m_bDown = false;
    uint32_t m_nTick = 0;
};

// Serves the main loop until the X server has answered all that was sent.
inline void Settle()
{
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
}

struct Timing
{
    std::vector<double> moves;
    std::vector<double> presses;
    int pressesDrawn = 0;
};

// Injects one event and serves the main loop until its handler flushed.
template <class Inject> double Inject1(Display* injector, Probe* probe, Inject inject)
{
    probe->seen = false;
    const Clock::time_point begin = Clock::now();
    inject();
    XFlush(injector);
    const Clock::time_point limit = begin + std::chrono::seconds(5);
    while (!probe->seen && Clock::now() < limit)
        g_main_context_iteration(nullptr, TRUE);
    return probe->seen ? benchwindows::Micros(begin, probe->done) : 5e6;
}

// 200 presses of 10 moves each inside the width x height screen rectangle
// at (ox, oy), the same points for every rectangle of the same size.
inline Timing Drive(Display* injector, Probe* probe, int ox, int oy, int width, int height)
{
    Timing timing;
    std::mt19937 random(3);
    std::uniform_int_distribution<int> x(40, width - 80), y(40, height - 40);
    for (int p = 0; p < kPresses; ++p)
    {
        int px = ox + x(random), py = oy + y(random);
        Inject1(injector, probe, [&] { XTestFakeMotionEvent(injector, -1, px, py, CurrentTime); });
        timing.presses.push_back(Inject1(injector, probe, [&] { XTestFakeButtonEvent(injector, 1, True, CurrentTime); }));
        timing.pressesDrawn += probe->pressDrawn ? 1 : 0;
        for (int m = 0; m < kMovesPerPress; ++m)
        {
            px += 3;
            py += (m % 2 == 0) ? 2 : -1;
            timing.moves.push_back(
                Inject1(injector, probe, [&] { XTestFakeMotionEvent(injector, -1, px, py, CurrentTime); }));
        }
        Inject1(injector, probe, [&] { XTestFakeButtonEvent(injector, 1, False, CurrentTime); });
        Settle();
    }
    return timing;
}
} // namespace benchpen
