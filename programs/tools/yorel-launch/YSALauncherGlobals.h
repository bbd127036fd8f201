// The launcher program's globals: the one launchpad and how the program
// ends. Tests that make a launchpad in their own process put a shutdown
// recorder in place. GTK thread.
#pragma once

#include <functional>

#include "YDKPtr.h"

class YSALaunchpadWindow;

extern YDKPtr<YSALaunchpadWindow> g_pLaunchpadWindow;

// Ends the program (YOSSystem::Shutdown (0) once idle) unless set.
extern std::function<void()> g_launcherShutdown;
void YSAShutdownLauncher();
