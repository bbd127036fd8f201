// The program the system program's tests install, under several names, as
// the target of their fixture applications. It appends one line to
// $HOME/probe.log as it starts and one as it ends, fields split by tabs:
//   start <name> <pid> <monotonic ms> <argument>...
//   end <name> <pid> <monotonic ms>
// In between it waits while $TRAY_PROBE_HOLD names a file that does not
// exist yet (at most two minutes). It ends with 0.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "AppendLine.h"

namespace
{
long long ProbeNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One line in one write, so that lines of programs running at once never mix.
void ProbeRecord(const std::string& line)
{
    const char* home = std::getenv("HOME");
    yoreltest::AppendLine(std::string(home != nullptr ? home : "/tmp") + "/probe.log", line);
}
} // namespace

int main(int argc, char** argv)
{
    const char* slash = std::strrchr(argv[0], '/');
    const std::string name = slash != nullptr ? slash + 1 : argv[0];
    const std::string pid = std::to_string(::getpid());
    std::string line = "start\t" + name + "\t" + pid + "\t" + std::to_string(ProbeNowMs());
    for (int i = 1; i < argc; ++i)
        line += std::string("\t") + argv[i];
    ProbeRecord(line);
    if (const char* hold = std::getenv("TRAY_PROBE_HOLD"))
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        struct stat info = {};
        while (::stat(hold, &info) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ProbeRecord("end\t" + name + "\t" + pid + "\t" + std::to_string(ProbeNowMs()));
    return 0;
}
