// Drag and drop between two windows of this process with the real pointer
// moved through XTest from a thread of its own (its own X connection); each
// step waits for what the windows have heard, never for a time.
#include <atomic>
#include <thread>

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
            if (heard.code == 0 || heard.code == 1 || heard.code == 3)
                *heard.record.drop.effect = answer;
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

TEST(DragDrop, BetweenTwoWindowsTheTargetHearsTheDropAndTheSourceItsEffect)
{
    DragScene scene;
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
    EXPECT_EQ(scene.result, YWS_DROP_MOVE);
    EXPECT_EQ(scene.TargetCodes(), (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_EQ(scene.droppedKind, YWS_DATA_KIND_DRAG);
    EXPECT_EQ(scene.droppedFiles, FixtureDigest(YWS_DATA_FILES));
    EXPECT_EQ(scene.droppedBlock, FixtureDigest(TestFormat()));
    EXPECT_EQ(scene.owner.renders[TestFormat()], 1);
    EXPECT_EQ(scene.secondDrag, 0) << "a second drag during one starts nothing";
    ASSERT_GT(scene.sourceEvents.Count(YWS_GROUP_DROP, 4), 0u);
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
