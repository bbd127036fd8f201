// yorel-launch, the pop-up launchpad of the suite's programs.
#include "YDKProgramMain.h"
#include "YSALauncherProgram.h"

int main(int argc, char** argv)
{
    return YDKProgramMain(argc, argv, &LauncherMain);
}
