// The core's post functions, the release trigger and the UTF-8 and UTF-16
// copies of wide text.
#include "events_test_support.h"

#include "YOSEventPosting.h"
#include "YOSObject.h"
#include "YOSUTFStrings.h"

using eventstest::CoreTest;
using eventstest::Recorder;

namespace
{
class CorePosting : public CoreTest
{
protected:
    // The one event a queue subscribed to `source` holds, popped.
    YDKPtr<YOSEvent> Popped(YOSEventQueue* queue)
    {
        // Peek's reference is the one returned, and the one Pop hands over is released. Popping
        // keeps the queue empty for the next case. Pop is skipped when Peek found nothing, since
        // it would wait for ever on an empty queue.
        YDKPtr<YOSEvent> event;
        EXPECT_TRUE(queue->Peek(&event));
        YOSEvent* popped = nullptr;
        if (event != nullptr && queue->Pop(&popped))
            popped->Release();
        return event;
    }
};

} // namespace

TEST_F(CorePosting, PostFunctionsBuildTheirRecords)
{
    YDKPtr<YOSEventSource> source = NewSource();
    YDKPtr<YOSEventQueue> queue = NewQueue();
    // The queue is subscribed directly, without a host, so events stay in it until the test pops
    // them and no services have to run.
    source->AddListener(queue);
    int value = 0;
    YDKPtr<YOSList> object;
    ASSERT_TRUE(g_pYOSObjectFactory->CreateList(&object));

    struct Case
    {
        const char* name;
        // The post is stored as a function so that it runs inside the loop, where the trace names
        // the failing case.
        std::function<YOSBOOL()> post;
        YOS_EVENT_ID id;
        void* data;
    };
    // Each row shows how its function forms the id: the thread function keeps only the low byte of
    // 0x1FF, giving code 0xFF; the service function adds group 1 to code 2; the last takes 1 as
    // the whole id. Objects are compared as YOSInterface pointers because a cast to another base
    // may change the address.
    const Case cases[] = {
        {"thread object", [&] { return YOSPostThreadObjectEvent(0x1FF, source, object, false); },
         YOSMakeEventId(g_nYOSEventTypeThread, 0, 0xFF), static_cast<YOSInterface*>(object.Get())},
        {"service", [&] { return YOSPostServiceEvent(2, source, &value); },
         (g_nYOSEventTypeService << 16) | 0x100 | 2, &value},
        {"whole id", [&] { return YOSPostObjectEvent(1, source, object, false); }, 1,
         static_cast<YOSInterface*>(object.Get())},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.post());
        YDKPtr<YOSEvent> event = Popped(queue);
        ASSERT_NE(event.Get(), nullptr);
        EXPECT_EQ(event->GetCode(), c.id);
        EXPECT_EQ(event->GetData()->size, YOS_EVENT_RECORD_LONG_SIZE);
        EXPECT_EQ(YOSEventSender(event->GetData()), static_cast<void*>(source.Get()));
        EXPECT_EQ(YOSEventData(event->GetData()), c.data);
    }
    EXPECT_FALSE(YOSPostObjectEvent(1, nullptr, object, false)) << "no poster, no post";
    // The posts were told not to take over the object's reference, so after three posts and one
    // refusal only the local pointer may hold it.
    EXPECT_EQ(eventstest::CountOf(object), 1);
    source->RemoveListener(queue);
}

TEST_F(CorePosting, CastFunctionsUseTheShortAndLongRecords)
{
    YDKPtr<YOSEventCasterControl> caster;
    ASSERT_TRUE(m_pEvents->CreateEventCasterControl(&caster));
    Recorder recorder;
    uint32_t sizes[2] = {0, 0};
    // The recorder has already counted the running call, so Count() - 1 is its index: the first
    // call writes sizes[0]. Two casts are made, which is all the array has room for.
    recorder.action = [&](YOSEvent* event) { sizes[recorder.Count() - 1] = event->GetData()->size; };
    YDKPtr<YOSEventListener> listener = NewListener(&recorder);
    caster->AddListener(listener);
    YDKPtr<YOSList> instance;
    ASSERT_TRUE(g_pYOSObjectFactory->CreateList(&instance));

    EXPECT_TRUE(YOSPostSystemEvent(caster, 0x102));
    EXPECT_TRUE(YOSPostApplicationEvent(caster, 1, instance));
    // The calls are read without waiting, which relies on the caster calling its listeners on the
    // posting thread before the cast function returns.
    const std::vector<eventstest::Call> calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 2u);
    // 0x102 is cut to its low byte, so the id carries code 2 and group 0. The record is the short
    // form, and reading its sender and data gives null.
    EXPECT_EQ(calls[0].id, YOSMakeEventId(g_nYOSEventTypeSystem, 0, 2));
    EXPECT_EQ(calls[0].sender, nullptr);
    EXPECT_EQ(calls[0].data, nullptr);
    EXPECT_EQ(sizes[0], YOS_EVENT_RECORD_SHORT_SIZE);
    EXPECT_EQ(calls[1].id, YOSMakeEventId(g_nYOSEventTypeApplication, 0, 1));
    EXPECT_EQ(calls[1].data, static_cast<void*>(static_cast<YOSInterface*>(instance.Get())));
    EXPECT_EQ(sizes[1], YOS_EVENT_RECORD_LONG_SIZE);
    caster->RemoveListener(listener);
}

TEST_F(CorePosting, ReleaseTriggerKeepsTheObjectUntilTheLastHolderLetsGo)
{
    YDKPtr<YOSEventSource> source = NewSource();
    YDKPtr<YOSEventQueue> first = NewQueue(), second = NewQueue();
    source->AddListener(first);
    source->AddListener(second);
    std::atomic<bool> destroyed{false};
    // The poster hands its reference over to the trigger.
    EXPECT_TRUE(YOSPostObjectEvent(1, source, new eventstest::GoneFlag(&destroyed), true));
    EXPECT_FALSE(destroyed);
    // Unsubscribing a queue does not take back the event it already holds. Only letting go of the
    // queue releases that reference, which is why both steps are done for each queue.
    source->RemoveListener(first);
    first = nullptr;
    EXPECT_FALSE(destroyed) << "the second queue still holds the event";
    source->RemoveListener(second);
    second = nullptr;
    // No waiting is needed, as every release in this test happens on the test thread.
    EXPECT_TRUE(destroyed);

    destroyed = false;
    // The reference is used up even when the post fails, so a caller who passes true must not
    // release the object itself after a false answer.
    EXPECT_FALSE(YOSPostThreadObjectEvent(1, nullptr, new eventstest::GoneFlag(&destroyed), true));
    EXPECT_TRUE(destroyed) << "without a poster the reference goes at once";
}

TEST_F(CorePosting, UTF8AndUTF16CopiesAreNeverNull)
{
    struct Case
    {
        const wchar_t* text;
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {nullptr, "", u""},
        {L"", "", u""},
        {L"abc", "abc", u"abc"},
        {L"\u00e9\u20ac\U0001F600", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", u"\u00e9\u20ac\U0001F600"},
    };
    // The last row needs two, three and four UTF-8 bytes for its characters, and its final
    // character takes two UTF-16 units.
    for (const Case& c : cases)
    {
        YOSUTF8String utf8(c.text);
        ASSERT_NE(utf8.GetBuffer(), nullptr);
        EXPECT_EQ(utf8.GetData(), utf8.GetBuffer());
        EXPECT_EQ(std::string(utf8.GetBuffer()), c.utf8);
        YOSUTF16String utf16(c.text);
        ASSERT_NE(utf16.GetBuffer(), nullptr);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(utf16.GetBuffer())), c.utf16);
    }
    // A character beyond U+10FFFF converts to nothing.
    const wchar_t beyond[] = {L'a', static_cast<wchar_t>(0x110000), 0};
    EXPECT_STREQ(YOSUTF8String(beyond).GetBuffer(), "");
}

TEST_F(CorePosting, StringFromUTF8)
{
    // The dummy value shows that a failing call clears the out pointer instead of leaving it as it
    // was.
    YOSString* out = reinterpret_cast<YOSString*>(1);
    EXPECT_FALSE(YOSCreateStringFromUTF8(nullptr, &out));
    EXPECT_EQ(out, nullptr);
    struct Case
    {
        const char* utf8;
        const wchar_t* wide;
    };
    // Malformed input is not reported as a failure: the last row must still return true, and the
    // string it creates is empty, without the good characters before the bad byte.
    const Case cases[] = {{"", L""}, {"gr\xc3\xbc\xc3\x9f", L"gr\u00fc\u00df"}, {"bad \xff", L""}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(YOSCreateStringFromUTF8(c.utf8, &out));
        EXPECT_STREQ(out->GetBuffer(), c.wide);
        out->Release();
    }
}
