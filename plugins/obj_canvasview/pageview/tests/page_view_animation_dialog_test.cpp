// The page view's Animation command with the object view's dialog over the
// built sample templates, as a teacher uses it: a click selects the
// rectangle, the dialog's list takes a fly-in, OK writes it, and showing
// the page again plays it on screen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "PageDialogTestSupport.h"
#include "PageViewFixture.h"
#include "YOMFileDialogs.h"
#include "YOMPageObjects.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "dialogs/YSAAnimationDlg.h"
#include "yom/YOMFacets.h"

namespace animationdialogtest
{
using namespace pageviewtest;

class PageViewAnimationDialogTest : public PageViewInputTest
{
protected:
    void SetUp() override
    {
        // The page view's timer reaches it through the core's event hosts.
        ASSERT_TRUE(yoreltest::Process().core->Core()->StartServices());
        PageViewInputTest::SetUp();
        m_savedResource = g_oResource;
        m_savedStrings = g_oStringTable;
        m_savedWindows = g_oWindowTable;
        ASSERT_TRUE(pagedialogs::BindCanvasViewArchive());
        // The templates are read as the module reads lessons.
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOMSerializerManager, YOMGlobals().serializerManager.Receive()));
        m_templates = pagedialogs::StandardFolder(YOS_FOLDER_APPLICATION) + "/animations";
        ASSERT_EQ(std::system(("mkdir -p '" + m_templates + "' && cp " ANIMATION_TEMPLATES_DIR "/*.ink '" +
                               m_templates + "/'")
                                  .c_str()),
                  0);
        YSASinglePageWindow::SetAnimationDialogCreator(&YSACreateAnimationDialog);
        Open(YOM_TOOL_SELECTION);
        m_rect = Rect(40, 40, 120, 100, 0xFFFF0000u);
        Layer()->AppendChild(m_rect);
        m_document->GetCurrentPage(&m_page);
        m_document->ResetUndo();
    }
    void TearDown() override
    {
        YSASinglePageWindow::SetAnimationDialogCreator(nullptr);
        YOMGlobals().serializerManager.Release();
        m_rect.Release();
        m_page.Release();
        PageViewInputTest::TearDown();
        g_oResource = m_savedResource;
        g_oStringTable = m_savedStrings;
        g_oWindowTable = m_savedWindows;
        m_savedResource.Release();
        m_savedStrings.Release();
        m_savedWindows.Release();
        std::system(("rm -rf '" + m_templates + "'").c_str());
        yoreltest::Process().core->Core()->StopServices();
    }

    YDKPtr<YOMObject> m_rect;
    YDKPtr<YOMPage> m_page;
    YDKPtr<YOSResource> m_savedResource;
    YDKPtr<YOSStringTable> m_savedStrings;
    YDKPtr<YWSWindowTable> m_savedWindows;
    std::string m_templates;
};

TEST_F(PageViewAnimationDialogTest, TheChosenFlyInPlaysWhenThePageIsShown)
{
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Near(ScreenAt(80, 70), 0xFF0000, 8); }, std::chrono::seconds(10)));
    // A click on the rectangle selects it.
    Drag({{80, 70}});
    YDKPtr<YOMObject> selection;
    ASSERT_TRUE(m_view->GetSelectedObjects(&selection));
    ASSERT_EQ(selection->GetChildCount(), 1u);

    const std::string title = pagedialogs::Utf8(YOMModuleText(L"STR_ANIMATION_TITLE"));
    GtkWindow* top = nullptr;
    std::chrono::steady_clock::time_point chosen;
    pagedialogs::Script script;
    script.Then(
        "the dialog shows", [&] { return (top = yoreltest::TopLevelTitled(title)) != nullptr; },
        [&] {
            EXPECT_TRUE(pagedialogs::PickRow(top, "Fly in from the left"));
            chosen = std::chrono::steady_clock::now();
        });
    // A moment of the preview for the picture; nothing is judged by it.
    script.Then(
        "the preview plays",
        [&] { return std::chrono::steady_clock::now() - chosen > std::chrono::milliseconds(400); },
        [&] {
            GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(top));
            int x = 0, y = 0;
            gdk_window_get_origin(window, &x, &y);
            yoreltest::SaveScreen("animation_dialog.png", x, y, gdk_window_get_width(window),
                                  gdk_window_get_height(window));
            EXPECT_TRUE(pagedialogs::Press(top, pagedialogs::Utf8(YOMModuleText(L"STR_PAGE_DIALOG_OK"))));
        });
    EXPECT_EQ(script.Run([&] { return m_view->ExecuteCommand(YOM_COMMAND_ANIMATION, nullptr); }), 1u);

    YDKPtr<YOMAnimation> animation;
    m_rect->QueryInterface(IID_YOMAnimation, animation.Receive());
    ASSERT_EQ(animation->GetCount(YOM_ANIMATION_ON_SHOW), 2u) << "played as the page is shown";
    EXPECT_EQ(animation->GetCount(YOM_ANIMATION_ON_CLICK), 0u);
    EXPECT_TRUE(m_document->CanUndo());

    // Shown again: the rectangle starts off the page, its place is empty.
    Flush(m_view);
    m_view->PlayAnimation(m_page, YOM_ANIMATION_TRANSITION);
    m_view->PauseAnimations();
    ASSERT_TRUE(animation->IsRunning(YOM_ANIMATION_ON_SHOW));
    Flush(m_view);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Near(ScreenAt(80, 70), kWhite, 8); }, std::chrono::seconds(10)))
        << std::hex << ScreenAt(80, 70);
    // It flies in and comes to rest in its place.
    m_view->ResumeAnimations();
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return !animation->IsRunning(YOM_ANIMATION_ALL); }, std::chrono::seconds(20)));
    Flush(m_view);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return Near(ScreenAt(80, 70), 0xFF0000, 8); }, std::chrono::seconds(10)))
        << std::hex << ScreenAt(80, 70);
    m_view->StopPageAnimations(YOM_ANIMATION_ALL, true);
}
} // namespace animationdialogtest
