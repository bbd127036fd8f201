// The gallery's worker without a display: one job at a time on its thread,
// the panes disabled meanwhile, progress and the content repository's
// records shown through calls posted to a kit event manager on the hidden
// message window, packs that wait for the running job, and an exit while a
// job of 2,000 steps runs, waits for the GTK thread, or has lost its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "GalleryContentTestSupport.h"
#include "PluginHost.h"
#include "YICPackImportExport.h"

namespace
{
using Clock = std::chrono::steady_clock;
using gallerytest::Narrow;
using yoreltest::PumpUntil;

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new gallerytest::GalleryEnvironment(false));

const wchar_t kWorkerName[] = L"yorel Gallery Worker Thread";

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class GalleryWorkerTest : public gallerytest::GalleryCase
{
protected:
    void SetUp() override
    {
        GalleryCase::SetUp();
        m_events = std::make_unique<gallerytest::MessageWindowEvents>();
        Store()->SetViews(m_views.Views(m_events->Manager()));
        YSAGalleryManager::SetProgressFormat(L"STR_IMPORTING_GALLERY");
    }
    void TearDown() override
    {
        GalleryCase::TearDown();
        m_events.reset();
    }
    // Runs the job on the worker until its end has been shown.
    void RunJob(YSAGalleryWork job)
    {
        Store()->_SetWork(std::move(job), nullptr);
        ASSERT_TRUE(Store()->_StartWorker(L"Working"));
        ASSERT_TRUE(PumpUntil([] { return !Store()->IsWorking(); }));
    }
    // A job of that many steps, each step's progress added.
    static YSAGalleryWork Steps(uint32_t total, std::vector<uint32_t> steps)
    {
        return [total, steps](void*) {
            Store()->_BeginProgress(total);
            for (uint32_t step : steps)
                Store()->AddProgress(step);
            Store()->PostJobEnd(false);
            return 1u;
        };
    }
    // The manager goes as the program's exit lets it go; answers the seconds.
    static double Exit()
    {
        const Clock::time_point start = Clock::now();
        g_pGalleryManager->SetViews(YSA_GALLERY_VIEWS());
        g_pGalleryManager->Release();
        g_pGalleryManager = nullptr;
        return SecondsSince(start);
    }
    // A job as an import of 2,000 steps runs: each waits for the repository's
    // progress to be shown, adds a step and reports an error.
    static void StartImportOf2000Steps(std::atomic<int>* steps)
    {
        Store()->_SetWork(
            [steps](void*) {
                Store()->_BeginProgress(2000);
                for (int i = 0; i < 2000 && !Store()->IsWorkCancelled(); ++i)
                {
                    YIC_IMPORT_PROGRESS record{2, i / 20.0, L"Animals", 0, 0};
                    YSAGalleryManager::_UpdateOperationProgressCB(&record);
                    Store()->AddProgress(1);
                    Store()->_PostError(2);
                    ++*steps;
                }
                Store()->PostJobEnd(true);
                return 1u;
            },
            nullptr);
        ASSERT_TRUE(Store()->_StartWorker(L"Importing"));
    }
    static std::vector<std::string> Percentages(const std::vector<int>& values)
    {
        std::vector<std::string> texts;
        for (int value : values)
            texts.push_back("Importing gallery content: " + std::to_string(value) + "%");
        return texts;
    }

    gallerytest::RecordingViews m_views;
    std::unique_ptr<gallerytest::MessageWindowEvents> m_events;
};

// A content item of its own content filed in the folder, added to the store.
YDKPtr<YSAGalleryItem> AddNamed(const std::wstring& name, const std::wstring& folder, const YSAStringSet& keywords = {})
{
    static int s_made = 0;
    YDKPtr<YSAGalleryItem> item;
    item.Attach(new YSAGalleryItem(YSA_ITEM_IMAGE, nullptr, nullptr, false, false));
    item->SetName(name);
    std::ofstream(Narrow(item->GetContentPath())) << "content " << ++s_made;
    item->ComputeSignature();
    item->UpdateSortKey();
    item->SetFolders(YSAStringSet{folder});
    item->SetKeywords(keywords);
    g_pGalleryManager->AddItem(item, false);
    return item;
}

// The names a list call of the content pane showed, sorted.
std::vector<std::string> Shown(const std::string& call)
{
    std::vector<std::string> names;
    std::string rest = call.substr(std::string("items").size());
    // Names are single words here, each after a blank.
    size_t at = 0;
    while ((at = rest.find(' ', at)) != std::string::npos)
    {
        const size_t next = rest.find(' ', at + 1);
        names.push_back(rest.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
        if (next == std::string::npos)
            break;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A search run to its end: the last list the pane showed.
class GallerySearchTest : public GalleryWorkerTest
{
protected:
    void SetUp() override
    {
        GalleryWorkerTest::SetUp();
        m_folder = Store()->GetGalleryFolderPath() + L"\\Animals";
        Store()->_EnsureFolderPath(m_folder + L"\\Cats");
        Store()->_EnsureFolderPath(m_folder + L"\\Dogs");
    }
    std::vector<std::string> Search(const std::wstring& query)
    {
        m_views.calls.clear();
        Store()->Search(query.c_str());
        EXPECT_TRUE(PumpUntil([] { return !Store()->IsSearching() && !Store()->IsWorking(); }));
        const std::vector<std::string> lists = m_views.Of("items");
        EXPECT_EQ(lists.size(), 1u);
        return lists.empty() ? std::vector<std::string>{"(none)"} : Shown(lists.back());
    }
    std::wstring m_folder;
};

TEST_F(GallerySearchTest, FindsTheSubtreesItemsAndFoldersByNameOrKeywordWhateverTheCase)
{
    AddNamed(L"Tabby", m_folder + L"\\Cats", {L"Striped CAT"});
    AddNamed(L"Mouser", m_folder, {L"hunter"});
    AddNamed(L"Catalog", m_folder + L"\\Dogs");
    AddNamed(L"CatOutside", Store()->GetVoteFolderPath());
    AddNamed(L"\u05e9\u05dc\u05d5\u05dd", m_folder);
    Store()->ShowFolder(m_folder);
    // Name or keyword, either case; the sub-folder by its name; never the
    // folder searched itself, nor what lies outside it.
    EXPECT_EQ(Search(L"cAt"), (std::vector<std::string>{"Catalog", "Cats", "Tabby"}));
    EXPECT_EQ(Search(L"HUNT"), (std::vector<std::string>{"Mouser"}));
    EXPECT_EQ(Search(L"Animals"), std::vector<std::string>{});
    // A blank is matched as it stands.
    EXPECT_EQ(Search(L" "), (std::vector<std::string>{"Tabby"}));
    EXPECT_EQ(Search(L"\u05dc\u05d5"), (std::vector<std::string>{YDKToUTF8(L"\u05e9\u05dc\u05d5\u05dd")}));
    // Texts of any length and characters search and end.
    EXPECT_EQ(Search(std::wstring(10000, L'x')), std::vector<std::string>{});
    EXPECT_EQ(Search(L"\x01\t\x7f"), std::vector<std::string>{});
    // The search leaves the folder current; the empty text shows it again.
    EXPECT_EQ(Store()->GetCurrentPath(), m_folder);
    m_views.calls.clear();
    Store()->Search(L"");
    EXPECT_EQ(Shown(m_views.Of("items").back()),
              (std::vector<std::string>{"Catalog", "Mouser", "Tabby", YDKToUTF8(L"\u05e9\u05dc\u05d5\u05dd")}));
    EXPECT_EQ(m_views.offThread, 0);
}

TEST_F(GallerySearchTest, ANewTextStopsTheRunningSearchAndAStaleResultIsNeverShown)
{
    for (int i = 0; i < 5000; ++i)
        AddNamed(L"item" + std::to_wstring(i), m_folder + (i % 2 ? L"\\Cats" : L"\\Dogs"), {L"k" + std::to_wstring(i)});
    Store()->ShowFolder(m_folder);
    // Each keystroke stops the search before it: only the last one's list shows.
    m_views.calls.clear();
    for (const wchar_t* text : {L"i", L"it", L"ite", L"item4", L"item49", L"item499"})
        Store()->Search(text);
    ASSERT_TRUE(PumpUntil([] { return !Store()->IsSearching(); }));
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    ASSERT_EQ(m_views.Of("items").size(), 1u);
    EXPECT_EQ(Shown(m_views.Of("items")[0]),
              (std::vector<std::string>{"item499", "item4990", "item4991", "item4992", "item4993", "item4994",
                                        "item4995", "item4996", "item4997", "item4998", "item4999"}));

    // Emptying the text during a search shows the folder and no result.
    m_views.calls.clear();
    Store()->Search(L"k1");
    Store()->Search(L"");
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    ASSERT_EQ(m_views.Of("items").size(), 1u);
    EXPECT_EQ(Shown(m_views.Of("items")[0]).size(), 5000u);

    // A folder shown before the results arrive keeps its own items.
    m_views.calls.clear();
    Store()->Search(L"item1");
    Store()->ShowFolder(m_folder + L"\\Cats");
    ASSERT_TRUE(PumpUntil([] { return !Store()->IsSearching() && !Store()->IsWorking(); }));
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    ASSERT_FALSE(m_views.Of("items").empty());
    EXPECT_EQ(Shown(m_views.Of("items").back()).size(), 2500u);
    EXPECT_EQ(m_views.offThread, 0);
}


TEST_F(GalleryWorkerTest, ProgressShowsOncePerChangeAndTheLastShownValueStaysAcrossJobs)
{
    // The last shown value is 0 after a job without steps, whatever came
    // before: nothing is divided by its total of 0.
    RunJob(Steps(0, {1}));
    m_views.messages.clear();

    RunJob(Steps(8, {1, 1, 0, 2, 2, 1, 1}));
    EXPECT_EQ(m_views.messages, Percentages({12, 25, 50, 75, 87, 100}));
    m_views.messages.clear();

    // A job whose first value is the last one shown shows nothing new.
    RunJob(Steps(4, {4}));
    EXPECT_TRUE(m_views.messages.empty());
    RunJob(Steps(0, {3}));
    EXPECT_EQ(m_views.messages, Percentages({0}));
    m_views.messages.clear();
    // More steps than the whole are the whole.
    RunJob(Steps(3, {0, 0, 5, 1}));
    EXPECT_EQ(m_views.messages, Percentages({100}));
}

TEST_F(GalleryWorkerTest, OneJobRunsAtATimeOnTheWorkerWithThePanesDisabled)
{
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    std::atomic<int> ran{0};
    std::atomic<bool> named{false};
    // Each step waits for the GTK thread, as an import's progress does.
    auto job = [&](void*) {
        mostRunning = std::max(mostRunning.load(), ++running);
        named = named || yoreltest::IsThreadRunning(kWorkerName);
        for (int i = 0; i < 50 && !Store()->IsWorkCancelled(); ++i)
        {
            YIC_IMPORT_PROGRESS record{2, double(i), L"Animals", 0, 0};
            YSAGalleryManager::_UpdateOperationProgressCB(&record);
        }
        ++ran;
        --running;
        Store()->PostJobEnd(true);
        return 1u;
    };
    Store()->_SetWork(job, nullptr);
    ASSERT_TRUE(Store()->_StartWorker(L"First"));
    // A second start waits for the first job, serving what it waits for.
    Store()->_SetWork(job, nullptr);
    ASSERT_TRUE(Store()->_StartWorker(L"Second"));
    EXPECT_EQ(ran.load(), 1);
    ASSERT_TRUE(PumpUntil([] { return !Store()->IsWorking(); }));
    EXPECT_EQ(ran.load(), 2);
    EXPECT_EQ(mostRunning.load(), 1);
    EXPECT_TRUE(named.load());

    // The load disables the panes and marks the main window busy until its
    // end has been shown.
    Store()->ShowFolder(Store()->GetGalleryFolderPath());
    m_views.calls.clear();
    ASSERT_TRUE(Store()->LoadGallery());
    EXPECT_FALSE(m_views.enabled);
    EXPECT_TRUE(m_views.busy);
    ASSERT_TRUE(PumpUntil([] { return !Store()->IsWorking(); }));
    ASSERT_TRUE(PumpUntil([&] { return !m_views.Of("items").empty(); })) << "the current folder shown again";
    // The last job's thread is let go first, its busy display ended.
    const std::vector<std::string> start(m_views.calls.begin(), m_views.calls.begin() + 6);
    EXPECT_EQ(start, (std::vector<std::string>{"stop", "disable", "disable", "disable",
                                                "start Loading the gallery...", "work state 0"}));
    EXPECT_EQ(m_views.Of("work state"), (std::vector<std::string>{"work state 0", "work state 1"}));
    EXPECT_TRUE(m_views.enabled);
    EXPECT_FALSE(m_views.busy);
}

TEST_F(GalleryWorkerTest, TheRepositorysProgressShowsItsFiveKindsAndNothingElse)
{
    YIC_IMPORT_PROGRESS records[] = {
        {1, 0, L"Animals", 0, 0},     {2, 42.9, L"Animals", 0, 0}, {3, 99.99, L"Animals", 0, 0},
        {4, 50, L"Animals", 3, 2},    {5, 100, L"Animals", 0, 0},  {6, 10, L"Animals", 0, 0},
        {0, 10, L"Animals", 0, 0},    {2, 1e300, nullptr, 0, 0},
    };
    RunJob([&](void*) {
        for (YIC_IMPORT_PROGRESS& record : records)
            YSAGalleryManager::_UpdateOperationProgressCB(&record);
        Store()->PostJobEnd(false);
        return 1u;
    });
    EXPECT_EQ(m_views.messages, (std::vector<std::string>{
                                    "Importing the content pack Animals", "Importing the pictures of Animals: 42%",
                                    "Importing the facts of Animals: 99%",
                                    "Importing the translations of Animals (2 of 3): 50%",
                                    "Removing the content pack Animals: 100%", "Importing the pictures of : 100%"}));
    // Off the worker no job is there to show it.
    m_views.messages.clear();
    YSAGalleryManager::_UpdateOperationProgressCB(&records[0]);
    yoreltest::PumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(m_views.messages.empty());
}

TEST_F(GalleryWorkerTest, PacksHandedInWhileAJobRunsAreImportedTogetherWhenItEnds)
{
    std::atomic<bool> gate{false};
    Store()->_SetWork(
        [&](void*) {
            while (!gate && !Store()->IsWorkCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Store()->PostJobEnd(true);
            return 1u;
        },
        nullptr);
    ASSERT_TRUE(Store()->_StartWorker(L"Loading"));
    EXPECT_FALSE(Store()->ImportFiles({L"/tmp/a.ycf"}, true));
    EXPECT_FALSE(Store()->ImportFiles({L"/tmp/b.ycf"}, false));
    EXPECT_EQ(Store()->GetPendingPacks(), (std::vector<std::wstring>{L"/tmp/a.ycf", L"/tmp/b.ycf"}));
    m_views.calls.clear();
    gate = true;
    ASSERT_TRUE(PumpUntil([&] { return !m_views.Of("start Importing gallery content: 0%").empty(); }));
    EXPECT_TRUE(Store()->GetPendingPacks().empty());
    ASSERT_TRUE(PumpUntil([] { return !Store()->IsWorking(); }));
    EXPECT_EQ(m_views.Of("start"), (std::vector<std::string>{"start Importing gallery content: 0%"}));
}

TEST_F(GalleryWorkerTest, FoldersAJobAddsAndRemovesReachTheTreeOnTheGtkThreadAtTheJobsEnd)
{
    const std::wstring gallery = Store()->GetGalleryFolderPath();
    YDKPtr<YSAGalleryItem> old;
    ASSERT_TRUE(CreateFolderItem((gallery + L"\\Old").c_str(), false, false, &old));
    Store()->AddItem(old, true);
    m_views.calls.clear();
    std::atomic<bool> gate{false};
    Store()->_SetWork(
        [&](void*) {
            for (const wchar_t* name : {L"\\Birds", L"\\Cats"})
            {
                YDKPtr<YSAGalleryItem> folder;
                if (CreateFolderItem((gallery + name).c_str(), false, false, &folder))
                    Store()->AddItem(folder, true);
            }
            Store()->RemoveItem(old, true, true);
            while (!gate && !Store()->IsWorkCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Store()->PostJobEnd(true);
            return 1u;
        },
        nullptr);
    ASSERT_TRUE(Store()->_StartWorker(L"Loading"));
    // A folder shown meanwhile (a command word) touches neither the tree's
    // items nor the store the job fills; the job's end shows it.
    ASSERT_TRUE(PumpUntil([] { return Store()->FolderExists(Store()->GetGalleryFolderPath() + L"\\Cats"); }));
    Store()->ShowFolder(gallery);
    EXPECT_TRUE(m_views.Of("add").empty());
    EXPECT_TRUE(m_views.Of("items").empty());
    gate = true;
    ASSERT_TRUE(PumpUntil([] { return !Store()->IsWorking(); }));
    ASSERT_TRUE(PumpUntil([&] { return !m_views.Of("items").empty(); }));
    EXPECT_EQ(m_views.offThread, 0);
    const std::string top = Narrow(gallery);
    EXPECT_EQ(m_views.Of("add"),
              (std::vector<std::string>{"add " + top + "\\Birds 0 sorted", "add " + top + "\\Cats 0 sorted"}));
    EXPECT_EQ(m_views.Of("remove"), (std::vector<std::string>{"remove " + top + "\\Old"}));
    // The tree has its folders before the panes come back.
    const auto enable = std::find(m_views.calls.begin(), m_views.calls.end(), "enable");
    const auto removed = std::find(m_views.calls.begin(), m_views.calls.end(), "remove " + top + "\\Old");
    EXPECT_LT(removed - m_views.calls.begin(), enable - m_views.calls.begin());
}

TEST_F(GalleryWorkerTest, AnExitDuringALoadOf2000ItemsEndsItAndLosesNothing)
{
    const std::string folder = gallerytest::GalleryFolder();
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    for (int i = 0; i < 2000; ++i)
    {
        char signature[33];
        std::snprintf(signature, sizeof(signature), "%032x", i + 1);
        const std::string name = "item_" + std::to_string(i);
        yoreltest::WriteFile(folder + "/" + name + ".xml",
                             "<?xml version=\"1.0\" ?>\n<GALLERY VERSION=\"3,00,0,0\"><IMAGE SIGNATURE=\"" +
                                 std::string(signature) + "\" NAME=\"Item " + std::to_string(i) + "\" FILE_NAME=\"" +
                                 name + ".ink\" PREVIEW_FILE_NAME=\"" + name +
                                 ".png\" ATTRIBUTES=\"0x00000000\"><FOLDERS><FOLDER><![CDATA[[GALLERY]\\Sub]]>"
                                 "</FOLDER></FOLDERS><KEYWORDS/></IMAGE></GALLERY>\n");
    }
    ASSERT_TRUE(Store()->LoadGallery());
    ASSERT_TRUE(yoreltest::IsThreadRunning(kWorkerName));
    EXPECT_LT(Exit(), 2.0);
    EXPECT_FALSE(yoreltest::IsThreadRunning(kWorkerName));

    // The next start reads every descriptor.
    g_pGalleryManager = new YSAGalleryManager();
    g_pGalleryManager->AddTopFolders();
    g_pGalleryManager->_LoadGalleryItems(nullptr);
    YSAGalleryItemList items;
    Store()->GetItems((Store()->GetGalleryFolderPath() + L"\\Sub").c_str(), items, false, false, false);
    EXPECT_EQ(items.size(), 2000u);
}

TEST_F(GalleryWorkerTest, AnExitWhileAJobWaitsForTheGtkThreadEndsWithinTwoSeconds)
{
    std::atomic<int> steps{0};
    StartImportOf2000Steps(&steps);
    ASSERT_TRUE(PumpUntil([&] { return steps >= 20; }));
    EXPECT_LT(Exit(), 2.0);
    EXPECT_LT(steps.load(), 2000) << "the job stopped at its next step";
    EXPECT_FALSE(yoreltest::IsThreadRunning(kWorkerName));
}

TEST_F(GalleryWorkerTest, AJobWhoseWindowWentGoesOnAsAfterAFailure)
{
    std::atomic<int> steps{0};
    StartImportOf2000Steps(&steps);
    ASSERT_TRUE(PumpUntil([&] { return steps >= 20; }));
    const size_t shown = m_views.messages.size();
    m_events->Close();
    // Nothing runs on the GTK thread any more, and the job ends on its own.
    ASSERT_TRUE(PumpUntil([] { return !yoreltest::IsThreadRunning(kWorkerName); }, std::chrono::seconds(60)));
    EXPECT_EQ(steps.load(), 2000);
    EXPECT_EQ(m_views.messages.size(), shown);
    EXPECT_LT(Exit(), 2.0);
}
} // namespace
