// yorel-view, a document camera's live picture as a page to write on.
#include "YDKProgramMain.h"
#include "YSAViewProgram.h"

int main(int argc, char** argv)
{
    return YDKProgramMain(argc, argv, &ViewMain);
}
