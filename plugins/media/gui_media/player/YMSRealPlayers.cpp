// The real players behind the proxy. None is built on this system yet: a
// Flash movie answers that Flash does not play, audio and video that no
// player serves them.
#include "player/YMSMultimediaPlayerImpl.h"

uint32_t YMSMakeRealPlayer(uint32_t kind, bool /*slaveModePlayer*/, bool flashAvailable,
                           YMSMultimediaPlayerImpl* /*owner*/, YMSMultimediaPlayer** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (kind == YMS_MEDIA_FLASH && !flashAvailable)
        return YMS_OPEN_NO_FLASH;
    return YMS_OPEN_UNSUPPORTED;
}
