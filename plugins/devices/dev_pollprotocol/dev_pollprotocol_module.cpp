// The plug-in's exported entry.
#include "YBSVoteProtocolModule.h"

YDK_IMPLEMENT_MODULE(YBSVoteProtocolModule)
