// The host in this process (the bus host, on the test's X server) and the
// client in another: interactive_peer, a bus client of the same
// installation, driven line by line. This thread pumps the GTK main loop
// while it waits, as the system program's does.
#include <string>

#include "InteractiveTestSupport.h"
#include "ProcessPeer.h"
#include "WindowTestSupport.h"
#include "YISEventTypes.h"
#include "YISManagerHost.h"
#include "YOSFileSystemImpl.h"

namespace
{
using interactivetest::Board;

// The home folder this process's core started in (each case has another):
// the bus's port file lies in its per-user folder.
std::string CoreHome()
{
    std::string folder = YOSGetUserDataFolder();
    return folder.substr(0, folder.rfind('/'));
}

class TwoProcesses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(YISRegisterEventTypes());
        interactivetest::FreshSettings();
        g_oWindowSystem->SetActiveMonitor(YWS_MONITOR_NONE);
        m_host = new YISManagerHost();
        ASSERT_TRUE(m_host->Start());
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_host->IsWorkerListening(); }));
    }
    void TearDown() override
    {
        if (m_host != nullptr)
        {
            m_host->Stop();
            m_host->Release();
        }
    }
    // The first line from `from` on that starts with the prefix, pumping.
    static std::string Await(yoreltest::ProcessPeer& peer, const std::string& prefix, size_t from = 0)
    {
        std::string found;
        yoreltest::PumpUntil(
            [&] {
                const std::vector<std::string> lines = peer.Lines(from);
                for (const std::string& line : lines)
                    if (line.rfind(prefix, 0) == 0)
                        return !(found = line).empty();
                return false;
            },
            std::chrono::seconds(60));
        return found;
    }
    // Asks for the client's values until they read as wanted.
    static bool ValuesBecome(yoreltest::ProcessPeer& peer, const std::string& wanted)
    {
        std::string last;
        const bool reached = yoreltest::PumpUntil(
            [&] {
                const size_t from = peer.LineCount();
                peer.Command("values");
                last = Await(peer, "values ", from);
                return last == wanted;
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(reached) << "last: " << last << ", wanted: " << wanted;
        return reached;
    }

    YISManagerHost* m_host = nullptr;
};

TEST_F(TwoProcesses, TheClientFollowsTheHostAndItsRequestsAndCalibrationNewsCross)
{
    yoreltest::ProcessPeer peer(INTERACTIVE_PEER, {CoreHome()});
    ASSERT_EQ(Await(peer, "ready"), "ready");
    // style mode scale display device
    ASSERT_TRUE(ValuesBecome(peer, "values 0 147 0 -1 0"));
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS);
    ASSERT_TRUE(m_host->SetMode(YIS_MODE_SECONDARY_BUTTON));
    ASSERT_TRUE(ValuesBecome(peer, "values 2 148 0 -1 0"));
    // A mode the host does not take is refused before it travels.
    peer.Command("mode 149");
    EXPECT_EQ(Await(peer, "mode "), "mode 0");
    peer.Command("mode 147");
    EXPECT_EQ(Await(peer, "mode 1"), "mode 1");
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_host->GetMode() == YIS_MODE_PRIMARY_BUTTON; }));

    // The client's Enable reaches the host, whose board has a calibration.
    YDKPtr<Board> board;
    board.Attach(new Board(70, 0x570, 0));
    interactivetest::StoreCalibration(board, interactivetest::RecordFor(1024, 768));
    m_host->OnDeviceChanged(board, false);
    // It answers for boards of its own (it has none); the request still goes.
    peer.Command("enable 1");
    EXPECT_EQ(Await(peer, "enabled "), "enabled 0");
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_host->IsEnabled() != 0; }));
    // The client has no such board of its own: no device, but the mode, the
    // display and the scale.
    ASSERT_TRUE(ValuesBecome(peer, "values 3 147 33 0 0"));

    // A calibration from the client: started, then cancelled by the host.
    size_t from = peer.LineCount();
    peer.Command("calibrate");
    EXPECT_EQ(Await(peer, "notify 1 0", from), "notify 1 0");
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !m_host->GetCalibrationWindow().IsNull(); }));
    EXPECT_FALSE(m_host->IsEnabled());
    from = peer.LineCount();
    m_host->FinishCalibration();
    EXPECT_EQ(Await(peer, "notify 1 2", from), "notify 1 2");
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_host->GetCalibrationState() == YIS_CALIBRATION_IDLE; }));
    peer.Command("quit");
    EXPECT_EQ(peer.WaitExit(), 0);
}

// A host that starts again is followed by the client: it asks for the
// state again and takes the values the host has then, several times over.
TEST_F(TwoProcesses, AClientFollowsAHostThatStartsAgainWithItsValues)
{
    yoreltest::ProcessPeer peer(INTERACTIVE_PEER, {CoreHome()});
    ASSERT_EQ(Await(peer, "ready"), "ready");
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS);
    ASSERT_TRUE(m_host->SetMode(YIS_MODE_SECONDARY_BUTTON));
    ASSERT_TRUE(ValuesBecome(peer, "values 2 148 0 -1 0"));
    for (int round = 0; round < 4; ++round)
    {
        m_host->Stop();
        ASSERT_TRUE(m_host->Start());
        ASSERT_TRUE(yoreltest::PumpUntil([&] { return m_host->IsWorkerListening(); }));
        EXPECT_TRUE(ValuesBecome(peer, "values 2 148 0 -1 0")) << "round " << round;
    }
    peer.Command("quit");
    EXPECT_EQ(peer.WaitExit(), 0);
}

// The client takes a new scale only from a tenth away from the one it has:
// 1.05 after 1.0 is ignored, 1.2 is taken. Each scale comes with the
// activation of a board whose record was made on this monitor.
TEST_F(TwoProcesses, TheClientTakesOnlyScaleChangesOfATenth)
{
    yoreltest::ProcessPeer peer(INTERACTIVE_PEER, {CoreHome()});
    ASSERT_EQ(Await(peer, "ready"), "ready");
    m_host->ModifyStyle(0, YIS_STYLE_USE_PREVIOUS);
    YOSRECT screen{};
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, 0u, &screen));
    const float width = float(screen.right - screen.left), height = float(screen.bottom - screen.top);
    YDKPtr<Board> last;
    const struct
    {
        float scale;
        const char* values; // style mode scale display device
    } steps[] = {{1.0f, "values 3 147 100 0 0"}, {1.05f, "values 3 147 100 0 0"}, {1.2f, "values 3 147 120 0 0"}};
    uint32_t instance = 80;
    for (const auto& step : steps)
    {
        ASSERT_TRUE(m_host->Enable(0));
        if (!last.IsNull())
            m_host->OnDeviceChanged(last, true);
        // Off in between, as the client sees it: the next values it reads
        // come from the next activation.
        if (!last.IsNull())
        {
            ASSERT_TRUE(yoreltest::PumpUntil(
                [&] {
                    const size_t from = peer.LineCount();
                    peer.Command("values");
                    return Await(peer, "values ", from).rfind("values 2 147 ", 0) == 0;
                },
                std::chrono::seconds(30)));
        }
        YDKPtr<Board> board;
        board.Attach(new Board(instance, 0x580 + instance, 0));
        ++instance;
        interactivetest::StoreCalibration(board, interactivetest::RecordFor(width, height, 1.0f / step.scale));
        m_host->OnDeviceChanged(board, false);
        ASSERT_TRUE(m_host->Enable(1));
        ASSERT_NEAR(m_host->GetScale(), step.scale, 1e-4f);
        EXPECT_TRUE(ValuesBecome(peer, step.values)) << "host scale " << step.scale;
        last = board;
    }
    ASSERT_TRUE(m_host->Enable(0));
    m_host->OnDeviceChanged(last, true);
    peer.Command("quit");
    EXPECT_EQ(peer.WaitExit(), 0);
}
} // namespace
