/*
 * Opens the packaged help page in the user's browser and unpacks the help archive that holds the
 * pages. Showing help builds a file URL, starts xdg-open and leaves a GLib child watch behind;
 * when the opener ends badly, the watch callback puts up a message with the URL. The watches and
 * the manager share one lock-protected record, which each watch keeps alive by reference, so a
 * callback can still find it while the manager is going away. Installing lists the archive's
 * entries first, unpacks only when none is refused, and deletes the archive only after unzip
 * reports success.
 */
#include "YHSHelpManagerImpl.h"

#include <glib.h>
#include <sys/wait.h>

#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "YDKGlobals.h"
#include "YDKLocale.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSFileSystem.h"
#include "YOSIds.h"
#include "YOSSystem.h"
#include "yws/YWSWindowSystem.h"

namespace
{
const wchar_t* const kArchive = L"yorelhelp.zip";
const wchar_t* const kPages = L"YorelHelp";
const wchar_t* const kEntryPage = L"Default_CSH.htm";

std::wstring Text(YOSString* text)
{
    return text == nullptr ? std::wstring() : std::wstring(text->GetBuffer(), text->GetLength());
}

std::wstring CurrentFolder(YOSFileSystem* files)
{
    YDKPtr<YOSString> folder;
    return files->GetCurrentDirectory(&folder) ? Text(folder) : std::wstring();
}

// The slash counts as unreserved here so that a path keeps its separators when it is encoded.
bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Why the archive may not be unpacked, or empty when it may: every name is
// listed first ("unzip -Z1"), and the long listing shows link entries.
std::string RefuseArchive(const std::string& archive)
{
    // A listing that fails counts as a refusal, so an archive that cannot be read is never
    // unpacked.
    std::string names;
    if (YDKRunProcess("unzip", {"unzip", "-Z1", archive}, YDK_PROCESS_CAPTURE_OUTPUT, &names) != 0)
        return "it cannot be listed";
    for (const std::string& name : Lines(names))
        if (const char* refusal = YHSRefuseEntryName(name))
            return std::string("the entry '") + name + "' is " + refusal;
    std::string details;
    if (YDKRunProcess("zipinfo", {"zipinfo", "-s", archive}, YDK_PROCESS_CAPTURE_OUTPUT, &details) != 0)
        return "it cannot be listed";
    // A link's line starts with a mode such as "lrwxrwxrwx", so the first character outside the
    // mode letters is at index 10 or later. Requiring that keeps other text that merely begins
    // with an 'l' from matching.
    for (const std::string& line : Lines(details))
        if (line.size() > 10 && line[0] == 'l' && line.find_first_not_of("rwxsStT-", 1) >= 10)
            return "it holds the link entry '" + line + "'";
    return std::string();
}
} // namespace

// The openers the manager started and still watches. The lock is held
// while a message shows, so the manager's end waits for it; it is
// recursive because a help asked for meanwhile takes it on the same thread.
struct YHSOpenerWatches
{
    std::recursive_mutex lock;
    // Cleared by the manager's destructor; a callback that was waiting for the lock then ends
    // without a message.
    bool alive = true;
    std::set<guint> sources;
    std::function<void(const std::wstring&)> hook;
};

namespace
{
struct OpenerWatch
{
    std::shared_ptr<YHSOpenerWatches> watches;
    std::string url;
    guint source = 0;
};

std::wstring ModuleText(const wchar_t* key)
{
    // A key without a text is shown as itself, so the message is never blank for lack of a
    // translation.
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : key;
}

// The page a person can open by hand, in a message of the help's own.
void TellNotShown(YHSOpenerWatches& watches, const std::string& url)
{
    const std::wstring message = ModuleText(L"STR_HELP_NOT_SHOWN") + L"\n\n" + YDKFromUTF8(url.c_str());
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"No browser showed the help page %s", url.c_str());
    // The hook replaces the message box and runs with the lock held.
    if (watches.hook)
    {
        watches.hook(message);
        return;
    }
    // The window system is the program's: the help binds none of its own.
    YDKPtr<YWSWindowFactory> factory;
    YWSMessageBox* box = nullptr;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YWSWindowFactory, reinterpret_cast<void**>(factory.Receive())) ||
        factory.IsNull() ||
        !factory->CreateMessageBox(ModuleText(L"STR_HELP_TITLE").c_str(), message.c_str(),
                                   YWS_MB_OK | YWS_MB_ICON_WARNING, &box) ||
        box == nullptr)
        return;
    box->RunModal(nullptr);
    box->Release();
}

void OnOpenerEnded(GPid pid, gint status, gpointer data)
{
    auto* watch = static_cast<OpenerWatch*>(data);
    g_spawn_close_pid(pid);
    std::lock_guard<std::recursive_mutex> hold(watch->watches->lock);
    // The source goes away once this callback returns, so its id leaves the set first; the
    // destructor must not remove an id that is already spent.
    watch->watches->sources.erase(watch->source);
    // Exit status 0 stays silent; any other status, or an end by a signal, brings up the message.
    if (watch->watches->alive && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
        TellNotShown(*watch->watches, watch->url);
}

// GLib calls this when the source is destroyed, whether after the callback ran or through
// g_source_remove, so the watch has a single place where it is freed.
void FreeOpenerWatch(gpointer data)
{
    delete static_cast<OpenerWatch*>(data);
}
} // namespace

YHSHelpManagerImpl::YHSHelpManagerImpl(YOSRoot* root) : m_pRoot(root), m_watches(std::make_shared<YHSOpenerWatches>())
{
}

YHSHelpManagerImpl::~YHSHelpManagerImpl()
{
    std::lock_guard<std::recursive_mutex> hold(m_watches->lock);
    m_watches->alive = false;
    // Removing a source frees its watch but does not touch the set, so the loop can walk the set
    // meanwhile.
    for (guint source : m_watches->sources)
        g_source_remove(source);
    m_watches->sources.clear();
}

void YHSHelpManagerImpl::SetNotShownHook(std::function<void(const std::wstring&)> hook)
{
    std::lock_guard<std::recursive_mutex> hold(m_watches->lock);
    m_watches->hook = std::move(hook);
}

std::string YHSPercentEncode(const std::wstring& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : YDKToUTF8(text.c_str()))
    {
        if (IsUnreserved(c))
            encoded.push_back(static_cast<char>(c));
        else
        {
            // Each UTF-8 byte is written separately: 'ä' is the bytes C3 A4 and becomes "%C3%A4".
            // The unsigned type keeps the shift within 0 to 15.
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 15]);
        }
    }
    return encoded;
}

std::string YHSHelpURL(const std::wstring& page, const wchar_t* topic)
{
    std::string url = "file://" + YHSPercentEncode(page);
    if (topic != nullptr && *topic != 0)
        url += "#" + YHSPercentEncode(topic);
    return url;
}

const char* YHSRefuseEntryName(const std::string& name)
{
    if (name.empty())
        return "empty";
    if (name[0] == '/')
        return "absolute";
    if (name.find('\\') != std::string::npos)
        return "a name with a backslash";
    size_t begin = 0;
    while (begin <= name.size())
    {
        // Whole path parts are compared: "a/../b" is refused at its second part, while "a..b"
        // passes. For the last part find returns npos, which min cuts to the length, and begin
        // then moves past the end and stops the loop.
        const size_t end = std::min(name.find('/', begin), name.size());
        if (name.compare(begin, end - begin, "..") == 0)
            return "outside the folder";
        begin = end + 1;
    }
    return nullptr;
}

YOSBOOL YHSHelpManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YHSHelpManager>(this, id, out);
}

// A result of 1 means only that the opener was started; whether it took the page is known later,
// in OnOpenerEnded.
YOSBOOL YHSHelpManagerImpl::ShowHelp(const wchar_t* topic)
{
    // The locale's variant of the pages' folder ("YorelHelp[de_de]").
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> page;
    if (!YDKCreateLocaleFileSystem(m_pRoot, &files) || files.IsNull() || !files->ChangeDirectory(YOS_FOLDER_HELP) || !files->SetCurrentDirectory(kPages) ||
        !files->GetFullPath(kEntryPage, &page) || page.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to find help directory");
        return 0;
    }
    const std::string url = YHSHelpURL(Text(page), topic);
    // Started here, not detached, so that its end tells whether a browser
    // took the page: without one the teacher would see nothing at all.
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url.c_str()), nullptr};
    GPid pid = 0;
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would reap the child itself, and the watch below
    // could not get its exit status.
    if (!g_spawn_async(nullptr, argv, nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                       nullptr, nullptr, &pid, &error))
    {
        if (error != nullptr)
            g_error_free(error);
        YDK_LOG(YOS_LOG_ERROR, this, L"Unable to execute the '%s' command", "xdg-open");
        std::lock_guard<std::recursive_mutex> hold(m_watches->lock);
        TellNotShown(*m_watches, url);
        return 0;
    }
    auto* watch = new OpenerWatch{m_watches, url, 0};
    // Taken before the watch is added: should the main loop run on another thread, the callback
    // waits here until the source id is stored and in the set.
    std::lock_guard<std::recursive_mutex> hold(m_watches->lock);
    watch->source = g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, &OnOpenerEnded, watch, &FreeOpenerWatch);
    m_watches->sources.insert(watch->source);
    return 1;
}

void YHSHelpManagerImpl::InstallHelp()
{
    YDKPtr<YOSFileSystem> files;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_HELP))
        return;
    YDKPtr<YOSString> full;
    uint32_t attributes = 0;
    // The attributes themselves are not used; the query only tells whether the archive is there.
    // Without one, as after an earlier successful install, the method ends quietly.
    if (!files->GetFullPath(kArchive, &full) || Text(full).empty() ||
        !files->GetFileAttributes(Text(full).c_str(), &attributes))
        return;
    const std::string archive = YDKToUTF8(Text(full).c_str());
    const std::string folder = YDKToUTF8(CurrentFolder(files).c_str());
    const std::string refusal = RefuseArchive(archive);
    if (!refusal.empty())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"The help archive '%s' is not unpacked: %s", archive.c_str(), refusal.c_str());
        return;
    }
    // The -o option overwrites existing pages without asking, as nobody could answer a prompt.
    const int status = YDKRunProcess("unzip", {"unzip", "-oq", archive, "-d", folder + "/"}, YDK_PROCESS_QUIET);
    if (status < 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unable to execute the '%ls' command", L"unzip");
        return;
    }
    if (status != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"unzip ended with status %d on the help archive '%s'; it is kept", status,
                archive.c_str());
        return;
    }
    // Reached only with status 0, so after any failure the archive remains for the next call to
    // try again.
    files->RemoveFile(Text(full).c_str());
}
