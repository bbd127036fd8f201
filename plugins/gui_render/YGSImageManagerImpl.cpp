/*
 * Keeps a sorted table from MIME type to serializer record and answers lookups by type, extension
 * or capability. Registering and unregistering change the table under the lock, then post an event
 * through the caster made in the constructor. The lookups that hand out strings or lists copy what
 * they need while locked and build the result objects afterwards. The table holds plain callback
 * pointers, so an entry has to be unregistered before its serializer goes away.
 */
#include "YGSImageManagerImpl.h"

#include "YDKModule.h"
#include "YDKObject.h"

namespace
{
// Building a std::wstring from null is undefined, so null becomes the empty string; a null and an
// empty MIME type therefore share one key.
std::wstring Text(const wchar_t* text)
{
    return text != nullptr ? std::wstring(text) : std::wstring();
}

YOSBOOL HandOutString(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull())
        return 0;
    return g_oObjectFactory->CreateString(text.c_str(), out);
}

// A new list of the strings, boxed as the kit boxes them.
YOSBOOL HandOutStrings(const std::vector<std::wstring>& texts, YOSList** out)
{
    // Without a place for the result nothing is built. Otherwise the result is nulled first, so an
    // early return leaves no stale pointer with the caller.
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKList<YDKString> list;
    list.EnsureCollection();
    for (const std::wstring& text : texts)
        list.AddTail(YDKString(text.c_str()));
    YOSList* collection = list.GetCollection();
    // The local list gives up its own reference when it goes out of scope; this extra one keeps
    // the collection alive for the caller.
    collection->Retain();
    *out = collection;
    return 1;
}
} // namespace

YGSImageManagerImpl::YGSImageManagerImpl()
{
    // Without an event factory the caster stays null, and the three listener methods then answer
    // 0.
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventCasterControl(&m_caster);
}

YOSBOOL YGSImageManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YGSImageManager, YOSEventCaster>(this, id, out);
}

YOSBOOL YGSImageManagerImpl::AddListener(YOSEventListener* listener)
{
    return m_caster.IsNull() ? 0 : m_caster->AddListener(listener);
}

YOSBOOL YGSImageManagerImpl::RemoveListener(YOSEventListener* listener)
{
    return m_caster.IsNull() ? 0 : m_caster->RemoveListener(listener);
}

YOSBOOL YGSImageManagerImpl::HasListener(YOSEventListener* listener)
{
    return m_caster.IsNull() ? 0 : m_caster->HasListener(listener);
}

// The first registration of a MIME type wins: a second one returns 0, changes nothing and posts no
// event. The last argument is ignored.
YOSBOOL YGSImageManagerImpl::RegisterSerializer(const wchar_t* mimeType, const wchar_t* description,
                                                YOSList* extensions, int32_t capabilities,
                                                YGSImageSerializerCallback* serializer, uint32_t)
{
    const std::wstring type = Text(mimeType);
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (m_serializers.count(type) != 0)
            return 0;
        Serializer record{capabilities, Text(description), {}, serializer};
        YDKPtr<YOSEnumeration> elements;
        if (extensions != nullptr && extensions->CreateEnumeration(&elements) && !elements.IsNull())
        {
            // Elements that do not convert to a string are skipped, so the stored list can be
            // shorter than the one passed in.
            while (elements->HasMore())
            {
                YOSInterface* element = nullptr;
                elements->GetNext(&element);
                YDKString extension;
                if (YDKObjectHandler<YDKString>::GetValue(element, extension))
                    record.extensions.push_back(extension.GetBuffer());
            }
        }
        m_serializers.emplace(type, std::move(record));
    }
    YGSPostGraphicsEvent(m_caster, type.c_str(), true);
    return 1;
}

YOSBOOL YGSImageManagerImpl::UnregisterSerializer(const wchar_t* mimeType)
{
    const std::wstring type = Text(mimeType);
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (m_serializers.erase(type) == 0)
            return 0;
    }
    YGSPostGraphicsEvent(m_caster, type.c_str(), false);
    return 1;
}

YOSBOOL YGSImageManagerImpl::GetMimeTypes(int32_t mask, YOSList** out)
{
    std::vector<std::wstring> types;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // A type is listed when it shares at least one bit with the mask, and mask 0 lists all.
        // With mask 3, a serializer of capabilities 1 is listed here, while HasSerializer with the
        // same mask answers 0.
        for (const auto& entry : m_serializers)
            if (mask == 0 || (entry.second.capabilities & mask) != 0)
                types.push_back(entry.first);
    }
    return HandOutStrings(types, out);
}

YOSBOOL YGSImageManagerImpl::FindMimeTypeByExtension(const wchar_t* extension, YOSString** out)
{
    const std::wstring wanted = Text(extension);
    std::wstring found;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // The comparison is exact, so "PNG" or ".png" does not find "png". When several types
        // claim an extension, the first in the map's key order is returned.
        for (const auto& entry : m_serializers)
        {
            for (const std::wstring& candidate : entry.second.extensions)
                if (candidate == wanted)
                    found = entry.first;
            if (!found.empty())
                break;
        }
    }
    if (found.empty())
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    return HandOutString(found, out);
}

YOSBOOL YGSImageManagerImpl::GetDescription(const wchar_t* mimeType, YOSString** out)
{
    std::wstring description;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        const auto found = m_serializers.find(Text(mimeType));
        if (found == m_serializers.end())
        {
            if (out != nullptr)
                *out = nullptr;
            return 0;
        }
        // Copied because the entry may be erased by another thread once the lock is released.
        description = found->second.description;
    }
    return HandOutString(description, out);
}

YOSBOOL YGSImageManagerImpl::GetExtensions(const wchar_t* mimeType, YOSList** out)
{
    std::vector<std::wstring> extensions;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        const auto found = m_serializers.find(Text(mimeType));
        if (found == m_serializers.end())
        {
            if (out != nullptr)
                *out = nullptr;
            return 0;
        }
        extensions = found->second.extensions;
    }
    return HandOutStrings(extensions, out);
}

YOSBOOL YGSImageManagerImpl::HasSerializer(const wchar_t* mimeType, int32_t mask)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const auto found = m_serializers.find(Text(mimeType));
    // All bits of the mask must be present, so mask 0 merely asks whether the type is registered.
    return found != m_serializers.end() && (found->second.capabilities & mask) == mask ? 1 : 0;
}

// The pointer is returned without a reference being added; it is the one given at registration.
YGSImageSerializerCallback* YGSImageManagerImpl::GetSerializer(const wchar_t* mimeType)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const auto found = m_serializers.find(Text(mimeType));
    return found != m_serializers.end() ? found->second.callback : nullptr;
}
