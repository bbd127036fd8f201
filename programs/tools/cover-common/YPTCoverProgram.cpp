/*
 * Runs one cover window as a program, from start-up to exit. RunCoverProgram hands the callbacks
 * to YDKApplication; OnAppStart takes the lock, creates the manager and sends SetupWindow to the
 * main thread. Closing goes through RequestShutdown, and OnAppExit releases the manager, whose
 * destructor sends CleanupWindow the same way. The lock, the manager and the window are file-wide
 * statics shared by these steps.
 */
#include "YPTCoverProgram.h"

#include <gtkmm/main.h>

#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YPTCoverWindow.h"
#include "YPTPresentationLock.h"
#include "yws/YWSWindowSystem.h"

namespace
{
YPTPresentationLock s_lock;
YPTCoverManager* s_pManager = nullptr;
YPTCoverWindow* s_pCover = nullptr;

void RunOnMain(YOSMainThreadFn function, void* argument)
{
    // Without g_oSystem the request is dropped and the function does not run.
    if (!g_oSystem.IsNull())
        g_oSystem->RunOnMainThread(function, argument);
}
} // namespace

YPTCoverManager::~YPTCoverManager()
{
    // CleanupWindow ignores its argument, so it does not touch this object, which is already being
    // destroyed.
    RunOnMain(&YPTCoverManager::CleanupWindow, this);
}

int32_t YPTCoverManager::Retain()
{
    return g_oThreadExchange.IsNull() ? ++m_nCount : g_oThreadExchange->Increment(&m_nCount);
}

int32_t YPTCoverManager::Release()
{
    // Kept in a local because the member is gone after the delete.
    const int32_t count = g_oThreadExchange.IsNull() ? --m_nCount : g_oThreadExchange->Decrement(&m_nCount);
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YPTCoverManager::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    // Only the base interface is answered. Success adds a reference that the caller must release;
    // any other id sets the result to null.
    if (!YOSIsEqualId(id, IID_YOSInterface))
    {
        *out = nullptr;
        return 0;
    }
    Retain();
    *out = static_cast<YOSInterface*>(this);
    return 1;
}

YOSBOOL YPTCoverManager::SetupWindow(void* argument)
{
    YPTCoverManager* manager = static_cast<YPTCoverManager*>(argument);
    // A second call while a cover exists changes nothing and still returns 1.
    if (s_pCover != nullptr || manager == nullptr)
        return 1;
    // The cover's windows are the C++ binding's, which the start-up code no
    // longer sets up: once per process, before the first one.
    Gtk::Main::init_gtkmm_internals();
    s_pCover = manager->m_makeWindow();
    if (!s_pCover->ShowCover())
    {
        delete s_pCover;
        s_pCover = nullptr;
        // Nothing on the screen would hold the lock until logout: the
        // program ends, which gives the lock back.
        YDK_LOG(2, manager, L"The cover could not be shown");
        YPTCoverWindow::RequestShutdown();
    }
    return 1;
}

YOSBOOL YPTCoverManager::CleanupWindow(void*)
{
    if (s_pCover != nullptr)
    {
        YPTCoverWindow* cover = s_pCover;
        // Cleared before the delete, so a call arriving during the destructor finds no cover and
        // cannot delete it twice.
        s_pCover = nullptr;
        delete cover;
    }
    return 1;
}

YOSBOOL YPTCoverManager::ToggleWindow(void* argument)
{
    // The argument must be the manager: SetupWindow takes its window factory from it and does
    // nothing on null.
    RunOnMain(s_pCover != nullptr ? &YPTCoverManager::CleanupWindow : &YPTCoverManager::SetupWindow, argument);
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnAppStart(YDK_APPLICATION_ARGS*)
{
    // Another cover of any user holds the lock: end at once, silently.
    if (!s_lock.Acquire())
        return 0;
    YWSWindowSystem* windows = nullptr;
    // If the interface is not found, g_pWndSystem keeps its value. The reference obtained here is
    // given back in OnAppExit.
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(IID_YWSWindowSystem, reinterpret_cast<void**>(&windows)))
        g_pWndSystem = windows;
    s_pManager = new YPTCoverManager(m_program.makeWindow);
    RunOnMain(&YPTCoverManager::SetupWindow, s_pManager);
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnAppExit()
{
    if (g_pWndSystem != nullptr)
        g_pWndSystem->Release();
    YPTCoverManager* manager = s_pManager;
    s_pManager = nullptr;
    // Null if start-up ended at the lock. Otherwise, when this drops the last reference, the
    // destructor requests the window's removal, before the lock is given up below.
    if (manager != nullptr)
        manager->Release();
    g_pWndSystem = nullptr;
    s_lock.Release();
    return 1;
}

YOSBOOL YDKApplicationCallbackImpl::OnCommandLine(YDK_APPLICATION_ARGS* arguments)
{
    if (arguments == nullptr)
        return 0;
    for (uint32_t i = 0; i < arguments->commandCount; ++i)
    {
        const wchar_t* word = arguments->commands[i];
        if (word == nullptr)
            continue;
        // The format comes from the program's description and must take the word as its one
        // argument. The closing word is logged too, but words after it are neither logged nor
        // examined.
        if (m_program.logFormat != nullptr && !g_oDebug.IsNull())
            g_oDebug->LogFormat("main", 124, "OnAppSubmit", 0, YOS_LOG_FLAG_SHARED, 0, this, m_program.logFormat, word);
        // Case counts: "<close>" is no command.
        if (std::wcscmp(word, L"<CLOSE>") == 0)
        {
            YPTCoverWindow::RequestShutdown();
            break;
        }
    }
    return 1;
}

int RunCoverProgram(const YPT_COVER_PROGRAM& program, const wchar_t* commandLine)
{
    // Declared outside the block so that it outlives the application, which holds a pointer to it
    // until its own destructor has run.
    YDKApplicationCallbackImpl callback(program);
    {
        YDKApplication application(program.applicationId, 3, program.resourceFile, &callback, 2,
                                   YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM);
        application.Run(commandLine);
    }
    return 0;
}
