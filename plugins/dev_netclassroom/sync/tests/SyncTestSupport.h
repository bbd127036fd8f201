// What the synchronizer's tests share: a lesson of real model objects with a
// listening synchronizer that writes down what it sends, and an event target
// that keeps what is posted on it.
#pragma once

#include <memory>
#include <vector>

#include "CodecTestSupport.h"
#include "ObjectModelTestSupport.h"
#include "YMPDocumentSynchronizer.h"
#include "yom/YOMInteraction.h"

namespace synctest
{
// Keeps every event posted on it, in order.
class RecordingTarget final : public YOSEventSourceCallback
{
public:
    RecordingTarget() { g_oEventFactory->CreateEventSource(nullptr, this, &source); }
    ~RecordingTarget() override { source.Release(); }
    YOSBOOL OnPost(YOSEvent* event) override
    {
        events.emplace_back(event);
        return 1;
    }
    YDKPtr<YOSEventSource> source;
    std::vector<YDKPtr<YOSEvent>> events;
};

inline YOMObject* ObjectOf(YOSEvent* event, uint32_t n)
{
    return static_cast<YOMObject*>(YOMEventValue(event, n));
}

inline uint32_t KeyOf(YOSEvent* event)
{
    return event->GetCode() & 0xFFFFu;
}

// The message written to bytes and read back as a receiver reads it.
inline YMPTabletSyncDataMsgPtr OverTheWire(const YMPTabletSyncDataMsgPtr& message)
{
    codectest::Bytes bytes;
    if (!codectest::Writes(*message, &bytes))
        return YMPTabletSyncDataMsgPtr();
    return codectest::ReadMessage<YMPTabletSyncDataMsg>(bytes);
}

// layer: strokes a and b, line, rect; one page of one layer.
class SyncTest : public yomtest::ModelTest
{
protected:
    SyncTest()
    {
        a = Stroke(16, 0);
        b = Stroke(16, 100);
        Factory()->CreateLine(nullptr, 10, 10, 200, 50, 2.0f, 0xFF0000FFu, 0, 0, 255, &line);
        rect = Rect(300, 300);
        layer = Layer({a, b, line, rect});
        page = Page({layer});
        document = Document({page});
        sync.reset(new YMPDocumentSynchronizer(Factory(), document, true));
        sync->SetSyncDataCallback([this](const YMPTabletSyncDataMsgPtr& message) { sent.push_back(message); });
    }
    YDKPtr<YOMObject> Selection()
    {
        YDKPtr<YOMObject> selection;
        Factory()->CreateSelection(nullptr, 8, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF00FF00u, document,
                                   &selection);
        return selection;
    }
    // The one message sent since the last call; empty and a failure unless
    // exactly one was.
    YMPTabletSyncDataMsgPtr TakeOne()
    {
        EXPECT_EQ(sent.size(), 1u);
        YMPTabletSyncDataMsgPtr message = sent.size() == 1 ? sent[0] : YMPTabletSyncDataMsgPtr();
        sent.clear();
        return message;
    }
    // Hands the synchronizer a document event of that kind about the object,
    // as the document casts one.
    void Cast(uint32_t what, YOMObject* object, bool quiet)
    {
        YOM_DOCUMENT_EVENT_RECORD record{};
        record.header.size = sizeof(record);
        record.header.id = YOSMakeEventId(
            g_oEventFactory->RegisterEventType(quiet ? &YOM_EVENT_TYPE_QUIET : &YOM_EVENT_TYPE_DOCUMENT), what >> 8,
            what & 0xFF);
        record.header.data = object;
        record.header.dataAccessor = &YOSEventValueAccessor;
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(&record.header, &event));
        sync->OnEvent(event);
    }
    template <class T> static T* ElementAs(const YMPTabletSyncDataMsgPtr& message)
    {
        return message ? dynamic_cast<T*>(message->GetElement().get()) : nullptr;
    }

    YDKPtr<YOMObject> a, b, line, rect, layer;
    YDKPtr<YOMPage> page;
    YDKPtr<YOMDocument> document;
    std::vector<YMPTabletSyncDataMsgPtr> sent;
    std::unique_ptr<YMPDocumentSynchronizer> sync;
};
} // namespace synctest
