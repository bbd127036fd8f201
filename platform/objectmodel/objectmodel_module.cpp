// The plug-in's exported entry.
#include "YOMObjectModelModule.h"

YDK_IMPLEMENT_MODULE(YOMObjectModelModule)
