/*
 * Turns a launch command into at most one open teacher window. HandleCommand reads the two paths
 * and either launches at once on the GTK thread or queues a copy under m_lock and posts
 * _RunPosted, which takes the oldest entry and launches it there. YSALaunchCollaboration then
 * passes the files to a new window or disposes of them itself. g_pCollaborateWindow has no lock
 * and belongs to the GTK thread; it is set once the window exists and cleared when that window
 * closes.
 */
#include "YSACoteachLaunch.h"

#include <glib.h>
#include <pthread.h>

#include <atomic>
#include <cwchar>

#include "YDKEventManager.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YDKXMLUtils.h"
#include "YOSSystem.h"
#include "YSACollaborateWindow.h"
#include "YSACollaborationFiles.h"
#include "YSACoteachGlobals.h"
#include "YTDTablet.h"
#include "yws/YWSWindowSystem.h"

YSACollaborateWindow* g_pCollaborateWindow = nullptr;

namespace
{
// The teacher's own pad; every other device is a student's.
constexpr uint32_t kTeacherPadRole = 1;
constexpr uint32_t kNoDevicesFlags = 0x80001;

void (*g_pNoDevicesBox)(const wchar_t*, const wchar_t*, uint32_t) = nullptr;

// pthread_t has no portable value meaning "none", so a separate flag says whether the id is valid.
// The id is stored first: a thread that sees the flag set also sees the id.
std::atomic<bool> g_bGtkThreadKnown{false};
std::atomic<pthread_t> g_gtkThread{};

YOSBOOL NoteGtkThread(void*)
{
    g_gtkThread.store(pthread_self());
    g_bGtkThreadKnown.store(true);
    return 1;
}

bool OnGtkThread()
{
    if (g_bGtkThreadKnown.load() && pthread_equal(g_gtkThread.load(), pthread_self()) != 0)
        return true;
    // When the id is not noted yet or does not match, owning the default main context counts as
    // well, which holds for a thread that is currently running its main loop.
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

bool HasStudentDevice(YTDDeviceManager* manager)
{
    YDKPtr<YOSList> devices;
    if (!manager->GetDevices(&devices) || devices.IsNull())
        return false;
    bool student = false;
    YOSInterface* item = nullptr;
    while (devices->PopHead(&item))
    {
        YDKPtr<YTDDevice> device;
        device.Attach(static_cast<YTDDevice*>(item));
        if (!device.IsNull() && device->GetRole() != kTeacherPadRole)
            student = true;
    }
    return student;
}

void ShowNoDevices()
{
    const std::wstring text = YSACoteachString(L"STR_NO_DEVICES");
    const std::wstring caption = YSACoteachString(L"STR_MULTI_VIEW_WINDOW");
    if (g_pNoDevicesBox != nullptr)
        g_pNoDevicesBox(text.c_str(), caption.c_str(), kNoDevicesFlags);
    else
        YDKMessageBox(nullptr, text.c_str(), caption.c_str(), kNoDevicesFlags);
}

// Gives up the reference that came from new in YSALaunchCollaboration. The comparison keeps a late
// close of an old window from clearing the pointer to a newer one.
void OnCollaborationClosed(YSACollaborateWindow* window)
{
    if (g_pCollaborateWindow == window)
        g_pCollaborateWindow = nullptr;
    window->Release();
}
} // namespace

bool YSAReadLaunchCommand(const wchar_t* name, YOSXMLElement* command, YSA_LAUNCH_FILES* files)
{
    if (name == nullptr || files == nullptr || std::wcscmp(name, YSA_COTEACH_LAUNCH) != 0)
        return false;
    // Cleared first, so a reused struct cannot carry over the paths of an earlier launch; on a
    // false return the struct is left untouched.
    files->file1.clear();
    files->file2.clear();
    if (command != nullptr)
    {
        YDKGetAttributeText(command, L"FILE1", files->file1);
        YDKGetAttributeText(command, L"FILE2", files->file2);
    }
    return true;
}

void YSASetCoteachNoDevicesBox(void (*show)(const wchar_t*, const wchar_t*, uint32_t))
{
    g_pNoDevicesBox = show;
}

bool YSALaunchCollaboration(const YSA_LAUNCH_FILES& files)
{
    YDKPtr<YTDDeviceManager> manager = YSACoteachDeviceManager();
    if (!manager.IsNull())
    {
        if (!HasStudentDevice(manager))
            ShowNoDevices();
        else if (g_pCollaborateWindow == nullptr)
        {
            // From here the window owns both files, whether it opens or not.
            YSACollaborateWindow* window = new YSACollaborateWindow(files.file1.c_str(), files.file2.c_str());
            // Both files already belong to the window object, so this return must not go through
            // the removal at the end of the method.
            if (window->GetWindow() == nullptr)
            {
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"The collaboration window could not be made");
                window->Release();
                return false;
            }
            window->SetClosedHandler(&OnCollaborationClosed);
            g_pCollaborateWindow = window;
            return true;
        }
        else
            YDK_LOG(YOS_LOG_STATUS, nullptr, L"A collaboration is open already: the new one is not started");
    }
    else
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"No tablet device system: no collaboration");
    // Only the suite's own temporary documents; any other path stays.
    YSARemoveCollaborationTempFile(files.file1);
    YSARemoveCollaborationTempFile(files.file2);
    return false;
}

void YSACloseCollaboration()
{
    YSACollaborateWindow* window = g_pCollaborateWindow;
    if (window == nullptr)
        return;
    // Its destroyed event clears the pointer and lets the window go; a
    // destruction the window system defers still does, later.
    window->Retain();
    if (window->GetWindow() != nullptr && !window->GetWindow()->IsDestroyed())
        window->GetWindow()->Destroy();
    // Cleared here too, because a deferred destruction has not run the closed handler yet; a
    // launch right after this call then finds the place free.
    if (g_pCollaborateWindow == window)
        g_pCollaborateWindow = nullptr;
    window->Release();
}

// Passes window events on to the owner's event manager. That manager is made after the listener
// and released before it, hence the null test.
class YSACoteachLauncher::Events final : public YOSEventListenerCallback
{
public:
    explicit Events(YSACoteachLauncher* owner) : m_pOwner(owner) {}
    void OnEvent(YOSEvent* event) override
    {
        if (event != nullptr && m_pOwner->m_pEvents != nullptr)
            m_pOwner->m_pEvents->DispatchEvent(event);
    }

private:
    YSACoteachLauncher* m_pOwner;
};

YSACoteachLauncher::YSACoteachLauncher()
{
    // A launch on the GTK thread runs at once: the launcher must know it.
    if (!g_oSystem.IsNull())
        g_oSystem->RunOnMainThread(&NoteGtkThread, nullptr);
    m_pCallback = new Events(this);
    if (g_oEventFactory.IsNull() || !g_oEventFactory->CreateEventListener(m_pCallback, 0, &m_pListener) ||
        m_pListener == nullptr || g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"COTEACHDUMMYWINDOW", 0, 0, 0, 0, 0, 0, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"No hidden window: a launch from another thread is refused");
        return;
    }
    m_pWindow->AddCallback(m_pListener);
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    // A null m_pEvents is the sign that posting is impossible; launches that arrive on the GTK
    // thread do not need it.
    if (!m_pEvents->IsValid())
    {
        m_pEvents->Release();
        m_pEvents = nullptr;
    }
}

YSACoteachLauncher::~YSACoteachLauncher()
{
    // Launches not run yet end with the event manager: their files stay.
    if (m_pEvents != nullptr)
        m_pEvents->Release();
    m_pEvents = nullptr;
    if (m_pWindow != nullptr)
    {
        if (m_pListener != nullptr)
            m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
    }
    if (m_pListener != nullptr)
        m_pListener->Release();
    // Deleted after the listener is released, because the listener was created on this callback.
    delete m_pCallback;
    std::lock_guard<std::mutex> guard(m_lock);
    m_pending.clear();
}

YOSBOOL YSACoteachLauncher::HandleCommand(const wchar_t* name, YOSXMLElement* command)
{
    YSA_LAUNCH_FILES files;
    if (!YSAReadLaunchCommand(name, command, &files))
        return 0;
    // Here 1 means that a window opened; for a posted launch it only means that the work was
    // queued.
    if (OnGtkThread())
        return YSALaunchCollaboration(files) ? 1 : 0;
    // Never wait here for the GTK thread: it may be waiting for the
    // command manager's lock that this thread holds.
    if (m_pEvents == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"A collaboration launch off the GTK thread cannot be carried there");
        return 0;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Queued before posting, so that _RunPosted cannot run ahead of its entry.
        m_pending.push_back(files);
    }
    if (m_pEvents->PostCall(&YSACoteachLauncher::_RunPosted, this) < 0)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pending.pop_back();
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"A collaboration launch could not be posted");
        return 0;
    }
    return 1;
}

// One call takes one entry, oldest first. The lock ends with the inner block, so other threads can
// queue further launches while the window is being made or the no-devices box is open.
uint32_t YSACoteachLauncher::_RunPosted(void* argument)
{
    YSACoteachLauncher* launcher = static_cast<YSACoteachLauncher*>(argument);
    YSA_LAUNCH_FILES files;
    {
        std::lock_guard<std::mutex> guard(launcher->m_lock);
        if (launcher->m_pending.empty())
            return 0;
        files = launcher->m_pending.front();
        launcher->m_pending.pop_front();
    }
    return YSALaunchCollaboration(files) ? 1 : 0;
}
