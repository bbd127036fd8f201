// The plug-in's exported entry.
#include "YDCModule.h"

YDK_IMPLEMENT_MODULE(YDCModule)
