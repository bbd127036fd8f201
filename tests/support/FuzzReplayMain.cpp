// Runs a fuzz target over its seed corpus, and over a fixed set of mutations
// of each seed, so that the target is built and exercised by every test run.
// A real fuzzing campaign links libFuzzer's own main instead.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void ReplayCollect(const std::string& path, std::vector<std::string>& files)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode))
    {
        files.push_back(path);
        return;
    }
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            ReplayCollect(path + "/" + entry->d_name, files);
    ::closedir(dir);
}

void ReplayRun(const std::string& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        ReplayCollect(argv[i], files);
    if (files.empty())
    {
        std::fprintf(stderr, "no corpus files\n");
        return 1;
    }
    // A fixed order and a name line before each seed: a failure names the
    // seed it came from.
    std::sort(files.begin(), files.end());
    size_t runs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& file : files)
    {
        std::printf("%s\n", file.c_str());
        std::fflush(stdout);
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string seed = bytes.str();
        std::mt19937 random(4711);
        ReplayRun(seed);
        ++runs;
        for (int round = 0; round < 200; ++round)
        {
            std::string mutated = seed;
            if (mutated.empty())
                break;
            switch (round % 4)
            {
            case 0: // a few bytes changed
                for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n)
                    mutated[random() % mutated.size()] = static_cast<char>(random());
                break;
            case 1: // cut short
                mutated.resize(random() % mutated.size());
                break;
            case 2: // a piece repeated
            {
                const size_t start = random() % mutated.size();
                const size_t length = 1 + random() % (mutated.size() - start);
                mutated.insert(random() % mutated.size(), mutated.substr(start, length));
                break;
            }
            default: // a piece removed
            {
                const size_t start = random() % mutated.size();
                mutated.erase(start, 1 + random() % (mutated.size() - start));
                break;
            }
            }
            ReplayRun(mutated);
            ++runs;
        }
    }
    // The rate tells what one input costs the target, sanitizers included.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu inputs from %zu corpus files in %.3f s (%.0f inputs per second)\n", runs, files.size(), seconds,
                seconds > 0 ? static_cast<double>(runs) / seconds : 0.0);
    return 0;
}
