// A library for the loader tests.
#include "YOSTypes.h"

YOS_EXPORT int YdkProbeAnswer()
{
    return 42;
}
