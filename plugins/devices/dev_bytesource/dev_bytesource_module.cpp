// The plug-in's exported entry.
#include "YBSByteSourceModule.h"

YDK_IMPLEMENT_MODULE(YBSByteSourceModule)
