// Remote device records on a clock the test moves: upgrade counting and
// the defective state, binding fall-back, silence, the duplicate filter,
// the sampled poll line and the bind-action table.
#include <gtest/gtest.h>

#include <vector>

#include "RadiolinkTestSupport.h"
#include "YBSMessage.h"
#include "YDKGlobals.h"

namespace
{
using ybstest::ManualClock;

// One device record whose time moves only when a test advances the clock, with the global logger
// replaced by a recording one so that tests can count log lines.
class DeviceDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_oDebug.Attach(&m_log);
        m_device.Attach(new YBSDeviceData(0x01050102, 0xA0B0C0D0, &m_clock));
        m_device->SetAddress(0x5601);
    }
    // The logger is a member of the fixture, so the global pointer has to let go of it before the
    // fixture is destroyed.
    void TearDown() override { g_oDebug.Detach(); }

    // A frame header from the device: group, identifier, sequence number.
    static std::vector<uint8_t> Frame(uint8_t group, uint8_t identifier, uint8_t sequence)
    {
        // The frame has its full size because IsMessageValid gets a bare pointer and no length.
        std::vector<uint8_t> frame(YBS_FRAME_SIZE, 0);
        frame[YBS_FRAME_SEQUENCE] = sequence;
        YBSPutU16(&frame[YBS_FRAME_SOURCE], 0x5601);
        frame[YBS_FRAME_GROUP] = group;
        frame[YBS_FRAME_IDENTIFIER] = identifier;
        return frame;
    }
    // Moves the clock in steps, the device polling after each, so that only
    // the state's own timing matters.
    void PassPolling(uint32_t milliseconds)
    {
        // 5001 ms become five steps of 1000 and one of 1. A single jump of that size would exceed
        // the 4500 ms a device may stay silent, and GetAction would answer with a disconnect
        // instead of the state's own action.
        for (uint32_t passed = 0; passed < milliseconds; passed += 1000)
        {
            m_clock.Advance(std::min<uint32_t>(1000, milliseconds - passed));
            m_device->SetPoll();
        }
    }

    // Members are destroyed in reverse order: the record goes first, while the clock it points to
    // and the logger still exist.
    yoreltest::RecordingLogger m_log;
    ManualClock m_clock;
    YDKPtr<YBSDeviceData> m_device;
};

TEST_F(DeviceDataTest, SixthUpgradeEndInARowMakesTheDeviceDefective)
{
    for (int i = 0; i < 5; ++i)
        m_device->SetState(DEVICE_STATE_UPGRADE_ENDED);
    EXPECT_EQ(DEVICE_STATE_UPGRADE_ENDED, m_device->GetState());
    // Reaching the running state in between starts the count again.
    m_device->SetState(DEVICE_STATE_RUNNING);
    // These four and the one ended through the flag make five, so the state still holds and the
    // next one is the sixth. Without the restart by the running state, the first of these would
    // already have been the sixth.
    for (int i = 0; i < 4; ++i)
        m_device->SetState(DEVICE_STATE_UPGRADE_ENDED);
    // Ending an upgrade through its flag counts the same.
    m_device->SetUpgradeInProgress(true);
    m_device->SetUpgradeInProgress(false);
    EXPECT_EQ(DEVICE_STATE_UPGRADE_ENDED, m_device->GetState());
    m_device->SetState(DEVICE_STATE_UPGRADE_ENDED);
    EXPECT_EQ(DEVICE_STATE_DEFECTIVE, m_device->GetState());

    // Final: no state changes it, and its frames are dropped with the line.
    for (uint32_t state : {DEVICE_STATE_RUNNING, DEVICE_STATE_UNBOUND, DEVICE_STATE_BOUND})
        m_device->SetState(state);
    EXPECT_EQ(DEVICE_STATE_DEFECTIVE, m_device->GetState());
    const std::vector<uint8_t> frame = Frame(0x10, 0x20, 1);
    EXPECT_FALSE(m_device->IsMessageValid(frame.data()));
    EXPECT_EQ(1u, m_log.Count(L"2 Message dropped for Defective ProductID:1050102, DeviceID:A0B0C0D0, Src "
                              L"Addr:5601 CmdGrp:10 MsgID:20"));
    // Every 5 s the periodic check reports it.
    PassPolling(5001);
    // Reporting starts the next period, so asking again at the same moment gives nothing.
    EXPECT_EQ(YBS_ACTION_DEFECTIVE, m_device->GetAction());
    EXPECT_EQ(YBS_ACTION_NONE, m_device->GetAction());
}

TEST_F(DeviceDataTest, UnconfirmedBindingFallsBackToUnboundAfterFiveSeconds)
{
    m_device->BindDevice(0x5607);
    EXPECT_EQ(0x5607, m_device->GetAddress());
    EXPECT_EQ(DEVICE_STATE_BIND_ACCEPTED, m_device->GetState());
    // Exactly 5000 ms is still in time; the fall-back needs more than that, hence the single
    // millisecond below.
    PassPolling(5000);
    EXPECT_EQ(YBS_ACTION_NONE, m_device->GetAction());
    EXPECT_EQ(DEVICE_STATE_BIND_ACCEPTED, m_device->GetState());
    PassPolling(1);
    // The caller gets no action for an expired binding; only the state tells of it.
    EXPECT_EQ(YBS_ACTION_NONE, m_device->GetAction());
    EXPECT_EQ(DEVICE_STATE_UNBOUND, m_device->GetState());
}

TEST_F(DeviceDataTest, PeriodicActionsOfWaitingStatesRepeatEveryFiveSeconds)
{
    struct Case
    {
        uint32_t state;
        int32_t action;
    };
    const Case cases[] = {
        {DEVICE_STATE_NEEDS_WIRED_UPGRADE, YBS_ACTION_WIRED_UPGRADE},
        {DEVICE_STATE_WAITING_FOR_UPGRADE, YBS_ACTION_RETRY_UPGRADE},
        {DEVICE_STATE_RUNNING, YBS_ACTION_NONE},
        {DEVICE_STATE_BOUND, YBS_ACTION_NONE},
    };
    // One record passes through all rows. The last two show that running and bound devices that
    // keep polling have no periodic action.
    for (const Case& c : cases)
    {
        m_device->SetState(c.state);
        // The action is not due on entering the state, only once more than 5 s have passed in it.
        EXPECT_EQ(YBS_ACTION_NONE, m_device->GetAction());
        PassPolling(5001);
        EXPECT_EQ(c.action, m_device->GetAction()) << std::hex << c.state;
        EXPECT_EQ(YBS_ACTION_NONE, m_device->GetAction());
        PassPolling(5001);
        EXPECT_EQ(c.action, m_device->GetAction()) << std::hex << c.state;
        // Reporting an action leaves the state as it was; it is up to the caller to move the
        // device on.
        EXPECT_EQ(c.state, m_device->GetState());
    }
}

TEST_F(DeviceDataTest, SilentDeviceIsToBeDisconnected)
{
    m_device->SetState(DEVICE_STATE_RUNNING);
    m_device->SetPoll();
    // 4500 ms is the default poll time-out, and silence has to exceed it: at 4500 the device still
    // counts as present, at 4501 it does not.
    m_clock.Advance(4500);
    EXPECT_EQ(YBS_ACTION_NONE, m_device->GetAction());
    m_clock.Advance(1);
    EXPECT_EQ(YBS_ACTION_DISCONNECT, m_device->GetAction());
    EXPECT_EQ(1u, m_log.Count(L"2 Disconnect Device ProductID:1050102, DeviceID:A0B0C0D0, Addr:5601"));

    // During its upgrade the device may stay silent for 5 s.
    YDKPtr<YBSDeviceData> upgrading;
    upgrading.Attach(new YBSDeviceData(0x01050102, 2, &m_clock));
    upgrading->SetUpgradeInProgress(true);
    // The first value replaces the default limit of 4500, so the same edge now lies between 5000
    // and 5001 ms.
    upgrading->SetTimeouts(5000, 550, 550);
    upgrading->SetPoll();
    m_clock.Advance(5000);
    EXPECT_EQ(YBS_ACTION_NONE, upgrading->GetAction());
    m_clock.Advance(1);
    EXPECT_EQ(YBS_ACTION_DISCONNECT, upgrading->GetAction());
}

TEST_F(DeviceDataTest, DisconnectFlagCountsOnceTheDeviceIsBound)
{
    m_device->SetDisconnect();
    EXPECT_TRUE(m_device->IsDisconnected());
    // A device still binding (states below 0xF000) waits for its time-out.
    EXPECT_EQ(YBS_ACTION_NONE, m_device->GetAction());
    m_device->SetState(DEVICE_STATE_BOUND);
    // The clock has not moved in this test, so the action comes from the flag and not from
    // silence.
    EXPECT_EQ(YBS_ACTION_DISCONNECT, m_device->GetAction());
}

TEST_F(DeviceDataTest, DuplicateFilterDropsARepeatedFrameUntilItIsTurnedOff)
{
    // The first frame is never a duplicate, whatever its number.
    std::vector<uint8_t> frame = Frame(0x10, 0x20, 0xFF);
    EXPECT_TRUE(m_device->IsMessageValid(frame.data()));
    EXPECT_FALSE(m_device->IsMessageValid(frame.data()));
    // Only a number equal to the last one is refused, so 0 after FF passes, as it must when the
    // one-byte counter wraps.
    frame[YBS_FRAME_SEQUENCE] = 0;
    EXPECT_TRUE(m_device->IsMessageValid(frame.data()));
    // Hub reports about the device neither count nor disturb the filter.
    const std::vector<uint8_t> report = Frame(YBS_GROUP_HUB, YBS_MSG_TRANSMIT_STATUS, 0);
    // The report carries the same number 0 as the frame just accepted and still passes twice. The
    // device's own frame is refused right after, so the remembered number has survived the
    // reports.
    EXPECT_TRUE(m_device->IsMessageValid(report.data()));
    EXPECT_TRUE(m_device->IsMessageValid(report.data()));
    EXPECT_FALSE(m_device->IsMessageValid(frame.data()));

    // The first argument holds the bits to set, the second the bits to clear. The options start as
    // 2, which is the filter; clearing that bit turns it off, and the call with 2 and 1 below sets
    // it again.
    m_device->ModifyReadWriteOptions(0, 2);
    EXPECT_TRUE(m_device->IsMessageValid(frame.data()));
    EXPECT_TRUE(m_device->IsMessageValid(frame.data()));
    EXPECT_EQ(0u, m_log.Count(L"no longer supported"));
    // Bit 0 is gone: asking for it is logged, and the other bits still change.
    m_device->ModifyReadWriteOptions(2, 1);
    EXPECT_EQ(1u, m_log.Count(L"2 Checking for same read message is no longer supported"));
    EXPECT_EQ(2u, m_device->GetOptions());
    EXPECT_FALSE(m_device->IsMessageValid(frame.data()));
    // Every frame counts as a poll.
    EXPECT_EQ(9u, m_device->GetPollCount());
}

TEST_F(DeviceDataTest, PollLineIsSampledEveryThreeHundredPolls)
{
    std::vector<size_t> logged;
    for (int poll = 1; poll <= 602; ++poll)
    {
        m_device->SetPoll();
        // The line is written at polls 1, 301 and 601. The polls picked here lie on both sides of
        // each step, so a period one poll too short or too long would change the counts.
        if (poll == 1 || poll == 2 || poll == 300 || poll == 301 || poll == 600 || poll == 601 || poll == 602)
            logged.push_back(m_log.Count(L"1 Poll Received from ProductID:01050102, DeviceID:A0B0C0D0, Addr:5601, "
                                         L"Options:2"));
    }
    EXPECT_EQ((std::vector<size_t>{1, 1, 1, 2, 2, 3, 3}), logged);
}

TEST_F(DeviceDataTest, BindActionTable)
{
    struct Case
    {
        uint32_t state;
        bool targeted;
        int32_t action;
        uint32_t after;
    };
    // A targeted request is accepted from the unbound and pending states without asking. An
    // untargeted one goes to the user and leaves the record pending; it is asked again on every
    // repeat until the state is approved. Running and bound devices answer with removal and keep
    // their state, while unbinding and upgrade-ended ones are accepted and put back to unbound by
    // the request itself.
    const Case cases[] = {
        {DEVICE_STATE_UNBOUND, true, YBS_BIND_ACCEPT, DEVICE_STATE_UNBOUND},
        {DEVICE_STATE_UNBOUND, false, YBS_BIND_ASK_USER, DEVICE_STATE_BIND_PENDING},
        {DEVICE_STATE_BIND_PENDING, true, YBS_BIND_ACCEPT, DEVICE_STATE_BIND_PENDING},
        {DEVICE_STATE_BIND_PENDING, false, YBS_BIND_ASK_USER, DEVICE_STATE_BIND_PENDING},
        {DEVICE_STATE_BIND_APPROVED, false, YBS_BIND_ACCEPT, DEVICE_STATE_BIND_APPROVED},
        {DEVICE_STATE_BIND_APPROVED, true, YBS_BIND_ACCEPT, DEVICE_STATE_BIND_APPROVED},
        {DEVICE_STATE_RUNNING, false, YBS_BIND_REMOVE, DEVICE_STATE_RUNNING},
        {DEVICE_STATE_BOUND, true, YBS_BIND_REMOVE, DEVICE_STATE_BOUND},
        {DEVICE_STATE_UNBINDING, false, YBS_BIND_ACCEPT, DEVICE_STATE_UNBOUND},
        {DEVICE_STATE_UPGRADE_ENDED, true, YBS_BIND_ACCEPT, DEVICE_STATE_UNBOUND},
        {DEVICE_STATE_BIND_ACCEPTED, false, YBS_BIND_IGNORE, DEVICE_STATE_BIND_ACCEPTED},
        {DEVICE_STATE_NEEDS_WIRED_UPGRADE, true, YBS_BIND_IGNORE, DEVICE_STATE_NEEDS_WIRED_UPGRADE},
        {DEVICE_STATE_WAITING_FOR_UPGRADE, false, YBS_BIND_IGNORE, DEVICE_STATE_WAITING_FOR_UPGRADE},
        {DEVICE_STATE_DEFECTIVE, true, YBS_BIND_IGNORE, DEVICE_STATE_DEFECTIVE},
    };
    for (const Case& c : cases)
    {
        // Each row needs a fresh record: the poll count below is exact, and a request may change
        // the state.
        YDKPtr<YBSDeviceData> device;
        device.Attach(new YBSDeviceData(0x01050102, 7, &m_clock));
        device->SetState(c.state);
        EXPECT_EQ(c.action, device->GetBindAction(c.targeted)) << std::hex << c.state << " " << c.targeted;
        EXPECT_EQ(c.after, device->GetState()) << std::hex << c.state << " " << c.targeted;
        // A bind request is a sign of life.
        EXPECT_EQ(1u, device->GetPollCount());
    }
}

TEST_F(DeviceDataTest, TimeoutsDefaultWhereZeroIsGiven)
{
    uint32_t poll = 0, wake = 0, response = 0;
    m_device->GetTimeouts(&poll, &wake, &response);
    EXPECT_EQ((std::vector<uint32_t>{4500, 250, 250}), (std::vector<uint32_t>{poll, wake, response}));
    m_device->SetTimeouts(5000, 550, 0);
    m_device->GetTimeouts(&poll, &wake, &response);
    EXPECT_EQ((std::vector<uint32_t>{5000, 550, 250}), (std::vector<uint32_t>{poll, wake, response}));
    // Zero means the default and not "leave as it is": the 5000 and 550 set before are gone
    // afterwards.
    m_device->SetTimeouts(0, 0, 0);
    m_device->GetTimeouts(&poll, &wake, &response);
    EXPECT_EQ((std::vector<uint32_t>{4500, 250, 250}), (std::vector<uint32_t>{poll, wake, response}));
}

TEST_F(DeviceDataTest, ObjectsKeepTheInterfaceContract)
{
    yoreltest::ExpectInterfaceContract(m_device, {});
}
} // namespace
