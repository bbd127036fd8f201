// A core in the test process (the owner of the bus) with a tablet device
// manager whose pad input is recorded, a recording command manager, and
// tablet connections whose report rate is recorded.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "TestInstallation.h"
#include "YBSRecordingCommands.h"
#include "YDKCounted.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YTDModel.h"
#include "YorelTestSupport.h"

namespace padtest
{
// Every call of the output, as "down 147 10 20" lines (code, x, y). Calls
// may come from the manager's event host thread.
class RecordingOutput final : public YTDPadOutput
{
public:
    bool GetScreenRect(YOSRECT* out) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        *out = screen;
        return true;
    }
    void PointerDown(uint32_t code, float x, float y, uint32_t owner, uint32_t unique) override
    {
        Note("down", code, x, y, owner, unique);
    }
    void PointerMove(uint32_t code, float x, float y, uint32_t owner, uint32_t unique) override
    {
        Note("move", code, x, y, owner, unique);
    }
    void PointerUp(uint32_t code, float x, float y, uint32_t owner, uint32_t unique) override
    {
        Note("up", code, x, y, owner, unique);
    }
    void KeyDown(uint32_t code) override { Add("keydown " + std::to_string(code)); }
    void KeyUp(uint32_t code) override { Add("keyup " + std::to_string(code)); }
    uint8_t GetMode() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return mode;
    }
    void SetMode(uint8_t value) override
    {
        {
            // Add takes the same non-recursive mutex, so this lock must end before Add is called;
            // Note is built the same way.
            std::lock_guard<std::mutex> guard(m_lock);
            mode = value;
        }
        Add("mode " + std::to_string(value));
    }
    std::vector<std::string> Take()
    {
        // Empties the log, so a later Take or WaitCalls sees only the calls made since.
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }
    // Waits until that many calls are there.
    bool WaitCalls(size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // False after 30 seconds without enough calls. The count is the whole length of the log,
        // so calls left from earlier steps count too unless Take removed them.
        return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return calls.size() >= count; });
    }

    // Set by tests while no pad input runs.
    YOSRECT screen = {0, 0, 1000, 500};
    // 0x93 is 147 in decimal, the form in which codes appear in the recorded lines.
    uint8_t mode = 0x93;
    uint32_t lastOwner = 0, lastUnique = 0;

private:
    void Add(std::string call)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        calls.push_back(std::move(call));
        m_changed.notify_all();
    }
    // Owner and unique are stored before the line is added, so a test woken by the line finds them
    // set. Coordinates are cut to whole numbers: x 10.9 is recorded as 10.
    void Note(const char* what, uint32_t code, float x, float y, uint32_t owner, uint32_t unique)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            lastOwner = owner;
            lastUnique = unique;
        }
        Add(std::string(what) + " " + std::to_string(code) + " " + std::to_string(int(x)) + " " +
            std::to_string(int(y)));
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> calls;
};

using ybstest::RecordingCommands;

// A tablet connection: its report rate and enable calls.
class RecordingTessel final : public YDKCounted<YTDTessel>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YTDTessel>(this, id, out);
    }
    uint32_t GetDataRate() override { return rate; }
    // Counts each call, even one that repeats the present rate, so a test can tell a repeated call
    // from none.
    YOSBOOL SetDataRate(uint32_t value) override
    {
        rate = value;
        ++rateCalls;
        return 1;
    }
    uint32_t GetOptions() override { return 0; }
    YOSBOOL SetOptions(uint32_t) override { return 1; }
    YOSBOOL SetBasicEnable(uint32_t flag) override
    {
        enables.push_back(flag);
        return 1;
    }

    uint32_t rate = 1;
    uint32_t rateCalls = 0;
    std::vector<uint32_t> enables;
};

// Records the device events (group << 8 | code) of the sources it is given.
class EventLog final : public YOSEventListenerCallback
{
public:
    // Needs g_oEventFactory, so the core services must be bound before a log is made, as
    // PadTest::SetUp does.
    EventLog()
    {
        g_oEventFactory->CreateEventHost(&m_host);
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
    }
    ~EventLog() override
    {
        // Sources are kept as plain pointers and used again here, so each one watched must outlive
        // the log. They are removed first because the call still needs both the listener and the
        // host.
        for (YOSEventSource* source : m_sources)
            m_host->RemoveSource(source, m_listener);
        m_listener.Release();
        m_host.Release();
    }
    void Watch(YOSEventSource* source)
    {
        m_sources.push_back(source);
        m_host->AddSource(source, m_listener);
    }
    void OnEvent(YOSEvent* event) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Keeps the low 16 bits and drops the event type above them: group 2 with code 3 is stored
        // as 0x0203.
        m_codes.push_back(event->GetCode() & 0xFFFF);
        m_changed.notify_all();
    }
    // Waits for the code; answers the codes seen up to and including it.
    std::vector<uint32_t> WaitFor(uint32_t code)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait_for(guard, std::chrono::seconds(30), [&] {
            return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
        });
        // Takes the first match. With 1, 2, 3 logged, waiting for 2 answers 1, 2 and leaves 3 for
        // the next call. After a timeout the answer is empty and the log is kept whole.
        auto at = std::find(m_codes.begin(), m_codes.end(), code);
        if (at == m_codes.end())
            return {};
        std::vector<uint32_t> seen(m_codes.begin(), at + 1);
        m_codes.erase(m_codes.begin(), at + 1);
        return seen;
    }

private:
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSEventListener> m_listener;
    std::vector<YOSEventSource*> m_sources;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<uint32_t> m_codes;
};

class PadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An installation of its own: the global registry lives there.
        m_installation = std::make_unique<yoreltest::TestInstallation>();
        m_pCore = CreateCore(1);
        ASSERT_TRUE(m_pCore->StartServices());
        m_pRoot = m_pCore->GetRoot();
        ASSERT_TRUE(YDKBindCoreServices(m_pRoot, nullptr));
        // Registered before a test calls MakeManager, so a lookup of the command manager made from
        // then on finds the recorder.
        commands = new RecordingCommands();
        ASSERT_TRUE(m_pRoot->RegisterInterface(IID_YCECommandManager, commands));
    }
    // Made by the test once the registry holds what it wants.
    void MakeManager(bool owner = true)
    {
        // The plain pointer is taken before the move, since the manager then owns the output; it
        // stays valid only as long as the manager keeps it.
        auto recording = std::make_unique<RecordingOutput>();
        output = recording.get();
        MakeManager(owner, std::move(recording));
    }
    // For tests that bring their own output; the member named output is not set here.
    void MakeManager(bool owner, std::unique_ptr<YTDPadOutput> given)
    {
        manager = new YTDDeviceManagerImpl(owner, std::move(given));
        ASSERT_TRUE(manager->IsReady());
        g_pYTDDeviceManager = manager;
        factory = new YTDDeviceFactoryImpl();
    }
    // The test's device references go first, then the manager's devices, then the global pointer,
    // which has to be cleared before Release can destroy the manager. Devices, manager and factory
    // are reset, so a test may call this early and TearDown can run it again.
    void TearDownManager()
    {
        for (YTDDevice* device : devices)
            device->Release();
        devices.clear();
        if (manager != nullptr)
        {
            manager->RemoveAllDevices();
            g_pYTDDeviceManager = nullptr;
            manager->Release();
            manager = nullptr;
        }
        if (factory != nullptr)
            factory->Release();
        factory = nullptr;
    }
    void TearDown() override
    {
        TearDownManager();
        // Undoes SetUp backwards: the command manager is unregistered before the test lets go of
        // it, and the root is released before the core stops.
        m_pRoot->UnregisterInterface(IID_YCECommandManager);
        commands->Release();
        YDKReleaseCoreServices();
        m_pRoot->Release();
        m_pCore->StopServices();
        m_pCore->Release();
        m_installation.reset();
    }
    // Takes raw bytes and a size, so a test can store values of different lengths.
    static void StoreHasTeacher(const void* bytes, uint32_t size)
    {
        YDKPtr<YOSData> data;
        ASSERT_TRUE(g_oObjectFactory->CreateData(bytes, size, 0, &data));
        YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, L"YTD", true);
        ASSERT_TRUE(key.SetData(L"HasTeacher", data));
    }
    // A numbered wireless pad of 1000 x 500 pad units; kept until tear-down.
    YTDDevice* Pad(uint32_t deviceId, bool numbered = true, uint32_t mode = 0)
    {
        YTDDevice* device = nullptr;
        // The pad's 1000 by 500 units match RecordingOutput's default screen, so the scale is 1
        // both ways and a pen down at 10, 20 is recorded as "down 147 10 20" in the default mode.
        if (!factory->CreateDevice(L"0x0000", YTD_PRODUCT_WIRELESS_PAD, deviceId, 1000, 500, mode,
                                   numbered ? 1 : 0, &device))
            return nullptr;
        devices.push_back(device);
        return device;
    }
    static std::wstring Name(YTDDevice* device)
    {
        YDKPtr<YOSString> name;
        device->GetName(&name);
        return name.IsNull() ? std::wstring() : std::wstring(name->GetBuffer());
    }

    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    RecordingCommands* commands = nullptr;
    RecordingOutput* output = nullptr;
    YTDDeviceManagerImpl* manager = nullptr;
    YTDDeviceFactoryImpl* factory = nullptr;
    std::vector<YTDDevice*> devices;
};
} // namespace padtest
