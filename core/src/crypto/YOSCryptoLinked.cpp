// The engine linked into the same binary (the core's archive).
#include "YOSCryptoEngine.h"

YOSCryptoEngine* YOSGetCryptoEngine(const YOSCryptoHost* host)
{
    return YOSCryptoEngineEntry(host);
}
