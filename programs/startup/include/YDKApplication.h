// The application object: how a program enters the suite. A program's entry
// function builds one with its identity, names the services it needs and
// runs it:
//
//   int NotebookMain(const wchar_t* commandLine)
//   {
//       NotebookCallback callback;
//       YDKApplication application(L"bus:notebook", YOS_APP_SINGLE_INSTANCE, L"app_notebook.yrf",
//                                  &callback, 2, YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM);
//       application.AddService(&IID_YWSWindowSystem);
//       application.Run(commandLine);
//       return 0;
//   }
//
// The core reports the program's life to CoreCallbackFn, which calls the
// program's YDKApplicationCallback. Only one application object per process
// is supported: its state is the process's.
#pragma once

#include "YDKGlobals.h"
#include "YOSCore.h"

// The parsed command line of the start and command-line events.
typedef YOS_APP_ARGUMENTS YDK_APPLICATION_ARGS;

// Whether the command words hold exactly this word (case counts: "<close>"
// is not "<CLOSE>"); false without arguments.
bool YDKHasCommandWord(const YDK_APPLICATION_ARGS* arguments, const wchar_t* word);

// What a program hears of its life. Operations it does not override do
// nothing and answer 0. Core notifications and SETUP come on the core's
// "System Thread" (no window work there); START and COMMAND LINE on the GTK
// main thread; EXIT on the thread that asked for the shutdown.
class YDKApplicationCallback
{
public:
    // The program starts; true when it has (false ends it again).
    virtual YOSBOOL OnAppStart(YDK_APPLICATION_ARGS* arguments);
    // The program ends; only after a true OnAppStart.
    virtual YOSBOOL OnAppExit();
    // A later launch of a single-instance program handed over its command line.
    virtual YOSBOOL OnCommandLine(YDK_APPLICATION_ARGS* arguments);
    // The set-up run ("-install").
    virtual YOSBOOL OnAppEvent3();
    // The core's start sequence begins, its stop sequence begins, the start
    // sequence is over, the stop sequence is over.
    virtual YOSBOOL OnCoreEvent0();
    virtual YOSBOOL OnCoreEvent1();
    virtual YOSBOOL OnCoreEvent10();
    virtual YOSBOOL OnCoreEvent11();

protected:
    ~YDKApplicationCallback() = default;
};

class YDKApplication
{
public:
    // Loads "yorelsys.so" from the program's folder and creates the core with
    // the core flags (2; the system program alone passes 1). The module mask
    // names the kit facilities the program uses (YDK_FACILITY_*; bit n + 16
    // makes facility n optional). The resource file may be null.
    YDKApplication(const wchar_t* applicationId, uint32_t applicationFlags, const wchar_t* resourceFile,
                   YDKApplicationCallback* callback, int32_t coreFlags, uint32_t moduleMask);
    // Releases the root and the core and closes the core library.
    ~YDKApplication();
    YDKApplication(const YDKApplication&) = delete;
    YDKApplication& operator=(const YDKApplication&) = delete;

    // Adds the id of a service the program needs; duplicates are kept.
    bool AddService(const YOSIID* id);
    // Runs the program until its main loop ends: 1 after a full run, 0 when
    // the core did not run it (no core, another instance took the command
    // line, or the core refused or could not start the program).
    YOSBOOL Run(const wchar_t* commandLine);

    // The status the process should end with: 0 after a run or a hand-over
    // to the running instance, YDK_EXIT_NO_CORE when the core could not be
    // loaded or created, YDK_EXIT_NOT_STARTED when the core refused the
    // program (its per-user folder or single-instance pipe) or could not
    // start its run. YDKProgramMain ends the process with it. Each failure
    // has also put one line on standard error.
    static int GetExitStatus();
};

constexpr int YDK_EXIT_NO_CORE = 1;
constexpr int YDK_EXIT_NOT_STARTED = 2;

// Exported by every program: the callback the core reports to.
YOS_EXPORT uint32_t CoreCallbackFn(void* user, uint32_t kind, void* event);
