// The plug-in's exported entry.
#include "YOMCanvasViewModule.h"

YDK_IMPLEMENT_MODULE(YOMCanvasViewModule)
