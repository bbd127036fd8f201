// A test installation whose system folder holds the test engine: the
// installation's "system" link becomes a folder of links to the staged
// entries, with "obj_inkreader/libMyScriptEngine.so" linking the engine
// library the test names (none: an empty folder). The staged tree itself
// never holds an engine.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace inktest
{
// The installation's engine folder.
inline std::string EngineFolder(const yoreltest::TestInstallation& installation)
{
    return installation.Dir() + "/system/obj_inkreader";
}

// `engine`: the library to link, or empty for none.
inline void UseEngine(const std::string& folder, const std::string& engine)
{
    const std::string target = folder + "/libMyScriptEngine.so";
    ::unlink(target.c_str());
    if (!engine.empty())
        ::symlink(engine.c_str(), target.c_str());
}

// `keepPlugin`: the staged recognition plug-in stays in the folder, for a
// core whose loader is to load it.
inline void InstallEngine(const yoreltest::TestInstallation& installation, const std::string& engine,
                          bool keepPlugin)
{
    const std::string system = installation.Dir() + "/system";
    const std::string staged = yoreltest::StageDir() + "/system";
    ::unlink(system.c_str());
    ::mkdir(system.c_str(), 0755);
    if (DIR* folder = ::opendir(staged.c_str()))
    {
        while (struct dirent* entry = ::readdir(folder))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || name == "obj_inkreader" || (!keepPlugin && name == "obj_inkreader.so"))
                continue;
            ::symlink((staged + "/" + name).c_str(), (system + "/" + name).c_str());
        }
        ::closedir(folder);
    }
    ::mkdir(EngineFolder(installation).c_str(), 0755);
    UseEngine(EngineFolder(installation), engine);
}
} // namespace inktest
