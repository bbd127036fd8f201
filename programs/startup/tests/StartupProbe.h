// Runs the start-up test program from a copy of the staged installation
// tree and reads what it reports; shared by the tests and the benchmark.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace startupprobe
{
// Makes `folder` an installation tree: the staged tree's files and folders
// without its plug-ins and application archives (system/ and apps/ are
// empty), the program at its root, and yorelsys.so beside it unless
// `withCore` is false.
void MakeTree(const std::string& stage, const std::string& program, const std::string& folder, bool withCore);

// One run of a program: standard output through a pipe (read as lines),
// standard error into a file. Ended (SIGKILL) and reaped when destroyed.
class Process
{
public:
    // `environment` values replace or add variables of this process's
    // environment; an empty value removes the variable.
    Process(const std::string& program, const std::vector<std::string>& arguments,
            const std::map<std::string, std::string>& environment);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // The complete lines read so far.
    std::vector<std::string> Lines();
    // Reads until a line satisfies the test or the deadline passes. The
    // default deadlines allow for a whole run of a program on a busy machine.
    bool WaitForLine(const std::function<bool(const std::string&)>& test,
                     std::chrono::milliseconds deadline = std::chrono::seconds(90));
    bool WaitForLine(const std::string& line, std::chrono::milliseconds deadline = std::chrono::seconds(90));
    // Waits for the process to end and reads the rest of its output; the
    // wait status goes to *status.
    bool WaitForExit(int* status, std::chrono::milliseconds deadline = std::chrono::seconds(90));
    void Signal(int number);
    std::string Errors() const;

private:
    void _Read(int timeoutMs);

    pid_t m_pid = -1;
    int m_output = -1;
    bool m_bExited = false;
    std::string m_errorPath;
    std::string m_pending;
    std::vector<std::string> m_lines;
};

// The environment a test gives a program: its own HOME.
std::map<std::string, std::string> WithHome(const std::string& home);
} // namespace startupprobe
