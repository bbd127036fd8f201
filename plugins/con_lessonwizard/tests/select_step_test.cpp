// The select step: where its category lists stand over the scaled boxes
// and how the feedback row is laid out (tables of the rule's cases), and in
// runs of the dialog over the demo pack: the preview and its lists, a
// topic that fills its categories, a value chosen twice, Next only for a
// whole choice, the feedback stored, a stored activity restored or not, and
// a teacher who picks habitat, land and water with the pointer.
#include <cmath>

#include "WizardTestSupport.h"
#include "SelectStepSupport.h"
#include "XdotoolHand.h"

namespace wizardui
{
namespace
{
using yoreltest::PumpFor;
using yoreltest::PumpUntil;

// Calls the placement rule directly with plain numbers, so no dialog is needed. The float
// comparisons can be exact because a scale of 0.5 and whole offsets give results that binary
// floats hold without rounding.
TEST(SelectStepRules, CategoryListsStandOverTheirScaledBoxes)
{
    const struct
    {
        // Box position and width in page units, then the left edge and width expected on screen.
        // The first case goes: 200 * 0.5 + 10 puts the box's left edge at 110 and 100 * 0.5 makes
        // it 50 wide; 3 off both sides leaves 44, and the left edge expected is 114.
        float x, width;
        float left, shown;
    } cases[] = {
        // Scale 0.5, offsets (10, 20), boxes 40 high at y 100, lists 24 high.
        {200, 100, 114, 44},  // inset by 3 into the 50-wide box
        {200, 500, 139, 194}, // 250 wide on screen: 194 centred on the box
        {200, 400, 114, 194}, // exactly 200 on screen: still inset
        {0, 10, 14, 0},       // a box narrower than the inset: no width
    };
    for (const auto& c : cases)
    {
        // The on-screen width counts up to 200 before the inset, so 194 is the widest list. A box
        // 500 wide shows as 250 and still gets 194, starting at 139 rather than 114; a box 10 wide
        // shows as 5, less than the 6 taken off, and the width stops at 0 instead of going
        // negative.
        const YIC_DROP_DOWN_PLACE place = YICPlaceCategoryDropDown(0.5f, 10, 20, c.x, 100, c.width, 40, 24);
        EXPECT_EQ(place.left, c.left) << c.width;
        EXPECT_EQ(place.width, c.shown) << c.width;
        // The top is the same in all cases: the box starts at 20 + 0.5 * 100 = 70 and is 20 high
        // on screen, so a 24 high list centred on it begins 2 above, at 68.
        EXPECT_EQ(place.top, 68) << c.width;
    }
}

TEST(SelectStepRules, TheFeedbackRowFitsItsTextsOrTheStep)
{
    // Entry texts 60 and 80 wide, a label 70 wide, the filter 4 from the top.
    const YIC_FEEDBACK_ROW wide = YICLayFeedbackRow(60, 80, 70, 4, 24, 400);
    // The wider of the two entry texts decides: 80 plus 30 gives 110, and the 60 wide text plays
    // no part.
    EXPECT_EQ(wide.filterWidth, 110);
    EXPECT_EQ(wide.rowWidth, 197);
    // The filter's distance from the top is kept below it as well: 4 + 24 + 4 = 32.
    EXPECT_EQ(wide.rowHeight, 32);
    // The row width is a float, so centring keeps the half: (400 - 197) / 2 = 101.5, where whole
    // numbers would give 101.
    EXPECT_EQ((400 - wide.rowWidth) / 2, 101.5f);
    // The same texts in a step 150 wide, less than the 197 the row would like. The row takes the
    // step's full width and the filter gives way, from 110 down to 68, while the label keeps its
    // 70.
    const YIC_FEEDBACK_ROW narrow = YICLayFeedbackRow(60, 80, 70, 4, 24, 150);
    EXPECT_EQ(narrow.filterWidth, 68);
    EXPECT_EQ(narrow.rowWidth, 150);
}

using SelectStepTest = WizardTest;

TEST_F(SelectStepTest, ThePreviewCarriesTheListsAndOnlyAWholeChoiceEnablesNext)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    const uint32_t result = RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [](YICLessonWizardWindowImpl* run) {
        ToSelectStep(run, L"Sort into two groups");
        YICTopicSelectionStep* step = Select(run);
        ASSERT_NE(step, nullptr);
        YWSWindow* next = run->GetButton(YIC_WIZARD_NEXT);
        // Nothing is chosen yet, so Next has to start disabled; the later checks on it mean
        // something only from this state.
        EXPECT_FALSE(next->IsEnabled());
        ASSERT_NE(step->GetTemplatePage(), nullptr);
        YDKPtr<YOMObject> container;
        ASSERT_TRUE(step->GetTemplatePage()->GetObjectContainer(&container));
        EXPECT_EQ(container->GetChildCount(), 0u) << "the template keeps the page's objects";

        // The page fills the preview along its tighter axis, centred along the other.
        const YOSRECT preview = step->GetPreviewRect();
        YOSTransform* fit = step->GetPageTransform();
        ASSERT_NE(fit, nullptr);
        // The preview's right and bottom edges are inclusive, hence the + 1: a preview from 0 to
        // 511 is 512 wide and gives 512 / 1024 = 0.5. The smaller of the two ratios is the one at
        // which the 1024 by 768 page fits both ways.
        const double scale = std::min((preview.right + 1 - preview.left) / 1024.0,
                                      (preview.bottom + 1 - preview.top) / 768.0);
        EXPECT_NEAR(fit->GetM11(), scale, 1e-6);
        EXPECT_NEAR(fit->GetM22(), scale, 1e-6);

        // One list on each category box, by the rule, disabled until the
        // topic has its attribute; the topic list starts on its prompt.
        YDKPtr<YICActivityData> data = DataOf(run);
        // These entries belong to the activity data the open dialog works on, so reading them
        // again after a choice shows what the step wrote there.
        const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics = YICTopicsOf(data->templateInfo->topics);
        ASSERT_EQ(topics.size(), 1u);
        const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories =
            YICCategoriesOf(topics[0]->GetValue().categories);
        ASSERT_EQ(categories.size(), 2u);
        for (uint32_t c = 0; c < 2; ++c)
        {
            YWSWindow* list = step->GetCategoryDropDown(0, c);
            ASSERT_NE(list, nullptr);
            const YIC_OBJECT_RECT& box = categories[c]->GetValue().categoryRect;
            float x = 0, y = 0, w = 0, h = 0;
            list->GetPosition(&x, &y);
            list->GetSize(&w, &h);
            // The rule gets the list's own height h, since the vertical centring depends on how
            // tall the real control came out, and the scale and offsets of the page's transform,
            // so page and lists are held to the same mapping.
            const YIC_DROP_DOWN_PLACE place =
                YICPlaceCategoryDropDown(float(fit->GetM11()), float(fit->GetDX()), float(fit->GetDY()), box.x,
                                         box.y, box.width, box.height, h);
            EXPECT_EQ(x, place.left) << c;
            EXPECT_NEAR(y, place.top, 1.0) << c;
            EXPECT_EQ(w, place.width) << c << " box " << box.x << "," << box.y << " " << box.width << "x" << box.height
                                      << " scale " << fit->GetM11();
            EXPECT_FALSE(list->IsEnabled()) << c;
            // The list must also be reachable by its control name, built from topic and category
            // index. Comparing ids shows that both ways lead to the same control.
            YDKPtr<YWSWindow> named;
            const std::wstring name = L"TOPIC_0_CATEGORY_" + std::to_wstring(c);
            ASSERT_TRUE(step->GetWindow()->GetControl(name.c_str(), 0, &named));
            EXPECT_EQ(named->GetId(), list->GetId());
        }
        YWSWindow* topic = step->GetTopicDropDown(0);
        ASSERT_NE(topic, nullptr);
        EXPECT_EQ(Shown(topic), "Choose a topic");

        // The topic fills and enables its categories, each on its prompt.
        Choose(step, topic, "habitat");
        // The choice has to reach the activity data and not just the control on screen.
        EXPECT_EQ(topics[0]->GetValue().chosenItem.IsNull(), false);
        for (uint32_t c = 0; c < 2; ++c)
        {
            EXPECT_TRUE(step->GetCategoryDropDown(0, c)->IsEnabled());
            EXPECT_EQ(Shown(step->GetCategoryDropDown(0, c)), "Choose a category");
        }
        // While the prompt was there the list held one entry more than the topic has attributes.
        // Equal counts show that the first choice removed it, so a teacher can't go back to it
        // from the menu.
        EXPECT_EQ(topic->GetItemCount(), topics[0]->GetValue().attributes->GetCount()) << "the prompt went";
        EXPECT_FALSE(next->IsEnabled());
        Choose(step, step->GetCategoryDropDown(0, 0), "land");
        // One of two categories is not a whole choice, so Next stays off until the second has its
        // value too.
        EXPECT_FALSE(next->IsEnabled());
        Choose(step, step->GetCategoryDropDown(0, 1), "water");
        EXPECT_TRUE(next->IsEnabled());

        // The same value in the other category takes the first back to its prompt.
        Choose(step, step->GetCategoryDropDown(0, 1), "land");
        EXPECT_EQ(Shown(step->GetCategoryDropDown(0, 0)), "Choose a category");
        EXPECT_EQ(Shown(step->GetCategoryDropDown(0, 1)), "land");
        EXPECT_FALSE(next->IsEnabled());
        Choose(step, step->GetCategoryDropDown(0, 0), "water");
        EXPECT_TRUE(next->IsEnabled());

        // The screen: the page white in the preview on the step's colour,
        // the lists over the boxes.
        PumpFor(std::chrono::milliseconds(300));
        SaveDialogScreen("lessonwizard_select_step.png");
        const float s = float(fit->GetM11()), dx = float(fit->GetDX()), dy = float(fit->GetDY());
        // dx and dy are the page's top left corner within the step, so 5 in from there is bare
        // page. The other point is 4 above the page's top edge at its middle, 512 being half the
        // page's width of 1024.
        const YOSPOINT inside = OnScreen(step->GetWindow(), dx + 5, dy + 5);
        const YOSPOINT outside = OnScreen(step->GetWindow(), dx + 512 * s, dy - 4);
        EXPECT_EQ(yoreltest::ScreenPixel(int(inside.x), int(inside.y)), 0xFFFFFFu);
        EXPECT_NE(yoreltest::ScreenPixel(int(outside.x), int(outside.y)), 0xFFFFFFu) << "the step's own colour";
        for (uint32_t c = 0; c < 2; ++c)
        {
            const YIC_OBJECT_RECT& box = categories[c]->GetValue().categoryRect;
            // Maps the box's centre from page units to the step with the same scale and offsets. A
            // white pixel there would mean bare page with no list over it.
            const YOSPOINT middle =
                OnScreen(step->GetWindow(), dx + s * (box.x + box.width / 2), dy + s * (box.y + box.height / 2));
            EXPECT_NE(yoreltest::ScreenPixel(int(middle.x), int(middle.y)), 0xFFFFFFu) << "a list on box " << c;
        }

        // The topic row centred at the top; the feedback row's label before its list.
        float stepWidth = 0, stepHeight = 0, rowWidth = 0, rowHeight = 0, rowX = 0, rowY = 0;
        step->GetWindow()->GetClientSize(&stepWidth, &stepHeight);
        step->GetTopicLayout()->GetSize(&rowWidth, &rowHeight);
        step->GetTopicLayout()->GetPosition(&rowX, &rowY);
        EXPECT_GT(rowWidth, 100);
        EXPECT_EQ(rowX, (stepWidth - rowWidth) / 2);
        EXPECT_EQ(rowY, 10);
        YDKPtr<YWSWindow> label;
        ASSERT_TRUE(step->GetFeedbackLayout()->GetControl(L"TEXT_FEEDBACK", 1, &label));
        float labelWidth = 0, labelHeight = 0;
        label->GetSize(&labelWidth, &labelHeight);
        // Label and list have different parents' coordinates, so both points are turned into
        // screen positions first: the label's right edge may touch the list's left edge but not
        // pass it.
        EXPECT_LE(OnScreen(label, labelWidth, 0).x, OnScreen(step->GetFeedbackFilter(), 0, 0).x);

        // Feedback: immediate by default, delayed when chosen.
        YDKPtr<YICActivityData> stored;
        // A fresh object, apart from the dialog's own data, so that what is found in it afterwards
        // came from Store.
        stored.Attach(new YICActivityData());
        step->Store(stored);
        EXPECT_EQ(stored->feedback, YIC_FEEDBACK_IMMEDIATE);
        EXPECT_FALSE(stored->activityPage.IsNull());
        step->GetFeedbackFilter()->SetSelection(step->GetDelayedId());
        step->Store(stored);
        EXPECT_EQ(stored->feedback, YIC_FEEDBACK_DELAYED);
        // With no entry selected Store must leave the style alone. The object still holds delayed
        // from the call before, so a fall back to the immediate default would show here.
        step->GetFeedbackFilter()->SetSelection(YWS_ID_NONE);
        step->Store(stored);
        EXPECT_EQ(stored->feedback, YIC_FEEDBACK_DELAYED) << "neither entry leaves the style";

        run->Cancel();
    });
    EXPECT_EQ(result, YIC_WIZARD_CANCELLED);
}

TEST_F(SelectStepTest, TwoTopicsShowTheFirstOnTheLeft)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [](YICLessonWizardWindowImpl* run) {
        ToSelectStep(run, L"Sort by two topics");
        YICTopicSelectionStep* step = Select(run);
        ASSERT_NE(step, nullptr);
        YWSWindow* layout = step->GetTopicLayout();
        ASSERT_NE(layout, nullptr);
        YDKPtr<YWSWindow> one, two;
        ASSERT_TRUE(layout->GetControl(L"TOPIC_ONE_DROPDOWN", 1, &one));
        ASSERT_TRUE(layout->GetControl(L"TOPIC_TWO_DROPDOWN", 1, &two));
        // The index order runs against the control names: topic 0 sits in TOPIC_TWO_DROPDOWN and
        // topic 1 in TOPIC_ONE_DROPDOWN. Code that pairs them by name would swap the two topics.
        EXPECT_EQ(step->GetTopicDropDown(0)->GetId(), two->GetId());
        EXPECT_EQ(step->GetTopicDropDown(1)->GetId(), one->GetId());
        float x1 = 0, x2 = 0;
        // Positions are settled by the event loop, so they are read again on each pass until the
        // left list has a real position and the other stands more than 50 to its right. x1 and x2
        // live outside the lambda so that a failure can print the last values.
        EXPECT_TRUE(PumpUntil([&] {
            x1 = OnScreen(two, 0, 0).x;
            x2 = OnScreen(one, 0, 0).x;
            return x1 > 0 && x1 + 50 < x2;
        })) << "the first topic's list stands on the left: " << x1 << " " << x2;
        for (uint32_t t = 0; t < 2; ++t)
            for (uint32_t c = 0; c < 2; ++c)
                EXPECT_NE(step->GetCategoryDropDown(t, c), nullptr) << t << " " << c;
        run->Cancel();
    });
}

TEST_F(SelectStepTest, AStoredActivityRestoresItsChoicesOrAnswersOne)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    // The stored style is changed to delayed because immediate is what a new step stores by
    // default; a restore that did nothing would otherwise pass.
    YDKPtr<YOSXMLElement> delayed = Description({{"FEEDBACK=\"IMMEDIATE\"", "FEEDBACK=\"DELAYED\""}});
    RunWhileOpen(dialog, YIC_WIZARD_EDIT, delayed, [](YICLessonWizardWindowImpl* run) {
        // Editing opens the wizard beyond the select step, so one step back is needed to reach it.
        run->Back();
        ASSERT_EQ(run->GetManager()->GetStep(), YIC_STEP_SELECT);
        YICTopicSelectionStep* step = Select(run);
        EXPECT_EQ(Shown(step->GetTopicDropDown(0)), "habitat");
        EXPECT_EQ(Shown(step->GetCategoryDropDown(0, 0)), "land");
        EXPECT_EQ(Shown(step->GetCategoryDropDown(0, 1)), "water");
        EXPECT_EQ(step->GetFeedbackFilter()->GetSelection(), step->GetDelayedId());
        EXPECT_TRUE(run->GetButton(YIC_WIZARD_NEXT)->IsEnabled());
        run->Cancel();
    });

    // A value the repository no longer offers: the step answers 1.
    YDKPtr<YICLessonWizardWindowImpl> again;
    again.Attach(new YICLessonWizardWindowImpl());
    YDKPtr<YOSXMLElement> vanished = Description({{"CATEGORY NAME=\"water\"", "CATEGORY NAME=\"lava\""}});
    EXPECT_EQ(again->DoModal(nullptr, YIC_WIZARD_REFRESH, vanished), YIC_WIZARD_REFRESH_FAILED);
    YDKPtr<YICLessonWizardWindowImpl> third;
    third.Attach(new YICLessonWizardWindowImpl());
    // The refresh above reports just its overall result. Here the same description is given
    // straight to the step of an open dialog, so its answer and the state it leaves can be looked
    // at.
    RunWhileOpen(third, YIC_WIZARD_NEW, nullptr, [&](YICLessonWizardWindowImpl* run) {
        ToSelectStep(run, L"Sort into two groups");
        YICTopicSelectionStep* step = Select(run);
        YDKPtr<YICActivityDataDTO> description;
        description.Attach(new YICActivityDataDTO());
        ASSERT_TRUE(description->LoadFromXML(vanished));
        EXPECT_EQ(step->Initialize(DataOf(run), description, 0), 1u);
        EXPECT_EQ(Shown(step->GetCategoryDropDown(0, 0)), "land") << "what matched stays chosen";
        // The first category matched land, but lava matched nothing and leaves the second without
        // a value, so the choice isn't whole.
        EXPECT_FALSE(run->GetButton(YIC_WIZARD_NEXT)->IsEnabled());
        run->Cancel();
    });
}
} // namespace
} // namespace wizardui

namespace wizardui
{
namespace
{
// The related values a topic's attribute brings (the inference's "isa"
// relations, tested with the engine) as a map the test sets: a value
// related to the chosen one takes its category back to the prompt, an
// unrelated one stays.
TEST_F(SelectStepTest, ARelatedValueClearsItsCategoryAndAnUnrelatedOneStays)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [](YICLessonWizardWindowImpl* run) {
        ToSelectStep(run, L"Sort into two groups");
        YICTopicSelectionStep* step = Select(run);
        ASSERT_NE(step, nullptr);
        // The topic comes first, as it fills the category lists that the items are taken from
        // below.
        Choose(step, step->GetTopicDropDown(0), "habitat");
        Choose(step, step->GetCategoryDropDown(0, 0), "land");
        YDKPtr<YICActivityData> data = DataOf(run);
        // A reference into the dialog's live data: the map assigned through it later is the one
        // the step consults. The data pointer above must stay in scope as long as this is used.
        YIC_TOPIC_DATA& topic = YICTopicsOf(data->templateInfo->topics)[0]->GetValue();
        YDKPtr<YICItem> land, water;
        // The items are taken from the second category's own values, so water's id, used as the
        // map's key, is that of the very entry chosen later.
        for (const YDKPtr<YICItem>& value :
             YICElementsAs<YICItem>(YICCategoriesOf(topic.categories)[1]->GetValue().values))
        {
            if (YICItemKey(value) == YDKString(L"land"))
                land = value;
            if (YICItemKey(value) == YDKString(L"water"))
                water = value;
        }
        ASSERT_FALSE(land.IsNull());
        ASSERT_FALSE(water.IsNull());
        // water stands for a value of its own first, then its relatives.
        auto relate = [&](std::vector<YICItem*> relatives) {
            YDKPtr<YOSMap> map;
            ASSERT_TRUE(g_oObjectFactory->CreateMap(&map));
            YDKPtr<YOSList> list = YICNewList();
            for (YICItem* item : relatives)
                list->AddTail(item);
            YDKPtr<YDKObject<unsigned int>> key;
            key.Attach(new YDKObject<unsigned int>(static_cast<unsigned int>(water->GetID())));
            map->SetAt(key.Get(), list.Get());
            topic.relatedValues = map;
        };
        // The list holds water alone, so there is no other value to clear and land must survive.
        relate({water.Get()});
        Choose(step, step->GetCategoryDropDown(0, 1), "water");
        EXPECT_EQ(Shown(step->GetCategoryDropDown(0, 0)), "land") << "an unrelated value stays";
        EXPECT_TRUE(run->GetButton(YIC_WIZARD_NEXT)->IsEnabled());
        // Now land is among water's relatives. Water is already chosen, and choosing it again has
        // to apply the new relations: the first category loses land, and Next goes off with it.
        relate({water.Get(), land.Get()});
        Choose(step, step->GetCategoryDropDown(0, 1), "water");
        EXPECT_EQ(Shown(step->GetCategoryDropDown(0, 0)), "Choose a category") << "a related value goes";
        EXPECT_EQ(Shown(step->GetCategoryDropDown(0, 1)), "water");
        EXPECT_FALSE(run->GetButton(YIC_WIZARD_NEXT)->IsEnabled());
        run->Cancel();
    });
}

// The combo box's open menu: the mapped popup holding a menu.
GtkWidget* OpenPopupMenu()
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr && found == nullptr; item = item->next)
    {
        GtkWidget* top = GTK_WIDGET(item->data);
        GtkWidget* child = GTK_IS_BIN(top) ? gtk_bin_get_child(GTK_BIN(top)) : nullptr;
        // A menu's popup window can exist while it is closed; being mapped is what tells the open
        // one apart.
        if (gtk_widget_get_mapped(top) && child != nullptr && GTK_IS_MENU(child))
            found = child;
    }
    // Frees the list's nodes, which the caller of gtk_window_list_toplevels owns, but not the
    // windows they point to.
    g_list_free(all);
    return found;
}

// A teacher's choice with the pointer: the list clicked open, the entry of
// that text clicked in its menu.
void PickWithThePointer(YWSWindow* list, const std::string& text)
{
    ASSERT_NE(list, nullptr);
    // Starts at the item count, one past the last valid index, to mean not found; the ASSERT_LT
    // after the loop then stops with the text that was looked for. If two entries had the same
    // text, the last would be taken.
    uint32_t index = list->GetItemCount();
    for (uint32_t i = 0; i < list->GetItemCount(); ++i)
    {
        YDKPtr<YOSString> shown;
        if (list->GetItemText(list->GetItemIdAt(i), &shown) && Utf8Of(shown) == text)
            index = i;
    }
    ASSERT_LT(index, list->GetItemCount()) << text;
    float width = 0, height = 0;
    list->GetSize(&width, &height);
    const YOSPOINT middle = OnScreen(list, width / 2, height / 2);
    ASSERT_TRUE(yoreltest::Xdotool("mousemove " + std::to_string(int(middle.x)) + " " + std::to_string(int(middle.y)) +
                                   " sleep 0.05 click 1"));
    GtkWidget* entry = nullptr;
    // The menu appears some time after the click, so it is looked up afresh on each pass. The
    // index found in the list is used for the menu's children as well, which relies on both having
    // the same order; an index past the end gives null and the wait goes on.
    ASSERT_TRUE(PumpUntil([&] {
        GtkWidget* menu = OpenPopupMenu();
        if (menu == nullptr)
            return false;
        GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
        entry = static_cast<GtkWidget*>(g_list_nth_data(items, index));
        g_list_free(items);
        return entry != nullptr && gtk_widget_get_mapped(entry);
    })) << "the menu of " << text;
    // Gives the mapped menu a moment more before its position is read and clicked.
    PumpFor(std::chrono::milliseconds(300));
    gint x = 0, y = 0;
    // A menu item's allocation is relative to the window it is drawn in, so that window's screen
    // origin is added. With the origin at (100, 200) and an entry at (0, 24) sized 120 by 24, the
    // click goes to (160, 236).
    gdk_window_get_origin(gtk_widget_get_window(entry), &x, &y);
    GtkAllocation at{};
    gtk_widget_get_allocation(entry, &at);
    ASSERT_TRUE(yoreltest::Xdotool("mousemove " + std::to_string(x + at.x + at.width / 2) + " " +
                                   std::to_string(y + at.y + at.height / 2) + " sleep 0.1 click 1"));
    // The click arrives through the event loop, so the list is watched until it shows the entry.
    EXPECT_TRUE(PumpUntil([&] { return Shown(list) == text; })) << text;
}

TEST_F(SelectStepTest, ATeacherPicksHabitatLandAndWaterWithThePointer)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    const uint32_t result = RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [](YICLessonWizardWindowImpl* run) {
        ToSelectStep(run, L"Sort into two groups");
        YICTopicSelectionStep* step = Select(run);
        ASSERT_NE(step, nullptr);
        YWSWindow* next = run->GetButton(YIC_WIZARD_NEXT);
        PickWithThePointer(step->GetTopicDropDown(0), "habitat");
        // The categories are enabled in answer to the topic's choice; clicking a list before that
        // would open no menu.
        ASSERT_TRUE(PumpUntil([&] { return step->GetCategoryDropDown(0, 0)->IsEnabled() != 0; }));
        EXPECT_FALSE(next->IsEnabled());
        PickWithThePointer(step->GetCategoryDropDown(0, 0), "land");
        EXPECT_FALSE(next->IsEnabled());
        PickWithThePointer(step->GetCategoryDropDown(0, 1), "water");
        EXPECT_TRUE(PumpUntil([&] { return next->IsEnabled() != 0; }));
        run->Cancel();
    });
    EXPECT_EQ(result, YIC_WIZARD_CANCELLED);
}
} // namespace
} // namespace wizardui
