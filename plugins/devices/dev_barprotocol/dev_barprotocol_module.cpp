// The plug-in's exported entry.
#include "YBSBarProtocolModule.h"

YDK_IMPLEMENT_MODULE(YBSBarProtocolModule)
