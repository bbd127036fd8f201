// The vote toolbar in a host window, made by the plug-in's factory: the
// button sets of the creation flags, the class drop-down, a poll started
// from the toolbar on the fake master with its elapsed time and count, and
// the question results window opened from it.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <atomic>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "LoggingOpener.h"
#include "ResultsDialogTestSupport.h"
#include "VoteViewTestSupport.h"
#include "WindowTestSupport.h"
#include "XdotoolHand.h"
#include "YDKXMLUtils.h"
#include "YVMVoteViewSelfPacedWindow.h"
#include "YVMVoteViewStudentWindows.h"
#include "YVMResultsChart.h"
#include "YVMVoteViewToolbarDetails.h"
#include "YVMVoteViewToolbarImpl.h"
#include "yms/YMSMultimedia.h"
#include "yvm/YVMVoteView.h"

namespace
{
using namespace pollviewtest;

std::wstring UniqueName(const wchar_t* stem)
{
    static int s_count = 0;
    return std::wstring(stem) + L" " + std::to_wstring(getpid()) + L"-" + std::to_wstring(++s_count);
}

// The host's side: a poll of one five-answer question of the session.
class PollingHost final : public YVMVoteViewManagerUICallback
{
public:
    void StartPolling(YOSBOOL selfPaced, uint32_t first, uint32_t second) override
    {
        requests.emplace_back(first, second);
        YDKPtr<YVMSession> session;
        if (manager == nullptr || !manager->GetSession(&session) || session.IsNull() ||
            !session->CreateQuestion(YVM_QUESTION_MULTIPLE_CHOICE, &question))
            return;
        question->SetAnswers(Texts({L"A", L"B", L"C", L"D", L"E"}), 0);
        question->SetCorrectAnswer(0x1);
        // A question without a weight is not graded: the session results
        // would list nobody.
        question->SetWeight(1);
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        list->AddTail(question);
        manager->StartAssessment(list, selfPaced);
    }
    YOSBOOL HasQuestions(YOSBOOL) override { return 1; }
    // The lesson's questions as a self-paced test reads them; none unless set.
    YOSBOOL GetQuestions(YOSList** out) override
    {
        *out = nullptr;
        if (lesson.empty() || !g_oObjectFactory->CreateList(out))
            return 0;
        for (const std::wstring& xml : lesson)
        {
            YDKPtr<YOSXMLDocument> document;
            YDKPtr<YOSXMLElement> element;
            if (YDKStringToXML(xml.c_str(), &document) && document->GetDocumentElement(&element))
            {
                documents.push_back(document);
                (*out)->AddTail(element);
            }
        }
        return 1;
    }
    std::vector<std::wstring> lesson;
    std::vector<YDKPtr<YOSXMLDocument>> documents;

    YVMVoteViewManager* manager = nullptr;
    YDKPtr<YVMQuestion> question;
    std::vector<std::pair<uint32_t, uint32_t>> requests;
};

// A top-level holding a toolbar of the flags, on the connected fake master.
class VoteToolbar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Vote Toolbar Host", 40, 40, 900, 120, 0, 0, nullptr, &m_host));
        m_host->Show(1);
        m_manager = NewManager(m_host);
        m_ui.manager = m_manager.Get();
        m_manager->SetUICallback(&m_ui);
        Devices()->SetConnected(true);
        // The fake reports the starts and stops as a receiver does.
        Devices()->SetReportsItself(true);
        ASSERT_TRUE(Pump([&] { return m_manager->HasVoteDevice() != 0; }));
    }
    void TearDown() override
    {
        if (m_manager->GetAssessmentState() != YVM_ASSESSMENT_IDLE)
        {
            Details(m_manager)->EndActivity();
            Devices()->PostStopped();
            Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; });
        }
        m_details.Release();
        m_toolbar.Release();
        m_manager->SetUICallback(nullptr);
        m_manager.Release();
        Devices()->SetReportsItself(false);
        Devices()->SetConnected(false);
        Activate(nullptr);
        m_host->Close();
        m_host.Release();
        yoreltest::PumpFor(std::chrono::milliseconds(50));
    }
    void MakeToolbar(uint32_t flags)
    {
        m_details.Release();
        m_toolbar.Release();
        ASSERT_TRUE(Factory()->CreateToolbar(flags, nullptr, m_manager, m_host, &m_toolbar));
        ASSERT_TRUE(m_toolbar->QueryInterface(IID_YVMVoteViewToolbarDetails, m_details.Receive()));
    }
    // The items of a bar, by name, separators left out.
    std::vector<std::wstring> Buttons(uint32_t bar)
    {
        const wchar_t* names[] = {L"BUTTON_ATTENDANCE",   L"BUTTON_POLLING",         L"BUTTON_ASK_POLLING",
                                  L"BUTTON_RESULTS",      L"BUTTON_POLLING_SELF_PACED", L"BUTTON_QUESTIONS",
                                  L"BUTTON_PRINT_TEST",   L"BUTTON_SETTINGS"};
        std::vector<std::wstring> found;
        YWSWindow* window = m_details->GetPart(bar);
        const uint32_t count = window->GetSubItemCount(YWS_ID_ROOT);
        for (uint32_t i = 0; i < count; ++i)
            for (const wchar_t* name : names)
                if (window->GetSubItemId(YWS_ID_ROOT, i) == m_details->GetItem(name))
                    found.push_back(name);
        return found;
    }
    bool Enabled(uint32_t bar, const wchar_t* name)
    {
        return m_details->GetPart(bar)->IsItemEnabled(m_details->GetItem(name)) != 0;
    }
    std::wstring ItemText(uint32_t bar, const wchar_t* name)
    {
        YDKPtr<YOSString> text;
        m_details->GetPart(bar)->GetItemText(m_details->GetItem(name), &text);
        return !text.IsNull() && text->GetBuffer() != nullptr ? std::wstring(text->GetBuffer()) : L"";
    }
    // The drop-down's texts in order.
    std::vector<std::wstring> Listed()
    {
        std::vector<std::wstring> texts;
        YWSWindow* dropDown = m_details->GetPart(2);
        for (uint32_t i = 0; i < dropDown->GetItemCount(); ++i)
        {
            YDKPtr<YOSString> text;
            dropDown->GetItemText(dropDown->GetItemIdAt(i), &text);
            texts.push_back(!text.IsNull() ? std::wstring(text->GetBuffer()) : L"");
        }
        return texts;
    }
    static size_t Where(const std::vector<std::wstring>& texts, const std::wstring& text)
    {
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == text)
                return i;
        return std::string::npos;
    }

    YDKPtr<YWSWindow> m_host;
    YDKPtr<YVMVoteViewManager> m_manager;
    YDKPtr<YVMVoteViewToolbar> m_toolbar;
    YDKPtr<YVMVoteViewToolbarDetails> m_details;
    PollingHost m_ui;
};

TEST_F(VoteToolbar, TheFlagsGiveTheirButtonSetsAndTheStripIsOneRow)
{
    MakeToolbar(25);
    EXPECT_EQ(Buttons(0), (std::vector<std::wstring>{L"BUTTON_ATTENDANCE", L"BUTTON_POLLING", L"BUTTON_RESULTS"}));
    EXPECT_EQ(Buttons(1),
              (std::vector<std::wstring>{L"BUTTON_POLLING_SELF_PACED", L"BUTTON_QUESTIONS", L"BUTTON_PRINT_TEST"}));
    YDKPtr<YWSWindow> strip;
    ASSERT_TRUE(m_toolbar->GetWindow(&strip));
    float w = 0, h = 0;
    ASSERT_TRUE(strip->GetSize(&w, &h));
    EXPECT_GT(w, 300);
    EXPECT_LT(h, 60);
    MakeToolbar(35);
    EXPECT_EQ(Buttons(0),
              (std::vector<std::wstring>{L"BUTTON_ATTENDANCE", L"BUTTON_ASK_POLLING", L"BUTTON_RESULTS"}));
    EXPECT_EQ(Buttons(1), (std::vector<std::wstring>{L"BUTTON_QUESTIONS", L"BUTTON_SETTINGS"}));
    // Print and settings are never disabled; nothing else is there to press.
    EXPECT_TRUE(Enabled(1, L"BUTTON_SETTINGS"));
    EXPECT_FALSE(Enabled(0, L"BUTTON_RESULTS"));
    EXPECT_FALSE(Enabled(1, L"BUTTON_QUESTIONS"));
    // A bad question type or none asked for: the ask menu's items.
    EXPECT_EQ(m_details->GetPart(0)->GetSubItemCount(m_details->GetItem(L"BUTTON_ASK_POLLING")), 8u);
}

TEST_F(VoteToolbar, ClassesWithStudentsAreListedInCaseInsensitiveOrderAfterThePlaceholder)
{
    const std::wstring zeta = UniqueName(L"zeta"), alpha = UniqueName(L"Alpha"), beta = UniqueName(L"beta");
    YDKPtr<YVMClass> z = MakeClass(zeta.c_str(), {{L"Zed", L"One"}});
    YDKPtr<YVMClass> a = MakeClass(alpha.c_str(), {{L"Al", L"Two"}});
    YDKPtr<YVMClass> empty = MakeClass(beta.c_str(), {});
    MakeToolbar(25);
    std::vector<std::wstring> listed = Listed();
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0], L"Choose a class");
    EXPECT_EQ(m_details->GetPart(2)->GetSelection(), m_details->GetPlaceholder());
    ASSERT_NE(Where(listed, alpha), std::string::npos);
    EXPECT_LT(Where(listed, alpha), Where(listed, zeta));
    EXPECT_EQ(Where(listed, beta), std::string::npos);

    // The first student brings the class, in its sorted place; the last one takes it away.
    YDKPtr<YVMStudent> member;
    ASSERT_TRUE(VoteModel()->CreateStudent(L"Bea", L"", L"Three", 0, &member));
    ASSERT_TRUE(empty->AddStudent(member));
    ASSERT_TRUE(Pump([&] { return Where(Listed(), beta) != std::string::npos; }));
    listed = Listed();
    EXPECT_LT(Where(listed, alpha), Where(listed, beta));
    EXPECT_LT(Where(listed, beta), Where(listed, zeta));
    ASSERT_TRUE(empty->RemoveStudent(member));
    ASSERT_TRUE(Pump([&] { return Where(Listed(), beta) == std::string::npos; }));

    // The active class is chosen and the placeholder goes; a rename keeps it chosen in its new place.
    Activate(z);
    ASSERT_TRUE(Pump([&] { return !Listed().empty() && Listed()[0] != L"Choose a class"; }));
    const std::wstring renamed = L"Aaa " + zeta;
    ASSERT_TRUE(z->SetName(renamed.c_str()));
    ASSERT_TRUE(Pump([&] { return Where(Listed(), renamed) != std::string::npos; }));
    listed = Listed();
    EXPECT_LT(Where(listed, renamed), Where(listed, alpha));
    YDKPtr<YOSString> chosen;
    YWSWindow* dropDown = m_details->GetPart(2);
    ASSERT_TRUE(dropDown->GetItemText(dropDown->GetSelection(), &chosen));
    EXPECT_EQ(std::wstring(chosen->GetBuffer()), renamed);
    // No active class: the placeholder comes back and is chosen.
    Activate(nullptr);
    ASSERT_TRUE(Pump([&] { return dropDown->GetSelection() == m_details->GetPlaceholder(); }));
    EXPECT_EQ(Listed()[0], L"Choose a class");
    for (YVMClass* each : {z.Get(), a.Get(), empty.Get()})
        VoteModel()->DeleteClass(each);
}

// Another program deletes the class that is chosen: the placeholder comes
// back chosen and nothing can be polled until a class is chosen again.
TEST_F(VoteToolbar, AChosenClassDeletedElsewhereLeavesThePlaceholderAndNoPolling)
{
    const std::wstring name = UniqueName(L"Vanishing");
    YDKPtr<YVMClass> doomed = MakeClass(name.c_str(), {{L"Ann", L"Lee"}, {L"Bob", L"Ray"}});
    Activate(doomed);
    MakeToolbar(25);
    YWSWindow* dropDown = m_details->GetPart(2);
    ASSERT_TRUE(Pump([&] { return Enabled(0, L"BUTTON_POLLING") && Where(Listed(), name) != std::string::npos; }));
    ASSERT_NE(dropDown->GetSelection(), m_details->GetPlaceholder());

    ASSERT_TRUE(VoteModel()->DeleteClass(doomed));
    ASSERT_TRUE(Pump([&] { return Where(Listed(), name) == std::string::npos; }));
    ASSERT_TRUE(Pump([&] { return dropDown->GetSelection() == m_details->GetPlaceholder(); }));
    EXPECT_EQ(Listed()[0], L"Choose a class");
    ASSERT_TRUE(Pump([&] { return !Enabled(0, L"BUTTON_POLLING"); }));
    EXPECT_FALSE(Enabled(0, L"BUTTON_ASK_POLLING"));
    EXPECT_FALSE(Enabled(1, L"BUTTON_POLLING_SELF_PACED"));
    EXPECT_EQ(m_manager->GetAssessmentState(), YVM_ASSESSMENT_IDLE);
}

TEST(VoteToolbarDigits, ElapsedTimeAndCountAsTheDigitStripDrawsThem)
{
    const std::pair<uint32_t, const wchar_t*> times[] = {
        {0, L"00:00"}, {1, L"00:01"}, {59, L"00:59"}, {61, L"01:01"}, {600, L"10:00"}, {5999, L"99:59"}, {9000, L"99:59"}};
    for (const auto& time : times)
        EXPECT_EQ(YVMVoteViewToolbarImpl::ElapsedText(time.first), time.second) << time.first;
    const std::pair<uint32_t, const wchar_t*> counts[] = {{0, L"00"}, {3, L"03"}, {30, L"30"}, {99, L"99"}, {250, L"99"}};
    for (const auto& count : counts)
        EXPECT_EQ(YVMVoteViewToolbarImpl::CountText(count.first), count.second) << count.first;
}

TEST_F(VoteToolbar, PollingFromTheToolbarCountsTimeAndAnswersAndOpensTheResults)
{
    YDKPtr<YVMClass> trio = MakeClass(UniqueName(L"Trio").c_str(), {{L"Ann", L"Lee"}, {L"Bob", L"Ray"}, {L"Cy", L"Ode"}});
    Activate(trio);
    MakeToolbar(25);
    ASSERT_TRUE(Pump([&] { return Details(m_manager)->GetStudentCount() == 3 && Enabled(0, L"BUTTON_POLLING"); }));
    EXPECT_EQ(ItemText(0, L"BUTTON_POLLING"), L"Start Polling");
    EXPECT_FALSE(m_details->IsTimerRunning());

    // Polling starts a session and a poll of the host's question.
    m_details->Press(L"BUTTON_POLLING");
    ASSERT_EQ(m_ui.requests.size(), 1u);
    EXPECT_EQ(m_ui.requests[0].first, 0xFFFFFFFFu);
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    EXPECT_EQ(ItemText(0, L"BUTTON_POLLING"), L"Stop Polling");
    EXPECT_TRUE(m_details->GetPart(0)->IsItemChecked(m_details->GetItem(L"BUTTON_POLLING")));
    EXPECT_TRUE(m_details->IsTimerRunning());
    EXPECT_EQ(m_details->GetElapsedSeconds(), 0u);
    m_details->Tick(1);
    EXPECT_EQ(m_details->GetElapsedSeconds(), 1u);
    m_details->Tick(1);
    EXPECT_EQ(YVMVoteViewToolbarImpl::ElapsedText(m_details->GetElapsedSeconds()), L"00:02");
    m_details->Tick(7000);
    EXPECT_EQ(m_details->GetElapsedSeconds(), 5999u);

    // Two answers; the screenshot of the strip during the poll.
    const int32_t id = m_ui.question->GetID();
    Devices()->PostResponse(10, -1, id, 0x1, 2);
    Devices()->PostResponse(11, -1, id, 0x2, 3);
    ASSERT_TRUE(Pump([&] { return m_details->GetResponseCount() == 2; }));
    YDKPtr<YWSWindow> strip;
    ASSERT_TRUE(m_toolbar->GetWindow(&strip));
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    YOSPOINT corner{0, 0};
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(strip, &corner));
    float w = 0, h = 0;
    strip->GetSize(&w, &h);
    yoreltest::SaveScreen("toolbar_polling.png", int(corner.x), int(corner.y), int(w), int(h));

    // The third answer ends the poll; the clock runs until the receiver
    // reports the stop, then reads 00:00. The count stays the last poll's
    // (the manager clears its own after the stop).
    Devices()->SetReportsItself(false);
    Devices()->PostResponse(12, -1, id, 0x1, 4);
    ASSERT_TRUE(Pump([&] { return m_details->GetResponseCount() == 3; }));
    EXPECT_EQ(YVMVoteViewToolbarImpl::CountText(m_details->GetResponseCount()), L"03");
    EXPECT_EQ(m_manager->GetAssessmentState(), YVM_ASSESSMENT_STOPPING);
    EXPECT_TRUE(m_details->IsTimerRunning());
    Devices()->PostStopped();
    Devices()->SetReportsItself(true);
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
    EXPECT_EQ(m_details->GetElapsedSeconds(), 0u);
    EXPECT_FALSE(m_details->IsTimerRunning());
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(YVMVoteViewToolbarImpl::CountText(m_details->GetResponseCount()), L"03");
    EXPECT_EQ(ItemText(0, L"BUTTON_POLLING"), L"Start Polling");
    ASSERT_TRUE(Pump([&] { return Enabled(0, L"BUTTON_QUESTION_RESULTS"); }));
    EXPECT_TRUE(Enabled(0, L"BUTTON_RESULTS"));

    // The results button opens the question results window over the strip.
    yvmtest::ResultsSeen seen("toolbar_question_results.png");
    const guint timer = g_timeout_add(50, &yvmtest::CloseResultsWindow, &seen);
    m_details->Press(L"BUTTON_QUESTION_RESULTS");
    EXPECT_GE(seen.ticks, 20);
    ASSERT_EQ(seen.columns.size(), 2u) << "two answers of five were given";
    EXPECT_NEAR(seen.columns[0], seen.columns[1] * 2, 2);
    if (g_main_context_find_source_by_id(nullptr, timer) != nullptr)
        g_source_remove(timer);
    // And the session results window.
    yvmtest::ResultsSeen session("toolbar_session_results.png", "Session Results");
    const guint sessionTimer = g_timeout_add(50, &yvmtest::CloseResultsWindow, &session);
    m_details->Press(L"BUTTON_SESSION_RESULTS");
    EXPECT_GE(session.ticks, 20) << "the session results window showed";
    // Two of three chose the correct answer: their bars, not "No results".
    EXPECT_FALSE(session.columns.empty()) << "the graded poll's students show as bars";
    if (g_main_context_find_source_by_id(nullptr, sessionTimer) != nullptr)
        g_source_remove(sessionTimer);

    // A second poll starts from the button again and a second press stops it.
    m_details->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    EXPECT_EQ(m_details->GetResponseCount(), 0u) << "a new poll counts afresh";
    m_details->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
    EXPECT_EQ(m_ui.requests.size(), 2u);
    EXPECT_EQ(m_details->GetElapsedSeconds(), 0u);
    m_details.Release();
    m_toolbar.Release();
    VoteModel()->DeleteClass(trio);
}

// A press that the desktop's activity refuses (another program took it just
// before the press, or no system program answered) starts nothing on the
// receiver and says why in the log, once per press; once the activity is
// free the same press starts the poll.
TEST_F(VoteToolbar, APollTheActivityRefusesStartsNothingAndIsLogged)
{
    YDKPtr<YVMClass> trio = MakeClass(UniqueName(L"Refused").c_str(), {{L"Ann", L"Lee"}, {L"Bob", L"Ray"}});
    Activate(trio);
    MakeToolbar(25);
    ASSERT_TRUE(Pump([&] { return Details(m_manager)->GetStudentCount() == 2 && Enabled(0, L"BUTTON_POLLING"); }));
    YDKPtr<YVMVoteSettings> settings = Settings();
    ASSERT_FALSE(settings.IsNull());
    const uint32_t other = 0x7EEDu;
    const std::string said = "The vote activity was not granted: held by process " +
                             std::to_string(::getpid()) + " (token " + std::to_string(other) + ")";
    const size_t before = yoreltest::LoggedLines(YOS_LOG_ERROR, said).size();
    const uint32_t starts = Devices()->GetStartCount();
    // Taken between the toolbar's last look and the press: the button is
    // still on.
    ASSERT_TRUE(settings->AcquireActivity(other));
    m_details->Press(L"BUTTON_POLLING");
    EXPECT_TRUE(Pump([&] { return yoreltest::LoggedLines(YOS_LOG_ERROR, said).size() == before + 1; }));
    EXPECT_EQ(m_manager->GetAssessmentState(), YVM_ASSESSMENT_IDLE);
    EXPECT_EQ(Devices()->GetStartCount(), starts);
    EXPECT_EQ(ItemText(0, L"BUTTON_POLLING"), L"Start Polling");
    // Then the toolbar hears of the owner and turns the button off.
    EXPECT_TRUE(Pump([&] { return !Enabled(0, L"BUTTON_POLLING"); }));

    ASSERT_TRUE(settings->ReleaseActivity(other));
    ASSERT_TRUE(Pump([&] { return Enabled(0, L"BUTTON_POLLING"); }));
    m_details->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    EXPECT_EQ(Devices()->GetStartCount(), starts + 1);
    EXPECT_EQ(yoreltest::LoggedLines(YOS_LOG_ERROR, said).size(), before + 1);
    m_details->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
    m_details.Release();
    m_toolbar.Release();
    VoteModel()->DeleteClass(trio);
}

// The vote pane's arrangement: the toolbar fills a dock at the bottom of a
// main window, the manager made for the dock. A class of 30 on handsets 0-29
// answers 12/8/5/3/2; the poll ends by itself and the question results show
// five columns in those proportions.
TEST_F(VoteToolbar, AClassOfThirtyPollsFromTheDockedToolbarAndTheResultsShowFiveColumns)
{
    YDKPtr<YVMClass> thirty;
    ASSERT_TRUE(VoteModel()->CreateClass(UniqueName(L"Class of Thirty").c_str(), 0, &thirty));
    for (int32_t n = 0; n < 30; ++n)
    {
        YDKPtr<YVMStudent> member;
        ASSERT_TRUE(VoteModel()->CreateStudent((L"S" + std::to_wstring(n)).c_str(), L"", L"", 0, &member));
        ASSERT_TRUE(thirty->AddStudent(member));
        ASSERT_TRUE(thirty->SetHandsetID(member, n));
    }
    // A main window of its own, shown once the dock holds the strip.
    YDKPtr<YWSWindow> main, dock;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Vote Pane Host", 60, 200, 900, 300, 0, 0, nullptr, &main));
    ASSERT_TRUE(g_oWindowFactory->CreateDockWindow(L"Vote", 0, 0, 0, 100, 100, YWS_DOCK_BOTTOM, YWS_DOCK_BOTTOM,
                                                   main, &dock));
    m_manager->SetUICallback(nullptr);
    m_manager.Release();
    m_manager = NewManager(dock);
    m_ui.manager = m_manager.Get();
    m_manager->SetUICallback(&m_ui);
    ASSERT_TRUE(Pump([&] { return m_manager->HasVoteDevice() != 0; }));
    ASSERT_TRUE(Factory()->CreateToolbar(25, nullptr, m_manager, dock, &m_toolbar));
    ASSERT_TRUE(m_toolbar->QueryInterface(IID_YVMVoteViewToolbarDetails, m_details.Receive()));
    YDKPtr<YWSWindow> strip;
    ASSERT_TRUE(m_toolbar->GetWindow(&strip));
    float w = 0, h = 0;
    ASSERT_TRUE(strip->GetSize(&w, &h));
    dock->SetSize(w, h);
    ASSERT_TRUE(dock->SetClient(strip));
    main->Show(1);
    dock->Show(1);
    // The dock's size holds its title strip: it grows until its client holds the strip.
    float dw = 0, dh = 0, cw = 0, ch = 0;
    ASSERT_TRUE(Pump([&] { return dock->GetClientSize(&cw, &ch) && ch > 0; }));
    dock->GetSize(&dw, &dh);
    if (ch < h)
        dock->SetSize(dw, dh + h - ch);

    // The teacher chooses the class in the drop-down.
    YWSWindow* dropDown = m_details->GetPart(2);
    uint16_t item = YWS_ID_NONE;
    const std::wstring name = [&] {
        YDKPtr<YOSString> text;
        thirty->GetName(&text);
        return std::wstring(text->GetBuffer());
    }();
    for (uint32_t i = 0; i < dropDown->GetItemCount(); ++i)
    {
        YDKPtr<YOSString> text;
        if (dropDown->GetItemText(dropDown->GetItemIdAt(i), &text) && std::wstring(text->GetBuffer()) == name)
            item = dropDown->GetItemIdAt(i);
    }
    ASSERT_NE(item, YWS_ID_NONE);
    Activate(thirty);
    ASSERT_TRUE(Pump([&] { return dropDown->GetSelection() == item && Details(m_manager)->GetStudentCount() == 30; }));

    m_details->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    const yvmtest::ThirtyAnswers answers;
    const std::vector<uint32_t>& keys = answers.keys;
    const std::vector<int32_t>& order = answers.order;
    const int32_t id = m_ui.question->GetID();
    // All but the last; the pane's picture during the poll.
    for (size_t n = 0; n + 1 < order.size(); ++n)
        Devices()->PostResponse(order[n], -1, id, keys[order[n]], 1 + order[n]);
    ASSERT_TRUE(Pump([&] { return m_details->GetResponseCount() == 29; }));
    m_details->Tick(83);
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    YOSPOINT corner{0, 0};
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(main, &corner));
    float mw = 0, mh = 0;
    main->GetSize(&mw, &mh);
    // The main window and the dock below its content.
    float dockWidth = 0, dockHeight = 0;
    dock->GetSize(&dockWidth, &dockHeight);
    yoreltest::SaveScreen("toolbar_thirty_polling.png", int(corner.x), int(corner.y), int(mw),
                          int(mh + dockHeight));
    Devices()->PostResponse(order.back(), -1, id, keys[order.back()], 31);
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
    ASSERT_TRUE(Pump([&] { return Enabled(0, L"BUTTON_QUESTION_RESULTS"); }));
    EXPECT_EQ(YVMVoteViewToolbarImpl::CountText(m_details->GetResponseCount()), L"30");

    yvmtest::ResultsSeen seen("toolbar_thirty_results.png");
    const guint timer = g_timeout_add(50, &yvmtest::CloseResultsWindow, &seen);
    m_details->Press(L"BUTTON_QUESTION_RESULTS");
    if (g_main_context_find_source_by_id(nullptr, timer) != nullptr)
        g_source_remove(timer);
    yvmtest::ExpectThirtyColumns(seen.columns);

    m_details.Release();
    m_toolbar.Release();
    m_manager->SetUICallback(nullptr);
    m_manager.Release();
    m_manager = NewManager(m_host);
    dock->SetClient(nullptr);
    main->Close();
    VoteModel()->DeleteClass(thirty);
}
} // namespace

namespace
{
// Steps run from the main loop, one at a time, each until it answers true;
// the nested loop of a modal dialog runs them too.
struct Script
{
    explicit Script(std::vector<std::function<bool()>> list) : steps(std::move(list))
    {
        source = g_timeout_add(50, &Script::Tick, this);
    }
    ~Script()
    {
        if (!Done())
            g_source_remove(source);
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    bool Done() const { return at >= steps.size(); }
    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<Script*>(data);
        while (!self->Done() && self->steps[self->at]())
            ++self->at;
        return self->Done() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    }
    std::vector<std::function<bool()>> steps;
    size_t at = 0;
    guint source = 0;
};

// A person's click in the middle of the window's rectangle (client coordinates).
bool ClickAt(YWSWindow* window, float left, float top, float right, float bottom)
{
    YOSPOINT at{(left + right) / 2, (top + bottom) / 2};
    if (window == nullptr || !g_oWindowSystem->ClientToScreen(window, &at))
        return false;

    return yoreltest::Xdotool("mousemove " + std::to_string(int(at.x)) + " " + std::to_string(int(at.y)) +
                              " sleep 0.05 click 1");
}

// Whether the window system has put the child where the strip laid it out.
// Until then its screen place is its parent's corner: over the class
// drop-down, whose popup would then take the next click too.
bool PlacedOnScreen(YWSWindow* window)
{
    YDKPtr<YWSWindow> parent;
    float x = 0, y = 0;
    YOSPOINT child{0, 0}, corner{0, 0};
    if (window == nullptr || !window->GetParent(&parent) || parent.IsNull() || !window->GetPosition(&x, &y) ||
        !g_oWindowSystem->ClientToScreen(window, &child) || !g_oWindowSystem->ClientToScreen(parent, &corner))
        return false;
    return int(child.x - corner.x) == int(x) && int(child.y - corner.y) == int(y);
}

// A person's click in the middle of the whole client area, once the window
// is in its place.
bool ClickWindow(YWSWindow* window)
{
    float w = 0, h = 0;
    return window != nullptr && Pump([&] { return PlacedOnScreen(window); }) && window->GetClientSize(&w, &h) &&
           ClickAt(window, 0, 0, w, h);
}

// The screenshot of a top-level by its title.
void SaveTopLevel(const char* title, const std::string& file)
{
    GtkWindow* shell = yoreltest::TopLevelTitled(title);
    GdkWindow* window = shell != nullptr ? GTK_WIDGET(shell)->window : nullptr;
    if (window == nullptr)
        return;
    gint x = 0, y = 0, w = 0, h = 0;
    gdk_window_get_origin(window, &x, &y);
    gdk_drawable_get_size(window, &w, &h);
    yoreltest::SaveScreen(file, x, y, w, h);
}

bool ClickTile(YVMVoteViewStudentWindow* dialog, uint32_t id)
{
    YVMVoteViewStudentScrollWindow* tiles = dialog != nullptr ? dialog->GetScrollWindow() : nullptr;
    const YVM_STUDENT_DATA* tile = tiles != nullptr ? tiles->GetStudent(id) : nullptr;
    return tile != nullptr && ClickAt(tiles->GetWindow(), tile->left, tile->top, tile->right, tile->bottom);
}

// A wav reader for the multimedia plug-in, which ships none: it keeps the
// bytes of each stream it is given in a clip and counts the copies a
// player makes of those clips.
struct RecordedSound final : YMSAudioClip
{
    RecordedSound(std::string data, std::atomic<int>* copies) : bytes(std::move(data)), clones(copies) {}
    int32_t Retain() override { return ++count; }
    int32_t Release() override
    {
        const int32_t left = --count;
        if (left == 0)
            delete this;
        return left;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out == nullptr || !(YOSIsEqualId(id, IID_YMSAudioClip) || YOSIsEqualId(id, IID_YOSObject) ||
                                YOSIsEqualId(id, IID_YOSInterface)))
            return 0;
        *out = static_cast<YMSAudioClip*>(this);
        Retain();
        return 1;
    }
    YOSBOOL Clone(YOSObject** out) override
    {
        ++*clones;
        *out = new RecordedSound(bytes, clones);
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSAudioClip; }
    std::atomic<int32_t> count{1};
    std::string bytes;
    std::atomic<int>* clones;
};

struct RecordingWavReader final : YMSAudioSerializerCallback
{
    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(L"wav", out); }
    YOSBOOL GetDescription(YOSString** out) override { return g_oObjectFactory->CreateString(L"Recording", out); }
    uint32_t GetFlags() override { return YMS_SERIALIZER_PLAYBACK | YMS_SERIALIZER_FILE; }
    YOSBOOL CreateClipFromFile(const wchar_t*, const wchar_t*, YMSAudioClip** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL CreateClipFromStream(YOSIO* stream, YMSAudioClip** out) override
    {
        std::string data;
        char buffer[4096];
        uint32_t read = 0;
        while (stream != nullptr && stream->Read(buffer, 1, sizeof(buffer), &read) && read > 0)
            data.append(buffer, read);
        std::lock_guard<std::mutex> guard(lock);
        streams.push_back(data);
        *out = new RecordedSound(data, &clones);
        return 1;
    }
    YOSBOOL SaveClip(YMSAudioClip*, YOSIO*) override { return 0; }
    std::mutex lock;
    std::vector<std::string> streams;
    std::atomic<int> clones{0};
};

// The students made in the class, in the order given; handsets from 10.
std::vector<YDKPtr<YVMStudent>> Members(YVMClass* classObject)
{
    YDKPtr<YOSList> list;
    std::vector<YDKPtr<YVMStudent>> members;
    if (classObject->GetStudents(&list))
        for (YVMStudent* student : Items<YVMStudent>(list))
            members.emplace_back(student);
    std::sort(members.begin(), members.end(), [&](const YDKPtr<YVMStudent>& a, const YDKPtr<YVMStudent>& b) {
        int32_t x = 0, y = 0;
        classObject->GetHandsetID(a, &x);
        classObject->GetHandsetID(b, &y);
        return x < y;
    });
    return members;
}

uint32_t IdOf(YVMStudent* student)
{
    return static_cast<uint32_t>(student->GetID());
}
} // namespace

TEST_F(VoteToolbar, TheResponsesWindowListsWhoHasNotAnsweredAndEndsWithTheLastAnswerOrTheStop)
{
    YDKPtr<YVMClass> group = MakeClass(UniqueName(L"Responders").c_str(),
                                       {{L"bob", L"Ray"}, {L"Alice", L"Lee"}, {L"carol", L"Ode"}, {L"dan", L"Away"}});
    std::vector<YDKPtr<YVMStudent>> members = Members(group);
    ASSERT_EQ(members.size(), 4u);
    for (size_t n = 0; n < 3; ++n)
        ASSERT_TRUE(members[n]->SetAttendance(g_oSystem->GetLocalTime(), group, YVM_ATTENDANCE_PRESENT));
    Activate(group);
    MakeToolbar(25);
    ASSERT_TRUE(Pump([&] { return Details(m_manager)->GetStudentCount() == 4 && Enabled(0, L"BUTTON_POLLING"); }));
    // Idle: a person's click on the count opens nothing.
    ASSERT_TRUE(ClickWindow(m_details->GetPart(3)));
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(m_details->GetOpenWindow(0), nullptr);

    m_details->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    const auto open = [&] { return static_cast<YVMVoteViewStudentWindow*>(m_details->GetOpenWindow(0)); };
    const auto shown = [&] { return open() != nullptr && open()->GetScrollWindow() != nullptr; };
    const int32_t question = m_ui.question->GetID();
    std::list<uint32_t> order;
    int32_t firstHandset = -2;
    int flagAfterClick = -1;
    {
        // Present and not answered, by lower-cased name; the absent student is not there.
        Script script({[&] {
                           if (!shown())
                               return false;
                           yoreltest::PumpFor(std::chrono::milliseconds(200));
                           SaveTopLevel("Responses", "toolbar_responses.png");
                           order = open()->GetScrollWindow()->GetOrder();
                           firstHandset = open()->GetScrollWindow()->GetStudent(IdOf(members[1]))->handsetId;
                           // A click here is no raised question: Alice's flag stays.
                           Settings()->SetStudentFlag(members[1]->GetID(), 1);
                           return ClickTile(open(), IdOf(members[1]));
                       },
                       [&] {
                           yoreltest::PumpFor(std::chrono::milliseconds(200));
                           flagAfterClick = Settings()->GetStudentFlag(members[1]->GetID());
                           Devices()->PostResponse(10, -1, question, 0x1, 2);
                           return true;
                       },
                       [&] {
                           if (open() == nullptr || open()->GetStudentCount() != 2)
                               return false;
                           Devices()->PostResponse(11, -1, question, 0x2, 3);
                           return true;
                       },
                       [&] {
                           if (open()->GetStudentCount() != 1)
                               return false;
                           Devices()->PostResponse(12, -1, question, 0x1, 4);
                           return true;
                       }});
        // The count opens the list on a person's click (the dialog runs
        // inside the click's handling).
        ASSERT_TRUE(ClickWindow(m_details->GetPart(3)));
        ASSERT_TRUE(Pump([&] { return script.Done() && m_details->GetOpenWindow(0) == nullptr; }));
    }
    EXPECT_EQ(order, (std::list<uint32_t>{IdOf(members[1]), IdOf(members[0]), IdOf(members[2])}));
    EXPECT_EQ(firstHandset, 11);
    EXPECT_EQ(flagAfterClick, 1);
    Settings()->ClearStudentFlags();
    EXPECT_EQ(m_details->GetLastDialogResult(), 0u) << "the last answer ends it";
    EXPECT_EQ(m_manager->GetAssessmentState(), YVM_ASSESSMENT_STARTED) << "the absent student may still answer";

    // A new poll: the stop ends the open window with 2.
    m_details->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
    m_details->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    {
        Script script({[&] {
            if (!shown() || open()->GetStudentCount() != 3)
                return false;
            m_details->Press(L"BUTTON_POLLING");
            return true;
        }});
        ASSERT_TRUE(ClickWindow(m_details->GetPart(3)));
        ASSERT_TRUE(Pump([&] { return script.Done() && m_details->GetOpenWindow(0) == nullptr; }));
    }
    EXPECT_EQ(m_details->GetLastDialogResult(), 2u);
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));

    // The window system's close request just ends the dialog: no second one opens.
    m_details->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    int opened = 0;
    YVMVoteViewStudentWindow* first = nullptr;
    {
        Script script({[&] {
                           GtkWindow* dialog = yoreltest::TopLevelTitled("Responses");
                           if (!shown() || dialog == nullptr)
                               return false;
                           ++opened;
                           first = open();
                           GdkEvent* event = gdk_event_new(GDK_DELETE);
                           event->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(dialog)->window));
                           event->any.send_event = TRUE;
                           gtk_main_do_event(event);
                           gdk_event_free(event);
                           return true;
                       },
                       [&] {
                           // Some ticks: a second dialog would show by now.
                           static int ticks = 0;
                           if (open() != nullptr && open() != first)
                               ++opened;
                           return ++ticks > 6;
                       }});
        ASSERT_TRUE(ClickWindow(m_details->GetPart(3)));
        ASSERT_TRUE(Pump([&] { return script.Done() && m_details->GetOpenWindow(0) == nullptr; }));
    }
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(m_manager->GetAssessmentState(), YVM_ASSESSMENT_STARTED);
    m_details.Release();
    m_toolbar.Release();
    VoteModel()->DeleteClass(group);
}

TEST_F(VoteToolbar, RaisedQuestionsOfAnotherProcessShowAndAClickClearsThemEverywhere)
{
    YDKPtr<YVMClass> trio = MakeClass(UniqueName(L"Askers").c_str(), {{L"Ann", L"Lee"}, {L"Bob", L"Ray"}, {L"Cy", L"Ode"}});
    std::vector<YDKPtr<YVMStudent>> members = Members(trio);
    Activate(trio);
    MakeToolbar(25);
    ASSERT_TRUE(Pump([&] { return Details(m_manager)->GetStudentCount() == 3; }));
    auto client = StartPeerIn(VOTE_SETTINGS_PEER, {"client"});
    const auto raise = [&](YVMStudent* student, int flag) {
        return PeerAsk(*client, "flag " + std::to_string(student->GetID()) + " " + std::to_string(flag), "done") ==
               "done";
    };
    ASSERT_TRUE(raise(members[0], 1));
    ASSERT_TRUE(raise(members[1], 1));
    ASSERT_TRUE(Pump([&] { return Enabled(1, L"BUTTON_QUESTIONS"); }));

    const auto open = [&] { return static_cast<YVMVoteViewStudentWindow*>(m_details->GetOpenWindow(1)); };
    const auto count = [&] { return open() != nullptr && open()->GetScrollWindow() != nullptr ? open()->GetStudentCount() : 0u; };
    bool clicked = false;
    {
        Script script({[&] { return count() == 2 && ClickTile(open(), IdOf(members[0])); },
                       [&] {
                           if (count() != 1 || Settings()->GetStudentFlag(members[0]->GetID()) != 0)
                               return false;
                           // Raised in the other process while the window is open.
                           return raise(members[2], 1);
                       },
                       [&] { return count() == 2 && ClickTile(open(), IdOf(members[1])); },
                       [&] { return count() == 1 && (clicked = ClickTile(open(), IdOf(members[2]))); }});
        m_details->Press(L"BUTTON_QUESTIONS");
        ASSERT_TRUE(Pump([&] { return script.Done() && open() == nullptr; }));
    }
    EXPECT_TRUE(clicked);
    EXPECT_EQ(m_details->GetLastDialogResult(), 0u);
    // Cleared in the other process too.
    EXPECT_TRUE(Pump([&] {
        return PeerAsk(*client, "flags", "flags") == "flags " + std::to_string(members[0]->GetID()) + ":0," +
                                                         std::to_string(members[1]->GetID()) + ":0," +
                                                         std::to_string(members[2]->GetID()) + ":0";
    })) << PeerAsk(*client, "flags", "flags");
    ASSERT_TRUE(Pump([&] { return !Enabled(1, L"BUTTON_QUESTIONS"); }));
    // Nothing raised: the button opens nothing.
    m_details->Press(L"BUTTON_QUESTIONS");
    EXPECT_EQ(open(), nullptr);
    client.reset();
    Settings()->ClearStudentFlags();
    m_details.Release();
    m_toolbar.Release();
    VoteModel()->DeleteClass(trio);
}

// The toolbar's self-paced button with the real manager on the fake master:
// the window opens over the hidden host, the manager's news reach it, the
// test runs out and the window's exit brings the host back.
TEST_F(VoteToolbar, TheSelfPacedButtonOpensTheTestWindowAndPassesTheManagersNewsOn)
{
    YDKPtr<YVMClass> trio = MakeClass(UniqueName(L"Paced").c_str(), {{L"Ann", L"Lee"}, {L"Bob", L"Ray"}, {L"Cy", L"Ode"}});
    std::vector<YDKPtr<YVMStudent>> members = Members(trio);
    for (const auto& member : members)
        ASSERT_TRUE(member->SetAttendance(g_oSystem->GetLocalTime(), trio, YVM_ATTENDANCE_PRESENT));
    Activate(trio);
    MakeToolbar(25);
    ASSERT_TRUE(Pump([&] { return Details(m_manager)->GetStudentCount() == 3 && Enabled(1, L"BUTTON_POLLING_SELF_PACED"); }));
    ASSERT_TRUE(m_host->IsVisible());
    const size_t feedbackBefore = Devices()->GetFeedback().size();

    m_details->Press(L"BUTTON_POLLING_SELF_PACED");
    auto* window = static_cast<YVMVoteViewSelfPacedWindow*>(m_details->GetOpenWindow(2));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetWindow(), nullptr);
    EXPECT_FALSE(m_host->IsVisible());
    EXPECT_TRUE(window->GetWindow()->IsTopMost());
    ASSERT_TRUE(Pump([&] { return window->GetWindow()->IsVisible() != 0; }));

    // Three seconds on the seconds' up arrow, then Start.
    YVMVoteViewTimerWindow* timer = window->GetTimer();
    timer->SetTickInterval(150);
    for (int n = 0; n < 3; ++n)
    {
        const YOSRECT& arrow = timer->GetCellRect(14);
        timer->OnWindowMouseUp(timer->GetWindow(), 1, (arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2,
                               0, 0, 0, 0, 0);
    }
    ASSERT_EQ(timer->GetTotalSeconds(), 3);
    const size_t soundsBefore = yoreltest::LoggedLines(YOS_LOG_STATUS, "AUDIO_SPT_ENDED").size();
    // The staged multimedia plug-in reads wav files through our recorder.
    YDKPtr<YMSAudioManager> audio;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YMSAudioManager, audio.Receive()));
    RecordingWavReader wav;
    ASSERT_TRUE(audio->RegisterSerializer(&wav));
    struct Unregister
    {
        ~Unregister() { manager->UnregisterSerializer(L"wav"); }
        YMSAudioManager* manager;
    } unregister{audio.Get()};
    // The seconds stand still while the counters are checked: a loaded
    // machine could otherwise end the test before the press reached it.
    timer->SetTickInterval(60000);
    window->ToggleTest();
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    EXPECT_EQ(m_manager->GetAssessmentType(), YVM_ASSESSMENT_SELF_PACED);
    EXPECT_TRUE(timer->IsRunning()) << "the toolbar started the window's timer";

    // A raised question and a finished student reach the counters.
    Settings()->SetStudentFlag(members[1]->GetID(), 1);
    ASSERT_TRUE(Pump([&] { return window->GetQuestionCount() == L"01"; }));
    EXPECT_EQ(window->GetStudentQuestions().begin()->second.handsetId, 11);
    // A finished press.
    const int32_t question = m_ui.question->GetID();
    Devices()->PostResponse(10, -1, question, YVD_RESPONSE_HELP, 2);
    ASSERT_TRUE(Pump([&] { return window->GetCompletedCount() == L"01"; }));
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    YOSRECT monitor{};
    ASSERT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, YWS_AREA_CURRENT_MONITOR, &monitor));
    yoreltest::SaveScreen("toolbar_self_paced.png", int(monitor.left), int(monitor.top),
                          int(monitor.right - monitor.left), int(monitor.bottom - monitor.top));

    // The time runs out: the test stops and the scores go.
    timer->SetTickInterval(150);
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
    EXPECT_FALSE(timer->GetWindow()->IsEnabled());
    EXPECT_STREQ(window->GetStatusKey(), L"STR_TEST_COMPLETE");
    EXPECT_FALSE(m_details->IsTimerRunning());
    // The staged multimedia plug-in came with the vote view, read the vote
    // view's own sound table and its player took the end-of-test sound.
    const std::vector<std::string> sounds = yoreltest::LoggedLines(YOS_LOG_STATUS, "AUDIO_SPT_ENDED");
    ASSERT_EQ(sounds.size(), soundsBefore + 1);
    EXPECT_NE(sounds.back().find("went to the audio player"), std::string::npos) << sounds.back();
    {
        std::lock_guard<std::mutex> guard(wav.lock);
        ASSERT_EQ(wav.streams.size(), 1u) << "the vote view's AUDIO_SPT_ENDED, read once";
        EXPECT_EQ(wav.streams[0].substr(0, 4), "RIFF");
        EXPECT_EQ(wav.streams[0].substr(8, 4), "WAVE");
    }
    EXPECT_EQ(wav.clones.load(), 1) << "the player took its copy to play";

    // Escape (the exit button's command) while idle asks nothing; the toolbar lets the window go and the host is back.
    window->OnWindowKeyDown(window->GetWindow(), YWS_KEY_ESCAPE);
    EXPECT_TRUE(window->IsFinished());
    EXPECT_TRUE(m_host->IsVisible());
    ASSERT_TRUE(Pump([&] { return m_details->GetOpenWindow(2) == nullptr; }));
    EXPECT_TRUE(m_host->IsVisible());
    const std::vector<YVDFakeFeedback> feedback = Devices()->GetFeedback();
    // Each student's score once (the finished one at its press, the others
    // when the time ran out; unscored reads as done), then the closing word.
    std::map<int32_t, int> ends;
    std::string seen;
    for (size_t n = feedbackBefore; n < feedback.size(); ++n)
    {
        if (feedback[n].kind == YVM_FEEDBACK_SCORE || feedback[n].kind == YVM_FEEDBACK_DONE)
            ++ends[feedback[n].studentId];
        seen += std::to_string(feedback[n].kind) + "/" + std::to_string(feedback[n].studentId) + " ";
    }
    ASSERT_EQ(ends.size(), 3u) << seen;
    for (const auto& each : ends)
        EXPECT_EQ(each.second, 2) << seen;
    YDKPtr<YVMSession> session;
    EXPECT_FALSE(m_manager->GetSession(&session) && !session.IsNull()) << "closing ends the session";
    Settings()->ClearStudentFlags();
    m_details.Release();
    m_toolbar.Release();
    VoteModel()->DeleteClass(trio);
}

#ifdef VOTE_TEST_APPS
// The lines launch_probe.sh wrote so far: name and arguments, tab-separated.
std::vector<std::string> Launches()
{
    std::vector<std::string> lines;
    const char* dir = std::getenv("YOREL_APPLICATION_DIR");
    if (dir == nullptr)
        return lines;
    FILE* file = std::fopen((std::string(dir) + "/launches.log").c_str(), "r");
    if (file == nullptr)
        return lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr)
    {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(line);
    }
    std::fclose(file);
    return lines;
}

// The print button prints the lesson's self-paced test: one page handed to
// the desktop's opener per press.
TEST_F(VoteToolbar, ThePrintButtonPrintsTheSelfPacedTestOnce)
{
    YDKPtr<YVMClass> trio = MakeClass(UniqueName(L"Printed").c_str(), {{L"Ann", L"Lee"}, {L"Bob", L"Ray"}});
    Activate(trio);
    m_ui.lesson = {L"<QUESTION TYPE=\"ABCD\" WEIGHT=\"1\"><TEXT>first</TEXT></QUESTION>",
                   L"<QUESTION TYPE=\"ABCD\" WEIGHT=\"2\"><TEXT>second</TEXT></QUESTION>"};
    g_mkdir_with_parents(g_get_tmp_dir(), 0700);
    const std::string folder = std::string(std::getenv("HOME")) + "/toolbar_print";
    ::mkdir(folder.c_str(), 0700);
    yoreltest::LoggingOpener opener(folder);
    MakeToolbar(25);
    ASSERT_TRUE(Enabled(1, L"BUTTON_PRINT_TEST"));
    m_details->Press(L"BUTTON_PRINT_TEST");
    std::string opened = opener.Opened();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
    if (!opened.empty() && opened.back() == '\n')
        opened.pop_back();
    ASSERT_EQ(opened.substr(0, 1), "/") << opened;
    EXPECT_FALSE(yoreltest::ReadFile(opened).empty()) << opened;
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(opener.Ran()) << "one page per press";
    m_ui.lesson.clear();
    VoteModel()->DeleteClass(trio);
}

TEST_F(VoteToolbar, AttendanceAndSettingsReachTheirApplicationsWithTheirWords)
{
    const size_t before = Launches().size();
    MakeToolbar(35);
    m_details->Press(L"BUTTON_SETTINGS");
    ASSERT_TRUE(Pump([&] { return Launches().size() == before + 1; }));
    m_details->Press(L"BUTTON_ATTENDANCE");
    ASSERT_TRUE(Pump([&] { return Launches().size() == before + 2; }));
    const std::vector<std::string> lines = Launches();
    // Each word is one argument.
    EXPECT_EQ(lines[before], "probe_vote_settings\t<SETTINGS PROPERTY_VOTE_SETTINGS_WINDOW>");
    EXPECT_EQ(lines[before + 1], "probe_attendance\t<COMMAND NAME=\"YVM_ATTENDANCE\" />");
}
#endif

namespace
{
void FindCombo(GtkWidget* widget, gpointer found)
{
    if (GTK_IS_COMBO_BOX(widget) && *static_cast<GtkWidget**>(found) == nullptr)
        *static_cast<GtkWidget**>(found) = widget;
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), &FindCombo, found);
}
} // namespace

TEST_F(VoteToolbar, ChoosingAnotherClassAsksFirstAndNoKeepsTheClass)
{
    YDKPtr<YVMClass> first = MakeClass(UniqueName(L"First").c_str(), {{L"Ann", L"Lee"}});
    YDKPtr<YVMClass> second = MakeClass(UniqueName(L"Second").c_str(), {{L"Bob", L"Ray"}});
    const auto active = [] {
        YDKPtr<YVMClass> now;
        VoteModel()->GetActiveClass(&now);
        return now;
    };
    const auto itemOf = [&](YVMClass* classObject) {
        const std::string name = NameOf(classObject);
        YWSWindow* dropDown = m_details->GetPart(2);
        for (uint32_t i = 0; i < dropDown->GetItemCount(); ++i)
        {
            YDKPtr<YOSString> text;
            if (dropDown->GetItemText(dropDown->GetItemIdAt(i), &text) && Text(text) == name)
                return dropDown->GetItemIdAt(i);
        }
        return uint16_t(YWS_ID_NONE);
    };
    MakeToolbar(25);
    YWSWindow* dropDown = m_details->GetPart(2);
    // The teacher's choice in the class drop-down, as GTK reports it.
    GtkWidget* combo = nullptr;
    FindCombo(GTK_WIDGET(yoreltest::TopLevelTitled("Vote Toolbar Host")), &combo);
    ASSERT_NE(combo, nullptr);
    const auto choose = [&](uint16_t item) {
        for (uint32_t i = 0; i < dropDown->GetItemCount(); ++i)
            if (dropDown->GetItemIdAt(i) == item)
                gtk_combo_box_set_active(GTK_COMBO_BOX(combo), gint(i));
    };
    // No class chosen: the placeholder changes nothing and asks nothing.
    {
        yoreltest::MessageBoxAnswer none;
        choose(m_details->GetPlaceholder());
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        EXPECT_FALSE(none.answered) << none.text;
        EXPECT_TRUE(active().IsNull());
    }
    Activate(first);
    ASSERT_TRUE(Pump([&] { return dropDown->GetSelection() == itemOf(first); }));
    {
        // Another class asks; No keeps the class chosen and active.
        yoreltest::MessageBoxAnswer no(YWS_MB_NO);
        choose(itemOf(second));
        ASSERT_TRUE(Pump([&] { return no.answered; }));
        EXPECT_EQ(no.text, "Change the class? The class now chosen stops taking part.");
        ASSERT_TRUE(Pump([&] { return dropDown->GetSelection() == itemOf(first); }));
        EXPECT_EQ(active().Get(), first.Get());
    }
    {
        yoreltest::MessageBoxAnswer yes(YWS_MB_YES);
        choose(itemOf(second));
        ASSERT_TRUE(Pump([&] { return yes.answered && active().Get() == second.Get(); }));
        EXPECT_EQ(dropDown->GetSelection(), itemOf(second));
    }
    Activate(nullptr);
    m_details.Release();
    m_toolbar.Release();
    VoteModel()->DeleteClass(first);
    VoteModel()->DeleteClass(second);
}

// Another program changes the active class. A change after a poll has
// started stops the poll (its class is no longer the class). A press in the
// moment between the model's new class and its event (the model's value
// arrives first) polls the new class, and the event changes nothing then.
TEST_F(VoteToolbar, AClassChangeByAnotherProgramStopsThePollButAPressAfterItPollsTheNewClass)
{
    YDKPtr<YVMClass> first = MakeClass(UniqueName(L"First").c_str(), {{L"Ann", L"Lee"}, {L"Bob", L"Ray"}});
    YDKPtr<YVMClass> second = MakeClass(UniqueName(L"Second").c_str(), {{L"Cy", L"Ode"}, {L"Di", L"Sun"}});
    const auto sessionClass = [&] {
        YDKPtr<YVMSession> session;
        YDKPtr<YVMClass> owner;
        if (m_manager->GetSession(&session) && !session.IsNull())
            session->GetClass(&owner);
        return owner;
    };
    Activate(first);
    MakeToolbar(25);
    ASSERT_TRUE(Pump([&] { return Details(m_manager)->GetStudentCount() == 2 && Enabled(0, L"BUTTON_POLLING"); }));
    m_details->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    EXPECT_EQ(sessionClass().Get(), first.Get());

    // The change after the start: the poll stops and its session goes.
    Activate(second);
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
    EXPECT_TRUE(sessionClass().IsNull());
    ASSERT_TRUE(Pump([&] { return m_details->GetPart(2)->GetSelection() != m_details->GetPlaceholder(); }));

    // The press before the change's event is handled here.
    Activate(first);
    const uint32_t starts = Devices()->GetStartCount();
    m_details->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    EXPECT_EQ(sessionClass().Get(), first.Get()) << "the session is of the class now active";
    EXPECT_EQ(Devices()->GetStartCount(), starts + 1);
    // The change's event has come by now and leaves the poll running.
    yoreltest::PumpFor(std::chrono::milliseconds(500));
    EXPECT_EQ(m_manager->GetAssessmentState(), YVM_ASSESSMENT_STARTED);
    EXPECT_EQ(sessionClass().Get(), first.Get());
    EXPECT_EQ(Details(m_manager)->GetStudentCount(), 2u);
    // A response of the new class's handset counts.
    Devices()->PostResponse(10, -1, m_ui.question->GetID(), 0x1, 2);
    EXPECT_TRUE(Pump([&] { return m_details->GetResponseCount() == 1; }));
    m_details->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));

    // The same while a session of the old class is still open: the press
    // polls in a new session of the new class.
    ASSERT_EQ(sessionClass().Get(), first.Get());
    Activate(second);
    m_details->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_STARTED; }));
    yoreltest::PumpFor(std::chrono::milliseconds(500));
    EXPECT_EQ(m_manager->GetAssessmentState(), YVM_ASSESSMENT_STARTED);
    EXPECT_EQ(sessionClass().Get(), second.Get());
    m_details->Press(L"BUTTON_POLLING");
    ASSERT_TRUE(Pump([&] { return m_manager->GetAssessmentState() == YVM_ASSESSMENT_IDLE; }));
    m_details.Release();
    m_toolbar.Release();
    Activate(nullptr);
    VoteModel()->DeleteClass(first);
    VoteModel()->DeleteClass(second);
}

// The test window opened from the toolbar, minimised by its button and
// restored: it stays the toolbar's, drops its keep-above while minimised,
// takes it again on restore, and the host stays hidden until it closes.
TEST_F(VoteToolbar, TheTestWindowOpenedFromTheToolbarMinimisesAndComesBackTopMost)
{
    YDKPtr<YVMClass> pair = MakeClass(UniqueName(L"Minimised").c_str(), {{L"Ann", L"Lee"}, {L"Bob", L"Ray"}});
    Activate(pair);
    MakeToolbar(25);
    ASSERT_TRUE(Pump([&] { return Details(m_manager)->GetStudentCount() == 2 && Enabled(1, L"BUTTON_POLLING_SELF_PACED"); }));
    m_details->Press(L"BUTTON_POLLING_SELF_PACED");
    auto* window = static_cast<YVMVoteViewSelfPacedWindow*>(m_details->GetOpenWindow(2));
    ASSERT_NE(window, nullptr);
    YWSWindow* self = window->GetWindow();
    ASSERT_TRUE(Pump([&] { return self->IsVisible() != 0 && self->IsTopMost() != 0; }));
    EXPECT_FALSE(m_host->IsVisible());

    // The minimise button, clicked once it sits at the window's right.
    float bw = 0, bh = 0;
    ASSERT_TRUE(window->GetMinimizeButton()->GetSize(&bw, &bh));
    YOSPOINT at{};
    ASSERT_TRUE(Pump([&] {
        at = YOSPOINT{bw / 2, bh / 2};
        return g_oWindowSystem->ClientToScreen(window->GetMinimizeButton(), &at) && at.x > 500;
    }));
    ASSERT_TRUE(yoreltest::Xdotool("mousemove " + std::to_string(int(at.x)) + " " + std::to_string(int(at.y)) +
                                   " sleep 0.05 click 1"));
    ASSERT_TRUE(Pump([&] { return self->GetShowState() == YWS_SHOW_MINIMIZED; }));
    EXPECT_FALSE(self->IsTopMost());
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(m_details->GetOpenWindow(2), window) << "minimised is not closed";
    EXPECT_FALSE(window->IsFinished());
    EXPECT_FALSE(m_host->IsVisible());

    ASSERT_TRUE(self->SetShowState(YWS_SHOW_RESTORE));
    ASSERT_TRUE(Pump([&] { return self->GetShowState() != YWS_SHOW_MINIMIZED && self->IsTopMost() != 0; }));
    EXPECT_EQ(m_details->GetOpenWindow(2), window);
    EXPECT_FALSE(m_host->IsVisible());

    // Escape while idle closes it: the toolbar lets it go, the host is back.
    window->OnWindowKeyDown(self, YWS_KEY_ESCAPE);
    ASSERT_TRUE(Pump([&] { return m_details->GetOpenWindow(2) == nullptr; }));
    EXPECT_TRUE(m_host->IsVisible());
    m_details.Release();
    m_toolbar.Release();
    VoteModel()->DeleteClass(pair);
}
