// The quick vote window in this process on the real window system, against
// the fake vote view in the vote view's place: the question each poll
// makes, the answers panel after the stop with its buttons as a teacher
// presses them and types into its box, where the window stands and what it
// stores, and its close.
#include <gtk/gtk.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "NotebookTestSupport.h"
#include "TestInstallation.h"
#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YOSFileSystem.h"
#include "YSAAskWindow.h"
#include "YSAQuickVoteProgram.h"
#include "YVMFakeVoteView.h"
#include "YVMManager.h"
#include "FileTestHelpers.h"
#include "YorelTestSupport.h"
#include "ygs/YGSGraphics.h"
#include "yvm/YVMVoteViewFactory.h"

namespace
{
using yoreltest::PumpUntil;

// Counts the calls of the shutdown recorder. The fixture zeroes it before each test, so a test
// that expects 1 counts only its own closes.
int s_nShutdowns = 0;

// Called from the initializer of a namespace-scope variable below, so it runs before main. It may
// only fill in the description here; work on the installation waits in the prepare callback.
yoreltest::WindowSystemServices QuickVoteServices()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YVMVoteViewFactory};
    services.runFlags = YOS_CORE_RUN_SERVICES;
    services.prepare = [](yoreltest::TestInstallation& installation) {
        // With the fake staged under the real plugin's file name, a request for the vote view
        // factory is answered by the fake. A failed assertion returns from this lambda alone,
        // leaving the archive's link unmade.
        ASSERT_TRUE(yoreltest::ReplaceStagedPlugin(installation, "crs_pollview.so", FAKE_VOTE_VIEW_PLUGIN));
        ::symlink(FAKE_VOTE_VIEW_ARCHIVE, (installation.ResourcesDir() + "/crs_pollview_fake.yrf").c_str());
    };
    return services;
}

// The kit bound to the program's archive as its start binds it, the vote
// view factory it takes, and a recorder in place of its end.
class QuickVoteArchiveEnvironment : public ::testing::Environment
{
public:
    // GoogleTest sets up environments in the order they are registered, and this one is registered
    // second because it needs the core that the first one starts. A failed step ends the method,
    // so the later globals stay unset.
    void SetUp() override
    {
        YOSRoot* root = yoreltest::Process().core->Root();
        ASSERT_TRUE(YDKBindCoreServices(root, L"app_quickvote.yrf"));
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        ASSERT_TRUE(root->GetInterface(IID_YVMVoteViewFactory, g_pVoteViewFactory.Receive()));
        // The recorder only counts, so the test process lives on after a window asks for the
        // program's end and later tests can still run.
        g_quickVoteShutdown = [] { ++s_nShutdowns; };
    }
    // Environments are torn down in reverse order, so this runs before the window system
    // environment's own teardown. What SetUp took is let go here: the recorder and factory first,
    // then the messages, the facilities and the bound globals.
    void TearDown() override
    {
        g_quickVoteShutdown = nullptr;
        g_pVoteViewFactory.Release();
        YDKEventManager::UninitializeMessages();
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
        g_oStringTable.Release();
        g_oResource.Release();
    }
};

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", QuickVoteServices()));
::testing::Environment* const g_archiveEnvironment =
    ::testing::AddGlobalTestEnvironment(new QuickVoteArchiveEnvironment());

// The per-user folder the core keeps its user registry in.
std::string UserFolder()
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> full;
    // The conditions short-circuit, so each pointer is used only after the call that fills it has
    // succeeded. Any failure gives an empty string.
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || !files->ChangeDirectory(YOS_FOLDER_USER) ||
        !files->GetFullPath(L"", &full) || full.IsNull())
        return std::string();
    std::string folder = YDKToUTF8(full->GetBuffer());
    // The caller appends "/user.reg", so trailing slashes go first: "/home/u//" becomes "/home/u".
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The GTK widgets of the window as a person finds them: by their labels.
void CollectWidgets(GtkWidget* widget, std::vector<GtkWidget*>* out)
{
    // A widget is added before its children, so a search through the list meets the widgets in
    // tree order. The pointers are borrowed and hold only while the window lives, which is why
    // each lookup collects them afresh.
    out->push_back(widget);
    if (!GTK_IS_CONTAINER(widget))
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* item = children; item != nullptr; item = item->next)
        CollectWidgets(GTK_WIDGET(item->data), out);
    // GTK hands over the list but not the widgets in it, so only the list is freed.
    g_list_free(children);
}

// Finds the window by its exact title and gives null when there is none, which is how the tests
// notice that a released window is really gone. Should several match, the last in GTK's list wins.
GtkWidget* QuickVoteTopLevel()
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
    {
        // A window without a title gives null here, which must not reach the std::string
        // constructor.
        const gchar* title = gtk_window_get_title(GTK_WINDOW(item->data));
        if (title != nullptr && std::string(title) == "Quick Vote")
            found = GTK_WIDGET(item->data);
    }
    g_list_free(all);
    return found;
}

// Returns the first button whose label matches exactly, hidden ones included, or null without a
// window or a match. Callers that need the button on screen check that it is mapped.
GtkWidget* ButtonLabelled(const std::string& label)
{
    std::vector<GtkWidget*> widgets;
    if (GtkWidget* top = QuickVoteTopLevel())
        CollectWidgets(top, &widgets);
    // A button without a text label returns null, so that is tested before the comparison.
    for (GtkWidget* widget : widgets)
        if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) != nullptr &&
            label == gtk_button_get_label(GTK_BUTTON(widget)))
            return widget;
    return nullptr;
}

// Returns the first entry in tree order whether or not it shows, or null if there is no window or
// no entry.
GtkWidget* AnswerBox()
{
    std::vector<GtkWidget*> widgets;
    if (GtkWidget* top = QuickVoteTopLevel())
        CollectWidgets(top, &widgets);
    for (GtkWidget* widget : widgets)
        if (GTK_IS_ENTRY(widget))
            return widget;
    return nullptr;
}

// A press of the labelled button that the person can see.
bool Press(const std::string& label)
{
    GtkWidget* button = ButtonLabelled(label);
    // Visible is the widget's own flag, while mapped also needs its parents to be shown. GTK may
    // map a button only once its main loop runs, so tests pump until it is mapped before they
    // press.
    if (button == nullptr || !gtk_widget_get_visible(button) || !gtk_widget_get_mapped(button))
        return false;
    // The clicked signal is emitted synchronously, so the handlers have run when this returns and
    // tests can check the result on the next line.
    gtk_button_clicked(GTK_BUTTON(button));
    return true;
}

// Typing replaces the box's text; each key changes it.
void Type(const std::string& text)
{
    GtkWidget* box = AnswerBox();
    ASSERT_NE(box, nullptr);
    gtk_entry_set_text(GTK_ENTRY(box), "");
    // The box gets each longer prefix in turn, "P", "Pa" and so on up to "Paris", so change
    // handlers see the states between. The cut is by bytes, so the text has to be ASCII.
    for (size_t i = 1; i <= text.size(); ++i)
        gtk_entry_set_text(GTK_ENTRY(box), text.substr(0, i).c_str());
}

// An empty result can mean a null question, a failed call or a question without answers, so it
// does not tell these apart.
std::vector<std::wstring> AnswersOf(YVMQuestion* question)
{
    std::vector<std::wstring> texts;
    YDKPtr<YOSArray> answers;
    if (question == nullptr || !question->GetAnswers(&answers) || answers.IsNull())
        return texts;
    for (uint32_t i = 0; i < answers->GetCount(); ++i)
    {
        YOSInterface* item = nullptr;
        YDKPtr<YOSString> text;
        // An item that is not a string is skipped, so the result can be shorter than the array's
        // count.
        if (answers->GetAt(i, &item) && item != nullptr && item->QueryInterface(IID_YOSString, text.Receive()))
            texts.emplace_back(text->GetBuffer());
    }
    return texts;
}

// Each test drives the window from both ends: the fake vote view starts polls and reports their
// start and stop through its callback, and GTK presses stand for the teacher. The outcome is read
// from the window, the questions and the calls the fake recorded. One window is open at a time.
class QuickVoteWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        YDKPtr<YVMVoteViewFactory> factory(g_pVoteViewFactory);
        // The factory outlives the single test and is the fake itself under another interface.
        // This query succeeds only if the fake plugin was really loaded.
        ASSERT_TRUE(factory->QueryInterface(IID_YVMFakeVoteView, m_fake.Receive()));
        // The fake keeps its settings between tests, and one test switches the device off, so the
        // starting state is set again here.
        m_fake->SetDevice(true);
        m_fake->SetPollingTaken(false);
        s_nShutdowns = 0;
        // A position stored by an earlier close would otherwise decide where the next window
        // opens.
        Forget();
    }
    void TearDown() override
    {
        // The pointer is null when the test never opened a window or has already released it.
        if (m_pWindow != nullptr)
            m_pWindow->Release();
        m_pWindow = nullptr;
        // Waits for the GTK window to go, since the next test finds its window by title and could
        // pick up this one.
        PumpUntil([] { return QuickVoteTopLevel() == nullptr; }, std::chrono::seconds(10));
        m_fake->ClearCalls();
    }

    YSAAskWindow* Open()
    {
        // The fixture owns this reference. TearDown releases it unless the test does so first and
        // sets the pointer to null.
        m_pWindow = new YSAAskWindow();
        EXPECT_NE(m_pWindow->GetWindow(), nullptr);
        // Returns only after the window is mapped or the wait has run out, so that presses meet a
        // window on the screen.
        EXPECT_TRUE(PumpUntil([] {
            GtkWidget* top = QuickVoteTopLevel();
            return top != nullptr && gtk_widget_get_mapped(top);
        }));
        return m_pWindow;
    }
    // A poll of the toolbar's choice, as its ask menu starts one.
    void Poll(uint32_t type, uint32_t count, bool withSession = true)
    {
        if (withSession)
        {
            ASSERT_TRUE(m_pWindow->GetManager()->StartSession(0));
        }
        // Cleared after the session starts, so the calls counted later belong to this poll and not
        // to the session or an earlier poll.
        m_fake->ClearCalls();
        m_fake->GetUICallback()->StartPolling(0, type, count);
    }
    bool PanelShown() { return m_pWindow->GetAnswersLayout()->IsVisible() != 0; }
    // The names of the panel's controls that show, in the layout's order.
    std::vector<std::string> Shown()
    {
        // The names are indexed by YSA_ANSWER_CONTROL and must keep its order and length. The loop
        // starts at 1, so the text at index 0 is never reported, shown or not.
        static const char* names[] = {"TEXT_CORRECT_ANSWER", "BUTTON_A", "BUTTON_B", "BUTTON_C", "BUTTON_D",
                                      "BUTTON_E", "BUTTON_T", "BUTTON_F", "EDIT_ANSWER", "BUTTON_SUBMIT_ANSWER",
                                      "BUTTON_POLL_ANSWER", "BUTTON_CLOSE"};
        std::vector<std::string> shown;
        for (uint32_t i = 1; i < YSA_ANSWER_CONTROLS; ++i)
            if (m_pWindow->GetControl(static_cast<YSA_ANSWER_CONTROL>(i))->IsVisible())
                shown.push_back(names[i]);
        return shown;
    }
    float X(YSA_ANSWER_CONTROL control)
    {
        // The start value of -1 makes a call that writes nothing stand out from a real position.
        float x = -1, y = -1;
        m_pWindow->GetControl(control)->GetPosition(&x, &y);
        return x;
    }
    float Width(YSA_ANSWER_CONTROL control)
    {
        float w = -1, h = -1;
        m_pWindow->GetControl(control)->GetSize(&w, &h);
        return w;
    }
    // Counts the recorded calls whose whole text equals the given one, arguments included.
    size_t Count(const std::wstring& call)
    {
        size_t count = 0;
        for (const std::wstring& made : m_fake->Calls())
            count += made == call ? 1 : 0;
        return count;
    }
    // Removes the whole folder, so a value of the wrong type goes as well. If the parent key does
    // not open, nothing is done.
    static void Forget()
    {
        YDKRegistryKey applications(1, 2, L"", false);
        if (!applications.IsNull())
            applications.Get()->DeleteFolder(YSA_QUICKVOTE_FOLDER, 1);
    }
    void Store(float x, float y)
    {
        YDKRegistryKey key(1, 2, YSA_QUICKVOTE_FOLDER, true);
        ASSERT_TRUE(key.SetFloatPair(YSA_QUICKVOTE_POSITION, x, y));
    }
    YOSRECT WorkArea()
    {
        // Starts as all zeros, so a failed query gives an empty area rather than random numbers.
        YOSRECT area{};
        EXPECT_TRUE(g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, YWS_AREA_CURRENT_MONITOR, &area));
        return area;
    }

    YDKPtr<YVMFakeVoteView> m_fake;
    // An owned reference. A test that releases the window itself must also set this to null, or
    // TearDown would release it a second time.
    YSAAskWindow* m_pWindow = nullptr;
};

// Follows one poll through its whole life: the folded window, the question made, the stop that
// unfolds the panel, and the answer that marks the question and folds the panel again. The
// toolbar's height th is the measure for both folded states.
TEST_F(QuickVoteWindow, ATrueFalsePollMakesItsQuestionAndTheStopUnfoldsThePanelWhoseFalseMarksTwo)
{
    Open();
    float w0 = 0, h0 = 0, tw = 0, th = 0;
    m_pWindow->GetWindow()->GetSize(&w0, &h0);
    YDKPtr<YWSWindow> bar;
    ASSERT_TRUE(m_pWindow->GetToolbar()->GetWindow(&bar));
    bar->GetSize(&tw, &th);
    EXPECT_EQ(w0, tw);
    EXPECT_EQ(h0, th) << "the toolbar alone shows";
    EXPECT_FALSE(PanelShown());
    EXPECT_TRUE(m_fake->GetUICallback()->HasQuestions(0));
    EXPECT_FALSE(m_fake->GetUICallback()->HasQuestions(1));

    Poll(1, 2);
    // The text is the fake's record of the call, and exactly one shows that the poll was started
    // once.
    EXPECT_EQ(Count(L"StartAssessment 1 0"), 1u);
    ASSERT_EQ(m_fake->Questions().size(), 1u);
    YVMQuestion* question = m_fake->Questions()[0].Get();
    EXPECT_EQ(question->GetType(), 1);
    EXPECT_EQ(AnswersOf(question), (std::vector<std::wstring>{L"", L""}));
    float weight = 0;
    ASSERT_TRUE(question->GetWeight(&weight));
    EXPECT_EQ(weight, 1.0f);
    ASSERT_EQ(m_fake->LastPoll().size(), 1u);
    EXPECT_EQ(m_fake->LastPoll()[0].Get(), question);
    // The vote settings ask for a picture: the screen, at most 1024 x 768.
    YDKPtr<YGSBitmapImage> picture;
    ASSERT_TRUE(question->GetImage(&picture));
    EXPECT_GT(picture->GetWidth(), 0u);
    EXPECT_LE(picture->GetWidth(), 1024u);
    EXPECT_LE(picture->GetHeight(), 768u);
    EXPECT_FALSE(PanelShown()) << "the panel waits for the stop";

    m_fake->ReportStarted();
    m_fake->ReportStopped();
    ASSERT_TRUE(PanelShown());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"BUTTON_T", "BUTTON_F", "BUTTON_CLOSE"}));
    EXPECT_EQ(X(YSA_BUTTON_T), 5);
    // Controls stand in a row with a gap of 5: if T were 30 wide, F would stand at 5 + 30 + 5 =
    // 40.
    EXPECT_EQ(X(YSA_BUTTON_F), 5 + Width(YSA_BUTTON_T) + 5);
    float w1 = 0, h1 = 0, lw = 0, lh = 0;
    m_pWindow->GetWindow()->GetSize(&w1, &h1);
    m_pWindow->GetAnswersLayout()->GetSize(&lw, &lh);
    // One extra unit lies between toolbar and panel: a toolbar of 60 and a panel of 40 give a
    // window of 101.
    EXPECT_EQ(h1, th + lh + 1) << "the panel unfolds under the toolbar";
    // On the screen too, as the teacher sees it.
    ASSERT_TRUE(PumpUntil([&] {
        GtkWidget* top = QuickVoteTopLevel();
        GtkAllocation at{};
        if (top != nullptr)
            gtk_widget_get_allocation(top, &at);
        // The sizes above come from the toolkit's own layout. GTK catches up in its main loop, so
        // the test waits until the button is mapped and the window has its new height.
        return ButtonLabelled("False") != nullptr && gtk_widget_get_mapped(ButtonLabelled("False")) &&
               at.height >= static_cast<int>(h1);
    }));
    // Leaves time for the panel to be painted before the picture is taken.
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    ::mkdir(YWS_SCREENSHOT_DIR, 0755);
    // The result is not checked, so a missing import command costs the picture but does not fail
    // the test.
    std::system("import -window root " YWS_SCREENSHOT_DIR "/quickvote_window_true_false.png");

    ASSERT_TRUE(Press("False"));
    int32_t mask = 0;
    ASSERT_TRUE(question->GetCorrectAnswer(&mask));
    // The mask has one bit for each answer, the first being 1. False is the second answer, so it
    // marks 1 << 1 = 2.
    EXPECT_EQ(mask, 2);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(Count(L"Refresh"), 1u);
    m_pWindow->GetWindow()->GetSize(&w1, &h1);
    EXPECT_EQ(h1, th);
}

TEST_F(QuickVoteWindow, EachQuestionTypeShowsItsOwnAnswerControlsInARowFromFive)
{
    Open();
    struct Case
    {
        uint32_t type, count;
        std::vector<std::string> shown;
        const char* press; // then the mask it marks, or nothing
        // Bit n stands for answer n counted from 0: A gives 1, C gives 4, E gives 16. Close marks
        // nothing and leaves 0.
        int32_t mask;
    };
    const Case cases[] = {
        {2, 3, {"BUTTON_A", "BUTTON_B", "BUTTON_C", "BUTTON_CLOSE"}, "C", 4},
        {2, 5, {"BUTTON_A", "BUTTON_B", "BUTTON_C", "BUTTON_D", "BUTTON_E", "BUTTON_CLOSE"}, "E", 16},
        {2, 2, {"BUTTON_A", "BUTTON_B", "BUTTON_CLOSE"}, "A", 1},
        {3, 4, {"BUTTON_CLOSE"}, "Close", 0},
        {4, 0, {"EDIT_ANSWER", "BUTTON_POLL_ANSWER"}, nullptr, 0},
        {5, 0, {"EDIT_ANSWER", "BUTTON_POLL_ANSWER"}, nullptr, 0},
        {6, 0, {"EDIT_ANSWER", "BUTTON_POLL_ANSWER"}, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.count));
        Poll(c.type, c.count);
        ASSERT_EQ(m_fake->Questions().size(), 1u);
        YVMQuestion* question = m_fake->Questions()[0].Get();
        // Types 4 and up are answered in the box and start without answers. The others start with
        // as many as the poll asked for.
        EXPECT_EQ(AnswersOf(question).size(), c.type >= 4 ? 0u : c.count);
        m_fake->ReportStopped();
        ASSERT_TRUE(PanelShown());
        EXPECT_EQ(Shown(), c.shown);
        // The row: 5 from the left, 5 between.
        float x = 5;
        for (uint32_t i = 1; i < YSA_ANSWER_CONTROLS; ++i)
        {
            const auto control = static_cast<YSA_ANSWER_CONTROL>(i);
            if (!m_pWindow->GetControl(control)->IsVisible())
                continue;
            // Hidden controls take no room: with three shown controls of width 30 the expected
            // positions are 5, 40 and 75.
            EXPECT_EQ(X(control), x) << i;
            x += Width(control) + 5;
        }
        if (c.press == nullptr)
        {
            // The box's two buttons take turns while it holds text.
            Type("Paris");
            // Text in the box swaps the poll button for the submit button, and clearing it swaps
            // them back, so one of the two shows at a time.
            EXPECT_EQ(Shown(), (std::vector<std::string>{"EDIT_ANSWER", "BUTTON_SUBMIT_ANSWER"}));
            Type("");
            EXPECT_EQ(Shown(), (std::vector<std::string>{"EDIT_ANSWER", "BUTTON_POLL_ANSWER"}));
            ASSERT_TRUE(PumpUntil([] { return ButtonLabelled("No Answer") != nullptr &&
                                              gtk_widget_get_mapped(ButtonLabelled("No Answer")); }));
            ASSERT_TRUE(Press("No Answer"));
            // "No Answer" closes the panel and leaves the question without a stored answer.
            EXPECT_TRUE(AnswersOf(question).empty());
        }
        else
        {
            ASSERT_TRUE(PumpUntil([&] { return ButtonLabelled(c.press) != nullptr &&
                                               gtk_widget_get_mapped(ButtonLabelled(c.press)); }));
            ASSERT_TRUE(Press(c.press));
            // Starts at -1 so that the 0 expected after Close must have been written by the call.
            int32_t mask = -1;
            ASSERT_TRUE(question->GetCorrectAnswer(&mask));
            EXPECT_EQ(mask, c.mask);
        }
        EXPECT_FALSE(PanelShown());
    }
}

TEST_F(QuickVoteWindow, TypedAnswersAreStoredAsTypedAndANumericAnswerMustBeANumber)
{
    Open();
    struct Case
    {
        uint32_t type;
        const char* typed;
        bool stored;
    };
    // Type 5 takes only text that is a number to its last character. "1e" and "1.5.2" begin like
    // numbers but have something left over, while "INF" and "nan(0x1)" count as numbers. Type 4
    // stores the same "12a" that type 5 refuses.
    const Case cases[] = {
        {5, "12.5", true},  {5, "-3e2", true},  {5, "INF", true},   {5, "nan(0x1)", true},
        {5, "12a", false},  {5, "1e", false},   {5, "+", false},    {5, "1.5.2", false},
        {4, "Paris", true}, {6, "A long answer, with words.", true}, {4, "12a", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Poll(c.type, 0);
        // Fetched again in each round, as every poll makes a new question.
        YVMQuestion* question = m_fake->Questions()[0].Get();
        m_fake->ReportStopped();
        ASSERT_TRUE(PanelShown());
        Type(c.typed);
        ASSERT_TRUE(PumpUntil([] { return ButtonLabelled("Submit") != nullptr &&
                                          gtk_widget_get_mapped(ButtonLabelled("Submit")); }));
        // Must exist before the press: the click runs its handler at once, and a message box would
        // then wait for an answer. Its answered flag also tells whether a box appeared at all.
        yoreltest::MessageBoxAnswer answer;
        ASSERT_TRUE(Press("Submit"));
        if (c.stored)
        {
            EXPECT_FALSE(answer.answered);
            const std::wstring typed = yoreltest::Wide(c.typed);
            EXPECT_EQ(AnswersOf(question), std::vector<std::wstring>{typed});
            int32_t required = 0;
            ASSERT_TRUE(question->GetRequiredResponses(&required));
            EXPECT_EQ(required, 1);
            EXPECT_FALSE(PanelShown());
        }
        else
        {
            EXPECT_TRUE(answer.answered);
            EXPECT_EQ(answer.text, "The correct answer of a numeric question must be a number.");
            EXPECT_TRUE(AnswersOf(question).empty());
            EXPECT_TRUE(PanelShown()) << "the panel stays for another try";
            // The refused text is removed from the box, so the next try starts afresh.
            EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(AnswerBox())), std::string());
            // A refusal leaves the panel open, so it is closed by hand to give the next case a
            // folded window.
            m_pWindow->HideAnswerPanel();
        }
    }
}

TEST_F(QuickVoteWindow, NoSessionNoStartAndSelfPacedTestsNeverOpenThePanel)
{
    Open();
    // Without a current session nothing is asked.
    Poll(1, 2, false);
    // Without a session the request makes neither a question nor an assessment, and the stop that
    // follows has nothing to open the panel for.
    EXPECT_TRUE(m_fake->Questions().empty());
    EXPECT_EQ(Count(L"StartAssessment 1 0"), 0u);
    m_fake->ReportStopped();
    EXPECT_FALSE(PanelShown());

    // A poll that cannot start keeps its question, unpictured.
    m_fake->SetDevice(false);
    Poll(2, 4);
    ASSERT_EQ(m_fake->Questions().size(), 1u);
    YDKPtr<YGSBitmapImage> picture;
    // The question is made before the start is tried and the picture is attached only to a poll
    // that runs, so this one has none.
    EXPECT_FALSE(m_fake->Questions()[0]->GetImage(&picture));
    m_fake->SetDevice(true);

    // A self-paced test the manager runs: its stop leaves the panel shut.
    Poll(2, 4);
    m_fake->ReportStopped();
    // Shows that an ordinary stop does open the panel in this window, so the closed panel at the
    // end is due to the self-paced test.
    ASSERT_TRUE(PanelShown());
    m_pWindow->HideAnswerPanel();
    m_fake->GetUICallback()->StartPolling(1, 0xFFFFFFFFu, 0);
    YDKPtr<YOSList> list;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&list));
    // The question from the poll just stopped is used again, and the manager is started directly
    // instead of through the toolbar's callback.
    list->AddTail(m_fake->Questions()[0]);
    ASSERT_TRUE(m_pWindow->GetManager()->StartAssessment(list, 1));
    m_fake->ReportStopped();
    EXPECT_FALSE(PanelShown());
}

TEST_F(QuickVoteWindow, AStoredPositionIsUsedOnlyWhollyInsideTheWorkAreaAndTheCloseStoresIt)
{
    const YOSRECT area = WorkArea();
    float w = 0, h = 0;
    {
        // This first window only gives the size that the expected positions are worked out from.
        // It is released before the cases open their own.
        Open();
        m_pWindow->GetWindow()->GetSize(&w, &h);
        m_pWindow->Release();
        m_pWindow = nullptr;
        PumpUntil([] { return QuickVoteTopLevel() == nullptr; }, std::chrono::seconds(10));
    }
    // Half the area less half the window, rounded up before the area's offset is added: an area
    // 1920 wide at 0 and a window 301 wide give 960 - 150.5 = 809.5, so 810.
    const float cx = std::ceil((area.right - area.left) * 0.5f - w * 0.5f) + area.left;
    const float cy = std::ceil((area.bottom - area.top) * 0.5f - h * 0.5f) + area.top;
    struct Case
    {
        const char* what;
        std::function<void()> store;
        float x, y;
    };
    // All cases but the last must fall back to the centre. "Partly off" starts inside the area and
    // ends half a window beyond it, so a check of the left edge alone would let it through.
    const Case cases[] = {
        {"missing", [] {}, cx, cy},
        {"right of the area", [&] { Store(area.right + 1, 10); }, cx, cy},
        {"below the area", [&] { Store(10, area.bottom + 1); }, cx, cy},
        {"far left", [&] { Store(-5000, 10); }, cx, cy},
        {"partly off on the right", [&] { Store(area.right - w / 2, 10); }, cx, cy},
        {"of the wrong size", [] {
             // Puts an integer under the position's name, so the value exists but cannot be read
             // as a pair of floats.
             YDKRegistryKey key(1, 2, YSA_QUICKVOTE_FOLDER, true);
             key.SetInt(YSA_QUICKVOTE_POSITION, 40);
         }, cx, cy},
        {"inside", [&] { Store(area.left + 40, area.top + 50); }, area.left + 40, area.top + 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears what the case before left behind. Without it "missing" would not be missing, and
        // a stale value could hide a failed store.
        Forget();
        c.store();
        Open();
        float x = 0, y = 0;
        m_pWindow->GetWindow()->GetPosition(&x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        m_pWindow->Release();
        m_pWindow = nullptr;
        PumpUntil([] { return QuickVoteTopLevel() == nullptr; }, std::chrono::seconds(10));
    }

    // The close stores where it stood: 8 bytes, as another program reads them.
    Open();
    // Moves the window away from where it opened, so the stored pair must come from its place at
    // the close.
    m_pWindow->GetWindow()->Move(area.left + 70, area.top + 30);
    ASSERT_TRUE(m_pWindow->GetWindow()->RequestClose());
    EXPECT_EQ(s_nShutdowns, 1) << "closing ends the program";
    const std::string reg = UserFolder() + "/user.reg";
    // A separate process reads the registry file, so the value must have reached the disk. It is
    // stored as base64, and the pipe turns it into plain hex digits without spaces.
    const std::string bytes = notebooktest::Output("sqlite3 -readonly '" + reg +
                                                   "' \"SELECT DATA FROM '/Applications/QuickVote' WHERE "
                                                   "KEY='Window Position'\" | base64 -d | od -An -v -tx1 | tr -d ' \\n'");
    // Compared as raw memory in the machine's own byte order: on a little-endian machine 70.0f is
    // 0x428C0000 and reads "00008c42".
    const float pair[2] = {area.left + 70, area.top + 30};
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(pair);
    // Eight bytes of two digits each, and the final zero. Each snprintf writes two digits and a
    // zero that the next one overwrites.
    char expected[17] = {};
    for (int i = 0; i < 8; ++i)
        std::snprintf(expected + 2 * i, 3, "%02x", raw[i]);
    EXPECT_EQ(bytes, expected);
}

TEST_F(QuickVoteWindow, ClosingDuringAPollAsksAndABusySystemKeepsTheWindow)
{
    Open();
    Poll(1, 2);
    m_fake->ReportStarted();
    {
        // The answer is prepared before the close is requested and ends with its block, so it
        // cannot answer the next one.
        yoreltest::MessageBoxAnswer answer(YWS_MB_NO);
        EXPECT_FALSE(m_pWindow->GetWindow()->RequestClose());
        EXPECT_TRUE(answer.answered);
        EXPECT_EQ(answer.text, "A vote is running. Stop it and close Quick Vote?");
    }
    EXPECT_FALSE(m_pWindow->GetWindow()->IsDestroyed());
    // A refused close must leave the poll running as well as the window open.
    EXPECT_EQ(m_pWindow->GetManager()->GetAssessmentState(), YVM_ASSESSMENT_STARTED) << "still polling";
    EXPECT_EQ(s_nShutdowns, 0);

    ASSERT_TRUE(g_oSystem->BeginBusy());
    {
        // A Yes is ready here, so if the box were shown the window would close. The refusal can
        // then only come from the busy state.
        yoreltest::MessageBoxAnswer answer(YWS_MB_YES);
        EXPECT_FALSE(m_pWindow->GetWindow()->RequestClose());
        EXPECT_FALSE(answer.answered) << "a busy system asks nothing";
    }
    g_oSystem->EndBusy();
    EXPECT_FALSE(m_pWindow->GetWindow()->IsDestroyed());

    yoreltest::MessageBoxAnswer answer(YWS_MB_YES);
    EXPECT_TRUE(m_pWindow->GetWindow()->RequestClose());
    EXPECT_TRUE(answer.answered);
    // Exactly one, so neither of the two refused closes called the shutdown.
    EXPECT_EQ(s_nShutdowns, 1);
}
} // namespace
