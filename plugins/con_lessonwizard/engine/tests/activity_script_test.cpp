// The scripted run end to end, as a child process over the test's
// installation: the demo pack with the shipped templates gives the golden
// buckets, pool and description (which reads back the same), the same seed
// the same output in two processes and another seed another pool; a pack
// of the test's own with two text-only entities shows the image mode; and
// each bad argument gives its one line.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ContentObjectModelSupport.h"
#include "ContentPackWriter.h"
#include "EngineTestSupport.h"
#include "YDKImage.h"
#include "YICActivityDataDTO.h"

namespace wizardtest
{
namespace
{
using contenttest::Quoted;

// A name that cannot be opened gives an empty string rather than an error, so a missing golden
// file shows up as a failed comparison, or a failed decode for the picture.
std::string Golden(const std::string& name)
{
    std::ifstream in(std::string(WIZARD_TEST_DATA) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the first line that starts with `start`, without its newline, or an empty string when
// none does. The prefix decides which line is meant: "bucket" takes whichever bucket comes first,
// "bucket water" one bucket by name.
std::string Line(const std::string& output, const std::string& start)
{
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, start.size(), start) == 0)
            return line;
    return std::string();
}

// The command line of a run over the installation; `arguments` replace or
// add to the habitat run's.
std::string Script(const std::string& installation, const std::string& arguments)
{
    // Only the paths are quoted here. `arguments` reaches the shell as it stands, so a caller
    // quotes its own values, as the objective is in single quotes, and may add a redirection such
    // as 2>&1.
    return Quoted(ACTIVITY_SCRIPT) + " --repo " + Quoted(installation) + " --templates " +
           Quoted(yoreltest::StageDir() + "/system/con_lessonwizard/templates") + " " + arguments;
}

// Has no seed and no space at its end, so what a test adds to it begins with a space.
const char kHabitat[] = "--locale en_us --subject SCIENCE --ages 8-10 --template TWO_GROUPS --topic habitat=land,water "
                        "--mode text --feedback immediate";

class ScriptDemoTest : public contenttest::DemoPackTest
{
protected:
    // By default standard error is dropped, which leaves output that can be compared byte for
    // byte. With `errors` both streams come back joined, for failure messages and for tests of the
    // error line itself.
    yoreltest::ToolResult Run(const std::string& arguments, bool errors = false)
    {
        // The brackets around the choice are needed, since + binds tighter than ?: and would
        // otherwise make the whole command the condition.
        return yoreltest::RunTool(Script(m_installation.Dir(), arguments) + (errors ? " 2>&1" : " 2>/dev/null"));
    }
};

TEST_F(ScriptDemoTest, TheHabitatRunIsGoldenAndRepeats)
{
    const yoreltest::ToolResult first = Run(std::string(kHabitat) + " --seed 7 --objective 'Where do they live?'");
    // The second run sits in the failure message, so it happens only when the first has failed,
    // and then it brings the error text that the first run dropped.
    ASSERT_EQ(first.status, 0) << Run(std::string(kHabitat) + " --seed 7", true).output;
    EXPECT_EQ(first.output, Golden("script_habitat_seed7.txt"));
    const yoreltest::ToolResult again = Run(std::string(kHabitat) + " --seed 7 --objective 'Where do they live?'");
    EXPECT_EQ(again.output, first.output) << "the same seed in another process";
    const yoreltest::ToolResult other = Run(std::string(kHabitat) + " --seed 8 --objective 'Where do they live?'");
    ASSERT_EQ(other.status, 0);
    EXPECT_EQ(Line(other.output, "bucket"), Line(first.output, "bucket")) << "the same buckets";
    EXPECT_NE(Line(other.output, "pool"), Line(first.output, "pool")) << "another seed, another pool";

    // The description reads back as it was written.
    const size_t start = first.output.find("<ACTIVITY");
    // Everything from <ACTIVITY to the end of the output is taken as the description, so the
    // script must print it last.
    ASSERT_NE(start, std::string::npos);
    const std::string stored = first.output.substr(start);
    YDKPtr<YOSXMLDocument> document;
    ASSERT_TRUE(g_oXMLFactory->CreateDocument(&document));
    ASSERT_TRUE(document->Parse(YDKFromUTF8(stored.c_str()).c_str()));
    YDKPtr<YOSXMLElement> root;
    ASSERT_TRUE(document->GetDocumentElement(&root));
    YDKPtr<YICActivityDataDTO> description;
    description.Attach(new YICActivityDataDTO());
    ASSERT_TRUE(description->LoadFromXML(root));
    EXPECT_EQ(std::wstring(description->subjectKey.GetBuffer()), L"SCIENCE");
    EXPECT_EQ(description->choicePoolItems->GetCount(), 8u);
    YDKPtr<YOSXMLDocument> rewritten;
    YDKPtr<YOSString> text;
    ASSERT_TRUE(description->ConvertToXML(&rewritten));
    ASSERT_TRUE(rewritten->SaveToString(&text));
    // The writer's line ends are brought to the script's form before comparing: carriage returns
    // go and one final newline is added if it is lacking. "<A>\r\n</A>" becomes "<A>\n</A>\n".
    std::string reread;
    for (char c : YDKToUTF8(text->GetBuffer()))
        if (c != '\r')
            reread += c;
    if (reread.back() != '\n')
        reread += '\n';
    EXPECT_EQ(reread, stored);
}

// The page the wizard would finish, saved as a lesson: the same in two
// processes, with a title per category, the pool's items at their homes, the
// clip, the three answer areas and the stored description.
TEST_F(ScriptDemoTest, ThePageIsSavedAsALessonTheSameEachTime)
{
    // HOME has to be set, since a std::string cannot be made from a null pointer. Both lessons are
    // written there.
    const std::string home = std::getenv("HOME");
    const std::string arguments = std::string(kHabitat) + " --seed 7 --objective 'Where do they live?' --page ";
    ASSERT_EQ(Run(arguments + Quoted(home + "/first.ink")).status, 0)
        << Run(arguments + Quoted(home + "/first.ink"), true).output;
    ASSERT_EQ(Run(arguments + Quoted(home + "/second.ink")).status, 0);
    std::vector<YDKPtr<YOMDocument>> documents;
    // Each lesson gets a list of its own, so the one document popped from it is that file's. The
    // vector keeps the order of the names, and the checks below go on with the first lesson.
    for (const char* name : {"/first.ink", "/second.ink"})
    {
        YDKPtr<YOMSerializer> ink;
        ASSERT_TRUE(m_serializers->FindSerializer(L"ink", &ink));
        YDKPtr<YOSList> loaded;
        g_oObjectFactory->CreateList(&loaded);
        ASSERT_EQ(ink->Load(loaded, YDKFromUTF8((home + name).c_str()).c_str(), nullptr, nullptr, 1),
                  YOM_SERIALIZER_OK);
        YDKPtr<YOSInterface> first;
        YDKPtr<YOMDocument> document;
        ASSERT_TRUE(loaded->PopHead(&first));
        // The list hands out plain interfaces, and an element that is no document leaves the
        // pointer null, which the next line catches.
        first.QueryInterface(document);
        ASSERT_FALSE(document.IsNull());
        documents.push_back(document);
    }
    EXPECT_EQ(documents[0]->Compare(documents[1]), 0);
    YDKPtr<YOMPage> page;
    ASSERT_TRUE(documents[0]->GetPage(0, &page));
    YDKPtr<YOMObject> layer;
    ASSERT_TRUE(page->GetObjectContainer(&layer));
    // What counts is that an object has the metadata, not what value it holds. One child may add
    // to several counters: the objective is in both `objectives` and `locked`.
    size_t homes = 0, locked = 0, objectives = 0;
    for (uint32_t i = 0; i < layer->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        YDKPtr<YOSObject> value;
        layer->GetChild(i, &child);
        homes += child->GetMetadata(L"HOME_LOCATION", &value) ? 1 : 0;
        locked += child->GetMetadata(L"LOCKED", &value) ? 1 : 0;
        objectives += child->GetMetadata(L"OBJECTIVE_GROUP", &value) ? 1 : 0;
    }
    // One home for each of the 8 pool items that the same seed gives in the description test.
    EXPECT_EQ(homes, 8u);
    EXPECT_EQ(objectives, 1u);
    EXPECT_EQ(locked, 4u) << "two titles, the clip and the objective";
    YDKPtr<YOMRegion> region;
    page.QueryInterface(region);
    ASSERT_FALSE(region.IsNull());
    EXPECT_EQ(region->GetAreaCount(), 3u);
    EXPECT_TRUE(region->IsActive());
    YDKPtr<YOSObject> stored;
    EXPECT_TRUE(page->GetMetadata(L"SAVED_ACTIVITY_DATA", &stored));

    // The page drawn into a picture of its size, against the golden one
    // (kept beside it under the build folder).
    YDKPtr<YGSGraphics> graphics;
    ASSERT_TRUE(m_graphics->CreateBitmapImage(1024, 768, &graphics));
    ASSERT_TRUE(page->Draw(graphics, 0));
    // `graphics` has to stay alive until the last use of `drawn`, which is the reading of its
    // pixels below.
    YGSBitmapImage* drawn = nullptr; // the graphics' own
    ASSERT_TRUE(graphics->GetImage(&drawn));
    std::string png;
    ASSERT_TRUE(YDKEncodeImage(drawn, L"image/png", &png));
    ::mkdir(WIZARD_SCREENSHOTS, 0755);
    // Written before anything is compared, so the picture is there to look at when a check below
    // fails. The unnamed stream closes at the end of this statement, which puts the whole file on
    // disk.
    std::ofstream(std::string(WIZARD_SCREENSHOTS) + "/activity_page_habitat_seed7.png", std::ios::binary) << png;
    const std::string golden = Golden("activity_page_habitat_seed7.png");
    YDKPtr<YGSBitmapImage> expected;
    // The global factory is set for the decoding alone. The result waits in `decoded` until the
    // factory is released, because a failing ASSERT returns at once and would leave the global set
    // for later tests.
    g_oGraphicsFactory.Assign(m_graphics);
    const bool decoded = YDKDecodeImage(golden.data(), golden.size(), L"image/png", &expected);
    g_oGraphicsFactory.Release();
    ASSERT_TRUE(decoded) << "no golden picture";
    // The size is checked first because the buffers below are made for 1024 x 768 pixels of 4
    // bytes, 3,145,728 in all, and GetPixelData is not told their length.
    ASSERT_EQ(expected->GetWidth(), 1024u);
    ASSERT_EQ(expected->GetHeight(), 768u);
    std::vector<uint8_t> ours(1024 * 768 * 4), theirs(ours.size());
    ASSERT_TRUE(drawn->GetPixelData(ours.data()));
    ASSERT_TRUE(expected->GetPixelData(theirs.data()));
    size_t far = 0;
    double total = 0;
    for (size_t i = 0; i < ours.size(); ++i)
    {
        const int d = std::abs(int(ours[i]) - int(theirs[i]));
        total += d;
        far += d > 64 ? 1 : 0;
    }
    // Two limits, as each misses what the other finds. The mean catches a slight shift over the
    // whole page. A small part drawn wrongly hardly moves it: 16,000 channels off by 100 give a
    // mean of about 0.5, yet they exceed the 15,728 that the second limit works out to.
    EXPECT_LT(total / double(ours.size()), 1.0) << "mean difference per channel";
    EXPECT_LT(far, ours.size() / 200) << "channels far from the golden picture";
}

TEST_F(ScriptDemoTest, BadArgumentsGiveOneLine)
{
    // Each row spoils one thing in an otherwise good command line. Status 1 goes with values that
    // are well formed but do not fit the pack or the template, or with ages in the wrong order;
    // status 2 with a feedback word that is not known or a missing topic. A null `line` leaves the
    // wording open.
    const struct
    {
        std::string arguments;
        int status;
        const char* line;
    } cases[] = {
        {"--locale en_us --subject MUSIC --ages 8-10 --template TWO_GROUPS --topic habitat=land,water --mode text "
         "--feedback immediate --seed 1",
         1, "yorel-activity-script: unknown subject MUSIC\n"},
        {"--locale en_us --subject SCIENCE --ages 10-8 --template TWO_GROUPS --topic habitat=land,water --mode text "
         "--feedback immediate --seed 1",
         1, "yorel-activity-script: ages 10-8 are no range of ages from the younger to the older\n"},
        {"--locale en_us --subject SCIENCE --ages 8-10 --template TWO_GROUPS --topic habitat=land,lava --mode text "
         "--feedback immediate --seed 1",
         1, "yorel-activity-script: no value lava of habitat\n"},
        {"--locale en_us --subject SCIENCE --ages 8-10 --template TWO_GROUPS --topic colour=red,blue --mode text "
         "--feedback immediate --seed 1",
         1, "yorel-activity-script: no topic colour for SCIENCE ages 8-10\n"},
        {"--locale en_us --subject SCIENCE --ages 8-10 --template THREE_GROUPS --topic habitat=land,water --mode "
         "text --feedback immediate --seed 1",
         1, nullptr},
        {"--locale en_us --subject SCIENCE --ages 8-10 --template TWO_GROUPS --topic habitat=land,water --mode text "
         "--feedback later --seed 1",
         2, nullptr},
        {"--locale en_us --subject SCIENCE --ages 8-10 --template TWO_GROUPS --mode text --feedback immediate "
         "--seed 1",
         2, nullptr},
    };
    for (const auto& test : cases)
    {
        const yoreltest::ToolResult result = Run(test.arguments, true);
        EXPECT_EQ(result.status, test.status) << test.arguments << "\n" << result.output;
        // Both streams are joined here, so a single newline also shows that no part of a result
        // was printed beside the error.
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        if (test.line != nullptr)
        {
            EXPECT_EQ(result.output, test.line);
        }
    }
}

// A repository of the test's own: two animals of each habitat with
// pictures, and a fern and kelp without.
class ScriptImageModeTest : public contenttest::LocalRepositoryTest
{
protected:
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // before the pack is built.
    void SetUp() override
    {
        contenttest::LocalRepositoryTest::SetUp();
        if (HasFatalFailure())
            return;
        MakeDefault();
        contenttest::TestPack pack;
        pack.name = L"Script";
        pack.subjects = {{L"SCIENCE", 1, 1, {L"en_us"}}};
        const std::vector<std::pair<std::wstring, std::wstring>> facts = {
            {L"dog", L"land"}, {L"cat", L"land"}, {L"fern", L"land"},
            {L"eel", L"water"}, {L"cod", L"water"}, {L"kelp", L"water"}};
        for (const auto& fact : facts)
        {
            pack.facts.push_back({L"SCIENCE", fact.first, L"habitat", fact.second, 8, 10});
            // Fern and kelp keep their facts and translations but get no asset, which is what
            // makes them text-only.
            if (fact.first != L"fern" && fact.first != L"kelp")
            {
                contenttest::TestAsset asset;
                // Numbered by the assets so far, not by the facts, so the skipped fern leaves no
                // gap: dog 1, cat 2, eel 3, cod 4. The test looks for the dog's ASSET00001.
                asset.signature = L"ASSET0000" + std::to_wstring(pack.assets.size() + 1);
                asset.name = fact.first;
                asset.tags = {{L"[" + fact.first + L"]"}};
                asset.thumbnail = contenttest::kPngThumbnail;
                pack.assets.push_back(asset);
            }
        }
        // Each key is translated as itself, the topic and its values too, so the expected lines
        // can be written with the keys.
        for (const wchar_t* key : {L"dog", L"cat", L"fern", L"eel", L"cod", L"kelp", L"habitat", L"land", L"water"})
            pack.translations.push_back({L"en_us", key, key, key});
        Write({pack});
    }
};

TEST_F(ScriptImageModeTest, ImageModeLeavesOutTextOnlyEntities)
{
    const yoreltest::ToolResult image = yoreltest::RunTool(
        Script(m_installation.Dir(), "--locale en_us --subject SCIENCE --ages 8-10 --template TWO_GROUPS "
                                     "--topic habitat=land,water --feedback delayed --seed 3 --mode image 2>&1"));
    ASSERT_EQ(image.status, 0) << image.output;
    // Three places each by the range's counts, as many as the pictures fill.
    EXPECT_EQ(Line(image.output, "bucket land"), "bucket land capacity 2 selected 2: cat dog") << image.output;
    // The names come sorted, not in the order of the facts, which give the eel before the cod.
    EXPECT_EQ(Line(image.output, "bucket water"), "bucket water capacity 2 selected 2: cod eel");
    const std::string pool = Line(image.output, "pool");
    // Two from each bucket make 4. The colon is part of the comparison, so a pool of 40 would not
    // pass.
    EXPECT_EQ(pool.compare(0, 7, "pool 4:"), 0) << pool;
    // The whole output is searched, so a text-only entity may turn up neither in the buckets and
    // the pool nor in the description.
    EXPECT_EQ(image.output.find("fern"), std::string::npos);
    EXPECT_EQ(image.output.find("kelp"), std::string::npos);
    EXPECT_NE(image.output.find("<ITEM NAME=\"dog\" SIGNATURE=\"ASSET00001\" />"), std::string::npos);
    EXPECT_NE(image.output.find("MODE=\"IMAGE\""), std::string::npos);
    EXPECT_NE(image.output.find("FEEDBACK=\"DELAYED\""), std::string::npos);
}
} // namespace
} // namespace wizardtest
