// The plug-in's exported entry.
#include "YCSHotzonesModule.h"

YDK_IMPLEMENT_MODULE(YCSHotzonesModule)
