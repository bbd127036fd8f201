/*
 * Keeps the serializers in a map by type name and answers which of them fit a wanted object type
 * and set of capabilities. The map holds a reference to each entry, and lookups hand out further
 * ones that the caller must release. Listener calls go to an event caster, while the two posting
 * functions at the end build an event and give it straight to the one listener passed in.
 */
#include "YVMSerializerManagerImpl.h"

#include "YDKGlobals.h"
#include "YVMModel.h"

YVMSerializerManagerImpl::YVMSerializerManagerImpl()
{
    // Without the event factory the caster stays null, and the three listener methods return 0.
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventCasterControl(&m_caster);
}

YOSBOOL YVMSerializerManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVMSerializerManager>(this, id, out);
}

YOSBOOL YVMSerializerManagerImpl::AddListener(YOSEventListener* listener)
{
    return !m_caster.IsNull() && m_caster->AddListener(listener);
}

YOSBOOL YVMSerializerManagerImpl::RemoveListener(YOSEventListener* listener)
{
    return !m_caster.IsNull() && m_caster->RemoveListener(listener);
}

YOSBOOL YVMSerializerManagerImpl::HasListener(YOSEventListener* listener)
{
    return !m_caster.IsNull() && m_caster->HasListener(listener);
}

YOSBOOL YVMSerializerManagerImpl::AddSerializer(YVMSerializer* serializer)
{
    YDKPtr<YOSString> type;
    if (serializer == nullptr || !serializer->GetType(&type) || type.IsNull())
        return 0;
    // The key is a copy of the text, so it outlives the type string. A second serializer of the
    // same type replaces the first, whose reference is dropped.
    m_serializers[type->GetBuffer()] = YDKPtr<YVMSerializer>(serializer);
    return 1;
}

YOSBOOL YVMSerializerManagerImpl::RemoveSerializer(const wchar_t* type)
{
    if (type != nullptr)
        m_serializers.erase(type);
    // Succeeds for null and unknown names too, so removing twice does no harm.
    return 1;
}

// The object type must be equal, bit for bit, while the capabilities need only include the wanted
// ones. Asking for import finds a serializer that does import and export; asking for both does not
// find one that only imports.
bool YVMSerializerManagerImpl::Matches(YVMSerializer* serializer, int32_t objectType, int32_t capabilities)
{
    return serializer->GetObjectType() == objectType &&
           (serializer->GetCapabilities() & capabilities) == capabilities;
}

YOSBOOL YVMSerializerManagerImpl::GetSerializers(int32_t objectType, int32_t capabilities, YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    // The list comes out sorted by type name, as the map is, not in the order of adding. No match
    // gives an empty list and a 1.
    for (const auto& entry : m_serializers)
        if (Matches(entry.second, objectType, capabilities))
            (*out)->AddTail(entry.second.Get());
    return 1;
}

YOSBOOL YVMSerializerManagerImpl::GetSerializer(const wchar_t* type, YVMSerializer** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    auto found = type != nullptr ? m_serializers.find(type) : m_serializers.end();
    if (found == m_serializers.end())
        return 0;
    *out = found->second.Get();
    (*out)->Retain();
    return 1;
}

YOSBOOL YVMSerializerManagerImpl::SupportsSerializer(const wchar_t* type, int32_t objectType, int32_t capabilities)
{
    YDKPtr<YVMSerializer> serializer;
    // Matches runs only after a successful lookup, so it never sees a null serializer.
    return GetSerializer(type, &serializer) && Matches(serializer, objectType, capabilities);
}

void YVMPostProgress(YOSEventListener* listener, int32_t kind, int32_t percentage)
{
    if (listener == nullptr || g_oEventFactory.IsNull())
        return;
    // Zeroed first, then given its size, because the factory receives it only as a pointer to the
    // general event record.
    YVM_PROGRESS_RECORD record{};
    record.size = sizeof(record);
    record.id = YOSMakeEventId(g_nYVMEventType, YVM_GROUP_PROGRESS, 0);
    record.accessor = &YOSEventValueAccessor;
    record.kind = kind;
    record.percentage = percentage;
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory->CreateEvent(reinterpret_cast<const YOS_EVENT_RECORD*>(&record), &event) && !event.IsNull())
        listener->OnEvent(event);
}

// Shares the progress group with YVMPostProgress, which uses code 0 there; a listener tells the
// two records apart by the code in the id.
void YVMPostShortened(YOSEventListener* listener, int32_t count)
{
    if (listener == nullptr || count <= 0 || g_oEventFactory.IsNull())
        return;
    YVM_SHORTENED_RECORD record{};
    record.size = sizeof(record);
    record.id = YOSMakeEventId(g_nYVMEventType, YVM_GROUP_PROGRESS, YVM_CODE_TEXTS_SHORTENED);
    record.accessor = &YOSEventValueAccessor;
    record.kind = YVM_PROGRESS_IMPORT;
    record.count = count;
    record.nameLimit = static_cast<int32_t>(YVM_MAX_NAME_LENGTH);
    record.textLimit = static_cast<int32_t>(YVM_MAX_TEXT_LENGTH);
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory->CreateEvent(reinterpret_cast<const YOS_EVENT_RECORD*>(&record), &event) && !event.IsNull())
        listener->OnEvent(event);
}
