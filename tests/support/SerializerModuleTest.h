// A test case of a serializer plug-in's module made in the test process:
// the module built on the root of a core that runs for the whole suite (the
// fixture's SetUpTestSuite makes `s_core`) and initialised, as the core's
// loader would; it binds the kit of this process. The object factory and
// the serializer manager are at hand.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "RunningCore.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "yom/YOMObjectModel.h"

namespace yoreltest
{
template <class Module> class SerializerModuleTest : public ::testing::Test
{
protected:
    static void TearDownTestSuite()
    {
        delete s_core;
        s_core = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_core != nullptr && s_core->Running());
        m_module.reset(new Module(s_core->Root()));
        ASSERT_TRUE(m_module->IsReady());
        ASSERT_TRUE(m_module->Initialize());
        m_home = std::getenv("HOME");
        g_oRoot->GetInterface(&m_factory);
        g_oRoot->GetInterface(&m_manager);
        ASSERT_FALSE(m_factory.IsNull());
        ASSERT_FALSE(m_manager.IsNull());
        ASSERT_FALSE(g_oGraphicsFactory.IsNull());
    }
    void TearDown() override
    {
        m_factory.Release();
        m_manager.Release();
        if (m_module)
            m_module->Shutdown();
        m_module.reset();
    }

    YOMSerializer* Serializer() { return m_module->GetSerializer(); }

    static RunningCore* s_core;
    std::unique_ptr<Module> m_module;
    std::string m_home;
    YDKPtr<YOMObjectFactory> m_factory;
    YDKPtr<YOMSerializerManager> m_manager;
};

template <class Module> RunningCore* SerializerModuleTest<Module>::s_core = nullptr;
} // namespace yoreltest
