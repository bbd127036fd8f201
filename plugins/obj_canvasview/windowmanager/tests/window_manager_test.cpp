// The window manager on the real window system on the test's X server: a
// client's arranged window moves out from under the floating windows of the
// owner's list and back, the user's moves by xdotool, the owner's list, and
// the bad input it drops.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "XdotoolHand.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOSSystem.h"
#include "YorelTestSupport.h"
#include "windowmanager/YOMWindowManagerImpl.h"
#include "yws/YWSWindowSystem.h"

// Last: its macros would name what the headers above declare.
#include <X11/Xlib.h>

namespace
{
::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));

std::string Text(const YOSRECT& rect)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%d,%d,%d,%d", static_cast<int>(rect.left), static_cast<int>(rect.top),
                  static_cast<int>(rect.right), static_cast<int>(rect.bottom));
    return text;
}

// A process id that is no process's any more.
uint32_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return static_cast<uint32_t>(child);
}

class WindowManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pid = static_cast<uint32_t>(g_oSystem->GetProcessId());
        m_other = static_cast<uint32_t>(::getppid());
        m_manager.Attach(new YOMWindowManagerImpl());
        m_manager->Start(true);
        m_window = TopLevel(L"Arranged window", 100, 100, 600, 400);
        ASSERT_TRUE(m_manager->RegisterWindow(m_window));
    }
    void TearDown() override
    {
        m_manager->UnregisterWindow(m_window);
        m_manager->Stop();
        m_manager.Release();
        for (YDKPtr<YWSWindow>& window : m_windows)
            window->Destroy();
        m_windows.clear();
    }

    YDKPtr<YWSWindow> TopLevel(const wchar_t* title, float x, float y, float width, float height, bool show = true)
    {
        YDKPtr<YWSWindow> window;
        EXPECT_TRUE(g_oWindowFactory->CreateWindow(title, x, y, width, height, 0x14000, 0, nullptr, &window));
        m_windows.push_back(window);
        if (show)
        {
            window->Show(1);
            EXPECT_TRUE(yoreltest::PumpUntil([&] {
                return Text(YOMWindowManagerImpl::WindowRect(window)) ==
                       Text({x, y, x + width, y + height});
            })) << Text(YOMWindowManagerImpl::WindowRect(window));
        }
        return window;
    }
    // The owner's list as a client receives it.
    void Publish(const std::vector<YOM_WINDOW_GLOBAL>& list)
    {
        const std::vector<uint8_t> bytes = YOMEncodeWindowList(list);
        m_manager->OnMessageData(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // Waits until the window stands there, the window system's own reports
    // of it included; the last rectangle when it never does.
    std::string WaitAt(const std::string& expected)
    {
        std::string now;
        yoreltest::PumpUntil([&] { return (now = Text(YOMWindowManagerImpl::WindowRect(m_window))) == expected; },
                             std::chrono::seconds(30));
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        return Text(YOMWindowManagerImpl::WindowRect(m_window));
    }
    // Where the user drops the window, through the X server; its size stays.
    void UserMoves(int x, int y)
    {
        const YOSRECT before = YOMWindowManagerImpl::WindowRect(m_window);
        const float width = before.right - before.left, height = before.bottom - before.top;
        ASSERT_TRUE(yoreltest::Xdotool("search --onlyvisible --name '^Arranged window$' windowmove --sync %@ " +
                                       std::to_string(x) + " " + std::to_string(y)));
        const std::string there = Text({float(x), float(y), float(x) + width, float(y) + height});
        EXPECT_EQ(WaitAt(there), there);
    }
    YOM_WINDOW_GLOBAL Floating(uint32_t pid, YOSRECT rect, uint32_t id = 9) { return {1, pid, id, rect}; }

    uint32_t m_pid = 0;
    uint32_t m_other = 0;
    YDKPtr<YOMWindowManagerImpl> m_manager;
    YDKPtr<YWSWindow> m_window;
    std::vector<YDKPtr<YWSWindow>> m_windows;
};

// The sizes the X server reports for the top-level of the title while the
// change is made and the test pumps until it is done.
std::vector<std::string> ReportedWhile(const std::function<void()>& change, const std::string& title,
                                       const std::function<bool()>& done)
{
    std::vector<std::string> reported;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return reported;
    Window window = 0, root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0)
        for (unsigned int i = 0; i < count && window == 0; ++i)
        {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) != 0 && name != nullptr && title == name)
                window = children[i];
            if (name != nullptr)
                XFree(name);
        }
    if (children != nullptr)
        XFree(children);
    if (window == 0)
    {
        XCloseDisplay(display);
        return reported;
    }
    XSelectInput(display, window, StructureNotifyMask);
    XSync(display, False);
    change();
    yoreltest::PumpUntil(done, std::chrono::seconds(30));
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    XSync(display, False);
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ConfigureNotify)
            reported.push_back(std::to_string(event.xconfigure.width) + "x" + std::to_string(event.xconfigure.height));
    }
    XCloseDisplay(display);
    return reported;
}

TEST_F(WindowManagerTest, NewBoundsReachTheXServerWholeNotAMoveAndThenAResize)
{
    // A move and a resize of their own: the new place came with the old
    // size first, and the window manager arranged by that.
    const std::vector<std::string> reported = ReportedWhile(
        [&] { ASSERT_TRUE(m_window->SetBounds(200, 150, 500, 300)); }, "Arranged window",
        [&] { return Text(YOMWindowManagerImpl::WindowRect(m_window)) == "200,150,700,450"; });
    ASSERT_FALSE(reported.empty());
    for (const std::string& size : reported)
        EXPECT_EQ(size, "500x300") << ::testing::PrintToString(reported);
}

TEST_F(WindowManagerTest, AnswersItsInterfaceAndKeepsItsOwnArrangeMessage)
{
    yoreltest::ExpectInterfaceContract(static_cast<YOMWindowManager*>(m_manager.Get()), {IID_YOMWindowManager});
    EXPECT_NE(m_manager->GetArrangeMessage(), 0u);
    YDKPtr<YOMWindowManagerImpl> second;
    second.Attach(new YOMWindowManagerImpl());
    EXPECT_NE(second->GetArrangeMessage(), m_manager->GetArrangeMessage());
}

TEST_F(WindowManagerTest, AnotherProcesssFloatingWindowMovesItOutOfTheWayAndItsGoingBringsItBack)
{
    const std::string home = "100,100,700,500";
    // Its own process's floating window is never avoided...
    Publish({Floating(m_pid, {50, 50, 200, 550})});
    EXPECT_EQ(WaitAt(home), home);
    // ...another's is: the right strip beside it.
    Publish({Floating(m_pid, {50, 50, 200, 550}), Floating(m_other, {50, 50, 200, 550})});
    EXPECT_EQ(WaitAt("200,100,700,500"), "200,100,700,500");
    // Its own floating window alone still counts: the window stays moved.
    Publish({Floating(m_pid, {50, 50, 200, 550})});
    EXPECT_EQ(WaitAt("200,100,700,500"), "200,100,700,500");
    // The last floating window gone: back where it was.
    Publish({{0, m_pid, m_window->GetId(), {100, 100, 700, 500}}});
    EXPECT_EQ(WaitAt(home), home);
    // Two strips of equal area: nothing moves.
    Publish({Floating(m_other, {350, 50, 450, 550})});
    EXPECT_EQ(WaitAt(home), home);
    // Arranged windows of other processes are never avoided.
    Publish({{0, m_other, 5, {50, 50, 200, 550}}, Floating(m_other, {1000, 600, 1010, 610})});
    EXPECT_EQ(WaitAt(home), home);
}

TEST_F(WindowManagerTest, TheManagersOwnMovesNeverCountAsTheUsers)
{
    // Four bands around it: every edge of the window changes.
    Publish({Floating(m_other, {50, 50, 150, 550}, 1), Floating(m_other, {50, 50, 750, 150}, 2),
             Floating(m_other, {650, 50, 750, 550}, 3), Floating(m_other, {50, 450, 750, 550}, 4)});
    EXPECT_EQ(WaitAt("150,150,650,450"), "150,150,650,450");
    // The window system reported that move after the manager was done; it
    // still returns.
    Publish({});
    EXPECT_EQ(WaitAt("100,100,700,500"), "100,100,700,500");
}

TEST_F(WindowManagerTest, AUsersMoveKeepingAnEdgeKeepsTheWayBackAndOneOfAllFourEdgesDropsIt)
{
    const std::vector<YOM_WINDOW_GLOBAL> band = {Floating(m_other, {50, 50, 200, 550})};
    Publish(band);
    EXPECT_EQ(WaitAt("200,100,700,500"), "200,100,700,500");
    // Sideways: the top and the bottom stay.
    UserMoves(260, 100);
    Publish({});
    EXPECT_EQ(WaitAt("100,100,700,500"), "100,100,700,500") << "back to the remembered rectangle";

    Publish(band);
    EXPECT_EQ(WaitAt("200,100,700,500"), "200,100,700,500");
    UserMoves(300, 200);
    Publish({});
    EXPECT_EQ(WaitAt("300,200,800,600"), "300,200,800,600") << "stays where the user put it";
}

TEST_F(WindowManagerTest, HiddenAndMinimisedWindowsAreNotArranged)
{
    m_window->Show(0);
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return YOMWindowRectEmpty(YOMWindowManagerImpl::WindowRect(m_window)); }));
    Publish({Floating(m_other, {50, 50, 200, 550})});
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    float x = 0, y = 0;
    m_window->GetPosition(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    // Shown again, the next list moves it.
    m_window->Show(1);
    Publish({Floating(m_other, {50, 50, 200, 550})});
    EXPECT_EQ(WaitAt("200,100,700,500"), "200,100,700,500");
    const std::vector<YOMWindowManagerImpl::Local> local = m_manager->GetLocalList();
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0].moved, 1u);
    EXPECT_EQ(Text(local[0].rect), "100,100,700,500");
}

TEST_F(WindowManagerTest, BadListsAndRequestsAreDroppedWhole)
{
    Publish({Floating(m_other, {1000, 600, 1010, 610})});
    ASSERT_EQ(m_manager->GetGlobalList().size(), 1u);
    std::vector<uint8_t> bytes = YOMEncodeWindowList({Floating(m_other, {50, 50, 200, 550})});
    m_manager->OnMessageData(0, bytes.data(), 27);
    EXPECT_EQ(m_manager->GetGlobalList().size(), 1u);
    EXPECT_EQ(m_manager->GetGlobalList()[0].rect.left, 1000);
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_ERROR, "A window list of 27 bytes").empty());
    // Another data kind is no list.
    m_manager->OnMessageData(1, bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(m_manager->GetGlobalList()[0].rect.left, 1000);
    // A record at x = 1e30 goes; the window stays.
    Publish({Floating(m_other, {1e30f, 50, 200, 550})});
    EXPECT_TRUE(m_manager->GetGlobalList().empty());
    EXPECT_EQ(WaitAt("100,100,700,500"), "100,100,700,500");

    // A client takes no request.
    const std::vector<uint8_t> request = YOMEncodeWindowRequest({0, Floating(m_other, {0, 0, 10, 10})});
    EXPECT_FALSE(m_manager->OnRequest(request.data(), 32));
    EXPECT_TRUE(m_manager->GetGlobalList().empty());
}

TEST_F(WindowManagerTest, AClientsRequestEventsBecomeThirtyTwoBytesAndNothingElseDoes)
{
    YDKPtr<YOSData> data;
    // A window event is no request.
    YWS_EVENT_RECORD record = YWSMakeEventRecord(1, 160, 4, m_window);
    YDKPtr<YOSEvent> event;
    ASSERT_TRUE(g_oEventFactory->CreateEvent(reinterpret_cast<YOS_EVENT_RECORD*>(&record), &event));
    EXPECT_FALSE(m_manager->EventToRequest(event, &data));
    EXPECT_TRUE(data.IsNull());
    // The owner sends none.
    YDKPtr<YOMWindowManagerImpl> owner;
    owner.Attach(new YOMWindowManagerImpl());
    struct
    {
        YOS_EVENT_RECORD header;
        YOM_WINDOW_REQUEST request;
    } request{};
    request.header.size = sizeof(request);
    request.header.id = 0xFFFF00;
    request.request = {0, Floating(m_other, {1, 2, 3, 4})};
    ASSERT_TRUE(g_oEventFactory->CreateEvent(&request.header, &event));
    EXPECT_FALSE(owner->EventToRequest(event, &data));
    ASSERT_TRUE(m_manager->EventToRequest(event, &data));
    ASSERT_EQ(data->GetSize(), 32u);
    YOM_WINDOW_REQUEST back{};
    ASSERT_TRUE(YOMDecodeWindowRequest(static_cast<const uint8_t*>(data->GetData()), 32, &back));
    EXPECT_EQ(back.record.processId, m_other);
    EXPECT_EQ(Text(back.record.rect), "1,2,3,4");
    // The code in the event's id must be the request's.
    request.header.id = 0xFFFF01;
    ASSERT_TRUE(g_oEventFactory->CreateEvent(&request.header, &event));
    EXPECT_FALSE(m_manager->EventToRequest(event, &data));
}

TEST(WindowManagerOwner, KeepsEveryRegistrationAndDropsThoseOfEndedProcessesAtTheNextChange)
{
    YDKPtr<YOMWindowManagerImpl> owner;
    owner.Attach(new YOMWindowManagerImpl());
    owner->Start(false);
    YDKPtr<YWSWindow> window;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Owned", 10, 10, 200, 100, 0x14000, 0, nullptr, &window));
    const uint32_t pid = static_cast<uint32_t>(g_oSystem->GetProcessId());
    // Twice registered, twice listed.
    ASSERT_TRUE(owner->RegisterWindow(window));
    ASSERT_TRUE(owner->RegisterWindow(window));
    ASSERT_EQ(owner->GetGlobalList().size(), 2u);
    EXPECT_EQ(owner->GetGlobalList()[0].processId, pid);
    EXPECT_TRUE(YOMWindowRectEmpty(owner->GetGlobalList()[0].rect)) << "hidden";

    // A client's requests; an ended process's entry goes with the next one.
    const uint32_t ended = EndedProcess();
    const uint32_t parent = static_cast<uint32_t>(::getppid());
    for (const YOM_WINDOW_REQUEST& request :
         {YOM_WINDOW_REQUEST{0, {1, ended, 4, {0, 0, 10, 10}}}, YOM_WINDOW_REQUEST{0, {1, parent, 5, {0, 0, 10, 10}}}})
    {
        const std::vector<uint8_t> bytes = YOMEncodeWindowRequest(request);
        EXPECT_FALSE(owner->OnRequest(bytes.data(), 32)) << "no event is made of it";
    }
    std::vector<YOM_WINDOW_GLOBAL> list = owner->GetGlobalList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].processId, parent);
    // Requests of another size or code change nothing.
    std::vector<uint8_t> bad = YOMEncodeWindowRequest({1, {1, parent, 5, {0, 0, 0, 0}}});
    EXPECT_FALSE(owner->OnRequest(bad.data(), 31));
    bad[0] = 2;
    EXPECT_FALSE(owner->OnRequest(bad.data(), 32));
    EXPECT_EQ(owner->GetGlobalList().size(), 3u);
    // The list as the owner hands it out.
    YDKPtr<YOSData> data;
    ASSERT_TRUE(owner->GetVariableData(0, &data));
    ASSERT_EQ(data->GetSize(), 4u + 3 * 28);
    EXPECT_FALSE(owner->GetVariableData(1, &data));

    // One unregistration takes one entry; the other stays.
    EXPECT_TRUE(owner->UnregisterWindow(window));
    list = owner->GetGlobalList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].processId, pid);
    const std::vector<uint8_t> remove = YOMEncodeWindowRequest({1, {1, parent, 5, {0, 0, 0, 0}}});
    owner->OnRequest(remove.data(), 32);
    ASSERT_EQ(owner->GetGlobalList().size(), 1u);
    EXPECT_TRUE(owner->UnregisterWindow(window));
    EXPECT_FALSE(owner->UnregisterWindow(window)) << "registered here no more";
    EXPECT_TRUE(owner->GetGlobalList().empty());
    owner->Stop();
    window->Destroy();
}
} // namespace
