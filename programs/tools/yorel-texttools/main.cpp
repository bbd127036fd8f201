// yorel-texttools, the tray's input tools: an on-screen keyboard and a writing pad.
#include "YDKProgramMain.h"
#include "YSATextToolsProgram.h"

int main(int argc, char** argv)
{
    return YDKProgramMain(argc, argv, &TextToolsMain);
}
