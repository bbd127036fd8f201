/*
 * Gives the tray tests their evidence: screenshots, the runs of probe programs and the records of
 * the shared log. InstallProbes puts the probes into a test installation, and ProbeRuns later
 * rebuilds what ran from the log file in the home folder. A LogMark remembers how long the log was
 * when it was made and shows only what came after, so it must be made before the action under
 * test. The waiting functions read their source afresh on each poll.
 */
#include "TrayTestSupport.h"

#include <gdk/gdk.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "YOSDebugImpl.h"
#include "YorelTestSupport.h"

namespace traytest
{
// Saves the whole root window as a PNG. False without a display, so a run on a machine without one
// can go on.
bool KeepScreenshot(const std::string& name)
{
    GdkWindow* root = gdk_display_get_default() != nullptr ? gdk_get_default_root_window() : nullptr;
    if (root == nullptr)
        return false;
    ::mkdir(TRAY_SCREENSHOTS, 0755);
    gint width = 0;
    gint height = 0;
    gdk_drawable_get_size(root, &width, &height);
    GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, root, nullptr, 0, 0, 0, 0, width, height);
    if (shot == nullptr)
        return false;
    const bool saved =
        gdk_pixbuf_save(shot, (std::string(TRAY_SCREENSHOTS) + "/" + name).c_str(), "png", nullptr, nullptr) != 0;
    // The pixbuf was newly made for this call and is released whether or not the save succeeded.
    g_object_unref(shot);
    return saved;
}

namespace
{
constexpr uint32_t kRingRecords = 65536;

const char* const kFixtures[] = {"probe_alpha", "probe_beta", "probe_plain", "probe_nosetup", "probe_settings",
                                 "probe_system"};

std::string ProbeLogPath()
{
    return std::string(std::getenv("HOME")) + "/probe.log";
}

// An empty field between two tabs is kept, but one after a final tab is dropped, as getline finds
// nothing left to read.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, '\t');)
        fields.push_back(field);
    return fields;
}
} // namespace

// Every fixture name links to the same probe executable. The link for probe_system is always made;
// withSystem decides only whether its application file is added.
void InstallProbes(const yoreltest::TestInstallation& installation, bool withSystem)
{
    for (const char* fixture : kFixtures)
    {
        ::symlink(TRAY_PROBE, (installation.Dir() + "/" + fixture).c_str());
        if (withSystem || std::string(fixture) != "probe_system")
            installation.AddApplication(std::string(TRAY_FIXTURE_APPS) + "/" + fixture + ".ymf");
    }
}

// Fields are the kind, name, process id and time in milliseconds, then the arguments. "start",
// "probe_alpha", "41", "1000", "-x" adds a run with the one argument "-x"; a later "end" line with
// process id 41 and time 1500 sets its endedMs to 1500.
std::vector<ProbeRun> ProbeRuns()
{
    std::vector<ProbeRun> runs;
    std::ifstream log(ProbeLogPath());
    for (std::string line; std::getline(log, line);)
    {
        const std::vector<std::string> fields = SplitTabs(line);
        // Skips lines too short to hold the four fixed fields read below.
        if (fields.size() < 4)
            continue;
        const pid_t pid = static_cast<pid_t>(std::atoi(fields[2].c_str()));
        const long long at = std::atoll(fields[3].c_str());
        if (fields[0] == "start")
        {
            ProbeRun run;
            run.name = fields[1];
            run.pid = pid;
            run.startedMs = at;
            run.arguments.assign(fields.begin() + 4, fields.end());
            runs.push_back(run);
        }
        else if (fields[0] == "end")
        {
            for (ProbeRun& run : runs)
                if (run.pid == pid)
                    run.endedMs = at;
        }
    }
    return runs;
}

std::vector<std::string> ProbeNames()
{
    std::vector<std::string> names;
    for (const ProbeRun& run : ProbeRuns())
        names.push_back(run.name);
    return names;
}

// Counts all ended runs in the log, not just new ones, and is content with more than asked for.
bool WaitForEndedRuns(size_t count)
{
    return yoreltest::WaitFor([count] {
        const std::vector<ProbeRun> runs = ProbeRuns();
        return static_cast<size_t>(std::count_if(runs.begin(), runs.end(),
                                                 [](const ProbeRun& run) { return run.endedMs >= 0; })) >= count;
    });
}

// The ring goes with the process that made it: this one keeps it while the
// programs it starts come and go.
void HoldLogRing()
{
    static YOSDebugImpl ring;
}

// The comma operator makes sure the ring is held before its records are counted.
LogMark::LogMark() : m_nStart((HoldLogRing(), yoreltest::ReadLogRing(kRingRecords).unread.size()))
{
}

std::vector<yoreltest::RawRecord> LogMark::Records() const
{
    std::vector<yoreltest::RawRecord> records = yoreltest::ReadLogRing(kRingRecords).unread;
    // With a mark of 5 and 8 records read, the last 3 remain. The minimum keeps the erase in range
    // when fewer records are read than the mark counted.
    records.erase(records.begin(), records.begin() + static_cast<long>(std::min(m_nStart, records.size())));
    return records;
}

// A negative level takes the records of all levels.
std::vector<std::string> LogMark::Texts(int level) const
{
    std::vector<std::string> texts;
    for (const yoreltest::RawRecord& record : Records())
        if (level < 0 || record.level == level)
            texts.push_back(record.text);
    return texts;
}

bool LogMark::WaitForText(const std::string& part, int level) const
{
    return yoreltest::WaitFor([&] { return AnyContains(Texts(level), part); });
}

bool AnyContains(const std::vector<std::string>& texts, const std::string& part)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&part](const std::string& text) { return text.find(part) != std::string::npos; });
}
} // namespace traytest
