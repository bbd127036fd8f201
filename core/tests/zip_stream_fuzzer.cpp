// Any bytes as a zip archive: open, list, and read every entry; nothing may
// crash, leak or read out of bounds. Built as a fuzzer entry, and replayed
// over the seed corpus (with mutations of it) as a test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "YDKPlatform.h"
#include "YOSObject.h"
#include "YOSZipFileIOImpl.h"
#include "YorelTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* home = std::getenv("HOME");
    const std::string path = std::string(home != nullptr ? home : "/tmp") + "/fuzz-" +
                             std::to_string(::getpid()) + ".zip";
    {
        std::ofstream out(path, std::ios::binary);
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
    ::unlink(path.c_str());
    return 0;
}

namespace
{
std::vector<std::string> Corpus()
{
    const std::string folder = yoreltest::SourceDir() + "/core/tests/data/zip";
    std::vector<std::string> seeds;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return seeds;
    while (const dirent* entry = ::readdir(dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream in(folder + "/" + entry->d_name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        seeds.push_back(bytes.str());
    }
    ::closedir(dir);
    return seeds;
}
} // namespace

TEST(ZipStreamFuzz, CorpusAndMutationsAreHandled)
{
    const std::vector<std::string> seeds = Corpus();
    ASSERT_GE(seeds.size(), 4u);
    std::mt19937 random(1234);
    for (const std::string& seed : seeds)
    {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
        for (int round = 0; round < 150; ++round)
        {
            std::string mutated = seed;
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < flips && !mutated.empty(); ++i)
                mutated[random() % mutated.size()] = static_cast<char>(random());
            if (round % 10 == 0 && !mutated.empty())
                mutated.resize(random() % mutated.size());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(mutated.data()), mutated.size());
        }
    }
}
