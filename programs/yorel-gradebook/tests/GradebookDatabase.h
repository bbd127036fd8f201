// The gradebook's database as a person checks it: the file this process's
// vote model has open, read with the sqlite3 tool.
#pragma once

#include <glib.h>

#include <cstdio>
#include <string>

namespace gradebooktest
{
// The gradebook's database file this process has open.
inline std::string DatabasePath()
{
    GDir* fds = g_dir_open("/proc/self/fd", 0, nullptr);
    std::string found;
    for (const gchar* fd = fds != nullptr ? g_dir_read_name(fds) : nullptr; fd != nullptr && found.empty();
         fd = g_dir_read_name(fds))
    {
        gchar* target = g_file_read_link((std::string("/proc/self/fd/") + fd).c_str(), nullptr);
        const std::string path = target != nullptr ? target : "";
        g_free(target);
        if (path.size() >= 12 && path.compare(path.size() - 12, 12, "gradebook.db") == 0)
            found = path;
    }
    if (fds != nullptr)
        g_dir_close(fds);
    return found;
}

// What the sqlite3 tool reads for the query, one row a line.
inline std::string Stored(const std::string& query)
{
    const std::string path = DatabasePath();
    if (path.empty())
        return "no database open";
    const std::string command = "sqlite3 '" + path + "' \"" + query + "\"";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}
} // namespace gradebooktest
