// The plug-in's exported entry.
#include "YSACoteachModule.h"

YDK_IMPLEMENT_MODULE(YSACoteachModule)
