// The command and answer files through which a test drives the simulated
// tablets of a system program: lines the test appends to "commands" in the
// folder $COTEACH_TABLETS_DIR, each answered by a line appended to
// "answers" there.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AppendLine.h"

namespace coteachtest
{
inline std::string CommandFolder()
{
    const char* dir = std::getenv("COTEACH_TABLETS_DIR");
    return dir != nullptr ? dir : std::string();
}

inline void Answer(const std::string& line)
{
    yoreltest::AppendLine(CommandFolder() + "/answers", line);
}

// Every whole line written so far.
inline std::vector<std::string> Commands()
{
    std::vector<std::string> lines;
    if (FILE* file = std::fopen((CommandFolder() + "/commands").c_str(), "r"))
    {
        char line[512];
        while (std::fgets(line, sizeof(line), file) != nullptr)
        {
            std::string text = line;
            if (!text.empty() && text.back() == '\n')
            {
                text.pop_back();
                lines.push_back(text);
            }
        }
        std::fclose(file);
    }
    return lines;
}

// A thread that answers the commands in order until it is stopped, once
// `prepare` has run on it (when it fails, every command is answered
// "failed 0"). Nothing without a command folder.
class CommandWorker
{
public:
    ~CommandWorker() { Stop(); }
    void Start(std::function<bool()> prepare, std::function<std::string(const std::string&)> answer)
    {
        if (CommandFolder().empty() || m_thread.joinable())
            return;
        m_bStop = false;
        m_thread = std::thread([this, prepare, answer] {
            const bool ready = !prepare || prepare();
            size_t done = 0;
            while (!m_bStop)
            {
                const std::vector<std::string> lines = Commands();
                for (; done < lines.size() && !m_bStop; ++done)
                    Answer(ready ? answer(lines[done]) : "failed 0");
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    void Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    const std::atomic<bool>& Stopping() const { return m_bStop; }

private:
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
};
} // namespace coteachtest
