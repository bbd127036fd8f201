// The plug-in's exported entry.
#include "YNSNetworkIOModule.h"

YDK_IMPLEMENT_MODULE(YNSNetworkIOModule)
