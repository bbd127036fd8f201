// A bus-host core in the test process with the capture device system, the
// graphics and the window-system plug-ins loaded from a temporary
// installation, a recording command manager, and the control-panel module
// made in this process over the packages a test wrote into the folder
// dev_hotzones. Boards are made from a fixture product's device package and
// fed replayed strokes; listeners write what panels and boards receive as
// text lines.
#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EventHostDrain.h"
#include "PackageFixtures.h"
#include "PluginHost.h"
#include "RecordingLogger.h"
#include "ReplayPlay.h"
#include "TestInstallation.h"
#include "YBSRecordingCommands.h"
#include "YCSHotzonesModel.h"
#include "YCSHotzonesModule.h"
#include "YDKServices.h"
#include "YorelTestSupport.h"

namespace hotzonestest
{
using capturetest::PackageEntries;

// The fixture product of the panels: a board of 1000 x 500 units, mounted
// at the origin, with a pen and an eraser 2.5 units wide.
constexpr uint32_t kBoardProduct = 0x9;

// A 2 x 1 RGB picture.
inline std::string Png()
{
    static const char bytes[] =
        "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01"
        "\x08\x02\x00\x00\x00\x7B\x40\xE8\xDD\x00\x00\x00\x0D\x49\x44\x41\x54\x78\x9C\x63\xF8\xCF\x00"
        "\x04\xFF\x01\x07\x00\x01\xFF\xE2\x23\x9E\x59\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82";
    return std::string(bytes, sizeof(bytes) - 1);
}

// A manifest: the CPANEL element with the attributes, holding the children.
inline std::string Manifest(const std::string& attributes, const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CPANEL " + attributes + ">" + children + "</CPANEL>";
}
inline std::string Panel(const std::string& sysName, const std::string& children)
{
    return Manifest("NAME=\"Panel " + sysName + "\" SYSNAME=\"" + sysName + "\" STYLE=\"0x10\"", children);
}
inline std::string Region(const std::string& name, const std::string& topLeft, const std::string& bottomRight,
                          const std::string& action = std::string())
{
    return "<REGION SHAPE=\"RECT\" TOPLEFT=\"" + topLeft + "\" BOTTOMRIGHT=\"" + bottomRight + "\" NAME=\"" + name +
           "\">" + action + "</REGION>";
}
inline std::string Action(const std::string& commands)
{
    return "<ACTION>" + commands + "</ACTION>";
}
inline std::string Command(const std::string& name, const std::string& attributes = std::string())
{
    return "<COMMAND NAME=\"" + name + "\"" + (attributes.empty() ? "" : " " + attributes) + "/>";
}

// Lines of what a panel reports: "added K", "removed K", "down K REGION PEN
// X Y EXTRA" (up, move alike). Calls come from the panel's host thread.
class RecordingCallback final : public YCSControlPanelCallback
{
public:
    void OnDeviceAdded(int32_t key) override { Add("added " + std::to_string(key)); }
    void OnDeviceRemoved(int32_t key) override { Add("removed " + std::to_string(key)); }
    void OnRegionPenDown(int32_t key, const wchar_t* region, int32_t pen, float x, float y, uint32_t extra) override
    {
        Note("down", key, region, pen, x, y, extra);
    }
    void OnRegionPenMove(int32_t key, const wchar_t* region, int32_t pen, float x, float y, uint32_t extra) override
    {
        Note("move", key, region, pen, x, y, extra);
    }
    void OnRegionPenUp(int32_t key, const wchar_t* region, int32_t pen, float x, float y, uint32_t extra) override
    {
        Note("up", key, region, pen, x, y, extra);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }
    // Waits until that many lines are there (30 s at most); the lines.
    std::vector<std::string> WaitLines(size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return m_lines.size() >= count; });
        return m_lines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.clear();
    }

private:
    void Note(const char* verb, int32_t key, const wchar_t* region, int32_t pen, float x, float y, uint32_t extra)
    {
        char line[256];
        std::snprintf(line, sizeof(line), "%s %d %ls %d %g %g %u", verb, key, region, pen, static_cast<double>(x),
                      static_cast<double>(y), extra);
        Add(line);
    }
    void Add(std::string line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(std::move(line));
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

// The points a device delivered about itself, as "down X Y" ... lines, on a
// host of its own.
class InkLog final : public YOSEventListenerCallback
{
public:
    explicit InkLog(YCSDevice* device)
    {
        m_nType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
        g_oEventFactory->CreateEventHost(&m_oHost);
        g_oEventFactory->CreateEventListener(this, 0, &m_oListener);
        device->GetEventSource(&m_oSource);
        m_oHost->AddSource(m_oSource, m_oListener);
    }
    ~InkLog() override { m_oHost->RemoveSource(m_oSource, m_oListener); }
    InkLog(const InkLog&) = delete;
    InkLog& operator=(const InkLog&) = delete;

    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* header = event->GetData();
        if (YOSEventTypeNumber(header->id) != m_nType || YOSEventGroup(header->id) != YCS_EVENT_GROUP_DATA ||
            YOSEventCode(header->id) > 2)
            return;
        static const char* const kVerbs[] = {"down", "up", "move"};
        const auto* point = reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(header);
        char line[96];
        std::snprintf(line, sizeof(line), "%s %g %g", kVerbs[YOSEventCode(header->id)],
                      static_cast<double>(point->x), static_cast<double>(point->y));
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.clear();
    }

private:
    uint32_t m_nType = 0;
    YDKPtr<YOSEventHost> m_oHost;
    YDKPtr<YOSEventListener> m_oListener;
    YDKPtr<YOSEventSource> m_oSource;
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// Waits until every event posted so far has reached the default host's
// listeners.
inline void DrainDefaultHost()
{
    EXPECT_TRUE(yoreltest::DrainDefaultEventHost(g_oEventFactory));
}

class PanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(yoreltest::LeaveStagedPlugins(m_installation, [](const std::string&) { return false; }));
        m_folder = m_installation.Dir() + "/system/dev_hotzones";
        ASSERT_EQ(::mkdir(m_folder.c_str(), 0755), 0);
        ::chmod(m_folder.c_str(), 0755);
        const std::string devices = m_installation.Dir() + "/devices";
        ::mkdir(devices.c_str(), 0755);
        ASSERT_TRUE(WriteBoardPackage(devices));
        m_pCore = CreateCore(1);
        m_pRoot = m_pCore->GetRoot();
        ASSERT_TRUE(YDKBindCoreServices(m_pRoot, nullptr));
        LoadPlugins({IID_YCSDeviceManager, IID_YGSGraphicsFactory, IID_YWSWindowSystem});
        commands = new ybstest::RecordingCommands();
        ASSERT_TRUE(m_pRoot->RegisterInterface(IID_YCECommandManager, commands));
        ASSERT_TRUE(m_pCore->StartServices());
        m_pRoot->GetInterface(&m_oDeviceFactory);
        ASSERT_FALSE(m_oDeviceFactory.IsNull());
    }
    void TearDown() override
    {
        // Unplugged first: a connected board keeps its source and the events
        // on their way.
        for (YDKPtr<YCSDevice>& board : m_boards)
            if (board->IsConnected())
                board->Disconnect();
        m_boards.clear();
        StopModule();
        m_oDeviceFactory.Release();
        m_pCore->StopServices();
        m_pRoot->UnregisterInterface(IID_YCECommandManager);
        commands->Release();
        m_pCore->UnloadAllModules();
        YDKReleaseCoreServices();
        m_pRoot->Release();
        m_pCore->Release();
    }

    // The staged plug-ins that provide the ids, with those they need, added
    // to the root in one go as a program's core adds them.
    void LoadPlugins(std::initializer_list<YOSIID> ids)
    {
        YDKPtr<YOSList> wanted;
        YDKCreateList(&wanted);
        for (const YOSIID& id : ids)
            YDKAddIdToList(wanted, id);
        YDKPtr<YOSLoader> loader;
        m_pRoot->GetInterface(IID_YOSLoader, loader.Receive());
        const std::wstring folder = yoreltest::Wide(m_installation.Dir() + "/system");
        YDKPtr<YOSList> modules;
        ASSERT_TRUE(loader->LoadModulesByCapability(folder.c_str(), L"so", wanted, &modules, 1));
        ASSERT_FALSE(modules.IsNull());
        ASSERT_TRUE(m_pRoot->AddModules(modules, 1));
        loader->UnloadModules(modules, 1);
    }
    // The module as a core initialises and starts it, over the packages
    // written so far.
    void StartModule()
    {
        m_pModule = new YCSHotzonesModule(m_pRoot);
        // After the module's kit has bound the core's logger.
        g_oDebug.Assign(&logger);
        ASSERT_TRUE(m_pModule->Initialize());
        m_pModule->OnServiceStart();
        m_pRoot->GetInterface(&manager);
        ASSERT_FALSE(manager.IsNull());
    }
    void StopModule()
    {
        manager.Release();
        if (m_pModule == nullptr)
            return;
        m_pModule->Shutdown();
        m_pModule->Release();
        m_pModule = nullptr;
        // The module's kit teardown let go of the kit's bindings.
        YDKBindCoreServices(m_pRoot, nullptr);
    }

    // Writes the package into the control-panel folder; its full path.
    std::string Write(const std::string& file, const PackageEntries& entries)
    {
        const std::string path = m_folder + "/" + file;
        EXPECT_TRUE(capturetest::WritePackage(path, entries)) << path;
        return path;
    }
    std::string WriteManifest(const std::string& file, const std::string& manifest)
    {
        return Write(file, {{"manifest.xml", manifest}});
    }
    // A copy of a test library in the control-panel folder, readable by all
    // and writable by its owner only; its path.
    std::string InstallLibrary(const std::string& library, const std::string& name)
    {
        const std::string path = m_folder + "/" + name;
        yoreltest::WriteFile(path, yoreltest::ReadFile(library));
        ::chmod(path.c_str(), 0644);
        return path;
    }

    // A panel that no manager follows, with one reference.
    static YDKPtr<YCSControlPanel> LoosePanel(const wchar_t* sysName, YOSShape* form, YCSControlPanelCallback* callback)
    {
        YDKPtr<YCSControlPanel> panel;
        panel.Attach(new YCSControlPanelCoreImpl(std::make_shared<YCSControlPanelTable>(), sysName, L"Buttons", 3,
                                                 nullptr, nullptr, form, callback));
        return panel;
    }

    // A connected board of the fixture product, kept until tear-down.
    YDKPtr<YCSDevice> Board(uint32_t deviceId)
    {
        YDKPtr<YCSDevice> board;
        EXPECT_TRUE(m_oDeviceFactory->CreateDevice(kBoardProduct, deviceId, 0, &board));
        if (board.IsNull())
            return board;
        if (m_oConnection.IsNull())
            g_oEventFactory->CreateEventQueue(&m_oConnection);
        board->Connect(m_oConnection);
        m_boards.push_back(board);
        return board;
    }
    void Play(YCSDevice* board, const std::string& strokes)
    {
        capturetest::PlayStrokes(g_oEventFactory, g_nYCSControlPanelDeviceEventType != 0
                                                      ? g_nYCSControlPanelDeviceEventType
                                                      : g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE),
                                 board, strokes);
    }
    static std::vector<YDKPtr<YCSDevice>> Children(YCSDevice* device)
    {
        std::vector<YDKPtr<YCSDevice>> children;
        YDKPtr<YOSArray> array;
        if (!device->GetChildren(&array) || array.IsNull())
            return children;
        for (uint32_t i = 0; i < array->GetCount(); ++i)
        {
            YOSInterface* item = nullptr;
            YDKPtr<YCSDevice> child;
            if (array->GetAt(i, &item) && item != nullptr)
                item->QueryInterface(IID_YCSDevice, child.Receive());
            children.push_back(child);
        }
        return children;
    }
    YDKPtr<YCSControlPanel> PanelOf(const wchar_t* sysName)
    {
        YDKPtr<YCSControlPanel> panel;
        if (!manager.IsNull())
            manager->GetControlPanel(sysName, &panel);
        return panel;
    }

    static bool WriteBoardPackage(const std::string& devicesFolder)
    {
        const std::string board =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DEVICE PRODUCTID=\"0x9\" STYLE=\"0\" NAME=\"Panel board\">"
            "<DESCRIPTION>A board with printed panels</DESCRIPTION><FORM><SHAPE TYPE=\"RECT\"><RECT TOPLEFT=\"0,0\" "
            "BOTTOMRIGHT=\"1000,500\"/></SHAPE></FORM><MOUNTINGSTYLES><MOUNTINGSTYLE NAME=\"Flat\" "
            "ALIGNMENT=\"0x11\" TRANSFORM=\"1,0,0,0,1,0,0,0,1\"><SURFACESHAPES><RECT TOPLEFT=\"0,0\" "
            "BOTTOMRIGHT=\"1000,500\"/></SURFACESHAPES></MOUNTINGSTYLE></MOUNTINGSTYLES><PENS><PEN PENID=\"1\" "
            "STYLE=\"0x8\"/><ERASER PENID=\"2\" STYLE=\"0x8\" WIDTH=\"2.5\"/></PENS></DEVICE>";
        return capturetest::WritePackage(devicesFolder + "/" + capturetest::PackageName(kBoardProduct),
                                         {{"device.xml", board}});
    }

    yoreltest::TestInstallation m_installation;
    std::string m_folder;
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    ybstest::RecordingCommands* commands = nullptr;
    // What the module logs while it runs.
    yoreltest::RecordingLogger logger;
    YCSHotzonesModule* m_pModule = nullptr;
    YDKPtr<YCSControlPanelManager> manager;
    YDKPtr<YCSDeviceFactory> m_oDeviceFactory;
    YDKPtr<YOSEventQueue> m_oConnection;
    std::vector<YDKPtr<YCSDevice>> m_boards;
};
} // namespace hotzonestest
