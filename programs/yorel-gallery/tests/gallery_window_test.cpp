// The gallery's main window and folder tree in this process on the real
// window system, over a store of the test's own: where the window stands,
// the panes' layout, the tree's folders and their order, which labels may
// be edited, the toolbar by the focus and the packs taken from a drop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YSAContentWindow.h"
#include "YSAGalleryManager.h"
#include "YSAGalleryProgram.h"
#include "YSAGalleryStorage.h"
#include "YSASearchWindow.h"
#include "YSAGalleryWindow.h"
#include "YSANavigationWindow.h"
#include "ygs/YGSGraphics.h"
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

// The gallery window's X id once it is the one visible window of that name: under load its map may not
// have reached the server yet, or the window of the case before may still be going away.
std::string GalleryWindowId()
{
    std::string id;
    PumpUntil(
        [&] {
            id = ServedOutput("xdotool search --onlyvisible --name '^Gallery$'");
            return !id.empty() && id.find('\n') == std::string::npos;
        },
        std::chrono::seconds(60));
    return id.find('\n') == std::string::npos ? id : std::string();
}

// Gives the keyboard to the gallery (no window manager gives it).
bool FocusGallery()
{
    return PumpUntil(
        [] {
            const std::string id = GalleryWindowId();
            return !id.empty() && ServedOutput("xdotool windowfocus --sync " + id + "; echo $?") == "0";
        },
        std::chrono::seconds(60));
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

    // Toolbar, search bar, tree and content pane, 6 apart; the tree keeps
    // its height, the content pane takes the rest.
    YSA_PANE_RECT bar{}, search{}, tree{}, content{};
    ASSERT_TRUE(g_pGalleryWindow->GetPaneRect(g_pGalleryWindow->GetToolbarHost(), &bar));
    ASSERT_TRUE(g_pGalleryWindow->GetPaneRect(g_pSearchWindow->GetWindow(), &search));
    ASSERT_TRUE(g_pGalleryWindow->GetPaneRect(Tree(), &tree));
    ASSERT_TRUE(g_pGalleryWindow->GetPaneRect(g_pContentWindow->GetWindow(), &content));
    EXPECT_EQ(bar.left, 6);
    EXPECT_EQ(bar.top, 6);
    EXPECT_GT(bar.bottom, bar.top);
    EXPECT_EQ(search.top, bar.bottom + 6);
    EXPECT_GT(search.bottom, search.top + 10);
    EXPECT_EQ(tree.left, 6);
    EXPECT_EQ(tree.top, search.bottom + 6);
    EXPECT_EQ(tree.bottom - tree.top, 200);
    EXPECT_EQ(content.top, tree.bottom + 6);
    float clientWidth = 0, clientHeight = 0;
    ASSERT_TRUE(window->GetClientSize(&clientWidth, &clientHeight));
    EXPECT_EQ(tree.right, clientWidth - 6);
    EXPECT_EQ(content.right, clientWidth - 6);
    EXPECT_EQ(content.bottom, clientHeight - 6);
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
    ASSERT_TRUE(FocusGallery());
    Tree()->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return Tree()->HasFocus() != 0; }));
    EXPECT_TRUE(PumpUntil([&] { return toolbar->IsItemEnabled(import) != 0; }));
    EXPECT_EQ(g_pGalleryWindow->GetActivePane(), 1);
    // The vote tree takes no new folder.
    EXPECT_FALSE(toolbar->IsItemEnabled(newFolder));
}

TEST_F(GalleryWindowTest, TheSearchBarSearchesAsATeacherTypesAndItsCancelButtonEmptiesIt)
{
    YWSWindow* edit = g_pSearchWindow->GetEdit();
    YWSWindow* cancel = g_pSearchWindow->GetCancelButton();
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->IsEnabled());
    ASSERT_TRUE(FocusGallery());
    // A click into the edit, as a person starts typing there.
    YSA_PANE_RECT bar{};
    ASSERT_TRUE(g_pGalleryWindow->GetPaneRect(g_pSearchWindow->GetWindow(), &bar));
    const std::string main = GalleryWindowId();
    ServedOutput("xdotool mousemove --window " + main + " 150 " + std::to_string(static_cast<int>((bar.top + bar.bottom) / 2)) + " click 1");
    ASSERT_TRUE(PumpUntil([&] { return edit->HasFocus() != 0; }));
    ServedOutput("xdotool type --delay 60 'cat '");
    ASSERT_TRUE(PumpUntil([&] { return g_pSearchWindow->GetSearchText() == L"cat "; }));
    EXPECT_TRUE(PumpUntil([&] { return cancel->IsEnabled() != 0; }));
    EXPECT_TRUE(PumpUntil([] { return !g_pGalleryManager->IsSearching(); }));
    // The cancel button empties the edit and is off again.
    g_pSearchWindow->OnWindowCommand(cancel, cancel->GetId());
    EXPECT_EQ(g_pSearchWindow->GetSearchText(), L"");
    EXPECT_FALSE(cancel->IsEnabled());
    // Showing a folder empties the bar.
    edit->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return edit->HasFocus() != 0; }));
    ServedOutput("xdotool type --delay 60 dog");
    ASSERT_TRUE(PumpUntil([&] { return g_pSearchWindow->GetSearchText() == L"dog"; }));
    EXPECT_TRUE(PumpUntil([] { return !g_pGalleryManager->IsSearching(); }));
    g_pGalleryManager->ShowFolder(g_pGalleryManager->GetVoteFolderPath());
    EXPECT_EQ(g_pSearchWindow->GetSearchText(), L"");
    EXPECT_FALSE(cancel->IsEnabled());
    // Blanks only search nothing: the folder shows (which empties the bar)
    // and the button stays on.
    edit->SetText(L"   ");
    g_pSearchWindow->OnWindowTextChanged(edit);
    EXPECT_FALSE(g_pGalleryManager->IsSearching());
    EXPECT_EQ(g_pGalleryManager->GetCurrentPath(), g_pGalleryManager->GetVoteFolderPath());
    EXPECT_TRUE(cancel->IsEnabled());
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

TEST(GalleryContentLayout, CellsFallIntoColumnsAndRowsOfTheWidth)
{
    const YSA_CONTENT_METRICS metrics{20, 26, 70, 24};
    // Folders empty, pictures 4 (shown), backgrounds 2 (collapsed), the rest empty.
    const std::vector<YSA_CONTENT_GROUP_PLACE> groups = {{0, true}, {4, true}, {2, false}, {0, true},
                                                         {0, true}, {0, true}, {0, true}, {0, true}};
    const struct
    {
        float width;
        std::vector<YOSRECT> cells;
        float height;
    } cases[] = {
        // Three columns of 70 with 15 between at 280; the fourth starts a row 15 below the first.
        {280,
         {{10, 68, 80, 147}, {95, 68, 165, 147}, {180, 68, 250, 147}, {10, 162, 80, 241}},
         {0}},
        // Five fit at 500.
        {500, {{10, 68, 80, 147}, {95, 68, 165, 147}, {180, 68, 250, 147}, {265, 68, 335, 147}}, {0}},
        // Narrower than a cell and its margins: every cell starts a row, the first one too.
        {80,
         {{10, 83, 80, 162}, {10, 177, 80, 256}, {10, 271, 80, 350}, {10, 365, 80, 444}},
         {0}},
    };
    for (const auto& c : cases)
    {
        std::vector<YOSRECT> headers, cells;
        YSALayOutContent(c.width, metrics, groups, headers, cells);
        ASSERT_EQ(headers.size(), 8u);
        // Below the title bar; an empty group has no header.
        EXPECT_EQ(headers[0].bottom, 0) << c.width;
        EXPECT_EQ(headers[1].top, 30) << c.width;
        EXPECT_EQ(headers[1].right, c.width);
        ASSERT_EQ(cells.size(), c.cells.size()) << c.width;
        for (size_t i = 0; i < cells.size(); ++i)
        {
            EXPECT_EQ(cells[i].left, c.cells[i].left) << c.width << " " << i;
            EXPECT_EQ(cells[i].top, c.cells[i].top) << c.width << " " << i;
            EXPECT_EQ(cells[i].right, c.cells[i].right) << c.width << " " << i;
            EXPECT_EQ(cells[i].bottom, c.cells[i].bottom) << c.width << " " << i;
        }
        // The collapsed group's header 20 below the last row.
        EXPECT_EQ(headers[2].top, cells.back().bottom + 20 - 10) << c.width;
    }
    // The processing picture's frames: what does not read as a count above 0 is one.
    const std::pair<const wchar_t*, uint32_t> counts[] = {{L"8", 8}, {L"0", 1}, {L"", 1}, {L"many", 1}, {L"-3", 1},
                                                          {nullptr, 1}, {L"12 frames", 12}};
    for (const auto& count : counts)
        EXPECT_EQ(YSAProcessingFrameCount(count.first), count.second) << (count.first ? count.first : L"(null)");
    // The search bar drops blanks at the end only.
    const std::pair<const wchar_t*, const wchar_t*> texts[] = {
        {L"cat ", L"cat"}, {L"  cat  ", L"  cat"}, {L"   ", L""}, {L"a b", L"a b"}, {L"tab\t", L"tab\t"}, {L"", L""}};
    for (const auto& text : texts)
        EXPECT_EQ(YSASearchWindow::TrimTrailingBlanks(text.first), text.second) << text.first;
}

// Items of every kind read from descriptors with previews of solid colours,
// filed in \Gallery\Kinds, as the pane's tests want them.
class GalleryPaneTest : public GalleryWindowTest
{
protected:
    struct Kind
    {
        const char* tag;
        const char* name;
        int32_t category;
        const char* colour;
    };
    YSAGalleryItemList MakeKinds()
    {
        static const Kind kinds[] = {
            {"IMAGE", "Kind picture with a name far too long for its cell", -1, "#d04040"},
            {"BACKGROUND", "Kind backdrop", -1, "#40a040"},
            {"MULTIMEDIA", "Kind sound", 1, "#4040d0"},
            {"MULTIMEDIA", "Kind film", 2, "#d0d040"},
            {"MULTIMEDIA", "Kind flash", 4, "#40d0d0"},
            {"VOTE", "Kind question", -1, "#d040d0"},
            {"LESSON", "Kind lesson", -1, "#804020"},
            {"MARKUP", "Kind markup", -1, "#208040"},
            {"GROUP_WORK", "Kind group", -1, "#402080"},
        };
        YSAGalleryItemList items;
        YDKPtr<YSAGalleryItem> folder;
        EXPECT_TRUE(CreateFolderItem(L"\\Gallery\\Kinds\\Sub", false, false, &folder));
        items.push_back(folder);
        const std::wstring storage = g_pGalleryManager->GetGalleryStorageFolder();
        const std::string folderPath = YDKToUTF8(storage.c_str());
        int n = 0;
        for (const Kind& kind : kinds)
        {
            ++n;
            const std::string base = "kind" + std::to_string(n);
            EXPECT_EQ(std::system(("convert -size 50x50 'xc:" + std::string(kind.colour) + "' '" + folderPath + base +
                                   ".png'")
                                      .c_str()),
                      0);
            std::ofstream(folderPath + base + ".ink") << "content " << n;
            char signature[33];
            std::snprintf(signature, sizeof(signature), "%032x", n);
            char category[16] = "";
            if (kind.category >= 0)
                std::snprintf(category, sizeof(category), "0x%08x", kind.category);
            std::ofstream(folderPath + base + ".xml")
                << "<?xml version=\"1.0\" ?>\n<GALLERY VERSION=\"3,00,0,0\">\n  <" << kind.tag << " SIGNATURE=\""
                << signature << "\" NAME=\"" << kind.name << "\" FILE_NAME=\"" << base << ".ink\" PREVIEW_FILE_NAME=\""
                << base << ".png\"" << (kind.category >= 0 ? std::string(" CATEGORY=\"") + category + "\"" : "")
                << " ATTRIBUTES=\"0x00000000\">\n    <FOLDERS><FOLDER><![CDATA[\\Gallery\\Kinds]]></FOLDER></FOLDERS>\n"
                << "    <KEYWORDS />\n  </" << kind.tag << ">\n</GALLERY>\n";
            YDKPtr<YSAGalleryItem> item;
            EXPECT_TRUE(LoadItemDescriptor(YDKFromUTF8((base + ".xml").c_str()).c_str(), storage.c_str(), &item))
                << base;
            if (!item.IsNull())
                items.push_back(item);
        }
        return items;
    }
    // The pane drawn as it paints its window, into a picture of its size.
    std::vector<uint32_t> Render(uint32_t* width, uint32_t* height, const std::string& save = std::string())
    {
        YWSVirtualScrollWindow* window = g_pContentWindow->GetWindow();
        // The whole content, scrolled or not.
        float w = 0, h = 0;
        window->GetClientSize(&w, &h);
        float contentWidth = 0, contentHeight = 0;
        if (window->GetContentSize(&contentWidth, &contentHeight) && contentHeight > h)
            h = contentHeight;
        *width = static_cast<uint32_t>(w);
        *height = static_cast<uint32_t>(h);
        YDKPtr<YGSGraphics> graphics;
        std::vector<uint32_t> pixels(static_cast<size_t>(*width) * *height);
        if (!g_oGraphicsFactory->CreateBitmapImage(*width, *height, &graphics) || graphics.IsNull())
            return pixels;
        g_pContentWindow->OnWindowDraw(window, graphics, 0, 0, static_cast<int32_t>(*width),
                                       static_cast<int32_t>(*height));
        YGSBitmapImage* image = nullptr;
        if (graphics->GetImage(&image) && image != nullptr)
        {
            image->GetPixelData(pixels.data());
            if (!save.empty())
            {
                YDKPtr<YOSIO> file =
                    YSAOpenFile(YDKFromUTF8(save.c_str()).c_str(), YOS_IO_WRITE | YOS_IO_CREATE);
                if (!file.IsNull())
                {
                    image->Save(file, L"image/png");
                    file->Close();
                }
            }
        }
        return pixels;
    }
    // A click on the pane, in its client coordinates, as a person clicks.
    void ClickPane(float x, float y)
    {
        YSA_PANE_RECT pane{};
        ASSERT_TRUE(g_pGalleryWindow->GetPaneRect(g_pContentWindow->GetWindow(), &pane));
        const std::string window = GalleryWindowId();
        ASSERT_FALSE(window.empty());
        ServedOutput("xdotool mousemove --window " + window + " " + std::to_string(static_cast<int>(pane.left + x)) +
                     " " + std::to_string(static_cast<int>(pane.top + y)) + " click 1");
    }
    bool ClickHeader(uint32_t type)
    {
        const bool before = g_pContentWindow->GetGroup(type).IsExpanded();
        const YOSRECT header = g_pContentWindow->GetGroup(type).HeaderRect();
        ClickPane((header.left + header.right) / 2, (header.top + header.bottom) / 2);
        return PumpUntil([&] { return g_pContentWindow->GetGroup(type).IsExpanded() != before; });
    }
};

// A PNG file's pixels (0xAARRGGBB) and size; empty when it does not read.
std::vector<uint32_t> ReadPicture(const char* path, uint32_t* width, uint32_t* height)
{
    *width = *height = 0;
    YDKPtr<YOSIO> file = YSAOpenFile(YDKFromUTF8(path).c_str(), YOS_IO_READ);
    YDKPtr<YGSBitmapImage> image;
    if (file.IsNull() || !g_oGraphicsFactory->LoadImage(file, L"image/png", &image) || image.IsNull())
        return {};
    *width = image->GetWidth();
    *height = image->GetHeight();
    std::vector<uint32_t> pixels(static_cast<size_t>(*width) * *height);
    image->GetPixelData(pixels.data());
    return pixels;
}

uint32_t RGB(const std::vector<uint32_t>& pixels, uint32_t width, float x, float y)
{
    return pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)] & 0xFFFFFFu;
}

TEST_F(GalleryPaneTest, ShowsTheEightGroupsInOrderCollapsedWithBadgesAndTheirStateKeptPerFolder)
{
    ASSERT_NE(g_pContentWindow, nullptr);
    ASSERT_NE(g_pContentWindow->GetWindow(), nullptr);
    const YSAGalleryItemList items = MakeKinds();
    ASSERT_EQ(items.size(), 10u);
    g_pGalleryManager->ShowFolder(L"\\Gallery");
    // The items of every kind, as a search shows them.
    g_pContentWindow->SetItems(items);
    float last = 0;
    for (uint32_t type = 0; type < YSA_CONTENT_GROUP_COUNT; ++type)
    {
        const YOSRECT header = g_pContentWindow->GetGroup(type).HeaderRect();
        EXPECT_GT(header.top, last) << type;
        EXPECT_EQ(header.bottom - header.top, g_pContentWindow->GetMetrics().headerHeight) << type;
        last = header.top;
        EXPECT_FALSE(g_pContentWindow->GetGroup(type).IsExpanded()) << type;
    }
    EXPECT_EQ(g_pContentWindow->GetGroup(YSA_ITEM_MULTIMEDIA).Items().size(), 3u);
    EXPECT_TRUE(g_pContentWindow->GetViewItems().empty());
    // Only the vote folder shows its votes from the start.
    g_pContentWindow->SetFolderKey(g_pGalleryManager->GetVoteFolderPath());
    EXPECT_TRUE(g_pContentWindow->GetGroup(YSA_ITEM_VOTE).IsExpanded());
    EXPECT_FALSE(g_pContentWindow->GetGroup(YSA_ITEM_IMAGE).IsExpanded());
    g_pContentWindow->SetFolderKey(L"\\Gallery");

    // The keyboard and pointer go to the gallery (no window manager gives them).
    ASSERT_TRUE(FocusGallery());
    // A header click expands its group, for every folder without a state of its own.
    // From the last: a group that opens moves only the headers below it.
    for (uint32_t type = YSA_CONTENT_GROUP_COUNT; type-- > 0;)
        ASSERT_TRUE(ClickHeader(type)) << type;
    EXPECT_EQ(g_pContentWindow->GetViewItems().size(), 10u);
    // The cells in view order: group by group, rows of the pane's width.
    const float cellWidth = std::max(50.0f, g_pContentWindow->GetMetrics().cellWidth);
    for (uint32_t i = 0; i < g_pContentWindow->GetItemCount(); ++i)
    {
        const YOSRECT cell = g_pContentWindow->GetItemRect(i);
        EXPECT_EQ(cell.right - cell.left, cellWidth) << i;
        EXPECT_EQ(static_cast<int>(cell.left - 10) % static_cast<int>(cellWidth + 15), 0) << i;
    }
    EXPECT_EQ(g_pContentWindow->GetItemRect(99).right, 0);

    uint32_t width = 0, height = 0;
    const std::string shot = std::string(YWS_SCREENSHOT_DIR) + "/gallery_content_pane.png";
    ::mkdir(YWS_SCREENSHOT_DIR, 0755);
    const std::vector<uint32_t> pixels = Render(&width, &height, shot);
    ASSERT_GT(width, 100u);
    // Film and flash carry their badge at the preview's lower right corner,
    // the picture none; the sound shows the sound picture, not its preview.
    const struct
    {
        size_t item;
        uint32_t colour;
        bool badge;
    } probes[] = {{1, 0xD04040, false}, {4, 0xD0D040, true}, {5, 0x40D0D0, true}};
    for (const auto& probe : probes)
    {
        const auto at = std::find(g_pContentWindow->GetViewItems().begin(), g_pContentWindow->GetViewItems().end(),
                                  items[probe.item]);
        ASSERT_NE(at, g_pContentWindow->GetViewItems().end());
        const YOSRECT cell =
            g_pContentWindow->GetItemRect(static_cast<uint32_t>(at - g_pContentWindow->GetViewItems().begin()));
        const float px = std::ceil(cell.left + (cell.right - cell.left - 50) / 2), py = std::ceil(cell.top);
        EXPECT_EQ(RGB(pixels, width, px + 10, py + 10), probe.colour) << probe.item;
        EXPECT_EQ(RGB(pixels, width, px + 42, py + 42) != probe.colour, probe.badge) << probe.item;
    }
    {
        const auto at = std::find(g_pContentWindow->GetViewItems().begin(), g_pContentWindow->GetViewItems().end(),
                                  items[3]);
        const YOSRECT cell =
            g_pContentWindow->GetItemRect(static_cast<uint32_t>(at - g_pContentWindow->GetViewItems().begin()));
        EXPECT_NE(RGB(pixels, width, (cell.left + cell.right) / 2, cell.top + 24), 0x4040D0u);
    }
    // The picture matches the golden one but for small differences (font smoothing).
    uint32_t goldenWidth = 0, goldenHeight = 0;
    const std::vector<uint32_t> golden = ReadPicture(GALLERY_CONTENT_GOLDEN, &goldenWidth, &goldenHeight);
    ASSERT_EQ(goldenWidth, width);
    ASSERT_EQ(goldenHeight, height);
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((pixels[i] >> shift) & 0xFF) - static_cast<int>((golden[i] >> shift) & 0xFF)) >
                48)
            {
                ++differing;
                break;
            }
    EXPECT_LE(differing, pixels.size() / 200) << shot;

    // Another folder without a state of its own shows them expanded too;
    // the vote group is expanded for the vote folder whatever the default.
    g_pContentWindow->SetFolderKey(L"\\Gallery\\Other");
    EXPECT_TRUE(g_pContentWindow->GetGroup(YSA_ITEM_IMAGE).IsExpanded());
    g_pContentWindow->SetFolderKey(g_pGalleryManager->GetVoteFolderPath());
    g_pContentWindow->SetItems({items[6]});
    ASSERT_TRUE(ClickHeader(YSA_ITEM_VOTE));
    EXPECT_FALSE(g_pContentWindow->GetGroup(YSA_ITEM_VOTE).IsExpanded());
    // The toggle dropped the vote folder's own state: the new default holds everywhere.
    g_pContentWindow->SetFolderKey(L"\\Gallery\\Other");
    EXPECT_FALSE(g_pContentWindow->GetGroup(YSA_ITEM_VOTE).IsExpanded());
    g_pContentWindow->SetFolderKey(g_pGalleryManager->GetVoteFolderPath());
    EXPECT_FALSE(g_pContentWindow->GetGroup(YSA_ITEM_VOTE).IsExpanded());
}

TEST_F(GalleryPaneTest, TheProcessingStripAdvancesInItsPlaceAndTheItemsComeBack)
{
    const YSAGalleryItemList items = MakeKinds();
    g_pContentWindow->SetItems(items);
    g_pContentWindow->SetMessage(L"Importing gallery content: 40%");
    EXPECT_TRUE(g_pContentWindow->GetViewItems().empty());
    EXPECT_EQ(g_pContentWindow->GetProcessingFrames(), 8u);
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> first = Render(&width, &height);
    g_pContentWindow->NextProcessingFrame();
    EXPECT_EQ(g_pContentWindow->GetProcessingFrame(), 1u);
    const std::vector<uint32_t> second = Render(&width, &height);
    // 32 x 32 frames, centred: only that square changes.
    const uint32_t left = (width - 32) / 2, top = (height - 32) / 2;
    size_t inside = 0, outside = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (first[y * width + x] != second[y * width + x])
                ++(x >= left && x < left + 32 && y >= top && y < top + 32 ? inside : outside);
    EXPECT_GT(inside, 0u);
    EXPECT_EQ(outside, 0u);
    // The frames wrap after the last.
    for (int i = 0; i < 7; ++i)
        g_pContentWindow->NextProcessingFrame();
    EXPECT_EQ(g_pContentWindow->GetProcessingFrame(), 0u);
    g_pContentWindow->SetMessage(L"");
    EXPECT_FALSE(g_pContentWindow->GetMessage().size());
    EXPECT_EQ(g_pContentWindow->GetGroup(YSA_ITEM_IMAGE).Items().size(), 1u);
}
} // namespace
