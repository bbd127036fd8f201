// The question and student-response panels over the vote model: the
// question block's lines, icons and opacities, one student's response, the
// edits the question dialog answers with, the links clicked by xdotool and
// the picture dialog closed as a person would, with screenshots kept under
// the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "ControlsTestSupport.h"
#include "LayoutTestSupport.h"
#include "PageDialogTestSupport.h"
#include "GradebookDatabase.h"
#include "PanelsTestSupport.h"
#include "YDKImage.h"
#include "XdotoolHand.h"
#include "YSAGradebookPanels.h"
#include "YSAPanelSet.h"

namespace
{
using paneltest::Day;
using paneltest::Lines;
using paneltest::Member;
using paneltest::NewClass;
using yoreltest::PumpUntil;
using Texts = std::vector<std::wstring>;

// Keeps order and empty entries, since the typed-response test hands in blanks at fixed places. A
// failed creation is recorded by EXPECT, because ASSERT cannot be used in a function that returns
// a value.
YDKPtr<YOSArray> Strings(const Texts& texts)
{
    YDKPtr<YOSArray> array;
    EXPECT_TRUE(g_oObjectFactory->CreateArray(&array));
    for (const std::wstring& entry : texts)
    {
        YDKPtr<YOSString> text;
        EXPECT_TRUE(g_oObjectFactory->CreateString(entry.c_str(), &text));
        array->Add(text);
    }
    return array;
}

// The tests fill this by position and leave off trailing members, so the order of the fields is
// part of its use. For example {YVM_QUESTION_MULTIPLE_CHOICE, L"", {L"Red", L"Blue"}, 0x1, 2, 0,
// true} means correct 0x1, weight 2, required 0 and a screenshot.
struct QuestionData
{
    int32_t type;
    std::wstring text;
    Texts answers;
    // A bit mask over the answers, the lowest bit for the first one: 0x2 marks the second answer,
    // 0x5 the first and the third. Zero leaves the key unset.
    int32_t correct = 0;
    float weight = -1; // -1: never set
    uint32_t required = 0;
    bool screenshot = false;
};

// Calls a setter only for a member that differs from its default, so a test can show the panel a
// question whose weight or key was never stored. Returns a null pointer when the question cannot
// be created.
YDKPtr<YVMQuestion> NewQuestion(YVMSession* session, const QuestionData& data)
{
    YDKPtr<YVMQuestion> question;
    EXPECT_TRUE(session->CreateQuestion(data.type, &question));
    if (question.IsNull())
        return question;
    // The chain stops at the first setter that fails, and stores the answers before the key that
    // refers to them by bit. An essay with no answers but required 1 still passes through
    // SetAnswers, with an empty array, because the required count travels in that call.
    const bool stored = (data.text.empty() || question->SetText(data.text.c_str())) &&
                        ((data.answers.empty() && data.required == 0) ||
                         question->SetAnswers(Strings(data.answers), data.required)) &&
                        (data.correct == 0 || question->SetCorrectAnswer(data.correct)) &&
                        (data.weight < 0 || question->SetWeight(data.weight)) &&
                        (!data.screenshot || question->SetImage(paneltest::SolidImage(120, 80, 0xFF3070C0)));
    EXPECT_TRUE(stored);
    return question;
}

// The item of the panel's line with this text.
const YSA_PANEL_ITEM* LineItem(const YSAInformationPanel& panel, const std::wstring& plain)
{
    // The first match in item order wins, so a text that stands both in the answer list and in the
    // response gives the answer list's item. The returned pointer refers into the panel's items;
    // look it up again after the panel is refilled.
    for (const auto& [id, item] : panel.GetItems())
        if (item.kind == YSA_PANEL_ITEM_TEXT && item.plain == plain)
            return &item;
    return nullptr;
}

// The picture of the archive's image: each look-up hands out a new object.
bool IsPicture(YGSBitmapImage* image, const wchar_t* name)
{
    // Comparing pointers would fail for equal pictures, so size and then every pixel are compared.
    // A missing image or an unknown name counts as no match.
    YDKPtr<YGSBitmapImage> expected;
    if (image == nullptr || !YDKGetImage(name, &expected) || expected.IsNull() ||
        image->GetWidth() != expected->GetWidth() || image->GetHeight() != expected->GetHeight())
        return false;
    // One length serves both buffers because the sizes were found equal above. The cast makes the
    // multiplication run in size_t, and b takes its length from a, which is declared first.
    std::vector<uint32_t> a(size_t(image->GetWidth()) * image->GetHeight()), b(a.size());
    return image->GetPixelData(a.data()) && expected->GetPixelData(b.data()) && a == b;
}

// One value of the gradebook's database as the sqlite3 tool reads it.
// Answers the question dialogs with what the test set, recording the calls.
class QuestionDialogs final : public YSAPanelDialogs
{
public:
    uint32_t result = YWS_RESULT_OK;
    // Applied to the fields the dialog gets.
    std::function<void(YSA_QUESTION_FIELDS&)> edit;
    // One entry for each EditQuestion or EditResponses call, so the size doubles as the call count
    // the tests wait on.
    std::vector<std::wstring> titles;
    // The fields as the panel passed them in, copied before edit changes them.
    std::vector<YSA_QUESTION_FIELDS> shown;
    std::wstring column;

    // The class, student and session dialogs play no part in these tests: they leave their output
    // untouched and record nothing.
    uint32_t EditClassName(YWSWindow*, const std::wstring&, std::wstring*) override { return 2; }
    uint32_t EditStudent(YWSWindow*, const std::wstring&, const std::wstring&, YSA_STUDENT_FIELDS*) override
    {
        return 2;
    }
    uint32_t EditSession(YWSWindow*, const std::wstring&, const std::wstring&, YSA_SESSION_FIELDS*) override
    {
        return 2;
    }
    uint32_t EditQuestion(YWSWindow*, const std::wstring& title, YSA_QUESTION_FIELDS* fields) override
    {
        titles.push_back(title);
        // Must come before edit runs, or the tests would see their own change instead of what the
        // panel supplied.
        shown.push_back(*fields);
        if (edit)
            edit(*fields);
        return result;
    }
    // Unlike EditQuestion there are no fields to hand back, so on OK the stub writes the response
    // to the model itself. Mask 0x1 picks the first answer, which the panel must then show after
    // its refill.
    uint32_t EditResponses(YWSWindow*, const std::wstring& title, YVMQuestion* question, YVMStudent* student,
                           const std::wstring& columnTitle) override
    {
        titles.push_back(title);
        column = columnTitle;
        // The grading dialog stores itself.
        if (result == YWS_RESULT_OK)
            question->SetResponse(student, 0x1, 5);
        return result;
    }
};

// The picture dialog as a person meets it: while it runs modally (inside
// the panel's click) a timer finds it on the screen, keeps a screenshot and
// ends it with a click in it, or with Escape.
class PictureDialogWatch
{
public:
    PictureDialogWatch(const char* screenshot, bool escape) : m_shot(screenshot), m_escape(escape)
    {
        // The timer holds a bare pointer to this object, so the watch has to stay in place until
        // its destructor removes the source. Create it before the click that opens the dialog: the
        // modal loop then runs the timer while the click is still being handled.
        m_source = g_timeout_add(50, &PictureDialogWatch::Tick, this);
    }
    // The source still exists here because Tick returns TRUE on every path; a FALSE would already
    // have removed it.
    ~PictureDialogWatch() { g_source_remove(m_source); }
    int Seen() const { return m_seen; }
    bool Showing() const { return yoreltest::TopLevelTitled("Question") != nullptr; }

private:
    // Runs every 50 ms and walks through waiting for a visible dialog, waiting for its picture,
    // acting once, and then idling until the dialog is gone.
    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<PictureDialogWatch*>(data);
        GtkWindow* dialog = yoreltest::TopLevelTitled("Question");
        GdkWindow* window = dialog != nullptr ? gtk_widget_get_window(GTK_WIDGET(dialog)) : nullptr;
        if (window == nullptr || !gdk_window_is_viewable(window))
        {
            // With no dialog on the screen the watch is armed again, so a second dialog would be
            // counted and closed too.
            self->m_acted = false;
            return TRUE;
        }
        // The dialog may stay up for some ticks after the input is sent; without this stop each of
        // them would count it and send the click or key again.
        if (self->m_acted)
            return TRUE;
        int x = 0, y = 0, width = 0, height = 0;
        // Origin and size are in screen pixels, as the pixel probe, the screenshot and the pointer
        // moves below need them.
        gdk_window_get_origin(window, &x, &y);
        gdk_drawable_get_size(window, &width, &height);
        // The picture is painted once its blue shows in the middle.
        if (yoreltest::ScreenPixel(x + width / 2, y + height / 2) != 0x3070C0)
            return TRUE;
        self->m_acted = true;
        ++self->m_seen;
        g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
        yoreltest::SaveScreen(self->m_shot, x, y, width, height);
        // The click lands a quarter of the way in: a 400 by 300 window at (100, 50) is clicked at
        // (200, 125).
        yoreltest::Xdotool(self->m_escape ? std::string("key Escape")
                                          : yoreltest::MoveArguments({x + width / 4, y + height / 4}) + " click 1");
        return TRUE;
    }

    std::string m_shot;
    bool m_escape;
    guint m_source = 0;
    // Counts dialogs acted on, not timer ticks.
    int m_seen = 0;
    bool m_acted = false;
};

// Gives each test a fresh panel set, a class with Ann Ash and Ben Birch, and a test session on day
// 14. Ann is marked present that day; Ben gets no attendance.
class QuestionPanelsTest : public paneltest::PanelHost
{
protected:
    void SetUp() override
    {
        // The base goes first because the panel set is built on its m_container.
        PanelHost::SetUp();
        set = std::make_unique<YSAPanelSet>(m_container);
        // The running number gives each test's class a name of its own within the process.
        owner = NewClass(L"Question class " + std::to_wstring(++s_classes), {{L"Ann", L"Ash"}, {L"Ben", L"Birch"}});
        ASSERT_TRUE(owner->CreateSession(L"Quiz", YVM_SESSION_TEST, Day(14), &session));
        ann = Member(owner, L"Ash");
        ASSERT_TRUE(ann->SetAttendance(Day(14), owner, YVM_ATTENDANCE_PRESENT));
    }
    void TearDown() override
    {
        // A test's QuestionDialogs is a local of its body and is already destroyed here, so the
        // pointer to it is dropped before anything else. The panels then go before the host that
        // holds their container.
        YSASetPanelDialogs(nullptr);
        set.reset();
        PanelHost::TearDown();
    }
    // Also used for its effect alone: the panel is left showing the new question, ready for
    // LineItem.
    Texts QuestionLines(const QuestionData& data)
    {
        set->ShowQuestion(NewQuestion(session, data));
        return Lines(*set->GetQuestionPanel());
    }
    // A person's click on the middle of the panel item, aimed at the panel's
    // laid-out place on the screen.
    void Click(const YSAInformationPanel& panel, int32_t itemId)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(Origin(&x, &y));
        YOSPOINT corner{0, 0};
        // The conversion can fail while the window is not ready, so it is repeated for up to 30
        // seconds, starting from the client corner (0, 0) each time.
        ASSERT_TRUE(PumpUntil(
            [&] {
                corner = YOSPOINT{0, 0};
                return g_oWindowSystem->ClientToScreen(panel.GetWindow(), &corner) != 0;
            },
            std::chrono::seconds(30)));
        const YSA_PANEL_ITEM& item = panel.GetItems().at(itemId);
        // Aims 30 pixels into the item, or at its middle when it is narrower than 60. With left 10
        // and right 200 that is 40; with left 10 and right 30 it is 20. The item's place is
        // relative to the window, so the corner is added.
        const GdkPoint at{int(corner.x) + int(std::min(item.left + 30, (item.left + item.right) / 2)),
                          int(corner.y) + int((item.top + item.bottom) / 2)};
        // A pointer that was there before the panel reached the server brings
        // it no motion: a person moves the mouse again.
        bool hot = false;
        for (int attempt = 0; attempt < 10 && !hot; ++attempt)
        {
            // The x position alternates by one pixel between attempts, because moving to the place
            // where the pointer already stands would cause no motion.
            ASSERT_TRUE(yoreltest::Xdotool(yoreltest::MoveArguments(GdkPoint{at.x + attempt % 2, at.y})));
            hot = PumpUntil([&] { return panel.GetHotItem() == itemId; }, std::chrono::seconds(3));
        }
        // The button is pressed only once the panel itself reports the item as hot. A failed
        // ASSERT leaves just this function, and the caller's own wait then fails.
        ASSERT_TRUE(hot);
        // This only sends the click. The panel handles it when the main loop runs, so callers pump
        // until they see the result.
        ASSERT_TRUE(yoreltest::Xdotool("click 1"));
    }
    void Shoot(const char* name)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(Origin(&x, &y));
        g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
        // Waits for the group frame's colour at a fixed point as the sign that the panel is
        // painted; the mask drops the alpha byte, which a screen pixel lacks. Being an EXPECT, it
        // still lets the screenshot be saved after a timeout.
        EXPECT_TRUE(PumpUntil([&] { return yoreltest::ScreenPixel(x + 100, y + 10) == (YSA_PANEL_GROUP_FRAME & 0xFFFFFF); },
                              std::chrono::seconds(30)));
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        yoreltest::SaveScreen(name, x, y, int(paneltest::kWidth), int(paneltest::kHeight));
    }

    // Static because gtest builds a new fixture object for each test, which would start a plain
    // member at zero again.
    static int s_classes;
    std::unique_ptr<YSAPanelSet> set;
    YDKPtr<YVMClass> owner;
    YDKPtr<YVMSession> session;
    YDKPtr<YVMStudent> ann;
};
int QuestionPanelsTest::s_classes = 0;

TEST_F(QuestionPanelsTest, TheQuestionBlockListsAnswersScreenshotWeightAndPool)
{
    const Texts tail = {L"G:Actions", L"*Edit Question"};
    const struct
    {
        const char* what;
        QuestionData data;
        Texts lines;
    } cases[] = {
        {"true/false, F correct", {YVM_QUESTION_TRUE_FALSE, L"Sky is green", {L"True", L"False"}, 0x2, 1},
         {L"G:Question", L"Sky is green", L"-", L"True", L"False", L"-", L"Points: 1"}},
        {"no text: the answers come first, a separator each side of the picture",
         {YVM_QUESTION_MULTIPLE_CHOICE, L"", {L"Red", L"Blue"}, 0x1, 2, 0, true},
         {L"G:Question", L"Red", L"Blue", L"-", L"I", L"-", L"Points: 2"}},
        {"no weight, no line", {YVM_QUESTION_MULTIPLE_CHOICE, L"Pick", {L"One", L"Two"}, 0x1},
         {L"G:Question", L"Pick", L"-", L"One", L"Two", L"-"}},
        {"weight rounded to two decimals", {YVM_QUESTION_MULTIPLE_CHOICE, L"", {L"A1", L"B1"}, 0x1, 1.234f},
         {L"G:Question", L"A1", L"B1", L"-", L"Points: 1.23"}},
        {"an essay without answers needing one counts one", {YVM_QUESTION_ESSAY, L"Why?", {}, 0, 5, 1},
         {L"G:Question", L"Why?", L"-", L"Points: 5", L"1 of 1 answers required"}},
        {"typed answers without icons",
         {YVM_QUESTION_ALPHA, L"Capital?", {L"Paris", L"paris"}, 0, 1, 1},
         {L"G:Question", L"Capital?", L"-", L"Paris", L"paris", L"-", L"Points: 1", L"1 of 2 answers required"}},
        {"only a picture", {YVM_QUESTION_MULTIPLE_CHOICE, L"", {}, 0, 1, 0, true},
         {L"G:Question", L"I", L"-", L"Points: 1"}},
    };
    for (const auto& c : cases)
    {
        Texts expected = c.lines;
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(QuestionLines(c.data), expected) << c.what;
    }

    // Answer letters and the correct ones highlighted.
    QuestionLines({YVM_QUESTION_TRUE_FALSE, L"Sky is green", {L"True", L"False"}, 0x2, 1});
    const YSAQuestionPanel& panel = *set->GetQuestionPanel();
    const YSA_PANEL_ITEM* t = LineItem(panel, L"True");
    const YSA_PANEL_ITEM* f = LineItem(panel, L"False");
    ASSERT_TRUE(t != nullptr && f != nullptr);
    // The key 0x2 has only the second bit set, so True is wrong and dimmed to 92 while False keeps
    // the full 255. The same grey is also expected in the text's own colour, checked below.
    EXPECT_EQ(t->opacity, 92);
    EXPECT_EQ(f->opacity, 255);
    EXPECT_NE(t->text.find(L"\\red92\\green92\\blue92"), std::wstring::npos) << std::wstring(t->text);
    EXPECT_EQ(f->text.find(L"\\red92"), std::wstring::npos);
    EXPECT_TRUE(IsPicture(t->image, L"IMAGE_ANSWER_T"));
    EXPECT_TRUE(IsPicture(f->image, L"IMAGE_ANSWER_F"));
    // Shows that the picture comparison tells two letters apart, without which the two checks
    // above would prove little.
    EXPECT_FALSE(IsPicture(f->image, L"IMAGE_ANSWER_T"));
    // 0x5 is binary 101: a and c are correct, b is not.
    QuestionLines({YVM_QUESTION_MULTIPLE_ANSWER, L"", {L"a", L"b", L"c"}, 0x5, 1});
    EXPECT_TRUE(IsPicture(LineItem(*set->GetQuestionPanel(), L"c")->image, L"IMAGE_ANSWER_C"));
    EXPECT_EQ(LineItem(*set->GetQuestionPanel(), L"c")->opacity, 255);
    EXPECT_EQ(LineItem(*set->GetQuestionPanel(), L"b")->opacity, 92);
    // Typed answers carry no icon.
    QuestionLines({YVM_QUESTION_NUMERIC, L"", {L"42"}, 0, 1, 1});
    EXPECT_TRUE(LineItem(*set->GetQuestionPanel(), L"42")->image.IsNull());
}

TEST_F(QuestionPanelsTest, TheResponsePanelShowsTheLowestChoiceAndTypedLinesMarked)
{
    YDKPtr<YVMQuestion> multiple =
        NewQuestion(session, {YVM_QUESTION_MULTIPLE_ANSWER, L"Primes", {L"1", L"2", L"4", L"5"}, 0x2, 1});
    // 0x0A is binary 1010, the second and fourth answers, here 2 and 5. The panel is expected to
    // show only the lowest, 2, which is also the key.
    ASSERT_TRUE(multiple->SetResponse(ann, 0x0A, 3));
    set->ShowStudentResponse(multiple, ann, L"Q1");
    EXPECT_EQ(set->GetShown(), set->GetResponsePanel());
    YSAStudentResponsePanel& panel = *set->GetResponsePanel();
    EXPECT_EQ(Lines(panel), (Texts{L"G:Question", L"Primes", L"-", L"1", L"2", L"4", L"5", L"-", L"Points: 1", L"-",
                                   L"*Edit Question", L"G:Response", L"Student name: Ann Ash", L"-", L"2", L"-",
                                   L"*Response"}))
        << "B and D chosen: only B shows";
    // The response line is the last "2" (the answer list has one too).
    const YSA_PANEL_ITEM& chosen = std::prev(panel.GetItems().end(), 3)->second;
    // The item is counted from the end, where the link and a separator follow the response;
    // LineItem would find the 2 of the answer list instead.
    EXPECT_EQ(chosen.plain, L"2");
    EXPECT_EQ(chosen.opacity, 255) << "B is correct";

    // No response: an empty line without icon, dimmed.
    YDKPtr<YVMStudent> ben = Member(owner, L"Birch");
    set->ShowStudentResponse(multiple, ben, L"Q1");
    const YSA_PANEL_ITEM& none = std::prev(panel.GetItems().end(), 3)->second;
    EXPECT_EQ(none.plain, L"");
    EXPECT_TRUE(none.image.IsNull());
    EXPECT_EQ(none.opacity, 92);

    YDKPtr<YVMQuestion> typed =
        NewQuestion(session, {YVM_QUESTION_ALPHA, L"Three cities", {L"Paris", L"Rome", L"Oslo"}, 0, 3, 3});
    // The response has blanks around its one word, while the panel is expected to list the word
    // first and the blanks after it.
    ASSERT_TRUE(typed->SetTextResponse(ann, Strings({L"", L"rome", L""}), 4));
    set->ShowStudentResponse(typed, ann, L"Q2");
    Texts lines = Lines(panel);
    // Cut off at the response group, because the question group above it has lines of its own that
    // are not under test here.
    const Texts response(std::find(lines.begin(), lines.end(), L"G:Response"), lines.end());
    EXPECT_EQ(response, (Texts{L"G:Response", L"Student name: Ann Ash", L"-", L"rome", L"", L"", L"-", L"*Response"}));
    // Five from the end is rome, followed by two blanks, the separator and the link; the
    // increments below step onto the blanks, which count as incorrect.
    auto item = std::prev(panel.GetItems().end(), 5);
    EXPECT_TRUE(IsPicture(item->second.image, L"IMAGE_CORRECT_ANSWER")) << "matched without regard to case";
    EXPECT_TRUE(IsPicture((++item)->second.image, L"IMAGE_INCORRECT_ANSWER"));
    EXPECT_TRUE(IsPicture((++item)->second.image, L"IMAGE_INCORRECT_ANSWER"));

    // An essay's lines carry no mark.
    YDKPtr<YVMQuestion> essay = NewQuestion(session, {YVM_QUESTION_ESSAY, L"Discuss", {}, 0, 5, 1});
    ASSERT_TRUE(essay->SetTextResponse(ann, Strings({L"Long answer"}), 4));
    set->ShowStudentResponse(essay, ann, L"Q3");
    const YSA_PANEL_ITEM* text = LineItem(panel, L"Long answer");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->image.IsNull());
}

TEST_F(QuestionPanelsTest, AnEditStoresOnlyWhatChanged)
{
    // Keys A and C: a text-only edit keeps both.
    YDKPtr<YVMQuestion> choice =
        NewQuestion(session, {YVM_QUESTION_MULTIPLE_ANSWER, L"Old", {L"a", L"b", L"c"}, 0x5, 2});
    // The edit is judged by comparing two snapshots: the fields as they were before the dialog and
    // as they came back from it.
    YSA_QUESTION_FIELDS before = YSAQuestionFields(choice);
    EXPECT_EQ(before.correct, 0x5);
    EXPECT_EQ(before.answers, (Texts{L"a", L"b", L"c"}));
    YSA_QUESTION_FIELDS after = before;
    after.text = L"New";
    after.weight = 2.00005f;
    YSAApplyQuestionEdit(choice, before, after);
    YSA_QUESTION_FIELDS stored = YSAQuestionFields(choice);
    EXPECT_EQ(stored.text, L"New");
    EXPECT_EQ(stored.correct, 0x5);
    // The weight moved by only 0.00005 and must count as unchanged. EXPECT_FLOAT_EQ allows 4 float
    // steps, about 0.000001 near 2, so a stored 2.00005 would fail here.
    EXPECT_FLOAT_EQ(stored.weight, 2);

    // A dialog that switched a choice question's type stores nothing.
    after = stored;
    after.type = YVM_QUESTION_TRUE_FALSE;
    after.text = L"Switched";
    YSAApplyQuestionEdit(choice, stored, after);
    // The text was changed together with the type, so the old text proves that the whole edit was
    // dropped and not just the type.
    EXPECT_EQ(YSAQuestionFields(choice).text, L"New");

    // A typed question keeps its required count whatever the answers.
    YDKPtr<YVMQuestion> typed = NewQuestion(session, {YVM_QUESTION_ALPHA, L"Two", {L"x", L"y"}, 0, 1, 2});
    before = YSAQuestionFields(typed);
    after = before;
    after.answers = {L"a", L"b", L"c"};
    after.weight = 3;
    YSAApplyQuestionEdit(typed, before, after);
    stored = YSAQuestionFields(typed);
    EXPECT_EQ(stored.answers, (Texts{L"a", L"b", L"c"}));
    // There are now three answers instead of two, yet the count stays at the 2 it was created
    // with.
    EXPECT_EQ(stored.required, 2);
    EXPECT_FLOAT_EQ(stored.weight, 3);
}

// The panels as a person uses them: the links clicked with xdotool.
TEST_F(QuestionPanelsTest, TheLinksOpenTheirDialogsAndTheResponsePanelRefills)
{
    QuestionDialogs dialogs;
    YSASetPanelDialogs(&dialogs);
    YDKPtr<YVMQuestion> plain = NewQuestion(session, {YVM_QUESTION_MULTIPLE_CHOICE, L"No picture", {L"a", L"b"}, 1, 1});
    set->ShowQuestion(plain);
    YSAQuestionPanel& panel = *set->GetQuestionPanel();
    // -1 means that the panel has no such item.
    EXPECT_EQ(panel.GetScreenshotItem(), -1);
    // Without a screenshot no item opens the picture.
    {
        PictureDialogWatch never("gradebook_image_dialog_unexpected.png", false);
        for (const auto& [id, item] : panel.GetItems())
            if (item.kind != YSA_PANEL_ITEM_GROUP)
                panel.OnWindowMouseUp(panel.GetWindow(), 1, (item.left + item.right) / 2, (item.top + item.bottom) / 2, 0,
                                      0, 0, 0, 0);
        // Long enough for about four ticks of the watch, so a dialog opened by the loop above
        // would have a chance to be seen.
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        EXPECT_EQ(never.Seen(), 0);
    }
    // The loop above also hit the edit link, so the calls it recorded are cleared; the waits below
    // count from zero.
    dialogs.titles.clear();
    dialogs.shown.clear();

    // Keys A and C and a text change only: the mask stays 0x05.
    YDKPtr<YVMQuestion> question = NewQuestion(
        session, {YVM_QUESTION_MULTIPLE_ANSWER, L"Which are even?", {L"2", L"3", L"4"}, 0x5, 2, 0, true});
    set->ShowQuestion(question);
    Shoot("gradebook_question_panel.png");
    ASSERT_NE(panel.GetScreenshotItem(), -1);
    {
        PictureDialogWatch watch("gradebook_image_dialog.png", false);
        Click(panel, panel.GetScreenshotItem());
        // Both halves are needed: the count shows that the dialog came up and was acted on, and
        // Showing that it went away again.
        ASSERT_TRUE(PumpUntil([&] { return watch.Seen() == 1 && !watch.Showing(); }, std::chrono::seconds(60)))
            << "a click in the picture closes it";
    }

    dialogs.edit = [](YSA_QUESTION_FIELDS& fields) { fields.text = L"Which are even numbers?"; };
    Click(panel, panel.GetEditItem());
    ASSERT_TRUE(PumpUntil([&] { return dialogs.titles.size() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(dialogs.titles[0], L"Edit Question");
    // The mask handed to the dialog; the check on stored below then covers the way back into the
    // model.
    EXPECT_EQ(dialogs.shown[0].correct, 0x5);
    EXPECT_EQ(dialogs.shown[0].type, YVM_QUESTION_MULTIPLE_ANSWER);
    YSA_QUESTION_FIELDS stored = YSAQuestionFields(question);
    EXPECT_EQ(stored.text, L"Which are even numbers?");
    EXPECT_EQ(stored.correct, 0x5);

    // The response panel: a cancelled choice edit still refills, the
    // grading link hands the column title and refills after OK.
    ASSERT_TRUE(question->SetResponse(ann, 0x2, 7));
    set->ShowStudentResponse(question, ann, L"Q1: Which");
    YSAStudentResponsePanel& response = *set->GetResponsePanel();
    Shoot("gradebook_response_panel.png");
    dialogs.result = YWS_RESULT_CANCEL;
    dialogs.edit = nullptr;
    // The text is changed behind the panel's back, so the new line can only appear if the panel
    // refills even though the dialog was cancelled.
    ASSERT_TRUE(question->SetText(L"Changed meanwhile"));
    Click(response, response.GetEditItem());
    ASSERT_TRUE(PumpUntil([&] { return dialogs.titles.size() == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(Lines(response)[1], L"Changed meanwhile");

    dialogs.result = YWS_RESULT_OK;
    Click(response, response.GetResponseItem());
    ASSERT_TRUE(PumpUntil([&] { return dialogs.titles.size() == 3; }, std::chrono::seconds(30)));
    EXPECT_EQ(dialogs.titles[2], L"Edit Responses");
    EXPECT_EQ(dialogs.column, L"Q1: Which");
    const Texts lines = Lines(response);
    // Ann's earlier response 0x2 would show 3; the stub replaced it with 0x1, the first answer,
    // whose text is 2.
    EXPECT_EQ(lines[lines.size() - 3], L"2") << "the grading dialog's answer A shows";
    PictureDialogWatch escape("gradebook_image_dialog_response.png", true);
    Click(response, response.GetScreenshotItem());
    ASSERT_TRUE(PumpUntil([&] { return escape.Seen() == 1 && !escape.Showing(); }, std::chrono::seconds(60)))
        << "Escape closes it";
}

// The program's own choice dialog behind the question panel's edit link: a
// person changes only the text of a question with keys A and C, and the
// database keeps 0x05.
TEST_F(QuestionPanelsTest, TheEditLinkRunsTheChoiceDialogAndATextEditKeepsTheKeys)
{
    YDKPtr<YVMQuestion> question =
        NewQuestion(session, {YVM_QUESTION_MULTIPLE_ANSWER, L"Odd ones", {L"1", L"2", L"3"}, 0x5, 2});
    const std::string row = "SELECT CorrectAnswer, Text FROM QUESTION WHERE ID = " + std::to_string(question->GetID());
    // Checked before the edit, so that the final comparison shows a change. The sqlite3 tool
    // prints the key in decimal and puts a bar between columns: 0x5 and the text become 5|Odd
    // ones.
    ASSERT_EQ(gradebooktest::Stored(row), "5|Odd ones");
    set->ShowQuestion(question);
    YSAQuestionPanel& panel = *set->GetQuestionPanel();
    // Looked up afresh on each use, since the window does not exist before the click and is gone
    // after OK.
    const auto dialog = [] { return yoreltest::TopLevelTitled("Edit Question"); };
    pagedialogs::Script script;
    bool typed = false;
    script.Then("the dialog", [&] { return dialog() != nullptr; }, [&] {
        // The question box has the focus: its text selected and typed over.
        EXPECT_TRUE(yoreltest::Xdotool("key --clearmodifiers ctrl+a BackSpace type --delay 25 -- 'Odd numbers'"));
        typed = true;
    });
    script.Then("typed", [&] {
        GtkWidget* focus = dialog() != nullptr ? gtk_window_get_focus(dialog()) : nullptr;
        // The keys arrive one by one through the main loop, so OK must wait until the whole text
        // stands in the box, or a part of it would be stored.
        return typed && focus != nullptr && GTK_IS_ENTRY(focus) &&
               std::string(gtk_entry_get_text(GTK_ENTRY(focus))) == "Odd numbers";
    }, [&] {
        GtkWidget* ok = yoreltest::FindButton(GTK_WIDGET(dialog()), "OK");
        ASSERT_NE(ok, nullptr);
        const GdkRectangle at = yoreltest::ScreenRect(ok);
        // The trailing ampersand sends the command to the background, so that system returns at
        // once and the main loop is free to take the click. The short sleep lets the pointer's
        // arrival be noticed before the button goes down.
        const std::string command = "xdotool " +
                                    yoreltest::MoveArguments(GdkPoint{at.x + at.width / 2, at.y + at.height / 2}) +
                                    " sleep 0.05 click 1 &";
        // With the command in the background, a zero says only that the shell could start it; the
        // click itself is proved by the dialog closing.
        EXPECT_EQ(std::system(command.c_str()), 0);
    });
    script.Run([&] {
        Click(panel, panel.GetEditItem());
        // Without typed the wait would end at once, because no dialog is open yet at the start.
        PumpUntil([&] { return typed && dialog() == nullptr; }, std::chrono::seconds(60));
        return 1u;
    });
    EXPECT_TRUE(PumpUntil([&] { return gradebooktest::Stored(row) == "5|Odd numbers"; }, std::chrono::seconds(30))) << gradebooktest::Stored(row);
}
} // namespace
