/*
 * Defines the debug facility pointer that the library's code shares.
 */
#include "YDKGlobals.h"

YDKPtr<YOSDebug> g_oDebug;
