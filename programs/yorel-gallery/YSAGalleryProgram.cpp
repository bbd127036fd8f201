/*
 * Starts the gallery process, carries out its command lines and takes it down again. GalleryMain
 * gives the application object a callback, and the process then lives in that callback's event
 * functions. A start binds the services, creates the manager, builds the windows, loads the
 * gallery and finally passes its own arguments to OnCommandLine. These objects are shared through
 * global pointers, which teardown clears from the users down to the used: views, panes, main
 * window, manager, services. The install event works with the manager alone and makes no windows.
 */
#include "YSAGalleryProgram.h"

#include <cwchar>
#include <string>
#include <vector>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YSAFileEntries.h"
#include "YSAGalleryManager.h"
#include "YSAGalleryStorage.h"
#include "YSAContentWindow.h"
#include "YSAGalleryWindow.h"
#include "YSANavigationWindow.h"
#include "YSASearchWindow.h"
#include "yws/YWSWindowSystem.h"

YDKPtr<YOSInterface> g_pObjectFactory;
YDKPtr<YOSInterface> g_pEditorToolsManager;
YDKPtr<YOSInterface> g_pRepositoryManager;
YDKPtr<YOSInterface> g_pItemFactory;
YDKPtr<YOSInterface> g_pViewFactory;
YDKPtr<YOSInterface> g_pClipboardManager;

// Null until YSAMakeGalleryWindows runs and again after YSAReleaseGalleryWindows, which gives back
// the reference held here. Code that can run outside that span has to test for null.
YSAGalleryWindow* g_pGalleryWindow = nullptr;
YSANavigationWindow* g_pNavigationWindow = nullptr;
YSASearchWindow* g_pSearchWindow = nullptr;
YSAContentWindow* g_pContentWindow = nullptr;


namespace
{
// Whether InitializeMessages succeeded and still has to be undone by TearDown.
bool s_bMessages = false;

// A service of the root by its id, as an interface of the caller's type.
template <class T> bool BindById(YDKPtr<T>& global, const YOSIID& id)
{
    // An earlier binding goes first, so a service that is not found leaves the global null instead
    // of keeping the old one. The answer comes from the pointer, not from what GetInterface
    // returns.
    global.Release();
    if (g_oRoot.IsNull())
        return false;
    g_oRoot->GetInterface(id, global.Receive());
    return !global.IsNull();
}

// The switches the core passes on as file entries; never a file.
bool IsStartSwitch(const std::wstring& word)
{
    // Whole words are compared, unlike the command words, which match by part: "-d" is a switch,
    // "-data" is not.
    return word == L"-d" || word == L"-noui" || word == L"-install" || word == L"-silent";
}

// The folder a command word shows, then the window back from the task bar.
void ShowFolder(YSAGalleryManager* manager, const std::wstring& path)
{
    if (manager == nullptr)
        return;
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"The gallery shows the folder %ls", path.c_str());
    manager->ShowFolder(path);
    // A window in another state, such as maximized, keeps it; the manager has already changed the
    // folder by then.
    if (g_pGalleryWindow != nullptr && g_pGalleryWindow->GetShowState() == YWS_SHOW_MINIMIZED)
        g_pGalleryWindow->SetShowState(YWS_SHOW_NORMAL);
}

void ReleaseServices()
{
    g_pClipboardManager.Release();
    g_pViewFactory.Release();
    g_pItemFactory.Release();
    g_pRepositoryManager.Release();
    g_pEditorToolsManager.Release();
    g_pObjectFactory.Release();
}

// The exit sequence; also the end of a start that failed.
void TearDown()
{
    // The main window goes out of sight before its panes are taken out one by one. Each step here
    // tests what it ends, so a start that stopped halfway can use the same sequence.
    if (g_pGalleryWindow != nullptr && g_pGalleryWindow->GetWindow() != nullptr)
        g_pGalleryWindow->GetWindow()->Show(0);
    // The windows go while the manager still exists, because their release first empties the
    // manager's views. The services come last, after the objects that were built on them.
    YSAReleaseGalleryWindows();
    if (g_pGalleryManager != nullptr)
        g_pGalleryManager->Release();
    g_pGalleryManager = nullptr;
    ReleaseServices();
    // The flag is cleared afterwards, so a second pass, say an exit event after a failed start,
    // does not undo the messages twice.
    if (s_bMessages)
        YDKEventManager::UninitializeMessages();
    s_bMessages = false;
}

// Copies the words and skips null entries, so the result can be shorter than the count: "a", null,
// "b" with a count of 3 gives two words. A null array gives none.
std::vector<std::wstring> Words(uint32_t count, wchar_t** words)
{
    std::vector<std::wstring> out;
    for (uint32_t i = 0; i < count && words != nullptr; ++i)
        if (words[i] != nullptr)
            out.emplace_back(words[i]);
    return out;
}

// Case counts, brackets do not: "<VOTE>" and "VOTE" both contain VOTE, "vote" does not.
bool Contains(const std::wstring& word, const wchar_t* part)
{
    return word.find(part) != std::wstring::npos;
}
} // namespace

// Fails only when the main window is not valid; the object then stays in its global for TearDown
// to release. A pane without a window keeps its object but is not added to the main window, and
// the start goes on.
bool YSAMakeGalleryWindows()
{
    g_pGalleryWindow = new YSAGalleryWindow();
    if (!g_pGalleryWindow->IsValid())
        return false;
    YWSWindow* main = g_pGalleryWindow->GetWindow();
    g_pGalleryWindow->AddPane(g_pGalleryWindow->GetToolbarHost(), 0);
    g_pSearchWindow = new YSASearchWindow(main);
    if (g_pSearchWindow->GetWindow() != nullptr)
        g_pGalleryWindow->AddPane(g_pSearchWindow->GetWindow(), 0);
    g_pNavigationWindow = new YSANavigationWindow(main);
    if (g_pNavigationWindow->GetWindow() != nullptr)
        g_pGalleryWindow->AddPane(g_pNavigationWindow->GetWindow(), 1);
    // The content pane takes the height the others leave.
    g_pContentWindow = new YSAContentWindow(main);
    if (g_pContentWindow->GetWindow() != nullptr)
        g_pGalleryWindow->AddPane(g_pContentWindow->GetWindow(), 3);
    if (g_pGalleryManager != nullptr)
    {
        // Search and content are passed as null when they have no window. YSAReleaseGalleryWindows
        // replaces this set with an empty one before the panes go.
        YSA_GALLERY_VIEWS views;
        views.search = g_pSearchWindow->GetWindow() != nullptr ? g_pSearchWindow : nullptr;
        views.content = g_pContentWindow->GetWindow() != nullptr ? g_pContentWindow : nullptr;
        views.tree = g_pNavigationWindow;
        views.main = g_pGalleryWindow;
        views.events = g_pGalleryWindow->GetEventManager();
        g_pGalleryManager->SetViews(views);
    }
    return true;
}

namespace
{
// Takes the global itself by reference, so it is null afterwards and a second call does nothing.
// The main window gives up the pane's window first, since the release may delete the pane.
template <class Pane> void ReleasePane(Pane*& pane, YWSWindow* window)
{
    if (pane == nullptr)
        return;
    if (g_pGalleryWindow != nullptr && window != nullptr)
        g_pGalleryWindow->RemovePane(window);
    pane->Release();
    pane = nullptr;
}
} // namespace

// The manager lets go of its views before any pane is released, so it cannot call one that is
// gone. The main window comes last because the panes were made with it as their parent.
void YSAReleaseGalleryWindows()
{
    if (g_pGalleryManager != nullptr)
        g_pGalleryManager->SetViews(YSA_GALLERY_VIEWS());
    ReleasePane(g_pContentWindow, g_pContentWindow != nullptr ? g_pContentWindow->GetWindow() : nullptr);
    ReleasePane(g_pSearchWindow, g_pSearchWindow != nullptr ? g_pSearchWindow->GetWindow() : nullptr);
    ReleasePane(g_pNavigationWindow, g_pNavigationWindow != nullptr ? g_pNavigationWindow->GetWindow() : nullptr);
    if (g_pGalleryWindow != nullptr)
        g_pGalleryWindow->Release();
    g_pGalleryWindow = nullptr;
}

YOSBOOL YDKApplicationCallbackImpl::OnAppStart(YDK_APPLICATION_ARGS* arguments)
{
    s_bMessages = YDKEventManager::InitializeMessages();
    // The chain stops at the first service that is missing and leaves the later ones unbound;
    // TearDown copes with that.
    const bool bound = BindById(g_pObjectFactory, IID_YOMObjectFactory) &&
                       BindById(g_pEditorToolsManager, IID_YOMEditorToolsManager) &&
                       BindById(g_pRepositoryManager, IID_YICRepositoryManager) &&
                       BindById(g_pItemFactory, IID_YICItemFactory);
    std::vector<std::wstring> startWords;
    if (arguments != nullptr)
    {
        startWords = Words(arguments->commandCount, arguments->commands);
        // Unbracketed words come as file entries that are no paths.
        for (const std::wstring& entry : Words(arguments->wordCount, arguments->words))
            if (entry.find(L'/') == std::wstring::npos)
                startWords.push_back(entry);
    }
    // The flags are set before the manager is created and the gallery loaded. A word sets one flag
    // at most, the first that matches.
    for (const std::wstring& word : startWords)
        {
            if (Contains(word, L"REPAIR"))
                g_bRepair = true;
            else if (Contains(word, L"MULTI_KEYWORD"))
                g_bMultiKeyword = true;
            else if (Contains(word, L"GENERATE_GALLERY"))
                g_bGenerateGallery = true;
        }
    if (!bound)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gallery lacks a service it needs and does not start");
        TearDown();
        return 0;
    }
    if (!g_oWindowFactory.IsNull())
    {
        g_nGalleryFolderFormat = g_oWindowFactory->RegisterDataFormat(YSA_GALLERY_FOLDER_DATA_FORMAT_ID);
        g_nGalleryItemFormat = g_oWindowFactory->RegisterDataFormat(YSA_GALLERY_ITEM_DATA_FORMAT_ID);
    }
    g_pGalleryManager = new YSAGalleryManager();
    // These two are not required: without them the gallery starts with no clipboard manager set.
    // The clipboard manager is not even looked up when the view factory is missing.
    if (BindById(g_pViewFactory, IID_YOMCanvasViewFactory) && BindById(g_pClipboardManager, IID_YOMClipboardManager))
    {
        YDKPtr<YOMClipboardManager> clipboard;
        if (g_pClipboardManager->QueryInterface(IID_YOMClipboardManager, reinterpret_cast<void**>(clipboard.Receive())))
            g_pGalleryManager->SetClipboardManager(clipboard);
    }

    if (!YSAMakeGalleryWindows())
    {
        TearDown();
        return 0;
    }

    // The views were handed over when the windows were made, so the folder shown here has panes to
    // appear in. The top folders are added before the gallery is loaded.
    g_pGalleryManager->AddTopFolders();
    g_pGalleryManager->LoadGallery();
    g_pGalleryManager->ShowFolder(g_pGalleryManager->GetGalleryFolderPath());
    if (g_pNavigationWindow->GetWindow() != nullptr)
        g_pNavigationWindow->GetWindow()->SetFocus();
    // Null must not get through here: OnCommandLine takes it as a request to toggle the window and
    // would minimize one just shown. A failed import does not fail the start, as the answer is not
    // used.
    if (arguments != nullptr)
        OnCommandLine(arguments);
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnAppExit()
{
    TearDown();
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnCommandLine(YDK_APPLICATION_ARGS* arguments)
{
    if (arguments == nullptr)
    {
        if (g_pGalleryWindow != nullptr)
        {
            // Only minimized and normal change places; a window in any other state is left as it
            // is.
            const uint32_t state = g_pGalleryWindow->GetShowState();
            if (state == YWS_SHOW_MINIMIZED)
                g_pGalleryWindow->SetShowState(YWS_SHOW_NORMAL);
            else if (state == YWS_SHOW_NORMAL)
                g_pGalleryWindow->SetShowState(YWS_SHOW_MINIMIZED);
        }
        return 1;
    }
    // The core hands on bracketed words ("<CLOSE>") as command words and
    // everything else as file entries: a line another program sends
    // ("IMPORT_MARKUPS") is one entry. An entry that is no path is such a
    // word; a path that names no file (one whose quotes were lost on the
    // way, say) is passed over, never read as words.
    std::vector<std::wstring> files;
    std::vector<std::wstring> words;
    for (const std::wstring& entry : Words(arguments->wordCount, arguments->words))
    {
        if (IsStartSwitch(entry))
            continue;
        if (entry.find(L'/') == std::wstring::npos)
        {
            words.push_back(entry);
            continue;
        }
        const std::wstring path = YSADecodeFileEntry(entry);
        if (path.empty() || !YSAIsRegularFile(path))
        {
            YDK_LOG(YOS_LOG_TRACE, nullptr, L"The gallery finds no file %ls to import", entry.c_str());
            continue;
        }
        files.push_back(path);
    }
    // Files take precedence over words: a line with an existing file and "VOTE" imports the file
    // and shows no folder.
    if (!files.empty())
    {
        if (g_pGalleryManager == nullptr)
            return 1;
        return g_pGalleryManager->ImportFiles(files, false) ? 1 : 0;
    }
    // Command words follow the word entries, and all are carried out in turn. An entry "VOTE" with
    // the command "<GALLERY>" shows the vote folder, then the gallery folder, which stays.
    for (const std::wstring& command : Words(arguments->commandCount, arguments->commands))
        words.push_back(command);
    YSAGalleryManager* manager = g_pGalleryManager;
    YWSWindow* window = g_pGalleryWindow != nullptr ? g_pGalleryWindow->GetWindow() : nullptr;
    for (const std::wstring& word : words)
    {
        // The order of the tests matters, since they look for parts of words. "IMPORT_GROUP_WORK"
        // also contains GROUP_WORK and "IMPORT_MARKUPS" contains MARKUPS, so the import words must
        // be tested first. "GENERATE_GALLERY", which sets a flag at the start, matches GALLERY
        // here and shows that folder too.
        if (Contains(word, L"IMPORT_MARKUPS"))
        {
            // The import is posted, not called, so it runs when the window handles the message and
            // this function does not wait for it.
            if (window != nullptr && !g_oWindowSystem.IsNull())
                g_oWindowSystem->PostMessage(window, g_pGalleryWindow->GetImportMarkupsMessage(), 3);
        }
        else if (Contains(word, L"IMPORT_GROUP_WORK"))
        {
            if (window != nullptr && !g_oWindowSystem.IsNull())
                g_oWindowSystem->PostMessage(window, g_pGalleryWindow->GetImportGroupWorkMessage(), 3);
        }
        else if (Contains(word, L"GROUP_WORK"))
        {
            if (manager != nullptr)
                ShowFolder(manager, manager->GetGroupWorkFolderPath());
        }
        else if (Contains(word, L"GALLERY"))
        {
            if (manager != nullptr)
                ShowFolder(manager, manager->GetGalleryFolderPath());
        }
        else if (Contains(word, L"VOTE"))
        {
            if (manager != nullptr)
                ShowFolder(manager, manager->GetVoteFolderPath());
        }
        else if (Contains(word, L"MARKUPS"))
        {
            if (manager != nullptr)
                ShowFolder(manager, manager->GetMarkupsFolderPath());
        }
        else if (Contains(word, L"<CLOSE>"))
        {
            if (!g_oSystem.IsNull())
                g_oSystem->Shutdown(0);
        }
        else
            YDK_LOG(YOS_LOG_TRACE, nullptr, L"The gallery ignores the command word %ls", word.c_str());
    }
    return 1;
}

// Installs the gallery's content and answers 1 once that has been run, 0 when a service or the
// resource factory is missing.
YOSBOOL YDKApplicationCallbackImpl::OnAppEvent3()
{
    YOSBOOL result = 0;
    if (BindById(g_pObjectFactory, IID_YOMObjectFactory) && BindById(g_pRepositoryManager, IID_YICRepositoryManager) &&
        !g_oResourceFactory.IsNull())
    {
        // No start event in this run: the archive that gives the folders
        // their names is opened here.
        const bool ownArchive = g_oResource.IsNull();
        // An archive that is already open is used and left open at the end. If opening one fails,
        // the installation still goes on.
        if (ownArchive &&
            g_oResourceFactory->OpenResource(L"app_gallery.yrf", L"resource.xml", &g_oResource) &&
            !g_oResource.IsNull())
        {
            YDKPtr<YOSResourceProperty> table;
            g_oStringTable.Release();
            if (g_oResource->GetProperty(L"STRINGTABLE", &table) && !table.IsNull())
                table.QueryInterface(g_oStringTable);
        }
        YDKBindService(g_oGraphicsFactory);
        g_pGalleryManager = new YSAGalleryManager();
        g_pGalleryManager->AddTopFolders();
        g_pGalleryManager->InstallGalleryContent();
        // The manager goes before the graphics factory and the string table, which were set up
        // ahead of it.
        if (g_pGalleryManager != nullptr)
            g_pGalleryManager->Release();
        g_pGalleryManager = nullptr;
        g_oGraphicsFactory.Release();
        if (ownArchive)
        {
            g_oStringTable.Release();
            g_oResource.Release();
        }
        result = 1;
    }
    // Released on the failing path too, where the first service may be bound and the second not.
    g_pObjectFactory.Release();
    g_pRepositoryManager.Release();
    return result;
}

// The inner block ends the application while its callback still exists. The result is 0 even when
// the start was refused.
int GalleryMain(const wchar_t* commandLine)
{
    YDKApplicationCallbackImpl callback;
    // Help is optional: without it the help key opens nothing.
    const uint32_t modules = YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM | YDK_FACILITY_MULTIMEDIA |
                             YDK_FACILITY_HELP | (YDK_FACILITY_HELP << YDK_FACILITY_OPTIONAL_SHIFT);
    {
        YDKApplication application(L"bus:gallery", 3, L"app_gallery.yrf", &callback, 2, modules);
        // The services are named before Run, which leads to the start event where they are bound.
        for (const YOSIID* id : {&IID_YOMCanvasViewFactory, &IID_YOMObjectFactory, &IID_YICItemFactory,
                                 &IID_YICRepositoryManager, &IID_YICRepository, &IID_YICAssetBase,
                                 &IID_YICKnowledgeBase, &IID_YICRepositoryFactory})
            application.AddService(id);
        application.Run(commandLine);
    }
    return 0;
}
