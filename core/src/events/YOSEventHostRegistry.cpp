#include "YOSEventHostRegistry.h"

// The hosts come with the event machinery; there is nothing to set up yet.
void YOSEventHostRegistryInitialize()
{
}

void YOSEventHostRegistryShutdown()
{
}
