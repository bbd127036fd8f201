// What the test peer programs share: their answers, one whole line at a
// time however many threads say them, and their commands followed on a
// thread beside the main loop that runs their timers (the application
// manager's tick among them) and GTK.
#pragma once

#include <glib.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace peertest
{
inline void Say(const std::string& line)
{
    static std::mutex output;
    std::lock_guard<std::mutex> lock(output);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Runs the main loop until `follow`, on a thread of its own, returns.
inline void FollowBesideMainLoop(const std::function<void()>& follow)
{
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::thread commands([&follow, loop] {
        follow();
        // Queued, so that it also ends a loop that has not begun yet.
        g_idle_add(
            [](gpointer data) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(data));
                return G_SOURCE_REMOVE;
            },
            loop);
    });
    g_main_loop_run(loop);
    commands.join();
    g_main_loop_unref(loop);
}
} // namespace peertest
