#include "YDKProgramMain.h"

#include <dlfcn.h>

#include <cstdlib>

#include "YDKApplication.h"

int YDKProgramMain(int argc, char** argv, YDKProgramEntry entry)
{
    ::setenv("LIBOVERLAY_SCROLLBAR", "0", 1);
    // Present only on some desktops; a missing one is no error.
    void* qtCore = ::dlopen("libQtCore.so", RTLD_NOW | RTLD_GLOBAL);
    void* qtGui = ::dlopen("libQtGui.so", RTLD_NOW | RTLD_GLOBAL);
    int status = 0;
    // Without a display the program carries on; GTK use fails later in its own way.
    YDKRunWithGtk(&argc, &argv, [&](bool) {
        {
            const std::wstring commandLine = YDKJoinArguments(argc, argv);
            status = entry(commandLine.c_str());
        }
        if (qtGui != nullptr)
            ::dlclose(qtGui);
        if (qtCore != nullptr)
            ::dlclose(qtCore);
        return status;
    });
    return status != 0 ? status : YDKApplication::GetExitStatus();
}
