// The window-system plug-in's exported entry.
#include "YWSModuleImpl.h"

YDK_IMPLEMENT_MODULE(YWSModuleImpl)
