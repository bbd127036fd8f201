// yorel-tools, the floating toolboxes of the editor tools.
#include "YDKProgramMain.h"
#include "YSAToolsProgram.h"

int main(int argc, char** argv)
{
    return YDKProgramMain(argc, argv, &ToolsMain);
}
