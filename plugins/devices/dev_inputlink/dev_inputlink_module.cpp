// The plug-in's exported entry.
#include "YBSHIDConnectionModule.h"

YDK_IMPLEMENT_MODULE(YBSHIDConnectionModule)
