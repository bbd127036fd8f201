// A core of the test process with the kit bound and the graphics plug-in's
// services made in it: what a camera's pictures and events need.
#pragma once

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "TestInstallation.h"
#include "YDCSimulatedVideoNode.h"
#include "YDKGlobals.h"
#include "YDKModule.h"
#include "YGSModuleImpl.h"
#include "YOSEvents.h"
#include "YorelTestSupport.h"
#include "ygs/YGSGraphics.h"

namespace doccamtest
{
// A small YUYV camera of one size and rate.
inline YDCSimulatedCamera SmallCamera()
{
    YDCSimulatedCamera camera;
    camera.formats = {V4L2_PIX_FMT_YUYV};
    camera.sizes = {YDCDiscreteSize(160, 120)};
    camera.intervals = {YDCDiscreteInterval(1, 30)};
    return camera;
}

// Records group, code and payload of each event of its sources, delivered
// by the test thread's event host.
class EventRecorder final : public YOSEventListenerCallback
{
public:
    EventRecorder() { g_oEventFactory->CreateEventListener(this, 0, &m_listener); }
    ~EventRecorder() override
    {
        YDKPtr<YOSEventHost> host;
        if (!g_oEventFactory.IsNull())
            g_oEventFactory->GetCurrentEventHost(&host);
        for (YDKPtr<YOSEventSource>& source : m_sources)
            if (!host.IsNull())
                host->RemoveSource(source, m_listener);
    }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    void Listen(YOSEventSource* source)
    {
        YDKPtr<YOSEventHost> host;
        g_oEventFactory->GetCurrentEventHost(&host);
        host->AddSource(source, m_listener);
        m_sources.emplace_back(source);
    }
    void OnEvent(YOSEvent* event) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen.push_back({event->GetCode() & 0xFFFFu, uint32_t(uintptr_t(YOSEventData(event->GetData())))});
    }
    // How many events of that group and code (0x0104: group 1, code 4)
    // with that payload came so far.
    size_t Count(uint32_t groupAndCode, uint32_t payload)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return size_t(std::count(m_seen.begin(), m_seen.end(), std::make_pair(groupAndCode, payload)));
    }

    // How many of that group and code came, whatever their payload.
    size_t Total(uint32_t groupAndCode)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return size_t(std::count_if(m_seen.begin(), m_seen.end(),
                                    [&](const std::pair<uint32_t, uint32_t>& seen) { return seen.first == groupAndCode; }));
    }
    // Group and code of each, in the order they came.
    std::vector<uint32_t> Order()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<uint32_t> order;
        for (const auto& seen : m_seen)
            order.push_back(seen.first);
        return order;
    }

private:
    YDKPtr<YOSEventListener> m_listener;
    std::vector<YDKPtr<YOSEventSource>> m_sources;
    std::mutex m_lock;
    std::vector<std::pair<uint32_t, uint32_t>> m_seen;
};

class GraphicsCore : public ::testing::Test
{
protected:
    // CreateCore's flags: a bus client unless told otherwise (1: the host).
    explicit GraphicsCore(int32_t flags = 2) : m_core("en_US.UTF-8", flags)
    {
        m_core.Core()->StartServices();
        m_kit.reset(new YDKModule(m_core.Root(), nullptr));
    }
    ~GraphicsCore() override
    {
        m_kit.reset();
        m_core.Core()->StopServices();
    }
    void SetUp() override
    {
        m_graphics = new YGSModuleImpl(m_core.Root());
        ASSERT_TRUE(m_graphics->Initialize());
        m_heldFactory = g_oGraphicsFactory;
        if (g_oGraphicsFactory.IsNull())
            m_core.Root()->GetInterface(IID_YGSGraphicsFactory, g_oGraphicsFactory.Receive());
        ASSERT_FALSE(g_oGraphicsFactory.IsNull());
    }
    void TearDown() override
    {
        g_oGraphicsFactory = m_heldFactory;
        m_graphics->Shutdown();
        m_graphics->Release();
    }

    yoreltest::TestInstallation m_installation;
    yoreltest::TestCore m_core;
    std::unique_ptr<YDKModule> m_kit;
    YGSModuleImpl* m_graphics = nullptr;
    YDKPtr<YGSGraphicsFactory> m_heldFactory;
};
} // namespace doccamtest
