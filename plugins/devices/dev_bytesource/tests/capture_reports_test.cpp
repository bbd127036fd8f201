// The capture device thread's reading of protocol reports.
#include <gtest/gtest.h>

#include "YBSCaptureReports.h"

namespace
{
using Action = YBSCaptureAction;

// One row of the script: the arguments for Handle, then the action expected back. The members
// after kind are compared only for Pen rows; elsewhere their zeros are fillers.
struct Report
{
    int32_t code;
    uint32_t index;
    uint32_t value;
    float x;
    float y;
    // What comes of it.
    Action::Kind kind;
    uint32_t eventCode;
    float outX;
    float outY;
};

TEST(CaptureReportsTest, PenStrokesButtonsStatusAndEnd)
{
    // The rows build on each other, so their order matters. The first move finds pen 0 up and
    // comes out as a down; the down after it finds the pen already down and comes out as a move to
    // 3, 4. The second up finds the pen up again and gives nothing.
    const Report script[] = {
        {YBS_REPORT_PEN_MOVE, 0, 5, 1, 2, Action::Pen, YBSCaptureReports::YCS_DATA_DOWN, 1, 2},
        {YBS_REPORT_PEN_DOWN, 0, 5, 3, 4, Action::Pen, YBSCaptureReports::YCS_DATA_MOVE, 3, 4},
        // The up carries the last stored position, not its own.
        {YBS_REPORT_PEN_UP, 0, 6, 9, 9, Action::Pen, YBSCaptureReports::YCS_DATA_UP, 3, 4},
        {YBS_REPORT_PEN_UP, 0, 6, 9, 9, Action::None, 0, 0, 0},
        // Pen 1 is the second of two; 2 is beyond them.
        {YBS_REPORT_PEN_DOWN, 1, 0, 7, 8, Action::Pen, YBSCaptureReports::YCS_DATA_DOWN, 7, 8},
        {YBS_REPORT_PEN_DOWN, 2, 0, 7, 8, Action::None, 0, 0, 0},
        {YBS_REPORT_PEN_UP, 0xFFFFFFFFu, 0, 0, 0, Action::None, 0, 0, 0},
        {YBS_REPORT_BUTTON, 3, 0, 0, 0, Action::Button, 0, 0, 0},
        {YBS_REPORT_STATUS, 0x10, 0x01, 0, 0, Action::Flags, 0, 0, 0},
        {YBS_REPORT_NONE, 0, 0, 0, 0, Action::None, 0, 0, 0},
        {999, 0, 0, 0, 0, Action::None, 0, 0, 0},
        {YBS_REPORT_DISCONNECTED, 3, 0, 0, 0, Action::None, 0, 0, 0},
        {YBS_REPORT_DISCONNECTED, 0, 0, 0, 0, Action::End, 0, 0, 0},
    };
    // One object serves all rows, since it carries the pen state between them. With two pens,
    // indices 0 and 1 are valid.
    YBSCaptureReports reports(2, true);
    for (const Report& r : script)
    {
        const Action a = reports.Handle(r.code, r.index, r.value, YOSPOINT{r.x, r.y});
        SCOPED_TRACE(testing::Message() << "code " << r.code << " index " << r.index);
        // Stops the test at the first wrong kind, as later rows rely on the state left by earlier
        // ones.
        ASSERT_EQ(r.kind, a.kind);
        if (a.kind == Action::Pen)
        {
            EXPECT_EQ(r.eventCode, a.code);
            EXPECT_EQ(r.index, a.pen);
            EXPECT_EQ(r.value, a.value);
            EXPECT_FLOAT_EQ(r.outX, a.point.x);
            EXPECT_FLOAT_EQ(r.outY, a.point.y);
        }
        if (a.kind == Action::Button)
        {
            // A button's number arrives as the index and leaves as the value: 3 here, though the
            // row's own value is 0.
            EXPECT_EQ(r.index, a.value);
        }
        if (a.kind == Action::Flags)
        {
            // Status (set 0x10, clear 0x01) becomes ModifyFlags(remove, add).
            EXPECT_EQ(0x10u, a.add);
            // Both masks are those of the single status row, so another status row would need its
            // own expected values.
            EXPECT_EQ(0x01u, a.remove);
        }
    }
}

TEST(CaptureReportsTest, WithoutADeviceOnlyTheEndCounts)
{
    YBSCaptureReports reports(0, false);
    for (int32_t code : {YBS_REPORT_PEN_DOWN, YBS_REPORT_PEN_MOVE, YBS_REPORT_PEN_UP, YBS_REPORT_BUTTON,
                         YBS_REPORT_STATUS})
        EXPECT_EQ(Action::None, reports.Handle(code, 0, 1, YOSPOINT{1, 1}).kind) << code;
    // The same object still answers End after ignoring everything before it.
    EXPECT_EQ(Action::End, reports.Handle(YBS_REPORT_DISCONNECTED, 0, 0, YOSPOINT{0, 0}).kind);
}
} // namespace
