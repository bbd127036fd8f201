// What every part of the multimedia plug-in shares: the module-wide state
// (the event type number, the capability switches, the supported types and
// the three long-lived objects) and the module's small services (cache
// files, the plug-in's data folder, the outside player's path, progress).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOSEvents.h"

class YMSAudioPlayerImpl;
class YMSMultimediaFactoryImpl;
class YMSMultimediaManagerImpl;

// Written by the module's Initialize and Shutdown (the core's start and stop
// thread) and by tests before they use the parts; read without a lock from
// any thread in between.
struct YMS_MODULE_STATE
{
    // The process's number of YMS_EVENT_TYPE_PLAYER.
    uint32_t eventType = 0;
    // The Flash player's availability probe, taken once at start.
    bool flashAvailable = false;
    // Never set on this system: clips are not converted.
    bool conversionAvailable = false;
    // Lower-case extension to kind (YMS_MEDIA_*), in the order of the text.
    std::map<std::wstring, uint32_t> types;
    YDKPtr<YMSAudioPlayerImpl> audioPlayer;
    YDKPtr<YMSMultimediaFactoryImpl> factory;
    YDKPtr<YMSMultimediaManagerImpl> manager;
};

YMS_MODULE_STATE& YMSModuleState();

// The outside player in slave mode is built but never used: a fixed switch,
// no setting changes it.
inline bool YMSIsSlaveModePlayerEnabled()
{
    return false;
}

// Fills the type table: "swf" (Flash) when Flash plays, the twelve audio
// extensions; no video extension.
void YMSSetUpTypes(std::map<std::wstring, uint32_t>* types, bool flashAvailable);
// The kind of an extension in the type table (exact text), 0 when absent.
uint32_t YMSTypeKind(const wchar_t* extension);
// The extensions whose kind lies wholly inside the mask, in table order.
std::vector<std::wstring> YMSTypesOfKinds(uint32_t kinds);

// The type of a file name: the text after the last "." of its last path
// part, lower-cased; empty when there is none.
std::wstring YMSTypeOfFileName(const wchar_t* name);

// A new empty file "yorel_cache_<n>.<type>" in the folder "multimedia" of
// the process's own temporary folder (made private to the user), with the
// first free number; its full path, or empty when none could be made (no
// folder, a type that is not a plain extension, 10,000 names taken).
std::wstring MakeCacheFile(const wchar_t* type);
void RemoveCacheFile(const wchar_t* path);
// The plug-in's data folder: "gui_media" in the installation's system
// folder, without a trailing separator; empty without a system service.
std::wstring GetModuleFolder();
// The outside program the slave-mode player starts.
std::wstring GetPlayerProgram();
// Hands out the object with one more reference; false and null for none.
template <class T> inline YOSBOOL YMSHandOut(T* object, T** out)
{
    if (out == nullptr)
        return 0;
    *out = object;
    if (object == nullptr)
        return 0;
    object->Retain();
    return 1;
}

// Hands the listener a progress event (group 3, code 0) at once, on this
// thread.
void PostProgress(YOSEventListener* listener, uint32_t percentage);
