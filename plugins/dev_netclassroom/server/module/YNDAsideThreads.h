// Threads the module starts for work nobody waits for (letting go of tablets,
// whose release may wait for the GTK thread). The service stop waits for
// them, so that none still runs the plug-in's code once it is unloaded.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

// Runs job on a thread of its own; in place when no thread can be made.
void YNDRunAside(std::function<void()> job);

// Waits up to limit for the threads YNDRunAside started; the number still
// running afterwards (0 when all ended).
size_t YNDWaitForAsideThreads(std::chrono::milliseconds limit);
