// The set-up progress window: an undecorated window above the others with
// a busy animation, a text and a pulsing progress bar. GTK main thread only.
#pragma once

#include <cstdint>
#include <string>

class YOSGtkWindow;

// A new window, shown, centred on the screen; null without a display.
YOSGtkWindow* YOSCreateProgressWindow();
void YOSDestroyProgressWindow(YOSGtkWindow* window);
void YOSSetProgressWindowText(YOSGtkWindow* window, const std::string& text);
std::string YOSGetProgressWindowText(YOSGtkWindow* window);
// Whether the window is on the screen.
bool YOSIsProgressWindowShown(YOSGtkWindow* window);

// Serves the main loop (events, timers, calls from other threads) until
// the monotonic clock reaches the deadline, without spinning; false when
// YOSCancelProgressWait ended the wait first.
bool YOSServeMainLoopUntil(YOSGtkWindow* window, int64_t deadlineMs);
void YOSCancelProgressWait(YOSGtkWindow* window);

// The monotonic clock the deadlines are read on, in milliseconds.
int64_t YOSProgressClockMs();

// The busy animation's frames: small pictures of our own, drawn once.
constexpr int YOS_PROGRESS_FRAME_COUNT = 7;
constexpr int YOS_PROGRESS_FRAME_SIZE = 32;
