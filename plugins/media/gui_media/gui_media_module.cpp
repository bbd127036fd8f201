// The plug-in's exported entry.
#include "YMSMultimediaModule.h"

YDK_IMPLEMENT_MODULE(YMSMultimediaModule)
