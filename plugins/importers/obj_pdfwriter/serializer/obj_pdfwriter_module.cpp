// The plug-in's exported entry.
#include "YOMPdfWriterModule.h"

YDK_IMPLEMENT_MODULE(YOMPdfWriterModule)
