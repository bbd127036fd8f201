// Prints the records of a hub session, one a line, as the hub device reads
// them: pens behind a virtual hub bind, connect and send data, the last one
// is upgraded over the radio, and the hub goes away.
//   hub_session_print [devices] [--save FIXTURE]   a live session (3 pens)
//   hub_session_print --replay FIXTURE             a recorded one
// Runs a core of its own in a temporary installation below a temporary HOME.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "HubSession.h"
#include "RadiolinkTestSupport.h"
#include "YDKGlobals.h"
#include "YDKServices.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: hub_session_print [devices] [--save FIXTURE] | --replay FIXTURE\n");
    return 2;
}

// A temporary HOME that goes with the program.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/hub-session-XXXXXX";
        if (::mkdtemp(&pattern[0]) != nullptr)
        {
            m_dir = pattern;
            ::setenv("HOME", m_dir.c_str(), 1);
        }
    }
    ~TemporaryHome()
    {
        // The core may have left its logs below it.
        if (!m_dir.empty())
            ::nftw(m_dir.c_str(), yoreltest::installation::RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    }
    bool Made() const { return !m_dir.empty(); }

private:
    std::string m_dir;
};
} // namespace

int main(int argc, char** argv)
{
    unsigned long devices = 3;
    std::string save, replay;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
            save = argv[++i];
        else if (std::strcmp(argv[i], "--replay") == 0 && i + 1 < argc)
            replay = argv[++i];
        else
        {
            char* end = nullptr;
            devices = std::strtoul(argv[i], &end, 10);
            // Addresses below the hub's run from 1 to 254.
            if (end == argv[i] || *end != 0 || devices < 1 || devices > 200)
                return Usage();
        }
    }

    TemporaryHome home;
    if (!home.Made())
    {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    ybstest::HubSessionResult result;
    {
        yoreltest::TestInstallation installation;
        // The firmware folder replaces the link to the staged system folder.
        const std::string system = installation.Dir() + "/system";
        ::unlink(system.c_str());
        ::mkdir(system.c_str(), 0755);
        ::mkdir((system + "/dev_radiolink").c_str(), 0755);
        std::ofstream(system + "/dev_radiolink/" + ybstest::FirmwareFileName()) << ybstest::FirmwareText();

        yoreltest::TestCore core;
        if (!YDKBindCoreServices(core.Root(), nullptr))
        {
            std::fprintf(stderr, "the kit did not bind to the core\n");
            return 1;
        }
        if (replay.empty())
            result = ybstest::RunVirtualSession(static_cast<uint32_t>(devices));
        else
        {
            std::vector<ybstest::SessionEntry> session;
            if (!ybstest::HubSimulator::LoadSession(replay, &session))
            {
                std::fprintf(stderr, "%s is no session fixture\n", replay.c_str());
                YDKReleaseCoreServices();
                return 1;
            }
            result = ybstest::ReplaySession(session);
        }
        YDKReleaseCoreServices();
    }

    for (const std::string& line : result.lines)
        std::printf("%s\n", line.c_str());
    for (const std::string& mismatch : result.mismatches)
        std::fprintf(stderr, "%s\n", mismatch.c_str());
    if (!result.ok)
    {
        std::fprintf(stderr, "session failed: %s\n", result.error.c_str());
        return 1;
    }
    if (!save.empty() && !ybstest::HubSimulator::SaveSession(save, result.session))
    {
        std::fprintf(stderr, "could not write %s\n", save.c_str());
        return 1;
    }
    return result.mismatches.empty() ? 0 : 1;
}
