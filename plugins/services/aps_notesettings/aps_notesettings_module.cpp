// The plug-in's exported entry.
#include "YSANotebookSettingsModule.h"

YDK_IMPLEMENT_MODULE(YSANotebookSettingsModule)
