// The fixture of the USB and HID connection tests: a core of its own in a
// temporary installation, a recording logger, and the simulated bus and
// udev in place of the real ones.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "RecordingLogger.h"
#include "TestInstallation.h"
#include "YBSSimBus.h"
#include "YDKGlobals.h"
#include "YDKServices.h"

namespace ybstest
{
class SimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_installation = std::make_unique<yoreltest::TestInstallation>();
        m_core = std::make_unique<yoreltest::TestCore>();
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
        g_oDebug.Attach(&m_log);
    }
    void TearDown() override
    {
        YDKReleaseCoreServices();
        m_core.reset();
        m_installation.reset();
    }

    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    std::unique_ptr<yoreltest::TestCore> m_core;
    yoreltest::RecordingLogger m_log;
    SimBus m_bus;
    FakeUdev m_udev;
};
} // namespace ybstest
