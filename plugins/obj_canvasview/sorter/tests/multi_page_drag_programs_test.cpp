// Pages dragged with the real pointer (XTest, on a connection of its own)
// from the page sorter of a second program (this binary started again) into
// this program's sorter: three pages arrive in order after the drop place,
// a move takes them from the other program and a drop with Ctrl held leaves
// them there, and one undo step in each program reverts its own change.
// Each step waits for what the programs report, never for a time.
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "PeerProcess.h"
#include "SorterFixture.h"

// Xlib's macros (None, Bool...) come after every other header.
#include "XTestHand.h"

namespace sorterprogramstest
{
using namespace sortertest;

::testing::Environment* const g_sorterProgramsWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_sorterProgramsModelEnvironment =
    ::testing::AddGlobalTestEnvironment(new canvastest::ModelEnvironment());

// The peer's list on the left of the screen, this program's on the right;
// the peer's pages have the second five colours.
constexpr float kPeerLeft = 0;
constexpr float kTargetLeft = 520;
constexpr uint32_t kPeerColors = 5;

// Each page by the colour of its one rectangle, in document order.
std::string Colours(YOMDocument* document)
{
    std::string text;
    for (const YDKPtr<YOMObject>& page : YOMChildrenOf(document))
    {
        YDKPtr<YOMObject> layer, rect;
        YOMAs<YOMPage>(page)->GetObjectLayer(&layer);
        char colour[16];
        std::snprintf(colour, sizeof(colour), "%06X",
                      !layer.IsNull() && layer->GetChild(0, &rect) ? rect->GetFillColor() & 0xFFFFFF : 0);
        text += (text.empty() ? "" : ",") + std::string(colour);
    }
    return text;
}

std::string ColoursOf(std::initializer_list<uint32_t> indexes)
{
    std::string text;
    for (uint32_t index : indexes)
    {
        char colour[16];
        std::snprintf(colour, sizeof(colour), "%06X", kPageColors[index] & 0xFFFFFF);
        text += (text.empty() ? "" : ",") + std::string(colour);
    }
    return text;
}

class TransferPeer : public SorterTest
{
protected:
    // A sorter of five pages in a host at that left edge.
    void OpenAt(float left, uint32_t firstColor)
    {
        Open(Pages(5, 400, 300, firstColor), 0, 480, 380, false);
        m_host->SetBounds(left, 20, 500, 400);
        ASSERT_TRUE(yoreltest::PumpUntil([&] {
            YOSPOINT p{0, 0};
            g_oWindowSystem->ClientToScreen(m_sorter->GetScrollWindow(), &p);
            return static_cast<int>(p.x) == static_cast<int>(left);
        }));
        Flush();
    }
    YOSPOINT OnScreen(const YOSPOINT& content)
    {
        YOSPOINT p = content;
        g_oWindowSystem->ClientToScreen(m_sorter->GetScrollWindow(), &p);
        return p;
    }
};

// The dragging program: "open" selects pages 1 to 3 and answers the screen
// points to press on and to leave the pages by; "colours" and "undo" (then
// the colours) follow the drag.
TEST_F(TransferPeer, Serve)
{
    if (std::getenv("YWS_TRANSFER_PEER") == nullptr)
        GTEST_SKIP() << "runs only as the dragging program of the two-program drags";
    OpenAt(kPeerLeft, kPeerColors);
    // Says "dragging" once its list's drag has begun.
    yoreltest::PeerWatch watch([&] { return Selection()->IsDraggingOut(); }, "dragging");
    yoreltest::ServePeer([&](const std::string& line) -> std::string {
        if (line == "open")
        {
            Select({1, 2, 3});
            Flush();
            // The middle of page 2, and the gap below it.
            const YOSRECT cell = m_sorter->GetItemRect(2);
            const YOSPOINT press = OnScreen(Middle(2));
            const YOSPOINT gap = OnScreen({(cell.left + cell.right) / 2, cell.bottom + 30});
            return "ok " + std::to_string(static_cast<int>(press.x)) + " " + std::to_string(static_cast<int>(press.y)) +
                   " " + std::to_string(static_cast<int>(gap.x)) + " " + std::to_string(static_cast<int>(gap.y));
        }
        if (line == "colours")
            return Colours(m_document);
        if (line == "undo")
            return m_document->Undo() ? Colours(m_document) : "failed";
        return "unknown";
    });
}

class PageSorterDragProgramsTest : public TransferPeer
{
protected:
    void SetUp() override
    {
        if (std::getenv("YWS_TRANSFER_PEER") != nullptr)
            GTEST_SKIP();
        TransferPeer::SetUp();
        OpenAt(kTargetLeft, 0);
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
    // Presses on the peer's selected pages, leaves them, drags into this
    // list between its pages 1 and 2 and drops, Ctrl held when copying.
    void DragFromPeerAndDrop(bool copy)
    {
        std::istringstream answer(m_peer.Ask("open"));
        std::string ok;
        YOSPOINT press = {}, gap = {};
        answer >> ok >> press.x >> press.y >> gap.x >> gap.y;
        ASSERT_EQ(ok, "ok");
        const YOSRECT first = m_sorter->GetItemRect(1), second = m_sorter->GetItemRect(2);
        const YOSPOINT drop = OnScreen({(first.right + second.left) / 2, (first.top + first.bottom) / 2});
        m_hand.MoveTo(static_cast<int>(press.x), static_cast<int>(press.y));
        yoreltest::PumpFor(std::chrono::milliseconds(50));
        m_hand.Button(true);
        m_hand.Glide(press, gap);
        ASSERT_EQ(m_peer.Next(std::chrono::seconds(30)), "dragging") << "the other program's drag begins";
        m_hand.Glide(gap, drop);
        ASSERT_TRUE(m_hand.NudgeUntil(drop, [&] { return Selection()->GetDropEffect() != 0; }))
            << "this list takes the other program's pages";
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
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_document->GetChildCount() == 8; }, std::chrono::seconds(60)))
            << "the drop lands in this list";
        m_hand.Control(false);
        // The peer answers once its drag loop has ended.
        ASSERT_NE(m_peer.Ask("colours"), "");
    }

    yoreltest::XTestHand m_hand;
    yoreltest::PeerProcess m_peer;
};

TEST_F(PageSorterDragProgramsTest, AMoveBringsThreePagesInOrderAndUndoRevertsItInBoth)
{
    DragFromPeerAndDrop(false);
    EXPECT_EQ(Colours(m_document), ColoursOf({0, 1, 6, 7, 8, 2, 3, 4}));
    EXPECT_EQ(Selected(), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_EQ(m_peer.Ask("colours"), ColoursOf({5, 9})) << "a move takes them from the other program";
    Flush();
    yoreltest::SaveScreen("page_sorter_programs_after_move.png", 0, 0, 1024, 440);
    ASSERT_TRUE(m_document->Undo());
    EXPECT_EQ(Colours(m_document), ColoursOf({0, 1, 2, 3, 4})) << "one undo step takes the drop back";
    EXPECT_EQ(m_peer.Ask("undo"), ColoursOf({5, 6, 7, 8, 9})) << "one undo step brings them back there";
}

TEST_F(PageSorterDragProgramsTest, ADropWithCtrlHeldCopiesThePages)
{
    DragFromPeerAndDrop(true);
    EXPECT_EQ(Colours(m_document), ColoursOf({0, 1, 6, 7, 8, 2, 3, 4}));
    EXPECT_EQ(m_peer.Ask("colours"), ColoursOf({5, 6, 7, 8, 9})) << "a copy leaves them there";
    ASSERT_TRUE(m_document->Undo());
    EXPECT_EQ(Colours(m_document), ColoursOf({0, 1, 2, 3, 4}));
    EXPECT_EQ(m_peer.Ask("undo"), "failed") << "nothing to undo there";
}
} // namespace sorterprogramstest
