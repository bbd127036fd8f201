// What the hostile clients' case needs beside the class: the harness's
// arguments (a device's handshake and a wrong teacher login, as hex), the
// GTK thread's delay and this process's resident memory.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "CodecTestSupport.h"
#include "ModuleTestSupport.h"
#include "YMPManagementMessages.h"
#include "YMPTabletMessages.h"
#include "YOSSystem.h"

namespace ndtest
{
inline std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes)
    {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

inline std::vector<uint8_t> Framed(const std::vector<uint8_t>& payload)
{
    const uint32_t size = static_cast<uint32_t>(payload.size());
    std::vector<uint8_t> framed = {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
    framed.insert(framed.end(), payload.begin(), payload.end());
    return framed;
}

// A framed authentication as the teacher with `code`, as a device sends it
// once its handshake is through.
inline std::vector<uint8_t> TeacherLoginFrame(const std::string& code)
{
    YMPAuthenticationMsg login("guess", "guess", "1", "1", true, "", code);
    return Framed(codectest::Written(login));
}

// A teacher code that is not the server's.
inline std::string WrongTeacherCode()
{
    std::string code = TeacherCode();
    code[0] = code[0] == '9' ? '0' : static_cast<char>(code[0] + 1);
    return code;
}

// A student's framed login with the class code, its pick of the student at
// `row` by its name (the name of its tablet), and a request for a screen frame: what a slow-reading student sends.
inline std::vector<uint8_t> StudentLoginFrame(const std::string& classCode, const std::string& deviceId)
{
    YMPAuthenticationMsg login(deviceId, deviceId, "1", "1", false, "", classCode);
    return Framed(codectest::Written(login));
}

inline std::vector<uint8_t> PickFrame(int32_t row, const std::string& name)
{
    YMPStudentMessage pick("", 0, name, std::to_string(row));
    return Framed(codectest::Written(pick));
}

inline std::vector<uint8_t> FrameRequestFrame()
{
    YMPTabletFramebufferUpdateRequestMsg request;
    request.SetTimestamp(1.0);
    return Framed(codectest::Written(request));
}

// A window of changing noise on the test's X server, drawn by a thread of
// its own over its own display connection: screen frames of it are large,
// so a device that asks for frames and reads nothing fills its queue.
class NoiseWindow
{
public:
    NoiseWindow(int width = 480, int height = 360) : m_width(width), m_height(height)
    {
        m_display = XOpenDisplay(nullptr);
        if (m_display == nullptr)
            return;
        const int screen = DefaultScreen(m_display);
        m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, width, height, 0, 0, 0);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes(m_display, m_window, CWOverrideRedirect, &attributes);
        XMapRaised(m_display, m_window);
        XFlush(m_display);
        m_thread = std::thread([this] { Draw(); });
    }
    ~NoiseWindow()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_display != nullptr)
        {
            XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }
    bool Shown() const { return m_display != nullptr; }

private:
    void Draw()
    {
        const int screen = DefaultScreen(m_display);
        std::vector<uint32_t> pixels(size_t(m_width) * size_t(m_height));
        XImage* image = XCreateImage(m_display, DefaultVisual(m_display, screen), DefaultDepth(m_display, screen),
                                     ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), m_width, m_height, 32, 0);
        GC gc = XCreateGC(m_display, m_window, 0, nullptr);
        uint32_t state = 2463534242u;
        while (!m_bStop)
        {
            for (uint32_t& pixel : pixels)
            {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                pixel = state & 0xFFFFFF;
            }
            XPutImage(m_display, m_window, gc, image, 0, 0, 0, 0, m_width, m_height);
            XSync(m_display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        image->data = nullptr; // the vector's
        XDestroyImage(image);
        XFreeGC(m_display, gc);
    }

    int m_width;
    int m_height;
    Display* m_display = nullptr;
    Window m_window = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// Lets go of a reference off the GTK thread while pumping it: the last one
// to a dropped tablet unregisters it, which waits for the event host, which
// may be waiting for the GTK thread.
template <class T> void ReleasePumping(T& pointer)
{
    std::atomic<bool> done{false};
    std::thread releaser([&] {
        pointer.Release();
        done = true;
    });
    Eventually([&] { return done.load(); }, std::chrono::minutes(1));
    releaser.join();
}

inline long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// How long the GTK thread takes to run a call handed to it, every 20 ms,
// while the test's own thread (the GTK thread) pumps the main loop.
class GtkDelayProbe
{
public:
    GtkDelayProbe()
        : m_thread([this] {
              while (!m_bStop)
              {
                  const auto start = std::chrono::steady_clock::now();
                  g_oSystem->RunOnMainThread([](void*) -> YOSBOOL { return 1; }, nullptr);
                  const double ms =
                      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                  {
                      std::lock_guard<std::mutex> guard(m_lock);
                      m_delays.push_back(ms);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    // Stops the probe, pumping meanwhile; the 99th percentile of the delays.
    double StopP99()
    {
        m_bStop = true;
        std::atomic<bool> joined{false};
        std::thread joiner([&] {
            m_thread.join();
            joined = true;
        });
        Eventually([&] { return joined.load(); }, std::chrono::minutes(1));
        joiner.join();
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_delays.empty())
            return 0;
        std::sort(m_delays.begin(), m_delays.end());
        return m_delays[std::min(m_delays.size() - 1, m_delays.size() * 99 / 100)];
    }

private:
    std::atomic<bool> m_bStop{false};
    std::mutex m_lock;
    std::vector<double> m_delays;
    std::thread m_thread;
};
} // namespace ndtest
