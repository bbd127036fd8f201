// An asset's lesson object, loaded through the ".ink" serializer of the
// object model, which a core of this process loads from the installation
// together with the graphics plug-in.
#include <sys/stat.h>

#include <fstream>

#include "ContentRepositorySupport.h"
#include "RunningCore.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace contenttest
{
namespace
{
class AssetObjectTest : public LocalRepositoryTest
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
        // The repository finds the serializers when it is made.
        MakeDefault();
        TestPack pack;
        pack.name = L"Objects";
        pack.translations = {{L"en_us", L"Red", L"Red", L""}, {L"en_us", L"Missing", L"Missing", L""}};
        TestAsset red;
        red.signature = L"ASSET00001";
        red.name = L"Red";
        red.thumbnail = kPngThumbnail;
        red.tags = {{L"[colour]", 0, 0}};
        TestAsset missing = red;
        missing.signature = L"ASSET00002";
        missing.name = L"Missing";
        pack.assets = {red, missing};
        Write({pack});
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

    YDKPtr<YICAssetData> Asset(const wchar_t* signature)
    {
        YDKPtr<YOSList> assets;
        EXPECT_TRUE(AssetBase()->GetAssets(L"[colour]", 0, 0, L"en_us", &assets));
        for (YICAssetData* asset : ElementsOf<YICAssetData>(assets))
        {
            YDKPtr<YOSString> text;
            asset->GetSignature(&text);
            if (TextOf(text) == signature)
                return YDKPtr<YICAssetData>(asset);
        }
        ADD_FAILURE() << "no asset " << Narrow(signature);
        return YDKPtr<YICAssetData>();
    }
    std::string DataFile(YICAssetData* asset)
    {
        YDKPtr<YOSString> path;
        EXPECT_TRUE(asset->GetDataFile(&path));
        return Narrow(path->GetBuffer());
    }

    // A lesson of one page whose layer holds the picture at (0, 0).
    void WriteLesson(const std::string& path, uint32_t width, uint32_t height)
    {
        YDKPtr<YGSGraphics> surface;
        ASSERT_TRUE(m_graphics->CreateBitmapImage(width, height, &surface));
        YGSBitmapImage* picture = nullptr; // the surface's own
        ASSERT_TRUE(surface->GetImage(&picture));
        YDKPtr<YOMObject> image;
        ASSERT_TRUE(m_objects->CreateImageAt(nullptr, 0, 0, picture, &image));
        YDKPtr<YOMObject> layer;
        ASSERT_TRUE(m_objects->CreateLayer(nullptr, nullptr, &layer));
        layer->AppendChild(image.Get());
        YDKPtr<YOSList> layers;
        g_oObjectFactory->CreateList(&layers);
        layers->AddTail(layer.Get());
        YDKPtr<YOMPage> page;
        ASSERT_TRUE(m_objects->CreatePage(nullptr, float(width), float(height), 0xFFFFFFFFu, layers.Get(), &page));
        YDKPtr<YOSList> pages;
        g_oObjectFactory->CreateList(&pages);
        pages->AddTail(page.Get());
        YDKPtr<YOMDocument> document;
        ASSERT_TRUE(m_objects->CreateDocument(nullptr, pages.Get(), &document));
        document->FinishBuild();
        YDKPtr<YOMSerializer> ink;
        ASSERT_TRUE(m_serializers->FindSerializer(L"ink", &ink));
        YDKPtr<YOSList> documents;
        g_oObjectFactory->CreateList(&documents);
        documents->AddTail(document.Get());
        ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
        ASSERT_EQ(0u, ink->Save(documents.Get(), Wide(path).c_str(), 0, 0, nullptr, nullptr, 0));
    }

    YDKPtr<YOSCore> m_owner;
    bool m_running = false;
    YDKPtr<YOMObjectFactory> m_objects;
    YDKPtr<YGSGraphicsFactory> m_graphics;
    YDKPtr<YOMSerializerManager> m_serializers;
};

TEST_F(AssetObjectTest, AnAssetsLessonHandsOutItsFirstObject)
{
    const YDKPtr<YICAssetData> red = Asset(L"ASSET00001");
    ASSERT_FALSE(red.IsNull());
    const std::string path = DataFile(red.Get());
    std::string parents = path.substr(0, path.rfind('/'));
    ::mkdir(parents.substr(0, parents.rfind('/')).c_str(), 0755);
    WriteLesson(path, 40, 30);
    YDKPtr<YOMObject> object;
    ASSERT_TRUE(AssetBase()->LoadAssetObject(red.Get(), &object));
    ASSERT_FALSE(object.IsNull());
    float left = 0, top = 0, right = 0, bottom = 0, angle = 0;
    ASSERT_TRUE(object->GetBounds(&left, &top, &right, &bottom, &angle));
    EXPECT_FLOAT_EQ(right - left, 40.0f);
    EXPECT_FLOAT_EQ(bottom - top, 30.0f);
}

TEST_F(AssetObjectTest, WhatDoesNotLoadHandsOutNothing)
{
    const YDKPtr<YICAssetData> asset = Asset(L"ASSET00002");
    ASSERT_FALSE(asset.IsNull());
    const std::string path = DataFile(asset.Get());
    std::string parents = path.substr(0, path.rfind('/'));
    ::mkdir(parents.substr(0, parents.rfind('/')).c_str(), 0755);
    ::mkdir(parents.c_str(), 0755);
    struct Row
    {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Row> rows = {
        {"a missing file", [] {}},
        {"a folder", [&] { ::mkdir(path.c_str(), 0755); }},
        {"an empty zip", [&] { yoreltest::WriteFile(path, std::string("PK\x05\x06", 4) + std::string(18, '\0')); }},
        {"garbage", [&] { yoreltest::WriteFile(path, "not a lesson"); }},
    };
    for (const Row& row : rows)
    {
        ::rmdir(path.c_str());
        ::unlink(path.c_str());
        row.make();
        YDKPtr<YOMObject> object;
        EXPECT_TRUE(AssetBase()->LoadAssetObject(asset.Get(), &object)) << row.what;
        EXPECT_TRUE(object.IsNull()) << row.what;
    }
}
// The asset maker writes the lesson an asset's data file holds.
TEST_F(AssetObjectTest, TheAssetMakerTurnsAPictureIntoTheAssetsLesson)
{
    const YDKPtr<YICAssetData> red = Asset(L"ASSET00001");
    ASSERT_FALSE(red.IsNull());
    const std::string path = DataFile(red.Get());
    std::string parents = path.substr(0, path.rfind('/'));
    ::mkdir(parents.substr(0, parents.rfind('/')).c_str(), 0755);
    ::mkdir(parents.c_str(), 0755);
    const std::string picture = Home() + "/red.png";
    const std::string thumbnail = Home() + "/red-thumb.png";
    {
        // 100 x 50, so that the thumbnail is 64 x 32.
        YDKPtr<YGSGraphics> surface;
        ASSERT_TRUE(m_graphics->CreateBitmapImage(100, 50, &surface));
        surface->FillRectangle(0, 0, 100, 50, 0xFFCC2020u);
        YGSBitmapImage* image = nullptr; // the surface's own
        ASSERT_TRUE(surface->GetImage(&image));
        ASSERT_TRUE(YDKSaveImageToFile(image, Wide(picture).c_str()));
    }
    const std::string tool = Quoted(ASSET_MAKER);
    yoreltest::ToolResult made =
        yoreltest::RunTool(tool + " " + Quoted(picture) + " " + Quoted(path) + " --thumb " + Quoted(thumbnail) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_EQ(yoreltest::RunTool("unzip -tq " + Quoted(path) + " >/dev/null 2>&1").status, 0);
    YDKPtr<YOMObject> object;
    ASSERT_TRUE(AssetBase()->LoadAssetObject(red.Get(), &object));
    ASSERT_FALSE(object.IsNull());
    float left = 0, top = 0, right = 0, bottom = 0, angle = 0;
    ASSERT_TRUE(object->GetBounds(&left, &top, &right, &bottom, &angle));
    EXPECT_FLOAT_EQ(right - left, 100.0f);
    EXPECT_FLOAT_EQ(bottom - top, 50.0f);
    YDKPtr<YGSBitmapImage> small;
    const std::string bytes = yoreltest::ReadFile(thumbnail);
    ASSERT_TRUE(YDKDecodeImage(bytes.data(), bytes.size(), L"image/png", &small));
    EXPECT_EQ(small->GetWidth(), 64u);
    EXPECT_EQ(small->GetHeight(), 32u);

    // A group of three.
    made = yoreltest::RunTool(tool + " " + Quoted(picture) + " " + Quoted(path) + " --group 3 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    object.Release();
    ASSERT_TRUE(AssetBase()->LoadAssetObject(red.Get(), &object));
    ASSERT_FALSE(object.IsNull());
    EXPECT_EQ(object->GetChildCount(), 3u);

    // What it cannot read leaves nothing behind and says why in one line.
    struct Row
    {
        std::string arguments;
        int status;
        const char* says;
    };
    yoreltest::WriteFile(Home() + "/text.png", "not a picture");
    const std::string out = Home() + "/out.ink";
    for (const Row& row : std::vector<Row>{
             {Quoted(Home() + "/missing.png") + " " + Quoted(out), 1, "cannot read"},
             {Quoted(Home() + "/text.png") + " " + Quoted(out), 1, "is no PNG picture"},
             {Quoted(picture) + " " + Quoted(out) + " --group 0", 2, "usage:"},
             {Quoted(picture), 2, "usage:"}})
    {
        made = yoreltest::RunTool(tool + " " + row.arguments + " 2>&1");
        EXPECT_EQ(made.status, row.status) << row.arguments;
        EXPECT_NE(made.output.find(row.says), std::string::npos) << made.output;
        EXPECT_EQ(std::count(made.output.begin(), made.output.end(), '\n'), 1) << made.output;
        EXPECT_FALSE(Exists(out)) << row.arguments;
    }
}
} // namespace
} // namespace contenttest
