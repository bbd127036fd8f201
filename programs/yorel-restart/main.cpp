// yorel-restart: restarts the suite once its system program has ended.
//
// The system program starts it when the suite is to restart, with "-silent"
// when its own run was silent. It waits until that program is gone (its
// single-instance pipe and the bus's port file are no longer write-locked),
// then applies an update the component manager staged in the installation's
// "update" folder and starts yorel-tray from its own folder, detached and
// without a shell, passing "-silent" on. Status 0 once the new system program
// is started; 1, starting nothing, when the old one did not end in time or the
// new one could not be started. An update that cannot be applied is logged
// and waits for the next start; the suite starts all the same.
//
// With "-apply" it only applies a waiting update, and only when no system
// program runs: the system program asks for this at its own start, for an
// update left by an interrupted or skipped restart. Status 0 when nothing
// waits any more, 1 otherwise. What it did goes to the shared log.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "YDKPlatform.h"
#include "YOSDebugImpl.h"
#include "YOSMessageBusPortFile.h"
#include "YOSPrivateFolder.h"
#include "YOSUpdateApply.h"

namespace
{
constexpr wchar_t kSystemApplication[] = L"bus:system";
constexpr wchar_t kSystemProgram[] = L"yorel-tray";
constexpr auto kRestartLimit = std::chrono::seconds(30);
constexpr auto kRestartPoll = std::chrono::milliseconds(50);

bool SystemProgramRunning(const std::string& pipe)
{
    return YOSIsFileWriteLocked(pipe.c_str()) || YOSIsFileWriteLocked(YOSGetMessageBusLockPath());
}

YOSUpdateResult ApplyUpdate(YOSDebug& logger)
{
    char folder[4096];
    YDKGetApplicationDirectory(folder, sizeof(folder));
    return YOSApplyStagedUpdate(folder, logger);
}
} // namespace

int main(int argc, char** argv)
{
    bool silent = false;
    bool applyOnly = false;
    for (int i = 1; i < argc; ++i)
    {
        silent = silent || std::strcmp(argv[i], "-silent") == 0;
        applyOnly = applyOnly || std::strcmp(argv[i], "-apply") == 0;
    }
    YOSDebugImpl logger;

    const std::string pipe = YOSGetSingleInstancePipePath(kSystemApplication);
    if (applyOnly)
    {
        if (SystemProgramRunning(pipe))
        {
            YOS_UPDATE_LOG(logger, YOS_LOG_STATUS, L"The suite runs: a staged update waits for its restart");
            return 1;
        }
        return ApplyUpdate(logger) == YOSUpdateResult::FAILED ? 1 : 0;
    }
    const auto deadline = std::chrono::steady_clock::now() + kRestartLimit;
    while (SystemProgramRunning(pipe))
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            YOS_UPDATE_LOG(logger, YOS_LOG_ERROR, L"The system program did not end within %d s: the suite is not restarted",
                        static_cast<int>(kRestartLimit.count()));
            return 1;
        }
        std::this_thread::sleep_for(kRestartPoll);
    }

    ApplyUpdate(logger);

    const std::wstring program = YDKGetApplicationFile(kSystemProgram);
    int32_t processId = -1;
    if (!YDKExecuteShellProcess(program.c_str(), silent ? L"-silent" : L"", 0, &processId, &logger))
    {
        YOS_UPDATE_LOG(logger, YOS_LOG_ERROR, L"The system program '%ls' could not be started", program.c_str());
        return 1;
    }
    YOS_UPDATE_LOG(logger, YOS_LOG_STATUS, L"The suite restarts: '%ls%ls' started (process %d)", program.c_str(),
                silent ? L" -silent" : L"", processId);
    return 0;
}
