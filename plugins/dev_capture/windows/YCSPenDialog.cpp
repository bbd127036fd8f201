/*
 * Runs a kit dialog modally and sorts what its listener hears into device events and window
 * events. RunDialog sets m_pWindow under m_dialogLock, blocks in DoModal, then calls `ended`,
 * takes the listener off and destroys the window. PostCommand and GetDialog take the same lock, so
 * another thread finds either a window not yet destroyed or null.
 */
#include "YCSPenDialog.h"

#include "YCSCaptureGlobals.h"
#include "YDKFacilities.h"

namespace ycspendialog
{
constexpr uint32_t kStyle = 160;
constexpr uint32_t kFlags = 34;
} // namespace ycspendialog

YDKPtr<YWSWindow> YCSPenDialog::GetDialog()
{
    std::lock_guard<std::mutex> guard(m_dialogLock);
    return YDKPtr<YWSWindow>(m_pWindow);
}

void YCSPenDialog::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    const uint32_t type = YOSEventTypeNumber(event->GetCode());
    // Type 0 is ruled out first, so a g_nYCSDeviceEventType of 0 claims no event.
    if (type != 0 && type == g_nYCSDeviceEventType)
        OnDeviceEvent(event);
    else if (type == m_nWindowEventType)
        YDKWindow<YWSModalDialogWindow>::OnEvent(event);
}

uint32_t YCSPenDialog::RunDialog(const wchar_t* layout, YWSWindow* parent, const std::function<void()>& ended)
{
    if (m_pWindow != nullptr || m_pListener == nullptr || g_oWindowTable.IsNull() || g_oWindowSystem.IsNull())
        return YWS_RESULT_CANCEL;
    YDKPtr<YWSWindow> dialog;
    YDKPtr<YWSModalDialogWindow> modal;
    if (!g_oWindowTable->CreateDialog(layout, 0, 0, 0, 0, ycspendialog::kStyle, ycspendialog::kFlags, parent,
                                      &dialog) ||
        dialog.IsNull())
        return YWS_RESULT_CANCEL;
    if (!dialog.QueryInterface(modal) || modal.IsNull())
    {
        dialog->Destroy();
        return YWS_RESULT_CANCEL;
    }
    {
        std::lock_guard<std::mutex> guard(m_dialogLock);
        // The reference held by `modal` passes to m_pWindow; the Release after the run gives it
        // back.
        m_pWindow = modal.Detach();
    }
    m_bEnded = false;
    m_pWindow->AddCallback(m_pListener);
    const uint32_t result = m_pWindow->DoModal(parent);
    m_bRunning = false;
    ended();
    m_pWindow->RemoveCallback(m_pListener, 1);
    YWSModalDialogWindow* window = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_dialogLock);
        window = m_pWindow;
        // Cleared under the lock before Destroy, so that no posting thread can still pick the
        // window up while it goes.
        m_pWindow = nullptr;
    }
    window->Destroy();
    window->Release();
    return result == YWS_RESULT_OK ? YWS_RESULT_OK : YWS_RESULT_CANCEL;
}

void YCSPenDialog::PostCommand(uint16_t command)
{
    std::lock_guard<std::mutex> guard(m_dialogLock);
    if (m_pWindow != nullptr && command != YWS_ID_NONE && !g_oWindowSystem.IsNull())
        g_oWindowSystem->PostCommand(m_pWindow, command, 0);
}

void YCSPenDialog::End(uint32_t result)
{
    if (m_bEnded || m_pWindow == nullptr)
        return;
    m_bEnded = true;
    m_pWindow->EndDialog(result);
}
