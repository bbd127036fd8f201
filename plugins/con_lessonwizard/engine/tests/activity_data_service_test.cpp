// The activity data service over a knowledge base and pictures from tables:
// the checks of the selection, the topics with "isa" held apart, the buckets
// of each intersect type and their limits, the sequence numbers that keep or
// stale the steps' handles, the pool through handles, and the knowledge
// base's bad answers.
#include <time.h>

#include <functional>
#include <map>
#include <set>

#include "DataServiceTestSupport.h"
#include "YDKObject.h"
#include "YorelTestSupport.h"

namespace wizardtest
{
namespace
{
// Load hands back the number of the current build, so an unchanged number is the proof that a
// refused setter touched nothing. Each refusal is followed by its own Load, which pins a stray
// change to the row that caused it.
TEST_F(DataServiceTest, ARefusedChoiceLeavesTheSelectionAsItWas)
{
    Select(YIC_INTERSECT_NONE, {Topic(L"habitat", {L"land"})});
    // Equal bounds are the edge of the accepted range: 8 to 8 is taken here, while 9 to 8 in the
    // table below is refused.
    ASSERT_TRUE(m_service->SetSelectedAgeRange(8, 8));
    const int32_t first = Load();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(m_knowledge->LastAges(), (std::pair<int32_t, int32_t>(8, 8))) << "8 to 8 was taken";
    struct Row
    {
        const char* what;
        // The call is stored and not run, so the setter acts inside the loop, between two Loads.
        // Run while the table is built, all the refusals would come before the first check.
        std::function<YOSBOOL()> call;
    };
    const std::vector<Row> rows = {
        {"ages 9 to 8", [&] { return m_service->SetSelectedAgeRange(9, 8); }},
        {"intersect type 0", [&] { return m_service->SetTemplateSettings(1, 2, 0); }},
        {"intersect type 4", [&] { return m_service->SetTemplateSettings(1, 2, 4); }},
        {"no topic", [&] { return m_service->SetTemplateSettings(0, 2, YIC_INTERSECT_FULL); }},
        {"a minimum of no values", [&] { return m_service->SetTemplateSettings(1, 0, YIC_INTERSECT_FULL); }},
        {"no topic list", [&] { return m_service->SetSelectedTopics(nullptr); }},
    };
    for (const Row& row : rows)
    {
        EXPECT_FALSE(row.call()) << row.what;
        EXPECT_EQ(Load(), first) << row.what << ": nothing changed, nothing is rebuilt";
    }
    // Only the first row has crossed ages, so one line is expected. The two brackets carry the
    // refused minimum and maximum.
    EXPECT_EQ(Logged(L"2 Minimum age [9] exceeds maximum age [8]\n"), 1u);
    EXPECT_TRUE(m_service->SetCapacities(4, 1));
    EXPECT_EQ(Load(), first) << "the capacities are no choice of the selection";
}

// Each row sets what the fake knowledge base answers, a list and a code, and checks the result
// code, the keys handed out and the log line. "isa" never appears among the listed topics, and a
// list of nothing but "isa" counts as having no topics.
TEST_F(DataServiceTest, TopicsAreTheKnowledgeBasesAttributesWithIsaHeldApart)
{
    struct Row
    {
        const char* what;
        std::vector<std::wstring> attributes;
        int32_t code;
        int32_t result;
        std::wstring listed;
        std::wstring line;
    };
    const std::vector<Row> rows = {
        {"topics and isa", {L"habitat", L"legs", L"isa"}, YIC_ATTRIBUTES_FOUND, YIC_TOPICS_AVAILABLE,
         L"habitat legs", L""},
        {"some untranslated", {L"habitat"}, YIC_ATTRIBUTES_UNNAMED, YIC_TOPICS_AVAILABLE, L"habitat", L""},
        {"only isa", {L"isa"}, YIC_ATTRIBUTES_FOUND, YIC_TOPICS_NO_DATA, L"<none>",
         L"2 Removed ISA - no attributes available - no data\n"},
        {"only isa, untranslated", {L"isa"}, YIC_ATTRIBUTES_UNNAMED, YIC_TOPICS_NO_TRANSLATIONS, L"<none>",
         L"2 Removed ISA - no attributes available - no translations\n"},
        {"none translated", {}, YIC_ATTRIBUTES_UNNAMED, YIC_TOPICS_NO_TRANSLATIONS, L"<none>", L""},
        {"none found", {}, YIC_ATTRIBUTES_NONE, YIC_TOPICS_NO_DATA, L"<none>", L""},
        {"no knowledge base", {L"habitat"}, YIC_ATTRIBUTES_NO_LIST, YIC_TOPICS_GENERAL_ERROR, L"<none>", L""},
        {"a repository held busy", {L"habitat"}, YIC_ATTRIBUTES_DATABASE_ERROR, YIC_TOPICS_GENERAL_ERROR, L"<none>",
         L""},
        {"an unknown code", {L"habitat"}, 7, YIC_TOPICS_GENERAL_ERROR, L"<none>", L""},
        {"empty keys, repeats and two isa", {L"habitat", L"", L"habitat", L"isa", L"legs", L"isa"},
         YIC_ATTRIBUTES_FOUND, YIC_TOPICS_AVAILABLE, L"habitat legs", L"2 Attribute without key left out [id="},
    };
    for (const Row& row : rows)
    {
        // The log is emptied for each row, so the count of one below belongs to this row alone.
        m_log.Clear();
        m_knowledge->attributes = row.attributes;
        m_knowledge->attributesCode = row.code;
        // The pointer is new in each row; a list kept from the row before could otherwise pass for
        // this row's answer.
        YDKPtr<YOSList> topics;
        EXPECT_EQ(m_service->GetAttributes(&topics), row.result) << row.what;
        // Repeats are dropped and the first position kept: habitat, an empty key, habitat, isa,
        // legs, isa comes out as "habitat legs".
        EXPECT_EQ(topics.IsNull() ? std::wstring(L"<none>") : wizardtest::Keys(topics), row.listed) << row.what;
        if (!row.line.empty())
        {
            EXPECT_EQ(Logged(row.line), 1u) << row.what;
        }
    }
    EXPECT_EQ(m_service->GetAttributes(nullptr), YIC_TOPICS_GENERAL_ERROR);

    // The isa attribute found with the topics serves the inference: a load
    // asks for no attributes again.
    const int questions = m_knowledge->AttributeQuestions();
    Select(YIC_INTERSECT_NONE, {Topic(L"habitat", {L"land"})});
    Load();
    EXPECT_EQ(m_knowledge->AttributeQuestions(), questions);
    // The facts of "isa" are asked for once in the whole load, not once for each bucket or topic.
    EXPECT_EQ(std::count(m_knowledge->Asked().begin(), m_knowledge->Asked().end(), L"isa"), 1);

    YDKPtr<YICActivityDataService> blind;
    // This service gets null for two of its collaborators. Its getters must answer with an error
    // code or false and not follow the null pointers.
    blind.Attach(new YICActivityDataService(L"en_us", nullptr, m_assets, nullptr));
    YDKPtr<YOSList> topics;
    EXPECT_EQ(blind->GetAttributes(&topics), YIC_TOPICS_GENERAL_ERROR);
    EXPECT_FALSE(blind->GetSubjects(&topics));
    YDKPtr<YOSArray> ages;
    EXPECT_FALSE(blind->GetAges(&ages));
}

// A filter reads attribute::value::flag. FALSE asks for entities that have the value, TRUE for
// those that lack it. The last bucket is the distractors' and has an empty filter.
TEST_F(DataServiceTest, EachIntersectTypeMakesItsBuckets)
{
    struct Row
    {
        const char* what;
        int32_t type;
        std::vector<YDKPtr<YICAttrValues>> topics;
        std::wstring names;
        // One entry for each bucket, in the order of the names. For PARTIAL over land, water and
        // air, bucket 5 is binary 101: bits 0 and 2 choose land and air, and water gets TRUE.
        // Three values give 2^3 - 1 = 7 buckets before the distractors; FULL over 2 and 3 values
        // gives 2 * 3 = 6.
        std::vector<std::wstring> filters;
    };
    const std::vector<Row> rows = {
        {"NONE over 2 and 3 values",
         YIC_INTERSECT_NONE,
         {Topic(L"habitat", {L"land", L"water"}), Topic(L"legs", {L"0", L"2", L"4"})},
         L"land water 0 2 4 <distractors>",
         {L"habitat::land::FALSE", L"habitat::water::FALSE", L"legs::0::FALSE", L"legs::2::FALSE",
          L"legs::4::FALSE", L""}},
        {"NONE with a category chosen twice",
         YIC_INTERSECT_NONE,
         {Topic(L"habitat", {L"land", L"land"})},
         L"land <distractors>",
         {L"habitat::land::FALSE", L""}},
        {"PARTIAL over 3 values: bit j of i is value j",
         YIC_INTERSECT_PARTIAL,
         {Topic(L"habitat", {L"land", L"water", L"air"})},
         L"land water land:water air land:air water:air land:water:air <distractors>",
         {L"habitat::land::FALSE habitat::water::TRUE habitat::air::TRUE",
          L"habitat::land::TRUE habitat::water::FALSE habitat::air::TRUE",
          L"habitat::land::FALSE habitat::water::FALSE habitat::air::TRUE",
          L"habitat::land::TRUE habitat::water::TRUE habitat::air::FALSE",
          L"habitat::land::FALSE habitat::water::TRUE habitat::air::FALSE",
          L"habitat::land::TRUE habitat::water::FALSE habitat::air::FALSE",
          L"habitat::land::FALSE habitat::water::FALSE habitat::air::FALSE", L""}},
        {"FULL of (2) and (3): the first topic varies slowest",
         YIC_INTERSECT_FULL,
         {Topic(L"habitat", {L"land", L"water"}), Topic(L"legs", {L"0", L"2", L"4"})},
         L"land:0 land:2 land:4 water:0 water:2 water:4 <distractors>",
         {L"habitat::land::FALSE legs::0::FALSE", L"habitat::land::FALSE legs::2::FALSE",
          L"habitat::land::FALSE legs::4::FALSE", L"habitat::water::FALSE legs::0::FALSE",
          L"habitat::water::FALSE legs::2::FALSE", L"habitat::water::FALSE legs::4::FALSE", L""}},
    };
    for (const Row& row : rows)
    {
        // A new service for each row keeps the selection and the numbers of the row before out of
        // this one.
        MakeService();
        Select(row.type, row.topics);
        Load();
        EXPECT_EQ(Names(), row.names) << row.what;
        std::vector<std::wstring> filters;
        for (YICActivityBucketDAO* bucket : Buckets())
            filters.push_back(Filters(bucket));
        EXPECT_EQ(filters, row.filters) << row.what;
    }
    // Where the entities went: the frog lives on land and in water.
    MakeService();
    Select(YIC_INTERSECT_NONE, {Topic(L"habitat", {L"land", L"water"})});
    Load();
    // The frog fits both land and water, so with NONE it is in neither bucket. It is not among the
    // distractors either, since it does match a chosen value.
    EXPECT_EQ(Contents(), L"dog cow|eel cod|owl bee");
    MakeService();
    Select(YIC_INTERSECT_PARTIAL, {Topic(L"habitat", {L"land", L"water"})});
    Load();
    // PARTIAL has a bucket for land and water together, and this is where the frog turns up. The
    // other buckets stay as they were with NONE.
    EXPECT_EQ(Contents(), L"dog cow|eel cod|frog|owl bee");

    // FULL with no topic has no bucket to make: the build fails.
    MakeService();
    Select(YIC_INTERSECT_FULL, {});
    Load(YIC_ACTIVITY_LOAD_FAILED);
    EXPECT_EQ(Names(), L"");
    EXPECT_EQ(Logged(L"2 Create or loading of activity buckets has failed\n"), 1u);
    // FULL is loaded twice in this test, by the last table row and by the failing load above, and
    // both lines are still in the log.
    EXPECT_EQ(Logged(L"0 Template intersect type=FULL\n"), 2u);
}

// The number of buckets doubles with each value: eleven values would need 2^11 - 1 = 2047. The
// test shows that the refusal comes from the count alone, before facts are read or the repository
// is opened.
TEST_F(DataServiceTest, APartialIntersectOverMoreThanTenValuesIsRefusedBeforeAnyWork)
{
    std::vector<std::wstring> values;
    for (int i = 0; i < 11; ++i)
        values.push_back(L"v" + std::to_wstring(i));
    Select(YIC_INTERSECT_PARTIAL, {Topic(L"habitat", values)});
    // The count is taken after the selection and before the load, so that only questions asked by
    // the load would show.
    const size_t asked = m_knowledge->Asked().size();
    timespec start{}, end{};
    // The thread's CPU clock leaves out time spent waiting or in other threads, so a busy machine
    // does not break the limit of 10 milliseconds.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    EXPECT_EQ(Load(YIC_ACTIVITY_NOT_ENOUGH_ITEMS), 1) << "the number moves on";
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    // The nanosecond difference may be negative, and the seconds make up for it: from 1 s
    // 999,000,000 ns to 2 s 1,000,000 ns is 1000 - 998 = 2 milliseconds.
    const double milliseconds = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
    EXPECT_LT(milliseconds, 10.0) << "on this thread's own clock";
    EXPECT_EQ(m_knowledge->Asked().size(), asked) << "no fact was read";
    EXPECT_EQ(Names(), L"");
    EXPECT_EQ(Logged(L"2 Too many values for a partial intersect [11:10]\n"), 1u);
    EXPECT_EQ(m_repository->opened, 0);

    // Ten values make 1,023 buckets.
    values.pop_back();
    Select(YIC_INTERSECT_PARTIAL, {Topic(L"habitat", values)});
    // The refused load used up number 1, so this build is number 2.
    EXPECT_EQ(Load(), 2);
    // 2^10 - 1 = 1023 combinations and the distractors' bucket.
    EXPECT_EQ(Buckets().size(), 1024u);

    // A full intersect of more combinations is refused the same way.
    std::vector<std::wstring> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(L"n" + std::to_wstring(i));
    // 40 * 40 = 1600 combinations, above the limit of 1023 that the log line names.
    Select(YIC_INTERSECT_FULL, {Topic(L"habitat", many), Topic(L"legs", many)});
    EXPECT_EQ(Load(YIC_ACTIVITY_NOT_ENOUGH_ITEMS), 3);
    EXPECT_EQ(Logged(L"2 Too many combinations for a full intersect [1023]\n"), 1u);
}

// Handles belong to one build and carry its number. The first half reorders the same choices and
// expects the very same handles; the second changes one age and expects each old handle to be
// refused from then on.
TEST_F(DataServiceTest, AnUnchangedSelectionKeepsTheHandlesAndAChangedOneStalesThem)
{
    Select(YIC_INTERSECT_NONE, {Topic(L"habitat", {L"land", L"water"}), Topic(L"legs", {L"2"})});
    EXPECT_EQ(Load(), 1);
    const std::vector<YICActivityBucketDAO*> buckets = Buckets();
    // land, water, legs 2 and the distractors.
    ASSERT_EQ(buckets.size(), 4u);
    const YDKPtr<YOSList> land = ItemsOf(buckets[0]);
    EXPECT_EQ(Keys(land), L"dog cow");
    YDKPtr<YOSList> pool;
    ASSERT_TRUE(m_service->SelectChoicePoolItems(YIC_ITEM_MODE_TEXT, &pool));
    // The count is taken after the load and the drawing of the pool, so the two together opened
    // the repository once, and that opening is closed again.
    const int opened = m_repository->opened;
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(m_repository->closed, 1);

    // The same choices, the topics in another order and the values too.
    Select(YIC_INTERSECT_NONE, {Topic(L"legs", {L"2"}), Topic(L"habitat", {L"water", L"land"})});
    EXPECT_EQ(Load(), 1);
    EXPECT_EQ(Buckets(), buckets) << "the same handles";
    EXPECT_EQ(ElementsOf<YICActivityItemDAO>(ItemsOf(buckets[0])), ElementsOf<YICActivityItemDAO>(land));
    // Both land animals, dog and cow, are still selected: the pool drawn before the second load
    // survives it.
    EXPECT_EQ(buckets[0]->GetNumSelected(), 2u);
    EXPECT_EQ(m_repository->opened, opened) << "nothing was read again";

    // The selection keeps its own copy of the topics.
    const YDKPtr<YICAttrValues> habitat = Topic(L"habitat", {L"land", L"water"});
    Select(YIC_INTERSECT_NONE, {habitat, Topic(L"legs", {L"2"})});
    // The topic object is changed after it was handed over. If the service still shared it, its
    // selection would now hold a third habitat value and the load below could not be sure to
    // return 1.
    habitat->AddValue(m_maker->Value(L"air"));
    EXPECT_EQ(Load(), 1);

    // Only the maximum age changes: the next number, and every old handle
    // refuses.
    ASSERT_TRUE(m_service->SetSelectedAgeRange(8, 11));
    // The lines must go to the ring before the stale handles are used, because they are counted
    // from there at the end of the test.
    UseLogRing();
    EXPECT_EQ(m_service->LoadActivityData(), 2);
    EXPECT_TRUE(m_service->ValidSequenceNumber(2));
    EXPECT_FALSE(m_service->ValidSequenceNumber(1));
    // A stale bucket reports 0 although two items were selected through it a moment ago.
    EXPECT_EQ(buckets[0]->GetNumSelected(), 0u);
    YDKPtr<YOSString> name;
    EXPECT_FALSE(buckets[0]->GetName(YIC_PROPERTY_KEY, &name));
    const std::vector<YICActivityItemDAO*> old = ElementsOf<YICActivityItemDAO>(land);
    EXPECT_FALSE(old[0]->GetProperty(YIC_PROPERTY_KEY, &name));
    YDKPtr<YOSList> added;
    YDKPtr<YOSList> removed;
    EXPECT_FALSE(m_service->SetInclusionSetting(YIC_ITEM_MODE_TEXT, land, YIC_INCLUSION_INCLUDE, &added, &removed));
    const std::vector<YICActivityBucketDAO*> fresh = Buckets();
    YDKPtr<YOSList> replaced;
    // Here the items come from the new build and only the bucket is old, so handles of two builds
    // cannot be mixed in one call.
    EXPECT_FALSE(m_service->ReplaceActivityItems(YIC_ITEM_MODE_TEXT, buckets[0], 1, ItemsOf(fresh[0]), &replaced));
    YDKPtr<YOSList> items;
    EXPECT_FALSE(m_service->GetBucketItems(buckets[0], YIC_ITEM_MODE_TEXT, &items, YIC_INCLUSION_ANY));
    std::map<std::string, int> lines;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(20000).unread)
        if (record.level == YOS_LOG_ERROR)
            ++lines[record.file + ": " + record.text];
    // The brackets hold the handle's own number and then the current one.
    EXPECT_EQ(lines["YICActivityBucketDAO: Invalid sequence number [1:2]"], 2);
    EXPECT_EQ(lines["YICActivityItemDAO: Invalid sequence number [1:2]"], 1);
    EXPECT_EQ(lines["YICActivityDataService: Sequence number mismatch [1:2]"], 2);
    EXPECT_EQ(lines["YICActivityDataService: Activity Item not found in map"], 1);
    EXPECT_EQ(lines["YICActivityDataService: Bucket not found in map"], 1);
    // The bucket has the same name as before but is a new object; a build does not revive old
    // handles.
    EXPECT_NE(fresh[0], buckets[0]);
    EXPECT_EQ(Name(fresh[0]), L"land");
}

// First each pool call is made with no load behind it and must refuse. Then one pool is drawn and
// changed step by step, so the later checks depend on the items that the earlier ones left
// selected.
TEST_F(DataServiceTest, ThePoolIsDrawnChangedAndRestoredThroughHandles)
{
    YDKPtr<YOSList> none;
    EXPECT_FALSE(m_service->SelectChoicePoolItems(YIC_ITEM_MODE_TEXT, &none));
    EXPECT_FALSE(m_service->RestoreChoicePool(YIC_ITEM_MODE_TEXT, nullptr, nullptr, nullptr, &none));
    EXPECT_FALSE(m_service->SetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf({}), YIC_INCLUSION_INCLUDE, &none, &none));
    EXPECT_FALSE(m_service->ReplaceActivityItems(YIC_ITEM_MODE_TEXT, nullptr, 1, ListOf({}), &none));
    EXPECT_EQ(m_service->GetDefaultMode(), YIC_ITEM_MODE_TEXT);
    EXPECT_EQ(Names(), L"");

    Select(YIC_INTERSECT_NONE, {Topic(L"habitat", {L"land", L"water"})});
    Load();
    // The default mode follows the loaded data: it was TEXT before the load.
    EXPECT_EQ(m_service->GetDefaultMode(), YIC_ITEM_MODE_IMAGE);
    const std::vector<YICActivityBucketDAO*> buckets = Buckets();
    ASSERT_EQ(buckets.size(), 3u);
    YDKPtr<YOSList> pool;
    ASSERT_TRUE(m_service->SelectChoicePoolItems(YIC_ITEM_MODE_TEXT, &pool));
    const std::vector<YICActivityItemDAO*> picked = ElementsOf<YICActivityItemDAO>(pool);
    // Two from land, two from water and one distractor. From here picked[0] is dog, picked[1] cow,
    // picked[2] eel, picked[3] cod, and picked[4] either owl or bee.
    ASSERT_EQ(picked.size(), 5u);
    // The first 15 characters are the four animals with their spaces. The fifth item is left out
    // because the draw may give either distractor.
    EXPECT_EQ(Keys(pool).substr(0, 15), L"dog cow eel cod");
    for (YICActivityItemDAO* handle : picked)
    {
        YDKPtr<YICActivityBucketDAO> bucket;
        ASSERT_TRUE(handle->GetBucketDAO(&bucket));
        EXPECT_NE(std::find(buckets.begin(), buckets.end(), bucket.Get()), buckets.end());
    }

    // The land bucket has nothing to replace an excluded item with; an
    // INCLUDE of a selected item changes no selection.
    YDKPtr<YOSList> added;
    YDKPtr<YOSList> removed;
    // Land holds only dog and cow, and both are in the pool already.
    EXPECT_FALSE(m_service->SetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf({picked[0]}), YIC_INCLUSION_EXCLUDE, &added,
                                                &removed));
    ASSERT_TRUE(m_service->SetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf({picked[0]}), YIC_INCLUSION_INCLUDE, &added,
                                               &removed));
    // The counts are unsigned, so the sum is 0 only when both lists are empty.
    EXPECT_EQ(added->GetCount() + removed->GetCount(), 0u);
    EXPECT_EQ(picked[0]->GetInclusion(), YIC_INCLUSION_INCLUDE);
    EXPECT_EQ(Keys(ItemsOf(buckets[0], YIC_INCLUSION_INCLUDE)), L"dog");

    // The distractor in the pool for the other one.
    YDKPtr<YOSList> fresh;
    ASSERT_TRUE(m_service->ReplaceActivityItems(YIC_ITEM_MODE_TEXT, buckets[2], 1, ListOf({picked[4]}), &fresh));
    ASSERT_EQ(fresh->GetCount(), 1u);
    // The set holds the new item and the replaced one, so the check works whichever of the two was
    // drawn first.
    const std::set<std::wstring> distractors = {Keys(fresh), Keys(ListOf({picked[4]}))};
    EXPECT_EQ(distractors, (std::set<std::wstring>{L"owl", L"bee"}));
    EXPECT_FALSE(picked[4]->GetInclusion() == YIC_INCLUSION_INCLUDE);
    EXPECT_FALSE(m_service->ReplaceActivityItems(YIC_ITEM_MODE_TEXT, buckets[1], 1, ListOf({picked[2]}), &fresh))
        << "no water animal is left";
    // The count of 0, the null item list and the null output pointer are each refused on their
    // own.
    EXPECT_FALSE(m_service->ReplaceActivityItems(YIC_ITEM_MODE_TEXT, buckets[1], 0, ListOf({picked[2]}), &fresh));
    EXPECT_FALSE(m_service->ReplaceActivityItems(YIC_ITEM_MODE_TEXT, buckets[1], 1, nullptr, &fresh));
    EXPECT_FALSE(m_service->ReplaceActivityItems(YIC_ITEM_MODE_TEXT, buckets[1], 1, ListOf({picked[2]}), nullptr));

    // A saved pool.
    ASSERT_TRUE(m_service->RestoreChoicePool(YIC_ITEM_MODE_TEXT, References({Reference(L"cow")}), References({Reference(L"eel")}),
                                             References({Reference(L"cow"), Reference(L"cod"), Reference(L"owl")}), &fresh));
    // The restored pool has the items of the last reference list, in its order.
    EXPECT_EQ(Keys(fresh), L"cow cod owl");
    EXPECT_EQ(ElementsOf<YICActivityItemDAO>(fresh)[0], picked[1]) << "the handle already handed out";
    // "emu" is no entity of the buckets, so the call returns false, yet the reference that can be
    // found is still restored. Callers must not take false to mean an empty list.
    EXPECT_FALSE(m_service->RestoreChoicePool(YIC_ITEM_MODE_TEXT, nullptr, nullptr, References({Reference(L"emu"), Reference(L"bee")}),
                                              &fresh));
    EXPECT_EQ(Keys(fresh), L"bee");

    // Handles the service never made.
    YDKPtr<YOSList> items;
    m_log.Clear();
    EXPECT_FALSE(m_service->GetBucketItems(nullptr, YIC_ITEM_MODE_TEXT, &items, YIC_INCLUSION_ANY));
    // A null bucket is refused before the map is searched, so it leaves no such line; the unknown
    // bucket below does.
    EXPECT_EQ(Logged(L"Bucket not found in map\n"), 0u);
    YDKPtr<YICActivityBucketDAO> stranger;
    // The stranger carries the current number, so a check of the number alone would let it
    // through. Only the search among the service's own buckets can refuse it.
    stranger.Attach(new YICActivityBucketDAO(nullptr, m_service, m_service->GetSequenceNumber()));
    EXPECT_FALSE(m_service->GetBucketItems(stranger, YIC_ITEM_MODE_TEXT, &items, YIC_INCLUSION_ANY));
    EXPECT_EQ(Logged(L"2 Bucket not found in map\n"), 1u);
    EXPECT_FALSE(m_service->GetBucketItems(buckets[0], 0, &items, YIC_INCLUSION_ANY)) << "the bucket refuses";
}

// Bad single entries are dropped and the rest is used, while a source that fails as a whole fails
// the build.
TEST_F(DataServiceTest, TheKnowledgeBasesBadAnswersAreCleanedOrRefused)
{
    m_knowledge->subjects = {L"SCIENCE", L"", L"SCIENCE", L"MATH"};
    YDKPtr<YOSList> subjects;
    ASSERT_TRUE(m_service->GetSubjects(&subjects));
    std::wstring listed;
    for (YOSString* subject : ElementsOf<YOSString>(subjects))
        listed += (listed.empty() ? L"" : L" ") + std::wstring(subject->GetBuffer());
    EXPECT_EQ(listed, L"SCIENCE MATH");
    EXPECT_EQ(Logged(L"2 Subject without key left out\n"), 1u);
    EXPECT_FALSE(m_service->GetSubjects(nullptr));

    // Ages as unsigned boxes: a stored -1 arrives as 4294967295.
    m_knowledge->ages = {5, 8, 8, 4294967295u, 100, 99};
    YDKPtr<YOSArray> ages;
    ASSERT_TRUE(m_service->GetAges(&ages));
    std::vector<unsigned int> kept;
    for (YOSInterface* age : ElementsOf<YOSInterface>(ages))
        kept.push_back(YDKObject<unsigned int>::FromElement(age)->GetValue());
    EXPECT_EQ(kept, (std::vector<unsigned int>{5, 8, 99}));
    EXPECT_EQ(Logged(L"Age outside 0 to 99 left out ["), 2u);

    // Values: empty keys left out, repeats listed once, the related values
    // by value id.
    m_knowledge->values[L"habitat"] = {L"land", L"", L"land", L"water"};
    YDKPtr<YOSList> values;
    YDKPtr<YOSMap> related;
    ASSERT_TRUE(m_service->GetAttributeValues(m_maker->Attribute(L"habitat"), &values, &related));
    EXPECT_EQ(wizardtest::Keys(values), L"land water");
    ASSERT_FALSE(related.IsNull());
    // One entry for each value that was kept, so the empty key and the repeat add none.
    EXPECT_EQ(related->GetCount(), 2u);
    // The related values are optional, whereas a null pointer for the values themselves is refused
    // below.
    ASSERT_TRUE(m_service->GetAttributeValues(m_maker->Attribute(L"habitat"), &values, nullptr));
    EXPECT_FALSE(m_service->GetAttributeValues(m_maker->Attribute(L"diet"), &values, &related));
    // Both pointers held results of the earlier calls, so null shows that a failed call does not
    // leave old lists behind.
    EXPECT_TRUE(values.IsNull() && related.IsNull());
    EXPECT_FALSE(m_service->GetAttributeValues(m_maker->Attribute(L"habitat"), nullptr, &related));

    // An entity without key is left out of the buckets; a topic value
    // without key makes no bucket.
    std::vector<FactRow> facts = Facts();
    facts.push_back({L"", L"habitat", L"land"});
    m_knowledge.Attach(new FakeKnowledgeBase(*m_maker, facts));
    // The new fake starts without the answers set on the old one, so the attributes are given
    // again. The service is then made anew over this knowledge base.
    m_knowledge->attributes = {L"habitat", L"isa"};
    m_knowledge->attributesCode = YIC_ATTRIBUTES_FOUND;
    MakeService();
    Select(YIC_INTERSECT_NONE, {Topic(L"habitat", {L"land", L""})});
    m_log.Clear();
    Load();
    EXPECT_EQ(Names(), L"land <distractors>");
    // Land is the only usable value here, so the frog matches one bucket and is placed in it. The
    // water animals eel and cod become distractors.
    EXPECT_EQ(Contents(), L"dog cow frog|eel cod owl bee");
    EXPECT_EQ(Logged(L"2 Value without key left out [id="), 1u);
    EXPECT_EQ(Logged(L"2 Entity without key ["), 1u);

    // The repository that does not open, and facts that cannot be read:
    // the build fails and leaves no buckets.
    m_repository->opens = false;
    // The age change is needed: with an unchanged selection the load would keep the present
    // buckets and never try the repository. The next failure below changes the age again for the
    // same reason.
    ASSERT_TRUE(m_service->SetSelectedAgeRange(7, 10));
    Load(YIC_ACTIVITY_LOAD_FAILED);
    EXPECT_EQ(Names(), L"");
    m_repository->opens = true;
    m_knowledge->FailFor(L"habitat");
    ASSERT_TRUE(m_service->SetSelectedAgeRange(6, 10));
    Load(YIC_ACTIVITY_LOAD_FAILED);
    EXPECT_EQ(Names(), L"");
    // The opened count includes the attempt that failed, which has no matching close. All others
    // are paired, also across the load that failed on its facts.
    EXPECT_EQ(m_repository->opened, m_repository->closed + 1) << "only the refused opening is left open";
}

// Equality ignores the order of the values but not their number or identity, which is what lets a
// reordered selection count as unchanged.
TEST_F(DataServiceTest, TopicsCompareByAttributeAndValueIds)
{
    const YDKPtr<YICAttrValues> a = Topic(L"habitat", {L"land", L"water"});
    YDKPtr<YOSList> values;
    ASSERT_TRUE(a->GetValues(&values));
    EXPECT_TRUE(YICAttrValues::ContainsValue(m_maker->Value(L"water")->GetID(), values));
    EXPECT_FALSE(YICAttrValues::ContainsValue(m_maker->Value(L"air")->GetID(), values));
    // The list handed out is emptied and then asked for again; the topic must still have both
    // values.
    values->RemoveAll();
    ASSERT_TRUE(a->GetValues(&values));
    EXPECT_EQ(values->GetCount(), 2u) << "a copy was handed out";
    struct Row
    {
        const char* what;
        YDKPtr<YICAttrValues> other;
        bool equal;
    };
    // The repeat row has the same count as the topic, and each of its values is found in it.
    // Looking in that one direction only would call them equal; water, missing from the other
    // side, makes the difference.
    const std::vector<Row> rows = {
        {"itself", a, true},
        {"the values in another order", Topic(L"habitat", {L"water", L"land"}), true},
        {"one value less", Topic(L"habitat", {L"land"}), false},
        {"another value", Topic(L"habitat", {L"land", L"air"}), false},
        {"a repeat in place of a value", Topic(L"habitat", {L"land", L"land"}), false},
        {"another attribute", Topic(L"legs", {L"land", L"water"}), false},
        {"none", YDKPtr<YICAttrValues>(), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(a->IsEqual(row.other), row.equal) << row.what;
    EXPECT_FALSE(YICAttrValues::SameValues(values, nullptr));
    YDKPtr<YICItem> attribute;
    ASSERT_TRUE(a->GetAttribute(&attribute));
    EXPECT_EQ(KeyOf(attribute), L"habitat");
    YDKPtr<YOSList> target;
    g_oObjectFactory->CreateList(&target);
    EXPECT_EQ(YICAppendListItems(values, target), 2u);
    // The function returns how many items it appended, not the new length, and it does not filter
    // repeats: 2 and 2 again, for 4 in the target.
    EXPECT_EQ(YICAppendListItems(values, target), 2u);
    EXPECT_EQ(target->GetCount(), 4u);
    EXPECT_EQ(YICAppendListItems(nullptr, target), 0u);

    YDKPtr<YICActivitySelectedData> selection;
    selection.Attach(new YICActivitySelectedData());
    yoreltest::ExpectInterfaceContract(a.Get(), {IID_YICAttrValues});
    yoreltest::ExpectInterfaceContract(selection.Get(), {});
    yoreltest::ExpectInterfaceContract(m_service.Get(), {});
}
} // namespace
} // namespace wizardtest
