/*
 * Serves as the plug-in's one entry object: it hands out the shared audio player, creates clips
 * and players, and keeps the audio serializers that other code registers. Serializers sit in two
 * tables keyed by type, one for playback and one for files, both guarded by one recursive lock.
 * Creating an audio clip from a file or stream settles the type first, then runs the matching file
 * serializer through WithFileSerializer; without a registered one the call answers false.
 */
#include "YMSMultimediaFactoryImpl.h"

#include <set>

#include "YDKGlobals.h"
#include "YMSModuleServices.h"
#include "YMSMultimediaManagerImpl.h"
#include "audio/YMSAudioClipTableImpl.h"
#include "audio/YMSAudioClips.h"
#include "audio/YMSAudioPlayerImpl.h"
#include "clip/YMSMultimediaClipImpl.h"
#include "player/YMSMultimediaPlayerImpl.h"

namespace
{
// The two uses a serializer can have; flags with neither bit are refused throughout.
constexpr uint32_t kSerializerFlags = YMS_SERIALIZER_PLAYBACK | YMS_SERIALIZER_FILE;
} // namespace

int32_t YMSMultimediaFactoryImpl::Retain()
{
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t YMSMultimediaFactoryImpl::Release()
{
    // The release half publishes this thread's writes and the acquire half lets the last holder
    // see them before it deletes. Retain needs no such order, as its caller already holds a
    // reference. The count is kept in a local because the object may be gone by the return.
    const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YMSMultimediaFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YMSMultimediaSystem, YMSMultimediaFactory, YMSAudioManager,
                               YOSResourcePropertyFactory>(this, id, out);
}

// ---- YMSMultimediaSystem

YOSBOOL YMSMultimediaFactoryImpl::GetAudioPlayer(YMSAudioPlayer** out)
{
    return YMSHandOut<YMSAudioPlayer>(YMSModuleState().audioPlayer.Get(), out);
}

YOSBOOL YMSMultimediaFactoryImpl::CreateSystemSound(const wchar_t* name, YMSAudioClip** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YMSSysAudioClipImpl* clip = new YMSSysAudioClipImpl(name);
    // A clip without a sound name stands for an unknown sound and is dropped. Otherwise the
    // reference from new passes to the caller, so no Retain follows.
    if (clip->GetSystemSoundName() == nullptr)
    {
        clip->Release();
        return 0;
    }
    *out = clip;
    return 1;
}

// ---- YMSMultimediaFactory

YOSBOOL YMSMultimediaFactoryImpl::CreateClipFromFile(const wchar_t* path, const wchar_t* entry, const wchar_t* type,
                                                     YMSAudioClip** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (path == nullptr)
        return 0;
    // A given type wins and is used as it stands; otherwise the entry's name decides before the
    // path's. Path "a.zip" with entry "x/Hello.WAV" gives "wav", not "zip".
    const std::wstring named = type != nullptr ? std::wstring(type) : YMSTypeOfFileName(entry != nullptr ? entry : path);
    if (named.empty())
        return 0;
    return WithFileSerializer(named.c_str(), [&](YMSAudioSerializerCallback* serializer) {
        // A serializer that reports success but leaves no clip counts as failed, so a true answer
        // comes with an object.
        return serializer->CreateClipFromFile(path, entry, out) && *out != nullptr;
    }) ? 1 : 0;
}

YOSBOOL YMSMultimediaFactoryImpl::CreateClipFromStream(YOSIO* stream, const wchar_t* type, YMSAudioClip** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // A stream has no file name to take a type from, so the caller must give one.
    if (stream == nullptr || type == nullptr)
        return 0;
    return WithFileSerializer(type, [&](YMSAudioSerializerCallback* serializer) {
        return serializer->CreateClipFromStream(stream, out) && *out != nullptr;
    }) ? 1 : 0;
}

YOSBOOL YMSMultimediaFactoryImpl::CreateClip(const wchar_t* path, const wchar_t* entry, const wchar_t* type,
                                             uint32_t flags, YMSMultimediaClip** out)
{
    if (out == nullptr)
        return 0;
    *out = YMSMultimediaClipImpl::FromPath(path, entry, type, flags);
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YMSMultimediaFactoryImpl::FindClip(const YOSGUID& id, YMSMultimediaClip** out)
{
    if (out == nullptr)
        return 0;
    *out = YMSMultimediaClipImpl::FromId(id);
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YMSMultimediaFactoryImpl::CreatePlayer(YMSMultimediaPlayer** out)
{
    if (out == nullptr)
        return 0;
    *out = new YMSMultimediaPlayerImpl(YMSModuleState().manager);
    return 1;
}

// ---- YMSAudioManager

YOSBOOL YMSMultimediaFactoryImpl::RegisterSerializer(YMSAudioSerializerCallback* serializer)
{
    if (serializer == nullptr)
        return 0;
    YDKPtr<YOSString> type;
    // The serializer is questioned before the lock is taken, so its code does not run under the
    // lock here.
    const uint32_t flags = serializer->GetFlags();
    if (!serializer->GetType(&type) || type.IsNull() || type->IsEmpty() || (flags & kSerializerFlags) == 0)
        return 0;
    const std::wstring name(type->GetBuffer(), type->GetLength());
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // One serializer may enter both tables, and a later one of the same type replaces the earlier.
    if ((flags & YMS_SERIALIZER_PLAYBACK) != 0)
        m_playback[name] = serializer;
    if ((flags & YMS_SERIALIZER_FILE) != 0)
        m_files[name] = serializer;
    return 1;
}

YOSBOOL YMSMultimediaFactoryImpl::UnregisterSerializer(const wchar_t* type)
{
    if (type == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Both uses go at once, and a type that was not registered still answers true.
    m_playback.erase(type);
    m_files.erase(type);
    return 1;
}

YOSBOOL YMSMultimediaFactoryImpl::GetSerializerTypes(uint32_t flags, YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if ((flags & kSerializerFlags) == 0 || g_oObjectFactory.IsNull())
        return 0;
    // The set merges the tables and sorts the names: playback "wav", "mp3" and files "wav" give
    // "mp3", "wav" when both flags are asked for.
    std::set<std::wstring> types;
    {
        // The lock covers just the copying; the list is built from the copy after it is released.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if ((flags & YMS_SERIALIZER_PLAYBACK) != 0)
            for (const auto& entry : m_playback)
                types.insert(entry.first);
        if ((flags & YMS_SERIALIZER_FILE) != 0)
            for (const auto& entry : m_files)
                types.insert(entry.first);
    }
    YDKPtr<YOSList> list;
    if (!g_oObjectFactory->CreateList(&list) || list.IsNull())
        return 0;
    for (const std::wstring& type : types)
    {
        YDKPtr<YOSString> text;
        if (g_oObjectFactory->CreateString(type.c_str(), &text))
            list->AddTail(text);
    }
    *out = list.Detach();
    return 1;
}

YOSBOOL YMSMultimediaFactoryImpl::IsSerializerType(const wchar_t* type, uint32_t flags)
{
    if (type == nullptr || (flags & kSerializerFlags) == 0)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // With both flags the type must be in both tables, whereas GetSerializerTypes lists a type
    // found in either. A "wav" registered for files alone is listed there but answers false here.
    if ((flags & YMS_SERIALIZER_PLAYBACK) != 0 && m_playback.count(type) == 0)
        return 0;
    if ((flags & YMS_SERIALIZER_FILE) != 0 && m_files.count(type) == 0)
        return 0;
    return 1;
}

// ---- YOSResourcePropertyFactory

YOSBOOL YMSMultimediaFactoryImpl::CreateProperty(YOSResource* resource, YOSResourceProperty** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YMSAudioClipTableImpl* table = new YMSAudioClipTableImpl();
    if (!table->Load(resource))
    {
        table->Release();
        return 0;
    }
    *out = table;
    return 1;
}

bool YMSMultimediaFactoryImpl::WithFileSerializer(const wchar_t* type,
                                                  const std::function<bool(YMSAudioSerializerCallback*)>& call)
{
    if (type == nullptr)
        return false;
    // The lock is held through the call, so another thread cannot unregister the serializer while
    // it works, and other threads' serializer requests wait until it ends. Being recursive, it
    // lets the serializer ask this factory for types from within the call.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const auto found = m_files.find(type);
    return found != m_files.end() && call(found->second);
}
