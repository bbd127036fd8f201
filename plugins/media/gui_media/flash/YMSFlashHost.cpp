/*
 * Both functions are fixed answers: no plug-in, and nothing to release.
 */
#include "flash/YMSFlashHost.h"

bool YMSIsFlashPluginAvailable()
{
    return false;
}

void YMSShutdownFlashHost()
{
}
