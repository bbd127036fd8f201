// Any bytes as a package entry name. A name the check accepts must, once
// staged and normalised, stay below the staging tree.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "YCMPackageUnpacker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (!YCMIsSafeEntryName(name))
        return 0;
    const std::filesystem::path root("/staging");
    const std::string staged = YCMStagedName(name);
    const std::filesystem::path target = (root / staged).lexically_normal();
    const std::filesystem::path relative = target.lexically_relative(root);
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos || name[0] == '/' ||
        relative.empty() || *relative.begin() == ".." || relative.is_absolute())
        std::abort();
    return 0;
}
