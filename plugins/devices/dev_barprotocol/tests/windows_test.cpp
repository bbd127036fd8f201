// The capture bar's settings and download dialogs on the test's X server,
// over the simulated bar: the window-system plug-in loaded by a core in
// this process, the kit bound to the bar's own archive. The dialogs are
// modal on this (the GTK) thread, so each case drives its dialog from a
// main-loop callback while the dialog's loop runs, clicking as a person
// would; the bar's events come from its reader thread meanwhile.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "BarInkEncoder.h"
#include "BarTestSupport.h"
#include "BarsTestSupport.h"
#include "WindowTestSupport.h"
#include "YCSDeviceSettingsWindow.h"
#include "YCSDownloadWindow.h"
#include "YDKCounted.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"

namespace
{
using yoreltest::PumpFor;
using yoreltest::PumpUntil;
using ybstest::BarLink;
using ybstest::SimBarConfig;

// Brings the window system up once for all the cases in this program. The base's SetUp runs first
// and its TearDown last, so the archive binding and the event messages exist only while the base's
// window system does.
class BarWindowsEnvironment final : public yoreltest::WindowSystemEnvironment
{
public:
    // The services run, as a program's do: the event hosts that carry the
    // bar's events to the dialogs with them.
    BarWindowsEnvironment()
        : yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", [] {
              yoreltest::WindowSystemServices more;
              more.runFlags = YOS_CORE_RUN_SERVICES;
              return more;
          }())
    {
    }
    void SetUp() override
    {
        yoreltest::WindowSystemEnvironment::SetUp();
        ASSERT_TRUE(yoreltest::BindModuleArchive(L"dev_barprotocol.yrf"));
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        ::mkdir(YWS_SCREENSHOT_DIR, 0755);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order.
        YDKEventManager::UninitializeMessages();
        yoreltest::UnbindModuleArchive();
        yoreltest::WindowSystemEnvironment::TearDown();
    }
};
::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new BarWindowsEnvironment());

// Window calls carried to the GTK thread from another one, so far.
size_t CarriedCalls()
{
    // The figure is a count of trace lines logged so far, so it means something only as a
    // difference: BarDialogs takes one count at the end of Connect and compares it with another in
    // TearDown.
    return yoreltest::LoggedLines(YOS_LOG_TRACE, "carried to the GTK thread").size();
}

// Runs `show` (which runs a modal dialog on this thread) while `script`
// runs from the main loop inside the dialog's loop; `close` ends whatever
// the script left open, so a failed check cannot keep the dialog up.
template <class Show>
auto WithScript(const std::function<void()>& script, const std::function<void()>& close, Show show)
{
    // Lives on this function's stack while the timer holds its address. That is sound because the
    // callback runs nested inside show's loop, so show cannot return before the callback does, and
    // a timer that has not fired is removed below.
    struct Pending
    {
        std::function<void()> script;
        std::function<void()> close;
        bool ran = false;
    } pending{script, close};
    // Nothing happens until a main loop runs, which is the modal loop that show enters. The script
    // may pump that loop for far longer than 20 ms without being started a second time, since a
    // GLib source does not recurse into itself by default.
    const guint source = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto* p = static_cast<Pending*>(data);
            p->ran = true;
            p->script();
            // Reached after a failed ASSERT in the script too, because ASSERT returns from the
            // script's lambda alone.
            p->close();
            // FALSE removes the source, so the script runs once.
            return FALSE;
        },
        &pending);
    auto result = show();
    // When show returned without its loop reaching the timer, as for a dialog that ended within 20
    // ms, the source is still registered and points at pending, which is about to go. After a run
    // the source is already gone and must not be removed again.
    if (!pending.ran)
        g_source_remove(source);
    return result;
}

// Pumps the main loop until a top-level window has this title. The answer is null when the wait
// runs out, so callers check it before using the shell.
GtkWidget* DialogTitled(const std::string& title)
{
    GtkWindow* shell = nullptr;
    PumpUntil([&] { return (shell = yoreltest::TopLevelTitled(title)) != nullptr; });
    return GTK_WIDGET(shell);
}

// A missing control gives an empty text, so a comparison fails instead of the program crashing on
// a null window.
std::string Text(YWSWindow* window) { return window != nullptr ? yoreltest::TextOf(window) : std::string(); }

// Each case calls Connect itself, because the simulated bar's configuration differs from case to
// case. Bar() and Parent() dereference what Connect creates and are usable only after it has
// succeeded.
class BarDialogs : public ::testing::Test
{
protected:
    void Connect(const SimBarConfig& config)
    {
        m_link = std::make_unique<BarLink>(config);
        ASSERT_TRUE(m_link->Setup());
        // The reader starts only once command 0x31 has been waited for; a bar that does not get
        // that far fails here and not later inside a dialog.
        ASSERT_TRUE(m_link->Bar().WaitForCommand(0x31));
        m_link->StartReading();
        m_parent = std::make_unique<yoreltest::ShownTop>("Notebook", 500, 400, 60, 60);
        // Taken last, so that window calls carried over while the bar was set up and the parent
        // shown do not count against the dialogs.
        m_carried = CarriedCalls();
    }
    void TearDown() override
    {
        // Compared before the parent and the link are taken down, so that their own window calls
        // stay out of the count.
        EXPECT_EQ(CarriedCalls(), m_carried) << "every window call of the dialogs ran on the GTK thread";
        m_parent.reset();
        if (m_link)
            m_link->StopReading();
        m_link.reset();
    }
    YBSBarProtocolImpl* Bar() { return m_link->Protocol(); }
    YWSWindow* Parent() { return m_parent->window; }

    // Posts on a thread of its own, as the bar's reader does.
    void PostFromDevice(YOS_EVENT_RECORD* record)
    {
        YDKPtr<YOSEventSource> source;
        // The bar has several interfaces; the cast picks the one whose event source is asked for.
        // The storage news of the download case goes through this same source.
        ASSERT_TRUE(static_cast<YCSEnvironmentalTest*>(Bar())->GetEventSource(&source));
        record->sender = source.Get();
        record->senderAccessor = YOSEventValueAccessor;
        std::thread poster([&] {
            YDKPtr<YOSEvent> event;
            if (g_oEventFactory->CreateEvent(record, &event))
                source->Post(event);
        });
        // The thread uses source and the caller's record by reference, so both must outlive it.
        // The join also blocks the GTK thread, so the dialog can show the event only when the
        // caller pumps the main loop afterwards.
        poster.join();
    }

    std::unique_ptr<BarLink> m_link;
    std::unique_ptr<yoreltest::ShownTop> m_parent;
    size_t m_carried = 0;
};

// The way out for a script that stopped early. It does nothing when the dialog has already ended,
// so a result set by a click on OK or Cancel stays as it is.
void CloseSettings()
{
    if (YCSDeviceSettingsWindow::Running() != nullptr && !YCSDeviceSettingsWindow::Running()->IsEnded())
        YCSDeviceSettingsWindow::Running()->GetDialog()->EndDialog(YWS_RESULT_CANCEL);
}

TEST(BarVersionText, IsMajorDotTwoDigitMinor)
{
    // The high byte is the major number and the low byte the minor, both written in decimal:
    // 0x010A is 1 and 10, hence 1.10, and 0xFF63 is 255 and 99. A minor below ten gets a leading
    // zero, as 0x0305 shows.
    const struct
    {
        uint32_t word;
        const wchar_t* text;
    } cases[] = {{0x0305, L"3.05"}, {0x010A, L"1.10"}, {0x0000, L"0.00"}, {0xFF63, L"255.99"}};
    for (const auto& c : cases)
    {
        wchar_t text[16];
        YCSFormatVersion(c.word, text, 16);
        EXPECT_STREQ(text, c.text) << std::hex << c.word;
    }
}

TEST_F(BarDialogs, ABarWithoutMemoryHasNoClearButtonAndOkAnswersOne)
{
    SimBarConfig config;
    config.hasMemory = false;
    config.dspMajor = 3;
    config.dspMinor = 5;
    Connect(config);
    const YOSBOOL result = WithScript(
        [&] {
            GtkWidget* shell = DialogTitled("Capture Bar Settings");
            ASSERT_NE(shell, nullptr);
            YCSDeviceSettingsWindow* dialog = YCSDeviceSettingsWindow::Running();
            ASSERT_NE(dialog, nullptr);
            EXPECT_STREQ(dialog->GetLayout(), L"LAYOUT_DEVICE_SETTINGS");
            // Looked for twice, by the layout's control name and by the label among the GTK
            // widgets, so a button that exists in just one of the two is found as well.
            EXPECT_EQ(dialog->GetControl(L"BUTTON_CLEAR"), nullptr);
            EXPECT_EQ(yoreltest::FindButton(shell, "Clear"), nullptr);
            EXPECT_EQ(Text(dialog->GetControl(L"TEXT_HARDWARE_DSP_VERSION_VALUE")), "3.05");
            GtkWidget* ok = yoreltest::FindButton(shell, "OK");
            ASSERT_NE(ok, nullptr);
            ASSERT_TRUE(yoreltest::ClickWidget(ok));
            EXPECT_TRUE(PumpUntil([&] { return dialog->IsEnded(); }));
        },
        &CloseSettings, [&] { return Bar()->ShowSettings(Parent()); });
    // ShowSettings answers 1 for OK; the next case gets 0 for Cancel.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(yoreltest::TopLevelTitled("Capture Bar Settings"), nullptr);
}

TEST_F(BarDialogs, TheMemoryGaugeClearsTheEnvironmentTestShowsItsResultsAndCancelAnswersZero)
{
    SimBarConfig config;
    config.memoryUsed = 0x1234;
    Connect(config);
    // Copied out of the script because the dialog and its controls are not there to ask once
    // ShowSettings has returned.
    std::string firstResult;
    const YOSBOOL result = WithScript(
        [&] {
            GtkWidget* shell = DialogTitled("Capture Bar Settings");
            ASSERT_NE(shell, nullptr);
            YCSDeviceSettingsWindow* dialog = YCSDeviceSettingsWindow::Running();
            ASSERT_NE(dialog, nullptr);
            EXPECT_STREQ(dialog->GetLayout(), L"LAYOUT_DEVICE_SETTINGS_WITH_LOCAL_STORAGE");
            YWSWindow* clear = dialog->GetControl(L"BUTTON_CLEAR");
            ASSERT_NE(clear, nullptr);
            EXPECT_TRUE(clear->IsEnabled());
            EXPECT_GT(dialog->GetControl(L"PROGRESS_MEMORY")->GetValue(), 0u);
            EXPECT_EQ(Text(dialog->GetControl(L"TEXT_AMBIENT_INFRARED_RESULTS")), "Not tested");

            // The bar answers the test: both conditions pass.
            ASSERT_TRUE(yoreltest::ClickWidget(yoreltest::FindButton(shell, "Test")));
            YWSWindow* infrared = dialog->GetControl(L"TEXT_AMBIENT_INFRARED_RESULTS");
            YWSWindow* ultrasound = dialog->GetControl(L"TEXT_AMBIENT_ULTRASOUND_RESULTS");
            // Waiting for one text is enough: a result record carries the infrared and the
            // ultrasound reading together, so the other is checked without a wait of its own.
            EXPECT_TRUE(PumpUntil([&] { return Text(infrared) == "Passed"; })) << Text(infrared);
            EXPECT_EQ(Text(ultrasound), "Passed");
            EXPECT_EQ(dialog->GetControl(L"PROGRESS_ENVIRONMENTAL_ANALYSIS")->GetValue(), 100u);
            EXPECT_TRUE(dialog->GetControl(L"BUTTON_ANALYZE_ENVIRONMENT")->IsEnabled());
            yoreltest::SaveScreenOf("bar_settings_dialog.png", shell);
            firstResult = Text(infrared);

            // A result of -1 (no reading) is a failure.
            YCS_ENVIRONMENT_RESULT_RECORD none = {};
            none.header.size = sizeof(none);
            none.header.id = YOSMakeEventId(YBSBarEnvironmentTestEventType(), 0, YCS_ENVIRONMENT_TEST_RESULT);
            none.ultrasound = -1;
            none.infrared = -1;
            PostFromDevice(&none.header);
            EXPECT_TRUE(PumpUntil([&] { return Text(infrared) == "Failed"; })) << Text(infrared);
            EXPECT_EQ(Text(ultrasound), "Failed");

            ASSERT_TRUE(yoreltest::ClickWidget(yoreltest::FindButton(shell, "Clear")));
            EXPECT_TRUE(PumpUntil([&] { return !clear->IsEnabled(); }));
            EXPECT_EQ(dialog->GetControl(L"PROGRESS_MEMORY")->GetValue(), 0u);
            // Cancel does not take back the clear. The dialog answers 0, yet the bar's used size
            // still has to reach 0 after it has closed.
            ASSERT_TRUE(yoreltest::ClickWidget(yoreltest::FindButton(shell, "Cancel")));
            EXPECT_TRUE(PumpUntil([&] { return dialog->IsEnded(); }));
        },
        &CloseSettings, [&] { return Bar()->ShowSettings(Parent()); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(firstResult, "Passed");
    // The clear went to the bar.
    EXPECT_TRUE(PumpUntil([&] { return Bar()->GetUsedSize() == 0; }, std::chrono::seconds(5)));
}

TEST_F(BarDialogs, NothingStoredLeavesClearDisabled)
{
    SimBarConfig config;
    config.memoryUsed = 0;
    Connect(config);
    // Starts as true so that the case fails if the script does not run or stops at one of its
    // ASSERTs. The script leaves the dialog open, and CloseSettings ends it.
    bool enabled = true;
    WithScript(
        [&] {
            ASSERT_NE(DialogTitled("Capture Bar Settings"), nullptr);
            ASSERT_NE(YCSDeviceSettingsWindow::Running(), nullptr);
            enabled = YCSDeviceSettingsWindow::Running()->GetControl(L"BUTTON_CLEAR")->IsEnabled() != 0;
        },
        &CloseSettings, [&] { return Bar()->ShowSettings(Parent()); });
    EXPECT_FALSE(enabled);
}

TEST_F(BarDialogs, AMissingLayoutOrTextAnswersTwoAndShowsNothing)
{
    Connect(SimBarConfig());
    // Keeps a reference while the global is empty, so the same table can be put back. The checks
    // in between are EXPECTs: an ASSERT would return early and leave the later cases without the
    // table. The string table below is handled the same way.
    YDKPtr<YWSWindowTable> windows = g_oWindowTable;
    g_oWindowTable.Release();
    YCSDeviceSettingsWindow noLayout(Bar(), Bar(), 0x0305, 0x0100, 7);
    // No script is needed, since Run returns at once without entering a modal loop.
    EXPECT_EQ(noLayout.Run(Parent()), YWS_RESULT_CANCEL);
    YCSDownloadWindow noDownloadLayout(Bar(), nullptr);
    EXPECT_EQ(noDownloadLayout.Run(Parent()), YWS_RESULT_CANCEL);
    EXPECT_FALSE(noDownloadLayout.WasStarted()) << "nothing was asked of the bar";
    g_oWindowTable = windows;
    YDKPtr<YOSStringTable> strings = g_oStringTable;
    g_oStringTable.Release();
    YCSDeviceSettingsWindow noTexts(Bar(), nullptr, 0x0305, 0x0100, 7);
    EXPECT_EQ(noTexts.Run(Parent()), YWS_RESULT_CANCEL);
    g_oStringTable = strings;
    EXPECT_EQ(yoreltest::TopLevelTitled("Capture Bar Settings"), nullptr);
}

// Makes 200 strokes of a start and 99 further points each, 20,000 points in all, so that a
// transfer lasts long enough to be watched. The remainder makes x jump unevenly: in stroke 3, i =
// 7 gives 49 % 37 = 12, so the point is (312, 210).
std::vector<uint8_t> LotsOfInk()
{
    ybstest::InkEncoder encoder;
    for (int stroke = 0; stroke < 200; ++stroke)
    {
        encoder.Pen(16);
        encoder.Start(100 * stroke, 0);
        for (int i = 1; i < 100; ++i)
            encoder.To(100 * stroke + (i * i) % 37, 30 * i);
        encoder.End();
    }
    return encoder.Finish();
}

SimBarConfig BarWithInk(const std::vector<uint8_t>& ink)
{
    SimBarConfig config;
    config.ink = ink;
    return config;
}

// Sends the dialog its Cancel command, where CloseSettings ends the dialog directly.
void CancelDownloadDialog()
{
    YCSDownloadWindow* dialog = YCSDownloadWindow::Running();
    if (dialog != nullptr && !dialog->IsEnded())
        g_oWindowSystem->SendCommand(dialog->GetDialog(), YWS_ID_CANCEL, 0);
}

TEST_F(BarDialogs, TheDownloadDialogAnimatesShowsProgressAndItsCancelEndsTheDownload)
{
    // The bar holds back at 40 %, as one on a failing link.
    const std::vector<uint8_t> ink = LotsOfInk();
    SimBarConfig config = BarWithInk(ink);
    config.stopTransferAt = int64_t(ink.size() * 40 / 100);
    Connect(config);
    std::string progress, starting;
    std::vector<int32_t> steps;
    uint32_t shownPercent = 0;
    const YOSBOOL result = WithScript(
        [&] {
            GtkWidget* shell = DialogTitled("Downloading Ink");
            ASSERT_NE(shell, nullptr);
            YCSDownloadWindow* dialog = YCSDownloadWindow::Running();
            ASSERT_NE(dialog, nullptr);
            // 39 and not 40, because both divisions can round down: of 12346 bytes the bar stops
            // at 4938, which is 39.99 percent and may show as 39.
            ASSERT_TRUE(PumpUntil([&] { return dialog->GetGauge()->GetValue() >= 39; }));
            // The data icon moves while the bar sends.
            steps.push_back(dialog->GetStep());
            for (int i = 0; i < 3; ++i)
            {
                // Each round waits for a step that differs from the last one seen, so steps ends
                // up with four values when the icon keeps moving.
                const int32_t last = steps.back();
                EXPECT_TRUE(PumpUntil([&] { return dialog->GetStep() != last; }, std::chrono::seconds(5)));
                steps.push_back(dialog->GetStep());
            }
            // Read before the news made up below replaces the text and the gauge.
            progress = Text(dialog->GetDescription());
            shownPercent = dialog->GetGauge()->GetValue();
            yoreltest::SaveScreenOf("bar_download_dialog.png", shell);

            // News at position 0 has no estimate.
            YCS_STORAGE_PROGRESS_RECORD zero = {};
            zero.size = sizeof(zero);
            // The progress constant holds two parts of the event id: what lies above its low byte,
            // and the low byte itself.
            zero.id = YOSMakeEventId(g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_STORAGE),
                                     YCS_STORAGE_TRANSFER_PROGRESS >> 8, YCS_STORAGE_TRANSFER_PROGRESS & 0xFF);
            zero.total = uint32_t(ink.size());
            zero.position = 0;
            // The cast relies on the storage record beginning with the same fields as
            // YOS_EVENT_RECORD; PostFromDevice fills in the sender through it.
            PostFromDevice(reinterpret_cast<YOS_EVENT_RECORD*>(&zero));
            // The bar still trickles, and its next news may replace this one
            // before a look: a look after every step of the main loop, the
            // text read in the look that finds the news shown, and the news
            // sent again while none does (a slow loop may take both at once).
            bool shown = false;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            for (int looks = 1; std::chrono::steady_clock::now() < until; ++looks)
            {
                if (dialog->GetGauge()->GetValue() == 0)
                {
                    // No main-loop step lies between reading the gauge and reading the text, so
                    // both belong to the same news.
                    starting = Text(dialog->GetDescription());
                    shown = true;
                    break;
                }
                if (looks % 200 == 0)
                    PostFromDevice(reinterpret_cast<YOS_EVENT_RECORD*>(&zero));
                // Does not block, so the deadline is checked even when no event comes. An idle
                // loop sleeps 1 ms a look, which puts at least 200 ms between two postings of the
                // news.
                if (!g_main_context_iteration(nullptr, FALSE))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_TRUE(shown);

            ASSERT_TRUE(yoreltest::ClickWidget(yoreltest::FindButton(shell, "Cancel")));
            EXPECT_TRUE(PumpUntil([&] { return dialog->IsEnded(); }));
        },
        &CancelDownloadDialog, [&] { return Bar()->Download(Parent()); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(YCSDownloadWindow::Running(), nullptr);
    EXPECT_EQ(yoreltest::TopLevelTitled("Downloading Ink"), nullptr);
    EXPECT_GE(shownPercent, 39u);
    EXPECT_LE(shownPercent, 40u);
    // Tests for an even difference and not for exactly 2, since a look can miss a step: 2 to 6
    // gives 104 % 2 = 0 and passes, 2 to 5 gives 103 % 2 = 1 and fails.
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_EQ((steps[i] - steps[i - 1] + 100) % 2, 0) << "steps of 2";
    // The seconds and the bytes received vary from run to run, so any number is accepted for them;
    // the total must be the exact size of the ink.
    EXPECT_TRUE(std::regex_match(progress, std::regex("About [0-9]+ seconds left: [0-9]+ of " +
                                                      std::to_string(ink.size()) + " bytes received\\.")))
        << progress;
    EXPECT_EQ(starting, "Receiving the ink stored in the capture bar: 0 of " + std::to_string(ink.size()) + " bytes.");
    // The bar keeps its ink.
    EXPECT_NE(Bar()->GetUsedSize(), 0u);
}

TEST_F(BarDialogs, TheDownloadDialogClosesItselfWhenTheInkIsRead)
{
    Connect(BarWithInk(ybstest::EncodeInk("pen 16\nstart 0 0\nto 5 5\nto 50 60\nend").Finish()));
    // The script only waits: the dialog ends by itself with the decoding.
    const YOSBOOL result = WithScript(
        [] {
            EXPECT_TRUE(PumpUntil([] {
                YCSDownloadWindow* dialog = YCSDownloadWindow::Running();
                return dialog == nullptr || dialog->IsEnded();
            }));
        },
        &CancelDownloadDialog, [&] { return Bar()->Download(Parent()); });
    // 1 stands for a finished download, where the cancelled one above answered 0. It is checked
    // even if the dialog closed before the script's timer fired.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(YCSDownloadWindow::Running(), nullptr);
}
} // namespace
