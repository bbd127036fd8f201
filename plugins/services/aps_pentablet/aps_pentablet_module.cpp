// The plug-in's exported entry.
#include "YSATabletModule.h"

YDK_IMPLEMENT_MODULE(YSATabletModule)
