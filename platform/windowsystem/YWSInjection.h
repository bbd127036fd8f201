// What pointer and key injection (YWSInjection.cpp) takes from the desktop
// side of the window system.
#pragma once

#include <string>

// The name of the display GDK opened, once a window was made; empty before
// (the environment's display is then meant). Any thread.
std::string YWSDesktopDisplayName();
