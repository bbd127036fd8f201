// An asset's lesson object, loaded through the ".ink" serializer of the
// object model, which a core of this process loads from the installation
// together with the graphics plug-in.
#include <sys/stat.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>

#include "ContentObjectModelSupport.h"
#include "ProcessPeer.h"
#include "RunningCore.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace contenttest
{
namespace
{
// Checks the way from a content pack to the objects a lesson shows, using the real serializers,
// asset maker, importer and pack tool. The first tests write an asset's data file themselves, or
// let the asset maker do it, and load it back through the asset base. The demo pack's tests then
// compare an installed pack with golden texts, with the generator's pictures and with a second
// build of the same pack. The last test runs the start script on a staged tree. Helpers reduce
// items and pixels to sorted text and checksums, so that results can be compared from run to run.
class AssetObjectTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the lines below would run on a half-made fixture.
        if (HasFatalFailure())
            return;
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
        // The copy keeps the thumbnail and the tag, so one query by tag finds both assets and only
        // the signature tells them apart.
        TestAsset missing = red;
        missing.signature = L"ASSET00002";
        missing.name = L"Missing";
        pack.assets = {red, missing};
        Write({pack});
    }

    // Asks for everything under the shared tag and picks the asset by its signature. ElementsOf
    // doesn't retain what it returns and the list goes away with this function, so the asset is
    // handed out in an owning pointer. An unknown signature records a failure and gives a null
    // pointer, which callers check before they use it.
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
    // A lesson of one page whose layer holds the picture at (0, 0).
    void WriteLesson(const std::string& path, uint32_t width, uint32_t height)
    {
        YDKPtr<YGSGraphics> surface;
        ASSERT_TRUE(m_graphics->CreateBitmapImage(width, height, &surface));
        YGSBitmapImage* picture = nullptr; // the surface's own
        ASSERT_TRUE(surface->GetImage(&picture));
        YDKPtr<YOMObject> image;
        ASSERT_TRUE(m_objects->CreateImageAt(nullptr, 0, 0, picture, &image));
        // The lesson is built from the inside out, because each creator takes its finished
        // contents: the image goes into the layer, the layer list into the page, and the page list
        // into the document.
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
        // Ends the building phase before the document is handed to the serializer.
        document->FinishBuild();
        YDKPtr<YOMSerializer> ink;
        ASSERT_TRUE(m_serializers->FindSerializer(L"ink", &ink));
        YDKPtr<YOSList> documents;
        g_oObjectFactory->CreateList(&documents);
        documents->AddTail(document.Get());
        ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
        // Save reports success as zero. The mkdir before it makes one level only, so the folder
        // above the lesson's own folder must already exist; the tests create it first.
        ASSERT_EQ(0u, ink->Save(documents.Get(), Wide(path).c_str(), 0, 0, nullptr, nullptr, 0));
    }
};

TEST_F(AssetObjectTest, AnAssetsLessonHandsOutItsFirstObject)
{
    const YDKPtr<YICAssetData> red = Asset(L"ASSET00001");
    ASSERT_FALSE(red.IsNull());
    const std::string path = DataFile(red.Get());
    // Cutting the path at its last slash gives the lesson's folder, and cutting again gives the
    // folder above it. For a/b/c.ink these are a/b and a. The outer one is made here and the inner
    // one by WriteLesson.
    std::string parents = path.substr(0, path.rfind('/'));
    ::mkdir(parents.substr(0, parents.rfind('/')).c_str(), 0755);
    WriteLesson(path, 40, 30);
    YDKPtr<YOMObject> object;
    ASSERT_TRUE(AssetBase()->LoadAssetObject(red.Get(), &object));
    ASSERT_FALSE(object.IsNull());
    float left = 0, top = 0, right = 0, bottom = 0, angle = 0;
    ASSERT_TRUE(object->GetBounds(&left, &top, &right, &bottom, &angle));
    // The picture was 40 by 30 and was placed at the origin, but only the size is compared, so the
    // test doesn't depend on where the loaded object lies.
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
    // Each row leaves something different at the asset's data path. The empty zip is just the end
    // record of an archive: 4 signature bytes and 18 zero bytes, 22 in all, which is valid but has
    // no entries. The last row is a well-formed archive whose document has no page to take an
    // object from.
    const std::vector<Row> rows = {
        {"a missing file", [] {}},
        {"a folder", [&] { ::mkdir(path.c_str(), 0755); }},
        {"an empty zip", [&] { yoreltest::WriteFile(path, std::string("PK\x05\x06", 4) + std::string(18, '\0')); }},
        {"garbage", [&] { yoreltest::WriteFile(path, "not a lesson"); }},
        {"a lesson without pages", [&] {
             yoreltest::WriteZip(path, {{L"mimetype", "application/x-yorel-ink"},
                                        {L"document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                          "<INKDOC VERSION=\"2\" MIN_READER=\"1\" ID=\"1\" "
                                                          "CURRENT_PAGE=\"0\" PAD=\"0\"/>"}});
         }},
    };
    // The previous row may have left a folder or a file, so both removals are tried and the one
    // that doesn't fit fails without effect. Without them a leftover folder would keep the next
    // row from writing its file.
    for (const Row& row : rows)
    {
        ::rmdir(path.c_str());
        ::unlink(path.c_str());
        row.make();
        YDKPtr<YOMObject> object;
        // A data file that can't be loaded still counts as an answered call: the result is true
        // and the object stays null. The asset without a data file, further down, gets false
        // instead, so callers have to look at the object as well as at the result.
        EXPECT_TRUE(AssetBase()->LoadAssetObject(asset.Get(), &object)) << row.what;
        EXPECT_TRUE(object.IsNull()) << row.what;
    }
    // An asset without a data file has nothing to load.
    YDKPtr<YICAssetData> bare;
    ASSERT_TRUE(m_factory->CreateAssetData(7, 0x10100, L"", nullptr, &bare));
    YDKPtr<YOMObject> object;
    EXPECT_FALSE(AssetBase()->LoadAssetObject(bare.Get(), &object));
    EXPECT_TRUE(object.IsNull());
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
    // These two lie outside the repository's folders; only the lesson itself goes to the asset's
    // data path, where the repository will look for it.
    const std::string picture = Home() + "/red.png";
    const std::string thumbnail = Home() + "/red-thumb.png";
    {
        // 100 x 50, so that the thumbnail is 64 x 32.
        YDKPtr<YGSGraphics> surface;
        // The longer side comes down from 100 to 64, a factor of 0.64, and the same factor takes
        // 50 to 32.
        ASSERT_TRUE(m_graphics->CreateBitmapImage(100, 50, &surface));
        surface->FillRectangle(0, 0, 100, 50, 0xFFCC2020u);
        YGSBitmapImage* image = nullptr; // the surface's own
        ASSERT_TRUE(surface->GetImage(&image));
        ASSERT_TRUE(YDKSaveImageToFile(image, Wide(picture).c_str()));
    }
    const std::string tool = Quoted(ASSET_MAKER);
    // The error stream is joined to the output, so a failed assertion can show what the tool
    // complained about.
    yoreltest::ToolResult made =
        yoreltest::RunTool(tool + " " + Quoted(picture) + " " + Quoted(path) + " --thumb " + Quoted(thumbnail) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    // Lets an independent program check the archive's checksums before the repository reads the
    // lesson.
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
    // Lets go of the first lesson's object before the pointer receives again; otherwise the checks
    // below might look at the old object.
    object.Release();
    ASSERT_TRUE(AssetBase()->LoadAssetObject(red.Get(), &object));
    ASSERT_FALSE(object.IsNull());
    // The tool overwrote the lesson at the same path, so seeing three children also shows that the
    // asset base read the file again.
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
    // Status 1 stands for input that was tried and couldn't be read, and status 2 for a command
    // line that was refused, such as a group of zero or a missing output path.
    for (const Row& row : std::vector<Row>{
             {Quoted(Home() + "/missing.png") + " " + Quoted(out), 1, "cannot read"},
             {Quoted(Home() + "/text.png") + " " + Quoted(out), 1, "is no PNG picture"},
             {Quoted(picture) + " " + Quoted(out) + " --group 0", 2, "usage:"},
             {Quoted(picture), 2, "usage:"}})
    {
        made = yoreltest::RunTool(tool + " " + row.arguments + " 2>&1");
        EXPECT_EQ(made.status, row.status) << row.arguments;
        EXPECT_NE(made.output.find(row.says), std::string::npos) << made.output;
        // One newline in the joined output means one line of message, so extra diagnostics from a
        // library would fail here too.
        EXPECT_EQ(std::count(made.output.begin(), made.output.end(), '\n'), 1) << made.output;
        // All the rows that name an output share this path, so the check also guarantees that the
        // next row starts without a file.
        EXPECT_FALSE(Exists(out)) << row.arguments;
    }
}

// The lesson is written through the atomic save: the maker killed while it
// writes leaves no output.
TEST_F(AssetObjectTest, TheAssetMakerKilledWhileWritingLeavesNoLesson)
{
    const std::string folder = Home() + "/made";
    ::mkdir(folder.c_str(), 0755);
    const std::string picture = Home() + "/noise.png";
    {
        // Noise: slow to compress, so the write takes a while.
        const uint32_t width = 2400;
        const uint32_t height = 1800;
        YDKPtr<YGSGraphics> surface;
        ASSERT_TRUE(m_graphics->CreateBitmapImage(width, height, &surface));
        YGSBitmapImage* image = nullptr; // the surface's own
        ASSERT_TRUE(surface->GetImage(&image));
        // One 32-bit value per pixel, 4,320,000 in all; the cast makes the multiplication run in
        // size_t.
        std::vector<uint32_t> pixels(size_t(width) * height);
        // A fixed seed gives the same noise on each run. Unsigned arithmetic wraps at 32 bits: the
        // first step takes 12345 to 0x05391C44, and setting the alpha byte makes the pixel
        // 0xFF391C44. The state itself keeps its own top byte, because the alpha is added only
        // after the assignment.
        uint32_t state = 12345;
        for (uint32_t& pixel : pixels)
            pixel = (state = state * 1664525u + 1013904223u) | 0xFF000000u;
        ASSERT_TRUE(image->SetPixelData(pixels.data()));
        ASSERT_TRUE(YDKSaveImageToFile(image, Wide(picture).c_str()));
    }
    const std::string out = folder + "/out.ink";
    yoreltest::ProcessPeer maker(ASSET_MAKER, {picture, out});
    ASSERT_GT(maker.Pid(), 0);
    // The unfinished file is recognised by its leading dot, the output's name and the maker's
    // process id. The process id is known only after the start, so the name is built here, and the
    // listing needs -a to show a dot file.
    const std::string temporary = ".out.ink." + std::to_string(maker.Pid()) + ".";
    const auto Writing = [&] {
        return yoreltest::RunTool("ls -a " + Quoted(folder)).output.find(temporary) != std::string::npos;
    };
    // Waiting for either file ends the wait early when the maker has already finished. The
    // assertion after it then reports that the kill came too late, instead of letting the test
    // pass or fail for the wrong reason.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Writing() || Exists(out); }, std::chrono::seconds(120)));
    ASSERT_FALSE(Exists(out)) << "the write was over before it was seen";
    // SIGKILL can't be caught, so the maker gets no chance to tidy up; the missing output must
    // come from the way the file is written. The exit is awaited first, so that nothing can still
    // appear when the folder is checked.
    maker.Signal(SIGKILL);
    maker.WaitExit();
    EXPECT_FALSE(Exists(out));
}

// Compares with the checked-in text; a changed pack writes the new text
// beside the test's output to be looked at and checked in.
void ExpectGolden(const std::string& name, const std::string& text)
{
    // The failure is not fatal, so a test that compares a golden text halfway through still runs
    // its remaining checks.
    const std::string golden = SourceFile("data/" + name);
    if (yoreltest::ReadFile(golden) == text)
        return;
    const std::string fresh = std::string(CONTENT_TEST_OUTPUT) + "/" + name;
    yoreltest::WriteFile(fresh, text);
    ADD_FAILURE() << golden << " differs from what the pack gives: see " << fresh;
}

// CRC-32 (the zip and PNG one) of the pixels as RGBA bytes.
uint32_t PixelCrc(YGSBitmapImage* image)
{
    // Four bytes for each pixel. An image without pixels, or one whose pixels can't be fetched,
    // gives 0.
    std::vector<uint8_t> pixels(size_t(image->GetWidth()) * image->GetHeight() * 4);
    if (pixels.empty() || !image->GetPixelData(pixels.data()))
        return 0;
    // Starting from all ones and inverting at the end is part of this checksum's definition;
    // leaving out either would give values that other CRC-32 tools don't reproduce.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (const size_t k : {i + 2, i + 1, i, i + 3}) // stored blue, green, red, alpha
        {
            crc ^= pixels[k];
            // Works on one bit at a time, lowest first. Subtracting the low bit from zero gives a
            // mask: a 1 becomes 0xFFFFFFFF and lets the polynomial through, a 0 stays 0 and leaves
            // a plain shift.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    return ~crc;
}

// Writes each item as its key, an equals sign and its text in the given locale, with a space in
// front: an item keyed dog with the text Dog adds " dog=Dog". Sorting makes the result independent
// of the order in which the items arrive, and a missing translation shows up as the marker text
// from Property.
std::string Entries(YOSList* items, const wchar_t* locale)
{
    std::vector<std::string> entries;
    for (YICItem* item : ElementsOf<YICItem>(items))
        entries.push_back(Narrow(Property(item, YIC_PROPERTY_KEY).c_str()) + "=" +
                          Narrow(Property(item, locale).c_str()));
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const std::string& entry : entries)
        text += " " + entry;
    return text;
}

TEST_F(DemoPackTest, TheWizardsQuestionsHaveTheirAnswersAndASecondImportAddsNothing)
{
    // The dump of the whole database is taken before the second import and compared after it, so
    // any added or changed row that the tool prints is noticed, not just the importer's message.
    const std::string before = yoreltest::RunTool(PackTool() + " dump " + Quoted(DefaultPath())).output;
    const yoreltest::ToolResult again = Import();
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(again.output, "already installed " + std::string(CONTENT_DEMO_PACK) + "\n");
    EXPECT_EQ(yoreltest::RunTool(PackTool() + " dump " + Quoted(DefaultPath())).output, before);
    // A pack that is not there: one line with the import's reason.
    const yoreltest::ToolResult refused = yoreltest::RunTool(Quoted(CONTENT_IMPORTER) + " --installation " +
                                                             Quoted(m_installation.Dir()) + " " +
                                                             Quoted(Home() + "/none.ycf") + " 2>&1");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("none.ycf did not import: Failed to open file"), std::string::npos)
        << refused.output;
    EXPECT_EQ(std::count(refused.output.begin(), refused.output.end(), '\n'), 1) << refused.output;

    // Collects the answers in a fixed order for the golden comparison at the end. Changing the
    // order of the loops or the wording of a line changes the golden text as well.
    std::string dump;
    for (const wchar_t* locale : {L"en_us", L"fr_fr", L"de_de"})
    {
        YDKPtr<YOSList> subjects;
        ASSERT_TRUE(Knowledge()->GetSubjects(locale, 0, 0, &subjects));
        EXPECT_EQ(Strings(subjects), std::vector<std::wstring>{L"SCIENCE"}) << Narrow(locale);
        dump += "subjects " + Narrow(locale) + ":";
        for (const std::wstring& subject : Strings(subjects))
            dump += " " + Narrow(subject.c_str());
        dump += "\n";
    }
    YDKPtr<YOSArray> ages;
    ASSERT_TRUE(Knowledge()->GetAges(L"SCIENCE", &ages));
    std::vector<unsigned> years;
    dump += "ages:";
    for (YOSObject* age : ElementsOf<YOSObject>(ages))
    {
        // The ages arrive as boxed unsigned integers and have to be unwrapped one by one.
        years.push_back(YDKObject<unsigned int>::FromElement(age)->GetValue());
        dump += " " + std::to_string(years.back());
    }
    dump += "\n";
    EXPECT_EQ(years, (std::vector<unsigned>{5, 6, 7, 8, 9, 10, 11, 12, 13}));

    for (const wchar_t* locale : {L"en_us", L"fr_fr", L"de_de"})
    {
        YDKPtr<YOSList> attributes;
        ASSERT_EQ(Knowledge()->GetAttributes(locale, L"SCIENCE", 5, 13, 2, &attributes), YIC_ATTRIBUTES_FOUND);
        dump += "attributes " + Narrow(locale) + ":" + Entries(attributes, locale) + "\n";
        // isa links entities; the wizard sorts by the others.
        EXPECT_EQ(Sorted(Keys(attributes)), (std::vector<std::wstring>{L"diet", L"habitat", L"isa", L"legs"}));
        // The database gives them in no fixed order.
        std::vector<YICItem*> byKey = ElementsOf<YICItem>(attributes);
        // The values and facts of each attribute are appended in this order, so without the sort
        // the golden text would change from run to run.
        std::sort(byKey.begin(), byKey.end(), [](YICItem* a, YICItem* b) {
            return Property(a, YIC_PROPERTY_KEY) < Property(b, YIC_PROPERTY_KEY);
        });
        for (YICItem* attribute : byKey)
        {
            const std::wstring key = Property(attribute, YIC_PROPERTY_KEY);
            YDKPtr<YOSList> values;
            ASSERT_TRUE(Knowledge()->GetAttributeValues(locale, L"SCIENCE", 5, 13, attribute, &values));
            EXPECT_GE(values->GetCount(), 2u) << Narrow(key.c_str());
            if (key == L"habitat")
            {
                EXPECT_EQ(Sorted(Keys(values)), (std::vector<std::wstring>{L"air", L"land", L"water"}));
            }
            // The values of isa stay out of the dump, but its facts are still written further
            // down.
            if (key != L"isa")
                dump += "values " + Narrow(key.c_str()) + " " + Narrow(locale) + ":" + Entries(values, locale) + "\n";
            // Facts are listed by their untranslated keys, so one locale is enough; the others
            // would repeat the same lines.
            if (std::wstring(locale) != L"en_us")
                continue;
            YDKPtr<YOSList> facts;
            // The null entity and null value leave both open, so all facts of this one attribute
            // in the age range come back.
            ASSERT_TRUE(Knowledge()->GetFacts(locale, nullptr, attribute, nullptr, L"SCIENCE", 5, 13, &facts));
            std::vector<std::string> lines;
            for (YICFact* fact : ElementsOf<YICFact>(facts))
            {
                YDKPtr<YICItem> entity;
                YDKPtr<YICItem> value;
                ASSERT_TRUE(fact->GetEntity(&entity));
                ASSERT_TRUE(fact->GetValue(&value));
                int32_t from = 0;
                int32_t to = 0;
                fact->GetAgeRange(&from, &to);
                // A line reads like "dog isa mammal (5-13)"; a negated fact has "not" before the
                // value, as in "penguin habitat not air (5-13)".
                lines.push_back(Narrow(Property(entity.Get(), YIC_PROPERTY_KEY).c_str()) + " " + Narrow(key.c_str()) +
                                (fact->IsNegated() ? " not " : " ") +
                                Narrow(Property(value.Get(), YIC_PROPERTY_KEY).c_str()) + " (" +
                                std::to_string(from) + "-" + std::to_string(to) + ")");
            }
            std::sort(lines.begin(), lines.end());
            for (const std::string& line : lines)
                dump += "fact " + line + "\n";
            const auto Has = [&](const std::string& line) {
                return std::find(lines.begin(), lines.end(), line) != lines.end();
            };
            if (key == L"isa")
            {
                EXPECT_TRUE(Has("dog isa mammal (5-13)"));
                // The range printed is the fact's own, 9 to 13, not the 5 to 13 that was asked
                // for.
                EXPECT_TRUE(Has("mammal isa animal (9-13)"));
                EXPECT_TRUE(Has("penguin isa bird (5-13)"));
            }
            if (key == L"habitat")
            {
                EXPECT_TRUE(Has("penguin habitat not air (5-13)"));
            }
        }
    }
    ExpectGolden("animals_knowledge.txt", dump);
}

TEST_F(DemoPackTest, ThumbnailsAreTheGeneratorsPicturesAndEachAssetHoldsItsPicture)
{
    const YDKPtr<YOSList> assets = Assets(L"animal");
    ASSERT_EQ(assets->GetCount(), 26u);
    std::string golden;
    for (YICAssetData* asset : ElementsOf<YICAssetData>(assets))
    {
        const std::string signature = SignatureOf(asset);
        YDKPtr<YGSImage> thumbnail;
        ASSERT_TRUE(asset->GetThumbnail(&thumbnail)) << signature;
        YDKPtr<YGSBitmapImage> bitmap;
        ASSERT_TRUE(thumbnail->QueryInterface(IID_YGSBitmapImage, bitmap.Receive())) << signature;
        EXPECT_LE(bitmap->GetWidth(), 64u);
        EXPECT_LE(bitmap->GetHeight(), 64u);
        // The pixels the asset maker wrote.
        const std::string made = yoreltest::ReadFile(std::string(CONTENT_DEMO_WORK) + "/pack/thumbs/" + signature + ".png");
        YDKPtr<YGSBitmapImage> generated;
        ASSERT_TRUE(YDKDecodeImage(made.data(), made.size(), L"image/png", &generated)) << signature;
        // Decoded pixels are compared, not file bytes, so a different compression of the same
        // picture would pass.
        EXPECT_EQ(PixelCrc(bitmap.Get()), PixelCrc(generated.Get())) << signature;
        // A line for ANIMAL0001 at 64 by 64 takes 26 characters and the terminator; snprintf would
        // cut a longer one off rather than overrun the buffer.
        char line[64];
        std::snprintf(line, sizeof(line), "%s %ux%u %08x\n", signature.c_str(), bitmap->GetWidth(),
                      bitmap->GetHeight(), PixelCrc(bitmap.Get()));
        golden += line;
    }
    // The lines are not sorted, so this golden text also fixes the order in which the query
    // returns the assets.
    ExpectGolden("animals_thumbnails.txt", golden);

    // A second query: equal pictures, each its own.
    const YDKPtr<YOSList> again = Assets(L"animal");
    YDKPtr<YGSImage> a;
    YDKPtr<YGSImage> b;
    ASSERT_TRUE(ElementsOf<YICAssetData>(assets).front()->GetThumbnail(&a));
    ASSERT_TRUE(ElementsOf<YICAssetData>(again).front()->GetThumbnail(&b));
    // Different pointers with equal contents: each query must hand out its own image object.
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(a->Compare(b.Get()), 0);

    // The wizard's question for an entity's picture: the cat's default
    // picture alone, although the kitten carries the tag too.
    const YDKPtr<YOSList> cat = Assets(L"[cat]");
    ASSERT_EQ(cat->GetCount(), 1u);
    EXPECT_EQ(SignatureOf(ElementsOf<YICAssetData>(cat).front()), "ANIMAL0002");
    EXPECT_EQ(Assets(L"[mammal]")->GetCount(), 0u) << "the classes are text items";

    // One picture, and the ants' group of three copies.
    struct Row
    {
        const wchar_t* tag;
        uint32_t children;
    };
    for (const Row& row : {Row{L"[dog]", 0}, Row{L"[ant]", 3}})
    {
        const YDKPtr<YOSList> found = Assets(row.tag);
        ASSERT_EQ(found->GetCount(), 1u) << Narrow(row.tag);
        YDKPtr<YOMObject> object;
        ASSERT_TRUE(AssetBase()->LoadAssetObject(ElementsOf<YICAssetData>(found).front(), &object));
        ASSERT_FALSE(object.IsNull()) << Narrow(row.tag);
        EXPECT_EQ(object->GetChildCount(), row.children) << Narrow(row.tag);
        float left = 0, top = 0, right = 0, bottom = 0, angle = 0;
        ASSERT_TRUE(object->GetBounds(&left, &top, &right, &bottom, &angle));
        // The drawing's size; a group's bounds keep half a pixel round its pictures.
        const float margin = row.children > 0 ? 1.0f : 0.0f;
        EXPECT_NEAR(right - left, 160.0f + margin, 0.01f) << Narrow(row.tag);
        EXPECT_NEAR(bottom - top, 120.0f + margin, 0.01f) << Narrow(row.tag);
        // A group has no single picture to compare with, so only the dog's row gets past this
        // point, which is why the file name below can be fixed.
        if (row.children > 0)
            continue;
        // The picture the drawing made, pixel for pixel.
        YDKPtr<YGSImage> image;
        ASSERT_TRUE(object->GetImage(&image));
        YDKPtr<YGSBitmapImage> held;
        ASSERT_TRUE(image->QueryInterface(IID_YGSBitmapImage, held.Receive()));
        const std::string drawn = yoreltest::ReadFile(std::string(CONTENT_DEMO_WORK) + "/pictures/dog.png");
        YDKPtr<YGSBitmapImage> picture;
        ASSERT_TRUE(YDKDecodeImage(drawn.data(), drawn.size(), L"image/png", &picture));
        EXPECT_EQ(PixelCrc(held.Get()), PixelCrc(picture.Get()));
    }

    // Thumbnail bytes that are no picture leave that asset out, and only it.
    sqlite3* db = nullptr;
    // The change goes straight into the file through SQLite, past the repository, and the
    // connection is closed before the next query so that it holds no lock.
    ASSERT_EQ(sqlite3_open(DefaultPath().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE Asset SET ThumbnailFile = x'0102030405' WHERE Signature = 'ANIMAL0005'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const YDKPtr<YOSList> left = Assets(L"animal");
    // One asset of the 26 drops out and the query itself still succeeds.
    EXPECT_EQ(left->GetCount(), 25u);
    for (YICAssetData* asset : ElementsOf<YICAssetData>(left))
        EXPECT_NE(SignatureOf(asset), "ANIMAL0005");
}

// The build's pack again, from the same sources with one lesson made anew
// (its zip's own times are now): the same bytes.
TEST_F(DemoPackTest, ThePackIsTheSameEveryTimeItIsBuilt)
{
    const std::string copy = Home() + "/animals";
    const std::string work = CONTENT_DEMO_WORK;
    const std::string source = SourceFile("../../../resources/content/animals");
    // The finished pack folder is copied first and the XML sources are laid over it, which gives
    // the build tool a complete source folder that can be altered freely.
    ASSERT_EQ(yoreltest::RunTool("cp -r " + Quoted(work + "/pack") + " " + Quoted(copy) + " && cp " + Quoted(source) +
                                 "/*.xml " + Quoted(copy))
                  .status,
              0);
    // The zip times of a lesson have two seconds' grain.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const yoreltest::ToolResult made = yoreltest::RunTool(
        Quoted(ASSET_MAKER) + " " + Quoted(work + "/pictures/dog.png") + " " + Quoted(copy + "/data/ANIMAL0001.ink") +
        " --thumb " + Quoted(copy + "/thumbs/ANIMAL0001.png") + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    // Makes sure the input really changed. If both lessons were already the same, equal packs
    // would say nothing about how the tool treats file times.
    ASSERT_NE(yoreltest::ReadFile(copy + "/data/ANIMAL0001.ink"), yoreltest::ReadFile(work + "/pack/data/ANIMAL0001.ink"))
        << "the new lesson carries its own times";
    const std::string pack = Home() + "/again.ycf";
    const yoreltest::ToolResult built =
        yoreltest::RunTool(PackTool() + " build " + Quoted(pack) + " " + Quoted(copy) + " --reproducible 2>&1");
    ASSERT_EQ(built.status, 0) << built.output;
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two binary archives into the
    // log.
    EXPECT_TRUE(yoreltest::ReadFile(pack) == yoreltest::ReadFile(CONTENT_DEMO_PACK)) << "byte for byte";
    EXPECT_EQ(yoreltest::RunTool("unzip -tq " + Quoted(pack) + " >/dev/null 2>&1").status, 0);
    const std::string lesson = Home() + "/lesson.ink";
    ASSERT_EQ(yoreltest::RunTool("unzip -p " + Quoted(pack) + " data/ANIMAL0001.ink > " + Quoted(lesson)).status, 0);
    // The lesson is an archive inside the archive. Testing the pack checks only that the lesson's
    // bytes are stored intact, so the lesson is taken out and tested by itself.
    EXPECT_EQ(yoreltest::RunTool("unzip -tq " + Quoted(lesson) + " >/dev/null 2>&1").status, 0) << "a whole lesson";
}

// make run: the run script gives a staged tree's repository the packs of
// the gallery's install folder, once.
TEST_F(LocalRepositoryTest, TheRunScriptInstallsTheDemoPackOnce)
{
    const std::string tree = Home() + "/tree";
    const std::string stage = tree + "/stage";
    // Copies the layout the script is run against: the pack in the gallery's install folder under
    // the stage, and the importer linked into tools/content beside the stage.
    ASSERT_EQ(yoreltest::RunTool("mkdir -p " + Quoted(stage + "/system/app_gallery/install") + " " +
                                 Quoted(tree + "/tools/content") + " && cp " + Quoted(CONTENT_DEMO_PACK) + " " +
                                 Quoted(stage + "/system/app_gallery/install") + " && ln -s " +
                                 Quoted(CONTENT_IMPORTER) + " " + Quoted(tree + "/tools/content"))
                  .status,
              0);
    const std::string script =
        "sh " + Quoted(SourceFile("../../../scripts/run-suite")) + " " + Quoted(stage);
    // No program is staged here: the script stops after the content.
    const yoreltest::ToolResult first = yoreltest::RunTool(script + " 2>&1");
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("imported " + stage + "/system/app_gallery/install/animals.ycf\n"), std::string::npos)
        << first.output;
    const yoreltest::ToolResult second = yoreltest::RunTool(script + " 2>&1");
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("already installed"), std::string::npos) << second.output;
    // The word must be absent altogether, so a second run that imported the pack again would fail
    // even if it also said that the pack was installed.
    EXPECT_EQ(second.output.find("imported"), std::string::npos) << second.output;

    YDKPtr<YICLocalRepositoryImpl> repository;
    // Opens the staged tree's own file, not the fixture's default one. The local pointer lets the
    // repository go at the end of the test body, before TearDown releases the services and the
    // core.
    repository.Attach(new YICLocalRepositoryImpl(Wide(stage + "/global/yorel/content/contentrepository.db").c_str()));
    YDKPtr<YOSList> subjects;
    ASSERT_TRUE(repository->GetSubjects(L"en_us", 0, 0, &subjects));
    EXPECT_EQ(Strings(subjects), std::vector<std::wstring>{L"SCIENCE"});
}
} // namespace
} // namespace contenttest
