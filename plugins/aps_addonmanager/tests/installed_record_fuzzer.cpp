// Any bytes as an installed-files record. Nothing may crash, leak or read
// out of bounds, and every location read stays inside the installation.
#include <cstdint>
#include <cstdlib>

#include "FuzzCore.h"
#include "YCMInstalledFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static cmfuzz::FuzzCore core;
    const std::string path = core.Write(data, size, "installed_components.xml");
    const YCMFileMap files = YCMReadInstalledList(YDKFromUTF8(path.c_str()));
    for (const auto& entry : files)
    {
        if (entry.second.empty())
            std::abort();
        for (const std::wstring& location : entry.second)
            if (!YCMIsSafeLocation(location))
                std::abort();
    }
    std::vector<std::wstring> removed;
    YCMMergeInstalledFiles(files, YCMFileMap(), &removed);
    if (!removed.empty())
        std::abort();
    return 0;
}
