// The plug-in's exported entry.
#include "YBSVardaProtocolModule.h"

YDK_IMPLEMENT_MODULE(YBSVardaProtocolModule)
