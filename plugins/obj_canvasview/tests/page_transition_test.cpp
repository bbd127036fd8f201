// The page transition dialog on the real window system, graphics and object
// model on an X server, over the built sample lessons: the equality rule,
// where samples are looked up and which are skipped, the list it starts
// with, the preview's ticks and frames, and what OK and Cancel change.
#include <gtk/gtk.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "PageDialogTestSupport.h"
#include "WindowTestSupport.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMPageObjects.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "YSAPageTransitionDlg.h"
#include "YorelTestSupport.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// The same root answers for the loader, the object factory and the serializer manager below, so it
// must exist before either environment or a fixture starts.
YOSRoot* TransitionCoreRoot()
{
    return yoreltest::Process().core->Root();
}

// Loads the object model's plug-in and fills the global resource, string, image and window tables
// that the dialog reads. It is registered after the window system's environment. googletest sets
// environments up in the order of registration and tears them down in reverse, so the window
// system is there for the whole life of these tables.
class TransitionModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(TransitionCoreRoot()->GetInterface(IID_YOSLoader, m_loader.Receive()));
        ASSERT_TRUE(m_loader->LoadModule(yoreltest::Wide(OBJECTMODEL_PLUGIN).c_str(), &m_module));
        // Loading gives just the module. The fixture asks the root for the object factory and the
        // serializer manager, so the module has to be added to the root as well.
        ASSERT_TRUE(TransitionCoreRoot()->AddModule(m_module));
        ASSERT_TRUE(g_oResourceFactory->OpenResource(L"obj_canvasview.yrf", L"resource.xml", &g_oResource));
        YDKPtr<YOSResourceProperty> table;
        ASSERT_TRUE(g_oResource->GetProperty(L"STRINGTABLE", &table));
        table.QueryInterface(g_oStringTable);
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_TRUE(LoadWindowSystemFacility());
        // The tests look up item ids by name through this table, so a missing table stops the run
        // here and not in the middle of a dialog.
        ASSERT_FALSE(g_oWindowTable.IsNull());
    }
    void TearDown() override
    {
        // The reverse of SetUp: resources go first, then the module leaves the root, and then its
        // code is unloaded. The loader is released last because it does the unloading.
        g_oStringTable.Release();
        g_oResource.Release();
        TransitionCoreRoot()->RemoveModule(m_module);
        m_loader->UnloadModule(m_module);
        m_loader.Release();
    }

private:
    YDKPtr<YOSLoader> m_loader;
    YOSModule* m_module = nullptr;
};

::testing::Environment* const g_transitionWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_transitionModelEnvironment =
    ::testing::AddGlobalTestEnvironment(new TransitionModelEnvironment());

// Builds a transition of set 1 without flags. The parameter and the value are the two words whose
// meaning depends on the effect. The equality cases that need another set or other flags change
// the result by hand.
YOM_TRANSITION Step(uint32_t effect, uint32_t parameter = 0, float value = 0.0f, float duration = 1.0f)
{
    return YOM_TRANSITION{1, effect, 0, 0.0f, duration, parameter, value};
}

TEST(TransitionEquality, FollowsTheEffectsWords)
{
    // A parameter is stored as a 32-bit word even where the effect reads it as a float. These
    // three give 0.5, a value 0.00005 away that counts as equal, and one 0.1 away that does not.
    const uint32_t half = YOMTransitionWord(0.5f);
    const uint32_t halfish = YOMTransitionWord(0.50005f);
    const uint32_t other = YOMTransitionWord(0.6f);
    struct Case
    {
        YOM_TRANSITION a;
        YOM_TRANSITION b;
        bool equal;
    };
    YOM_TRANSITION otherSet = Step(512);
    otherSet.setId = 2;
    YOM_TRANSITION otherFlags = Step(512);
    otherFlags.flags = 1;
    // Effect 0 compares both words as floats with a small tolerance, so 0.5 against 0.50005 is
    // equal while 1.0 against 1.1 is not. For effect 512 the words 0x1FF and 0x2FF share the low
    // byte 0xFF and are equal, while 0x10 and 0x11 differ. Durations have a tolerance too: 0.00005
    // apart passes, 0.001 apart does not.
    const Case cases[] = {
        {Step(0, half, 1.0f), Step(0, halfish, 1.00005f), true},
        {Step(0, half, 1.0f), Step(0, half, 1.1f), false},
        {Step(2, half, 1.0f), Step(2, other, 1.0f), false},
        {Step(1, half, 1.0f), Step(1, halfish, 9.0f), true}, // the last word is not read
        {Step(32, half), Step(32, other), false},
        {Step(16, 1), Step(16, 1, 5.0f), true},
        {Step(16, 1), Step(16, 2), false},
        {Step(256, half), Step(256, halfish), false}, // integers: exact
        {Step(512, 0x1FF), Step(512, 0x2FF), true},   // the low byte only
        {Step(512, 0x10), Step(512, 0x11), false},
        {Step(77, 1, 1.0f), Step(77, 2, 2.0f), true}, // nothing further
        {Step(512), Step(16), false},
        {Step(512, 0, 0, 1.0f), Step(512, 0, 0, 1.00005f), true},
        {Step(512, 0, 0, 1.0f), Step(512, 0, 0, 1.001f), false},
        {Step(512), otherSet, false},
        {Step(512), otherFlags, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // Tested both ways round, since a comparison that picks its rule from one side could give
        // different answers when the arguments are swapped.
        EXPECT_EQ(YSATransitionsEqual(c.a, c.b), c.equal) << "case " << index;
        EXPECT_EQ(YSATransitionsEqual(c.b, c.a), c.equal) << "case " << index;
        ++index;
    }
}

// Gives each test fresh object model globals and the two standard folders in which the dialog
// looks for samples. A test puts files there with Install, builds pages and a document, and drives
// the dialog from a callback while it is shown.
class PageTransition : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(YOMRegisterEventTypes());
        // Empties the global first, so that Receive fills a pointer that holds nothing.
        YOMGlobals().objectFactory.Release();
        ASSERT_TRUE(TransitionCoreRoot()->GetInterface(IID_YOMObjectFactory, YOMGlobals().objectFactory.Receive()));
        ASSERT_TRUE(
            TransitionCoreRoot()->GetInterface(IID_YOMSerializerManager, YOMGlobals().serializerManager.Receive()));
        m_user = Folder(YOS_FOLDER_USER);
        m_application = Folder(YOS_FOLDER_APPLICATION);
        // With an empty path Install's target would become "/transitions" at the root of the file
        // system. A failure here keeps the test's body from running.
        ASSERT_FALSE(m_user.empty());
        ASSERT_FALSE(m_application.empty());
    }
    void TearDown() override
    {
        // Samples left behind would appear in the next test's list, and the test without samples
        // depends on both folders being gone.
        for (const std::string& folder : {m_user, m_application})
            std::system(("rm -rf '" + folder + "/transitions'").c_str());
        YOMGlobals().serializerManager.Release();
        YOMGlobals().objectFactory.Release();
    }

    static std::string Folder(uint32_t id) { return pagedialogs::StandardFolder(id); }
    // Copies the built samples (all, or those named) into the folder's
    // "transitions".
    static void Install(const std::string& folder, const std::vector<std::string>& names = {})
    {
        // The folder is quoted for the shell, but the sample pattern is not, so that the shell
        // expands "*.ink". An empty list of names means all samples. TRANSITION_SAMPLES_DIR must
        // be a string literal, because it is joined to its neighbours at compile time.
        const std::string target = folder + "/transitions";
        std::system(("mkdir -p '" + target + "'").c_str());
        if (names.empty())
            std::system(("cp " TRANSITION_SAMPLES_DIR "/*.ink '" + target + "/'").c_str());
        for (const std::string& name : names)
            std::system(("cp " TRANSITION_SAMPLES_DIR "/" + name + " '" + target + "/'").c_str());
    }

    // A white page of 1366 by 768 with one empty layer. A null step leaves it without transitions;
    // otherwise the step is its single one.
    YDKPtr<YOMPage> Page(const YOM_TRANSITION* step)
    {
        YDKPtr<YOMPage> page;
        YDKPtr<YOMObject> layer;
        YOMGlobals().objectFactory->CreateLayer(nullptr, nullptr, &layer);
        YDKPtr<YOSList> layers = YOMNewList();
        layers->AddTail(layer);
        YOMGlobals().objectFactory->CreatePage(nullptr, 1366, 768, 0xFFFFFFFFu, layers, &page);
        if (step != nullptr)
            YOMAs<YOMAnimation>(page.Get())->Add(YOM_ANIMATION_TRANSITION, 0, step);
        return page;
    }
    // Puts the pages into a new document in the order given. FinishBuild and PrepareForUse come
    // after the pages are in. The document then has no undo step, which the test of OK and Cancel
    // relies on when it checks CanUndo.
    YDKPtr<YOMDocument> Document(std::vector<YDKPtr<YOMPage>> pages)
    {
        YDKPtr<YOSList> list = YOMNewList();
        for (const YDKPtr<YOMPage>& page : pages)
            list->AddTail(page);
        YDKPtr<YOMDocument> document;
        YOMGlobals().objectFactory->CreateDocument(nullptr, list, &document);
        document->FinishBuild();
        document->PrepareForUse();
        return document;
    }
    // Copies a page's transitions in order, so a result taken before an undo or another dialog
    // does not change with the page.
    static std::vector<YOM_TRANSITION> Steps(YOMObject* page)
    {
        std::vector<YOM_TRANSITION> steps;
        YDKPtr<YOMAnimation> animation = YOMAs<YOMAnimation>(page);
        for (uint32_t i = 0; i < animation->GetCount(YOM_ANIMATION_TRANSITION); ++i)
        {
            YOM_TRANSITION step{};
            animation->Get(YOM_ANIMATION_TRANSITION, i, &step);
            steps.push_back(step);
        }
        return steps;
    }
    // Runs the dialog; `inside` runs once it shows and ends it.
    static uint32_t Run(YSAPageTransitionDlg& dialog, const std::function<void(YSAPageTransitionDlg&)>& inside)
    {
        // The return value is the dialog's result, which in these tests equals the command the
        // callback sent: 1 for OK, 2 for Cancel.
        return pagedialogs::RunShown(dialog, inside);
    }
    static YDKPtr<YWSWindow> Control(YSAPageTransitionDlg& dialog, const wchar_t* name)
    {
        YDKPtr<YWSWindow> control;
        dialog.GetDialog()->GetControl(name, 1, &control);
        return control;
    }
    // To be asked from inside the Run callback, while the dialog has its controls.
    static bool OkEnabled(YSAPageTransitionDlg& dialog)
    {
        return Control(dialog, L"BUTTON_OK")->IsEnabled() != 0;
    }

    std::string m_user;
    std::string m_application;
};

TEST_F(PageTransition, SamplesComeFromTheUsersFolderThenTheApplicationsWithoutTransitionFirst)
{
    // Push lies in both folders but is listed once, and it comes before Fade because the user's
    // folder is read first. "No transition" leads the list although it comes from the
    // application's folder.
    Install(m_application);
    Install(m_user, {"page_push.ink"});
    // Skipped: a damaged file, a file without "page" in its name.
    std::ofstream(m_user + "/transitions/page_damaged.ink") << "not a lesson";
    // The content is a valid sample, so the name alone is the reason why this file is skipped.
    std::system(("cp " TRANSITION_SAMPLES_DIR "/page_fade.ink '" + m_user + "/transitions/fade_notes.ink'").c_str());
    // The arguments are the document, the list of selected pages, the template for new pages, and
    // whether the dialog works on the current page. Loading samples needs none of the three
    // objects.
    YSAPageTransitionDlg dialog(nullptr, nullptr, nullptr, false);
    ASSERT_TRUE(dialog.LoadSamples());
    ASSERT_EQ(dialog.GetSampleCount(), 7u);
    const std::vector<std::wstring> expected = {L"No transition",      L"Push",
                                                L"Fade",               L"Wipe from the bottom",
                                                L"Wipe from the left", L"Wipe from the right",
                                                L"Wipe from the top"};
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(dialog.GetSampleLabel(i), expected[i]) << i;
    // "No transition" is a sample like the others, with a page that has an empty list of steps.
    EXPECT_EQ(YOMAs<YOMAnimation>(dialog.GetSample(0).Get())->GetCount(YOM_ANIMATION_TRANSITION), 0u);
}

TEST_F(PageTransition, NoSamplesLeaveTheDialogClosed)
{
    // First the folders do not exist at all, then one exists but holds a single unreadable file.
    // Both must end the same way: DoModal returns 2, the result of Cancel. It is called directly
    // and not through Run, as there is no shown dialog for a callback to end.
    YSAPageTransitionDlg none(nullptr, nullptr, nullptr, false);
    EXPECT_FALSE(none.LoadSamples());
    EXPECT_EQ(none.DoModal(nullptr), 2u);
    std::system(("mkdir -p '" + m_user + "/transitions'").c_str());
    std::ofstream(m_user + "/transitions/page_damaged.ink") << "not a lesson";
    YSAPageTransitionDlg damaged(nullptr, nullptr, nullptr, false);
    EXPECT_FALSE(damaged.LoadSamples());
    EXPECT_EQ(damaged.DoModal(nullptr), 2u);
}

TEST_F(PageTransition, ANameThatIsNoStringShowsTheFileName)
{
    Install(m_user, {"page_fade.ink"});
    // A copy of the fade sample whose TRANSITION is plain text.
    YDKPtr<YOMSerializer> ink;
    ASSERT_TRUE(YOMGlobals().serializerManager->FindSerializer(L"ink", &ink));
    YDKPtr<YOSList> loaded = YOMNewList();
    const std::wstring source = YDKFromUTF8((m_user + "/transitions/page_fade.ink").c_str());
    // The serializer reports success as 0, for Load as well as for Save.
    ASSERT_EQ(ink->Load(loaded, source.c_str(), nullptr, nullptr, 1), 0u);
    // The loaded list starts with the document, and the document's first child is the page that
    // carries the label in its metadata.
    YDKPtr<YOMObject> document = YOMObjectsOf(loaded).front();
    YDKPtr<YOMObject> page = YOMChildrenOf(document).front();
    YDKPtr<YOSString> text;
    g_oObjectFactory->CreateString(L"Fade", &text);
    page->SetMetadata(L"TRANSITION", text, 0);
    const std::wstring target = YDKFromUTF8((m_user + "/transitions/page_plain.ink").c_str());
    ASSERT_EQ(ink->Save(loaded, target.c_str(), 1366, 768, nullptr, nullptr, 0), 0u);
    YSAPageTransitionDlg dialog(nullptr, nullptr, nullptr, false);
    ASSERT_TRUE(dialog.LoadSamples());
    // Both files hold the same fade and both are listed, so samples with equal transitions under
    // different file names are not merged. There is no "No transition" item here because its file
    // was not installed.
    ASSERT_EQ(dialog.GetSampleCount(), 2u);
    EXPECT_EQ(dialog.GetSampleLabel(0), L"Fade");
    EXPECT_EQ(dialog.GetSampleLabel(1), L"page_plain.ink");
}

// The item the list starts on and OK's state, by the dialog's page or the
// selected pages.
TEST_F(PageTransition, StartsOnTheSampleOfThePageOrOfTheSelection)
{
    Install(m_application);
    // These match the built samples in effect, parameter and duration. The third differs from the
    // wipe in its duration alone, 7 against 1, and that is enough to match no sample.
    const YOM_TRANSITION fade = Step(512, 0, 0, 1.0f);
    const YOM_TRANSITION wipe = Step(16, 0, 0, 1.0f);
    const YOM_TRANSITION odd = Step(16, 0, 0, 7.0f);
    struct Case
    {
        // Names the case in a failure message.
        const char* name;
        // One entry for each page of the document; null makes a page without transitions.
        std::vector<const YOM_TRANSITION*> pages;
        // True takes the document's current page, which is the first one in a new document. That
        // is why a fade followed by a plain page starts on "Fade". False passes all the pages as
        // the selection.
        bool useCurrent;
        std::wstring label; // empty: nothing chosen
    };
    const Case cases[] = {
        {"page without transitions", {nullptr}, true, L"No transition"},
        {"page with a fade", {&fade, nullptr}, true, L"Fade"},
        {"page with no sample's transition", {&odd}, true, L""},
        {"selection of equal pages", {&wipe, &wipe}, false, L"Wipe from the left"},
        {"selection of differing pages", {&wipe, &fade}, false, L""},
    };
    for (const Case& c : cases)
    {
        std::vector<YDKPtr<YOMPage>> pages;
        for (const YOM_TRANSITION* step : c.pages)
            pages.push_back(Page(step));
        YDKPtr<YOMDocument> document = Document(pages);
        YDKPtr<YOSList> selection = YOMNewList();
        for (const YDKPtr<YOMPage>& page : pages)
            selection->AddTail(page);
        YSAPageTransitionDlg dialog(document, c.useCurrent ? nullptr : selection.Get(), nullptr, c.useCurrent);
        // Keeps a callback that never ran apart from one that found nothing chosen, which gives an
        // empty label.
        std::wstring chosen = L"(not run)";
        bool ok = false;
        EXPECT_EQ(Run(dialog,
                      [&](YSAPageTransitionDlg& d) {
                          const int32_t index = d.GetSelectedSample();
                          chosen = index < 0 ? L"" : d.GetSampleLabel(uint32_t(index));
                          ok = OkEnabled(d);
                          d.OnWindowCommand(d.GetDialog(), 2);
                      }),
                  2u)
            << c.name;
        EXPECT_EQ(chosen, c.label) << c.name;
        // OK is enabled exactly when a sample is chosen, so a mixed selection cannot be confirmed
        // until the user picks one.
        EXPECT_EQ(ok, !c.label.empty()) << c.name;
    }
}

TEST_F(PageTransition, PreviewAdvancesOnlyAFrameApartAndShowsIt)
{
    Install(m_application, {"page_fade.ink", "page_none.ink"});
    const YOM_TRANSITION fade = Step(512, 0, 0, 1.0f);
    YDKPtr<YOMDocument> document = Document({Page(&fade)});
    YSAPageTransitionDlg dialog(document, nullptr, nullptr, true);
    Run(dialog, [&](YSAPageTransitionDlg& d) {
        ASSERT_EQ(d.GetSampleLabel(uint32_t(d.GetSelectedSample())), L"Fade");
        ASSERT_TRUE(d.IsPreviewRunning());
        YDKPtr<YGSGraphics> first, second, third;
        ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(200, 150, &first));
        ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(200, 150, &second));
        ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(200, 150, &third));
        // PreviewTick takes the time as an argument, so the test counts from the last frame's own
        // time and does not have to wait.
        const uint32_t start = d.GetLastFrameTime();
        d.PreviewTick(start + 10);
        d.DrawPreview(first, 200, 150);
        // Ticks within 49 ms of the frame: no new frame.
        for (uint32_t late : {1u, 20u, 49u})
        {
            d.PreviewTick(start + late);
            EXPECT_EQ(d.GetLastFrameTime(), start) << late;
        }
        d.DrawPreview(second, 200, 150);
        d.PreviewTick(start + 300);
        EXPECT_EQ(d.GetLastFrameTime(), start + 300);
        d.DrawPreview(third, 200, 150);
        // Reads the pixels of the three drawings back: the first and second belong to the same
        // frame, the third to the frame 300 ms later.
        YGSBitmapImage* a = nullptr;
        YGSBitmapImage* b = nullptr;
        YGSBitmapImage* c = nullptr;
        first->GetImage(&a);
        second->GetImage(&b);
        third->GetImage(&c);
        std::vector<uint32_t> pa(200 * 150), pb(200 * 150), pc(200 * 150);
        a->GetPixelData(pa.data());
        b->GetPixelData(pb.data());
        c->GetPixelData(pc.data());
        EXPECT_EQ(pa, pb);
        // The middle of the page: more of the sample shows 300 ms on.
        EXPECT_NE(pa[75 * 200 + 100], pc[75 * 200 + 100]);
        d.OnWindowCommand(d.GetDialog(), 2);
    });
    // Closing the dialog also stops the preview, which was running when the callback began.
    EXPECT_FALSE(dialog.IsPreviewRunning());
}

TEST_F(PageTransition, OkCopiesTheStepsInOneUndoStepAndCancelChangesNothing)
{
    Install(m_application);
    // Effect 16 with parameter 2 and 3 seconds: a step that is easily told from the fade, so a
    // page that kept or regained it can be recognised by its effect.
    const YOM_TRANSITION wipe = Step(16, 2, 0, 3.0f);
    YDKPtr<YOMDocument> document = Document({Page(nullptr), Page(&wipe), Page(nullptr)});
    document->SetCurrentPageIndex(1);
    YDKPtr<YOMPage> pageTemplate = Page(nullptr);
    // Makes the choices a user would. List items are numbered from YSA_TRANSITION_FIRST_ITEM in
    // the order of the samples, so sample 2 is that number plus 2. A null target keeps what the
    // dialog preselected. The check box decides whether the template for new pages gets the steps
    // too.
    const auto choose = [&](YSAPageTransitionDlg& d, const wchar_t* label, const wchar_t* target, bool newPages) {
        for (uint32_t i = 0; i < d.GetSampleCount(); ++i)
            if (d.GetSampleLabel(i) == label)
                Control(d, L"LIST_TRANSITIONS")->SetSelection(uint16_t(YSA_TRANSITION_FIRST_ITEM + i));
        if (target != nullptr)
        {
            ASSERT_TRUE(Control(d, L"DROP_DOWN_APPLY_TO")->SetSelection(g_oWindowTable->GetItemId(target)));
        }
        Control(d, L"CHECK_BOX_SET_NEW_PAGE_SIZE")->SetCheck(newPages ? 1 : 0);
    };
    {
        // The same choices as in the block below but ended with Cancel, so a change found here
        // could not have come from OK.
        YSAPageTransitionDlg dialog(document, nullptr, pageTemplate, true);
        EXPECT_EQ(Run(dialog,
                      [&](YSAPageTransitionDlg& d) {
                          choose(d, L"Fade", L"ITEM_APPLY_TO_DOCUMENT", true);
                          d.OnWindowCommand(d.GetDialog(), 2);
                      }),
                  2u);
        EXPECT_TRUE(Steps(YOMChildrenOf(document)[0]).empty());
        EXPECT_EQ(Steps(YOMChildrenOf(document)[1]).size(), 1u);
        EXPECT_TRUE(Steps(pageTemplate).empty());
        EXPECT_FALSE(document->CanUndo());
    }
    {
        YSAPageTransitionDlg dialog(document, nullptr, pageTemplate, true);
        EXPECT_EQ(Run(dialog,
                      [&](YSAPageTransitionDlg& d) {
                          choose(d, L"Fade", L"ITEM_APPLY_TO_DOCUMENT", true);
                          d.OnWindowCommand(d.GetDialog(), 1);
                      }),
                  1u);
    }
    // Exactly one step on every page: the middle page's wipe was replaced, not joined by the fade.
    for (const YDKPtr<YOMObject>& page : YOMChildrenOf(document))
    {
        const std::vector<YOM_TRANSITION> steps = Steps(page);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].effect, 512u);
    }
    ASSERT_EQ(Steps(pageTemplate).size(), 1u);
    YDKPtr<YOSObject> stored;
    // OK also stores the template in the document's metadata under this name.
    EXPECT_TRUE(document->GetMetadata(L"PAGE_TEMPLATE_OBJECT", &stored));
    ASSERT_TRUE(document->CanUndo());
    document->Undo();
    // One Undo used up the whole history, so the changes to all three pages formed a single step.
    EXPECT_FALSE(document->CanUndo());
    EXPECT_TRUE(Steps(YOMChildrenOf(document)[0]).empty());
    EXPECT_EQ(Steps(YOMChildrenOf(document)[1])[0].effect, 16u);
    // The selected pages only, through the list of a page sorter.
    YDKPtr<YOSList> selection = YOMNewList();
    // The third page is not the current one, which is still the second. A dialog that ignored the
    // selection would therefore change the wrong page.
    selection->AddTail(YOMChildrenOf(document)[2]);
    YSAPageTransitionDlg selected(document, selection, nullptr, false);
    EXPECT_EQ(Run(selected,
                  [&](YSAPageTransitionDlg& d) {
                      EXPECT_EQ(Control(d, L"DROP_DOWN_APPLY_TO")->GetSelection(),
                                g_oWindowTable->GetItemId(L"ITEM_APPLY_TO_SELECTED_PAGES"));
                      choose(d, L"Push", nullptr, false);
                      d.OnWindowCommand(d.GetDialog(), 1);
                  }),
              1u);
    // The first page stays empty and the second keeps its restored wipe; Push, effect 256, is on
    // the third alone.
    EXPECT_TRUE(Steps(YOMChildrenOf(document)[0]).empty());
    EXPECT_EQ(Steps(YOMChildrenOf(document)[1])[0].effect, 16u);
    EXPECT_EQ(Steps(YOMChildrenOf(document)[2])[0].effect, 256u);
}
} // namespace
