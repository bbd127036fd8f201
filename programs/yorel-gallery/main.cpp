// yorel-gallery, the gallery program.
#include "YDKProgramMain.h"
#include "YSAGalleryProgram.h"

int main(int argc, char** argv)
{
    return YDKProgramMain(argc, argv, &GalleryMain);
}
