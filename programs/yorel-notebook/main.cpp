// yorel-notebook, the lesson-authoring program.
#include "YDKProgramMain.h"
#include "YSANotebookProgram.h"

int main(int argc, char** argv)
{
    return YDKProgramMain(argc, argv, &NotebookMain);
}
