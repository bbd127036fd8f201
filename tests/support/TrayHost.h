// The notification area of a test's X server (tray_host, TRAY_HOST): the
// system program's icon docks in it, and a test opens the icon's menu with
// a right click and chooses an item as a person does, with the keyboard the
// menu has grabbed.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ProcessPeer.h"

namespace yoreltest
{
class TrayHost
{
public:
    TrayHost() : m_host(TRAY_HOST, {}) {}
    ~TrayHost()
    {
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
        if (std::system("xdotool mousemove 16 16 click 3") != 0)
            return false;
        // A tooltip is a popup too, of one line.
        std::string menu;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (menu.empty() && std::chrono::steady_clock::now() < deadline)
        {
            for (const std::string& line : m_host.Lines(mark))
            {
                unsigned long id = 0;
                int width = 0, height = 0;
                if (std::sscanf(line.c_str(), "popup %lu %d %d", &id, &width, &height) == 3 && height > 60)
                    menu = std::to_string(id);
            }
            if (menu.empty())
                m_host.WaitLine("popup ", m_host.LineCount(), std::chrono::milliseconds(500));
        }
        if (menu.empty())
            return false;
        std::string keys = "xdotool";
        for (int i = 0; i < fromBottom; ++i)
            keys += " key Up";
        keys += " key Return";
        return std::system(keys.c_str()) == 0 &&
               !m_host.WaitLine("popdown " + menu, mark, std::chrono::seconds(60)).empty();
    }

private:
    ProcessPeer m_host;
};
} // namespace yoreltest
