// yorel-quickvote, a classroom vote from the desktop.
#include "YDKProgramMain.h"
#include "YSAQuickVoteProgram.h"

int main(int argc, char** argv)
{
    return YDKProgramMain(argc, argv, &AskProgramMain);
}
