// The plug-in's exported entry.
#include "YBSUSBConnectionModule.h"

YDK_IMPLEMENT_MODULE(YBSUSBConnectionModule)
