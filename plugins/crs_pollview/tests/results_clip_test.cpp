// The vote view's own results clip: its reading of the result trees and of
// its display settings, and its bars in a multimedia window on the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "VoteViewTestSupport.h"
#include "WindowTestSupport.h"
#include "ResultsTestSupport.h"
#include "XdotoolHand.h"
#include "YDKEventManager.h"
#include "YDKRegistryKey.h"
#include "YVMClipIds.h"
#include "YVMNativeClip.h"
#include "YVMResultsChart.h"
#include "YVMResultsClip.h"
#include "YVMVoteViewResultsWindow.h"
#include "YorelCounted.h"
#include "YorelPlayingClip.h"

namespace
{
using yoreltest::PumpUntil;
using yoreltest::ScreenPixel;

// Five answers, 12/8/5/3/2, B correct.
const wchar_t kGoldenQuestion[] = LR"(<YM_VOTE_QUESTION_RESULT>
  <CLASS ID="1" NAME="7B"><STUDENT ID="2" NAME="Ann Lee" RESPONSE="B" RESPONSE_TIME="7" /></CLASS>
  <QUESTION TYPE="ABCDE" NUMBER="1" SCORE="26">
    <TEXT><![CDATA[Which gas?]]></TEXT>
    <ANSWER SCORE="40" COUNT="12"><![CDATA[O2]]></ANSWER>
    <ANSWER CORRECT="YES" SCORE="26" COUNT="8"><![CDATA[CO2]]></ANSWER>
    <ANSWER SCORE="16" COUNT="5"><![CDATA[N2]]></ANSWER>
    <ANSWER SCORE="10" COUNT="3"><![CDATA[He]]></ANSWER>
    <ANSWER SCORE="6" COUNT="2"><![CDATA[Ar]]></ANSWER>
  </QUESTION>
</YM_VOTE_QUESTION_RESULT>)";

// Cy Ode with 80 comes before Ann Lee with 90, so a reader that kept the order of the text would
// fail the ranking check.
const wchar_t kGoldenSession[] = LR"(<YM_VOTE_SESSION_RESULT>
  <CLASS ID="1" NAME="7B" SCORE="83">
    <STUDENT ID="2" NAME="Cy Ode" SCORE="80" RESPONSE_TIME="9" />
    <STUDENT ID="3" NAME="Ann Lee" SCORE="90" RESPONSE_TIME="5" />
  </CLASS>
</YM_VOTE_SESSION_RESULT>)";

// Each bar count is asserted before a bar is indexed, so a short tree ends the test instead of
// reading past the vector.
TEST(ResultsChart, ReadsTheQuestionAndSessionTreesAndRefusesWhatIsNoTree)
{
    const YVMResultsChart question = YVMReadResultsChart(kGoldenQuestion);
    ASSERT_EQ(question.kind, YVMResultsChart::kChoice);
    EXPECT_EQ(question.title, L"Which gas?");
    ASSERT_EQ(question.bars.size(), 5u);
    const uint32_t counts[] = {12, 8, 5, 3, 2};
    // The XML holds no letters. The label follows from the answer's position, so answer 1, the
    // second, is "B" and also the one marked CORRECT.
    for (size_t n = 0; n < 5; ++n)
    {
        EXPECT_EQ(question.bars[n].count, counts[n]);
        EXPECT_EQ(question.bars[n].label, std::wstring(1, L"ABCDE"[n]));
        EXPECT_EQ(question.bars[n].correct, n == 1);
    }
    // The SCORE attribute says 40, and 12 of the 30 votes is 40 % too, so this value does not show
    // which of them the reader uses.
    EXPECT_EQ(question.bars[0].percent, 40u);

    // Ranked by percent.
    const YVMResultsChart session = YVMReadResultsChart(kGoldenSession);
    ASSERT_EQ(session.kind, YVMResultsChart::kSession);
    ASSERT_EQ(session.bars.size(), 2u);
    EXPECT_EQ(session.bars[0].label, L"Ann Lee");
    EXPECT_EQ(session.bars[0].percent, 90u);

    // A text question: the numbered answers of its response table.
    const YVMResultsChart text = YVMReadResultsChart(
        LR"(<YM_VOTE_QUESTION_RESULT><RESPONSE_TABLE><RESPONSE ID="1"><TEXT>42</TEXT></RESPONSE>)"
        LR"(<RESPONSE ID="2"><TEXT>forty-two</TEXT></RESPONSE></RESPONSE_TABLE>)"
        LR"(<QUESTION TYPE="NUMERIC"><TEXT>Six times seven?</TEXT></QUESTION></YM_VOTE_QUESTION_RESULT>)");
    ASSERT_EQ(text.kind, YVMResultsChart::kText);
    EXPECT_EQ(text.title, L"Six times seven?");
    ASSERT_EQ(text.bars.size(), 2u);
    EXPECT_EQ(text.bars[1].label, L"2");
    EXPECT_EQ(text.bars[1].text, L"forty-two");

    // This tree is well formed and refused for its size alone. Too many elements empty the whole
    // chart; they are not cut to the first ones that fit.
    std::wstring many = L"<YM_VOTE_SESSION_RESULT><CLASS NAME=\"x\">";
    for (int n = 0; n < 10001; ++n)
        many += L"<STUDENT NAME=\"s\" SCORE=\"1\"/>";
    many += L"</CLASS></YM_VOTE_SESSION_RESULT>";
    for (const wchar_t* bad : {L"", L"<", L"<OTHER/>", L"<YM_VOTE_QUESTION_RESULT><QUESTION", many.c_str()})
        EXPECT_EQ(YVMReadResultsChart(bad).kind, YVMResultsChart::kEmpty) << std::wstring(bad).substr(0, 40);
    // Null stands apart from the loop because the loop's failure message builds a std::wstring
    // from the pointer, which must not be null.
    EXPECT_EQ(YVMReadResultsChart(nullptr).kind, YVMResultsChart::kEmpty);
    // Texts are capped.
    const std::wstring longTitle = L"<YM_VOTE_QUESTION_RESULT><QUESTION TYPE=\"AB\"><TEXT>" + std::wstring(5000, L'q') +
                                   L"</TEXT><ANSWER COUNT=\"1\"/></QUESTION></YM_VOTE_QUESTION_RESULT>";
    // An overlong text is shortened to exactly the cap and the tree is still read, unlike a tree
    // with too many elements.
    EXPECT_EQ(YVMReadResultsChart(longTitle.c_str()).title.size(), YVM_RESULTS_MAX_TEXT);
}

TEST(ResultsChart, SettingsTextKeepsUnknownKeysAndIgnoresWhatIsNotKeyValueText)
{
    // "others" is the number of unknown keys that must survive the parse; the remaining fields are
    // the state expected whether or not the text was read.
    struct Case
    {
        const wchar_t* text;
        bool read;
        bool columns, names;
        uint32_t accent;
        size_t others;
    };
    // The second row shows that CRLF line ends are accepted and that "legend", an unknown key, is
    // kept and counted. The refused rows expect the defaults: bars, names on, accent 0xFF2E9E44.
    // The accent is written as alpha, red, green, blue, so a colour word such as "red" is refused.
    const Case cases[] = {
        {L"chart=columns\nnames=off\naccent=#FF112233\n", true, true, false, 0xFF112233, 0},
        {L"chart=bars\r\nlegend=left\n", true, false, true, 0xFF2E9E44, 1},
        {L"just words", false, false, true, 0xFF2E9E44, 0},
        {L"accent=red\n", false, false, true, 0xFF2E9E44, 0},
        {L"=x\n", false, false, true, 0xFF2E9E44, 0},
        {L"", false, false, true, 0xFF2E9E44, 0},
    };
    for (const Case& c : cases)
    {
        // Settings are made anew for each row, so a refused text shows the defaults and not what
        // the row before left behind.
        YVMResultsSettings settings;
        EXPECT_EQ(YVMParseResultsSettings(c.text, &settings), c.read) << c.text;
        EXPECT_EQ(settings.columns, c.columns) << c.text;
        EXPECT_EQ(settings.names, c.names) << c.text;
        EXPECT_EQ(settings.accent, c.accent) << c.text;
        EXPECT_EQ(settings.others.size(), c.others) << c.text;
        // What is written reads back the same.
        YVMResultsSettings again;
        // This runs for the refused rows too: the defaults they leave must also format to a text
        // that the parser accepts.
        ASSERT_TRUE(YVMParseResultsSettings(YVMFormatResultsSettings(settings), &again));
        EXPECT_EQ(YVMFormatResultsSettings(again), YVMFormatResultsSettings(settings));
    }
}

using yvmtest::BarHeight;

// The test draws through the real window system: it measures bars as screen pixels, then clicks a
// toggle with a real pointer and follows the change through the event queue to the settings text.
// The top window sits at 0, 0 and the clip fills it at 800 x 600, so clip coordinates serve
// directly as screen coordinates.
TEST(ResultsClip, DrawsTheQuestionsBarsInAMultimediaWindowAndTogglesItsSettings)
{
    YDKPtr<YMSMultimediaClip> clip;
    ASSERT_TRUE(YVMCreateClip(YVM_CLIP_QUESTION_RESULTS, &clip));
    YDKPtr<YMSMultimediaClip> unknown;
    EXPECT_FALSE(YVMCreateClip(YOSGUID{1, 2, 3, {4}}, &unknown));
    YDKPtr<YWSWindow> top;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Results", 0, 0, 800, 600, 0x14000, 0, nullptr, &top));
    YDKPtr<YWSWindow> media;
    ASSERT_TRUE(g_oWindowFactory->CreateMultimediaWindow(L"RESULTS_FLASH_WINDOW", 0, 0, 800, 600, 20482, 0, top,
                                                         clip, &media));
    YDKPtr<YMSMultimediaPlayer> player;
    ASSERT_TRUE(media->GetPlayer(&player));
    float width = 0, height = 0;
    ASSERT_TRUE(player->GetSize(&width, &height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    // The property name is the root element's name, and its value is the whole XML text.
    ASSERT_TRUE(player->SetProperty(L"YM_VOTE_QUESTION_RESULT", kGoldenQuestion));
    ASSERT_TRUE(top->Show(1));

    // Columns: slot 760 / 5 = 152 wide, the bar 60 % of it, centred; base 560.
    const YVMResultsSettings defaults;
    // The settings' colours carry alpha in their top byte. The mask leaves the 24 colour bits that
    // are compared with screen pixels.
    const uint32_t bar = defaults.bar & 0xFFFFFF, accent = defaults.accent & 0xFFFFFF;
    const int base = 560;
    // Centre of column n: the 20 pixel margin, n slots of 152, then half a slot. Column 0 is at 96
    // and column 4 at 704.
    auto centre = [](int n) { return 20 + 152 * n + 76; };
    // Nothing is painted until the event loop runs, so the test pumps until a pixel just above the
    // base of column 0 has the bar colour. Measuring earlier could read an empty window.
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(centre(0), base - 5) == bar; }));
    // Column 1 is the correct answer and is drawn in the accent colour, so it is measured with
    // that colour and the others with the plain one.
    const int heights[] = {BarHeight(centre(0), base, bar), BarHeight(centre(1), base, accent),
                           BarHeight(centre(2), base, bar), BarHeight(centre(3), base, bar),
                           BarHeight(centre(4), base, bar)};
    const int counts[] = {12, 8, 5, 3, 2};
    // Heights are compared with the first column, not with fixed pixels. If the 12 votes gave 360
    // pixels, 8 would have to give 240 and 2 would give 60, each within 2 pixels.
    for (int n = 0; n < 5; ++n)
        EXPECT_NEAR(heights[n], heights[0] * counts[n] / 12.0, 2.0) << n;
    // The ratios alone would also hold if every height were 0, so the tallest bar needs a floor of
    // its own.
    EXPECT_GT(heights[0], 300);
    yoreltest::SaveScreen("results_clip.png", 0, 0, 800, 600);

    // Edit mode shows the toggles; a click on "names" changes the settings
    // text and announces it.
    YDKPtr<YOSEventSource> source;
    // The queue has to be listening before the click, or the announcement would have nowhere to
    // arrive.
    ASSERT_TRUE(player->GetEventSource(&source));
    YDKPtr<YOSEventQueue> queue;
    ASSERT_TRUE(g_oEventFactory->CreateEventQueue(&queue));
    ASSERT_TRUE(source->AddListener(queue));
    ASSERT_TRUE(player->SetProperty(L"YM_EDIT_MODE", L"TRUE"));
    media->Invalidate(1, nullptr);
    // The cast holds because the clip came from YVMCreateClip, whose player is the plug-in's own
    // class. Toggle 1 is "names"; the click goes 20 right and 10 down from its corner, to land
    // inside it.
    const YOSRECT names = static_cast<YVMResultsClipPlayer*>(player.Get())->ToggleRect(1);
    ASSERT_TRUE(yoreltest::Xdotool("mousemove " + std::to_string(int(names.left) + 20) + " " +
                                   std::to_string(int(names.top) + 10) + " sleep 0.05 click 1"));
    YDKPtr<YOSEvent> event;
    ASSERT_TRUE(PumpUntil([&] { return queue->Peek(&event) && !event.IsNull(); }));
    const YOS_EVENT_RECORD* record = event->GetData();
    EXPECT_EQ(YOSEventGroup(record->id), YMS_EVENT_GROUP_CLIP);
    EXPECT_EQ(YOSEventCode(record->id), YMS_EVENT_CLIP_NOTIFY);
    const auto* notify = reinterpret_cast<const YMS_CLIP_NOTIFY_EVENT_RECORD*>(record);
    EXPECT_STREQ(static_cast<YOSString*>(notify->nameAccessor(notify->name, 1))->GetBuffer(), YMS_PROPERTY_CHANGED);
    // The event's value is the name of the property that changed, not its new content. That is why
    // the text is fetched with GetProperty afterwards.
    EXPECT_STREQ(static_cast<YOSString*>(notify->valueAccessor(notify->value, 1))->GetBuffer(),
                 L"YM_VOTE_RESULT_PROPERTIES");
    YDKPtr<YOSString> text;
    ASSERT_TRUE(player->GetProperty(L"YM_VOTE_RESULT_PROPERTIES", &text));
    EXPECT_NE(std::wstring(text->GetBuffer()).find(L"names=off"), std::wstring::npos);
    yoreltest::SaveScreen("results_clip_edit.png", 0, 0, 800, 600);
    // The record and notify pointers were obtained from this event and must not be used past this
    // point.
    event.Release();
    source->RemoveListener(queue);
    media->Destroy();
    top->Destroy();
}
} // namespace

namespace
{
using yvmtest::ShownResults;

// Gives "x y" as xdotool's mousemove expects it, with fractions cut off.
std::string At(const YOSPOINT& point)
{
    return std::to_string(int(point.x)) + " " + std::to_string(int(point.y));
}

// A failed read or a null value gives "(none)", so a missing setting can be told apart from one
// that is stored but holds no text.
std::wstring StoredSettings(const wchar_t* name)
{
    YDKRegistryKey key(2, 1, YVM_RESULTS_KEY);
    YDKPtr<YOSString> value;
    return key.GetString(name, &value) && !value.IsNull() ? std::wstring(value->GetBuffer()) : L"(none)";
}
} // namespace

// The archive is bound once for the whole suite and not for each test. Stored settings are not
// reset here, so a test that depends on them has to set them itself.
class ResultsWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { yvmtest::BindResultsArchive(); }
    static void TearDownTestSuite() { yvmtest::UnbindResultsArchive(); }
};

TEST_F(ResultsWindow, ShowsTheBarsTogglesEditModeAndKeepsTheSettingsForItsKind)
{
    // A names=off left over from an earlier run would satisfy the later wait without any click,
    // and would break the check on the other kind.
    for (const wchar_t* name : {YVM_QUESTION_RESULT_SETTINGS, YVM_SESSION_RESULTS_SETTINGS})
        YDKRegistryKey(2, 1, YVM_RESULTS_KEY).SetString(name, L"");
    {
        // The block's end destroys this window, so the windows opened further down start from what
        // was stored and not from this one's state.
        ShownResults shown(YVMResultsKind::kQuestion, kGoldenQuestion);
        YWSWindow* dialog = shown.window->GetDialog();
        // 80 % of 1024 x 768 at the clip's 4:3.
        ASSERT_TRUE(PumpUntil([&] {
            // 80 % of 1024 x 768 is 819.2 x 614.4, hence one pixel of slack for rounding.
            float w = 0, h = 0;
            return dialog->GetSize(&w, &h) && std::abs(w - 819) <= 1 && std::abs(h - 614) <= 1;
        }));
        YDKPtr<YOSString> title;
        ASSERT_TRUE(dialog->GetText(&title));
        EXPECT_STREQ(title->GetBuffer(), L"Question Results");
        EXPECT_EQ(shown.Property(L"YM_BACKGROUND"), L"FALSE");
        EXPECT_EQ(shown.ButtonText(), L"Edit");

        // Five columns in the ratio of the counts, the correct one in the accent colour.
        yvmtest::ExpectRatio(shown.ColumnHeights({false, true, false, false, false}), {12, 8, 5, 3, 2});
        shown.Save("results_window.png");
        // A third of its size is its least.
        GtkWindow* top = yoreltest::TopLevelTitled("Question Results");
        ASSERT_NE(top, nullptr);
        // 100 x 100 is far below the least size, so the window must stop at its limit instead.
        ASSERT_TRUE(dialog->SetSize(100, 100));
        int least = 0, lowest = 0;
        ASSERT_TRUE(PumpUntil([&] {
            gtk_window_get_size(top, &least, &lowest);
            return least < 819;
        }));
        // A third of 819.2 x 614.4 is about 273.1 x 204.8. The wait above ends at any width below
        // 819, so the exact limit is checked here.
        EXPECT_NEAR(least, 273, 1);
        EXPECT_NEAR(lowest, 205, 1);
        // The first size is restored and waited for, because the client size and the click
        // positions below are taken from it.
        ASSERT_TRUE(dialog->SetSize(819, 614));
        ASSERT_TRUE(PumpUntil([&] {
            gtk_window_get_size(top, &least, &lowest);
            return least == 819;
        }));
        float mw = 0, mh = 0;
        shown.window->GetMultimediaWindow()->GetClientSize(&mw, &mh);

        // Space toggles the edit mode, and back.
        const YOSPOINT middle = shown.Screen(mw / 2, mh / 2);
        // The click comes first to give the clip the keyboard focus; without it the space key
        // could go elsewhere.
        ASSERT_TRUE(yoreltest::Xdotool("mousemove " + At(middle) + " sleep 0.05 click 1 sleep 0.05 key space"));
        ASSERT_TRUE(PumpUntil([&] { return shown.Property(L"YM_EDIT_MODE") == L"TRUE"; }));
        EXPECT_EQ(shown.ButtonText(), L"Save");
        ASSERT_TRUE(yoreltest::Xdotool("key space"));
        ASSERT_TRUE(PumpUntil([&] { return shown.Property(L"YM_EDIT_MODE") == L"FALSE"; }));
        EXPECT_EQ(shown.ButtonText(), L"Edit");
        // The third press leaves the edit mode on, which the click on the toggle below needs.
        ASSERT_TRUE(yoreltest::Xdotool("key space"));
        ASSERT_TRUE(PumpUntil([&] { return shown.Property(L"YM_EDIT_MODE") == L"TRUE"; }));

        // A click on the "names" toggle is stored while the window is open.
        const YOSRECT names = static_cast<YVMResultsClipPlayer*>(shown.window->GetPlayer())->ToggleRect(1);
        // Here the clip is inside a dialog somewhere on the screen, so its coordinates have to
        // pass through Screen before the pointer can use them.
        ASSERT_TRUE(yoreltest::Xdotool("mousemove " + At(shown.Screen(names.left + 20, names.top + 10)) +
                                       " sleep 0.05 click 1"));
        // The registry is read while the window is still open, which shows that the change is
        // stored at the click and not on closing.
        ASSERT_TRUE(PumpUntil([&] {
            return StoredSettings(YVM_QUESTION_RESULT_SETTINGS).find(L"names=off") != std::wstring::npos;
        }));
        shown.Save("results_window_edit.png");
        EXPECT_EQ(StoredSettings(YVM_SESSION_RESULTS_SETTINGS).find(L"names=off"), std::wstring::npos);
    }
    // The next window of the same kind shows them; the other kind does not.
    {
        // The question kind has names=off stored by now. A session window that still lacks it
        // shows that the two kinds keep separate settings.
        ShownResults session(YVMResultsKind::kSession, kGoldenSession);
        EXPECT_EQ(session.Property(L"YM_VOTE_RESULT_PROPERTIES").find(L"names=off"), std::wstring::npos);
        YDKPtr<YOSString> title;
        ASSERT_TRUE(session.window->GetDialog()->GetText(&title));
        EXPECT_STREQ(title->GetBuffer(), L"Session Results");
    }
    {
        ShownResults question(YVMResultsKind::kQuestion, kGoldenQuestion);
        EXPECT_NE(question.Property(L"YM_VOTE_RESULT_PROPERTIES").find(L"names=off"), std::wstring::npos);
    }
}

namespace
{
// Answers what Control+O opens: the file chooser picks the path and is
// accepted; each message box is counted and acknowledged.
class FileAnswerer
{
public:
    // A timer on the main loop does the work, so nothing is answered unless the test pumps events
    // or a dialog runs its own loop.
    explicit FileAnswerer(std::string path) : m_path(std::move(path))
    {
        m_source = g_timeout_add(20, &FileAnswerer::Tick, this);
    }
    // Tick returns G_SOURCE_CONTINUE each time, so the source is still there to remove. Left
    // running, it would call Tick with a dangling pointer.
    ~FileAnswerer() { g_source_remove(m_source); }
    // The timer holds this object's address, and a copy would remove the same source a second
    // time.
    FileAnswerer(const FileAnswerer&) = delete;
    FileAnswerer& operator=(const FileAnswerer&) = delete;

    bool seen = false;
    bool chosen = false;
    int boxes = 0;

private:
    // Looks through all mapped top-level windows every 20 ms. A file chooser takes at least two
    // ticks: one sets the file name, and a later one accepts once the chooser reports that same
    // name. A message box is answered on the tick that finds it.
    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<FileAnswerer*>(data);
        GList* all = gtk_window_list_toplevels();
        for (GList* item = all; item != nullptr; item = item->next)
        {
            GtkWidget* widget = GTK_WIDGET(item->data);
            // A window can stay mapped for a while after its response. The set keeps it from being
            // answered again and a message box from being counted twice.
            if (!gtk_widget_get_mapped(widget) || self->m_answered.count(widget) != 0)
                continue;
            if (GTK_IS_FILE_CHOOSER_DIALOG(widget))
            {
                self->seen = true;
                GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
                // GTK returns a newly allocated string, or null while nothing is selected. The
                // selection can take effect later than the call that sets it, so accepting at once
                // could return no file or another one.
                gchar* file = gtk_file_chooser_get_filename(chooser);
                const bool ready = file != nullptr && self->m_path == file;
                g_free(file);
                if (!ready)
                    gtk_file_chooser_set_filename(chooser, self->m_path.c_str());
                else
                {
                    self->m_answered.insert(widget);
                    self->chosen = true;
                    gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);
                }
            }
            else if (GTK_IS_MESSAGE_DIALOG(widget))
            {
                self->m_answered.insert(widget);
                ++self->boxes;
                gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
            }
        }
        // Only the list belongs to the caller; the windows in it do not.
        g_list_free(all);
        return G_SOURCE_CONTINUE;
    }

    const std::string m_path;
    std::set<GtkWidget*> m_answered;
    guint m_source = 0;
};
} // namespace

TEST_F(ResultsWindow, ResultsFilesAreReadByTheirMarkAndRefusedWhenTooSmallOrTooLarge)
{
    ShownResults shown(YVMResultsKind::kSession, L"");
    const std::string folder = CoreHome();
    // Binary mode keeps the bytes exactly as given, which the byte order mark needs. The path is
    // widened char by char, which suits ASCII paths.
    auto write = [&](const std::string& name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return std::wstring(path.begin(), path.end());
    };
    const std::string utf8 = "<YM_VOTE_SESSION_RESULT><CLASS NAME=\"7B\"><STUDENT NAME=\"J\xC3\xBCrgen\" SCORE=\"70\"/>"
                             "</CLASS></YM_VOTE_SESSION_RESULT>";
    // FF FE marks little-endian UTF-16, so the loop below writes the low byte first: "A" becomes
    // 41 00. Two bytes per character are enough because the text is ASCII.
    std::string utf16 = "\xFF\xFE";
    const std::wstring wide = L"<YM_VOTE_SESSION_RESULT><CLASS NAME=\"7B\"><STUDENT NAME=\"Ann\" SCORE=\"90\"/>"
                              L"</CLASS></YM_VOTE_SESSION_RESULT>";
    for (wchar_t c : wide)
        utf16 += std::string{char(c & 0xFF), char(c >> 8)};
    // "student" is the name shown after the row has run, whether its file was read or refused.
    struct Case
    {
        std::string name, bytes;
        bool read;
        const wchar_t* student;
    };
    const Case cases[] = {
        {"utf16.xml", utf16, true, L"Ann"},
        {"utf8.xml", utf8, true, L"J\u00FCrgen"},
        {"one.xml", "<", false, L"J\u00FCrgen"},
        {"huge.xml", std::string(5u * 1024 * 1024, ' '), false, L"J\u00FCrgen"},
    };
    // Control+O as a person types it, the file chosen in the file dialog; a
    // file that is refused gives a message box.
    float mw = 0, mh = 0;
    ASSERT_TRUE(shown.window->GetMultimediaWindow()->GetClientSize(&mw, &mh));
    const YOSPOINT middle = shown.Screen(mw / 2, mh / 2);
    ASSERT_TRUE(yoreltest::Xdotool("mousemove " + At(middle) + " sleep 0.05 click 1"));
    for (const Case& c : cases)
    {
        const std::wstring path = write(c.name, c.bytes);
        {
            // The answerer starts before the key is pressed, so it is already ticking when the
            // dialog opens. The inner block ends its timer before the next row makes its own.
            FileAnswerer answerer(folder + "/" + c.name);
            // A loaded X server can drop the key: pressed again, with the
            // focus given back first, until the file dialog shows.
            for (int attempt = 0; attempt < 4 && !answerer.seen; ++attempt)
            {
                if (attempt > 0)
                {
                    ASSERT_TRUE(yoreltest::Xdotool("mousemove " + At(middle) + " sleep 0.05 click 1"));
                }
                ASSERT_TRUE(yoreltest::Xdotool("key ctrl+o"));
                // The result is ignored on purpose: a timeout only leads to the next attempt, and
                // the assertion after the loop fails if no dialog ever came.
                PumpUntil([&] { return answerer.seen; }, std::chrono::seconds(15));
            }
            // The file dialog and a 5 MiB read take their time on a loaded machine.
            ASSERT_TRUE(PumpUntil([&] { return answerer.chosen && answerer.boxes == (c.read ? 0 : 1); },
                                  std::chrono::seconds(120)))
                << c.name;
            // For a good file the wait above is over as soon as the dialog is accepted, with 0
            // boxes. The extra 100 ms gives a wrongly shown message box time to appear before the
            // count is checked again.
            yoreltest::PumpFor(std::chrono::milliseconds(100));
            EXPECT_EQ(answerer.boxes, c.read ? 0 : 1) << c.name;
        }
        // The text is taken back from the window's clip and parsed afresh, so this checks what is
        // on show and not merely that the load reported success.
        const YVMResultsChart chart = YVMReadResultsChart(shown.Property(L"YM_VOTE_SESSION_RESULT").c_str());
        ASSERT_EQ(chart.bars.size(), 1u) << c.name;
        EXPECT_EQ(chart.bars[0].label, c.student) << c.name;
    }
    // The same files straight to the window.
    for (const Case& c : cases)
    {
        EXPECT_EQ(shown.window->LoadResultsFile(write(c.name, c.bytes).c_str()), c.read) << c.name;
        const YVMResultsChart chart = YVMReadResultsChart(shown.Property(L"YM_VOTE_SESSION_RESULT").c_str());
        ASSERT_EQ(chart.bars.size(), 1u) << c.name;
        EXPECT_EQ(chart.bars[0].label, c.student) << c.name;
    }
    EXPECT_FALSE(shown.window->LoadResultsFile(L"/nonexistent/results.xml"));
}

namespace
{
// A library clip of natural size 0 that plays itself, and a factory that
// finds it by its id and whose players open it (or not).
class EmptyPlayer final : public YVMClipPlayer
{
public:
    // The two zeros are the natural size given to the base class. "opens" is fixed at construction
    // and is what Open answers, whatever the clip.
    explicit EmptyPlayer(uint32_t opens = YMS_OPEN_OK) : YVMClipPlayer(0, 0), m_opens(opens) {}
    YOSBOOL Draw(YGSGraphics*) override { return 1; }
    uint32_t Open(YMSMultimediaClip*, const wchar_t*) override { return m_opens; }

private:
    const uint32_t m_opens;
};

class LibraryFactory final : public yoreldouble::Counted<YMSMultimediaFactory>
{
public:
    YOSBOOL CreateClip(const wchar_t*, const wchar_t*, const wchar_t*, uint32_t, YMSMultimediaClip** out) override
    {
        *out = nullptr;
        return 0;
    }
    // Knows the question results id alone; any other id gives null and 0. The clip it finds makes
    // its own players with the default YMS_OPEN_OK, so the "opens" field does not reach them.
    YOSBOOL FindClip(const YOSGUID& id, YMSMultimediaClip** out) override
    {
        *out = YOSIsEqualId(id, YVM_CLIP_QUESTION_RESULTS)
                   ? new yoreldouble::PlayingClip([] { return static_cast<YMSMultimediaPlayer*>(new EmptyPlayer()); })
                   : nullptr;
        return *out != nullptr;
    }
    // "opens" is read when the player is made, so a change to it affects later players and not
    // existing ones.
    YOSBOOL CreatePlayer(YMSMultimediaPlayer** out) override
    {
        *out = new EmptyPlayer(opens);
        return 1;
    }
    // What its players answer to Open: a movie needs Flash.
    uint32_t opens = YMS_OPEN_OK;
};
} // namespace

TEST_F(ResultsWindow, ALibraryClipComesFirstAndOneOfNoSizeGetsEightyPercentEachWay)
{
    // Keeps the real factory so that it can be put back at the end. The double must be in place
    // before a window is created, since the choice of clip depends on it.
    YDKPtr<YMSMultimediaFactory> kept = g_oMultimediaFactory;
    g_oMultimediaFactory.Attach(new LibraryFactory());
    {
        ShownResults shown(YVMResultsKind::kQuestion, kGoldenQuestion);
        // Starting from -1 shows that GetSize really wrote the 0.
        float width = -1, height = -1;
        ASSERT_TRUE(shown.window->GetPlayer()->GetSize(&width, &height));
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
        ASSERT_TRUE(shown.window->GetDialog()->GetSize(&width, &height));
        // A clip of size 0 has no proportions to keep, so each side is simply 80 % of the
        // screen's: 819.2 of 1024 and 614.4 of 768.
        EXPECT_NEAR(width, 819.2f, 0.5f);
        EXPECT_NEAR(height, 614.4f, 0.5f);
    }
    // A library movie no player opens: the plug-in's own clip.
    static_cast<LibraryFactory*>(g_oMultimediaFactory.Get())->opens = YMS_OPEN_NO_FLASH;
    {
        ShownResults shown(YVMResultsKind::kQuestion, kGoldenQuestion);
        float width = -1, height = -1;
        ASSERT_TRUE(shown.window->GetPlayer()->GetSize(&width, &height));
        // The library's players report 0 x 0, so the plug-in's own clip size proves that the
        // fallback is playing.
        EXPECT_EQ(width, YVM_RESULTS_CLIP_WIDTH);
        EXPECT_EQ(height, YVM_RESULTS_CLIP_HEIGHT);
    }
    g_oMultimediaFactory = kept;
    // Without the factory the plug-in's own clip plays.
    YDKPtr<YMSMultimediaClip> own;
    ASSERT_TRUE(YVMCreateClip(YVM_CLIP_QUESTION_RESULTS, &own));
    YDKPtr<YMSClipPlayerSource> source;
    EXPECT_TRUE(own.QueryInterface(source));
}

namespace
{
// Ends the dialog once its clip plays, from inside its modal loop.
gboolean EndOncePlaying(gpointer data)
{
    // The timer starts before the dialog exists, so the first ticks may find no player. The player
    // is tested first, and GetDialog is not used until there is one.
    auto* window = static_cast<YVMVoteViewResultsWindow*>(data);
    if (window->GetPlayer() == nullptr || !window->GetDialog()->IsVisible())
        return G_SOURCE_CONTINUE;
    window->GetDialog()->EndDialog(1);
    return G_SOURCE_REMOVE;
}
} // namespace

// Create hands over a reference that the test holds until the Release at the end. This lets it
// look at the window object after the modal loop and see that the player, the multimedia window
// and the button were let go.
TEST_F(ResultsWindow, RunModalShowsTheClipUntilTheDialogEndsAndLetsGoOfIt)
{
    YVMVoteViewResultsWindow* window = YVMVoteViewResultsWindow::Create(YVMResultsKind::kSession, kGoldenSession);
    YDKPtr<YOSInterface> asInterface;
    EXPECT_TRUE(window->QueryInterface(IID_YOSInterface, asInterface.Receive()));
    void* other = nullptr;
    EXPECT_FALSE(window->QueryInterface(IID_YWSWindow, &other));
    // The query added a reference of its own, which is given back before the modal run.
    asInterface.Release();
    // RunModal blocks until the dialog ends, so whatever ends it has to be scheduled beforehand.
    const guint timer = g_timeout_add(50, &EndOncePlaying, window);
    // The 1 is the value that EndOncePlaying passes to EndDialog.
    EXPECT_EQ(window->RunModal(nullptr), 1u);
    EXPECT_EQ(window->GetPlayer(), nullptr);
    EXPECT_EQ(window->GetMultimediaWindow(), nullptr);
    EXPECT_EQ(window->GetEditButton(), nullptr);
    // Normally the callback has already removed its source, and GLib complains about removing an
    // id that no longer exists. If the dialog ended some other way, the timer must go before
    // Release, because it holds the window's address.
    if (g_main_context_find_source_by_id(nullptr, timer) != nullptr)
        g_source_remove(timer);
    window->Release();
}
