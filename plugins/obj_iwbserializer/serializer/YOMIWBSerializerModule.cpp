#include "YOMIWBSerializerModule.h"

#include "YOMIWBSerializerImpl.h"
#include "YOSBECTABectaConversionFactory.h"
#include "YOSIWBObjectFactory.h"
#include "YOSIWBTables.h"

// Graphics, and multimedia when there is one: media are saved from what
// the object model keeps, so the format works without a multimedia system.
constexpr uint32_t kFacilities =
    YDK_FACILITY_GRAPHICS | YDK_FACILITY_MULTIMEDIA | (YDK_FACILITY_MULTIMEDIA << YDK_FACILITY_OPTIONAL_SHIFT);

YOMIWBSerializerModule::YOMIWBSerializerModule(YOSRoot* root)
    : YOMSerializerModule(root, {L"iwbserializer",
                                 L"This module opens BECTA common file format files.",
                                 nullptr,
                                 0,
                                 kFacilities,
                                 {IID_YOMSerializerManager, IID_YOMObjectFactory},
                                 {},
                                 {}})
{
}

YOMIWBSerializerModule::~YOMIWBSerializerModule() = default;

YDKPtr<YOMSerializer> YOMIWBSerializerModule::MakeSerializer()
{
    m_factory.Attach(new YOSIWBObjectFactory());
    m_fromNative.Attach(new YOSBECTABectaConversionFactory(m_factory));
    FillColorTable();
    // What files open into comes from the object model's factory.
    YDKPtr<YOMObjectFactory> objects;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(&objects);
    YDKPtr<YOMSerializer> serializer;
    serializer.Attach(new YOMIWBSerializerImpl(m_factory, m_fromNative, objects));
    return serializer;
}

void YOMIWBSerializerModule::ReleaseOwn()
{
    m_factory.Release();
    m_fromNative.Release();
}
