// The program's main loop inside the test process, without a display: a
// program whose core run cannot start ends refused instead of waiting.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "LogRingReader.h"
#include "ThreadCreationSwitch.h"
#include "YOSCore.h"
#include "YOSSystemImpl.h"
#include "YorelTestSupport.h"

namespace
{
// GTK's main object, as the program start-up code makes it.
class GlueMain : public Gtk::Main
{
public:
    GlueMain() : Gtk::Main() { Gtk::Main::init_gtkmm_internals(); }
};

// The core's own codes come with the core's null user value; the program
// events with the program's.
uint32_t CountCall(void* data, uint32_t, void*)
{
    if (data != nullptr)
        ++*static_cast<std::atomic<int>*>(data);
    return 1;
}

// Asks the system service to end the program as soon as it has started.
uint32_t ShutDownOnStart(void* data, uint32_t kind, void* record)
{
    CountCall(data, kind, record);
    const YOS_CALLBACK_EVENT* event = static_cast<const YOS_CALLBACK_EVENT*>(record);
    if (kind == YOS_CALLBACK_APPLICATION && event->code == YOS_APP_START)
        g_pYOSSystem->Shutdown(0);
    return 1;
}

// Ends the test process when the body outlasts the deadline: a main loop
// that waits for ever would otherwise hold the whole run.
template <class Body> void WithinDeadline(const char* what, Body body)
{
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        if (!yoreltest::WaitFor([&] { return done.load(); }, std::chrono::seconds(60)))
        {
            std::fprintf(stderr, "%s did not end\n", what);
            std::_Exit(1);
        }
    });
    body();
    done = true;
    watchdog.join();
}
} // namespace

TEST(AppGlue, AProgramWhoseCoreRunCannotStartEndsWithTheStartFailure)
{
    GlueMain gtkMain;
    gtk_init_check(nullptr, nullptr);
    YOSCore* core = CreateCore(2);
    ASSERT_NE(core, nullptr);
    std::atomic<int> calls{0};
    YOSBOOL result = YOS_APP_RUN_DONE;
    testing::internal::CaptureStderr();
    WithinDeadline("RunApplication", [&] {
        yoreltest::ThreadCreationFails fails;
        result = core->RunApplication(L"glue:refused", 0, &CountCall, &calls, nullptr, 0, L"a.ink");
    });
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, YOS_APP_RUN_FAILED);
    EXPECT_EQ(calls, 0) << "the program heard nothing";
    EXPECT_EQ(errors, "The program 'glue:refused' cannot start: its core run did not start\n");
    EXPECT_EQ(yoreltest::TextsFrom(yoreltest::ReadLogRing(), "OnAppDispatchStart"),
              std::vector<std::string>{"The program 'glue:refused' cannot start: its core run did not start"});

    // The same core runs the program once threads can be made again; it
    // ends through the system service's shutdown, as every program does.
    calls = 0;
    WithinDeadline("RunApplication", [&] {
        result = core->RunApplication(L"glue:later", 0, &ShutDownOnStart, &calls, nullptr, 0, L"");
    });
    EXPECT_EQ(result, YOS_APP_RUN_DONE);
    EXPECT_GT(calls, 0);
    core->Release();
}
