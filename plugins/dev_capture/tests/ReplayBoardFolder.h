// The command and answer files through which a test drives the replay-board
// plug-in (replay_board_module.cpp) of a program it started: commands are
// appended to "commands" of the folder, answers read from "answers".
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "YorelTestSupport.h"

namespace capturetest
{
class ReplayBoardFolder
{
public:
    explicit ReplayBoardFolder(std::string dir) : m_dir(std::move(dir)) {}

    const std::string& Dir() const { return m_dir; }

    // The answer line of the command, or empty after the wait.
    std::string Ask(const std::string& command, std::chrono::seconds wait = std::chrono::seconds(60)) const
    {
        const size_t before = Answers().size();
        std::ofstream(m_dir + "/commands", std::ios::app) << command << "\n";
        std::string answer;
        yoreltest::WaitFor(
            [&] {
                const std::vector<std::string> lines = Answers();
                if (lines.size() <= before)
                    return false;
                answer = lines[before];
                return true;
            },
            wait);
        return answer;
    }

private:
    std::vector<std::string> Answers() const
    {
        std::vector<std::string> lines;
        std::ifstream file(m_dir + "/answers");
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    std::string m_dir;
};
} // namespace capturetest
