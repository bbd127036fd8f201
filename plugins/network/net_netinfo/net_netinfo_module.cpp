// The plug-in's exported entry.
#include "YNSNetworkServicesModule.h"

YDK_IMPLEMENT_MODULE(YNSNetworkServicesModule)
