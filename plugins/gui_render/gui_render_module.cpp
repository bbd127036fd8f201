// The graphics plug-in's exported entry.
#include "YGSModuleImpl.h"

YDK_IMPLEMENT_MODULE(YGSModuleImpl)
