// A selection dragged with the real pointer (XTest, on a connection of its
// own) from the page view of a second program (this binary started again)
// into this program's page view: a move leaves the other program without
// it, a drop with Ctrl held copies it, and one undo step in each program
// reverts the drop. Each step waits for what the views report, never for a
// time.
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "PeerProcess.h"
#include "YOMStructuralDump.h"
#include "PageViewFixture.h"
#include "YOMClipboardManagerImpl.h"
#include "YOMPageObjects.h"

// Xlib's macros (None, Bool...) come after every other header.
#include "XTestHand.h"

namespace dragprogramstest
{
using namespace pageviewtest;

::testing::Environment* const g_dragProgramsWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_dragProgramsModelEnvironment =
    ::testing::AddGlobalTestEnvironment(new ModelEnvironment());

// The peer's view on the left half of the screen, this program's on the right.
constexpr float kPeerLeft = 0;
constexpr float kTargetLeft = 512;

// A rectangle and a stroke, both programs' idea of the dragged objects (the
// rubber band takes the stroke as a stroke collection).
std::vector<YDKPtr<YOMObject>> DraggedObjects()
{
    YDKPtr<YOMObject> frame, stroke;
    YOMGlobals().objectFactory->CreateRectangle(nullptr, 30, 90, 70, 110, 0.0f, 3.0f, 0xFF0000FFu, 0, YOM_COLOR_NONE,
                                                255, &frame);
    const YOSPOINT points[] = {{120, 20}, {150, 60}, {180, 70}};
    YOMGlobals().objectFactory->CreateStroke(nullptr, 120, 20, 180, 70, 0, points, 3, 3, 0xFF000000u, 0,
                                             YOM_COLOR_NONE, 255, &stroke);
    return {frame, stroke};
}

YOSRECT BoundsOf(YOMObject* object)
{
    float l = 0, t = 0, r = 0, b = 0;
    object->GetBounds(&l, &t, &r, &b, nullptr);
    return {l, t, r, b};
}

// Whether the objects are the dragged ones moved together by one offset (the
// first one's): their dumps, moved back on copies, match.
bool SameAsDragged(const std::vector<YDKPtr<YOMObject>>& objects, std::string* why)
{
    const std::vector<YDKPtr<YOMObject>> expected = DraggedObjects();
    if (objects.size() != expected.size())
    {
        *why = "count " + std::to_string(objects.size());
        for (const YDKPtr<YOMObject>& object : objects)
            *why += "\n" + YOMStructuralDump(object);
        return false;
    }
    const YOSRECT from = BoundsOf(expected[0]), to = BoundsOf(objects[0]);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        YDKPtr<YOSObject> copy;
        if (!objects[i]->Clone(&copy))
            return false;
        YDKPtr<YOMObject> back = YOMAs<YOMObject>(copy.Get());
        back->Offset(from.left - to.left, from.top - to.top);
        const std::string got = YOMStructuralDump(back), want = YOMStructuralDump(expected[i]);
        if (got != want)
        {
            *why = got + "\nwanted\n" + want;
            return false;
        }
    }
    return true;
}

// Both programs' page views: the plug-in's clipboard manager serves and
// reads the object format, as its module binds it.
class TransferPeer : public PageViewInputTest
{
protected:
    void SetUp() override
    {
        PageViewInputTest::SetUp();
        YOMGlobals().objectDataFormat = g_oWindowFactory->RegisterDataFormat(YOM_OBJECT_DATA_FORMAT_ID);
        ASSERT_NE(YOMGlobals().objectDataFormat, 0u);
        YOMGlobals().clipboardManager.Attach(new YOMClipboardManagerImpl(YOMGlobals().objectDataFormat));
        // The document manager renders the drag's formats through the one
        // the core holds.
        ASSERT_TRUE(CoreRoot()->RegisterInterface(IID_YOMClipboardManager, YOMGlobals().clipboardManager.Get()));
    }
    void TearDown() override
    {
        PageViewInputTest::TearDown();
        CoreRoot()->UnregisterInterface(IID_YOMClipboardManager);
        YOMGlobals().clipboardManager.Release();
        YOMGlobals().objectDataFormat = 0;
    }
    // The selection tool's view in a host at that left edge.
    void OpenAt(float left)
    {
        Open(YOM_TOOL_SELECTION);
        m_host->SetBounds(left, 20, 500, 420);
        ASSERT_TRUE(Place(m_view, 480, 360));
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return !Screen(m_view, Visible(m_view)).empty(); }));
        Flush(m_view);
    }
    // The page point on the screen.
    YOSPOINT OnScreen(float x, float y)
    {
        YOSPOINT p = Canvas(x, y);
        g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &p);
        return p;
    }
    std::vector<YDKPtr<YOMObject>> Objects() { return YOMChildrenOf(Layer()); }
    uint32_t Run(uint32_t code) { return m_view->ExecuteCommand(code, nullptr); }
};

// The dragging program: "open" shows the objects selected and answers the
// screen point to press on; "count", "undo" (then the count) and "same"
// (whether its objects are the dragged ones) follow the drag.
TEST_F(TransferPeer, Serve)
{
    if (std::getenv("YWS_TRANSFER_PEER") == nullptr)
        GTEST_SKIP() << "runs only as the dragging program of the two-program drags";
    OpenAt(kPeerLeft);
    // Says "dragging" once its view's drag and drop has begun.
    yoreltest::PeerWatch watch([&] { return m_view->IsOwnDragRunning(); }, "dragging");
    yoreltest::ServePeer([&](const std::string& line) -> std::string {
        if (line == "open")
        {
            for (const YDKPtr<YOMObject>& object : DraggedObjects())
                Layer()->AppendChild(object);
            Flush(m_view);
            // Where a rubber band takes both objects, and a point of the stroke
            // to press on.
            std::string points = "ok";
            for (const YOSPOINT& at : {YOSPOINT{10, 5}, YOSPOINT{200, 120}, YOSPOINT{150, 60}})
            {
                const YOSPOINT p = OnScreen(at.x, at.y);
                points += " " + std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y));
            }
            return points;
        }
        if (line == "selected")
        {
            YDKPtr<YOMObject> selection;
            const bool any = m_view->GetSelectedObjects(&selection) && !selection.IsNull();
            return std::to_string(any ? selection->GetChildCount() : 0);
        }
        if (line == "count")
            return std::to_string(Count());
        if (line == "undo")
            return Run(YOM_COMMAND_UNDO) == 1 ? std::to_string(Count()) : "failed";
        if (line == "same")
        {
            std::string why;
            return SameAsDragged(Objects(), &why) ? "yes" : "no";
        }
        return "unknown";
    });
}

class PageViewDragProgramsTest : public TransferPeer
{
protected:
    void SetUp() override
    {
        if (std::getenv("YWS_TRANSFER_PEER") != nullptr)
            GTEST_SKIP();
        TransferPeer::SetUp();
        OpenAt(kTargetLeft);
        ASSERT_TRUE(m_hand.Ok());
        ASSERT_TRUE(m_peer.Start());
    }
    void TearDown() override
    {
        if (std::getenv("YWS_TRANSFER_PEER") != nullptr)
            return;
        m_hand.Control(false);
        m_hand.Button(false);
        EXPECT_TRUE(m_peer.Stop());
        TransferPeer::TearDown();
    }
    // Presses on the peer's selected box, drags out of its view into this
    // one and drops there, Ctrl held over this view when copying.
    void DragFromPeerAndDrop(bool copy)
    {
        std::istringstream answer(m_peer.Ask("open"));
        std::string ok;
        YOSPOINT bandFrom = {}, bandTo = {}, press = {};
        answer >> ok >> bandFrom.x >> bandFrom.y >> bandTo.x >> bandTo.y >> press.x >> press.y;
        ASSERT_EQ(ok, "ok");
        // A rubber band in the other program selects both objects.
        m_hand.MoveTo(static_cast<int>(bandFrom.x), static_cast<int>(bandFrom.y));
        m_hand.Button(true);
        m_hand.Glide(bandFrom, bandTo);
        m_hand.Button(false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string selected;
        while ((selected = m_peer.Ask("selected")) != "2" && std::chrono::steady_clock::now() < end)
            yoreltest::PumpFor(std::chrono::milliseconds(50));
        ASSERT_EQ(selected, "2") << "the rubber band took both objects";
        const YOSPOINT drop = OnScreen(100, 100);
        m_hand.MoveTo(static_cast<int>(press.x), static_cast<int>(press.y));
        m_hand.Button(true);
        m_hand.Glide(press, drop);
        ASSERT_EQ(m_peer.Next(std::chrono::seconds(30)), "dragging") << "the other program's drag begins";
        yoreltest::EventRecorder heard;
        heard.Watch(m_view->GetCanvas());
        const bool over = m_hand.NudgeUntil(drop, [&] { return m_view->GetDragFeedbackState() == 5; });
        if (!over)
        {
            std::string codes;
            for (uint32_t code = 0; code < 6; ++code)
                codes += std::to_string(code) + ":" + std::to_string(heard.Count(YWS_GROUP_DROP, code)) + " ";
            ADD_FAILURE() << "drop events " << codes;
            for (const std::string& line : yoreltest::LoggedLines(YOS_LOG_ERROR, ""))
                ADD_FAILURE() << line;
        }
        ASSERT_TRUE(over)
            << "this view shows the other program's objects under the pointer; its state "
            << m_view->GetDragFeedbackState();
        if (copy)
        {
            m_hand.Control(true);
            // The drop effect follows the key on the next motion.
            for (int i = 0; i < 4; ++i)
            {
                m_hand.MoveTo(static_cast<int>(drop.x) + i % 2, static_cast<int>(drop.y));
                yoreltest::PumpFor(std::chrono::milliseconds(50));
            }
        }
        m_hand.Button(false);
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return Count() == 2; }, std::chrono::seconds(60)))
            << "the drop lands in this view";
        m_hand.Control(false);
        // The peer answers once its drag loop has ended.
        ASSERT_NE(m_peer.Ask("count"), "");
    }

    yoreltest::XTestHand m_hand;
    yoreltest::PeerProcess m_peer;
};

TEST_F(PageViewDragProgramsTest, ADragFromTheOtherProgramMovesTheSelectionAndUndoRevertsItInBoth)
{
    DragFromPeerAndDrop(false);
    std::string why;
    ASSERT_TRUE(SameAsDragged(Objects(), &why)) << why;
    EXPECT_EQ(m_peer.Ask("count"), "0") << "a move leaves the other program without the objects";
    EXPECT_EQ(Run(YOM_COMMAND_UNDO), 1u);
    EXPECT_EQ(Count(), 0u) << "one undo step takes the drop back";
    EXPECT_EQ(m_peer.Ask("undo"), "2") << "one undo step brings the objects back";
    EXPECT_EQ(m_peer.Ask("same"), "yes");
}

TEST_F(PageViewDragProgramsTest, ADropWithCtrlHeldCopiesTheSelection)
{
    DragFromPeerAndDrop(true);
    std::string why;
    EXPECT_TRUE(SameAsDragged(Objects(), &why)) << why;
    EXPECT_EQ(m_peer.Ask("count"), "2") << "a copy leaves the other program's objects";
    EXPECT_EQ(m_peer.Ask("same"), "yes");
    EXPECT_EQ(Run(YOM_COMMAND_UNDO), 1u);
    EXPECT_EQ(Count(), 0u);
    EXPECT_EQ(m_peer.Ask("count"), "2");
}
} // namespace dragprogramstest
