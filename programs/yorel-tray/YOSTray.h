// The tray icon with its menu and the settings window, which the system
// program shows through the window system. Without a window system, as in
// a run on a machine without one, there is no tray: every operation here
// answers false and does nothing.
#pragma once

class YOSRoot;

// Made at the end of the start sequence of a run with a user interface;
// false when there is no tray to show.
bool YOSCreateTray(YOSRoot* root);
// Taken down when the stop sequence begins.
void YOSDestroyTray();
// Shows the settings window, raised, on the named page when one is given;
// false without a tray or without such a page.
bool YOSShowSettings(const wchar_t* page);
