// The plug-in's exported entry.
#include "YISModule.h"

YDK_IMPLEMENT_MODULE(YOSModuleInteractiveImpl)
