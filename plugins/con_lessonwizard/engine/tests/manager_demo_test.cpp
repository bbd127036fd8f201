// The wizard manager against the demo pack, imported into the test's
// installation, the shipped templates of its system folder and the
// wizard's own archive: the subjects, age ranges, templates and topics the
// define and select steps would offer, the buckets of the two-topic
// template, and a repository that another process holds busy.
#include <chrono>
#include <cstdio>

#include "ContentObjectModelSupport.h"
#include "DemoInference.h"
#include "ManagerTestSupport.h"
#include "YOSDatabase.h"

namespace wizardtest
{
namespace
{
// Drives the manager through the calls of a whole run on real data: subject, age ranges, template,
// topics, category values, refresh and buckets, in that order, as later calls build on what
// earlier ones chose. The fixture fills the global resource and string table before it makes the
// manager, and gives it the demo pack's repository and a generator of fixed seed. The second test
// locks the same database from another process and follows one question from failure to recovery.
class ManagerDemoTest : public contenttest::DemoPackTest
{
protected:
    void SetUp() override
    {
        contenttest::DemoPackTest::SetUp();
        // A fatal failure inside the base's SetUp only returns from that function, so it has to be
        // asked for here before its repository is used.
        if (HasFatalFailure())
            return;
        // The wizard's texts and pictures, as its module takes them.
        ASSERT_TRUE(g_oResourceFactory->OpenResource(L"con_lessonwizard.yrf", L"resource.xml", &g_oResource));
        YDKPtr<YOSResourceProperty> table;
        ASSERT_TRUE(g_oResource->GetProperty(L"STRINGTABLE", &table));
        ASSERT_TRUE(table->QueryInterface(IID_YOSStringTable, g_oStringTable.Receive()));
        ASSERT_TRUE(LoadImageTableFacility());
        m_repositories.Attach(new YICRepositoryManagerImpl());
        m_repositories->AddRepository(static_cast<YICRepository*>(m_repository.Get()));
        YDKPtr<YICRandom> random;
        random.Attach(new YICRandom(7));
        m_manager.Attach(new YICLessonWizardMgr(nullptr, m_repositories, L"en_us", random));
    }
    void TearDown() override
    {
        // The base's TearDown comes last because the manager and its buckets still stand on what
        // it set up. This also runs after a SetUp that stopped early, when some of these handles
        // are null.
        m_buckets.Release();
        m_manager.Release();
        m_repositories.Release();
        UnloadImageTableFacility();
        g_oStringTable.Release();
        g_oResource.Release();
        contenttest::DemoPackTest::TearDown();
    }

    YDKPtr<YICRepositoryManagerImpl> m_repositories;
    YDKPtr<YICLessonWizardMgr> m_manager;
    YDKPtr<YOSList> m_buckets;
};

TEST_F(ManagerDemoTest, TheDefineAndSelectStepsChoices)
{
    YDKPtr<YOSArray> subjects;
    ASSERT_TRUE(m_manager->AvailableSubjects(&subjects));
    ASSERT_EQ(EntriesOf(subjects).size(), 1u);
    EXPECT_EQ(std::wstring(EntriesOf(subjects)[0]->key.GetBuffer()), L"SCIENCE");
    EXPECT_EQ(TextsOf(subjects), L"Science");

    YDKPtr<YOSArray> ranges;
    ASSERT_TRUE(m_manager->AvailableAgeRanges(YDKString(L"SCIENCE"), &ranges));
    // One digit for each range in order, 1 for an enabled one; no age of the pack reaches the
    // range from 14 to 17.
    EXPECT_EQ(EnabledOf(ranges), "1110") << "the pack's ages 5 to 13";
    EXPECT_EQ(TextsOf(ranges), L"Ages 5-7|Ages 8-10|Ages 11-13|Ages 14-17");

    YDKPtr<YOSArray> templates;
    ASSERT_TRUE(m_manager->AvailableTemplates(&templates));
    EXPECT_EQ(TextsOf(templates), L"Sort by two topics|Sort into two groups");
    // Borrowed from the templates array, which has to stay alive as long as the entry is used.
    YIC_DEFINE_ACTIVITY_DATA* twoTopics = EntriesOf(templates)[0];
    ASSERT_FALSE(twoTopics->enabledImage.IsNull());
    EXPECT_EQ(twoTopics->enabledImage->GetWidth(), 96u);

    YDKPtr<YICActivityData> data;
    ASSERT_TRUE(m_manager->GetActivityData(&data));
    // The template is handed over once, before anything is chosen. The choices below are written
    // into the boxes of its own topics, and no later call passes them on.
    data->SetTemplateInfo(twoTopics->templateInfo);
    const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics = YICTopicsOf(twoTopics->templateInfo->topics);
    ASSERT_EQ(topics.size(), 2u);
    EXPECT_EQ(std::wstring(topics[0]->GetValue().caption.GetBuffer()), L"Columns by") << "the module's caption";
    // Matched by position: entry t belongs to topic t and its value c to category c, so each topic
    // needs as many values here as it has categories.
    const std::vector<std::pair<const wchar_t*, std::vector<const wchar_t*>>> chosen = {
        {L"habitat", {L"land", L"water"}}, {L"diet", {L"plant", L"meat"}}};
    for (size_t t = 0; t < topics.size(); ++t)
    {
        YIC_TOPIC_DATA& topic = topics[t]->GetValue();
        ASSERT_EQ(m_manager->AvailableTopics(8, 10, 2, &topic), YIC_TOPICS_AVAILABLE);
        std::set<std::wstring> keys;
        for (YICItem* attribute : ElementsOf<YICItem>(topic.attributes))
            keys.insert(KeyOf(attribute));
        // The second topic is offered habitat as well, although the first has already taken it.
        EXPECT_EQ(keys, (std::set<std::wstring>{L"diet", L"habitat", L"legs"})) << "isa is held apart";
        for (YICItem* attribute : ElementsOf<YICItem>(topic.attributes))
            if (KeyOf(attribute) == chosen[t].first)
                topic.chosenItem.Assign(attribute);
        // The values depend on the chosen attribute, so this comes after the choice and before the
        // categories are read.
        ASSERT_TRUE(m_manager->LoadCategoryValues(&topic));
        const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories = YICCategoriesOf(topic.categories);
        for (size_t c = 0; c < categories.size(); ++c)
            for (YICItem* value : ElementsOf<YICItem>(categories[c]->GetValue().values))
                if (KeyOf(value) == chosen[t].second[c])
                    categories[c]->GetValue().chosenValue.Assign(value);
    }
    ASSERT_TRUE(m_manager->RefreshActivityData());
    // The first topic varies slowest: land with plant, land with meat, water with plant, water
    // with meat, then the distractors. The zero is therefore the third cell, and the cells hold 5
    // items where 6 were asked for.
    ASSERT_TRUE(m_manager->GetBuckets(&m_buckets));
    std::vector<uint32_t> capacities;
    for (YICActivityBucketDAO* bucket : ElementsOf<YICActivityBucketDAO>(m_buckets))
        capacities.push_back(bucket->GetCapacity());
    // 6 over the four cells (2, 2, 1, 1), the distractors 2; no animal of
    // the water eats only plants.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{2, 2, 0, 1, 2}));
    EXPECT_EQ(m_manager->GetDefaultItemMode(), YIC_ITEM_MODE_IMAGE) << "every demo animal has a picture";
}

TEST_F(ManagerDemoTest, ABusyRepositoryGivesNoDataAfterTheBusyTimeOut)
{
    const std::string marker = std::string(std::getenv("HOME")) + "/locked.txt";
    // A pipe opened for writing carries only the shell's input, so its output goes to a file that
    // the test can watch.
    FILE* shell = ::popen(("sqlite3 " + contenttest::Quoted(DefaultPath()) + " > " + contenttest::Quoted(marker) +
                           " 2>&1")
                              .c_str(),
                          "w");
    ASSERT_NE(shell, nullptr);
    // The shell takes its input in order, so the word is printed only after the BEGIN statement
    // has run.
    std::fputs("BEGIN EXCLUSIVE;\n.print locked\n", shell);
    // The stream is buffered; without the flush the shell would see no command and the wait below
    // would run out.
    std::fflush(shell);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return yoreltest::ReadFile(marker).find("locked") != std::string::npos; },
                                   std::chrono::seconds(60)))
        << yoreltest::ReadFile(marker);

    const auto start = std::chrono::steady_clock::now();
    YDKPtr<YOSArray> subjects;
    EXPECT_FALSE(m_manager->AvailableSubjects(&subjects));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LE(waited, std::chrono::milliseconds(YOS_DATABASE_BUSY_TIMEOUT_MS + 1000));
    // The array is made even when the question fails, so a caller can read its count without a
    // null check.
    EXPECT_EQ(subjects->GetCount(), 0u);
    EXPECT_STREQ(m_manager->GetErrorKey(), YIC_NO_DATA_MESSAGE);
    EXPECT_NE(YDKGetModuleString(m_manager->GetErrorKey()), nullptr) << "the dialog's message is in the archive";

    std::fputs("ROLLBACK;\n.quit\n", shell);
    // Closing waits for the shell to exit, so the lock is gone before the question is asked again.
    EXPECT_EQ(::pclose(shell), 0);
    subjects.Release();
    EXPECT_TRUE(m_manager->AvailableSubjects(&subjects)) << "the questions answer once the lock goes";
    EXPECT_EQ(m_manager->GetErrorKey(), nullptr);
}
} // namespace
} // namespace wizardtest
