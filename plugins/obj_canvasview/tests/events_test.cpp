// The object view's events: the id each post function gives, payloads that
// live as long as their event, and the command event's words.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "CanvasViewTestSupport.h"
#include "YDKCounted.h"
#include "YOMBoxedValues.h"
#include "YOMCodes.h"

namespace
{
using canvastest::CanvasCore;
using canvastest::EventLog;

class Events : public ::testing::Test
{
protected:
    Events()
    {
        g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
        m_log.Watch(m_source);
    }
    // Declared first and so destroyed last: the source and the log are released while the core
    // still exists.
    CanvasCore m_core;
    YDKPtr<YOSEventSource> m_source;
    EventLog m_log;
};

// Answers only YOSInterface and notes that it has gone.
class Payload final : public YDKCounted<YOSInterface>
{
public:
    // The flag is borrowed, not owned, and must outlive the object, whose destructor writes to it.
    explicit Payload(std::atomic<bool>* gone) : m_pGone(gone) {}
    // Runs when the last reference goes, which may be the one held by an event's trigger. The flag
    // is atomic because tests poll it while that can still happen.
    ~Payload() override { *m_pGone = true; }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    int Value() const { return m_nValue; }

private:
    std::atomic<bool>* m_pGone;
    int m_nValue = 42;
};

TEST_F(Events, EachPostFunctionGivesItsTypeGroupAndCodeCutToAByte)
{
    // Indices of the module's event types: 0 document, 4 object view,
    // 5 settings, 6 device manager, 9 editor tools.
    struct Case
    {
        std::function<YOSBOOL(YOSEventSource*)> post;
        const char* expected;
    };
    // Declared before the payload pointer so that it still exists if the payload is destroyed at
    // the end of the test.
    std::atomic<bool> gone{false};
    YDKPtr<Payload> payload;
    payload.Attach(new Payload(&gone));
    // Only the low byte of a code survives: 0x102 gives 2 and 0x1FF gives 255. The last argument
    // of the property posts is not the code, so 0x22 and 0x10 both give 0/5/0.
    const Case cases[] = {
        {[](YOSEventSource* s) { return PostCaptureResult(s, 0x102); }, "4/1/2"},
        {[&](YOSEventSource* s) { return PostCaptureImport(s, 0x301, payload); }, "4/0/1"},
        {[&](YOSEventSource* s) { return PostImportToCurrentPage(s, payload); }, "4/0/0"},
        {[&](YOSEventSource* s) { return PostCaptureImportKind1(s, payload); }, "4/0/1"},
        {[&](YOSEventSource* s) { return PostImportAsNewPage(s, payload); }, "4/0/2"},
        {[](YOSEventSource* s) { return PostMessageManagerEvent(s, 0x203); }, "4/3/3"},
        {[](YOSEventSource* s) { return PostSettingsEvent(s, 1); }, "5/0/1"},
        {[](YOSEventSource* s) { return PostDeviceManagerEvent(s, 0x101); }, "6/0/1"},
        {[&](YOSEventSource* s) { return PostEditorToolsEvent(s, 0x1FF, payload); }, "9/0/255"},
        {[&](YOSEventSource* s) { return PostToolPropertyEvent(s, payload, 0x22); }, "0/5/0"},
        {[&](YOSEventSource* s) { return PostTextPropertyEvent(s, payload, 0x10); }, "0/5/0"},
        {[](YOSEventSource* s) { return PostCommandEvent(s, 0x90005, L"ANIMATION"); }, "4/4/0"},
    };
    for (const Case& test : cases)
    {
        EXPECT_TRUE(test.post(m_source)) << test.expected;
        // Draining after each post ties the event to its own function and shows that there was
        // exactly one.
        EXPECT_EQ(m_log.Drain(m_source), std::vector<std::string>{test.expected});
    }
    // The test gives up its own reference first; until then the flag could not rise. The wait
    // allows for triggers that let go some time after delivery.
    payload.Release();
    EXPECT_TRUE(yoreltest::WaitFor([&] { return gone.load(); })) << "every trigger let go of the payload";
}

// Reads the editor-tools object of each event it hears.
class PayloadReader final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        // Other event types carry other data, so the cast below is valid only behind this check.
        if (YOSEventTypeNumber(record->id) != YOMEventType(YOM_TYPE_EDITOR_TOOLS))
            return;
        // Freed memory here is what ASan reports.
        seen = static_cast<Payload*>(record->dataAccessor(record->data, 1))->Value();
    }
    // Starts at 0, so a 42 can only have come from reading the payload. It is atomic because the
    // test polls it while the callback may be writing.
    std::atomic<int> seen{0};
};

TEST_F(Events, AnEditorToolsEventKeepsItsObjectUntilDelivered)
{
    // Declared before the listener and the host, so the callback object is destroyed after both of
    // them.
    PayloadReader reader;
    YDKPtr<YOSEventListener> listener;
    g_oEventFactory->CreateEventListener(&reader, 0, &listener);
    YDKPtr<YOSEventHost> host;
    g_oEventFactory->CreateEventHost(&host);
    std::atomic<bool> gone{false};
    // A plain pointer, so that the single reference from new can be given up by hand at a chosen
    // moment. After the Release below, the test must not touch the object again.
    Payload* tools = new Payload(&gone);
    // Held by the trigger alone once its owner let go, before any delivery.
    {
        YDKPtr<YOSEventSource> source;
        g_oEventFactory->CreateEventSource(nullptr, nullptr, &source);
        host->AddSource(source, listener);
        EXPECT_TRUE(PostEditorToolsEvent(source, 0, tools));
        tools->Release();
        // Delivery is awaited before the source is removed, so the callback has read the object by
        // then.
        EXPECT_TRUE(yoreltest::WaitFor([&] { return reader.seen.load() == 42; }));
        host->RemoveSource(source, listener);
    }
    EXPECT_TRUE(yoreltest::WaitFor([&] { return gone.load(); }));
}

TEST_F(Events, ACommandEventCarriesItsCodeForEveryKindAndItsTextOrZero)
{
    EXPECT_TRUE(PostCommandEvent(m_source, YOM_COMMAND_OPEN, nullptr));
    EXPECT_TRUE(PostCommandEvent(m_source, 0x90005, L"ANIMATION"));
    // Both events must have arrived before the records are copied and indexed.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return m_log.Records().size() == 2; }));
    const std::vector<YOS_EVENT_RECORD> records = m_log.Records();
    EXPECT_EQ(m_log.CommandTexts(), (std::vector<std::wstring>{L"(none)", L"ANIMATION"}));
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(records[i].size, sizeof(YOM_COMMAND_EVENT_RECORD));
        EXPECT_EQ(records[i].sender, m_source.Get());
        // YOM_COMMAND_OPEN is expected to read back as 0, and the second command as 0x90005. The
        // accessor gives the code itself, not a pointer to it, and the same one whether it is
        // asked for kind 0 or kind 1.
        const uintptr_t expected = i == 0 ? 0 : 0x90005;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(records[i].dataAccessor(records[i].data, 0)), expected);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(records[i].dataAccessor(records[i].data, 1)), expected);
    }
}
} // namespace

namespace
{
// Page transitions travel between pages as boxes: equal words make equal
// boxes, and a box of another type is never equal whatever its bytes.
TEST(BoxedValues, TransitionsCompareByTheirWordsAndNeverEqualANumber)
{
    YOM_TRANSITION step = {1, 7, 0x10, 0.5f, 2.0f, 3, 0.25f};
    YDKPtr<YOMBoxedTransition> a;
    YDKPtr<YOMBoxedTransition> b;
    a.Attach(new YOMBoxedTransition(step));
    b.Attach(new YOMBoxedTransition(step));
    EXPECT_EQ(a->Compare(b), 0);
    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(a->Clone(&copy));
    EXPECT_EQ(copy->Compare(a), 0);
    // Equal but not the same object: a clone that merely returned the original would pass the
    // comparison above.
    EXPECT_NE(copy.Get(), static_cast<YOSObject*>(a.Get()));

    step.value = -0.0f; // differs from 0.25 only in its word
    b->SetValue(step);
    EXPECT_NE(a->Compare(b), 0);
    // Swapping the two sides must flip the sign, which an ordering needs and a plain "differs"
    // result would not give.
    EXPECT_EQ(a->Compare(b), -b->Compare(a));

    YDKPtr<YDKObject<uint32_t>> number;
    // The number is 1, the same as the first word of the transition, so a comparison of leading
    // bytes alone could take the two for equal.
    number.Attach(new YDKObject<uint32_t>(1));
    EXPECT_NE(a->Compare(number), 0);
    // Checked from both sides, because each box type brings its own Compare.
    EXPECT_NE(number->Compare(a), 0);
}
} // namespace
