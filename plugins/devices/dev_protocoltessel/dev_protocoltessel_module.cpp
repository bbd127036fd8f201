// The plug-in's exported entry.
#include "YBSTesselProtocolModule.h"

YDK_IMPLEMENT_MODULE(YBSTesselProtocolModule)
