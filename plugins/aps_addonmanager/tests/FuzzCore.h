// The core and kit of a fuzz target's process: an installation folder of
// its own under /tmp, made at the first input and removed at exit.
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YOSCore.h"

namespace cmfuzz
{
inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

class FuzzCore
{
public:
    FuzzCore()
    {
        if (::mkdtemp(m_dir) == nullptr)
            std::abort();
        ::setenv("HOME", m_dir, 1);
        ::setenv("YOREL_APPLICATION_DIR", m_dir, 1);
        m_pCore = CreateCore(2);
        m_pRoot = m_pCore->GetRoot();
        m_pKit = new YDKModule(m_pRoot, nullptr);
        // Errors of refused inputs are expected; keep them out of the log.
        g_oDebug.Release();
    }
    ~FuzzCore()
    {
        delete m_pKit;
        m_pRoot->Release();
        m_pCore->Release();
        ::nftw(m_dir, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    // Writes the bytes into the one input file and answers its path.
    std::string Write(const uint8_t* data, size_t size, const char* name)
    {
        const std::string path = std::string(m_dir) + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                      static_cast<std::streamsize>(size));
        return path;
    }

private:
    char m_dir[32] = "/tmp/yorel-ycmfuzz-XXXXXX";
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    YDKModule* m_pKit = nullptr;
};
} // namespace cmfuzz
