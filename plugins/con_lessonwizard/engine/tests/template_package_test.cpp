// The shipped templates as the build staged them (their entries, texts in
// three languages, pages whose objects fill the choice pool, every category
// and every area, pictures that show something, the same bytes from every
// build), and the taking out of a template page from packages that try to
// write elsewhere, hold a link, inflate past the limit or store their region
// inactive.
#include <unistd.h>

#include <algorithm>

#include "TemplateTestSupport.h"
#include "YorelTestSupport.h"
#include "YOSFileSystem.h"
#include "yom/YOMFacets.h"

namespace wizardtest
{
namespace
{
using yoreltest::Quoted;
using yoreltest::RunTool;
using yoreltest::ToolResult;

// One row describes what a shipped package must say about itself. The size of categories doubles
// as the expected number of topics: {2, 2} stands for two topics of two categories each, {2} for a
// single topic of two.
struct Shipped
{
    const char* name;
    const wchar_t* id;
    const wchar_t* title;
    int32_t intersection;
    std::vector<size_t> categories; // per topic
    // Compared with the flags of each category in the template, so a row can only describe a
    // template whose categories all carry the same flags.
    uint32_t areaFlags;
    // The French and German names are UTF-8 bytes, while the English title is wide text that the
    // language test converts before comparing.
    const char* french;
    const char* german;
};

// The loading, language and build tests all walk this table, so a template added here is taken
// through the three of them. The name is both the package's name and the name of its source
// folder.
const Shipped kShipped[] = {
    {"two_groups", L"TWO_GROUPS", L"Sort into two groups", YIC_INTERSECT_NONE, {2}, 0x10000000u,
     "Trier en deux groupes", "In zwei Gruppen sortieren"},
    {"two_topics", L"TWO_TOPICS", L"Sort by two topics", YIC_INTERSECT_FULL, {2, 2}, 0u, "Trier selon deux thèmes",
     "Nach zwei Themen sortieren"},
};

std::string Home()
{
    // HOME must be set, since a std::string cannot be made from a null pointer.
    return std::getenv("HOME");
}

// False has three causes here: no page, a page that gives no region interface, or a region that is
// inactive. A test that expects false must therefore make sure first that it has a page.
bool RegionActive(YOMPage* page)
{
    YDKPtr<YOMRegion> region;
    return page != nullptr && page->QueryInterface(IID_YOMRegion, region.Receive()) && region->IsActive();
}

// A null page and a page without an object container count as 0 too, so an expected 0 says
// something only once the page is known to exist.
uint32_t ObjectCount(YOMPage* page)
{
    YDKPtr<YOMObject> container;
    return page != nullptr && page->GetObjectContainer(&container) ? container->GetChildCount() : 0;
}

class ShippedTemplateTest : public TemplateCoreTest
{
};

TEST_F(ShippedTemplateTest, EachPackageLoadsAndItsPageFillsEveryPlace)
{
    for (const Shipped& shipped : kShipped)
    {
        SCOPED_TRACE(shipped.name);
        const std::string package = ShippedTemplate(shipped.name);
        // unzip -Z1 prints bare entry names, one a line. The names looked for below end in a
        // newline, so that a longer name which merely begins like one of them does not match.
        const ToolResult listed = RunTool("unzip -Z1 " + Quoted(package));
        ASSERT_EQ(listed.status, 0) << listed.output;
        std::vector<std::string> inks;
        for (const char* entry : {"template.xml\n", "resource.xml\n", "resource[fr_fr].xml\n", "resource[de_de].xml\n",
                                  "images/preview.png\n", "images/disabled.png\n"})
            EXPECT_NE(listed.output.find(entry), std::string::npos) << entry << listed.output;
        // Seven lines are the six names above and one lesson entry, whose name is left open here
        // and is counted by its .ink ending further down.
        EXPECT_EQ(std::count(listed.output.begin(), listed.output.end(), '\n'), 7) << listed.output;
        EXPECT_EQ(listed.output.find("page.txt"), std::string::npos);
        // Stepping one past each match keeps find from returning the same position for ever.
        size_t at = 0, count = 0;
        while ((at = listed.output.find(".ink", at)) != std::string::npos)
            ++count, ++at;
        EXPECT_EQ(count, 1u) << listed.output;

        const YDKPtr<YICTemplateInfo> info = LoadPackage(package);
        ASSERT_FALSE(info.IsNull());
        EXPECT_EQ(std::wstring(info->id.GetBuffer()), shipped.id);
        EXPECT_EQ(std::wstring(info->name.GetBuffer()), shipped.title);
        EXPECT_EQ(info->intersectType, shipped.intersection);
        EXPECT_EQ(std::wstring(info->packagePath.GetBuffer()), YDKFromUTF8(package.c_str()));
        // This has to stop the test on a mismatch, because the loop over the topics uses the
        // topic's index to read shipped.categories.
        ASSERT_EQ(info->GetTopicCount(), shipped.categories.size());

        const YDKPtr<YOMPage> page = ExtractPage(package);
        ASSERT_FALSE(page.IsNull());
        EXPECT_TRUE(RegionActive(page));
        // The count must be taken before YICMatchTemplatePage, which empties the page. Indexes
        // count from 0, so with five objects the highest valid index is 4, hence the strict
        // comparisons below.
        const uint32_t objects = ObjectCount(page);
        EXPECT_LT(info->choicePoolIndex, objects);
        std::vector<YDKObject<YIC_TOPIC_DATA>*> topics = YICTopicsOf(info->topics);
        for (size_t t = 0; t < topics.size(); ++t)
        {
            const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories =
                YICCategoriesOf(topics[t]->GetValue().categories);
            EXPECT_EQ(categories.size(), shipped.categories[t]);
            for (YDKObject<YIC_CATEGORY_DATA>* category : categories)
            {
                EXPECT_LT(category->GetValue().categoryIndex, objects);
                EXPECT_LT(category->GetValue().areaIndex, objects);
                EXPECT_EQ(category->GetValue().areaFlags, shipped.areaFlags);
            }
        }

        // The match turns the indexes checked above into objects and rectangles kept in the
        // template info, and takes the objects off the page. The checks from here on therefore
        // read the info and expect an empty page.
        ASSERT_TRUE(YICMatchTemplatePage(info, page));
        EXPECT_EQ(ObjectCount(page), 0u) << "the page shows without its objects";
        EXPECT_FALSE(info->choicePoolObject.IsNull());
        EXPECT_GT(info->choicePoolRect.width, 0);
        // The topics are fetched again so that the loop reads the categories as they stand after
        // the match.
        topics = YICTopicsOf(info->topics);
        for (YDKObject<YIC_TOPIC_DATA>* topic : topics)
            for (YDKObject<YIC_CATEGORY_DATA>* box : YICCategoriesOf(topic->GetValue().categories))
            {
                const YIC_CATEGORY_DATA& category = box->GetValue();
                EXPECT_FALSE(category.categoryObject.IsNull());
                EXPECT_FALSE(category.areaObject.IsNull());
                EXPECT_GT(category.categoryRect.width, 0);
                EXPECT_GT(category.areaRect.height, 0);
            }

        // The preview shows the layout: many colours, nothing transparent
        // inside.
        YDKPtr<YGSBitmapImage> preview;
        ASSERT_FALSE(info->previewImage.IsNull());
        ASSERT_TRUE(info->previewImage->QueryInterface(IID_YGSBitmapImage, preview.Receive()));
        // Widening the width to size_t before the multiplication keeps the product from
        // overflowing 32 bits. GetPixelData fills the buffer through a bare pointer, so it has to
        // have its full size beforehand.
        std::vector<uint32_t> pixels(size_t(preview->GetWidth()) * preview->GetHeight());
        ASSERT_TRUE(preview->GetPixelData(pixels.data()));
        // The set keeps distinct values, so the picture needs at least nine different ones. A
        // blank or single-coloured preview would give 1 and fail.
        std::set<uint32_t> colours(pixels.begin(), pixels.end());
        EXPECT_GT(colours.size(), 8u);
        // Half the pixels plus half a row lands in the middle of the picture: at 4 by 4 that is 8
        // + 2 = 10, row 2, column 2. The top byte of a pixel is its alpha, and 0xFF is opaque.
        EXPECT_EQ(pixels[pixels.size() / 2 + preview->GetWidth() / 2] >> 24, 0xFFu);
        EXPECT_FALSE(info->disabledImage.IsNull());
    }
}

// The texts of each template in the three languages it carries, as a core
// made under each language opens the package.
TEST(ShippedTemplateTexts, NamesInEveryLanguage)
{
    // One installation serves all the cores made in the loops, so it is declared outside them and
    // outlives each core.
    const yoreltest::TestInstallation installation;
    for (const Shipped& shipped : kShipped)
        for (const auto& language : std::vector<std::pair<const char*, std::string>>{
                 {"en_US.UTF-8", YDKToUTF8(shipped.title)}, {"fr_FR.UTF-8", shipped.french},
                 {"de_DE.UTF-8", shipped.german}})
        {
            SCOPED_TRACE(std::string(shipped.name) + " " + language.first);
            // The language is given when the core is made, so changing it takes a new core for
            // every pair of template and language rather than a switch on a running one.
            yoreltest::TestCore core(language.first);
            ASSERT_TRUE(YDKBindCoreServices(core.Root(), nullptr));
            YDKPtr<YOSResource> resource;
            YDKPtr<YOSResourceProperty> property;
            YDKPtr<YOSStringTable> strings;
            ASSERT_TRUE(g_oResourceFactory->OpenResource(YDKFromUTF8(ShippedTemplate(shipped.name).c_str()).c_str(),
                                                         L"resource.xml", &resource));
            ASSERT_TRUE(resource->GetProperty(L"STRINGTABLE", &property));
            ASSERT_TRUE(property->QueryInterface(IID_YOSStringTable, strings.Receive()));
            // These three texts need only exist in the language. The name alone is compared word
            // for word.
            for (const wchar_t* key : {L"STR_TEMPLATE_TYPE", L"STR_TEMPLATE_DESCRIPTION", L"STR_TEMPLATE_OBJECTIVE"})
                EXPECT_NE(strings->GetString(key), nullptr);
            const wchar_t* name = strings->GetString(L"STR_TEMPLATE_NAME");
            // The placeholder keeps a missing name from being turned into a std::string from a
            // null pointer, and shows up in the failure message instead.
            EXPECT_EQ(name != nullptr ? YDKToUTF8(name) : std::string("<none>"), language.second);
            // The pointers would otherwise let go at the end of the block, after the core services
            // are already gone. They are released by hand first, in the reverse order of how they
            // were obtained.
            strings.Release();
            property.Release();
            resource.Release();
            YDKReleaseCoreServices();
        }
}

// The packages made again from their folders, twice, hold the staged bytes.
TEST(ShippedTemplateBuild, TwoBuildsGiveTheSameBytes)
{
    // Both builds are compared with the staged package, which also proves them equal to each
    // other.
    const std::string work = Home() + "/rebuilt";
    for (const Shipped& shipped : kShipped)
        for (int build = 0; build < 2; ++build)
        {
            SCOPED_TRACE(std::string(shipped.name) + " build " + std::to_string(build));
            // Each build has a folder of its own, such as two_groups0 and two_groups1, so nothing
            // left by the first can be picked up by the second.
            const std::string folder = work + "/" + shipped.name + std::to_string(build);
            const std::string source = std::string(WIZARD_TEMPLATES_SOURCE) + "/" + shipped.name;
            ASSERT_EQ(RunTool("mkdir -p " + Quoted(folder + "/home")).status, 0);
            // The lesson is made first, because the archive step takes it in as an additional
            // entry. The tool runs with a private HOME, and its error output is joined to the
            // normal output so that a failed assertion can show it.
            const ToolResult page =
                RunTool("YOREL_APPLICATION_DIR=" + Quoted(yoreltest::StageDir()) + " HOME=" + Quoted(folder + "/home") +
                        " " + Quoted(TEMPLATE_PAGE_TOOL) + " " + Quoted(source + "/page.txt") + " " +
                        Quoted(folder + "/page.ink") + " 2>&1");
            ASSERT_EQ(page.status, 0) << page.output;
            // The archive script gets the template's source folder, the finished page.ink as an
            // added entry, and page.txt as a file to leave out. The loading test checks that
            // page.txt is indeed absent from the staged package.
            const ToolResult archive = RunTool(
                std::string(CONTENT_PYTHON3) + " " + BUILD_ARCHIVE + " --source " + Quoted(source) + " --output " +
                Quoted(folder + "/out.ywt") + " --work " + Quoted(folder + "/work") + " --rsvg-convert " +
                RSVG_CONVERT + " --entry page.ink=" + Quoted(folder + "/page.ink") + " --leave page.txt 2>&1");
            ASSERT_EQ(archive.status, 0) << archive.output;
            // A plain == inside EXPECT_TRUE keeps a mismatch from printing two whole binary
            // packages into the log.
            EXPECT_TRUE(yoreltest::ReadFile(folder + "/out.ywt") == yoreltest::ReadFile(ShippedTemplate(shipped.name)));
        }
}

// The page maker's answers to descriptions it cannot make a page of: one
// line naming the line and what is wrong, exit 1, no lesson; 2 for a wrong
// command line.
TEST(TemplatePageTool, RefusesWhatMakesNoPageNamingTheLine)
{
    const std::string work = Home() + "/tool";
    ASSERT_EQ(RunTool("mkdir -p " + Quoted(work + "/home")).status, 0);
    // The arguments go into the shell command as they are, so callers quote each path themselves.
    // Standard error is joined in, which lets the cases count every line the tool prints.
    const auto Run = [&](const std::string& arguments) {
        return RunTool("YOREL_APPLICATION_DIR=" + Quoted(yoreltest::StageDir()) + " HOME=" + Quoted(work + "/home") +
                       " " + Quoted(TEMPLATE_PAGE_TOOL) + " " + arguments + " 2>&1");
    };
    // Each text is a whole description, and the message is searched for as a part of the output.
    // In the second case left and right are both 10, so the width is 0 although the height is 10.
    // In the first and the page case the fault is on the second line, hence page.txt:2.
    const struct
    {
        const char* text;
        const char* said;
    } cases[] = {
        {"rect 0 0 10 10 FFFFFFFF\nstar 0 0 10 10 FFFFFFFF\n", "page.txt:2: the kind star is none of"},
        {"rect 10 10 10 20 FFFFFFFF\n", "page.txt:1: the rectangle is empty"},
        {"rect 0 0 10 10 white\n", "page.txt:1: the fill white is no ARGB colour"},
        {"rect 0 0 10 10 FFFFFFFF Title\n", "page.txt:1: text objects and only they have a text"},
        {"text 0 0 10 10 FFFFFFFF\n", "page.txt:1: text objects and only they have a text"},
        {"rect 0 0 -5 10 FFFFFFFF\n", "page.txt:1: corners are numbers from 0 to 8192"},
        {"rect 0 0 10\n", "page.txt:1: a line is: kind left top right bottom fill [text]"},
        {"rect 0 0 10 10 FFFFFFFF\npage 0 0 800 600 FFFFFFFF\n", "page.txt:2: one page line, first"},
        {"# nothing but a comment\n", "page.txt: no objects"},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.text);
        yoreltest::WriteFile(work + "/page.txt", item.text);
        const ToolResult made = Run(Quoted(work + "/page.txt") + " " + Quoted(work + "/page.ink"));
        EXPECT_EQ(made.status, 1) << made.output;
        EXPECT_NE(made.output.find(item.said), std::string::npos) << made.output;
        // One newline means one line: the tool stops at the first fault and adds nothing after it.
        EXPECT_EQ(std::count(made.output.begin(), made.output.end(), '\n'), 1) << made.output;
        // All cases share this output path and none of them may create it, so a file here would
        // come from the case just run.
        EXPECT_FALSE(fs::exists(work + "/page.ink"));
    }
    // Without an output path the command line itself is wrong, which gives 2. An input file that
    // does not exist is an ordinary failure and gives 1.
    EXPECT_EQ(Run(Quoted(work + "/page.txt")).status, 2);
    EXPECT_EQ(Run(Quoted(work + "/missing.txt") + " " + Quoted(work + "/page.ink")).status, 1);
}

// Keeps the lesson and the description of the staged two_groups template as bytes, from which the
// tests put together packages of their own.
class TemplatePageTest : public TemplateCoreTest
{
protected:
    void SetUp() override
    {
        TemplateCoreTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so this one has to
        // look for the failure and stop itself.
        if (HasFatalFailure())
            return;
        m_page = EntryOf(ShippedTemplate("two_groups"), "page.ink");
        m_description = EntryOf(ShippedTemplate("two_groups"), "template.xml");
        ASSERT_FALSE(m_page.empty());
        // The process's unique temporary folder, made before anything is
        // listed: it lives until the core ends.
        YDKPtr<YOSFileSystem> files;
        ASSERT_TRUE(g_oSystem->GetFileSystem(&files));
        ASSERT_TRUE(files->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE));
    }

    // A package of the template and, under each name, the bytes; with
    // `link`, the one entry is marked as a symbolic link.
    std::string HostilePackage(const std::string& entry, const std::string& bytes, bool link = false)
    {
        // Every call writes the same path, so a package has to be used before the next one is
        // made.
        const std::string path = Home() + "/hostile.ywt";
        const std::string ink = Home() + "/entry.bin";
        yoreltest::WriteFile(ink, bytes);
        yoreltest::WriteFile(Home() + "/template.xml", m_description);
        // The script stands in single quotes for the shell and therefore uses double quotes
        // inside. ZipInfo keeps a leading slash or ../ in the entry name, whereas ZipFile.write
        // would strip the slash. For a link, system 3 is Unix and the upper 16 bits of the
        // attributes are the file mode, 0o120777 being a symbolic link with all permissions.
        const ToolResult made = RunTool(
            std::string(CONTENT_PYTHON3) +
            " -c 'import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED) as z:\n"
            "    z.write(sys.argv[2], \"template.xml\")\n"
            "    info = zipfile.ZipInfo(sys.argv[3])\n"
            "    info.compress_type = zipfile.ZIP_DEFLATED\n"
            "    if sys.argv[5] == \"link\":\n"
            "        info.create_system = 3\n"
            "        info.external_attr = 0o120777 << 16\n"
            "    z.writestr(info, open(sys.argv[4], \"rb\").read())' " +
            Quoted(path) + " " + Quoted(Home() + "/template.xml") + " " + Quoted(entry) + " " + Quoted(ink) + " " +
            (link ? "link" : "file") + " 2>&1");
        // An ASSERT cannot be used in a function that returns a value, so a failed script is
        // recorded here and the path is returned all the same.
        EXPECT_EQ(made.status, 0) << made.output;
        ::unlink(ink.c_str());
        return path;
    }

    // The bytes of page.ink, itself a zip archive, which the inactive region test opens and
    // changes.
    std::string m_page;
    std::string m_description;
};

// Gives an empty text when the folder cannot be read or its path does not fit the buffer.
std::string WorkingFolder()
{
    char buffer[4096] = {};
    return ::getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : "";
}

TEST_F(TemplatePageTest, EntriesThatReachOutsideWriteOnlyTheirOwnFolder)
{
    // One byte more than the limit. The zeros deflate to very little, so the package stays small
    // and only the inflated size is too large.
    std::string large(YIC_TEMPLATE_MAX_PAGE + 1, '\0');
    const struct
    {
        const char* what;
        std::string entry;
        const std::string* bytes;
        bool link;
        // The first three cases hold the good staged lesson and must give a page in spite of their
        // names or link mark. The last two must give none, one because its bytes are XML and not a
        // lesson, the other because of its size.
        bool loads;
    } cases[] = {
        {"a name that climbs", "../../evil.ink", &m_page, false, true},
        {"an absolute name", Home() + "/evil.ink", &m_page, false, true},
        {"a link entry", "evil.ink", &m_page, true, true},
        {"a lesson that does not load", "broken.ink", &m_description, false, false},
        {"an entry past the limit", "large.ink", &large, false, false},
    };
    // TMPDIR must be set, as a path cannot be made from a null pointer.
    const fs::path temporary = std::getenv("TMPDIR");
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        // The package is made before the folders are listed, so its own files are in both listings
        // and do not count as a change.
        const std::string package = HostilePackage(item.entry, *item.bytes, item.link);
        const std::string cwd = WorkingFolder();
        const std::set<std::string> before = Tree(temporary), home = Tree(Home()), here = Tree(cwd);
        // Emptied for every case, so that the message counted at the end of the loop comes from
        // this extraction.
        m_log.Clear();
        const YDKPtr<YOMPage> page = ExtractPage(package);
        EXPECT_EQ(!page.IsNull(), item.loads);
        if (item.loads)
        {
            // Five is the number of objects on the staged two_groups page, so the page came
            // through whole. The page has not been matched yet, which would have emptied it.
            EXPECT_EQ(ObjectCount(page), 5u);
        }
        EXPECT_EQ(WorkingFolder(), cwd) << "the process's folder never changes";
        EXPECT_EQ(Tree(temporary), before) << "nothing is left, the private folder neither";
        EXPECT_EQ(Tree(Home()), home);
        EXPECT_EQ(Tree(cwd), here);
        // These are places where the climbing and the absolute name could land. symlink_status
        // looks at the link itself, so a link that points nowhere would be found too, while a
        // plain exists would follow it and miss it.
        for (const std::string& near : {cwd + "/../evil.ink", cwd + "/../../evil.ink", Home() + "/evil.ink"})
            EXPECT_FALSE(fs::exists(fs::symlink_status(near))) << near;
        // Comparing the pointer picks out the oversized case without a further column in the
        // table.
        if (item.bytes == &large)
        {
            EXPECT_EQ(Logged(L"larger than 67108864 bytes"), 1u);
        }
        ::unlink(package.c_str());
    }
}

// A suite of its own: the system's temporary folder is read once a process,
// and each case of a suite has a temporary folder of its own.
class InactiveRegionTest : public TemplatePageTest
{
};

TEST_F(InactiveRegionTest, APageWhoseRegionWasStoredInactiveIsRefused)
{
    std::string inactive;
    yoreltest::ZipEntries entries;
    const std::string lesson = Home() + "/page.ink";
    yoreltest::WriteFile(lesson, m_page);
    // The lesson is unpacked, one page entry is changed, and all entries are written back in the
    // order they were read.
    for (auto& entry : yoreltest::ReadZipEntries(lesson))
    {
        if (entry.first == "pages/p0001.xml")
        {
            // Searching from the end finds the closing tag of the page itself, so the region is
            // put in as its last child. Without that tag the insertion would have no place, hence
            // the assertion.
            const size_t end = entry.second.rfind("</PAGE>");
            ASSERT_NE(end, std::string::npos);
            entry.second.insert(end, "<REGION ACTIVE=\"0\"/>");
        }
        entries.push_back({YDKFromUTF8(entry.first.c_str()), entry.second});
    }
    // Overwrites the lesson that was just read, whose entries are all in memory by now.
    yoreltest::WriteZip(lesson, entries);
    const std::string resources = EntryOf(ShippedTemplate("two_groups"), "resource.xml");
    const std::string package =
        Package("inactive.ywt", {{L"template.xml", m_description}, {L"resource.xml", resources},
                                 {L"page.ink", yoreltest::ReadFile(lesson)}});
    const YDKPtr<YICTemplateInfo> info = LoadPackage(package);
    ASSERT_FALSE(info.IsNull());
    const YDKPtr<YOMPage> page = ExtractPage(package);
    // Taking the page out succeeds even with an inactive region. The refusal comes later, from the
    // match, so the page has to exist for the checks that follow to mean anything.
    ASSERT_FALSE(page.IsNull());
    EXPECT_FALSE(RegionActive(page));
    EXPECT_FALSE(YICMatchTemplatePage(info, page));
    // A refused match leaves the info without a usable page and without a choice pool object, so a
    // caller can ask the info as well as look at the result.
    EXPECT_FALSE(info->IsPageUsable());
    EXPECT_TRUE(info->choicePoolObject.IsNull());
    EXPECT_EQ(Logged(L"has an inactive region"), 1u);

    // The staged page, active, is usable with the same template.
    const YDKPtr<YOMPage> active = ExtractPage(ShippedTemplate("two_groups"));
    // The same info is matched a second time, which shows that a refusal does not stick and that a
    // later good page is still accepted.
    EXPECT_TRUE(YICMatchTemplatePage(info, active));
    EXPECT_TRUE(info->IsPageUsable());
}
} // namespace
} // namespace wizardtest
