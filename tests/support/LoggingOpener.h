// A logging "xdg-open" first on PATH for the life of the object: each run
// writes its arguments, one a line, to a log file, so that tests see what
// the suite hands the desktop's opener without starting a browser or a
// player. The log appears whole (written aside, then renamed).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "FileTestHelpers.h"
#include "YorelTestSupport.h"

namespace yoreltest
{
class LoggingOpener
{
public:
    // The script goes into `folder`/bin.
    explicit LoggingOpener(const std::string& folder)
        : m_bin(folder + "/bin"), m_log(folder + "/opened.log"), m_path(std::getenv("PATH"))
    {
        ::mkdir(m_bin.c_str(), 0755);
        WriteFile(Script(), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" + m_log +
                                ".part\"\nmv \"" + m_log + ".part\" \"" + m_log + "\"\n");
        ::chmod(Script().c_str(), 0755);
        ::setenv("PATH", (m_bin + ":" + m_path).c_str(), 1);
    }
    ~LoggingOpener() { RestorePath(); }
    LoggingOpener(const LoggingOpener&) = delete;
    LoggingOpener& operator=(const LoggingOpener&) = delete;

    std::string Script() const { return m_bin + "/xdg-open"; }
    // PATH as it was (the real opener first again).
    void RestorePath() const { ::setenv("PATH", m_path.c_str(), 1); }
    bool Ran() const { return PathExists(m_log); }
    // The arguments of the next run, waited for; the log is emptied. The
    // run comes from a program a person drove, which takes its time on a
    // loaded machine.
    std::string Opened() const
    {
        if (!WaitFor([&] { return PathExists(m_log); }, std::chrono::seconds(60)))
            return "<not run>";
        const std::string text = ReadFile(m_log);
        ::unlink(m_log.c_str());
        return text;
    }

private:
    std::string m_bin;
    std::string m_log;
    std::string m_path;
};
} // namespace yoreltest
