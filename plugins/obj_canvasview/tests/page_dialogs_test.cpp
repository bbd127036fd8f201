// The page dialogs on the real window system, graphics and object model on
// the test's X server, driven as a user drives them: page settings (sizes,
// units, limits, the pages it names), page background (recent pictures in
// the registry, modes on the preview, drops), grid, page selection and
// password, and the document manager's three commands that run them.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PageDialogTestSupport.h"
#include "YDKEventManager.h"
#include "YDKRegistryKey.h"
#include "YOMCanvasViewFactoryImpl.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManagerImpl.h"
#include "YOMCodes.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMEvents.h"
#include "YOMMessageManager.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YOMSettingsManagerImpl.h"
#include "YOMView.h"
#include "YOSRegistry.h"
#include "YorelTestSupport.h"
#include "dialogs/YSAGridSettingsDlg.h"
#include "dialogs/YSAPageBackgroundDlg.h"
#include "dialogs/YSAPageDialogCommands.h"
#include "dialogs/YSAPageSelectionWindow.h"
#include "dialogs/YSAPageSettingsDlg.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"
#include "ModelTestEnvironment.h"
#include "RecordingView.h"

namespace
{
using pagedialogs::AnswerMessageBox;
using pagedialogs::Choose;
using pagedialogs::Press;
using pagedialogs::Script;
using pagedialogs::Type;
using pagedialogs::Utf8;

// The root object of the core that the whole test process shares; interfaces such as the object
// factory are asked from it.
YOSRoot* CoreRoot()
{
    return yoreltest::Process().core->Root();
}

using canvastest::ModelEnvironment;

// The same cases run again in a program whose core starts in German
// (PAGE_DIALOGS_LANG); the locale is fixed for a core's life.
::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, PAGE_DIALOGS_LANG));
::testing::Environment* const g_modelEnvironment = ::testing::AddGlobalTestEnvironment(new ModelEnvironment());

using PageDialogView = canvastest::RecordingView;

// Texts are looked up by key in the running language, so the same checks hold in English and in
// German. The helpers are marked maybe_unused because a build without PAGE_DIALOGS_ALL leaves out
// many of the cases that call them.
[[maybe_unused]] std::string Text(const wchar_t* key)
{
    return Utf8(YSAModuleText(key));
}

[[maybe_unused]] std::string TextOf(YWSWindow* window)
{
    YDKPtr<YOSString> text;
    if (window == nullptr || !window->GetText(&text) || text.IsNull())
        return "<none>";
    return YDKToUTF8(text->GetBuffer());
}

// Items are addressed by id, not by position, so each index is turned into its id first. A null
// list gives no items, and an item without a text gives an empty string, which keeps the count
// right.
[[maybe_unused]] std::vector<std::string> ItemTexts(YWSWindow* list)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; list != nullptr && i < list->GetItemCount(); ++i)
    {
        YDKPtr<YOSString> text;
        list->GetItemText(list->GetItemIdAt(i), &text);
        texts.push_back(text.IsNull() ? std::string() : YDKToUTF8(text->GetBuffer()));
    }
    return texts;
}

[[maybe_unused]] std::string SelectedText(YWSWindow* list)
{
    YDKPtr<YOSString> text;
    if (list == nullptr || !list->GetItemText(list->GetSelection(), &text) || text.IsNull())
        return "<none>";
    return YDKToUTF8(text->GetBuffer());
}

// Right edge minus left edge of the bounds. It works for pages and for background pictures alike;
// the object must not be null.
[[maybe_unused]] float WidthOf(YOMObject* page)
{
    float l = 0, t = 0, r = 0, b = 0;
    page->GetBounds(&l, &t, &r, &b, nullptr);
    return r - l;
}

// A PNG of the size whose top-left quadrant is red and the rest blue.
[[maybe_unused]] std::wstring WritePicture(const std::string& name, int width = 40, int height = 40)
{
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // Rows are addressed by the stride, since a pixbuf may pad its rows beyond width times 3
    // bytes.
    const int stride = gdk_pixbuf_get_rowstride(picture);
    guchar* pixels = gdk_pixbuf_get_pixels(picture);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            guchar* p = pixels + y * stride + x * 3;
            // In the default 40 by 40 picture, red covers x and y from 0 to 19. The halves are
            // whole numbers, so a picture one pixel high has no red at all: height / 2 is 0.
            const bool red = x < width / 2 && y < height / 2;
            p[0] = red ? 255 : 0;
            p[1] = 0;
            p[2] = red ? 0 : 255;
        }
    // Pictures go to TMPDIR, or to /tmp without it. A file of the same name is overwritten, and
    // the path comes back as wide text for the dialogs.
    const char* folder = getenv("TMPDIR");
    const std::string path = std::string(folder != nullptr ? folder : "/tmp") + "/" + name;
    EXPECT_TRUE(gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(picture);
    return yoreltest::Wide(path);
}

// Without create, a folder that does not exist gives a null key, so callers that only read check
// IsNull first.
[[maybe_unused]] YDKRegistryKey RecentFolder(bool create)
{
    return YDKRegistryKey(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Diviveve\\Recent Background List",
                          create);
}

// Stores raw bytes, so a case can also write values of sizes the dialog would not write itself.
// The ASSERT macros return from this function only, which is why it returns void and why the
// calling case goes on after a failure.
[[maybe_unused]] void PutBytes(YDKRegistryKey& key, const wchar_t* name, const void* bytes, uint32_t size)
{
    YDKPtr<YOSData> data;
    ASSERT_TRUE(g_oObjectFactory->CreateData(bytes, size, 0, &data));
    ASSERT_TRUE(key.SetData(name, data));
}

// The stored size counts the closing zero: a path of 5 characters is stored as 6 wide characters,
// 24 bytes where wchar_t has 4.
[[maybe_unused]] void PutPath(YDKRegistryKey& key, const wchar_t* name, const std::wstring& path)
{
    PutBytes(key, name, path.c_str(), static_cast<uint32_t>((path.size() + 1) * sizeof(wchar_t)));
}

// Reads the numbers 0 to 7, more than the four pictures the dialog keeps, so an entry left behind
// under a higher number would show up. Missing numbers are skipped, and a missing folder gives an
// empty list.
[[maybe_unused]] std::vector<std::wstring> StoredPaths()
{
    std::vector<std::wstring> paths;
    YDKRegistryKey key = RecentFolder(false);
    for (int n = 0; !key.IsNull() && n < 8; ++n)
    {
        YDKPtr<YOSString> path;
        if (key.GetString((L"File " + std::to_wstring(n)).c_str(), &path) && !path.IsNull())
            paths.emplace_back(path->GetBuffer());
    }
    return paths;
}

// Counts every value in the folder, modes as well as files, so 0 means that nothing of either kind
// was left. A missing folder counts as 0 too.
[[maybe_unused]] uint32_t ValueCount()
{
    YDKRegistryKey key = RecentFolder(false);
    YDKPtr<YOSList> names;
    if (key.IsNull() || !key.Get()->GetValueNames(&names) || names.IsNull())
        return 0;
    return names->GetCount();
}

// Sets up the global slots that the dialogs and the document manager work through, and tears them
// down in an order that lets views and windows go before the services they use. The helpers build
// pages and documents, and Manager adds a host window with a recording view for the cases that run
// commands.
class PageDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(YOMRegisterEventTypes());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        // The slot is emptied first, as Receive then takes in the factory of the running core.
        YOMGlobals().objectFactory.Release();
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOMObjectFactory, YOMGlobals().objectFactory.Receive()));
        YOMGlobals().settingsManager.Attach(new YOMSettingsManagerImpl());
        YOMGlobals().editorToolsManager.Attach(new YOMEditorToolsManagerImpl(true));
        YOMGlobals().editorToolsManager->Initialize();
        YOMSetMessageManager(new YOMMessageManager(false));
        ASSERT_TRUE(pagedialogs::BindCanvasViewArchive());
        // The core's registry outlives a case: each starts without the list.
        YDKRegistryKey notebook(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Diviveve", true);
        notebook.Get()->DeleteFolder(L"Recent Background List", 1);
    }
    void TearDown() override
    {
        // The view leaves the manager while both still exist. m_manager and m_host are null and
        // m_view is nullptr in cases that did not call Manager, hence the checks.
        if (!m_manager.IsNull())
            m_manager->RemoveView(m_view);
        m_manager.Release();
        // m_view is a plain pointer from new, so this release gives back the reference the fixture
        // holds.
        if (m_view != nullptr)
            m_view->Release();
        if (!m_host.IsNull())
            m_host->Destroy();
        // The archive's window table is the window-system plug-in's: it goes
        // before the plug-in does.
        g_oWindowTable.Release();
        g_oStringTable.Release();
        g_oResource.Release();
        YOMSetMessageManager(nullptr);
        // Shutdown goes through the slot, so it has to come before the release that empties it.
        YOMGlobals().editorToolsManager->Shutdown();
        YOMGlobals().editorToolsManager.Release();
        YOMGlobals().settingsManager.Release();
        YOMGlobals().objectFactory.Release();
        YDKEventManager::UninitializeMessages();
    }

    // Whether the core runs in this locale ("en_us", "de_de").
    static bool InLocale(const wchar_t* locale)
    {
        // IsEqual answers a number that is not zero for equal texts. When the locale cannot be
        // read the answer is false, and a case bound to a locale is then skipped.
        YDKPtr<YOSString> current;
        return g_oSystem->GetLocale(&current) && !current.IsNull() && current->IsEqual(locale) != 0;
    }
    // A page with one object layer, so that objects can be put on it. The colour is ARGB: the
    // default 0xFFFFFFFF is opaque white.
    YDKPtr<YOMPage> Page(float width, float height, uint32_t color = 0xFFFFFFFFu)
    {
        YDKPtr<YOMObject> layer;
        YOMGlobals().objectFactory->CreateLayer(nullptr, nullptr, &layer);
        YDKPtr<YOSList> layers = YOMNewList();
        layers->AddTail(layer);
        YDKPtr<YOMPage> page;
        // EXPECT and not ASSERT, because a function that returns a value cannot use the ASSERT
        // macros.
        EXPECT_TRUE(YOMGlobals().objectFactory->CreatePage(nullptr, width, height, color, layers, &page));
        return page;
    }
    // Builds the document from the pages in the given order, then finishes and prepares it before
    // anyone uses it. Callers keep their own page pointers and go on checking the same pages after
    // a command.
    YDKPtr<YOMDocument> Document(const std::vector<YDKPtr<YOMPage>>& pages)
    {
        YDKPtr<YOSList> list = YOMNewList();
        for (const YDKPtr<YOMPage>& page : pages)
            list->AddTail(page);
        YDKPtr<YOMDocument> document;
        EXPECT_TRUE(YOMGlobals().objectFactory->CreateDocument(nullptr, list, &document));
        document->FinishBuild();
        document->PrepareForUse();
        return document;
    }
    // The selected objects of a page list view: pages of the document.
    static YDKPtr<YOSList> Selection(YOMDocument* document, const std::vector<uint32_t>& indexes)
    {
        // With no indexes this still returns a list, an empty one. That differs from passing
        // nullptr: an empty selection makes page settings start with new pages, while none at all
        // lets the dialog look at the whole document.
        YDKPtr<YOSList> selection = YOMNewList();
        for (uint32_t index : indexes)
        {
            YDKPtr<YOMObject> page;
            document->GetChild(index, &page);
            selection->AddTail(page);
        }
        return selection;
    }
    // Null while no window with that title is on the screen, so it can serve as a condition of a
    // step.
    static GtkWindow* Shown(const wchar_t* titleKey) { return yoreltest::TopLevelTitled(Text(titleKey)); }
    // Null when the dialog has no window or no control of that name. Most steps use the result
    // directly, so they run after the dialog has been seen on the screen.
    static YDKPtr<YWSWindow> Control(YSAPageDialogBase& dialog, const wchar_t* name)
    {
        YDKPtr<YWSWindow> control;
        if (dialog.GetDialogWindow() != nullptr)
            dialog.GetDialogWindow()->GetControl(name, 1, &control);
        return control;
    }
    // A document manager on a shown host with an active view, its
    // document replaced by the given one.
    YOMDocumentManagerImpl* Manager(YOMDocument* document, uint32_t flags = YOM_DM_PAGE_DATA)
    {
        // The steps build on each other: the manager needs the host window, the document goes in
        // before a view looks at it, and the view has to be added before it can be the active one.
        m_factory.Attach(new YOMCanvasViewFactoryImpl());
        EXPECT_TRUE(g_oWindowFactory->CreateWindow(L"Lesson host", 60, 60, 400, 300, 0x14000, 0, nullptr, &m_host));
        m_host->Show(1);
        EXPECT_TRUE(m_factory->CreateDocumentManager(m_host, L"Lesson", flags, &m_manager));
        // The returned pointer is borrowed. It stays good while m_manager holds the object, that
        // is until TearDown.
        YOMDocumentManagerImpl* manager = static_cast<YOMDocumentManagerImpl*>(m_manager.Get());
        manager->SetDocument(document);
        m_view = new PageDialogView();
        m_view->window = m_host;
        // The recording view says that it supports the first command slot always, so commands run
        // without further state in the view.
        m_view->support[0] = YOM_SUPPORT_ALWAYS;
        m_manager->AddView(m_view);
        m_manager->SetActiveView(m_view);
        return manager;
    }
    // Asks the manager anew on each call, since a command may have replaced the template in
    // between. Manager must have been called before.
    YDKPtr<YOMPage> Template()
    {
        YDKPtr<YOMPage> page;
        m_manager->GetPageTemplate(&page);
        return page;
    }

    YDKPtr<YOMCanvasViewFactoryImpl> m_factory;
    YDKPtr<YWSWindow> m_host;
    YDKPtr<YOMDocumentManager> m_manager;
    // Holds one reference, given back in TearDown; the manager is told to forget the view first.
    PageDialogView* m_view = nullptr;
};

// The German program's cases make a suite of their own name.
#if PAGE_DIALOGS_ALL
#define PAGE_DIALOGS_SUITE PageDialogsTest
#else
using GermanPageDialogsTest = PageDialogsTest;
// TEST_F names the suite after the word it is given, so an alias of the same fixture is enough to
// keep the two programs' results apart.
#define PAGE_DIALOGS_SUITE GermanPageDialogsTest
#endif

// ---- page settings

struct OpenedSetup
{
    std::string size;      // the size list's choice
    std::string width;     // the edits' texts
    std::string height;
    std::string applyTo;   // the apply-to choice
    // Checked and enabled state of CHECK_BOX_SET_NEW_PAGE_SIZE, read while the dialog is open;
    // after it, GetSetNewPageSize tells the answer.
    bool boxChecked;
    bool boxEnabled;
    float previewWidth;
};

// Opens the dialog, reads what it shows, then presses the button.
[[maybe_unused]] OpenedSetup OpenSetup(YSAPageSettingsDlg& dialog, const std::string& button, uint32_t* result = nullptr)
{
    // The reading happens inside the script, since the controls can be asked only while DoModal is
    // running. The dialog object belongs to the caller, who can go on to ask it for its answers.
    OpenedSetup seen{};
    Script script;
    script.Then("the dialog shows", [] { return yoreltest::TopLevelTitled(Text(L"STR_PAGE_SETUP_TITLE")) != nullptr; },
                [&] {
                    YWSWindow* window = dialog.GetDialogWindow();
                    auto control = [&](const wchar_t* name) {
                        YDKPtr<YWSWindow> found;
                        window->GetControl(name, 1, &found);
                        return found;
                    };
                    seen.size = SelectedText(control(L"DROP_DOWN_SIZE_LIST"));
                    seen.width = TextOf(control(L"EDIT_PAGE_WIDTH"));
                    seen.height = TextOf(control(L"EDIT_PAGE_HEIGHT"));
                    seen.applyTo = SelectedText(control(L"DROP_DOWN_APPLY_TO"));
                    seen.boxChecked = control(L"CHECK_BOX_SET_NEW_PAGE_SIZE")->GetCheck() != 0;
                    seen.boxEnabled = control(L"CHECK_BOX_SET_NEW_PAGE_SIZE")->IsEnabled() != 0;
                    seen.previewWidth = WidthOf(dialog.GetPreviewPage());
                    // The button comes last: pressing it ends the dialog, and the values above
                    // must have been read by then.
                    EXPECT_TRUE(Press(yoreltest::TopLevelTitled(Text(L"STR_PAGE_SETUP_TITLE")), button));
                });
    // Run starts the script and calls DoModal; its number is the dialog's answer, 1 for OK and 2
    // for Cancel.
    const uint32_t answer = script.Run([&] { return dialog.DoModal(nullptr); });
    if (result != nullptr)
        *result = answer;
    return seen;
}

#if PAGE_DIALOGS_ALL
TEST_F(PAGE_DIALOGS_SUITE, PageSettingsShowThePagesItStartsFrom)
{
    // Pages of different widths: no width, and a preview 1024 wide.
    {
        // The selection takes in the first two pages. Their widths, 1366 and 1024, differ, so the
        // width stays blank; both are 768 high, so the height is shown. The third page is not
        // selected, and its height of 600 has no say.
        YDKPtr<YOMDocument> document = Document({Page(1366, 768), Page(1024, 768), Page(800, 600)});
        YDKPtr<YOSList> selection = Selection(document, {0, 1});
        YSAPageSettingsDlg dialog(L"Lesson", document, selection, false, nullptr, 1366, 768);
        uint32_t result = 0;
        const OpenedSetup seen = OpenSetup(dialog, Text(L"STR_PAGE_DIALOG_OK"), &result);
        EXPECT_EQ(result, 1u);
        EXPECT_EQ(seen.width, "");
        EXPECT_EQ(seen.height, "768");
        EXPECT_EQ(seen.applyTo, Text(L"STR_APPLY_TO_SELECTED_PAGES"));
        EXPECT_EQ(seen.size, Text(L"STR_PAGE_SIZE_CUSTOM"));
        EXPECT_FLOAT_EQ(seen.previewWidth, 1024.0f);
        EXPECT_FALSE(dialog.m_bApplyWidth) << "a width nobody typed is not applied";
        // OK answers with the two selected pages and not with the document's three.
        EXPECT_EQ(YOMObjectsOf(dialog.GetPages()).size(), 2u);
    }
    // Every page alike: the whole lesson, the box checked and enabled.
    {
        YDKPtr<YOMDocument> document = Document({Page(1366, 768), Page(1366, 768)});
        // With no selection given and all pages of one size, the dialog offers the document as a
        // whole and finds that size in its list.
        YSAPageSettingsDlg dialog(L"Lesson", document, nullptr, true, nullptr, 1366, 768);
        const OpenedSetup seen = OpenSetup(dialog, Text(L"STR_PAGE_DIALOG_CANCEL"));
        EXPECT_EQ(seen.applyTo, Text(L"STR_APPLY_TO_DOCUMENT"));
        EXPECT_TRUE(seen.boxChecked);
        EXPECT_TRUE(seen.boxEnabled);
        EXPECT_EQ(seen.size, Utf8(YSAModuleText(L"STR_PAGE_SIZE_DISPLAY")) + " 1366px x 768px");
    }
    // A selection without pages: new pages, the box forced on and off limits;
    // OK names no page.
    {
        YDKPtr<YOMDocument> document = Document({Page(1366, 768), Page(1024, 768)});
        // An empty list, not a null one: it stands for a selection that holds no page.
        YDKPtr<YOSList> selection = Selection(document, {});
        YSAPageSettingsDlg dialog(L"Lesson", document, selection, false, nullptr, 1366, 768);
        uint32_t result = 0;
        const OpenedSetup seen = OpenSetup(dialog, Text(L"STR_PAGE_DIALOG_OK"), &result);
        EXPECT_EQ(result, 1u);
        EXPECT_EQ(seen.applyTo, Text(L"STR_APPLY_TO_NEW_PAGES"));
        EXPECT_TRUE(seen.boxChecked);
        EXPECT_FALSE(seen.boxEnabled);
        // The box could not be changed by the user, yet its forced state counts in the answer.
        EXPECT_TRUE(dialog.GetSetNewPageSize());
        EXPECT_TRUE(YOMObjectsOf(dialog.GetPages()).empty());
    }
}

#endif

// One row for each page width and language. The page's units are 20 to the inch, so 960 is 48
// inches, and 48 times 2.54 is the 121,92 cm a German reader sees.
struct BoardCase
{
    // The rows of the other language are skipped, because a running core has one locale.
    const wchar_t* locale;
    float pageWidth;
    std::string item;  // the board's entry
    std::string width; // the width as shown
};

TEST_F(PAGE_DIALOGS_SUITE, PageSettingsListABoardsSurfacesInItsUnits)
{
    // The entry rounds to whole centimetres while the edit keeps two decimals: 36 inches are 91.44
    // cm and are listed as 91. Trailing zeros are dropped in the edit: 170 / 20 shows as 8.5, 160
    // / 20 as 8 and 165 / 20 as 8.25.
    const BoardCase cases[] = {
        {L"en_us", 960, "Board 48\" x 36\"", "48"},
        {L"de_de", 960, "Tafel 122cm x 91cm", "121,92"},
        {L"en_us", 170, "Board 48\" x 36\"", "8.5"},
        {L"en_us", 160, "Board 48\" x 36\"", "8"},
        {L"en_us", 165, "Board 48\" x 36\"", "8.25"},
    };
    for (const BoardCase& c : cases)
    {
        if (!InLocale(c.locale))
            continue;
        YDKPtr<pagedialogs::BoardStyle> style(nullptr);
        // Two surfaces, one of them without a size, then the smallest and the largest size in
        // inches. 12 inches are 240 page units and 384 inches are 7680.
        style.Attach(new pagedialogs::BoardStyle({{0, 0, 48, 36}, {0, 0, 0, 0}}, {12, 12}, {384, 384}));
        YDKPtr<pagedialogs::BoardClass> owner;
        // The board finds its style through its class, so they are built from the inside out:
        // style, class, board.
        owner.Attach(new pagedialogs::BoardClass(YCS_CLASS_SELECTABLE_SHAPE, style));
        YDKPtr<pagedialogs::Board> board;
        board.Attach(new pagedialogs::Board(owner));
        YDKPtr<YOMDocument> document = Document({Page(c.pageWidth, 720)});
        YSAPageSettingsDlg dialog(L"Lesson", document, nullptr, true, board, 1366, 768);
        std::vector<std::string> items;
        Script script;
        script.Then("shown", [] { return yoreltest::TopLevelTitled(Text(L"STR_PAGE_SETUP_TITLE")) != nullptr; },
                    [&] {
                        items = ItemTexts(Control(dialog, L"DROP_DOWN_SIZE_LIST"));
                        EXPECT_EQ(TextOf(Control(dialog, L"EDIT_PAGE_WIDTH")), c.width) << Utf8(c.locale);
                        // The unit beside the edit follows the same locale question as the number,
                        // so the two cannot be checked apart from each other.
                        EXPECT_EQ(TextOf(Control(dialog, L"TEXT_PAGE_WIDTH_UNITS")),
                                  Text(IsUSEnglishLocale() ? L"STR_PAGE_SIZE_INCHES" : L"STR_PAGE_SIZE_CM"));
                        // 960 by 720 units are 48 by 36 inches, the listed surface. The other
                        // widths match no surface, so nothing is claimed about the choice there.
                        if (c.pageWidth == 960)
                        {
                            EXPECT_EQ(SelectedText(Control(dialog, L"DROP_DOWN_SIZE_LIST")), c.item);
                        }
                        // Sizes below the board's smallest are only shown.
                        Press(yoreltest::TopLevelTitled(Text(L"STR_PAGE_SETUP_TITLE")),
                              Text(c.pageWidth == 960 ? L"STR_PAGE_DIALOG_OK" : L"STR_PAGE_DIALOG_CANCEL"));
                    });
        // The narrow pages lie below 12 inches, so their dialogs are cancelled and answer 2.
        EXPECT_EQ(script.Run([&] { return dialog.DoModal(nullptr); }), c.pageWidth == 960 ? 1u : 2u);
        // The surface of no size is not listed.
        const std::vector<std::string> expected = {c.item, Text(L"STR_PAGE_SIZE_CUSTOM")};
        EXPECT_EQ(items, expected) << Utf8(c.locale);
        if (c.pageWidth == 960)
        {
            // The board takes the size, in inches.
            EXPECT_EQ(board->shapesSet, 1);
            EXPECT_FLOAT_EQ(board->shapeRect.right, 48.0f);
            EXPECT_FLOAT_EQ(board->shapeRect.bottom, 36.0f);
        }
    }
}

#if PAGE_DIALOGS_ALL
TEST_F(PAGE_DIALOGS_SUITE, PageSettingsOfABoardWithoutLimitsKeepTheGeneralOnes)
{
    // A device that is no simple device lists its own surface and gives no
    // limits; a class without selectable surfaces keeps the box off.
    YDKPtr<pagedialogs::BoardStyle> style;
    // No surfaces and zero limits: there is nothing in the style to list and nothing to bound a
    // size with.
    style.Attach(new pagedialogs::BoardStyle({}, {0, 0}, {0, 0}));
    YDKPtr<pagedialogs::BoardClass> owner;
    owner.Attach(new pagedialogs::BoardClass(0, style));
    YDKPtr<pagedialogs::Board> board;
    // The last argument is the surface the device itself reports, 64 by 48; the list below has it
    // as its one entry before the custom one.
    board.Attach(new pagedialogs::Board(owner, false, YOSRECT{0, 0, 64, 48}));
    YDKPtr<YOMDocument> document = Document({Page(1366, 768)});
    YSAPageSettingsDlg dialog(L"Lesson", document, nullptr, true, board, 1366, 768);
    const std::string title = Text(L"STR_PAGE_SETUP_TITLE");
    std::string message;
    Script script;
    script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        GtkWindow* top = yoreltest::TopLevelTitled(title);
        EXPECT_EQ(ItemTexts(Control(dialog, L"DROP_DOWN_SIZE_LIST")),
                  (std::vector<std::string>{"Board 64\" x 48\"", Text(L"STR_PAGE_SIZE_CUSTOM")}));
        EXPECT_EQ(Control(dialog, L"CHECK_BOX_SET_NEW_PAGE_SIZE")->GetCheck(), 0u);
        EXPECT_EQ(Control(dialog, L"CHECK_BOX_SET_NEW_PAGE_SIZE")->IsEnabled(), 0);
        EXPECT_TRUE(Choose(top, Text(L"STR_PAGE_SIZE_CUSTOM")));
        // One inch above the general upper limit of 384, so OK is answered with a message and the
        // dialog stays.
        EXPECT_TRUE(Type(top, Control(dialog, L"EDIT_PAGE_WIDTH"), "385"));
        Press(top, Text(L"STR_PAGE_DIALOG_OK"));
    });
    script.Then("the limits", [] { return yoreltest::ShownMessageDialog() != nullptr; },
                [&] { message = AnswerMessageBox(); });
    // Waits until the message is gone as well as for the dialog, since pressing OK again while the
    // message is up would not reach the dialog.
    script.Then("still open", [&] {
        return yoreltest::ShownMessageDialog() == nullptr && yoreltest::TopLevelTitled(title) != nullptr;
    }, [&] {
        GtkWindow* top = yoreltest::TopLevelTitled(title);
        // Exactly the limit, which is still allowed.
        EXPECT_TRUE(Type(top, Control(dialog, L"EDIT_PAGE_WIDTH"), "384"));
        Press(top, Text(L"STR_PAGE_DIALOG_OK"));
    });
    EXPECT_EQ(script.Run([&] { return dialog.DoModal(nullptr); }), 1u);
    const std::string inches = Text(L"STR_PAGE_SIZE_INCHES");
    // The expected message is put together from the translated pattern. In inches the limits have
    // two decimals, where the message for pages without a board has whole numbers.
    EXPECT_EQ(message, Utf8(YSAFillText(YSAModuleText(L"STR_PAGE_SIZE_GENERAL_ERROR"),
                                        {L"12.00 x 12.00 " + YSAModuleText(L"STR_PAGE_SIZE_INCHES"),
                                         L"384.00 x 384.00 " + YSAModuleText(L"STR_PAGE_SIZE_INCHES")})));
    float width = 0, height = 0;
    dialog.GetPageSize(&width, &height);
    // The answer is in page units whatever the edit shows: 384 inches times 20.
    EXPECT_FLOAT_EQ(width, 7680.0f);
    EXPECT_FALSE(dialog.GetSetNewPageSize());
    // The box was off, so even an accepted size leaves the board's surface alone.
    EXPECT_EQ(board->shapesSet, 0);
}
#endif

#if PAGE_DIALOGS_ALL
TEST_F(PAGE_DIALOGS_SUITE, PageSettingsReadTheNumberedSizesUntilOneIsMissing)
{
    // One row holds the strings the dialog is allowed to find and the list it should make of them.
    struct ListCase
    {
        const char* what;
        std::map<std::wstring, std::wstring> strings;
        std::vector<std::string> items;
    };
    const std::string board = Text(L"STR_PAGE_SIZE_DEVICE");
    const std::string custom = Text(L"STR_PAGE_SIZE_CUSTOM");
    // Display sizes are in pixels, device sizes in inches. In the third row number 2 is missing,
    // so number 3 is not looked for and 800 by 600 stays out. In the fourth, number 1 is there but
    // has no comma, so it is passed over and the search goes on to number 2.
    const ListCase cases[] = {
        {"no display sizes", {{L"STR_PAGE_SIZE_DEVICE_1", L"48,36"}, {L"STR_PAGE_SIZE_DEVICE_2", L"96,48"}},
         {board + " 48\" x 36\"", board + " 96\" x 48\"", custom}},
        {"neither kind", {}, {custom}},
        {"a gap ends the run", {{L"STR_PAGE_SIZE_DISPLAY_1", L"1024,768"}, {L"STR_PAGE_SIZE_DISPLAY_3", L"800,600"}},
         {Text(L"STR_PAGE_SIZE_DISPLAY") + " 1024px x 768px", custom}},
        {"a bad value is skipped",
         {{L"STR_PAGE_SIZE_DISPLAY_1", L"1024;768"}, {L"STR_PAGE_SIZE_DISPLAY_2", L"640,480"}},
         {Text(L"STR_PAGE_SIZE_DISPLAY") + " 640px x 480px", custom}},
    };
    for (const ListCase& c : cases)
    {
        YDKPtr<YOMDocument> document = Document({Page(1366, 768)});
        YSAPageSettingsDlg dialog(L"Lesson", document, nullptr, true, nullptr, 1366, 768);
        std::map<std::wstring, std::wstring> strings = c.strings;
        // The lookup replaces the program's own strings. It keeps a copy of the map inside itself,
        // so the pointers it returns stay valid as long as the dialog holds the lookup.
        dialog.SetStringLookup([strings](const wchar_t* key) -> const wchar_t* {
            auto found = strings.find(key);
            return found != strings.end() ? found->second.c_str() : nullptr;
        });
        std::vector<std::string> items;
        Script script;
        script.Then("shown", [] { return yoreltest::TopLevelTitled(Text(L"STR_PAGE_SETUP_TITLE")) != nullptr; },
                    [&] {
                        items = ItemTexts(Control(dialog, L"DROP_DOWN_SIZE_LIST"));
                        Press(yoreltest::TopLevelTitled(Text(L"STR_PAGE_SETUP_TITLE")),
                              Text(L"STR_PAGE_DIALOG_CANCEL"));
                    });
        EXPECT_EQ(script.Run([&] { return dialog.DoModal(nullptr); }), 2u);
        // The custom entry closes the list in every row, even when no size was found.
        EXPECT_EQ(items, c.items) << c.what;
    }
}

#endif

// What is typed as the width in one locale, and whether OK takes it.
struct TypedCase
{
    const wchar_t* locale;
    const char* typed;
    bool accepted;
    float width; // when accepted
};

TEST_F(PAGE_DIALOGS_SUITE, PageSettingsRefuseSizesOutsideTheLimits)
{
    // Both limits, 240 and 7680, are allowed themselves. The decimal sign follows the locale:
    // 800,5 is a number in German and none in English, 800.5 the other way round. Text, nothing at
    // all and a number far too large are refused in the same way as a size out of range.
    const TypedCase cases[] = {
        {L"en_us", "100", false, 0},   {L"en_us", "7681", false, 0}, {L"en_us", "abc", false, 0},
        {L"en_us", "", false, 0},      {L"en_us", "8,5", false, 0},  {L"en_us", "1024", true, 1024},
        {L"en_us", "240", true, 240},  {L"en_us", "7680", true, 7680}, {L"de_de", "800,5", true, 800.5f},
        {L"de_de", "800.5", false, 0}, {L"en_us", "800.5", true, 800.5f}, {L"en_us", "99999999999999999999", false, 0},
    };
    for (const TypedCase& c : cases)
    {
        if (!InLocale(c.locale))
            continue;
        YDKPtr<YOMDocument> document = Document({Page(1366, 768), Page(1000, 700)});
        // One selected page gives the edits a definite size to start from, whatever the other
        // page's size.
        YDKPtr<YOSList> selection = Selection(document, {0});
        YSAPageSettingsDlg dialog(L"Lesson 7", document, selection, false, nullptr, 1366, 768);
        const std::string title = Text(L"STR_PAGE_SETUP_TITLE");
        std::string message;
        Script script;
        script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
            GtkWindow* top = yoreltest::TopLevelTitled(title);
            EXPECT_TRUE(Choose(top, Text(L"STR_PAGE_SIZE_CUSTOM")));
            // Typing needs the custom entry, chosen just before.
            EXPECT_TRUE(Type(top, Control(dialog, L"EDIT_PAGE_WIDTH"), c.typed));
            Press(top, Text(L"STR_PAGE_DIALOG_OK"));
        });
        // A refused size leads through two more steps: the message has to be answered, and the
        // dialog, still open, has to be cancelled, or DoModal would not return.
        if (!c.accepted)
        {
            script.Then("the limits", [] { return yoreltest::ShownMessageDialog() != nullptr; }, [&] {
                // The message carries the name the dialog was given, here "Lesson 7", and not the
                // dialog's own title.
                EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(yoreltest::ShownMessageDialog())), std::string("Lesson 7"));
                message = AnswerMessageBox();
            });
            script.Then("still open", [&] {
                return yoreltest::ShownMessageDialog() == nullptr && yoreltest::TopLevelTitled(title) != nullptr;
            }, [&] { Press(yoreltest::TopLevelTitled(title), Text(L"STR_PAGE_DIALOG_CANCEL")); });
        }
        const uint32_t result = script.Run([&] { return dialog.DoModal(nullptr); });
        EXPECT_EQ(result, c.accepted ? 1u : 2u) << c.typed;
        if (c.accepted)
        {
            float width = 0, height = 0;
            dialog.GetPageSize(&width, &height);
            EXPECT_FLOAT_EQ(width, c.width) << c.typed;
            // Typing a width marks it as one to apply, in contrast to the blank width of mixed
            // pages.
            EXPECT_TRUE(dialog.m_bApplyWidth);
        }
        else
        {
            const std::string points = Text(L"STR_PAGE_SIZE_POINTS");
            // Limits without a board are given in points and without decimals.
            EXPECT_EQ(message, YDKToUTF8(YSAFillText(YSAModuleText(L"STR_PAGE_SIZE_GENERAL_ERROR"),
                                                     {L"240 x 240 " + YSAModuleText(L"STR_PAGE_SIZE_POINTS"),
                                                      L"7680 x 7680 " + YSAModuleText(L"STR_PAGE_SIZE_POINTS")})
                                             .c_str()))
                << c.typed;
            EXPECT_NE(message.find("240 x 240 " + points), std::string::npos);
            // The smaller limit comes before the larger one in the finished text; the pattern has
            // two places, and filling them in the wrong order would still find both.
            EXPECT_LT(message.find("240 x 240"), message.find("7680 x 7680"));
        }
    }
}

#if PAGE_DIALOGS_ALL
// The edits of a shown dialog in reading order, typed into as the user types.
// The edit of a shown dialog that shows `now`, typed into as the user types.
[[maybe_unused]] void TypeInEntry(GtkWindow* top, const std::string& now, const std::string& text)
{
    // A command makes its dialog itself, so the test has no object to ask for a control and looks
    // for the entry by what it shows. The text must be that of one edit only: 1366 and 768 tell
    // width and height apart.
    GtkWidget* entry = pagedialogs::FindIn(GTK_WIDGET(top), [&](GtkWidget* widget) {
        return GTK_IS_ENTRY(widget) && now == gtk_entry_get_text(GTK_ENTRY(widget));
    });
    ASSERT_NE(entry, nullptr) << now;
    // Setting the text makes the entry send its changed signal, so the dialog hears of it.
    gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
}

TEST_F(PAGE_DIALOGS_SUITE, PageSettingsCommandResizesThePagesInOneStep)
{
    YDKPtr<YOMDocument> document = Document({Page(1366, 768), Page(1366, 768), Page(1366, 768)});
    YOMDocumentManagerImpl* manager = Manager(document);
    // Taken before the command, so the check further down can show that the template did not have
    // the new width from the start.
    const float templateWidth = WidthOf(Template());
    const std::string title = Text(L"STR_PAGE_SETUP_TITLE");
    Script script;
    script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        GtkWindow* top = yoreltest::TopLevelTitled(title);
        EXPECT_TRUE(Choose(top, Text(L"STR_PAGE_SIZE_CUSTOM")));
        EXPECT_TRUE(Choose(top, Text(L"STR_APPLY_TO_DOCUMENT")));
        TypeInEntry(top, "1366", "1024");
        EXPECT_TRUE(Press(top, Text(L"STR_PAGE_DIALOG_OK")));
    });
    // Building the manager may have refreshed the view already; counting starts here.
    m_view->refreshes = 0;
    // ExecuteCommand returns when the dialog is closed. It has no answer of its own to check, so
    // the lambda gives Run a fixed number.
    script.Run([&] {
        manager->ExecuteCommand(YOM_COMMAND_PAGE_SETTINGS_DIALOG, nullptr);
        return 1u;
    });
    std::vector<float> widths;
    for (const YDKPtr<YOMObject>& page : YOMChildrenOf(document))
        widths.push_back(WidthOf(page));
    EXPECT_EQ(widths, (std::vector<float>{1024, 1024, 1024}));
    // All pages alike: the size is also the new pages'.
    EXPECT_FLOAT_EQ(WidthOf(Template()), 1024.0f);
    // Without this the check above would pass for a template that had been 1024 wide all along.
    EXPECT_NE(templateWidth, 1024.0f);
    EXPECT_GE(m_view->refreshes, 1);
    // A single Undo must bring back all three pages; one step for each page would leave two of
    // them at 1024.
    ASSERT_TRUE(document->Undo());
    widths.clear();
    for (const YDKPtr<YOMObject>& page : YOMChildrenOf(document))
        widths.push_back(WidthOf(page));
    EXPECT_EQ(widths, (std::vector<float>{1366, 1366, 1366})) << "one undo step";
    // Cancelled, nothing changes.
    Script cancel;
    cancel.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        GtkWindow* top = yoreltest::TopLevelTitled(title);
        Choose(top, Text(L"STR_PAGE_SIZE_CUSTOM"));
        // The edit shows 1366 again because the Undo above restored the pages; without it the
        // entry would not be found.
        TypeInEntry(top, "1366", "2000");
        Press(top, Text(L"STR_PAGE_DIALOG_CANCEL"));
    });
    cancel.Run([&] {
        manager->ExecuteCommand(YOM_COMMAND_PAGE_SETTINGS_DIALOG, nullptr);
        return 1u;
    });
    EXPECT_FLOAT_EQ(WidthOf(YOMChildrenOf(document)[0]), 1366.0f);
    // New pages only: the template alone changes.
    Script newPages;
    newPages.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        GtkWindow* top = yoreltest::TopLevelTitled(title);
        EXPECT_TRUE(Choose(top, Text(L"STR_PAGE_SIZE_CUSTOM")));
        EXPECT_TRUE(Choose(top, Text(L"STR_APPLY_TO_NEW_PAGES")));
        // The document's pages are still 1366 wide, as the cancelled dialog wrote nothing.
        TypeInEntry(top, "1366", "1280");
        Press(top, Text(L"STR_PAGE_DIALOG_OK"));
    });
    newPages.Run([&] {
        manager->ExecuteCommand(YOM_COMMAND_PAGE_SETTINGS_DIALOG, nullptr);
        return 1u;
    });
    for (const YDKPtr<YOMObject>& page : YOMChildrenOf(document))
        EXPECT_FLOAT_EQ(WidthOf(page), 1366.0f);
    // The size went to the template, which new pages are made from.
    EXPECT_FLOAT_EQ(WidthOf(Template()), 1280.0f);
}

// ---- page background

TEST_F(PAGE_DIALOGS_SUITE, BackgroundKeepsFourRecentPicturesInTheRegistry)
{
    // One more picture than the list holds, so the fifth must push one out.
    std::vector<std::wstring> pictures;
    for (int i = 1; i <= 5; ++i)
        pictures.push_back(WritePicture("picture" + std::to_string(i) + ".png"));
    YDKPtr<YOMDocument> document = Document({Page(1366, 768)});
    const std::string title = Text(L"STR_PAGE_BACKGROUND_TITLE");
    // A first run: no folder, the three fixed entries only.
    {
        YSAPageBackgroundDlg dialog(document, nullptr, true);
        std::vector<std::string> items;
        Script script;
        script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
            items = ItemTexts(Control(dialog, L"DROP_DOWN_BACKGROUND_LIST"));
            GtkWindow* top = yoreltest::TopLevelTitled(title);
            // Five pictures: the oldest goes; a repeated one moves up.
            for (const std::wstring& picture : pictures)
                EXPECT_TRUE(dialog.UseImageFile(picture));
            // After the five, the list is 5, 4, 3, 2. Using picture 3 again moves it to the front
            // without making a second entry: 3, 5, 4, 2, which are the indexes 2, 4, 3 and 1.
            EXPECT_TRUE(dialog.UseImageFile(pictures[2]));
            const std::vector<std::wstring> expected = {pictures[2], pictures[4], pictures[3], pictures[1]};
            EXPECT_EQ(dialog.GetRecentFiles(), expected);
            // Entries show the file name without its folder. The recent pictures stand between the
            // fixed entries, newest first, and the clearing entry stays last.
            EXPECT_EQ(ItemTexts(Control(dialog, L"DROP_DOWN_BACKGROUND_LIST")),
                      (std::vector<std::string>{Text(L"STR_PAGE_BACKGROUND_NONE"), Text(L"STR_PAGE_BACKGROUND_CURRENT"),
                                                "picture3.png", "picture5.png", "picture4.png", "picture2.png",
                                                Text(L"STR_PAGE_BACKGROUND_CLEAR")}));
            Press(top, Text(L"STR_PAGE_DIALOG_OK"));
        });
        EXPECT_EQ(script.Run([&] { return dialog.DoModal(nullptr); }), 1u);
        // Read when the dialog had just opened, before the first picture was used.
        EXPECT_EQ(items, (std::vector<std::string>{Text(L"STR_PAGE_BACKGROUND_NONE"),
                                                   Text(L"STR_PAGE_BACKGROUND_CURRENT"),
                                                   Text(L"STR_PAGE_BACKGROUND_CLEAR")}));
        EXPECT_TRUE(dialog.ImageSet());
        // The registry has the same four in the same order, so the numbers of the files carry the
        // order of use.
        EXPECT_EQ(StoredPaths(), (std::vector<std::wstring>{pictures[2], pictures[4], pictures[3], pictures[1]}));
    }
    // The next run reads them back; Clear empties the list and the folder.
    {
        YSAPageBackgroundDlg dialog(document, nullptr, true);
        Script script;
        script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
            EXPECT_EQ(dialog.GetRecentFiles().size(), 4u);
            EXPECT_EQ(dialog.GetRecentFiles().front(), pictures[2]);
            GtkWindow* top = yoreltest::TopLevelTitled(title);
            // This entry is a command and not a background: the list is emptied at once and the
            // choice goes back to the current background.
            EXPECT_TRUE(Choose(top, Text(L"STR_PAGE_BACKGROUND_CLEAR")));
            EXPECT_TRUE(dialog.GetRecentFiles().empty());
            EXPECT_EQ(ItemTexts(Control(dialog, L"DROP_DOWN_BACKGROUND_LIST")).size(), 3u);
            EXPECT_EQ(SelectedText(Control(dialog, L"DROP_DOWN_BACKGROUND_LIST")),
                      Text(L"STR_PAGE_BACKGROUND_CURRENT"));
            Press(top, Text(L"STR_PAGE_DIALOG_CANCEL"));
        });
        EXPECT_EQ(script.Run([&] { return dialog.DoModal(nullptr); }), 2u);
        // The dialog was cancelled, and still the folder is empty: clearing does not wait for OK.
        EXPECT_EQ(ValueCount(), 0u);
    }
}

TEST_F(PAGE_DIALOGS_SUITE, BackgroundSkipsRegistryValuesThatAreNoPathOrMode)
{
    // Of the two pictures, one is stored under a number the dialog reads and one under a number it
    // does not.
    const std::wstring good = WritePicture("good.png");
    const std::wstring gone = WritePicture("gone.png");
    {
        // The block closes the key again before the dialog opens the folder.
        YDKRegistryKey key = RecentFolder(true);
        ASSERT_FALSE(key.IsNull());
        // Three bytes, and five further down, do not make a whole number of 4-byte wide
        // characters, so neither can be a path.
        const char three[3] = {'a', 'b', 0};
        PutBytes(key, L"File 0", three, 3);
        const char five[5] = {'a', 0, 0, 0, 0};
        PutBytes(key, L"File 1", five, 5);
        // Closed by a zero as a path should be, but 25000 characters long, which is 100000 bytes:
        // refused for its length alone.
        std::vector<wchar_t> huge(25000, L'x');
        huge.back() = 0;
        PutBytes(key, L"File 2", huge.data(), static_cast<uint32_t>(huge.size() * sizeof(wchar_t)));
        PutPath(key, L"File 3", good);
        // The mode of a picture is stored under the same number as its file. Here the modes are
        // good where the files are bad and the other way round, so a good mode must not save a bad
        // file.
        const int32_t seven = 7, tooBig = 0x30000, stretch = 0x10000;
        PutBytes(key, L"Mode 0", &stretch, 4);
        PutBytes(key, L"Mode 1", &stretch, 4);
        PutBytes(key, L"Mode 2", &tooBig, 4);
        PutBytes(key, L"Mode 3", &seven, 4);
        // Not one of the four numbers read.
        PutPath(key, L"File 4", gone);
        PutBytes(key, L"Mode 4", &stretch, 4);
    }
    YDKPtr<YOMDocument> document = Document({Page(1366, 768)});
    YSAPageBackgroundDlg dialog(document, nullptr, true);
    const std::string title = Text(L"STR_PAGE_BACKGROUND_TITLE");
    Script script;
    script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; },
                [&] { Press(yoreltest::TopLevelTitled(title), Text(L"STR_PAGE_DIALOG_CANCEL")); });
    EXPECT_EQ(script.Run([&] { return dialog.DoModal(nullptr); }), 2u);
    // File 3 is the one value that is a path of a usable length under a number that is read.
    EXPECT_EQ(dialog.GetRecentFiles(), std::vector<std::wstring>{good});
    EXPECT_EQ(dialog.GetRecentMode(good), YOM_BACKGROUND_PLACE) << "mode 7 reads as place";
}

TEST_F(PAGE_DIALOGS_SUITE, BackgroundPicksRecentPicturesAndDropsOnesThatNoLongerLoad)
{
    // Both files are written and then one is deleted, so its stored path is well formed and fails
    // only when the picture is loaded.
    const std::wstring kept = WritePicture("kept.png");
    const std::wstring lost = WritePicture("lost.png");
    {
        YDKRegistryKey key = RecentFolder(true);
        PutPath(key, L"File 0", lost);
        PutPath(key, L"File 1", kept);
        // Stored modes are the plain numbers of the model: 34 comes back below as centre.
        const int32_t tile = 0x20000, centre = 34;
        PutBytes(key, L"Mode 0", &tile, 4);
        PutBytes(key, L"Mode 1", &centre, 4);
    }
    ASSERT_EQ(unlink(YDKToUTF8(lost.c_str()).c_str()), 0);
    YDKPtr<YOMDocument> document = Document({Page(1366, 768)});
    YSAPageBackgroundDlg dialog(document, nullptr, true);
    const std::string title = Text(L"STR_PAGE_BACKGROUND_TITLE");
    std::string message;
    Script script;
    script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        GtkWindow* top = yoreltest::TopLevelTitled(title);
        // Choosing a recent picture brings back its stored mode with it, in the preview and in the
        // list of modes.
        EXPECT_TRUE(Choose(top, "kept.png"));
        YDKPtr<YOMObject> image;
        EXPECT_TRUE(dialog.GetPreviewPage()->GetBackgroundImage(&image));
        EXPECT_EQ(dialog.GetPreviewPage()->GetBackgroundMode(), YOM_BACKGROUND_CENTRE);
        EXPECT_EQ(SelectedText(Control(dialog, L"DROP_DOWN_BACKGROUND_MODE")), Text(L"STR_BACKGROUND_MODE_CENTER"));
        // Last in its step, because the failed load puts up a message that the next step has to
        // answer.
        EXPECT_TRUE(Choose(top, "lost.png"));
    });
    script.Then("the picture error", [] { return yoreltest::ShownMessageDialog() != nullptr; },
                [&] { message = AnswerMessageBox(); });
    script.Then("back to the dialog", [] { return yoreltest::ShownMessageDialog() == nullptr; }, [&] {
        EXPECT_EQ(dialog.GetRecentFiles(), std::vector<std::wstring>{kept});
        YDKPtr<YOMObject> image;
        // A page without a picture may answer no, or yes with nothing in it; both count as none.
        EXPECT_FALSE(dialog.GetPreviewPage()->GetBackgroundImage(&image) && !image.IsNull())
            << "the page's own background again";
        Press(yoreltest::TopLevelTitled(title), Text(L"STR_PAGE_DIALOG_CANCEL"));
    });
    EXPECT_EQ(script.Run([&] { return dialog.DoModal(nullptr); }), 2u);
    EXPECT_EQ(message, Text(L"STR_INVALID_FILE_MESSAGE"));
    // The dialog ended with Cancel, so the entry must have been removed when the load failed and
    // not at the end.
    EXPECT_EQ(StoredPaths(), std::vector<std::wstring>{kept}) << "the registry forgets it at once";
    // A file that is no picture: the error, and nothing changes.
    YSAPageBackgroundDlg again(document, nullptr, true);
    // Written as a picture first and then overwritten with words: the file exists and has the name
    // of a picture, so it is the contents that are refused.
    const std::wstring text = WritePicture("text.png");
    {
        FILE* file = fopen(YDKToUTF8(text.c_str()).c_str(), "w");
        fputs("no picture", file);
        fclose(file);
    }
    Script second;
    // Each refused file puts up its own message, so each is followed by a step that answers it
    // before the next file is tried.
    second.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; },
                [&] { EXPECT_FALSE(again.UseImageFile(text)); });
    second.Then("the picture error", [] { return yoreltest::ShownMessageDialog() != nullptr; },
                [&] { AnswerMessageBox(); });
    // A picture wider than the decoder takes: the same error.
    const std::wstring wide = WritePicture("wide.png", 32768, 1);
    second.Then("back", [] { return yoreltest::ShownMessageDialog() == nullptr; },
                [&] { EXPECT_FALSE(again.UseImageFile(wide)); });
    second.Then("the picture error again", [] { return yoreltest::ShownMessageDialog() != nullptr; },
                [&] { AnswerMessageBox(); });
    second.Then("back again", [] { return yoreltest::ShownMessageDialog() == nullptr; }, [&] {
        // Neither of the refused files entered the list, and the good picture kept its place.
        EXPECT_EQ(again.GetRecentFiles(), std::vector<std::wstring>{kept});
        Press(yoreltest::TopLevelTitled(title), Text(L"STR_PAGE_DIALOG_CANCEL"));
    });
    second.Run([&] { return again.DoModal(nullptr); });
}

// The screen's colour at a point of the preview's page.
[[maybe_unused]] uint32_t PreviewPixel(YWSWindow* preview, YOMObject* page, float x, float y)
{
    float width = 0, height = 0, l = 0, t = 0, r = 0, b = 0;
    preview->GetClientSize(&width, &height);
    page->GetBounds(&l, &t, &r, &b, nullptr);
    // Fits the page into the client area less 10 pixels on each side, keeping its shape. This has
    // to match how the preview places its page. With a client area of 220 by 220 and a page of 200
    // by 200 the scale is 1, and the page's point (10, 10) lies at (20, 20).
    YDKPtr<YOSTransform> fit = FitRectPreservingAspect(l, t, r, b, 10, 10, width - 10, height - 10);
    YOSPOINT point{x, y};
    fit->TransformPoint(point);
    // The pixel is read from the screen and not from the window, so another window lying over the
    // preview would be seen instead.
    g_oWindowSystem->ClientToScreen(preview, &point);
    return yoreltest::ScreenPixel(static_cast<int>(point.x), static_cast<int>(point.y));
}

TEST_F(PAGE_DIALOGS_SUITE, BackgroundPreviewShowsEachModeAndTakesDrops)
{
    // The 40 by 40 picture, a fifth of the page in each direction, makes the four modes give
    // different colours at the points tried.
    const std::wstring picture = WritePicture("quarters.png");
    YDKPtr<YOMPage> page = Page(200, 200, 0xFFFFFFFFu);
    YDKPtr<YOMObject> image = YSALoadBackgroundImage(picture);
    ASSERT_FALSE(image.IsNull());
    page->SetBackgroundImage(image, YOM_BACKGROUND_PLACE);
    YDKPtr<YOMDocument> document = Document({page});
    YSAPageBackgroundDlg dialog(document, nullptr, true);
    const std::string title = Text(L"STR_PAGE_BACKGROUND_TITLE");
    // Colours as read from the screen, without the alpha byte that page colours have.
    constexpr uint32_t red = 0xFF0000, blue = 0x0000FF, white = 0xFFFFFF;
    struct ModeCase
    {
        const wchar_t* item;
        int32_t mode;
        uint32_t probes[4]; // page points (10,10), (90,90), (150,150), (30,30)
    };
    // Stretched five times, red reaches to 100. Tiled every 40, the point 90 falls on 10 of a tile
    // and is red, while 150 and 30 fall on 30 and are blue. Centred, the picture covers 80 to 120
    // with red up to 100, so only 90 meets it. Placed, it covers 0 to 40: 10 is red, 30 is blue
    // and the rest is the white page.
    const ModeCase modes[] = {
        {L"STR_BACKGROUND_MODE_STRETCH", YOM_BACKGROUND_STRETCH, {red, red, blue, red}},
        {L"STR_BACKGROUND_MODE_TILE", YOM_BACKGROUND_TILE, {red, red, blue, blue}},
        {L"STR_BACKGROUND_MODE_CENTER", YOM_BACKGROUND_CENTRE, {white, red, white, white}},
        {L"STR_BACKGROUND_MODE_PLACE", YOM_BACKGROUND_PLACE, {red, white, white, blue}},
    };
    const YOSPOINT points[4] = {{10, 10}, {90, 90}, {150, 150}, {30, 30}};
    Script script;
    script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        GtkWindow* top = yoreltest::TopLevelTitled(title);
        YDKPtr<YWSWindow> preview = Control(dialog, L"WINDOW_PREVIEW");
        for (const ModeCase& c : modes)
        {
            EXPECT_TRUE(Choose(top, Text(c.item)));
            EXPECT_EQ(dialog.GetPreviewPage()->GetBackgroundMode(), c.mode);
            for (int i = 0; i < 4; ++i)
            {
                uint32_t seen = 0;
                // Painting follows later from the main loop, so the loop is kept running until the
                // pixel has the expected colour. The last colour seen is kept for the failure
                // text.
                EXPECT_TRUE(yoreltest::PumpUntil([&] {
                    return (seen = PreviewPixel(preview, dialog.GetPreviewPage(), points[i].x, points[i].y)) ==
                           c.probes[i];
                })) << Text(c.item) << " probe " << i << " saw " << std::hex << seen;
            }
        }
        EXPECT_TRUE(dialog.ModeSet());
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(top));
        gint x = 0, y = 0, w = 0, h = 0;
        gdk_window_get_origin(window, &x, &y);
        gdk_drawable_get_size(window, &w, &h);
        // Keeps a picture of the dialog as it stands on the screen, for a person to look at.
        yoreltest::SaveScreen("page_background_dialog.png", x, y, w, h);
        // A picture file dropped on the preview.
        const std::wstring dropped = WritePicture("dropped.png", 60, 20);
        YDKPtr<YWSDataObject> data;
        ASSERT_TRUE(g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data));
        YDKPtr<YOSList> files = YOMNewList();
        YDKPtr<YOSString> path;
        g_oObjectFactory->CreateString(dropped.c_str(), &path);
        files->AddTail(path);
        ASSERT_TRUE(data->SetData(YWS_DATA_FILES, files));
        uint32_t effect = 0;
        // The drop handlers are called directly, in the order a real drag would: enter, over,
        // drop. The source offers copy and move, and the dialog answers with copy.
        dialog.OnWindowDropEnter(preview, 0, 20, 20, data, YWS_DROP_COPY | YWS_DROP_MOVE, &effect);
        EXPECT_EQ(effect, YWS_DROP_COPY);
        dialog.OnWindowDropOver(preview, 0, 22, 22, data, YWS_DROP_COPY | YWS_DROP_MOVE, &effect);
        EXPECT_EQ(effect, YWS_DROP_COPY);
        dialog.OnWindowDropDrop(preview, 0, 22, 22, data, YWS_DROP_COPY | YWS_DROP_MOVE, &effect);
        YDKPtr<YOMObject> now;
        ASSERT_TRUE(dialog.GetPreviewPage()->GetBackgroundImage(&now));
        // The new picture is 60 wide and the old one 40, so the width shows that the background
        // was replaced.
        EXPECT_FLOAT_EQ(WidthOf(now), 60.0f);
        // Something that is no picture is refused.
        YDKPtr<YWSDataObject> other;
        ASSERT_TRUE(g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &other));
        YDKPtr<YOSString> words;
        g_oObjectFactory->CreateString(L"words", &words);
        other->SetData(YWS_DATA_TEXT, words);
        // Starts from a number that is no answer to a drop, so the check sees whether the handler
        // wrote one.
        effect = 7;
        dialog.OnWindowDropEnter(preview, 0, 20, 20, other, YWS_DROP_COPY, &effect);
        EXPECT_EQ(effect, YWS_DROP_NONE);
        // A refused drag ends by leaving, without a drop.
        dialog.OnWindowDropLeave(preview, 0, 20, 20, other, YWS_DROP_COPY, &effect);
        Press(top, Text(L"STR_PAGE_DIALOG_OK"));
    });
    EXPECT_EQ(script.Run([&] { return dialog.DoModal(nullptr); }), 1u);
    EXPECT_TRUE(dialog.ImageSet());
    EXPECT_TRUE(StoredPaths().empty()) << "a dropped picture is no recent file";
}

TEST_F(PAGE_DIALOGS_SUITE, BackgroundTakesAPageDroppedFromTheSuite)
{
    // A page copied in the suite's own format: its colour shows at once, its
    // picture and objects once it is dropped.
    const uint32_t format = g_oWindowFactory->RegisterDataFormat(YOM_OBJECT_DATA_FORMAT_ID);
    // The dialog reads the dropped page through this global manager. It is not part of the
    // fixture's setup, so this case releases it itself at the end.
    YOMGlobals().clipboardManager.Attach(new YOMClipboardManagerImpl(format));
    YDKPtr<YOMPage> source = Page(1366, 768, 0xFF00FF00u);
    source->SetBackgroundImage(YSALoadBackgroundImage(WritePicture("page.png")), YOM_BACKGROUND_CENTRE);
    YDKPtr<YOMObject> layer, box;
    source->GetObjectLayer(&layer);
    YOMGlobals().objectFactory->CreateRectangle(nullptr, 10, 10, 60, 50, 0.0f, 1.0f, 0xFF000000u, 0, 0xFF3366CCu,
                                                255, &box);
    // The rectangle gives the page one object, so the count after the drop tells whether the layer
    // came along.
    layer->AppendChild(box);
    YDKPtr<YWSDataObject> data;
    ASSERT_TRUE(g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data));
    // The manager is given the page first and then writes it into the data object in the suite's
    // format, as it would for a real drag.
    YOMGlobals().clipboardManager->SetObjects(YWS_DATA_KIND_DRAG, YOM_PASTE_PAGES, 0, YOMListOf({YOMAs<YOMObject>(source)}));
    YOMGlobals().clipboardManager->RenderData(data, format, 0xFFFFFFFFu);

    YDKPtr<YOMDocument> document = Document({Page(1366, 768)});
    YSAPageBackgroundDlg dialog(document, nullptr, true);
    const std::string title = Text(L"STR_PAGE_BACKGROUND_TITLE");
    Script script;
    script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        YDKPtr<YWSWindow> preview = Control(dialog, L"WINDOW_PREVIEW");
        uint32_t effect = 0;
        dialog.OnWindowDropEnter(preview, 0, 20, 20, data, YWS_DROP_COPY, &effect);
        EXPECT_EQ(effect, YWS_DROP_COPY);
        // The page's opaque green, shown from the enter event alone, before anything has been
        // dropped.
        EXPECT_EQ(dialog.GetPreviewPage()->GetBackgroundColor(), 0xFF00FF00u) << "the colour at once";
        dialog.OnWindowDropOver(preview, 0, 22, 22, data, YWS_DROP_COPY, &effect);
        dialog.OnWindowDropDrop(preview, 0, 22, 22, data, YWS_DROP_COPY, &effect);
        YDKPtr<YOMObject> image, droppedLayer;
        EXPECT_TRUE(dialog.GetPreviewPage()->GetBackgroundImage(&image) && !image.IsNull());
        ASSERT_TRUE(dialog.GetPreviewPage()->GetObjectLayer(&droppedLayer));
        // The preview's own page had an empty layer, so the one child is the rectangle of the
        // dropped page.
        EXPECT_EQ(droppedLayer->GetChildCount(), 1u) << "the dropped page's objects";
        Press(yoreltest::TopLevelTitled(title), Text(L"STR_PAGE_DIALOG_CANCEL"));
    });
    EXPECT_EQ(script.Run([&] { return dialog.DoModal(nullptr); }), 2u);
    YOMGlobals().clipboardManager.Release();
}

TEST_F(PAGE_DIALOGS_SUITE, BackgroundCopyFlagsFollowWhatWasSet)
{
    struct FlagCase
    {
        bool color, image, mode;
        uint32_t flags;
    };
    // All eight combinations. The numbers combine by bits: a mode alone gives 4, a colour gives 5,
    // a picture gives 46, which already has the 4 in it. So a mode adds nothing beside either of
    // them, and colour with picture gives 5 | 46 = 47.
    const FlagCase cases[] = {{true, true, false, 47},  {true, true, true, 47},   {false, true, false, 46},
                              {false, true, true, 46},  {true, false, false, 5},  {true, false, true, 5},
                              {false, false, true, 4},  {false, false, false, 0}};
    for (const FlagCase& c : cases)
        EXPECT_EQ(YSABackgroundCopyFlags(c.color, c.image, c.mode), c.flags) << c.color << c.image << c.mode;
}

TEST_F(PAGE_DIALOGS_SUITE, BackgroundOfPagesOfDifferentColoursWritesNoColour)
{
    // Red and blue pages have no common colour, so the preview has to show one that neither of
    // them has.
    YDKPtr<YOMDocument> document = Document({Page(1366, 768, 0xFFFF0000u), Page(1366, 768, 0xFF0000FFu)});
    YDKPtr<YOSList> selection = Selection(document, {0, 1});
    YSAPageBackgroundDlg dialog(document, selection, false);
    const std::string title = Text(L"STR_PAGE_BACKGROUND_TITLE");
    uint32_t shown = 0;
    Script script;
    script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        shown = dialog.GetPreviewPage()->GetBackgroundColor();
        GtkWindow* top = yoreltest::TopLevelTitled(title);
        EXPECT_EQ(SelectedText(Control(dialog, L"DROP_DOWN_APPLY_TO")), Text(L"STR_APPLY_TO_SELECTED_PAGES"));
        // Choosing no picture is a change to the picture, so it is written on OK; the colour was
        // not touched.
        EXPECT_TRUE(Choose(top, Text(L"STR_PAGE_BACKGROUND_NONE")));
        Press(top, Text(L"STR_PAGE_DIALOG_OK"));
    });
    EXPECT_EQ(script.Run([&] { return dialog.DoModal(nullptr); }), 1u);
    EXPECT_EQ(shown, 0xFFFFFFFFu);
    EXPECT_FALSE(dialog.ColorSet());
    EXPECT_TRUE(dialog.ImageSet());
    // 46 is 47 without the lowest bit, the one a set colour brings, so each page keeps its own
    // colour.
    EXPECT_EQ(YSABackgroundCopyFlags(dialog.ColorSet(), dialog.ImageSet(), dialog.ModeSet()), 46u);
    EXPECT_EQ(YOMObjectsOf(dialog.GetPages()).size(), 2u);
    YDKPtr<YOMObject> image;
    EXPECT_FALSE(dialog.GetPreviewPage()->GetBackgroundImage(&image) && !image.IsNull());
    // Place without a picture; the model keeps "none" for a page without one.
    EXPECT_EQ(dialog.GetPreviewPage()->GetBackgroundMode(), YOM_BACKGROUND_NONE);
}

TEST_F(PAGE_DIALOGS_SUITE, BackgroundCommandWritesThePreviewOntoThePages)
{
    // "No picture" on the whole lesson writes no picture with place, in one
    // step; new pages take a background through the stored template.
    const std::wstring picture = WritePicture("old.png");
    // The pages differ in colour and share a stretched picture, so the command has something to
    // remove from both.
    YDKPtr<YOMPage> red = Page(1366, 768, 0xFFFF0000u), blue = Page(1366, 768, 0xFF0000FFu);
    red->SetBackgroundImage(YSALoadBackgroundImage(picture), YOM_BACKGROUND_STRETCH);
    blue->SetBackgroundImage(YSALoadBackgroundImage(picture), YOM_BACKGROUND_STRETCH);
    YDKPtr<YOMDocument> document = Document({red, blue});
    YOMDocumentManagerImpl* manager = Manager(document);
    const std::string title = Text(L"STR_PAGE_BACKGROUND_TITLE");
    Script none;
    none.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        GtkWindow* top = yoreltest::TopLevelTitled(title);
        EXPECT_TRUE(Choose(top, Text(L"STR_APPLY_TO_DOCUMENT")));
        EXPECT_TRUE(Choose(top, Text(L"STR_PAGE_BACKGROUND_NONE")));
        Press(top, Text(L"STR_PAGE_DIALOG_OK"));
    });
    m_view->refreshes = 0;
    none.Run([&] {
        manager->ExecuteCommand(YOM_COMMAND_BACKGROUND_DIALOG, nullptr);
        return 1u;
    });
    // One refresh for the command as a whole, although two pages were changed.
    EXPECT_EQ(m_view->refreshes, 1);
    for (YOMPage* page : {red.Get(), blue.Get()})
    {
        YDKPtr<YOMObject> image;
        EXPECT_FALSE(page->GetBackgroundImage(&image) && !image.IsNull());
        EXPECT_EQ(page->GetBackgroundMode(), YOM_BACKGROUND_NONE);
    }
    // One Undo has to bring the stretched picture back on both pages.
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(red->GetBackgroundMode(), YOM_BACKGROUND_STRETCH) << "one undo step";
    EXPECT_EQ(blue->GetBackgroundMode(), YOM_BACKGROUND_STRETCH);

    Script forNewPages;
    forNewPages.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        GtkWindow* top = yoreltest::TopLevelTitled(title);
        EXPECT_TRUE(Choose(top, Text(L"STR_APPLY_TO_NEW_PAGES")));
        // After the Undo the pages are stretched again, so tile is a change that can be told from
        // what they have.
        EXPECT_TRUE(Choose(top, Text(L"STR_BACKGROUND_MODE_TILE")));
        Press(top, Text(L"STR_PAGE_DIALOG_OK"));
    });
    forNewPages.Run([&] {
        manager->ExecuteCommand(YOM_COMMAND_BACKGROUND_DIALOG, nullptr);
        return 1u;
    });
    EXPECT_EQ(red->GetBackgroundMode(), YOM_BACKGROUND_STRETCH) << "no page is named";
    EXPECT_EQ(Template()->GetBackgroundMode(), YOM_BACKGROUND_TILE);
    // The template is also stored in the document under this name, so it is checked there as well
    // as in the manager.
    YDKPtr<YOSObject> stored;
    EXPECT_TRUE(document->GetMetadata(L"PAGE_TEMPLATE_OBJECT", &stored));
    YDKPtr<YOMPage> storedPage = YOMAs<YOMPage>(stored);
    ASSERT_FALSE(storedPage.IsNull());
    EXPECT_EQ(storedPage->GetBackgroundMode(), YOM_BACKGROUND_TILE);
}

// ---- grid, page selection, password

TEST_F(PAGE_DIALOGS_SUITE, GridSpacingFrom1To1000)
{
    struct SpacingCase
    {
        const char* typed;
        bool accepted;
    };
    // Both ends of the range are allowed. The edit is read as a whole: 12a is refused and not
    // taken as 12, and a number too large for an integer is refused too.
    const SpacingCase cases[] = {{"1000", true}, {"1", true},    {"1001", false}, {"0", false},
                                 {"abc", false}, {"12a", false}, {"", false},     {"99999999999", false}};
    const std::string title = Text(L"STR_GRID_SETTINGS_TITLE");
    for (const SpacingCase& c : cases)
    {
        YSAGridSettingsDlg dialog(L"Lesson");
        // Set before DoModal, which fills the controls from it. None of the rows types 5, so an
        // untouched value can be recognised afterwards.
        dialog.SetGridSpacing(5);
        dialog.SetDisplayGrid(true);
        std::string message;
        Script script;
        script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
            GtkWindow* top = yoreltest::TopLevelTitled(title);
            EXPECT_EQ(TextOf(Control(dialog, L"EDIT_GRID_SPACING")), "5");
            EXPECT_EQ(Control(dialog, L"CHECK_BOX_DISPLAY_GRID")->GetCheck(), 1u);
            EXPECT_TRUE(Type(top, Control(dialog, L"EDIT_GRID_SPACING"), c.typed));
            Press(top, Text(L"STR_PAGE_DIALOG_OK"));
        });
        if (!c.accepted)
        {
            script.Then("the error", [] { return yoreltest::ShownMessageDialog() != nullptr; },
                        [&] { message = AnswerMessageBox(); });
            script.Then("still open", [&] {
                return yoreltest::ShownMessageDialog() == nullptr && yoreltest::TopLevelTitled(title) != nullptr;
            }, [&] { Press(yoreltest::TopLevelTitled(title), Text(L"STR_PAGE_DIALOG_CANCEL")); });
        }
        EXPECT_EQ(script.Run([&] { return dialog.DoModal(nullptr); }), c.accepted ? 1u : 2u) << c.typed;
        if (c.accepted)
        {
            EXPECT_EQ(dialog.GetGridSpacing(), std::atoi(c.typed));
        }
        else
        {
            // The refused text is not kept, and neither is anything else once the dialog is
            // cancelled.
            EXPECT_EQ(dialog.GetGridSpacing(), 5) << "no value changes";
            EXPECT_EQ(message, Utf8(YSAFillText(YSAModuleText(L"STR_GRID_SIZE_GENERAL_ERROR"), {L"1", L"1000"})));
        }
    }
}

TEST_F(PAGE_DIALOGS_SUITE, GridCommandStoresDefaultsOnlyWhenAsked)
{
    YDKPtr<YOMDocument> document = Document({Page(1366, 768)});
    YOMDocumentManagerImpl* manager = Manager(document);
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    // The stored default, which the first round must leave as it is.
    const int32_t defaultSpacing = settings->GetGridSpacing();
    const std::string title = Text(L"STR_GRID_SETTINGS_TITLE");
    // Both rounds use the same manager, so the second starts from what the first has set.
    for (bool save : {false, true})
    {
        const std::string spacing = save ? "40" : "30";
        Script script;
        script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
            GtkWindow* top = yoreltest::TopLevelTitled(title);
            // The edit is found by the manager's present spacing: in the second round that is 30,
            // from the first.
            TypeInEntry(top, std::to_string(manager->GetGridSpacing()), spacing);
            // Pressing the check box turns it over, so the display differs from its earlier state
            // after each round, whichever way it started.
            Press(top, Text(L"STR_DISPLAY_GRID"));
            if (save)
                Press(top, Text(L"STR_SAVE_SETTINGS"));
            Press(top, Text(L"STR_PAGE_DIALOG_OK"));
        });
        const bool displayBefore = manager->GetDisplayGrid() != 0;
        m_view->refreshes = 0;
        script.Run([&] {
            manager->ExecuteCommand(YOM_COMMAND_GRID_DIALOG, nullptr);
            return 1u;
        });
        EXPECT_EQ(manager->GetGridSpacing(), static_cast<uint32_t>(std::stoi(spacing)));
        EXPECT_NE(manager->GetDisplayGrid() != 0, displayBefore);
        EXPECT_EQ(m_view->refreshes, 1);
        if (!save)
        {
            // The spacing of 30 went to the manager alone, as the box for saving was not pressed.
            EXPECT_EQ(settings->GetGridSpacing(), defaultSpacing) << "only the manager's values change";
        }
        else
        {
            EXPECT_EQ(settings->GetGridSpacing(), 40);
            EXPECT_EQ(settings->GetDisplayGrid(), manager->GetDisplayGrid());
        }
    }
}

TEST_F(PAGE_DIALOGS_SUITE, PageRangesParseAsTyped)
{
    // The text, whether it can be read, and the pages it names, counted from 1.
    struct RangeCase
    {
        const wchar_t* text;
        bool valid;
        std::set<uint32_t> pages;
    };
    // For a document of 6 pages. Pages named twice count once. A range that runs backwards can be
    // read but names nothing, and 2- is read as page 2 alone. Spaces, a missing first number, a
    // trailing comma, page 0 and anything beyond page 6 make the whole text invalid, even when
    // other parts of it are good.
    const RangeCase cases[] = {
        {L"1-3,5", true, {1, 2, 3, 5}},
        {L"1-3, 5", false, {}},
        {L"99999999999", false, {}},
        {L"1234567", false, {}},
        {L"6", true, {6}},
        {L"7", false, {}},
        {L"5-7", false, {}},
        {L"2,2,1-2", true, {1, 2}},
        {L"3-1", true, {}},
        {L"0", false, {}},
        {L"-3", false, {}},
        {L"2-", true, {2}},
        {L"1--2", false, {}},
        {L"", false, {}},
        {L"1,", false, {}},
        {L"a", false, {}},
    };
    for (const RangeCase& c : cases)
    {
        std::set<uint32_t> pages;
        EXPECT_EQ(YSAParsePageRanges(c.text, 6, &pages), c.valid) << Utf8(c.text);
        // After a refusal nothing is claimed about the set, which may have been partly filled.
        if (c.valid)
        {
            EXPECT_EQ(pages, c.pages) << Utf8(c.text);
        }
    }
}

TEST_F(PAGE_DIALOGS_SUITE, PageSelectionAnswersPagesAndPictureSize)
{
    // Every page has its own width, so the widths tell which pages were answered and in what
    // order.
    YDKPtr<YOMDocument> document = Document({Page(100, 100), Page(200, 100), Page(300, 100), Page(400, 100)});
    const std::string title = Text(L"STR_PAGE_SELECTION_WINDOW");
    struct SelectionCase
    {
        const char* typed; // nothing: the radio is left alone
        const wchar_t* size;
        std::vector<float> widths; // of the listed pages; empty: refused
        int32_t pictureWidth;
    };
    // In the first row 4,1-2,2 becomes pages 1, 2 and 4. 1-5 goes beyond the four pages. 3-1 can
    // be read but names no page, so it is refused here too. The -1 in the last row is no width: it
    // only makes the list not empty, which marks the row as accepted.
    const SelectionCase cases[] = {
        {"4,1-2,2", L"STR_SIZE_ORIGINAL", {100, 200, 400}, 0},
        {"1-5", nullptr, {}, 640},
        {"3-1", nullptr, {}, 640},
        {nullptr, L"STR_SIZE_LARGE", {-1}, 1366},
    };
    for (const SelectionCase& c : cases)
    {
        std::unique_ptr<YSAPageSelectionQuestion> question = YSACreatePageSelectionQuestion(document, true, true);
        // The question is used through its interface; the window behind it is needed to reach the
        // controls.
        YSAPageSelectionWindow& dialog = static_cast<YSAPageSelectionWindow&>(*question);
        std::string message;
        Script script;
        script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
            GtkWindow* top = yoreltest::TopLevelTitled(title);
            EXPECT_EQ(Control(dialog, L"RADIO_ALL_PAGES")->GetCheck(), 1u);
            // The middle size is the choice at the start; it is the 640 expected of the rows that
            // choose none.
            EXPECT_EQ(SelectedText(Control(dialog, L"DROP_DOWN_PICTURE_SIZE")), Text(L"STR_SIZE_MEDIUM"));
            if (c.typed != nullptr)
            {
                EXPECT_TRUE(Type(top, Control(dialog, L"EDIT_CUSTOM_PAGES"), c.typed));
                EXPECT_EQ(Control(dialog, L"RADIO_CUSTOM_PAGES")->GetCheck(), 1u) << "typing picks the pages";
                // The two radio buttons exclude each other, so picking one has to clear the other.
                EXPECT_EQ(Control(dialog, L"RADIO_ALL_PAGES")->GetCheck(), 0u);
            }
            if (c.size != nullptr)
            {
                EXPECT_TRUE(Choose(top, Text(c.size)));
            }
            Press(top, Text(L"STR_PAGE_DIALOG_OK"));
        });
        if (c.widths.empty())
        {
            script.Then("the error", [] { return yoreltest::ShownMessageDialog() != nullptr; },
                        [&] { message = AnswerMessageBox(); });
            script.Then("still open", [&] {
                return yoreltest::ShownMessageDialog() == nullptr && yoreltest::TopLevelTitled(title) != nullptr;
            }, [&] { Press(yoreltest::TopLevelTitled(title), Text(L"STR_PAGE_DIALOG_CANCEL")); });
        }
        const uint32_t result = script.Run([&] { return question->DoModal(nullptr); });
        EXPECT_EQ(result, c.widths.empty() ? 2u : 1u) << (c.typed ? c.typed : "all");
        // Start values that are no size, so a call that wrote nothing would be noticed. The size
        // is asked for after a Cancel as well and is then still the one shown at the start.
        int32_t width = -1, height = -1;
        question->GetPictureSize(&width, &height);
        EXPECT_EQ(width, c.pictureWidth);
        if (c.widths.empty())
        {
            EXPECT_EQ(message, Text(L"STR_INVALID_PAGE_RANGE"));
            // A refused row was cancelled, so there is no list of pages to look at.
            continue;
        }
        const std::vector<YDKPtr<YOMObject>> listed = YOMObjectsOf(question->GetResult());
        if (c.typed == nullptr)
        {
            // With all pages chosen, the answer is one object, the document itself, in place of a
            // list of its four pages.
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_EQ(listed[0].Get(), static_cast<YOMObject*>(document.Get())) << "the document means all pages";
            continue;
        }
        std::vector<float> widths;
        for (const YDKPtr<YOMObject>& page : listed)
            widths.push_back(WidthOf(page));
        EXPECT_EQ(widths, c.widths) << "ascending, each page once";
    }
}

TEST_F(PAGE_DIALOGS_SUITE, PasswordAnswersTheTextOrNothing)
{
    const std::string title = Text(L"STR_NOTEBOOK_PASSWORD_TITLE");
    // The same text is typed in both rounds, so the button alone decides what comes back.
    for (bool ok : {true, false})
    {
        std::unique_ptr<YSAPasswordQuestion> question = YSACreatePasswordQuestion();
        YSAPasswordWindow& dialog = static_cast<YSAPasswordWindow&>(*question);
        Script script;
        script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
            GtkWindow* top = yoreltest::TopLevelTitled(title);
            YDKPtr<YWSWindow> edit = Control(dialog, L"EDIT_PASSWORD");
            // The user should be able to type at once, without clicking into the edit first.
            GtkWidget* focus = gtk_window_get_focus(top);
            EXPECT_TRUE(focus != nullptr && GTK_IS_ENTRY(focus)) << "the password edit has the focus";
            EXPECT_TRUE(Type(top, edit, "s3cret word"));
            Press(top, Text(ok ? L"STR_PAGE_DIALOG_OK" : L"STR_PAGE_DIALOG_CANCEL"));
        });
        EXPECT_EQ(script.Run([&] { return question->DoModal(nullptr); }), ok ? 1u : 2u);
        // After Cancel the typed text is not handed out; the answer is empty, just as if nothing
        // had been typed.
        EXPECT_EQ(question->GetPassword(), ok ? std::wstring(L"s3cret word") : std::wstring());
    }
}

TEST_F(PAGE_DIALOGS_SUITE, PageSettingsScreenshot)
{
    // A pale blue that the dialog's other parts are unlikely to have, so finding it on the screen
    // means that the page was painted.
    YDKPtr<YOMDocument> document = Document({Page(1366, 768, 0xFFE0F0FFu)});
    YSAPageSettingsDlg dialog(L"Lesson", document, nullptr, true, nullptr, 1366, 768);
    const std::string title = Text(L"STR_PAGE_SETUP_TITLE");
    Script script;
    script.Then("shown", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        GtkWindow* top = yoreltest::TopLevelTitled(title);
        YDKPtr<YWSWindow> preview = Control(dialog, L"WINDOW_PREVIEW");
        // The page's colour in the middle of the preview, the outline around.
        EXPECT_TRUE(yoreltest::PumpUntil(
            [&] { return PreviewPixel(preview, dialog.GetPreviewPage(), 683, 384) == 0xE0F0FFu; }));
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(top));
        gint x = 0, y = 0, w = 0, h = 0;
        gdk_window_get_origin(window, &x, &y);
        gdk_drawable_get_size(window, &w, &h);
        // Saved after the wait above, so the picture shows the preview already painted.
        yoreltest::SaveScreen("page_settings_dialog.png", x, y, w, h);
        Press(top, Text(L"STR_PAGE_DIALOG_CANCEL"));
    });
    EXPECT_EQ(script.Run([&] { return dialog.DoModal(nullptr); }), 2u);
}
#endif

} // namespace
