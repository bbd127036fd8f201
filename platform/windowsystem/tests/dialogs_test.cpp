// The common dialogs, answered by the test as a user would: a timeout on
// the main loop finds the shown dialog, looks at what it offers, sets the
// file, colour or range, and answers it.
#include <glib/gstdio.h>
#include <gtk/gtkunixprint.h>

#include <functional>

#include "TransferTestSupport.h"

using namespace yoreltest;

namespace
{
// Runs `step` from the main loop every 20 ms until it answers true; after
// 30 s it gives up and cancels the dialog so that no test blocks for good.
class Responder
{
public:
    // The timer starts with the object and holds a bare pointer to it, so a Responder stays where
    // it was built. It is built before DoModal because that call returns only after the dialog has
    // been answered.
    explicit Responder(std::function<bool()> step) : m_step(std::move(step))
    {
        m_start = std::chrono::steady_clock::now();
        m_source = g_timeout_add(20, &Responder::Tick, this);
    }
    // Once Tick has returned FALSE, GLib has destroyed the source itself and its id is no longer
    // valid, so only a timer that still runs is removed here. Some steps return false to the end
    // and rely on this.
    ~Responder()
    {
        if (!m_bDone)
            g_source_remove(m_source);
    }
    // Giving up also sets m_bDone, since the source is gone then too; the second flag tells a step
    // that finished from one that ran out of time.
    bool Done() const { return m_bDone && !m_bGaveUp; }

private:
    // GLib keeps a timeout that returns TRUE and destroys one that returns FALSE. Both FALSE
    // branches therefore set m_bDone first, which the destructor relies on.
    static gboolean Tick(gpointer data)
    {
        Responder* self = static_cast<Responder*>(data);
        if (self->m_step())
        {
            self->m_bDone = true;
            return FALSE;
        }
        // The limit is looked at only after the step has answered false, so a step that succeeds
        // late still counts as done.
        if (std::chrono::steady_clock::now() - self->m_start > std::chrono::seconds(30))
        {
            // The file, colour, print and message dialogs all derive from GtkDialog, so this one
            // type finds whichever is open.
            if (GtkWidget* dialog = ShownOf(GTK_TYPE_DIALOG))
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            self->m_bDone = true;
            self->m_bGaveUp = true;
            return FALSE;
        }
        return TRUE;
    }

public:
    // The mapped top-level of this process of the type, or null.
    static GtkWidget* ShownOf(GType type)
    {
        // Derived types match as well, and if several windows match, the last one in GTK's list
        // wins. The widget is borrowed: the caller gets no reference and looks it up again on
        // every tick.
        GtkWidget* found = nullptr;
        GList* all = gtk_window_list_toplevels();
        for (GList* item = all; item != nullptr; item = item->next)
            if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, type) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
                found = GTK_WIDGET(item->data);
        // Only the list cells belong to the caller; the windows in it stay GTK's.
        g_list_free(all);
        return found;
    }

private:
    std::function<bool()> m_step;
    std::chrono::steady_clock::time_point m_start;
    guint m_source = 0;
    // True exactly when GLib has dropped the source, whether the step finished or the time ran
    // out.
    bool m_bDone = false;
    bool m_bGaveUp = false;
};

// Called from inside a step, so it runs the main loop within a timeout callback. GLib does not
// dispatch a source again while its callback is still running, so the step is not entered a second
// time from here.
void Shoot(GtkWidget* dialog, const std::string& name)
{
    // The pending exposes first, so the picture shows the painted dialog.
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending())
        gtk_main_iteration();
    // GDK collects invalidated areas and repaints them later; this paints what is still waiting
    // before the screen is read.
    gdk_window_process_all_updates();
    int x = 0;
    int y = 0;
    // The picture is cut from the screen, so the window's position is needed in root coordinates;
    // a window manager's frame around it is not included.
    gdk_window_get_origin(dialog->window, &x, &y);
    SaveScreen(name, x, y, dialog->allocation.width, dialog->allocation.height);
}

// A null string gets a text of its own, so an expectation of an empty name fails when the dialog
// hands back no string at all.
std::string Text(YOSString* string)
{
    return string != nullptr ? YDKToUTF8(string->GetBuffer()) : "<null>";
}

// A folder with a few files, removed at the end.
struct TempFolder
{
    TempFolder()
    {
        gchar* made = g_dir_make_tmp("dialogs-XXXXXX", nullptr);
        path = made;
        g_free(made);
        // The tests lean on these names: B.INK is the file chosen in the open dialog, a.ink is the
        // one that a save would replace, and c.iwb differs only in case from a name typed there.
        for (const char* name : {"a.ink", "B.INK", "c.iwb", "d.txt"})
            g_file_set_contents((path + "/" + name).c_str(), "x", 1, nullptr);
    }
    ~TempFolder()
    {
        // Removes recursively, because a test may have added a subfolder of its own.
        const std::string command = "rm -rf '" + path + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << command;
    }
    std::string path;
};
} // namespace

TEST(FileDialog, OpensInTheFolderWithItsFiltersAndAnswersTheChosenFile)
{
    TempFolder folder;
    YDKPtr<YWSFileDialog> dialog;
    ASSERT_TRUE(g_oWindowFactory->CreateFileDialog(YDKFromUTF8(folder.path.c_str()).c_str(), nullptr, &dialog));
    // The answer is the new filter's index, 0 and then 1, and it is what AddFilterPattern and
    // SetDefaultFilter take. Index 5 was not added, so its pattern is refused.
    EXPECT_EQ(dialog->AddFilter(0, L"Lessons"), 0u);
    EXPECT_TRUE(dialog->AddFilterPattern(0, L"*.ink"));
    EXPECT_TRUE(dialog->AddFilterPattern(0, L"iwb"));
    EXPECT_EQ(dialog->AddFilter(0, L"All files"), 1u);
    EXPECT_TRUE(dialog->AddFilterPattern(1, L"*"));
    EXPECT_FALSE(dialog->AddFilterPattern(5, L"*"));
    EXPECT_TRUE(dialog->SetDefaultFilter(1));
    std::string startFolder;
    std::vector<std::string> filters;
    std::string selectedFilter;
    const std::string chosen = folder.path + "/B.INK";
    bool selected = false;
    // The step works in two phases: the first tick that finds a loaded folder records what the
    // dialog offers and picks the file, and later ticks wait for that choice to arrive before
    // accepting. It captures locals by reference, so they are declared ahead of the responder.
    Responder responder([&] {
        GtkWidget* shown = Responder::ShownOf(GTK_TYPE_FILE_CHOOSER_DIALOG);
        if (shown == nullptr)
            return false;
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(shown);
        if (!selected)
        {
            // The chooser learns its folder once it has loaded it.
            gchar* current = gtk_file_chooser_get_current_folder(chooser);
            // Not loaded yet: answering false leaves everything unrecorded and tries again on the
            // next tick, so the filters are collected only once.
            if (current == nullptr)
                return false;
            startFolder = current;
            g_free(current);
            GSList* list = gtk_file_chooser_list_filters(chooser);
            // The list is the caller's to free, but the filters and their names belong to the
            // chooser, so the names are copied into strings.
            for (GSList* item = list; item != nullptr; item = item->next)
                filters.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(item->data)));
            g_slist_free(list);
            if (GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser))
                selectedFilter = gtk_file_filter_get_name(filter);
            // The chooser selects the file asynchronously. Accepting in this same tick could
            // answer without it, hence the separate phase that reads the name back.
            gtk_file_chooser_set_filename(chooser, chosen.c_str());
            selected = true;
            return false;
        }
        gchar* file = gtk_file_chooser_get_filename(chooser);
        const bool ready = file != nullptr && chosen == file;
        g_free(file);
        if (!ready)
            return false;
        Shoot(shown, "file_dialog.png");
        gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_ACCEPT);
        return true;
    });
    EXPECT_EQ(dialog->DoModal(nullptr), YWS_RESULT_OK);
    EXPECT_TRUE(responder.Done());
    EXPECT_EQ(startFolder, folder.path);
    EXPECT_EQ(filters, (std::vector<std::string>{"Lessons", "All files"}));
    EXPECT_EQ(selectedFilter, "All files");
    YDKPtr<YOSString> chosenFolder;
    YDKPtr<YOSString> chosenName;
    ASSERT_TRUE(dialog->GetFolder(&chosenFolder));
    ASSERT_TRUE(dialog->GetFileName(&chosenName));
    // The folder comes with its closing slash, so folder and name joined without a separator give
    // the full path.
    EXPECT_EQ(Text(chosenFolder.Get()), folder.path + "/");
    EXPECT_EQ(Text(chosenName.Get()), "B.INK");
    EXPECT_EQ(Text(chosenFolder.Get()) + Text(chosenName.Get()), chosen);
}

TEST(FileDialog, CancelAnswersTwoAndAGoneFolderOpensWithoutIt)
{
    YDKPtr<YWSFileDialog> dialog;
    ASSERT_TRUE(g_oWindowFactory->CreateFileDialog(L"/nonexistent/folder/gone", nullptr, &dialog));
    Responder responder([&] {
        GtkWidget* shown = Responder::ShownOf(GTK_TYPE_FILE_CHOOSER_DIALOG);
        if (shown != nullptr)
            gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_CANCEL);
        // Ends the timer on the tick that cancelled the dialog; while none is mapped yet it keeps
        // polling.
        return shown != nullptr;
    });
    EXPECT_EQ(dialog->DoModal(nullptr), YWS_RESULT_CANCEL);
    EXPECT_TRUE(responder.Done());
    YDKPtr<YOSString> name;
    ASSERT_TRUE(dialog->GetFileName(&name));
    // After Cancel the name can still be asked for: the call succeeds and gives an empty string
    // rather than null, which Text would show as "<null>".
    EXPECT_EQ(Text(name.Get()), "");
    EXPECT_FALSE(LoggedLines(YOS_LOG_ERROR, "/nonexistent/folder/gone").empty());
}

TEST(FileDialog, ASaveDialogProposesTheName)
{
    TempFolder folder;
    YDKPtr<YWSFileDialog> dialog;
    ASSERT_TRUE(g_oWindowFactory->CreateSaveFileDialog(YDKFromUTF8(folder.path.c_str()).c_str(), nullptr, &dialog));
    dialog->AddFilter(0, L"Lessons");
    dialog->AddFilterPattern(0, L"ink");
    ASSERT_TRUE(dialog->SetFileName(L"new lesson.ink"));
    std::string proposed;
    Responder responder([&] {
        GtkWidget* shown = Responder::ShownOf(GTK_TYPE_FILE_CHOOSER_DIALOG);
        if (shown == nullptr)
            return false;
        // Null until the chooser has loaded its folder and can build a full path from the proposed
        // name, so an empty result means trying again.
        gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(shown));
        proposed = file != nullptr ? file : "";
        g_free(file);
        if (proposed.empty())
            return false;
        Shoot(shown, "save_dialog.png");
        // Accepted without touching the name, so what GetFileName answers below is the proposal
        // itself.
        gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_ACCEPT);
        return true;
    });
    EXPECT_EQ(dialog->DoModal(nullptr), YWS_RESULT_OK);
    EXPECT_EQ(proposed, folder.path + "/new lesson.ink");
    YDKPtr<YOSString> folderText;
    YDKPtr<YOSString> name;
    ASSERT_TRUE(dialog->GetFolder(&folderText));
    ASSERT_TRUE(dialog->GetFileName(&name));
    EXPECT_EQ(Text(folderText.Get()), folder.path + "/");
    EXPECT_EQ(Text(name.Get()), "new lesson.ink");

    // A lesson's own path proposed: its folder and its name.
    const std::string sub = folder.path + "/saved";
    // The subfolder has to exist before the dialog opens, because the proposed path is to lead the
    // chooser into it.
    ASSERT_EQ(g_mkdir(sub.c_str(), 0755), 0);
    YDKPtr<YWSFileDialog> again;
    ASSERT_TRUE(g_oWindowFactory->CreateSaveFileDialog(YDKFromUTF8(folder.path.c_str()).c_str(), nullptr, &again));
    // The dialog is created on the outer folder but given a full path; the path's folder wins, as
    // the expected proposal under "saved" shows.
    ASSERT_TRUE(again->SetFileName(YDKFromUTF8((sub + "/old.ink").c_str()).c_str()));
    proposed.clear();
    Responder second([&] {
        GtkWidget* shown = Responder::ShownOf(GTK_TYPE_FILE_CHOOSER_DIALOG);
        // With no dialog shown the file stays null and the proposal empty, so the return below is
        // taken before the null widget could be answered.
        gchar* file = shown != nullptr ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(shown)) : nullptr;
        proposed = file != nullptr ? file : "";
        g_free(file);
        if (proposed.empty())
            return false;
        gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_CANCEL);
        return true;
    });
    EXPECT_EQ(again->DoModal(nullptr), YWS_RESULT_CANCEL);
    EXPECT_EQ(proposed, sub + "/old.ink");
}

// What a save dialog of two types answers for a name typed as people type
// it: without an extension, with another type's, or naming a file that is
// there (asked first; no keeps the dialog open).
TEST(FileDialog, ASavedNameEndsInItsTypesExtensionAndAReplacementIsAskedFirst)
{
    struct Case
    {
        const char* typed;
        // An index into the filters added below; a negative value leaves the type as the dialog
        // set it up.
        int filter;              // the type chosen in the dialog after the name was typed
        std::vector<gint> asked; // the answers to the replace question, in order
        const char* answered;
    };
    // An extension belonging to the dialog's other type is replaced: plan.ink saved as type 1
    // gives plan.iwb. One that belongs to neither is kept as part of the name: notes.txt gives
    // notes.txt.ink. With no type chosen, c.IWB keeps its extension and its case, although filter
    // 0 is the default. Only "a" becomes a file that is there, a.ink, and so is asked about.
    const Case cases[] = {
        {"plan", 0, {}, "plan.ink"},
        {"plan", 1, {}, "plan.iwb"},
        {"plan.ink", 1, {}, "plan.iwb"},
        {"plan.iwb", 0, {}, "plan.ink"},
        {"c.IWB", -1, {}, "c.IWB"},
        {"notes.txt", 0, {}, "notes.txt.ink"},
        {"a", 0, {GTK_RESPONSE_CANCEL, GTK_RESPONSE_ACCEPT}, "a.ink"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        TempFolder folder;
        YDKPtr<YWSFileDialog> dialog;
        ASSERT_TRUE(
            g_oWindowFactory->CreateSaveFileDialog(YDKFromUTF8(folder.path.c_str()).c_str(), nullptr, &dialog));
        dialog->AddFilter(0, L"Lessons");
        dialog->AddFilterPattern(0, L"ink");
        dialog->AddFilter(0, L"Whiteboard");
        dialog->AddFilterPattern(1, L"*.iwb");
        dialog->SetDefaultFilter(0);
        dialog->SetFileName(YDKFromUTF8(c.typed).c_str());
        size_t questions = 0;
        int accepts = 0;
        Responder responder([&] {
            // Looked for first, since the file dialog stays mapped behind its question and would
            // otherwise be accepted again.
            if (GtkWidget* question = Responder::ShownOf(GTK_TYPE_MESSAGE_DIALOG))
            {
                // A question beyond the expected ones is left unanswered here, so the case cannot
                // pass by agreeing to a replacement it did not foresee.
                if (questions < c.asked.size())
                    gtk_dialog_response(GTK_DIALOG(question), c.asked[questions++]);
                return false;
            }
            GtkWidget* shown = Responder::ShownOf(GTK_TYPE_FILE_CHOOSER_DIALOG);
            // Once accepted, the dialog waits for its question or ends.
            if (shown == nullptr || accepts > static_cast<int>(questions))
                return false;
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(shown);
            // The chooser knows the name once it has loaded its folder.
            gchar* file = gtk_file_chooser_get_filename(chooser);
            g_free(file);
            if (file == nullptr)
                return false;
            // The type is chosen once, before the first accept; after a refused replacement the
            // dialog still has it.
            if (c.filter >= 0 && accepts == 0)
            {
                GSList* filters = gtk_file_chooser_list_filters(chooser);
                // The chooser lists filters in the order they were added, so the case's number
                // picks the matching one.
                gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(g_slist_nth_data(filters, c.filter)));
                g_slist_free(filters);
            }
            ++accepts;
            gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_ACCEPT);
            // Not even the last accept finishes the step, because a question may still follow. The
            // responder's destructor stops the timer, so the test checks the counts below instead
            // of Done().
            return false;
        });
        EXPECT_EQ(dialog->DoModal(nullptr), YWS_RESULT_OK);
        EXPECT_EQ(questions, c.asked.size());
        // Without questions one accept ends the dialog. Otherwise each accept raises one question,
        // so the two counts are equal: 2 for "a".
        EXPECT_EQ(accepts, static_cast<int>(c.asked.size()) + (c.asked.empty() ? 1 : 0));
        YDKPtr<YOSString> name;
        ASSERT_TRUE(dialog->GetFileName(&name));
        EXPECT_EQ(Text(name.Get()), c.answered);
    }
}

TEST(ColorDialog, StartsOnTheColourAndAnswersTheChosenOneWithItsAlpha)
{
    YDKPtr<YWSColorDialog> dialog;
    // The colour is packed as alpha, red, green, blue, one byte each: alpha 0x80, red 0x33, green
    // 0x66, blue 0x99.
    ASSERT_TRUE(g_oWindowFactory->CreateColorDialog(0x80336699, &dialog));
    GdkColor start{};
    guint16 startAlpha = 0;
    Responder responder([&] {
        GtkWidget* shown = Responder::ShownOf(GTK_TYPE_COLOR_SELECTION_DIALOG);
        if (shown == nullptr)
            return false;
        GtkColorSelection* selection =
            GTK_COLOR_SELECTION(gtk_color_selection_dialog_get_color_selection(GTK_COLOR_SELECTION_DIALOG(shown)));
        // The start values are read before the new colour is set in the same tick, or the test
        // would see its own choice.
        gtk_color_selection_get_current_color(selection, &start);
        startAlpha = gtk_color_selection_get_current_alpha(selection);
        Shoot(shown, "colour_dialog.png");
        GdkColor chosen{0, 0x1111, 0x2222, 0x3333};
        gtk_color_selection_set_current_color(selection, &chosen);
        gtk_color_selection_set_current_alpha(selection, 0x4444);
        gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_OK);
        return true;
    });
    EXPECT_EQ(dialog->DoModal(nullptr), YWS_RESULT_OK);
    // GTK's channels have 16 bits, and a byte is widened by repeating it: 0x33 becomes 0x3333 and
    // the alpha 0x80 becomes 0x8080, so that 0xFF would reach the full 0xFFFF.
    EXPECT_EQ(start.red, 0x3333);
    EXPECT_EQ(start.green, 0x6666);
    EXPECT_EQ(start.blue, 0x9999);
    EXPECT_EQ(startAlpha, 0x8080);
    // The way back narrows each channel to a byte: alpha 0x4444 gives 0x44, and red, green and
    // blue give 0x11, 0x22 and 0x33.
    EXPECT_EQ(dialog->GetColor(), 0x44112233u);
}

namespace
{
// The colour name field: the one entry of the selection that is no spin button.
GtkWidget* NameField(GtkWidget* widget)
{
    // GtkSpinButton derives from GtkEntry, so the numeric fields pass the first check and have to
    // be excluded by the second.
    if (GTK_IS_ENTRY(widget) && !GTK_IS_SPIN_BUTTON(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget))
    {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        // Searches depth first and stops at the first hit; a null result means that no such field
        // lies below this widget.
        for (GList* item = children; item != nullptr && found == nullptr; item = item->next)
            found = NameField(GTK_WIDGET(item->data));
        g_list_free(children);
    }
    return found;
}
} // namespace

// A colour typed into the name field and Enter: the dialog takes it and ends.
TEST(ColorDialog, EnterInTheNameFieldTakesTheColourTyped)
{
    YDKPtr<YWSColorDialog> dialog;
    ASSERT_TRUE(g_oWindowFactory->CreateColorDialog(0xFF000000, &dialog));
    bool entered = false;
    std::chrono::steady_clock::time_point at;
    Responder responder([&] {
        GtkWidget* shown = Responder::ShownOf(GTK_TYPE_COLOR_SELECTION_DIALOG);
        // After Enter the step only watches: a closed dialog ends it, and so do five seconds. In
        // the second case the dialog is cancelled, so DoModal answers Cancel and the test fails
        // instead of hanging.
        if (entered)
        {
            // Still open a while after Enter: closed as a user would.
            if (shown != nullptr && std::chrono::steady_clock::now() - at > std::chrono::seconds(5))
                gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_CANCEL);
            return shown == nullptr || std::chrono::steady_clock::now() - at > std::chrono::seconds(5);
        }
        GtkWidget* field = shown != nullptr ? NameField(gtk_color_selection_dialog_get_color_selection(
                                                  GTK_COLOR_SELECTION_DIALOG(shown)))
                                            : nullptr;
        if (field == nullptr)
            return false;
        gtk_entry_set_text(GTK_ENTRY(field), "#0055CC");
        // Activating an entry emits the signal that the Enter key does, without needing the
        // keyboard focus.
        gtk_widget_activate(field);
        entered = true;
        at = std::chrono::steady_clock::now();
        return false;
    });
    EXPECT_EQ(dialog->DoModal(nullptr), YWS_RESULT_OK);
    // The typed text names no alpha; the 0xFF comes from the colour the dialog was opened with.
    EXPECT_EQ(dialog->GetColor(), 0xFF0055CCu);
}

namespace
{
// Answers the shown print dialog on GTK's "Print to File" printer writing
// to the file, with the pages setting given; records what it preselected.
struct PrintAnswer
{
    std::string output;
    GtkPrintPages pages = GTK_PRINT_PAGES_ALL;
    std::vector<GtkPageRange> ranges; // 0-based, for GTK_PRINT_PAGES_RANGES
    gint response = GTK_RESPONSE_OK;
    GtkPrintPages preselected = GTK_PRINT_PAGES_ALL;
    std::string preselectedRanges;
    // Splits Step into its two phases: false until the settings have been handed to the dialog, so
    // they are read and replaced only once.
    bool settingsGiven = false;
    std::string shot;

    // The first tick with a dialog records its preselection and applies the wanted settings; later
    // ticks wait for the printer and then send the response.
    bool Step()
    {
        GtkWidget* shown = Responder::ShownOf(GTK_TYPE_PRINT_UNIX_DIALOG);
        if (shown == nullptr)
            return false;
        GtkPrintUnixDialog* dialog = GTK_PRINT_UNIX_DIALOG(shown);
        if (!settingsGiven)
        {
            // This is a new object owned by the caller, changed here, handed back to the dialog
            // and released at the end of the phase.
            GtkPrintSettings* current = gtk_print_unix_dialog_get_settings(dialog);
            preselected = gtk_print_settings_get_print_pages(current);
            gint count = 0;
            GtkPageRange* list = gtk_print_settings_get_page_ranges(current, &count);
            // GTK counts pages from 0 and the text from 1: ranges {1,1} and {3,3} read "2,4", and
            // a range {0,2} would read "1-3".
            for (gint i = 0; i < count; ++i)
                preselectedRanges += (i > 0 ? "," : "") + std::to_string(list[i].start + 1) +
                                     (list[i].end != list[i].start ? "-" + std::to_string(list[i].end + 1) : "");
            g_free(list);
            gtk_print_settings_set_printer(current, "Print to File");
            gtk_print_settings_set(current, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
            gchar* uri = g_filename_to_uri(output.c_str(), nullptr, nullptr);
            gtk_print_settings_set(current, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
            g_free(uri);
            gtk_print_settings_set_print_pages(current, pages);
            if (!ranges.empty())
                gtk_print_settings_set_page_ranges(current, ranges.data(), static_cast<gint>(ranges.size()));
            // GTK finds its printers asynchronously, so the named one may not be selected yet when
            // this returns; the next ticks check for it.
            gtk_print_unix_dialog_set_settings(dialog, current);
            g_object_unref(current);
            settingsGiven = true;
            return false;
        }
        GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
        // Only OK needs the printer, since the job goes to whichever is selected. A cancel is sent
        // on the tick after the settings, whatever printer is selected by then.
        if (response == GTK_RESPONSE_OK &&
            (printer == nullptr || std::string(gtk_printer_get_name(printer)) != "Print to File"))
            return false;
        if (!shot.empty())
            Shoot(shown, shot);
        gtk_dialog_response(GTK_DIALOG(shown), response);
        return true;
    }
};

std::vector<uint32_t> PagesOf(YWSPrintDialog* dialog)
{
    // Asked twice: with no buffer the call answers the number of pages, which sizes the vector
    // that the second call fills.
    std::vector<uint32_t> pages(dialog->GetPages(nullptr, 0));
    dialog->GetPages(pages.data(), static_cast<uint32_t>(pages.size()));
    return pages;
}

// The process id in the name keeps test runs going on at the same time from writing to one file.
std::string TempPdf(const char* name)
{
    return std::string(g_get_tmp_dir()) + "/" + name + "-" + std::to_string(getpid()) + ".pdf";
}
} // namespace

TEST(PrintDialog, ThePreselectedRangeShowsAndTheTypedPagesAreAnswered)
{
    YDKPtr<YWSPrintDialog> dialog;
    ASSERT_TRUE(g_oWindowFactory->CreatePrintDialog(1, 4, YWS_PRINT_ALL | YWS_PRINT_CURRENT | YWS_PRINT_TYPED, &dialog));
    const uint32_t preset[] = {2, 4};
    // The pages are an array with its count and are numbered from 1; the dialog must show them as
    // "2,4".
    ASSERT_TRUE(dialog->SetRange(YWS_PRINT_TYPED, 1, preset, 2));
    EXPECT_FALSE(dialog->SetRange(YWS_PRINT_SELECTION, 1, nullptr, 0)); // not offered
    PrintAnswer answer;
    answer.output = TempPdf("typed");
    answer.pages = GTK_PRINT_PAGES_RANGES;
    // Counted from 0 as GTK does, so these are pages 1 and 3, which the dialog must answer in its
    // own numbering.
    answer.ranges = {{0, 0}, {2, 2}};
    answer.shot = "print_dialog.png";
    Responder responder([&] { return answer.Step(); });
    EXPECT_EQ(dialog->DoModal(nullptr), YWS_RESULT_OK);
    EXPECT_TRUE(responder.Done());
    EXPECT_EQ(answer.preselected, GTK_PRINT_PAGES_RANGES);
    EXPECT_EQ(answer.preselectedRanges, "2,4");
    EXPECT_EQ(dialog->GetRangeKind(), YWS_PRINT_TYPED);
    EXPECT_EQ(PagesOf(dialog.Get()), (std::vector<uint32_t>{1, 3}));
}

TEST(PrintDialog, ThePrinterGraphicsPrintsThreePagesToAPdf)
{
    YDKPtr<YWSPrintDialog> dialog;
    ASSERT_TRUE(g_oWindowFactory->CreatePrintDialog(1, 3, YWS_PRINT_ALL | YWS_PRINT_CURRENT, &dialog));
    // The preselection differs on purpose from the answer, which keeps its default of all pages;
    // the test can so tell that the user's choice replaces the preset one.
    ASSERT_TRUE(dialog->SetRange(YWS_PRINT_CURRENT, 2, nullptr, 0));
    PrintAnswer answer;
    answer.output = TempPdf("three");
    // A file left under this name would satisfy the wait below before the new job has written
    // anything.
    g_unlink(answer.output.c_str());
    Responder responder([&] { return answer.Step(); });
    ASSERT_EQ(dialog->DoModal(nullptr), YWS_RESULT_OK);
    EXPECT_EQ(answer.preselected, GTK_PRINT_PAGES_CURRENT);
    EXPECT_EQ(dialog->GetRangeKind(), YWS_PRINT_ALL);
    EXPECT_EQ(PagesOf(dialog.Get()), (std::vector<uint32_t>{1, 2, 3}));
    YDKPtr<YGSPrinterGraphics> graphics;
    ASSERT_TRUE(dialog->GetPrinterGraphics(&graphics));
    graphics->BeginPrintJob(L"three pages");
    for (int page = 0; page < 3; ++page)
    {
        graphics->FillRectangle(10, 10, 100 + 20 * page, 100, 0xFF204080);
        graphics->EndPage();
    }
    graphics->EndPrintJob();
    std::string info;
    // The file is written after EndPrintJob has returned, so pdfinfo is run again until it reports
    // a page count; a missing or half-written file just means another try. The test needs pdfinfo
    // to be installed.
    ASSERT_TRUE(PumpUntil([&] {
        gchar* out = nullptr;
        const std::string command = "pdfinfo '" + answer.output + "'";
        if (!g_file_test(answer.output.c_str(), G_FILE_TEST_EXISTS) ||
            !g_spawn_command_line_sync(command.c_str(), &out, nullptr, nullptr, nullptr))
            return false;
        info = out != nullptr ? out : "";
        g_free(out);
        return info.find("Pages:") != std::string::npos;
    }));
    // Skips the six characters of "Pages:"; atoi passes over the blanks that follow and stops
    // after the number.
    EXPECT_EQ(std::atoi(info.c_str() + info.find("Pages:") + 6), 3) << info;
    g_unlink(answer.output.c_str());
}

TEST(PrintDialog, CancelGivesNoGraphicsAndNoPagesNoDialog)
{
    YDKPtr<YWSPrintDialog> dialog;
    ASSERT_TRUE(g_oWindowFactory->CreatePrintDialog(1, 2, YWS_PRINT_ALL, &dialog));
    PrintAnswer answer;
    answer.output = TempPdf("cancel");
    answer.response = GTK_RESPONSE_CANCEL;
    Responder responder([&] { return answer.Step(); });
    EXPECT_EQ(dialog->DoModal(nullptr), YWS_RESULT_CANCEL);
    YDKPtr<YGSPrinterGraphics> graphics;
    // A cancelled dialog has no printer to draw on: the call fails and leaves the pointer null.
    EXPECT_FALSE(dialog->GetPrinterGraphics(&graphics));
    EXPECT_TRUE(graphics.IsNull());
    // No pages: no dialog, Cancel at once, and a level-2 line.
    YDKPtr<YWSPrintDialog> empty;
    // The last page, 0, lies before the first, 1, so the range is empty.
    ASSERT_TRUE(g_oWindowFactory->CreatePrintDialog(1, 0, YWS_PRINT_ALL | 0x40, &empty));
    // No responder is waiting for this dialog, so if it did open, nothing would answer it and the
    // call would not return.
    EXPECT_EQ(empty->DoModal(nullptr), YWS_RESULT_CANCEL);
    EXPECT_FALSE(LoggedLines(YOS_LOG_ERROR, "no page to print").empty());
}
