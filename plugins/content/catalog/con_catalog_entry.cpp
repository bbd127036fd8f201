// The exported entry of the content model plug-in.
#include "YICCatalogModule.h"

YDK_IMPLEMENT_MODULE(YICCatalogModule)
