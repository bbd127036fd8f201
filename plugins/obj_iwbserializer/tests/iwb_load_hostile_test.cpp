// Hostile interchange files, each opened in an empty current folder with
// HOME and the runtime folder in the test's own folder: links that name
// paths outside the file, an entry past the limits, a content.xml bomb,
// nesting ten thousand deep, a picture whose header claims 100000 x 100000,
// videos past what the file may copy out and pictures whose entries lie.
// Nothing may be written outside the document's unpack folder, which goes
// with the document and its clones; what is left out keeps its place and is
// named for the user.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "AllocationWatch.h"
#include "FileTestHelpers.h"
#include "IwbLoadTestSupport.h"

namespace
{
using iwbtest::Opened;

// Every file below the folder, by path.
std::set<std::string> Files(const std::string& folder)
{
    std::set<std::string> files;
    for (const std::string& name : iwbtest::Tree(folder))
    {
        struct stat info;
        if (::lstat((folder + "/" + name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
            files.insert(folder + "/" + name);
    }
    return files;
}

// The peak of the process's resident memory since the last reset.
uint64_t PeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stoull(line.substr(6));
    return 0;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

class HostileLoadTest : public iwbtest::LoadTest
{
protected:
    Opened OpenInEmptyFolder(const std::string& file)
    {
        char previous[4096];
        if (::getcwd(previous, sizeof(previous)) == nullptr)
            previous[0] = 0;
        EXPECT_EQ(0, ::chdir(m_cwd.c_str()));
        Opened opened = Open(file);
        EXPECT_EQ(0, ::chdir(previous));
        EXPECT_TRUE(iwbtest::Tree(m_cwd).empty()) << file;
        return opened;
    }

    void SetUp() override
    {
        iwbtest::LoadTest::SetUp();
        m_in = m_home + "/in";
        m_cwd = m_home + "/cwd";
        ::mkdir(m_in.c_str(), 0700);
        ::mkdir(m_cwd.c_str(), 0700);
    }

    std::string m_in;
    std::string m_cwd;
};

TEST_F(HostileLoadTest, NothingIsWrittenOutsideTheUnpackFolderAndNothingPastTheLimits)
{
    // Links (internal files) to names that climb out, take a drive's form,
    // are absolute, or plain; and one to an entry past the limit.
    const std::string links = m_in + "/links.iwb";
    iwbtest::Pack(links, {"content.xml=text:" +
                              iwbtest::Content("<svg:a xlink:href=\"../../../outside/evil\"><svg:rect id=\"r0\"/></svg:a>"
                                               "<svg:a xlink:href=\"docs\\a.txt\"><svg:rect id=\"r1\"/></svg:a>"
                                               "<svg:a xlink:href=\"/etc/passwd\"><svg:rect id=\"r2\"/></svg:a>"
                                               "<svg:a xlink:href=\"a.txt\"><svg:rect id=\"r3\"/></svg:a>"
                                               "<svg:a xlink:href=\"big.bin\"><svg:rect id=\"r4\"/></svg:a>"),
                          "../../../outside/evil=text:evil", "docs\\a.txt=text:docs a", "/etc/passwd=text:root",
                          "a.txt=text:plain a", "big.bin=zeros:" + std::to_string(100u << 20)});
    // content.xml of 1 GiB of blanks, a few MiB packed.
    const std::string bomb = m_in + "/bomb.iwb";
    iwbtest::Pack(bomb, {"content.xml=blanks:" + std::to_string(1u << 30)});
    // Ten thousand groups inside each other around a rectangle, and a
    // rectangle and an ellipse beside them.
    const std::string nested = m_in + "/nested.iwb";
    {
        std::string body = "<svg:rect id=\"before\"/>";
        for (int i = 0; i < 10000; ++i)
            body += i == 10 ? "<svg:g><svg:rect id=\"shallow\"/>" : "<svg:g>";
        body += "<svg:rect id=\"deep\"/>";
        for (int i = 0; i < 10000; ++i)
            body += "</svg:g>";
        body += "<svg:ellipse id=\"after\" rx=\"4\" ry=\"4\"/>";
        yoreltest::WriteFile(m_in + "/nested.xml", iwbtest::Content(body));
        iwbtest::Pack(nested, {"content.xml=@" + m_in + "/nested.xml"});
    }
    // A picture that claims 10^10 pixels, between two shapes.
    const std::string huge = m_in + "/huge.iwb";
    iwbtest::Pack(huge, {"content.xml=text:" +
                             iwbtest::Content("<svg:rect/><svg:image xlink:href=\"images/huge.png\" width=\"10\" "
                                              "height=\"10\"/><svg:ellipse rx=\"2\" ry=\"2\"/>"),
                         "images/huge.png=pnghead:100000:100000"});

    const std::string root = m_home.substr(0, m_home.rfind('/', m_home.rfind('/') - 1));
    const std::set<std::string> before = Files(root);

    Opened linked = OpenInEmptyFolder(links);
    ASSERT_EQ(0u, linked.code);
    std::vector<YDKPtr<YOMObject>> objects = iwbtest::PageObjects(linked.document, 0);
    ASSERT_EQ(5u, objects.size());
    const std::vector<std::string> folders = iwbtest::UnpackFolders(m_runtime);
    ASSERT_EQ(1u, folders.size());
    const std::string folder = folders[0];
    EXPECT_EQ(folder + "/evil", iwbtest::MetaText(objects[0], L"HYPERLINK"));
    EXPECT_EQ(folder + "/a.txt", iwbtest::MetaText(objects[1], L"HYPERLINK"));
    EXPECT_EQ(folder + "/passwd", iwbtest::MetaText(objects[2], L"HYPERLINK"));
    EXPECT_EQ(folder + "/a-2.txt", iwbtest::MetaText(objects[3], L"HYPERLINK"));
    // The entry past the limit is refused: its object opens nothing.
    EXPECT_FALSE(iwbtest::HasMeta(objects[4], L"HYPERLINK"));
    EXPECT_FALSE(iwbtest::HasMeta(objects[4], L"ONCLICK"));
    EXPECT_EQ("evil", yoreltest::ReadFile(folder + "/evil"));
    EXPECT_EQ("docs a", yoreltest::ReadFile(folder + "/a.txt"));
    EXPECT_EQ((std::vector<std::string>{"a-2.txt", "a.txt", "evil", "passwd"}), iwbtest::Tree(folder));
    EXPECT_EQ(0700u, yoreltest::ModeOf(folder));
    EXPECT_EQ(1u, iwbtest::ErrorsNaming(links + ": ", "1 past the limits").size());

    EXPECT_EQ(4u, OpenInEmptyFolder(bomb).code);
    EXPECT_EQ(1u, iwbtest::ErrorsNaming(bomb + ": ", "larger than 256 MiB").size());

    Opened deep = OpenInEmptyFolder(nested);
    ASSERT_EQ(0u, deep.code);
    std::vector<YDKPtr<YOMObject>> kept = iwbtest::PageObjects(deep.document, 0);
    // The rectangle before, the one inside the tenth group, the ellipse
    // after; what lies below the limit of nesting is skipped (the groups
    // past the reader's limit, and those past what the document model
    // holds).
    ASSERT_EQ(3u, kept.size());
    EXPECT_EQ(YOM_OBJECT_RECTANGLE, kept[0]->GetType());
    EXPECT_EQ(YOM_OBJECT_RECTANGLE, kept[1]->GetType());
    EXPECT_EQ(YOM_OBJECT_ELLIPSE, kept[2]->GetType());
    EXPECT_EQ(1u, iwbtest::ErrorsNaming(nested + ": ", "2 nested too deep").size());

    // Refused before it is decoded: far below what its pixels would take.
    ResetPeak();
    const uint64_t base = PeakResidentKiB();
    Opened pictured = OpenInEmptyFolder(huge);
    const uint64_t peak = PeakResidentKiB();
    ASSERT_EQ(0u, pictured.code);
    EXPECT_LT(peak - std::min(peak, base), 512u << 10) << peak << " KiB at the peak, " << base << " before";
    // The picture's place keeps a grey box; the document names it.
    std::vector<YDKPtr<YOMObject>> shapes = iwbtest::PageObjects(pictured.document, 0);
    ASSERT_EQ(3u, shapes.size());
    EXPECT_EQ(YOM_OBJECT_RECTANGLE, shapes[0]->GetType());
    EXPECT_EQ(YOM_OBJECT_RECTANGLE, shapes[1]->GetType());
    EXPECT_EQ(0xFFC8C8C8u, shapes[1]->GetFillColor());
    EXPECT_EQ(YOM_OBJECT_ELLIPSE, shapes[2]->GetType());
    EXPECT_EQ(1u, iwbtest::ErrorsNaming(huge + ": ", "1 pictures refused").size());
    EXPECT_EQ("damaged\timages/huge.png", iwbtest::MetaText(pictured.document, YOM_METADATA_LEFT_OUT));

    // Whatever is new in the test's whole tree lies in the unpack folder.
    for (const std::string& file : Files(root))
    {
        if (before.count(file) == 0)
        {
            EXPECT_EQ(0u, file.find(folder + "/")) << file;
        }
    }
    EXPECT_TRUE(iwbtest::Tree(m_cwd).empty());

    // The folder goes with the last of the document and its clones.
    YDKPtr<YOSObject> clone;
    ASSERT_TRUE(linked.document->Clone(&clone));
    linked.document.Release();
    objects.clear();
    struct stat info;
    EXPECT_EQ(0, ::stat(folder.c_str(), &info));
    clone.Release();
    EXPECT_NE(0, ::stat(folder.c_str(), &info));
    EXPECT_TRUE(iwbtest::UnpackFolders(m_runtime).empty());
}

// A file of a few hundred kilobytes whose videos inflate to 20 MiB each:
// its copies may take 32 MiB (the floor of 32 times its size), so the first
// video is copied and the second is not. Its place keeps a grey box, and
// the document names it once, however often the file refers to it.
TEST_F(HostileLoadTest, MediaCopiesTakeAtMostTheFilesAllowance)
{
    const std::string films = m_in + "/films.iwb";
    const std::string video = "<svg:video xlink:href=\"videos/%s.mp4\" x=\"%d\" width=\"50\" height=\"40\"/>";
    std::string body;
    for (const auto& use : {std::make_pair("a", 10), std::make_pair("b", 100), std::make_pair("b", 200)})
    {
        char element[160];
        std::snprintf(element, sizeof(element), video.c_str(), use.first, use.second);
        body += element;
    }
    iwbtest::Pack(films, {"content.xml=text:" + iwbtest::Content(body),
                          "videos/a.mp4=blanks:" + std::to_string(20u << 20),
                          "videos/b.mp4=blanks:" + std::to_string(20u << 20)});
    struct stat info;
    ASSERT_EQ(0, ::stat(films.c_str(), &info));
    ASSERT_LT(uint64_t(info.st_size) * 32, uint64_t(32) << 20) << "the floor is the allowance";

    Opened opened = OpenInEmptyFolder(films);
    ASSERT_EQ(0u, opened.code);
    const std::vector<YDKPtr<YOMObject>> objects = iwbtest::PageObjects(opened.document, 0);
    ASSERT_EQ(3u, objects.size());
    EXPECT_EQ(YOM_OBJECT_MULTIMEDIA, objects[0]->GetType());
    for (size_t i : {1, 2})
    {
        EXPECT_EQ(YOM_OBJECT_RECTANGLE, objects[i]->GetType()) << i;
        EXPECT_EQ(0xFFC8C8C8u, objects[i]->GetFillColor()) << i;
    }
    const std::vector<std::string> folders = iwbtest::UnpackFolders(m_runtime);
    ASSERT_EQ(1u, folders.size());
    EXPECT_EQ(std::vector<std::string>{"a.mp4"}, iwbtest::Tree(folders[0]));
    EXPECT_EQ("large\tvideos/b.mp4", iwbtest::MetaText(opened.document, YOM_METADATA_LEFT_OUT));
    EXPECT_EQ(1u, iwbtest::ErrorsNaming("videos/b.mp4 (20971520 bytes) is not copied", "may take 33554432").size());
}

// Pictures whose entries claim 50 MiB more than they hold, or 2 GiB: no
// room is taken for what they claim, each keeps its place as a grey box,
// and the document names both for the user.
TEST_F(HostileLoadTest, PicturesThatLieOrClaimGigabytesKeepTheirPlaceAndAreNamed)
{
    const std::string pictures = m_in + "/pictures.iwb";
    iwbtest::Pack(pictures,
                  {"content.xml=text:" +
                       iwbtest::Content("<svg:image xlink:href=\"images/liar.png\" width=\"20\" height=\"20\"/>"
                                        "<svg:rect x=\"40\" width=\"5\" height=\"5\"/>"
                                        "<svg:image xlink:href=\"images/huge.png\" x=\"60\" width=\"20\" "
                                        "height=\"20\"/>"),
                   "images/liar.png=png:2:2:ff0000", "images/huge.png=png:2:2:00ff00"});
    std::string bytes = yoreltest::ReadFile(pictures);
    // The uncompressed size's high byte, in the central and the local header.
    ASSERT_TRUE(yoreltest::XorZipEntryField(&bytes, "images/liar.png", 24 + 3, 22 + 3, 0x03));
    ASSERT_TRUE(yoreltest::XorZipEntryField(&bytes, "images/huge.png", 24 + 3, 22 + 3, 0x80));
    yoreltest::WriteFile(pictures, bytes);

    Opened opened;
    {
        yoreltest::AllocationWatch watch;
        opened = OpenInEmptyFolder(pictures);
        EXPECT_LT(watch.LargestBytes(), size_t(8) << 20);
    }
    ASSERT_EQ(0u, opened.code);
    const std::vector<YDKPtr<YOMObject>> objects = iwbtest::PageObjects(opened.document, 0);
    ASSERT_EQ(3u, objects.size());
    for (size_t i : {0, 2})
    {
        EXPECT_EQ(YOM_OBJECT_RECTANGLE, objects[i]->GetType()) << i;
        EXPECT_EQ(0xFFC8C8C8u, objects[i]->GetFillColor()) << i;
    }
    EXPECT_NE(0xFFC8C8C8u, objects[1]->GetFillColor());
    EXPECT_EQ("damaged\timages/liar.png\nlarge\timages/huge.png",
              iwbtest::MetaText(opened.document, YOM_METADATA_LEFT_OUT));
}
} // namespace
