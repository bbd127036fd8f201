// A core made in the test process with the capture device system's module
// built in (not loaded from the plug-in), in a temporary installation, its
// services running so that event hosts deliver; and a listener that records
// the events of the sources it is given.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EventHostDrain.h"
#include "TestInstallation.h"
#include "YCSCaptureGlobals.h"
#include "YCSDeviceManagerImpl.h"
#include "YCSDeviceRecords.h"
#include "YCSPenImpl.h"
#include "YDKRegistryKey.h"
#include "YOSModuleDeviceImpl.h"
#include "YorelTestSupport.h"

namespace capturetest
{
// One event as a listener saw it: group and code, and the object it is about.
struct SeenEvent
{
    uint32_t groupAndCode;
    void* object;
};

// Records the events of its sources on the default host's thread.
class EventRecorder final : public YOSEventListenerCallback
{
public:
    EventRecorder() { g_oEventFactory->CreateEventListener(this, 0, &m_oListener); }
    ~EventRecorder() override { StopAll(); }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    void Listen(YOSEventSource* source)
    {
        YDKPtr<YOSEventHost> host;
        g_oEventFactory->GetCurrentEventHost(&host);
        host->AddSource(source, m_oListener);
        m_sources.emplace_back(source);
    }
    void StopAll()
    {
        YDKPtr<YOSEventHost> host;
        g_oEventFactory->GetCurrentEventHost(&host);
        for (YDKPtr<YOSEventSource>& source : m_sources)
            if (!host.IsNull())
                host->RemoveSource(source, m_oListener);
        m_sources.clear();
    }
    // Called with every event before it is recorded.
    void OnEach(std::function<void(YOSEvent*)> hook) { m_hook = std::move(hook); }

    void OnEvent(YOSEvent* event) override
    {
        if (m_hook)
            m_hook(event);
        const YOS_EVENT_ID id = event->GetCode();
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back({id & 0xFFFFu, YOSEventData(event->GetData())});
        m_types.push_back(YOSEventTypeNumber(id));
    }
    std::vector<SeenEvent> Events()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    // How many events of that group and code about the object (any object
    // for null) came so far.
    size_t Count(uint32_t groupAndCode, const void* object = nullptr)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return static_cast<size_t>(std::count_if(m_events.begin(), m_events.end(), [&](const SeenEvent& seen) {
            return seen.groupAndCode == groupAndCode && (object == nullptr || seen.object == object);
        }));
    }
    bool WaitCount(uint32_t groupAndCode, size_t count, const void* object = nullptr)
    {
        return yoreltest::WaitFor([&] { return Count(groupAndCode, object) >= count; });
    }
    std::vector<uint32_t> Types()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_types;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.clear();
        m_types.clear();
    }

private:
    YDKPtr<YOSEventListener> m_oListener;
    std::vector<YDKPtr<YOSEventSource>> m_sources;
    std::function<void(YOSEvent*)> m_hook;
    std::mutex m_lock;
    std::vector<SeenEvent> m_events;
    std::vector<uint32_t> m_types;
};

// An event of the long record naming `sender` and `object`, as a source
// of this system posts it; for handing to a listener directly.
inline YDKPtr<YOSEvent> ObjectEvent(YOSEventSource* sender, uint32_t typeNumber, uint32_t groupAndCode, void* object)
{
    YOS_EVENT_RECORD record = YCSObjectRecord(sender, typeNumber, groupAndCode, object);
    YDKPtr<YOSEvent> event;
    g_oEventFactory->CreateEvent(&record, &event);
    return event;
}

// Waits until every event posted so far on the default host has been
// delivered: a marker posted last on a source of its own comes through. Two
// rounds, since the managers post again what they receive.
inline void DrainOnce()
{
    EXPECT_TRUE(yoreltest::DrainDefaultEventHost(g_oEventFactory));
}

inline void Drain()
{
    DrainOnce();
    DrainOnce();
}

// While it lives, `hook` runs where a release is about to claim the removal
// of a device or pen (given its core), so that another holder can come and
// go just there.
class RemovalClaimHook
{
public:
    explicit RemovalClaimHook(std::function<void(void*)> hook)
    {
        Current() = std::move(hook);
        g_pYCSBeforeRemovalClaim = &Call;
    }
    ~RemovalClaimHook()
    {
        g_pYCSBeforeRemovalClaim = nullptr;
        Current() = nullptr;
    }
    RemovalClaimHook(const RemovalClaimHook&) = delete;
    RemovalClaimHook& operator=(const RemovalClaimHook&) = delete;

private:
    static std::function<void(void*)>& Current()
    {
        static std::function<void(void*)> hook;
        return hook;
    }
    static void Call(void* object) { Current()(object); }
};

// The capture device system of one process: owner (the process hosts the
// bus) or client, with the services started.
class CaptureProcess
{
public:
    explicit CaptureProcess(bool owner, const char* lang = "en_US.UTF-8") : m_core(lang, owner ? 1 : 2)
    {
        m_pModule = new YOSModuleDeviceImpl(m_core.Root());
        m_bInitialized = m_pModule->Initialize() != 0;
        m_core.Core()->StartServices();
    }
    ~CaptureProcess()
    {
        m_core.Core()->StopServices();
        if (m_bInitialized)
            m_pModule->Shutdown();
        m_pModule->Release();
        // Plug-ins a test loaded go before the core's logger does.
        m_core.Core()->UnloadAllModules();
    }
    CaptureProcess(const CaptureProcess&) = delete;
    CaptureProcess& operator=(const CaptureProcess&) = delete;

    bool IsInitialized() const { return m_bInitialized; }
    YOSRoot* Root() const { return m_core.Root(); }
    template <class T> YDKPtr<T> Get() const { return m_core.Get<T>(); }

private:
    yoreltest::TestCore m_core;
    YOSModuleDeviceImpl* m_pModule = nullptr;
    bool m_bInitialized = false;
};

// A test installation and an owner process in it.
class CaptureTest : public ::testing::Test
{
protected:
    void SetUp() override { Start(true); }
    void TearDown() override { Stop(); }

    void Start(bool owner, const char* lang = "en_US.UTF-8")
    {
        m_pProcess.reset(new CaptureProcess(owner, lang));
        ASSERT_TRUE(m_pProcess->IsInitialized());
        m_oDevices = m_pProcess->Get<YCSDeviceManager>();
        m_oPens = m_pProcess->Get<YCSPenManager>();
        // Made in every process, registered only in the owner's root.
        m_oDeviceFactory.Assign(g_pYCSDeviceFactory);
        m_oPenFactory.Assign(g_pYCSPenFactory);
    }
    void Stop()
    {
        m_oDevices.Release();
        m_oPens.Release();
        m_oDeviceFactory.Release();
        m_oPenFactory.Release();
        m_pProcess.reset();
    }
    // The process again, as after a restart (the registry stays).
    void Restart(bool owner = true, const char* lang = "en_US.UTF-8")
    {
        Stop();
        Start(owner, lang);
    }

    YDKPtr<YCSDevice> Virtual(uint32_t deviceId, uint32_t netId = 0, uint32_t flags = 0x13,
                              const wchar_t* name = L"", YOSShape* shape = nullptr)
    {
        YDKPtr<YCSDevice> device;
        YDKPtr<YOSShape> own = shape != nullptr ? YDKPtr<YOSShape>(shape) : Rect(0, 0, 100, 50);
        EXPECT_TRUE(m_oDeviceFactory->CreateVirtualDevice(name, L"", own, deviceId, netId, flags, &device));
        return device;
    }
    static YDKPtr<YOSShape> Rect(float left, float top, float right, float bottom)
    {
        YDKPtr<YOSRectShape> rect;
        g_oGeometryFactory->CreateRectShape(left, top, right, bottom, nullptr, &rect);
        return YDKPtr<YOSShape>(rect.Get());
    }
    static YDKPtr<YOSTransform> Translation(double dx, double dy)
    {
        YDKPtr<YOSTransform> transform;
        g_oGeometryFactory->CreateTranslation(dx, dy, &transform);
        return transform;
    }
    static YDKPtr<YOSEventSource> SourceOf(YCSDevice* device)
    {
        YDKPtr<YOSEventSource> source;
        device->GetEventSource(&source);
        return source;
    }
    static std::wstring NameOf(YCSDevice* device)
    {
        YDKPtr<YOSString> name;
        device->GetName(&name);
        return name.IsNull() ? std::wstring() : std::wstring(name->GetBuffer());
    }
    // The raw bytes of a registry value, or "missing".
    static std::string Value(YDKRegistryKey&& key, const wchar_t* name) { return Value(key, name); }
    static std::string Value(YDKRegistryKey& key, const wchar_t* name)
    {
        YDKPtr<YOSData> data;
        if (!key.GetData(name, &data))
            return "missing";
        return std::string(reinterpret_cast<const char*>(data->GetData()), data->GetSize());
    }
    template <class T> static std::string Bytes(const T& value)
    {
        return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
    }
    static std::string WideBytes(const std::wstring& text)
    {
        return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
    }
    // A folder under /System/YCS/Device ("Virtual\\key" ...), made level by
    // level when asked.
    static YDKRegistryKey Record(const std::wstring& path, bool create = false)
    {
        std::vector<std::wstring> levels = {L"YCS", L"Device"};
        size_t start = 0;
        while (start <= path.size())
        {
            const size_t end = std::min(path.find(L'\\', start), path.size());
            if (end > start)
                levels.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        return YCSOpenGlobalFolder(levels, create);
    }

    yoreltest::TestInstallation m_installation;
    std::unique_ptr<CaptureProcess> m_pProcess;
    YDKPtr<YCSDeviceManager> m_oDevices;
    YDKPtr<YCSPenManager> m_oPens;
    YDKPtr<YCSDeviceFactory> m_oDeviceFactory;
    YDKPtr<YCSPenFactory> m_oPenFactory;
};
} // namespace capturetest
