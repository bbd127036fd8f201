// The plug-in's exported entry.
#include "YVDPollModule.h"

YDK_IMPLEMENT_MODULE(YVDPollModule)
