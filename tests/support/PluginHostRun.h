// The test side of a plug-in host program (PluginHost.h): the temporary
// installation tree, the run and the facts it printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "YDKPlatform.h"
#include "YorelTestSupport.h"

namespace yoreltest
{
// Copies the host, yorelsys.so with its encryption library and the staged
// plug-ins named into the folder "tree" of HOME, runs the host there with the arguments and answers
// the lines it printed; `output` receives them whole.
inline std::vector<std::string> RunPluginHost(const std::string& program, const std::vector<std::string>& plugins,
                                              const std::vector<std::string>& arguments, std::string* output)
{
    namespace fs = std::filesystem;
    const fs::path tree = fs::path(std::getenv("HOME")) / "tree";
    fs::create_directories(tree / "system");
    const fs::path host = tree / fs::path(program).filename();
    fs::copy_file(program, host);
    fs::copy_file(StageDir() + "/yorelsys.so", tree / "yorelsys.so");
    fs::copy_file(StageDir() + "/yorelcrypto.so", tree / "yorelcrypto.so");
    for (const std::string& plugin : plugins)
        fs::copy_file(StageDir() + "/system/" + plugin, tree / "system" / plugin);
    std::vector<std::string> all{host.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(0, YDKRunProcess(host.c_str(), all, YDK_PROCESS_CAPTURE_OUTPUT, output)) << *output;
    std::vector<std::string> lines;
    std::istringstream stream(*output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The rest of each line that starts with the word and a blank.
inline std::vector<std::string> Facts(const std::vector<std::string>& lines, const std::string& word)
{
    std::vector<std::string> facts;
    for (const std::string& line : lines)
        if (line.rfind(word + " ", 0) == 0)
            facts.push_back(line.substr(word.size() + 1));
    return facts;
}
} // namespace yoreltest
