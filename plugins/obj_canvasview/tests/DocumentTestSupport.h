// A core of the test process with the kit bound to the object view's
// archive, the object model's factory and serializer manager (with the
// native serializer) made in the process, and small builders of documents.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestInstallation.h"
#include "YDKGlobals.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKFacilities.h"
#include "YOSResource.h"
#include "ygs/YGSGraphics.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMObjectFactoryImpl.h"
#include "YGSModuleImpl.h"
#include "YOMServicesImpl.h"
#include "YorelTestSupport.h"
#include "ink/YOMInkSerializer.h"
#include "yom/YOMObjectModel.h"

namespace doctest
{
class DocumentTest : public ::testing::Test
{
protected:
    DocumentTest()
    {
        m_core.Core()->StartServices();
        // With the plug-in's own archive, as the module binds it.
        m_kit.reset(new YDKModule(m_core.Root(), L"obj_canvasview.yrf"));
        EXPECT_TRUE(m_kit->IsReady());
        m_factory.Attach(new YOMObjectFactoryImpl());
        YOMSerializerManagerImpl* serializers = new YOMSerializerManagerImpl();
        YOMInkSerializer* ink = new YOMInkSerializer();
        serializers->AddSerializer(ink);
        ink->Release();
        YOMGlobals().serializerManager.Attach(serializers);
        YOMGlobals().objectFactory = m_factory;
    }
    ~DocumentTest() override
    {
        YOMGlobals().serializerManager.Release();
        YOMGlobals().objectFactory.Release();
        m_factory.Release();
        m_kit.reset();
        m_core.Core()->StopServices();
    }

public:
    static YDKPtr<YOSString> String(const wchar_t* text)
    {
        YDKPtr<YOSString> string;
        g_oObjectFactory->CreateString(text, &string);
        return string;
    }
    static YDKPtr<YOSList> List(std::initializer_list<YOSInterface*> items)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (YOSInterface* item : items)
            list->AddTail(item);
        return list;
    }
    YDKPtr<YOMObject> Rect(const wchar_t* link = nullptr)
    {
        YDKPtr<YOMObject> object;
        m_factory->CreateRectangle(nullptr, 10, 10, 60, 50, 0.0f, 2.0f, 0xFF0000FFu, 0, 0xFF00FF00u, 255, &object);
        if (link != nullptr)
            object->SetMetadata(L"HYPERLINK", String(link), 0);
        return object;
    }
    YDKPtr<YOMObject> Layer(std::initializer_list<YOSInterface*> children)
    {
        YDKPtr<YOMObject> layer;
        m_factory->CreateLayer(nullptr, List(children), &layer);
        return layer;
    }
    YDKPtr<YOMObject> Group(std::initializer_list<YOSInterface*> children)
    {
        YDKPtr<YOMObject> group;
        m_factory->CreateGroup(nullptr, 0, 0, 100, 100, 0.0f, List(children), &group);
        return group;
    }
    YDKPtr<YOMPage> Page(std::initializer_list<YOSInterface*> objects = {}, const wchar_t* name = nullptr)
    {
        YDKPtr<YOMPage> page;
        YDKPtr<YOMObject> layer = Layer(objects);
        m_factory->CreatePage(nullptr, 1366, 768, 0xFFFFFFFFu, List({layer.Get()}), &page);
        if (name != nullptr)
            page->SetMetadata(L"NAME", String(name), 0);
        return page;
    }
    YDKPtr<YOMDocument> Document(std::initializer_list<YOSInterface*> pages)
    {
        YDKPtr<YOMDocument> document;
        m_factory->CreateDocument(nullptr, List(pages), &document);
        document->FinishBuild();
        document->PrepareForUse();
        return document;
    }
    static std::wstring Link(YOMObject* object)
    {
        YDKPtr<YOSObject> value;
        YDKPtr<YOSString> text;
        if (!object->GetMetadata(L"HYPERLINK", &value) || !value->QueryInterface(IID_YOSString, text.Receive()))
            return L"(none)";
        return text->GetBuffer();
    }
    // The first object of the first layer of page `index`.
    static YDKPtr<YOMObject> Object(YOMObject* document, uint32_t page, uint32_t index = 0)
    {
        YDKPtr<YOMObject> p, layer, object;
        document->GetChild(page, &p);
        p->GetChild(0, &layer);
        layer->GetChild(index, &object);
        return object;
    }

protected:
    yoreltest::TestInstallation m_installation;
    yoreltest::TestCore m_core;
    std::unique_ptr<YDKModule> m_kit;
    YDKPtr<YOMObjectFactory> m_factory;
};

// The graphics plug-in's services (image types, decoding, image tables)
// made in the process on top of the document fixture.
class GraphicsTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        m_graphics = new YGSModuleImpl(m_core.Root());
        ASSERT_TRUE(m_graphics->Initialize());
        // The archive's image table, bound as the module's facilities bind
        // it once the graphics plug-in reads image tables.
        YDKPtr<YOSResource> archive;
        YDKPtr<YOSResourceProperty> table;
        ASSERT_TRUE(g_oResourceFactory->OpenResource(L"obj_canvasview.yrf", L"resource.xml", &archive));
        ASSERT_TRUE(archive->GetProperty(L"IMAGETABLE", &table));
        ASSERT_TRUE(table.QueryInterface(g_oImageTable));
    }
    void TearDown() override
    {
        g_oImageTable.Release();
        m_graphics->Shutdown();
        m_graphics->Release();
    }

    YGSModuleImpl* m_graphics = nullptr;
};
} // namespace doctest
