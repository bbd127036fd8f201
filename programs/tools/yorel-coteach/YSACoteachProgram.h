// The collaboration launcher's entry and application callback: on start it
// asks the system program to open a collaboration on a blank page and ends
// at once; its own arguments are not looked at. GTK thread.
#pragma once

#include "YDKApplication.h"

class YDKApplicationCallbackImpl final : public YDKApplicationCallback
{
public:
    // Sends the launch command; false, so the program ends.
    YOSBOOL OnAppStart(YDK_APPLICATION_ARGS* arguments) override;
    YOSBOOL OnAppExit() override { return 1; }
    // A second start's command line: ignored.
    YOSBOOL OnCommandLine(YDK_APPLICATION_ARGS*) override { return 1; }
};

// The launch command, one command-line word.
extern const wchar_t* const YSA_COTEACH_LAUNCH_WORD;

// Runs the launcher; 0 however it ended.
int CoteachMain(const wchar_t* commandLine);
