// Two programs of one desktop in one temporary installation and HOME, each
// loading the tablet device system through the core's loader: the bus
// host's pads are numbered with the module's texts, a client's are not, and
// each manager posts the adding and removal of its own devices. With the
// window system loaded beside, the bus host's interactive pad drives the
// test X server's pointer and a client's pad input does nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

// Last: its macros clash with the names above.
#include <X11/Xlib.h>

namespace
{
constexpr std::chrono::seconds kDeadline(120);

class TabletPrograms : public ::testing::Test
{
protected:
    static std::string Ask(yoreltest::ProcessPeer& peer, const std::string& command, const std::string& answer)
    {
        const size_t from = peer.LineCount();
        peer.Command(command);
        return peer.WaitLine(answer, from, kDeadline);
    }
    // Asks again until the answer is the one expected.
    static bool AskUntil(yoreltest::ProcessPeer& peer, const std::string& command, const std::string& expected)
    {
        const std::string answer = expected.substr(0, expected.find(' '));
        return yoreltest::WaitFor([&] { return Ask(peer, command, answer) == expected; }, kDeadline);
    }
    static std::unique_ptr<yoreltest::ProcessPeer> Start(bool host, bool windows = false)
    {
        std::vector<std::string> arguments = host ? std::vector<std::string>{"host"} : std::vector<std::string>{};
        if (windows)
            arguments.push_back("window");
        std::unique_ptr<yoreltest::ProcessPeer> peer(new yoreltest::ProcessPeer(PAD_PEER, arguments));
        EXPECT_EQ(peer->WaitLine("ready", 0, kDeadline), "ready");
        return peer;
    }
    static void Quit(yoreltest::ProcessPeer& peer)
    {
        const size_t from = peer.LineCount();
        peer.Command("quit");
        EXPECT_EQ(peer.WaitLine("after-shutdown", from, kDeadline), "after-shutdown -") << "services taken back";
        EXPECT_EQ(peer.WaitLine("bye", from, kDeadline), "bye");
    }

    yoreltest::TestInstallation m_installation;
};

TEST_F(TabletPrograms, TheLoadedModuleNumbersPadsWithItsOwnTexts)
{
    std::unique_ptr<yoreltest::ProcessPeer> host = Start(true);
    const size_t from = host->LineCount();
    host->Command("modules");
    ASSERT_EQ(host->WaitLine("modules end", from, kDeadline), "modules end");
    EXPECT_EQ(host->CountLines("kept Tablet Device System", from), 1u);
    EXPECT_EQ(host->CountLines("kept Interactive System", from), 1u) << "the module it requires";

    EXPECT_EQ(Ask(*host, "pad 7", "pad 7"), "pad 7 0 1 1 Teacher Pad");
    EXPECT_EQ(Ask(*host, "pad 9", "pad 9"), "pad 9 1 0 0 Pad 01");
    EXPECT_EQ(Ask(*host, "pad 7", "pad 7"), "pad 7 0 1 1 Teacher Pad") << "the same device again";
    EXPECT_EQ(Ask(*host, "devices", "devices"), "devices 7 9");
    EXPECT_FALSE(host->WaitLine("event 0 0 9", from, kDeadline).empty());
    ASSERT_EQ(Ask(*host, "release 9", "released"), "released 9");
    EXPECT_FALSE(host->WaitLine("event 0 1 9", from, kDeadline).empty());
    EXPECT_TRUE(AskUntil(*host, "devices", "devices 7"));
    Quit(*host);
}

TEST_F(TabletPrograms, AClientKeepsItsPadsOutOfTheNumbering)
{
    std::unique_ptr<yoreltest::ProcessPeer> host = Start(true);
    std::unique_ptr<yoreltest::ProcessPeer> client = Start(false);
    const size_t hostMark = host->LineCount();
    const size_t clientMark = client->LineCount();
    ASSERT_EQ(Ask(*host, "pad 5", "pad 5"), "pad 5 0 1 1 Teacher Pad");
    // The client's pad of the same tablet stays out of the numbering.
    ASSERT_EQ(Ask(*client, "pad 5", "pad 5"), "pad 5 100 0 0 0x0000");
    EXPECT_EQ(Ask(*client, "devices", "devices"), "devices") << "a client lists none";
    EXPECT_EQ(Ask(*host, "devices", "devices"), "devices 5");

    // Each manager posts the adding and the removal of its own device.
    ASSERT_EQ(Ask(*client, "release 5", "released"), "released 5");
    ASSERT_EQ(Ask(*host, "release 5", "released"), "released 5");
    for (yoreltest::ProcessPeer* peer : {host.get(), client.get()})
    {
        const size_t mark = peer == host.get() ? hostMark : clientMark;
        EXPECT_FALSE(peer->WaitLine("event 0 0 5", mark, kDeadline).empty());
        EXPECT_FALSE(peer->WaitLine("event 0 1 5", mark, kDeadline).empty());
        EXPECT_EQ(peer->CountLines("event 0 0 5", mark), 1u);
    }
    Quit(*client);
    Quit(*host);
}

struct PointerState
{
    int x = -1;
    int y = -1;
    unsigned mask = 0;
};

class PointerReader
{
public:
    PointerReader() : m_display(XOpenDisplay(nullptr)) {}
    ~PointerReader()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    bool IsOpen() const { return m_display != nullptr; }
    int Width() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }
    int Height() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }
    PointerState Read() const
    {
        PointerState out;
        Window root = 0, child = 0;
        int wx = 0, wy = 0;
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &out.x, &out.y, &wx, &wy, &out.mask);
        return out;
    }
    // The injection is another process's connection: looks wait for it.
    bool Becomes(const std::function<bool(const PointerState&)>& wanted) const
    {
        return yoreltest::WaitFor([&] { return wanted(Read()); }, kDeadline);
    }
    void MoveTo(int x, int y) const
    {
        XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, x, y);
        XSync(m_display, False);
    }

private:
    Display* m_display;
};
#define EXPECT_POINTER(reader, condition)                                                                         \
    EXPECT_TRUE(reader.Becomes([&](const PointerState& p) { return condition; })) << #condition

TEST_F(TabletPrograms, TheHostsInteractivePadDrivesThePointerAndAClientsPenDoesNothing)
{
    PointerReader pointer;
    ASSERT_TRUE(pointer.IsOpen()) << "needs the test's X server";
    std::unique_ptr<yoreltest::ProcessPeer> host = Start(true, true);
    std::unique_ptr<yoreltest::ProcessPeer> client = Start(false, true);
    ASSERT_EQ(Ask(*host, "pad 5", "pad 5"), "pad 5 0 1 1 Teacher Pad");
    ASSERT_EQ(Ask(*client, "pad 5", "pad 5"), "pad 5 100 0 0 0x0000");

    // The pad's 1000 x 500 units span the whole screen: pad (250, 125) is
    // a quarter of the way in on both axes.
    const int w = pointer.Width(), h = pointer.Height();
    pointer.MoveTo(10, 10);
    // A client's stroke of the same tablet: the pointer stays, no button.
    for (const char* step : {"move 5 250 125", "down 5 250 125", "move 5 500 250", "up 5 500 250"})
        ASSERT_EQ(Ask(*client, step, "posted"), "posted 5") << step;
    EXPECT_FALSE(yoreltest::WaitFor(
        [&] {
            const PointerState p = pointer.Read();
            return p.x != 10 || p.y != 10 || (p.mask & Button1Mask) != 0;
        },
        std::chrono::seconds(2)))
        << "a client's pen moved the pointer";

    // The host's: moved, pressed, dragged with the button held, released.
    ASSERT_EQ(Ask(*host, "move 5 250 125", "posted"), "posted 5");
    EXPECT_POINTER(pointer, p.x == w / 4 && p.y == h / 4 && (p.mask & Button1Mask) == 0);
    ASSERT_EQ(Ask(*host, "down 5 250 125", "posted"), "posted 5");
    EXPECT_POINTER(pointer, (p.mask & Button1Mask) != 0);
    ASSERT_EQ(Ask(*host, "move 5 500 250", "posted"), "posted 5");
    EXPECT_POINTER(pointer, p.x == w / 2 && p.y == h / 2 && (p.mask & Button1Mask) != 0);
    ASSERT_EQ(Ask(*host, "up 5 500 250", "posted"), "posted 5");
    EXPECT_POINTER(pointer, p.x == w / 2 && p.y == h / 2 && (p.mask & Button1Mask) == 0);

    // The client's pen once more, after the host's: still nothing.
    ASSERT_EQ(Ask(*client, "down 5 750 375", "posted"), "posted 5");
    ASSERT_EQ(Ask(*client, "up 5 750 375", "posted"), "posted 5");
    EXPECT_FALSE(yoreltest::WaitFor(
        [&] {
            const PointerState p = pointer.Read();
            return p.x != w / 2 || p.y != h / 2 || (p.mask & Button1Mask) != 0;
        },
        std::chrono::seconds(2)))
        << "a client's pen moved the pointer";
    Quit(*client);
    Quit(*host);
}
} // namespace
