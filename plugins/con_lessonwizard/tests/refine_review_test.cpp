// The refine and review steps: the rules of the tabs, bubbles and pool
// replacement as tables, then runs of the dialog over the demo pack taken
// to the refine step (habitat into land and water): the bucket infos and
// bubbles, Refresh with included and excluded items, replacing and
// removing pool places, Back from review, and the review step's page,
// objective box and keys; the places other programs click. Screenshots:
// lessonwizard_refine_step.png, lessonwizard_review_step.png.
#include <algorithm>
#include <set>

#include "SelectStepSupport.h"
#include "XdotoolHand.h"
#include "YDKGeometry.h"
#include "YICActivityBucket.h"
#include "YICActivityItem.h"
#include "YICChoicePoolItemDisplay.h"
#include "YICItemDisplay.h"
#include "YICRefineActivityStep.h"
#include "YICReviewActivityStep.h"
#include "WizardScreenPlaces.h"

namespace wizardui
{
namespace
{
using yoreltest::PumpUntil;

// Plain calculations, so no dialog is opened. The count given to YICTabWidth includes the empty
// entry, which gets no tab: 900 for 5 entries is 900 / 4 = 225, held at 150, and 900 for 10
// entries is 900 / 9 = 100.
TEST(RefineRules, TabsBubblesAndCounts)
{
    EXPECT_EQ(YICTabWidth(900, 5), 150u) << "225 capped";
    EXPECT_EQ(YICTabWidth(900, 10), 100u);
    EXPECT_EQ(YICTabWidth(900, 1), 0u) << "the empty entry alone: no tab";
    EXPECT_EQ(YICTabWidth(900, 0), 0u);
    // What is left between two end pieces: 8 - 6 - 6 would be -4 and is held at 0, while 150 - 6 -
    // 6 leaves 138.
    EXPECT_EQ(YICTabMiddleWidth(8, 6, 6), 0.0f) << "never negative";
    EXPECT_EQ(YICTabMiddleWidth(150, 6, 6), 138.0f);
    // The free places are counted from 20, so 12 chosen leave 8. The count is unsigned, so 25
    // chosen must stop at 0 and not wrap round.
    EXPECT_EQ(YICEmptyPlaces(12), 8u);
    EXPECT_EQ(YICEmptyPlaces(25), 0u) << "more than 20 chosen";
    // The loop asks for buckets 0, 1, 2 and then 9, 10, 11, as n from 3 on is moved up by 6. From
    // the tenth bucket on they share image 9.
    const uint32_t bubbles[] = {0, 1, 2, 9, 9, 9};
    for (uint32_t n = 0; n < 6; ++n)
        EXPECT_EQ(YICNamedBubbleImage(n < 3 ? n : n + 6), bubbles[n]) << n;
    EXPECT_EQ(YDKToUTF8(YICBubbleCaption(YDKString(L"land"), 7).GetBuffer()), "land\n(7)");

    // The step is the button's width plus a gap of 5. Six buttons of 60 take 6 * 65 = 390 and
    // start at 900 - 390 = 510. Twelve would need 780 of 520, so each gets (520 - 65) / 12, about
    // 37.9, of which 5 is the gap. With 200 the share is 2.275, less than the gap: the width stops
    // at 0 and the step at 5.
    const struct
    {
        float widest;
        size_t count;
        float pane;
        float width, step, left;
    } rows[] = {
        {60, 6, 900, 60, 65, 900 - 6 * 65},  // right-aligned, 5 apart
        {120, 3, 900, 90.5f, 95.5f, 900 - 3 * 95.5f}, // the widest capped
        {60, 12, 520, (520 - 65) / 12.0f - 5, (520 - 65) / 12.0f, 69}, // too many: shared from 69
        {60, 200, 520, 0, 5, 69},            // widths clamp at 0
    };
    for (const auto& r : rows)
    {
        const YIC_BUBBLE_ROW row = YICLayBubbleRow(r.widest, r.count, r.pane);
        EXPECT_FLOAT_EQ(row.buttonWidth, r.width) << r.count;
        EXPECT_FLOAT_EQ(row.step, r.step) << r.count;
        EXPECT_FLOAT_EQ(row.firstLeft, r.left) << r.count;
    }
}

// Short strings stand for the activity items, so a whole pool can be written and compared as a
// word, one letter for each place.
TEST(RefineRules, ReplacingInThePoolKeepsThePlaces)
{
    // The order of creation must match the letters of "abcdxyz" below, as a letter's position
    // there is its index here. A new letter has to be added in both.
    std::vector<YDKPtr<YOSString>> items;
    for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"x", L"y", L"z"})
    {
        YDKPtr<YOSString> item;
        ASSERT_TRUE(g_oObjectFactory->CreateString(name, &item));
        items.push_back(item);
    }
    // The same letter gives the same object in each list, so an old item handed to the replacement
    // is the very one in the pool. An underscore makes a null element, which is an empty place.
    auto list = [&](const std::string& names) {
        YDKPtr<YOSList> made = YICNewList();
        for (char c : names)
            made->AddTail(c == '_' ? nullptr : items[std::string("abcdxyz").find(c)].Get());
        return made;
    };
    // Turns a pool back into letters. A null element fails the cast and comes out as an
    // underscore, which is how the case "ax_d" sees its empty place.
    auto text = [](YOSList* pool) {
        std::string out;
        for (const YDKPtr<YOSInterface>& element : YICElements(pool))
        {
            auto* s = dynamic_cast<YOSString*>(element.Get());
            out += s != nullptr ? YDKToUTF8(s->GetBuffer()) : "_";
        }
        return out;
    };
    // With "b" replaced by "xyz", x takes the place of b and the surplus y and z go to the end:
    // "axcdyz". A null list of new items differs from a short one: "bc" with "x" leaves a gap
    // where c was, but "bd" with null closes the gaps and gives "ac".
    const struct
    {
        const char* old;
        const char* added;
        const char* result;
    } cases[] = {
        {"bd", "xy", "axcy"}, // two replaced in their places
        {"", "xy", "abcdxy"}, // empty places chosen: added at the end
        {"b", "xyz", "axcdyz"},
        {"bc", "x", "ax_d"},  // fewer new items: an empty place
        {"bd", nullptr, "ac"}, // the empty bubble: taken out
    };
    // The lists made here are temporaries that live to the end of the whole expression. The result
    // is turned into a string within it, so nothing is read after they are gone.
    for (const auto& c : cases)
        EXPECT_EQ(text(YICReplaceInPool(list("abcd"), list(c.old), c.added ? list(c.added).Get() : nullptr)),
                  c.result)
            << c.old;
}

using RefineStepTest = WizardTest;

// The step's real type is needed for its panes and displays. The cast gives null for a step of
// another type, which the first test over the refine step asserts against before using it.
YICRefineActivityStep* Refine(YICLessonWizardWindowImpl* run)
{
    return dynamic_cast<YICRefineActivityStep*>(run->GetStep(YIC_STEP_REFINE));
}

YICReviewActivityStep* Review(YICLessonWizardWindowImpl* run)
{
    return dynamic_cast<YICReviewActivityStep*>(run->GetStep(YIC_STEP_REVIEW));
}

// A snapshot: the vector is built anew from the pool at the time of the call. After a replacement
// or a Refresh it has to be fetched again, while an older one still serves as the "before" to
// compare with.
std::vector<YDKPtr<YICActivityItemDAO>> PoolOf(YICRefineActivityStep* step)
{
    return YICElementsAs<YICActivityItemDAO>(step->GetChoicePool());
}

// The bucket infos come as boxed values in an array of interfaces. Each box is opened and its
// value copied out, and an element that is no such box is passed over.
std::vector<YIC_BUCKET_INFO> Infos(YICRefineActivityStep* step)
{
    std::vector<YIC_BUCKET_INFO> infos;
    YDKPtr<YOSArray> array;
    EXPECT_TRUE(step->GetBucketInfos(&array));
    YICForEachElement(array, [&](YOSInterface* element) {
        if (auto* box = dynamic_cast<YDKObject<YIC_BUCKET_INFO>*>(element))
            infos.push_back(box->GetValue());
    });
    return infos;
}

// The pool's places of the items, selected in the pool display.
void SelectPlaces(YICRefineActivityStep* step, const std::vector<uint32_t>& places)
{
    // The old selection is cleared first because Select adds to it. A place may lie past the last
    // item: with 10 items, places 10 and 11 are empty places and can be selected too.
    YOMSelectionManager* selection = step->GetPoolDisplay()->GetSelectionManager();
    selection->ClearSelection();
    for (uint32_t place : places)
        selection->Select(place);
}

// Items are compared by entity ID and not by pointer. A null item gives -1.
int32_t EntityOf(const YDKPtr<YICActivityItemDAO>& item)
{
    return item.IsNull() ? -1 : item->GetIds().entityID;
}

// One long run in which each stage builds on the one before: the item included through the library
// must still be in the pool when replacements are refused, and it is the one left at the end.
// Moving a stage changes what the later ones start from.
TEST_F(RefineStepTest, BubblesRefreshAndReplacingPlaces)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [](YICLessonWizardWindowImpl* run) {
        ToRefineStep(run);
        YICRefineActivityStep* step = Refine(run);
        ASSERT_NE(step, nullptr);
        ASSERT_NE(step->GetPoolDisplay(), nullptr);
        ASSERT_NE(step->GetLibraryPane(), nullptr);

        // The named buckets in order with their bubbles, the distractors
        // when there are any, the empty entry last.
        const std::vector<YIC_BUCKET_INFO> infos = Infos(step);
        // Three infos are land, water and the empty entry; a fourth, when present, is the
        // distractors between water and the empty one.
        ASSERT_GE(infos.size(), 3u);
        EXPECT_EQ(YDKToUTF8(infos[0].name.GetBuffer()), "land");
        EXPECT_EQ(YDKToUTF8(infos[1].name.GetBuffer()), "water");
        // The pointers are compared, so the info must carry the step's own image object and not
        // another picture that looks the same.
        EXPECT_EQ(infos[0].bubble.Get(), step->GetBubbleImage(0));
        EXPECT_EQ(infos[1].bubble.Get(), step->GetBubbleImage(1));
        if (infos.size() == 4)
        {
            EXPECT_EQ(YDKToUTF8(infos[2].name.GetBuffer()), "Distractors");
            EXPECT_EQ(infos[2].bubble.Get(), step->GetBubbleImage(YIC_BUBBLE_INVALID));
        }
        // The empty entry has no bucket. Loops that go through the buckets therefore have to stop
        // before the last info.
        EXPECT_TRUE(infos.back().bucket.IsNull());
        EXPECT_EQ(YDKToUTF8(infos.back().name.GetBuffer()), "Empty");
        EXPECT_EQ(infos.back().bubble.Get(), step->GetBubbleImage(YIC_BUBBLE_EMPTY));
        // A set drops duplicates, so it is as large as the list only if no two infos share a
        // command ID.
        std::set<uint16_t> ids;
        for (const YIC_BUCKET_INFO& info : infos)
            ids.insert(info.commandId);
        EXPECT_EQ(ids.size(), infos.size()) << "each bubble its own command";
        YDKPtr<YGSImage> image;
        EXPECT_TRUE(step->GetBucketImage(YDKString(), &image) || infos.size() == 3);
        EXPECT_FALSE(step->GetInclusionImage(YIC_INCLUSION_EITHER, &image));
        EXPECT_TRUE(step->GetInclusionImage(YIC_INCLUSION_INCLUDE, &image));

        // The pane's bubbles: one per info, captions with their counts, the
        // empty entry's the free places of 20.
        YICRefineChoicePool* pane = step->GetChoicePoolPane();
        ASSERT_EQ(pane->GetCaptions().size(), infos.size());
        uint32_t sum = 0;
        // Stops one short of the end, since the last info's bucket is null and would be
        // dereferenced here. The sum of the chosen items then gives the empty caption: 4 and 6
        // chosen make "Empty" with (10).
        for (size_t i = 0; i + 1 < infos.size(); ++i)
        {
            const uint32_t count = infos[i].bucket->GetNumSelected();
            sum += count;
            EXPECT_EQ(YDKToUTF8(pane->GetCaptions()[i].c_str()),
                      YDKToUTF8(infos[i].name.GetBuffer()) + "\n(" + std::to_string(count) + ")");
        }
        EXPECT_EQ(YDKToUTF8(pane->GetCaptions().back().c_str()), "Empty\n(" + std::to_string(YICEmptyPlaces(sum)) + ")");
        EXPECT_NE(pane->GetUpdateButton(), nullptr);
        const std::vector<YDKPtr<YWSWindow>>& tabs = step->GetLibraryPane()->GetTabs();
        // The same rule as in YICTabWidth: the empty entry counts among the infos but has no tab.
        ASSERT_EQ(tabs.size(), infos.size() - 1) << "a tab per bucket";
        float tabWidth = 0, tabHeight = 0;
        tabs[0]->GetSize(&tabWidth, &tabHeight);
        EXPECT_LE(tabWidth, 150.0f);
        EXPECT_EQ(tabs[0]->GetState(), YWS_BUTTON_STATE_CHECKED);
        // Runs the event loop for a while so that the panes are painted before the screen is
        // saved.
        yoreltest::PumpFor(std::chrono::milliseconds(300));
        SaveDialogScreen("lessonwizard_refine_step.png");

        // The second tab shows the water bucket's items.
        step->GetLibraryPane()->SelectTab(1);
        EXPECT_EQ(step->GetSelectedCategory(), 1u);
        EXPECT_EQ(tabs[1]->GetState(), YWS_BUTTON_STATE_CHECKED);
        EXPECT_EQ(tabs[0]->GetState(), YWS_BUTTON_STATE_NORMAL);
        // Back to the first tab, because the library items read next must be those of land.
        step->GetLibraryPane()->SelectTab(0);

        // Include the first land item and exclude the second from the
        // library: Refresh keeps the one and never brings the other.
        std::vector<YDKPtr<YICActivityItemDAO>> land = YICElementsAs<YICActivityItemDAO>(step->GetLibraryItems());
        // One item is included and one excluded, which leaves at least one more land item.
        ASSERT_GE(land.size(), 3u);
        YOMSelectionManager* library = step->GetLibraryDisplay()->GetSelectionManager();
        library->ClearSelection();
        library->Select(0);
        ASSERT_TRUE(step->ApplyInclusion(YIC_INCLUSION_INCLUDE, step->GetLibraryPane()->GetWindow()));
        // Without clearing, the first item would still be selected and the exclusion would fall on
        // it as well, undoing the include just made.
        library->ClearSelection();
        library->Select(1);
        ASSERT_TRUE(step->ApplyInclusion(YIC_INCLUSION_EXCLUDE, step->GetLibraryDisplay()->GetWindow()));
        const int32_t included = EntityOf(land[0]), excluded = EntityOf(land[1]);
        // Refreshes several times in a row, each from the pool the last one left, so the rule is
        // not judged by a single result.
        for (int i = 0; i < 6; ++i)
        {
            step->Refresh();
            std::vector<int32_t> entities;
            for (const YDKPtr<YICActivityItemDAO>& item : PoolOf(step))
                entities.push_back(EntityOf(item));
            EXPECT_NE(std::find(entities.begin(), entities.end(), included), entities.end()) << i;
            EXPECT_EQ(std::find(entities.begin(), entities.end(), excluded), entities.end()) << i;
        }

        // Two places replaced by land items stay in their places; a
        // selection with the included item is refused.
        std::vector<YDKPtr<YICActivityItemDAO>> pool = PoolOf(step);
        ASSERT_GE(pool.size(), 4u);
        // The first two places that do not hold the included item: if it sits at place 0 they are
        // 1 and 2, if it sits at place 5 they are 0 and 1. The included item's own place is noted
        // for the refusal below.
        std::vector<uint32_t> plain;
        uint32_t includedPlace = 0;
        for (uint32_t i = 0; i < pool.size(); ++i)
            if (EntityOf(pool[i]) == included)
                includedPlace = i;
            else if (plain.size() < 2)
                plain.push_back(i);
        SelectPlaces(step, plain);
        step->ReplaceSelectedItems(infos[0].bucket);
        std::vector<YDKPtr<YICActivityItemDAO>> after = PoolOf(step);
        // Asserted before the loop, which reads both vectors with the same index.
        ASSERT_EQ(after.size(), pool.size());
        for (uint32_t i = 0; i < pool.size(); ++i)
            if (i == plain[0] || i == plain[1])
                EXPECT_NE(EntityOf(after[i]), EntityOf(pool[i])) << i;
            else
                EXPECT_EQ(EntityOf(after[i]), EntityOf(pool[i])) << i;
        {
            // Made before the call, so that it is there when the refusal brings up its message
            // box. The block ends its life right after the check.
            yoreltest::MessageBoxAnswer answer;
            // One place that could be replaced together with the included one: a single included
            // item is enough to refuse the whole selection.
            SelectPlaces(step, {plain[0], includedPlace});
            step->ReplaceSelectedItems(infos[1].bucket);
            EXPECT_EQ(YDKToUTF8(step->GetLastMessage().c_str()), "STR_ERROR_CANNOT_REPLACE_INCLUDED_ITEM");
        }
        EXPECT_EQ(PoolOf(step).size(), after.size()) << "nothing changed";

        // Two empty places and a water bubble: two new items at the end.
        const uint32_t count = uint32_t(after.size());
        // The two places after the last item must exist as empty places to be selected. With 10
        // items they are places 10 and 11, and the new items land there.
        ASSERT_LE(count + 2, YIC_POOL_PLACES);
        SelectPlaces(step, {count, count + 1});
        step->ReplaceSelectedItems(infos[1].bucket);
        EXPECT_EQ(PoolOf(step).size(), count + 2u);
        // The empty bubble with every place selected: refused; all but one taken out.
        std::vector<uint32_t> every;
        for (uint32_t i = 0; i < count + 2; ++i)
            every.push_back(i);
        {
            yoreltest::MessageBoxAnswer answer;
            SelectPlaces(step, every);
            // A null bucket stands for the empty bubble. The selection holds the included item as
            // well, yet the message is the one about a pool without items.
            step->ReplaceSelectedItems(nullptr);
            EXPECT_EQ(YDKToUTF8(step->GetLastMessage().c_str()), "STR_ERROR_NO_CHOICE_POOL_ITEMS");
        }
        std::vector<uint32_t> allButIncluded;
        // Read again, since the vector from before lacks the two items added and the ones replaced
        // since.
        pool = PoolOf(step);
        for (uint32_t i = 0; i < pool.size(); ++i)
            if (EntityOf(pool[i]) != included)
                allButIncluded.push_back(i);
        SelectPlaces(step, allButIncluded);
        step->ReplaceSelectedItems(nullptr);
        ASSERT_EQ(PoolOf(step).size(), 1u);
        EXPECT_EQ(EntityOf(PoolOf(step)[0]), included);
        // A single item left in the pool is enough to go on.
        EXPECT_TRUE(run->GetButton(YIC_WIZARD_NEXT)->IsEnabled());

        // Review and Back: nothing rebuilt, the pool and tab kept.
        step->GetLibraryPane()->SelectTab(1);
        // The pool of one item and the second tab both differ from how the step first opened, so a
        // step that was built again on the way back would show up in the checks below.
        run->Next();
        ASSERT_EQ(run->GetManager()->GetStep(), YIC_STEP_REVIEW);
        run->Back();
        ASSERT_EQ(run->GetManager()->GetStep(), YIC_STEP_REFINE);
        EXPECT_EQ(PoolOf(step).size(), 1u);
        EXPECT_EQ(step->GetSelectedCategory(), 1u);
        run->Cancel();
    });
}

TEST_F(RefineStepTest, TwelveNamedBucketsShareTheInvalidBubble)
{
    // The select step's buckets are the data service's; a step over a
    // manager whose buckets are many is reached through the rules alone,
    // and the bucket infos past the ninth take the distractors' picture.
    for (uint32_t n = 9; n < 12; ++n)
        EXPECT_EQ(YICNamedBubbleImage(n), YIC_BUBBLE_INVALID);
    // Thirteen entries are twelve tabs and the empty one: 540 / 12 = 45.
    EXPECT_EQ(YICTabWidth(540, 13), 45u) << "twelve tabs share the width";
    // Thirteen buttons of 70 with their gaps need 975 of 520, so the row is shared out from 69:
    // (520 - 65) / 13 = 35 for each, a button of 30 and the gap.
    const YIC_BUBBLE_ROW row = YICLayBubbleRow(70, 13, 520);
    EXPECT_FLOAT_EQ(row.firstLeft, 69);
    EXPECT_GT(row.buttonWidth, 0);
}

// The callback does not call Cancel: the key alone has to end the dialog's loop, and the result
// then equals that of a cancelled run.
TEST_F(RefineStepTest, TheCloseKeyClosesTheDialogInsideItsLoop)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    const uint32_t result = RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [](YICLessonWizardWindowImpl* run) {
        ToRefineStep(run);
        YICRefineActivityStep* step = Refine(run);
        step->OnWindowKeyDown(step->GetWindow(), 0x10);
        EXPECT_NE(run->GetDialogWindow(), nullptr) << "another key does nothing";
        step->OnWindowKeyDown(step->GetWindow(), YIC_KEY_CLOSE_WIZARD);
    });
    EXPECT_EQ(result, YIC_WIZARD_CANCELLED);
    EXPECT_EQ(MappedTopLevels(), 0);
}

// A stored pool that names an item the repository no longer holds (a lesson
// from another installation) cannot be rebuilt: the edit fails with its own
// answer, and no window stays.
TEST_F(RefineStepTest, AStoredPoolNamingAMissingItemFailsTheEdit)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    // The callback runs only once the wizard is open, so reaching it is already the failure. The
    // result must also be the edit's own and not the one for a cancelled dialog.
    const uint32_t result = RunWhileOpen(
        dialog, YIC_WIZARD_EDIT,
        Description({{"NAME=\"owl\" SIGNATURE=\"ANIMAL0012\"", "NAME=\"unicorn\" SIGNATURE=\"ANIMAL9999\""}}),
        [](YICLessonWizardWindowImpl* run) { ADD_FAILURE() << "the wizard opened on step " << run->GetManager()->GetStep(); });
    EXPECT_EQ(result, YIC_WIZARD_EDIT_FAILED);
    EXPECT_EQ(MappedTopLevels(), 0);
}

using ReviewStepTest = WizardTest;

// Every object below the page, its layers' objects included.
size_t ObjectCount(YOMObject* object)
{
    // Counts each child as one plus everything below it, but not the object passed in. A page with
    // two layers holding 3 and 0 objects gives (1 + 3) + (1 + 0) = 5. A null object gives 0.
    size_t count = 0;
    for (uint32_t i = 0; object != nullptr && i < object->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        if (object->GetChild(i, &child) && !child.IsNull())
            count += 1 + ObjectCount(child);
    }
    return count;
}

// Searches depth first and stops at the first object marked as an objective group. The object
// passed in is not looked at itself. The marker counts only when the lookup succeeds and gives an
// object.
bool HasObjectiveGroup(YOMObject* object)
{
    for (uint32_t i = 0; object != nullptr && i < object->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        YDKPtr<YOSObject> marker;
        if (object->GetChild(i, &child) && !child.IsNull() &&
            ((child->GetMetadata(L"OBJECTIVE_GROUP", &marker) && !marker.IsNull()) || HasObjectiveGroup(child)))
            return true;
    }
    return false;
}

std::string BoxText(YWSWindow* box)
{
    YDKPtr<YOSString> text;
    // Without a box, or when its text cannot be read, the answer is an empty string, so the
    // waiting loops can call this at any time.
    return box != nullptr && box->GetText(&text) ? Utf8Of(text) : std::string();
}

TEST_F(ReviewStepTest, ThePageBuildsAgainAndTheObjectiveBoxKeepsItsLimit)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    const uint32_t result = RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [](YICLessonWizardWindowImpl* run) {
        ToRefineStep(run);
        run->Next();
        ASSERT_EQ(run->GetManager()->GetStep(), YIC_STEP_REVIEW);
        YICReviewActivityStep* step = Review(run);
        ASSERT_NE(step, nullptr);
        YWSWindow* box = step->GetObjectiveBox();
        ASSERT_NE(box, nullptr);
        // Kept only to compare with: the page built after Back and Next must hold as many objects.
        // Objects left over from the first build would raise the count.
        const size_t first = ObjectCount(step->GetPage());
        EXPECT_GT(first, 2u);
        // Typed text survives Back and Next; the page holds the same objects.
        box->SetText(L"Sort the animals");
        run->Back();
        run->Next();
        EXPECT_EQ(ObjectCount(step->GetPage()), first);
        EXPECT_EQ(BoxText(box), "Sort the animals");

        // The 451st typed character is refused, a pasted 600 cut at 450.
        box->SetText(std::wstring(449, L'a').c_str());
        // The keys sent by xdotool go to the window with the focus, and the focus arrives through
        // events, so the test waits for it before typing.
        box->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return box->HasFocus(); }));
        // Puts the caret behind the 449 letters, so that the typed b comes last, as the expected
        // text has it.
        box->SetTextSelection(449, 449);
        // Three keys for one free place: b makes 450, and c and d must be refused.
        yoreltest::RunTool("xdotool type --delay 40 bcd 2>&1");
        ASSERT_TRUE(PumpUntil([&] { return BoxText(box).size() >= 450; }));
        // The text already has 450 characters once b is in. The extra time lets c and d arrive, or
        // the check would pass before they were tried.
        yoreltest::PumpFor(std::chrono::milliseconds(500));
        EXPECT_EQ(BoxText(box), std::string(449, 'a') + "b");
        box->SetText(L"");
        // The test itself puts the text on the clipboard, so the paste is answered while the event
        // loop is pumped in the wait below. The box was emptied first so that any text in it comes
        // from the paste.
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        const std::string long600(600, 'p');
        gtk_clipboard_set_text(clipboard, long600.c_str(), -1);
        yoreltest::RunTool("xdotool key ctrl+v 2>&1");
        ASSERT_TRUE(PumpUntil([&] { return !BoxText(box).empty(); }));
        EXPECT_EQ(BoxText(box), std::string(450, 'p'));

        // Key 73 moves to Back only from the box; 71 closes from any window.
        step->OnWindowKeyDown(step->GetWindow(), YIC_KEY_OBJECTIVE_TO_BACK);
        EXPECT_FALSE(run->GetButton(YIC_WIZARD_BACK)->HasFocus());
        step->OnWindowKeyDown(box, YIC_KEY_OBJECTIVE_TO_BACK);
        // The focus moves through events, so it is waited for here.
        EXPECT_TRUE(PumpUntil([&] { return run->GetButton(YIC_WIZARD_BACK)->HasFocus(); }));
        box->SetText(L"   ");
        step->OnWindowKeyDown(step->GetObjectiveLayout(), YIC_KEY_CLOSE_WIZARD);
    });
    EXPECT_EQ(result, YIC_WIZARD_CANCELLED) << "key 71 closed the dialog";
}

TEST_F(ReviewStepTest, FinishStoresTheObjectiveAndAReopenedActivityShowsIt)
{
    // Blanks at both ends go and those between the words stay. The "]]>" would end a CDATA section
    // in XML, so it shows that the text comes through storing and reading unchanged. Blanks alone
    // are stored as an empty objective.
    const struct
    {
        const wchar_t* typed;
        const char* stored;
    } cases[] = {
        {L"  Sort the animals ]]> now  ", "Sort the animals ]]> now"},
        {L"    ", ""},
    };
    for (const auto& c : cases)
    {
        YDKPtr<YICLessonWizardWindowImpl> dialog;
        dialog.Attach(new YICLessonWizardWindowImpl());
        const uint32_t result = RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [&](YICLessonWizardWindowImpl* run) {
            ToRefineStep(run);
            run->Next();
            Review(run)->GetObjectiveBox()->SetText(c.typed);
            // Next on the review step, the last one, finishes the wizard.
            run->Next();
        });
        ASSERT_EQ(result, YIC_WIZARD_FINISHED);
        YDKPtr<YICActivityData> data = DataOf(dialog);
        ASSERT_FALSE(data.IsNull());
        EXPECT_EQ(YDKToUTF8(data->objective.GetBuffer()), c.stored);
        YDKPtr<YOMPage> page = data->activityPage;
        ASSERT_FALSE(page.IsNull());
        // The first character of the stored text is zero only for the empty objective, so this
        // expects a group for the first case and none for the second.
        EXPECT_EQ(HasObjectiveGroup(page), *c.stored != 0) << "blanks only give no objective group";
        YDKPtr<YOSObject> stored;
        // The page carries the saved activity as metadata, and this same object is what the edit
        // below is opened with.
        ASSERT_TRUE(page->GetMetadata(YIC_SAVED_ACTIVITY_DATA, &stored));
        if (*c.stored == 0)
            continue;
        // Editing it opens on the refine step; the review shows the stored objective.
        YDKPtr<YICLessonWizardWindowImpl> edit;
        edit.Attach(new YICLessonWizardWindowImpl());
        RunWhileOpen(edit, YIC_WIZARD_EDIT, stored, [&](YICLessonWizardWindowImpl* run) {
            EXPECT_EQ(run->GetManager()->GetStep(), YIC_STEP_REFINE);
            run->Next();
            EXPECT_EQ(BoxText(Review(run)->GetObjectiveBox()), c.stored);
            run->Cancel();
        });
    }
}
} // namespace
} // namespace wizardui

namespace wizardui
{
namespace
{
// The dialog's places that other programs' tests click lie on their
// controls, and the entries they count down to hold the texts wanted.
// The control's top-left corner from the dialog's; false without either.
bool CornerInDialog(YWSWindow* control, int* x, int* y)
{
    // Both corners are taken on the screen and subtracted, so the result does not depend on where
    // the dialog stands: a dialog at 100,50 and a control at 340,470 give 240,420. On false the
    // outputs are left as they were.
    GtkWindow* top = yoreltest::TopLevelTitled("Activity Wizard");
    if (top == nullptr || control == nullptr)
        return false;
    gint left = 0, upper = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(top)), &left, &upper);
    const YOSPOINT corner = OnScreen(control, 0, 0);
    *x = int(corner.x) - left;
    *y = int(corner.y) - upper;
    return true;
}

// An empty answer means the place lies on the control. Otherwise the text gives the control's real
// corner and size in the dialog, from which the new place can be read when the layout has changed.
std::string PlaceProblem(YWSWindow* control, const wizardplaces::Place& place, const char* what)
{
    int x = 0, y = 0;
    if (!CornerInDialog(control, &x, &y))
        return std::string(what) + ": no dialog or control";
    float w = 0, h = 0;
    control->GetSize(&w, &h);
    // Controls of layouts answer no size until asked to lay out again.
    w = std::max(w, 40.0f);
    h = std::max(h, 20.0f);
    // The edges themselves do not count: a control at 100 with a width of 40 takes 101 to 139.
    if (place.x > x && place.x < x + int(w) && place.y > y && place.y < y + int(h))
        return std::string();
    return std::string(what) + " is at " + std::to_string(x) + "," + std::to_string(y) + " " +
           std::to_string(int(w)) + "x" + std::to_string(int(h));
}

// The display's item at the place, or -1.
int ItemAtPlace(YICItemDisplay* display, const wizardplaces::Place& place)
{
    // The place is given from the dialog's corner and the cells from the display's, so the
    // display's own corner is taken off before comparing. The first cell that holds the point
    // wins.
    int x = 0, y = 0;
    if (display == nullptr || !CornerInDialog(display->GetWindow(), &x, &y))
        return -1;
    for (uint32_t i = 0; i < display->GetItemCount(); ++i)
    {
        const YOSRECT cell = display->GetItemRect(i);
        if (YDKPointInRect(float(place.x - x), float(place.y - y), cell))
            return int(i);
    }
    return -1;
}

// The entry at the index, and after a bar the list's entries.
std::string EntryAt(YWSWindow* list, int index)
{
    // An index outside the list leaves the text before the bar empty. The entries after the bar
    // are there for the failure message, so that the right index can be counted from it.
    std::string at, all;
    for (uint32_t i = 0; list != nullptr && i < list->GetItemCount(); ++i)
    {
        YDKPtr<YOSString> text;
        const std::string shown = list->GetItemText(list->GetItemIdAt(i), &text) ? Utf8Of(text) : "";
        if (int(i) == index)
            at = shown;
        all += " " + shown;
    }
    return at + " |" + all;
}

using WizardPlacesTest = WizardTest;

// Walks the wizard once from the first step to the review and checks each place while its step is
// showing, as a control can only be measured then.
TEST_F(WizardPlacesTest, ThePlacesOtherProgramsClickLieOnTheirControls)
{
    using namespace wizardplaces;
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [](YICLessonWizardWindowImpl* run) {
        EXPECT_EQ(EntryNamed(Define(run), YIC_LIST_TEMPLATES, L"Sort into two groups"), 1);
        EXPECT_EQ(PlaceProblem(run->GetButton(YIC_WIZARD_NEXT), kNext, "Next"), "");
        EXPECT_EQ(PlaceProblem(run->GetButton(YIC_WIZARD_BACK), kBack, "Back"), "");
        EXPECT_EQ(PlaceProblem(run->GetButton(YIC_WIZARD_CANCEL), kCancel, "Cancel"), "");
        ToSelectStep(run, L"Sort into two groups");
        YICTopicSelectionStep* step = Select(run);
        EXPECT_EQ(PlaceProblem(step->GetTopicDropDown(0), kTopic, "the topic"), "");
        // The bar is part of the comparison, so the entry must match to its end: "habitat |" is 9
        // characters, and a longer name beginning the same way would fail.
        EXPECT_EQ(EntryAt(step->GetTopicDropDown(0), kHabitatEntry).substr(0, 9), "habitat |") << EntryAt(step->GetTopicDropDown(0), kHabitatEntry);
        // The topic is chosen before the category lists are looked at, since the entries checked
        // below are categories of habitat.
        Choose(step, step->GetTopicDropDown(0), "habitat");
        EXPECT_EQ(PlaceProblem(step->GetCategoryDropDown(0, 0), kFirstCategory, "the first category"), "");
        EXPECT_EQ(PlaceProblem(step->GetCategoryDropDown(0, 1), kSecondCategory, "the second category"), "");
        EXPECT_EQ(EntryAt(step->GetCategoryDropDown(0, 0), kLandEntry).substr(0, 6), "land |") << EntryAt(step->GetCategoryDropDown(0, 0), kLandEntry);
        EXPECT_EQ(EntryAt(step->GetCategoryDropDown(0, 1), kWaterEntry).substr(0, 7), "water |") << EntryAt(step->GetCategoryDropDown(0, 1), kWaterEntry);
        Choose(step, step->GetCategoryDropDown(0, 0), "land");
        Choose(step, step->GetCategoryDropDown(0, 1), "water");
        run->Next();
        YICRefineLibrary* library = Refine(run)->GetLibraryPane();
        EXPECT_EQ(PlaceProblem(library->GetItemFilter(), kItemFilter, "the item filter"), "");
        EXPECT_EQ(EntryAt(library->GetItemFilter(), kTextEntry).substr(0, 6), "Text |")
            << EntryAt(library->GetItemFilter(), kTextEntry);
        EXPECT_EQ(PlaceProblem(library->GetButton(YIC_INCLUSION_INCLUDE), kInclude, "Include"), "");
        // The point is looked up among the display's cells, so this checks which item would be hit
        // and not only that the display is there.
        EXPECT_EQ(ItemAtPlace(Refine(run)->GetLibraryDisplay(), kFirstLibraryItem), 0) << "the first library item";
        run->Next();
        ASSERT_EQ(run->GetManager()->GetStep(), YIC_STEP_REVIEW);
        EXPECT_EQ(PlaceProblem(Review(run)->GetObjectiveLayout(), kObjective, "the objective row"), "");
        yoreltest::PumpFor(std::chrono::milliseconds(300));
        SaveDialogScreen("lessonwizard_review_step.png");
        run->Cancel();
    });
}
} // namespace
} // namespace wizardui
