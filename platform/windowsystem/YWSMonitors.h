// The monitors the window system reports, and its own event source.
//
// The monitors are GDK's, unless the environment value YOREL_MONITORS holds
// rectangles "x,y,w,h;x,y,w,h" (pixels) that lie within the X screen: then
// those, the first the primary. A test X server offers GTK one monitor
// whatever its screens, so tests split its screen with it. A value that does
// not parse or leaves the screen is ignored with a level-2 line.
//
// GTK thread.
#pragma once

#include <gdk/gdk.h>

int YWSMonitorCount(GdkScreen* screen);
// The whole screen for an index beyond the monitors.
void YWSMonitorGeometry(GdkScreen* screen, int monitor, GdkRectangle* out);
int YWSPrimaryMonitor(GdkScreen* screen);
// The monitor holding the point, else the nearest one.
int YWSMonitorAtPoint(GdkScreen* screen, int x, int y);
// The monitor holding the largest part of the window, else the one nearest
// its centre.
int YWSMonitorAtWindow(GdkScreen* screen, GdkWindow* window);
// The monitor under the pointer.
int YWSPointerMonitor(GdkScreen* screen);
