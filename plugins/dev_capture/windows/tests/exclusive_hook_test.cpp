// The exclusive event hook on boards made from the capture tests' packages:
// what reaches the window's listener and what reaches everybody else (a
// listener on the default host stands for a notebook page), its lifetime,
// and attaching and detaching while another thread posts.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "CaptureReplay.h"
#include "YCSExclusiveEventHook.h"
#include "YorelCounted.h"

namespace
{
using capturetest::DeviceTest;
using capturetest::Drain;
using capturetest::Replay;
using capturetest::StrokeLog;

// The window's own listener: the events the hook hands it, at once, on the
// posting thread.
class WindowListener final : public YOSEventListenerCallback
{
public:
    WindowListener() { g_oEventFactory->CreateEventListener(this, 0, &listener); }
    WindowListener(const WindowListener&) = delete;
    WindowListener& operator=(const WindowListener&) = delete;

    void OnEvent(YOSEvent* event) override
    {
        if (YOSEventTypeNumber(event->GetCode()) != g_nYCSDeviceEventType)
            return;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_codes.push_back(event->GetCode() & 0xFFFFu);
            m_threads.push_back(std::this_thread::get_id());
        }
        if (onEach)
            onEach(event);
    }
    std::vector<uint32_t> Codes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_codes;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_threads;
    }
    // The listener's count, looked at without changing it.
    int32_t References()
    {
        listener->Retain();
        return listener->Release();
    }

    YDKPtr<YOSEventListener> listener;
    std::function<void(YOSEvent*)> onEach;

private:
    std::mutex m_lock;
    std::vector<uint32_t> m_codes;
    std::vector<std::thread::id> m_threads;
};

// An event source with no processor face.
class PlainSource final : public yoreldouble::Counted<YOSEventSource>
{
public:
    YOSBOOL AddListener(YOSEventQueue*) override { return 0; }
    YOSBOOL RemoveListener(YOSEventQueue*) override { return 0; }
    YOSBOOL HasListener(YOSEventQueue*) override { return 0; }
    YOSBOOL Post(YOSEvent*) override { return 1; }
    int32_t References()
    {
        Retain();
        return Release();
    }
};

class CaptureExclusiveHook : public DeviceTest
{
protected:
    YDKPtr<YCSDevice> ConnectedBoard(uint32_t id)
    {
        YDKPtr<YCSDevice> board = Make(3, id);
        EXPECT_FALSE(board.IsNull());
        if (!board.IsNull())
        {
            EXPECT_TRUE(board->Connect(nullptr));
        }
        return board;
    }
};

const std::string kStroke = "down 100 100\nmove 200 150\nup 200 150\nbutton 0\n";

TEST_F(CaptureExclusiveHook, AStrokeReachesTheWindowAloneAndChangesReachEverybody)
{
    YDKPtr<YCSDevice> board = ConnectedBoard(1);
    StrokeLog page;
    page.Listen(board, "page");
    capturetest::EventRecorder everybody;
    everybody.Listen(SourceOf(board));
    WindowListener window;
    const int32_t listenerAlone = window.References();

    YCSExclusiveEventHook* hook = new YCSExclusiveEventHook(SourceOf(board), window.listener);
    yoreltest::ExpectInterfaceContract(hook, {IID_YOSEventHook});
    EXPECT_TRUE(hook->IsAttached());
    EXPECT_EQ(window.References(), listenerAlone + 1);

    Replay(board, kStroke);
    board->SetName(L"Left board");
    ASSERT_TRUE(board->Disconnect());
    Drain();
    EXPECT_EQ(page.Text("page"), "") << "no point and no button reached the page";
    const std::vector<uint32_t> codes = window.Codes();
    ASSERT_GE(codes.size(), 6u);
    EXPECT_EQ(std::vector<uint32_t>(codes.begin(), codes.begin() + 4),
              (std::vector<uint32_t>{YCS_DEVICE_DATA_DOWN, YCS_DEVICE_DATA_MOVE, YCS_DEVICE_DATA_UP,
                                     YCS_DEVICE_DATA_BUTTON}));
    EXPECT_NE(std::find(codes.begin(), codes.end(), YCS_DEVICE_CHANGED_NAME), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), YCS_DEVICE_CHANGED_CONNECTION), codes.end());
    EXPECT_EQ(everybody.Count(YCS_DEVICE_CHANGED_NAME, board.Get()), 1u);
    EXPECT_GE(everybody.Count(YCS_DEVICE_CHANGED_CONNECTION, board.Get()), 1u);
    EXPECT_EQ(everybody.Count(YCS_DEVICE_DATA_DOWN) + everybody.Count(YCS_DEVICE_DATA_BUTTON), 0u);
    // The stroke came from the replay's thread, the changes from this one.
    const std::vector<std::thread::id> threads = window.Threads();
    for (size_t i = 0; i < threads.size(); ++i)
        EXPECT_EQ(threads[i] == std::this_thread::get_id(), i >= 4) << "the window hears the posting thread";

    // Taken off and let go: the hook goes, strokes are everybody's again.
    hook->Detach();
    EXPECT_FALSE(hook->IsAttached());
    hook->Release();
    EXPECT_EQ(window.References(), listenerAlone) << "the hook is gone with its reference";
    const size_t heard = window.Codes().size();
    Replay(board, kStroke);
    Drain();
    EXPECT_EQ(page.Text("page"), "down 100 100\nmove 200 150\nup 200 150\nbutton 0\n");
    EXPECT_EQ(window.Codes().size(), heard);
}

TEST_F(CaptureExclusiveHook, ASourceWithoutAProcessorGetsNoHookAndTheHookHoldsOnlyItsTwoReferences)
{
    WindowListener window;
    const int32_t listenerAlone = window.References();
    PlainSource* source = new PlainSource();
    YCSExclusiveEventHook* hook = new YCSExclusiveEventHook(source, window.listener);
    EXPECT_FALSE(hook->IsAttached());
    EXPECT_EQ(source->References(), 2);
    EXPECT_EQ(window.References(), listenerAlone + 1);
    hook->Detach();
    hook->Release();
    EXPECT_EQ(source->References(), 1);
    EXPECT_EQ(window.References(), listenerAlone);
    source->Release();
}

// A holder that comes and goes while the hook delivers, the window letting
// go meanwhile: the last release then runs on the posting thread inside the
// hook's own call. It detaches nothing (detaching there would remove the
// hook under the source's hook lock while it runs); the hook stays until
// Detach.
TEST_F(CaptureExclusiveHook, AReleaseInsideTheHooksCallOnThePostingThreadDetachesNothing)
{
    YDKPtr<YCSDevice> board = ConnectedBoard(2);
    StrokeLog page;
    page.Listen(board, "page");
    WindowListener window;
    YCSExclusiveEventHook* hook = new YCSExclusiveEventHook(SourceOf(board), window.listener);
    std::atomic<int> calls{0};
    window.onEach = [&](YOSEvent*) {
        if (calls++ != 0)
            return;
        hook->Retain();
        hook->Release(); // the window's own
        hook->Release(); // the transient one, last, leaving the source's
    };
    Replay(board, "button 0\nbutton 0\n");
    Drain();
    EXPECT_EQ(calls.load(), 2) << "still hooked for the second button";
    EXPECT_EQ(page.Text("page"), "");
    EXPECT_TRUE(hook->IsAttached());
    // The source's reference was the last: the hook goes with it.
    hook->Detach();
    Replay(board, "button 0\n");
    Drain();
    EXPECT_EQ(page.Text("page"), "button 0\n");
    EXPECT_EQ(calls.load(), 2);
}

// Two threads each attach a hook, post a button and detach, 5,000 times,
// on one board: no deadlock, and every hook goes with its references.
TEST_F(CaptureExclusiveHook, AttachPostAndDetachFromTwoThreads)
{
    YDKPtr<YCSDevice> board = ConnectedBoard(3);
    YDKPtr<YOSEventSource> source = SourceOf(board);
    WindowListener window;
    const int32_t listenerAlone = window.References();
    std::atomic<int> detachedLate{0};
    const auto cycles = [&] {
        const capturetest::ReplayRecord button = {3, 0, 0, 0, 0};
        for (int i = 0; i < 5000; ++i)
        {
            YCSExclusiveEventHook* hook = new YCSExclusiveEventHook(source, window.listener);
            capturetest::PostReplayRecord(board, button, nullptr);
            hook->Detach();
            if (hook->IsAttached())
                ++detachedLate;
            hook->Release();
        }
    };
    std::thread first(cycles);
    std::thread second(cycles);
    first.join();
    second.join();
    EXPECT_EQ(detachedLate.load(), 0);
    EXPECT_GE(window.Codes().size(), 10000u) << "each post met at least its own hook";
    EXPECT_EQ(window.References(), listenerAlone);
}
} // namespace
