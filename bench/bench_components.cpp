// The component manager of a client program made over 300 installed
// descriptors (reading, status, build choice, dependency resolution and the
// list), against loading the same files into documents with the core's XML
// parser alone. Goal: at most 1.5 times the plain parse, under 30 ms.
#include <benchmark/benchmark.h>

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "YCMComponentManagerImpl.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YOSCore.h"

namespace
{
// Used for writing the files and for checking the manager's answer, so the two cannot drift apart.
constexpr int kDescriptors = 300;

// Called by nftw for each entry. remove deletes a file or an empty folder, so a folder's contents
// must come before the folder itself. A result other than 0 ends the walk.
int RemoveBenchEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// A realistic descriptor: texts, package information, two builds of which
// the second fits, and a dependency on the one before it.
std::string BenchDescriptor(int n)
{
    // The second version number cycles from 0 to 6: component 10 gets version 1,3,0,12.
    const std::string name = "Component" + std::to_string(n);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOFTPKG NAME=\"" + name + "\" VERSION=\"1," +
                       std::to_string(n % 7) + ",0,12\">\n  <TITLE><![CDATA[" + name +
                       " for the classroom]]></TITLE>\n  <ABSTRACT><![CDATA[Lessons, galleries and tools of " + name +
                       ".]]></ABSTRACT>\n  <WEBPAGE><![CDATA[http://example.invalid/" + name +
                       "]]></WEBPAGE>\n  <LICENSE HREF=\"license/" + name +
                       ".txt\"/>\n  <CMVERSION VALUE=\"2,0\"/>\n  <PKGINFO><ENTRY KEY=\"COPYYCD\" VALUE=\"TRUE\"/>"
                       "<ENTRY KEY=\"CATEGORY\" VALUE=\"content\"/></PKGINFO>\n";
    text += "  <IMPLEMENTATION><OS VALUE=\"WinNT\"><OSVERSION VALUE=\"5,1\"/></OS><PROCESSOR VALUE=\"x86\"/>"
            "<IMPLTYPE VALUE=\"msi\"/><CODEBASE HREF=\"http://example.invalid/win/" +
            name + ".msi\"/><DISKSIZE VALUE=\"2048\"/></IMPLEMENTATION>\n";
    text += "  <IMPLEMENTATION><OS VALUE=\"Linux\"><OSVERSION VALUE=\"0,0\"/></OS><LANGUAGE VALUE=\"en\"/>"
            "<IMPLTYPE VALUE=\"zip\"/><CODEBASE HREF=\"http://example.invalid/linux/" +
            name + ".zip\"/><DISKSIZE VALUE=\"1024\"/><MEMSIZE VALUE=\"64\"/>";
    // Links the components into one chain: 299 needs 298, and so on down to 0, which needs
    // nothing. Resolving the last one can therefore lead through the whole set.
    if (n > 0)
        text += "<DEPENDENCY ACTION=\"INSTALL\"><SOFTPKG NAME=\"Component" + std::to_string(n - 1) +
                "\" VERSION=\"1,0\"/></DEPENDENCY>";
    return text + "</IMPLEMENTATION>\n</SOFTPKG>\n";
}

class BenchInstallation
{
public:
    BenchInstallation()
    {
        // mkdtemp writes the folder's final name into m_dir itself. Without a folder there is
        // nothing to measure, and the paths below would be wrong, so the program stops.
        if (::mkdtemp(m_dir) == nullptr)
            std::abort();
        ::setenv("HOME", m_dir, 1);
        ::setenv("YOREL_APPLICATION_DIR", m_dir, 1);
        // mkdir makes one level at a time, so the parents are created from the top down.
        const std::string installed = std::string(m_dir) + "/system/aps_addonmanager/installed";
        ::mkdir((std::string(m_dir) + "/system").c_str(), 0755);
        ::mkdir((std::string(m_dir) + "/system/aps_addonmanager").c_str(), 0755);
        ::mkdir(installed.c_str(), 0755);
        for (int n = 0; n < kDescriptors; ++n)
        {
            // The stream is a temporary, so the file is flushed and closed at the end of its
            // statement, before the core or a manager exists to read it.
            const std::string path = installed + "/Component" + std::to_string(n) + ".ycd";
            std::ofstream(path) << BenchDescriptor(n);
            m_paths.push_back(YDKFromUTF8(path.c_str()));
        }
        // Comes after the environment variables and the descriptors, so the core and the module
        // start with the folder complete.
        m_pCore = CreateCore(2);
        m_pRoot = m_pCore->GetRoot();
        m_pKit = new YDKModule(m_pRoot, nullptr);
    }
    // Undoes the constructor in reverse: the module, the root it was made from, the core, then the
    // folder. FTW_DEPTH delivers contents before their folder, as RemoveBenchEntry needs, and
    // FTW_PHYS keeps the walk from following symbolic links.
    ~BenchInstallation()
    {
        delete m_pKit;
        m_pRoot->Release();
        m_pCore->Release();
        ::nftw(m_dir, RemoveBenchEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    const std::vector<std::wstring>& Paths() const { return m_paths; }

private:
    // Must be a writable array, because mkdtemp replaces the six X characters in place. The text
    // takes 35 of the 40 bytes with its terminator.
    char m_dir[40] = "/tmp/yorel-bench-components-XXXXXX";
    std::vector<std::wstring> m_paths;
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    YDKModule* m_pKit = nullptr;
};

void BM_ManagerOverInstalledDescriptors(benchmark::State& state)
{
    BenchInstallation installation;
    RunRatio(
        state,
        [] {
            // A new manager for each call, so its construction is part of the work. The count must
            // be exactly 300: a descriptor that was dropped or not taken as installed fails the
            // run instead of making it look faster.
            YDKPtr<YCMComponentManagerImpl> manager;
            manager.Attach(new YCMComponentManagerImpl(YCMManagerRole{false, false}));
            YDKPtr<YOSList> installed;
            manager->GetComponents(YCM_STATUS_INSTALLED, &installed);
            return !installed.IsNull() && installed->GetCount() == kDescriptors;
        },
        [&installation] {
            // A file that fails to load does not stop the loop. It leaves the count short, and the
            // comparison at the end reports the failure.
            size_t loaded = 0;
            for (const std::wstring& path : installation.Paths())
            {
                YDKPtr<YOSIO> file;
                YDKPtr<YOSXMLDocument> document;
                if (g_oIOFactory->CreateFileIO(&file) && file->Open(path.c_str(), YOS_IO_READ) &&
                    g_oXMLFactory->CreateDocument(&document) && document->Load(file))
                    ++loaded;
            }
            return loaded == installation.Paths().size();
        });
}
BENCHMARK(BM_ManagerOverInstalledDescriptors)->Iterations(100)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
