// Repository tests that need the objects of assets: a core of the test
// process running with the object model and the graphics plug-in of the
// installation, and the demo pack as the build made it, imported into the
// test's installation. A test of the demo pack defines CONTENT_IMPORTER (the
// importer program) and CONTENT_DEMO_PACK (the pack file).
#pragma once

#include "ContentRepositorySupport.h"
#include "RunningCore.h"
#include "YDKFacilities.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace contenttest
{
// A core of this process running with the object model and the graphics
// plug-in of the installation.
class ObjectModelTest : public LocalRepositoryTest
{
protected:
    void SetUp() override
    {
        LocalRepositoryTest::SetUp();
        m_owner.Attach(CreateCore(2));
        yoreltest::runningcore::Code() = -1;
        const YOSIID wanted[] = {IID_YOMSerializerManager, IID_YGSGraphicsFactory};
        ASSERT_TRUE(m_owner->RunWithArguments(YOS_CORE_RUN_THREAD, &yoreltest::runningcore::NoteCode, nullptr, wanted,
                                              2));
        ASSERT_TRUE(yoreltest::WaitFor([] { return yoreltest::runningcore::Code() == YOS_CORE_STARTED; },
                                       std::chrono::seconds(60)));
        m_running = true;
        ASSERT_TRUE(m_core->Root()->GetInterface(&m_objects));
        ASSERT_TRUE(m_core->Root()->GetInterface(&m_graphics));
        ASSERT_TRUE(m_core->Root()->GetInterface(&m_serializers));
    }
    void TearDown() override
    {
        m_repository.Release();
        m_objects.Release();
        m_graphics.Release();
        m_serializers.Release();
        // Bound by the repository at its first thumbnail; the plug-in goes.
        g_oGraphicsFactory.Release();
        if (m_running && m_owner->Quit())
            yoreltest::WaitFor([] { return yoreltest::runningcore::Code() == YOS_CORE_STOPPED; },
                               std::chrono::seconds(60));
        m_owner.Release();
        LocalRepositoryTest::TearDown();
    }

    static std::string DataFile(YICAssetData* asset)
    {
        YDKPtr<YOSString> path;
        EXPECT_TRUE(asset->GetDataFile(&path));
        return Narrow(path->GetBuffer());
    }

    YDKPtr<YOSCore> m_owner;
    bool m_running = false;
    YDKPtr<YOMObjectFactory> m_objects;
    YDKPtr<YGSGraphicsFactory> m_graphics;
    YDKPtr<YOMSerializerManager> m_serializers;
};

#ifdef CONTENT_DEMO_PACK
// The demo pack as the build made it, installed into this test's
// installation by the importer, run as the suite's set-up runs it.
class DemoPackTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        if (HasFatalFailure())
            return;
        const yoreltest::ToolResult first = Import();
        ASSERT_EQ(first.status, 0) << first.output;
        ASSERT_EQ(first.output, "imported " + std::string(CONTENT_DEMO_PACK) + "\n");
        MakeDefault();
    }
    yoreltest::ToolResult Import()
    {
        return yoreltest::RunTool(Quoted(CONTENT_IMPORTER) + " --installation " + Quoted(m_installation.Dir()) + " " +
                                  Quoted(CONTENT_DEMO_PACK) + " 2>&1");
    }
    YDKPtr<YOSList> Assets(const wchar_t* tag)
    {
        YDKPtr<YOSList> assets;
        EXPECT_TRUE(AssetBase()->GetAssets(tag, 0x10100, 0, L"en_us", &assets));
        return assets;
    }
    static std::string SignatureOf(YICAssetData* asset)
    {
        YDKPtr<YOSString> text;
        asset->GetSignature(&text);
        return Narrow(TextOf(text).c_str());
    }
};
#endif
} // namespace contenttest
