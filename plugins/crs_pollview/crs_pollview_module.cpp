// The plug-in's exported entry.
#include "YVMVoteViewModule.h"

YDK_IMPLEMENT_MODULE(YVMVoteViewModule)
