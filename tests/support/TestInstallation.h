// A temporary installation folder for the cores of one test, and zip
// archives written for fixtures.
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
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

// The manifest of an application archive; empty when it cannot be read.
inline std::string ManifestOf(const std::string& archive)
{
    std::string manifest;
    YDKPtr<YOSZipFileIO> zip;
    zip.Attach(new YOSZipFileIOImpl());
    if (!zip->Open(Wide(archive).c_str(), YOS_IO_READ))
        return manifest;
    if (zip->OpenEntry(L"manifest.xml"))
    {
        char buffer[4096];
        uint32_t read = 0;
        while (zip->Read(buffer, 1, sizeof(buffer), &read) && read > 0)
            manifest.append(buffer, read);
        zip->CloseEntry();
    }
    zip->Close();
    return manifest;
}

// Whether the archive's manifest names the application "bus:system".
inline bool IsSystemProgram(const std::string& archive)
{
    const std::string manifest = ManifestOf(archive);
    const auto blank = [&](size_t at) { return at < manifest.size() && std::isspace(static_cast<unsigned char>(manifest[at])); };
    for (size_t at = manifest.find("SYSNAME"); at != std::string::npos; at = manifest.find("SYSNAME", at + 1))
    {
        size_t next = at + 7;
        while (blank(next))
            ++next;
        if (next >= manifest.size() || manifest[next++] != '=')
            continue;
        while (blank(next))
            ++next;
        if (next < manifest.size() && (manifest[next] == '"' || manifest[next] == '\'') &&
            manifest.compare(next + 1, 11, "bus:system" + std::string(1, manifest[next])) == 0)
            return true;
    }
    return false;
}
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
// linked at the top, apps/ holds copies of
// the staged application archives but the system program's (unless the
// test asks for a system program), and global/ starts empty, so global.reg
// and shared.reg are fresh. While the object lives, YOREL_APPLICATION_DIR
// makes it the installation folder of every core the test creates.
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
        // The staged programs, which the application archives name.
        if (DIR* staged = ::opendir(stage.c_str()))
        {
            while (struct dirent* entry = ::readdir(staged))
            {
                const std::string file = stage + "/" + entry->d_name;
                struct stat info = {};
                if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                    ::symlink(file.c_str(), (m_dir + "/" + entry->d_name).c_str());
            }
            ::closedir(staged);
        }
        ::mkdir(AppsDir().c_str(), 0755);
        if (DIR* staged = ::opendir((stage + "/apps").c_str()))
        {
            while (struct dirent* entry = ::readdir(staged))
            {
                const std::string file = entry->d_name;
                const std::string archive = stage + "/apps/" + file;
                if (file.size() > 4 && file.compare(file.size() - 4, 4, ".ymf") == 0 &&
                    (system == SystemProgram::Staged || !installation::IsSystemProgram(archive)))
                    AddApplication(archive);
            }
            ::closedir(staged);
        }
        if (system == SystemProgram::Peer)
        {
            ::symlink(APP_PEER, (m_dir + "/app_peer").c_str());
            AddApplication(std::string(TEST_APPS_DIR) + "/peer_system.ymf");
        }
        ::setenv("YOREL_APPLICATION_DIR", m_dir.c_str(), 1);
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

// A core of the test process (a bus client) made under the given LANG (null
// unsets it), released with the object.
class TestCore
{
public:
    explicit TestCore(const char* lang = "en_US.UTF-8")
    {
        if (lang != nullptr)
            ::setenv("LANG", lang, 1);
        else
            ::unsetenv("LANG");
        m_pCore = CreateCore(2);
        m_pRoot = m_pCore->GetRoot();
    }
    ~TestCore()
    {
        m_pRoot->Release();
        m_pCore->Release();
    }
    TestCore(const TestCore&) = delete;
    TestCore& operator=(const TestCore&) = delete;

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
} // namespace yoreltest
