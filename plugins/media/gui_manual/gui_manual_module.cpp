// The plug-in's exported entry.
#include "YHSHelpModule.h"

YDK_IMPLEMENT_MODULE(YHSHelpModule)
