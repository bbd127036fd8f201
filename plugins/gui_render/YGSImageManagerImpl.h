// The registry of image serializers by MIME type. Its map is used only
// under its lock; events are cast after the lock is released, so listeners
// may call the manager again.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "YGSGraphicsCommon.h"

class YGSImageManagerImpl final : public YGSImageManager
{
public:
    YGSImageManagerImpl();

    YGS_IMPLEMENT_REFCOUNT()
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL AddListener(YOSEventListener* listener) override;
    YOSBOOL RemoveListener(YOSEventListener* listener) override;
    YOSBOOL HasListener(YOSEventListener* listener) override;

    YOSBOOL RegisterSerializer(const wchar_t* mimeType, const wchar_t* description, YOSList* extensions,
                               int32_t capabilities, YGSImageSerializerCallback* serializer,
                               uint32_t reserved) override;
    YOSBOOL UnregisterSerializer(const wchar_t* mimeType) override;
    YOSBOOL GetMimeTypes(int32_t mask, YOSList** out) override;
    YOSBOOL FindMimeTypeByExtension(const wchar_t* extension, YOSString** out) override;
    YOSBOOL GetDescription(const wchar_t* mimeType, YOSString** out) override;
    YOSBOOL GetExtensions(const wchar_t* mimeType, YOSList** out) override;
    YOSBOOL HasSerializer(const wchar_t* mimeType, int32_t mask) override;

    // The callback of a registered MIME type, or null.
    YGSImageSerializerCallback* GetSerializer(const wchar_t* mimeType);

private:
    ~YGSImageManagerImpl() override = default;

    struct Serializer
    {
        int32_t capabilities;
        std::wstring description;
        std::vector<std::wstring> extensions;
        YGSImageSerializerCallback* callback;
    };

    YGSRefCount m_refCount;
    std::recursive_mutex m_lock;
    std::map<std::wstring, Serializer> m_serializers;
    YDKPtr<YOSEventCasterControl> m_caster;
};
