// A temporary installation folder for the cores of one test, and zip
// archives written for fixtures.
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FileTestHelpers.h"
#include "YDKPtr.h"
#include "YOSCore.h"
#include "YOSZipFileIOImpl.h"
#include "YorelTestSupport.h"

namespace yoreltest
{
namespace installation
{
inline int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// Links the staged programs into `dir` and copies the staged application
// archives into `apps`, leaving out the system program's unless `system`.
void AddStagedPrograms(const std::string& stage, const std::string& dir, const std::string& apps, bool system);
// Has the classroom server of a system program started from `dir` listen
// on loopback on free ports, not on every address on its default port:
// trays of parallel tests would contend for that port.
void KeepClassroomServerOnLoopback(const std::string& dir);
} // namespace installation

// Which program answers "bus:system" in a test installation: a bus client
// that finds no host starts it every 500 ms, so a test has one only when it
// asks for it.
enum class SystemProgram
{
    None,   // clients wait for a host the test starts itself
    Peer,   // app_peer as the fixture system program (peer_system.ymf)
    Staged, // the staged system program
};

// resources/ holds links to the staged archives (fixtures may be added
// beside them), system/ links to the staged folder, the staged programs are
// linked at the top, apps/ holds copies of the staged application archives
// but the system program's (unless the test asks for one) and, without a
// system program, the tools program's, and global/ starts empty, so
// global.reg and shared.reg are fresh. While the object lives,
// YOREL_APPLICATION_DIR makes it the installation folder of every core the
// test creates.
class TestInstallation
{
public:
    explicit TestInstallation(SystemProgram system = SystemProgram::None)
    {
        const char* home = std::getenv("HOME");
        std::string pattern = std::string(home != nullptr ? home : "/tmp") + "/install-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (::mkdtemp(name.data()) == nullptr)
        {
            ADD_FAILURE() << "mkdtemp failed";
            return;
        }
        m_dir = name.data();
        const std::string stage = StageDir();
        ::mkdir(ResourcesDir().c_str(), 0755);
        if (DIR* staged = ::opendir((stage + "/resources").c_str()))
        {
            while (struct dirent* entry = ::readdir(staged))
            {
                const std::string file = entry->d_name;
                if (file != "." && file != "..")
                    ::symlink((stage + "/resources/" + file).c_str(), (ResourcesDir() + "/" + file).c_str());
            }
            ::closedir(staged);
        }
        ::symlink((stage + "/system").c_str(), (m_dir + "/system").c_str());
        ::symlink((stage + "/reports").c_str(), (m_dir + "/reports").c_str());
        ::mkdir(AppsDir().c_str(), 0755);
        installation::AddStagedPrograms(stage, m_dir, AppsDir(), system == SystemProgram::Staged);
        // A notebook starts the tools program, but with no bus host it never
        // learns that it runs, so no notebook could end it: without a system
        // program there is no tools program either.
        if (system == SystemProgram::None)
            ::unlink((AppsDir() + "/yorel-tools.ymf").c_str());
        if (system == SystemProgram::Peer)
        {
            ::symlink(APP_PEER, (m_dir + "/app_peer").c_str());
            AddApplication(std::string(TEST_APPS_DIR) + "/peer_system.ymf");
        }
        ::setenv("YOREL_APPLICATION_DIR", m_dir.c_str(), 1);
        if (system == SystemProgram::Staged)
            installation::KeepClassroomServerOnLoopback(m_dir);
    }
    ~TestInstallation()
    {
        ::unsetenv("YOREL_APPLICATION_DIR");
        // Links are removed, never followed.
        if (!m_dir.empty())
            ::nftw(m_dir.c_str(), installation::RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    }
    TestInstallation(const TestInstallation&) = delete;
    TestInstallation& operator=(const TestInstallation&) = delete;

    const std::string& Dir() const { return m_dir; }
    std::string AppsDir() const { return m_dir + "/apps"; }
    // Empties apps/ for archives the test writes itself and answers its path.
    std::string OwnAppsDir() const
    {
        const std::string apps = AppsDir();
        ::nftw(apps.c_str(), installation::RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
        ::mkdir(apps.c_str(), 0755);
        return apps;
    }
    // Copies an application archive into apps/.
    void AddApplication(const std::string& archive) const
    {
        const size_t slash = archive.rfind('/');
        WriteFile(AppsDir() + "/" + archive.substr(slash == std::string::npos ? 0 : slash + 1), ReadFile(archive));
    }
    std::string ResourcesDir() const { return m_dir + "/resources"; }
    std::string GlobalDir() const { return m_dir + "/global"; }

private:
    std::string m_dir;
};

// The names of the modules the root has loaded, in its order.
std::vector<std::wstring> LoadedModuleNames(YOSRoot* root);

// A core of the test process made under the given LANG (null unsets it),
// released with the object. `flags` are CreateCore's: a bus client unless
// told otherwise.
class TestCore
{
public:
    explicit TestCore(const char* lang = "en_US.UTF-8", int32_t flags = 2)
    {
        if (lang != nullptr)
            ::setenv("LANG", lang, 1);
        else
            ::unsetenv("LANG");
        m_pCore = CreateCore(flags);
        m_pRoot = m_pCore->GetRoot();
    }
    ~TestCore()
    {
        m_pRoot->Release();
        m_pCore->Release();
    }
    TestCore(const TestCore&) = delete;
    TestCore& operator=(const TestCore&) = delete;

    YOSCore* Core() const { return m_pCore; }
    YOSRoot* Root() const { return m_pRoot; }
    template <class T> YDKPtr<T> Get() const
    {
        YDKPtr<T> service;
        m_pRoot->GetInterface(&service);
        return service;
    }

private:
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
};

typedef std::vector<std::pair<std::wstring, std::string>> ZipEntries;

// An archive's index document holding the tables given as XML.
inline std::string ResourceIndex(const std::string& tables)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><RESOURCE>" + tables + "</RESOURCE>";
}

// A new zip archive holding the entries in order.
inline void WriteZip(const std::string& path, const ZipEntries& entries)
{
    YDKPtr<YOSZipFileIO> zip;
    zip.Attach(new YOSZipFileIOImpl());
    ASSERT_TRUE(zip->Open(Wide(path).c_str(), YOS_IO_WRITE | YOS_IO_CREATE)) << path;
    for (const auto& entry : entries)
    {
        ASSERT_TRUE(zip->OpenEntry(entry.first.c_str()));
        uint32_t written = 0;
        ASSERT_TRUE(zip->Write(entry.second.data(), 1, static_cast<uint32_t>(entry.second.size()), &written));
        ASSERT_TRUE(zip->CloseEntry());
    }
    ASSERT_TRUE(zip->Close());
}
// Makes the installation's system/ a folder of links to the staged plug-ins
// but those `leave` names. False when the staged folder cannot be read.
inline bool LeaveStagedPlugins(const TestInstallation& installation,
                               const std::function<bool(const std::string&)>& leave)
{
    const std::string system = installation.Dir() + "/system";
    char staged[4096] = {};
    if (::readlink(system.c_str(), staged, sizeof(staged) - 1) <= 0 || ::unlink(system.c_str()) != 0 ||
        ::mkdir(system.c_str(), 0755) != 0)
        return false;
    DIR* folder = ::opendir(staged);
    if (folder == nullptr)
        return false;
    while (struct dirent* entry = ::readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && !leave(name))
            ::symlink((std::string(staged) + "/" + name).c_str(), (system + "/" + name).c_str());
    }
    ::closedir(folder);
    return true;
}

// A stand-in of an application in the installation: `program`, a link to
// the test peer app_peer, and an archive naming it as the application
// `sysname` ("bus:name"). The peer runs as that application when
// APP_PEER_LAUNCHED_AS says so ("program=sysname").
inline void AddApplicationStandIn(const TestInstallation& installation, const std::string& program,
                                  const std::string& sysname)
{
    EXPECT_EQ(::symlink(APP_PEER, (installation.Dir() + "/" + program).c_str()), 0);
    WriteZip(installation.AppsDir() + "/" + program + ".ymf",
             {{L"manifest.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<APPLICATION SYSNAME=\"" + sysname +
                                    "\" NAME=\"" + sysname.substr(sysname.find(':') + 1) + "\" TARGET=\"%SYSTEM_OS%::" +
                                    program + "\" SYSINSTANCE=\"yes\"/>"}});
}

// The same with the one plug-in named left out and `added` (when given) in
// its place.
inline bool ReplaceStagedPlugin(const TestInstallation& installation, const std::string& left,
                                const std::string& added = std::string())
{
    if (!LeaveStagedPlugins(installation, [&](const std::string& name) { return name == left; }))
        return false;
    if (!added.empty())
    {
        const size_t slash = added.rfind('/');
        const std::string system = installation.Dir() + "/system";
        ::symlink(added.c_str(), (system + "/" + added.substr(slash == std::string::npos ? 0 : slash + 1)).c_str());
    }
    return true;
}

} // namespace yoreltest
