// The multimedia factory: one object answering for the multimedia system
// (the audio player, system sounds), the factory of clips and players, the
// registry of audio serializers and the property factory of "AUDIOTABLE".
// Any thread: the lock guards the serializer registry, and a serializer is
// called under it, so it cannot be unregistered while it works.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "YOSResource.h"
#include "yms/YMSMultimedia.h"

class YMSMultimediaFactoryImpl final : public YMSMultimediaSystem,
                                       public YMSMultimediaFactory,
                                       public YMSAudioManager,
                                       public YOSResourcePropertyFactory
{
public:
    YMSMultimediaFactoryImpl() = default;

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // YMSMultimediaSystem
    YOSBOOL GetAudioPlayer(YMSAudioPlayer** out) override;
    YOSBOOL CreateSystemSound(const wchar_t* name, YMSAudioClip** out) override;

    // YMSMultimediaFactory
    YOSBOOL CreateClipFromFile(const wchar_t* path, const wchar_t* entry, const wchar_t* type,
                               YMSAudioClip** out) override;
    YOSBOOL CreateClipFromStream(YOSIO* stream, const wchar_t* type, YMSAudioClip** out) override;
    // Null for a missing path and a file no player opens (an extension
    // outside the supported types).
    YOSBOOL CreateClip(const wchar_t* path, const wchar_t* entry, const wchar_t* type, uint32_t flags,
                       YMSMultimediaClip** out) override;
    YOSBOOL FindClip(const YOSGUID& id, YMSMultimediaClip** out) override;
    YOSBOOL CreatePlayer(YMSMultimediaPlayer** out) override;

    // YMSAudioManager
    YOSBOOL RegisterSerializer(YMSAudioSerializerCallback* serializer) override;
    YOSBOOL UnregisterSerializer(const wchar_t* type) override;
    YOSBOOL GetSerializerTypes(uint32_t flags, YOSList** out) override;
    YOSBOOL IsSerializerType(const wchar_t* type, uint32_t flags) override;

    // YOSResourcePropertyFactory: the archive's audio table.
    YOSBOOL CreateProperty(YOSResource* resource, YOSResourceProperty** out) override;

    // Calls the file serializer of the type under the lock; false without one.
    bool WithFileSerializer(const wchar_t* type, const std::function<bool(YMSAudioSerializerCallback*)>& call);

private:
    ~YMSMultimediaFactoryImpl() override = default;

    typedef std::map<std::wstring, YMSAudioSerializerCallback*> SerializerMap;

    std::atomic<int32_t> m_nRefCount{1};
    std::recursive_mutex m_lock;
    SerializerMap m_playback;
    SerializerMap m_files;
};
