// yorel-tray, the suite's system program: hosts the message bus for every
// other program and serves commands, file types and the set-up run.
#include <cstdio>
#include <cstring>
#include <string>

#include "YDKProgramMain.h"
#include "YOSTrayProgram.h"
#include "YOSTrayText.h"

int main(int argc, char** argv)
{
    // Asked before anything starts: no core, no bus, no window.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::fputs(YOSTrayUsage(), stdout);
        return 0;
    }
    // Unlike the other programs it sets no LIBOVERLAY_SCROLLBAR and loads no
    // Qt library; without a display it runs on without a user interface.
    return YDKRunWithGtk(&argc, &argv, [&](bool hasDisplay) {
        const std::wstring commandLine = YDKJoinArguments(argc, argv);
        // Without arguments the core gets no command line at all.
        return TrayMain(argc > 1 ? commandLine.c_str() : nullptr, hasDisplay);
    });
}
