// Message boxes answered from the main loop, and the desktop opener
// replaced by a recording script, for tests of what a lesson may open.
#pragma once

#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "WindowTestSupport.h"

namespace desktoptest
{
// Answers every message box shown while it lives, and keeps their texts.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(int response) : m_response(response) { m_source = g_timeout_add(20, &Visit, this); }
    ~BoxAnswerer() { g_source_remove(m_source); }
    std::vector<std::string> texts;

private:
    static gboolean Visit(gpointer data)
    {
        BoxAnswerer* self = static_cast<BoxAnswerer*>(data);
        GtkWidget* dialog = yoreltest::ShownMessageDialog();
        if (dialog != nullptr && dialog != self->m_last)
        {
            self->m_last = dialog;
            gchar* text = nullptr;
            g_object_get(dialog, "text", &text, nullptr);
            self->texts.push_back(text != nullptr ? text : "");
            g_free(text);
            gtk_dialog_response(GTK_DIALOG(dialog), self->m_response);
        }
        return TRUE;
    }
    int m_response;
    guint m_source = 0;
    GtkWidget* m_last = nullptr;
};

inline std::string MakeFolder()
{
    std::string name = "/tmp/yorel-desktop-XXXXXX";
    return ::mkdtemp(name.data()) != nullptr ? name : std::string();
}

inline void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The desktop opener replaced by a script on PATH that writes its
// arguments, one a line, to a file.
class RecordingOpener
{
public:
    RecordingOpener()
    {
        m_folder = MakeFolder();
        const std::string bin = m_folder + "/bin";
        ::mkdir(bin.c_str(), 0755);
        record = m_folder + "/argv";
        WriteFile(bin + "/xdg-open",
                  "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" + record +
                      ".tmp\" && mv \"" + record + ".tmp\" \"" + record + "\"\n",
                  0755);
        const char* path = std::getenv("PATH");
        m_path = path != nullptr ? path : "";
        ::setenv("PATH", (bin + ":" + m_path).c_str(), 1);
    }
    ~RecordingOpener() { ::setenv("PATH", m_path.c_str(), 1); }
    void Reset() { std::remove(record.c_str()); }
    // The argument lines the opener got, after waiting for them.
    std::vector<std::string> Wait()
    {
        std::vector<std::string> lines;
        if (!yoreltest::PumpUntil([&] { return ::access(record.c_str(), R_OK) == 0; }))
            return lines;
        std::istringstream in(ReadFile(record));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool Ran() const { return ::access(record.c_str(), F_OK) == 0; }
    const std::string& Folder() const { return m_folder; }
    std::string record;

private:
    std::string m_folder;
    std::string m_path;
};

} // namespace desktoptest
