// The common dialogs: file open and save (GtkFileChooserDialog), colour
// (GtkColorSelectionDialog) and print (GtkPrintUnixDialog). Each runs
// modally over its parent on the GTK thread and keeps what was chosen.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YOSObject.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSDataTransfer.h"

namespace
{
// Reference counting shared by the dialogs.
template <class Interface> class YWSCounted : public Interface
{
public:
    // A new dialog starts at a count of one, held by whoever made it, so Retain is for further
    // holders only. The count is atomic, so references may be taken and dropped on different
    // threads.
    int32_t Retain() override { return ++m_nRefCount; }
    int32_t Release() override
    {
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself. Exactly one caller sees zero, so the delete happens once.
        const int32_t count = --m_nRefCount;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<Interface>(this, id, out);
    }

protected:
    virtual ~YWSCounted() {}

private:
    std::atomic<int32_t> m_nRefCount{1};
};

// Finds the GTK window a dialog should stay above. Null is a normal answer, for no parent, a dead
// one or one without a client widget; the dialog then runs without an owner.
GtkWindow* DialogParent(YWSWindow* parent)
{
    YWSWindowImpl* window = parent != nullptr ? YWSWindowImpl::From(parent) : nullptr;
    if (window == nullptr || window->IsDead() || window->GetClientWidget() == nullptr)
        return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(window->GetClientWidget());
    // For a widget that sits in no window, gtk_widget_get_toplevel answers the topmost widget it
    // can reach, so the result is checked before the cast.
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// Runs the dialog modally; answers whether the user accepted it.
bool RunCommonDialog(GtkWidget* dialog, YWSWindow* parent, gint accept)
{
    if (GtkWindow* owner = DialogParent(parent))
        gtk_window_set_transient_for(GTK_WINDOW(dialog), owner);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // gtk_dialog_run spins a nested main loop, so other callbacks, a Close among them, can run
    // before it returns. Closing the window or pressing Escape gives a response other than accept
    // and so counts as a refusal. The dialog is not destroyed here: the file and print dialogs
    // destroy theirs, the colour dialog hides its own to use it again.
    return gtk_dialog_run(GTK_DIALOG(dialog)) == accept;
}

// Hands a stored UTF-8 result to the caller as a new string object. Out is nulled before anything
// can fail, so a caller that passed a valid pointer never reads a stale one.
YOSBOOL MakeChosenString(const std::string& utf8, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull())
        return 0;
    return g_oObjectFactory->CreateString(YDKFromUTF8(utf8.c_str()).c_str(), out);
}

// A glob that matches the pattern in any letter case: "*.ink" → "*.[iI][nN][kK]".
std::string Caseless(const std::string& pattern)
{
    std::string glob;
    for (char c : pattern)
    {
        // Works byte by byte with the ASCII functions, which leave other bytes alone: a UTF-8
        // sequence passes through whole, and letters outside ASCII still match in their own case
        // only. Digits and signs have one form and are copied, so "*.7z" gives "*.7[zZ]".
        const char lower = static_cast<char>(g_ascii_tolower(c));
        const char upper = static_cast<char>(g_ascii_toupper(c));
        if (lower != upper)
            glob += std::string("[") + lower + upper + "]";
        else
            glob += c;
    }
    return glob;
}

// The extension a filter's pattern names ("*.ink" → "ink"); empty for a
// pattern that names no single one ("*", "*.htm*").
std::string PatternExtension(const std::string& pattern)
{
    // The shortest pattern that names an extension has three characters, as in "*.c"; "*." names
    // none.
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0)
        return std::string();
    const std::string extension = pattern.substr(2);
    // A second dot rules the pattern out as well: "*.tar.gz" gives empty. NameExtension looks only
    // behind the last dot, so "tar.gz" could never equal what it finds.
    return extension.find_first_of("*?[]./") == std::string::npos ? extension : std::string();
}

// The text after the name's last dot; empty when there is none (a leading
// dot starts a hidden name, not an extension).
std::string NameExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    // "a.tar.gz" gives "gz", ".profile" gives empty, and so does "draft.", whose dot is the last
    // character. _SavedPath relies on that last case to avoid doubling the dot.
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

// Whether a file may be replaced: asked over the dialog, as the chooser of
// a desktop asks. Replace is the default, as there.
bool MayReplace(GtkWidget* dialog, const std::string& path)
{
    // The display name is valid UTF-8 even when the file name on disk is not, which the message
    // text needs. It is passed as an argument to the format, so a percent sign in a file name is
    // not read as a directive.
    gchar* name = g_filename_display_basename(path.c_str());
    GtkWidget* question = gtk_message_dialog_new(GTK_WINDOW(dialog), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                 GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                                 "A file named \u201C%s\u201D already exists. Replace it?", name);
    g_free(name);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question),
                                             "Replacing it overwrites what it holds.");
    gtk_dialog_add_buttons(GTK_DIALOG(question), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, "_Replace",
                           GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_ACCEPT);
    gtk_window_set_title(GTK_WINDOW(question), "Replace");
    // Only the Replace button answers yes; Cancel, Escape and closing the question all leave the
    // file alone.
    const bool replace = gtk_dialog_run(GTK_DIALOG(question)) == GTK_RESPONSE_ACCEPT;
    gtk_widget_destroy(question);
    return replace;
}

// One class serves both opening and saving. The setters only collect folder, name and filters;
// _Run builds a fresh chooser from them for each DoModal, and the getters answer from what the
// last run stored. Filters are known by their index in m_filters, which AddFilter returns and
// GetSelectedFilter reports.
class YWSFileDialogImpl final : public YWSCounted<YWSFileDialog>
{
public:
    YWSFileDialogImpl(bool save, const wchar_t* folder, YWSWindow* parent) : m_bSave(save), m_parent(parent)
    {
        if (folder != nullptr)
            m_folder = YDKToUTF8(folder);
    }

    uint32_t DoModal(YWSWindow* parent) override
    {
        // The lambda captures by reference, which works because the call waits for its result. A
        // parent given here goes before the one given at creation.
        return YWSOnGtkThread(L"DoModal",
                              [&]() -> uint32_t { return _Run(parent != nullptr ? parent : m_parent.Get()); });
    }

    uint32_t AddFilter(uint32_t /*flags*/, const wchar_t* title) override
    {
        m_filters.push_back(Filter{YDKToUTF8(title != nullptr ? title : L""), {}});
        // The index is the position in m_filters. Filters are never removed, so an index stays
        // good for the life of the dialog.
        return static_cast<uint32_t>(m_filters.size() - 1);
    }

    YOSBOOL AddFilterPattern(uint32_t index, const wchar_t* pattern) override
    {
        if (index >= m_filters.size() || pattern == nullptr || *pattern == 0)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"AddFilterPattern: no filter %u or no pattern", static_cast<unsigned>(index));
            return 0;
        }
        // "ink" and ".ink" both become "*.ink", while a text with a wildcard, such as "*.htm*", is
        // kept as it is. The check above keeps the text from being empty, so its first character
        // can be looked at.
        std::string text = YDKToUTF8(pattern);
        // A bare extension matches the files that end with it.
        if (text.find_first_of("*?[") == std::string::npos)
            text = (text[0] == '.' ? "*" : "*.") + text;
        m_filters[index].patterns.push_back(text);
        return 1;
    }

    YOSBOOL SetDefaultFilter(uint32_t index) override
    {
        if (index >= m_filters.size())
            return 0;
        m_nDefault = static_cast<int>(index);
        return 1;
    }

    YOSBOOL SetFileName(const wchar_t* name) override
    {
        // Kept for both kinds of dialog but used by _Run only when saving. It may be a bare name
        // or a path with its folder.
        m_name = name != nullptr ? YDKToUTF8(name) : std::string();
        return 1;
    }

    // These three answer for the last run. Before a first run, and after a cancelled one, both
    // strings are empty and the filter is UINT32_MAX.
    YOSBOOL GetFolder(YOSString** out) override { return MakeChosenString(m_chosenFolder, out); }
    YOSBOOL GetFileName(YOSString** out) override { return MakeChosenString(m_chosenName, out); }
    uint32_t GetSelectedFilter() override { return m_nChosenFilter; }

private:
    struct Filter
    {
        std::string title;
        std::vector<std::string> patterns;
    };

    // The first single extension of the filter; empty without one.
    std::string _FilterExtension(uint32_t index) const
    {
        // UINT32_MAX, the mark for no chosen filter, also ends here and yields no extension.
        if (index >= m_filters.size())
            return std::string();
        // Patterns without a single extension are passed over: a filter with "*.htm*" and then
        // "*.html" gives "html".
        for (const std::string& pattern : m_filters[index].patterns)
            if (!PatternExtension(pattern).empty())
                return PatternExtension(pattern);
        return std::string();
    }

    // Whether some filter names the extension (in any letter case).
    bool _IsFilterExtension(const std::string& extension) const
    {
        // Needed before the loop: PatternExtension gives empty for a pattern such as "*", which
        // would compare equal to an empty extension, and a name without one would then pass as
        // typed.
        if (extension.empty())
            return false;
        for (uint32_t i = 0; i < m_filters.size(); ++i)
            for (const std::string& pattern : m_filters[i].patterns)
                if (g_ascii_strcasecmp(PatternExtension(pattern).c_str(), extension.c_str()) == 0)
                    return true;
        return false;
    }

    // A saved name ends in a type's extension: its own when a filter names
    // it (the name chose the type), else the chosen filter's is added.
    std::string _SavedPath(const std::string& path, uint32_t filter) const
    {
        // With no slash, npos + 1 wraps to 0 and the whole path is the name.
        const size_t slash = path.rfind('/');
        const std::string name = path.substr(slash + 1);
        const std::string extension = _FilterExtension(filter);
        // With filters for "*.ink" and "*.txt" and the first one chosen, "plan" becomes "plan.ink"
        // and "plan.txt" stays. "v1.2" becomes "v1.2.ink", because no filter names "2" and it is
        // taken as part of the name.
        if (name.empty() || extension.empty() || _IsFilterExtension(NameExtension(name)))
            return path;
        // A name that already ends in a dot gets no second one: "plan." becomes "plan.ink".
        return path + (path.back() == '.' ? "" : ".") + extension;
    }

    // The type chosen in the dialog: a name that ends in another type's
    // extension takes the chosen one's, so that the two agree.
    static void _OnFilterChanged(GObject* object, GParamSpec*, gpointer self)
    {
        // A GObject notify handler has to be a plain function, so the dialog arrives as the user
        // data given to g_signal_connect.
        const YWSFileDialogImpl* dialog = static_cast<const YWSFileDialogImpl*>(self);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(object);
        const std::vector<GtkFileFilter*>& shown = dialog->m_shown;
        // GTK only knows the filter object. Its position in m_shown equals its index in m_filters,
        // since _Run fills the one in the order of the other.
        const auto current = std::find(shown.begin(), shown.end(), gtk_file_chooser_get_filter(chooser));
        if (current == shown.end())
            return;
        const std::string wanted = dialog->_FilterExtension(static_cast<uint32_t>(current - shown.begin()));
        gchar* path = gtk_file_chooser_get_filename(chooser);
        if (path == nullptr)
            return;
        gchar* name = g_path_get_basename(path);
        g_free(path);
        const std::string text = name;
        g_free(name);
        const std::string extension = NameExtension(text);
        // Only an extension known to some filter is swapped: with "*.ink" chosen, "plan.TXT" loses
        // its last three characters and becomes "plan.ink", while "v1.2" stays as typed. A name
        // that already fits in another letter case is left alone, so "plan.INK" keeps its
        // capitals.
        if (!wanted.empty() && dialog->_IsFilterExtension(extension) &&
            g_ascii_strcasecmp(extension.c_str(), wanted.c_str()) != 0)
            gtk_file_chooser_set_current_name(chooser,
                                              (text.substr(0, text.size() - extension.size()) + wanted).c_str());
    }

    uint32_t _Run(YWSWindow* parent)
    {
        // Cleared before any early return, so that a cancelled run cannot leave the previous
        // choice to be read as the new one.
        m_chosenFolder.clear();
        m_chosenName.clear();
        m_nChosenFilter = UINT32_MAX;
        if (!YWSWindowSystemImpl::HasDisplay())
            return YWS_RESULT_CANCEL;
        GtkWidget* dialog = gtk_file_chooser_dialog_new(
            m_bSave ? "Save" : "Open", nullptr, m_bSave ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
            GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, m_bSave ? GTK_STOCK_SAVE : GTK_STOCK_OPEN, GTK_RESPONSE_ACCEPT,
            nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        // Limits the chooser to local files, as everything after works on a path in the file
        // system.
        gtk_file_chooser_set_local_only(chooser, TRUE);
        if (!m_folder.empty())
        {
            if (g_file_test(m_folder.c_str(), G_FILE_TEST_IS_DIR))
                gtk_file_chooser_set_current_folder(chooser, m_folder.c_str());
            else
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"The file dialog's folder %ls is gone; it opens without it",
                        YDKFromUTF8(m_folder.c_str()).c_str());
        }
        std::vector<GtkFileFilter*>& shown = m_shown;
        shown.clear();
        for (size_t i = 0; i < m_filters.size(); ++i)
        {
            // The chooser takes over the new filter's floating reference when it is added. The
            // pointers in shown are borrowed and only good while the dialog exists.
            GtkFileFilter* filter = gtk_file_filter_new();
            shown.push_back(filter);
            gtk_file_filter_set_name(filter, m_filters[i].title.c_str());
            for (const std::string& pattern : m_filters[i].patterns)
                gtk_file_filter_add_pattern(filter, Caseless(pattern).c_str());
            gtk_file_chooser_add_filter(chooser, filter);
            if (static_cast<int>(i) == m_nDefault)
                gtk_file_chooser_set_filter(chooser, filter);
        }
        // A proposed name belongs to saving only; GTK offers gtk_file_chooser_set_current_name for
        // the save actions. Since this comes after m_folder was applied, a folder within the name
        // wins over it.
        if (!m_name.empty() && m_bSave)
        {
            // A proposed path names its folder too: the dialog opens there.
            const size_t slash = m_name.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string() : m_name.substr(0, slash + 1);
            if (!folder.empty() && g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR))
                gtk_file_chooser_set_current_folder(chooser, folder.c_str());
            // "/docs/plan.ink" opens in "/docs/" with "plan.ink" in the field; a name without a
            // slash is used from its start.
            gtk_file_chooser_set_current_name(chooser, m_name.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
        }
        // Connected after the filters, the default and the name are set, as those calls can change
        // the filter too and would otherwise run the handler on a half-built dialog. The dialog is
        // destroyed before _Run returns, so the handler does not outlive this object's stay in it.
        if (m_bSave)
            g_signal_connect(chooser, "notify::filter", G_CALLBACK(&YWSFileDialogImpl::_OnFilterChanged), this);
        std::string chosen;
        uint32_t filter = UINT32_MAX;
        // A save that would replace a file asks first; no keeps the dialog.
        while (chosen.empty() && RunCommonDialog(dialog, parent, GTK_RESPONSE_ACCEPT))
        {
            gchar* path = gtk_file_chooser_get_filename(chooser);
            // Read anew on each pass, since the user may change the type after declining to
            // replace a file.
            const auto current = std::find(shown.begin(), shown.end(), gtk_file_chooser_get_filter(chooser));
            filter = current != shown.end() ? static_cast<uint32_t>(current - shown.begin()) : UINT32_MAX;
            // Accepted without a usable path: chosen stays empty and the loop shows the dialog
            // again.
            if (path == nullptr)
                continue;
            chosen = m_bSave ? _SavedPath(path, filter) : std::string(path);
            g_free(path);
            // The check is made on the path after _SavedPath, not on what was typed: for "plan"
            // the file in danger is "plan.ink". Clearing chosen on a no is what brings the dialog
            // back.
            if (m_bSave && g_file_test(chosen.c_str(), G_FILE_TEST_EXISTS) && !MayReplace(dialog, chosen))
                chosen.clear();
        }
        gtk_widget_destroy(dialog);
        // Destroying the dialog drops its hold on the filters, so the borrowed pointers are
        // discarded with it.
        shown.clear();
        if (chosen.empty())
            return YWS_RESULT_CANCEL;
        const size_t slash = chosen.rfind('/');
        // The folder keeps its closing slash, so that folder and name joined give the path again:
        // "/docs/plan.ink" splits into "/docs/" and "plan.ink".
        m_chosenFolder = chosen.substr(0, slash + 1);
        m_chosenName = chosen.substr(slash + 1);
        m_nChosenFilter = filter;
        return YWS_RESULT_OK;
    }

    const bool m_bSave;
    YDKPtr<YWSWindow> m_parent;
    std::string m_folder;
    std::vector<Filter> m_filters;
    // -1 stands for no default; _Run then selects none itself.
    int m_nDefault = -1;
    std::string m_name;
    std::string m_chosenFolder;
    std::string m_chosenName;
    uint32_t m_nChosenFilter = UINT32_MAX;
    // The filters as the running dialog shows them (GTK thread).
    std::vector<GtkFileFilter*> m_shown;
};

// Enter in a field of the colour dialog takes what was typed there and the
// dialog, as OK does (the colour selection reads the field first).
void ActivateDefaultFromEntries(GtkWidget* widget, gpointer)
{
    // Entries are tested first so that the walk stops at them. For containers,
    // gtk_container_forall also visits internal children, which gtk_container_foreach would leave
    // out.
    if (GTK_IS_ENTRY(widget))
        gtk_entry_set_activates_default(GTK_ENTRY(widget), TRUE);
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), ActivateDefaultFromEntries, nullptr);
}

// Unlike the other dialogs, this one wraps its GTK dialog in a YWSWindowImpl, so that callers can
// get at the window through GetWindow before it shows. _MakeWindow builds it on first need, and it
// is hidden, not destroyed, between runs. m_nColor is both the starting colour and the result, in
// ARGB order.
class YWSColorDialogImpl final : public YWSCounted<YWSColorDialog>
{
public:
    YWSColorDialogImpl(YWSWindowSystemImpl* system, uint32_t argb) : m_pSystem(system), m_nColor(argb) {}

    ~YWSColorDialogImpl() override
    {
        if (m_pWindow == nullptr)
            return;
        // The window is destroyed on the GTK thread, and only then is this object's reference
        // dropped. Someone who got the window from GetWindow may still hold it and will find it
        // dead.
        YWSOnGtkThread(L"ColorDialog::Release", [&]() -> YOSBOOL {
            m_pWindow->Destroy();
            return 1;
        });
        m_pWindow->Release();
    }

    uint32_t DoModal(YWSWindow* parent) override
    {
        // Kept alive by the caller's reference through a Close of its own.
        Retain();
        const uint32_t result = YWSOnGtkThread(L"DoModal", [&]() -> uint32_t {
            // Closed is final: once Close has been called, even before the first run, each DoModal
            // answers cancel.
            if (m_bClosed || _MakeWindow() == nullptr)
                return YWS_RESULT_CANCEL;
            GtkWidget* dialog = m_pWindow->GetOuterWidget();
            GtkColorSelection* selection =
                GTK_COLOR_SELECTION(gtk_color_selection_dialog_get_color_selection(GTK_COLOR_SELECTION_DIALOG(dialog)));
            gtk_color_selection_set_has_opacity_control(selection, TRUE);
            ActivateDefaultFromEntries(GTK_WIDGET(selection), nullptr);
            GdkColor color;
            color.pixel = 0;
            // Widens 8 bits to 16 by repeating the byte: 0x80 * 257 = 0x8080, and 0xFF gives
            // 0xFFFF, so both ends of the range are met exactly.
            color.red = static_cast<guint16>(((m_nColor >> 16) & 0xFF) * 257);
            color.green = static_cast<guint16>(((m_nColor >> 8) & 0xFF) * 257);
            color.blue = static_cast<guint16>((m_nColor & 0xFF) * 257);
            gtk_color_selection_set_current_color(selection, &color);
            gtk_color_selection_set_previous_color(selection, &color);
            gtk_color_selection_set_current_alpha(selection, static_cast<guint16>((m_nColor >> 24) * 257));
            // Its listeners place it before it shows; one may also end it.
            if (!m_pWindow->PrepareFirstShow() || m_bClosed)
                return YWS_RESULT_CANCEL;
            // Set only around the run, so that Close sends a response just when there is a running
            // dialog to receive it.
            m_pDialog = dialog;
            // The flag is looked at again because Close may come in after the user pressed OK; the
            // close then wins.
            const bool accepted = RunCommonDialog(dialog, parent, GTK_RESPONSE_OK) && !m_bClosed;
            m_pDialog = nullptr;
            // The window can be destroyed while the nested loop runs. The selection and the dialog
            // may then be gone, so neither is touched.
            if (m_pWindow->IsDead())
                return YWS_RESULT_CANCEL;
            if (accepted)
            {
                gtk_color_selection_get_current_color(selection, &color);
                // Adding 128 rounds to the nearest step: 0x8080 gives (32896 + 128) / 257 = 128,
                // the value it was widened from. A colour that was not changed therefore comes
                // back exactly.
                const uint32_t alpha = (gtk_color_selection_get_current_alpha(selection) + 128) / 257;
                m_nColor = (std::min<uint32_t>(alpha, 255) << 24) | (uint32_t((color.red + 128) / 257) << 16) |
                           (uint32_t((color.green + 128) / 257) << 8) | uint32_t((color.blue + 128) / 257);
            }
            gtk_widget_hide(dialog);
            return accepted ? YWS_RESULT_OK : YWS_RESULT_CANCEL;
        });
        Release();
        return result;
    }

    YOSBOOL Close() override
    {
        // Set before the hop to the GTK thread, so a DoModal that is still preparing sees it too.
        // The flag is atomic because it is written on the caller's thread.
        m_bClosed = true;
        return YWSOnGtkThread(L"ColorDialog::Close", [&]() -> YOSBOOL {
            if (m_pDialog != nullptr)
                gtk_dialog_response(GTK_DIALOG(m_pDialog), GTK_RESPONSE_CANCEL);
            return 1;
        });
    }

    uint32_t GetColor() override { return m_nColor; }

    YOSBOOL GetWindow(YWSWindow** out) override
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        return YWSOnGtkThread(L"ColorDialog::GetWindow", [&]() -> YOSBOOL {
            YWSWindowImpl* window = _MakeWindow();
            if (window == nullptr)
                return 0;
            // The caller gets a reference of its own, separate from the one in m_pWindow.
            window->Retain();
            *out = window;
            return 1;
        });
    }

private:
    // The dialog's window, made once (GTK thread); null without a display,
    // when the ids are used up or once it is gone.
    YWSWindowImpl* _MakeWindow()
    {
        // A dead window is not replaced: m_pWindow stays set, and later calls keep answering null.
        if (m_pWindow != nullptr)
            return m_pWindow->IsDead() ? nullptr : m_pWindow;
        if (!YWSWindowSystemImpl::HasDisplay() || m_pSystem == nullptr)
            return nullptr;
        const uint16_t id = m_pSystem->AllocateWindowId();
        if (id == YWS_ID_NONE)
        {
            YDK_LOG(YOS_LOG_STATUS, nullptr, L"The colour dialog: every id is in use");
            return nullptr;
        }
        // The reference from new is the one m_pWindow keeps until the destructor. The window is
        // built before AddWindow, so the system only learns of it with its GTK dialog in place.
        m_pWindow = new YWSWindowImpl(m_pSystem, YWS_KIND_COMMON_DIALOG, id, L"Colour", 0, 0, nullptr);
        m_pWindow->BuildCommonDialog(L"Colour", gtk_color_selection_dialog_new("Colour"));
        m_pSystem->AddWindow(m_pWindow);
        return m_pWindow;
    }

    // A plain pointer that is not retained here; it has to be valid whenever _MakeWindow first
    // builds the window.
    YWSWindowSystemImpl* m_pSystem;
    uint32_t m_nColor;
    std::atomic<bool> m_bClosed{false};
    YWSWindowImpl* m_pWindow = nullptr; // one reference; GTK thread
    GtkWidget* m_pDialog = nullptr;     // while DoModal runs; GTK thread
};

// SetRange gives the starting choice, _Run shows the dialog, and _TakeRange turns the answer into
// a list of pages. Page numbers count from 1 in this class and from 0 in GTK, so they are
// converted wherever they cross. The printer, settings and page setup of the last accepted run are
// kept for GetPrinterGraphics.
class YWSPrintDialogImpl final : public YWSCounted<YWSPrintDialog>
{
public:
    YWSPrintDialogImpl(uint32_t pageCount, uint32_t kinds) : m_nPageCount(pageCount), m_nKinds(kinds)
    {
        const uint32_t known = YWS_PRINT_ALL | YWS_PRINT_SELECTION | YWS_PRINT_CURRENT | YWS_PRINT_TYPED;
        if ((kinds & ~known) != 0)
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The print dialog does not know the range kinds 0x%X; they are not offered",
                    static_cast<unsigned>(kinds & ~known));
        // All pages is offered whatever was asked for, which gives _TakeRange a kind it can always
        // fall back on.
        m_nKinds = (kinds & known) | YWS_PRINT_ALL;
    }

    ~YWSPrintDialogImpl() override { _Forget(); }

    YOSBOOL SetRange(uint32_t kind, uint32_t currentPage, const uint32_t* pages, uint32_t count) override
    {
        // The kind must be a single offered bit. Zero fails the first test; two bits at once fail
        // the second, as 6 & 5 leaves 4.
        if ((kind & m_nKinds) == 0 || (kind & (kind - 1)) != 0)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"SetRange: range kind %u is not offered", static_cast<unsigned>(kind));
            return 0;
        }
        m_nKind = kind;
        m_nCurrent = currentPage;
        m_preset.clear();
        // Pages outside the document are dropped silently: of 0, 3 and 9 in a document of five
        // pages, only 3 is kept. Order and duplicates stay as given, and a null array leaves the
        // preset empty.
        for (uint32_t i = 0; pages != nullptr && i < count; ++i)
            if (pages[i] >= 1 && pages[i] <= m_nPageCount)
                m_preset.push_back(pages[i]);
        return 1;
    }

    uint32_t DoModal(YWSWindow* parent) override
    {
        return YWSOnGtkThread(L"DoModal", [&]() -> uint32_t { return _Run(parent); });
    }

    uint32_t GetRangeKind() override { return m_nKind; }

    uint32_t GetPages(uint32_t* pages, uint32_t capacity) override
    {
        // Returns the full count however many fit, so a first call with null tells how much room
        // is needed. With pages 2, 3, 4 and a capacity of 2 it writes 2 and 3 and returns 3.
        for (uint32_t i = 0; pages != nullptr && i < capacity && i < m_chosen.size(); ++i)
            pages[i] = m_chosen[i];
        return static_cast<uint32_t>(m_chosen.size());
    }

    YOSBOOL GetPrinterGraphics(YGSPrinterGraphics** out) override
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        return YWSOnGtkThread(L"GetPrinterGraphics", [&]() -> YOSBOOL {
            // There is a printer only after an accepted run; a new DoModal drops the old one
            // before it shows anything.
            if (m_pPrinter == nullptr || g_oGraphicsFactory.IsNull())
                return 0;
            YGS_GRAPHICS_INFO info{};
            info.size = sizeof(info);
            info.flags = YGS_GRAPHICS_FLAG_PRINTER;
            info.printer = m_pPrinter;
            info.printSettings = m_pSettings;
            info.pageSetup = m_pPageSetup;
            YDKPtr<YGSGraphics> graphics;
            if (!g_oGraphicsFactory->CreatePrinterGraphics(&info, &graphics))
                return 0;
            return graphics->QueryInterface(IID_YGSPrinterGraphics, reinterpret_cast<void**>(out));
        });
    }

private:
    // Drops the three references and nulls the pointers, so that it can run repeatedly: at the
    // start of each _Run and once more on destruction.
    void _Forget()
    {
        if (m_pPrinter != nullptr)
            g_object_unref(m_pPrinter);
        if (m_pSettings != nullptr)
            g_object_unref(m_pSettings);
        if (m_pPageSetup != nullptr)
            g_object_unref(m_pPageSetup);
        m_pPrinter = nullptr;
        m_pSettings = nullptr;
        m_pPageSetup = nullptr;
    }

    uint32_t _Run(YWSWindow* parent)
    {
        _Forget();
        m_chosen.clear();
        if (!YWSWindowSystemImpl::HasDisplay())
            return YWS_RESULT_CANCEL;
        if (m_nPageCount == 0)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The print dialog has no page to print");
            return YWS_RESULT_CANCEL;
        }
        GtkWidget* dialog = gtk_print_unix_dialog_new("Print", nullptr);
        GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog);
        gtk_print_unix_dialog_set_manual_capabilities(
            print, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                                     GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE));
        // The current page counts only if its kind is offered and it lies in the document. -1
        // tells GTK that there is none.
        const bool current = (m_nKinds & YWS_PRINT_CURRENT) != 0 && m_nCurrent >= 1 && m_nCurrent <= m_nPageCount;
        gtk_print_unix_dialog_set_current_page(print, current ? static_cast<gint>(m_nCurrent - 1) : -1);
        const bool selection = (m_nKinds & YWS_PRINT_SELECTION) != 0;
        gtk_print_unix_dialog_set_support_selection(print, selection ? TRUE : FALSE);
        gtk_print_unix_dialog_set_has_selection(print, selection && !m_preset.empty() ? TRUE : FALSE);
        GtkPrintSettings* settings = gtk_print_settings_new();
        gtk_print_settings_set_print_pages(settings, _GtkPages(m_nKind, current));
        if (m_nKind == YWS_PRINT_TYPED && !m_preset.empty())
        {
            std::vector<GtkPageRange> ranges;
            // Each page becomes a range of its own, counted from 0: pages 3 and 5 give {2, 2} and
            // {4, 4}.
            for (uint32_t page : m_preset)
                ranges.push_back(GtkPageRange{static_cast<gint>(page - 1), static_cast<gint>(page - 1)});
            gtk_print_settings_set_page_ranges(settings, ranges.data(), static_cast<gint>(ranges.size()));
        }
        gtk_print_unix_dialog_set_settings(print, settings);
        g_object_unref(settings);
        const bool accepted = RunCommonDialog(dialog, parent, GTK_RESPONSE_OK);
        // Accepting without a selected printer leaves m_pPrinter null, and the run then reports
        // cancel.
        if (accepted && gtk_print_unix_dialog_get_selected_printer(print) != nullptr)
        {
            // The printer and the page setup are borrowed from the dialog, so they need a
            // reference to outlive its destruction below. The settings come with one already.
            m_pPrinter = GTK_PRINTER(g_object_ref(gtk_print_unix_dialog_get_selected_printer(print)));
            m_pSettings = gtk_print_unix_dialog_get_settings(print); // a new object
            m_pPageSetup = GTK_PAGE_SETUP(g_object_ref(gtk_print_unix_dialog_get_page_setup(print)));
            _TakeRange();
        }
        gtk_widget_destroy(dialog);
        return m_pPrinter != nullptr ? YWS_RESULT_OK : YWS_RESULT_CANCEL;
    }

    GtkPrintPages _GtkPages(uint32_t kind, bool current) const
    {
        switch (kind)
        {
        case YWS_PRINT_SELECTION:
            return GTK_PRINT_PAGES_SELECTION;
        case YWS_PRINT_CURRENT:
            // Without a valid current page this kind falls back to all pages, matching the -1
            // given to the dialog.
            return current ? GTK_PRINT_PAGES_CURRENT : GTK_PRINT_PAGES_ALL;
        case YWS_PRINT_TYPED:
            return GTK_PRINT_PAGES_RANGES;
        default:
            return GTK_PRINT_PAGES_ALL;
        }
    }

    // The chosen kind and pages from the dialog's settings; a kind that was
    // not offered counts as all pages.
    void _TakeRange()
    {
        uint32_t kind = YWS_PRINT_ALL;
        // Reads m_pSettings, so _Run must have stored the settings before it calls this.
        switch (gtk_print_settings_get_print_pages(m_pSettings))
        {
        case GTK_PRINT_PAGES_SELECTION:
            kind = YWS_PRINT_SELECTION;
            break;
        case GTK_PRINT_PAGES_CURRENT:
            kind = YWS_PRINT_CURRENT;
            break;
        case GTK_PRINT_PAGES_RANGES:
            kind = YWS_PRINT_TYPED;
            break;
        default:
            break;
        }
        if ((kind & m_nKinds) == 0)
            kind = YWS_PRINT_ALL;
        m_nKind = kind;
        // The set sorts the pages and removes duplicates, so overlapping ranges such as 1-3 and
        // 2-4 yield 1, 2, 3, 4.
        std::set<uint32_t> pages;
        // The dialog only reports that the selection was chosen; which pages it covers is known
        // from SetRange alone.
        if (kind == YWS_PRINT_SELECTION)
            pages.insert(m_preset.begin(), m_preset.end());
        else if (kind == YWS_PRINT_CURRENT)
            pages.insert(m_nCurrent);
        else if (kind == YWS_PRINT_TYPED)
        {
            gint count = 0;
            GtkPageRange* ranges = gtk_print_settings_get_page_ranges(m_pSettings, &count);
            for (gint i = 0; i < count; ++i)
                for (gint page = std::max(ranges[i].start, 0); page <= ranges[i].end; ++page)
                {
                    // Ends a range at the last page, however far it was typed. For "2-9" in a
                    // document of three pages GTK gives 1 to 8; the loop adds 2 and 3 and stops at
                    // index 3.
                    if (static_cast<uint32_t>(page) >= m_nPageCount)
                        break;
                    pages.insert(static_cast<uint32_t>(page + 1));
                }
            g_free(ranges);
        }
        else
            for (uint32_t page = 1; page <= m_nPageCount; ++page)
                pages.insert(page);
        m_chosen.assign(pages.begin(), pages.end());
    }

    const uint32_t m_nPageCount;
    uint32_t m_nKinds;
    // The starting kind before a run and the chosen one after it. A cancelled run leaves it as it
    // was, and an accepted one makes it the start of the next.
    uint32_t m_nKind = YWS_PRINT_ALL;
    uint32_t m_nCurrent = 0;
    std::vector<uint32_t> m_preset;
    std::vector<uint32_t> m_chosen;
    GtkPrinter* m_pPrinter = nullptr;
    GtkPrintSettings* m_pSettings = nullptr;
    GtkPageSetup* m_pPageSetup = nullptr;
};

// Dialog is named by the caller and Made is deduced from out, so one helper serves every
// interface. The object is handed over with its initial count of one, which the caller gives back
// with Release.
template <class Dialog, class Made, class... Args> YOSBOOL MakeDialog(Made** out, Args... args)
{
    if (out == nullptr)
        return 0;
    *out = new Dialog(args...);
    return 1;
}
} // namespace

YOSBOOL YWSWindowSystemImpl::CreateFileDialog(const wchar_t* folder, YWSWindow* parent, YWSFileDialog** out)
{
    // False picks the open form and true, below, the save form. The folder text is converted
    // within the constructor, so the caller's buffer is not needed afterwards.
    return MakeDialog<YWSFileDialogImpl>(out, false, folder, parent);
}

YOSBOOL YWSWindowSystemImpl::CreateSaveFileDialog(const wchar_t* folder, YWSWindow* parent, YWSFileDialog** out)
{
    return MakeDialog<YWSFileDialogImpl>(out, true, folder, parent);
}

YOSBOOL YWSWindowSystemImpl::CreateColorDialog(uint32_t argb, YWSColorDialog** out)
{
    return MakeDialog<YWSColorDialogImpl>(out, this, argb);
}

YOSBOOL YWSWindowSystemImpl::CreatePrintDialog(uint32_t /*flags*/, uint32_t pageCount, uint32_t kinds,
                                               YWSPrintDialog** out)
{
    return MakeDialog<YWSPrintDialogImpl>(out, pageCount, kinds);
}
