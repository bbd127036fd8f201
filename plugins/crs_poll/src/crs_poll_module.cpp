// The plug-in's exported entry.
#include "YVMModule.h"

YDK_IMPLEMENT_MODULE(YVMModule)
