// The real players behind the proxy: audio and video open in the desktop's
// default application (the outside player in slave mode is switched off on
// this system); a Flash movie answers that Flash does not play.
#include "player/YMSDefaultPlayerImpl.h"
#include "player/YMSMultimediaPlayerImpl.h"

uint32_t YMSMakeRealPlayer(uint32_t kind, bool slaveModePlayer, bool flashAvailable, YMSMultimediaPlayerImpl* owner,
                           YMSMultimediaPlayer** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (kind == YMS_MEDIA_FLASH && !flashAvailable)
        return YMS_OPEN_NO_FLASH;
    if ((kind == YMS_MEDIA_AUDIO || kind == YMS_MEDIA_VIDEO) && !slaveModePlayer && out != nullptr)
    {
        *out = new YMSDefaultPlayerImpl(owner);
        return YMS_OPEN_OK;
    }
    return YMS_OPEN_UNSUPPORTED;
}
