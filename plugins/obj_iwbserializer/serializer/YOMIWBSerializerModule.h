// The module "iwbserializer": its only service is the interchange
// serializer, which it registers with the object model's serializer
// manager (by the extension "iwb") at Initialize and takes back at
// Shutdown. The core's loader keeps it for programs that ask for document
// serializers (YOMSerializer).
#pragma once

#include "YDKModule.h"
#include "YDKPtr.h"
#include "yom/YOMObjectModel.h"

class YOSBECTABectaConversionFactory;
class YOSIWBObjectFactory;

class YOMIWBSerializerModule final : public YOSModuleImpl
{
public:
    explicit YOMIWBSerializerModule(YOSRoot* root);
    ~YOMIWBSerializerModule() override;

    // The serializer id, besides what the kit answers.
    YOSBOOL HasInterface(const YOSIID& id) override;
    // Unregisters the serializer and releases the module's objects, then the
    // kit's shutdown.
    YOSBOOL Shutdown() override;

    // The registered serializer, or null.
    YOMSerializer* GetSerializer() const { return m_serializer.Get(); }

protected:
    // Needs the object factory and the serializer manager of the root;
    // false (and nothing registered) without them.
    YOSBOOL CreateServices() override;

private:
    void _Release();

    YDKPtr<YOMObjectFactory> m_objectFactory;
    YDKPtr<YOMSerializerManager> m_manager;
    YDKPtr<YOMSerializer> m_serializer;
    YDKPtr<YOSIWBObjectFactory> m_factory;
    YDKPtr<YOSBECTABectaConversionFactory> m_fromNative;
};
