// The page view's ACTIONS and HYPERLINK commands through the plug-in's own
// actions dialog: a selected rectangle gets a typed web address as its
// click's hyperlink in one undo step, and HYPERLINK opens on that entry.
#include <string>

#include "PageDialogTestSupport.h"
#include "PageViewFixture.h"
#include "YOMPageObjects.h"
#include "dialogs/YSAPageDialogBase.h"
#include "dialogs/YSAActionsDlg.h"

namespace actionsviewtest
{
using namespace pageviewtest;

class PageViewActionsTest : public PageViewInputTest
{
protected:
    void SetUp() override
    {
        PageViewInputTest::SetUp();
        // The plug-in's layouts and texts, as its module binds them.
        m_savedTable = g_oWindowTable;
        m_savedStrings = g_oStringTable;
        m_savedResource = g_oResource;
        ASSERT_TRUE(pagedialogs::BindCanvasViewArchive());
        YSASinglePageWindow::SetActionsDialogCreator(&YSACreateActionsDialog);
    }
    void TearDown() override
    {
        YSASinglePageWindow::SetActionsDialogCreator(nullptr);
        PageViewInputTest::TearDown();
        g_oWindowTable = m_savedTable;
        g_oStringTable = m_savedStrings;
        g_oResource = m_savedResource;
    }
    static std::string Meta(YOMObject* object, const wchar_t* key)
    {
        YDKPtr<YOSObject> value;
        if (!object->GetMetadata(key, &value) || value.IsNull())
            return "<none>";
        YDKPtr<YOSString> text = YOMAs<YOSString>(value);
        return text.IsNull() ? "<other>" : YDKToUTF8(text->GetBuffer());
    }
    static std::string Label(const wchar_t* key) { return pagedialogs::Utf8(YSAModuleText(key)); }
    // The OK or Cancel button of the shown dialog: its text, or its macro
    // where the core's texts are not bound.
    static bool PressButton(GtkWindow* top, const char* text, const char* macro)
    {
        return pagedialogs::Press(top, text) || pagedialogs::Press(top, macro);
    }
    // The choice of the drop-down that offers the item.
    static std::string ChosenIn(GtkWindow* top, const std::string& item)
    {
        std::string chosen = "<none>";
        pagedialogs::FindIn(GTK_WIDGET(top), [&](GtkWidget* widget) {
            if (!GTK_IS_COMBO_BOX(widget))
                return false;
            GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(widget));
            bool offers = false;
            GtkTreeIter iter;
            for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more && !offers;
                 more = gtk_tree_model_iter_next(model, &iter))
            {
                gchar* label = nullptr;
                gtk_tree_model_get(model, &iter, 1, &label, -1);
                offers = label != nullptr && item == label;
                g_free(label);
            }
            if (offers && gtk_combo_box_get_active_iter(GTK_COMBO_BOX(widget), &iter))
            {
                gchar* label = nullptr;
                gtk_tree_model_get(model, &iter, 1, &label, -1);
                chosen = label != nullptr ? label : "";
                g_free(label);
            }
            return offers;
        });
        return chosen;
    }
    // The mouse's selection holding the object alone.
    void SelectOnly(YOMObject* object)
    {
        m_view->DeselectAll();
        m_view->GetCommandToolsUid(m_view->GetInputId(YWS_INPUT_INFO_MOUSE));
        YDKPtr<YOMObject> selection;
        ASSERT_TRUE(m_view->GetFreeSelection(&selection));
        m_view->AttachInputToSelection(YSA_INPUT_MOUSE, selection);
        selection->AddChild(object);
    }

    YDKPtr<YWSWindowTable> m_savedTable;
    YDKPtr<YOSStringTable> m_savedStrings;
    YDKPtr<YOSResource> m_savedResource;
};

TEST_F(PageViewActionsTest, ASelectedRectangleGetsATypedHyperlinkInOneStep)
{
    Open(YOM_TOOL_SELECTION);
    YDKPtr<YOMObject> box = Rect(20, 20, 120, 80, 0xFF3366CCu);
    Layer()->AppendChild(box);
    SelectOnly(box);
    const std::string title = Label(L"STR_ACTIONS_TITLE");

    pagedialogs::Script script;
    script.Then("the dialog shows", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        GtkWindow* top = yoreltest::TopLevelTitled(title);
        EXPECT_EQ(ChosenIn(top, Label(L"STR_FEATURE_HYPERLINK")), Label(L"STR_FEATURE_NONE"));
        ASSERT_TRUE(pagedialogs::Choose(top, Label(L"STR_FEATURE_HYPERLINK")));
        // The address box has the focus; "www." is completed as it is typed.
        ASSERT_TRUE(pagedialogs::TypeAtFocus("www."));
        ASSERT_TRUE(pagedialogs::TypeAtFocus("example.org"));
        ASSERT_NE(pagedialogs::FocusedEntry(), nullptr);
        EXPECT_STREQ(gtk_entry_get_text(pagedialogs::FocusedEntry()), "http://www.example.org");
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(top));
        gint x = 0, y = 0, w = 0, h = 0;
        gdk_window_get_origin(window, &x, &y);
        gdk_drawable_get_size(window, &w, &h);
        yoreltest::SaveScreen("page_view_actions_hyperlink.png", x, y, w, h);
        EXPECT_TRUE(PressButton(top, "OK", "%OK%"));
    });
    EXPECT_EQ(script.Run([&] { return m_view->ExecuteCommand(YOM_COMMAND_ACTIONS, nullptr); }), 1u);
    EXPECT_EQ(Meta(box, L"ONCLICK"), "HYPERLINK");
    EXPECT_EQ(Meta(box, L"HYPERLINK"), "http://www.example.org");

    // One undo removes both keys; a redo brings them back.
    m_view->ExecuteCommand(YOM_COMMAND_UNDO, nullptr);
    EXPECT_EQ(Meta(box, L"ONCLICK"), "<none>");
    EXPECT_EQ(Meta(box, L"HYPERLINK"), "<none>");
    m_view->ExecuteCommand(YOM_COMMAND_REDO, nullptr);
    EXPECT_EQ(Meta(box, L"HYPERLINK"), "http://www.example.org");

    // HYPERLINK opens the dialog on that entry; Cancel changes nothing.
    SelectOnly(box);
    pagedialogs::Script again;
    again.Then("the dialog shows", [&] { return yoreltest::TopLevelTitled(title) != nullptr; }, [&] {
        GtkWindow* top = yoreltest::TopLevelTitled(title);
        EXPECT_EQ(ChosenIn(top, Label(L"STR_FEATURE_HYPERLINK")), Label(L"STR_FEATURE_HYPERLINK"));
        ASSERT_NE(pagedialogs::FocusedEntry(), nullptr);
        EXPECT_STREQ(gtk_entry_get_text(pagedialogs::FocusedEntry()), "http://www.example.org");
        EXPECT_TRUE(PressButton(top, "Cancel", "%CANCEL%"));
    });
    EXPECT_EQ(again.Run([&] { return m_view->ExecuteCommand(YOM_COMMAND_HYPERLINK, nullptr); }), 1u);
    EXPECT_EQ(Meta(box, L"ONCLICK"), "HYPERLINK");
    EXPECT_EQ(Meta(box, L"HYPERLINK"), "http://www.example.org");
}
} // namespace actionsviewtest
