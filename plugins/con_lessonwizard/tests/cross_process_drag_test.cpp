// Two wizard processes on one X server: a place of the other program's
// choice pool dragged with the real pointer onto this program's pool is
// refused (its item numbers mean nothing here), while a drag inside this
// pool at the same spot still moves. The other program is this test binary
// started again, running only TransferPeer.Serve. Screenshot:
// lessonwizard_drag_from_other_process.png.
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "LogRingReader.h"
#include "PeerProcess.h"
#include "SelectStepSupport.h"
#include "XdotoolHand.h"
#include "YICActivityItem.h"
#include "YICChoicePoolItemDisplay.h"
#include "YICLayoutFunctions.h"
#include "YICRefineActivityStep.h"

namespace wizardui
{
namespace
{
using yoreltest::PumpFor;
using yoreltest::PumpUntil;

// The dialog is 636 wide on a 1024 screen: the peer's stands at the left,
// this program's at the right, so the peer's first places and this one's
// places from the fifth on show whichever lies on top.
constexpr int kPeerLeft = 0;
constexpr int kOwnLeft = 388;
constexpr int kTop = 40;
constexpr int kCovered = 636;

YICChoicePoolItemDisplay* RefinePool(YICLessonWizardWindowImpl* run)
{
    auto* step = dynamic_cast<YICRefineActivityStep*>(run->GetStep(YIC_STEP_REFINE));
    return step != nullptr ? step->GetPoolDisplay() : nullptr;
}

std::string PoolOrder(YICLessonWizardWindowImpl* run)
{
    auto* step = dynamic_cast<YICRefineActivityStep*>(run->GetStep(YIC_STEP_REFINE));
    std::string text;
    for (const YDKPtr<YICActivityItemDAO>& item : YICElementsAs<YICActivityItemDAO>(step->GetChoicePool()))
        text += std::to_string(item->GetIds().entityID) + " ";
    return text;
}

// The dialog moved to (left, kTop), once the screen has it there.
void MoveDialog(int left)
{
    GtkWindow* top = yoreltest::TopLevelTitled("Activity Wizard");
    ASSERT_NE(top, nullptr);
    gtk_window_move(top, left, kTop);
    ASSERT_TRUE(PumpUntil([&] {
        gint x = -1, y = -1;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(top)), &x, &y);
        return x == left && y == kTop;
    }));
    PumpFor(std::chrono::milliseconds(200));
}

GdkPoint Middle(YICChoicePoolItemDisplay* pool, const YOSRECT& r)
{
    const YOSPOINT at = OnScreen(pool->GetWindow(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return GdkPoint{int(at.x), int(at.y)};
}

// The peer: the dialog on its refine step at the left; "select N" selects
// place N alone and answers the middle of its picture on the screen,
// "pool" answers the pool's entities in order.
using TransferPeer = WizardTest;

TEST_F(TransferPeer, Serve)
{
    if (std::getenv("YWS_TRANSFER_PEER") == nullptr)
        GTEST_SKIP() << "runs only as the peer of the two-program tests";
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [&](YICLessonWizardWindowImpl* run) {
        RegisterDragFormat();
        ToRefineStep(run);
        ASSERT_NE(RefinePool(run), nullptr);
        MoveDialog(kPeerLeft);
        yoreltest::ServePeer([&](const std::string& line) -> std::string {
            YICChoicePoolItemDisplay* pool = RefinePool(run);
            if (line == "pool")
                return PoolOrder(run);
            if (line.compare(0, 7, "select ") == 0)
            {
                const size_t place = std::stoul(line.substr(7));
                if (place >= pool->GetCells().size() || pool->GetCells()[place].item.IsNull())
                    return "no item";
                pool->GetSelectionManager()->ClearSelection();
                pool->GetSelectionManager()->Select(uint32_t(place));
                const GdkPoint at = Middle(pool, pool->GetCells()[place].picture);
                return std::to_string(at.x) + " " + std::to_string(at.y);
            }
            return "unknown";
        });
        run->Cancel();
    });
}

using CrossProcessDragTest = WizardTest;

TEST_F(CrossProcessDragTest, APlaceOfAnotherWizardIsRefusedAndOneOfThisPoolStillMoves)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [&](YICLessonWizardWindowImpl* run) {
        RegisterDragFormat();
        ToRefineStep(run);
        YICChoicePoolItemDisplay* pool = RefinePool(run);
        ASSERT_NE(pool, nullptr);
        MoveDialog(kOwnLeft);
        yoreltest::PeerProcess peer;
        ASSERT_TRUE(peer.Start(std::chrono::seconds(240))) << "the second wizard did not reach its refine step";
        const std::string peerBefore = peer.Ask("pool");
        const std::string before = PoolOrder(run);
        std::istringstream at(peer.Ask("select 0"));
        GdkPoint from{-1, -1};
        at >> from.x >> from.y;
        ASSERT_TRUE(from.x >= 0 && from.x < kOwnLeft) << "the peer's first place where this dialog does not lie";
        const std::vector<YIC_ITEM_DISPLAY_INFO>& cells = pool->GetCells();
        ASSERT_GE(cells.size(), 8u);
        const GdkPoint onto = Middle(pool, cells[7].cell);
        ASSERT_GT(onto.x, kCovered);

        // Held over this pool: the other program's drag has reached it. The
        // drop is refused for its process, which the pool checks right after
        // the bytes' size and count, whatever items they name.
        const char* refused = "Drag data of another process dropped";
        const size_t refusals = yoreltest::ErrorsHolding(refused).size();
        ASSERT_TRUE(yoreltest::Xdotool(yoreltest::DragArguments(from, onto, false)));
        ASSERT_TRUE(PumpUntil([&] { return pool->IsDragging(); })) << "the drag never came over the pool";
        PumpFor(std::chrono::milliseconds(300));
        yoreltest::SaveScreen("lessonwizard_drag_from_other_process.png", 0, kTop, 1024, 652);
        ASSERT_TRUE(yoreltest::Xdotool("mouseup 1"));
        EXPECT_TRUE(PumpUntil([&] { return yoreltest::ErrorsHolding(refused).size() > refusals; }))
            << "the drop was not read and refused";
        EXPECT_TRUE(PumpUntil([&] { return !pool->IsDragging(); }));
        PumpFor(std::chrono::milliseconds(300));
        EXPECT_EQ(PoolOrder(run), before) << "nothing moves here";
        EXPECT_EQ(peer.Ask("pool"), peerBefore) << "nor there";

        // The same spot takes a place of this pool: the fifth moves after the eighth.
        YOMSelectionManager* selection = pool->GetSelectionManager();
        selection->ClearSelection();
        selection->Select(4);
        const GdkPoint own = Middle(pool, cells[4].picture);
        ASSERT_GT(own.x, kCovered);
        std::istringstream entities(before);
        const std::vector<std::string> ids{std::istream_iterator<std::string>(entities),
                                           std::istream_iterator<std::string>()};
        ASSERT_GE(ids.size(), 5u);
        std::vector<bool> moved(ids.size(), false);
        moved[4] = true;
        std::string expected;
        for (size_t index : YICPlanPoolMove(moved, 7).order)
            expected += ids[index] + " ";
        ASSERT_TRUE(yoreltest::Xdotool(yoreltest::DragArguments(own, onto)));
        EXPECT_TRUE(PumpUntil([&] { return PoolOrder(run) != before; }));
        EXPECT_EQ(PoolOrder(run), expected);
        EXPECT_TRUE(peer.Stop());
        run->Cancel();
    });
}
} // namespace
} // namespace wizardui
