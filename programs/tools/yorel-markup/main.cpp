// yorel-markup, writing over a snapshot of the desktop.
#include "YDKProgramMain.h"
#include "YSAMarkupProgram.h"

int main(int argc, char** argv)
{
    return YDKProgramMain(argc, argv, &MarkupMain);
}
