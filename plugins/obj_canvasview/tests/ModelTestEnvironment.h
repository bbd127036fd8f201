// The object model's plug-in in the core of a test program on the real
// window system (WindowTestSupport.h), loaded once for the program unless
// the core has it already. OBJECTMODEL_PLUGIN names the plug-in's file.
#pragma once

#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "YOSCore.h"
#include "YorelTestSupport.h"
#include "yom/YOMObjectModel.h"

namespace canvastest
{
class ModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        YOSRoot* root = yoreltest::Process().core->Root();
        ASSERT_TRUE(root->GetInterface(IID_YOSLoader, m_loader.Receive()));
        YDKPtr<YOSInterface> model;
        if (!root->GetInterface(IID_YOMObjectFactory, model.Receive()))
        {
            ASSERT_TRUE(m_loader->LoadModule(yoreltest::Wide(OBJECTMODEL_PLUGIN).c_str(), &m_module));
            ASSERT_TRUE(root->AddModule(m_module));
        }
    }
    void TearDown() override
    {
        if (m_module != nullptr)
        {
            YOSRoot* root = yoreltest::Process().core->Root();
            root->RemoveModule(m_module);
            m_loader->UnloadModule(m_module);
        }
        m_loader.Release();
    }

private:
    YDKPtr<YOSLoader> m_loader;
    YOSModule* m_module = nullptr;
};
} // namespace canvastest
