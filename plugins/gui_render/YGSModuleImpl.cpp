/*
 * Builds the plug-in's service objects, registers them with the kit and takes them down again.
 * CreateServices makes the factory, image manager and encoder, then one serializer for each entry
 * GetImageTypes reports. The members hold one reference to each object, apart from those handed to
 * RegisterService. _ReleaseObjects gives the members' references back and is shared by
 * CreateServices, Shutdown and the destructor, so it has to work on a module that is empty or only
 * partly set up.
 */
#include "YGSModuleImpl.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "YGSGraphicsFactoryImpl.h"
#include "YGSImageManagerImpl.h"
#include "YGSImageSerializerImpl.h"
#include "YGSQREncoderImpl.h"

namespace
{
std::wstring Wide(const char* text)
{
    // The temporary YDKString lives until the returned std::wstring has copied its text. Null
    // becomes an empty string.
    return YDKString(text != nullptr ? text : "").GetBuffer();
}
} // namespace

YGSModuleImpl::YGSModuleImpl(YOSRoot* root)
    : YOSModuleImpl(root, {L"Graphics",
                           L"This module contains the graphics services.",
                           nullptr,
                           0,
                           0,
                           {IID_YOSResourcePropertyManager},
                           {},
                           {IID_YGSGraphicsFactory, IID_YGSImageManager, IID_YGSGraphicsManager, IID_YGSQREncoder}})
{
    YGSBuildPremultiplyTables();
    YGSRegisterParAttributeType();
}

YGSModuleImpl::~YGSModuleImpl()
{
    // Covers a module destroyed without Shutdown. After Shutdown the members are null and the list
    // is empty, so nothing is released twice.
    _ReleaseObjects();
}

YOSBOOL YGSModuleImpl::MergeInterfaces(YOSList* ids, int32_t flag)
{
    if (ids == nullptr)
        return 0;
    // Stays false when the list cannot be enumerated, and the id is then added. An element's data
    // is read as an id only after its size matches YOSIID.
    bool present = false;
    YDKPtr<YOSEnumeration> elements;
    if (ids->CreateEnumeration(&elements) && !elements.IsNull())
    {
        while (elements->HasMore() && !present)
        {
            YOSInterface* element = nullptr;
            elements->GetNext(&element);
            YDKPtr<YOSData> data;
            present = element != nullptr && element->QueryInterface(IID_YOSData, data.Receive()) &&
                      data->GetSize() == sizeof(YOSIID) &&
                      YOSIsEqualId(*reinterpret_cast<const YOSIID*>(data->GetData()), IID_YGSGraphicsSystem);
        }
    }
    if (!present)
        YDKAddIdToList(ids, IID_YGSGraphicsSystem);
    // The kit's merge runs in either case. The answer is 0 only when the id was already listed and
    // the kit's merge answered 0 as well.
    const YOSBOOL merged = YOSModuleImpl::MergeInterfaces(ids, flag);
    return !present || merged ? 1 : 0;
}

YOSBOOL YGSModuleImpl::GetImageTypes(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKList<YOS_IMAGE_TYPE_INFO> types;
    GSList* formats = gdk_pixbuf_get_formats();
    for (GSList* item = formats; item != nullptr; item = item->next)
    {
        GdkPixbufFormat* format = static_cast<GdkPixbufFormat*>(item->data);
        // Skipped before the strings below are allocated, so there is nothing to free on this
        // path.
        if (gdk_pixbuf_format_is_disabled(format))
            continue;
        gchar* description = gdk_pixbuf_format_get_description(format);
        gchar** mimeTypes = gdk_pixbuf_format_get_mime_types(format);
        gchar** extensions = gdk_pixbuf_format_get_extensions(format);
        std::wstring joined;
        // A comma goes in front of each extension after the first: "jpeg", "jpe" and "jpg" become
        // "jpeg,jpe,jpg". A format with two MIME types gives two entries with this same text.
        for (gchar** extension = extensions; extension != nullptr && *extension != nullptr; ++extension)
            joined += (joined.empty() ? L"" : L",") + Wide(*extension);
        for (gchar** type = mimeTypes; type != nullptr && *type != nullptr; ++type)
            types.AddTail(YOS_IMAGE_TYPE_INFO{YDKString(Wide(*type).c_str()), YDKString(Wide(description).c_str()),
                                              YDKString(joined.c_str()), 0});
        // gdk-pixbuf hands out new copies of these three, which the caller must free. The formats
        // themselves belong to the library, so only the list's own nodes are freed after the loop.
        g_free(description);
        g_strfreev(mimeTypes);
        g_strfreev(extensions);
    }
    g_slist_free(formats);
    if (types.GetCollection() == nullptr)
        return 0;
    *out = types.GetCollection();
    (*out)->Retain();
    return 1;
}

YOSBOOL YGSModuleImpl::CreateServices()
{
    if (!g_oEventFactory.IsNull())
        YGSSetGraphicsEventType(g_oEventFactory->RegisterEventType(&YGS_EVENT_TYPE_GRAPHICS));
    // Lets go of an earlier set first, so a repeated call neither leaks it nor doubles the
    // serializers.
    _ReleaseObjects();
    m_pFactory = new YGSGraphicsFactoryImpl();
    m_pImageManager = new YGSImageManagerImpl();
    m_pEncoder = new YGSQREncoderImpl();
    YGSSetImageManager(m_pImageManager);

    // RegisterService takes over one reference of each.
    m_pFactory->Retain();
    // A failure here or below returns at once and leaves the new objects in the members, where the
    // next _ReleaseObjects finds them.
    if (!RegisterService(IID_YGSGraphicsFactory, static_cast<YGSGraphicsFactory*>(m_pFactory)))
        return 0;
    // The same object registered under a second id, so it needs a second reference. The cast picks
    // the base that belongs to the id.
    m_pFactory->Retain();
    if (!RegisterService(IID_YGSGraphicsManager, static_cast<YGSGraphicsManager*>(m_pFactory)))
        return 0;
    m_pImageManager->Retain();
    if (!RegisterService(IID_YGSImageManager, m_pImageManager))
        return 0;
    m_pEncoder->Retain();
    if (!RegisterService(IID_YGSQREncoder, m_pEncoder))
        return 0;

    YDKPtr<YOSResourcePropertyManager> properties;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&properties) || properties.IsNull())
        return 0;
    properties->RegisterPropertyFactory(L"IMAGETABLE", static_cast<YOSResourcePropertyFactory*>(m_pFactory));
    YDKPtr<YOSList> list;
    // Having no image types is no failure: the module then starts without serializers.
    if (GetImageTypes(&list) && !list.IsNull())
    {
        YDKPtr<YOSEnumeration> elements;
        list->CreateEnumeration(&elements);
        while (!elements.IsNull() && elements->HasMore())
        {
            YOSInterface* element = nullptr;
            elements->GetNext(&element);
            YOS_IMAGE_TYPE_INFO type{};
            if (YDKObjectHandler<YOS_IMAGE_TYPE_INFO>::GetValue(element, type))
                m_serializers.push_back(new YGSImageSerializerImpl(m_pImageManager, type.mimeType.GetBuffer(),
                                                                   type.description.GetBuffer(),
                                                                   type.extensions.GetBuffer(), type.flags));
        }
    }
    // Comes last, when the "IMAGETABLE" maker is registered and the root can be asked for the
    // factory and image manager that YGSImageTableImpl::GetImage needs.
    m_pFactory->LoadCoreResources();
    return 1;
}

void YGSModuleImpl::_ReleaseObjects()
{
    // Serializers go first, since they were made with the image manager's pointer.
    for (YGSImageSerializerImpl* serializer : m_serializers)
        serializer->Release();
    m_serializers.clear();
    // Cleared only if it is still this module's manager, so one set by another module stays. It
    // must happen before the Release below, while the pointer is still valid.
    if (YGSGetImageManager() == m_pImageManager)
        YGSSetImageManager(nullptr);
    if (m_pEncoder != nullptr)
        m_pEncoder->Release();
    if (m_pImageManager != nullptr)
        m_pImageManager->Release();
    if (m_pFactory != nullptr)
    {
        // Decoding is stopped and the core resources dropped explicitly, because the Release after
        // them need not be the last one: registered services have references of their own.
        m_pFactory->StopDecoding();
        m_pFactory->ReleaseCoreResources();
        m_pFactory->Release();
    }
    m_pEncoder = nullptr;
    m_pImageManager = nullptr;
    m_pFactory = nullptr;
}

YOSBOOL YGSModuleImpl::Shutdown()
{
    // Unregistered while m_pFactory is still held, so the property manager is not left with a
    // maker this module has already let go.
    YDKPtr<YOSResourcePropertyManager> properties;
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(&properties) && !properties.IsNull())
        properties->UnregisterPropertyFactory(L"IMAGETABLE");
    ReleaseImageTypes();
    _ReleaseObjects();
    return YOSModuleImpl::Shutdown();
}
