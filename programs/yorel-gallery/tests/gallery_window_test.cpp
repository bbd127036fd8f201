// The gallery's main window and folder tree in this process on the real
// window system, over a store of the test's own: where the window stands,
// the panes' layout, the tree's folders and their order, which labels may
// be edited, the toolbar by the focus and the packs taken from a drop.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YSAGalleryManager.h"
#include "YSAGalleryProgram.h"
#include "YSAGalleryWindow.h"
#include "YSANavigationWindow.h"
#include "yws/YWSDataTransfer.h"

namespace
{
using yoreltest::PumpUntil;

class GalleryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(YDKBindCoreServices(yoreltest::Process().core->Root(), L"app_gallery.yrf"));
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_FALSE(g_oWindowTable.IsNull());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
    }
    void TearDown() override
    {
        YDKEventManager::UninitializeMessages();
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
        g_oStringTable.Release();
        g_oResource.Release();
    }
};

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_galleryEnvironment = ::testing::AddGlobalTestEnvironment(new GalleryEnvironment());

// A shell command's output while this thread serves the window system.
std::string ServedOutput(const std::string& command)
{
    std::atomic<bool> done{false};
    std::string out;
    std::thread reader([&] {
        if (FILE* pipe = ::popen(command.c_str(), "r"))
        {
            char buffer[4096];
            size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
                out.append(buffer, read);
            ::pclose(pipe);
        }
        done = true;
    });
    PumpUntil([&] { return done.load(); }, std::chrono::seconds(30));
    reader.join();
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::wstring TextOf(YWSTreeWindow* tree, uint16_t id)
{
    YDKPtr<YOSString> text;
    if (!tree->GetItemText(id, &text) || text.IsNull())
        return L"?";
    return std::wstring(text->GetBuffer(), text->GetLength());
}

std::vector<std::wstring> Children(YWSTreeWindow* tree, uint16_t parent)
{
    std::vector<std::wstring> names;
    for (uint32_t i = 0; i < tree->GetItemChildCount(parent); ++i)
        names.push_back(TextOf(tree, tree->GetItemChildId(parent, i)));
    return names;
}

// The program's windows over a fresh store, made as its start makes them.
class GalleryWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pGalleryManager = new YSAGalleryManager();
        ASSERT_TRUE(YSAMakeGalleryWindows());
        ASSERT_NE(g_pNavigationWindow->GetWindow(), nullptr);
        g_pGalleryManager->AddTopFolders();
    }
    void TearDown() override
    {
        YSAReleaseGalleryWindows();
        if (g_pGalleryManager != nullptr)
        {
            // The store of each test starts empty.
            g_pGalleryManager->_RemoveIndexFile();
            g_pGalleryManager->Release();
        }
        g_pGalleryManager = nullptr;
    }
    YWSTreeWindow* Tree() { return g_pNavigationWindow->GetWindow(); }
};

TEST(GalleryLayout, PanesStandSixApartAndTheLastStretchingOneTakesTheRest)
{
    // Toolbar host 30 high, a search bar 24 high, the tree (flags 1) 200, the content pane (flags 3).
    std::vector<YSA_PANE_PLACE> panes = {{100, 30, 0, true}, {50, 24, 0, true}, {200, 200, 1, true}, {10, 10, 3, true}};
    std::vector<YSA_PANE_RECT> rects;
    YSALayOutPanes(280, 700, panes, rects);
    ASSERT_EQ(rects.size(), 4u);
    // The fixed panes keep their heights, all take the width less 12.
    EXPECT_EQ(panes[2].height, 200);
    EXPECT_EQ(panes[0].width, 268);
    // 700 - (30 + 24 + 200) - 6 x 5.
    EXPECT_EQ(panes[3].height, 416);
    EXPECT_EQ(panes[3].width, 268);
    const float tops[] = {6, 42, 72, 278};
    for (size_t i = 0; i < rects.size(); ++i)
    {
        EXPECT_EQ(rects[i].left, 6) << i;
        EXPECT_EQ(rects[i].top, tops[i]) << i;
        EXPECT_EQ(rects[i].bottom, tops[i] + panes[i].height) << i;
    }
    EXPECT_EQ(rects[3].bottom, 694);

    // Too small for the fixed panes (30 + 6 x 3): the stretching pane keeps its size.
    std::vector<YSA_PANE_PLACE> small = {{100, 30, 0, true}, {200, 200, 3, true}};
    YSALayOutPanes(280, 48, small, rects);
    EXPECT_EQ(small[1].height, 200);
    EXPECT_EQ(small[1].width, 200);

    // Without a stretching pane (the tree before the content pane comes) nothing stretches.
    std::vector<YSA_PANE_PLACE> noStretch = {{100, 30, 0, true}, {200, 200, 0, true}};
    YSALayOutPanes(280, 700, noStretch, rects);
    EXPECT_EQ(noStretch[1].height, 200);
}

TEST_F(GalleryWindowTest, StandsAtTheRightEdgeOfTheWorkAreaWithTheTreeBelowTheToolbar)
{
    YOSRECT area{};
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, YWS_AREA_CURRENT_MONITOR, &area));
    YWSWindow* window = g_pGalleryWindow->GetWindow();
    float x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(PumpUntil([&] {
        return window->GetPosition(&x, &y) && window->GetSize(&width, &height) && x == area.right - 280;
    }));
    EXPECT_EQ(y, area.top);
    EXPECT_EQ(width, 280);
    EXPECT_EQ(height, area.bottom - area.top);

    YSA_PANE_RECT bar{}, tree{};
    ASSERT_TRUE(g_pGalleryWindow->GetPaneRect(g_pGalleryWindow->GetToolbarHost(), &bar));
    ASSERT_TRUE(g_pGalleryWindow->GetPaneRect(Tree(), &tree));
    EXPECT_EQ(bar.left, 6);
    EXPECT_EQ(bar.top, 6);
    EXPECT_GT(bar.bottom, bar.top);
    EXPECT_EQ(tree.left, 6);
    EXPECT_EQ(tree.top, bar.bottom + 6);
    float clientWidth = 0, clientHeight = 0;
    ASSERT_TRUE(window->GetClientSize(&clientWidth, &clientHeight));
    EXPECT_EQ(tree.right, clientWidth - 6);
    // Without a content pane the tree takes the height below the toolbar.
    EXPECT_EQ(tree.bottom, clientHeight - 6);
    // The toolbar's buttons: import only, once a pane has the focus.
    EXPECT_NE(g_pGalleryWindow->GetToolbar(), nullptr);
}

TEST_F(GalleryWindowTest, TreeHoldsTheTopFoldersInOrderAndSortsTheOthersIgnoringCase)
{
    YWSTreeWindow* tree = Tree();
    EXPECT_EQ(Children(tree, YWS_ID_ROOT),
              (std::vector<std::wstring>{L"Gallery", L"Votes", L"Imports", L"Markups", L"Group Work"}));
    // The first folder added was selected.
    EXPECT_EQ(g_pNavigationWindow->GetSelectedFolder(), L"\\Gallery");

    for (const wchar_t* path : {L"\\Gallery\\beta", L"\\Gallery\\Alpha", L"\\Gallery\\gamma", L"\\Votes\\Quiz"})
        g_pGalleryManager->_EnsureFolderPath(path);
    const uint16_t gallery = g_pNavigationWindow->GetFolderId(L"\\Gallery");
    EXPECT_EQ(Children(tree, gallery), (std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}));

    // Missing ancestors come with a deep folder; bad paths give no item.
    const uint32_t blue = g_pNavigationWindow->AddFolder(L"\\Gallery\\Red\\Green\\Blue", 0, true);
    EXPECT_NE(blue, 0xFFFFu);
    EXPECT_EQ(g_pNavigationWindow->GetFolderPath(tree->GetItemParent(static_cast<uint16_t>(blue))),
              L"\\Gallery\\Red\\Green");
    EXPECT_EQ(g_pNavigationWindow->AddFolder(L"NoBackslash", 0, true), 0xFFFFu);
    EXPECT_EQ(g_pNavigationWindow->AddFolder(L"\\Gallery\\Red\\Green\\Blue", 0, true), blue);

    // In-place editing only below the gallery and imports folders, never of a top folder.
    EXPECT_FALSE(tree->EditLabel(gallery));
    EXPECT_FALSE(tree->EditLabel(g_pNavigationWindow->GetFolderId(L"\\Votes\\Quiz")));
    g_pNavigationWindow->SelectFolder(L"\\Gallery\\Alpha");
    EXPECT_TRUE(g_pNavigationWindow->CanRenameSelectedFolder());
    g_pNavigationWindow->SelectFolder(L"\\Votes\\Quiz");
    EXPECT_FALSE(g_pNavigationWindow->CanRenameSelectedFolder());

    // Removing a folder removes everything below it and frees the ids.
    const uint32_t before = tree->GetItemCount();
    g_pNavigationWindow->RemoveFolder(L"\\Gallery\\Red");
    EXPECT_EQ(tree->GetItemCount(), before - 3);
    EXPECT_EQ(g_pNavigationWindow->GetFolderId(L"\\Gallery\\Red\\Green"), 0xFFFF);
    EXPECT_EQ(g_pNavigationWindow->GetFolderId(L"\\Gallery\\Red\\Green\\Blue"), 0xFFFF);
}

TEST_F(GalleryWindowTest, ShowingAFolderSelectsItAndTheToolbarFollowsTheTreesFocus)
{
    g_pGalleryManager->ShowFolder(g_pGalleryManager->GetVoteFolderPath());
    EXPECT_EQ(g_pGalleryManager->GetCurrentPath(), L"\\Votes");
    EXPECT_EQ(g_pNavigationWindow->GetSelectedFolder(), L"\\Votes");

    YWSWindow* toolbar = g_pGalleryWindow->GetToolbar();
    ASSERT_NE(toolbar, nullptr);
    const uint16_t import = g_oWindowTable->GetItemId(L"MENU_ITEM_IMPORT");
    const uint16_t newFolder = g_oWindowTable->GetItemId(L"MENU_ITEM_NEW_FOLDER");
    // The keyboard goes to the gallery (no window manager gives it).
    ASSERT_EQ(ServedOutput("xdotool search --onlyvisible --name '^Gallery$' windowfocus --sync; echo $?"), "0");
    Tree()->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return Tree()->HasFocus() != 0; }));
    EXPECT_TRUE(PumpUntil([&] { return toolbar->IsItemEnabled(import) != 0; }));
    EXPECT_EQ(g_pGalleryWindow->GetActivePane(), 1);
    // Operations that are not there yet stay off.
    EXPECT_FALSE(toolbar->IsItemEnabled(newFolder));
}

TEST_F(GalleryWindowTest, ADropTakesOnlyThePacksOfItsFiles)
{
    YDKPtr<YWSDataObject> data;
    ASSERT_TRUE(g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data));
    EXPECT_TRUE(YSACollectPackFiles(data).empty());
    YDKPtr<YOSList> files;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&files));
    for (const wchar_t* name : {L"/tmp/a.ycf", L"/tmp/B.YCF", L"/tmp/notes.txt", L"/tmp/ycf", L"/tmp/c.ycf.txt"})
    {
        YDKPtr<YOSString> text;
        ASSERT_TRUE(g_oObjectFactory->CreateString(name, &text));
        files->AddTail(text);
    }
    ASSERT_TRUE(data->SetData(YWS_DATA_FILES, files));
    EXPECT_EQ(YSACollectPackFiles(data), (std::vector<std::wstring>{L"/tmp/a.ycf", L"/tmp/B.YCF"}));
    // Copy must be allowed for a drop to import.
    EXPECT_EQ(g_pGalleryWindow->DropData(data, YWS_DROP_MOVE), YWS_DROP_NONE);
}
} // namespace
