// The wizard manager over a knowledge base of animals from tables: the run's
// state as the dialog sets it, the shuffle on the run's generator, the age
// ranges by the clamped rule, the subjects, the topics with the item counts
// of their range, the categories' values and the data token; and a manager
// without material.
#include <cstdlib>

#include "DataServiceTestSupport.h"
#include "ManagerTestSupport.h"

namespace wizardtest
{
namespace
{
// Checks the manager on made-up facts, where each expected count, order and flag can be worked out
// by hand. The fixture serves a knowledge base and an asset base through one repository, and
// Manager builds a new manager over it with the same seed, so each starts alike. Tests that need
// buckets take the dialog's route: age ranges, template, topics, Choose, refresh, then the
// buckets. The fake knowledge base stays within reach, so a test can change its ages, subjects or
// result code and ask again.
YDKPtr<YOSArray> Numbers(const std::vector<unsigned int>& values)
{
    YDKPtr<YOSArray> array;
    g_oObjectFactory->CreateArray(&array);
    for (unsigned int value : values)
    {
        YDKPtr<YDKObject<unsigned int>> box;
        box.Attach(new YDKObject<unsigned int>(value));
        array->Add(box.Get());
    }
    return array;
}

// Joins the boxed numbers with single spaces, so that a whole array can be compared with one
// literal; an empty array gives an empty text.
std::string NumbersOf(YOSArray* array)
{
    std::string text;
    for (YOSInterface* element : ElementsOf<YOSInterface>(array))
        text += (text.empty() ? "" : " ") + std::to_string(YDKObject<unsigned int>::FromElement(element)->GetValue());
    return text;
}

// A template of one topic of `categories` categories.
YDKPtr<YICTemplateInfo> OneTopicTemplate(size_t categories, int32_t type = YIC_INTERSECT_NONE)
{
    YDKPtr<YICTemplateInfo> info;
    info.Attach(new YICTemplateInfo());
    info->id = L"TEST";
    info->intersectType = type;
    g_oObjectFactory->CreateArray(&info->topics);
    YIC_TOPIC_DATA topic;
    g_oObjectFactory->CreateArray(&topic.categories);
    // The categories start without values or choice; LoadCategoryValues and Choose fill them
    // later.
    for (size_t i = 0; i < categories; ++i)
    {
        YDKPtr<YDKObject<YIC_CATEGORY_DATA>> category;
        category.Attach(new YDKObject<YIC_CATEGORY_DATA>(YIC_CATEGORY_DATA()));
        topic.categories->Add(category.Get());
    }
    // The box is made from the struct as it stands, so the topic is finished before this line.
    YDKPtr<YDKObject<YIC_TOPIC_DATA>> box;
    box.Attach(new YDKObject<YIC_TOPIC_DATA>(topic));
    info->topics->Add(box.Get());
    return info;
}

// Puts a manager over the data service tests' facts, with module tables for its texts and pictures
// and a host that records the calls it gets. Members are made from the bases upwards and let go in
// the reverse order, the lists and the manager first.
class ManagerTest : public DataServiceTest
{
protected:
    void SetUp() override
    {
        DataServiceTest::SetUp();
        m_tables.reset(new ModuleTables());
        m_served.Attach(new ServingRepository(m_knowledge, m_assets));
        m_repositories.Attach(new YICRepositoryManagerImpl());
        m_repositories->AddRepository(m_served.Get());
        m_host.Attach(new RecordingHost());
    }
    void TearDown() override
    {
        // The lists were handed out by the manager and are dropped before it.
        m_lists.clear();
        m_manager.Release();
        m_host.Release();
        m_repositories.Release();
        m_served.Release();
        m_tables.reset();
        DataServiceTest::TearDown();
    }

    // Twenty animals of each number of legs 0, 2 and 4, ten of 6: every
    // bucket can fill the places of any range.
    void UseAmpleFacts()
    {
        // The keys carry the number of legs and an index, animal0_0 to animal6_9, so the 70
        // animals are distinct and each has exactly one value. The test chooses 0, 2 and 4, which
        // leaves the ten with 6 legs to be distractors, and at most four of those are asked for.
        std::vector<FactRow> rows;
        for (const std::pair<const wchar_t*, int>& legs :
             std::vector<std::pair<const wchar_t*, int>>{{L"0", 20}, {L"2", 20}, {L"4", 20}, {L"6", 10}})
            for (int i = 0; i < legs.second; ++i)
                rows.push_back({std::wstring(L"animal") + legs.first + L"_" + std::to_wstring(i), L"legs", legs.first});
        YDKPtr<FakeKnowledgeBase> ample;
        ample.Attach(new FakeKnowledgeBase(*m_maker, rows));
        ample->attributes = {L"habitat", L"legs", L"isa"};
        ample->attributesCode = YIC_ATTRIBUTES_FOUND;
        // Taken over while m_knowledge is still the old base, so it has to come before the
        // assignment below.
        ample->values = m_knowledge->values;
        ample->ages = {8, 9, 10};
        m_knowledge = ample;
        // The old repository goes first, so that the manager finds one source of facts and not
        // two. A manager asks for its bases while it is constructed, so this function has to run
        // before Manager is called.
        m_repositories->RemoveRepository(m_served.Get());
        m_served.Attach(new ServingRepository(m_knowledge, m_assets));
        m_repositories->AddRepository(m_served.Get());
    }
    // Replaces the fixture's manager and returns a borrowed pointer, which is no longer valid
    // after the next call or after TearDown. A null repositories argument means the fixture's own.
    YICLessonWizardMgr* Manager(const wchar_t* locale = L"en_us", YICRepositoryManager* repositories = nullptr)
    {
        YDKPtr<YICRandom> random;
        // A new generator with the same seed each time, so two managers made one after the other
        // shuffle alike.
        random.Attach(new YICRandom(3));
        m_lists.clear();
        m_manager.Attach(new YICLessonWizardMgr(m_host, repositories != nullptr ? repositories : m_repositories.Get(),
                                                locale, random));
        return m_manager;
    }
    // The reference leads into the box that the template holds, so what a test writes through it
    // stays in the template, and it is good for as long as the template lives.
    YIC_TOPIC_DATA& TopicOf(YICTemplateInfo* info, size_t index = 0)
    {
        return YICTopicsOf(info->topics)[index]->GetValue();
    }
    // The chosen template's topic, its attribute and its categories' values
    // chosen by key.
    void Choose(YICTemplateInfo* info, const std::wstring& attribute, const std::vector<std::wstring>& values)
    {
        YIC_TOPIC_DATA& topic = TopicOf(info);
        for (YICItem* item : ElementsOf<YICItem>(topic.attributes))
            if (KeyOf(item) == attribute)
                topic.chosenItem.Assign(item);
        // A fatal failure here leaves only this helper; the calling test goes on with its next
        // line.
        ASSERT_FALSE(topic.chosenItem.IsNull()) << YDKToUTF8(attribute.c_str());
        // Needs the chosen attribute, and fills the value lists that the loop below searches.
        ASSERT_TRUE(m_manager->LoadCategoryValues(&topic));
        const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories = YICCategoriesOf(topic.categories);
        // Guards the indexing below: values[i] is meant for category i, so both lists must be of
        // one length.
        ASSERT_EQ(categories.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            for (YICItem* value : ElementsOf<YICItem>(categories[i]->GetValue().values))
                if (KeyOf(value) == values[i])
                    categories[i]->GetValue().chosenValue.Assign(value);
    }
    // The capacities of the category buckets added up, and the
    // distractors'.
    std::pair<uint32_t, uint32_t> Capacities()
    {
        YDKPtr<YOSList> buckets;
        EXPECT_TRUE(m_manager->GetBuckets(&buckets));
        // Keeps the list alive after this function returns, until the next manager or TearDown
        // clears the collection.
        m_lists.push_back(buckets);
        std::pair<uint32_t, uint32_t> capacities{0, 0};
        // The bucket without a name is the one of the distractors. The conditional yields the
        // member itself, so the sum is added in place: three named buckets that hold 6 together
        // and an unnamed one of 2 give (6, 2).
        for (YICActivityBucketDAO* bucket : ElementsOf<YICActivityBucketDAO>(buckets))
            (Name(bucket).empty() ? capacities.second : capacities.first) += bucket->GetCapacity();
        return capacities;
    }

    std::unique_ptr<ModuleTables> m_tables;
    YDKPtr<ServingRepository> m_served;
    YDKPtr<YICRepositoryManagerImpl> m_repositories;
    YDKPtr<RecordingHost> m_host;
    YDKPtr<YICLessonWizardMgr> m_manager;
};

TEST_F(ManagerTest, RunStateAsTheDialogSetsIt)
{
    // Taken before any manager exists, so it is the count that the fixture and the host account
    // for by themselves.
    const int32_t hostCount = m_host->Count();
    // The part from the dot on, the character set, is cut off; a code without one is kept whole.
    const struct
    {
        const wchar_t* given;
        const wchar_t* kept;
    } locales[] = {{L"de_de.UTF-8", L"de_de"}, {L"fr", L"fr"}, {L"en_us", L"en_us"}};
    for (const auto& locale : locales)
        EXPECT_EQ(std::wstring(Manager(locale.given)->GetLocaleCode().GetBuffer()), locale.kept);
    EXPECT_EQ(m_host->Count(), hostCount) << "the manager holds the dialog without a reference";

    YICLessonWizardMgr* manager = Manager();
    // Step 4 is out of range: the call is refused and the step stays where a new manager starts,
    // while 3 is the highest that is accepted.
    EXPECT_FALSE(manager->SetStep(4));
    EXPECT_EQ(manager->GetStep(), YIC_STEP_DEFINE);
    EXPECT_TRUE(manager->SetStep(3));
    EXPECT_EQ(manager->GetStep(), YIC_STEP_REVIEW);
    EXPECT_TRUE(manager->SetResult(YIC_WIZARD_RESULT_CANCELLED));
    EXPECT_EQ(manager->GetResult(), YIC_WIZARD_RESULT_CANCELLED);

    const struct
    {
        uint32_t range;
        const char* ages;
        YOSBOOL result;
    } ranges[] = {{3, "14 15 16 17", 1}, {0, "5 6 7", 1}, {1, "8 9 10", 1}, {4, "", 0}};
    for (const auto& range : ranges)
    {
        // Starts as null on purpose: the method has to make the array and hand over a reference,
        // which the release at the end of the loop gives back. An unknown range such as 4 fails
        // and still leaves an empty array.
        YOSArray* ages = nullptr;
        EXPECT_EQ(manager->GetAgesOfRange(&ages, range.range), range.result) << range.range;
        ASSERT_NE(ages, nullptr) << "made for a null array";
        EXPECT_EQ(NumbersOf(ages), range.ages) << range.range;
        ages->Release();
    }

    // Equal means the same numbers in the same order, so {2, 3} and {3, 2} differ. The line after
    // the loop adds that a null list counts as an empty one.
    const struct
    {
        std::vector<unsigned int> a;
        std::vector<unsigned int> b;
        YOSBOOL same;
    } lists[] = {{{2, 3}, {2, 3}, 1}, {{2, 3}, {3, 2}, 0}, {{2}, {2, 3}, 0}, {{}, {}, 1}};
    for (const auto& list : lists)
        EXPECT_EQ(YICLessonWizardMgr::IsSameValueList(Numbers(list.a), Numbers(list.b)), list.same);
    EXPECT_TRUE(YICLessonWizardMgr::IsSameValueList(nullptr, Numbers({})));

    EXPECT_EQ(std::wstring(manager->GetTitle().GetBuffer()), L"Activity Wizard");
    // A null title does not make the title null or empty; the default is still what a reader gets.
    manager->SetTitle(nullptr);
    EXPECT_EQ(std::wstring(manager->GetTitle().GetBuffer()), L"Activity Wizard");
    manager->SetTitle(L"New Activity");
    EXPECT_EQ(std::wstring(manager->GetTitle().GetBuffer()), L"New Activity");

    EXPECT_FALSE(manager->GetActivityData(nullptr));
    YDKPtr<YICActivityData> first, second;
    ASSERT_TRUE(manager->GetActivityData(&first));
    ASSERT_TRUE(manager->GetActivityData(&second));
    // Both calls hand out the one object of the run, so a template set through one handle is seen
    // through the other.
    EXPECT_EQ(first.Get(), second.Get());

    yoreltest::ExpectInterfaceContract(manager, {});

    // Each call is passed straight to the host, which notes it; the list below checks that all
    // five arrive once and in this order.
    manager->EnableNextButton();
    manager->DisableNextButton();
    EXPECT_EQ(manager->GetDialogWindow(), nullptr);
    EXPECT_EQ(manager->GetWizardPane(), nullptr);
    manager->RedrawDialog();
    EXPECT_EQ(m_host->calls, (std::vector<std::string>{"enable", "disable", "window", "pane", "redraw"}));
    // From here on the borrowed manager pointer must not be used.
    m_manager.Release();
    EXPECT_EQ(m_host->Count(), hostCount) << "destroying the manager leaves the dialog's count";
}

TEST_F(ManagerTest, ShufflesWithTheRunsGeneratorOnly)
{
    YICLessonWizardMgr* manager = Manager();
    const YDKPtr<YICItem> dog = m_maker->Entity(L"dog");
    YDKPtr<YOSList> one = ListOf({dog.Get()});
    // A list of one counts as shuffled although nothing can move, whereas an empty or a null list
    // is refused.
    EXPECT_TRUE(manager->ShuffleList(one));
    EXPECT_EQ(wizardtest::Keys(one), L"dog");
    YDKPtr<YOSList> none = ListOf({});
    EXPECT_FALSE(manager->ShuffleList(none));
    EXPECT_FALSE(manager->ShuffleList(nullptr));

    // The process's generator goes on as if no shuffle had run.
    std::srand(11);
    const int expected = std::rand();
    std::srand(11);
    std::vector<YDKPtr<YICItem>> animals;
    for (const wchar_t* key : {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"})
        animals.push_back(m_maker->Entity(key));
    std::wstring orders[2];
    for (std::wstring& order : orders)
    {
        // A new manager for each round puts the generator back to its start; a second shuffle with
        // the same manager would go on from where the first stopped.
        Manager();
        YDKPtr<YOSList> list = m_maker->List(animals);
        ASSERT_TRUE(m_manager->ShuffleList(list));
        EXPECT_EQ(list->GetCount(), animals.size());
        order = wizardtest::Keys(list);
    }
    EXPECT_EQ(std::rand(), expected);
    EXPECT_EQ(orders[0], orders[1]) << "the same seed, the same permutation";
    // Holds for this seed and this way of shuffling. One of the 40320 orders of eight items is the
    // starting one, so a change to either could meet it by chance.
    EXPECT_NE(orders[0], L"a b c d e f g h");
}

TEST_F(ManagerTest, WithoutMaterialEveryQuestionAnswersNothing)
{
    // Two ways to have no material: no repository at all, and a repository that has neither base
    // to give. Only the second leaves a line in the log, as there is something that failed to
    // deliver.
    YDKPtr<YICRepositoryManagerImpl> empty;
    empty.Attach(new YICRepositoryManagerImpl());
    YDKPtr<FakeRepository> bare;
    bare.Attach(new FakeRepository());
    YDKPtr<YICRepositoryManagerImpl> without;
    without.Attach(new YICRepositoryManagerImpl());
    without->AddRepository(bare.Get());
    // The casts give both handles one type, which the braced list needs to be iterated.
    for (YICRepositoryManager* repositories : {static_cast<YICRepositoryManager*>(empty.Get()),
                                               static_cast<YICRepositoryManager*>(without.Get())})
    {
        m_log.Clear();
        YICLessonWizardMgr* manager = Manager(L"en_us", repositories);
        EXPECT_EQ(Logged(L"2 Knowledge base or asset base not created"), repositories == without.Get() ? 1u : 0u);
        EXPECT_EQ(manager->GetDataService(), nullptr);
        YDKPtr<YOSArray> subjects;
        EXPECT_FALSE(manager->AvailableSubjects(&subjects));
        EXPECT_EQ(subjects->GetCount(), 0u);
        EXPECT_STREQ(manager->GetErrorKey(), L"STR_ERROR_ACTIVITY_WIZARD_NO_DATA");
        YDKPtr<YOSArray> ranges;
        // Unlike the other questions this one succeeds: the four ranges do not come from the data,
        // they are just all disabled.
        EXPECT_TRUE(manager->AvailableAgeRanges(YDKString(L"SCIENCE"), &ranges));
        EXPECT_EQ(EnabledOf(ranges), "0000");
        YIC_TOPIC_DATA topic;
        EXPECT_EQ(manager->AvailableTopics(8, 10, 2, &topic), 1);
        EXPECT_FALSE(manager->LoadCategoryValues(&topic));
        EXPECT_EQ(manager->GetDefaultItemMode(), YIC_ITEM_MODE_IMAGE);
        YDKPtr<YOSList> list;
        // From here on the calls have no data service to turn to, and each must answer false, also
        // when it is given a null bucket or item.
        EXPECT_FALSE(manager->GetShuffledItems(YIC_ITEM_MODE_TEXT, &list));
        EXPECT_FALSE(manager->GetBuckets(&list));
        EXPECT_FALSE(manager->GetSortedItems(nullptr, YIC_ITEM_MODE_TEXT, &list, YIC_INCLUSION_ANY));
        EXPECT_FALSE(manager->ReplaceActivityItems(YIC_ITEM_MODE_TEXT, nullptr, 1, nullptr, &list));
        EXPECT_FALSE(manager->RefreshActivityData());
    }
}

TEST_F(ManagerTest, AgeRangesFollowTheSubjectsAgesClamped)
{
    // An age below 5 counts as 5 and one above 17 as 17. So {5, 9, 30} enables the first range,
    // the second and, through 30, the last, which gives 1101; {13, 14} lies on both sides of the
    // border between the third and the fourth.
    const struct
    {
        std::vector<unsigned int> ages;
        const char* enabled;
    } cases[] = {
        {{5, 9, 30}, "1101"}, {{3}, "1000"}, {{17, 18}, "0001"}, {{13, 14}, "0011"}, {{}, "0000"},
    };
    for (const auto& test : cases)
    {
        m_knowledge->ages = test.ages;
        YICLessonWizardMgr* manager = Manager();
        // Six numbers that have no place in the answer: they must be gone afterwards, and the
        // array must be refilled and not replaced, as the comparison of the pointers shows.
        YDKPtr<YOSArray> ranges = Numbers({1, 2, 3, 4, 5, 6});
        YOSArray* filled = ranges.Get();
        ASSERT_TRUE(manager->AvailableAgeRanges(YDKString(L"SCIENCE"), &filled));
        ASSERT_EQ(filled, ranges.Get()) << "the caller's array";
        EXPECT_EQ(EnabledOf(ranges), test.enabled) << NumbersOf(Numbers(test.ages));
        ASSERT_EQ(ranges->GetCount(), 4u) << "four entries, whatever the array held";
        const std::vector<YIC_DEFINE_ACTIVITY_DATA*> entries = EntriesOf(ranges);
        EXPECT_EQ(TextsOf(ranges), L"range 0|range 1|range 2|range 3");
        EXPECT_EQ(NumbersOf(entries[1]->ages), "8 9 10");
        for (YIC_DEFINE_ACTIVITY_DATA* entry : entries)
            EXPECT_FALSE(entry->shownImage.IsNull());
    }
    YDKPtr<YOSArray> kept = Numbers({7});
    YOSArray* untouched = kept.Get();
    // The call is refused before the array is touched, so the old content survives a failure of
    // this kind.
    EXPECT_FALSE(m_manager->AvailableAgeRanges(YDKString(), &untouched));
    EXPECT_EQ(NumbersOf(kept), "7") << "an empty key leaves the array as it was";
    YDKPtr<YOSArray> all;
    // This list takes no subject, so nothing in it can be enabled.
    ASSERT_TRUE(m_manager->GetAllAgeRanges(&all));
    EXPECT_EQ(EnabledOf(all), "0000");

    // A copy of an entry holds its own ages.
    YIC_DEFINE_ACTIVITY_DATA copy(*EntriesOf(all)[0]);
    EXPECT_NE(copy.ages.Get(), EntriesOf(all)[0]->ages.Get());
    EXPECT_EQ(NumbersOf(copy.ages), "5 6 7");
}

TEST_F(ManagerTest, SubjectsAreThoseWithTextAndPictureInTextOrder)
{
    // Two of the six must drop out: ghost has neither text nor picture, faceless has a text only.
    // The other four arrive out of order.
    m_knowledge->subjects = {L"b_key", L"ghost", L"a_key", L"faceless", L"Z_key", L"a_again"};
    for (const auto& subject : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"b_key", L"b"}, {L"a_key", L"a"}, {L"Z_key", L"Z"}, {L"faceless", L"faceless"}, {L"a_again", L" a"}})
    {
        m_tables->Text(subject.first, subject.second);
        if (subject.first != L"faceless")
            m_tables->Image(subject.first);
    }
    YICLessonWizardMgr* manager = Manager();
    YDKPtr<YOSArray> subjects;
    ASSERT_TRUE(manager->AvailableSubjects(&subjects));
    EXPECT_EQ(manager->GetErrorKey(), nullptr);
    // Capital Z comes before the small letters in ordinal order. The text " a" is compared without
    // its blank, or it would stand before Z; it then equals "a", and a_again goes before a_key by
    // key. The shown text keeps its blank.
    EXPECT_EQ(TextsOf(subjects), L"Z| a|a|b") << "ordinal, trimmed, equal texts in key order";
    std::wstring keys;
    for (YIC_DEFINE_ACTIVITY_DATA* entry : EntriesOf(subjects))
    {
        keys += std::wstring(entry->key.GetBuffer()) + L" ";
        EXPECT_EQ(entry->enabled, 1);
        EXPECT_FALSE(entry->shownImage.IsNull());
    }
    EXPECT_EQ(keys, L"Z_key a_again a_key b_key ");
    EXPECT_EQ(Logged(L"2 ghost subject not found"), 1u);
    EXPECT_EQ(Logged(L"faceless"), 0u) << "a subject without a picture goes silently";
    // The count is of what the knowledge base returned, before the subjects without text or
    // picture are left out.
    EXPECT_EQ(Logged(L"0 6 subjects found"), 1u);
}

TEST_F(ManagerTest, TopicsCategoryValuesAndTheDataToken)
{
    UseAmpleFacts();
    YICLessonWizardMgr* manager = Manager();
    YDKPtr<YOSArray> ranges;
    // AvailableTopics takes ages and a number of categories but no subject; this is the call that
    // names one, so it comes first.
    ASSERT_TRUE(manager->AvailableAgeRanges(YDKString(L"SCIENCE"), &ranges));
    const YDKPtr<YICTemplateInfo> info = OneTopicTemplate(3);
    YDKPtr<YICActivityData> data;
    ASSERT_TRUE(manager->GetActivityData(&data));
    data->SetTemplateInfo(info);

    YIC_TOPIC_DATA& topic = TopicOf(info);
    ASSERT_EQ(manager->AvailableTopics(8, 10, 3, &topic), YIC_TOPICS_AVAILABLE);
    EXPECT_EQ(wizardtest::Keys(topic.attributes), L"habitat legs") << "isa is held apart";
    Choose(info, L"legs", {L"0", L"2", L"4"});
    for (YDKObject<YIC_CATEGORY_DATA>* category : YICCategoriesOf(topic.categories))
        EXPECT_EQ(wizardtest::Keys(category->GetValue().values), L"0 2 4 6") << "every category offers every value";

    EXPECT_TRUE(manager->RefreshActivityData()) << "the first call of a run";
    EXPECT_EQ(manager->GetLoadStatus(), YIC_ACTIVITY_LOADED);
    // False here means that nothing was rebuilt, not that the data is lost: the buckets can still
    // be read on the next line.
    EXPECT_FALSE(manager->RefreshActivityData()) << "the same selection, the same token";
    EXPECT_EQ(Capacities(), std::make_pair(6u, 2u));

    // The item counts follow the range of the maximum age.
    const struct
    {
        uint32_t maxAge;
        std::pair<uint32_t, uint32_t> counts;
    } counts[] = {{18, {12, 4}}, {11, {12, 4}}, {10, {6, 2}}, {4, {6, 2}}, {14, {12, 4}}};
    for (const auto& test : counts)
    {
        YIC_TOPIC_DATA& again = TopicOf(info);
        // Drops the old list so that the call below has to fill a new one. The chosen attribute
        // and values stay in the topic, which is why the refresh can rebuild without another
        // Choose.
        again.attributes.Release();
        ASSERT_EQ(manager->AvailableTopics(3, test.maxAge, 3, &again), YIC_TOPICS_AVAILABLE) << test.maxAge;
        EXPECT_TRUE(manager->RefreshActivityData()) << "another age range rebuilds";
        EXPECT_EQ(Capacities(), test.counts) << test.maxAge;
    }

    // The knowledge base's failures, each with its line.
    const struct
    {
        int32_t code;
        int32_t result;
        const wchar_t* line;
    } failures[] = {{YIC_ATTRIBUTES_NONE, YIC_TOPICS_NO_DATA, L"No topics available - no data\n"},
                    {YIC_ATTRIBUTES_DATABASE_ERROR, YIC_TOPICS_GENERAL_ERROR, L"No topics available - general error\n"}};
    for (const auto& failure : failures)
    {
        // Set on the base that the manager already uses; the new code takes effect with the next
        // question, without a new manager.
        m_knowledge->attributesCode = failure.code;
        // A topic without earlier attributes, so the empty list checked below cannot be confused
        // with an old one.
        YIC_TOPIC_DATA fresh;
        m_log.Clear();
        EXPECT_EQ(manager->AvailableTopics(8, 10, 3, &fresh), failure.result);
        EXPECT_EQ(Logged(std::wstring(L"2 ") + failure.line), 1u);
        EXPECT_EQ(wizardtest::Keys(fresh.attributes), L"");
        EXPECT_STREQ(manager->GetErrorKey(), L"STR_ERROR_ACTIVITY_WIZARD_NO_DATA");
    }
}

TEST_F(ManagerTest, SortedItemsAndTheShuffledPool)
{
    YICLessonWizardMgr* manager = Manager();
    YDKPtr<YOSArray> ranges;
    // One age is enough to enable the range from 8 to 10, whose ages the topics are asked for
    // below.
    m_knowledge->ages = {8};
    manager->AvailableAgeRanges(YDKString(L"SCIENCE"), &ranges);
    const YDKPtr<YICTemplateInfo> info = OneTopicTemplate(2);
    YDKPtr<YICActivityData> data;
    manager->GetActivityData(&data);
    data->SetTemplateInfo(info);
    ASSERT_EQ(manager->AvailableTopics(8, 10, 2, &TopicOf(info)), YIC_TOPICS_AVAILABLE);
    // The order of the values sets the order of the buckets: water is the first, land the second,
    // and the distractors follow.
    Choose(info, L"habitat", {L"water", L"land"});
    ASSERT_TRUE(manager->RefreshActivityData());
    EXPECT_EQ(manager->GetDefaultItemMode(), YIC_ITEM_MODE_IMAGE) << "the items have pictures";
    YDKPtr<YOSList> buckets;
    ASSERT_TRUE(manager->GetBuckets(&buckets));
    // The pointers are borrowed from the buckets list, which therefore stays in scope to the end
    // of the test.
    const std::vector<YICActivityBucketDAO*> handles = ElementsOf<YICActivityBucketDAO>(buckets);
    // Two categories and the distractors; a wrong count stops the test before the second handle is
    // used.
    ASSERT_EQ(handles.size(), 3u);
    YDKPtr<YOSList> land;
    ASSERT_TRUE(manager->GetSortedItems(handles[1], YIC_ITEM_MODE_TEXT, &land, YIC_INCLUSION_ANY));
    EXPECT_EQ(Keys(land), L"cow dog") << "by their texts; the frog of two habitats goes nowhere";
    YDKPtr<YOSList> pool;
    // Unlike the sorted items, which belong to one bucket, the pool is drawn from all three: 2 + 2
    // + 2 = 6.
    ASSERT_TRUE(manager->GetShuffledItems(YIC_ITEM_MODE_TEXT, &pool));
    EXPECT_EQ(pool->GetCount(), 6u) << "two items of each category and the two distractors";
}
} // namespace
} // namespace wizardtest
