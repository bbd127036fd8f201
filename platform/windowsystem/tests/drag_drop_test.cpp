// Drag and drop between two windows of this process, and from a second
// program (this binary started again) into this one, with the real pointer
// moved through XTest on a connection of its own; each step waits for what
// the windows have heard, never for a time.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "PeerProcess.h"
#include "TransferTestSupport.h"

// Xlib's macros (None, Bool...) come after every other header.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace yoreltest;

namespace
{
struct DragScene
{
    DragScene()
    {
        g_oWindowFactory->CreateWindow(L"drag source", 40, 60, 200, 160, 0, 0, nullptr, &source);
        g_oWindowFactory->CreateWindow(L"drop target", 420, 60, 200, 160, 0, 0, nullptr, &target);
        source->Show(1);
        target->Show(1);
        sourceEvents.Watch(source.Get());
        targetEvents.Watch(target.Get());
        g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data);
        data->SetData(YWS_DATA_FILES, Fixture(YWS_DATA_FILES).Get());
        data->OfferFormat(TestFormat(), 0, owner.window.Get());
        // The drag starts from the press, as a view starts one.
        sourceEvents.hook = [this](const HeardEvent& heard) {
            if (heard.group == YWS_GROUP_INPUT && heard.code == YWS_EVENT_MOUSE_DOWN && !started)
            {
                started = true;
                result = source->DoDragDrop(data.Get(), allowed);
                ended = true;
            }
        };
        targetEvents.hook = [this](const HeardEvent& heard) {
            if (heard.group != YWS_GROUP_DROP)
                return;
            if (heard.code == 1 && secondDrag < 0)
                secondDrag = static_cast<int>(source->DoDragDrop(data.Get(), 1));
            if (heard.code == 3)
            {
                YWSDataObject* dropped = static_cast<YWSDataObject*>(YWSResolve(heard.record.drop.data));
                droppedKind = dropped != nullptr ? dropped->GetKind() : 99;
                droppedFiles = dropped != nullptr ? ReadDigest(dropped, YWS_DATA_FILES) : "none";
                droppedBlock = dropped != nullptr ? ReadDigest(dropped, TestFormat()) : "none";
            }
            if (heard.code == 0 || heard.code == 1)
                *heard.record.drop.effect = answer;
            if (heard.code == 3)
                *heard.record.drop.effect = dropAnswer;
        };
        EXPECT_TRUE(target->EnableDragDrop(1));
        EXPECT_TRUE(PumpUntil([&] { return WindowUnderPointer(520, 140) != nullptr; }));
    }

    ~DragScene()
    {
        source->Close();
        target->Close();
    }

    std::vector<uint32_t> TargetCodes()
    {
        std::vector<uint32_t> codes;
        for (const HeardEvent& e : targetEvents.Events())
            if (e.group == YWS_GROUP_DROP && (codes.empty() || codes.back() != e.code))
                codes.push_back(e.code);
        return codes;
    }

    RenderingOwner owner;
    YDKPtr<YWSWindow> source;
    YDKPtr<YWSWindow> target;
    EventRecorder sourceEvents;
    EventRecorder targetEvents;
    YDKPtr<YWSDataObject> data;
    uint32_t allowed = YWS_DROP_COPY | YWS_DROP_MOVE;
    uint32_t answer = YWS_DROP_MOVE;
    uint32_t dropAnswer = YWS_DROP_MOVE;
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    uint32_t result = 99;
    int secondDrag = -1;
    uint32_t droppedKind = 99;
    std::string droppedFiles;
    std::string droppedBlock;
};

// The pointer's hand: XTest on a connection of its own.
class Hand
{
public:
    Hand() : m_pDisplay(XOpenDisplay(nullptr)) {}
    ~Hand()
    {
        if (m_pDisplay != nullptr)
            XCloseDisplay(m_pDisplay);
    }
    bool Ok() const { return m_pDisplay != nullptr; }
    void MoveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_pDisplay, -1, x, y, CurrentTime);
        XFlush(m_pDisplay);
    }
    // Moves in small steps, so that every window on the way sees the pointer.
    void Glide(int fromX, int fromY, int toX, int toY)
    {
        for (int step = 1; step <= 20; ++step)
        {
            MoveTo(fromX + (toX - fromX) * step / 20, fromY + (toY - fromY) * step / 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(m_pDisplay, 1, down ? True : False, CurrentTime);
        XFlush(m_pDisplay);
    }
    void Escape()
    {
        const KeyCode code = XKeysymToKeycode(m_pDisplay, XK_Escape);
        XTestFakeKeyEvent(m_pDisplay, code, True, CurrentTime);
        XTestFakeKeyEvent(m_pDisplay, code, False, CurrentTime);
        XFlush(m_pDisplay);
    }

private:
    Display* m_pDisplay;
};

// Waits (on the hand's thread) until the condition holds; false after 20 s.
bool Await(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Presses on the source, glides into the target and waits until it heard
// the pointer over it; then `finish` ends the drag.
void DragIntoTarget(DragScene& scene, Hand& hand, const std::function<void()>& finish)
{
    hand.MoveTo(140, 140);
    hand.Button(true);
    if (!Await([&] { return scene.started.load(); }))
        return;
    hand.Glide(140, 140, 520, 140);
    Await([&] { return scene.targetEvents.Count(YWS_GROUP_DROP, 1) > 0; });
    hand.Glide(520, 140, 530, 150);
    finish();
}
} // namespace

// The source hears the effect the drop answered, not the last move's: a
// target that answers move over it and nothing on the drop (a view that
// moved the items itself) leaves the source nothing to delete.
TEST(DragDrop, BetweenTwoWindowsTheTargetHearsTheDropAndTheSourceItsEffect)
{
    for (const uint32_t dropAnswer : {YWS_DROP_MOVE, YWS_DROP_NONE})
    {
        SCOPED_TRACE(dropAnswer);
        DragScene scene;
        scene.dropAnswer = dropAnswer;
        Hand hand;
        ASSERT_TRUE(hand.Ok());
        std::thread driver([&] {
            DragIntoTarget(scene, hand, [&] {
                Await([&] { return scene.sourceEvents.Count(YWS_GROUP_DROP, 4) > 0; });
                hand.Button(false);
            });
        });
        EXPECT_TRUE(PumpUntil([&] { return scene.ended.load(); }, std::chrono::seconds(60)));
        driver.join();
        EXPECT_EQ(scene.result, dropAnswer);
        EXPECT_EQ(scene.TargetCodes(), (std::vector<uint32_t>{0, 1, 3}));
        EXPECT_EQ(scene.droppedKind, YWS_DATA_KIND_DRAG);
        EXPECT_EQ(scene.droppedFiles, FixtureDigest(YWS_DATA_FILES));
        EXPECT_EQ(scene.droppedBlock, FixtureDigest(TestFormat()));
        EXPECT_EQ(scene.owner.renders[TestFormat()], 1);
        EXPECT_EQ(scene.secondDrag, 0) << "a second drag during one starts nothing";
        ASSERT_GT(scene.sourceEvents.Count(YWS_GROUP_DROP, 4), 0u);
    }
}

TEST(DragDrop, AnEffectOutsideTheMaskLeavingAndEscapeEndWithNone)
{
    struct Case
    {
        const char* name;
        uint32_t allowed;
        bool leave;
    };
    for (const Case& c : {Case{"move answered to a copy-only drag", YWS_DROP_COPY, false},
                          Case{"left the target, then Escape", YWS_DROP_COPY | YWS_DROP_MOVE, true}})
    {
        SCOPED_TRACE(c.name);
        DragScene scene;
        scene.allowed = c.allowed;
        Hand hand;
        ASSERT_TRUE(hand.Ok());
        std::thread driver([&] {
            DragIntoTarget(scene, hand, [&] {
                if (c.leave)
                {
                    hand.Glide(530, 150, 300, 400);
                    Await([&] { return scene.targetEvents.Count(YWS_GROUP_DROP, 2) > 0; });
                    hand.Escape();
                    Await([&] { return scene.ended.load(); });
                }
                hand.Button(false);
            });
        });
        EXPECT_TRUE(PumpUntil([&] { return scene.ended.load(); }, std::chrono::seconds(60)));
        driver.join();
        EXPECT_EQ(scene.result, YWS_DROP_NONE);
        if (c.leave)
        {
            EXPECT_EQ(scene.TargetCodes(), (std::vector<uint32_t>{0, 1, 2}));
            EXPECT_EQ(scene.targetEvents.Count(YWS_GROUP_DROP, 3), 0u);
        }
    }
}

// ---- Between two programs: the peer (this binary started again) drags
// from its window, this program's window is the drop target.

namespace
{
// A registered format of a 1 MiB block: large enough to cross in pieces,
// small enough for two sanitized programs on a loaded machine.
constexpr YOSGUID kDragFormatId = {0x3C5D7E91, 0x22B4, 0x4F06, {0x81, 0x4A, 0x5B, 0x6C, 0x7D, 0x8E, 0x9F, 0x02}};
constexpr uint32_t kDragBlockBytes = 1u << 20;
// The peer's source window and this program's target, side by side.
constexpr int kSourceX = 40;
constexpr int kTargetX = 420;
constexpr int kTop = 60;
constexpr int kWidth = 200;
constexpr int kHeight = 160;

uint32_t DragFormat()
{
    return g_oWindowFactory->RegisterDataFormat(kDragFormatId);
}

YDKPtr<YOSInterface> DragBlock()
{
    static const std::string block = BigBlock(kDragBlockBytes);
    return MakeData(block);
}

void Say(const std::string& text)
{
    std::printf("PEER:%s\n", text.c_str());
    std::fflush(stdout);
}

// The peer's drag source: its window's press starts a drag of a file list
// and the drag format, which an owner window renders on 209/0; a vanishing
// source ends the program there instead, leaving the target mid-transfer.
// The peer says "dragging", "feedback E" for every 208/4 and "result E N"
// (effect, renders) when the drag ends.
struct PeerDragSource
{
    explicit PeerDragSource(bool vanish)
    {
        owner.recorder.hook = [this, vanish](const HeardEvent& heard) {
            if (heard.group != YWS_GROUP_DRAG || heard.code != 0)
                return;
            if (vanish)
                _exit(0);
            ++renders;
            YWSDataObject* asked = static_cast<YWSDataObject*>(YWSResolve(heard.record.drag.data));
            if (asked != nullptr)
                asked->SetFormatData(heard.record.drag.value, DragBlock().Get(), 0);
        };
        g_oWindowFactory->CreateWindow(L"drag source", kSourceX, kTop, kWidth, kHeight, 0, 0, nullptr, &window);
        window->Show(1);
        events.Watch(window.Get());
        g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data);
        data->SetData(YWS_DATA_FILES, Fixture(YWS_DATA_FILES).Get());
        data->OfferFormat(DragFormat(), 0, owner.window.Get());
        events.hook = [this](const HeardEvent& heard) {
            if (heard.group == YWS_GROUP_INPUT && heard.code == YWS_EVENT_MOUSE_DOWN && !started)
            {
                started = true;
                Say("dragging");
                const uint32_t effect = window->DoDragDrop(data.Get(), YWS_DROP_COPY | YWS_DROP_MOVE);
                Say("result " + std::to_string(effect) + " " + std::to_string(renders));
            }
            else if (heard.group == YWS_GROUP_DROP && heard.code == 4)
                Say("feedback " + std::to_string(*heard.record.drop.effect));
        };
    }
    ~PeerDragSource() { window->Close(); }

    RenderingOwner owner;
    YDKPtr<YWSWindow> window;
    EventRecorder events;
    YDKPtr<YWSDataObject> data;
    bool started = false;
    int renders = 0;
};
std::unique_ptr<PeerDragSource> g_peerSource;

// This program's drop target: answers a move and reads both formats on the
// drop, timing the reads.
struct DropTargetScene
{
    DropTargetScene()
    {
        g_oWindowFactory->CreateWindow(L"drop target", kTargetX, kTop, kWidth, kHeight, 0, 0, nullptr, &target);
        target->Show(1);
        events.Watch(target.Get());
        events.hook = [this](const HeardEvent& heard) {
            if (heard.group != YWS_GROUP_DROP)
                return;
            if (heard.code == 3)
            {
                const auto begin = std::chrono::steady_clock::now();
                YWSDataObject* data = static_cast<YWSDataObject*>(YWSResolve(heard.record.drop.data));
                droppedKind = data != nullptr ? data->GetKind() : 99;
                droppedBlock = data != nullptr ? ReadDigest(data, DragFormat()) : "none";
                droppedFiles = data != nullptr ? ReadDigest(data, YWS_DATA_FILES) : "none";
                readTime = std::chrono::steady_clock::now() - begin;
                dropped = true;
            }
            if (heard.code == 0 || heard.code == 1 || heard.code == 3)
                *heard.record.drop.effect = YWS_DROP_MOVE;
        };
        EXPECT_TRUE(target->EnableDragDrop(1));
        EXPECT_TRUE(WindowUnderPointer(kTargetX + kWidth / 2, kTop + kHeight / 2) != nullptr);
    }
    ~DropTargetScene() { target->Close(); }

    std::vector<uint32_t> Codes()
    {
        std::vector<uint32_t> codes;
        for (const HeardEvent& e : events.Events())
            if (e.group == YWS_GROUP_DROP && (codes.empty() || codes.back() != e.code))
                codes.push_back(e.code);
        return codes;
    }

    YDKPtr<YWSWindow> target;
    EventRecorder events;
    bool dropped = false;
    uint32_t droppedKind = 99;
    std::string droppedBlock;
    std::string droppedFiles;
    std::chrono::steady_clock::duration readTime{};
};

// Moves the pointer in steps while this program serves its windows.
void GlidePumping(Hand& hand, int fromX, int fromY, int toX, int toY)
{
    for (int step = 1; step <= 20; ++step)
    {
        hand.MoveTo(fromX + (toX - fromX) * step / 20, fromY + (toY - fromY) * step / 20);
        PumpFor(std::chrono::milliseconds(10));
    }
}

// Presses on the peer's source, glides into the target until it hears the
// pointer over it and the peer has heard the move effect, and lets go.
// Motions before the drag took the pointer are lost: the pointer nudges on
// until the target hears it.
void DragFromPeerAndDrop(PeerProcess& peer, DropTargetScene& scene, Hand& hand)
{
    const int sourceX = kSourceX + kWidth / 2;
    const int targetX = kTargetX + kWidth / 2;
    const int y = kTop + kHeight / 2;
    hand.MoveTo(sourceX, y);
    hand.Button(true);
    ASSERT_EQ(peer.Next(), "dragging");
    GlidePumping(hand, sourceX, y, targetX, y);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int nudge = 0; scene.events.Count(YWS_GROUP_DROP, 1) == 0 && std::chrono::steady_clock::now() < end; ++nudge)
    {
        hand.MoveTo(targetX + (nudge % 2) * 10, y + (nudge % 2) * 10);
        PumpUntil([&] { return scene.events.Count(YWS_GROUP_DROP, 1) > 0; }, std::chrono::milliseconds(500));
    }
    ASSERT_GT(scene.events.Count(YWS_GROUP_DROP, 1), 0u);
    std::string line;
    do
        line = peer.Next(std::chrono::seconds(30));
    while (!line.empty() && line != "feedback " + std::to_string(YWS_DROP_MOVE));
    ASSERT_EQ(line, "feedback " + std::to_string(YWS_DROP_MOVE)) << "the source hears the target's effect";
    hand.Button(false);
    EXPECT_TRUE(PumpUntil([&] { return scene.dropped; }, std::chrono::seconds(60)));
}
} // namespace

bool yoreltest::ServeDragCommand(const std::string& command, std::istringstream& words,
                                 const std::function<void(const std::string&)>& reply)
{
    if (command == "drag-source")
    {
        // drag-source V: a source window where the test presses; V 1 vanishes
        // when asked for the drag format.
        int vanish = 0;
        words >> vanish;
        g_peerSource.reset(new PeerDragSource(vanish != 0));
        const bool shown = WindowUnderPointer(kSourceX + kWidth / 2, kTop + kHeight / 2) != nullptr;
        reply(shown ? "ok" : "failed");
        return true;
    }
    if (command == "drag-close")
    {
        g_peerSource.reset();
        reply("ok");
        return true;
    }
    return false;
}

TEST(DragDropTwoPrograms, TheTargetReadsTheOtherProgramsDragAndItsSourceGetsTheEffect)
{
    PeerProcess peer;
    ASSERT_TRUE(peer.Start());
    DropTargetScene scene;
    ASSERT_EQ(peer.Ask("drag-source 0"), "ok");
    Hand hand;
    ASSERT_TRUE(hand.Ok());
    DragFromPeerAndDrop(peer, scene, hand);
    EXPECT_EQ(peer.Next(), "result " + std::to_string(YWS_DROP_MOVE) + " 1")
        << "the source's drag answers the target's move, its format rendered once through 209/0";
    EXPECT_EQ(scene.Codes(), (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_EQ(scene.droppedKind, YWS_DATA_KIND_DRAG);
    EXPECT_EQ(scene.droppedBlock, Digest(DragBlock().Get()));
    EXPECT_EQ(scene.droppedFiles, FixtureDigest(YWS_DATA_FILES));
    EXPECT_EQ(peer.Ask("drag-close"), "ok");
}

// The source's program ends while the target waits for the drag's data: the
// read ends within its bound with nothing, and this program goes on.
TEST(DragDropTwoPrograms, ASourceThatVanishesMidTransferDropsNothing)
{
    PeerProcess peer;
    ASSERT_TRUE(peer.Start());
    DropTargetScene scene;
    ASSERT_EQ(peer.Ask("drag-source 1"), "ok");
    Hand hand;
    ASSERT_TRUE(hand.Ok());
    DragFromPeerAndDrop(peer, scene, hand);
    EXPECT_EQ(peer.Next(std::chrono::seconds(20)), "") << "the peer ended without a result";
    EXPECT_EQ(scene.droppedKind, YWS_DATA_KIND_DRAG);
    EXPECT_EQ(scene.droppedBlock, "none");
    EXPECT_EQ(scene.droppedFiles, "none");
    EXPECT_LT(scene.readTime, std::chrono::seconds(12));
    EXPECT_FALSE(LoggedLines(YOS_LOG_ERROR, "the drag's source has gone").empty());
}
