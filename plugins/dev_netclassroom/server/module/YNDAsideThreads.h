// Threads the module starts that nobody may be left to wait for: releases
// of tablets (they may wait for the GTK thread) and the tablets' workers (a
// collaborate worker let go on a mode change may be inside a long send). The
// service stop waits for them, so that none still runs the plug-in's code
// once it is unloaded.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>

// Runs job on a thread of its own; in place when no thread can be made.
void YNDRunAside(std::function<void()> job);

// A tablet's worker, counted until job and everything it holds are gone
// (the worker may hold the last copy of its device). Joinable or detachable
// as the caller likes; throws std::system_error when no thread can be made.
std::thread YNDStartWorker(std::function<void()> job);

struct YNDAsideCount
{
    size_t releases = 0;
    size_t workers = 0;
    size_t Total() const { return releases + workers; }
};

// Waits up to limit for the threads above; those still running afterwards.
YNDAsideCount YNDWaitForAsideThreads(std::chrono::milliseconds limit);
