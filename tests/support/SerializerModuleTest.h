// A test case of a serializer plug-in's module made in the test process:
// the module built on the root of a core that runs for the whole suite (the
// fixture's SetUpTestSuite makes `s_core`) and initialised, as the core's
// loader would; it binds the kit of this process. The object factory and
// the serializer manager are at hand.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunningCore.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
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

    // Loads the file into a new list (out); the serializer's answer.
    uint32_t Load(const std::filesystem::path& file, YDKPtr<YOSList>& out)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        const uint32_t code = Serializer()->Load(list, YDKFromUTF8(file.string().c_str()).c_str(), nullptr, nullptr, 0);
        out = list;
        return code;
    }
    // The one document a load of the file appends; a failure otherwise.
    YDKPtr<YOMDocument> LoadDocument(const std::filesystem::path& file)
    {
        YDKPtr<YOSList> list;
        EXPECT_EQ(0u, Load(file, list)) << file;
        YDKPtr<YOMDocument> document;
        YOSInterface* head = nullptr; // borrowed
        if (list->GetCount() == 1 && list->GetHead(&head) && head != nullptr)
            head->QueryInterface(IID_YOMDocument, document.Receive());
        EXPECT_FALSE(document.IsNull());
        return document;
    }
    // The objects of the page's one layer (none when it has another count).
    static std::vector<YDKPtr<YOMObject>> Objects(YOMDocument* document, uint32_t pageIndex)
    {
        std::vector<YDKPtr<YOMObject>> objects;
        YDKPtr<YOMObject> page, layer;
        if (!document->GetChild(pageIndex, &page) || page.IsNull() || page->GetChildCount() != 1 ||
            !page->GetChild(0, &layer) || layer.IsNull())
            return objects;
        for (uint32_t i = 0; i < layer->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            layer->GetChild(i, &child);
            objects.push_back(child);
        }
        return objects;
    }

    static RunningCore* s_core;
    std::unique_ptr<Module> m_module;
    std::string m_home;
    YDKPtr<YOMObjectFactory> m_factory;
    YDKPtr<YOMSerializerManager> m_manager;
};

template <class Module> RunningCore* SerializerModuleTest<Module>::s_core = nullptr;
} // namespace yoreltest
