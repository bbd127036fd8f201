// The document synchronizer with a 200-point stroke. Sending: from the
// document's child-added event to the message handed to the callback,
// beside the codec's encoding of the same message. Applying: from the
// received bytes to the posted event, beside the codec's decoding of them.
// Goals: each "ratio" at most 3.
#include <benchmark/benchmark.h>

#include <vector>

#include <boost/make_shared.hpp>

#include "BenchModelWorld.h"
#include "BenchRatio.h"
#include "YDKGlobals.h"
#include "YMPBinaryEncoder.h"
#include "YMPDocumentSynchronizer.h"
#include "yom/YOMInteraction.h"

namespace
{
constexpr uint32_t kPoints = 200;

class DroppingTarget final : public YOSEventSourceCallback
{
public:
    YOSBOOL OnPost(YOSEvent*) override
    {
        ++posted;
        return 1;
    }
    uint64_t posted = 0;
};

struct SyncWorld
{
    SyncWorld()
    {
        std::vector<YOSPOINT> points;
        std::vector<uint32_t> times;
        for (uint32_t i = 0; i < kPoints; ++i)
        {
            points.push_back(YOSPOINT{100.0f + float(i), 200.0f + float(i % 40)});
            times.push_back(i * 8);
        }
        world.factory->CreateStroke(nullptr, 100, 200, 300, 240, 0.0f, points.data(), kPoints, 3.0f, 0xFF000000u, 0,
                                    YOM_COLOR_NONE, 255, &stroke);
        stroke->SetPoints(points.data(), kPoints, times.data());
        stroke->SetAuxValues(YOM_STROKE_BRUSH, 0);
        YDKPtr<YOSList> children, layers, pages;
        g_oObjectFactory->CreateList(&children);
        g_oObjectFactory->CreateList(&layers);
        g_oObjectFactory->CreateList(&pages);
        children->AddTail(stroke);
        world.factory->CreateLayer(nullptr, children, &layer);
        layers->AddTail(layer);
        YDKPtr<YOMPage> page;
        world.factory->CreatePage(nullptr, 1024, 768, 0xFFFFFFFFu, layers, &page);
        pages->AddTail(page);
        world.factory->CreateDocument(nullptr, pages, &document);
        document->FinishBuild();
        sync.reset(new YMPDocumentSynchronizer(world.factory, document, true));
        sync->SetSyncDataCallback([this](const YMPTabletSyncDataMsgPtr& message) { last = message; });
        g_oEventFactory->CreateEventSource(nullptr, &dropping, &target);

        // The event the document casts when the stroke joins the layer.
        YOM_DOCUMENT_EVENT_RECORD record{};
        record.header.size = sizeof(record);
        record.header.id = YOSMakeEventId(sync->GetObjectEventType(), YOM_EVENT_CHILD_ADDED >> 8,
                                          YOM_EVENT_CHILD_ADDED & 0xFF);
        record.header.data = layer.Get();
        record.header.dataAccessor = &YOSEventValueAccessor;
        record.value2 = stroke.Get();
        record.accessor2 = &YOSEventValueAccessor;
        g_oEventFactory->CreateEvent(&record.header, &added);
        sync->OnEvent(added);
        message = last;
        YMPByteStream stream;
        YMPBinaryEncoder encoder(&stream);
        message->SetProtocolID(YMP_PROTOCOL_TABLET);
        message->Write(encoder);
        bytes.assign(stream.Data(), stream.Data() + stream.Size());
    }
    ~SyncWorld()
    {
        sync.reset();
        target.Release();
    }

    benchmodel::ModelWorld world;
    YDKPtr<YOMObject> stroke, layer;
    YDKPtr<YOMDocument> document;
    std::unique_ptr<YMPDocumentSynchronizer> sync;
    YMPTabletSyncDataMsgPtr last, message;
    DroppingTarget dropping;
    YDKPtr<YOSEventSource> target;
    YDKPtr<YOSEvent> added;
    std::vector<uint8_t> bytes;
};

// The engine's reading: the header into a bare header, the body into a new
// message.
YMPTabletSyncDataMsgPtr Decode(const std::vector<uint8_t>& bytes)
{
    YMPByteStream stream(bytes.data(), bytes.size());
    YMPBinaryEncoder encoder(&stream);
    YMPMessageBase header;
    if (!header.Read(encoder))
        return YMPTabletSyncDataMsgPtr();
    YMPTabletSyncDataMsgPtr message = boost::make_shared<YMPTabletSyncDataMsg>();
    message->SetVersion(header.GetVersion());
    return message->Read(encoder) ? message : YMPTabletSyncDataMsgPtr();
}

void BM_SendStroke200Points(benchmark::State& state)
{
    SyncWorld w;
    RunRatio(
        state,
        [&] {
            w.last.reset();
            w.sync->OnEvent(w.added);
            return bool(w.last);
        },
        [&] {
            YMPByteStream stream;
            YMPBinaryEncoder encoder(&stream);
            const bool written = w.message->Write(encoder);
            benchmark::DoNotOptimize(stream.Data());
            return written;
        });
}

void BM_ApplyStroke200Points(benchmark::State& state)
{
    SyncWorld w;
    RunRatio(
        state,
        [&] {
            const uint64_t before = w.dropping.posted;
            YMPTabletSyncDataMsgPtr message = Decode(w.bytes);
            return message && w.sync->ApplySyncData(message, w.target) && w.dropping.posted == before + 1;
        },
        [&] { return bool(Decode(w.bytes)); });
}
} // namespace

BENCHMARK(BM_SendStroke200Points)->Iterations(2000);
BENCHMARK(BM_ApplyStroke200Points)->Iterations(2000);
BENCHMARK_MAIN();
