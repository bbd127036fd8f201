/*
 * Runs the notebook's main window: the frame, its menu, toolbar and status bar, and the views of
 * the open document. A chosen item is mapped to a command code and passed to the document manager,
 * or handled here as a view option when it has no code; command states come back through the
 * reverse map and set the items. Progress and device callbacks share a stack of status entries,
 * whose top is shown in one pane. Item ids, command maps and views must exist before the window
 * joins the manager as a control, and the layout is restored before the document is opened.
 */
#include "YSANotebookWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cstdio>

#include "YCMComponentManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKRegistryKey.h"
#include "YDKUtils.h"
#include "YOMCodes.h"
#include "YOMObjectView.h"
#include "YOSApplication.h"
#include "YOSResource.h"
#include "YOSSystem.h"
#include "ycs/YCSDevices.h"
#include "YSANotebookStart.h"
#include "YSANotebookText.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Marks an item that has no command code: the parents of sub-menus and the view options, which
// OnWindowCommand handles itself.
constexpr uint32_t kNoCommand = 0xFFFFFFFFu;
constexpr uint32_t kFullScreenCommand = 0x4003;
constexpr uint32_t kDownloadInkCommand = 0xB000;
constexpr uint32_t kPrintSelfPacedTest = YSA_COMMAND_PRINT_SELF_PACED_TEST;
// Recent files use this base plus 0 to 3, and capture devices the same numbers with bit 0x1000
// set. The code for dynamic items tells the two kinds apart by that bit alone.
constexpr uint32_t kRecentFileBase = 0x80000000u;
constexpr uint32_t kAttachDeviceBase = 0x80001000u;
constexpr uint32_t kHelpItemId = 4;
constexpr const wchar_t* kLayoutKey = L"Diviveve\\Toolbar";
constexpr const wchar_t* kHelpTopic = L"Suite Software/Using Yorelsuite/Diviveve/Work with Diviveve.htm";

// One menu item and its command code. A null item name stands for the fixed id kHelpItemId, which
// has no name to look up.
struct YSACommandEntry
{
    const wchar_t* item;
    uint32_t code;
};

// Row by row, left before right: where items share a code, the later wins
// in the reverse map.
const YSACommandEntry kNotebookCommands[] = {
    {L"MENU_ITEM_NEW", 0x40000000}, {L"MENU_ITEM_OPEN", 0x0},
    {L"MENU_ITEM_SAVE", 0x1}, {L"MENU_ITEM_SAVE_AS", 0x2},
    {L"MENU_ITEM_IMPORT", 0x3}, {L"MENU_ITEM_PRINT", 0x4},
    {L"MENU_ITEM_PAGE_SETUP", 0xC004}, {L"MENU_ITEM_PRINT_SELF_PACED_TEST", 0x40000009},
    {L"MENU_ITEM_CONNECT", kNoCommand}, {L"MENU_ITEM_ATTACH_DEVICE_1", 0x80001000},
    {L"MENU_ITEM_ATTACH_DEVICE_2", 0x80001001}, {L"MENU_ITEM_ATTACH_DEVICE_3", 0x80001002},
    {L"MENU_ITEM_ATTACH_DEVICE_4", 0x80001003},
    {L"MENU_ITEM_RECENT_FILES", kNoCommand}, {L"MENU_ITEM_RECENT_FILE_1", 0x80000000},
    {L"MENU_ITEM_RECENT_FILE_2", 0x80000001}, {L"MENU_ITEM_RECENT_FILE_3", 0x80000002},
    {L"MENU_ITEM_RECENT_FILE_4", 0x80000003},
    {L"MENU_ITEM_EXIT", 0x40000001}, {L"MENU_ITEM_UNDO", 0x1005},
    {L"MENU_ITEM_REDO", 0x1006}, {L"MENU_ITEM_CUT", 0x1001},
    {L"MENU_ITEM_COPY", 0x1000}, {L"MENU_ITEM_PASTE", 0x1002},
    {L"MENU_ITEM_DELETE", 0x1003}, {L"MENU_ITEM_SELECT_ALL", 0x1004},
    {L"MENU_ITEM_SINGLE_PAGE", kNoCommand}, {L"MENU_ITEM_MULTI_PAGE", kNoCommand},
    {L"MENU_ITEM_FULLSCREEN", 0x4003}, {L"MENU_ITEM_ZOOM_IN", 0x4000},
    {L"MENU_ITEM_ZOOM_OUT", 0x4001}, {L"MENU_ITEM_ZOOM_FULL", 0x4002},
    {L"MENU_ITEM_GRID", 0xC002}, {L"MENU_ITEM_STANDARD_TOOLBAR", kNoCommand},
    {L"MENU_ITEM_STATUS_BAR", kNoCommand}, {L"MENU_ITEM_TAB_VIEW", kNoCommand},
    {L"MENU_ITEM_NEW_PAGE", 0x2000}, {L"MENU_ITEM_DUPLICATE_PAGE", 0x2001},
    {L"MENU_ITEM_NEW_ACTIVITY", 0x2002}, {L"MENU_ITEM_EDIT_ACTIVITY", 0x2003},
    {L"MENU_ITEM_REFRESH_ACTIVITY", 0x2004}, {L"MENU_ITEM_COLLABORATE", 0x2005},
    {L"MENU_ITEM_IMPORT_GALLERY", 0x40000005}, {L"MENU_ITEM_IMPORT_MARKUP", 0x40000006},
    {L"MENU_ITEM_IMPORT_FILE", 0xC003}, {L"MENU_ITEM_SCREEN_CLIPPING", 0xA000},
    {L"MENU_ITEM_SET_BACKGROUND", 0xC001}, {L"MENU_ITEM_PAGE_TRANSITION", 0xC005},
    {L"MENU_ITEM_ACTIONS", 0x9000}, {L"MENU_ITEM_HYPERLINK", 0x9001},
    {L"MENU_ITEM_CLONE", 0x9002}, {L"MENU_ITEM_ANIMATION", 0x90005},
    {L"MENU_ITEM_FONT", 0xC000}, {L"MENU_ITEM_PARAGRAPH_LEFT", 0x5001},
    {L"MENU_ITEM_PARAGRAPH_CENTER", 0x5002}, {L"MENU_ITEM_PARAGRAPH_RIGHT", 0x5003},
    {L"MENU_ITEM_ALIGN_LEFT", 0x6001}, {L"MENU_ITEM_ALIGN_CENTER", 0x6002},
    {L"MENU_ITEM_ALIGN_RIGHT", 0x6003}, {L"MENU_ITEM_ALIGN_TOP", 0x6004},
    {L"MENU_ITEM_ALIGN_MIDDLE", 0x6005}, {L"MENU_ITEM_ALIGN_BOTTOM", 0x6006},
    {L"MENU_ITEM_LOCK", 0xE000}, {L"MENU_ITEM_UNLOCK_ALL", 0xE001},
    {L"MENU_ITEM_FIXED_ASPECT_RATIO", 0xE002}, {L"MENU_ITEM_GROUP", 0x7000},
    {L"MENU_ITEM_UNGROUP", 0x7001}, {L"MENU_ITEM_FRONT", 0x8000},
    {L"MENU_ITEM_BACK", 0x8001}, {L"MENU_ITEM_FORWARD", 0x8002},
    {L"MENU_ITEM_BACKWARD", 0x8003}, {L"MENU_ITEM_RECOGNIZE_TEXT", 0x9003},
    {L"MENU_ITEM_RECOGNIZE_SHAPES", 0x9004}, {L"MENU_ITEM_EDIT_TOOLS", 0x40000004},
    {L"MENU_ITEM_SETTINGS", 0x40000003}, {nullptr, 0x40000008},
    {L"MENU_ITEM_HELP_TOPICS", 0x40000008}, {L"MENU_ITEM_UPDATE", 0x40000007},
    {L"MENU_ITEM_ABOUT", 0x40000002}, {L"MENU_ITEM_PAGE_BACK", 0x3001},
    {L"MENU_ITEM_PAGE_NEXT", 0x3000},
};

// Indexed by YSAViewOption, so both lists must keep the same order; the constructor turns each
// name into the id at the same place in m_viewOptions.
const wchar_t* const kViewOptionItems[10] = {
    L"MENU_ITEM_STANDARD_TOOLBAR", L"MENU_ITEM_STANDARD_TOOLBAR_OFF", L"MENU_ITEM_STANDARD_TOOLBAR_TOP",
    L"MENU_ITEM_STANDARD_TOOLBAR_BOTTOM", L"MENU_ITEM_STANDARD_TOOLBAR_FLOAT", L"MENU_ITEM_STATUS_BAR",
    L"MENU_ITEM_TAB_VIEW", L"MENU_ITEM_TAB_VIEW_OFF", L"MENU_ITEM_TAB_VIEW_LEFT", L"MENU_ITEM_TAB_VIEW_RIGHT"};
// The values from kToolbarOff to kToolbarFloat must stay next to each other, because
// OnWindowCommand loops over them to move the mark.
enum YSAViewOption
{
    kToolbarMenu, kToolbarOff, kToolbarTop, kToolbarBottom, kToolbarFloat, kStatusBar,
    kTabViewMenu, kTabViewOff, kTabViewLeft, kTabViewRight
};

// Gives YWS_ID_NONE when there is no window table, so callers must be ready for an item without an
// id.
uint16_t YSAItemId(const wchar_t* name)
{
    return g_oWindowTable.IsNull() ? YWS_ID_NONE : g_oWindowTable->GetItemId(name);
}

// Reads two floats stored as one 64-bit value by YSAWritePair. The outputs are written only when
// both are finite, so a caller's defaults survive a missing or unusable value.
bool YSAReadPair(YDKRegistryKey& key, const wchar_t* name, float* a, float* b)
{
    uint64_t bits = 0;
    if (!key.GetUInt64(name, &bits))
        return false;
    uint32_t words[2];
    // The bits are copied, not converted, and the halves are taken in memory order, which matches
    // the order in which YSAWritePair lays them down.
    std::memcpy(words, &bits, sizeof(words));
    float first = 0, second = 0;
    std::memcpy(&first, &words[0], sizeof(float));
    std::memcpy(&second, &words[1], sizeof(float));
    // A stored pair that is no position keeps the default.
    if (!std::isfinite(first) || !std::isfinite(second))
        return false;
    *a = first;
    *b = second;
    return true;
}

void YSAWritePair(YDKRegistryKey& key, const wchar_t* name, float a, float b)
{
    uint32_t words[2];
    std::memcpy(&words[0], &a, sizeof(float));
    std::memcpy(&words[1], &b, sizeof(float));
    uint64_t bits = 0;
    std::memcpy(&bits, words, sizeof(bits));
    key.SetUInt64(name, bits);
}
} // namespace

// The ids of every item of a menu or toolbar, those of its sub-menus included.
std::set<uint16_t> YSAItemsOf(YWSWindow* bar)
{
    std::set<uint16_t> ids;
    std::vector<uint16_t> parents{YWS_ID_ROOT};
    while (bar != nullptr && !parents.empty())
    {
        const uint16_t parent = parents.back();
        parents.pop_back();
        const uint32_t count = bar->GetSubItemCount(parent);
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint16_t id = bar->GetSubItemId(parent, i);
            // Only an id not seen before is queued, so an item that turns up twice is walked once
            // and the loop comes to an end.
            if (id != YWS_ID_NONE && ids.insert(id).second)
                parents.push_back(id);
        }
    }
    return ids;
}

// Builds everything in an order that later steps rely on: the window, its bars, the pane ids, the
// command maps, the views, the saved layout and last the document. A failure to create the window
// returns early with the remaining members unset, which is why other methods test their pointers.
YSANotebookWindow::YSANotebookWindow(const wchar_t* document, uint32_t startFlags, const uint32_t* device,
                                     bool showProperties)
{
    if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull())
        return;
    const std::wstring name = YSAText(L"STR_NOTEBOOK_NAME");
    // These values stand unless GetScreenRect writes others.
    YOSRECT screen = {0, 0, 1024, 768};
    g_oWindowSystem->GetScreenRect(1, 0xFFFF0004u, &screen);
    g_oWindowFactory->CreateWindow(name.c_str(), screen.left, screen.top, screen.right - screen.left,
                                   screen.bottom - screen.top, 0x4BA4, 0, nullptr, &m_pWindow);
    if (m_pWindow == nullptr)
        return;
    m_pWindow->SetMinimumSize(700, 400);
    YDKPtr<YGSBitmapImage> icon;
    if (YDKGetImage(L"IMAGE_NOTEBOOK", &icon))
        m_pWindow->SetIcon(icon);

    if (!g_oWindowTable.IsNull())
    {
        // The hot keys are attached later, to the main window first: the
        // window system sends a table's keys to the window it was first
        // attached for, and only the main window hears commands.
        g_oWindowTable->CreateMenu(L"MENU_NOTEBOOK", 0x1002, m_pWindow, &m_oMenu);
        g_oWindowTable->CreateToolbar(L"TOOLBAR_NOTEBOOK", 0x1402, screen.left, screen.top, YWS_DOCK_TOP, 0x13,
                                      m_pWindow, &m_oToolbar);
        // Remembers which ids each bar holds, so that OnCommandStates addresses a bar only for its
        // own items. _UpdateDynamicItem keeps the menu's set current as items come and go.
        m_menuItems = YSAItemsOf(m_oMenu.Get());
        m_toolbarItems = YSAItemsOf(m_oToolbar.Get());
    }
    g_oWindowFactory->CreateStatusBar(L"WINDOW_NOTEBOOK_STATUS_BAR", 0x1002, m_pWindow, &m_oStatusBar);

    const uint16_t gallery = YSAItemId(L"MENU_ITEM_IMPORT_GALLERY");
    const uint16_t tools = YSAItemId(L"MENU_ITEM_EDIT_TOOLS");
    const uint16_t settings = YSAItemId(L"MENU_ITEM_SETTINGS");
    // These panes have no item in the window table, so their ids are allocated and given back in
    // the destructor. The download pane's id is needed before _FillCommandMap, although the pane
    // itself is inserted only when its command becomes enabled.
    m_nPagePane = g_oWindowSystem->AllocateId();
    m_nMessagePane = g_oWindowSystem->AllocateId();
    m_nDownloadInkPane = g_oWindowSystem->AllocateId();
    YDKPtr<YGSBitmapImage> galleryImage, toolsImage, settingsImage;
    // The picture panes reuse the ids and pictures of their menu items, so the command map gives a
    // pane the same code as its item.
    if (!m_oMenu.IsNull())
    {
        m_oMenu->GetItemImage(gallery, &galleryImage);
        m_oMenu->GetItemImage(tools, &toolsImage);
        m_oMenu->GetItemImage(settings, &settingsImage);
    }
    if (!m_oStatusBar.IsNull())
    {
        // Inserting at the current count appends, which gives the order message, gallery, tools,
        // settings, page. The message pane must come first, because the download pane is later
        // placed and looked for at index 1.
        m_oStatusBar->InsertPane(m_oStatusBar->GetPaneCount(), m_nMessagePane, L"", nullptr);
        m_oStatusBar->InsertPane(m_oStatusBar->GetPaneCount(), gallery, L"", galleryImage);
        m_oStatusBar->InsertPane(m_oStatusBar->GetPaneCount(), tools, L"", toolsImage);
        m_oStatusBar->InsertPane(m_oStatusBar->GetPaneCount(), settings, L"", settingsImage);
        m_oStatusBar->InsertPane(m_oStatusBar->GetPaneCount(), m_nPagePane, L"", nullptr);
        const struct
        {
            uint16_t id;
            YGSBitmapImage* image;
        } pictures[] = {{tools, toolsImage}, {gallery, galleryImage}, {settings, settingsImage}};
        // Each picture pane is 10 wider than its picture, so a picture 16 wide gives a pane of 26.
        // A pane without a picture keeps the width it has.
        for (const auto& pane : pictures)
            if (pane.image != nullptr)
                m_oStatusBar->SetPaneWidth(pane.id, static_cast<float>(pane.image->GetWidth()) + 10);
    }
    // Must follow the allocation of the pane ids, which it maps, and come before the window joins
    // the manager, whose command states are looked up in these maps.
    _FillCommandMap();

    YDKPtr<YOMCanvasViewFactory> views;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YOMCanvasViewFactory, views.Receive());
    if (!views.IsNull())
        views->CreateDocumentManager(m_pWindow, name.c_str(), 1023, &m_oManager);
    if (!m_oManager.IsNull())
    {
        _CreateTabView(showProperties);
        views->CreateSinglePageView(m_oManager, nullptr, 1, 14, 0xFFF6F8FC, 0xFF000000, 0xFFA7BAE4, 0xFFA7BAE4,
                                    0xFF000000, 0, 16.0f, 0xFFFFFFFF, 0xFF00FF00, 0x280000FF, 0xFF0000FF,
                                    0x285C5C5C, 0xFF5C5C5C, &m_oPageView);
        if (!m_oPageView.IsNull())
            m_oManager->SetActiveView(m_oPageView);
        // A vote view that makes no pane leaves the notebook without one.
        m_pVotePane = new YSAVoteViewWindow(m_oManager, m_pWindow);
        if (!m_pVotePane->IsValid())
        {
            m_pVotePane->Release();
            m_pVotePane = nullptr;
        }
        else
            m_pVotePane->UpdateCommandState();
        // Joined once its views are made: it then gets the command states
        // once, not again with each view.
        m_oManager->AddControl(this);
        // Tells the destructor that there is a control to remove; without a manager the window was
        // never added.
        m_bControlAdded = true;
    }
    // Sets the first title, before the window is shown.
    OnDocumentChanged(nullptr);
    YDKAttachHotKeysRecursively(m_pWindow, L"HOT_KEY_NOTEBOOK");
    // Restored before the window is shown, and before the marks below are worked out from what the
    // bars then look like.
    LoadLayout();
    for (int i = 0; i < 10; ++i)
        m_viewOptions[i] = YSAItemId(kViewOptionItems[i]);
    // Needs the ids filled in just above, and reads the visibility and dock places that LoadLayout
    // has set.
    _UpdateViewOptionMarks();

    // Added only after the set-up, so the listener does not hear the changes made above. The page
    // view therefore gets its first bounds from the direct call of OnWindowSize below.
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
    m_pWindow->Show(1);
    m_pWindow->Raise();
    m_pWindow->SetFocus();
    OnWindowSize(m_pWindow);

    if (!m_oManager.IsNull())
    {
        YOM_DEVICE_INFO info = {};
        if (device != nullptr)
        {
            info.productId = device[0];
            info.deviceId = device[1];
            info.netId = device[2];
        }
        // Set before Open, because a load that ends inside that call clears the flag in OnLoadEnd;
        // set afterwards, it would stay on and later files would never be opened in this window.
        m_bLoadAsked = document != nullptr && document[0] != L'\0';
        m_oManager->Open(document != nullptr && document[0] != L'\0' ? document : nullptr, startFlags,
                         device != nullptr ? &info : nullptr);
    }
    // Moved out from under the floating windows of the other programs.
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YOMWindowManager, m_oWindowManager.Receive());
    if (!m_oWindowManager.IsNull())
        m_oWindowManager->RegisterWindow(m_pWindow);
}

// Takes the window down while the manager is still alive: the window is unregistered and closed,
// the control and active view are withdrawn, and the views are released before the manager they
// were made with.
YSANotebookWindow::~YSANotebookWindow()
{
    if (!m_oWindowManager.IsNull() && m_pWindow != nullptr)
        m_oWindowManager->UnregisterWindow(m_pWindow);
    m_oWindowManager.Release();
    // A window the user has already closed is destroyed and must not be closed again.
    if (m_pWindow != nullptr && !m_pWindow->IsDestroyed())
        m_pWindow->Close();
    // An id of 0xFFFF was not allocated, as with the tab ids when no tab view was made, and is not
    // given back.
    if (!g_oWindowSystem.IsNull())
        for (uint16_t id : {m_nPagePane, m_nMessagePane, m_nDownloadInkPane, m_tabIds[0], m_tabIds[1], m_tabIds[2]})
            if (id != 0xFFFF)
                g_oWindowSystem->ReleaseId(id);
    // The listener is still attached while Close runs above, and is detached before the window is
    // released.
    if (m_pWindow != nullptr && m_pListener != nullptr)
        m_pWindow->RemoveCallback(m_pListener, 1);
    if (!m_oManager.IsNull())
    {
        // Withdrawn before the members are released, so that the manager does not keep a control
        // that is being destroyed.
        if (m_bControlAdded)
            m_oManager->RemoveControl(this);
        m_oManager->SetActiveView(nullptr);
    }
    m_oPageView.Release();
    m_pTabView.reset();
    if (m_pVotePane != nullptr)
        m_pVotePane->Release();
    m_pVotePane = nullptr;
    m_oManager.Release();
    if (m_pWindow != nullptr)
        m_pWindow->Release();
    m_pWindow = nullptr;
    m_oStatusBar.Release();
    m_oToolbar.Release();
    m_oMenu.Release();
}

int32_t YSANotebookWindow::Retain()
{
    return m_nRefCount.fetch_add(1) + 1;
}

// The call that brings the count to 0 deletes the object, so a caller must not touch the window
// after giving up its own reference.
int32_t YSANotebookWindow::Release()
{
    const int32_t count = m_nRefCount.fetch_sub(1) - 1;
    if (count <= 0)
        delete this;
    return count;
}

// Makes the dockable side window and fills it from a table of view creators. When the side window
// itself is not valid, m_pTabView stays empty, and the other methods test for that.
void YSANotebookWindow::_CreateTabView(bool showProperties)
{
    m_pTabView = std::make_unique<YSATabViewWindow>(m_oManager.Get(), YSAText(L"STR_TAB_VIEW").c_str(), 0x9002, 150,
                                                    150, YWS_DOCK_RIGHT, YWS_DOCK_LEFT | YWS_DOCK_RIGHT, m_pWindow);
    if (!m_pTabView->IsValid())
    {
        m_pTabView.reset();
        return;
    }
    // Allocated only once the side window is known to be valid, so a failure leaves no ids to give
    // back.
    for (uint16_t& id : m_tabIds)
        id = g_oWindowSystem->AllocateId();
    YDKPtr<YOMCanvasViewFactory> views;
    g_oRoot->GetInterface(IID_YOMCanvasViewFactory, views.Receive());
    // The creators share one signature, so a pointer to member lets a single loop make, name and
    // add each view.
    typedef YOSBOOL (YOMCanvasViewFactory::*Creator)(YOSInterface*, YOSInterface*, YOSInterface**);
    const struct
    {
        Creator create;
        const wchar_t* name;
        const wchar_t* image;
        uint16_t id;
        bool wanted;
    } tabs[] = {
        {&YOMCanvasViewFactory::CreateMultiPageView, L"STR_THUMBNAILS", L"IMAGE_TAB_THUMBNAILS", m_tabIds[0], true},
        {&YOMCanvasViewFactory::CreateFileAttachmentView, L"STR_FILE_ATTACHMENT", L"IMAGE_TAB_ATTACHMENTS",
         m_tabIds[1], true},
        {&YOMCanvasViewFactory::CreateObjectPropertiesView, L"STR_PROPERTIES_TAB", L"IMAGE_TAB_PROPERTIES",
         m_tabIds[2], showProperties},
    };
    // Views the object view cannot make yet are skipped, as windows that
    // cannot be created are.
    for (const auto& tab : tabs)
    {
        if (!tab.wanted || views.IsNull())
            continue;
        YDKPtr<YOSInterface> made;
        if (!((*views).*tab.create)(m_oManager, m_pTabView->GetClientWindow(), &made) || made.IsNull())
            continue;
        YDKPtr<YOMView> view;
        YDKPtr<YWSWindow> window;
        YDKPtr<YGSBitmapImage> icon;
        if (!made->QueryInterface(IID_YOMView, view.Receive()) || !view->GetWindow(&window))
            continue;
        YDKGetImage(tab.image, &icon);
        m_pTabView->AddTab(view, window, YSAText(tab.name).c_str(), icon, tab.id);
    }
    // Index 0 is the first tab that could be made: the thumbnails, or the next one if their view
    // failed. A wanted properties tab is added but not brought to the front.
    m_pTabView->SelectTab(0);
    m_pTabView->GetWindow()->SetMinimumSize(100, 0);
    m_pTabView->GetWindow()->SetMaximumSize(300, 10000);
}

// Fills both directions of the map. Items the window table does not know are left out, so a
// command state for their code finds no item and is skipped. Both kHelpItemId and the help topics
// item lead to 0x40000008.
void YSANotebookWindow::_FillCommandMap()
{
    for (const YSACommandEntry& entry : kNotebookCommands)
    {
        const uint16_t id = entry.item != nullptr ? YSAItemId(entry.item) : static_cast<uint16_t>(kHelpItemId);
        if (id == YWS_ID_NONE)
            continue;
        m_commands[id] = entry.code;
    }
    if (m_nDownloadInkPane != 0xFFFF)
        m_commands[m_nDownloadInkPane] = kDownloadInkCommand;
    for (const auto& entry : m_commands)
        m_items[entry.second] = entry.first;
}

uint16_t YSANotebookWindow::GetItemForCode(uint32_t code) const
{
    const auto found = m_items.find(code);
    return found != m_items.end() ? found->second : static_cast<uint16_t>(YWS_ID_NONE);
}

// An unknown item and an item listed without a code both give kNoCommand, so callers cannot tell
// the two apart and need not.
uint32_t YSANotebookWindow::GetCodeForItem(uint16_t item) const
{
    const auto found = m_commands.find(item);
    return found != m_commands.end() ? found->second : kNoCommand;
}

// ---- commands

void YSANotebookWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    // Items with a code go to the document manager, even those whose work is done in this class's
    // ExecuteCommand. The view options have no code and fall through to the comparisons below.
    const uint32_t code = GetCodeForItem(id);
    if (code != kNoCommand)
    {
        if (!m_oManager.IsNull())
            m_oManager->ExecuteCommand(code, nullptr);
        return;
    }
    YWSWindow* toolbar = m_oToolbar.Get();
    // Shows the toolbar before docking it, since it may have been hidden, and then checks exactly
    // one of the four toolbar marks: docking at the bottom clears off, top and float.
    auto dockToolbar = [&](uint32_t location, int mark) {
        if (toolbar == nullptr)
            return;
        toolbar->Show(1);
        toolbar->SetDockLocation(location, 0);
        for (int i = kToolbarOff; i <= kToolbarFloat; ++i)
            _CheckItem(m_viewOptions[i], i == mark);
    };
    if (id == m_viewOptions[kToolbarOff])
    {
        // Only hides the toolbar; its marks are worked out from the visible state in
        // _UpdateViewOptionMarks.
        if (toolbar != nullptr)
            toolbar->Show(0);
    }
    else if (id == m_viewOptions[kToolbarTop])
        dockToolbar(YWS_DOCK_TOP, kToolbarTop);
    else if (id == m_viewOptions[kToolbarBottom])
        dockToolbar(YWS_DOCK_BOTTOM, kToolbarBottom);
    else if (id == m_viewOptions[kToolbarFloat])
        dockToolbar(YWS_DOCK_FLOATING, kToolbarFloat);
    else if (id == m_viewOptions[kTabViewOff])
    {
        if (m_pTabView)
            m_pTabView->GetWindow()->Show(0);
    }
    else if ((id == m_viewOptions[kTabViewLeft] || id == m_viewOptions[kTabViewRight]) && m_pTabView)
    {
        // Either side also shows the tab view again, so choosing one brings back a hidden view.
        // The three marks are then set so that one of them is checked.
        const bool left = id == m_viewOptions[kTabViewLeft];
        m_pTabView->GetWindow()->Show(1);
        m_pTabView->GetWindow()->SetDockLocation(left ? YWS_DOCK_LEFT : YWS_DOCK_RIGHT, 0);
        _CheckItem(m_viewOptions[kTabViewOff], false);
        _CheckItem(m_viewOptions[kTabViewLeft], left);
        _CheckItem(m_viewOptions[kTabViewRight], !left);
    }
    else if (id == m_viewOptions[kStatusBar])
    {
        if (!m_oStatusBar.IsNull())
            m_oStatusBar->Show(m_oStatusBar->IsVisible() ? 0 : 1);
    }
}

// Returns 1 for a command carried out here and 0 for one this window does not finish. Full screen
// returns 0 although it changes the bars, because only they are handled here and not the switch
// itself.
YOSBOOL YSANotebookWindow::ExecuteCommand(uint32_t code)
{
    switch (code)
    {
    case kFullScreenCommand:
        // While this is set, _UpdateViewOptionMarks does nothing. Hiding the bars would otherwise
        // clear the menu marks, and those marks are what tells which bars to show again on the way
        // back.
        m_bFullScreenSwitch = true;
        // The window still has its old state at this point: full screen now means that it is about
        // to be left, so the bars come back.
        if (_IsFullScreen())
        {
            if (!m_oMenu.IsNull())
                m_oMenu->Show(1);
            if (!m_oStatusBar.IsNull() && !m_oMenu.IsNull())
                m_oStatusBar->Show(m_oMenu->IsItemChecked(m_viewOptions[kStatusBar]));
            if (m_pTabView && !m_oMenu.IsNull())
                m_pTabView->GetWindow()->Show(m_oMenu->IsItemChecked(m_viewOptions[kTabViewLeft]) ||
                                              m_oMenu->IsItemChecked(m_viewOptions[kTabViewRight]));
        }
        else
        {
            // Saved while the bars are still as the user set them; after the lines below they
            // would be stored as hidden. OnWindowClose skips saving in full screen, so this is the
            // layout that lasts.
            SaveLayout();
            if (!m_oMenu.IsNull())
                m_oMenu->Show(0);
            if (!m_oStatusBar.IsNull())
                m_oStatusBar->Show(0);
            if (m_pTabView)
                m_pTabView->GetWindow()->Show(0);
        }
        m_bFullScreenSwitch = false;
        return 0;
    case 0x40000000:
        _LaunchApplication(L"bus:notebook", nullptr);
        return 1;
    case 0xD000:
        return 1;
    case 0x40000001:
        // As the user's close: the document manager may ask to save first
        // and keep the window.
        if (m_pWindow != nullptr)
            m_pWindow->RequestClose();
        return 1;
    case 0x40000002:
        if (YDKPtr<YCMComponentManager> components = _ComponentManager())
            components->ShowAboutWindow(m_pWindow, nullptr);
        return 1;
    case 0x40000003:
        _LaunchApplication(L"bus:settings", L"\"<SETTINGS PROPERTY_NOTEBOOK_SETTINGS>\"");
        return 1;
    case 0x40000004:
        _LaunchApplication(L"bus:tools", L"<TOGGLE>");
        return 1;
    case 0x40000005:
        _LaunchApplication(L"bus:gallery", L"\"<GALLERY>\"");
        return 1;
    case 0x40000006:
        _LaunchApplication(L"bus:gallery", L"\"<MARKUPS>\"");
        return 1;
    case 0x40000007:
        if (YDKPtr<YCMComponentManager> components = _ComponentManager())
            components->CheckForUpdates();
        return 1;
    case 0x40000008:
        YDKShowHelp(kHelpTopic);
        return 1;
    default:
        return 0;
    }
}

YDKPtr<YCMComponentManager> YSANotebookWindow::_ComponentManager()
{
    YDKPtr<YCMComponentManager> components;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YCMComponentManager, components.Receive());
    return components;
}

// Does nothing when the manager or the application cannot be found. A null command line starts the
// program without arguments.
void YSANotebookWindow::_LaunchApplication(const wchar_t* name, const wchar_t* commandLine)
{
    if (g_oApplicationManager.IsNull())
        return;
    YDKPtr<YOSApplication> application;
    if (!g_oApplicationManager->FindApplication(name, &application) || application.IsNull())
        return;
    YDKPtr<YOSApplicationInstance> instance;
    application->Launch(commandLine, &instance);
}

void YSANotebookWindow::_CheckItem(uint16_t id, bool on)
{
    if (!m_oMenu.IsNull() && id != YWS_ID_NONE)
        m_oMenu->CheckItem(id, on ? 1 : 0);
}

// Reads the marks from the real state of the bars instead of remembering choices, so a toolbar
// dragged elsewhere or closed by other means is marked correctly too.
void YSANotebookWindow::_UpdateViewOptionMarks()
{
    if (m_bFullScreenSwitch)
        return;
    if (!m_oToolbar.IsNull())
    {
        const bool visible = m_oToolbar->IsVisible() != 0;
        const uint32_t location = m_oToolbar->GetDockLocation();
        _CheckItem(m_viewOptions[kToolbarOff], !visible);
        _CheckItem(m_viewOptions[kToolbarTop], visible && location == YWS_DOCK_TOP);
        _CheckItem(m_viewOptions[kToolbarBottom], visible && location == YWS_DOCK_BOTTOM);
        // A floating toolbar is requested with YWS_DOCK_FLOATING but reported as
        // YWS_DOCK_FLOATING_NOW, so comparisons with the current place must use the second.
        _CheckItem(m_viewOptions[kToolbarFloat], visible && location == YWS_DOCK_FLOATING_NOW);
    }
    if (!m_oStatusBar.IsNull())
        _CheckItem(m_viewOptions[kStatusBar], m_oStatusBar->IsVisible() != 0);
    if (m_pTabView)
    {
        YWSWindow* dock = m_pTabView->GetWindow();
        const bool visible = dock->IsVisible() != 0;
        _CheckItem(m_viewOptions[kTabViewOff], !visible);
        _CheckItem(m_viewOptions[kTabViewLeft], visible && dock->GetDockLocation() == YWS_DOCK_LEFT);
        _CheckItem(m_viewOptions[kTabViewRight], visible && dock->GetDockLocation() == YWS_DOCK_RIGHT);
    }
}

void YSANotebookWindow::OnWindowGroup160Code6(YWSWindow*)
{
    _UpdateViewOptionMarks();
}

// Brings the menu, toolbar and status bar in line with the reported states. Each code is mapped
// back to its item, and codes without one are skipped.
void YSANotebookWindow::OnCommandStates(const YOM_COMMAND_STATE* states, uint32_t count)
{
    if (states == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const YOM_COMMAND_STATE& state = states[i];
        const uint16_t item = GetItemForCode(state.code);
        if (item == YWS_ID_NONE)
            continue;
        // Clearing bit 0x1000 lets one range check cover both kinds: device code 0x80001002 folds
        // to 0x80000002, which lies within the four recent-file codes.
        const uint32_t folded = state.code & ~0x1000u;
        const bool dynamic = folded >= kRecentFileBase && folded <= kRecentFileBase + 3;
        if (dynamic && !m_oMenu.IsNull())
            _UpdateDynamicItem(state, item);
        // Looked up only after the dynamic update, which may just have added the item to the menu
        // or removed it.
        const bool inMenu = !m_oMenu.IsNull() && m_menuItems.count(item) != 0;
        if (inMenu)
        {
            m_oMenu->EnableItem(item, state.enabled);
            m_oMenu->CheckItem(item, state.checked);
        }
        if (!m_oToolbar.IsNull() && m_toolbarItems.count(item) != 0)
        {
            m_oToolbar->EnableItem(item, state.enabled);
            m_oToolbar->CheckItem(item, state.checked);
        }
        if (item == m_nDownloadInkPane && !m_oStatusBar.IsNull())
        {
            // The pane counts as present only at index 1, right behind the message pane, where it
            // is inserted. Repeated reports of the same state therefore neither add it twice nor
            // remove it twice.
            const bool present = m_oStatusBar->GetPaneCount() > 1 && m_oStatusBar->GetPaneIdAt(1) == item;
            if (state.enabled && !present)
            {
                YDKPtr<YGSBitmapImage> picture;
                YDKGetImage(L"IMAGE_DOWNLOAD_INK", &picture);
                m_oStatusBar->InsertPane(1, item, YSAText(L"STR_DOWNLOAD_INK").c_str(), picture);
            }
            else if (!state.enabled && present)
                m_oStatusBar->RemovePane(item);
        }
        // Overrides the enabled state set above: the item depends on whether the vote pane has
        // questions, and is disabled when there is no vote pane.
        if (state.code == kPrintSelfPacedTest && inMenu)
            m_oMenu->EnableItem(item, m_pVotePane != nullptr && m_pVotePane->HasQuestions() ? 1 : 0);
    }
}

// A recent file's or capture device's item, at its place among those of
// its kind under its parent; -1 while it is not in the menu.
int32_t YSANotebookWindow::_DynamicItemIndex(uint32_t code, uint16_t item)
{
    const uint16_t parent = YSAItemId((code & 0x1000u) != 0 ? L"MENU_ITEM_CONNECT" : L"MENU_ITEM_RECENT_FILES");
    const uint32_t count = m_oMenu->GetSubItemCount(parent);
    for (uint32_t i = 0; i < count; ++i)
        if (m_oMenu->GetSubItemId(parent, i) == item)
            return static_cast<int32_t>(i);
    return -1;
}

// Brings one recent-file or device item to its reported state: its text is changed in place, or it
// is removed, or it is inserted anew. m_menuItems follows each change, because OnCommandStates
// relies on it right afterwards.
void YSANotebookWindow::_UpdateDynamicItem(const YOM_COMMAND_STATE& state, uint16_t item)
{
    const bool devices = (state.code & 0x1000u) != 0;
    const uint32_t base = devices ? kAttachDeviceBase : kRecentFileBase;
    const uint16_t parent = YSAItemId(devices ? L"MENU_ITEM_CONNECT" : L"MENU_ITEM_RECENT_FILES");
    const int32_t index = _DynamicItemIndex(state.code, item);
    YDKPtr<YGSBitmapImage> image;
    if (state.image != nullptr)
        state.image->QueryInterface(IID_YGSBitmapImage, image.Receive());
    const wchar_t* label = state.label != nullptr ? state.label->GetBuffer() : nullptr;
    if (index >= 0 && state.hasLabel)
    {
        // Every device event reports the items again, also while the menu is
        // open: an item made again would leave the open sub-menu empty and
        // holding the pointer. Only a new picture makes it again.
        YDKPtr<YGSBitmapImage> shown;
        m_oMenu->GetItemImage(item, &shown);
        // Pictures are compared as objects, not by content, so an equal picture in a new object
        // still makes the item again.
        if (shown.Get() == image.Get() || (shown.IsNull() && image.IsNull()))
        {
            m_menuItems.insert(item);
            YDKPtr<YOSString> text;
            const std::wstring wanted = label != nullptr ? label : L"";
            // An unchanged text is not set again; a text that cannot be read counts as changed.
            if (!m_oMenu->GetItemText(item, &text) || text.IsNull() || text->GetBuffer() == nullptr ||
                wanted != text->GetBuffer())
                m_oMenu->SetItemText(item, wanted.c_str());
            return;
        }
    }
    if (index >= 0)
    {
        // Reached when the label is gone or the picture is new. In the second case the code goes
        // on and inserts the item again below.
        m_oMenu->DeleteItem(item);
        m_menuItems.erase(item);
        if (!state.hasLabel)
        {
            // The window system leaves the parent a plain item.
            if (m_oMenu->GetSubItemCount(parent) == 0)
                m_oMenu->EnableItem(parent, 0);
            return;
        }
    }
    else if (!state.hasLabel)
        return;
    // After the items of lower positions that are there, so that an item
    // reported before them still ends in its place.
    uint32_t at = 0;
    const uint32_t count = m_oMenu->GetSubItemCount(parent);
    // With items 0x80000000 and 0x80000003 present, 0x80000002 compares 0 and 3 with 2 and goes in
    // at 1. The difference is unsigned, so an item without a code counts as far behind and is not
    // counted.
    for (uint32_t i = 0; i < count; ++i)
        if (GetCodeForItem(m_oMenu->GetSubItemId(parent, i)) - base < state.code - base)
            ++at;
    if (count == 0)
        m_oMenu->EnableItem(parent, 1);
    if (m_oMenu->InsertSubItem(parent, at, item, label != nullptr ? label : L"", image))
        m_menuItems.insert(item);
    // Removing a parent's only item may have left it disabled, so it is enabled again once an item
    // is back.
    m_oMenu->EnableItem(parent, 1);
}

// ---- status callbacks

void YSANotebookWindow::_ShowStatus(const YSA_STATUS_DATA* entry)
{
    if (m_oStatusBar.IsNull())
        return;
    // A null entry clears both text and picture, which is how an empty stack is shown.
    m_oStatusBar->SetPaneText(m_nMessagePane, entry != nullptr ? entry->text.c_str() : L"");
    m_oStatusBar->SetPaneImage(m_nMessagePane, entry != nullptr ? entry->image.Get() : nullptr);
}

// Puts an entry on the status stack. The kind names its source, 0 for loading, 1 for saving, 2 for
// the device and 3 for converting, and is what _PopStatus later searches for.
void YSANotebookWindow::_PushStatus(uint32_t kind, const std::wstring& text, YGSBitmapImage* image, bool show)
{
    YSA_STATUS_DATA entry;
    entry.kind = kind;
    entry.text = text;
    if (image != nullptr)
    {
        // The entry needs a reference of its own, since the picture belongs to the caller; Attach
        // takes over the one added here.
        image->Retain();
        entry.image.Attach(image);
    }
    m_statusStack.push_back(std::move(entry));
    if (show)
        _ShowStatus(&m_statusStack.back());
}

// Removes the newest entry of the kind wherever it lies, because activities can overlap and need
// not end in order. With device, loading and saving on the stack, ending the load leaves saving on
// top and shown. A kind that is not there removes nothing.
void YSANotebookWindow::_PopStatus(uint32_t kind, bool show)
{
    for (size_t i = m_statusStack.size(); i > 0; --i)
        if (m_statusStack[i - 1].kind == kind)
        {
            m_statusStack.erase(m_statusStack.begin() + static_cast<std::ptrdiff_t>(i - 1));
            break;
        }
    if (show)
        _ShowStatus(m_statusStack.empty() ? nullptr : &m_statusStack.back());
}

// Keeps the call until the running load has ended, or makes it at once when nothing is loading.
// There is one slot, so a second call during a load replaces the first.
void YSANotebookWindow::WhenStarted(std::function<void()> call)
{
    if (m_bLoading)
        m_whenStarted = std::move(call);
    else if (call)
        call();
}

void YSANotebookWindow::OnLoadBegin()
{
    m_bLoading = true;
    _PushStatus(0, YSAText(L"STR_LOADING"), nullptr, true);
}
void YSANotebookWindow::OnLoadEnd()
{
    // From here on, whether the window is free for another file is judged by its file name and
    // modified state alone.
    m_bLoadAsked = false;
    m_bLoading = false;
    _PopStatus(0, true);
    std::function<void()> started;
    // Moved out before it is called, so it runs for one load only, and a call registered from
    // inside it is not lost.
    started.swap(m_whenStarted);
    if (started)
        started();
}
void YSANotebookWindow::OnSaveBegin()
{
    _PushStatus(1, L"", nullptr, true);
}
void YSANotebookWindow::OnSaveEnd()
{
    // Saving can change both the file name and the modified mark, so the title is made again.
    UpdateTitle(!m_oManager.IsNull() ? m_oManager->IsModified() : 0);
    _PopStatus(1, true);
}
void YSANotebookWindow::OnSaveProgress(uint32_t first, uint32_t second, uint32_t third)
{
    // The numbers go in reverse: a call with 1, 2, 3 fills the format's conversions with 3, 2, 1.
    const std::wstring text = YSAFormatNumbers(YSAText(L"STR_SAVING_FORMAT"), {third, second, first});
    // Popping without showing and then pushing replaces the text with a single update of the pane.
    // It also moves the entry to the top, above activities begun since.
    _PopStatus(1, false);
    _PushStatus(1, text, nullptr, true);
}
void YSANotebookWindow::OnConvertBegin()
{
    _PushStatus(3, L"", nullptr, true);
}
void YSANotebookWindow::OnConvertEnd()
{
    _PopStatus(3, true);
}
void YSANotebookWindow::OnConvertProgress(uint32_t percent)
{
    const std::wstring text = YSAFormatNumbers(YSAText(L"STR_CONVERTING_MULTIMEDIA_PERCENTAGE"), {percent});
    _PopStatus(3, false);
    _PushStatus(3, text, nullptr, true);
}
void YSANotebookWindow::OnDeviceConnected(YCSDevice* device)
{
    // Pushed unseen, since OnDeviceConnection at once replaces it with the entry that carries the
    // text.
    _PushStatus(2, L"", nullptr, false);
    OnDeviceConnection(device);
}
void YSANotebookWindow::OnDeviceDisconnected()
{
    _PopStatus(2, true);
}
void YSANotebookWindow::OnDeviceConnection(YCSDevice* device)
{
    // The name stays empty for a null or unnamed device, and the status then shows the label
    // alone. A null device counts as disconnected.
    std::wstring name;
    YDKPtr<YOSString> text;
    if (device != nullptr && device->GetName(&text) && !text.IsNull() && text->GetBuffer() != nullptr)
        name = text->GetBuffer();
    const bool connected = device != nullptr && device->IsConnected() != 0;
    const std::wstring label = YSAText(connected ? L"STR_CONNECT_TO_DEVICE" : L"STR_DISCONNECTED_FROM_DEVICE");
    // The class icon waits for the device classes' pictures.
    _PopStatus(2, false);
    _PushStatus(2, name.empty() ? label : label + L" " + name, nullptr, true);
}

void YSANotebookWindow::OnDocumentChanged(YOMDocument*)
{
    UpdateTitle(!m_oManager.IsNull() ? m_oManager->IsModified() : 0);
}

// Builds the title as name, modified mark and program name: a changed "Lesson" gives "Lesson* - "
// and the program's name. Without a file name the text for an untitled document is used.
void YSANotebookWindow::UpdateTitle(YOSBOOL modified)
{
    if (m_pWindow == nullptr)
        return;
    std::wstring name;
    YDKPtr<YOSString> fileName;
    if (!m_oManager.IsNull() && m_oManager->GetFileName(&fileName) && !fileName.IsNull() &&
        fileName->GetBuffer() != nullptr)
        name = fileName->GetBuffer();
    if (name.empty())
        name = YSAText(L"STR_UNTITLED");
    if (modified)
        name += L"*";
    const std::wstring title = name + L" - " + YSAText(L"STR_NOTEBOOK_NAME");
    m_pWindow->SetText(title.c_str());
}

void YSANotebookWindow::UpdatePageNumber(int32_t index, uint32_t count)
{
    if (m_oStatusBar.IsNull())
        return;
    // The index counts from 0, so index 0 of 5 fills in 1 and 5; an index of -1 shows page 0.
    const uint32_t page = static_cast<uint32_t>(index + 1);
    m_oStatusBar->SetPaneText(m_nPagePane,
                              YSAFormatNumbers(YSAText(L"STR_PAGE_OF_PAGE_FORMAT"), {page, count}).c_str());
}

// Decides where a document is opened and reports it in `mode`. OpenExternalFile loads the file in
// this window when it gets 1, while 0 means that it was passed to another notebook process.
YOSBOOL YSANotebookWindow::OnOpenRequest(const wchar_t* path, uint32_t kind, YOSBOOL, uint32_t* mode)
{
    if (mode == nullptr)
        return 0;
    switch (kind)
    {
    case 0:
        *mode = 1;
        return 0;
    case 1:
    {
        YDKPtr<YOSString> fileName;
        const bool named = !m_oManager.IsNull() && m_oManager->GetFileName(&fileName) && !fileName.IsNull() &&
                           fileName->GetBuffer() != nullptr && fileName->GetBuffer()[0] != L'\0';
        // The window is reused only while it is untouched: no file name, no changes and no load
        // asked for. The last test matters when several files arrive together, as the first may
        // not have given the window its name yet.
        if (!m_oManager.IsNull() && !named && !m_oManager->IsModified() && !m_bLoadAsked)
        {
            *mode = 1;
            return 1;
        }
    }
        [[fallthrough]];
    case 5:
        // A null path starts nothing, but the request still counts as handled.
        if (path != nullptr)
            _LaunchApplication(L"bus:notebook", YSAOpenCommandLine(path).c_str());
        *mode = 0;
        return 1;
    case 2:
    case 3:
    case 4:
        *mode = 2;
        return 1;
    default:
        return 0;
    }
}

// Opens a file that came from outside the window, here or in another process as OnOpenRequest
// decides. Null and empty paths are ignored.
void YSANotebookWindow::OpenExternalFile(const wchar_t* path)
{
    if (path == nullptr || path[0] == L'\0')
        return;
    uint32_t mode = 0;
    OnOpenRequest(path, 1, 1, &mode);
    if (mode == 1 && !m_oManager.IsNull())
    {
        // Set before the load is started, so that the next file of the same batch finds the window
        // taken.
        m_bLoadAsked = true;
        m_oManager->LoadDocument(path);
    }
}

// ---- window events

bool YSANotebookWindow::_IsFullScreen()
{
    return m_pWindow != nullptr && m_pWindow->IsFullScreen() != 0;
}

// Fits the page view into the client area, less a margin on each side, so its width is w - 2 * m.
// The margin leaves room for the frame that OnWindowDraw paints, and full screen has neither.
void YSANotebookWindow::OnWindowSize(YWSWindow* window)
{
    if (window != m_pWindow || m_pWindow == nullptr || m_oPageView.IsNull())
        return;
    float w = 0, h = 0;
    if (!m_pWindow->GetClientSize(&w, &h))
        return;
    const float m = _IsFullScreen() ? 0.0f : static_cast<float>(YSA_NOTEBOOK_MARGIN);
    YDKPtr<YWSWindow> view;
    if (m_oPageView->GetWindow(&view) && !view.IsNull())
        view->SetBounds(m, m, w - 2 * m, h - 2 * m);
}

void YSANotebookWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (window != m_pWindow || graphics == nullptr || _IsFullScreen())
        return;
    float w = 0, h = 0;
    if (!m_pWindow->GetClientSize(&w, &h))
        return;
    graphics->SetAntialias(0);
    const YGSCOLOR frame = 0xFFD4DEF4;
    // The last four numbers before the colour are edges, not sizes: the right strip runs from w -
    // 3 to w. The strips are 3 wide, with a thin line drawn inside them.
    graphics->FillRectangle(0, 0, 3, h, frame);
    graphics->FillRectangle(w - 3, 0, w, h, frame);
    graphics->FillRectangle(0, 0, w, 3, frame);
    graphics->FillRectangle(0, h - 3, w, h, frame);
    graphics->DrawRectangle(2, 2, w - 3, h - 3, 0xFFA7BAE4, 1.0f, 0, 2);
}

// Passes the keyboard focus on to the active view when the main window itself holds it.
void YSANotebookWindow::OnWindowGroup160Code2(YWSWindow* window)
{
    if (window != m_pWindow || m_oManager.IsNull() || !m_pWindow->HasFocus())
        return;
    YDKPtr<YOMView> active;
    if (!m_oManager->GetActiveView(&active) || active.IsNull())
        return;
    YDKPtr<YWSWindow> view;
    if (active->GetWindow(&view) && !view.IsNull())
        view->SetFocus();
}

// Lets a floating toolbar follow the enabled state of the main window; a docked one is left alone.
void YSANotebookWindow::OnWindowGroup160Code7(YWSWindow* window)
{
    if (window == m_pWindow && !m_oToolbar.IsNull() && m_oToolbar->GetDockLocation() == YWS_DOCK_FLOATING_NOW)
        m_oToolbar->Enable(m_pWindow->IsEnabled());
}

void YSANotebookWindow::OnWindowClose(YWSWindow* window, uint8_t* answer)
{
    if (window != m_pWindow)
        return;
    // A nonzero answer means that the close has already been refused, so the user is not asked
    // about the poll and the layout is not saved.
    if (answer != nullptr && *answer != 0)
        return;
    // A running poll is stopped only when the user agrees.
    if (m_pVotePane != nullptr && !m_pVotePane->CanClose())
    {
        if (answer != nullptr)
            *answer = 1;
        return;
    }
    // Saved while the bars still exist. In full screen they are hidden, and the layout was already
    // stored on the way in.
    if (!_IsFullScreen())
        SaveLayout();
}

// The end of the main window ends the program; the closing of any other window is ignored.
void YSANotebookWindow::OnWindowClosed(YWSWindow* window)
{
    if (window == m_pWindow && !g_oSystem.IsNull())
        g_oSystem->Shutdown(0);
}

// ---- layout settings

void YSANotebookWindow::SaveLayout()
{
    YDKRegistryKey key(1, 2, kLayoutKey, true);
    if (key.IsNull())
        return;
    if (m_pTabView)
    {
        YWSWindow* dock = m_pTabView->GetWindow();
        key.SetBool(L"Show Tab View", dock->IsVisible() != 0);
        key.SetInt(L"Tab View Dock Location", static_cast<int32_t>(dock->GetDockLocation()));
        float w = 0, h = 0;
        if (dock->GetSize(&w, &h))
            YSAWritePair(key, L"Tab View Dock Size", w, h);
    }
    if (!m_oStatusBar.IsNull())
        key.SetBool(L"Show Status Bar", m_oStatusBar->IsVisible() != 0);
    if (!m_oToolbar.IsNull())
    {
        key.SetBool(L"Show Toolbar", m_oToolbar->IsVisible() != 0);
        const uint32_t location = m_oToolbar->GetDockLocation();
        key.SetInt(L"Toolbar Dock Location", static_cast<int32_t>(location));
        float x = 0, y = 0;
        // The position is written only while the toolbar floats, so a docked toolbar leaves the
        // last floating position in the settings.
        if (location == YWS_DOCK_FLOATING_NOW && m_oToolbar->GetPosition(&x, &y))
            YSAWritePair(key, L"Toolbar Position", x, y);
    }
}

// Applies the saved layout value by value; one that is missing or out of range leaves the bar as
// it was created.
void YSANotebookWindow::LoadLayout()
{
    YDKRegistryKey key(1, 2, kLayoutKey, true);
    if (key.IsNull())
        return;
    bool value = true;
    if (!m_oStatusBar.IsNull() && key.GetBool(L"Show Status Bar", &value))
        m_oStatusBar->Show(value ? 1 : 0);
    _LoadToolbarLayout(key);
    if (!m_pTabView)
        return;
    YWSWindow* dock = m_pTabView->GetWindow();
    if (key.GetBool(L"Show Tab View", &value))
        dock->Show(value ? 1 : 0);
    int32_t location = 0;
    // Only left and right are accepted, the two sides the tab view was created to dock at.
    if (key.GetInt(L"Tab View Dock Location", &location) &&
        (location == static_cast<int32_t>(YWS_DOCK_LEFT) || location == static_cast<int32_t>(YWS_DOCK_RIGHT)))
        dock->SetDockLocation(static_cast<uint32_t>(location), 0);
    float w = 0, h = 0;
    // YSAReadPair has already turned away infinite and undefined numbers; a size of 0 or less is
    // refused here.
    if (YSAReadPair(key, L"Tab View Dock Size", &w, &h) && w > 0 && h > 0)
        dock->SetSize(w, h);
}

void YSANotebookWindow::_LoadToolbarLayout(YDKRegistryKey& key)
{
    if (m_oToolbar.IsNull())
        return;
    bool showToolbar = true;
    if (key.GetBool(L"Show Toolbar", &showToolbar))
        m_oToolbar->Show(showToolbar ? 1 : 0);
    // A toolbar saved as hidden is not moved, so it stays at the dock place it was created with.
    if (!showToolbar)
        return;
    int32_t location = YWS_DOCK_TOP;
    const bool stored = key.GetInt(L"Toolbar Dock Location", &location);
    // A stored 0 stands for floating. A missing value must not be mistaken for it, hence the
    // separate flag, and leads to the top dock below.
    if (stored && location == 0)
    {
        if (!m_oToolbar->SetDockLocation(YWS_DOCK_FLOATING, 0))
            return;
        float x = 0, y = 0;
        if (YSAReadPair(key, L"Toolbar Position", &x, &y) && !g_oWindowSystem.IsNull())
        {
            // Kept on the work area on every side, so that it stays reachable.
            YOSRECT area = {0, 0, 0, 0};
            float tw = 0, th = 0;
            m_oToolbar->GetSize(&tw, &th);
            if (g_oWindowSystem->GetScreenRect(1, 0xFFFF0004u, &area))
            {
                // With an area from 0 to 1024 and a toolbar 300 wide, a stored 900 becomes 724.
                // The lower bound is applied last, so a toolbar wider than the area starts at its
                // left edge.
                x = std::max(area.left, std::min(x, area.right - tw));
                y = std::max(area.top, std::min(y, area.bottom - th));
            }
        }
        // Without a stored position the toolbar goes to 0, 0.
        m_oToolbar->Move(x, y);
    }
    else
    {
        const uint32_t dock = static_cast<uint32_t>(location);
        // Any stored number other than the bottom dock, including one that is no dock place at
        // all, ends at the top.
        m_oToolbar->SetDockLocation(dock == YWS_DOCK_BOTTOM ? YWS_DOCK_BOTTOM : YWS_DOCK_TOP, 0);
    }
}
