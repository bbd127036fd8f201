// The module "pdfwriter": its only service is the PDF serializer, which it
// registers with the object model's serializer manager (by the extension
// "pdf") at Initialize and takes back at Shutdown. It needs the graphics
// facility; the core's loader keeps it for programs that ask for document
// serializers (YOMSerializer).
#pragma once

#include "YDKModule.h"
#include "YDKPtr.h"
#include "yom/YOMObjectModel.h"

class YOMPdfWriterModule final : public YOSModuleImpl
{
public:
    explicit YOMPdfWriterModule(YOSRoot* root);
    ~YOMPdfWriterModule() override;

    // The serializer id, besides what the kit answers.
    YOSBOOL HasInterface(const YOSIID& id) override;
    // Unregisters the serializer and releases the module's objects, then the
    // kit's shutdown.
    YOSBOOL Shutdown() override;

    // The registered serializer, or null.
    YOMSerializer* GetSerializer() const { return m_serializer.Get(); }
    // The object model's event type number the progress events carry.
    uint32_t GetEventType() const { return m_nEventType; }

protected:
    // Needs the object factory and the serializer manager of the root;
    // false (and nothing registered) without them.
    YOSBOOL CreateServices() override;

private:
    void _Release();

    YDKPtr<YOMObjectFactory> m_objectFactory;
    YDKPtr<YOMSerializerManager> m_manager;
    YDKPtr<YOMSerializer> m_serializer;
    uint32_t m_nEventType = 0;
};
