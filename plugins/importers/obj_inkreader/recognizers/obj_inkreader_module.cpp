// The plug-in's exported entry.
#include "YOMRecognitionModule.h"

YDK_IMPLEMENT_MODULE(YOMRecognitionModule)
