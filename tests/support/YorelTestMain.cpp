// Runs the tests of one process with a log ring name of its own, and each
// test case with a temporary HOME and TMPDIR of its own, so that neither
// parallel processes nor the cases of one process share files.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

namespace
{
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void RemoveTree(const std::string& path)
{
    ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Before each case: a fresh HOME and TMPDIR under the process's folder;
// after it, both go again and the process's own are back for the suite
// set-up that may follow.
class FreshFolders : public testing::EmptyTestEventListener
{
public:
    FreshFolders(std::string root, std::string cwd, std::string tmp)
        : m_root(std::move(root)), m_cwd(std::move(cwd)), m_tmp(std::move(tmp))
    {
    }

    void OnTestStart(const testing::TestInfo&) override
    {
        m_case = m_root + "/case-" + std::to_string(++m_count);
        const std::string home = m_case + "/home";
        const std::string tmp = m_case + "/tmp";
        if (::mkdir(m_case.c_str(), 0700) != 0 || ::mkdir(home.c_str(), 0700) != 0 ||
            ::mkdir(tmp.c_str(), 0700) != 0)
        {
            std::perror("mkdir");
            std::abort();
        }
        ::setenv("HOME", home.c_str(), 1);
        // A process started without TMPDIR (a test's own child) keeps the
        // system's temporary folder.
        if (!m_tmp.empty())
            ::setenv("TMPDIR", tmp.c_str(), 1);
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        // A case that moved into its folder gets the start folder back.
        if (::chdir(m_cwd.c_str()) != 0)
            std::perror("chdir");
        ::setenv("HOME", m_root.c_str(), 1);
        if (!m_tmp.empty())
            ::setenv("TMPDIR", m_tmp.c_str(), 1);
        RemoveTree(m_case);
    }

private:
    std::string m_root;
    std::string m_cwd;
    std::string m_tmp;
    std::string m_case;
    int m_count = 0;
};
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
    const std::string cwd = [] {
        std::vector<char> buffer(4096);
        return ::getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data()) : std::string("/");
    }();
    testing::UnitTest::GetInstance()->listeners().Append(new FreshFolders(home.data(), cwd, tmp != nullptr ? tmp : ""));
    if (std::getenv("YOREL_LOG_NAME") == nullptr)
    {
        const std::string ring = "yorelLogTest-" + std::to_string(::getpid());
        ::setenv("YOREL_LOG_NAME", ring.c_str(), 1);
    }

    const int result = RUN_ALL_TESTS();
    RemoveTree(home.data());
    return result;
}
