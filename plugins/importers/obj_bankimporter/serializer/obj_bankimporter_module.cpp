// The plug-in's exported entry.
#include "YOMBankimporterModule.h"

YDK_IMPLEMENT_MODULE(YOMBankimporterModule)
