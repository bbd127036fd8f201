// The module "pdfwriter": its only service is the PDF serializer, which it
// registers with the object model's serializer manager (by the extension
// "pdf") at Initialize and takes back at Shutdown. It needs the graphics
// facility; the core's loader keeps it for programs that ask for document
// serializers (YOMSerializer).
#pragma once

#include "YOMSerializerModule.h"

class YOMPdfWriterModule final : public YOMSerializerModule
{
public:
    explicit YOMPdfWriterModule(YOSRoot* root);

    // The object model's event type number the progress events carry.
    uint32_t GetEventType() const { return m_nEventType; }

protected:
    // Registers the object model's event type and makes the serializer on
    // the graphics factory; null without either.
    YDKPtr<YOMSerializer> MakeSerializer() override;

private:
    uint32_t m_nEventType = 0;
};
