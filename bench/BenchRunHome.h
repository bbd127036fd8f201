// A HOME of a benchmark run's own, for the test installation, the
// gradebook and the bus files, gone when the run ends; the installation
// takes the staged tree from where the test runner says it.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace benchhome
{
class RunHome
{
public:
    // `name` of the folder under /tmp, a unique ending added.
    explicit RunHome(const std::string& name) : m_folder("/tmp/" + name + "-XXXXXX")
    {
        m_made = ::mkdtemp(&m_folder[0]) != nullptr;
        if (!m_made)
            return;
        ::setenv("HOME", m_folder.c_str(), 1);
        ::setenv("YOREL_STAGE", YOREL_STAGE_DIR, 0);
        ::setenv("YOREL_SOURCE_DIR", YOREL_SOURCE_DIR, 0);
    }
    ~RunHome()
    {
        if (m_made)
            std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    RunHome(const RunHome&) = delete;
    RunHome& operator=(const RunHome&) = delete;
    bool Made() const { return m_made; }

private:
    std::string m_folder;
    bool m_made = false;
};
} // namespace benchhome
