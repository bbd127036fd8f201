// A library in the system folder that is not a plug-in: it has no module entry.
#include "YOSTypes.h"

YOS_EXPORT int YtpNotAModule()
{
    return 7;
}
