// A core of the test process that hosts the bus, with its services
// started and the kit bound, a logger that keeps every record, a fake USB
// world in the test's HOME, and a main loop the test turns while it waits.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "RecordingLogger.h"
#include "TabletTestSupport.h"
#include "TestInstallation.h"
#include "YDKServices.h"
#include "YOSCore.h"

namespace tablettest
{
class TabletCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_installation = std::make_unique<yoreltest::TestInstallation>();
        m_pCore = CreateCore(1);
        ASSERT_TRUE(m_pCore->StartServices());
        m_pRoot = m_pCore->GetRoot();
        ASSERT_TRUE(YDKBindCoreServices(m_pRoot, nullptr));
        m_keptLogger = g_oDebug;
        g_oDebug.Assign(&logger);
        usb = std::make_unique<FakeUsb>(std::string(std::getenv("HOME")) + "/usb");
    }
    void TearDown() override
    {
        usb.reset();
        g_oDebug = m_keptLogger;
        m_keptLogger.Release();
        YDKReleaseCoreServices();
        m_pRoot->Release();
        m_pCore->StopServices();
        m_pCore->Release();
        m_installation.reset();
    }
public:
    // Turns the main loop (the scan timer ticks there) until the condition
    // holds; false when it did not within the deadline.
    static bool Pump(const std::function<bool()>& condition,
                     std::chrono::milliseconds deadline = std::chrono::seconds(30))
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        for (;;)
        {
            while (g_main_context_iteration(nullptr, FALSE))
                ;
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Turns the main loop for that long.
    static void PumpFor(std::chrono::milliseconds time)
    {
        Pump([] { return false; }, time);
    }

protected:
    yoreltest::RecordingLogger logger;
    std::unique_ptr<FakeUsb> usb;
    YOSRoot* m_pRoot = nullptr;

private:
    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    YOSCore* m_pCore = nullptr;
    YDKPtr<YOSDebug> m_keptLogger;
};
} // namespace tablettest
