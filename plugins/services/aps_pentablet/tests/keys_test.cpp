// The tablet's four keys through the real libfakekey on the test's X
// server, read back by a small focused X client of the test's own: page up
// and down, volume up and down, a key outside the table, and a library
// that is not there.
#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <vector>

#include "TabletCoreTest.h"
#include "YSAFakeKeyLibrary.h"

// Last: its macros clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
class GtkEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs the test's X server"; }
};
::testing::Environment* const g_gtk = ::testing::AddGlobalTestEnvironment(new GtkEnvironment());

// A window holding the keyboard focus on a connection of its own; each key
// event as "press Page_Up" or "release Page_Up".
class KeyClient
{
public:
    KeyClient() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display == nullptr)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 10, 10, 200, 100, 0, 0, 0xFFFFFF);
        XSelectInput(m_display, m_window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(m_display, m_window);
        for (XEvent event;;)
        {
            XNextEvent(m_display, &event);
            if (event.type == MapNotify)
                break;
        }
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }
    ~KeyClient()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    bool IsOpen() const { return m_display != nullptr; }
    // The key events that came, waiting (and turning the main loop) until
    // there are `count` or the deadline passes.
    std::vector<std::string> Keys(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        tablettest::TabletCoreTest::Pump(
            [&] {
                Read();
                return m_keys.size() >= count;
            },
            deadline);
        std::vector<std::string> keys;
        keys.swap(m_keys);
        return keys;
    }

private:
    void Read()
    {
        while (XPending(m_display) > 0)
        {
            XEvent event;
            XNextEvent(m_display, &event);
            // The library maps a spare key code to a symbol the keymap
            // lacks: the mapping is read again before the key is named.
            if (event.type == MappingNotify)
                XRefreshKeyboardMapping(&event.xmapping);
            else if (event.type == KeyPress || event.type == KeyRelease)
            {
                m_keys.push_back(std::string(event.type == KeyPress ? "press " : "release ") +
                                 Name(XLookupKeysym(&event.xkey, 0)));
            }
        }
    }

    // X names Page_Up and Page_Down by their older names, Prior and Next.
    static std::string Name(KeySym symbol)
    {
        for (const char* name : {"Page_Up", "Page_Down"})
            if (symbol == XStringToKeysym(name))
                return name;
        const char* name = XKeysymToString(symbol);
        return name != nullptr ? name : "?";
    }

    Display* m_display;
    Window m_window = 0;
    std::vector<std::string> m_keys;
};

class TabletKeys : public tablettest::TabletCoreTest
{
protected:
    void SetUp() override
    {
        TabletCoreTest::SetUp();
        type = g_oEventFactory->RegisterEventType(&YSA_EVENT_TYPE_TABLET);
        usb->Plug("004");
    }
    void TearDown() override
    {
        manager.Release();
        TabletCoreTest::TearDown();
    }
    void Start(YSAFakeKeyLibrary* keys)
    {
        manager.Attach(new YSATabletManagerImpl(type, YSACreateSystemOutput(keys), YBS_HARDWARE_VENDOR_ID));
        ASSERT_TRUE(manager->IsReady());
        ASSERT_EQ(usb->Count("claim 001/004"), 1u);
    }

    uint32_t type = 0;
    YDKPtr<YSATabletManagerImpl> manager;
};

TEST_F(TabletKeys, PageAndVolumeReportsPressAndReleaseTheirKeysInTheFocusedProgram)
{
    ASSERT_TRUE(YSAGetFakeKeyLibrary().IsComplete()) << "libfakekey0 is installed with the suite's dependencies";
    KeyClient client;
    ASSERT_TRUE(client.IsOpen());
    Start(&YSAGetFakeKeyLibrary());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0d 00 00 4b", "Page_Up"},
        {"0d 00 00 4e", "Page_Down"},
        {"0c 81", "XF86AudioRaiseVolume"},
        {"0c 02", "XF86AudioLowerVolume"},
    };
    for (const auto& entry : cases)
    {
        usb->Send("004", entry.first);
        usb->Send("004", entry.first.substr(0, 2) == "0d" ? "0d 00 00 00" : "0c 00");
        EXPECT_EQ(client.Keys(2), (std::vector<std::string>{"press " + entry.second, "release " + entry.second}))
            << entry.first;
    }
    // A key outside the table presses nothing; the release after it still
    // lets go of the key pressed before.
    YSAFakeKeyLibrary& library = YSAGetFakeKeyLibrary();
    EXPECT_EQ(library.InjectTabletKey(true, YSA_TABLET_KEY_PAGE_DOWN), 1);
    EXPECT_EQ(library.InjectTabletKey(true, 0x33), 1);
    EXPECT_EQ(library.InjectTabletKey(false, 0), 1);
    EXPECT_EQ(client.Keys(2), (std::vector<std::string>{"press Page_Down", "release Page_Down"}));
    EXPECT_TRUE(client.Keys(1, std::chrono::milliseconds(300)).empty());
}

TEST_F(TabletKeys, WithoutTheLibraryKeysDoNothingAndHotKeysStillWork)
{
    YSAFakeKeyLibrary missing({"libfakekey-not-here.so.0", "libfakekey-not-here.so"});
    EXPECT_FALSE(missing.IsComplete());
    KeyClient client;
    ASSERT_TRUE(client.IsOpen());
    Start(&missing);
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(manager->GetEventSource(&source));
    tablettest::HotKeyLog hotKeys(source, type);
    for (const char* report : {"0d 00 00 4b", "0d 00 00 00", "0c 81", "0c 00"})
        usb->Send("004", report);
    usb->Send("004", "05 04 00 07");
    usb->Send("004", "05 00 00 07");
    EXPECT_TRUE(Pump([&] { return hotKeys.Seen() == std::vector<std::string>{"2/0 3"}; }));
    EXPECT_TRUE(client.Keys(1, std::chrono::seconds(1)).empty());
}
} // namespace
