// A program of the document managers' bus tests: a bus client on the X
// server with the real window-system, graphics and object-model plug-ins,
// the editor tools and message managers made as the module makes them, and
// one document manager (through the view factory) on a top-level window,
// with a document of three pages and a view without a window of its own.
// Commands on standard input, one a line; answers on standard output:
//   activate      activates the host window; once it is active and the
//                 manager current here -> activated 1 (0: not within a minute)
//   passon CODE   the manager passes the command CODE(hex) on -> passon
//   accepts CODE  whether the manager takes CODE(hex) now -> accepts 0|1
//   page          -> page N (the current page's index)
//   gettool       -> tool HEX (the default input's tool)
//   window X Y W H  a hidden top-level "Peer PID N" -> window N
//   register N arranged|shared, unregister N  with the window manager
//                 -> registered N, unregistered N 0|1
//   show N, hide N -> shown N, hidden N
//   geometry N    -> geometry N LEFT,TOP,RIGHT,BOTTOM (all 0 while hidden)
//   globals       -> globals COUNT KIND:LEFT,TOP,RIGHT,BOTTOM... (the owner's
//                 list as this client has it)
//   quit          -> bye
// Every command event of the default tool set reaches this program's own
// event manager on the host window after the document manager's, and is
// printed there as "seen CODE(hex)": once a command is seen, the manager has
// had it too. It says "ready PID" once its services run.
#include <glib.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PeerProgram.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOMCanvasViewFactoryImpl.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMEvents.h"
#include "YOMMessageManager.h"
#include "windowmanager/YOMWindowManagerImpl.h"
#include "YOSCore.h"
#include "YOSMainLoop.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
using peertest::Say;

std::string HexText(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%x", value);
    return text;
}

// Runs the function on the main loop (the GTK thread) and waits for it.
template <class F> auto OnGtkLoop(F function) -> decltype(function())
{
    using Result = decltype(function());
    struct Call
    {
        F function;
        std::promise<Result> done;
    };
    Call call{function, {}};
    std::future<Result> result = call.done.get_future();
    g_idle_add(
        [](gpointer data) -> gboolean {
            Call* call = static_cast<Call*>(data);
            call->done.set_value(call->function());
            return G_SOURCE_REMOVE;
        },
        &call);
    return result.get();
}

// A view that handles nothing itself, so the manager's own handler turns
// the pages; it has no window, so making it active activates nothing.
class QuietView final : public YOMNeutralView
{
public:
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOMView>(this, id, out);
    }

private:
    std::atomic<int32_t> m_count{1};
};

// Hears the default tool set's command events through an event manager of
// its own on the host window, made after the document manager's.
class CommandWitness final : public YOSEventListenerCallback
{
public:
    CommandWitness(YWSWindow* host, YOSEventSource* source) : m_host(host), m_source(source)
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        host->AddCallback(m_listener);
        m_events = new YDKEventManager(host, m_listener);
        m_events->AddListener(source);
    }
    ~CommandWitness() override
    {
        m_events->RemoveListener(m_source);
        m_host->RemoveCallback(m_listener, 1);
        m_events->Release();
    }
    void OnEvent(YOSEvent* event) override
    {
        if (m_events->DispatchEvent(event))
            return;
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) == YOMEventType(YOM_TYPE_OBJECT_VIEW) &&
            YOSEventGroup(id) == YOM_OBJECT_VIEW_GROUP_COMMAND && YOSEventCode(id) == 0)
            Say("seen " + HexText(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event->GetData()->data))));
    }

private:
    YDKPtr<YWSWindow> m_host;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventListener> m_listener;
    YDKEventManager* m_events = nullptr;
};

struct Notebook
{
    YDKPtr<YWSWindow> host;
    YDKPtr<YOMDocumentManager> manager;
    YDKPtr<YOMDocument> document;
    YDKPtr<YOMEditorTools> tools;
    QuietView* view = nullptr;
    std::unique_ptr<CommandWitness> witness;
};

bool OpenNotebook(Notebook& notebook)
{
    if (!YOMGlobals().editorToolsManager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &notebook.tools))
        return false;
    YDKPtr<YOMCanvasViewFactoryImpl> factory;
    factory.Attach(new YOMCanvasViewFactoryImpl());
    if (!g_oWindowFactory->CreateWindow(L"Notebook", 80, 80, 400, 300, 0x14000, 0, nullptr, &notebook.host) ||
        !factory->CreateDocumentManager(notebook.host, L"Notebook", 0, &notebook.manager) ||
        !notebook.manager->GetDocument(&notebook.document))
        return false;
    for (int i = 0; i < 2; ++i)
    {
        YDKPtr<YOMPage> page;
        if (!YOMGlobals().objectFactory->CreatePage(nullptr, 1366, 768, YOM_COLOR_NONE, nullptr, &page) ||
            !notebook.document->AppendChild(page))
            return false;
    }
    notebook.view = new QuietView();
    notebook.manager->AddView(notebook.view);
    notebook.manager->SetActiveView(notebook.view);
    YDKPtr<YOSEventSource> source;
    if (!notebook.tools->GetEventSource(&source))
        return false;
    notebook.witness.reset(new CommandWitness(notebook.host, source));
    notebook.host->Show(1);
    return true;
}

void CloseNotebook(Notebook& notebook)
{
    notebook.witness.reset();
    if (!notebook.manager.IsNull() && notebook.view != nullptr)
        notebook.manager->RemoveView(notebook.view);
    notebook.manager.Release();
    notebook.document.Release();
    notebook.tools.Release();
    if (notebook.view != nullptr)
        notebook.view->Release();
    if (!notebook.host.IsNull())
        notebook.host->Destroy();
    notebook.host.Release();
}

// Activates the window until it is active and its manager current here.
bool Activate(Notebook& notebook)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    auto lastAsk = std::chrono::steady_clock::time_point();
    while (std::chrono::steady_clock::now() < deadline)
    {
        const bool done = OnGtkLoop([&] {
            YOMMessageManager* messages = YOMGetMessageManager().Get();
            if (notebook.host->IsActive() && messages->IsCurrentManager(notebook.manager))
                return true;
            // Asked again now and then: a window just mapped may refuse the focus.
            if (std::chrono::steady_clock::now() - lastAsk > std::chrono::seconds(2))
            {
                notebook.host->Activate();
                lastAsk = std::chrono::steady_clock::now();
            }
            return false;
        });
        if (done)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string RectText(const YOSRECT& rect)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%d,%d,%d,%d", static_cast<int>(rect.left), static_cast<int>(rect.top),
                  static_cast<int>(rect.right), static_cast<int>(rect.bottom));
    return text;
}

// The windows the window-manager commands make, by number.
struct PeerWindows
{
    YOMWindowManagerImpl* manager = nullptr;
    std::vector<YDKPtr<YWSWindow>> windows;

    YWSWindow* At(std::istringstream& words, size_t* index)
    {
        return words >> *index && *index < windows.size() ? windows[*index].Get() : nullptr;
    }
    // False for a command that is none of these.
    bool Follow(const std::string& command, std::istringstream& words)
    {
        size_t n = 0;
        if (command == "window")
        {
            float x = 0, y = 0, width = 0, height = 0;
            words >> x >> y >> width >> height;
            const std::wstring title = L"Peer " + std::to_wstring(::getpid()) + L" " + std::to_wstring(windows.size());
            YDKPtr<YWSWindow> window = OnGtkLoop([&] {
                YDKPtr<YWSWindow> made;
                g_oWindowFactory->CreateWindow(title.c_str(), x, y, width, height, 0x14000, 0, nullptr, &made);
                return made;
            });
            if (window.IsNull())
                Say("failed window");
            else
            {
                windows.push_back(window);
                Say("window " + std::to_string(windows.size() - 1));
            }
        }
        else if (command == "register" || command == "unregister")
        {
            YWSWindow* window = At(words, &n);
            std::string kind;
            words >> kind;
            if (window == nullptr)
                Say("unknown");
            else if (command == "register")
            {
                OnGtkLoop([&] {
                    return kind == "shared" ? manager->RegisterSharedWindow(window) : manager->RegisterWindow(window);
                });
                Say("registered " + std::to_string(n));
            }
            else
            {
                const bool found = OnGtkLoop([&] {
                    return (manager->UnregisterWindow(window) || manager->UnregisterSharedWindow(window)) != 0;
                });
                Say("unregistered " + std::to_string(n) + (found ? " 1" : " 0"));
            }
        }
        else if (command == "show" || command == "hide")
        {
            YWSWindow* window = At(words, &n);
            if (window == nullptr)
                Say("unknown");
            else
            {
                OnGtkLoop([&] { return window->Show(command == "show" ? 1 : 0); });
                Say((command == "show" ? "shown " : "hidden ") + std::to_string(n));
            }
        }
        else if (command == "geometry")
        {
            YWSWindow* window = At(words, &n);
            if (window == nullptr)
                Say("unknown");
            else
                Say("geometry " + std::to_string(n) + " " +
                    RectText(OnGtkLoop([&] { return YOMWindowManagerImpl::WindowRect(window); })));
        }
        else if (command == "globals")
        {
            const std::vector<YOM_WINDOW_GLOBAL> list = manager->GetGlobalList();
            std::string line = "globals " + std::to_string(list.size());
            for (const YOM_WINDOW_GLOBAL& entry : list)
                line += " " + std::to_string(entry.kind) + ":" + RectText(entry.rect);
            Say(line);
        }
        else
            return false;
        return true;
    }
};

void FollowCommands(Notebook& notebook, PeerWindows& windows)
{
    for (std::string line; std::getline(std::cin, line);)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        uint32_t code = 0;
        if (windows.Follow(command, words))
            continue;
        if (command == "activate")
            Say(std::string("activated ") + (Activate(notebook) ? "1" : "0"));
        else if (command == "passon" && words >> std::hex >> code)
        {
            OnGtkLoop([&] {
                notebook.manager->AddUserValue(code);
                return true;
            });
            Say("passon");
        }
        else if (command == "accepts" && words >> std::hex >> code)
        {
            const bool accepts = OnGtkLoop(
                [&] { return YOMGetMessageManager()->AcceptsCommand(notebook.manager.Get(), code); });
            Say(std::string("accepts ") + (accepts ? "1" : "0"));
        }
        else if (command == "page")
            Say("page " + std::to_string(OnGtkLoop([&] { return notebook.document->GetCurrentPageIndex(); })));
        else if (command == "gettool")
            Say("tool " + HexText(notebook.tools->GetTool(nullptr)));
        else if (command == "quit")
            break;
        else
            Say("unknown");
    }
}
} // namespace

int main()
{
    YOSInstallGdkLock();
    if (!gtk_init_check(nullptr, nullptr))
    {
        Say("failed no X server");
        return 1;
    }
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    const YOSIID wanted = IID_YWSWindowSystem;
    YDKPtr<YOSLoader> loader;
    YOSModule* model = nullptr;
    // The start sequence on this thread, so the window system takes it as
    // the GTK thread; its services join the bus.
    if (!YDKBindCoreServices(root, nullptr) ||
        !core->RunWithArguments(YOS_CORE_RUN_SERVICES, [](void*, uint32_t, void*) -> uint32_t { return 0; }, nullptr, &wanted, 1) ||
        !LoadWindowSystemFacility() || !LoadImageTableFacility() ||
        !root->GetInterface(IID_YOSLoader, loader.Receive()) ||
        !loader->LoadModule(YDKFromUTF8(OBJECTMODEL_PLUGIN).c_str(), &model) || !root->AddModule(model))
    {
        Say("failed");
        return 1;
    }
    YOSSetMainLoopRunning(true);
    YOMRegisterEventTypes();
    YDKEventManager::InitializeMessages();
    root->GetInterface(IID_YOMObjectFactory, YOMGlobals().objectFactory.Receive());
    YOMGlobals().editorToolsManager.Attach(new YOMEditorToolsManagerImpl(false));
    YOMGlobals().editorToolsManager->Initialize();
    YOMSetMessageManager(new YOMMessageManager(true));
    YDKPtr<YOMWindowManagerImpl> windowManager;
    windowManager.Attach(new YOMWindowManagerImpl());
    windowManager->Start(true);
    {
        PeerWindows windows;
        windows.manager = windowManager;
        Notebook notebook;
        if (YOMGlobals().objectFactory.IsNull() || !OpenNotebook(notebook))
        {
            Say("failed");
            return 1;
        }
        Say("ready " + std::to_string(::getpid()));
        peertest::FollowBesideMainLoop([&] { FollowCommands(notebook, windows); });
        // The main loop has ended: this is the GTK thread again.
        for (YDKPtr<YWSWindow>& window : windows.windows)
        {
            windowManager->UnregisterWindow(window);
            window->Destroy();
        }
        windows.windows.clear();
        CloseNotebook(notebook);
    }
    windowManager->Stop();
    windowManager.Release();
    YOMSetMessageManager(nullptr);
    YOMGlobals().editorToolsManager->Shutdown();
    YOMGlobals().editorToolsManager.Release();
    YOMGlobals().objectFactory.Release();
    YDKEventManager::UninitializeMessages();
    YOSSetMainLoopRunning(false);
    root->RemoveModule(model);
    loader->UnloadModule(model);
    loader.Release();
    UnloadWindowSystemFacility();
    UnloadImageTableFacility();
    core->Quit();
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    Say("bye");
    return 0;
}
