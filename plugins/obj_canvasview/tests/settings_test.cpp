// The settings manager: its defaults, what a change posts and whom it tells,
// and the grid spacing kept within bounds wherever it comes from.
#include <gtest/gtest.h>

#include <algorithm>

#include "CanvasViewTestSupport.h"
#include "YDKRegistryKey.h"
#include "YOMMessageData.h"

namespace
{
using canvastest::CanvasCore;
using canvastest::EventLog;

// Googletest builds a new fixture object for each test, so each one works on its own CanvasCore
// and on the settings manager reached through it.
class Settings : public ::testing::Test
{
protected:
    CanvasCore m_core;
};

TEST_F(Settings, AFreshManagerAnswersTheDefaults)
{
    YOMSettingsManager* settings = m_core.Settings();
    for (YOSBOOL value : {settings->GetAntialiasing(), settings->GetAutoRecovery(), settings->GetAudioFeedback(),
                          settings->GetFullscreenBorder(), settings->GetConnectOnNew(), settings->GetWakeOnWrite(),
                          settings->GetAutoDownloadInk(), settings->GetClearLocalStorage(), settings->GetTrashcan(),
                          settings->GetOption10(), settings->GetSnapToGrid(), settings->GetSnapToAngle()})
        EXPECT_TRUE(value);
    EXPECT_FALSE(settings->GetDisplayGrid());
    // The tests below lean on this default: they pass 5 as the spacing that changes nothing.
    EXPECT_EQ(settings->GetGridSpacing(), 5);
    yoreltest::ExpectInterfaceContract(settings, {IID_YOMSettingsManager});
}

TEST_F(Settings, OnlyAChangePostsAndStartsTheRecoveryHook)
{
    YOMSettingsManager* settings = m_core.Settings();
    int recoveries = 0;
    m_core.Settings()->SetRecoveryHook([&] { ++recoveries; });
    YDKPtr<YOSEventSource> source = m_core.SettingsSource();
    EventLog log;
    // The log has to be watching before the first setter call, or an empty log would prove nothing
    // about it.
    log.Watch(source);

    // Both calls repeat the defaults checked above, with the third grid value 0 because the grid
    // is not displayed at first. Equal values must neither post nor run the hook.
    settings->SetSettings(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, nullptr);
    settings->SetGridSettings(1, 1, 0, 5, nullptr);
    EXPECT_TRUE(log.Drain(source).empty()) << "the values held already";
    EXPECT_EQ(recoveries, 0);

    // The second value is auto recovery, going from 1 to 0, which posts 5/0/0. The third grid
    // value goes from 0 to 1, which posts 5/0/1. The two posts together run the hook just once.
    settings->SetSettings(1, 0, 1, 1, 1, 1, 1, 1, 1, 1, nullptr);
    settings->SetGridSettings(1, 1, 1, 5, nullptr);
    EXPECT_EQ(log.Drain(source), (std::vector<std::string>{"5/0/0", "5/0/1"}));
    EXPECT_EQ(recoveries, 1);
    EXPECT_FALSE(settings->GetAutoRecovery());

    // The tenth option reads true but its stored value still counts.
    settings->SetSettings(1, 0, 1, 1, 1, 1, 1, 1, 1, 0, nullptr);
    // The getter cannot show the stored value, so the posts have to: 1 to 0 posts once, and 0 back
    // to 1 posts again.
    EXPECT_TRUE(settings->GetOption10());
    EXPECT_EQ(log.Drain(source), std::vector<std::string>{"5/0/0"});
    settings->SetSettings(1, 0, 1, 1, 1, 1, 1, 1, 1, 1, nullptr);
    EXPECT_EQ(log.Drain(source), std::vector<std::string>{"5/0/0"});
}

TEST_F(Settings, AChangeFromTheMessageManagerIsNotSentBackToIt)
{
    YOMMessageManager* messages = m_core.StartMessages();
    YDKPtr<YOSEventSource> settingsSource = m_core.SettingsSource();
    YDKPtr<YOSEventSource> messageSource = m_core.MessageSource();
    EventLog log;
    log.Watch(settingsSource);
    log.Watch(messageSource);

    // The last argument names the sender of the change. Passing the message manager marks both
    // changes as coming from it, where the null used elsewhere stands for the user.
    m_core.Settings()->SetSettings(0, 1, 1, 1, 1, 1, 1, 1, 1, 1, messages);
    m_core.Settings()->SetGridSettings(0, 1, 0, 9, messages);
    // Only the two settings events arrive. A change handed back to the message manager would add
    // the 4/3/2 seen further down.
    EXPECT_EQ(log.Drain(messageSource), (std::vector<std::string>{"5/0/0", "5/0/1"}));

    // A change of the user's own goes to the message manager, which stores
    // and shares it and says so.
    m_core.Settings()->SetSettings(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, nullptr);
    std::vector<std::string> seen = log.Drain(messageSource);
    // Sorting makes the check independent of which of the two events comes first.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"4/3/2", "5/0/0"}));
}

TEST_F(Settings, GridSpacingIsKeptWithinOneToAThousand)
{
    struct Case
    {
        int32_t given;
        int32_t kept;
    };
    // Values below the range (0 and -5) rise to 1, 5000 drops to 1000, the upper limit 1000 stays
    // as it is, and 7 passes through untouched.
    const Case cases[] = {{0, 1}, {-5, 1}, {5000, 1000}, {1000, 1000}, {7, 7}};
    for (const Case& test : cases)
    {
        // The setter.
        m_core.Settings()->SetGridSettings(1, 1, 0, test.given, nullptr);
        EXPECT_EQ(m_core.Settings()->GetGridSpacing(), test.kept) << "setter " << test.given;
        // Back to 5, which no case expects, so the value the setter left cannot make the next
        // check pass.
        m_core.Settings()->SetGridSettings(1, 1, 0, 5, nullptr);

        // The bus.
        YOMMessageManager* messages = m_core.StartMessages();
        YOM_GRID_SETTINGS grid;
        grid.spacing = test.given;
        std::vector<uint8_t> bytes = YOMEncodeGrid(grid);
        messages->ApplyData(YOM_DATA_GRID, bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(m_core.Settings()->GetGridSpacing(), test.kept) << "bus " << test.given;
        // The registry is read when the manager starts, so the one used for the bus has to be
        // stopped before the next start can pick up the value written below.
        m_core.StopMessages();
        m_core.Settings()->SetGridSettings(1, 1, 0, 5, nullptr);

        // The registry, read at the message manager's start.
        YDKRegistryKey(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Diviveve").SetInt(L"Grid Spacing",
                                                                                               test.given);
        m_core.StartMessages();
        EXPECT_EQ(m_core.Settings()->GetGridSpacing(), test.kept) << "registry " << test.given;
        m_core.StopMessages();
        m_core.Settings()->SetGridSettings(1, 1, 0, 5, nullptr);
    }
}
} // namespace
