// The plug-in's exported entry.
#include "YICLessonWizardModule.h"

YDK_IMPLEMENT_MODULE(YICLessonWizardModule)
