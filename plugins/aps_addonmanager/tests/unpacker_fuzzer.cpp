// Any bytes as a zip package, unpacked into a fresh tree. Nothing may
// crash, and nothing may appear outside the tree, whether or not the
// package is refused.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "YCMPackageUnpacker.h"

namespace
{
namespace fs = std::filesystem;

struct Scratch
{
    Scratch()
    {
        char pattern[] = "/tmp/ycm-unpack-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        dir = pattern;
        fs::create_directory(dir / "tree");
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    const fs::path zip = scratch.dir / "input.zip";
    const fs::path tree = scratch.dir / "tree";
    std::ofstream(zip, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    YCMUnpackLimits limits;
    limits.maxEntries = 64;
    limits.maxBytes = 1 << 20;
    std::vector<std::string> written;
    std::string error;
    YCMUnpackPackage(zip.string(), tree.string(), limits, &written, &error);
    for (const std::string& name : written)
        if (!fs::is_regular_file(fs::symlink_status(tree / name)))
            std::abort();
    // Only the input and the tree sit in the scratch folder.
    for (const auto& entry : fs::directory_iterator(scratch.dir))
        if (entry.path() != zip && entry.path() != tree)
            std::abort();
    for (const auto& entry : fs::recursive_directory_iterator(tree))
        if (fs::is_symlink(entry.symlink_status()))
            std::abort();
    if (!YCMMakeFreshFolder(tree.string()))
        std::abort();
    return 0;
}
