// The setup manager's progress window on this test's X server, in the test
// process: its texts item by item, one window at a time, and its close no
// sooner than five seconds after it was shown. A screenshot of the window
// is kept for people under the build folder.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "TestInstallation.h"
#include "TrayTestSupport.h"
#include "YCESetupManagerImpl.h"
#include "YDKServices.h"

namespace
{
typedef std::chrono::steady_clock Clock;

class SetupWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

    void SetUp() override
    {
        ASSERT_TRUE(YDKBindCoreServices(m_core.Root(), L"app_applet.yrf"));
        m_setup.Attach(new YCESetupManagerImpl(g_oSystem, g_oStringTable));
    }
    void TearDown() override
    {
        m_setup.Release();
        YDKReleaseCoreServices();
    }

    // The number of top-level windows on the screen.
    static int ShownWindows()
    {
        int shown = 0;
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item != nullptr; item = item->next)
            shown += gtk_widget_get_visible(GTK_WIDGET(item->data)) ? 1 : 0;
        g_list_free(windows);
        return shown;
    }

    // Lets the window draw, then keeps a picture of the screen.
    static void KeepScreenshot(const std::string& name)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(300);
        while (Clock::now() < until)
            g_main_context_iteration(nullptr, FALSE);
        EXPECT_TRUE(traytest::KeepScreenshot(name));
    }

    yoreltest::TestInstallation m_installation;
    yoreltest::TestCore m_core;
    YDKPtr<YCESetupManagerImpl> m_setup;
};

TEST_F(SetupWindowTest, TwoItemsReadBusyThenCompleteAndTheWindowClosesNoSoonerThanFiveSeconds)
{
    // Taken before the window shows; the set-up's clock counts whole
    // milliseconds, so it may close up to one millisecond early by ours.
    const auto shown = Clock::now();
    EXPECT_EQ(m_setup->BeginItem(L"Setting up Probe Alpha"), 0);
    EXPECT_TRUE(m_setup->IsProgressShown());
    EXPECT_EQ(m_setup->GetShownText(), "Yorel - Setting up Probe Alpha...");
    // A further item takes the window that is up.
    EXPECT_EQ(m_setup->BeginItem(L"Setting up Probe Beta"), 1);
    EXPECT_EQ(m_setup->GetShownText(), "Yorel - Setting up Probe Beta...");
    EXPECT_EQ(ShownWindows(), 1);
    KeepScreenshot("setup-progress.png");

    m_setup->EndItem(0);
    EXPECT_EQ(m_setup->GetShownText(), "Yorel - Setting up...");
    // More may come until all have started.
    m_setup->SetAllStarted();
    EXPECT_EQ(m_setup->GetShownText(), "Yorel - Setting up...");
    m_setup->EndItem(1);
    EXPECT_GE(Clock::now() - shown, std::chrono::milliseconds(YOS_PROGRESS_MINIMUM_MS - 1));
    EXPECT_FALSE(m_setup->IsProgressShown());
    EXPECT_EQ(ShownWindows(), 0);
}

TEST_F(SetupWindowTest, AllStartedWithoutItemsClosesAShownWindowAndShowsNoneOtherwise)
{
    const auto before = Clock::now();
    m_setup->SetAllStarted();
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(2));
    EXPECT_FALSE(m_setup->IsProgressShown());
    EXPECT_EQ(ShownWindows(), 0);

    const auto shown = Clock::now();
    ASSERT_TRUE(m_setup->ShowProgress(L"Yorel - Preparing..."));
    EXPECT_EQ(m_setup->GetShownText(), "Yorel - Preparing...");
    m_setup->SetAllStarted();
    EXPECT_GE(Clock::now() - shown, std::chrono::milliseconds(YOS_PROGRESS_MINIMUM_MS - 1));
    EXPECT_FALSE(m_setup->IsProgressShown());
}

TEST_F(SetupWindowTest, AWindowClosedLongAfterItWasShownGoesAtOnce)
{
    ASSERT_TRUE(m_setup->ShowProgress(L"first"));
    // The five seconds pass while the set-up works.
    const auto until = Clock::now() + std::chrono::milliseconds(YOS_PROGRESS_MINIMUM_MS);
    while (Clock::now() < until)
    {
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(10000);
    }
    const auto before = Clock::now();
    EXPECT_TRUE(m_setup->CloseProgress());
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(1));
    EXPECT_FALSE(m_setup->IsProgressShown());
    // Closing again, or with nothing shown, does nothing.
    EXPECT_TRUE(m_setup->CloseProgress());
    EXPECT_TRUE(m_setup->SetProgressText(L"nothing shown"));
    EXPECT_EQ(m_setup->GetShownText(), "");
}
} // namespace
