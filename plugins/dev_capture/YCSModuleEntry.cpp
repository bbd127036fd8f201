// The plug-in's exported entry.
#include "YOSModuleDeviceImpl.h"

YDK_IMPLEMENT_MODULE(YOSModuleDeviceImpl)
