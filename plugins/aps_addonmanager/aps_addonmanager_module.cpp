// The plug-in's exported entry.
#include "YCMModule.h"

YDK_IMPLEMENT_MODULE(YCMModule)
