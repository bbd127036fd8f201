// The help manager in a temporary installation: the URL it hands a logging
// "xdg-open" (first on PATH), the German pages, a missing help folder, the
// unpacking of the help archive once, and archives that would write outside
// the help folder. One run of the real xdg-open, its browser the logging
// script, shows the URL keeps its fragment.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "FileTestHelpers.h"
#include "LoggingOpener.h"
#include "TestInstallation.h"
#include "YDKPlatform.h"
#include "YHSHelpManagerImpl.h"
#include "YHSHelpModule.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::PathExists;
using yoreltest::ReadFile;
using yoreltest::WriteFile;

std::string Home()
{
    return std::getenv("HOME");
}

class HelpTest : public ::testing::Test
{
protected:
    virtual const char* Language() { return "en_US.UTF-8"; }
    virtual void PreparePages()
    {
        for (const char* folder : {"/YorelHelp", "/YorelHelp[de_de]"})
        {
            ::mkdir((HelpDir() + folder).c_str(), 0755);
            WriteFile(HelpDir() + folder + "/Default_CSH.htm", "<html></html>");
        }
    }

    void SetUp() override
    {
        ::mkdir(HelpDir().c_str(), 0755);
        PreparePages();
        m_opener = std::make_unique<yoreltest::LoggingOpener>(Home());
        m_core = std::make_unique<yoreltest::TestCore>(Language());
        m_module = new YHSHelpModule(m_core->Root());
        ASSERT_TRUE(m_module->Initialize());
        m_help = m_core->Get<YHSHelpManager>();
        ASSERT_FALSE(m_help.IsNull());
    }
    void TearDown() override
    {
        m_help.Release();
        m_module->Shutdown();
        m_module->Release();
        m_core.reset();
        m_opener.reset();
    }

    std::string HelpDir() const { return m_installation.Dir() + "/help"; }
    std::string Opened() { return m_opener->Opened(); }

    yoreltest::TestInstallation m_installation;
    std::unique_ptr<yoreltest::TestCore> m_core;
    YHSHelpModule* m_module = nullptr;
    YDKPtr<YHSHelpManager> m_help;
    std::unique_ptr<yoreltest::LoggingOpener> m_opener;
};

TEST_F(HelpTest, ATopicOpensAsOneEncodedFileUrl)
{
    const std::string page = "file://" + YHSPercentEncode(YDKFromUTF8(HelpDir().c_str())) + "/YorelHelp/Default_CSH.htm";
    struct Case
    {
        const wchar_t* topic;
        std::string fragment;
    };
    const Case cases[] = {
        {L"Customizing/Language Settings.htm", "#Customizing/Language%20Settings.htm"},
        {L"a \"b\" 'c' $(x) #1 %20 \u00e4.htm", "#a%20%22b%22%20%27c%27%20%24%28x%29%20%231%20%2520%20%C3%A4.htm"},
        {L"", ""},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(m_help->ShowHelp(c.topic));
        EXPECT_EQ(Opened(), page + c.fragment + "\n");
    }
    EXPECT_EQ(YHSHelpURL(L"/a b/%/Default_CSH.htm", nullptr), "file:///a%20b/%25/Default_CSH.htm");
}

TEST_F(HelpTest, WithoutTheHelpPagesShowHelpAnswersFalse)
{
    for (const char* folder : {"/YorelHelp", "/YorelHelp[de_de]"})
    {
        ::unlink((HelpDir() + folder + "/Default_CSH.htm").c_str());
        ::rmdir((HelpDir() + folder).c_str());
    }
    EXPECT_FALSE(m_help->ShowHelp(L"Customizing/Language Settings.htm"));
    EXPECT_FALSE(m_opener->Ran());
}

class GermanHelpTest : public HelpTest
{
protected:
    const char* Language() override { return "de_DE.UTF-8"; }
};

TEST_F(GermanHelpTest, TheGermanLocaleOpensTheGermanPages)
{
    ASSERT_TRUE(m_help->ShowHelp(L"Customizing/Language Settings.htm"));
    EXPECT_EQ(Opened(), "file://" + YHSPercentEncode(YDKFromUTF8(HelpDir().c_str())) +
                            "/YorelHelp%5Bde_de%5D/Default_CSH.htm#Customizing/Language%20Settings.htm\n");
}

// Zips made by python3's zipfile: names as given, link entries with the
// link mode.
void PythonZip(const std::string& path, const std::string& entries)
{
    const std::string script = Home() + "/zip.py";
    WriteFile(script, "import sys, zipfile\n"
                      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                      "for line in sys.argv[2].split(';'):\n"
                      "    name, kind, data = line.split('|')\n"
                      "    info = zipfile.ZipInfo(name)\n"
                      "    info.external_attr = (0o120777 if kind == 'link' else 0o100644) << 16\n"
                      "    z.writestr(info, data)\n"
                      "z.close()\n");
    ASSERT_EQ(std::system((std::string(HELP_TEST_PYTHON) + " " + yoreltest::Quoted(script) + " " +
                           yoreltest::Quoted(path) + " " + yoreltest::Quoted(entries))
                              .c_str()),
              0);
}

class InstallHelpTest : public HelpTest
{
protected:
    void PreparePages() override {}
    void Install()
    {
        YDKPtr<YHSHelpManagerImpl> manager;
        manager.Attach(new YHSHelpManagerImpl(m_core->Root()));
        manager->InstallHelp();
    }
    std::string Archive() const { return HelpDir() + "/yorelhelp.zip"; }
};

TEST_F(InstallHelpTest, TheArchiveIsUnpackedOnceAndRemoved)
{
    WriteFile(Archive(), ReadFile(HELP_ARCHIVE));
    Install();
    EXPECT_FALSE(PathExists(Archive()));
    EXPECT_TRUE(PathExists(HelpDir() + "/YorelHelp/Default_CSH.htm"));
    EXPECT_TRUE(PathExists(HelpDir() + "/YorelHelp[de_de]/Customizing/Language Settings.htm"));
    // Nothing to do the second time.
    ::unlink((HelpDir() + "/YorelHelp/Default_CSH.htm").c_str());
    Install();
    EXPECT_FALSE(PathExists(HelpDir() + "/YorelHelp/Default_CSH.htm"));
    // A program that does not host the bus never unpacks: the fixture's
    // module found this archive and left it.
    WriteFile(Archive(), ReadFile(HELP_ARCHIVE));
    m_module->Shutdown();
    ASSERT_TRUE(m_module->Initialize());
    EXPECT_TRUE(PathExists(Archive()));
}

TEST_F(InstallHelpTest, ArchivesReachingOutsideTheFolderAreRefusedWhole)
{
    struct Case
    {
        const char* what;
        std::string entries;
        std::string outside;
    };
    const Case cases[] = {
        {"a climbing name", "YorelHelp/a.htm|file|a;../evil|file|x", Home() + "/install-evil"},
        {"a deep climbing name", "YorelHelp/../../evil2|file|x", ""},
        {"an absolute name", "/tmp/yorel-help-absolute-evil|file|x", "/tmp/yorel-help-absolute-evil"},
        {"a link entry", "YorelHelp/link|link|/etc;YorelHelp/link/x|file|x", ""},
    };
    for (const Case& c : cases)
    {
        PythonZip(Archive(), c.entries);
        Install();
        EXPECT_TRUE(PathExists(Archive())) << c.what << ": the archive is kept";
        EXPECT_FALSE(PathExists(HelpDir() + "/YorelHelp")) << c.what << ": nothing unpacked";
        EXPECT_FALSE(PathExists(m_installation.Dir() + "/evil")) << c.what;
        EXPECT_FALSE(PathExists(m_installation.Dir() + "/evil2")) << c.what;
        if (!c.outside.empty())
        {
            EXPECT_FALSE(PathExists(c.outside)) << c.what;
        }
    }
    for (const char* name : {"..", "a/../b", "/x", "a\\b", ""})
        EXPECT_NE(YHSRefuseEntryName(name), nullptr) << name;
    for (const char* name : {"a..b/c", "YorelHelp/x.htm", "..a/b"})
        EXPECT_EQ(YHSRefuseEntryName(name), nullptr) << name;
}

// The real opener with the logging script as its browser.
TEST_F(HelpTest, TheRealOpenerHandsTheBrowserTheFragment)
{
    if (!PathExists("/usr/bin/xdg-open"))
        GTEST_SKIP() << "xdg-utils is not installed";
    m_opener->RestorePath();
    ::setenv("BROWSER", m_opener->Script().c_str(), 1);
    ::unsetenv("DISPLAY");
    ::setenv("XDG_CURRENT_DESKTOP", "", 1);
    ASSERT_TRUE(m_help->ShowHelp(L"Customizing/Language Settings.htm"));
    EXPECT_EQ(Opened(), "file://" + YHSPercentEncode(YDKFromUTF8(HelpDir().c_str())) +
                            "/YorelHelp/Default_CSH.htm#Customizing/Language%20Settings.htm\n");
    ::unsetenv("BROWSER");
}

// Whether the hook heard a message while the main loop turned, where the
// opener's end is heard.
bool HeardWithin(const std::vector<std::wstring>& heard, size_t count, std::chrono::seconds limit)
{
    return yoreltest::WaitFor(
        [&] {
            while (g_main_context_iteration(nullptr, FALSE))
            {
            }
            return heard.size() >= count;
        },
        limit);
}

// The real opener on a desktop without a browser ends having shown nothing:
// a message names the page so that the teacher can open it by hand. An
// opener that shows the page says nothing.
TEST_F(HelpTest, WithoutABrowserAMessageNamesThePage)
{
    if (!PathExists("/usr/bin/xdg-open"))
        GTEST_SKIP() << "xdg-utils is not installed";
    std::vector<std::wstring> heard;
    static_cast<YHSHelpManagerImpl*>(m_help.Get())->SetNotShownHook([&](const std::wstring& text) {
        heard.push_back(text);
    });
    // The logging opener shows the page.
    ASSERT_TRUE(m_help->ShowHelp(L"Customizing/Language Settings.htm"));
    EXPECT_NE(Opened(), "<not run>");
    EXPECT_FALSE(HeardWithin(heard, 1, std::chrono::seconds(2)));
    // The real one, with no browser and no desktop to ask.
    m_opener->RestorePath();
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", "/usr/bin:/bin", 1);
    ::unsetenv("BROWSER");
    ::unsetenv("DISPLAY");
    ::setenv("XDG_CURRENT_DESKTOP", "", 1);
    ASSERT_TRUE(m_help->ShowHelp(L"Customizing/Language Settings.htm"));
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(HeardWithin(heard, 1, std::chrono::seconds(60)));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0].find(L"No web browser could show the help page."), std::wstring::npos) << YDKToUTF8(heard[0].c_str());
    EXPECT_NE(heard[0].find(YDKFromUTF8(("file://" + YHSPercentEncode(YDKFromUTF8(HelpDir().c_str())) +
                                         "/YorelHelp/Default_CSH.htm#Customizing/Language%20Settings.htm")
                                            .c_str())),
              std::wstring::npos);
}
} // namespace
