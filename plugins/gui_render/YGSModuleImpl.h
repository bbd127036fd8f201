// The graphics plug-in's module: registers the graphics factory (also the
// graphics manager and the "IMAGETABLE" maker), the image manager and the
// QR encoder, and one image serializer per MIME type gdk-pixbuf can load.
#pragma once

#include <string>
#include <vector>

#include "YDKModule.h"
#include "YDKObject.h"
#include "YGSGraphicsCommon.h"

class YGSGraphicsFactoryImpl;
class YGSImageManagerImpl;
class YGSImageSerializerImpl;
class YGSQREncoderImpl;

// One image type: a MIME type of a gdk-pixbuf format.
struct YOS_IMAGE_TYPE_INFO
{
    YDKString mimeType;
    YDKString description;
    // The format's extensions joined with ",".
    YDKString extensions;
    uint32_t flags;
};

inline int32_t YDKBoxCompare(const YOS_IMAGE_TYPE_INFO& a, const YOS_IMAGE_TYPE_INFO& b)
{
    return YDKCompareMembers(std::tie(a.mimeType, a.description, a.extensions, a.flags),
                             std::tie(b.mimeType, b.description, b.extensions, b.flags));
}

class YGSModuleImpl final : public YOSModuleImpl
{
public:
    explicit YGSModuleImpl(YOSRoot* root);

    YOSBOOL Shutdown() override;
    // YGSGraphicsSystem first, then the kit's merge.
    YOSBOOL MergeInterfaces(YOSList* ids, int32_t flag) override;
    YOSBOOL OnServiceStart() override { return 1; }
    YOSBOOL OnServiceStop() override { return 1; }

    // A new list of YDKObject<YOS_IMAGE_TYPE_INFO>, one per MIME type of each
    // enabled gdk-pixbuf format; false when there is none.
    YOSBOOL GetImageTypes(YOSList** out);
    void ReleaseImageTypes() {}

    size_t GetSerializerCount() const { return m_serializers.size(); }

protected:
    YOSBOOL CreateServices() override;

private:
    ~YGSModuleImpl() override;
    void _ReleaseObjects();

    YGSGraphicsFactoryImpl* m_pFactory = nullptr;
    YGSImageManagerImpl* m_pImageManager = nullptr;
    YGSQREncoderImpl* m_pEncoder = nullptr;
    std::vector<YGSImageSerializerImpl*> m_serializers;
};
