// A core made in the test process with the hub device system built in (not
// loaded from the plug-in), in a temporary installation with its services
// running so that event hosts deliver, and a listener that records the hub
// events of the sources it is given.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "EventHostDrain.h"
#include "RecordingLogger.h"
#include "TestInstallation.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YDKServices.h"
#include "YHDModel.h"
#include "YHDRelayModule.h"
#include "YorelTestSupport.h"

namespace hubtest
{
// A snapshot that holds nothing: source and hub are bare pointers, good for comparing, and may be
// used as objects only while something else keeps them alive.
struct SeenEvent
{
    YOSEventSource* source;
    uint32_t group;
    uint32_t code;
    // The first value after the source (the hub) and the rest of the record.
    void* hub;
    std::vector<uint8_t> record;
};

class HubRecorder final : public YOSEventListenerCallback
{
public:
    // Needs the event factory to be bound already, so a recorder can only be made once the
    // HubProcess is up.
    HubRecorder() { g_oEventFactory->CreateEventListener(this, 0, &m_listener); }
    ~HubRecorder() override { StopAll(); }
    HubRecorder(const HubRecorder&) = delete;
    HubRecorder& operator=(const HubRecorder&) = delete;

    // Keeps a hold on the source so that StopAll can detach it later. Both ask for the current
    // event host, so they must be called where that is the same host.
    void Listen(YOSEventSource* source)
    {
        YDKPtr<YOSEventHost> host;
        g_oEventFactory->GetCurrentEventHost(&host);
        host->AddSource(source, m_listener);
        m_sources.emplace_back(source);
    }
    void StopAll()
    {
        YDKPtr<YOSEventHost> host;
        // When the core services are already released there is no host to detach from, and only
        // the holds on the sources are dropped.
        if (!g_oEventFactory.IsNull())
            g_oEventFactory->GetCurrentEventHost(&host);
        for (YDKPtr<YOSEventSource>& source : m_sources)
            if (!host.IsNull())
                host->RemoveSource(source, m_listener);
        m_sources.clear();
    }
    // Keeps every event it sees until Clear (so what they hold stays).
    void KeepEvents(bool keep) { m_keep = keep; }
    void OnEach(std::function<void(YOSEvent*)> hook) { m_hook = std::move(hook); }

    void OnEvent(YOSEvent* event) override
    {
        // The hook comes before the type filter and outside the lock, so it sees events of other
        // types too and may call Count or Events without deadlock. It is read unguarded, so set it
        // before the first Listen.
        if (m_hook)
            m_hook(event);
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) != g_nYHDEventType)
            return;
        const YOS_EVENT_RECORD* record = event->GetData();
        // The copy runs over the record's own size, so the fields behind the header of a device
        // event are kept as well.
        SeenEvent seen{static_cast<YOSEventSource*>(YOSEventSender(record)), YOSEventGroup(id), YOSEventCode(id),
                       YOSEventData(record),
                       std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(record),
                                            reinterpret_cast<const uint8_t*>(record) + record->size)};
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(std::move(seen));
        if (m_keep)
            m_kept.emplace_back(event);
    }
    std::vector<SeenEvent> Events()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    // A null source matches events from each source. A rename heard on both the hub and the
    // manager then counts as 2, and as 1 when one of the sources is given.
    size_t Count(uint32_t group, uint32_t code, const void* source = nullptr)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        size_t n = 0;
        for (const SeenEvent& seen : m_events)
            n += seen.group == group && seen.code == code && (source == nullptr || seen.source == source) ? 1 : 0;
        return n;
    }
    bool WaitCount(uint32_t group, uint32_t code, size_t count, const void* source = nullptr)
    {
        // Satisfied by at least the count, reckoned since the last Clear: 3 events pass a wait for
        // 2. To prove that no more came, Drain and compare Count.
        return yoreltest::WaitFor([&] { return Count(group, code, source) >= count; });
    }
    void Clear()
    {
        // Declared outside the locked block so that the kept events are released after the unlock.
        // Releasing one may run its trigger and post further events, and m_lock is not recursive.
        std::vector<YDKPtr<YOSEvent>> kept;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_events.clear();
            kept.swap(m_kept);
        }
    }

private:
    YDKPtr<YOSEventListener> m_listener;
    std::vector<YDKPtr<YOSEventSource>> m_sources;
    std::function<void(YOSEvent*)> m_hook;
    bool m_keep = false;
    std::mutex m_lock;
    std::vector<SeenEvent> m_events;
    std::vector<YDKPtr<YOSEvent>> m_kept;
};

// Waits until what was posted on the default host so far has been handed
// out, twice (the manager posts again what it relays).
inline void Drain()
{
    for (int round = 0; round < 2; ++round)
        EXPECT_TRUE(yoreltest::DrainDefaultEventHost(g_oEventFactory));
}

// The hub device system of one process, services started.
class HubProcess
{
public:
    HubProcess() : m_core("en_US.UTF-8", 1)
    {
        // The globals are bound before the module is made, as the hub model reads them, and the
        // services start only once the module is initialized.
        m_bound = YDKBindCoreServices(m_core.Root(), nullptr);
        m_module = new YHDRelayModule(m_core.Root());
        m_initialized = m_module->Initialize() != 0;
        m_core.Core()->StartServices();
    }
    ~HubProcess()
    {
        // Takes things down in the reverse order: deliveries stop before the module shuts down,
        // and the globals go last because the teardown still uses them. The core itself is
        // destroyed after this body.
        m_core.Core()->StopServices();
        if (m_initialized)
            m_module->Shutdown();
        m_module->Release();
        m_core.Core()->UnloadAllModules();
        if (m_bound)
            YDKReleaseCoreServices();
    }
    HubProcess(const HubProcess&) = delete;
    HubProcess& operator=(const HubProcess&) = delete;

    bool IsInitialized() const { return m_initialized; }
    void ShutdownModule()
    {
        if (m_initialized)
            m_module->Shutdown();
        // Cleared so that the destructor does not shut the module down a second time.
        m_initialized = false;
    }
    YOSRoot* Root() const { return m_core.Root(); }
    YHDRelayModule* Module() const { return m_module; }
    template <class T> YDKPtr<T> Get() const { return m_core.Get<T>(); }

private:
    yoreltest::TestCore m_core;
    bool m_bound = false;
    YHDRelayModule* m_module = nullptr;
    bool m_initialized = false;
};

class HubModelTest : public ::testing::Test
{
protected:
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }
    void Start()
    {
        // Made once and kept by Stop, so a test that calls Stop and then Start runs a second
        // process on the same installation.
        if (!m_installation)
            m_installation = std::make_unique<yoreltest::TestInstallation>();
        m_process = std::make_unique<HubProcess>();
        ASSERT_TRUE(m_process->IsInitialized());
        // The core's logger is not counted: putting ours in its place
        // releases nothing.
        g_oDebug.Attach(&m_log);
        m_manager = m_process->Get<YHDHubManager>();
        m_factory = m_process->Get<YHDHubFactory>();
        ASSERT_FALSE(m_manager.IsNull());
        ASSERT_FALSE(m_factory.IsNull());
    }
    void Stop()
    {
        // These point to objects of the module, so they have to be let go before the process is
        // taken down.
        m_manager.Release();
        m_factory.Release();
        m_process.reset();
    }
    // A failure is recorded but does not end the test, and the pointer returned is then null.
    // Asking again with the same ids gives another hold on the same hub.
    YDKPtr<YHDHub> Hub(uint32_t productId, uint32_t hubId, const wchar_t* name = nullptr)
    {
        YDKPtr<YHDHub> hub;
        EXPECT_TRUE(m_factory->CreateHub(productId, hubId, name, &hub));
        return hub;
    }
    YDKPtr<YHDDevice> Device(YHDHub* hub, uint32_t productId, uint32_t deviceId, YOSList* firmware = nullptr,
                             const wchar_t* name = nullptr)
    {
        YDKPtr<YHDDevice> device;
        EXPECT_TRUE(m_factory->CreateDevice(hub, productId, deviceId, firmware, name, nullptr, &device));
        return device;
    }
    static YDKPtr<YOSEventSource> SourceOf(YHDHub* hub)
    {
        YDKPtr<YOSEventSource> source;
        hub->GetEventSource(&source);
        return source;
    }
    YDKPtr<YOSEventSource> ManagerSource()
    {
        YDKPtr<YOSEventSource> source;
        m_manager->GetEventSource(&source);
        return source;
    }

    // Declared first and so destroyed last: the process below may still log through it while it is
    // being torn down.
    yoreltest::RecordingLogger m_log;
    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    std::unique_ptr<HubProcess> m_process;
    YDKPtr<YHDHubManager> m_manager;
    YDKPtr<YHDHubFactory> m_factory;
};
} // namespace hubtest
