// Stroke texts replayed through devices made by CreateDevice, as the device
// source's thread posts them, and what every device then delivers.
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureReplay.h"

namespace
{
using capturetest::DeviceTest;
using capturetest::Drain;
using capturetest::Replay;
using capturetest::StrokeLog;

// Adds nothing to DeviceTest but the name of the suite. A StrokeLog listens to a device under a
// label, Replay posts the text as that device's input, and after Drain the text under the label is
// what the device delivered.
class Routing : public DeviceTest
{
};

TEST_F(Routing, AStrokeIsCutAtTheEdgeAndStartsAgainInside)
{
    YDKPtr<YCSDevice> board = Make(3, 1);
    StrokeLog log;
    log.Listen(board, "board");
    // The stroke leaves at x 1100. It is ended at the last point inside, 500 250, not at a
    // computed point on the edge, and the first move back inside is turned into a down at 900 400.
    Replay(board, "down 100 100\n"
                  "move 500 250\n"
                  "move 1100 250   # leaves the shape\n"
                  "move 1200 300\n"
                  "move 900 400    # back inside\n"
                  "up 900 400\n"
                  "down 2000 2000  # outside, no stroke\n"
                  "move 2100 2000\n"
                  "up 2100 2000\n"
                  "down 10 10\n"
                  "up 10 10\n");
    Drain();
    // The stroke begun at 2000 2000 leaves no line at all, and the last one shows that it does not
    // hold back a stroke that follows.
    EXPECT_EQ(log.Text("board"), "down 100 100\n"
                                 "move 500 250\n"
                                 "up 500 250\n"
                                 "down 900 400\n"
                                 "up 900 400\n"
                                 "down 10 10\n"
                                 "up 10 10\n");
}

TEST_F(Routing, PointsAreMappedAndUnclippedDevicesPassOutsidePoints)
{
    YDKPtr<YCSDevice> bar = Make(2, 1);
    StrokeLog log;
    log.Listen(bar, "bar");
    Replay(bar, "down 10 20\nmove 1500 20\nup 1500 20\n");
    Drain();
    // 10 + 100 = 110 and 20 + 200 = 220. The move to 1500 is outside, so the stroke ends at its
    // last point and the real up adds nothing.
    EXPECT_EQ(log.Text("bar"), "down 110 220\nup 110 220\n") << "mapped by (100, 200), cut at the surface";

    log.Clear();
    ASSERT_TRUE(bar->SetFlags(YCS_DEVICE_UNCLIPPED));
    Replay(bar, "down 1500 20\nmove 1600 -300\nup 1600 -300\n");
    Drain();
    // The mapping still applies without clipping: 1500 + 100 = 1600, 1600 + 100 = 1700 and -300 +
    // 200 = -100.
    EXPECT_EQ(log.Text("bar"), "down 1600 220\nmove 1700 -100\nup 1700 -100\n");
}

TEST_F(Routing, AnExtendedSurfaceDeliversEveryPointOnceOnItsBoardAndOnceOnTheSurface)
{
    YDKPtr<YCSDevice> left = Make(3, 1);
    YDKPtr<YCSDevice> right = Make(3, 2);
    YDKPtr<YCSDevice> surface = Virtual(40, 0, 0x13, L"Surface", Rect(0, 0, 2000, 500));
    ASSERT_TRUE(left->SetParent(surface, YCS_RELATION_BUTTONS | YCS_RELATION_POINTS, Translation(0, 0)));
    // The right board starts at x 1000 of the surface, so its point 100 100 arrives there as 1100
    // 100. The left board keeps its coordinates.
    ASSERT_TRUE(right->SetParent(surface, YCS_RELATION_BUTTONS | YCS_RELATION_POINTS, Translation(1000, 0)));
    StrokeLog log;
    log.Listen(left, "left");
    log.Listen(right, "right");
    log.Listen(surface, "surface");

    Replay(right, "down 100 100\nmove 200 150\nup 200 150\nbutton 7\n");
    Replay(left, "down 5 5\nup 5 5\nbutton 9\n");
    Drain();
    EXPECT_EQ(log.Text("right"), "down 100 100\nmove 200 150\nup 200 150\nbutton 7\n");
    EXPECT_EQ(log.Text("left"), "down 5 5\nup 5 5\nbutton 9\n") << "the surface's copies are refused";
    EXPECT_EQ(log.Text("surface"), "down 1100 100\nmove 1200 150\nup 1200 150\nbutton 7\n"
                                   "down 5 5\nup 5 5\nbutton 9\n");
    // Four events on the right, three on the left and seven on the surface. The total catches one
    // delivered twice.
    EXPECT_EQ(log.Count(), 14u);
}

// The surface's copies are made again and again for a long stroke: each
// carries its own record alone, a button's zero past its end, whatever the
// copy before it held.
TEST_F(Routing, EveryCopyForTheSurfaceHoldsItsOwnRecordOnly)
{
    YDKPtr<YCSDevice> board = Make(3, 2);
    YDKPtr<YCSDevice> surface = Virtual(44, 0, 0x13, L"Surface", Rect(0, 0, 2000, 500));
    // Points are moved to x 1020 to 1319 and y 10 to 309, inside the 2000 by 500 surface, so no
    // stroke is cut and the count of moves stays exact.
    ASSERT_TRUE(board->SetParent(surface, YCS_RELATION_BUTTONS | YCS_RELATION_POINTS, Translation(1000, 0)));
    capturetest::EventRecorder recorder;
    std::mutex lock;
    std::vector<std::string> seen;
    recorder.OnEach([&](YOSEvent* event) {
        const YOS_EVENT_RECORD* record = event->GetData();
        const uint32_t code = event->GetCode() & 0xFFFFu;
        // Downs and ups are left out, so a round adds 300 moves and one button to the list.
        if (code != YCS_DEVICE_DATA_BUTTON && code != YCS_DEVICE_DATA_MOVE)
            return;
        const size_t size = code == YCS_DEVICE_DATA_BUTTON ? sizeof(YCS_DEVICE_BUTTON_RECORD) : sizeof(YCS_DEVICE_DATA_RECORD);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(record);
        bool zeros = true;
        // Looks at the bytes between the end of the shorter button record and the size of a point
        // record; left over data of the move before would show there. For a move the loop has
        // nothing to check and zeros stays true.
        for (size_t i = size; i < sizeof(YCS_DEVICE_DATA_RECORD); ++i)
            zeros = zeros && bytes[i] == 0;
        std::ostringstream line;
        line << code << " " << record->size << " " << zeros;
        if (code == YCS_DEVICE_DATA_BUTTON)
            line << " " << reinterpret_cast<const YCS_DEVICE_BUTTON_RECORD*>(record)->value;
        // The recorder may call from another thread than the test's, so the list is written and
        // read under the lock.
        std::lock_guard<std::mutex> hold(lock);
        seen.push_back(line.str());
    });
    recorder.Listen(SourceOf(surface));
    // Several rounds make long and short records alternate: a button follows 300 moves and is
    // followed by moves again.
    for (int round = 0; round < 3; ++round)
    {
        std::string stroke = "down 10 10\n";
        for (int i = 0; i < 300; ++i)
            stroke += "move " + std::to_string(20 + i) + " " + std::to_string(10 + i % 400) + "\n";
        Replay(board, stroke + "up 400 10\nbutton " + std::to_string(round + 5) + "\n");
        Drain();
    }
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(seen.size(), 3u * 301);
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 300; ++i)
            EXPECT_EQ(seen[round * 301 + i], std::to_string(YCS_DEVICE_DATA_MOVE) + " " +
                                                 std::to_string(sizeof(YCS_DEVICE_DATA_RECORD)) + " 1");
        // The button is the last entry of its round, at 300, 601 and 902, with the values 5, 6 and
        // 7.
        EXPECT_EQ(seen[round * 301 + 300], std::to_string(YCS_DEVICE_DATA_BUTTON) + " " +
                                               std::to_string(sizeof(YCS_DEVICE_BUTTON_RECORD)) + " 1 " +
                                               std::to_string(round + 5));
    }
}

TEST_F(Routing, AnExclusiveChildTakesThePointsFromItsParent)
{
    YDKPtr<YCSDevice> board = Make(3, 1);
    YDKPtr<YCSDevice> area = Virtual(41, 0, 0x13, L"Area", Rect(0, 0, 200, 200));
    // The area covers x 500 to 700 of the board. Going down, the translation is taken off: 600
    // becomes 100 in the area.
    ASSERT_TRUE(area->SetParent(board, YCS_RELATION_DOWNWARD | YCS_RELATION_POINTS | YCS_RELATION_EXCLUSIVE,
                                Translation(500, 0)));
    StrokeLog log;
    log.Listen(board, "board");
    log.Listen(area, "area");
    Replay(board, "down 100 100\n"
                  "move 300 100\n"
                  "move 600 100   # into the area\n"
                  "move 650 100\n"
                  "move 800 100   # out of it: the area cuts its stroke\n"
                  "move 850 100\n"
                  "up 850 100\n");
    Drain();
    // Entering the area ends the board's stroke at its last own point, 300 100. The move to 800 is
    // 300 in the area, past its width of 200, so it ends the area's stroke at 150 100. That move
    // appears on neither device, and the board starts again at 850 100.
    EXPECT_EQ(log.Text("board"), "down 100 100\nmove 300 100\nup 300 100\ndown 850 100\nup 850 100\n");
    EXPECT_EQ(log.Text("area"), "down 100 100\nmove 150 100\nup 150 100\n");
}

TEST_F(Routing, ButtonsGoDownOnlyToChildrenThatAskForThem)
{
    YDKPtr<YCSDevice> board = Make(3, 1);
    YDKPtr<YCSDevice> buttons = Virtual(42, 0, 0x13, L"Buttons", Rect(0, 0, 1000, 500));
    YDKPtr<YCSDevice> points = Virtual(43, 0, 0x13, L"Points", Rect(0, 0, 1000, 500));
    // A null transform leaves coordinates as they are. Each child asks for one kind of event, so a
    // kind sent to the wrong child would show in its log.
    ASSERT_TRUE(buttons->SetParent(board, YCS_RELATION_DOWNWARD | YCS_RELATION_BUTTONS, nullptr));
    ASSERT_TRUE(points->SetParent(board, YCS_RELATION_DOWNWARD | YCS_RELATION_POINTS, nullptr));
    StrokeLog log;
    log.Listen(board, "board");
    log.Listen(buttons, "buttons");
    log.Listen(points, "points");
    Replay(board, "button 3\ndown 1 2\nup 1 2\n");
    Drain();
    EXPECT_EQ(log.Text("board"), "button 3\ndown 1 2\nup 1 2\n");
    EXPECT_EQ(log.Text("buttons"), "button 3\n");
    EXPECT_EQ(log.Text("points"), "down 1 2\nup 1 2\n");
}

TEST_F(Routing, OutsideTheOwnerProcessEventsPassUnchanged)
{
    // Starts the system again as a process that does not own the devices. Clipping and mapping are
    // left to the owner, so doing them here too would change events a second time.
    Restart(false);
    YDKPtr<YCSDevice> board;
    ASSERT_TRUE(m_oDeviceFactory->CreateDevice(3, 1, 0, &board));
    StrokeLog log;
    log.Listen(board, "board");
    // A move without a down and far outside the shape: it is neither dropped nor turned into a
    // down.
    Replay(board, "move 5000 -7\nup 5000 -7\n");
    Drain();
    EXPECT_EQ(log.Text("board"), "move 5000 -7\nup 5000 -7\n");
}

TEST_F(Routing, RecordsTooShortForTheirCodeAreDropped)
{
    YDKPtr<YCSDevice> board = Make(3, 1);
    StrokeLog log;
    log.Listen(board, "board");
    YDKPtr<YOSEventSource> source = SourceOf(board);
    YOS_EVENT_RECORD shortPoint = {};
    // Long enough for a plain event record but shorter than a point or a button record, so the
    // code in the id asks for more bytes than the size promises.
    shortPoint.size = YOS_EVENT_RECORD_LONG_SIZE;
    shortPoint.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_DOWN);
    shortPoint.sender = source.Get();
    shortPoint.senderAccessor = YOSEventValueAccessor;
    shortPoint.data = board.Get();
    shortPoint.dataAccessor = YOSEventValueAccessor;
    // The refusal comes from the post itself, before anything is queued. The same record is then
    // tried with a button's code, which needs a longer record too.
    EXPECT_FALSE(YCSPostRecord(source, &shortPoint));
    shortPoint.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_BUTTON);
    EXPECT_FALSE(YCSPostRecord(source, &shortPoint));
    // A valid stroke afterwards shows that the refused down left no stroke open and that the
    // device still delivers.
    Replay(board, "down 1 1\nup 1 1\n");
    Drain();
    EXPECT_EQ(log.Text("board"), "down 1 1\nup 1 1\n");
}
} // namespace
