// The multimedia services as the kit's multimedia facility binds them. The
// multimedia system hands out the process's audio player; an archive's
// "AUDIOTABLE" is its audio clip table.
#pragma once

#include "YOSEvents.h"
#include "YOSObject.h"
#include "YOSResource.h"

class YMSAudioClip;

// Play flags: 1 plays on the calling thread and returns when done; without
// it the player's own thread plays and Play returns at once.
constexpr uint32_t YMS_PLAY_WAIT = 0x1;

// The process's player of short sounds (the clips of audio tables).
class YMSAudioPlayer : public YOSInterface
{
public:
    // False for no clip and when the clip cannot be played.
    virtual YOSBOOL Play(YMSAudioClip* clip, uint32_t flags) = 0;
};

class YGSGraphics;
class YGSImage;
class YMSMultimediaClip;
class YMSMultimediaPlayer;
class YOSList;

// Clip flags: 1 copies the media out at creation, so the source may go
// afterwards.
constexpr uint32_t YMS_CLIP_COPY = 0x1;

class YMSMultimediaFactory : public YOSInterface
{
public:
    // A clip of the media in the file, or of the entry inside a container
    // file (entry null: the file itself); type is an extension ("mp4").
    virtual YOSBOOL CreateClip(const wchar_t* path, const wchar_t* entry, const wchar_t* type, uint32_t flags,
                               YMSMultimediaClip** out) = 0;
    // The clip the multimedia manager knows by that id (GetClipId).
    virtual YOSBOOL FindClip(const YOSGUID& id, YMSMultimediaClip** out)
    {
        (void)id;
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    // A new player, closed; refused until a multimedia system plays media.
    virtual YOSBOOL CreatePlayer(YMSMultimediaPlayer** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
};

// Player states (GetState).
constexpr uint32_t YMS_PLAYER_STOPPED = 0;
constexpr uint32_t YMS_PLAYER_PLAYING = 1;
constexpr uint32_t YMS_PLAYER_PAUSED = 2;

// Plays one clip into a picture of its own size; input points are in that
// picture's coordinates. Properties are texts by name: "YM_PROPERTIES" is
// an XML description (root PROPERTIES, PROPERTY elements with NAME,
// READ_ONLY, SERIALIZE and TYPE) of the others. Players post their state
// changes (group 1) and clip events (group 2) on the multimedia manager's
// caster (YMS_EVENT_...). GTK thread.
class YMSMultimediaPlayer : public YOSInterface
{
public:
    // The natural picture size; 0 x 0 when there is nothing to show.
    virtual YOSBOOL GetSize(float* width, float* height) = 0;
    virtual YOSBOOL SetSize(float width, float height) = 0;
    // 0 when the clip opened; the attachment name may be null.
    virtual uint32_t Open(YMSMultimediaClip* clip, const wchar_t* attachment) = 0;
    virtual YOSBOOL Play() = 0;
    virtual YOSBOOL Pause() = 0;
    virtual YOSBOOL Stop() = 0;
    virtual uint32_t GetState() = 0;
    // The current picture at (0, 0) of the graphics' transform.
    virtual YOSBOOL Draw(YGSGraphics* graphics) = 0;
    virtual void OnMouseDown(uint32_t button, float x, float y) = 0;
    virtual void OnMouseMove(uint32_t button, float x, float y) = 0;
    virtual void OnMouseUp(uint32_t button, float x, float y) = 0;
    virtual void OnDoubleClick(uint32_t button, float x, float y) = 0;
    virtual void OnCharacter(uint32_t character) = 0;
    // Window-system key codes; players that take no keys ignore them.
    virtual void OnKeyDown(uint32_t key) { (void)key; }
    virtual void OnKeyUp(uint32_t key) { (void)key; }
    virtual void SetFocus(YOSBOOL focus) = 0;
    virtual YOSBOOL SetProperty(const wchar_t* name, const wchar_t* text) = 0;
    // False when the player has no such property.
    virtual YOSBOOL GetProperty(const wchar_t* name, YOSString** out) = 0;
};

// One piece of media.
class YMSMultimediaClip : public YOSObject
{
public:
    // The media type, an extension such as "mp4".
    virtual YOSBOOL GetType(YOSString** out) = 0;
    // The local file holding the media bytes.
    virtual YOSBOOL GetFileName(YOSString** out) = 0;
    // 0 and the preview (kept by the clip, not retained for the caller); 2
    // when none can be made. The name is kept for callers (pass null).
    virtual uint32_t GetPreviewImage(YGSImage** out, const wchar_t* name) = 0;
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

// Events of the multimedia event type (YMS_EVENT_TYPE_PLAYER). Every record
// holds the sender, then the player (YOS_EVENT_RECORD's data pair); the
// poster keeps what the record names alive until the event is done.
constexpr uint32_t YMS_EVENT_GROUP_PLAYER = 1;
constexpr uint32_t YMS_EVENT_PLAYER_STATE = 0; // the player's state changed
constexpr uint32_t YMS_EVENT_GROUP_CLIP = 2;
constexpr uint32_t YMS_EVENT_CLIP_PLAY_STATE = 0; // YMS_PLAY_STATE_EVENT_RECORD
constexpr uint32_t YMS_EVENT_CLIP_NOTIFY = 1;     // YMS_CLIP_NOTIFY_EVENT_RECORD
// The event name of a clip notification whose value names a property the
// clip changed.
#define YMS_PROPERTY_CHANGED L"YMS_PROPERTY_CHANGED"

struct YMS_PLAY_STATE_EVENT_RECORD
{
    YOS_EVENT_RECORD header;
    uint32_t playing;
};

struct YMS_CLIP_NOTIFY_EVENT_RECORD
{
    YOS_EVENT_RECORD header;
    YOSString* name;
    YOSEventAccessor nameAccessor;
    YOSString* value;
    YOSEventAccessor valueAccessor;
};

class YMSMultimediaManager : public YOSInterface
{
public:
    // The caster of the multimedia events, retained; none until a
    // multimedia system plays media.
    virtual YOSBOOL GetEventCaster(YOSEventSource** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    // The devices of that kind; flags are kept for callers (pass 1).
    virtual YOSBOOL EnumerateDevices(uint32_t kind, YMSDeviceEnumeration** out, uint32_t flags) = 0;
    // Whether a clip can be made of files with the extension (without the
    // dot). Refused until a multimedia system says otherwise.
    virtual YOSBOOL IsSupportedExtension(const wchar_t*) { return 0; }
    // The id under which the manager keeps the clip's media for this
    // session, so another view of the same process finds it again; false
    // for a clip it does not keep.
    virtual YOSBOOL GetClipId(YMSMultimediaClip*, YOSGUID*) { return 0; }
    // A new list of the file patterns (strings) of a media kind
    // (YMS_MEDIA_*); flags are kept for callers (pass 1).
    virtual YOSBOOL GetFilePatterns(uint32_t, YOSList** out, uint32_t)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
};

// Media kinds of file patterns.
constexpr uint32_t YMS_MEDIA_AUDIO = 1;
constexpr uint32_t YMS_MEDIA_VIDEO = 2;
constexpr uint32_t YMS_MEDIA_FLASH = 4;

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
