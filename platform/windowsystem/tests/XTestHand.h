// The pointer's and keyboard's hand of tests that need a user's real input:
// XTest on a connection of its own, moving in steps while this program
// serves its windows. Xlib's macros (None, Bool...) come with it: include it
// after every other header.
#pragma once

#include <chrono>
#include <functional>

#include "WindowTestSupport.h"
#include "YOSGeometry.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace yoreltest
{
class XTestHand
{
public:
    XTestHand() : m_pDisplay(XOpenDisplay(nullptr)) {}
    ~XTestHand()
    {
        if (m_pDisplay != nullptr)
            XCloseDisplay(m_pDisplay);
    }
    XTestHand(const XTestHand&) = delete;
    XTestHand& operator=(const XTestHand&) = delete;
    bool Ok() const { return m_pDisplay != nullptr; }
    void MoveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_pDisplay, -1, x, y, CurrentTime);
        XFlush(m_pDisplay);
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(m_pDisplay, 1, down ? True : False, CurrentTime);
        XFlush(m_pDisplay);
    }
    void Control(bool down)
    {
        XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, XK_Control_L), down ? True : False, CurrentTime);
        XFlush(m_pDisplay);
    }
    // Moves in 20 steps, so that every window on the way sees the pointer.
    void Glide(YOSPOINT from, YOSPOINT to)
    {
        for (int step = 1; step <= 20; ++step)
        {
            MoveTo(static_cast<int>(from.x + (to.x - from.x) * step / 20),
                   static_cast<int>(from.y + (to.y - from.y) * step / 20));
            PumpFor(std::chrono::milliseconds(10));
        }
    }
    // Nudges the pointer about the point until the condition holds (30 s at
    // most): motions before a drag took the pointer are lost.
    bool NudgeUntil(YOSPOINT at, const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int nudge = 0; !condition(); ++nudge)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            MoveTo(static_cast<int>(at.x) + (nudge % 2) * 6, static_cast<int>(at.y) + (nudge % 2) * 6);
            PumpUntil(condition, std::chrono::milliseconds(300));
        }
        return true;
    }

private:
    Display* m_pDisplay;
};
} // namespace yoreltest
