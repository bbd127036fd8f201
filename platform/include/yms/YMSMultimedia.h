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

// The media devices of one kind, from the first: GetCurrentName fails when
// there is none; MoveNext answers true once the last has been passed.
class YMSDeviceEnumeration : public YOSInterface
{
public:
    virtual YOSBOOL GetCurrentName(YOSString** out) = 0;
    virtual YOSBOOL MoveNext() = 0;
};

// Media device kinds.
constexpr uint32_t YMS_DEVICE_KIND_1 = 1;
constexpr uint32_t YMS_DEVICE_KIND_2 = 2;

class YMSMultimediaManager : public YOSInterface
{
public:
    // The devices of that kind; flags are kept for callers (pass 1).
    virtual YOSBOOL EnumerateDevices(uint32_t kind, YMSDeviceEnumeration** out, uint32_t flags) = 0;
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
