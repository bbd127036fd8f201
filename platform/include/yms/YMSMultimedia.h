// The multimedia services as the kit's multimedia facility binds them. The
// multimedia system hands out the process's audio player; an archive's
// "AUDIOTABLE" is its audio clip table.
#pragma once

#include "YOSResource.h"

class YMSAudioPlayer : public YOSInterface
{
};

class YMSMultimediaFactory : public YOSInterface
{
};

class YMSMultimediaManager : public YOSInterface
{
};

class YMSMultimediaSystem : public YOSInterface
{
public:
    // The process's audio player, retained.
    virtual YOSBOOL GetAudioPlayer(YMSAudioPlayer** out) = 0;
};

class YMSAudioManager : public YOSInterface
{
};

class YMSAudioClipTable : public YOSResourceProperty
{
};
