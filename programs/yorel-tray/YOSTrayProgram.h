// The system program's start-up and its handling of the core's callbacks:
// it creates the core that hosts the message bus, runs as "bus:system" and
// serves the command manager, the file-type manager and the setup manager
// while the core runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "YOSCore.h"

class YCESetupManagerImpl;

// The program's entry: loads "yorelsys.so" from the program's folder,
// creates the core with the flags 1 and runs it with the command line (null
// without arguments). `userInterface` is false when GTK found no display.
// Answers the process's exit status: 0 after a run and after handing the
// command line to the running instance, YDK_EXIT_NO_CORE without the core
// library, its CreateCore or a core, YDK_EXIT_NOT_STARTED when the core
// refused the run (its per-user folder or single-instance pipe).
int TrayMain(const wchar_t* commandLine, bool userInterface);

// The callback the core runs the program with: the program's own handling
// of each call, then CoreCallbackFn's answer.
YOS_EXPORT uint32_t YOSPrivateCoreCallbackFn(void* user, uint32_t kind, void* record);

// The services of the start sequence, made with the root (core notification
// 0) and released at its end (11). `runFlags` are the core's command-line
// switches; without a user interface or with "-silent" there is no setup
// manager. Apart for the tests, which start them on a core of their own.
void YOSStartTrayServices(YOSRoot* root, uint32_t runFlags, bool userInterface);
void YOSStopTrayServices();

// The setup manager while the services run, or null.
YCESetupManagerImpl* YOSTraySetupManager();

// The most characters the files and command words of one event may hold
// together.
constexpr size_t YOS_TRAY_ARGUMENTS_LIMIT = 32768;

// Hands the files and command words of a start or command-line event to
// their handlers on the GTK main thread, whatever thread calls. False, with
// one line logged, for a command line refused whole (over-long, or holding
// bytes that are no text in any encoding) and when a file or word did
// nothing.
bool YOSHandleTrayArguments(const YOS_APP_ARGUMENTS* arguments);
