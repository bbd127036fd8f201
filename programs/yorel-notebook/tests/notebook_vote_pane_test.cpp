// The vote pane against the fake vote view on the real window system,
// object model and object view: its registry of question and result
// objects, the requests question objects write, polls and their results,
// the thread rule, and the pane in the notebook's main window.
#include <pthread.h>

#include <string>
#include <thread>
#include <vector>

#include "VotePaneTestSupport.h"
#include "YDKFacilities.h"
#include "YSAVoteQuestion.h"

namespace
{
using votetest::BoxAnswer;
using votetest::VotePaneTest;
using yoreltest::PumpUntil;

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", votetest::FakeVoteViewServices()));
::testing::Environment* const g_archiveEnvironment =
    ::testing::AddGlobalTestEnvironment(new notebooktest::NotebookArchiveEnvironment());

constexpr const wchar_t* kNumber = L"YM_VOTE_QUESTION_NUMBER";
constexpr const wchar_t* kChangeMode = L"YM_QUESTION_CHANGE_MODE";
constexpr const wchar_t* kMode = L"YM_VOTE_QUESTION_MODE";
constexpr const wchar_t* kEdit = L"YM_EDIT_MODE_ENABLED";
constexpr const wchar_t* kQuestionResult = L"YM_VOTE_QUESTION_RESULT";
constexpr const wchar_t* kSessionResult = L"YM_VOTE_SESSION_RESULT";

// Numbers follow page order and change only when a question comes or goes;
// the pane takes the questions the lesson holds when it is made.
TEST_F(VotePaneTest, QuestionsAreNumberedInPageOrder)
{
    Pages(5);
    YDKPtr<YOMObject> first = Question("tf"), third = Question("abc"), fourth = Question("alpha");
    Put(first, 0);
    Put(third, 2);
    Put(fourth, 3);
    MakePane();
    EXPECT_EQ(Meta(first, kNumber), L"1");
    EXPECT_EQ(Meta(third, kNumber), L"2");
    EXPECT_EQ(Meta(fourth, kNumber), L"3");

    YDKPtr<YOMObject> second = Question("ab");
    Put(second, 1);
    const YDKPtr<YOMObject> order[] = {first, second, third, fourth};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Meta(order[i], kNumber), std::to_wstring(i + 1)) << i;
    YDKPtr<YOMPage> page2;
    ASSERT_TRUE(m_document->GetPage(1, &page2));
    EXPECT_EQ(m_pane->GetPageOfNumber(2), page2->GetId());

    Take(first, 0);
    EXPECT_EQ(Meta(second, kNumber), L"1");
    EXPECT_EQ(Meta(third, kNumber), L"2");
    EXPECT_EQ(Meta(fourth, kNumber), L"3");
    EXPECT_EQ(m_pane->GetPageOfNumber(4), 0u);
    EXPECT_GE(Count(L"Refresh"), 2u) << "the toolbar hears every registration";
}

// The later of two questions on one page is the page's; taking it out
// leaves the page without one although the first is still there.
TEST_F(VotePaneTest, TheLaterOfTwoQuestionsOnAPageIsItsQuestion)
{
    Pages(1);
    MakePane();
    YDKPtr<YOMObject> earlier = Question("tf"), later = Question("abc");
    Put(earlier, 0);
    Put(later, 0);
    EXPECT_TRUE(m_pane->HasQuestions());
    Ask(later, L"POLLING");
    EXPECT_EQ(Count(L"StartAssessment 1 0"), 1u);
    m_fake->ReportStopped();
    m_fake->ClearCalls();
    Ask(earlier, L"POLLING");
    EXPECT_EQ(Count(L"StartAssessment"), 0u) << "the earlier one is no registered question";
    EXPECT_EQ(Meta(earlier, kChangeMode), L"POLLING") << "nor is its request taken";

    Take(later, 0);
    EXPECT_FALSE(m_pane->HasQuestions());
    EXPECT_FALSE(Shown());
}

// A layer taken out or put in whole takes its questions with it.
TEST_F(VotePaneTest, ALayerTakenOutTakesItsQuestionWithIt)
{
    Pages(1);
    MakePane();
    YDKPtr<YOMObject> question = Question("ab");
    YDKPtr<YOSList> children;
    g_oObjectFactory->CreateList(&children);
    children->AddTail(question);
    YDKPtr<YOMObject> layer;
    ASSERT_TRUE(m_model->CreateLayer(nullptr, children, &layer));
    YDKPtr<YOMPage> page;
    ASSERT_TRUE(m_document->GetPage(0, &page));
    ASSERT_TRUE(page->AppendChild(layer));
    EXPECT_TRUE(m_pane->HasQuestions());
    EXPECT_EQ(Meta(question, kNumber), L"1");
    ASSERT_TRUE(page->RemoveChild(layer));
    EXPECT_FALSE(m_pane->HasQuestions());
}

// What each request does, with a device connected; the request key is
// removed in every case, also for a quiet write, which is heard once.
TEST_F(VotePaneTest, ChangeModeRequestsOfTheCurrentPagesQuestion)
{
    Pages(1);
    MakePane();
    const struct
    {
        const wchar_t* mode;
        bool running;
        uint32_t flags;
        const wchar_t* start;
        size_t stops;
        const wchar_t* written; // YM_VOTE_QUESTION_MODE after the request
    } cases[] = {
        {L"START", false, 0, nullptr, 0, L"START"},
        {L"POLLING", false, 0, L"StartAssessment 1 0", 0, L"POLLING"},
        {L"POLLING", false, 6, L"StartAssessment 1 0", 0, L"POLLING"},
        {L"POLLING", true, 0, nullptr, 0, L"POLLING"},
        {L"ANSWER", true, 0, nullptr, 1, L"POLLING"},
        {L"ANSWER", false, 0, nullptr, 0, L"<none>"},
        {L"SOMETHING", false, 0, nullptr, 0, L"<none>"},
    };
    for (const auto& c : cases)
    {
        const std::wstring what = std::wstring(c.mode) + (c.running ? L" running" : L" idle") + L" flags " +
                                  std::to_wstring(c.flags);
        YDKPtr<YOMObject> question = Question("abc");
        Put(question, 0);
        if (c.running)
        {
            Ask(question, L"POLLING");
            m_fake->ReportStarted();
        }
        m_fake->ClearCalls();
        Ask(question, c.mode, c.flags);
        EXPECT_EQ(Count(L"StartAssessment"), c.start != nullptr ? 1u : 0u) << what;
        if (c.start != nullptr)
        {
            EXPECT_EQ(Count(c.start), 1u) << what;
        }
        EXPECT_EQ(Count(L"StopAssessment"), c.stops) << what;
        EXPECT_EQ(Meta(question, kChangeMode), L"<none>") << what;
        EXPECT_EQ(Meta(question, kMode), c.written) << what;
        m_fake->ReportStopped();
        Take(question, 0);
    }
}

// The pane shows while the lesson has a question and a device is there.
TEST_F(VotePaneTest, ShownOnlyWithQuestionsAndADevice)
{
    Pages(2);
    m_fake->SetDevice(false);
    MakePane();
    EXPECT_FALSE(Shown()) << "no question, no device";
    YDKPtr<YOMObject> question = Question("tf");
    Put(question, 1);
    EXPECT_FALSE(Shown()) << "no device";
    EXPECT_EQ(Meta(question, L"YM_VOTE_DEVICE_CONNECTED"), L"<none>") << "not on the current page";
    m_fake->SetDevice(true);
    EXPECT_TRUE(Shown());
    m_document->SetCurrentPageIndex(1);
    EXPECT_EQ(Meta(question, L"YM_VOTE_DEVICE_CONNECTED"), L"TRUE");
    m_fake->SetDevice(false);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Meta(question, L"YM_VOTE_DEVICE_CONNECTED"), L"FALSE");
    m_fake->SetDevice(true);
    Take(question, 1);
    EXPECT_FALSE(Shown()) << "no question left";
}

// Result objects of other pages wait until their page is current; a poll's
// results reach them when the device reports its end.
TEST_F(VotePaneTest, ResultObjectsOfTheCurrentPageTakeThePollsResults)
{
    Pages(2);
    MakePane();
    m_fake->SetResults(L"<QUESTION_RESULT ANSWERS=\"3\"/>", L"<SESSION_RESULT STUDENTS=\"12\"/>");
    YDKPtr<YOMObject> here = Question("abc"), there = Question("tf");
    YDKPtr<YOMObject> later = Media(kQuestionResult, L"<OLD/>");
    Put(here, 0);
    Put(there, 1);
    Put(later, 1);
    Ask(here, L"POLLING");
    m_fake->ReportStarted();
    m_fake->ReportStopped();
    EXPECT_EQ(Meta(later, kQuestionResult), L"<OLD>") << "on another page";

    m_document->SetCurrentPageIndex(1);
    Ask(there, L"POLLING");
    m_fake->ReportStarted();
    m_fake->ReportStopped();
    EXPECT_EQ(Meta(later, kQuestionResult), L"<QUESTION_RESULT>");
    EXPECT_EQ(Meta(there, kMode), L"ANSWER");
    EXPECT_EQ(Meta(there, kEdit), L"TRUE");

    // A result the vote view cannot give leaves the object as it is.
    later->SetMetadata(kQuestionResult, votetest::Element(L"<KEPT/>"), 0);
    m_fake->SetResults(L"<unclosed", nullptr);
    m_fake->ChangeSession();
    Ask(there, L"POLLING");
    m_fake->ReportStarted();
    m_fake->ReportStopped();
    EXPECT_GE(Count(L"GetQuestionResults"), 2u);
    EXPECT_EQ(Meta(later, kQuestionResult), L"<KEPT>");
}

// Changing the page stops a poll and empties the poll list.
TEST_F(VotePaneTest, ChangingThePageDuringAPollStopsIt)
{
    Pages(2);
    MakePane();
    YDKPtr<YOMObject> question = Question("ab");
    Put(question, 0);
    Ask(question, L"POLLING");
    m_fake->ReportStarted();
    EXPECT_EQ(Meta(question, kMode), L"POLLING");
    EXPECT_EQ(Meta(question, kEdit), L"FALSE");
    m_fake->ClearCalls();
    m_document->SetCurrentPageIndex(1);
    EXPECT_EQ(Count(L"StopAssessment"), 1u);
    m_fake->ReportStopped();
    m_document->SetCurrentPageIndex(0);
    EXPECT_EQ(Meta(question, kMode), L"START") << "the poll list was emptied";
}

// A self-paced poll of the whole lesson: only session results are written.
TEST_F(VotePaneTest, ASelfPacedPollUpdatesOnlySessionResults)
{
    Pages(3);
    MakePane();
    m_fake->SetResults(L"<QUESTION_RESULT/>", L"<SESSION_RESULT/>");
    YDKPtr<YOMObject> questionResult = Media(kQuestionResult, L"<OLD/>");
    YDKPtr<YOMObject> sessionResult = Media(kSessionResult, L"<OLD/>");
    Put(Question("tf"), 0);
    Put(Question("tf_three"), 1); // not polled: three answers for true/false
    Put(Question("abcde"), 2);
    Put(questionResult, 0);
    Put(sessionResult, 0);
    m_fake->GetUICallback()->StartPolling(1, 0, 0);
    EXPECT_EQ(Count(L"StartAssessment 2 1"), 1u);
    ASSERT_EQ(m_fake->LastPoll().size(), 2u);
    m_fake->ReportStopped();
    EXPECT_EQ(Count(L"GetQuestionResults"), 0u);
    EXPECT_EQ(Meta(questionResult, kQuestionResult), L"<OLD>");
    EXPECT_EQ(Meta(sessionResult, kSessionResult), L"<SESSION_RESULT>");
}

// Polling the same question again in one session asks first; another
// session does not.
TEST_F(VotePaneTest, AskingAQuestionAgainInASession)
{
    Pages(1);
    MakePane();
    YDKPtr<YOMObject> question = Question("abcd");
    Put(question, 0);
    Ask(question, L"POLLING");
    m_fake->ReportStopped();
    EXPECT_EQ(Count(L"StartAssessment"), 1u);
    for (const uint32_t button : {YWS_MB_NO, YWS_MB_YES})
    {
        BoxAnswer answer(button);
        Ask(question, L"POLLING");
        EXPECT_EQ(answer.texts, std::vector<std::string>{"This question has been asked in this session already. Ask it again?"});
        m_fake->ReportStopped();
    }
    EXPECT_EQ(Count(L"StartAssessment"), 2u) << "only Yes asks again";
    m_fake->ChangeSession();
    {
        BoxAnswer answer(YWS_MB_NO);
        Ask(question, L"POLLING");
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        EXPECT_FALSE(answer.Answered());
    }
    EXPECT_EQ(Count(L"StartAssessment"), 3u);
}

// Closing while a poll runs asks; No keeps the pane's owner open.
TEST_F(VotePaneTest, ClosingDuringAPollAsksFirst)
{
    Pages(1);
    MakePane();
    EXPECT_TRUE(m_pane->CanClose()) << "idle: no question";
    YDKPtr<YOMObject> question = Question("ab");
    Put(question, 0);
    Ask(question, L"POLLING");
    for (const uint32_t button : {YWS_MB_NO, YWS_MB_YES})
    {
        BoxAnswer answer(button);
        EXPECT_EQ(m_pane->CanClose(), button == YWS_MB_YES);
        EXPECT_EQ(answer.texts, std::vector<std::string>{"Stop the poll that is running and close the notebook?"});
    }
}

// The rainbow follows the question's kind and the Buttons Mode setting.
TEST_F(VotePaneTest, TheRainbowFollowsTheKindAndTheButtonsMode)
{
    Pages(2);
    MakePane();
    YDKPtr<YOMObject> trueFalse = Question("tf"), choice = Question("abc");
    Put(trueFalse, 0);
    Put(choice, 1);
    EXPECT_EQ(Meta(trueFalse, L"YM_VOTE_RAINBOW"), L"TRUE");
    m_document->SetCurrentPageIndex(1);
    EXPECT_EQ(Meta(choice, L"YM_VOTE_RAINBOW"), L"FALSE");
    m_fake->SetButtonsMode(1);
    m_fake->GetUICallback()->OnVoteSettingsChanged();
    EXPECT_EQ(Meta(choice, L"YM_VOTE_RAINBOW"), L"TRUE");
}

// What the vote view asks of the pane: the questions in page order, their
// pictures, the print command.
TEST_F(VotePaneTest, QuestionsAndPicturesForTheVoteView)
{
    Pages(3);
    MakePane();
    YVMVoteViewManagerUICallback* ui = m_fake->GetUICallback();
    ASSERT_NE(ui, nullptr);
    EXPECT_FALSE(ui->HasQuestions(1));
    Put(Question("essay"), 2);
    Put(Question("tf"), 1);
    EXPECT_TRUE(ui->HasQuestions(1));
    EXPECT_FALSE(ui->HasQuestions(0)) << "none on the current page";
    YDKPtr<YOSList> questions;
    ASSERT_TRUE(ui->GetQuestions(&questions));
    ASSERT_EQ(questions->GetCount(), 2u);
    YOSInterface* head = nullptr; // the list's
    YDKPtr<YOSXMLElement> element;
    YDKPtr<YOSString> type;
    ASSERT_TRUE(questions->GetHead(&head) && head->QueryInterface(IID_YOSXMLElement, element.Receive()));
    ASSERT_TRUE(element->GetAttribute(L"TYPE", &type));
    EXPECT_STREQ(type->GetBuffer(), L"TF") << "page order";

    YGSBitmapImage* image = nullptr;
    EXPECT_FALSE(ui->GetQuestionImage(3, &image)) << "beyond the count";
    EXPECT_EQ(image, nullptr);
    ASSERT_TRUE(ui->GetQuestionImage(1, &image));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 480u);
    EXPECT_EQ(image->GetHeight(), 360u);
    YGSBitmapImage* kept = image;
    EXPECT_TRUE(ui->GetQuestionImage(9, &image)) << "an unknown number leaves the image";
    EXPECT_EQ(image, kept);
    image->Release();

    EXPECT_TRUE(m_pane->ExecuteCommand(YSA_COMMAND_PRINT_SELF_PACED_TEST));
    EXPECT_EQ(Count(L"PrintSelfPacedTest 2 2"), 1u);
    EXPECT_FALSE(m_pane->ExecuteCommand(0x40000008));
}

// Questions made for the vote model from the fixtures: what reaches the
// session's questions, and a page picture for image questions.
TEST_F(VotePaneTest, ThePollsQuestionsCarryWhatTheirElementsSay)
{
    Pages(1);
    MakePane();
    YDKPtr<YOMObject> question = Question("abcde");
    Put(question, 0);
    Ask(question, L"POLLING");
    ASSERT_EQ(m_fake->LastPoll().size(), 1u);
    YVMQuestion* made = m_fake->LastPoll().front();
    EXPECT_EQ(made->GetType(), 2);
    YDKPtr<YOSString> text;
    ASSERT_TRUE(made->GetText(&text));
    EXPECT_STREQ(text->GetBuffer(), L"Which shape is shown?");
    YDKPtr<YOSArray> answers;
    ASSERT_TRUE(made->GetAnswers(&answers));
    EXPECT_EQ(answers->GetCount(), 5u);
    int32_t mask = 0, required = 0;
    float weight = 0;
    made->GetCorrectAnswer(&mask);
    made->GetRequiredResponses(&required);
    made->GetWeight(&weight);
    EXPECT_EQ(mask, 4);
    EXPECT_EQ(required, 3);
    EXPECT_EQ(weight, 1.0f);
    YDKPtr<YGSBitmapImage> picture;
    ASSERT_TRUE(made->GetImage(&picture)) << "DATA_TYPE=IMAGE";
    EXPECT_GT(picture->GetWidth(), 0u);
    EXPECT_GT(picture->GetHeight(), 0u);
}

// Document events cast on a worker reach the pane on the GTK thread: no
// window call of its own is carried there, and its question box is made
// there too.
TEST_F(VotePaneTest, DocumentEventsFromAWorkerChangeThePaneOnTheGtkThread)
{
    Pages(2);
    MakePane();
    const auto carried = [] { return yoreltest::LoggedLines(YOS_LOG_TRACE, "carried to the GTK thread").size(); };
    const size_t before = carried();
    YDKPtr<YOMObject> question = Question("tf");
    ASSERT_TRUE(yoreltest::RunOnWorker([&] {
        Put(question, 0);
        Ask(question, L"POLLING");
    }));
    ASSERT_TRUE(PumpUntil([&] { return Count(L"StartAssessment 1 0") == 1 && Shown(); }));
    EXPECT_EQ(Meta(question, kNumber), L"1");
    EXPECT_EQ(Meta(question, kMode), L"POLLING");
    EXPECT_EQ(Meta(question, kChangeMode), L"<none>");
    m_fake->ReportStopped();
    {
        BoxAnswer answer(YWS_MB_YES);
        ASSERT_TRUE(yoreltest::RunOnWorker([&] { Ask(question, L"POLLING"); }));
        ASSERT_TRUE(PumpUntil([&] { return answer.Answered() && Count(L"StartAssessment 1 0") == 2; }));
    }
    ASSERT_TRUE(yoreltest::RunOnWorker([&] { m_document->SetCurrentPageIndex(1); }));
    ASSERT_TRUE(PumpUntil([&] { return Count(L"StopAssessment") == 1; }));
    ASSERT_TRUE(yoreltest::RunOnWorker([&] { Take(question, 0); }));
    ASSERT_TRUE(PumpUntil([&] { return !Shown(); }));
    EXPECT_FALSE(m_pane->HasQuestions());
    EXPECT_EQ(carried(), before) << yoreltest::LoggedLines(YOS_LOG_TRACE, "carried to the GTK thread").back();
}

// A page picture: the page fitted into 480 x 360 across its longer side; a
// page without an area gives none.
TEST(VotePagePicture, ThePageIsFittedIntoThePicture)
{
    const struct
    {
        YOSRECT page;
        bool made;
        double scale, dx, dy;
    } cases[] = {
        {{0, 0, 1000, 1000}, true, 0.361, 60, 0},
        {{0, 0, 2000, 500}, true, 0.2405, 0, 120},
        {{0, 0, 1000, 750}, true, 0.481, 0, 0},
        {{0, 0, 0, 750}, false, 0, 0, 0},
        {{0, 0, 1000, -5}, false, 0, 0, 0},
        {{10, 10, 10, 10}, false, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        double scale = -1, dx = -1, dy = -1;
        ASSERT_EQ(YSAFitTransform(c.page, YOSRECT{0, 0, 480, 360}, &scale, &dx, &dy), c.made) << c.page.right;
        if (!c.made)
            continue;
        EXPECT_NEAR(scale, c.scale, 1e-9) << c.page.right;
        EXPECT_EQ(dx, c.dx) << c.page.right;
        EXPECT_EQ(dy, c.dy) << c.page.right;
    }

    YDKPtr<YOMObjectFactory> model;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YOMObjectFactory, model.Receive()));
    YDKPtr<YOMPage> square, empty;
    ASSERT_TRUE(model->CreatePage(nullptr, 1000, 1000, 0xFFFF0000u, nullptr, &square));
    ASSERT_TRUE(model->CreatePage(nullptr, 0, 0, 0xFFFF0000u, nullptr, &empty));
    YDKPtr<YGSBitmapImage> picture;
    ASSERT_TRUE(YSAVoteViewWindow::RenderPageImage(square, &picture));
    ASSERT_EQ(picture->GetWidth(), 480u);
    ASSERT_EQ(picture->GetHeight(), 360u);
    std::vector<uint32_t> pixels(480 * 360);
    ASSERT_TRUE(picture->GetPixelData(pixels.data()));
    // Red from x = 60 for 361 columns; the sides are left clear.
    EXPECT_EQ(pixels[180 * 480 + 240] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[180 * 480 + 62] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[180 * 480 + 30] >> 24, 0u);
    EXPECT_EQ(pixels[180 * 480 + 450] >> 24, 0u);
    EXPECT_FALSE(YSAVoteViewWindow::RenderPageImage(empty, &picture));
    EXPECT_TRUE(picture.IsNull());
}

YSA_VOTE_QUESTION Read(const std::wstring& xml)
{
    YDKPtr<YOSXMLElement> element = votetest::Element(xml);
    EXPECT_FALSE(element.IsNull()) << YDKToUTF8(xml.c_str());
    return YSAReadVoteQuestion(element);
}

std::wstring Answers(const wchar_t* correct, size_t count)
{
    std::wstring answers;
    for (size_t i = 0; i < count; ++i)
        answers += std::wstring(L"<ANSWER") + (correct != nullptr && correct[i] == L'Y' ? L" CORRECT=\"YES\"" : L"") +
                   L"><![CDATA[A" + std::to_wstring(i) + L"]]></ANSWER>";
    return answers;
}

// The question element's kinds, answers, masks, texts, weights and
// required responses, and the limits that keep a lesson's element cheap.
TEST(VoteQuestionReader, WhatAQuestionElementSays)
{
    const std::wstring longText(5000, L'x');
    std::wstring bigTable = L"<RESOURCE><STRINGTABLE>";
    for (int i = 0; i <= 1000; ++i)
        bigTable += L"<STRING NAME=\"S" + std::to_wstring(i) + L"\"><![CDATA[named]]></STRING>";
    bigTable += L"</STRINGTABLE></RESOURCE>";
    const struct
    {
        std::wstring xml;
        bool valid;
        int32_t type;
        size_t answers;
        uint32_t mask;
        float weight;
        uint32_t required;
        std::wstring text;
    } cases[] = {
        {L"<Q TYPE=\"TF\">" + Answers(L"NNN", 3) + L"</Q>", false, 1, 3, 0, 1, 0, L""},
        {L"<Q TYPE=\"TF\">" + Answers(L"YY", 2) + L"</Q>", true, 1, 2, 3, 1, 0, L""},
        {L"<Q TYPE=\"ABCDE\">" + Answers(L"NNYNN", 5) + L"</Q>", true, 2, 5, 4, 1, 0, L""},
        {L"<Q TYPE=\"ABCDE\">" + Answers(L"NNY", 3) + L"</Q>", false, 2, 3, 4, 1, 0, L""},
        {L"<Q TYPE=\"AB\">" + Answers(L"YY", 2) + L"</Q>", true, 2, 2, 3, 1, 0, L""},
        {L"<Q TYPE=\"ALPHA\"/>", true, 4, 0, 0, 1, 0, L""},
        {L"<Q TYPE=\"ALPHA\">" + Answers(L"Y", 1) + L"</Q>", true, 4, 1, 0, 1, 0, L""},
        {L"<Q TYPE=\"NUMERIC\"/>", true, 5, 0, 0, 1, 0, L""},
        {L"<Q TYPE=\"ESSAY\"/>", true, 6, 0, 0, 1, 0, L""},
        {L"<Q TYPE=\"ABCDEF\">" + Answers(nullptr, 6) + L"</Q>", false, 0, 6, 0, 1, 0, L""},
        {L"<Q>" + Answers(nullptr, 2) + L"</Q>", false, 0, 2, 0, 1, 0, L""},
        // Texts: a string of the element's table, else the text itself.
        {votetest::Fixture("strings"), true, 2, 2, 1, 1, 0, L"Is the sky blue?"},
        {L"<Q TYPE=\"ESSAY\"><TEXT><![CDATA[STR_NONE]]></TEXT>"
         L"<RESOURCE><STRINGTABLE><STRING NAME=\"STR_OTHER\">x</STRING></STRINGTABLE></RESOURCE></Q>",
         true, 6, 0, 0, 1, 0, L"STR_NONE"},
        {L"<Q TYPE=\"ESSAY\"><TEXT>plain <![CDATA[and cdata]]></TEXT></Q>", true, 6, 0, 0, 1, 0, L"plain and cdata"},
        // Required responses and weights.
        {L"<Q TYPE=\"ESSAY\" GRADE=\"FALSE\" POOL=\"3\"/>", true, 6, 0, 0, 1, 0, L""},
        {L"<Q TYPE=\"ESSAY\" POOL=\"3\"/>", true, 6, 0, 0, 1, 0, L""},
        {L"<Q TYPE=\"ESSAY\" GRADE=\"TRUE\" POOL=\"3\"/>", true, 6, 0, 0, 1, 3, L""},
        {L"<Q TYPE=\"ESSAY\" GRADE=\"TRUE\" POOL=\"-3\"/>", true, 6, 0, 0, 1, 0, L""},
        {L"<Q TYPE=\"ESSAY\" GRADE=\"TRUE\" POOL=\"99999999999\"/>", true, 6, 0, 0, 1, 0, L""},
        {L"<Q TYPE=\"ESSAY\" WEIGHT=\"2.5\"/>", true, 6, 0, 0, 2.5f, 0, L""},
        {L"<Q TYPE=\"ESSAY\" WEIGHT=\" +3kg\"/>", true, 6, 0, 0, 3, 0, L""},
        {L"<Q TYPE=\"ESSAY\" WEIGHT=\"inf\"/>", true, 6, 0, 0, 1, 0, L""},
        {L"<Q TYPE=\"ESSAY\" WEIGHT=\"nan\"/>", true, 6, 0, 0, 1, 0, L""},
        {L"<Q TYPE=\"ESSAY\" WEIGHT=\"-1\"/>", true, 6, 0, 0, 1, 0, L""},
        {L"<Q TYPE=\"ESSAY\" WEIGHT=\"1e999\"/>", true, 6, 0, 0, 1, 0, L""},
        // Limits.
        {L"<Q TYPE=\"ALPHA\">" + Answers(nullptr, 30) + L"</Q>", true, 4, 26, 0, 1, 0, L""},
        {L"<Q TYPE=\"ESSAY\"><TEXT><![CDATA[" + longText + L"]]></TEXT></Q>", true, 6, 0, 0, 1, 0,
         longText.substr(0, 4096)},
        {L"<Q TYPE=\"ESSAY\"><TEXT>S7</TEXT>" + bigTable + L"</Q>", true, 6, 0, 0, 1, 0, L"S7"},
    };
    for (const auto& c : cases)
    {
        const std::string what = YDKToUTF8(c.xml.substr(0, 80).c_str());
        const YSA_VOTE_QUESTION read = Read(c.xml);
        EXPECT_EQ(read.valid, c.valid) << what;
        EXPECT_EQ(read.type, c.type) << what;
        EXPECT_EQ(read.answers.size(), c.answers) << what;
        EXPECT_EQ(read.correctMask, c.mask) << what;
        EXPECT_EQ(read.weight, c.weight) << what;
        EXPECT_EQ(read.requiredResponses, c.required) << what;
        EXPECT_EQ(read.text, c.text) << what;
    }
    EXPECT_TRUE(Read(votetest::Fixture("tf")).trueFalse);
    EXPECT_TRUE(Read(votetest::Fixture("abcde")).image);
    EXPECT_EQ(Read(votetest::Fixture("strings")).answers, (std::vector<std::wstring>{L"Yes", L"Nope"}));
    EXPECT_FALSE(YSAReadVoteQuestion(nullptr).valid);
}

// The pane in the notebook: at the bottom of the main window with its
// toolbar while the lesson has a question, and a close during a poll that
// the user declines keeps the notebook.
class NotebookVotePane : public notebooktest::NotebookWindowTest
{
};

TEST_F(NotebookVotePane, ThePaneShowsAtTheBottomOfTheNotebook)
{
    ASSERT_NE(Open(), nullptr);
    YSAVoteViewWindow* pane = m_pWindow->GetVotePane();
    ASSERT_NE(pane, nullptr);
    YDKPtr<YVMVoteViewFactory> factory;
    YDKPtr<YVMFakeVoteView> fake;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YVMVoteViewFactory, factory.Receive()));
    ASSERT_TRUE(factory->QueryInterface(IID_YVMFakeVoteView, fake.Receive()));
    fake->SetDevice(true);
    YWSWindow* main = m_pWindow->GetMainWindow();
    YWSWindow* dock = pane->GetWindow();
    yoreltest::EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(main));
    EXPECT_FALSE(dock->IsVisible());

    YDKPtr<YOMDocument> document;
    ASSERT_TRUE(m_pWindow->GetDocumentManager()->GetDocument(&document));
    YDKPtr<YOMPage> page;
    YDKPtr<YOMObject> layer, question;
    ASSERT_TRUE(document->GetCurrentPage(&page) && page->GetActiveChild(&layer));
    YDKPtr<YOMObjectFactory> model;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YOMObjectFactory, model.Receive()));
    YDKPtr<fakemultimedia::FakeClip> clip;
    clip.Attach(new fakemultimedia::FakeClip());
    ASSERT_TRUE(model->CreateMultimediaObject(100, 100, clip, nullptr, 255, &question));
    question->SetMetadata(L"YM_VOTE_QUESTION", votetest::Element(votetest::Fixture("abc")), 0);
    ASSERT_TRUE(layer->AppendChild(question));
    EXPECT_TRUE(dock->IsVisible());
    const auto heardFromDock = [&] {
        size_t count = 0;
        for (const yoreltest::HeardEvent& heard : recorder.Of(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED))
            count += heard.sender == dock->GetId() ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(PumpUntil([&] { return heardFromDock() == 1; })) << heardFromDock();
    EXPECT_TRUE(m_pWindow->GetMenuBar()->IsItemEnabled(Item(L"MENU_ITEM_PRINT_SELF_PACED_TEST")));

    // The dock lies along the bottom above the status bar, with the toolbar's
    // buttons in it.
    float x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(PumpUntil([&] { return dock->GetSize(&w, &h) && w > 300 && h > 10; })) << w << " x " << h;
    YOSPOINT corner{0, 0};
    g_oWindowSystem->ClientToScreen(dock, &corner);
    x = corner.x;
    y = corner.y;
    float mw = 0, mh = 0;
    main->GetSize(&mw, &mh);
    EXPECT_GT(y, mh / 2) << "at the bottom";
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    ::mkdir(YWS_SCREENSHOT_DIR, 0755);
    float left = 0, top = 0;
    main->GetPosition(&left, &top);
    yoreltest::SaveScreen("notebook_vote_pane.png", 0, 0, 1024, 768);
    const uint32_t inDock = yoreltest::ScreenPixel(static_cast<int>(x + w - 5), static_cast<int>(y + h / 2));
    EXPECT_NE(inDock, 0xF6F8FCu) << std::hex << inDock << " is the page view's background";

    // A close while a poll runs: No keeps the notebook.
    YDKPtr<YOSString> polling;
    g_oObjectFactory->CreateString(L"POLLING", &polling);
    question->SetMetadata(L"YM_QUESTION_CHANGE_MODE", polling, 0);
    ASSERT_EQ(pane->GetManager()->GetAssessmentState(), YVM_ASSESSMENT_STARTING);
    {
        // The document manager may ask about the unsaved lesson first. While
        // it still copies the clip it puts the close off until the copy ends,
        // and the question comes then.
        BoxAnswer answer(YWS_MB_NO);
        EXPECT_FALSE(main->RequestClose());
        EXPECT_TRUE(PumpUntil([&] { return answer.Asked("Stop the poll that is running and close the notebook?"); }));
    }
    EXPECT_FALSE(main->IsDestroyed());
    fake->ReportStopped();

    ASSERT_TRUE(layer->RemoveChild(question));
    EXPECT_FALSE(dock->IsVisible());
    EXPECT_TRUE(PumpUntil([&] { return heardFromDock() == 2; })) << heardFromDock();
    EXPECT_FALSE(m_pWindow->GetMenuBar()->IsItemEnabled(Item(L"MENU_ITEM_PRINT_SELF_PACED_TEST")));
}
} // namespace
