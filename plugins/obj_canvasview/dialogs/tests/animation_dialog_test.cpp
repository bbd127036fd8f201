// The animation dialog on an X server: the templates it offers an object,
// the entry and triggers it starts with, its preview on a clock of the
// test, OK in one undo step and Cancel changing nothing, and the built
// sample templates.
#include <unistd.h>

#include <climits>
#include <fstream>
#include <functional>

#include "AnimationTestSupport.h"
#include "YDKFacilities.h"
#include "YSAAnimationDlg.h"
#include "YSASampleFiles.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSWindowSystem.h"

namespace
{
using namespace animationtest;

// Googletest sets environments up in the order of their registration and tears them down in
// reverse. This one is registered last in this source, so its tables load once the window system
// and the model stand, and go before either of them.
class FacilitiesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // A fatal failure while an environment is set up keeps googletest from running the tests,
        // so no dialog is opened with its tables half loaded.
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_TRUE(LoadWindowSystemFacility());
    }
    // The archive's tables go before the model and the window system.
    void TearDown() override
    {
        g_oStringTable.Release();
        g_oWindowTable.Release();
        g_oResource.Release();
        // The reverse of the loading order: the window system facility was loaded second and goes
        // first.
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
    }
};

::testing::Environment* const g_animationWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_animationModelEnvironment =
    ::testing::AddGlobalTestEnvironment(new canvastest::ModelEnvironment());
::testing::Environment* const g_animationFacilities =
    ::testing::AddGlobalTestEnvironment(new FacilitiesEnvironment());

// The samples' names in their files' order.
const std::vector<std::wstring> kSampleNames = {
    L"Fly in from the left",        L"Fly in from the right",
    L"Fly in from the top",         L"Fly in from the bottom",
    L"Fly in from the top left",    L"Fly in from the top right",
    L"Fly in from the bottom left", L"Fly in from the bottom right",
    L"Fade in",                     L"Grow",
    L"Fly in from the left at a click of a trigger", L"Fade in at a click of the star",
};

// The dialog tests take this before and after a run to show that searching the template folders
// leaves the process in the folder it was in.
std::string CurrentFolder()
{
    // The zeroed buffer and the null check make a failed getcwd an empty string instead of an
    // undefined one.
    char path[PATH_MAX] = {};
    return getcwd(path, sizeof(path)) != nullptr ? path : "";
}

// Each test gets its own page with one rectangle, 200 x 150 with its centre at (600, 375), in a
// document that can undo. The static helpers drive the dialog the way a user's input would reach
// it: they set a control and then call the handler.
class AnimationDialog : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        m_object = Rect(500, 300, 700, 450, 0xFF2060C0u, 0.0f, 2.0f, 0xFF000000u);
        m_page = Page({m_object.Get()});
        m_document = DocumentOf(m_page);
        // Building the page must not count as an undo step, otherwise the tests that ask CanUndo
        // would see the set-up instead of the dialog's work.
        m_document->ResetUndo();
    }
    void TearDown() override
    {
        // The references are dropped before the base class tears down, so the model objects do not
        // outlive what the base set up for them.
        m_object.Release();
        m_page.Release();
        m_document.Release();
        AnimationTest::TearDown();
    }

    // Runs the dialog; `inside` runs once it shows and ends it.
    static uint32_t Run(YSAAnimationDlg& dialog, const std::function<void(YSAAnimationDlg&)>& inside)
    {
        // The result is the one the dialog ended with; the tests expect 1 after command 1 (OK) and
        // 2 after command 2 (Cancel).
        return pagedialogs::RunShown(dialog, inside);
    }
    static YDKPtr<YWSWindow> Control(YSAAnimationDlg& d, const wchar_t* name)
    {
        // The helpers use the control without a null check, so the name has to be one that the
        // dialog really has.
        YDKPtr<YWSWindow> control;
        d.GetDialog()->GetControl(name, 1, &control);
        return control;
    }
    static bool Enabled(YSAAnimationDlg& d, const wchar_t* name) { return Control(d, name)->IsEnabled() != 0; }
    static std::vector<std::wstring> Names(YSAAnimationDlg& d)
    {
        // The items are pairs of list id and template name. The "none" and "custom" entries are
        // not among them, so the tests compare against template names alone.
        std::vector<std::wstring> names;
        for (const auto& item : d.GetTemplateItems())
            names.push_back(item.second);
        return names;
    }
    static uint16_t Item(YSAAnimationDlg& d, const std::wstring& name)
    {
        // The first match wins, so a test that looks up an entry by name needs names that differ.
        for (const auto& item : d.GetTemplateItems())
            if (item.second == name)
                return item.first;
        // Records a failure without ending the test. The 0xFFFF returned is also the value with
        // which the dialog says that an entry does not exist.
        ADD_FAILURE() << "no template " << YDKToUTF8(name.c_str());
        return 0xFFFF;
    }
    // A choice in a list or drop-down, as its handler hears it.
    static void Select(YSAAnimationDlg& d, const wchar_t* control, uint16_t item)
    {
        // The handler is called here directly, so the test does not depend on an event being
        // delivered. The ASSERT leaves this helper alone, not the calling test: after a refused
        // selection the handler is skipped and the test goes on.
        YDKPtr<YWSWindow> window = Control(d, control);
        ASSERT_TRUE(window->SetSelection(item));
        d.OnWindowListSelectionChanged(window);
    }
    static void Pick(YSAAnimationDlg& d, const std::wstring& name) { Select(d, L"LIST_ANIMATIONS", Item(d, name)); }
    static void PlayOn(YSAAnimationDlg& d, const wchar_t* item)
    {
        // The drop-down's item ids come from the window table by their names, so the table has to
        // be loaded, which FacilitiesEnvironment sees to.
        Select(d, L"DROP_DOWN_ANIMATE_ON", g_oWindowTable->GetItemId(item));
    }
    static std::vector<std::wstring> TriggerTexts(YSAAnimationDlg& d)
    {
        std::vector<std::wstring> texts;
        YDKPtr<YWSWindow> triggers = Control(d, L"DROP_DOWN_TRIGGERS");
        // Items are addressed by id, not by position, so each position is first turned into its
        // id. An item without text becomes an empty string and still counts in the comparison.
        for (uint32_t i = 0; i < triggers->GetItemCount(); ++i)
        {
            YDKPtr<YOSString> text;
            triggers->GetItemText(triggers->GetItemIdAt(i), &text);
            texts.push_back(text.IsNull() ? L"" : text->GetBuffer());
        }
        return texts;
    }
    // The preview's pixel (0xRRGGBB) at the page point, drawn at 400 x 225.
    static uint32_t PreviewPixel(YSAAnimationDlg& d, float x, float y)
    {
        // Size and sample point belong together: the drawing is asked for at this size and the fit
        // below is worked out from the same two numbers.
        const float width = 400, height = 225;
        YDKPtr<YGSGraphics> picture;
        EXPECT_TRUE(g_oGraphicsFactory->CreateBitmapImage(uint32_t(width), uint32_t(height), &picture));
        d.DrawPreview(picture, width, height);
        YGSBitmapImage* image = nullptr;
        picture->GetImage(&image);
        std::vector<uint32_t> pixels(size_t(width * height));
        image->GetPixelData(pixels.data());
        // The page is expected to be fitted into a margin of 10 and centred. Here the height
        // decides: min(380 / 1366, 205 / 768) = 0.2669, so the page is 364.6 wide, left is 17.7
        // and top is 10. The page point (600, 375) then falls on pixel (177, 110).
        const float scale = std::min((width - 20) / 1366, (height - 20) / 768);
        const float left = 10 + ((width - 20) - 1366 * scale) / 2;
        const float top = 10 + ((height - 20) - 768 * scale) / 2;
        const size_t px = size_t(left + x * scale), py = size_t(top + y * scale);
        // Rows follow each other without gaps, 400 pixels each, so pixel (177, 110) is element
        // 44177. The mask drops the top byte, so that colours compare as 0xRRGGBB.
        return pixels[py * size_t(width) + px] & 0xFFFFFF;
    }
    static bool Close(uint32_t a, uint32_t b)
    {
        // Compares each colour channel by itself and lets it differ by up to 12, so blending and
        // rounding in the drawing do not matter. Red 0x20 against 0x2C passes, against 0x2D it
        // fails; the object's blue and the white page are far apart.
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 12)
                return false;
        return true;
    }

    // The rectangle that the dialogs are opened for; it is the first child of the page's layer,
    // and a trigger added by OK comes after it.
    YDKPtr<YOMObject> m_object;
    YDKPtr<YOMPage> m_page;
    YDKPtr<YOMDocument> m_document;
};

// With no template there is no "none" entry either: the list is wholly empty, and nothing can be
// confirmed.
TEST_F(AnimationDialog, WithoutTemplatesTheListIsEmptyAndOkDisabled)
{
    const std::string folder = CurrentFolder();
    YSAAnimationDlg dialog(m_object, m_page);
    EXPECT_EQ(Run(dialog,
                  [&](YSAAnimationDlg& d) {
                      EXPECT_TRUE(Names(d).empty());
                      EXPECT_EQ(Control(d, L"LIST_ANIMATIONS")->GetItemCount(), 0u);
                      EXPECT_FALSE(Enabled(d, L"BUTTON_OK"));
                      // The command is sent straight to the handler and so passes by the disabled
                      // button. The handler itself has to refuse it, and the dialog must still be
                      // there for the Cancel below.
                      d.OnWindowCommand(d.GetDialog(), 1);
                      EXPECT_TRUE(d.GetDialog()->IsVisible()) << "OK without a choice does nothing";
                      d.OnWindowCommand(d.GetDialog(), 2);
                  }),
              2u);
    EXPECT_EQ(CurrentFolder(), folder);
}

// FLAGS is a mask of object types a template is not meant for, so a matching bit hides the
// template from the object.
TEST_F(AnimationDialog, TemplatesThatDoNotSuitTheObjectAreHidden)
{
    // The attribute is read as hexadecimal, so the type is written that way. The buffer of 16 has
    // ample room for the eight digits of a 32-bit type and the terminator.
    const std::wstring rectType = [&] {
        wchar_t text[16];
        std::swprintf(text, 16, L"%X", m_object->GetType());
        return std::wstring(text);
    }();
    std::vector<TemplateSpec> specs(6);
    specs[0].name = L"Plain";
    specs[1].name = L"No rectangles";
    specs[1].settings = L"<ANIMATION_FLAGS FLAGS=\"" + rectType + L"\"/>";
    specs[2].name = L"No groups";
    // Hexadecimal 100 is the bit that stands for groups as such, whatever they contain.
    specs[2].settings = L"<ANIMATION_FLAGS FLAGS=\"100\"/>";
    specs[3].name = L"Bad flags";
    // Text that is not a number counts as no mask at all, so this template stays visible for both
    // objects.
    specs[3].settings = L"<ANIMATION_FLAGS FLAGS=\"zz\"/>";
    specs[4].name = L""; // skipped
    specs[5].name = L"No target";
    // A template page without a target object is still offered, although it has no steps to give.
    specs[5].target = false;
    for (TemplateSpec& spec : specs)
        spec.show = {Fade(0)};
    SaveTemplates(m_user, "a.ink", specs);
    // Neither stray file may add an entry or keep the templates of a.ink from being listed. Each
    // temporary stream closes at the end of its statement, so the text is on disk before the
    // dialog looks.
    std::ofstream(m_user + "/animations/b.ink") << "not a lesson";
    std::ofstream(m_user + "/animations/c.txt") << "not a template";
    YDKPtr<YOMObject> inner = Rect(100, 100, 200, 200);
    YDKPtr<YOMObject> group = Group({inner.Get()});
    Layer(m_page)->AppendChild(group);
    struct Case
    {
        YOMObject* object;
        std::vector<std::wstring> names;
    };
    // The group loses "No groups" by its own bit and "No rectangles" because of the rectangle
    // inside it: the mask is also held against a group's children.
    const Case cases[] = {
        {m_object, {L"Plain", L"No groups", L"Bad flags", L"No target"}},
        {group, {L"Plain", L"Bad flags", L"No target"}},
    };
    const std::string folder = CurrentFolder();
    for (const Case& c : cases)
    {
        YSAAnimationDlg dialog(c.object, m_page);
        Run(dialog, [&](YSAAnimationDlg& d) {
            EXPECT_EQ(Names(d), c.names);
            // "none" first, selected for an object without animation.
            EXPECT_NE(d.GetNoneItem(), 0xFFFF);
            EXPECT_EQ(Control(d, L"LIST_ANIMATIONS")->GetItemIdAt(0), d.GetNoneItem());
            EXPECT_EQ(Control(d, L"LIST_ANIMATIONS")->GetSelection(), d.GetNoneItem());
            // Unlike the empty list of the test before, "none" is a choice that can be confirmed.
            EXPECT_TRUE(Enabled(d, L"BUTTON_OK"));
            // A template without a target only removes.
            Pick(d, L"No target");
            EXPECT_FALSE(d.IsPreviewRunning());
            d.OnWindowCommand(d.GetDialog(), 2);
        });
    }
    EXPECT_EQ(CurrentFolder(), folder);
}

// The entry selected at the start is found by comparing the object's ANIMATION_GUID with those of
// the templates; the kind of animation found on the object decides how it is said to play.
TEST_F(AnimationDialog, StartsOnTheObjectsTemplateOrCustom)
{
    std::vector<TemplateSpec> specs(2);
    specs[0].name = L"First";
    specs[0].guid = L"{11111111-1111-1111-1111-111111111111}";
    specs[1].name = L"Second";
    specs[1].guid = L"{22222222-2222-2222-2222-222222222222}";
    for (TemplateSpec& spec : specs)
        spec.show = spec.click = {Fade(0)};
    SaveTemplates(m_application, "t.ink", specs);
    const YOM_TRANSITION step = Fade(0);
    struct Case
    {
        const char* what;
        const wchar_t* guid;
        // Zero leaves the object without animation; other values are the kind under which the step
        // is added.
        uint32_t kind;
        const wchar_t* entry; // a template's name, "custom" or "none"
        const wchar_t* animateOn;
    };
    // The guid pointers reach into specs, which must therefore not change while the cases are in
    // use. The last case has steps but no guid, so no template can claim it and it shows as
    // "custom".
    const Case cases[] = {
        {"no animation", nullptr, 0, L"none", L"ITEM_ON_APPEAR"},
        {"the second template on appear", specs[1].guid.c_str(), YOM_ANIMATION_ON_SHOW, L"Second", L"ITEM_ON_APPEAR"},
        {"the first on click", specs[0].guid.c_str(), YOM_ANIMATION_ON_CLICK, L"First", L"ITEM_ON_CLICK"},
        {"a foreign animation", nullptr, YOM_ANIMATION_ON_CLICK, L"custom", L"ITEM_ON_CLICK"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        YDKPtr<YOMObject> object = Rect(100, 100, 300, 200);
        // The objects of earlier cases stay on the page; each dialog has to look at the one it was
        // given.
        Layer(m_page)->AppendChild(object);
        if (c.kind != 0)
            Animation(object)->Add(c.kind, 0, &step);
        if (c.guid != nullptr)
            SetText(object, L"ANIMATION_GUID", c.guid);
        YSAAnimationDlg dialog(object, m_page);
        Run(dialog, [&](YSAAnimationDlg& d) {
            const std::wstring entry = c.entry;
            const uint16_t expected = entry == L"none"     ? d.GetNoneItem()
                                      : entry == L"custom" ? d.GetCustomItem()
                                                           : Item(d, entry);
            // An entry that the dialog does not have is 0xFFFF. Without this check a list with
            // nothing selected might agree with it by accident.
            EXPECT_NE(expected, 0xFFFF);
            EXPECT_EQ(Control(d, L"LIST_ANIMATIONS")->GetSelection(), expected);
            EXPECT_EQ(Control(d, L"DROP_DOWN_ANIMATE_ON")->GetSelection(), g_oWindowTable->GetItemId(c.animateOn));
            // "custom" describes what the object already has and is no template, so OK is off
            // while it is selected.
            EXPECT_EQ(Enabled(d, L"BUTTON_OK"), entry != L"custom");
            d.OnWindowCommand(d.GetDialog(), 2);
        });
    }
}

// Three permissions are told apart here: 3 demands a trigger, so the list has no "None"; 2 leaves
// it open, with "None" first; 1 forbids it, and the list is disabled.
TEST_F(AnimationDialog, TheTriggerListFollowsPermissionsAndWhenItPlays)
{
    std::vector<TemplateSpec> specs(3);
    specs[0].name = L"Must";
    specs[0].settings = L"<TRIGGER PERMISSIONS=\"3\" POSITION=\"3\"/>";
    specs[0].triggers = {{L"Trigger_Star", L"Star"}};
    specs[1].name = L"May";
    specs[1].settings = L"<TRIGGER PERMISSIONS=\"2\" POSITION=\"40\"/>";
    specs[1].triggers = {{L"Trigger_Button", L"Button"}, {L"Trigger_Circle", L"Circle"}};
    specs[2].name = L"Never";
    specs[2].settings = L"<TRIGGER PERMISSIONS=\"1\"/>";
    specs[2].triggers = {{L"Trigger_Button", L"Button"}};
    // Both kinds get a step, so each template can play whichever way the test switches to.
    for (TemplateSpec& spec : specs)
        spec.show = spec.click = {Fade(0)};
    SaveTemplates(m_user, "t.ink", specs);
    YSAAnimationDlg dialog(m_object, m_page);
    Run(dialog, [&](YSAAnimationDlg& d) {
        // The same control is held throughout; each pick fills it anew, so item ids are asked for
        // again and not kept from an earlier filling.
        YDKPtr<YWSWindow> triggers = Control(d, L"DROP_DOWN_TRIGGERS");
        // Played as the page is shown (the second item): no trigger.
        Pick(d, L"May");
        EXPECT_EQ(triggers->GetSelection(), triggers->GetItemIdAt(0));
        EXPECT_FALSE(Enabled(d, L"DROP_DOWN_TRIGGERS"));
        PlayOn(d, L"ITEM_ON_CLICK");
        EXPECT_EQ(TriggerTexts(d), (std::vector<std::wstring>{L"None", L"Button", L"Circle"}));
        EXPECT_TRUE(Enabled(d, L"DROP_DOWN_TRIGGERS"));
        EXPECT_EQ(triggers->GetSelection(), d.GetTriggerNoneItem());
        // The choice to play on click outlasts the change of template, so the new trigger list is
        // enabled at once.
        Pick(d, L"Must");
        EXPECT_EQ(TriggerTexts(d), (std::vector<std::wstring>{L"Star"}));
        // With a required trigger there is no item for "None", and the first real trigger is
        // selected instead.
        EXPECT_EQ(d.GetTriggerNoneItem(), 0xFFFF);
        EXPECT_TRUE(Enabled(d, L"DROP_DOWN_TRIGGERS"));
        EXPECT_EQ(triggers->GetSelection(), triggers->GetItemIdAt(0));
        Pick(d, L"Never");
        EXPECT_FALSE(Enabled(d, L"DROP_DOWN_TRIGGERS"));
        Pick(d, L"Must");
        // Playing as the page is shown overrides even a required trigger: the list goes back to
        // its first item and is disabled.
        PlayOn(d, L"ITEM_ON_APPEAR");
        EXPECT_EQ(triggers->GetSelection(), triggers->GetItemIdAt(0));
        EXPECT_FALSE(Enabled(d, L"DROP_DOWN_TRIGGERS"));
        d.OnWindowCommand(d.GetDialog(), 2);
    });
}

TEST_F(AnimationDialog, ThePreviewPlaysInFiftyMillisecondTicksOnTheClock)
{
    InstallSamples(m_application);
    // The clock reads this variable by reference. It is declared before the dialog and so outlives
    // it.
    uint32_t now = 100000;
    YSAAnimationDlg dialog(m_object, m_page);
    dialog.SetClock([&] { return now; });
    const float cx = 600, cy = 375; // the object's centre
    Run(dialog, [&](YSAAnimationDlg& d) {
        // Before a choice the preview shows the object at rest, so its centre has the fill colour
        // of the rectangle.
        EXPECT_TRUE(Close(PreviewPixel(d, cx, cy), 0x2060C0)) << std::hex << PreviewPixel(d, cx, cy);
        Pick(d, L"Fly in from the left");
        EXPECT_TRUE(d.IsPreviewRunning());
        EXPECT_EQ(d.GetLastPreviewTick(), now);
        // At the start the object is off the page.
        EXPECT_TRUE(Close(PreviewPixel(d, cx, cy), 0xFFFFFF)) << std::hex << PreviewPixel(d, cx, cy);
        // Another sender's tick of the same event advances nothing.
        YOS_EVENT_RECORD record{};
        record.size = YOS_EVENT_RECORD_SHORT_SIZE;
        record.id = YOSMakeEventId(YOMEventType(YOM_TYPE_OBJECT_VIEW), YOM_OBJECT_VIEW_GROUP_TIMER, 1);
        YDKPtr<YOSEvent> foreign;
        EXPECT_TRUE(g_oEventFactory->CreateEvent(&record, &foreign));
        // 60 ms would be enough for a frame. If the foreign event were taken for the dialog's own
        // timer, the last tick would move from 100000 to 100060.
        now += 60;
        d.OnEvent(foreign);
        EXPECT_EQ(d.GetLastPreviewTick(), now - 60);
        // Ticks within 49 ms of the last frame do not advance.
        now -= 30;
        // The clock now stands at 100030, 30 ms after the last frame, so even the dialog's own
        // timer must leave the frame as it is.
        d.OnPreviewTimer();
        EXPECT_EQ(d.GetLastPreviewTick(), now - 30);
        const uint32_t start = now - 30;
        int ticks = 0;
        // The limit of 100 ticks, five seconds on this clock, ends the loop if the preview never
        // stops.
        while (d.IsPreviewRunning() && ticks < 100)
        {
            now += 50;
            d.OnPreviewTimer();
            ++ticks;
            if (d.IsPreviewRunning())
            {
                EXPECT_EQ(d.GetLastPreviewTick(), now);
            }
        }
        // One second of fly-in: about twenty frames, then it stops by itself.
        EXPECT_FALSE(d.IsPreviewRunning());
        // The first tick of the loop comes at 80 ms and the rest follow 50 apart, so the possible
        // ends are 80, 130 and so on up to 1030 and 1080. The two bounds admit just these last
        // two.
        EXPECT_GE(now - start, 1000u);
        EXPECT_LE(now - start, 1100u);
        EXPECT_TRUE(Close(PreviewPixel(d, cx, cy), 0x2060C0)) << std::hex << PreviewPixel(d, cx, cy);
        // A tick after the end finds nothing to advance.
        now += 50;
        d.OnPreviewTimer();
        // The last tick is still the one that ended the preview; a stopped preview does not follow
        // the clock.
        EXPECT_EQ(d.GetLastPreviewTick(), now - 50);
        // Each new choice stops the former preview and starts its own.
        Pick(d, L"Fade in");
        EXPECT_TRUE(d.IsPreviewRunning());
        // "none" has nothing to play, so choosing it leaves the preview standing.
        Select(d, L"LIST_ANIMATIONS", d.GetNoneItem());
        EXPECT_FALSE(d.IsPreviewRunning());
        Pick(d, L"Grow");
        EXPECT_TRUE(d.IsPreviewRunning());
        d.OnWindowCommand(d.GetDialog(), 2);
        // Cancel has to stop the preview while the handler runs, not first when the dialog object
        // is destroyed.
        EXPECT_FALSE(d.IsPreviewRunning());
    });
    EXPECT_FALSE(dialog.IsPreviewRunning());
}

// The preview plays on a page and an object of its own. Steps are found on the preview object,
// while the real object, its page and the undo list must look untouched afterwards.
TEST_F(AnimationDialog, CancelChangesNothingAlthoughThePreviewPlayed)
{
    InstallSamples(m_application);
    const YOSRECT before = Bounds(m_object);
    YSAAnimationDlg dialog(m_object, m_page);
    EXPECT_EQ(Run(dialog,
                  [&](YSAAnimationDlg& d) {
                      PlayOn(d, L"ITEM_ON_CLICK");
                      Pick(d, L"Fly in from the left at a click of a trigger");
                      EXPECT_TRUE(d.IsPreviewRunning());
                      EXPECT_GT(Animation(d.GetPreviewObject())->GetCount(YOM_ANIMATION_ON_CLICK), 0u);
                      // A trigger choice only stops the preview.
                      Select(d, L"DROP_DOWN_TRIGGERS", Control(d, L"DROP_DOWN_TRIGGERS")->GetItemIdAt(1));
                      EXPECT_FALSE(d.IsPreviewRunning());
                      // The item was already selected, but the handler runs again and starts the
                      // preview anew.
                      PlayOn(d, L"ITEM_ON_CLICK");
                      EXPECT_TRUE(d.IsPreviewRunning());
                      EXPECT_EQ(Layer(d.GetPreviewPage())->GetChildCount(), 1u) << "no trigger in the preview";
                      d.OnWindowCommand(d.GetDialog(), 2);
                  }),
              2u);
    EXPECT_FALSE(dialog.IsPreviewRunning());
    EXPECT_TRUE(Near(Bounds(m_object), before));
    EXPECT_EQ(Animation(m_object)->GetCount(YOM_ANIMATION_ALL), 0u);
    // Applying an animation would give the object a name and a click feature, so these keys would
    // show a change that the bounds do not.
    EXPECT_FALSE(Has(m_object, L"OBJECT_NAME"));
    EXPECT_FALSE(Has(m_object, L"ONCLICK"));
    EXPECT_EQ(Layer(m_page)->GetChildCount(), 1u);
    EXPECT_FALSE(m_document->CanUndo());
}

TEST_F(AnimationDialog, OkAppliesInOneUndoStepWithItsTrigger)
{
    InstallSamples(m_application);
    // The object starts with another click feature, to show that OK replaces it and that undo
    // brings it back.
    SetText(m_object, L"ONCLICK", L"HYPERLINK");
    SetText(m_object, L"HYPERLINK", L"https://example.org/");
    // The two texts above must not be steps of their own, since the test counts on a single Undo
    // emptying the list.
    m_document->ResetUndo();
    const YOSRECT before = Bounds(m_object);
    YSAAnimationDlg dialog(m_object, m_page);
    EXPECT_EQ(Run(dialog,
                  [&](YSAAnimationDlg& d) {
                      PlayOn(d, L"ITEM_ON_CLICK");
                      Pick(d, L"Fly in from the left at a click of a trigger");
                      Select(d, L"DROP_DOWN_TRIGGERS", Control(d, L"DROP_DOWN_TRIGGERS")->GetItemIdAt(1));
                      d.OnWindowCommand(d.GetDialog(), 1);
                      EXPECT_FALSE(d.IsPreviewRunning());
                  }),
              1u);
    ASSERT_EQ(Layer(m_page)->GetChildCount(), 2u);
    // A trigger is appended to the layer, so it follows the object it belongs to.
    YDKPtr<YOMObject> trigger = YOMChildrenOf(Layer(m_page))[1];
    EXPECT_EQ(Text(m_object, L"ONCLICK"), L"ANIMATION");
    EXPECT_FALSE(Has(m_object, L"HYPERLINK")) << "the click's former feature goes";
    // The object finds its trigger by name, so the name written here has to be the one the trigger
    // ended up with on this page.
    EXPECT_EQ(Text(m_object, L"ANIMATES"), Text(trigger, L"OBJECT_NAME"));
    EXPECT_EQ(Text(m_object, L"ANIMATION_GUID"), L"{A8BBE592-0266-4A43-AF46-E7C2232B7568}");
    EXPECT_EQ(Animation(m_object)->GetCount(YOM_ANIMATION_ON_CLICK), 2u);
    EXPECT_TRUE(Near(Bounds(m_object), before));
    // Just left of the object (POSITION 0x20 of the sample).
    EXPECT_TRUE(Near(Bounds(trigger).right, before.left)) << Show(Bounds(trigger));
    ASSERT_TRUE(m_document->CanUndo());
    m_document->Undo();
    // One Undo has taken everything back and left nothing to undo, which is what shows that steps,
    // metadata and trigger were a single step.
    EXPECT_FALSE(m_document->CanUndo());
    EXPECT_EQ(Layer(m_page)->GetChildCount(), 1u);
    EXPECT_EQ(Animation(m_object)->GetCount(YOM_ANIMATION_ALL), 0u);
    EXPECT_EQ(Text(m_object, L"ONCLICK"), L"HYPERLINK");
    EXPECT_EQ(Text(m_object, L"HYPERLINK"), L"https://example.org/");
    EXPECT_FALSE(Has(m_object, L"OBJECT_NAME"));
    EXPECT_FALSE(Has(m_object, L"ANIMATION_GUID"));
    EXPECT_TRUE(Near(Bounds(m_object), before));

    // "None" removes the animation and its trigger, also in one step.
    YSAAnimationDlg again(m_object, m_page);
    m_document->Redo();
    ASSERT_EQ(Layer(m_page)->GetChildCount(), 2u);
    EXPECT_EQ(Run(again,
                  [&](YSAAnimationDlg& d) {
                      EXPECT_EQ(Control(d, L"LIST_ANIMATIONS")->GetSelection(),
                                Item(d, L"Fly in from the left at a click of a trigger"));
                      Select(d, L"LIST_ANIMATIONS", d.GetNoneItem());
                      d.OnWindowCommand(d.GetDialog(), 1);
                  }),
              1u);
    // The trigger was placed on the page by the animation, so removing the animation takes it away
    // as well.
    EXPECT_EQ(Layer(m_page)->GetChildCount(), 1u);
    EXPECT_EQ(Animation(m_object)->GetCount(YOM_ANIMATION_ALL), 0u);
    EXPECT_FALSE(Has(m_object, L"ANIMATES"));
}

// Each sample once on a rectangle and on a group, on click with its first
// trigger and as the page is shown.
TEST_F(AnimationDialog, TheSampleTemplatesLoadListAndApply)
{
    InstallSamples(m_application);
    YSAAnimationDlg dialog(m_object, m_page);
    Run(dialog, [&](YSAAnimationDlg& d) {
        // The order is compared too: the list has to follow the order of the files, not that of
        // the names.
        EXPECT_EQ(Names(d), kSampleNames);
        d.OnWindowCommand(d.GetDialog(), 2);
    });
    const std::vector<YSA_SAMPLE_FILE> files = YSAListSampleFiles(L"animations", L".ink");
    ASSERT_EQ(files.size(), kSampleNames.size());
    for (const YSA_SAMPLE_FILE& file : files)
    {
        SCOPED_TRACE(YDKToUTF8(file.name.c_str()));
        YDKPtr<YOMObject> document = YSALoadSampleDocument(file, L"Animation template");
        ASSERT_FALSE(document.IsNull());
        YDKPtr<YOMObject> templatePage = YOMChildrenOf(document).front();
        // Each sample needs a target, since a template without one would only remove animations
        // and leave no steps to check below.
        YDKPtr<YOMObject> target = YSATemplateTarget(templatePage);
        ASSERT_FALSE(target.IsNull());
        const std::vector<YDKPtr<YOMObject>> onPage = YOMChildrenOf(Layer(templatePage));
        // The target comes first on the template's layer and the triggers follow. A sample with
        // the target alone gives a null trigger, which the choice accepts as none.
        YDKPtr<YOMObject> trigger = onPage.size() > 1 ? onPage[1] : YDKPtr<YOMObject>();
        for (YSAAnimateOn on : {YSAAnimateOn::Click, YSAAnimateOn::Appear})
            for (bool grouped : {false, true})
            {
                // Object and page are new in each round, so steps or triggers of an earlier round
                // cannot be mistaken for results.
                YDKPtr<YOMObject> rect = Rect(500, 300, 700, 450);
                // The group holds just this rectangle and has its bounds, so the same numbers hold
                // for both.
                YDKPtr<YOMObject> object = grouped ? Group({rect.Get()}) : rect;
                YDKPtr<YOMPage> page = Page({object.Get()});
                YSA_ANIMATION_CHOICE choice;
                choice.templatePage = templatePage;
                choice.animateOn = on;
                choice.trigger = trigger;
                choice.source = file.name;
                ASSERT_TRUE(YSASetAnimationOnObject(object, page, choice));
                const bool click = on == YSAAnimateOn::Click;
                const std::vector<YOM_TRANSITION> steps =
                    Steps(object, click ? YOM_ANIMATION_ON_CLICK : YOM_ANIMATION_ON_SHOW);
                ASSERT_FALSE(steps.empty());
                EXPECT_EQ(Text(object, L"ANIMATION_GUID"), Text(target, L"ANIMATION_GUID"));
                // A trigger is added under two conditions, a click animation and a template that
                // has one; otherwise the object remains alone.
                EXPECT_EQ(Layer(page)->GetChildCount(), click && trigger ? 2u : 1u);
                EXPECT_TRUE(Near(Bounds(object), YOSRECT{500, 300, 700, 450})) << "at rest in its place";
                const YOM_TRANSITION& first = steps.front();
                if (first.effect == YOM_EFFECT_MOTION)
                {
                    // The start lies wholly off the page.
                    const float x = YOMTransitionFloat(first.parameter), y = first.value;
                    // The motion's first place is the corner of the 200 x 150 object. With x =
                    // -200 its right edge is at 0 and it passes; with x = -199 and y = 300 one
                    // column would still show, and it fails.
                    EXPECT_TRUE(x + 200 <= 0 || x >= 1366 || y + 150 <= 0 || y >= 768) << x << ", " << y;
                }
                else if (first.effect == YOM_EFFECT_TRANSPARENCY)
                    EXPECT_EQ(first.parameter & 0xFF, 0u);
                else
                {
                    // A sample that neither moves nor fades at first has to grow, starting at a
                    // tenth of the size.
                    EXPECT_EQ(first.effect, YOM_EFFECT_SCALE);
                    EXPECT_TRUE(Near(YOMTransitionFloat(first.parameter), 0.1f, 0.001f));
                }
            }
    }
}
} // namespace
