// The plug-in's exported entry.
#include "YBSHubProtocolModule.h"

YDK_IMPLEMENT_MODULE(YBSHubProtocolModule)
