// The real players behind the proxy: audio and video open in the desktop's
// default application, or play in the page over the outside program in
// slave mode where that is switched on (it is off on this system); a Flash
// movie answers that Flash does not play.
#include "player/YMSAudioVideoPlayerLinuxImpl.h"
#include "player/YMSDefaultPlayerImpl.h"
#include "player/YMSMultimediaPlayerImpl.h"

uint32_t YMSMakeRealPlayer(uint32_t kind, bool slaveModePlayer, bool flashAvailable, YMSMultimediaPlayerImpl* owner,
                           YMSMultimediaPlayer** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (kind == YMS_MEDIA_FLASH && !flashAvailable)
        return YMS_OPEN_NO_FLASH;
    if ((kind == YMS_MEDIA_AUDIO || kind == YMS_MEDIA_VIDEO) && out != nullptr)
    {
        if (slaveModePlayer)
            *out = new YMSAudioVideoPlayerLinuxImpl(owner);
        else
            *out = new YMSDefaultPlayerImpl(owner);
        return YMS_OPEN_OK;
    }
    return YMS_OPEN_UNSUPPORTED;
}
