/*
 * Carries a callable to the GTK thread and brings its answer back to the calling thread. A first
 * main-thread call finds out whether the caller is already there, in which case the work is simply
 * called. Otherwise that call posts a command to a hidden window, the caller waits on an event the
 * command sets, and a second main-thread call takes the window down. Runner and probe live on the
 * caller's stack, so it must not leave before these steps are done.
 */
#include "YBSGtkLoop.h"

#include <thread>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOSThread.h"

namespace gtkloop
{
// The hidden window whose one command runs the work.
class Runner final : public YDKWindow<YWSWindow>
{
public:
    Runner(const std::function<uint32_t()>& work, uint32_t failed) : m_work(work), m_result(failed) {}

    // On the GTK thread: the window, its command and the post.
    bool Post()
    {
        if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull() || g_oThreadFactory.IsNull() ||
            m_pListener == nullptr || !g_oThreadFactory->CreateThreadEvent(0, 0, &m_done) || m_done.IsNull() ||
            !g_oWindowFactory->CreateWindow(L"", 0, 0, 0, 0, 0, 0, nullptr, &m_pWindow) || m_pWindow == nullptr)
            return false;
        m_done->Reset();
        m_nCommand = g_oWindowSystem->CreateId();
        return m_nCommand != YWS_ID_NONE && m_pWindow->AddCallback(m_pListener) &&
               g_oWindowSystem->PostCommand(m_pWindow, m_nCommand, 0);
    }
    // On the GTK thread, after the command has returned.
    void Close()
    {
        // Post may have stopped at any of its steps, so each part is undone only if it was made.
        if (m_pWindow != nullptr)
        {
            m_pWindow->RemoveCallback(m_pListener, 1);
            m_pWindow->Destroy();
            m_pWindow->Release();
            m_pWindow = nullptr;
        }
        if (m_nCommand != YWS_ID_NONE && !g_oWindowSystem.IsNull())
            g_oWindowSystem->ReleaseId(m_nCommand);
        m_nCommand = YWS_ID_NONE;
    }
    void Wait() { m_done->Wait(0); }
    uint32_t Result() const { return m_result; }

    void OnWindowCommand(YWSWindow*, uint16_t id) override
    {
        if (id != m_nCommand || m_ran)
            return;
        // Set before the work: a modal loop inside it can deliver commands again, and the work
        // must not run twice.
        m_ran = true;
        m_result = m_work();
        m_done->Set();
    }

private:
    const std::function<uint32_t()>& m_work;
    // Starts as the failure answer, which stands when Post gives up.
    uint32_t m_result;
    uint16_t m_nCommand = YWS_ID_NONE;
    bool m_ran = false;
    YDKPtr<YOSThreadEvent> m_done;
};

struct Probe
{
    std::thread::id caller;
    bool here = false;
    Runner* runner = nullptr;
    bool posted = false;
};

YOSBOOL PostFromGtkThread(void* argument)
{
    auto* probe = static_cast<Probe*>(argument);
    probe->here = std::this_thread::get_id() == probe->caller;
    if (!probe->here)
        probe->posted = probe->runner->Post();
    return 1;
}

YOSBOOL CloseOnGtkThread(void* argument)
{
    static_cast<Runner*>(argument)->Close();
    return 1;
}
} // namespace gtkloop

uint32_t YBSRunOnGtkLoop(const std::function<uint32_t()>& work, uint32_t failed)
{
    if (g_oSystem.IsNull())
        return failed;
    gtkloop::Runner runner(work, failed);
    gtkloop::Probe probe{std::this_thread::get_id(), false, &runner, false};
    g_oSystem->RunOnMainThread(&gtkloop::PostFromGtkThread, &probe);
    if (probe.here)
        return work();
    if (probe.posted)
        runner.Wait();
    g_oSystem->RunOnMainThread(&gtkloop::CloseOnGtkThread, &runner);
    return runner.Result();
}
