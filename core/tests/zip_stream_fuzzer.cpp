// Any bytes as a zip archive: open, list, and read every entry; nothing may
// crash, leak or read out of bounds. Replayed over the seed corpus (with
// mutations of it) by every test run; `make fuzz` runs it with libFuzzer.
#include <ftw.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "YDKPlatform.h"
#include "YOSObject.h"
#include "YOSZipFileIOImpl.h"

namespace
{
int RemoveZipFuzzEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// A folder of this process's own for the archive every input is written to.
std::string ZipFuzzFolder()
{
    static std::string folder;
    if (folder.empty())
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/yorel-zipfuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (::mkdtemp(name.data()) == nullptr)
            std::abort();
        folder = name.data();
        std::atexit([] { ::nftw(folder.c_str(), RemoveZipFuzzEntry, 16, FTW_DEPTH | FTW_PHYS); });
    }
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = ZipFuzzFolder() + "/input.zip";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    YOSZipFileIO* zip = new YOSZipFileIOImpl();
    if (zip->Open(YDKFromUTF8(path.c_str()).c_str(), 1))
    {
        YOSArray* names = nullptr;
        if (zip->GetEntryNames(&names))
            names->Release();
        char buffer[512];
        for (YOSBOOL ok = zip->OpenFirstEntry(); ok; ok = zip->OpenNextEntry())
        {
            uint32_t n = 0;
            uint32_t size32 = 0;
            zip->GetSize(&size32);
            for (int i = 0; i < 64 && zip->Read(buffer, 1, sizeof(buffer), &n); ++i)
            {
            }
            zip->SetPosition(1);
            zip->CloseEntry();
        }
        zip->Close();
    }
    zip->Release();
    return 0;
}
