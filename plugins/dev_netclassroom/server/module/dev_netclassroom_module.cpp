// The plug-in's exported entry.
#include "YOSNetworkDeviceModuleImpl.h"

YDK_IMPLEMENT_MODULE(YOSNetworkDeviceModuleImpl)
