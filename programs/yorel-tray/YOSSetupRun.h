// The set-up run of an "-install" run of the system program: every
// installed application that asks for it is started once with "-install"
// and waited for, one after another.
#pragma once

#include <cstdint>
#include <string>

class YOSRoot;
class YCESetupManager;

// How long the set-up waits for one application's program, in milliseconds.
constexpr uint32_t YOS_SETUP_WAIT_LIMIT_MS = 10 * 60 * 1000;

struct YOS_SETUP_RUN
{
    YOSRoot* root;
    // Shows the items; null in a run without a progress window.
    YCESetupManager* setup;
    // The item text's format, with one "%ls" for the application's name.
    std::wstring itemFormat;
    // The system program's own run was "-silent": so are the programs'.
    bool silent;
    uint32_t waitLimitMs;
};

// On the core's worker thread. The applications in the order of the
// application manager's list, each with SYSINSTANCE and the parameter
// SUPPORTS_SETUP "yes", never "bus:system" nor "bus:settings". A program
// that does not end within the limit is left running and the set-up goes
// on (logged). Answers how many programs were started.
int YOSRunSetup(const YOS_SETUP_RUN& run);
