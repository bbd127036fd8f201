// The notification area of a test's X server (tray_host, TRAY_HOST): the
// system program's icon docks in it, and a test opens the icon's menu with
// a right click and chooses an item as a person does, with the keyboard the
// menu has grabbed.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProcessPeer.h"

namespace yoreltest
{
class TrayHost
{
public:
    TrayHost() : m_host(TRAY_HOST, {}) {}
    ~TrayHost() { Quit(); }
    // Ends the area (before a test counts the programs it left).
    void Quit()
    {
        if (m_quit)
            return;
        m_quit = true;
        m_host.Command("quit");
        m_host.WaitExit(std::chrono::seconds(10));
    }

    bool Ready() { return m_host.WaitLine("ready", 0, std::chrono::seconds(60)) == "ready"; }
    // Waits for the first icon; its slot is the strip's first 32 pixels.
    bool IconDocked(std::chrono::milliseconds within = std::chrono::seconds(120))
    {
        return !m_host.WaitLine("docked 0 ", 0, within).empty();
    }
    // Opens the icon's menu with a right click and chooses the item
    // `fromBottom` places above the menu's end (1 is the last item),
    // separators not counted, with the keys the menu has grabbed; true once
    // the menu has closed again.
    bool ChooseFromBottom(int fromBottom)
    {
        const size_t mark = m_host.LineCount();
        return std::system("xdotool mousemove 16 16 click 3") == 0 && Press(mark, Keys("Up", fromBottom) + " key Return");
    }
    // Chooses the item `fromTop` places below the top of a menu another
    // click has just opened (1 is the first).
    bool ChooseFromTop(int fromTop) { return Press(0, Keys("Down", fromTop) + " key Return"); }
    // Closes a menu another click has just opened with Escape.
    bool Dismiss() { return Press(0, " key Escape"); }

private:
    static std::string Keys(const char* key, int times)
    {
        std::string keys;
        for (int i = 0; i < times; ++i)
            keys += std::string(" key ") + key;
        return keys;
    }
    // Waits for a menu shown from line `mark` on that is still up (the last
    // one when several are), presses the keys; true once it has closed.
    bool Press(size_t mark, const std::string& keys)
    {
        // A tooltip is a popup too, of one line.
        std::string menu;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            const std::vector<std::string> lines = m_host.Lines(mark);
            std::string shown;
            for (const std::string& line : lines)
            {
                unsigned long id = 0;
                int width = 0, height = 0;
                if (std::sscanf(line.c_str(), "popup %lu %d %d", &id, &width, &height) == 3 && height > 40)
                    shown = std::to_string(id);
                else if (!shown.empty() && line == "popdown " + shown)
                    shown.clear();
            }
            if (!shown.empty())
            {
                menu = shown;
                break;
            }
            m_host.WaitLine("popup ", m_host.LineCount(), std::chrono::milliseconds(500));
        }
        if (menu.empty())
            return false;
        const size_t shownAt = m_host.LineCount();
        return std::system(("xdotool" + keys).c_str()) == 0 &&
               !m_host.WaitLine("popdown " + menu, shownAt, std::chrono::seconds(60)).empty();
    }

    ProcessPeer m_host;
    bool m_quit = false;
};
} // namespace yoreltest
