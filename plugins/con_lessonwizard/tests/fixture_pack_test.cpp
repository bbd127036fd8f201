// The wizard over a small pack of its own instead of the demo's: SCIENCE
// only for ages 14 to 17, with an attribute whose values are entities too
// (dog isa mammal), and a templates folder of more templates than the
// define step's list shows. The define step greys the younger ranges and
// scrolls its templates sideways; the select step clears a category whose
// value the other one's is related to through isa.
#include <filesystem>

#include "ContentPackWriter.h"
#include "SelectStepSupport.h"

namespace wizardui
{
namespace
{
namespace fs = std::filesystem;
using yoreltest::PumpFor;
using yoreltest::PumpUntil;

// The shipped two templates and this many copies of the first.
constexpr int kTemplateCopies = 7;

contenttest::TestPack IsaPack()
{
    contenttest::TestPack pack;
    pack.name = L"Kinds";
    pack.subjects.push_back({L"SCIENCE", 1, 1, {L"en_us"}});
    for (const wchar_t* text : {L"kind", L"isa", L"dog", L"mammal", L"bird", L"animal", L"rex", L"fido", L"tom",
                                L"tweety", L"polly"})
        pack.translations.push_back({L"en_us", text, text, L""});
    const std::pair<const wchar_t*, const wchar_t*> kinds[] = {
        {L"rex", L"dog"}, {L"fido", L"dog"}, {L"tom", L"mammal"}, {L"tweety", L"bird"}, {L"polly", L"bird"}};
    for (const auto& kind : kinds)
        pack.facts.push_back({L"SCIENCE", kind.first, L"kind", kind.second, 14, 17, 0});
    pack.facts.push_back({L"SCIENCE", L"dog", L"isa", L"mammal", 14, 17, 0});
    pack.facts.push_back({L"SCIENCE", L"mammal", L"isa", L"animal", 14, 17, 0});
    pack.facts.push_back({L"SCIENCE", L"bird", L"isa", L"animal", 14, 17, 0});
    return pack;
}

yoreltest::WindowSystemServices FixtureServices()
{
    yoreltest::WindowSystemServices more;
    more.services = {IID_YICLessonWizardFactory, IID_YOMCanvasViewFactory};
    more.prepare = [](yoreltest::TestInstallation& installation) {
        const fs::path content = fs::path(installation.GlobalDir()) / "yorel" / "content";
        fs::create_directories(content);
        {
            // The database layer wants the kit's services: a core of its own
            // until the pack is written.
            yoreltest::TestCore writer;
            ASSERT_TRUE(YDKBindCoreServices(writer.Root(), nullptr));
            {
                YICDatabase database(YDKFromUTF8((content / "contentrepository.db").c_str()).c_str());
                EXPECT_TRUE(database.CreateDatabase());
                EXPECT_TRUE(database.Open());
                EXPECT_EQ(contenttest::WritePackInTransaction(database, IsaPack()), "");
                database.Close();
            }
            YDKReleaseCoreServices();
        }
        // The wizard's own folder is real, its templates copies: a link is
        // no template.
        ASSERT_TRUE(yoreltest::LeaveStagedPlugins(
            installation, [](const std::string& name) { return name == "con_lessonwizard"; }));
        const fs::path shipped = fs::path(yoreltest::StageDir()) / "system/con_lessonwizard/templates";
        const fs::path templates = fs::path(installation.Dir()) / "system/con_lessonwizard/templates";
        fs::create_directories(templates);
        for (const fs::directory_entry& entry : fs::directory_iterator(shipped))
            fs::copy_file(entry.path(), templates / entry.path().filename());
        for (int i = 0; i < kTemplateCopies; ++i)
            fs::copy_file(shipped / "two_groups.ywt", templates / ("two_groups_" + std::to_string(i) + ".ywt"));
    };
    return more;
}

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", FixtureServices()));

::testing::Environment* const g_templates = ::testing::AddGlobalTestEnvironment(new TemplateFolderEnvironment());

using FixturePackTest = WizardTest;

TEST_F(FixturePackTest, OnlyTheOldestRangeIsOpenAndManyTemplatesScrollSideways)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    const uint32_t result = RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [](YICLessonWizardWindowImpl* run) {
        YICDefineActivityStep* step = Define(run);
        YWSWindow* next = run->GetButton(YIC_WIZARD_NEXT);
        ASSERT_TRUE(PumpUntil([&] {
            float w = 0, h = 0;
            return step->GetList(YIC_LIST_SUBJECTS)->GetClientSize(&w, &h) && w > 300;
        }));
        ASSERT_EQ(step->GetItemCount(YIC_LIST_SUBJECTS), 1u);
        ClickEntry(step, YIC_LIST_SUBJECTS, 0);
        ASSERT_TRUE(PumpUntil([&] { return EnabledEntries(step, YIC_LIST_AGES) == "0001"; }, std::chrono::seconds(10)))
            << EnabledEntries(step, YIC_LIST_AGES);
        // The grey ranges ignore their clicks; the templates wait.
        const std::string none(2 + kTemplateCopies, '0');
        for (uint32_t range = 0; range < 3; ++range)
        {
            ClickEntry(step, YIC_LIST_AGES, range);
            PumpFor(std::chrono::milliseconds(200));
            EXPECT_EQ(step->GetSelection(YIC_LIST_AGES)->GetSelectedCount(), 0u) << range;
            EXPECT_EQ(EnabledEntries(step, YIC_LIST_TEMPLATES), none) << range;
        }
        ClickEntry(step, YIC_LIST_AGES, 3);
        ASSERT_TRUE(PumpUntil([&] { return EnabledEntries(step, YIC_LIST_TEMPLATES) == std::string(none.size(), '1'); }));
        EXPECT_FALSE(next->IsEnabled());

        // More templates than the list's width: its bar steps by th + 74,
        // one entry, at a click on its right arrow.
        YWSVirtualScrollWindow* templates = step->GetList(YIC_LIST_TEMPLATES);
        const uint32_t count = step->GetItemCount(YIC_LIST_TEMPLATES);
        const float th = step->GetTextHeight();
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(step->GetEntry(YIC_LIST_TEMPLATES, i)->pictureRect.left, 10 + th + i * (th + 74)) << i;
        float width = 0, height = 0;
        templates->GetClientSize(&width, &height);
        EXPECT_GT(step->GetEntry(YIC_LIST_TEMPLATES, count - 1)->pictureRect.right, width) << "the last one is hidden";
        YDKPtr<YWSScrollBar> bar;
        ASSERT_TRUE(templates->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &bar));
        ASSERT_TRUE(PumpUntil([&] { return bar->IsVisible() != 0; }));
        EXPECT_EQ(bar->GetPosition(), 0);
        // The bar stands under the pictures, its right arrow at its end.
        const float sb = step->GetScrollBarHeight();
        float listX = 0, listY = 0;
        templates->GetPosition(&listX, &listY);
        const YOSPOINT arrow = OnScreen(step->GetWindow(), listX + step->GetListWidth() - sb / 2,
                                        listY + step->GetListHeight() + sb / 2);
        ClickAt(arrow);
        const float stepWidth = float(int32_t(th + 74));
        EXPECT_TRUE(PumpUntil([&] { return bar->GetPosition() == stepWidth; })) << bar->GetPosition();
        // On to the end, a click at a time, and the last template chosen there.
        const float last = bar->GetRange() - bar->GetPageSize();
        for (int i = 0; i < 20 && bar->GetPosition() < last; ++i)
        {
            const float before = bar->GetPosition();
            ClickAt(arrow);
            ASSERT_TRUE(PumpUntil([&] { return bar->GetPosition() > before; })) << before;
        }
        EXPECT_EQ(bar->GetPosition(), last);
        PumpFor(std::chrono::milliseconds(300));
        SaveDialogScreen("lessonwizard_define_many_templates.png");
        ClickEntry(step, YIC_LIST_TEMPLATES, count - 1);
        ASSERT_TRUE(PumpUntil([&] { return next->IsEnabled() != 0; }));
        EXPECT_TRUE(step->GetSelection(YIC_LIST_TEMPLATES)->IsSelected(count - 1));
        run->Cancel();
    });
    EXPECT_EQ(result, YIC_WIZARD_CANCELLED);
}

// dog isa mammal: either chosen takes the other's category back to its
// prompt; bird, related to neither, stays.
TEST_F(FixturePackTest, AValueRelatedThroughIsaClearsTheOtherCategory)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [](YICLessonWizardWindowImpl* run) {
        ToSelectStep(run, L"Sort into two groups", L"Ages 14-17");
        YICTopicSelectionStep* step = Select(run);
        ASSERT_NE(step, nullptr);
        YWSWindow* next = run->GetButton(YIC_WIZARD_NEXT);
        Choose(step, step->GetTopicDropDown(0), "kind");
        YWSWindow* first = step->GetCategoryDropDown(0, 0);
        YWSWindow* second = step->GetCategoryDropDown(0, 1);
        Choose(step, first, "dog");
        Choose(step, second, "bird");
        EXPECT_EQ(Shown(first), "dog") << "an unrelated value stays";
        EXPECT_TRUE(next->IsEnabled());
        Choose(step, second, "mammal");
        EXPECT_EQ(Shown(first), "Choose a category") << "dog is a mammal";
        EXPECT_EQ(Shown(second), "mammal");
        EXPECT_FALSE(next->IsEnabled());
        Choose(step, first, "bird");
        EXPECT_EQ(Shown(second), "mammal");
        EXPECT_TRUE(next->IsEnabled());
        Choose(step, first, "dog");
        EXPECT_EQ(Shown(second), "Choose a category") << "and the other way";
        EXPECT_EQ(Shown(first), "dog");
        EXPECT_FALSE(next->IsEnabled());
        run->Cancel();
    });
}
} // namespace
} // namespace wizardui
