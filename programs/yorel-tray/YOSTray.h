// The tray icon with its menu and the settings window, which the system
// program shows through the window system. Without a window system, as in
// a run on a machine without a display, there is no tray: every operation
// here answers false and does nothing.
//
// Threads: YOSCreateTray and YOSDestroyTray run on the core's worker thread
// (their window calls wait for the GTK thread, so the caller must hold no
// lock the GTK thread takes); YOSShowSettings on any such thread. The menu's
// commands are handled on the GTK thread.
#pragma once

#include <cstdint>
#include <string>

class YOSRoot;

// One application entry of the tray menu; a separator between two levels
// is the same record with both texts empty. The table of these records
// grows with the entries and never leaves the process, so texts are whole.
struct YOS_APPLICATION_MENU_ITEM
{
    std::wstring systemName;
    std::wstring commandLine;
    uint16_t id;
};

// The help topics the tray menu and the language page open.
constexpr wchar_t YOS_TRAY_HELP_TOPIC[] = L"Suite Software/Introduction/About Suite.htm";
constexpr wchar_t YOS_LANGUAGE_HELP_TOPIC[] = L"Customizing/Language Settings.htm";

// Made at the end of the start sequence of a run with a user interface;
// false when there is no tray to show. Builds the menu from the installed
// applications, adds the language page and starts listening to the
// system's busy state.
bool YOSCreateTray(YOSRoot* root);
// Taken down when the stop sequence begins: the menu's own items go, their
// ids are given back and the language page leaves the settings window.
void YOSDestroyTray();
// Shows the settings window, raised, on the page of that layout name when
// one is given; false without a tray or without such a page (nothing shown).
bool YOSShowSettings(const wchar_t* page);

// Opens the help topic through the help manager; false, with a level-0
// line, when none is installed.
bool YOSShowHelpTopic(YOSRoot* root, const wchar_t* topic);
