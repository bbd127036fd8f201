// Any bytes as one page's SVG, converted through the object model with the
// graphics plug-in in this process: nothing may crash, leak or loop, and a
// page that converts is one page of one layer.
#include <cstdlib>
#include <string>

#include "FuzzCore.h"
#include "YDKGlobals.h"
#include "YGSGraphicsFactoryImpl.h"
#include "YOMNbimporterImpl.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSXML.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Converter
{
    Converter()
    {
        objects.Attach(new YOMObjectFactoryImpl());
        graphics.Attach(new YGSGraphicsFactoryImpl());
        serializer.Attach(new YOMNbimporterImpl(objects, graphics));
    }
    YDKPtr<YOMObjectFactory> objects;
    YDKPtr<YGSGraphicsFactory> graphics;
    YDKPtr<YOMNbimporterImpl> serializer;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore::Get("nb-page");
    static Converter* converter = new Converter();
    YDKPtr<YOSIO> memory;
    YDKPtr<YOSXMLDocument> page;
    uint32_t written = 0;
    if (size == 0 || !g_oIOFactory->CreateMemoryIO(&memory) ||
        !memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) ||
        !memory->Write(data, 1, uint32_t(size), &written) || !memory->SetPosition(0) ||
        !g_oXMLFactory->CreateDocument(&page) || !page->Load(memory))
        return 0;
    YDKPtr<YOMDocument> document;
    Check(converter->objects->CreateDocument(nullptr, nullptr, &document) && !document.IsNull());
    YOM_SMART_IMPORT_CONTEXT context;
    if (converter->serializer->ReadPageFile(context, page, document))
    {
        YDKPtr<YOMObject> made;
        Check(document->GetChildCount() == 1 && document->GetChild(0, &made) && made->GetChildCount() == 1);
    }
    else
        Check(document->GetChildCount() == 0);
    return 0;
}
