// The multimedia services as the kit's multimedia facility binds them. The
// multimedia system hands out the process's audio player; an archive's
// "AUDIOTABLE" is its audio clip table.
#pragma once

#include "YOSObject.h"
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

// One sound of an audio table.
class YMSAudioClip : public YOSObject
{
};

class YMSAudioClipTable : public YOSResourceProperty
{
public:
    // The clip of a resource key, retained; false and null when the table
    // has no such key or its sound cannot be read.
    virtual YOSBOOL GetClip(const wchar_t* name, YMSAudioClip** out) = 0;
};
