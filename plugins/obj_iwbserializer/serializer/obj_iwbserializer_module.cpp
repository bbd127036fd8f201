// The plug-in's exported entry.
#include "YOMIWBSerializerModule.h"

YDK_IMPLEMENT_MODULE(YOMIWBSerializerModule)
