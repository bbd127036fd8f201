// Any bytes from a peer that proved itself, read by a running bus host:
// frames of any length, registrations of any content. Nothing may crash,
// leak or read out of bounds, and the host must go on answering others.
// Built as a fuzzer entry, and replayed over the seed corpus (with
// mutations of it) as a test.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BusTestSupport.h"
#include "YOSCore.h"

namespace
{
// The host every input is sent to; made by the first input when no test made it.
YOSCore* g_pFuzzHost = nullptr;
YOSMessageBusEndpoint g_endpoint;

void StartFuzzHost()
{
    g_pFuzzHost = CreateCore(1);
    g_pFuzzHost->StartServices();
    g_endpoint = bustest::ReadPortFile();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_pFuzzHost == nullptr)
        StartFuzzHost();
    {
        bustest::RawPeer peer(g_endpoint.port);
        peer.Authenticate(g_endpoint);
        peer.Write(std::vector<uint8_t>(data, data + size));
        peer.FinishWriting();
        // The host closes once it has read the end, or earlier on a bad frame.
        peer.ClosedWithin(std::chrono::seconds(10));
    }
    bustest::RawPeer check(g_endpoint.port);
    check.Authenticate(g_endpoint);
    if (check.RegisterSelf() < 0)
        std::abort();
    return 0;
}

namespace
{
std::vector<std::string> BusCorpus()
{
    const std::string folder = yoreltest::SourceDir() + "/core/tests/data/bus_frames";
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

TEST(BusFrameFuzz, CorpusAndMutationsLeaveTheHostServing)
{
    const std::vector<std::string> seeds = BusCorpus();
    ASSERT_GE(seeds.size(), 4u);
    StartFuzzHost();
    std::mt19937 random(2024);
    for (const std::string& seed : seeds)
    {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
        for (int round = 0; round < 100; ++round)
        {
            std::string mutated = seed;
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < flips && !mutated.empty(); ++i)
                mutated[random() % mutated.size()] = static_cast<char>(random());
            if (round % 10 == 0 && !mutated.empty())
                mutated.resize(random() % mutated.size());
            if (round % 10 == 5)
                mutated += seed;
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(mutated.data()), mutated.size());
        }
    }
    g_pFuzzHost->StopServices();
    EXPECT_EQ(g_pFuzzHost->Release(), 0);
    g_pFuzzHost = nullptr;
}
