/*
 * Prepares a temporary installation folder from a stage folder and reports which modules a root
 * has loaded. Staged regular files are linked at the top, while application archives are copied,
 * after a look into each manifest when the system program is to stay out. The classroom settings
 * are then seeded by a forked child, whose core takes its folder and HOME from the environment, so
 * the folder must exist and be filled first.
 */
#include "TestInstallation.h"

#include <sys/wait.h>

#include <cctype>
#include <cstring>

#include "YOSObject.h"
#include "YOSSystem.h"
#include "YorelClassroomLoopback.h"

namespace yoreltest
{
namespace installation
{
namespace
{
// The manifest of an application archive; empty when it cannot be read.
std::string ManifestOf(const std::string& archive)
{
    std::string manifest;
    YDKPtr<YOSZipFileIO> zip;
    zip.Attach(new YOSZipFileIOImpl());
    // An archive that cannot be opened gives an empty manifest, so IsSystemProgram answers false
    // and AddStagedPrograms still copies it.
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

// Whether the archive's manifest names the application "bus:system", or
// "bus:settings", which the system program serves.
bool IsSystemProgram(const std::string& archive)
{
    const std::string manifest = ManifestOf(archive);
    const auto blank = [&](size_t at) {
        return at < manifest.size() && std::isspace(static_cast<unsigned char>(manifest[at]));
    };
    // The manifest is scanned as text, not parsed: an occurrence without an equals sign and a
    // quoted value is passed over and the search goes on one character later.
    for (size_t at = manifest.find("SYSNAME"); at != std::string::npos; at = manifest.find("SYSNAME", at + 1))
    {
        size_t next = at + 7;
        while (blank(next))
            ++next;
        if (next >= manifest.size() || manifest[next++] != '=')
            continue;
        while (blank(next))
            ++next;
        if (next >= manifest.size() || (manifest[next] != '"' && manifest[next] != '\''))
            continue;
        const std::string quote(1, manifest[next]);
        // The closing quote is compared too, so the whole value must match: for "bus:system" 11
        // characters are compared, and "bus:system2" fails at the last. With SYSNAME =
        // "bus:system" at 0, next stops at the quote at 10 and the comparison starts at 11.
        for (const char* name : {"bus:system", "bus:settings"})
            if (manifest.compare(next + 1, std::strlen(name) + 1, name + quote) == 0)
                return true;
    }
    return false;
}
} // namespace

void AddStagedPrograms(const std::string& stage, const std::string& dir, const std::string& apps, bool system)
{
    if (DIR* staged = ::opendir(stage.c_str()))
    {
        while (struct dirent* entry = ::readdir(staged))
        {
            const std::string file = stage + "/" + entry->d_name;
            struct stat info = {};
            // Folders, among them ".", ".." and apps, are not regular files and get no link.
            if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                ::symlink(file.c_str(), (dir + "/" + entry->d_name).c_str());
        }
        ::closedir(staged);
    }
    if (DIR* staged = ::opendir((stage + "/apps").c_str()))
    {
        while (struct dirent* entry = ::readdir(staged))
        {
            const std::string file = entry->d_name;
            const std::string archive = stage + "/apps/" + file;
            // With `system` set, the manifest is not opened at all.
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".ymf") == 0 && (system || !IsSystemProgram(archive)))
                WriteFile(apps + "/" + file, ReadFile(archive));
        }
        ::closedir(staged);
    }
}

namespace
{
bool SeedClassroomSettings()
{
    TestCore core("en_US.UTF-8", 1);
    return YorelStoreClassroomLoopback(core.Get<YOSSystem>());
}
} // namespace

void KeepClassroomServerOnLoopback(const std::string& dir)
{
    // The global registry belongs to the installation; the seeding core
    // gets a HOME of its own, so the test's stays as fresh as it was.
    const std::string home = dir + "/seed-home";
    ::mkdir(home.c_str(), 0700);
    // The environment changes stay in the child, and _exit ends it without running the exit
    // handlers inherited from the test process.
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("YOREL_APPLICATION_DIR", dir.c_str(), 1);
        ::_exit(SeedClassroomSettings() ? 0 : 1);
    }
    int status = -1;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the classroom server's settings cannot be seeded in " << dir << " (" << status << ")";
    ::nftw(home.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}
} // namespace installation

std::vector<std::wstring> LoadedModuleNames(YOSRoot* root)
{
    std::vector<std::wstring> names;
    YDKPtr<YOSList> modules;
    if (root == nullptr || !root->GetModules(&modules, 1))
        return names;
    YOSInterface* element = nullptr;
    // Popping empties the list, and each element is released by hand once its name is copied.
    while (modules->PopHead(&element))
    {
        YDKPtr<YOSString> name;
        static_cast<YOSModule*>(element)->GetName(&name);
        names.push_back(name.IsNull() ? L"" : name->GetBuffer());
        element->Release();
    }
    return names;
}
} // namespace yoreltest
