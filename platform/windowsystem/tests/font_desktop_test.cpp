// The font dialog (answered as a user would), the font families, opening
// on the desktop through a fake xdg-open, and file icons.
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "ControlsTestSupport.h"
#include "YOSObject.h"

using namespace yoreltest;

namespace
{
// Finds the dialog by its widget name among the GTK top-levels and returns null until it is
// mapped, so callers can use it to poll for the dialog being on screen.
GtkWidget* ShownFontDialog()
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
    {
        const gchar* name = gtk_widget_get_name(GTK_WIDGET(item->data));
        if (name != nullptr && std::string(name) == "yws-font-dialog" && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    }
    g_list_free(all);
    return found;
}

// Answers the font dialog from the main loop once it shows: `act` first.
struct FontAnswer
{
    // Must be made before DoModal, which blocks until the dialog is answered. The timer looks
    // every 20 ms and keeps a pointer to this object, so the object must stay where it is until
    // the answer is given.
    FontAnswer(gint response, std::function<void(GtkWidget*)> act) : response(response), act(std::move(act))
    {
        source = g_timeout_add(20, &FontAnswer::Tick, this);
    }
    ~FontAnswer()
    {
        // Once Tick has answered, returning FALSE removes the source, and removing it a second
        // time would make GLib complain. If the dialog never showed, the timer is still running
        // and must not outlive this object.
        if (!done)
            g_source_remove(source);
    }
    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<FontAnswer*>(data);
        GtkWidget* dialog = ShownFontDialog();
        if (dialog == nullptr)
            return TRUE;
        // The action may run the main loop itself, as the screenshot below does. GLib does not
        // dispatch a source again while its callback is running, so Tick is not entered twice.
        if (self->act)
            self->act(dialog);
        self->done = true;
        gtk_dialog_response(GTK_DIALOG(dialog), self->response);
        return FALSE;
    }
    gint response;
    std::function<void(GtkWidget*)> act;
    guint source = 0;
    bool done = false;
};

std::string FaceOf(YWSFontDialog* dialog)
{
    YDKPtr<YOSString> face;
    EXPECT_TRUE(dialog->GetFace(&face));
    return StringOf(face);
}

// A closer: a window whose command closes the font dialog.
class Closer : public YOSEventListenerCallback
{
public:
    // Keeps the pointer without retaining it: the caller hands over a reference of its own, which
    // OnEvent gives up.
    explicit Closer(YWSFontDialog* dialog) : m_pDialog(dialog)
    {
        g_oEventFactory->CreateEventListener(this, 0, &listener);
    }
    void OnEvent(YOSEvent* event) override
    {
        // The record can be null for an event of another kind, so it is tested before its id is
        // split into group and code.
        const YWS_EVENT_RECORD* record = YWSEventRecord(event);
        if (record != nullptr && YOSEventGroup(record->id) == YWS_GROUP_PAINT &&
            YOSEventCode(record->id) == YWS_EVENT_COMMAND && m_pDialog != nullptr)
        {
            m_pDialog->Close();
            // The last reference goes while the dialog still runs.
            m_pDialog->Release();
            // Makes a further command do nothing; otherwise the reference would be released twice.
            m_pDialog = nullptr;
        }
    }
    YDKPtr<YOSEventListener> listener;

private:
    YWSFontDialog* m_pDialog;
};

// A file that does not exist reads as an empty string, which lets callers poll for one not yet
// written.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fake xdg-open first in the path: writes its arguments, one a line, and
// its open descriptors into the folder.
struct FakeOpener
{
    FakeOpener()
    {
        // mkdtemp writes the name it chose over the X's, so this has to be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/yws-open-XXXXXX";
        folder = mkdtemp(pattern);
        const std::string script = folder + "/xdg-open";
        std::ofstream out(script);
        // Quoting "$@" keeps an argument with spaces on one line. Arguments are appended because
        // several runs share the file, while fds is overwritten by each run. The line in ran comes
        // last, so counting its lines tells how many runs have written everything else.
        out << "#!/bin/sh\n"
               "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
            << folder << "/args'; done\n"
            << "ls /proc/self/fd > '" << folder << "/fds'\n"
            << "echo done >> '" << folder << "/ran'\n";
        // Closing flushes the script, and Linux refuses to execute a file that is still open for
        // writing.
        out.close();
        chmod(script.c_str(), 0755);
        // Copied into a string, because the pointer from getenv may not survive the setenv that
        // follows. The old path stays behind the folder, so that the script still finds ls.
        oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        setenv("PATH", (folder + ":" + oldPath).c_str(), 1);
    }
    ~FakeOpener()
    {
        setenv("PATH", oldPath.c_str(), 1);
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    // The arguments of the runs so far (after they ended).
    std::string Arguments(size_t runs)
    {
        // One line is written per finished run, so runs = 3 waits for three newlines. A timeout is
        // not reported here: the caller then gets what there is, and its comparison fails.
        PumpUntil([&] {
            const std::string ran = ReadAll(folder + "/ran");
            return static_cast<size_t>(std::count(ran.begin(), ran.end(), '\n')) >= runs;
        });
        return ReadAll(folder + "/args");
    }
    std::string folder;
    std::string oldPath;
};
} // namespace

TEST(FontDialog, PresetsComeBackAfterOkAndMixedStaysMixed)
{
    YDKPtr<YWSFontDialog> dialog;
    ASSERT_TRUE(g_oWindowFactory->CreateFontDialog(L"DejaVu Serif", 18, 0xFF2040A0, YWS_TEXT_BOLD | YWS_TEXT_SUBSCRIPT,
                                                   YWS_TEXT_STYLES, &dialog));
    bool shot = false;
    {
        FontAnswer answer(GTK_RESPONSE_OK, [&](GtkWidget* shown) {
            // Lets the X server catch up, handles the events that this brings and paints what is
            // still pending, so that the screenshot shows the finished dialog.
            gdk_display_sync(gdk_display_get_default());
            while (gtk_events_pending())
                gtk_main_iteration();
            gdk_window_process_all_updates();
            const GdkRectangle rect = ScreenRect(shown);
            int width = 0, height = 0;
            gtk_window_get_size(GTK_WINDOW(shown), &width, &height);
            SaveScreen("font_dialog.png", rect.x, rect.y, width, height);
            shot = true;
        });
        EXPECT_EQ(dialog->DoModal(nullptr), YWS_RESULT_OK);
    }
    // The action runs in a callback, so this tells that the dialog was really on screen when it
    // was answered.
    EXPECT_TRUE(shot);
    EXPECT_EQ(FaceOf(dialog), "DejaVu Serif");
    EXPECT_EQ(dialog->GetSize(), 18u);
    EXPECT_EQ(dialog->GetColor(), 0xFF2040A0u);
    uint32_t values = 0, mask = 0;
    dialog->GetStyle(&values, &mask);
    EXPECT_EQ(values, YWS_TEXT_BOLD | YWS_TEXT_SUBSCRIPT);
    // The mask names the styles whose value is known, the values which of those are on. Here all
    // are known and two are on.
    EXPECT_EQ(mask, YWS_TEXT_STYLES);

    // Mixed in, mixed out; an unknown face shows the default and is answered as given.
    for (const wchar_t* face : {L"", L"No Such Face"})
    {
        YDKPtr<YWSFontDialog> mixed;
        // Size 0, the mixed colour and an empty mask stand for a selection with differing values.
        // Pressing OK without touching anything must not turn them into real ones.
        ASSERT_TRUE(g_oWindowFactory->CreateFontDialog(face, 0, YWS_MIXED_COLOR, 0, 0, &mixed));
        FontAnswer answer(GTK_RESPONSE_OK, nullptr);
        EXPECT_EQ(mixed->DoModal(nullptr), YWS_RESULT_OK);
        EXPECT_EQ(FaceOf(mixed), YDKToUTF8(face));
        EXPECT_EQ(mixed->GetSize(), 0u);
        EXPECT_EQ(mixed->GetColor(), YWS_MIXED_COLOR);
        mixed->GetStyle(&values, &mask);
        // With an empty mask the values mean nothing, so they are not checked.
        EXPECT_EQ(mask, 0u);
    }

    // The user sets superscript: subscript goes, both join the mask.
    YDKPtr<YWSFontDialog> picked;
    ASSERT_TRUE(g_oWindowFactory->CreateFontDialog(L"DejaVu Sans", 12, 0xFF000000, YWS_TEXT_SUBSCRIPT,
                                                   YWS_TEXT_SUBSCRIPT, &picked));
    {
        FontAnswer answer(GTK_RESPONSE_OK, [](GtkWidget* shown) {
            // The underscore is the mnemonic mark in the label. A failed ASSERT leaves this lambda
            // but not the test, and the dialog is still answered afterwards, so nothing hangs.
            GtkWidget* super = FindButton(shown, "Su_perscript");
            ASSERT_NE(super, nullptr);
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(super), TRUE);
        });
        EXPECT_EQ(picked->DoModal(nullptr), YWS_RESULT_OK);
    }
    picked->GetStyle(&values, &mask);
    EXPECT_EQ(values, YWS_TEXT_SUPERSCRIPT);
    // Subscript is in the mask but not in the values: it is known to be off, which differs from
    // being mixed.
    EXPECT_EQ(mask, YWS_TEXT_SUPERSCRIPT | YWS_TEXT_SUBSCRIPT);
    // Cancel keeps the given values.
    FontAnswer cancel(GTK_RESPONSE_CANCEL, nullptr);
    EXPECT_EQ(picked->DoModal(nullptr), YWS_RESULT_CANCEL);
}

TEST(FontDialog, CloseFromAPostedCommandEndsItWithCancel)
{
    YWSFontDialog* dialog = nullptr;
    ASSERT_TRUE(g_oWindowFactory->CreateFontDialog(L"DejaVu Sans", 12, 0xFF000000, 0, 0, &dialog));
    YDKPtr<YWSWindow> message;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"", 0, 0, 0, 0, 0, 0, nullptr, &message));
    // Two references are held from here: the one from CreateFontDialog, released after DoModal,
    // and this one, which the closer releases while the dialog runs. A raw pointer is used so that
    // both are counted by hand.
    dialog->Retain();
    Closer closer(dialog); // takes the second reference
    message->AddCallback(closer.listener);
    // Posted once the dialog shows.
    const guint source = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            // Posting waits until the dialog is mapped, so the command is delivered by the
            // dialog's own loop and closes it while running. FALSE then ends the timer after one
            // post.
            if (ShownFontDialog() == nullptr)
                return TRUE;
            g_oWindowSystem->PostCommand(static_cast<YWSWindow*>(data), 77, 0);
            return FALSE;
        },
        message.Get());
    (void)source;
    EXPECT_EQ(dialog->DoModal(nullptr), YWS_RESULT_CANCEL);
    dialog->Release();
    // closer is declared after message and so destroyed first; its listener has to be off the
    // window by then.
    message->RemoveCallback(closer.listener, 1);
    message->Destroy();
    EXPECT_EQ(ShownFontDialog(), nullptr);
}

TEST(Desktop, FontNamesAreSortedOnceEach)
{
    YDKPtr<YOSList> names;
    ASSERT_TRUE(g_oWindowSystem->GetFontNames(&names));
    std::vector<std::string> all;
    YDKPtr<YOSEnumeration> it;
    ASSERT_TRUE(names->CreateEnumeration(&it));
    while (it->HasMore())
    {
        YOSInterface* item = nullptr; // the list's own reference
        ASSERT_TRUE(it->GetNext(&item));
        YDKPtr<YOSString> text;
        // The item is borrowed from the list and not released here; the string interface queried
        // from it is a reference of its own, which text releases.
        item->QueryInterface(IID_YOSString, text.Receive());
        all.push_back(StringOf(text));
    }
    EXPECT_NE(std::find(all.begin(), all.end(), "DejaVu Sans"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "DejaVu Serif"), all.end());
    // Strictly less, ignoring case, checks order and uniqueness at once: "Sans" followed by "sans"
    // compares as 0 and fails.
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(g_ascii_strcasecmp(all[i - 1].c_str(), all[i].c_str()), 0) << all[i - 1] << " / " << all[i];
}

TEST(Desktop, OpenUrlHandsOneArgumentToXdgOpenAndRefusesTheRest)
{
    FakeOpener opener;
    // If a shell ever parsed this name, the quotes and the semicolon would split it and $(touch x)
    // would create a file x. Handed over as one argument, it comes back unchanged.
    const std::string odd = opener.folder + "/My \"lesson\" $(touch x) ;notes.txt";
    std::ofstream(odd) << "hello";
    const std::string dashed = opener.folder + "/-dash.pdf";
    std::ofstream(dashed) << "pdf";
    char* cwd = g_get_current_dir();
    // The relative name below is resolved against this folder, and a file x made by a stray shell
    // would appear here, where the test looks for it.
    ASSERT_EQ(chdir(opener.folder.c_str()), 0);
    // Expected to arrive as the absolute path in dashed; passed on as given, the leading dash
    // would look like an option.
    EXPECT_TRUE(g_oWindowSystem->OpenDocument(L"-dash.pdf"));
    EXPECT_TRUE(g_oWindowSystem->OpenURL(YDKFromUTF8(odd.c_str()).c_str()));
    EXPECT_TRUE(g_oWindowSystem->OpenWebPage(L"https://example.org/a?b=c&d=$(e)"));
    // Waits for all three runs to end before the working directory goes back and the files they
    // wrote are read.
    const std::string arguments = opener.Arguments(3);
    ASSERT_EQ(chdir(cwd), 0);
    g_free(cwd);
    // The three children run side by side: any order, one line each.
    std::vector<std::string> given;
    std::istringstream argumentLines(arguments);
    for (std::string line; std::getline(argumentLines, line);)
        given.push_back(line);
    std::sort(given.begin(), given.end());
    std::vector<std::string> expected = {dashed, odd, "https://example.org/a?b=c&d=$(e)"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(given, expected);
    EXPECT_FALSE(g_file_test((opener.folder + "/x").c_str(), G_FILE_TEST_EXISTS)) << "nothing else ran";
    // Only 0, 1 and 2 (and the listing's own descriptor) reach the child.
    const std::string fds = ReadAll(opener.folder + "/fds");
    int above = 0;
    std::istringstream lines(fds);
    // Listing the directory opens it as descriptor 3, so 0 to 3 are expected. An inherited
    // descriptor 7, say, would be counted.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && std::atoi(line.c_str()) > 3)
            ++above;
    EXPECT_EQ(above, 0) << fds;

    // Refused: nothing starts.
    const std::string folder = opener.folder + "/sub";
    g_mkdir(folder.c_str(), 0755);
    const std::string launcher = opener.folder + "/evil.desktop";
    // This file has no execute bit, so it has to be refused for being a launcher and not as a
    // program like the script below.
    std::ofstream(launcher) << "[Desktop Entry]";
    const std::string program = opener.folder + "/run.sh";
    std::ofstream(program) << "#!/bin/sh";
    chmod(program.c_str(), 0755);
    for (const std::string& target : {opener.folder + "/missing.txt", folder, launcher, program,
                                      std::string("javascript:alert(1)"), std::string("")})
        EXPECT_FALSE(g_oWindowSystem->OpenURL(YDKFromUTF8(target.c_str()).c_str())) << target;
    EXPECT_FALSE(g_oWindowSystem->OpenURL(nullptr));
    // A child started by mistake needs time to write its line; three lines after the wait mean
    // that the refused targets started nothing.
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(ReadAll(opener.folder + "/ran"), "done\ndone\ndone\n");
}

TEST(Desktop, OpenUrlWithoutXdgOpenFails)
{
    const std::string old = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // Replaces the whole path, so no xdg-open can be found by name. The check is an EXPECT, so the
    // path is put back for the tests that follow even when it fails.
    setenv("PATH", "/nonexistent", 1);
    EXPECT_FALSE(g_oWindowSystem->OpenURL(L"https://example.org/"));
    setenv("PATH", old.c_str(), 1);
}

TEST(Desktop, FileIconsAre32By32)
{
    // The test does not create these files: an icon of the fixed size is expected from the name,
    // including one without an extension.
    for (const wchar_t* path : {L"/tmp/notes.txt", L"/tmp/picture.png", L"/tmp/no-extension"})
    {
        YDKPtr<YGSBitmapImage> icon;
        ASSERT_TRUE(g_oWindowSystem->GetFileIcon(path, &icon)) << YDKToUTF8(path);
        EXPECT_EQ(icon->GetWidth(), 32u);
        EXPECT_EQ(icon->GetHeight(), 32u);
    }
    EXPECT_GT(g_oWindowSystem->GetDoubleClickTime(), 0u);
}
