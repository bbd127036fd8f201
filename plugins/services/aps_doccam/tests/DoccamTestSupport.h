// A core of the test process with the kit bound and the graphics plug-in's
// services made in it: what a camera's pictures and events need.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "TestInstallation.h"
#include "YDKGlobals.h"
#include "YDKModule.h"
#include "YGSModuleImpl.h"
#include "YorelTestSupport.h"
#include "ygs/YGSGraphics.h"

namespace doccamtest
{
class GraphicsCore : public ::testing::Test
{
protected:
    GraphicsCore()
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
