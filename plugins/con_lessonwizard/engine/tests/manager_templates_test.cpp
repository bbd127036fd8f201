// The wizard manager's list of templates from packages the test writes: the
// order by type and name, the folder's bad cases (missing, a file, a link,
// packages that do not load, more than the limit), and the working folder,
// which never moves.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "ManagerTestSupport.h"
#include "TemplateTestSupport.h"

namespace wizardtest
{
namespace
{
// Writes small template packages into a folder of its own, lets a manager list that folder and
// compares the entries, the pictures and the log. Write makes a package whose id is its file name,
// and List replaces the fixture's manager with one that has neither dialog nor repositories, since
// templates need none. The log is cleared before each listing whose lines are counted. TearDown
// checks after each test that the listing left the process's working folder where it was.
std::string Home()
{
    return std::getenv("HOME");
}

class ManagerTemplatesTest : public TemplateCoreTest
{
protected:
    void SetUp() override
    {
        TemplateCoreTest::SetUp();
        // The process id keeps two runs under the same home folder apart; removing the folder
        // first clears what an earlier process of the same id may have left.
        m_folder = Home() + "/templates-" + std::to_string(::getpid());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_workingFolder = fs::current_path().string();
    }
    void TearDown() override
    {
        // The manager goes before the folder its packages came from is removed.
        m_manager.Release();
        EXPECT_EQ(fs::current_path().string(), m_workingFolder) << "the working folder never moves";
        fs::remove_all(m_folder);
        TemplateCoreTest::TearDown();
    }

    // A package of a template of that type and name, with or without a
    // disabled picture.
    void Write(const std::string& file, const std::string& type, const std::string& name, bool disabled = true,
               const std::string& folder = "")
    {
        std::string images = "<IMAGE NAME=\"IMAGE_PREVIEW\" FILE=\"images/preview.png\"/>";
        // The flag decides both the picture's entry in the resource index and the element that
        // names it in the description, so the two agree in either case.
        if (disabled)
            images += "<IMAGE NAME=\"IMAGE_DISABLED\" FILE=\"images/preview.png\"/>";
        yoreltest::ZipEntries entries = {
            {L"template.xml",
             TemplateXML("<ID>" + file + "</ID><NAME>STR_NAME</NAME><TYPE>STR_TYPE</TYPE>"
                         "<INTERSECTION>NONE</INTERSECTION><PREVIEW_IMAGE>IMAGE_PREVIEW</PREVIEW_IMAGE>" +
                         std::string(disabled ? "<DISABLED_IMAGE>IMAGE_DISABLED</DISABLED_IMAGE>" : "") +
                         "<CHOICEPOOL OBJECT_INDEX=\"0\"/>"
                         "<TOPIC NAME=\"STR_TOPIC_CAPTION\"><CATEGORY OBJECT_INDEX=\"1\"/></TOPIC>")},
            {L"resource.xml", yoreltest::ResourceIndex("<STRINGTABLE><STRING NAME=\"STR_NAME\">" + name +
                                                       "</STRING><STRING NAME=\"STR_TYPE\">" + type +
                                                       "</STRING></STRINGTABLE><IMAGETABLE>" + images +
                                                       "</IMAGETABLE>")},
            {L"images/preview.png", Picture()}};
        // An empty folder argument stands for the fixture's own folder.
        yoreltest::WriteZip((folder.empty() ? m_folder : folder) + "/" + file, entries);
    }
    const std::string& Picture()
    {
        // Read from a shipped package at the first use and kept, so the test that writes 501
        // packages opens it once.
        if (m_picture.empty())
            m_picture = EntryOf(ShippedTemplate("two_groups"), "images/preview.png");
        return m_picture;
    }
    YDKPtr<YOSArray> List(const std::string& folder)
    {
        m_manager.Attach(new YICLessonWizardMgr(nullptr, nullptr, L"en_us"));
        m_manager->SetTemplateFolder(folder);
        YDKPtr<YOSArray> templates;
        // The result is left out on purpose of the helper: callers judge by the array, which is
        // there to read even for a folder that lists nothing.
        m_manager->AvailableTemplates(&templates);
        return templates;
    }

    std::string m_folder;
    std::string m_workingFolder;
    std::string m_picture;
    YDKPtr<YICLessonWizardMgr> m_manager;
};

TEST_F(ManagerTemplatesTest, ListedByTypeAndNameWithTheirPictures)
{
    // File names, types and names are crossed so that each wrong order shows: by file the list
    // would read z, a, b, and by name alone a, b, z.
    Write("b.ywt", "B", "a");
    Write("a.ywt", "A", "z", false);
    Write("c.ywt", "A", "b");
    const YDKPtr<YOSArray> templates = List(m_folder);
    EXPECT_EQ(TextsOf(templates), L"b|z|a") << "A b, A z, B a";
    for (YIC_DEFINE_ACTIVITY_DATA* entry : EntriesOf(templates))
    {
        ASSERT_FALSE(entry->templateInfo.IsNull());
        // Entries of the list start disabled, which is why the picture shown is the disabled one
        // where the package has it.
        EXPECT_EQ(entry->enabled, 0);
        EXPECT_FALSE(entry->enabledImage.IsNull());
        EXPECT_FALSE(entry->shownImage.IsNull());
        // The id was written as the file name, so the expected path can be put together from it.
        EXPECT_EQ(std::string(YDKToUTF8(entry->templateInfo->packagePath.GetBuffer())),
                  m_folder + "/" + YDKToUTF8(entry->templateInfo->id.GetBuffer()));
        const bool withoutDisabled = entry->templateInfo->id == L"a.ywt";
        EXPECT_EQ(entry->withoutDisabledImage, withoutDisabled ? 1 : 0);
        // The handles are compared, not the pixels: both pictures come from the same file, so
        // their contents could not tell them apart.
        EXPECT_EQ(entry->shownImage.Get(), withoutDisabled ? entry->enabledImage.Get() : entry->disabledImage.Get());
    }
}

TEST_F(ManagerTemplatesTest, BadFoldersAndPackagesListWhatLoads)
{
    Write("good.ywt", "Sorting", "Good");
    {
        // One package for each way to fail: no archive, an archive without a description, and a
        // description whose root element is not closed. The text file has another extension and is
        // missing from the names checked below.
        std::ofstream(m_folder + "/garbage.ywt") << "no zip at all";
        yoreltest::WriteZip(m_folder + "/empty.ywt", {{L"readme.txt", "no description"}});
        yoreltest::WriteZip(m_folder + "/unreadable.ywt",
                            {{L"template.xml", "<TEMPLATE><ID>x</ID>"}, {L"resource.xml", "<RESOURCE/>"}});
        std::ofstream(m_folder + "/notes.txt") << "not a package";
    }
    // The link's target is a package that would load, so its absence from the list comes from the
    // link and not from its content. It lies outside the fixture's folder, so the test removes it
    // itself.
    const std::string elsewhere = Home() + "/elsewhere-" + std::to_string(::getpid());
    fs::create_directories(elsewhere);
    Write("outside.ywt", "Sorting", "Outside", true, elsewhere);
    fs::create_symlink(elsewhere + "/outside.ywt", m_folder + "/linked.ywt");
    fs::create_directory(m_folder + "/folder.ywt");

    m_log.Clear();
    EXPECT_EQ(TextsOf(List(m_folder)), L"Good");
    for (const char* name : {"garbage.ywt", "empty.ywt", "unreadable.ywt", "linked.ywt", "folder.ywt"})
        EXPECT_EQ(Logged(YDKFromUTF8((m_folder + "/" + name).c_str())), 1u) << name << " is named once";

    // Folders that list nothing: missing, a file, a link to a folder of
    // packages.
    const std::string link = Home() + "/linked-templates-" + std::to_string(::getpid());
    fs::create_directory_symlink(elsewhere, link);
    // The linked folder holds a loadable package too, so an empty list shows that the link was not
    // followed.
    for (const std::string& folder : {Home() + "/no-such-folder", m_folder + "/good.ywt", link})
    {
        m_log.Clear();
        const YDKPtr<YOSArray> templates = List(folder);
        EXPECT_EQ(templates->GetCount(), 0u) << folder;
        EXPECT_EQ(Logged(YDKFromUTF8(folder.c_str())), 1u) << folder;
    }
    fs::remove(link);
    fs::remove_all(elsewhere);
}

TEST_F(ManagerTemplatesTest, AFolderOfMoreThanTheLimitListsTheFirstByName)
{
    // The loop includes the limit itself and so writes one package more than may be listed, t0000
    // to t0500.
    for (uint32_t i = 0; i <= YIC_MAX_TEMPLATE_PACKAGES; ++i)
    {
        char name[32];
        // Four digits with leading zeros make the order by name the order by number, so the one
        // left out is t0500.
        std::snprintf(name, sizeof(name), "t%04u.ywt", i);
        Write(name, "Sorting", name);
    }
    m_log.Clear();
    const YDKPtr<YOSArray> templates = List(m_folder);
    // Stops the test on a wrong count, since taking the last entry of an empty list would be
    // undefined.
    ASSERT_EQ(templates->GetCount(), YIC_MAX_TEMPLATE_PACKAGES);
    EXPECT_EQ(EntriesOf(templates).back()->displayText, L"t0499.ywt");
    EXPECT_EQ(Logged(L"501 templates in"), 1u);
}

TEST_F(ManagerTemplatesTest, TheInstallationsShippedTemplatesByDefault)
{
    // An empty folder name leaves the manager on its default, whose path is checked at the end.
    const YDKPtr<YOSArray> templates = List("");
    EXPECT_EQ(TextsOf(templates), L"Sort by two topics|Sort into two groups");
    for (YIC_DEFINE_ACTIVITY_DATA* entry : EntriesOf(templates))
    {
        ASSERT_FALSE(entry->enabledImage.IsNull());
        EXPECT_EQ(entry->enabledImage->GetWidth(), 96u) << "the preview picture";
        EXPECT_FALSE(entry->disabledImage.IsNull());
    }
    EXPECT_NE(m_manager->GetTemplateFolder().find("/con_lessonwizard/templates"), std::string::npos);
}
} // namespace
} // namespace wizardtest
