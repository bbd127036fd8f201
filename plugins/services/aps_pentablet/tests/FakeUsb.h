// The fake USB library's world as the tablet tests drive it: its script,
// the tablets' report FIFOs and its log, in a folder of the test's own.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "YBSHardware.h"

namespace tablettest
{
// The suite's tablet as the fake serves it: its ids and strings.
inline std::string TabletIds()
{
    char vendor[5];
    YBSHardwareVendorText(vendor);
    return std::string("vendor=") + vendor + "\tproduct=0030\tmanufacturer=yorel\tname=yorel Tablet";
}

// The fake library's world: its script (named in YOREL_FAKE_USB_SCRIPT
// while the object lives), a FIFO for each tablet and the fake's log. The
// test keeps each FIFO open, so reports written before the tablet is read
// wait for it.
class FakeUsb
{
public:
    explicit FakeUsb(const std::string& dir) : m_dir(dir)
    {
        ::mkdir(m_dir.c_str(), 0755);
        Write();
        ::setenv("YOREL_FAKE_USB_SCRIPT", ScriptPath().c_str(), 1);
    }
    ~FakeUsb()
    {
        ::unsetenv("YOREL_FAKE_USB_SCRIPT");
        for (const auto& fifo : m_fifos)
            ::close(fifo.second);
    }
    FakeUsb(const FakeUsb&) = delete;
    FakeUsb& operator=(const FakeUsb&) = delete;

    std::string ScriptPath() const { return m_dir + "/usb.script"; }
    std::string LogPath() const { return m_dir + "/usb.log"; }

    // A tablet on bus 001 with the file name; `fields` replace the suite's
    // ids and strings ("name=Other\tclaim=fail"), TabletIds() by default.
    void Plug(const std::string& file, const std::string& fields = TabletIds()) { PlugAll({{file, fields}}); }
    // Several at once: one script change.
    void PlugAll(const std::vector<std::pair<std::string, std::string>>& tablets)
    {
        for (const auto& tablet : tablets)
        {
            const std::string fifo = FifoPath(tablet.first);
            if (m_fifos.count(tablet.first) == 0)
            {
                ::mkfifo(fifo.c_str(), 0644);
                m_fifos[tablet.first] = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            }
            m_tablets[tablet.first] = "bus=001\tfile=" + tablet.first + "\t" + tablet.second + "\treports=" + fifo;
        }
        Write();
    }
    // Gone from the bus: seen by the next scan.
    void Remove(const std::string& file)
    {
        m_tablets.erase(file);
        Write();
    }
    // Pulled out: the tablet's reads fail at once.
    void Unplug(const std::string& file)
    {
        Send(file, "unplug");
        Remove(file);
    }
    // One report, as hex bytes ("10 01 40 1f 70 17").
    void Send(const std::string& file, const std::string& report)
    {
        const auto fifo = m_fifos.find(file);
        ASSERT_NE(fifo, m_fifos.end()) << file;
        const std::string line = report + "\n";
        ASSERT_EQ(::write(fifo->second, line.data(), line.size()), ssize_t(line.size()));
    }
    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        std::ifstream log(LogPath());
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }
    size_t Count(const std::string& line) const
    {
        const std::vector<std::string> lines = Log();
        return size_t(std::count(lines.begin(), lines.end(), line));
    }

private:
    std::string FifoPath(const std::string& file) const { return m_dir + "/tablet-" + file + ".fifo"; }
    void Write()
    {
        const std::string temporary = ScriptPath() + ".new";
        {
            std::ofstream script(temporary);
            script << "log\t" << LogPath() << "\n";
            for (const auto& tablet : m_tablets)
                script << "tablet\t" << tablet.second << "\n";
        }
        // Whole or not at all: the fake may read it at any moment.
        std::rename(temporary.c_str(), ScriptPath().c_str());
    }

    const std::string m_dir;
    std::map<std::string, std::string> m_tablets;
    std::map<std::string, int> m_fifos;
};
} // namespace tablettest
