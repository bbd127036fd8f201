/*
 * Passes YIPModule to the YDK macro that implements the module.
 */
#include "YIPModule.h"

YDK_IMPLEMENT_MODULE(YIPModule)
