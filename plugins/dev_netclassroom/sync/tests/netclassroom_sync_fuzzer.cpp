// Any bytes as a received sync-data message, read by the codec and applied
// to a lesson whose target keeps what is posted. Nothing may crash, and once
// the events go every object they carried is released.
#include <cstdlib>
#include <vector>

#include <boost/make_shared.hpp>

#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YMPBinaryEncoder.h"
#include "YMPDocumentSynchronizer.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSCore.h"

namespace
{
class KeepingTarget final : public YOSEventSourceCallback
{
public:
    YOSBOOL OnPost(YOSEvent* event) override
    {
        events.emplace_back(event);
        return 1;
    }
    std::vector<YDKPtr<YOSEvent>> events;
};

struct Fixture
{
    YOSCore* core = nullptr;
    YDKPtr<YOMObjectFactory> factory;
    YDKPtr<YOMDocument> document;
    KeepingTarget keeper;
    YDKPtr<YOSEventSource> target;
    YMPDocumentSynchronizer* sync = nullptr;
};
Fixture* g_pFixture = nullptr;

void StopSyncFuzz()
{
    delete g_pFixture->sync;
    g_pFixture->target.Release();
    g_pFixture->document.Release();
    g_pFixture->factory.Release();
    YDKReleaseCoreServices();
    g_pFixture->core->Release();
    delete g_pFixture;
}

void StartSyncFuzz()
{
    g_pFixture = new Fixture();
    g_pFixture->core = CreateCore(2);
    YDKPtr<YOSRoot> root;
    root.Attach(g_pFixture->core->GetRoot());
    if (!YDKBindCoreServices(root, nullptr))
        std::abort();
    g_pFixture->factory.Attach(new YOMObjectFactoryImpl());
    // The seeds name this layer and page as parents.
    YDKPtr<YOMObject> layer;
    YDKPtr<YOMPage> page;
    YDKPtr<YOSList> layers, pages;
    g_oObjectFactory->CreateList(&layers);
    g_oObjectFactory->CreateList(&pages);
    g_pFixture->factory->CreateLayer(L"{00000000-0000-0000-0000-00000000000A}", nullptr, &layer);
    layers->AddTail(layer);
    g_pFixture->factory->CreatePage(L"{00000000-0000-0000-0000-00000000000B}", 1024, 768, 0xFFFFFFFFu, layers,
                                    &page);
    pages->AddTail(page);
    g_pFixture->factory->CreateDocument(nullptr, pages, &g_pFixture->document);
    g_pFixture->document->FinishBuild();
    g_oEventFactory->CreateEventSource(nullptr, &g_pFixture->keeper, &g_pFixture->target);
    g_pFixture->sync = new YMPDocumentSynchronizer(g_pFixture->factory, g_pFixture->document, false);
    std::atexit(&StopSyncFuzz);
}

// The references to the object besides those of `held`.
int32_t Holders(YOSInterface* object)
{
    const int32_t count = object->Retain();
    object->Release();
    return count - 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_pFixture == nullptr)
        StartSyncFuzz();
    YMPByteStream stream(data, size);
    YMPBinaryEncoder encoder(&stream);
    YMPMessageBase header;
    if (!header.Read(encoder) || header.GetMessageType() != 520)
        return 0;
    YMPTabletSyncDataMsgPtr message = boost::make_shared<YMPTabletSyncDataMsg>();
    message->SetVersion(header.GetVersion());
    if (!message->Read(encoder))
        return 0;
    g_pFixture->sync->ApplySyncData(message, g_pFixture->target);
    // Detached objects the events made are held by nothing else once the
    // events go; the document's own layer and page stay with the document.
    std::vector<YDKPtr<YOSInterface>> made;
    for (const YDKPtr<YOSEvent>& event : g_pFixture->keeper.events)
    {
        const uint32_t key = event->GetCode() & 0xFFFF;
        const bool child = key == YOM_EVENT_CHILD_ADDED || key == YOM_EVENT_CHILD_REMOVED;
        // Value 2 of the other events is a key text or a number.
        for (uint32_t n = 1; n <= (child ? 2u : 1u); ++n)
        {
            YOMObject* object = static_cast<YOMObject*>(YOMEventValue(event, n));
            if (object == nullptr)
                continue;
            const uint32_t kind = object->GetType();
            if (kind != YOM_OBJECT_LAYER && kind != YOM_OBJECT_PAGE && kind != YOM_OBJECT_DOCUMENT)
                made.emplace_back(object);
        }
    }
    g_pFixture->keeper.events.clear();
    for (const YDKPtr<YOSInterface>& object : made)
        if (Holders(object) != 1)
            std::abort();
    return 0;
}
