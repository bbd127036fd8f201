// The notebook's main window in this process on the real window system,
// object model, object view and vote view: the recent-file and
// capture-device items in their sub-menus, the download-ink pane, the
// layout values kept in the registry, and the vote pane's manager following
// a master vote device (the fake vote devices in dev_pollunit's place).
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ControlsTestSupport.h"
#include "FakeMultimedia.h"
#include "FileTestHelpers.h"
#include "LoggingOpener.h"
#include "MenuTestSupport.h"
#include "NotebookTestSupport.h"
#include "NotebookWindowTestSupport.h"
#include "ResultsDialogTestSupport.h"
#include "XdotoolHand.h"
#include "ZipTestHelpers.h"
#include "YDKPlatform.h"
#include "YDKRegistryKey.h"
#include "YDKXMLUtils.h"
#include "YVDDevices.h"
#include "YVDFakeVoteDevices.h"
#include "YVMVoteViewToolbarDetails.h"
#include "YVMManager.h"
#include "yom/YOMFacets.h"

namespace
{
using notebooktest::NotebookWindowTest;
using yoreltest::PumpUntil;

yoreltest::WindowSystemServices Services()
{
    yoreltest::WindowSystemServices services =
        notebooktest::NotebookServices([](yoreltest::TestInstallation& installation) {
            ASSERT_TRUE(notebooktest::ReplaceStagedPlugin(installation, "dev_pollunit.so", FAKE_VOTE_DEVICES_PLUGIN));
        });
    // This process stands for the tray too: the vote settings' owner, which
    // grants a poll its claim on the receiver, lives in the bus host.
    services.coreFlags = 1;
    // The other programs' formats, as the notebook asks for them.
    services.services.push_back(IID_YOMSerializer);
    return services;
}

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", Services()));
::testing::Environment* const g_archiveEnvironment =
    ::testing::AddGlobalTestEnvironment(new notebooktest::NotebookArchiveEnvironment());

constexpr uint32_t kRecent = 0x80000000u;
constexpr uint32_t kDevice = 0x80001000u;

// One command state as the document manager reports it: with a label, the
// item is offered.
void Report(YSANotebookWindow* window, uint32_t code, const wchar_t* label, bool enabled = true)
{
    YOM_COMMAND_STATE state{};
    state.code = code;
    state.enabled = enabled ? 1 : 0;
    state.wantsLabel = (code & 0x80000000u) != 0 ? 1 : 0;
    state.hasLabel = label != nullptr ? 1 : 0;
    if (label != nullptr)
        g_oObjectFactory->CreateString(label, &state.label);
    window->OnCommandStates(&state, 1);
    YOMClearCommandState(state);
}

std::wstring Text(YWSWindow* menu, uint16_t id)
{
    YDKPtr<YOSString> text;
    return menu->GetItemText(id, &text) && !text.IsNull() ? std::wstring(text->GetBuffer()) : std::wstring(L"<none>");
}

class NotebookMenus : public NotebookWindowTest
{
protected:
    // The codes of the items under the parent, in menu order.
    std::vector<uint32_t> Listed(const wchar_t* parent)
    {
        YWSWindow* menu = m_pWindow->GetMenuBar();
        std::vector<uint32_t> codes;
        const uint16_t id = Item(parent);
        for (uint32_t i = 0; i < menu->GetSubItemCount(id); ++i)
            codes.push_back(m_pWindow->GetCodeForItem(menu->GetSubItemId(id, i)));
        return codes;
    }
    bool Enabled(const wchar_t* item) { return m_pWindow->GetMenuBar()->IsItemEnabled(Item(item)) != 0; }
};

// Each item goes to its place whatever the order it is reported in; a new
// label replaces the old; without a label it goes, and the last one gone
// leaves its parent a greyed plain item.
TEST_F(NotebookMenus, RecentFilesAndDevicesTakeTheirPlacesInTheirSubMenus)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(m_pWindow->GetMenuBar(), nullptr);
    EXPECT_TRUE(Listed(L"MENU_ITEM_RECENT_FILES").empty());
    EXPECT_FALSE(Enabled(L"MENU_ITEM_RECENT_FILES"));
    typedef std::vector<uint32_t> Codes;
    const struct
    {
        uint32_t code;
        const wchar_t* label;
        Codes recent;
        Codes devices;
    } steps[] = {
        {kRecent + 3, L"&4 d.ink", {kRecent + 3}, {}},
        {kRecent + 0, L"&1 a.ink", {kRecent + 0, kRecent + 3}, {}},
        {kRecent + 2, L"&3 c.ink", {kRecent + 0, kRecent + 2, kRecent + 3}, {}},
        {kRecent + 0, L"&1 z.ink", {kRecent + 0, kRecent + 2, kRecent + 3}, {}},
        {kDevice + 1, L"Board 2", {kRecent + 0, kRecent + 2, kRecent + 3}, {kDevice + 1}},
        {kRecent + 3, nullptr, {kRecent + 0, kRecent + 2}, {kDevice + 1}},
        {kRecent + 1, nullptr, {kRecent + 0, kRecent + 2}, {kDevice + 1}},
        {kRecent + 0, nullptr, {kRecent + 2}, {kDevice + 1}},
        {kRecent + 2, nullptr, {}, {kDevice + 1}},
        {kDevice + 1, nullptr, {}, {}},
    };
    for (const auto& step : steps)
    {
        const std::wstring what = std::to_wstring(step.code) + L" " + (step.label ? step.label : L"(none)");
        Report(m_pWindow, step.code, step.label);
        EXPECT_EQ(Listed(L"MENU_ITEM_RECENT_FILES"), step.recent) << what;
        EXPECT_EQ(Listed(L"MENU_ITEM_CONNECT"), step.devices) << what;
        EXPECT_EQ(Enabled(L"MENU_ITEM_RECENT_FILES"), !step.recent.empty()) << what;
        EXPECT_EQ(Enabled(L"MENU_ITEM_CONNECT"), !step.devices.empty()) << what;
    }
    // The replaced label, and the parents' own texts kept.
    Report(m_pWindow, kRecent + 1, L"&2 b.ink");
    YWSWindow* menu = m_pWindow->GetMenuBar();
    EXPECT_EQ(Text(menu, m_pWindow->GetItemForCode(kRecent + 1)), L"&2 b.ink");
    Report(m_pWindow, kRecent + 1, L"&2 e.ink");
    EXPECT_EQ(Text(menu, m_pWindow->GetItemForCode(kRecent + 1)), L"&2 e.ink");
    EXPECT_EQ(Listed(L"MENU_ITEM_RECENT_FILES"), Codes{kRecent + 1});
    EXPECT_EQ(Text(menu, Item(L"MENU_ITEM_RECENT_FILES")), L"Recent Files");
    // A disabled record keeps its item greyed.
    Report(m_pWindow, kRecent + 1, L"&2 e.ink", false);
    EXPECT_FALSE(menu->IsItemEnabled(m_pWindow->GetItemForCode(kRecent + 1)));
}

// The mapped menu bar of this process's shown windows.
GtkWidget* ShownMenuBar()
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr && found == nullptr; item = item->next)
        if (gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = yoreltest::FindWidget(GTK_WIDGET(item->data), [](GtkWidget* widget) {
                return GTK_IS_MENU_BAR(widget) && gtk_widget_get_mapped(widget);
            });
    g_list_free(all);
    return found;
}

// Every device event reports the boards again, and one may come while the
// teacher has the Attach Device sub-menu open: the open sub-menu goes on
// listing the board (a new name shows in place), so choosing it still
// attaches or lets go.
TEST_F(NotebookMenus, ABoardReportedAgainWhileItsSubMenuIsOpenStaysListedThere)
{
    ASSERT_NE(Open(), nullptr);
    const std::string board = "Replay board (#00000015)";
    Report(m_pWindow, kDevice, yoreltest::Wide(board).c_str());
    GtkWidget* bar = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (bar = ShownMenuBar()) != nullptr; }));
    GtkWidget* file = yoreltest::MenuItemLabeled(bar, "File");
    ASSERT_NE(file, nullptr);
    // A person's click on File, then the pointer on Attach Device.
    const GdkRectangle at = yoreltest::ScreenRect(file);
    ASSERT_TRUE(yoreltest::Xdotool(yoreltest::MoveArguments(GdkPoint{at.x + at.width / 2, at.y + at.height / 2}) +
                                   " sleep 0.1 click 1"));
    GtkWidget* fileMenu = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        fileMenu = yoreltest::ShownMenu();
        return fileMenu != nullptr && gtk_widget_has_grab(fileMenu);
    }));
    GtkWidget* attach = yoreltest::MenuItemLabeled(fileMenu, "Attach Device");
    ASSERT_NE(attach, nullptr);
    GtkWidget* sub = yoreltest::OpenSubMenu(fileMenu, "Attach Device");
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(yoreltest::MenuItemLabeled(sub, board), nullptr);

    // The same board again, then under a new name, while the sub-menu shows.
    Report(m_pWindow, kDevice, yoreltest::Wide(board).c_str());
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(yoreltest::ShownMenu(), sub);
    EXPECT_EQ(gtk_menu_item_get_submenu(GTK_MENU_ITEM(attach)), sub);
    EXPECT_NE(yoreltest::MenuItemLabeled(sub, board), nullptr) << "the open sub-menu lost the board";
    Report(m_pWindow, kDevice, L"Board 21");
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(gtk_menu_item_get_submenu(GTK_MENU_ITEM(attach)), sub);
    EXPECT_NE(yoreltest::MenuItemLabeled(sub, "Board 21"), nullptr);
    EXPECT_EQ(Listed(L"MENU_ITEM_CONNECT"), std::vector<uint32_t>{kDevice});
    g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
    yoreltest::SaveScreen("notebook_board_submenu_open.png", 0, 0, gdk_screen_width(), gdk_screen_height());

    // The board gone while its sub-menu shows: the open menus close and let
    // go of the pointer, and Attach Device is a greyed plain item.
    Report(m_pWindow, kDevice, nullptr);
    EXPECT_TRUE(PumpUntil([] { return yoreltest::ShownMenu() == nullptr; }));
    EXPECT_TRUE(yoreltest::MenusLetGo());
    EXPECT_EQ(gtk_menu_item_get_submenu(GTK_MENU_ITEM(attach)), nullptr);
    EXPECT_FALSE(Enabled(L"MENU_ITEM_CONNECT"));
    if (GtkWidget* left = yoreltest::ShownMenu())
        gtk_menu_shell_cancel(GTK_MENU_SHELL(left));
}

// The document manager keeps the list: a lesson opened shows in the menu.
TEST_F(NotebookMenus, AnOpenedLessonIsListedAmongTheRecentFiles)
{
    ASSERT_NE(Open(), nullptr);
    YOMDocumentManager* manager = m_pWindow->GetDocumentManager();
    ASSERT_NE(manager, nullptr);
    const std::wstring path = yoreltest::Wide(std::string(std::getenv("HOME")) + "/listed.ink");
    ASSERT_TRUE(manager->Save(path.c_str()));
    ASSERT_TRUE(manager->LoadDocument(path.c_str()));
    ASSERT_TRUE(PumpUntil([&] { return !Listed(L"MENU_ITEM_RECENT_FILES").empty(); }));
    EXPECT_EQ(Listed(L"MENU_ITEM_RECENT_FILES").front(), kRecent);
    EXPECT_EQ(Text(m_pWindow->GetMenuBar(), m_pWindow->GetItemForCode(kRecent)), L"&1 listed.ink");
    EXPECT_TRUE(Enabled(L"MENU_ITEM_RECENT_FILES"));
}

// An enabled state shows the pane at position 1 once; a disabled one takes
// it out.
TEST_F(NotebookWindowTest, TheDownloadInkPaneAppearsOnceAtPositionOne)
{
    ASSERT_NE(Open(), nullptr);
    YWSWindow* bar = m_pWindow->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    const uint32_t panes = bar->GetPaneCount();
    const uint16_t pane = m_pWindow->GetItemForCode(0xB000);
    ASSERT_NE(pane, YWS_ID_NONE);
    for (int i = 0; i < 2; ++i)
    {
        Report(m_pWindow, 0xB000, nullptr, true);
        EXPECT_EQ(bar->GetPaneCount(), panes + 1) << i;
        EXPECT_EQ(bar->GetPaneIdAt(1), pane) << i;
    }
    EXPECT_EQ(bar->GetPaneIdAt(0), m_pWindow->GetMessagePaneId());
    Report(m_pWindow, 0xB000, nullptr, false);
    EXPECT_EQ(bar->GetPaneCount(), panes);
    EXPECT_NE(bar->GetPaneIdAt(1), pane);
    Report(m_pWindow, 0xB000, nullptr, false);
    EXPECT_EQ(bar->GetPaneCount(), panes);
}

// What the window shows of its bars and side panel.
struct Layout
{
    bool statusBar, toolbar, tabView;
    uint32_t toolbarDock, tabViewDock;
    float tabWidth;
    bool operator==(const Layout& o) const
    {
        return statusBar == o.statusBar && toolbar == o.toolbar && tabView == o.tabView &&
               toolbarDock == o.toolbarDock && tabViewDock == o.tabViewDock && tabWidth == o.tabWidth;
    }
};

std::ostream& operator<<(std::ostream& out, const Layout& l)
{
    return out << "status " << l.statusBar << " toolbar " << l.toolbar << "@" << l.toolbarDock << " tabs "
               << l.tabView << "@" << l.tabViewDock << " width " << l.tabWidth;
}

class NotebookLayout : public NotebookWindowTest
{
protected:
    void SetUp() override
    {
        YDKRegistryKey key(1, 2, L"Diviveve\\Toolbar", true);
        for (const wchar_t* value : {L"Show Status Bar", L"Show Toolbar", L"Toolbar Dock Location", L"Toolbar Position",
                                     L"Show Tab View", L"Tab View Dock Location", L"Tab View Dock Size"})
            key.Get()->RemoveValue(value);
    }
    Layout Shown()
    {
        YWSWindow* dock = m_pWindow->GetTabView()->GetWindow();
        float w = 0, h = 0;
        dock->GetSize(&w, &h);
        return Layout{m_pWindow->GetStatusBar()->IsVisible() != 0, m_pWindow->GetToolbar()->IsVisible() != 0,
                      dock->IsVisible() != 0, m_pWindow->GetToolbar()->GetDockLocation(), dock->GetDockLocation(), w};
    }
};

// Saved from one window, read by the next: bars, docks and the side
// panel's width come back as they were left.
TEST_F(NotebookLayout, TheLayoutValuesRoundTripThroughTheRegistry)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(m_pWindow->GetTabView(), nullptr);
    const Layout first = Shown();
    EXPECT_TRUE(first.statusBar && first.toolbar && first.tabView) << first;

    m_pWindow->GetStatusBar()->Show(0);
    m_pWindow->GetToolbar()->SetDockLocation(YWS_DOCK_BOTTOM, 0);
    YWSWindow* dock = m_pWindow->GetTabView()->GetWindow();
    dock->SetDockLocation(YWS_DOCK_LEFT, 0);
    dock->SetSize(220, 300);
    const Layout changed = Shown();
    EXPECT_EQ(changed.toolbarDock, YWS_DOCK_BOTTOM);
    EXPECT_EQ(changed.tabViewDock, YWS_DOCK_LEFT);
    m_pWindow->SaveLayout();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Shown(), changed);

    // A hidden toolbar and side panel stay hidden; the toolbar's dock is not read then.
    m_pWindow->GetToolbar()->Show(0);
    dock = m_pWindow->GetTabView()->GetWindow();
    dock->Show(0);
    m_pWindow->SaveLayout();
    {
        YDKRegistryKey key(1, 2, L"Diviveve\\Toolbar", true);
        key.SetInt(L"Toolbar Dock Location", 0);
    }
    ASSERT_NE(Open(), nullptr);
    const Layout hidden = Shown();
    EXPECT_FALSE(hidden.toolbar);
    EXPECT_FALSE(hidden.tabView);
    EXPECT_EQ(hidden.toolbarDock, YWS_DOCK_TOP) << "left as created";
}
// The grip of the shown main window's toolbar: the event box of its first item.
GtkWidget* ToolbarGrip()
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr && found == nullptr; item = item->next)
        if (gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = yoreltest::FindWidget(GTK_WIDGET(item->data), [](GtkWidget* widget) {
                GtkWidget* parent = gtk_widget_get_parent(widget);
                return GTK_IS_EVENT_BOX(widget) && parent != nullptr && GTK_IS_TOOL_ITEM(parent) &&
                       gtk_widget_get_mapped(widget);
            });
    g_list_free(all);
    return found;
}

// The teacher drags the toolbar by its grip to the bottom of the window:
// it docks there and the toolbar menu's mark follows, as when chosen there.
TEST_F(NotebookLayout, DraggingTheToolbarToTheBottomChecksBottomInTheToolbarMenu)
{
    ASSERT_NE(Open(), nullptr);
    YWSWindow* menu = m_pWindow->GetMenuBar();
    YWSWindow* toolbar = m_pWindow->GetToolbar();
    ASSERT_TRUE(menu != nullptr && toolbar != nullptr);
    const uint16_t top = Item(L"MENU_ITEM_STANDARD_TOOLBAR_TOP");
    const uint16_t bottom = Item(L"MENU_ITEM_STANDARD_TOOLBAR_BOTTOM");
    EXPECT_TRUE(menu->IsItemChecked(top));
    GtkWidget* grip = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (grip = ToolbarGrip()) != nullptr; }));
    const GdkRectangle gripRect = yoreltest::ScreenRect(grip);
    GtkWidget* shell = gtk_widget_get_toplevel(grip);
    // The client: the GtkFixed in the middle row of the frame.
    GtkWidget* client = yoreltest::FindWidget(shell, [](GtkWidget* w) {
        return GTK_IS_FIXED(w) && gtk_widget_get_parent(w) != nullptr && GTK_IS_HBOX(gtk_widget_get_parent(w));
    });
    ASSERT_NE(client, nullptr);
    const GdkRectangle area = yoreltest::ScreenRect(client);
    const GdkPoint from{gripRect.x + gripRect.width / 2, gripRect.y + gripRect.height / 2};
    ASSERT_TRUE(yoreltest::Xdotool(
        yoreltest::DragArguments(from, GdkPoint{area.x + area.width / 2, area.y + area.height - 8})));
    ASSERT_TRUE(PumpUntil([&] { return toolbar->GetDockLocation() == YWS_DOCK_BOTTOM; }));
    EXPECT_TRUE(PumpUntil([&] { return menu->IsItemChecked(bottom) && !menu->IsItemChecked(top); }));
    EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(grip) && yoreltest::ScreenRect(grip).y > area.y; }));
    g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
    yoreltest::SaveScreen("notebook_toolbar_dragged_bottom.png", 0, 0, gdk_screen_width(), gdk_screen_height());
}
// A lesson saved with two attached files and opened again in a new window:
// the side panel's attachments tab, beside the thumbnails, shows both.
TEST_F(NotebookWindowTest, TheAttachmentsTabShowsTheLessonsFiles)
{
    ASSERT_NE(Open(), nullptr);
    const std::string home = std::getenv("HOME");
    YDKPtr<YOMObjectFactory> model;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YOMObjectFactory, model.Receive()));
    YDKPtr<YOSList> attached;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&attached));
    for (const char* name : {"worksheet.txt", "notes.pdf"})
    {
        const std::string path = home + "/" + name;
        yoreltest::WriteFile(path, name);
        YDKPtr<YOMAttachment> attachment;
        ASSERT_TRUE(model->CreateAttachment(YDKFromUTF8(path.c_str()).c_str(), 0, 0, &attachment));
        attached->AddTail(attachment);
    }
    YDKPtr<YOMDocument> document;
    ASSERT_TRUE(m_pWindow->GetDocumentManager()->GetDocument(&document));
    document->SetMetadata(L"ATTACHMENT", attached, 0);
    const std::wstring lesson = YDKFromUTF8((home + "/attached.ink").c_str());
    ASSERT_TRUE(m_pWindow->GetDocumentManager()->Save(lesson.c_str()));
    document.Release();

    ASSERT_NE(Open(), nullptr);
    YOMDocumentManager* manager = m_pWindow->GetDocumentManager();
    ASSERT_TRUE(manager->Open(lesson.c_str(), 0, nullptr));
    const auto attachments = [&] {
        YDKPtr<YOMDocument> shown;
        YDKPtr<YOSObject> value;
        YDKPtr<YOSList> list;
        if (!manager->GetDocument(&shown) || shown.IsNull() || !shown->GetMetadata(L"ATTACHMENT", &value) ||
            value.IsNull() || !value->QueryInterface(IID_YOSList, list.Receive()))
            return 0u;
        return list->GetCount();
    };
    ASSERT_TRUE(PumpUntil([&] { return attachments() == 2u; })) << attachments();

    YSATabViewWindow* tabs = m_pWindow->GetTabView();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetTabCount(), 2u) << "thumbnails and attachments";
    ASSERT_TRUE(tabs->SelectTab(1));
    // The current tab's content is the one window of the strip shown.
    YWSWindow* strip = tabs->GetClientWindow();
    YDKPtr<YWSWindow> list;
    ASSERT_TRUE(PumpUntil([&] {
        for (uint32_t i = 0; i < strip->GetChildCount(); ++i)
        {
            YDKPtr<YWSWindow> child;
            float w = 0, h = 0;
            if (strip->GetChild(i, &child) && child->IsVisible() && child->GetClientSize(&w, &h) && w > 40 &&
                h > 200)
            {
                list = child;
                return true;
            }
        }
        return false;
    }));
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    float w = 0, h = 0;
    list->GetClientSize(&w, &h);
    const auto at = [&](float x, float y) {
        YOSPOINT p{x, y};
        g_oWindowSystem->ClientToScreen(list, &p);
        return yoreltest::ScreenPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // Two icons down the middle, one item's pitch apart, and nothing after.
    const uint32_t background = at(4, h - 4);
    EXPECT_NE(at(w / 2, 40), background);
    EXPECT_NE(at(w / 2, 120), background);
    EXPECT_EQ(at(w / 2, 200), background);
    YOSPOINT corner{0, 0};
    YWSWindow* dock = tabs->GetWindow();
    float dw = 0, dh = 0;
    dock->GetSize(&dw, &dh);
    g_oWindowSystem->ClientToScreen(dock, &corner);
    g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
    yoreltest::SaveScreen("notebook_attachments_tab.png", static_cast<int>(corner.x), static_cast<int>(corner.y),
                          static_cast<int>(dw), static_cast<int>(dh));
}
// A question object (a clip carrying the question element) on the page.
void AddQuestion(YOMObjectFactory* model, YOMDocument* document, uint32_t pageIndex, const std::wstring& xml)
{
    YDKPtr<YOSXMLDocument> parsed;
    YDKPtr<YOSXMLElement> element;
    ASSERT_TRUE(YDKStringToXML(xml.c_str(), &parsed));
    ASSERT_TRUE(parsed->GetDocumentElement(&element));
    YDKPtr<fakemultimedia::FakeClip> clip;
    clip.Attach(new fakemultimedia::FakeClip());
    YDKPtr<YOMObject> question;
    ASSERT_TRUE(model->CreateMultimediaObject(100, 100, clip, nullptr, 255, &question));
    question->SetMetadata(L"YM_VOTE_QUESTION", element, 0);
    YDKPtr<YOMPage> page;
    YDKPtr<YOMObject> layer;
    ASSERT_TRUE(document->GetPage(pageIndex, &page) && page->GetActiveChild(&layer));
    ASSERT_TRUE(layer->AppendChild(question));
}

// The active class: `count` students named prefix + n on handsets 0 to
// count - 1.
void ActivateHandsetClass(YVMManager* votes, const wchar_t* name, const wchar_t* prefix, int32_t count,
                          YDKPtr<YVMClass>& made)
{
    ASSERT_TRUE(votes->CreateClass(name, 0, &made));
    for (int32_t n = 0; n < count; ++n)
    {
        YDKPtr<YVMStudent> member;
        ASSERT_TRUE(votes->CreateStudent((prefix + std::to_wstring(n)).c_str(), L"", L"", 0, &member));
        ASSERT_TRUE(made->AddStudent(member));
        ASSERT_TRUE(made->SetHandsetID(member, n));
    }
    ASSERT_TRUE(votes->SetActiveClass(made));
}

// A lesson with a question and a connected master: the pane's manager is the
// real vote view's and sees the master; the pane shows with the vote
// toolbar, whose polling button is on.
TEST(NotebookVoteView, ThePanesManagerFollowsTheMasterDevice)
{
    YDKPtr<YWSWindow> host;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Vote Pane", 20, 20, 800, 600, 0x14000, 0, nullptr, &host));
    host->Show(1);
    YDKPtr<YOMCanvasViewFactory> views;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YOMCanvasViewFactory, views.Receive()));
    YDKPtr<YOMDocumentManager> documents;
    ASSERT_TRUE(views->CreateDocumentManager(host, L"Notebook", 1023, &documents));
    YDKPtr<YOMDocument> document;
    ASSERT_TRUE(documents->GetDocument(&document));
    YDKPtr<YOMObjectFactory> model;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YOMObjectFactory, model.Receive()));
    YDKPtr<YOMPage> page;
    ASSERT_TRUE(model->CreatePage(nullptr, 1000, 750, 0xFFFFFFFFu, nullptr, &page));
    ASSERT_TRUE(document->InsertPage(page, document->GetPageCount()));
    document->SetCurrentPageIndex(0);

    YSAVoteViewWindow* pane = new YSAVoteViewWindow(documents, host);
    ASSERT_TRUE(pane->IsValid());
    ASSERT_NE(pane->GetManager(), nullptr);
    // A question on the first page.
    std::ifstream file(std::string(VOTE_QUESTION_FIXTURES) + "/abc.xml");
    const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    AddQuestion(model, document, 0, yoreltest::Wide(xml));

    YDKPtr<YOSInterface> devices;
    YDKPtr<YVDFakeVoteDevices> fake;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YVDDeviceManager, devices.Receive()));
    ASSERT_TRUE(devices->QueryInterface(IID_YVDFakeVoteDevices, fake.Receive()));
    EXPECT_FALSE(pane->GetManager()->HasVoteDevice());
    fake->SetConnected(true);
    EXPECT_TRUE(PumpUntil([&] { return pane->GetManager()->HasVoteDevice() != 0; }));
    EXPECT_EQ(pane->GetManager()->GetButtonsMode(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetWindow()->IsVisible() != 0; }));
    ASSERT_NE(pane->GetToolbar(), nullptr);
    YDKPtr<YVMVoteViewToolbarDetails> toolbar;
    ASSERT_TRUE(pane->GetToolbar()->QueryInterface(IID_YVMVoteViewToolbarDetails, toolbar.Receive()));
    // The pane's question may be polled: the toolbar's polling button is on.
    ASSERT_TRUE(PumpUntil([&] {
        return toolbar->GetPart(0)->IsItemEnabled(toolbar->GetItem(L"BUTTON_POLLING")) != 0;
    }));
    // The dock's client holds the whole strip, under the dock's title.
    float stripWidth = 0, stripHeight = 0, clientWidth = 0, clientHeight = 0;
    YDKPtr<YWSWindow> strip;
    ASSERT_TRUE(pane->GetToolbar()->GetWindow(&strip));
    ASSERT_TRUE(strip->GetSize(&stripWidth, &stripHeight));
    EXPECT_TRUE(PumpUntil([&] {
        return pane->GetWindow()->GetClientSize(&clientWidth, &clientHeight) && clientHeight >= stripHeight - 0.5f;
    })) << clientHeight << " of " << stripHeight;

    // The teacher's class; a poll pressed on the toolbar starts on the device.
    YDKPtr<YVMManager> votes;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YVMManager, votes.Receive()));
    YDKPtr<YVMClass> three;
    ASSERT_NO_FATAL_FAILURE(ActivateHandsetClass(votes, L"Pane Class of Three", L"P", 3, three));
    // Pressed before the pane heard of the class, the class change would end the poll.
    ASSERT_TRUE(PumpUntil([&] {
        YWSWindow* classes = toolbar->GetPart(2);
        return classes->GetSelection() != YWS_ID_NONE && classes->GetSelection() != toolbar->GetPlaceholder();
    }));
    // A refused start leaves the page's question unasked: the next press
    // asks no "again?" (an answered box would keep the poll from starting).
    fake->SetRefusesStart(true);
    const uint32_t refused = fake->GetStartCount();
    toolbar->Press(L"BUTTON_POLLING");
    EXPECT_TRUE(PumpUntil([&] { return fake->GetStartCount() > refused; }));
    EXPECT_EQ(pane->GetManager()->GetAssessmentState(), YVM_ASSESSMENT_IDLE);
    fake->SetRefusesStart(false);
    yoreltest::MessageBoxAnswer again;
    fake->SetReportsItself(true);
    const uint32_t starts = fake->GetStartCount();
    toolbar->Press(L"BUTTON_POLLING");
    EXPECT_TRUE(PumpUntil([&] { return fake->GetStartCount() > starts; }));
    EXPECT_TRUE(PumpUntil([&] { return pane->GetManager()->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    EXPECT_FALSE(again.answered) << again.text;
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
    YOSPOINT corner{0, 0};
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(host, &corner));
    yoreltest::SaveScreen("notebook_vote_toolbar.png", int(corner.x), int(corner.y), 800, 660);
    toolbar->Press(L"BUTTON_POLLING");
    EXPECT_TRUE(PumpUntil([&] { return pane->GetManager()->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
    fake->SetReportsItself(false);
    votes->SetActiveClass(nullptr);
    votes->DeleteClass(three);
    toolbar.Release();
    fake->SetConnected(false);
    EXPECT_TRUE(PumpUntil([&] { return pane->GetManager()->HasVoteDevice() == 0; }));
    pane->Release();
    document.Release();
    documents.Release();
    host->Destroy();
}

// A lesson of one stroke of two million points going over the same few
// pixels again and again opens in a window of its own as any lesson does:
// its page and its thumbnail are drawn (the screenshot is kept), and saved
// again it keeps every point.
TEST_F(NotebookWindowTest, AStrokeOfMillionsOfPointsOverItselfOpensDrawnAndSavesEveryPoint)
{
    const std::string home = std::getenv("HOME");
    const std::wstring lesson = yoreltest::Wide(home + "/zigzag.ink"), again = yoreltest::Wide(home + "/again.ink");
    std::vector<YOSPOINT> zigzag(2000000);
    for (size_t i = 0; i < zigzag.size(); ++i)
        zigzag[i] = YOSPOINT{300 + float(i % 86), 300 + float(i % 2 == 0 ? 0 : 7)};
    {
        ASSERT_NE(Open(), nullptr);
        YDKPtr<YOMObjectFactory> model;
        ASSERT_TRUE(g_oRoot->GetInterface(IID_YOMObjectFactory, model.Receive()));
        YDKPtr<YOMObject> stroke;
        ASSERT_TRUE(model->CreateStroke(nullptr, 300, 300, 385, 307, 0, zigzag.data(), uint32_t(zigzag.size()), 3,
                                        0xFF203040u, 0, YOM_COLOR_NONE, 255, &stroke));
        YDKPtr<YOMDocument> document;
        YDKPtr<YOMPage> page;
        YDKPtr<YOMObject> layer;
        ASSERT_TRUE(m_pWindow->GetDocumentManager()->GetDocument(&document));
        ASSERT_TRUE(document->GetPage(0, &page) && page->GetChild(0, &layer));
        ASSERT_TRUE(layer->AppendChild(stroke));
        ASSERT_TRUE(m_pWindow->GetDocumentManager()->Save(lesson.c_str()));
    }
    ASSERT_NE(Open(), nullptr);
    YOMDocumentManager* manager = m_pWindow->GetDocumentManager();
    ASSERT_TRUE(manager->Open(lesson.c_str(), 0, nullptr));
    const auto points = [&] {
        YDKPtr<YOMDocument> shown;
        YDKPtr<YOMPage> page;
        YDKPtr<YOMObject> layer, stroke;
        if (!manager->GetDocument(&shown) || !shown->GetPage(0, &page) || !page->GetChild(0, &layer) ||
            !layer->GetChild(0, &stroke))
            return 0u;
        return stroke->GetPointCount();
    };
    ASSERT_TRUE(PumpUntil([&] { return points() == zigzag.size(); }));
    // Every paint the open asked for, page and thumbnail.
    yoreltest::PumpFor(std::chrono::milliseconds(500));
    while (gtk_events_pending())
        gtk_main_iteration();
    g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
    yoreltest::SaveScreen("notebook_zigzag_lesson.png", 0, 0, gdk_screen_width(), gdk_screen_height());
    ASSERT_TRUE(manager->Save(again.c_str()));
    for (const auto& entry : yoreltest::ReadZipEntries(YDKToUTF8(again.c_str())))
        if (entry.first == "pages/p0001.bin")
        {
            ASSERT_EQ(entry.second.size(), zigzag.size() * sizeof(YOSPOINT));
            EXPECT_EQ(std::memcmp(entry.second.data(), zigzag.data(), entry.second.size()), 0);
            return;
        }
    ADD_FAILURE() << "no points in the saved lesson";
}

// Another program's files with parts that cannot be opened, opened as a
// teacher does: the lesson opens with what it holds, and once its pages
// show, one message names each part left out, and only once.
TEST_F(NotebookWindowTest, PartsAnOpenLeftOutAreNamedInOneMessageOnceThePagesShow)
{
    const std::string home = std::getenv("HOME");
    const auto zip = [&](const std::string& file, const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string arguments;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const std::string part = home + "/part" + std::to_string(i);
            yoreltest::WriteFile(part, entries[i].second);
            arguments += " '" + part + "' '" + entries[i].first + "'";
        }
        const std::string command = "python3 -c 'import sys, zipfile\n"
                                    "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED) as z:\n"
                                    "    for i in range(2, len(sys.argv), 2): z.write(sys.argv[i], sys.argv[i + 1])' '" +
                                    file + "'" + arguments;
        return std::system(command.c_str()) == 0;
    };
    const std::string iwb = home + "/broken.iwb", notebook = home + "/gone.notebook";
    ASSERT_TRUE(zip(iwb, {{"content.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<iwb xmlns=\"http://www.imsglobal.org/xsd/"
                           "iwb_v1p0\" xmlns:svg=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/"
                           "xlink\" version=\"1.0\"><svg:svg viewbox=\"0 0 1024 768\"><svg:rect width=\"9\" "
                           "height=\"9\"/><svg:image xlink:href=\"images/broken.png\" x=\"20\" width=\"30\" "
                           "height=\"30\"/></svg:svg></iwb>"},
                          {"images/broken.png", "\x89PNG but nothing more"}}));
    ASSERT_TRUE(zip(notebook, {{"imsmanifest.xml",
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest><resources><resource "
                                "identifier=\"pages\"><file href=\"p.svg\"/><file href=\"gone.svg\"/>"
                                "</resource></resources></manifest>"},
                               {"p.svg", "<svg width=\"800\" height=\"600\"><g><rect x=\"1\" y=\"1\" "
                                         "width=\"5\" height=\"5\"/></g></svg>"}}));
    const struct
    {
        std::string path;
        const char* text;
    } cases[] = {
        {iwb, "Some parts of broken.iwb could not be opened and were left out:\nimages/broken.png (damaged)"},
        {notebook, "Some parts of gone.notebook could not be opened and were left out:\ngone.svg (not in the file)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // A window of its own: another program's file opens modified.
        ASSERT_NE(Open(), nullptr);
        YOMDocumentManager* manager = m_pWindow->GetDocumentManager();
        ASSERT_NE(manager, nullptr);
        yoreltest::MessageBoxAnswer answer;
        ASSERT_TRUE(manager->Open(yoreltest::Wide(c.path).c_str(), 0, nullptr));
        ASSERT_TRUE(PumpUntil([&] { return answer.answered; }));
        EXPECT_EQ(answer.text, c.text);
        YDKPtr<YOMDocument> shown;
        ASSERT_TRUE(manager->GetDocument(&shown));
        EXPECT_EQ(shown->GetPageCount(), 1u);
        YDKPtr<YOSObject> said;
        EXPECT_FALSE(shown->GetMetadata(YOM_METADATA_LEFT_OUT, &said)) << "said once, not kept";
        yoreltest::MessageBoxAnswer again;
        yoreltest::PumpFor(std::chrono::milliseconds(500));
        EXPECT_FALSE(again.answered) << again.text;
    }
}

// A lesson of seven page questions printed through the notebook's menu
// item: the page pictures beside the printed page, and the page's path the
// one argument of the desktop's opener; a page that cannot be written
// starts nothing.
TEST_F(NotebookWindowTest, TheSelfPacedTestPrintsItsPagePicturesAndOpensThePage)
{
    // The temporary folder stays the first case's, whose folders are gone.
    g_mkdir_with_parents(g_get_tmp_dir(), 0700);
    const std::string home = std::getenv("HOME");
    ::mkdir((home + "/opener").c_str(), 0700);
    yoreltest::LoggingOpener opener(home + "/opener");
    ASSERT_NE(Open(), nullptr);
    YDKPtr<YVMManager> votes;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YVMManager, votes.Receive()));
    YDKPtr<YVMClass> printed;
    ASSERT_TRUE(votes->CreateClass(L"Class 7 & <Maths>", 0, &printed));
    ASSERT_TRUE(votes->SetActiveClass(printed));

    YDKPtr<YOMObjectFactory> model;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YOMObjectFactory, model.Receive()));
    YDKPtr<YOMDocument> document;
    ASSERT_TRUE(m_pWindow->GetDocumentManager()->GetDocument(&document));
    const uint32_t start = document->GetPageCount();
    for (uint32_t n = 0; n < 7; ++n)
    {
        // Each page a colour of its own, so that every picture differs.
        YDKPtr<YOMPage> page;
        ASSERT_TRUE(model->CreatePage(nullptr, 1000, 750, 0xFF000000u | (0x1F3F5Fu * (n + 1)), nullptr, &page));
        ASSERT_TRUE(document->InsertPage(page, document->GetPageCount()));
        const std::wstring xml = L"<QUESTION TYPE=\"ABCD\" WEIGHT=\"1\" DATA_TYPE=\"IMAGE\"><TEXT>Page " +
                                 std::to_wstring(n + 1) +
                                 L"</TEXT><ANSWER>a</ANSWER><ANSWER>b</ANSWER><ANSWER>c</ANSWER><ANSWER>d</ANSWER>"
                                 L"</QUESTION>";
        AddQuestion(model, document, start + n, xml);
    }
    YSAVoteViewWindow* pane = m_pWindow->GetVotePane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return pane->HasQuestions(); }));

    const uint16_t print = Item(L"MENU_ITEM_PRINT_SELF_PACED_TEST");
    EXPECT_TRUE(PumpUntil([&] { return m_pWindow->GetMenuBar()->IsItemEnabled(print) != 0; }))
        << "the menu item is offered for a lesson with questions";
    m_pWindow->OnWindowCommand(m_pWindow->GetMenuBar(), print);
    std::string opened = opener.Opened();
    ASSERT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
    opened.pop_back();
    ASSERT_EQ(opened.substr(0, 1), "/") << opened;
    std::string output;
    EXPECT_EQ(YDKRunProcess(PYTHON3, {PYTHON3, CHECK_SELF_PACED_PAGE, opened, "--class", "Class 7 & <Maths>",
                                      "--images", "7"},
                            YDK_PROCESS_CAPTURE_OUTPUT, &output),
              0)
        << output;
    // The page and its pictures kept for a look.
    const std::string folder = opened.substr(0, opened.rfind('/'));
    const std::string kept = std::string(YWS_SCREENSHOT_DIR) + "/self_paced_print";
    g_mkdir_with_parents(kept.c_str(), 0755);
    if (DIR* listing = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(listing))
            if (entry->d_name[0] != '.')
                yoreltest::WriteFile(kept + "/" + entry->d_name, yoreltest::ReadFile(folder + "/" + entry->d_name));
        ::closedir(listing);
    }

    // The temporary folder cannot be made: a file stands in its place.
    ASSERT_EQ(::rename(folder.c_str(), (folder + ".aside").c_str()), 0);
    yoreltest::WriteFile(folder, "not a folder");
    m_pWindow->OnWindowCommand(m_pWindow->GetMenuBar(), print);
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(opener.Ran());
    ::unlink(folder.c_str());
    ASSERT_EQ(::rename((folder + ".aside").c_str(), folder.c_str()), 0);
    ASSERT_TRUE(votes->SetActiveClass(nullptr));
    document.Release();
}

// The teacher's run in the notebook: a lesson whose page holds a
// five-answer question, the vote pane with its toolbar docked at the
// bottom, a class of 30 on handsets 0-29 of the master. The poll pressed
// on the toolbar gets 12/8/5/3/2, ends by itself with the last answer, and
// the question results, opened from the toolbar, show five bars in those
// proportions.
// The five-answer question of the fixtures on the lesson's current page.
void AddFiveAnswerQuestion(YOMDocument* document)
{
    YDKPtr<YOMObjectFactory> model;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YOMObjectFactory, model.Receive()));
    std::ifstream file(std::string(VOTE_QUESTION_FIXTURES) + "/abcde.xml");
    const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    AddQuestion(model, document, document->GetCurrentPageIndex(), yoreltest::Wide(xml));
}

// The vote toolbar's bars send their commands to the notebook's top-level,
// whose handler goes by the id alone: no id of the vote toolbar may be one
// the notebook acts on (its menus, its toolbar, its tabs and panes, the
// help key's fixed id, its command map).
TEST_F(NotebookWindowTest, TheVoteToolbarsCommandIdsAreNoneOfTheNotebooks)
{
    ASSERT_NE(Open(), nullptr);
    YDKPtr<YOMDocument> document;
    ASSERT_TRUE(m_pWindow->GetDocumentManager()->GetDocument(&document));
    ASSERT_NO_FATAL_FAILURE(AddFiveAnswerQuestion(document));
    YSAVoteViewWindow* pane = m_pWindow->GetVotePane();
    ASSERT_NE(pane, nullptr);
    YDKPtr<YOSInterface> devices;
    YDKPtr<YVDFakeVoteDevices> fake;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YVDDeviceManager, devices.Receive()));
    ASSERT_TRUE(devices->QueryInterface(IID_YVDFakeVoteDevices, fake.Receive()));
    fake->SetConnected(true);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetToolbar() != nullptr; }));
    YDKPtr<YVMVoteViewToolbarDetails> toolbar;
    ASSERT_TRUE(pane->GetToolbar()->QueryInterface(IID_YVMVoteViewToolbarDetails, toolbar.Receive()));

    std::set<uint16_t> voteIds = YSAItemsOf(toolbar->GetPart(0));
    const std::set<uint16_t> questions = YSAItemsOf(toolbar->GetPart(1));
    voteIds.insert(questions.begin(), questions.end());
    for (const wchar_t* name : {L"BUTTON_POLLING", L"BUTTON_ATTENDANCE", L"BUTTON_QUESTION_RESULTS",
                                L"BUTTON_QUESTIONS", L"BUTTON_POLLING_SELF_PACED", L"BUTTON_SESSION_RESULTS"})
        EXPECT_EQ(voteIds.count(toolbar->GetItem(name)), 1u) << "the walk found the toolbar's items";

    std::set<uint16_t> notebookIds = YSAItemsOf(m_pWindow->GetMenuBar());
    const std::set<uint16_t> tools = YSAItemsOf(m_pWindow->GetToolbar());
    notebookIds.insert(tools.begin(), tools.end());
    if (m_pWindow->GetTabView() != nullptr)
        for (uint16_t i = 0; i < m_pWindow->GetTabView()->GetTabCount(); ++i)
            notebookIds.insert(m_pWindow->GetTabView()->GetTabId(i));
    notebookIds.insert({m_pWindow->GetMessagePaneId(), m_pWindow->GetPagePaneId(), uint16_t(4)});
    const uint32_t noCommand = m_pWindow->GetCodeForItem(YWS_ID_NONE);
    for (uint16_t id : voteIds)
    {
        EXPECT_EQ(notebookIds.count(id), 0u) << "id " << id << " is the notebook's too";
        EXPECT_EQ(m_pWindow->GetCodeForItem(id), noCommand) << "id " << id << " runs a notebook command";
    }
    toolbar.Release();
    fake->SetConnected(false);
    EXPECT_TRUE(PumpUntil([&] { return pane->GetManager()->HasVoteDevice() == 0; }));
    document.Release();
}

TEST_F(NotebookWindowTest, ThirtyHandsetsAnswerThePagesQuestionAndTheResultsShowFiveBars)
{
    ASSERT_NE(Open(), nullptr);
    YDKPtr<YOMDocument> document;
    ASSERT_TRUE(m_pWindow->GetDocumentManager()->GetDocument(&document));
    ASSERT_GT(document->GetPageCount(), 0u);
    ASSERT_NO_FATAL_FAILURE(AddFiveAnswerQuestion(document));
    YSAVoteViewWindow* pane = m_pWindow->GetVotePane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return pane->HasQuestions(); }));

    YDKPtr<YOSInterface> devices;
    YDKPtr<YVDFakeVoteDevices> fake;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YVDDeviceManager, devices.Receive()));
    ASSERT_TRUE(devices->QueryInterface(IID_YVDFakeVoteDevices, fake.Receive()));
    fake->SetConnected(true);
    fake->SetReportsItself(true);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetWindow()->IsVisible() != 0 && pane->GetToolbar() != nullptr; }));
    YDKPtr<YVMVoteViewToolbarDetails> toolbar;
    ASSERT_TRUE(pane->GetToolbar()->QueryInterface(IID_YVMVoteViewToolbarDetails, toolbar.Receive()));

    YDKPtr<YVMManager> votes;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YVMManager, votes.Receive()));
    YDKPtr<YVMClass> thirty;
    ASSERT_NO_FATAL_FAILURE(ActivateHandsetClass(votes, L"Notebook Class of Thirty", L"N", 30, thirty));
    // The toolbar has heard of the class before the press.
    ASSERT_TRUE(PumpUntil([&] {
        YWSWindow* classes = toolbar->GetPart(2);
        return classes->GetSelection() != YWS_ID_NONE && classes->GetSelection() != toolbar->GetPlaceholder() &&
               toolbar->GetPart(0)->IsItemEnabled(toolbar->GetItem(L"BUTTON_POLLING")) != 0;
    }));

    const uint32_t starts = fake->GetStartCount();
    toolbar->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(PumpUntil([&] { return pane->GetManager()->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    ASSERT_EQ(fake->GetStartCount(), starts + 1);
    YDKPtr<YVDAssessment> sent;
    YDKPtr<YOSList> questions;
    YDKPtr<YOSEnumeration> each;
    ASSERT_TRUE(fake->GetLastAssessment(&sent) && sent->GetQuestions(&questions) && questions->GetCount() == 1u);
    ASSERT_TRUE(questions->CreateEnumeration(&each) && each->HasMore());
    YOSInterface* first = nullptr;
    each->GetNext(&first);
    const int32_t id = static_cast<int32_t>(static_cast<YVDQuestion*>(first)->GetID());

    const yvmtest::ThirtyAnswers answers;
    for (size_t n = 0; n + 1 < answers.order.size(); ++n)
    {
        const int32_t handset = answers.order[n];
        fake->PostResponse(handset, -1, id, answers.keys[handset], 1 + handset);
    }
    ASSERT_TRUE(PumpUntil([&] { return toolbar->GetResponseCount() == 29; })) << toolbar->GetResponseCount();
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
    yoreltest::SaveScreen("notebook_thirty_polling.png", 0, 0, gdk_screen_width(), gdk_screen_height());
    const int32_t last = answers.order.back();
    fake->PostResponse(last, -1, id, answers.keys[last], 31);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetManager()->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
    EXPECT_EQ(toolbar->GetResponseCount(), 30u);
    ASSERT_TRUE(PumpUntil([&] {
        return toolbar->GetPart(0)->IsItemEnabled(toolbar->GetItem(L"BUTTON_QUESTION_RESULTS")) != 0;
    }));

    yvmtest::ResultsSeen seen("notebook_thirty_results.png");
    const guint timer = g_timeout_add(50, &yvmtest::CloseResultsWindow, &seen);
    toolbar->Press(L"BUTTON_QUESTION_RESULTS");
    if (g_main_context_find_source_by_id(nullptr, timer) != nullptr)
        g_source_remove(timer);
    yvmtest::ExpectThirtyColumns(seen.columns);

    fake->SetReportsItself(false);
    ASSERT_TRUE(votes->SetActiveClass(nullptr));
    votes->DeleteClass(thirty);
    toolbar.Release();
    fake->SetConnected(false);
    EXPECT_TRUE(PumpUntil([&] { return pane->GetManager()->HasVoteDevice() == 0; }));
    document.Release();
}
} // namespace
