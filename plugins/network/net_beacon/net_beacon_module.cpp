// The plug-in's exported entry.
#include "YNSServiceAdvertiserModule.h"

YDK_IMPLEMENT_MODULE(YNSServiceAdvertiserModule)
