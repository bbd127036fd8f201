/*
 * Counts running items of set-up work and shows their progress in a single window. BeginItem,
 * EndItem and SetAllStarted pack a MainCall and pass it through the system service to
 * _OnMainThread, which turns it into ShowProgress, _EndItem or CloseProgress. The count closes the
 * window only when no item is pending and SetAllStarted has been called.
 */
#include "YCESetupManagerImpl.h"

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YOSGtkWindow.h"
#include "YOSTrayText.h"

namespace
{
// The longest progress text, in characters.
constexpr size_t kProgressTextLimit = 1024;

enum SetupWork
{
    kSetupShow,
    kSetupEnd,
    kSetupClose
};
} // namespace

struct YCESetupManagerImpl::MainCall
{
    YCESetupManagerImpl* manager;
    int what;
    std::wstring text;
    int32_t index;
};

YCESetupManagerImpl::YCESetupManagerImpl(YOSSystem* system, YOSStringTable* texts) : m_system(system), m_texts(texts)
{
}

YCESetupManagerImpl::~YCESetupManagerImpl()
{
    CloseOnMainThread();
}

void YCESetupManagerImpl::CloseOnMainThread()
{
    _RunOnMainThread(kSetupClose, std::wstring(), -1);
}

YOSBOOL YCESetupManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCESetupManager>(this, id, out);
}

YOSBOOL YCESetupManagerImpl::_OnMainThread(void* argument)
{
    MainCall* call = static_cast<MainCall*>(argument);
    switch (call->what)
    {
    case kSetupShow:
        return call->manager->ShowProgress(call->text.c_str());
    case kSetupEnd:
        call->manager->_EndItem(call->index);
        return 1;
    default:
        return call->manager->CloseProgress();
    }
}

void YCESetupManagerImpl::_RunOnMainThread(int what, const std::wstring& text, int32_t index)
{
    // The call lives on this stack frame, so RunOnMainThread must not return before the main
    // thread is done with it. Without a system service it runs directly on the calling thread.
    MainCall call = {this, what, text, index};
    if (!m_system.IsNull())
        m_system->RunOnMainThread(&YCESetupManagerImpl::_OnMainThread, &call);
    else
        _OnMainThread(&call);
}

std::wstring YCESetupManagerImpl::_ProgressText(const std::wstring& text)
{
    std::wstring line = YOSTableText(m_texts, L"STR_APPLET_NAME") + L" - " + text + L"...";
    // The limit covers the whole line, applet name included, so a long text loses its end and the
    // dots.
    if (line.size() > kProgressTextLimit)
        line.resize(kProgressTextLimit);
    return line;
}

int32_t YCESetupManagerImpl::BeginItem(const wchar_t* text)
{
    // Indexes start at 0, which leaves -1 free for SetAllStarted. The pending count rises before
    // the hand-over, so an _EndItem that runs in between already sees this item and keeps the
    // window.
    const int32_t index = m_nItems++;
    ++m_nPending;
    _RunOnMainThread(kSetupShow, _ProgressText(text != nullptr ? text : L""), index);
    return index;
}

void YCESetupManagerImpl::EndItem(int32_t index)
{
    _RunOnMainThread(kSetupEnd, std::wstring(), index);
}

void YCESetupManagerImpl::SetAllStarted()
{
    // The flag must be set first: EndItem(-1) lowers no count but repeats the check in _EndItem,
    // which closes the window if the last item ended earlier.
    m_bAllStarted = true;
    EndItem(-1);
}

void YCESetupManagerImpl::_EndItem(int32_t index)
{
    if (index != -1)
        --m_nPending;
    // With two items begun and one ended, 1 is pending and the busy text shows. With both ended it
    // still shows until SetAllStarted, because another item may begin.
    if (m_nPending != 0 || !m_bAllStarted)
    {
        SetProgressText(_ProgressText(YOSTableText(m_texts, L"STR_SETUP_BUSY")).c_str());
        return;
    }
    SetProgressText(_ProgressText(YOSTableText(m_texts, L"STR_SETUP_COMPLETE")).c_str());
    CloseProgress();
}

YOSBOOL YCESetupManagerImpl::ShowProgress(const wchar_t* text)
{
    if (m_pWindow == nullptr)
    {
        m_pWindow = YOSCreateProgressWindow();
        if (m_pWindow == nullptr)
            return 0;
        // Set only for a new window; later texts do not restart its minimum time.
        m_nShownAt = YOSProgressClockMs();
    }
    // A close that waits for the window's time on screen leaves it up.
    YOSCancelProgressWait(m_pWindow);
    return SetProgressText(text);
}

YOSBOOL YCESetupManagerImpl::SetProgressText(const wchar_t* text)
{
    if (m_pWindow == nullptr)
        return 1;
    const wchar_t* shown = text != nullptr ? text : L"";
    YOSSetProgressWindowText(m_pWindow, YDKToUTF8(shown));
    YDK_LOG(YOS_LOG_STATUS, static_cast<YCESetupManager*>(this), L"Set-up progress: %ls", shown);
    return 1;
}

YOSBOOL YCESetupManagerImpl::CloseProgress()
{
    // A close asked for while one waits is that one's.
    if (m_pWindow == nullptr || m_bClosing)
        return 1;
    // The wait runs a nested main loop in which further calls can arrive. The flag turns a second
    // close away, so it cannot destroy the window under the first one's wait.
    m_bClosing = true;
    // A window shown at 10000 and closed at 12000 waits 3000 ms more; closed at 16000, it goes at
    // once.
    const bool waited = YOSServeMainLoopUntil(m_pWindow, m_nShownAt + YOS_PROGRESS_MINIMUM_MS);
    m_bClosing = false;
    // A ShowProgress during the wait has taken the window over, so it stays.
    if (!waited)
        return 1;
    YOSDestroyProgressWindow(m_pWindow);
    m_pWindow = nullptr;
    YDK_LOG(YOS_LOG_STATUS, static_cast<YCESetupManager*>(this), L"Set-up progress closed");
    return 1;
}

std::string YCESetupManagerImpl::GetShownText()
{
    return YOSIsProgressWindowShown(m_pWindow) ? YOSGetProgressWindowText(m_pWindow) : std::string();
}

bool YCESetupManagerImpl::IsProgressShown()
{
    return YOSIsProgressWindowShown(m_pWindow);
}
