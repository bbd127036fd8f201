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
} // namespace
