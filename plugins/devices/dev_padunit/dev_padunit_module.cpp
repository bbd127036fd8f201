// The plug-in's exported entry.
#include "YTDPadModule.h"

YDK_IMPLEMENT_MODULE(YTDPadModule)
