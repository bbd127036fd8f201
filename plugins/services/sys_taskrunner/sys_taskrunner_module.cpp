// The plug-in's exported entry.
#include "YCESchedulerModule.h"

YDK_IMPLEMENT_MODULE(YCESchedulerModule)
