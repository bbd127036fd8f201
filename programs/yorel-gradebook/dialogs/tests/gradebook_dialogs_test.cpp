// The class, student and session dialogs run modally over the fixture's
// vote model: xdotool clicks and types into them as a person does, steps
// from the main loop answer their message boxes, and the three dialogs are
// kept as screenshots under the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "ControlsTestSupport.h"
#include "GradebookFixture.h"
#include "PageDialogTestSupport.h"
#include "XdotoolHand.h"
#include "YDKEventManager.h"
#include "YDKServices.h"
#include "YSAAddClassDlg.h"
#include "YSAConfirmDeleteDlg.h"
#include "YSAAddSessionDlg.h"
#include "YSAAddStudentDlg.h"
#include "YSAGradebookFormat.h"
#include "YSAGradebookRoutines.h"
#include "YSASelectSerializerDlg.h"
#include "YorelCounted.h"

namespace
{
using pagedialogs::Script;
using yoreltest::PumpUntil;

YDKPtr<YVMManager> Manager()
{
    YDKPtr<YVMManager> manager;
    g_oRoot->GetInterface(IID_YVMManager, reinterpret_cast<void**>(manager.Receive()));
    return manager;
}

yoreltest::WindowSystemServices VoteModelServices()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YVMManager};
    services.runFlags = YOS_CORE_RUN_SERVICES;
    services.coreFlags = 1;
    return services;
}

class GradebookEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(YDKBindCoreServices(yoreltest::Process().core->Root(), L"app_gradebook.yrf"));
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        ASSERT_FALSE(Manager().IsNull());
        ASSERT_TRUE(gradebooktest::MakeGradebookFixture(Manager()));
    }
    void TearDown() override
    {
        YDKEventManager::UninitializeMessages();
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
        g_oStringTable.Release();
        g_oResource.Release();
    }
};

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", VoteModelServices()));
::testing::Environment* const g_gradebookEnvironment =
    ::testing::AddGlobalTestEnvironment(new GradebookEnvironment());

// The program's texts with some keys read otherwise.
class OverriddenStrings final : public yoreldouble::Counted<YOSStringTable, YOSResourceProperty>
{
public:
    OverriddenStrings(YOSStringTable* base, std::map<std::wstring, std::wstring> texts)
        : m_base(base), m_texts(std::move(texts))
    {
    }
    YOSBOOL GetPropertyName(YOSString** out) override { return m_base->GetPropertyName(out); }
    const wchar_t* GetString(const wchar_t* key) override
    {
        const auto it = m_texts.find(key != nullptr ? key : L"");
        return it != m_texts.end() ? it->second.c_str() : m_base->GetString(key);
    }

private:
    YDKPtr<YOSStringTable> m_base;
    std::map<std::wstring, std::wstring> m_texts;
};

std::wstring Text(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : L"";
}

std::string Narrow(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}

std::wstring TextOf(YWSWindow* window)
{
    YDKPtr<YOSString> text;
    if (window == nullptr || !window->GetText(&text) || text.IsNull())
        return std::wstring();
    return std::wstring(text->GetBuffer(), text->GetLength());
}

// A person at the dialog: the hand is xdotool, the eyes GTK's widgets.
class GradebookDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pDialog = nullptr; }

    YWSWindow* Dialog() const { return m_pDialog != nullptr ? m_pDialog->GetDialogWindow() : nullptr; }
    GtkWindow* Top() const
    {
        YWSWindow* dialog = Dialog();
        if (dialog == nullptr)
            return nullptr;
        const std::string title = Narrow(TextOf(dialog));
        return yoreltest::TopLevelTitled(title);
    }
    bool Shown() const { return Top() != nullptr && Dialog()->IsVisible(); }
    YDKPtr<YWSWindow> Control(const wchar_t* name) const
    {
        YDKPtr<YWSWindow> control;
        if (Dialog() != nullptr)
            Dialog()->GetControl(name, 1, &control);
        return control;
    }
    std::wstring Box(const wchar_t* name) const { return TextOf(Control(name)); }
    bool Enabled(const wchar_t* name) const
    {
        YDKPtr<YWSWindow> control = Control(name);
        return !control.IsNull() && control->IsEnabled() != 0;
    }
    // The GTK widget of an edit: the focus once the edit has it.
    GtkWidget* EditWidget(const wchar_t* name) const
    {
        YDKPtr<YWSWindow> edit = Control(name);
        if (edit.IsNull() || Top() == nullptr || !edit->SetFocus())
            return nullptr;
        return gtk_window_get_focus(Top());
    }
    // The drop-down whose items start with these texts.
    GtkWidget* Combo(const std::vector<std::string>& first) const
    {
        return pagedialogs::FindIn(GTK_WIDGET(Top()), [&](GtkWidget* widget) {
            if (!GTK_IS_COMBO_BOX(widget))
                return false;
            const std::vector<std::string> items = Items(widget);
            return items.size() >= first.size() && std::equal(first.begin(), first.end(), items.begin());
        });
    }
    static std::vector<std::string> Items(GtkWidget* combo)
    {
        std::vector<std::string> items;
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
        GtkTreeIter iter;
        for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
             more = gtk_tree_model_iter_next(model, &iter))
        {
            gchar* label = nullptr;
            gtk_tree_model_get(model, &iter, 1, &label, -1);
            items.push_back(label != nullptr ? label : "");
            g_free(label);
        }
        return items;
    }
    // The item chosen as the user chooses it.
    static bool ChooseIn(GtkWidget* combo, const std::string& text)
    {
        if (combo == nullptr)
            return false;
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
        GtkTreeIter iter;
        for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
             more = gtk_tree_model_iter_next(model, &iter))
        {
            gchar* label = nullptr;
            gtk_tree_model_get(model, &iter, 1, &label, -1);
            const bool same = label != nullptr && text == label;
            g_free(label);
            if (same)
            {
                gtk_combo_box_set_active_iter(GTK_COMBO_BOX(combo), &iter);
                return true;
            }
        }
        return false;
    }
    static std::string Chosen(GtkWidget* combo)
    {
        const int index = combo != nullptr ? gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) : -1;
        const std::vector<std::string> items = combo != nullptr ? Items(combo) : std::vector<std::string>();
        return index >= 0 && index < int(items.size()) ? items[index] : std::string();
    }
    // A click at the widget's middle.
    static bool Click(GtkWidget* widget)
    {
        if (widget == nullptr)
            return false;
        const GdkRectangle at = yoreltest::ScreenRect(widget);
        return yoreltest::Xdotool(yoreltest::MoveArguments(GdkPoint{at.x + at.width / 2, at.y + at.height / 2}) +
                                  " sleep 0.05 click 1");
    }
    // A click into the edit, its text selected and typed over (an empty
    // text clears it).
    bool TypeInto(const wchar_t* name, const std::string& text, int delay = 25)
    {
        GtkWidget* entry = EditWidget(name);
        if (entry == nullptr || !Click(entry) || !yoreltest::Xdotool("key --clearmodifiers ctrl+a BackSpace"))
            return false;
        return text.empty() || yoreltest::Xdotool("type --delay " + std::to_string(delay) + " -- '" + text + "'");
    }
    // A click on the button, not waited for: what it starts (a message box,
    // the dialog's end) runs in loops of its own, and the steps wait for it.
    bool ClickButton(const std::string& label)
    {
        GtkWidget* button = yoreltest::FindButton(GTK_WIDGET(Top()), label);
        if (button == nullptr)
            return false;
        const GdkRectangle at = yoreltest::ScreenRect(button);
        const std::string command =
            "xdotool " + yoreltest::MoveArguments(GdkPoint{at.x + at.width / 2, at.y + at.height / 2}) +
            " sleep 0.05 click 1 &";
        return std::system(command.c_str()) == 0;
    }
    // Waits for the edit to read the text.
    Script::Test Reads(const wchar_t* name, const std::wstring& text)
    {
        return [this, name, text] { return Shown() && Box(name) == text; };
    }
    // The shown message box's text, answered with the button.
    static std::string Answer(uint32_t button)
    {
        GtkWidget* box = yoreltest::ShownMessageDialog();
        if (box == nullptr)
            return std::string();
        gchar* text = nullptr;
        g_object_get(box, "text", &text, nullptr);
        const std::string result = text != nullptr ? text : "";
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(box), static_cast<gint>(button));
        return result;
    }
    static bool MessageShown() { return yoreltest::ShownMessageDialog() != nullptr; }
    void Screenshot(const std::string& name)
    {
        GtkWindow* top = Top();
        ASSERT_NE(top, nullptr);
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        int x = 0, y = 0, w = 0, h = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(top)), &x, &y);
        gdk_drawable_get_size(gtk_widget_get_window(GTK_WIDGET(top)), &w, &h);
        yoreltest::SaveScreen(name, x, y, w, h);
    }
    // A step that waits while another acts: an action's clicks and keys pump
    // the loop, and the next step must not start inside them.
    void Then(Script& script, const std::string& what, Script::Test ready, Script::Action act)
    {
        script.Then(
            what, [this, ready] { return !m_bActing && ready(); },
            [this, act] {
                m_bActing = true;
                act();
                m_bActing = false;
            });
    }
    template <class D> uint32_t Run(D& dialog, Script& script)
    {
        m_pDialog = &dialog;
        const uint32_t result = script.Run([&] { return dialog.DoModal(nullptr); });
        m_pDialog = nullptr;
        return result;
    }

    YSAGradebookDialog* m_pDialog = nullptr;
    bool m_bActing = false;
};

std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(' ');
    return begin == std::string::npos ? std::string() : text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

std::wstring Title(const wchar_t* key)
{
    return Text(key);
}

// ---- class dialog ---------------------------------------------------------

TEST_F(GradebookDialogTest, AClassNameKeepsItsBlanksAndAnotherClassesNameIsRefused)
{
    YSAAddClassDlg dialog(Title(L"STR_ADD_CLASS").c_str());
    Script script;
    Then(script, "shown", [&] { return Shown(); }, [&] {
        EXPECT_FALSE(Enabled(L"BUTTON_OK"));
        EXPECT_TRUE(TypeInto(L"EDIT_CLASS_NAME", "   "));
    });
    Then(script, "blanks only", Reads(L"EDIT_CLASS_NAME", L"   "), [&] {
        EXPECT_FALSE(Enabled(L"BUTTON_OK"));
        // OK by its command too: nothing, no message.
        dialog.OnWindowCommand(Dialog(), YWS_ID_OK);
        EXPECT_FALSE(MessageShown());
        EXPECT_TRUE(TypeInto(L"EDIT_CLASS_NAME", "apple"));
    });
    Then(script, "a taken name", Reads(L"EDIT_CLASS_NAME", L"apple"), [&] {
        EXPECT_TRUE(Enabled(L"BUTTON_OK"));
        EXPECT_TRUE(ClickButton("Add"));
    });
    Then(script, "refused", [] { return MessageShown(); }, [&] {
        EXPECT_EQ(Answer(YWS_MB_OK), Narrow(Text(L"STR_ERROR_CLASS_EXISTS")));
    });
    Then(script, "still open", [&] { return !MessageShown() && Shown(); }, [&] {
        EXPECT_EQ(Box(L"EDIT_CLASS_NAME"), L"apple");
        EXPECT_TRUE(TypeInto(L"EDIT_CLASS_NAME", "  pear tree "));
    });
    Then(script, "blanks around", Reads(L"EDIT_CLASS_NAME", L"  pear tree "), [&] {
        Screenshot("gradebook_add_class_dialog.png");
        EXPECT_TRUE(ClickButton("Add"));
    });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
    EXPECT_EQ(dialog.GetClassName(), L"  pear tree ");
}

TEST_F(GradebookDialogTest, AClassNameOf250CharactersIsTheLongestThatCanBeTyped)
{
    YSAAddClassDlg dialog(Title(L"STR_ADD_CLASS").c_str());
    const std::string typed(251, 'q');
    Script script;
    Then(script, "shown", [&] { return Shown(); }, [&] { EXPECT_TRUE(TypeInto(L"EDIT_CLASS_NAME", typed, 2)); });
    Then(script, "typed", [&] { return Shown() && Box(L"EDIT_CLASS_NAME").size() >= 250; }, [&] {
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        EXPECT_TRUE(ClickButton("Add"));
    });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
    EXPECT_EQ(dialog.GetClassName(), std::wstring(250, L'q'));
}

TEST_F(GradebookDialogTest, EditingAClassSkipsTheCheckForItsOwnNameAndComparesOthersExactly)
{
    {
        // Unchanged: 1 at once, even though the name is taken (by itself).
        YSAAddClassDlg dialog(Title(L"STR_EDIT_CLASS").c_str());
        dialog.SetClassName(L"apple");
        Script script;
        Then(script, "shown", Reads(L"EDIT_CLASS_NAME", L"apple"), [&] {
            EXPECT_TRUE(Enabled(L"BUTTON_OK"));
            EXPECT_TRUE(ClickButton(Narrow(Text(L"STR_OK"))));
        });
        EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
        EXPECT_EQ(dialog.GetClassName(), L"apple");
    }
    {
        // Another class's name letter for letter is refused; a case change
        // of one's own name is no duplicate.
        YSAAddClassDlg dialog(Title(L"STR_EDIT_CLASS").c_str());
        dialog.SetClassName(L"apple");
        Script script;
        Then(script, "shown", Reads(L"EDIT_CLASS_NAME", L"apple"),
                    [&] { EXPECT_TRUE(TypeInto(L"EDIT_CLASS_NAME", "Banana")); });
        Then(script, "typed", Reads(L"EDIT_CLASS_NAME", L"Banana"), [&] { EXPECT_TRUE(ClickButton("OK")); });
        Then(script, "refused", [] { return MessageShown(); }, [&] {
            EXPECT_EQ(Answer(YWS_MB_OK), Narrow(Text(L"STR_ERROR_CLASS_EXISTS")));
        });
        Then(script, "still open", [&] { return !MessageShown() && Shown(); },
                    [&] { EXPECT_TRUE(TypeInto(L"EDIT_CLASS_NAME", "APPLE")); });
        Then(script, "case only", Reads(L"EDIT_CLASS_NAME", L"APPLE"), [&] { EXPECT_TRUE(ClickButton("OK")); });
        EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
        EXPECT_EQ(dialog.GetClassName(), L"APPLE");
    }
}

// ---- student dialog -------------------------------------------------------

TEST_F(GradebookDialogTest, TheStudentDialogsNumberBoxHandsetsAndNamesAsTyped)
{
    struct Case
    {
        const char* first;
        const char* last;
        const char* number;
        const char* handset;
        int32_t studentId;
        int32_t handsetId;
        int32_t preset = -1;
    };
    const Case cases[] = {
        {"Gus", "", "12a", "1", 12, 0},
        {"", "Hale", "007", nullptr, 7, -1},
        {" Ivy ", " Moss ", "", "64", -1, 63},
        {"Jo", "", "", "Assign automatically", -1, -1, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.first) + "|" + c.last);
        YSAAddStudentDlg dialog(Title(L"STR_ADD_STUDENT").c_str(), L"apple");
        dialog.SetHandsetID(c.preset);
        Script script;
        Then(script, "shown", [&] { return Shown(); }, [&] {
            EXPECT_FALSE(Enabled(L"BUTTON_OK"));
            GtkWidget* handsets = Combo({Narrow(Text(L"STR_AUTO_ASSIGN")), "1", "2"});
            ASSERT_NE(handsets, nullptr);
            const std::vector<std::string> items = Items(handsets);
            ASSERT_EQ(items.size(), 65u);
            EXPECT_EQ(items[64], "64");
            EXPECT_EQ(Chosen(handsets),
                      c.preset < 0 ? Narrow(Text(L"STR_AUTO_ASSIGN")) : std::to_string(c.preset + 1));
            EXPECT_TRUE(TypeInto(L"EDIT_FIRST_NAME", "  "));
            EXPECT_TRUE(TypeInto(L"EDIT_LAST_NAME", " "));
        });
        Then(script, "blank names", Reads(L"EDIT_LAST_NAME", L" "), [&] {
            EXPECT_FALSE(Enabled(L"BUTTON_OK"));
            EXPECT_TRUE(TypeInto(L"EDIT_FIRST_NAME", c.first));
            EXPECT_TRUE(TypeInto(L"EDIT_LAST_NAME", c.last));
            EXPECT_TRUE(TypeInto(L"EDIT_STUDENT_NUMBER", c.number));
        });
        std::wstring digits;
        for (const char* p = c.number; *p != 0; ++p)
            if (*p >= '0' && *p <= '9')
                digits += wchar_t(*p);
        // Every box as typed: on a loaded machine the keys are still on
        // their way when the typing program ends.
        const auto wide = [](const char* text) { return std::wstring(text, text + std::strlen(text)); };
        const Script::Test first = Reads(L"EDIT_FIRST_NAME", wide(c.first));
        const Script::Test last = Reads(L"EDIT_LAST_NAME", wide(c.last));
        const Script::Test number = Reads(L"EDIT_STUDENT_NUMBER", digits);
        Then(script, "typed", [&] { return first() && last() && number(); }, [&] {
            yoreltest::PumpFor(std::chrono::milliseconds(200));
            EXPECT_EQ(Box(L"EDIT_STUDENT_NUMBER"), digits);
            EXPECT_TRUE(Enabled(L"BUTTON_OK"));
            if (c.handset != nullptr)
            {
                EXPECT_TRUE(ChooseIn(Combo({Narrow(Text(L"STR_AUTO_ASSIGN"))}), c.handset));
                EXPECT_EQ(Chosen(Combo({Narrow(Text(L"STR_AUTO_ASSIGN"))})), c.handset);
            }
            if (c.handset != nullptr && std::string(c.handset) == "1")
                Screenshot("gradebook_add_student_dialog.png");
            EXPECT_TRUE(ClickButton("Add"));
        });
        EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
        EXPECT_EQ(Narrow(dialog.GetFirstName()), Trim(c.first));
        EXPECT_EQ(Narrow(dialog.GetLastName()), Trim(c.last));
        EXPECT_EQ(dialog.GetStudentID(), c.studentId);
        EXPECT_EQ(dialog.GetHandsetID(), c.handsetId);
    }
}
TEST_F(GradebookDialogTest, ACaseChangeInEditModeWarnsAndYesStoresTheNamesAsTyped)
{
    YSAAddStudentDlg dialog(Title(L"STR_EDIT_STUDENT").c_str(), L"apple");
    dialog.SetFirstName(L"Anna");
    dialog.SetLastName(L"Smith");
    dialog.SetStudentID(41);
    dialog.SetHandsetID(70);
    Script script;
    Then(script, "shown", Reads(L"EDIT_FIRST_NAME", L"Anna"), [&] {
        EXPECT_TRUE(Enabled(L"BUTTON_OK"));
        EXPECT_EQ(Box(L"EDIT_STUDENT_NUMBER"), L"41");
        // 70 has no item: the automatic one shows.
        EXPECT_EQ(Chosen(Combo({Narrow(Text(L"STR_AUTO_ASSIGN"))})), Narrow(Text(L"STR_AUTO_ASSIGN")));
        EXPECT_TRUE(TypeInto(L"EDIT_FIRST_NAME", "anna"));
    });
    Then(script, "typed", Reads(L"EDIT_FIRST_NAME", L"anna"), [&] { EXPECT_TRUE(ClickButton("OK")); });
    Then(script, "warned", [] { return MessageShown(); }, [&] {
        EXPECT_EQ(Answer(YWS_MB_NO), Narrow(Text(L"STR_WARNING_STUDENT_EXISTS")));
    });
    Then(script, "No keeps it open", [&] { return !MessageShown() && Shown(); },
                [&] { EXPECT_TRUE(ClickButton("OK")); });
    Then(script, "warned again", [] { return MessageShown(); }, [&] { Answer(YWS_MB_YES); });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
    EXPECT_EQ(dialog.GetFirstName(), L"anna");
    EXPECT_EQ(dialog.GetLastName(), L"Smith");
    EXPECT_EQ(dialog.GetStudentID(), 41);
    // Not picked: the handset stays.
    EXPECT_EQ(dialog.GetHandsetID(), 70);
}

TEST_F(GradebookDialogTest, YesToTheMergeQuestionEndsWithThreeAndTheStudentItFound)
{
    YDKPtr<YVMStudent> finn = FindStudentByName(Manager(), L"Finn", L"Lee");
    ASSERT_FALSE(finn.IsNull());
    YSAAddStudentDlg dialog(Title(L"STR_ADD_STUDENT").c_str(), L"apple");
    Script script;
    Then(script, "shown", [&] { return Shown(); }, [&] {
        EXPECT_TRUE(TypeInto(L"EDIT_FIRST_NAME", "finn"));
        EXPECT_TRUE(TypeInto(L"EDIT_LAST_NAME", "lee"));
        EXPECT_TRUE(TypeInto(L"EDIT_CITY", "Elsewhere"));
    });
    Then(script, "typed", Reads(L"EDIT_CITY", L"Elsewhere"), [&] { EXPECT_TRUE(ClickButton("Add")); });
    Then(script, "asked", [] { return MessageShown(); }, [&] {
        EXPECT_EQ(Answer(YWS_MB_CANCEL), Narrow(Text(L"STR_WARNING_MERGE_STUDENT")));
    });
    Then(script, "Cancel keeps it open", [&] { return !MessageShown() && Shown(); },
                [&] { EXPECT_TRUE(ClickButton("Add")); });
    Then(script, "asked again", [] { return MessageShown(); }, [&] { Answer(YWS_MB_YES); });
    EXPECT_EQ(Run(dialog, script), YSAAddStudentDlg::kResultMerge);
    ASSERT_FALSE(dialog.GetMatchedStudent().IsNull());
    EXPECT_EQ(dialog.GetMatchedStudent().Get(), finn.Get());
    EXPECT_EQ(dialog.GetFirstName(), L"finn");
    EXPECT_EQ(dialog.GetCity(), L"Elsewhere");
}

// ---- session dialog -------------------------------------------------------

// ---- delete confirmation -------------------------------------------------

TEST_F(GradebookDialogTest, OnlyTheExactDeleteWordEnablesOk)
{
    const std::wstring message = Text(L"STR_DELETE_STUDENT_MESSAGE");
    const std::string word = Narrow(Text(L"STR_DELETE"));
    ASSERT_EQ(word, "Delete");
    std::string lower = word, upper = word;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    YSAConfirmDeleteDlg dialog(message.c_str());
    Script script;
    Then(script, "shown", [&] { return Shown(); }, [&] {
        EXPECT_EQ(TextOf(Control(L"TEXT_WARNING_MESSAGE")), message);
        EXPECT_FALSE(Enabled(L"BUTTON_OK")) << "an empty box";
        EXPECT_TRUE(TypeInto(L"EDIT_CONFIRM_DELETE", lower));
    });
    // Other cases and blanks around the word leave OK greyed; one more
    // letter greys it again.
    const std::vector<std::pair<std::string, bool>> cases = {
        {lower, false}, {upper, false}, {" " + word, false}, {word + " ", false},
        {word, true},   {word + "s", false}, {word, true}};
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const std::wstring typed = YDKFromUTF8(cases[i].first.c_str());
        const std::string next = i + 1 < cases.size() ? cases[i + 1].first : std::string();
        const bool expected = cases[i].second;
        Then(script, "typed " + cases[i].first, Reads(L"EDIT_CONFIRM_DELETE", typed), [&, expected, next, i] {
            EXPECT_EQ(Enabled(L"BUTTON_OK"), expected) << "'" << cases[i].first << "'";
            if (!next.empty())
            {
                EXPECT_TRUE(TypeInto(L"EDIT_CONFIRM_DELETE", next));
            }
        });
    }
    Then(script, "confirmed", [&] { return Shown() && Enabled(L"BUTTON_OK"); }, [&] {
        Screenshot("gradebook_confirm_delete_dialog.png");
        EXPECT_TRUE(ClickButton(Narrow(Text(L"STR_OK"))));
    });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);

    // Closed by the window's close box: a refusal.
    YSAConfirmDeleteDlg closed(message.c_str());
    Script closing;
    Then(closing, "shown", [&] { return Shown(); }, [&] {
        EXPECT_FALSE(Enabled(L"BUTTON_OK"));
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(Top()))));
        event->any.send_event = TRUE;
        gtk_main_do_event(event);
        gdk_event_free(event);
    });
    EXPECT_EQ(Run(closed, closing), YWS_RESULT_CANCEL);
}

// ---- export kind chooser ------------------------------------------------

// The chooser opens on its first row with that row's description and OK
// enabled; a click on another row shows its description and OK returns its
// name; with no row selected OK is greyed.
TEST_F(GradebookDialogTest, TheExportChooserStartsOnItsFirstRowAndOkReturnsTheClickedOne)
{
    YSASelectSerializerDlg dialog;
    dialog.SetTitle(Text(L"STR_EXPORT_CLASS"));
    dialog.AddSerializer(L"Class results", L"Per student");
    dialog.AddSerializer(L"Gradebook archive", L"Everything");
    const auto view = [&]() -> GtkWidget* {
        return Top() == nullptr ? nullptr : pagedialogs::FindIn(GTK_WIDGET(Top()), [](GtkWidget* widget) {
            return GTK_IS_TREE_VIEW(widget);
        });
    };
    // A click on a row as a person makes it, Control held to take it back.
    const auto clickRow = [&](int index, bool control) {
        GtkTreeView* tree = GTK_TREE_VIEW(view());
        GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
        GdkRectangle cell{};
        gtk_tree_view_get_cell_area(tree, path, nullptr, &cell);
        gtk_tree_path_free(path);
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_tree_view_get_bin_window(tree), &x, &y);
        return yoreltest::Xdotool(yoreltest::MoveArguments(GdkPoint{x + 20, y + cell.y + cell.height / 2}) +
                                  (control ? " sleep 0.05 keydown ctrl click 1 keyup ctrl" : " sleep 0.05 click 1"));
    };
    Script script;
    Then(script, "shown", [&] { return Shown() && view() != nullptr; }, [&] {
        EXPECT_EQ(Box(L"TEXT_DESCRIPTION"), L"Per student");
        EXPECT_TRUE(Enabled(L"BUTTON_OK"));
        EXPECT_EQ(TextOf(Dialog()), Text(L"STR_EXPORT_CLASS"));
        EXPECT_TRUE(clickRow(1, false));
    });
    Then(script, "second row", [&] { return Shown() && Box(L"TEXT_DESCRIPTION") == L"Everything"; }, [&] {
        Screenshot("gradebook_select_serializer_dialog.png");
        EXPECT_TRUE(Enabled(L"BUTTON_OK"));
        EXPECT_TRUE(clickRow(1, true));
    });
    // Nothing selected: no description, OK greyed.
    Then(script, "none", [&] { return Shown() && Box(L"TEXT_DESCRIPTION").empty(); }, [&] {
        EXPECT_FALSE(Enabled(L"BUTTON_OK"));
        EXPECT_TRUE(clickRow(1, false));
    });
    Then(script, "again", [&] { return Shown() && Enabled(L"BUTTON_OK"); }, [&] {
        EXPECT_EQ(Box(L"TEXT_DESCRIPTION"), L"Everything");
        EXPECT_TRUE(ClickButton(Narrow(Text(L"STR_OK"))));
    });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
    EXPECT_EQ(dialog.GetSelectedName(), L"Gradebook archive");
    EXPECT_EQ(dialog.GetRows().size(), 2u);

    // Cancel: no name.
    YSASelectSerializerDlg cancelled;
    cancelled.AddSerializer(L"Student list", L"All students");
    Script cancelling;
    Then(cancelling, "shown", [&] { return Shown(); }, [&] {
        EXPECT_TRUE(ClickButton(Narrow(Text(L"STR_DIALOG_CANCEL"))));
    });
    EXPECT_EQ(Run(cancelled, cancelling), YWS_RESULT_CANCEL);
    EXPECT_EQ(cancelled.GetSelectedName(), L"");
}

YOS_SYSTEM_TIME Day(int year, int month, int day)
{
    YOS_SYSTEM_TIME date{};
    date.year = uint16_t(year);
    date.month = uint16_t(month);
    date.day = uint16_t(day);
    return date;
}

int ThisYear()
{
    return g_oSystem->GetLocalTime().year;
}

class GradebookSessionDialogTest : public GradebookDialogTest
{
protected:
    GtkWidget* Types() const { return Combo({"Homework", "Other", "Test"}); }
    GtkWidget* Months() const { return DateCombo(12, 12); }
    GtkWidget* Years() const { return Combo({std::to_string(ThisYear())}); }
    GtkWidget* Days() const { return DateCombo(28, 31); }
    // The list counting from 1 with that many items.
    GtkWidget* DateCombo(size_t fewest, size_t most) const
    {
        return pagedialogs::FindIn(GTK_WIDGET(Top()), [&](GtkWidget* widget) {
            if (!GTK_IS_COMBO_BOX(widget))
                return false;
            const std::vector<std::string> items = Items(widget);
            return items.size() >= fewest && items.size() <= most && items[0] == "1";
        });
    }
    static int Left(GtkWidget* widget) { return widget != nullptr ? yoreltest::ScreenRect(widget).x : -1; }
};

TEST_F(GradebookSessionDialogTest, TheDateListsFollowTheLocalesOrder)
{
    struct Case
    {
        const wchar_t* order;
        int month, day, year; // ranks from the left
    };
    const Case cases[] = {{L"DMY", 1, 0, 2}, {L"YMD", 1, 2, 0}, {L"MDY", 0, 1, 2}, {L"Y-M-D", 0, 1, 2}};
    YDKPtr<YOSStringTable> saved = g_oStringTable;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.order));
        g_oStringTable.Attach(new OverriddenStrings(saved, {{L"STR_DATE_ORDER_FORMAT", c.order}}));
        YSAAddSessionDlg dialog(Title(L"STR_ADD_SESSION").c_str(), L"apple", YOS_SYSTEM_TIME{}, 0, false);
        Script script;
        Then(script, "shown", [&] { return Shown() && Days() != nullptr; }, [&] {
            std::vector<std::pair<int, int>> lefts = {
                {Left(Months()), 0}, {Left(Days()), 1}, {Left(Years()), 2}};
            std::sort(lefts.begin(), lefts.end());
            int rank[3] = {};
            for (int i = 0; i < 3; ++i)
                rank[lefts[i].second] = i;
            EXPECT_EQ(rank[0], c.month);
            EXPECT_EQ(rank[1], c.day);
            EXPECT_EQ(rank[2], c.year);
            if (std::wstring(c.order) == L"DMY")
                Screenshot("gradebook_add_session_dialog_dmy.png");
            EXPECT_TRUE(ClickButton("Cancel"));
        });
        EXPECT_EQ(Run(dialog, script), YWS_RESULT_CANCEL);
    }
    g_oStringTable = saved;
}

TEST_F(GradebookSessionDialogTest, ATypeChoiceProposesTheNextFreeNameOnTheChosenDay)
{
    YDKPtr<YVMClass> apple;
    for (const YDKPtr<YVMClass>& owner : YSAClassesOf(Manager()))
    {
        std::wstring name;
        if (YSAClassName(owner, &name) && name == L"apple")
            apple = owner;
    }
    ASSERT_FALSE(apple.IsNull());
    const YOS_SYSTEM_TIME day = Day(ThisYear(), 4, 20);
    const std::wstring test = Text(L"STR_SESSION_TYPE_TEST");
    const std::wstring second = YSAFormatText(L"STR_SESSION_NAME_FORMAT", {test, L"2"});
    const std::wstring third = YSAFormatText(L"STR_SESSION_NAME_FORMAT", {test, L"3"});
    YDKPtr<YVMSession> one, two;
    ASSERT_TRUE(apple->CreateSession(test.c_str(), YVM_SESSION_TEST, day, &one));
    ASSERT_TRUE(apple->CreateSession(second.c_str(), YVM_SESSION_TEST, day, &two));
    YSAAddSessionDlg dialog(Title(L"STR_ADD_SESSION").c_str(), L"apple", day, 0, false);
    Script script;
    Then(script, "shown", [&] { return Shown() && Types() != nullptr; }, [&] {
        // The session's type without a name: its text, unproposed.
        EXPECT_EQ(Box(L"EDIT_SESSION_NAME"), test);
        EXPECT_EQ(Chosen(Types()), Narrow(test));
        EXPECT_EQ(Box(L"EDIT_POINTS"), L"");
        EXPECT_FALSE(Enabled(L"BUTTON_OK"));
        EXPECT_TRUE(ChooseIn(Types(), "Homework"));
        EXPECT_EQ(Box(L"EDIT_SESSION_NAME"), L"Homework");
        EXPECT_TRUE(ChooseIn(Types(), Narrow(test)));
        EXPECT_EQ(Box(L"EDIT_SESSION_NAME"), third);
        EXPECT_TRUE(TypeInto(L"EDIT_POINTS", "12.5"));
    });
    Then(script, "points", Reads(L"EDIT_POINTS", L"12.5"), [&] {
        EXPECT_TRUE(Enabled(L"BUTTON_OK"));
        Screenshot("gradebook_add_session_dialog.png");
        // The taken name is refused on this day.
        EXPECT_TRUE(TypeInto(L"EDIT_SESSION_NAME", Narrow(second)));
    });
    Then(script, "taken", Reads(L"EDIT_SESSION_NAME", second), [&] { EXPECT_TRUE(ClickButton("Add")); });
    Then(script, "refused", [] { return MessageShown(); }, [&] {
        EXPECT_EQ(Answer(YWS_MB_OK), Narrow(Text(L"STR_ERROR_SESSION_EXISTS")));
    });
    Then(script, "still open", [&] { return !MessageShown() && Shown(); }, [&] {
        EXPECT_TRUE(ChooseIn(Types(), "Other"));
        EXPECT_TRUE(ChooseIn(Types(), Narrow(test)));
    });
    Then(script, "proposed", Reads(L"EDIT_SESSION_NAME", third), [&] { EXPECT_TRUE(ClickButton("Add")); });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
    EXPECT_EQ(dialog.GetSessionName(), third);
    EXPECT_EQ(dialog.GetSessionType(), YSAAddSessionDlg::kTypeTest);
    EXPECT_FLOAT_EQ(dialog.GetPoints(), 12.5f);
    EXPECT_TRUE(IsSameDate(dialog.GetDate(), day));
    EXPECT_EQ(dialog.GetDate().hour, 0);
    apple->DeleteSession(one);
    apple->DeleteSession(two);
}

TEST_F(GradebookSessionDialogTest, ThePointsBoxTakesPlainDecimalsAndZeroPointsWarn)
{
    YSAAddSessionDlg dialog(Title(L"STR_ADD_SESSION").c_str(), L"apple", Day(ThisYear(), 5, 4), 0, false);
    Script script;
    Then(script, "shown", [&] { return Shown(); }, [&] { EXPECT_TRUE(TypeInto(L"EDIT_POINTS", ".")); });
    Then(script, "a point", Reads(L"EDIT_POINTS", L"."), [&] {
        EXPECT_FALSE(Enabled(L"BUTTON_OK"));
        EXPECT_TRUE(TypeInto(L"EDIT_POINTS", ".5"));
    });
    Then(script, ".5", Reads(L"EDIT_POINTS", L".5"), [&] {
        EXPECT_TRUE(Enabled(L"BUTTON_OK"));
        EXPECT_TRUE(TypeInto(L"EDIT_POINTS", "5."));
    });
    Then(script, "5.", Reads(L"EDIT_POINTS", L"5."), [&] {
        EXPECT_TRUE(Enabled(L"BUTTON_OK"));
        // A sign and a second point are taken back; past six nothing is typed.
        EXPECT_TRUE(TypeInto(L"EDIT_POINTS", "-5.2.1234567"));
    });
    Then(script, "taken back", Reads(L"EDIT_POINTS", L"5.2123"),
         [&] { EXPECT_TRUE(TypeInto(L"EDIT_POINTS", "0")); });
    Then(script, "0", Reads(L"EDIT_POINTS", L"0"), [&] { EXPECT_TRUE(ClickButton("Add")); });
    Then(script, "warned for 0", [] { return MessageShown(); }, [&] {
        EXPECT_EQ(Answer(YWS_MB_OK), Narrow(Text(L"STR_WARNING_POINTS_IS_ZERO")));
    });
    Then(script, "open after 0", [&] { return !MessageShown() && Shown(); },
         [&] { EXPECT_TRUE(TypeInto(L"EDIT_POINTS", "0.000")); });
    Then(script, "zero", Reads(L"EDIT_POINTS", L"0.000"), [&] { EXPECT_TRUE(ClickButton("Add")); });
    Then(script, "warned", [] { return MessageShown(); }, [&] {
        EXPECT_EQ(Answer(YWS_MB_OK), Narrow(Text(L"STR_WARNING_POINTS_IS_ZERO")));
    });
    Then(script, "still open", [&] { return !MessageShown() && Shown(); },
                [&] { EXPECT_TRUE(TypeInto(L"EDIT_POINTS", "0.01")); });
    Then(script, "0.01", Reads(L"EDIT_POINTS", L"0.01"), [&] { EXPECT_TRUE(ClickButton("Add")); });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
    EXPECT_FLOAT_EQ(dialog.GetPoints(), 0.01f);
}

TEST_F(GradebookSessionDialogTest, TheDayListHoldsTheChosenMonthsDays)
{
    const int leap = ThisYear() - ThisYear() % 4;   // within the ten years
    const int plain = leap + 1 <= ThisYear() ? leap + 1 : leap - 1;
    YSAAddSessionDlg dialog(Title(L"STR_ADD_SESSION").c_str(), L"apple", Day(plain, 1, 31), 3, false);
    Script script;
    Then(script, "shown", [&] { return Shown() && Days() != nullptr; }, [&] {
        EXPECT_EQ(Items(Days()).size(), 31u);
        EXPECT_EQ(Chosen(Days()), "31");
        EXPECT_TRUE(ChooseIn(Months(), "2"));
        EXPECT_EQ(Items(Days()).size(), 28u);
        EXPECT_EQ(Chosen(Days()), "28");
        EXPECT_TRUE(ChooseIn(Years(), std::to_string(leap)));
        EXPECT_EQ(Items(Days()).size(), 29u);
        EXPECT_EQ(Chosen(Days()), "28");
        EXPECT_TRUE(TypeInto(L"EDIT_POINTS", "3"));
    });
    Then(script, "points", Reads(L"EDIT_POINTS", L"3"), [&] { EXPECT_TRUE(ClickButton("Add")); });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
    EXPECT_TRUE(IsSameDate(dialog.GetDate(), Day(leap, 2, 28)));
}

TEST_F(GradebookSessionDialogTest, EditingKeepsTheNameAndDateAndAnOldYearStoresNone)
{
    YSAAddSessionDlg dialog(Title(L"STR_EDIT_SESSION").c_str(), L"apple", YOS_SYSTEM_TIME{}, 7.005f, false);
    dialog.SetSessionName(L"Quiz 1");
    dialog.SetSessionType(YSAAddSessionDlg::kTypeHomework);
    dialog.SetDate(Day(ThisYear() - 10, 3, 2));
    Script script;
    Then(script, "shown", Reads(L"EDIT_SESSION_NAME", L"Quiz 1"), [&] {
        EXPECT_EQ(Box(L"EDIT_POINTS"), L"7.01");
        EXPECT_EQ(Chosen(Types()), "Homework");
        EXPECT_EQ(Chosen(Years()), "");
        EXPECT_FALSE(Enabled(L"DROP_DOWN_DATE_MONTH"));
        EXPECT_FALSE(Enabled(L"DROP_DOWN_DATE_DAY"));
        EXPECT_FALSE(Enabled(L"DROP_DOWN_DATE_YEAR"));
        EXPECT_TRUE(ChooseIn(Types(), "Test"));
        EXPECT_EQ(Box(L"EDIT_SESSION_NAME"), L"Quiz 1");
        EXPECT_TRUE(ClickButton("OK"));
    });
    EXPECT_EQ(Run(dialog, script), YWS_RESULT_OK);
    EXPECT_EQ(dialog.GetSessionType(), YSAAddSessionDlg::kTypeTest);
    EXPECT_FLOAT_EQ(dialog.GetPoints(), 7.01f);
    EXPECT_EQ(dialog.GetDate().year, 0);
    EXPECT_EQ(dialog.GetDate().month, 3);
}
} // namespace
