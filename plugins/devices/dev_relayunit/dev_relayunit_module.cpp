// The plug-in's exported entry.
#include "YHDRelayModule.h"

YDK_IMPLEMENT_MODULE(YHDRelayModule)
