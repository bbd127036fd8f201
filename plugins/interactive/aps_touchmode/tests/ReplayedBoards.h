// Replayed boards for the host's tests: the real capture device system of
// the test's core (the installation's dev_capture.so) and the capture
// tests' replay-board plug-in, loaded into that core while this lives, as a
// program loads it. Boards are made from the capture tests' device packages and their
// strokes are played by the plug-in's thread, as a device source's protocol
// thread posts them.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PackageFixtures.h"
#include "ReplayBoardFolder.h"
#include "ReplayPen.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOSCore.h"
#include "ycs/YCSDevices.h"

namespace interactivetest
{
// Products of the capture tests' packages: a board with one pen, and a bar
// whose pens are a pen, an eraser and a stylus (in that order).
constexpr uint32_t kPlainBoard = 3;
constexpr uint32_t kCaptureBar = 2;
constexpr uint32_t kPenIndex = 0;
constexpr uint32_t kEraserIndex = 1;
constexpr uint32_t kStylusIndex = 2;

class ReplayedBoards
{
public:
    ReplayedBoards()
    {
        const char* installation = std::getenv("YOREL_APPLICATION_DIR");
        if (installation == nullptr || g_oRoot.IsNull())
        {
            ADD_FAILURE() << "no installation or core";
            return;
        }
        const std::string devices = std::string(installation) + "/devices";
        ::mkdir(devices.c_str(), 0755);
        EXPECT_TRUE(capturetest::WriteDevicePackages(devices));
        std::string pattern = std::string(installation) + "/replay-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            ADD_FAILURE() << "mkdtemp failed";
            return;
        }
        m_dir = pattern;
        // Read by the plug-in as its services start.
        ::setenv("REPLAY_BOARD_DIR", m_dir.c_str(), 1);
        g_oRoot->GetInterface(IID_YOSLoader, m_loader.Receive());
        if (m_loader.IsNull())
        {
            ADD_FAILURE() << "no loader";
            return;
        }
        // A bus host's core starts the capture device system with its set-up
        // modules; a core without it has it loaded here.
        std::vector<std::string> paths;
        YDKPtr<YCSDeviceManager> present;
        g_oRoot->GetInterface(IID_YCSDeviceManager, present.Receive());
        if (present.IsNull())
            paths.push_back(std::string(installation) + "/system/dev_capture.so");
        paths.push_back(REPLAY_BOARD_PLUGIN);
        // The root starts a module added while its services run.
        for (const std::string& path : paths)
        {
            const std::wstring wide(path.begin(), path.end());
            YOSModule* module = nullptr;
            if (!m_loader->LoadModule(wide.c_str(), &module) || module == nullptr)
            {
                ADD_FAILURE() << "cannot load " << path;
                return;
            }
            m_modules.push_back(module);
            if (!g_oRoot->AddModule(module))
            {
                ADD_FAILURE() << "cannot add " << path;
                return;
            }
            m_added.push_back(module);
        }
        m_bReady = true;
        g_oRoot->GetInterface(IID_YCSDeviceManager, m_devices.Receive());
        EXPECT_FALSE(m_devices.IsNull());
    }
    // Every board the test holds is released first.
    ~ReplayedBoards()
    {
        m_devices.Release();
        for (auto it = m_added.rbegin(); it != m_added.rend(); ++it)
            g_oRoot->RemoveModule(*it);
        for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it)
            m_loader->UnloadModule(*it);
        m_loader.Release();
        ::unsetenv("REPLAY_BOARD_DIR");
        if (!m_dir.empty())
        {
            for (const char* file : {"/commands", "/answers", "/lock"})
                ::unlink((m_dir + file).c_str());
            ::rmdir(m_dir.c_str());
        }
    }
    ReplayedBoards(const ReplayedBoards&) = delete;
    ReplayedBoards& operator=(const ReplayedBoards&) = delete;

    bool IsReady() const { return m_bReady && !m_devices.IsNull(); }

    // A connected board of the product made by the plug-in, with the id;
    // null when it could not be made.
    YDKPtr<YCSDevice> Make(uint32_t product, uint32_t deviceId)
    {
        YDKPtr<YCSDevice> found;
        const std::string id = std::to_string(deviceId);
        EXPECT_EQ(Folder().Ask("board " + std::to_string(product) + " " + id + " 0"), "board " + id);
        YDKPtr<YOSList> list;
        YDKPtr<YOSEnumeration> elements;
        if (m_devices.IsNull() || !m_devices->GetDevices(0, 0, &list) || list.IsNull() ||
            !list->CreateEnumeration(&elements) || elements.IsNull())
            return found;
        while (elements->HasMore() && found.IsNull())
        {
            YOSInterface* element = nullptr;
            elements->GetNext(&element);
            YDKPtr<YCSDevice> device;
            if (element != nullptr && element->QueryInterface(IID_YCSDevice, device.Receive()) && !device.IsNull() &&
                device->GetDeviceID() == deviceId)
                found = device;
        }
        EXPECT_FALSE(found.IsNull()) << "board " << deviceId << " is not listed";
        return found;
    }

    // Plays the records (ReplayStrokes.h) on the board; true once all are
    // posted.
    bool Play(YCSDevice* board, const std::vector<std::string>& records)
    {
        std::string line;
        for (const std::string& record : records)
            line += (line.empty() ? "" : ";") + record;
        const std::string id = std::to_string(board->GetDeviceID());
        return Folder().Ask("play " + id + " " + line) == "played " + id;
    }

    // One record: "down", "move" or "up" at the point, with the pen of that
    // index and the buttons word (2: the tip pressed).
    static std::string Record(const char* verb, float x, float y, uint32_t pen, uint32_t buttons)
    {
        char text[96];
        // Nine digits give every float back exactly.
        std::snprintf(text, sizeof(text), "%s %.9g %.9g %u %u", verb, x, y, pen, buttons);
        return text;
    }

private:
    capturetest::ReplayBoardFolder Folder() const { return capturetest::ReplayBoardFolder(m_dir); }

    std::string m_dir;
    YDKPtr<YOSLoader> m_loader;
    std::vector<YOSModule*> m_modules;
    std::vector<YOSModule*> m_added;
    YDKPtr<YCSDeviceManager> m_devices;
    bool m_bReady = false;
};
} // namespace interactivetest
