// Pointer and key injection: XTest on a connection of its own to the display
// GDK opened, behind one lock, so any thread may inject. Only the process
// that hosts the bus moves the desktop pointer.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "YDKGlobals.h"
#include "YWSInjection.h"
#include "YWSKeys.h"
#include "YWSWindowSystemImpl.h"
#include "yws/YWSEvents.h"

namespace
{
constexpr int32_t kRootHostsBus = 0x1;

struct Injector
{
    std::mutex lock;
    Display* display = nullptr;
    bool tried = false;
    // The X button each source holds, and how many sources hold each one:
    // the server sees one press until the last of them lets go.
    std::map<std::pair<uint32_t, uint32_t>, unsigned> held;
    std::map<unsigned, int> holders;
    // Key codes to the first X key symbol that gives them.
    std::map<uint8_t, KeySym> symbols;
    bool refusedLogged = false;
};

Injector& TheInjector()
{
    static Injector injector;
    return injector;
}

// Under the lock: the connection, opened once.
Display* InjectorDisplay(Injector& injector)
{
    if (injector.tried)
        return injector.display;
    injector.tried = true;
    const std::string name = YWSDesktopDisplayName();
    injector.display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    int event = 0, error = 0, major = 0, minor = 0;
    if (injector.display != nullptr && !XTestQueryExtension(injector.display, &event, &error, &major, &minor))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The X server has no XTest extension: the pointer cannot be moved");
        XCloseDisplay(injector.display);
        injector.display = nullptr;
    }
    for (KeySym symbol = 0x20; symbol <= 0xFFFF; ++symbol)
    {
        if (symbol == 0x7F)
            symbol = 0xFF00;
        if (const uint8_t code = YWSKeyCode(static_cast<unsigned>(symbol)))
            injector.symbols.emplace(code, symbol);
    }
    return injector.display;
}

// Whether this process may inject; logs the refusal once.
bool MayInject(Injector& injector, const wchar_t* operation)
{
    if (!g_oRoot.IsNull() && (g_oRoot->GetFlags() & kRootHostsBus) != 0)
        return true;
    if (!injector.refusedLogged)
    {
        injector.refusedLogged = true;
        YDK_LOG(YOS_LOG_ERROR, nullptr,
                L"%ls: only the program that hosts the message bus moves the desktop pointer or types keys",
                operation);
    }
    return false;
}

// The X button of a button code; 0 for none (a move).
unsigned XButtonOf(uint32_t code)
{
    switch (code)
    {
    case YWS_BUTTON_LEFT: return 1;
    case YWS_BUTTON_MIDDLE: return 2;
    case YWS_BUTTON_RIGHT: return 3;
    case YWS_BUTTON_BACK: return 8;
    case YWS_BUTTON_FORWARD: return 9;
    default: return code > YWS_BUTTON_FORWARD && code <= YWS_BUTTON_LAST ? 10 + (code - YWS_BUTTON_FORWARD - 1) : 0;
    }
}

int Clamp(float value, int size)
{
    if (!std::isfinite(value) || value < 0.0f)
        return 0;
    const long whole = std::lround(value);
    return whole >= size ? size - 1 : static_cast<int>(whole);
}

void MoveTo(Display* display, float x, float y)
{
    const int screen = DefaultScreen(display);
    XTestFakeMotionEvent(display, screen, Clamp(x, DisplayWidth(display, screen)),
                         Clamp(y, DisplayHeight(display, screen)), CurrentTime);
}

// Under the lock: the source lets go of what it holds.
void ReleaseHeld(Injector& injector, Display* display, const std::pair<uint32_t, uint32_t>& source)
{
    const auto found = injector.held.find(source);
    if (found == injector.held.end())
        return;
    const unsigned button = found->second;
    injector.held.erase(found);
    if (--injector.holders[button] <= 0)
    {
        injector.holders.erase(button);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
}

enum class PointerStep
{
    Down,
    Move,
    Up
};

YOSBOOL Inject(const wchar_t* operation, PointerStep step, uint32_t code, float x, float y, uint32_t owner,
               uint32_t unique)
{
    Injector& injector = TheInjector();
    std::lock_guard<std::mutex> guard(injector.lock);
    if (!MayInject(injector, operation))
        return 0;
    if (code != 0 && XButtonOf(code) == 0)
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"%ls: no button code 0x%X", operation, static_cast<unsigned>(code));
        return 0;
    }
    Display* display = InjectorDisplay(injector);
    if (display == nullptr)
        return 0;
    const std::pair<uint32_t, uint32_t> source{owner, unique};
    MoveTo(display, x, y);
    if (step == PointerStep::Down && code != 0)
    {
        const unsigned button = XButtonOf(code);
        const auto found = injector.held.find(source);
        if (found == injector.held.end() || found->second != button)
        {
            ReleaseHeld(injector, display, source);
            injector.held[source] = button;
            if (injector.holders[button]++ == 0)
                XTestFakeButtonEvent(display, button, True, CurrentTime);
        }
    }
    else if (step == PointerStep::Up)
        ReleaseHeld(injector, display, source);
    XFlush(display);
    return 1;
}

YOSBOOL InjectKey(const wchar_t* operation, uint32_t code, bool press)
{
    Injector& injector = TheInjector();
    std::lock_guard<std::mutex> guard(injector.lock);
    if (!MayInject(injector, operation))
        return 0;
    Display* display = InjectorDisplay(injector);
    if (display == nullptr)
        return 0;
    const auto symbol = code <= 0xFF ? injector.symbols.find(static_cast<uint8_t>(code)) : injector.symbols.end();
    if (symbol == injector.symbols.end())
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"%ls: no key code %u", operation, static_cast<unsigned>(code));
        return 0;
    }
    const KeyCode key = XKeysymToKeycode(display, symbol->second);
    if (key == 0)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"%ls: the keymap has no key for key code %u; nothing typed", operation,
                static_cast<unsigned>(code));
        return 0;
    }
    XTestFakeKeyEvent(display, key, press ? True : False, CurrentTime);
    XFlush(display);
    return 1;
}
} // namespace

YOSBOOL YWSWindowSystemImpl::PointerDown(uint32_t code, float x, float y, uint32_t owner, uint32_t unique, uint32_t)
{
    return Inject(L"PointerDown", PointerStep::Down, code, x, y, owner, unique);
}

YOSBOOL YWSWindowSystemImpl::PointerMove(uint32_t code, float x, float y, uint32_t owner, uint32_t unique, uint32_t)
{
    return Inject(L"PointerMove", PointerStep::Move, code, x, y, owner, unique);
}

YOSBOOL YWSWindowSystemImpl::PointerUp(uint32_t code, float x, float y, uint32_t owner, uint32_t unique, uint32_t)
{
    return Inject(L"PointerUp", PointerStep::Up, code, x, y, owner, unique);
}

YOSBOOL YWSWindowSystemImpl::KeyDown(uint32_t code)
{
    return InjectKey(L"KeyDown", code, true);
}

YOSBOOL YWSWindowSystemImpl::KeyUp(uint32_t code)
{
    return InjectKey(L"KeyUp", code, false);
}
