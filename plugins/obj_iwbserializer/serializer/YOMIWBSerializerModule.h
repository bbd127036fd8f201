// The module "iwbserializer": its only service is the interchange
// serializer, which it registers with the object model's serializer
// manager (by the extension "iwb") at Initialize and takes back at
// Shutdown. The core's loader keeps it for programs that ask for document
// serializers (YOMSerializer).
#pragma once

#include "YOMSerializerModule.h"

class YOSBECTABectaConversionFactory;
class YOSIWBObjectFactory;

class YOMIWBSerializerModule final : public YOMSerializerModule
{
public:
    explicit YOMIWBSerializerModule(YOSRoot* root);
    ~YOMIWBSerializerModule() override;

protected:
    // The serializer on an interchange object factory and conversion of
    // its own.
    YDKPtr<YOMSerializer> MakeSerializer() override;
    void ReleaseOwn() override;

private:
    YDKPtr<YOSIWBObjectFactory> m_factory;
    YDKPtr<YOSBECTABectaConversionFactory> m_fromNative;
};
