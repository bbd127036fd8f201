// The exported entry of the local repository plug-in.
#include "YICLocalStoreModule.h"

YDK_IMPLEMENT_MODULE(YICLocalStoreModule)
