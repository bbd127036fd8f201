// Runs the tests of one process with a temporary HOME of its own and a log
// ring name of its own, so that parallel tests never share either.
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>

namespace
{
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);

    // Under ctest the runner's TMPDIR, which it removes however the test ends.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/yorel-test-XXXXXX";
    std::vector<char> home(pattern.begin(), pattern.end());
    home.push_back(0);
    if (::mkdtemp(home.data()) == nullptr)
    {
        std::perror("mkdtemp");
        return 2;
    }
    ::setenv("HOME", home.data(), 1);
    if (std::getenv("YOREL_LOG_NAME") == nullptr)
    {
        const std::string ring = "yorelLogTest-" + std::to_string(::getpid());
        ::setenv("YOREL_LOG_NAME", ring.c_str(), 1);
    }

    const int result = RUN_ALL_TESTS();
    ::nftw(home.data(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    return result;
}
