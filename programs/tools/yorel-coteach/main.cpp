// yorel-coteach, a collaboration on a blank page from the desktop.
#include "YDKProgramMain.h"
#include "YSACoteachProgram.h"

int main(int argc, char** argv)
{
    return YDKProgramMain(argc, argv, &CoteachMain);
}
