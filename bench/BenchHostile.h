// The hostile-client harness as a benchmark runs it: the Python program on
// the classroom server's two ports, with the scenario file, a device's
// handshake and a wrong teacher login, and any row selection.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HostileTestSupport.h"
#include "ModuleTestSupport.h"
#include "ProcessPeer.h"

namespace benchhostile
{
// `source` is the classroom plug-in's source folder.
inline std::vector<std::string> Arguments(const std::string& source, const std::vector<std::string>& selection = {})
{
    std::vector<std::string> arguments = {
        source + "/server/tests/hostile/hostile.py", "--tcp", std::to_string(ndtest::Port(0)), "--ws",
        std::to_string(ndtest::Port(1)), "--scenarios", source + "/server/tests/hostile/scenarios.json", "--source",
        source, "--handshake", ndtest::Hex(ndtest::ClientHandshake(mobileprotocol::DEVICE_IPAD)), "--wrong_login",
        ndtest::Hex(ndtest::TeacherLoginFrame(ndtest::WrongTeacherCode()))};
    arguments.insert(arguments.end(), selection.begin(), selection.end());
    return arguments;
}

// The harness running until it ends or is dropped (killed).
inline std::unique_ptr<yoreltest::ProcessPeer> Start(const char* python, const std::string& source,
                                                     const std::vector<std::string>& selection = {})
{
    return std::make_unique<yoreltest::ProcessPeer>(python, Arguments(source, selection));
}
} // namespace benchhostile
