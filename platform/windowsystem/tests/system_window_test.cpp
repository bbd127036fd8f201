// The system window under an X server: one per process, the tray icon and
// its menu shown through the icon's own popup signal, the settings window
// with pages, its buttons and hiding rule, notifications, and the tray built
// and taken down from a worker thread.
#include "MenuTestSupport.h"

namespace
{
using namespace yoreltest;

// Returns a further reference to the one system window. A fatal assertion can't be used in a
// function that returns a value, so a failure yields a null pointer and callers check for it.
YDKPtr<YWSWindow> SystemWindow()
{
    YDKPtr<YWSWindow> window;
    EXPECT_TRUE(g_oWindowSystem->CreateSystemWindow(&window));
    return window;
}

// The settings window's GTK window (mapped or not) and the tray's status icon.
GtkWidget* SettingsTop()
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    // The window is known by the icon stored on it or, before there is an icon, by a notebook that
    // hides its tabs. If several match, the last one in the list is taken.
    for (GList* item = all; item != nullptr; item = item->next)
        if (g_object_get_data(G_OBJECT(item->data), "yws-status-icon") != nullptr ||
            FindWidget(GTK_WIDGET(item->data), [](GtkWidget* w) { return GTK_IS_NOTEBOOK(w) && !gtk_notebook_get_show_tabs(GTK_NOTEBOOK(w)); }) != nullptr)
            found = GTK_WIDGET(item->data);
    // The list belongs to the caller but its widgets do not, so only the list is freed and the
    // result is a borrowed pointer.
    g_list_free(all);
    return found;
}

// Gives null both when there is no settings window yet and when it carries no icon, so a test can
// check that a call made none.
GtkStatusIcon* TrayIcon()
{
    GtkWidget* top = SettingsTop();
    return top != nullptr ? static_cast<GtkStatusIcon*>(g_object_get_data(G_OBJECT(top), "yws-status-icon")) : nullptr;
}

YDKPtr<YGSBitmapImage> Picture(uint32_t argb)
{
    YDKPtr<YGSBitmapImage> image;
    std::vector<uint32_t> pixels(16 * 16, argb);
    EXPECT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(16, 16, pixels.data(), &image));
    return image;
}

std::vector<uint16_t> Commands(EventRecorder& recorder)
{
    std::vector<uint16_t> ids;
    // Command events travel in the paint group. The id is the low 16 bits of the command value,
    // and the order of arrival is kept so that callers can compare whole lists.
    for (const HeardEvent& heard : recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND))
        ids.push_back(static_cast<uint16_t>(heard.record.command.command & 0xFFFF));
    return ids;
}

// Shows the tray menu as a click on the icon does, then chooses the item.
void ChooseFromTray(const std::string& label)
{
    GtkStatusIcon* icon = TrayIcon();
    // A fatal assertion here leaves this helper only. The calling test runs on and notices through
    // the command that never arrives.
    ASSERT_NE(icon, nullptr);
    // Emitting the signal needs no tray on the desktop. The button goes through variable
    // arguments, so it has to be written as an unsigned 3.
    g_signal_emit_by_name(icon, "popup-menu", 3u, gtk_get_current_event_time());
    GtkWidget* menu = nullptr;
    // Being shown is not enough: an item can be chosen reliably only once the menu holds the grab.
    // The condition also stores the menu for the lines below.
    ASSERT_TRUE(PumpUntil([&] { return (menu = ShownMenu()) != nullptr && gtk_widget_has_grab(menu); }));
    GtkWidget* item = MenuItemLabeled(menu, label);
    ASSERT_NE(item, nullptr) << label;
    ChooseItem(menu, item);
    // Waits for the menu to close, so that a later popup is not mistaken for this one.
    EXPECT_TRUE(PumpUntil([] { return ShownMenu() == nullptr; }));
}

TEST(SystemWindow, OnePerProcessAndTheTrayMenuReachesItsListeners)
{
    YDKPtr<YWSWindow> system = SystemWindow();
    ASSERT_FALSE(system.IsNull());
    YDKPtr<YWSWindow> again = SystemWindow();
    EXPECT_EQ(again.Get(), system.Get());
    YDKPtr<YWSWindow> settings;
    ASSERT_TRUE(g_oWindowSystem->GetSettingsWindow(&settings));
    EXPECT_EQ(settings.Get(), system.Get());
    EXPECT_EQ(system->GetKind(), YWS_KIND_SYSTEM);
    EXPECT_FALSE(system->IsVisible()) << "made hidden";

    // The icon: an image of the graphics plug-in, icon 254 only.
    YDKPtr<YGSBitmapImage> picture = Picture(0xFF2060C0);
    EXPECT_FALSE(system->SetTrayIcon(253, 0, picture));
    EXPECT_FALSE(system->SetTrayIcon(YWS_TRAY_ICON, 0, nullptr));
    // The system window lives as long as the process, and so does an icon set on it. This check
    // therefore needs to run before any other test in the same process sets one.
    EXPECT_EQ(TrayIcon(), nullptr) << "bad calls make no icon";
    ASSERT_TRUE(system->SetTrayIcon(YWS_TRAY_ICON, 0, picture));
    ASSERT_NE(TrayIcon(), nullptr);
    GdkPixbuf* shown = gtk_status_icon_get_pixbuf(TrayIcon());
    ASSERT_NE(shown, nullptr);
    // The pictures made by Picture are 16 pixels wide, so the icon shows the image at its own
    // size.
    EXPECT_EQ(gdk_pixbuf_get_width(shown), 16);

    YDKPtr<YWSWindow> tray;
    YDKPtr<YWSWindow> none;
    EXPECT_FALSE(system->GetTrayMenu(1, &none));
    EXPECT_TRUE(none.IsNull());
    ASSERT_TRUE(system->GetTrayMenu(YWS_TRAY_ICON, &tray));
    YDKPtr<YWSWindow> trayAgain;
    ASSERT_TRUE(system->GetTrayMenu(YWS_TRAY_ICON, &trayAgain));
    // Asking again gives the same menu, so items added through one pointer are seen through the
    // other.
    EXPECT_EQ(trayAgain.Get(), tray.Get());
    const uint16_t settingsId = g_oWindowSystem->AllocateId();
    const uint16_t gap = g_oWindowSystem->AllocateId();
    const uint16_t exitId = g_oWindowSystem->AllocateId();
    EXPECT_TRUE(tray->AppendItem(settingsId, L"Settings", picture));
    // An entry without text or picture still has an id of its own, counts as an item and must be
    // removed like the others.
    EXPECT_TRUE(tray->AppendItem(gap, nullptr, nullptr));
    EXPECT_TRUE(tray->AppendItem(exitId, L"Exit", nullptr));
    EXPECT_TRUE(tray->EnableItem(exitId, 0));
    // A tray item never passes for a settings button.
    for (uint16_t button : {YWS_ID_OK, YWS_ID_CANCEL, YWS_ID_APPLY, YWS_ID_HELP})
        EXPECT_FALSE(tray->AppendItem(button, L"Button", nullptr)) << button;
    // Settings, the gap and Exit make three. The four refused items added nothing.
    EXPECT_EQ(tray->GetItemCount(), 3u);

    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(system));
    GtkStatusIcon* icon = TrayIcon();
    g_signal_emit_by_name(icon, "popup-menu", 3u, gtk_get_current_event_time());
    GtkWidget* menu = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (menu = ShownMenu()) != nullptr && gtk_widget_has_grab(menu); }));
    EXPECT_FALSE(gtk_widget_is_sensitive(MenuItemLabeled(menu, "Exit")));
    // Gives the menu time to draw before the picture is taken.
    PumpFor(std::chrono::milliseconds(100));
    SaveScreenOf("tray_menu.png", menu);
    ChooseItem(menu, MenuItemLabeled(menu, "Settings"));
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND) == 1; }));
    const HeardEvent heard = recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND)[0];
    EXPECT_EQ(heard.record.command.command & 0xFFFF, settingsId);
    // The listener watches the system window, yet the event names the tray menu as its sender, so
    // a listener must not expect the id of the window it watches.
    EXPECT_EQ(heard.sender, tray->GetId());
    EXPECT_TRUE(pthread_equal(heard.thread, pthread_self()));

    // The menu outlives this test, so leftover items would show up in the next one. Each item goes
    // before its id is freed, because a freed id could be given out again while the item still
    // used it.
    for (uint16_t id : {settingsId, gap, exitId})
    {
        EXPECT_TRUE(tray->RemoveItem(id));
        g_oWindowSystem->FreeId(id);
    }
}

TEST(SystemWindow, SettingsPagesButtonsAndTheHidingRule)
{
    YDKPtr<YWSWindow> system = SystemWindow();
    ASSERT_FALSE(system.IsNull());
    YDKPtr<YWSWindowTable> table = TableOf(OpenFixture("ws_menus"));
    ASSERT_FALSE(table.IsNull());
    YDKPtr<YWSWindow> sound;
    YDKPtr<YWSWindow> language;
    // Having the system window as parent does not make a panel a page. Only adding it does, as the
    // refused calls below show.
    ASSERT_TRUE(table->CreateLayoutPanel(L"LAYOUT_PAGE_SOUND", system, 0, 0, 0, 0, &sound));
    ASSERT_TRUE(table->CreateLayoutPanel(L"LAYOUT_PAGE_LANGUAGE", system, 0, 0, 0, 0, &language));
    YDKPtr<YWSWindow> selected;
    EXPECT_FALSE(system->SelectPage(sound)) << "not added yet";
    EXPECT_FALSE(system->RemovePage(sound));
    ASSERT_TRUE(system->AddSettingsPage(L"Sound", Picture(0xFFC02020), sound));
    // Both ways of adding fill the same list of pages, and a page may come without a picture. A
    // panel can be added only once.
    ASSERT_TRUE(system->AddPage(L"Language", nullptr, language));
    EXPECT_FALSE(system->AddPage(L"Again", nullptr, language));
    ASSERT_TRUE(system->GetSelectedPage(&selected));
    EXPECT_EQ(selected.Get(), sound.Get()) << "the first page added is selected";
    ASSERT_TRUE(system->SelectSettingsPage(language));
    ASSERT_TRUE(system->GetSelectedPage(&selected));
    EXPECT_EQ(selected.Get(), language.Get());
    // Only the page shown is visible: a page's Help acts for it alone.
    EXPECT_TRUE(language->IsVisible());
    EXPECT_FALSE(sound->IsVisible());
    YDKPtr<YWSWindow> found;
    ASSERT_TRUE(system->GetControl(L"LAYOUT_PAGE_LANGUAGE", 1, &found));
    EXPECT_EQ(found.Get(), language.Get());
    ASSERT_TRUE(system->GetControl(L"DROP_DOWN_LANGUAGE", 1, &found));

    GtkWidget* top = SettingsTop();
    ASSERT_NE(top, nullptr);
    GtkWidget* apply = FindButton(top, "Apply");
    ASSERT_NE(apply, nullptr);
    // Apply stays grey until something is marked as modified, and follows the mark in both
    // directions.
    EXPECT_FALSE(gtk_widget_is_sensitive(apply));
    EXPECT_TRUE(system->SetSettingsModified(1));
    EXPECT_TRUE(system->IsModified());
    EXPECT_TRUE(gtk_widget_is_sensitive(apply));

    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(system));
    std::vector<bool> visibleWhenHeard;
    // Visibility is noted at the moment the command is heard. Looked up afterwards, it could not
    // show whether the window was hidden before or after its listeners ran.
    recorder.hook = [&](const HeardEvent& heard) {
        if (heard.group == YWS_GROUP_PAINT && heard.code == YWS_EVENT_COMMAND)
            visibleWhenHeard.push_back(system->IsVisible() != 0);
    };
    system->Show(1);
    system->BringToFront();
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(top) != FALSE; }));
    PumpFor(std::chrono::milliseconds(100));
    SaveScreenOf("settings_window.png", top);

    const struct
    {
        const char* button;
        uint16_t command;
        bool visibleAfter;
    } presses[] = {{"Apply", YWS_ID_APPLY, true},   {"Help", YWS_ID_HELP, true}, {"OK", YWS_ID_OK, false},
                   {"Cancel", YWS_ID_CANCEL, false}};
    for (const auto& press : presses)
    {
        // OK hides the window, so each round shows it again. For a window still open this changes
        // nothing.
        system->Show(1);
        ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(top) != FALSE; }));
        // Cleared after the window is up, so the lists below hold nothing but this press.
        recorder.Clear();
        visibleWhenHeard.clear();
        GtkWidget* button = FindButton(top, press.button);
        ASSERT_NE(button, nullptr) << press.button;
        // The click runs its handlers before it returns, so the results are checked at once
        // without running the main loop.
        gtk_button_clicked(GTK_BUTTON(button));
        EXPECT_EQ(Commands(recorder), std::vector<uint16_t>{press.command}) << press.button;
        // Exactly one entry, and it is true: even for OK and Cancel the listener runs once while
        // the window is still visible, and the hiding follows.
        EXPECT_EQ(visibleWhenHeard, std::vector<bool>{true}) << press.button;
        EXPECT_EQ(system->IsVisible() != 0, press.visibleAfter) << press.button;
    }
    EXPECT_FALSE(system->IsModified()) << "Apply cleared the mark";
    EXPECT_FALSE(gtk_widget_is_sensitive(apply));

    // The close button is Cancel and keeps the window.
    system->Show(1);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(top) != FALSE; }));
    recorder.Clear();
    RequestClose(top);
    EXPECT_EQ(Commands(recorder), std::vector<uint16_t>{YWS_ID_CANCEL});
    EXPECT_FALSE(system->IsVisible());
    EXPECT_FALSE(system->IsDestroyed());
    // The window's own calls are refused as well, so code holding it can't end it early for the
    // other users in the process.
    EXPECT_FALSE(system->Close());
    EXPECT_FALSE(system->Destroy());
    EXPECT_FALSE(system->IsDestroyed()) << "it lives until the process ends";

    // Removing the shown page shows another one.
    ASSERT_TRUE(system->SelectPage(sound));
    // The page being removed is the selected one, so the selection has to pass to the page that is
    // left.
    EXPECT_TRUE(system->RemoveSettingsPage(sound));
    EXPECT_FALSE(system->RemovePage(sound));
    ASSERT_TRUE(system->GetSelectedPage(&selected));
    EXPECT_EQ(selected.Get(), language.Get());
    EXPECT_FALSE(system->SelectPage(sound));
    EXPECT_TRUE(system->RemovePage(language));
    // With the last page gone there is no selection, and the call fails instead of returning an
    // old page.
    EXPECT_FALSE(system->GetSelectedPage(&selected));
    // Removing a page only takes the panel out of the window. The panel lives on, so the test
    // destroys both itself.
    sound->Destroy();
    language->Destroy();

    // Pages belong to the system window only.
    YDKPtr<YWSWindow> other;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Other", 0, 0, 100, 100, 0, 0, nullptr, &other));
    // An ordinary window has the same methods, but they fail there and change nothing.
    EXPECT_FALSE(other->AddPage(L"Nope", nullptr, other));
    EXPECT_FALSE(other->SetModified(1));
    other->Destroy();
}

TEST(SystemWindow, ANotificationsClickSendsItsCommand)
{
    YDKPtr<YWSWindow> system = SystemWindow();
    ASSERT_FALSE(system.IsNull());
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(system));
    const uint16_t command = g_oWindowSystem->CreateId();
    ASSERT_TRUE(system->ShowNotification(L"Updates", L"A new version is ready to install.", 0x10000, command));
    GtkWidget* popup = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (popup = ShownNotification()) != nullptr; }));
    EXPECT_NE(FindLabel(popup, "A new version is ready to install."), nullptr);
    // The click needs a widget with a window of its own, which the event box has and a label
    // inside it does not.
    GtkWidget* events = FindWidget(popup, [](GtkWidget* widget) { return GTK_IS_EVENT_BOX(widget); });
    ASSERT_NE(events, nullptr);
    // The box gets its GDK window only when it is realized, so the click waits for that and for
    // the box to be mapped.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_window(events) != nullptr && gtk_widget_get_mapped(events); }));
    Click(gtk_widget_get_window(events), 5, 5, 1);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND) == 1; }));
    EXPECT_EQ(Commands(recorder), std::vector<uint16_t>{command});
    EXPECT_TRUE(PumpUntil([] { return ShownNotification() == nullptr; })) << "a click closes it";
    // The id is given back last, when no notification is left that could still send it.
    g_oWindowSystem->ReleaseId(command);
}

TEST(SystemWindow, TheTrayIsBuiltAndTakenDownFromAWorkerThread)
{
    // As the system program's start and stop sequences do on the core's
    // worker thread, while this (the GTK) thread runs menus and pages.
    YDKPtr<YWSWindow> system;
    YDKPtr<YWSWindow> tray;
    EventRecorder recorder;
    std::vector<uint16_t> ids;
    // The lambda fills the test's locals by reference and they are read right after this call, so
    // RunOnWorker must not return before the work is done. A fatal assertion inside leaves only
    // the lambda, hence the check of tray below.
    ASSERT_TRUE(RunOnWorker([&] {
        ASSERT_TRUE(g_oWindowSystem->CreateSystemWindow(&system));
        ASSERT_TRUE(recorder.Watch(system));
        ASSERT_TRUE(system->GetTrayMenu(YWS_TRAY_ICON, &tray));
        for (const wchar_t* text : {L"Notebook", L"Help", L"Exit"})
        {
            ids.push_back(g_oWindowSystem->AllocateId());
            EXPECT_TRUE(tray->AppendItem(ids.back(), text, nullptr));
        }
        EXPECT_TRUE(system->SetTrayIcon(YWS_TRAY_ICON, 0, Picture(0xFF20A020)));
    }));
    ASSERT_FALSE(tray.IsNull());
    ChooseFromTray("Help");
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND) == 1; }));
    const HeardEvent heard = recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND)[0];
    // The ids were stored in the order of the texts, so index 1 is Help.
    EXPECT_EQ(heard.record.command.command & 0xFFFF, ids[1]);
    EXPECT_TRUE(pthread_equal(heard.thread, pthread_self())) << "commands arrive on the GTK thread";

    ASSERT_TRUE(RunOnWorker([&] {
        for (uint16_t id : ids)
        {
            EXPECT_TRUE(tray->RemoveItem(id));
            EXPECT_TRUE(g_oWindowSystem->FreeId(id));
        }
        EXPECT_EQ(tray->GetItemCount(), 0u);
        // The listener is taken off before the last use of the window here, as the window outlives
        // the recorder.
        EXPECT_TRUE(system->RemoveCallback(recorder.Listener(), 1));
        tray = nullptr;
        system = nullptr;
    }));
    // Nothing to show any more: the icon's popup shows no empty menu.
    g_signal_emit_by_name(TrayIcon(), "popup-menu", 3u, gtk_get_current_event_time());
    // Nothing is expected to happen, so a menu opened by mistake gets a fixed time to appear.
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(ShownMenu(), nullptr);
}
} // namespace
