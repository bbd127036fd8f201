// The window-system plug-in without a display, as the headless system
// program has it: loading, the kit facility, ids, the hidden message window
// and its commands, and the refusals.
#include <dlfcn.h>

#include <algorithm>
#include <set>

#include "FacilityProbe.h"
#include "WindowTestSupport.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::EventRecorder;
using yoreltest::PumpUntil;

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(false));

// The one kind of window that can be made without a display: no size, no style and no parent. The
// tests here use it wherever they need a window.
YDKPtr<YWSWindow> MessageWindow()
{
    YDKPtr<YWSWindow> window;
    EXPECT_TRUE(g_oWindowFactory->CreateWindow(L"NETWORKMANAGERDUMMYWINDOW", 0, 0, 0, 0, 0, 0, nullptr, &window));
    return window;
}

TEST(WindowSystemPlugin, TheCoreLoadsItWithTheGraphicsPlugInForAProgramAskingForIt)
{
    const std::vector<std::wstring> names = yoreltest::LoadedModuleNames(g_oRoot);
    EXPECT_NE(std::find(names.begin(), names.end(), L"Window System"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"Graphics"), names.end());
    ASSERT_FALSE(g_oWindowFactory.IsNull());
    ASSERT_FALSE(g_oWindowManager.IsNull());
    ASSERT_FALSE(g_oWindowSystem.IsNull());
    // One object behind the three ids.
    YDKPtr<YWSWindowSystem> system;
    // Asked through the factory pointer, the object must answer with the very pointer that
    // g_oWindowSystem holds.
    ASSERT_TRUE(g_oWindowFactory.QueryInterface(system));
    EXPECT_EQ(system.Get(), g_oWindowSystem.Get());
    yoreltest::ExpectInterfaceContract(g_oWindowSystem,
                                       {IID_YWSWindowSystem, IID_YWSWindowFactory, IID_YWSWindowManager});
    YDKPtr<YWSWindow> window = MessageWindow();
    ASSERT_FALSE(window.IsNull());
    yoreltest::ExpectInterfaceContract(window, {IID_YWSWindow, IID_YWSWindowImpl});
    void* box = nullptr;
    // A window is not a message box, so asking for that interface has to fail.
    EXPECT_FALSE(window->QueryInterface(IID_YWSMessageBox, &box));
    window->Destroy();
}

TEST(WindowSystemPlugin, AModuleWithTheWindowSystemFacilityBindsTheRealServices)
{
    // RTLD_LOCAL keeps the probe's symbols out of the lookup for other libraries; the test fetches
    // the entry point it needs with dlsym.
    void* library = ::dlopen(YWS_FACILITY_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto load = reinterpret_cast<YOSLoadModuleFn>(::dlsym(library, "YOSLoadModule"));
    ASSERT_NE(load, nullptr);
    YOSModule* module = nullptr;
    ASSERT_TRUE(load(g_oRoot, &module));
    ASSERT_TRUE(g_oRoot->AddModule(module));
    YDKPtr<YWSFacilityProbe> probe;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YWSFacilityProbe, probe.Receive()));
    // Compared by address: the probe must hold the same objects as this program and not services
    // of its own.
    EXPECT_EQ(probe->Bound(0), static_cast<YOSInterface*>(g_oWindowFactory.Get()));
    EXPECT_EQ(probe->Bound(1), static_cast<YOSInterface*>(g_oWindowManager.Get()));
    EXPECT_EQ(probe->Bound(2), static_cast<YOSInterface*>(g_oWindowSystem.Get()));
    // The probe opens no archive of its own, so it has no window table.
    EXPECT_EQ(probe->Bound(3), nullptr);
    // Everything that came from the library goes before dlclose: the probe, the module's
    // registration and the test's module reference. Left to the end of the scope, the probe would
    // be released after its code was unloaded.
    probe.Release();
    EXPECT_TRUE(g_oRoot->RemoveModule(module));
    module->Release();
    ::dlclose(library);
}

TEST(WindowSystemPlugin, WithoutADisplayOnlyTheHiddenMessageWindowIsMade)
{
    YDKPtr<YWSWindow> window;
    EXPECT_FALSE(g_oWindowFactory->CreateWindow(L"Top", 10, 10, 200, 100, 0, 0, nullptr, &window));
    EXPECT_TRUE(window.IsNull());
    // Zero size alone doesn't make a message window; with a style the same call asks for a window
    // that needs a display, and is refused.
    EXPECT_FALSE(g_oWindowFactory->CreateWindow(L"Styled", 0, 0, 0, 0, 0x14800, 0, nullptr, &window));
    YDKPtr<YWSMessageBox> box;
    EXPECT_FALSE(g_oWindowFactory->CreateMessageBox(L"Caption", L"Text", YWS_MB_OK, &box));
    EXPECT_TRUE(box.IsNull());

    // Filled with non-zero values so that the check of right shows the refused call clearing the
    // rectangle.
    YOSRECT rect{1, 2, 3, 4};
    EXPECT_FALSE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_CURRENT_MONITOR, &rect));
    EXPECT_EQ(rect.right, 0);
    EXPECT_FALSE(g_oWindowSystem->GetMonitorRect(10.0f, 10.0f, &rect));
    EXPECT_EQ(g_oWindowSystem->GetMonitorCount(), 0u);
    // GTK's own theme colours and scroll bar stand in.
    EXPECT_EQ(g_oWindowSystem->GetSystemColor(YWS_COLOR_WINDOW), 0xFFFFFFFFu);
    EXPECT_EQ(g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL), 0xFFDCDAD5u);
    // An unknown colour number gives 0, which differs from the real colours above in having no
    // alpha either.
    EXPECT_EQ(g_oWindowSystem->GetSystemColor(2), 0u);
    YOSSIZE size{};
    EXPECT_TRUE(g_oWindowSystem->GetMetric(YWS_SIZE_SCROLL_BAR, &size));
    EXPECT_EQ(size.width, 16.0f);
    // A horizontal bar's height is the same.
    EXPECT_TRUE(g_oWindowSystem->GetSystemSize(YWS_SIZE_HORIZONTAL_SCROLL_BAR, &size));
    // The bar's thickness comes back as the width for the first size and as the height for the
    // horizontal one, 16 in both cases.
    EXPECT_EQ(size.height, 16.0f);
    EXPECT_FALSE(g_oWindowSystem->GetSystemSize(4, &size));

    // The message window needs no display, shows nothing and takes no child.
    window = MessageWindow();
    ASSERT_FALSE(window.IsNull());
    EXPECT_EQ(window->GetKind(), YWS_KIND_MESSAGE);
    EXPECT_FALSE(window->Show(1));
    EXPECT_FALSE(window->IsVisible());
    YDKPtr<YWSWindow> child;
    // The parent exists, so this refusal is about its kind: a message window can't hold children.
    EXPECT_FALSE(g_oWindowFactory->CreateWindow(L"Child", 0, 0, 10, 10, 0, 0, window, &child));
    YDKPtr<YOSString> name;
    ASSERT_TRUE(window->GetText(&name));
    // The name given at creation is also the window's text.
    EXPECT_STREQ(name->GetBuffer(), L"NETWORKMANAGERDUMMYWINDOW");
    window->Destroy();
}

TEST(WindowSystemPlugin, TheMessageWindowHearsCommandsOnTheMainLoopThread)
{
    YDKPtr<YWSWindow> window = MessageWindow();
    ASSERT_FALSE(window.IsNull());
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(window));

    // Posted from another thread: nothing until the main loop runs.
    std::thread([&] {
        for (uint16_t id = 100; id < 110; ++id)
            EXPECT_TRUE(g_oWindowSystem->PostCommand(window, id, 3));
        // Off the main loop's thread a sent command is posted.
        EXPECT_TRUE(g_oWindowSystem->SendCommand(window, 110, 0));
    }).join();
    // The posting thread has finished, yet nothing may have been heard, because only the main loop
    // delivers and it has not run.
    EXPECT_EQ(recorder.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND), 0u);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND) == 11; }));
    std::vector<uint32_t> ids;
    for (const yoreltest::HeardEvent& e : recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND))
    {
        ids.push_back(e.record.command.command);
        EXPECT_EQ(e.sender, window->GetId());
        EXPECT_TRUE(pthread_equal(e.thread, pthread_self()));
    }
    // The command sent last from the worker, 110, comes after the ten posted before it, so sending
    // from there doesn't overtake the queue.
    EXPECT_EQ(ids, (std::vector<uint32_t>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110}));

    // On this thread a sent command arrives before SendCommand returns.
    EXPECT_TRUE(g_oWindowSystem->SendCommand(window, 111, 0));
    // No pumping between the two lines: the count goes from 11 to 12 inside SendCommand.
    EXPECT_EQ(recorder.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND), 12u);

    // A command still queued when the window goes is dropped with it.
    EXPECT_TRUE(g_oWindowSystem->PostMessage(window, 112, 3));
    EXPECT_TRUE(window->Destroy());
    EXPECT_TRUE(window->IsDestroyed());
    EXPECT_EQ(recorder.Count(YWS_GROUP_WINDOW, YWS_EVENT_DESTROYED), 1u);
    // Gives the main loop time to deliver 112 if it were still queued; the count staying at 12
    // shows that it was dropped.
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(recorder.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND), 12u);
    EXPECT_FALSE(g_oWindowSystem->PostCommand(window, 113, 3));
}

TEST(WindowSystemPlugin, IdsAreSixteenBitUniqueAndNeverTheButtonCommands)
{
    std::set<uint16_t> ids;
    for (int i = 0; i < 100; ++i)
    {
        const uint16_t id = g_oWindowSystem->CreateId();
        // Ids start above YWS_ID_HELP, which leaves the button ids free for their own commands.
        EXPECT_GT(id, YWS_ID_HELP);
        EXPECT_LE(id, YWS_ID_LAST);
        EXPECT_TRUE(ids.insert(id).second) << id;
    }
    YDKPtr<YWSWindow> window = MessageWindow();
    EXPECT_EQ(ids.count(window->GetId()), 0u);
    EXPECT_GT(window->GetId(), YWS_ID_HELP);

    // Only ids CreateId handed out go back, once.
    for (uint16_t id : {YWS_ID_OK, YWS_ID_CANCEL, YWS_ID_APPLY, YWS_ID_HELP, YWS_ID_ROOT, YWS_ID_NONE, uint16_t(0)})
        EXPECT_FALSE(g_oWindowSystem->ReleaseId(id)) << id;
    // The window's id is in use but did not come from CreateId, so a caller can't give it back
    // under the window.
    EXPECT_FALSE(g_oWindowSystem->ReleaseId(window->GetId()));
    const uint16_t first = *ids.begin();
    // UnregisterCommand and FreeId work on the same ids as ReleaseId: once the first has given the
    // id back, the second finds nothing to release.
    EXPECT_TRUE(g_oWindowSystem->UnregisterCommand(first));
    EXPECT_FALSE(g_oWindowSystem->FreeId(first));
    ids.erase(first);
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_STATUS, "ReleaseId: id 1 was not handed out").empty());

    // Every id once, then none; a released id comes back.
    size_t more = 0;
    // Starts with RegisterCommand and goes on with CreateId, so both must draw from one pool. The
    // id released just above is handed out again here, which is why it was erased from the set.
    for (uint16_t id = g_oWindowSystem->RegisterCommand(); id != YWS_ID_NONE; id = g_oWindowSystem->CreateId())
    {
        ASSERT_TRUE(ids.insert(id).second) << id;
        ++more;
    }
    // The range runs from YWS_ID_HELP + 1 to YWS_ID_LAST, which is YWS_ID_LAST - YWS_ID_HELP ids.
    // The set holds them all but one, and that one is the message window's.
    EXPECT_EQ(ids.size() + 1, size_t{YWS_ID_LAST} - YWS_ID_HELP) << "every id but the window's";
    YDKPtr<YWSWindow> none;
    // A window needs an id too, so with none left even the message window is refused.
    EXPECT_FALSE(g_oWindowFactory->CreateWindow(L"", 0, 0, 0, 0, 0, 0, nullptr, &none));
    EXPECT_TRUE(g_oWindowSystem->ReleaseId(first + 1));
    // With all other ids taken, the one just released is the only one that can come back. It is
    // then handed out again, so the loop below can release the whole set.
    EXPECT_EQ(g_oWindowSystem->CreateId(), first + 1);
    for (uint16_t id : ids)
        EXPECT_TRUE(g_oWindowSystem->ReleaseId(id));
    EXPECT_GT(more, 60000u);

    // A window's id returns when the window object goes.
    const uint16_t windowId = window->GetId();
    window->Destroy();
    // The test's pointer is let go before the ids are drawn again, since the id is tied to the
    // window object.
    window.Release();
    std::set<uint16_t> again;
    for (uint16_t id = g_oWindowSystem->CreateId(); id != YWS_ID_NONE; id = g_oWindowSystem->CreateId())
        again.insert(id);
    // All free ids are drawn, so the window's old id must be among them in whatever order they are
    // handed out.
    EXPECT_EQ(again.count(windowId), 1u);
    // Given back for the tests that follow in this process, which could make no window without a
    // free id.
    for (uint16_t id : again)
        g_oWindowSystem->ReleaseId(id);
}

TEST(WindowSystemPlugin, BadInputIsRefusedAndLogged)
{
    YDKPtr<YWSWindow> window = MessageWindow();
    EventRecorder recorder;
    EXPECT_FALSE(window->AddCallback(nullptr));
    EXPECT_TRUE(recorder.Watch(window));
    // The same listener is refused a second time, so one RemoveCallback is enough to take it off,
    // and the next one fails.
    EXPECT_FALSE(recorder.Watch(window));
    EXPECT_TRUE(window->HasCallback(recorder.Listener()));
    EXPECT_TRUE(window->RemoveCallback(recorder.Listener()));
    EXPECT_FALSE(window->RemoveCallback(recorder.Listener(), 1));
    EXPECT_FALSE(window->HasCallback(recorder.Listener()));
    EXPECT_FALSE(g_oWindowSystem->PostCommand(nullptr, 7, 3));
    EXPECT_FALSE(g_oWindowSystem->SendCommand(nullptr, 7, 3));
    EXPECT_FALSE(window->DoModal(nullptr));

    ASSERT_TRUE(window->Destroy());
    // Destroy works once. The object stays valid through the smart pointer, so the later calls
    // reach it and are refused for the destroyed window.
    EXPECT_FALSE(window->Destroy());
    EXPECT_FALSE(recorder.Watch(window));
    EXPECT_FALSE(window->SetText(L"gone"));
    EXPECT_FALSE(window->Move(1, 2));
    float x = -1;
    EXPECT_FALSE(window->GetPosition(&x, nullptr));
    // A refused GetPosition leaves the caller's value alone, unlike GetMonitorRect, which clears
    // its rectangle.
    EXPECT_EQ(x, -1);
    // The log names the refused call, here SetText and the second Watch after Destroy, so a
    // caller's mistake can be found.
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_STATUS, "SetText on window").empty());
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_STATUS, "AddCallback on window").empty());
    EXPECT_EQ(yoreltest::Process().gtkWarnings, 0);
}

TEST(WindowSystemPlugin, WithoutADisplayThereIsNoSystemWindowAndNoMenu)
{
    // The headless system program runs on: no tray, no settings window.
    YDKPtr<YWSWindow> system;
    // Refused with a plain false and a null pointer, so a program without a display can carry on.
    EXPECT_FALSE(g_oWindowSystem->CreateSystemWindow(&system));
    EXPECT_TRUE(system.IsNull());
    EXPECT_FALSE(g_oWindowSystem->GetSettingsWindow(&system));
    YDKPtr<YWSWindow> window = MessageWindow();
    ASSERT_FALSE(window.IsNull());
    EXPECT_FALSE(window->SetTrayIcon(YWS_TRAY_ICON, 0, nullptr));
    EXPECT_FALSE(window->AddPage(L"Page", nullptr, window));
    EXPECT_FALSE(window->TrackPopupMenu(window, 0, 0));
    // A lookup that finds no item gives YWS_ID_NONE, the value CreateId also returns when no id is
    // left.
    EXPECT_EQ(window->GetItemIdAt(0), YWS_ID_NONE);
    window->Destroy();
}
} // namespace
