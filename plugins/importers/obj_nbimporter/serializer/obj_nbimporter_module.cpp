// The plug-in's exported entry.
#include "YOMNbimporterModule.h"

YDK_IMPLEMENT_MODULE(YOMNbimporterModule)
