// The fixture the device plug-ins' tests share: a core of its own in a
// temporary installation, the kit bound to it, and its logger replaced by a
// recording one. Link `yorel_testsupport` to use it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "RecordingLogger.h"
#include "TestInstallation.h"
#include "YDKGlobals.h"
#include "YDKServices.h"

namespace ybstest
{
class KitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_installation = std::make_unique<yoreltest::TestInstallation>();
        PrepareInstallation();
        m_core = std::make_unique<yoreltest::TestCore>();
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
        // The core's logger is not counted: putting ours in its place releases nothing.
        g_oDebug.Attach(&m_log);
    }
    void TearDown() override
    {
        YDKReleaseCoreServices();
        m_core.reset();
        m_installation.reset();
    }
    // Runs before the core is made.
    virtual void PrepareInstallation() {}

    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    std::unique_ptr<yoreltest::TestCore> m_core;
    yoreltest::RecordingLogger m_log;
};
} // namespace ybstest
