// Test installations: which applications the apps folder holds, and that a
// system program ("bus:system") is there only when the test asks for one.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "TestInstallation.h"
#include "YOSApplicationManagerImpl.h"
#include "YOSCoreGlobals.h"

namespace
{
using yoreltest::SystemProgram;
using yoreltest::TestInstallation;

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// A staged tree of the test's own: the real one's resources, a program, and
// two application archives, one of them the system program's.
class Installations : public testing::Test
{
protected:
    void SetUp() override
    {
        m_realStage = yoreltest::StageDir();
        m_stage = std::string(std::getenv("HOME")) + "/stage";
        for (const char* folder : {"", "/apps", "/system"})
            ASSERT_EQ(::mkdir((m_stage + folder).c_str(), 0755), 0) << folder;
        ASSERT_EQ(::symlink((m_realStage + "/resources").c_str(), (m_stage + "/resources").c_str()), 0);
        yoreltest::WriteFile(m_stage + "/yorel-tray", "#!/bin/sh\n");
        // The attribute as a hand-written manifest may have it: blanks, single quotes.
        yoreltest::WriteZip(m_stage + "/apps/tray.ymf",
                            {{L"manifest.xml", "<APPLICATION NAME=\"Tray\" SYSNAME = 'bus:system' "
                                               "TARGET=\"%SYSTEM_OS%::yorel-tray\"/>"}});
        yoreltest::WriteZip(m_stage + "/apps/notes.ymf",
                            {{L"manifest.xml", "<APPLICATION SYSNAME=\"bus:notes\" NAME=\"bus:system notes\" "
                                               "TARGET=\"%SYSTEM_OS%::notes\"/>"}});
        ::setenv("YOREL_STAGE", m_stage.c_str(), 1);
    }
    void TearDown() override { ::setenv("YOREL_STAGE", m_realStage.c_str(), 1); }

    // Whether a core made in the installation knows the application.
    static bool Knows(const wchar_t* sysName)
    {
        yoreltest::TestCore core;
        YDKPtr<YOSApplication> application;
        return g_pYOSApplicationManager->FindApplication(sysName, &application) && !application.IsNull();
    }

    std::string m_realStage;
    std::string m_stage;
};
} // namespace

TEST_F(Installations, AppsHoldTheStagedApplicationsButTheSystemProgramUnlessAskedFor)
{
    struct Case
    {
        SystemProgram system;
        std::set<std::string> apps;
        bool peerLinked;
    };
    const Case cases[] = {
        {SystemProgram::None, {"notes.ymf"}, false},
        {SystemProgram::Staged, {"notes.ymf", "tray.ymf"}, false},
        {SystemProgram::Peer, {"notes.ymf", "peer_system.ymf"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.system));
        TestInstallation installation(c.system);
        EXPECT_EQ(Names(installation.AppsDir()), c.apps);
        EXPECT_EQ(std::string(std::getenv("YOREL_APPLICATION_DIR")), installation.Dir());
        // The staged program the archives name is there to be started.
        EXPECT_EQ(yoreltest::ReadFile(installation.Dir() + "/yorel-tray"), "#!/bin/sh\n");
        struct stat info = {};
        EXPECT_EQ(::lstat((installation.Dir() + "/app_peer").c_str(), &info) == 0, c.peerLinked);
        EXPECT_TRUE(Knows(L"bus:notes"));
        EXPECT_EQ(Knows(L"bus:system"), c.system != SystemProgram::None);
    }
}

TEST_F(Installations, OwnAppsAreEmptyAndTakeWhatTheTestAdds)
{
    TestInstallation installation(SystemProgram::Peer);
    const std::string apps = installation.OwnAppsDir();
    EXPECT_EQ(apps, installation.AppsDir());
    EXPECT_TRUE(Names(apps).empty());
    installation.AddApplication(std::string(TEST_APPS_DIR) + "/peer_one.ymf");
    EXPECT_EQ(Names(apps), std::set<std::string>{"peer_one.ymf"});
    EXPECT_TRUE(Knows(L"bus:peerone"));
    EXPECT_FALSE(Knows(L"bus:system"));
}
