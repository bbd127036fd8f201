// A core for a fuzz target's process, in a scratch folder of its own that is
// HOME and the application folder (so its registry files and installation
// are the scratch folder's), made by the first input with the kit bound to
// it and removed at exit.
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "YDKPtr.h"
#include "YDKServices.h"
#include "YOSCore.h"

namespace yorelfuzz
{
class FuzzCore
{
public:
    // The process's one; `name` goes into the scratch folder's name.
    static FuzzCore& Get(const char* name)
    {
        static FuzzCore* core = new FuzzCore(name);
        return *core;
    }

    const std::string& Folder() const { return m_folder; }
    // Not retained: the core holds it for the process.
    YOSRoot* Root() const { return m_root; }
    // Writes the bytes to a file of the scratch folder; its path.
    std::string WriteFile(const std::string& name, const void* bytes, size_t size) const
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        return path;
    }

private:
    explicit FuzzCore(const char* name)
    {
        std::string pattern = std::string("/tmp/yorel-") + name + "-XXXXXX";
        if (::mkdtemp(&pattern[0]) == nullptr)
            std::abort();
        m_folder = pattern;
        ::setenv("HOME", m_folder.c_str(), 1);
        ::setenv("YOREL_APPLICATION_DIR", m_folder.c_str(), 1);
        m_core = CreateCore(2);
        m_root = m_core->GetRoot();
        if (!YDKBindCoreServices(m_root, nullptr))
            std::abort();
        s_pCore = this;
        std::atexit(&FuzzCore::Stop);
    }

    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
    static void Stop()
    {
        FuzzCore* core = s_pCore;
        s_pCore = nullptr;
        if (core == nullptr)
            return;
        YDKReleaseCoreServices();
        core->m_root->Release();
        core->m_core->Release();
        ::nftw(core->m_folder.c_str(), &FuzzCore::RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string m_folder;
    YOSCore* m_core = nullptr;
    YOSRoot* m_root = nullptr;
    static inline FuzzCore* s_pCore = nullptr;
};
} // namespace yorelfuzz
