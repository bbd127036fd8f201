// yorel-gradebook, the gradebook program.
#include "YDKProgramMain.h"
#include "YSAGradebookProgram.h"

int main(int argc, char** argv)
{
    return YDKProgramMain(argc, argv, &GradebookMain);
}
