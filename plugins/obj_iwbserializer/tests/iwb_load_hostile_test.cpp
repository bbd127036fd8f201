// Hostile interchange files, each opened in an empty current folder with
// HOME and the runtime folder in the test's own folder: links that name
// paths outside the file, an entry past the limits, a content.xml bomb,
// nesting ten thousand deep and a picture whose header claims 100000 x
// 100000. Nothing may be written outside the document's unpack folder,
// which goes with the document and its clones.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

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
    std::vector<YDKPtr<YOMObject>> shapes = iwbtest::PageObjects(pictured.document, 0);
    ASSERT_EQ(2u, shapes.size());
    EXPECT_EQ(YOM_OBJECT_RECTANGLE, shapes[0]->GetType());
    EXPECT_EQ(YOM_OBJECT_ELLIPSE, shapes[1]->GetType());
    EXPECT_EQ(1u, iwbtest::ErrorsNaming(huge + ": ", "1 pictures refused").size());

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
} // namespace
