// The master device's rules: handset ranges in registry order, feedback split
// by unit range and student id, responses renumbered, and the started and
// stopped gates of one device and of the whole set.
#include <gtest/gtest.h>

#include "YVDMasterRules.h"

namespace
{
YVDFeedbackForm ForUnit(int32_t unit, int32_t student = -1)
{
    YVDFeedbackForm f;
    f.unit = unit;
    f.studentId = student;
    f.kind = YVD_FEEDBACK_VALUE;
    f.value = unit;
    return f;
}

TEST(VoteMaster, HandsetRangesFollowTheRegistryOrder)
{
    // B is listed before A: B from 0, A from 32.
    std::vector<YVDUnitEntry> devices = {{L"0x0000000A", 32, true, 7}, {L"0x0000000B", 32, true, 7}};
    YVDNumberUnits({L"0x0000000B", L"0x0000000A"}, &devices);
    EXPECT_EQ(devices[1].unitBase, 0);
    EXPECT_EQ(devices[0].unitBase, 32);

    // A detached receiver takes no range; one not listed keeps its base.
    devices = {{L"0x00000001", 32, true, 0}, {L"0x00000002", 32, false, 0}, {L"0x00000003", 16, true, 0},
               {L"0x00000009", 8, true, 99}};
    YVDNumberUnits({L"0x00000002", L"0x00000001", L"0x00000003"}, &devices);
    EXPECT_EQ(devices[1].unitBase, 0);
    EXPECT_EQ(devices[0].unitBase, 0);
    EXPECT_EQ(devices[2].unitBase, 32);
    EXPECT_EQ(devices[3].unitBase, 99);
}

TEST(VoteMaster, FeedbackIsSplitByUnitRangeAndStudent)
{
    const std::vector<YVDFeedbackTarget> targets = {
        {false, -1, 0, 32}, {false, -1, 32, 32}, {true, 12, 0, 0}, {true, -1, 0, 0}};
    std::vector<size_t> unaddressed;
    const auto split =
        YVDSplitFeedback({ForUnit(40), ForUnit(3), ForUnit(64), ForUnit(-1, 12), ForUnit(-1, 13)}, targets,
                         &unaddressed);
    ASSERT_EQ(split.size(), 4u);
    ASSERT_EQ(split[0].size(), 1u);
    EXPECT_EQ(split[0][0].unit, 3);
    // Unit 40 reaches the second receiver as its unit 8, with its value.
    ASSERT_EQ(split[1].size(), 1u);
    EXPECT_EQ(split[1][0].unit, 8);
    EXPECT_EQ(split[1][0].value, 40);
    // The student device of student 12 gets only its entry.
    ASSERT_EQ(split[2].size(), 1u);
    EXPECT_EQ(split[2][0].studentId, 12);
    EXPECT_TRUE(split[3].empty());
    EXPECT_EQ(unaddressed, std::vector<size_t>{3});

    // A range at the top of the numbers does not wrap.
    const auto top = YVDSplitFeedback({ForUnit(-5), ForUnit(INT32_MAX)}, {{false, -1, INT32_MAX - 1, 32}}, nullptr);
    ASSERT_EQ(top[0].size(), 1u);
    EXPECT_EQ(top[0][0].unit, 1);
}

TEST(VoteMaster, ResponsesAreNumberedIntoTheMastersRange)
{
    EXPECT_EQ(YVDMasterUnit(3, 32), 35);
    EXPECT_EQ(YVDMasterUnit(0, 0), 0);
    EXPECT_EQ(YVDMasterUnit(-1, 32), -1);
}

TEST(VoteMaster, OneStartedAndOneStoppedPass)
{
    // A device's hook: a second started and a stopped before any started are
    // swallowed.
    YVDStartedGate gate;
    EXPECT_FALSE(gate.OnStopped());
    EXPECT_TRUE(gate.OnStarted());
    EXPECT_FALSE(gate.OnStarted());
    EXPECT_TRUE(gate.OnStopped());
    EXPECT_FALSE(gate.OnStopped());
    // A start refused before started: its stopped passes, once.
    gate.OnStarting();
    EXPECT_TRUE(gate.OnStopped());
    EXPECT_FALSE(gate.OnStopped());
    // A start that reports started alternates as before.
    gate.OnStarting();
    EXPECT_TRUE(gate.OnStarted());
    EXPECT_FALSE(gate.OnStarted());
    EXPECT_TRUE(gate.OnStopped());
    EXPECT_FALSE(gate.OnStopped());

    // Three devices started; one whose transport refused reported at once,
    // which the master hears after its start (it holds its lock meanwhile).
    // The master posts started once, after the third, and stopped once,
    // after the last.
    int a = 0, b = 0, c = 0, outside = 0;
    YVDStartMap map;
    map.Add(&a);
    map.Add(&b);
    map.Add(&c);
    EXPECT_FALSE(map.OnStarted(&a));
    EXPECT_FALSE(map.OnStarted(&b));
    EXPECT_TRUE(map.OnStarted(&c));
    EXPECT_TRUE(map.OnStarted(&outside));
    EXPECT_FALSE(map.OnStopped(&b));
    EXPECT_FALSE(map.OnStopped(&a));
    EXPECT_TRUE(map.OnStopped(&c));
    EXPECT_TRUE(map.Empty());
}
} // namespace
