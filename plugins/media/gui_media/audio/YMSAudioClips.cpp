#include "audio/YMSAudioClips.h"

#include <cstring>
#include <mutex>

#include "YDKGlobals.h"
#include "YDKVersion.h"
#include "YMSMultimediaFactoryImpl.h"
#include "YMSModuleServices.h"

namespace
{
struct SystemSound
{
    const wchar_t* name;
    const char* systemName;
};

const SystemSound kSystemSounds[] = {
    {L"SND_SYSTEM_INFORMATION", "Asterisk"},
    {L"SND_SYSTEM_QUESTION", "Question"},
    {L"SND_SYSTEM_WARNING", "Exclamation"},
    {L"SND_SYSTEM_ERROR", "Critical Stop"},
};

// Reading a memory copy moves its position: one reader at a time, for every
// clip of the process (copies are rare and short).
std::mutex g_memoryCopyLock;

int32_t AddressOrder(const void* self, const void* other)
{
    return other < self ? 1 : -1;
}

// A new memory stream, open for reading and writing, holding a copy of the
// rest of the source; both at their start afterwards. Null when the copy
// fails.
YOSIO* CopyToMemory(YOSIO* source)
{
    YDKPtr<YOSIO> copy;
    if (source == nullptr || g_oIOFactory.IsNull() || !g_oIOFactory->CreateMemoryIO(&copy) || copy.IsNull() ||
        !copy->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) ||
        !YDKCopyIO(source, copy, nullptr, nullptr))
        return nullptr;
    source->SetPosition(0);
    copy->SetPosition(0);
    return copy.Detach();
}
} // namespace

// ---- YMSAudioClipImpl

YOSBOOL YMSAudioClipImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YMSAudioClip, YOSObject>(this, id, out);
}

YOSBOOL YMSAudioClipImpl::Clone(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    Retain();
    *out = this;
    return 1;
}

// ---- YMSIOAudioClipImpl

YMSIOAudioClipImpl::YMSIOAudioClipImpl(const wchar_t* path, const wchar_t* entry, const wchar_t* type)
    : m_bHasPath(path != nullptr), m_bHasEntry(entry != nullptr), m_path(path != nullptr ? path : L""),
      m_entry(entry != nullptr ? entry : L""), m_type(type != nullptr ? type : L"")
{
}

YMSIOAudioClipImpl* YMSIOAudioClipImpl::FromStream(YOSIO* stream, const wchar_t* type)
{
    YMSIOAudioClipImpl* clip = new YMSIOAudioClipImpl();
    if (!clip->CopyFrom(stream, type))
    {
        clip->Release();
        return nullptr;
    }
    return clip;
}

bool YMSIOAudioClipImpl::CopyFrom(YOSIO* stream, const wchar_t* type)
{
    m_memory.Attach(CopyToMemory(stream));
    m_type = type != nullptr ? type : L"";
    return !m_memory.IsNull();
}

int32_t YMSIOAudioClipImpl::Compare(YOSObject* other)
{
    if (other == static_cast<YOSObject*>(this))
        return 0;
    YMSIOAudioClipImpl* io = YMSAsIOClip(other);
    if (io != nullptr)
    {
        if (!m_memory.IsNull() && !io->m_memory.IsNull())
        {
            if (m_memory.Get() == io->m_memory.Get())
                return 0;
        }
        else if (m_bHasPath && io->m_bHasPath && m_path == io->m_path && m_bHasEntry == io->m_bHasEntry &&
                 m_entry == io->m_entry)
            return 0;
    }
    return AddressOrder(this, other);
}

YOSBOOL YMSIOAudioClipImpl::Save(YOSIO* stream, const wchar_t* type)
{
    YMSMultimediaFactoryImpl* factory = YMSModuleState().factory.Get();
    if (stream == nullptr || type == nullptr || m_type != type || factory == nullptr)
        return 0;
    return factory->WithFileSerializer(type, [&](YMSAudioSerializerCallback* serializer) {
        return serializer->SaveClip(this, stream) != 0;
    }) ? 1 : 0;
}

YOSIO* YMSIOAudioClipImpl::OpenStream()
{
    if (g_oIOFactory.IsNull())
        return nullptr;
    if (!m_memory.IsNull())
    {
        std::lock_guard<std::mutex> guard(g_memoryCopyLock);
        m_memory->SetPosition(0);
        return CopyToMemory(m_memory);
    }
    if (!m_bHasPath)
        return nullptr;
    if (m_bHasEntry)
    {
        YDKPtr<YOSZipFileIO> zip;
        if (!g_oIOFactory->CreateZipFileIO(&zip) || zip.IsNull() || !zip->Open(m_path.c_str(), YOS_IO_READ) ||
            !zip->OpenEntry(m_entry.c_str()))
            return nullptr;
        return zip.Detach();
    }
    YDKPtr<YOSIO> file;
    if (!g_oIOFactory->CreateFileIO(&file) || file.IsNull() || !file->Open(m_path.c_str(), YOS_IO_READ))
        return nullptr;
    return file.Detach();
}

// ---- YMSSysAudioClipImpl

YMSSysAudioClipImpl::YMSSysAudioClipImpl(const wchar_t* name) : m_name(name != nullptr ? name : L"")
{
    for (const SystemSound& sound : kSystemSounds)
        if (name != nullptr && m_name == sound.name)
            m_pSystemName = sound.systemName;
}

int32_t YMSSysAudioClipImpl::Compare(YOSObject* other)
{
    if (other == nullptr)
        return 1;
    if (other == static_cast<YOSObject*>(this))
        return 0;
    const YOSIID* mine = GetTypeId();
    const YOSIID* theirs = other->GetTypeId();
    if (theirs == nullptr)
        return 1;
    const auto* a = reinterpret_cast<const unsigned char*>(mine);
    const auto* b = reinterpret_cast<const unsigned char*>(theirs);
    for (size_t i = 0; i < sizeof(YOSIID); ++i)
        if (a[i] != b[i])
            return int32_t(a[i]) - int32_t(b[i]);
    const std::wstring& theirName = static_cast<YMSSysAudioClipImpl*>(other)->m_name;
    return m_name == theirName ? 0 : (m_name < theirName ? -1 : 1);
}

YMSIOAudioClipImpl* YMSAsIOClip(YOSObject* clip)
{
    if (clip == nullptr)
        return nullptr;
    const YOSIID* id = clip->GetTypeId();
    return id != nullptr && YOSIsEqualId(*id, YMS_CLASS_IO_AUDIO_CLIP) ? static_cast<YMSIOAudioClipImpl*>(clip)
                                                                      : nullptr;
}

YMSSysAudioClipImpl* YMSAsSystemSound(YOSObject* clip)
{
    if (clip == nullptr)
        return nullptr;
    const YOSIID* id = clip->GetTypeId();
    return id != nullptr && YOSIsEqualId(*id, YMS_CLASS_SYS_AUDIO_CLIP) ? static_cast<YMSSysAudioClipImpl*>(clip)
                                                                       : nullptr;
}
