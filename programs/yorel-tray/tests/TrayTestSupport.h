// What the system program's tests share: the probe program installed under
// the fixture applications' names, the runs it records, and the log lines
// written since a mark.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "LogRingReader.h"
#include "TestInstallation.h"

namespace traytest
{
// Links the probe program under the name of every fixture application's
// target into the installation and copies their archives into its apps
// folder; the fixture "bus:system" only when `withSystem` (a test with the
// staged system program keeps that one's).
void InstallProbes(const yoreltest::TestInstallation& installation, bool withSystem);

// Saves the whole screen of the display GDK opened as a PNG named `name` in
// the build's screenshot folder, for people to look at; false without a
// display or when it cannot be saved.
bool KeepScreenshot(const std::string& name);

// One run of the probe program, from $HOME/probe.log.
struct ProbeRun
{
    std::string name; // the name it was started under
    pid_t pid = 0;
    long long startedMs = 0;
    long long endedMs = -1; // -1 while it runs
    std::vector<std::string> arguments;
};
// The runs recorded so far, in the order they started.
std::vector<ProbeRun> ProbeRuns();
// The names of the recorded runs, in start order.
std::vector<std::string> ProbeNames();
// Waits until `count` runs have ended; false when they did not in time.
bool WaitForEndedRuns(size_t count);

// The log records written since the mark was taken.
class LogMark
{
public:
    LogMark();
    std::vector<yoreltest::RawRecord> Records() const;
    // The texts of the records of that level (-1: any level).
    std::vector<std::string> Texts(int level = -1) const;
    // Waits until a record of that level holds the text; false on time-out.
    bool WaitForText(const std::string& part, int level = -1) const;

private:
    size_t m_nStart;
};

// Whether any text contains the part.
bool AnyContains(const std::vector<std::string>& texts, const std::string& part);
} // namespace traytest
