// The multimedia services: the multimedia system (the process's audio player
// and system sounds), the factory of clips and players, the registry of
// audio serializers, the multimedia manager (supported file types, live
// players and their events) and the players of multimedia objects. An
// archive's "AUDIOTABLE" is its audio clip table.
//
// The services may be called from any thread. A multimedia player runs on
// the GTK main thread: the factory's players carry every call there and
// block the caller until it has run, so a caller must not hold a lock the
// main thread needs while it calls one.
//
// Operations with a body are the answers of a service that does not
// support them (nothing handed out), so that stand-ins implement only what
// their callers use.
#pragma once

#include "YOSEvents.h"
#include "YOSObject.h"
#include "YOSResource.h"

class YGSGraphics;
class YGSImage;
class YOSIO;
class YOSList;
class YMSAudioClip;
class YMSMultimediaClip;
class YMSMultimediaPlayer;

namespace ymsdefault
{
template <class T> inline YOSBOOL Refuse(T** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}
} // namespace ymsdefault

// ---- audio

// Play flags: 1 plays on the calling thread and returns when done; without
// it the player's own thread plays and Play returns at once. 2 repeats the
// list until Stop.
constexpr uint32_t YMS_PLAY_WAIT = 0x1;
constexpr uint32_t YMS_PLAY_REPEAT = 0x2;

// The process's player of short sounds (the clips of audio tables and the
// system sounds). It plays clones of the clips it is given; one queue per
// calling thread. Any thread.
class YMSAudioPlayer : public YOSInterface
{
public:
    // No pausing on this system: 0.
    virtual YOSBOOL Suspend() { return 0; }
    virtual YOSBOOL Resume() { return 0; }
    // False once SetEnabled (0) disabled the player.
    virtual YOSBOOL IsEnabled() { return 1; }
    // Whether Queue and PlayQueued work.
    virtual YOSBOOL CanQueue() { return 0; }
    virtual YOSBOOL IsMuted() { return 0; }
    // 1 enables; any other value stops what plays and disables. A disabled
    // player accepts Play and plays nothing.
    virtual YOSBOOL SetEnabled(YOSBOOL on)
    {
        (void)on;
        return 1;
    }
    // False for no clip and when the clip counted as not played.
    virtual YOSBOOL Play(YMSAudioClip* clip, uint32_t flags) = 0;
    // Plays the clips the calling thread queued; false without a queue.
    virtual YOSBOOL PlayQueued(uint32_t flags)
    {
        (void)flags;
        return 0;
    }
    // Returns once the playing has ended.
    virtual YOSBOOL Stop() { return 1; }
    virtual YOSBOOL Queue(YMSAudioClip* clip)
    {
        (void)clip;
        return 0;
    }
    virtual YOSBOOL ClearQueue() { return 1; }
};

// One sound. Clone hands out the same clip with one more reference.
class YMSAudioClip : public YOSObject
{
public:
    // Writes the clip into the stream in the type (an extension, "wav")
    // through the type's serializer; false without one.
    virtual YOSBOOL Save(YOSIO* stream, const wchar_t* type)
    {
        (void)stream;
        (void)type;
        return 0;
    }
};

class YMSAudioClipTable : public YOSResourceProperty
{
public:
    // The clip of a resource key, retained; false and null when the table
    // has no such key or its sound cannot be read.
    virtual YOSBOOL GetClip(const wchar_t* name, YMSAudioClip** out) = 0;
};

// Serializer flags: 1 the type plays, 2 clips of the type are read from and
// written to files and streams.
constexpr uint32_t YMS_SERIALIZER_PLAYBACK = 0x1;
constexpr uint32_t YMS_SERIALIZER_FILE = 0x2;

// A reader and writer of one audio type, registered with the audio manager
// by its owner, which keeps it alive until it is unregistered. Not counted.
class YMSAudioSerializerCallback
{
public:
    virtual ~YMSAudioSerializerCallback() {}
    // New strings: the type ("wav") and a description.
    virtual YOSBOOL GetType(YOSString** out) = 0;
    virtual YOSBOOL GetDescription(YOSString** out) = 0;
    virtual uint32_t GetFlags() = 0;
    // The file at the path, or the entry of that name inside it.
    virtual YOSBOOL CreateClipFromFile(const wchar_t* path, const wchar_t* entry, YMSAudioClip** out) = 0;
    virtual YOSBOOL CreateClipFromStream(YOSIO* stream, YMSAudioClip** out) = 0;
    virtual YOSBOOL SaveClip(YMSAudioClip* clip, YOSIO* stream) = 0;
};

// The audio serializers by type; as shipped none is registered.
class YMSAudioManager : public YOSInterface
{
public:
    // Replaces a serializer of the same type; false for no serializer, no
    // type or no flags.
    virtual YOSBOOL RegisterSerializer(YMSAudioSerializerCallback* serializer)
    {
        (void)serializer;
        return 0;
    }
    virtual YOSBOOL UnregisterSerializer(const wchar_t* type)
    {
        (void)type;
        return 0;
    }
    // A new list of the types (strings) of the serializers of the flags
    // (YMS_SERIALIZER_*), each once.
    virtual YOSBOOL GetSerializerTypes(uint32_t flags, YOSList** out)
    {
        (void)flags;
        return ymsdefault::Refuse(out);
    }
    // Whether a serializer of the type has every one of the flags.
    virtual YOSBOOL IsSerializerType(const wchar_t* type, uint32_t flags)
    {
        (void)type;
        (void)flags;
        return 0;
    }
};

class YMSMultimediaSystem : public YOSInterface
{
public:
    // The process's audio player, retained.
    virtual YOSBOOL GetAudioPlayer(YMSAudioPlayer** out) = 0;
    // A clip of a named desktop sound: "SND_SYSTEM_INFORMATION",
    // "SND_SYSTEM_QUESTION", "SND_SYSTEM_WARNING" or "SND_SYSTEM_ERROR";
    // false and null for any other name.
    virtual YOSBOOL CreateSystemSound(const wchar_t* name, YMSAudioClip** out)
    {
        (void)name;
        return ymsdefault::Refuse(out);
    }
};

// ---- clips and players

// Clip flags: 1 copies (converts) the media at creation, so the source may
// go afterwards.
constexpr uint32_t YMS_CLIP_COPY = 0x1;

// Media kinds (bit values) of the supported types and of file patterns.
constexpr uint32_t YMS_MEDIA_AUDIO = 1;
constexpr uint32_t YMS_MEDIA_VIDEO = 2;
constexpr uint32_t YMS_MEDIA_FLASH = 4;

class YMSMultimediaFactory : public YOSInterface
{
public:
    // An audio clip of the file, or of the entry inside it, through the
    // serializer of the type; without a type the extension of the entry
    // (else of the path) names it.
    virtual YOSBOOL CreateClipFromFile(const wchar_t* path, const wchar_t* entry, const wchar_t* type,
                                       YMSAudioClip** out)
    {
        (void)path;
        (void)entry;
        (void)type;
        return ymsdefault::Refuse(out);
    }
    // An audio clip of the stream's bytes through the serializer of the type.
    virtual YOSBOOL CreateClipFromStream(YOSIO* stream, const wchar_t* type, YMSAudioClip** out)
    {
        (void)stream;
        (void)type;
        return ymsdefault::Refuse(out);
    }
    // A clip of the media in the file, or of the entry inside a container
    // file (entry null: the file itself); type is an extension ("mp4").
    virtual YOSBOOL CreateClip(const wchar_t* path, const wchar_t* entry, const wchar_t* type, uint32_t flags,
                               YMSMultimediaClip** out) = 0;
    // The clip the multimedia manager knows by that id (GetClipId): the
    // clip library's file of the id.
    virtual YOSBOOL FindClip(const YOSGUID& id, YMSMultimediaClip** out)
    {
        (void)id;
        return ymsdefault::Refuse(out);
    }
    YOSBOOL CreateClipFromObject(const YOSGUID& id, YMSMultimediaClip** out) { return FindClip(id, out); }
    YOSBOOL CreateClipFromId(const YOSGUID& id, YMSMultimediaClip** out) { return FindClip(id, out); }
    // A new player, closed.
    virtual YOSBOOL CreatePlayer(YMSMultimediaPlayer** out) { return ymsdefault::Refuse(out); }
};

// Player states (GetState); a player with nothing open answers NONE.
constexpr uint32_t YMS_PLAYER_STOPPED = 0;
constexpr uint32_t YMS_PLAYER_PLAYING = 1;
constexpr uint32_t YMS_PLAYER_PAUSED = 2;
constexpr uint32_t YMS_PLAYER_NONE = 0xFFFFFFFFu;

// Answers of YMSMultimediaPlayer::Open.
constexpr uint32_t YMS_OPEN_OK = 0;
constexpr uint32_t YMS_OPEN_NO_FLASH = 1;   // a Flash movie; Flash playback is not available
constexpr uint32_t YMS_OPEN_UNSUPPORTED = 2; // no clip, or no player for its kind

// Plays one clip into a picture of its own size; input points are in that
// picture's coordinates. Properties are texts by name: "YM_PROPERTIES" is
// an XML description (root PROPERTIES, PROPERTY elements with NAME,
// READ_ONLY, SERIALIZE and TYPE) of the others. Players post their events
// (YMS_EVENT_...) on their own source, and the multimedia manager posts
// them again on its own. The bodies are the answers of a player with
// nothing open. GTK thread (the factory's players take any thread).
class YMSMultimediaPlayer : public YOSInterface
{
public:
    // The natural picture size; 0 x 0 when there is nothing to show.
    virtual YOSBOOL GetSize(float* width, float* height) = 0;
    virtual YOSBOOL SetSize(float width, float height) = 0;
    // The player's flags change only where the player accepts the change.
    virtual YOSBOOL SetFlags(uint32_t set, uint32_t clear)
    {
        (void)set;
        (void)clear;
        return 0;
    }
    virtual uint32_t GetFlags() { return 0; }
    // YMS_OPEN_OK when the clip opened. The folder (or null) is where the
    // clip's relative references are resolved: a lesson's attachments.
    virtual uint32_t Open(YMSMultimediaClip* clip, const wchar_t* folder) = 0;
    virtual YOSBOOL Close() { return 0; }
    virtual YOSBOOL Play() = 0;
    virtual YOSBOOL Pause() = 0;
    virtual YOSBOOL Stop() = 0;
    virtual uint32_t GetState() = 0;
    virtual YOSBOOL IsSeekable() { return 0; }
    // Seconds.
    virtual uint32_t GetDuration() { return 0; }
    virtual YOSBOOL SetPosition(uint32_t seconds)
    {
        (void)seconds;
        return 0;
    }
    virtual uint32_t GetPosition() { return 0; }
    virtual YOSBOOL SkipForward() { return 0; }
    virtual YOSBOOL SkipBackward() { return 0; }
    // The current picture at (0, 0) of the graphics' transform.
    virtual YOSBOOL Draw(YGSGraphics* graphics) = 0;
    virtual void OnMouseMove(uint32_t button, float x, float y) = 0;
    virtual void OnMouseDown(uint32_t button, float x, float y) = 0;
    virtual void OnMouseUp(uint32_t button, float x, float y) = 0;
    virtual void OnDoubleClick(uint32_t button, float x, float y) = 0;
    virtual void OnCharacter(uint32_t character) = 0;
    // Window-system key codes; players that take no keys ignore them.
    virtual void OnKeyUp(uint32_t key) { (void)key; }
    virtual void OnKeyDown(uint32_t key) { (void)key; }
    virtual void SetFocus(YOSBOOL focus) = 0;
    virtual YOSBOOL SetProperty(const wchar_t* name, const wchar_t* text) = 0;
    // False when the player has no such property.
    virtual YOSBOOL GetProperty(const wchar_t* name, YOSString** out) = 0;
    // A command word to the clip (a movie's script).
    virtual YOSBOOL SendCommand(const wchar_t* command)
    {
        (void)command;
        return 0;
    }
    // The source of the player's own events, retained.
    virtual YOSBOOL GetEventSource(YOSEventSource** out) { return ymsdefault::Refuse(out); }
};

// A clip that plays itself: a multimedia window asks it for its player
// before it asks the multimedia factory.
YOS_DEFINE_IID(YMSClipPlayerSource, 0xE6B790DB, 0x46D3, 0x427C, 0xBF, 0x0D, 0xBF, 0xB5, 0xBD, 0xEF, 0x2D, 0xF2);
class YMSClipPlayerSource : public YOSInterface
{
public:
    // A new player with this clip open; false and null when none can be made.
    virtual YOSBOOL CreateClipPlayer(YMSMultimediaPlayer** out) = 0;
};

// Clip kinds (GetKind): a YMS_MEDIA_* value, or none for an extension
// outside the supported types.
constexpr int32_t YMS_CLIP_KIND_NONE = -1;

// One piece of media.
class YMSMultimediaClip : public YOSObject
{
public:
    // The media type, an extension such as "mp4".
    virtual YOSBOOL GetType(YOSString** out) = 0;
    // The local file holding the media bytes: the working copy once the
    // clip is ready, else its source.
    virtual YOSBOOL GetFileName(YOSString** out) = 0;
    // 0 and the preview (kept by the clip, not retained for the caller); 2
    // when none can be made. The name is the folder a player resolves the
    // clip's references in (or null).
    virtual uint32_t GetPreviewImage(YGSImage** out, const wchar_t* name) = 0;
    // YMS_MEDIA_AUDIO, YMS_MEDIA_VIDEO, YMS_MEDIA_FLASH or YMS_CLIP_KIND_NONE.
    virtual int32_t GetKind() { return YMS_CLIP_KIND_NONE; }
    // With the name "FILENAME" the file name as wide characters (4 bytes
    // each) and a zero; with any other name the media bytes.
    virtual YOSBOOL WriteData(YOSIO* stream, const wchar_t* name)
    {
        (void)stream;
        (void)name;
        return 0;
    }
    // A new string: the extension of the working copy.
    virtual YOSBOOL GetTargetExtension(YOSString** out) { return ymsdefault::Refuse(out); }
    // Whether the working copy exists.
    virtual YOSBOOL IsReady() { return 0; }
    // Makes the working copy (a copy, or a conversion where conversion is
    // available), reporting progress events to the listener (or null); true
    // once the clip is ready.
    virtual YOSBOOL Convert(YOSEventListener* progress)
    {
        (void)progress;
        return 0;
    }
    // A new stream reading the media bytes, or null.
    virtual YOSIO* OpenData() { return nullptr; }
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
// but the progress record holds the posting source as sender, then the
// player (YOS_EVENT_RECORD's data pair); the poster keeps what the record
// names alive until the event is done.
constexpr uint32_t YMS_EVENT_GROUP_MANAGER = 0;
constexpr uint32_t YMS_EVENT_PLAYER_CREATED = 0;
constexpr uint32_t YMS_EVENT_PLAYER_REMOVED = 1; // posted when the player leaves the manager
constexpr uint32_t YMS_EVENT_GROUP_PLAYER = 1;
constexpr uint32_t YMS_EVENT_PLAYER_STATE = 0; // the player's state changed
constexpr uint32_t YMS_EVENT_GROUP_CLIP = 2;
constexpr uint32_t YMS_EVENT_CLIP_PLAY_STATE = 0; // YMS_PLAY_STATE_EVENT_RECORD: a redraw is asked
constexpr uint32_t YMS_EVENT_CLIP_NOTIFY = 1;     // YMS_CLIP_NOTIFY_EVENT_RECORD
constexpr uint32_t YMS_EVENT_GROUP_PROGRESS = 3;
constexpr uint32_t YMS_EVENT_PROGRESS = 0; // YMS_PROGRESS_EVENT_RECORD, handed straight to one listener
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

// No sender and no player: the percentage of a conversion or copy.
struct YMS_PROGRESS_EVENT_RECORD
{
    YOS_EVENT_RECORD header;
    uint32_t percentage;
};

// Where a clip of the clip library came from (GetClipSourceNumbers).
struct YMS_CLIP_SOURCE_NUMBERS
{
    int32_t numbers[4];
};

class YMSMultimediaManager : public YOSInterface
{
public:
    // The source of the multimedia events of every player, retained.
    virtual YOSBOOL GetEventCaster(YOSEventSource** out) { return ymsdefault::Refuse(out); }
    YOSBOOL GetEventSource(YOSEventSource** out) { return GetEventCaster(out); }
    // The devices of that kind; flags are kept for callers (pass 1).
    virtual YOSBOOL EnumerateDevices(uint32_t kind, YMSDeviceEnumeration** out, uint32_t flags) = 0;
    // Whether a clip can be made of files with the extension (without the
    // dot, lower case: the comparison is exact).
    virtual YOSBOOL IsSupportedExtension(const wchar_t*) { return 0; }
    YOSBOOL IsSupportedType(const wchar_t* extension) { return IsSupportedExtension(extension); }
    // A new list of the extensions (strings) whose kind lies wholly inside
    // the mask of YMS_MEDIA_* bits, in the order of their text.
    virtual YOSBOOL GetSupportedTypes(uint32_t kinds, YOSList** out)
    {
        (void)kinds;
        return ymsdefault::Refuse(out);
    }
    // A new list of the file patterns (strings) of a media kind
    // (YMS_MEDIA_*), as file dialogs take them; flags are kept for callers
    // (pass 1).
    virtual YOSBOOL GetFilePatterns(uint32_t, YOSList** out, uint32_t) { return ymsdefault::Refuse(out); }
    // A new list of the live players.
    virtual YOSBOOL GetPlayers(YOSList** out) { return ymsdefault::Refuse(out); }
    // Keeps the clip in the clip library under the id, the three numbers in
    // the file's name; false for a clip already stored, a name taken or a
    // library that cannot be written (the clip keeps its own file).
    virtual YOSBOOL StoreClip(const YOSGUID& id, int32_t a, int32_t b, int32_t c, int32_t unused,
                              YMSMultimediaClip* clip)
    {
        (void)id;
        (void)a;
        (void)b;
        (void)c;
        (void)unused;
        (void)clip;
        return 0;
    }
    // The id under which the manager keeps the clip's media for this
    // session, so another view of the same process finds it again; false
    // for a clip it does not keep.
    virtual YOSBOOL GetClipId(YMSMultimediaClip*, YOSGUID*) { return 0; }
    // Zeros for a clip the library does not hold.
    virtual YMS_CLIP_SOURCE_NUMBERS GetClipSourceNumbers(YMSMultimediaClip*) { return YMS_CLIP_SOURCE_NUMBERS{}; }
};
