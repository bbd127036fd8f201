// Layouts of window tables under an X server: building every element,
// finding controls, item ids, dialogs run modally, user events, panels,
// texts and pictures.
#include <chrono>
#include <cstdlib>

#include "LayoutTestSupport.h"
#include "yws/YWSModalDialog.h"

namespace
{
using namespace yoreltest;

// The dialog is recognised by this title on the screen, so it must equal the title in the
// fixture's layout; LayoutTexts checks that.
const std::string kFixtureTitle = "Fixture Dialog";

struct FixtureTable
{
    // The table is taken from the resource, so resource must stay declared before table: members
    // are initialised in the order of their declaration, and released in the reverse order.
    FixtureTable() : resource(OpenFixture("ws_layouts")), table(TableOf(resource)) {}
    YDKPtr<YOSResource> resource;
    YDKPtr<YWSWindowTable> table;
};

// The answer of GetControl is dropped; a name that is not found shows as a null pointer, which
// callers test where it matters. With recursive 0 the search does not enter a panel placed in the
// window.
YDKPtr<YWSWindow> Control(YWSWindow* window, const wchar_t* name, YOSBOOL recursive = 0)
{
    YDKPtr<YWSWindow> control;
    window->GetControl(name, recursive, &control);
    return control;
}

// Null while no such window is up, which the visits and tests use as the sign that the dialog is
// hidden.
GtkWidget* MappedFixture()
{
    return GTK_WIDGET(TopLevelTitled(kFixtureTitle));
}

// Runs the fixture dialog modally; once it is mapped, `action` runs once
// inside its loop. A dialog still running 20 s later is ended with 99.
struct ModalVisit
{
    // The timeout holds the address of this struct, so it has to outlive the source: either the
    // callback has ended the source or the caller removes it.
    std::function<void(GtkWidget*, YWSWindow*)> action;
    YWSWindow* dialog = nullptr;
    std::chrono::steady_clock::time_point deadline;
    // True once the callback has taken its last turn. The source is then removed by GLib and must
    // not be removed again.
    bool visited = false;
};

// Polled by the main loop that DoModal runs: TRUE asks for another turn, FALSE removes the source,
// so the action runs at most once.
gboolean VisitDialog(gpointer data)
{
    ModalVisit* visit = static_cast<ModalVisit*>(data);
    if (GtkWidget* top = MappedFixture())
    {
        // Set before the action, since the action may end the dialog or pump the loop itself, and
        // the caller relies on the flag afterwards.
        visit->visited = true;
        visit->action(top, visit->dialog);
        return FALSE;
    }
    // Keeps a dialog that never shows from hanging the test. The steady clock is not moved by
    // changes of the system time.
    if (std::chrono::steady_clock::now() > visit->deadline)
    {
        visit->visited = true;
        visit->dialog->EndDialog(99);
        return FALSE;
    }
    return TRUE;
}

// Starts the visit of a dialog about to run; answers the timeout's source.
guint StartVisit(ModalVisit& visit, YWSWindow* dialog, const std::function<void(GtkWidget*, YWSWindow*)>& action)
{
    visit.action = action;
    visit.dialog = dialog;
    visit.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Has to be started before DoModal, which does not return until the dialog ends. The poll
    // comes every 10 ms.
    return g_timeout_add(10, &VisitDialog, &visit);
}

// Runs one dialog from creation to Destroy and answers what DoModal gave. The recorder belongs to
// the caller, so its events can be examined after the dialog is gone.
uint32_t RunFixtureDialog(YWSWindowTable* table, EventRecorder& recorder,
                          const std::function<void(GtkWidget*, YWSWindow*)>& action)
{
    YDKPtr<YWSWindow> dialog;
    EXPECT_TRUE(table->CreateDialog(L"LAYOUT_FIXTURE_DIALOG", 0, 0, 0, 0, 160, 34, nullptr, &dialog));
    // ASSERT macros return without a value and cannot be used in a function that answers a number,
    // hence EXPECT and this explicit return.
    if (dialog.IsNull())
        return 0;
    // Watching starts before DoModal, or the initialize event would be missed.
    EXPECT_TRUE(recorder.Watch(dialog));
    ModalVisit visit;
    const guint source = StartVisit(visit, dialog, action);
    const uint32_t result = dialog->DoModal(nullptr);
    // If the dialog ended before the poll saw it, the source is still active and points to the
    // visit on this stack frame, so it has to go before the function returns.
    if (!visit.visited)
        g_source_remove(source);
    EXPECT_EQ(MappedFixture(), nullptr) << "the dialog is hidden once it has run";
    dialog->Destroy();
    return result;
}

// Sends a real click to the middle of the button. A GTK 2 button takes its input in an event
// window of its own, so the point is relative to the button: one of 80 by 30 is clicked at (40,
// 15). A missing button ends only this helper, not the calling test.
void ClickButton(GtkWidget* top, const std::string& label)
{
    GtkWidget* button = FindButton(top, label);
    ASSERT_NE(button, nullptr) << label;
    GtkAllocation area;
    gtk_widget_get_allocation(button, &area);
    Click(GTK_BUTTON(button)->event_window, area.width / 2, area.height / 2, 1);
}

struct ControlCase
{
    const wchar_t* name;
    uint32_t kind;
};

TEST(Layouts, EveryFixtureLayoutBuildsWithItsNamedControls)
{
    FixtureTable fixture;
    ASSERT_FALSE(fixture.table.IsNull());
    // The dialog, the layout window and the panel that are built below.
    ASSERT_EQ(fixture.table->GetLayoutCount(), 3u);

    YDKPtr<YWSWindow> dialog;
    ASSERT_TRUE(fixture.table->CreateDialog(L"LAYOUT_FIXTURE_DIALOG", 0, 0, 0, 0, 160, 34, nullptr, &dialog));
    EXPECT_EQ(dialog->GetKind(), YWS_KIND_DIALOG);
    // Every name here has to be found with recursive 0, including the controls whose names place
    // them on tab pages.
    const ControlCase controls[] = {
        {L"IMAGE_LOGO", YWS_KIND_IMAGE},        {L"TEXT_GREETING", YWS_KIND_TEXT},
        {L"TEXT_NAME", YWS_KIND_TEXT},          {L"EDIT_NAME", YWS_KIND_EDIT},
        {L"EDIT_PASSWORD", YWS_KIND_EDIT},      {L"GROUP_OPTIONS", YWS_KIND_GROUP},
        {L"CHECK_BOX_SOUND", YWS_KIND_CHECK_BOX}, {L"RADIO_SMALL", YWS_KIND_RADIO},
        {L"RADIO_LARGE", YWS_KIND_RADIO},       {L"DROP_DOWN_ANIMATE_ON", YWS_KIND_DROP_DOWN},
        {L"EDIT_NOTES", YWS_KIND_EDIT},         {L"EDIT_FIXED", YWS_KIND_EDIT},
        {L"PROGRESS_LOAD", YWS_KIND_PROGRESS},  {L"TAB_PAGES", YWS_KIND_TAB},
        {L"TEXT_PAGE_ONE", YWS_KIND_TEXT},      {L"BUTTON_PAGE_TWO", YWS_KIND_BUTTON},
        {L"WINDOW_PREVIEW", YWS_KIND_CHILD},    {L"BUTTON_HELP", YWS_KIND_BUTTON},
        {L"BUTTON_OK", YWS_KIND_BUTTON},        {L"BUTTON_CANCEL", YWS_KIND_BUTTON},
    };
    for (const ControlCase& c : controls)
    {
        YDKPtr<YWSWindow> control = Control(dialog, c.name);
        ASSERT_FALSE(control.IsNull()) << YDKToUTF8(c.name);
        EXPECT_EQ(control->GetKind(), c.kind) << YDKToUTF8(c.name);
        // A control's id is the one the table answers for its name. Other tests rely on this when
        // they compare an event's sender with GetItemId.
        EXPECT_EQ(control->GetId(), fixture.table->GetItemId(c.name)) << YDKToUTF8(c.name);
    }
    // A name that does not occur and an empty name both give null, not the first control or the
    // window itself.
    EXPECT_TRUE(Control(dialog, L"NO_SUCH_CONTROL").IsNull());
    EXPECT_TRUE(Control(dialog, L"").IsNull());

    // A layout window; CONTROL takes its kind from the name.
    YDKPtr<YWSWindow> strip;
    ASSERT_TRUE(fixture.table->CreateLayoutWindow(L"LAYOUT_FIXTURE_WINDOW", 20, 20, 300, 60, 0, 0, nullptr, &strip));
    EXPECT_EQ(strip->GetKind(), YWS_KIND_LAYOUT_WINDOW);
    ASSERT_FALSE(Control(strip, L"EDIT_SEARCH").IsNull());
    EXPECT_EQ(Control(strip, L"EDIT_SEARCH")->GetKind(), YWS_KIND_EDIT);

    // A panel sits in its host and is found there by its layout name; its
    // controls only when the search goes down.
    YDKPtr<YWSWindow> host;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Panel Host", 100, 100, 400, 300, 0, 0, nullptr, &host));
    YDKPtr<YWSWindow> panel;
    ASSERT_TRUE(fixture.table->CreateLayoutPanel(L"LAYOUT_FIXTURE_PANEL", host, 0, 0, 0, 0, &panel));
    EXPECT_EQ(panel->GetKind(), YWS_KIND_PANEL);
    YDKPtr<YWSWindow> found = Control(host, L"LAYOUT_FIXTURE_PANEL");
    // Compared by pointer: the search has to return the same object that CreateLayoutPanel gave.
    EXPECT_EQ(found.Get(), panel.Get());
    // The plain search stops at the panel; only the call with 1 finds the check box inside it.
    EXPECT_TRUE(Control(host, L"CHECK_BOX_PANEL").IsNull());
    EXPECT_FALSE(Control(host, L"CHECK_BOX_PANEL", 1).IsNull());
    host->Show(1);
    ASSERT_TRUE(PumpUntil([] { return TopLevelTitled("Panel Host") != nullptr; }));
    GtkWidget* shown = GTK_WIDGET(TopLevelTitled("Panel Host"));
    // Looks through the GTK widgets and not the window objects, so it shows that the panel's
    // widgets really are inside the host's window.
    GtkWidget* label = FindLabel(shown, "Panel text");
    ASSERT_NE(label, nullptr) << "the panel's text is inside the host";
    EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(label) != FALSE; }));

    // A panel made in a named group sits inside the group's frame.
    YDKPtr<YWSWindow> group = Control(dialog, L"GROUP_OPTIONS", 1);
    ASSERT_FALSE(group.IsNull());
    YDKPtr<YWSWindow> grouped;
    ASSERT_TRUE(fixture.table->CreateLayoutPanel(L"LAYOUT_FIXTURE_PANEL", group, 0, 0, 0, 0, &grouped));
    EXPECT_EQ(Control(group, L"LAYOUT_FIXTURE_PANEL").Get(), grouped.Get());
    GtkWidget* inGroup = nullptr;
    // The dialog has not been shown in this test, so it is looked up among all top-level windows,
    // mapped or not. A window may have no title, hence the null test. The list is ours to free,
    // the windows in it are not.
    GList* tops = gtk_window_list_toplevels();
    for (GList* item = tops; item != nullptr; item = item->next)
        if (const gchar* title = gtk_window_get_title(GTK_WINDOW(item->data)))
            if (kFixtureTitle == title)
                inGroup = FindLabel(GTK_WIDGET(item->data), "Panel text");
    g_list_free(tops);
    ASSERT_NE(inGroup, nullptr);
    EXPECT_NE(gtk_widget_get_ancestor(inGroup, GTK_TYPE_FRAME), nullptr) << "inside the group's frame";

    // A layout the table lacks: false and null.
    YDKPtr<YWSWindow> none;
    // A failed creation must also leave the out pointer null, so that a caller testing only the
    // pointer is not misled.
    EXPECT_FALSE(fixture.table->CreateDialog(L"LAYOUT_NONE", 0, 0, 0, 0, 160, 34, nullptr, &none));
    EXPECT_TRUE(none.IsNull());
    EXPECT_FALSE(fixture.table->CreateLayoutPanel(L"LAYOUT_NONE", host, 0, 0, 0, 0, &none));

    // Every layout of the fixture builds without a problem.
    for (uint32_t i = 0; i < fixture.table->GetLayoutCount(); ++i)
    {
        YDKPtr<YOSString> name;
        ASSERT_TRUE(fixture.table->GetLayoutName(i, &name));
        YDKPtr<YOSString> problems;
        ASSERT_TRUE(fixture.table->CheckLayout(name->GetBuffer(), &problems));
        // An empty text means no problems. CheckLayout's own answer says only that the check could
        // be made, so both are tested.
        EXPECT_EQ(YDKToUTF8(problems->GetBuffer()), "") << YDKToUTF8(name->GetBuffer());
    }
    dialog->Destroy();
    strip->Destroy();
    host->Destroy();
}

TEST(Layouts, AnItemIdIsOnePerNameForTheWholeProcess)
{
    FixtureTable fixture;
    // A second archive with its own table: the ids have to agree between tables that share nothing
    // but the process.
    YDKPtr<YWSWindowTable> second = TableOf(OpenFixture("ws_layouts_second"));
    ASSERT_FALSE(fixture.table.IsNull());
    ASSERT_FALSE(second.IsNull());
    // The last name occurs in no layout, which shows that asking for an id is enough to get one.
    for (const wchar_t* name : {L"BUTTON_OK", L"CHECK_BOX_SOUND", L"ITEM_ON_CLICK", L"A_NAME_NO_LAYOUT_USES"})
    {
        const uint16_t id = fixture.table->GetItemId(name);
        // Ids of names lie above YWS_ID_HELP and go no further than YWS_ID_LAST, so a name's id
        // can never equal the Help command.
        EXPECT_GT(id, YWS_ID_HELP) << YDKToUTF8(name);
        EXPECT_LE(id, YWS_ID_LAST);
        EXPECT_EQ(second->GetItemId(name), id);
        // Asked again after the other table has answered, to show that its request did not change
        // the id.
        EXPECT_EQ(fixture.table->GetItemId(name), id);
    }
    EXPECT_NE(fixture.table->GetItemId(L"BUTTON_OK"), fixture.table->GetItemId(L"BUTTON_CANCEL"));
    // An empty or null name has no id; both give YWS_ID_NONE, the value that also stands for no
    // selection.
    EXPECT_EQ(fixture.table->GetItemId(L""), YWS_ID_NONE);
    EXPECT_EQ(fixture.table->GetItemId(nullptr), YWS_ID_NONE);

    YDKPtr<YWSWindow> window;
    ASSERT_TRUE(second->CreateLayoutWindow(L"LAYOUT_SECOND", 0, 0, 200, 80, 0, 0, nullptr, &window));
    // The control was built from the second archive, yet the first table knows its id.
    EXPECT_EQ(Control(window, L"CHECK_BOX_SOUND")->GetId(), fixture.table->GetItemId(L"CHECK_BOX_SOUND"));
    window->Destroy();
}

// A layout window inside a host sits where SetBounds puts it and hears
// paint events for its own area, drawn under its controls.
TEST(LayoutWindows, AChildIsPlacedAndPaintsUnderItsControls)
{
    FixtureTable fixture;
    ASSERT_FALSE(fixture.table.IsNull());
    YDKPtr<YWSWindow> host;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Layout Host", 100, 100, 400, 300, 0, 0, nullptr, &host));
    YDKPtr<YWSWindow> strip;
    // Created with no size; the place and size come from SetBounds below.
    ASSERT_TRUE(fixture.table->CreateLayoutWindow(L"LAYOUT_FIXTURE_WINDOW", 0, 0, 0, 0, 0x8000, 34, host, &strip));
    EventRecorder recorder;
    recorder.hook = [&](const HeardEvent& heard) {
        // The hook hears every event of the strip. Group and code are both tested before the paint
        // record is read, since the record's content depends on them.
        if (heard.group != YWS_GROUP_PAINT || heard.code != YWS_EVENT_PAINT)
            return;
        // The strip lies at (40, 30) in the host. Were the rectangle given in the host's
        // coordinates, its right edge could reach 340 and break the limit of 300.
        EXPECT_GE(heard.record.paint.left, 0);
        EXPECT_GE(heard.record.paint.top, 0);
        EXPECT_LE(heard.record.paint.right, 300);
        EXPECT_LE(heard.record.paint.bottom, 80);
        // In the strip's own coordinates: its whole area is (0, 0)-(300, 80).
        static_cast<YGSGraphics*>(YWSResolve(heard.record.paint.graphics))->FillRectangle(0, 0, 300, 80, 0xFFFF0000);
    };
    // Watched before it gets its size and before the host shows, so that the first paint already
    // fills the area.
    ASSERT_TRUE(recorder.Watch(strip));
    ASSERT_TRUE(strip->SetBounds(40, 30, 300, 80));
    host->Show(1);
    YOSPOINT origin{0, 0};
    // Red beyond the controls at the strip's right end, the host's own
    // background left of the strip.
    EXPECT_TRUE(PumpUntil([&] {
        // Carries out pending redraws now, so that the probes do not read an outdated screen.
        gdk_window_process_all_updates();
        // ClientToScreen converts the point in place. It has to start from (0, 0) on every try, or
        // the offsets of earlier tries would add up.
        origin = YOSPOINT{0, 0};
        if (!g_oWindowSystem->ClientToScreen(host, &origin))
            return false;
        const int x = static_cast<int>(origin.x), y = static_cast<int>(origin.y);
        // The strip covers x 40 to 340 and y 30 to 110 of the host. The probes lie 3 pixels inside
        // its right edge, 2 pixels left of it, and 2 pixels below it at 112. The fill colour has
        // an alpha byte in front, the screen pixel has none.
        return ScreenPixel(x + 40 + 297, y + 30 + 40) == 0xFF0000 && ScreenPixel(x + 38, y + 70) != 0xFF0000 &&
               ScreenPixel(x + 40 + 297, y + 30 + 82) != 0xFF0000;
    }));
    float x = 0, y = 0;
    ASSERT_TRUE(strip->GetPosition(&x, &y));
    EXPECT_EQ(x, 40.0f);
    EXPECT_EQ(y, 30.0f);
    strip->Destroy();
    host->Destroy();
}

struct ModalCase
{
    // Shown when a case fails, and also compared in the test to choose further checks, so changing
    // a text here means changing it there.
    const char* what;
    std::function<void(GtkWidget*, YWSWindow*)> action;
    uint32_t result;
};

// Runs the same dialog once for each way of ending it. OK answers 1; Cancel, the window's close
// and Close answer 2.
TEST(LayoutDialogs, DoModalEndsAsTheCallerOrTheUserSays)
{
    FixtureTable fixture;
    ASSERT_FALSE(fixture.table.IsNull());
    const ModalCase cases[] = {
        {"EndDialog from another thread", [](GtkWidget*, YWSWindow* dialog) {
             // The thread is detached and may still be inside EndDialog when the dialog is
             // destroyed and the caller lets go of it. The reference is taken here, before the
             // thread starts, because by the time it runs the object could be gone.
             dialog->Retain();
             std::thread([dialog] {
                 dialog->EndDialog(1);
                 dialog->Release();
             }).detach();
         }, 1},
        {"a click on Cancel", [](GtkWidget* top, YWSWindow*) { ClickButton(top, "Cancel"); }, 2},
        {"a click on OK", [](GtkWidget* top, YWSWindow*) { ClickButton(top, "OK"); }, 1},
        {"the window's close", [](GtkWidget* top, YWSWindow*) { RequestClose(top); }, 2},
        {"Close", [](GtkWidget*, YWSWindow* dialog) { dialog->Close(); }, 2},
        {"Return in an edit answers the default button", [](GtkWidget* top, YWSWindow* dialog) {
             // The edit gets the focus first, so the key goes to the edit and has to be passed on
             // to the default button.
             Control(dialog, L"EDIT_NAME")->SetFocus();
             PressKey(top, GDK_Return);
         }, 1},
    };
    for (const ModalCase& c : cases)
    {
        EventRecorder recorder;
        // Starts as true so that the check below also fails when the initialize event never
        // arrives.
        bool mappedAtInit = true;
        recorder.hook = [&](const HeardEvent& heard) {
            if (heard.group == YWS_GROUP_WINDOW && heard.code == YWS_EVENT_INITIALIZE)
                mappedAtInit = MappedFixture() != nullptr;
        };
        EXPECT_EQ(RunFixtureDialog(fixture.table, recorder, c.action), c.result) << c.what;
        EXPECT_EQ(recorder.Count(YWS_GROUP_WINDOW, YWS_EVENT_INITIALIZE), 1u) << c.what;
        EXPECT_FALSE(mappedAtInit) << c.what << ": 160/254 comes before the dialog shows";
        if (std::string(c.what) == "the window's close")
        {
            EXPECT_EQ(recorder.Count(YWS_GROUP_CLOSE, YWS_EVENT_CLOSE_REQUEST), 1u);
        }
        // The click on OK and Return in the edit must look the same to a listener: one command,
        // sent by the button. EndDialog also answers 1, but no button is involved, so it is left
        // out.
        if (c.result == 1 && std::string(c.what) != "EndDialog from another thread")
        {
            // Commands share their group with paint events, so the code is needed to tell them
            // apart.
            const auto commands = recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND);
            ASSERT_EQ(commands.size(), 1u) << c.what;
            EXPECT_EQ(commands[0].record.command.command, YWS_ID_OK);
            EXPECT_EQ(commands[0].sender, fixture.table->GetItemId(L"BUTTON_OK")) << "the button is the sender";
        }
    }
}

TEST(LayoutDialogs, ARefusedCloseAndHelpKeepTheDialogRunning)
{
    FixtureTable fixture;
    ASSERT_FALSE(fixture.table.IsNull());
    EventRecorder recorder;
    recorder.hook = [](const HeardEvent& heard) {
        // The answer is a pointer into the asker's data; writing 1 through it refuses the close.
        if (heard.group == YWS_GROUP_CLOSE)
            *heard.record.close.answer = 1;
    };
    bool stillShownAfterClose = false;
    bool stillShownAfterHelp = false;
    const uint32_t result = RunFixtureDialog(fixture.table, recorder, [&](GtkWidget* top, YWSWindow* dialog) {
        RequestClose(top);
        // Read right after the request, while the action still runs inside the dialog's loop.
        // IsDestroyed is asked too, as a hidden window and a destroyed one are different failures.
        stillShownAfterClose = MappedFixture() != nullptr && !dialog->IsDestroyed();
        ClickButton(top, "Help");
        // The click is an event that still has to be delivered, so the loop is pumped from within
        // the action until the command arrives.
        PumpUntil([&] { return recorder.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND) >= 1; });
        stillShownAfterHelp = MappedFixture() != nullptr;
        // No button answers 7, so this result can only come from here and shows that EndDialog's
        // value is passed on unchanged.
        dialog->EndDialog(7);
    });
    EXPECT_EQ(result, 7u);
    EXPECT_TRUE(stillShownAfterClose);
    EXPECT_TRUE(stillShownAfterHelp);
    EXPECT_EQ(recorder.Count(YWS_GROUP_CLOSE, YWS_EVENT_CLOSE_REQUEST), 1u);
    const auto commands = recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND);
    // Help is the only command heard: the refused close did not turn into a Cancel.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].record.command.command, YWS_ID_HELP);

    // EndDialog before DoModal: DoModal answers it without waiting.
    YDKPtr<YWSWindow> dialog;
    ASSERT_TRUE(fixture.table->CreateDialog(L"LAYOUT_FIXTURE_DIALOG", 0, 0, 0, 0, 160, 34, nullptr, &dialog));
    EXPECT_TRUE(dialog->EndDialog(1));
    // There is no visit to end this dialog, so a DoModal that waited would never return.
    EXPECT_EQ(dialog->DoModal(nullptr), 1u);
    dialog->Destroy();
    // A window that is no dialog has nothing to end.
    YDKPtr<YWSWindow> plain;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Plain", 0, 0, 50, 50, 0, 0, nullptr, &plain));
    EXPECT_FALSE(plain->EndDialog(1));
    plain->Destroy();
}

// The dialog's face of its own: Return presses the default button set last,
// found by its id or by its command; a disabled one presses nothing.
TEST(LayoutDialogs, SetDefaultButtonMovesWhatReturnPresses)
{
    FixtureTable fixture;
    ASSERT_FALSE(fixture.table.IsNull());
    // Shared by all cases; the focus is on an edit, so the key reaches the button only by being
    // the default.
    const auto typeReturn = [](GtkWidget* top, YWSWindow* dialog) {
        Control(dialog, L"EDIT_NAME")->SetFocus();
        PressKey(top, GDK_Return);
    };
    // A button can be named by its command, such as YWS_ID_CANCEL, or by its item id. A result of
    // 99 means that the key did not end the dialog and the action had to.
    const struct
    {
        const char* what;
        uint16_t item;
        bool disable;
        uint32_t result;
    } cases[] = {
        {"Cancel by its command", YWS_ID_CANCEL, false, 2},
        {"Help by its item id", fixture.table->GetItemId(L"BUTTON_HELP"), false, 99},
        {"a disabled Cancel", YWS_ID_CANCEL, true, 99},
    };
    for (const auto& c : cases)
    {
        EventRecorder recorder;
        const uint32_t result = RunFixtureDialog(fixture.table, recorder, [&](GtkWidget* top, YWSWindow* dialog) {
            YDKPtr<YWSModalDialogWindow> modal;
            dialog->QueryInterface(IID_YWSModalDialogWindow, reinterpret_cast<void**>(modal.Receive()));
            EXPECT_TRUE(!modal.IsNull() && modal->SetDefaultButton(c.item)) << c.what;
            // Disabled only after it was made the default, so Return meets a default button that
            // cannot be pressed.
            if (c.disable)
                Control(dialog, L"BUTTON_CANCEL", 1)->Enable(0);
            typeReturn(top, dialog);
            // Two of the cases must not end the dialog, so there is no condition to wait for; a
            // fixed time is given for the key to take effect.
            PumpFor(std::chrono::milliseconds(100));
            // Cancel has ended it already; the others still run.
            bool cancelled = false;
            // EndDialog(99) is called only if Cancel was not pressed, so that it cannot interfere
            // with the result 2 of the first case.
            for (const HeardEvent& heard : recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND))
                cancelled = cancelled || heard.record.command.command == YWS_ID_CANCEL;
            if (!cancelled)
                dialog->EndDialog(99);
        });
        EXPECT_EQ(result, c.result) << c.what;
        const auto commands = recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND);
        if (std::string(c.what) == "Help by its item id")
        {
            // The button was pressed, as its command shows, although Help does not end the dialog.
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].record.command.command, YWS_ID_HELP);
        }
        else if (c.disable)
        {
            EXPECT_TRUE(commands.empty()) << "nothing pressed";
        }
    }

    // Not a button of the dialog, and windows that are no dialog.
    YDKPtr<YWSWindow> dialog;
    ASSERT_TRUE(fixture.table->CreateDialog(L"LAYOUT_FIXTURE_DIALOG", 0, 0, 0, 0, 160, 34, nullptr, &dialog));
    YDKPtr<YWSModalDialogWindow> modal;
    ASSERT_TRUE(dialog->QueryInterface(IID_YWSModalDialogWindow, reinterpret_cast<void**>(modal.Receive())));
    // The dialog is asked through its modal interface for that one and for the more general ones a
    // caller may hold.
    ExpectInterfaceContract(static_cast<YWSModalDialogWindow*>(modal),
                            {IID_YWSModalDialogWindow, IID_YWSLayoutWindow, IID_YWSWindow, IID_YWSWindowImpl});
    // The first id belongs to an edit of this dialog, the second is expected to match no control;
    // both have to be refused.
    EXPECT_FALSE(modal->SetDefaultButton(fixture.table->GetItemId(L"EDIT_NAME")));
    EXPECT_FALSE(modal->SetDefaultButton(0x7777));
    YDKPtr<YWSWindow> panel;
    ASSERT_TRUE(fixture.table->CreateLayoutPanel(L"LAYOUT_FIXTURE_PANEL", dialog, 0, 0, 0, 0, &panel));
    YDKPtr<YWSModalDialogWindow> notModal;
    // The panel is built from a layout too and sits in the dialog, but it cannot be run and so
    // does not offer the interface.
    EXPECT_FALSE(panel->QueryInterface(IID_YWSModalDialogWindow, reinterpret_cast<void**>(notModal.Receive())));
    dialog->Destroy();
}

TEST(LayoutDialogs, AWorkersDoModalRunsOnTheGtkThreadAndTheParentsEndEndsIt)
{
    FixtureTable fixture;
    ASSERT_FALSE(fixture.table.IsNull());
    // A worker's DoModal is carried to the GTK thread and waits there.
    YDKPtr<YWSWindow> dialog;
    ASSERT_TRUE(fixture.table->CreateDialog(L"LAYOUT_FIXTURE_DIALOG", 0, 0, 0, 0, 160, 34, nullptr, &dialog));
    ModalVisit visit;
    // The visit is started here, on the GTK thread, whose loop has to keep running while the
    // worker waits for its answer.
    const guint source = StartVisit(visit, dialog, [](GtkWidget* top, YWSWindow*) { ClickButton(top, "OK"); });
    uint32_t result = 0;
    // The result is written by the worker and read only after RunOnWorker has returned.
    EXPECT_TRUE(RunOnWorker([&] { result = dialog->DoModal(nullptr); }));
    if (!visit.visited)
        g_source_remove(source);
    EXPECT_EQ(result, 1u);
    dialog->Destroy();

    // A dialog that goes with its parent ends with Cancel.
    YDKPtr<YWSWindow> owner;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Owner", 0, 0, 300, 200, 0, 0, nullptr, &owner));
    owner->Show(1);
    ASSERT_TRUE(fixture.table->CreateDialog(L"LAYOUT_FIXTURE_DIALOG", 0, 0, 0, 0, 160, 34, owner, &dialog));
    ModalVisit parentVisit;
    // A plain pointer is enough for the lambda, because owner holds the window until the end of
    // the test.
    YWSWindow* ownerWindow = owner;
    const guint parentSource =
        StartVisit(parentVisit, dialog, [ownerWindow](GtkWidget*, YWSWindow*) { ownerWindow->Destroy(); });
    // The owner is destroyed while this call is still running with it as parent. The call has to
    // come back with 2, the same answer as Cancel.
    EXPECT_EQ(dialog->DoModal(owner), 2u);
    if (!parentVisit.visited)
        g_source_remove(parentSource);
    // Both objects can still be asked after their windows are destroyed, because the pointers here
    // keep them alive.
    EXPECT_TRUE(dialog->IsDestroyed());
    EXPECT_TRUE(owner->IsDestroyed());
}

// One dialog is used throughout, first by the user's actions, then by calls. The steps build on
// each other: the text and the list items that earlier steps leave are what later checks expect.
TEST(LayoutEvents, UserActionsRaiseEventsAndCallsDoNot)
{
    FixtureTable fixture;
    ASSERT_FALSE(fixture.table.IsNull());
    YDKPtr<YWSWindow> dialog;
    ASSERT_TRUE(fixture.table->CreateDialog(L"LAYOUT_FIXTURE_DIALOG", 0, 0, 0, 0, 160, 34, nullptr, &dialog));
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(dialog));
    // Shown without DoModal, so nothing runs the loop but the waits in this test.
    dialog->Show(1);
    ASSERT_TRUE(PumpUntil([] { return MappedFixture() != nullptr; }));
    GtkWidget* top = MappedFixture();

    // Typing into an edit.
    YDKPtr<YWSWindow> edit = Control(dialog, L"EDIT_NAME");
    ASSERT_TRUE(edit->SetFocus());
    PressKey(top, GDK_a);
    EXPECT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_TEXT, 0) >= 1; }));
    EXPECT_EQ(TextOf(edit), "a");
    EXPECT_EQ(recorder.Of(YWS_GROUP_TEXT, 0).at(0).sender, edit->GetId());
    // A listener that rewrites what was typed keeps the caret it puts: GTK
    // moves it after the typed key once the listeners have heard the change.
    YWSWindow* typedInto = edit;
    recorder.hook = [typedInto](const HeardEvent& heard) {
        // Acts only on the exact text "ab". The text it sets itself no longer matches, so a
        // further event caused by it cannot start it again.
        if (heard.group == YWS_GROUP_TEXT && heard.sender == typedInto->GetId() && TextOf(typedInto) == "ab")
        {
            typedInto->SetText(L"xx-ab");
            // Five is the length of "xx-ab", so the caret stands at the end. The next key shows
            // whether it stayed: only then does c give "xx-abc", anywhere else it would land
            // inside the text.
            typedInto->SetTextSelection(5, 5);
        }
    };
    PressKey(top, GDK_b);
    EXPECT_TRUE(PumpUntil([&] { return TextOf(edit) == "xx-ab"; }));
    PressKey(top, GDK_c);
    EXPECT_TRUE(PumpUntil([&] { return TextOf(edit) == "xx-abc"; })) << TextOf(edit);
    // Removed so that it does not act on the later steps.
    recorder.hook = nullptr;

    // Toggling a check box.
    YDKPtr<YWSWindow> check = Control(dialog, L"CHECK_BOX_SOUND");
    // A GTK check button is also a button, so the same helper finds it by its label and clicks it.
    ClickButton(top, "Play sounds");
    EXPECT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_CHECK, 0) >= 1; }));
    EXPECT_EQ(check->GetCheck(), 1u);
    EXPECT_EQ(recorder.Of(YWS_GROUP_CHECK, 0).at(0).sender, check->GetId());

    // A choice in the drop-down, made through GTK as the user's would be.
    YDKPtr<YWSWindow> drop = Control(dialog, L"DROP_DOWN_ANIMATE_ON");
    EXPECT_EQ(drop->GetSelection(), YWS_ID_NONE);
    GtkWidget* combo = FindWidget(top, [](GtkWidget* widget) { return GTK_IS_COMBO_BOX(widget); });
    ASSERT_NE(combo, nullptr);
    // Row 1 is the second item, ITEM_ON_APPEAR. Setting it on the GTK widget raises the change
    // signal without passing through SetSelection, which is silent.
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 1);
    EXPECT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_LIST, 0) >= 1; }));
    EXPECT_EQ(drop->GetSelection(), fixture.table->GetItemId(L"ITEM_ON_APPEAR"));
    EXPECT_EQ(recorder.Of(YWS_GROUP_LIST, 0).at(0).sender, drop->GetId());

    // Calls change the controls without an event.
    const size_t heard = recorder.Events().size();
    const uint16_t extra = fixture.table->GetItemId(L"ITEM_EXTRA");
    EXPECT_TRUE(drop->SetSelection(fixture.table->GetItemId(L"ITEM_ON_CLICK")));
    EXPECT_EQ(drop->GetSelection(), fixture.table->GetItemId(L"ITEM_ON_CLICK"));
    EXPECT_TRUE(drop->AppendItem(extra, L"Extra", nullptr));
    // An id can be in the list only once; the second attempt is refused even with another text.
    EXPECT_FALSE(drop->AppendItem(extra, L"Extra again", nullptr));
    EXPECT_TRUE(drop->InsertItem(0, fixture.table->GetItemId(L"ITEM_FIRST"), L"First", nullptr));
    // The two items of the layout, Extra and First make 4; the refused one is not counted.
    EXPECT_EQ(drop->GetItemCount(), 4u);
    EXPECT_FALSE(drop->SetSelection(fixture.table->GetItemId(L"ITEM_NOT_THERE")));
    EXPECT_TRUE(drop->DeleteItem(fixture.table->GetItemId(L"ITEM_ON_CLICK")));
    // Deleting the chosen item leaves nothing chosen; the choice does not move to a neighbour.
    EXPECT_EQ(drop->GetSelection(), YWS_ID_NONE);
    EXPECT_TRUE(drop->SetSelection(extra));
    EXPECT_EQ(TextOf(drop), "Extra");
    EXPECT_TRUE(check->SetCheck(0));
    EXPECT_EQ(check->GetCheck(), 0u);
    EXPECT_TRUE(edit->SetText(L"by call"));
    EXPECT_TRUE(drop->RemoveAllItems());
    EXPECT_EQ(drop->GetSelection(), YWS_ID_NONE);
    // Gives events that might be raised late the time to arrive before the count is compared.
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(recorder.Events().size(), heard) << "no event from a call";

    // Operations of other kinds answer false and change nothing.
    YDKPtr<YWSWindow> text = Control(dialog, L"TEXT_NAME");
    EXPECT_FALSE(text->SetCheck(1));
    EXPECT_EQ(text->GetCheck(), 0u);
    EXPECT_FALSE(text->AppendItem(extra, L"x", nullptr));
    EXPECT_EQ(text->GetSelection(), YWS_ID_NONE);
    EXPECT_FALSE(check->SetValue(3));

    // Edit, progress and radio operations.
    EXPECT_TRUE(edit->SetTextLimit(3));
    // The limit also applies to text already there: "by call" is cut to its first three
    // characters, the last of which is a space.
    EXPECT_EQ(TextOf(edit), "by ");
    EXPECT_TRUE(edit->SetReadOnly(1));
    YDKPtr<YWSWindow> progress = Control(dialog, L"PROGRESS_LOAD");
    // The starting value comes from the layout.
    EXPECT_EQ(progress->GetValue(), 40u);
    EXPECT_TRUE(progress->SetValue(70));
    EXPECT_EQ(progress->GetValue(), 70u);
    // A worker's calls are carried to the GTK thread.
    uint32_t fromWorker = 0;
    EXPECT_TRUE(RunOnWorker([&] {
        progress->SetValue(90);
        fromWorker = progress->GetValue();
    }));
    EXPECT_EQ(fromWorker, 90u);
    // The small one is on from the layout. Setting the large one by a call has to clear it, as the
    // two form one group.
    EXPECT_EQ(Control(dialog, L"RADIO_SMALL")->GetCheck(), 1u);
    EXPECT_TRUE(Control(dialog, L"RADIO_LARGE")->SetCheck(1));
    EXPECT_EQ(Control(dialog, L"RADIO_SMALL")->GetCheck(), 0u);
    dialog->Destroy();
}

TEST(LayoutTexts, StringsMacrosPicturesAndTheLocaleBlockShow)
{
    FixtureTable fixture;
    ASSERT_FALSE(fixture.table.IsNull());
    YDKPtr<YWSWindow> dialog;
    ASSERT_TRUE(fixture.table->CreateDialog(L"LAYOUT_FIXTURE_DIALOG", 0, 0, 0, 0, 160, 34, nullptr, &dialog));
    EXPECT_EQ(TextOf(dialog), kFixtureTitle);
    EXPECT_EQ(TextOf(Control(dialog, L"TEXT_NAME")), "Name:");
    EXPECT_EQ(TextOf(Control(dialog, L"CHECK_BOX_SOUND")), "Play sounds");
    const char* lang = std::getenv("YWS_TEST_LANG");
    // The first two letters decide: "de_DE.UTF-8" is German, and without the variable the English
    // texts are expected.
    const bool german = lang != nullptr && std::string(lang).compare(0, 2, "de") == 0;
    EXPECT_EQ(TextOf(Control(dialog, L"BUTTON_CANCEL")), german ? "Abbrechen" : "Cancel")
        << "%CANCEL% from the core's strings";
    EXPECT_EQ(TextOf(Control(dialog, L"EDIT_FIXED")), "fixed text");
    EXPECT_EQ(TextOf(Control(dialog, L"TEXT_GREETING")), german ? "Hallo" : "Hello");

    dialog->Show(1);
    ASSERT_TRUE(PumpUntil([] { return MappedFixture() != nullptr; }));
    GtkWidget* top = MappedFixture();
    // Icons kept in another form are passed over, since gtk_image_get_pixbuf may only be used on
    // an image that stores a pixbuf or nothing.
    GtkWidget* image = FindWidget(top, [](GtkWidget* widget) {
        return GTK_IS_IMAGE(widget) && gtk_image_get_storage_type(GTK_IMAGE(widget)) == GTK_IMAGE_PIXBUF;
    });
    ASSERT_NE(image, nullptr) << "the IMAGE_ picture is shown";
    // The image still owns the picture, so it is read here but not released.
    GdkPixbuf* pixbuf = gtk_image_get_pixbuf(GTK_IMAGE(image));
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 24);
    const guchar* pixel = gdk_pixbuf_get_pixels(pixbuf);
    // The first bytes of the data are red and green of the top left pixel, which shows that the
    // right picture was decoded, not merely one of the right width.
    EXPECT_EQ(pixel[0], 220);
    EXPECT_EQ(pixel[1], 30);
    // The German run would otherwise write its picture to the same file name.
    if (!german)
    {
        // For people: the fixture dialog as it shows.
        EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(image) != FALSE; }));
        PumpFor(std::chrono::milliseconds(300));
        gint x = 0, y = 0, width = 0, height = 0;
        // The origin is in screen coordinates, as SaveScreen needs it. The window must be shown by
        // now, hence the wait and the pause above.
        gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
        gdk_drawable_get_size(gtk_widget_get_window(top), &width, &height);
        SaveScreen("layout_fixture_dialog.png", x, y, width, height);
    }
    dialog->Destroy();
}

TEST(LayoutTexts, TheGermanLocaleShowsTheGermanBlock)
{
    // Applies when the whole set of tests is run with the variable set; without it such a run
    // would start yet another process.
    if (std::getenv("YWS_TEST_LANG") != nullptr)
        GTEST_SKIP() << "run by the English process";
    const ToolResult child = RunTool("YWS_TEST_LANG=de_DE.UTF-8 /proc/" + std::to_string(::getpid()) +
                                     "/exe --gtest_filter=LayoutTexts.StringsMacrosPicturesAndTheLocaleBlockShow 2>&1");
    EXPECT_EQ(child.status, 0) << child.output;
    // The exit status alone is not enough, since a filter that matches no test can also end with
    // 0. This line shows that one test really ran and passed.
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

TEST(LayoutTables, ABadTableLeavesTheArchiveWithoutOneAndItsStringsWork)
{
    YDKPtr<YOSResource> resource = OpenFixture("ws_bad_table");
    ASSERT_FALSE(resource.IsNull());
    // The archive itself opened, so a bad table costs only the table and not the whole resource.
    EXPECT_TRUE(TableOf(resource).IsNull());
    YDKPtr<YOSResourceProperty> property;
    YDKPtr<YOSStringTable> strings;
    ASSERT_TRUE(resource->GetProperty(L"STRINGTABLE", &property));
    ASSERT_TRUE(property.QueryInterface(strings));
    // Strings are reached through the resource's properties and do not depend on the window table.
    EXPECT_STREQ(strings->GetString(L"STR_STILL_HERE"), L"Still here");
    // The null table does not say what was wrong; the reason is found in the error log.
    EXPECT_FALSE(LoggedLines(YOS_LOG_ERROR, "LAYOUT without a NAME").empty());
}
} // namespace
