// Running a window's work on the GTK thread for a caller on any thread: the
// bar's dialogs are asked for on the GTK thread (a settings page's button)
// and on worker threads (a download another program asked the owner for).
#pragma once

#include <cstdint>
#include <functional>

// Runs `work` on the GTK thread and answers its result once it has run: at
// once when called there (or while no main loop runs); from another thread
// as a command to a hidden window of its own, waited for. A modal dialog
// inside `work` thus runs its loop as any command's handler would, never
// inside the main-thread queue, which serves no other thread until its call
// returns. `failed` is the answer when the work cannot be carried there.
uint32_t YBSRunOnGtkLoop(const std::function<uint32_t()>& work, uint32_t failed);
