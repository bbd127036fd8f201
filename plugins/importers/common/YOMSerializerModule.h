// The module of a plug-in whose one service is a document serializer: it
// registers the serializer with the object model's serializer manager at
// Initialize and takes it back at Shutdown (only when the extension is still
// its own). The core's loader keeps it for programs that ask for document
// serializers (YOMSerializer).
#pragma once

#include "YDKModule.h"
#include "YDKPtr.h"
#include "yom/YOMObjectModel.h"

class YOMSerializerModule : public YOSModuleImpl
{
public:
    // The definition's required ids should name the serializer manager and
    // the object factory.
    YOMSerializerModule(YOSRoot* root, Definition definition);
    ~YOMSerializerModule() override;

    // The serializer id, besides what the kit answers.
    YOSBOOL HasInterface(const YOSIID& id) override;
    // Unregisters the serializer and releases the module's objects, then the
    // kit's shutdown.
    YOSBOOL Shutdown() override;

    // The registered serializer, or null.
    YOMSerializer* GetSerializer() const { return m_serializer.Get(); }

protected:
    // Needs the object factory and the serializer manager of the root;
    // false (and nothing registered) without them or without a serializer.
    YOSBOOL CreateServices() override;
    // The serializer to register, or null.
    virtual YDKPtr<YOMSerializer> MakeSerializer() = 0;
    // Lets go of what MakeSerializer made besides the serializer.
    virtual void ReleaseOwn() {}

private:
    void _Release();

    YDKPtr<YOMObjectFactory> m_objectFactory;
    YDKPtr<YOMSerializerManager> m_manager;
    YDKPtr<YOMSerializer> m_serializer;
};
