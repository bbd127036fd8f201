// Runs the tests of one process with a temporary HOME of its own and a log
// ring name of its own, so that parallel tests never share either.
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

    char home[] = "/tmp/yorel-test-XXXXXX";
    if (::mkdtemp(home) == nullptr)
    {
        std::perror("mkdtemp");
        return 2;
    }
    ::setenv("HOME", home, 1);
    if (std::getenv("YOREL_LOG_NAME") == nullptr)
    {
        const std::string ring = "yorelLogTest-" + std::to_string(::getpid());
        ::setenv("YOREL_LOG_NAME", ring.c_str(), 1);
    }

    const int result = RUN_ALL_TESTS();
    ::nftw(home, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    return result;
}
