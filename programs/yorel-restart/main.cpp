// yorel-restart: restarts the suite once its system program has ended.
//
// The system program starts it when the suite is to restart, with "-silent"
// when its own run was silent. It waits until that program is gone (its
// single-instance pipe and the bus's port file are no longer write-locked),
// then starts yorel-tray from its own folder, detached and without a shell,
// passing "-silent" on. Status 0 once the new system program is started;
// 1, starting nothing, when the old one did not end in time or the new one
// could not be started. What it did goes to the shared log.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "YDKPlatform.h"
#include "YOSDebugImpl.h"
#include "YOSMessageBusPortFile.h"
#include "YOSPrivateFolder.h"

namespace
{
constexpr wchar_t kSystemApplication[] = L"bus:system";
constexpr wchar_t kSystemProgram[] = L"yorel-tray";
constexpr auto kRestartLimit = std::chrono::seconds(30);
constexpr auto kRestartPoll = std::chrono::milliseconds(50);

#define RESTART_LOG(logger, level, ...) \
    (logger).LogFormat(YOSSourceBaseName(__FILE__), __LINE__, __FUNCTION__, (level), YOS_LOG_FLAG_SHARED, 0, \
                       nullptr, __VA_ARGS__)

bool SystemProgramRunning(const std::string& pipe)
{
    return YOSIsFileWriteLocked(pipe.c_str()) || YOSIsFileWriteLocked(YOSGetMessageBusLockPath());
}
} // namespace

int main(int argc, char** argv)
{
    bool silent = false;
    for (int i = 1; i < argc; ++i)
        silent = silent || std::strcmp(argv[i], "-silent") == 0;
    YOSDebugImpl logger;

    const std::string pipe = YOSGetSingleInstancePipePath(kSystemApplication);
    const auto deadline = std::chrono::steady_clock::now() + kRestartLimit;
    while (SystemProgramRunning(pipe))
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            RESTART_LOG(logger, YOS_LOG_ERROR, L"The system program did not end within %d s: the suite is not restarted",
                        static_cast<int>(kRestartLimit.count()));
            return 1;
        }
        std::this_thread::sleep_for(kRestartPoll);
    }

    const std::wstring program = YDKGetApplicationFile(kSystemProgram);
    int32_t processId = -1;
    if (!YDKExecuteShellProcess(program.c_str(), silent ? L"-silent" : L"", 0, &processId, &logger))
    {
        RESTART_LOG(logger, YOS_LOG_ERROR, L"The system program '%ls' could not be started", program.c_str());
        return 1;
    }
    RESTART_LOG(logger, YOS_LOG_STATUS, L"The suite restarts: '%ls%ls' started (process %d)", program.c_str(),
                silent ? L" -silent" : L"", processId);
    return 0;
}
