#include "YOMServicesImpl.h"

#include <cwctype>

#include "YDKGlobals.h"

namespace
{
// Whether the serializer goes that direction for every kind asked (any
// kind when none is asked).
bool Serves(YOMSerializer* serializer, uint32_t direction, uint32_t kinds, bool all)
{
    if (direction != YOM_SERIALIZER_READ && direction != YOM_SERIALIZER_WRITE)
        return false;
    if ((serializer->GetCapabilities() & direction) == 0)
        return false;
    if (kinds == 0)
        return true;
    const uint32_t handled = serializer->GetFlags(direction);
    return all ? (handled & kinds) == kinds : (handled & kinds) != 0;
}
} // namespace

std::wstring YOMSerializerKey(const wchar_t* extension)
{
    std::wstring key;
    if (extension == nullptr)
        return key;
    if (*extension == L'.')
        ++extension;
    for (; *extension != 0; ++extension)
        key.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(*extension))));
    return key;
}

YOMSerializerManagerImpl::~YOMSerializerManagerImpl()
{
    for (Entry& entry : m_entries)
        entry.serializer->Release();
}

YOSBOOL YOMSerializerManagerImpl::AddSerializer(YOMSerializer* serializer)
{
    const std::wstring key = serializer != nullptr ? YOMSerializerKey(serializer->GetExtension()) : std::wstring();
    if (key.empty())
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"AddSerializer refused: no serializer or no extension");
        return 0;
    }
    serializer->Retain();
    YOMSerializer* replaced = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (Entry& entry : m_entries)
            if (entry.key == key)
            {
                replaced = entry.serializer;
                entry.serializer = serializer;
                break;
            }
        if (replaced == nullptr)
            m_entries.push_back(Entry{key, serializer});
    }
    if (replaced != nullptr)
        replaced->Release();
    return 1;
}

YOSBOOL YOMSerializerManagerImpl::RemoveSerializer(const wchar_t* extension)
{
    const std::wstring key = YOMSerializerKey(extension);
    YOMSerializer* removed = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry)
            if (entry->key == key)
            {
                removed = entry->serializer;
                m_entries.erase(entry);
                break;
            }
    }
    if (removed == nullptr)
        return 0;
    removed->Release();
    return 1;
}

YOSBOOL YOMSerializerManagerImpl::FindSerializer(const wchar_t* extension, YOMSerializer** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const std::wstring key = YOMSerializerKey(extension);
    std::lock_guard<std::mutex> hold(m_lock);
    for (Entry& entry : m_entries)
        if (entry.key == key)
        {
            entry.serializer->Retain();
            *out = entry.serializer;
            return 1;
        }
    return 0;
}

YOSBOOL YOMSerializerManagerImpl::FindSerializerFor(const wchar_t* extension, uint32_t direction, uint32_t kinds,
                                                    YOMSerializer** out)
{
    if (!FindSerializer(extension, out))
        return 0;
    if (Serves(*out, direction, kinds, true))
        return 1;
    YOSSafeRelease(*out);
    return 0;
}

YOSBOOL YOMSerializerManagerImpl::GetSerializers(uint32_t direction, uint32_t, uint32_t kinds, YOSList** out,
                                                 uint32_t)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out))
        return 0;
    std::lock_guard<std::mutex> hold(m_lock);
    for (Entry& entry : m_entries)
        if (Serves(entry.serializer, direction, kinds, false))
            (*out)->AddTail(entry.serializer);
    return 1;
}

