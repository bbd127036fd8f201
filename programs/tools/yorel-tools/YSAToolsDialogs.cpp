/*
 * Places dialogs as they initialise and runs the box that offers to leave interactive mode or
 * recalibrate. Both classes hook into a dialog's callbacks and do their placing in
 * OnWindowInitialize. YSADialogListener serves a dialog made elsewhere and holds plain pointers to
 * it and its owner, while YSAInteractiveMessageWindow creates, runs and closes its own within
 * DoModal.
 */
#include "YSAToolsDialogs.h"

#include "YDKGlobals.h"
#include "YDKUtils.h"

namespace
{
constexpr uint32_t kBoxStyle = 32;
constexpr uint32_t kBoxFlags = 34;
constexpr uint32_t kWorkArea = 1;

bool SameWindow(YWSWindow* a, YWSWindow* b)
{
    return a != nullptr && b != nullptr && a->GetId() == b->GetId();
}

// Centres the window on the work area of the monitor holding most of the
// owner.
void CentreOnMonitorOf(YWSWindow* owner, YWSWindow* window)
{
    YOSRECT area{};
    float w = 0, h = 0;
    if (!g_oWindowSystem->GetMonitorRect(kWorkArea, GetWindowMonitor(owner), &area) || !window->GetSize(&w, &h))
        return;
    // For a work area from 0 to 1920 and a window 400 wide, x is 960 - 200 = 760.
    window->Move(area.left + (area.right - area.left) / 2 - w / 2, area.top + (area.bottom - area.top) / 2 - h / 2);
}
} // namespace

YSADialogListener::YSADialogListener(YWSWindow* owner, YWSWindow* dialog, uint32_t mode)
    : m_pOwner(owner), m_pDialog(dialog), m_nMode(mode)
{
    if (m_pDialog != nullptr && m_pListener != nullptr)
        m_pDialog->AddCallback(m_pListener);
}

// Asks the dialog whether it is destroyed, so the dialog object must outlive this listener.
YSADialogListener::~YSADialogListener()
{
    if (m_pDialog != nullptr && m_pListener != nullptr && !m_pDialog->IsDestroyed())
        m_pDialog->RemoveCallback(m_pListener);
}

void YSADialogListener::OnWindowInitialize(YWSWindow* window)
{
    if (!SameWindow(window, m_pDialog) || m_pOwner == nullptr || g_oWindowSystem.IsNull())
        return;
    if (m_nMode == kCentredOnMonitor)
    {
        CentreOnMonitorOf(m_pOwner, m_pDialog);
        return;
    }
    if (m_nMode != kBesideOwner)
        return;
    float ox = 0, oy = 0, ow = 0, oh = 0, dw = 0, dh = 0;
    YOSRECT area{};
    if (!m_pOwner->GetPosition(&ox, &oy) || !m_pOwner->GetSize(&ow, &oh) || !m_pDialog->GetSize(&dw, &dh) ||
        !g_oWindowSystem->GetMonitorRect(kWorkArea, GetWindowMonitor(m_pOwner), &area))
        return;
    // An owner at x 1700, 100 wide, with a dialog of 300 would end at 2100; on a work area ending
    // at 1920 the dialog goes to 1700 - 300 = 1400 instead.
    float x = ox + ow;
    if (x + dw > area.right)
        x = ox - dw;
    m_pDialog->Move(x, oy + (oh - dh) / 2);
}

// A box that cannot be made counts as cancelled. m_nChoice is not reset here, so GetChoice means
// something only after a result of 1.
uint32_t YSAInteractiveMessageWindow::DoModal(YWSWindow* parent)
{
    if (g_oWindowTable.IsNull() || m_pListener == nullptr ||
        !g_oWindowTable->CreateDialog(L"LAYOUT_INTERACTIVE_MESSAGE_BOX", 0, 0, 0, 0, kBoxStyle, kBoxFlags, parent,
                                      &m_pWindow) ||
        m_pWindow == nullptr)
        return YWS_RESULT_CANCEL;
    m_pParent = parent;
    m_pWindow->AddCallback(m_pListener);
    const uint32_t result = m_pWindow->DoModal(parent);
    if (!m_pWindow->IsDestroyed())
    {
        m_pWindow->RemoveCallback(m_pListener);
        m_pWindow->Close();
    }
    m_pWindow->Release();
    m_pWindow = nullptr;
    m_pParent = nullptr;
    return result;
}

void YSAInteractiveMessageWindow::OnWindowInitialize(YWSWindow* window)
{
    if (!SameWindow(window, m_pWindow))
        return;
    m_nExit = g_oWindowTable->GetItemId(L"BUTTON_EXIT");
    m_nRecalibrate = g_oWindowTable->GetItemId(L"BUTTON_RECALIBRATE");
    if (m_pParent != nullptr)
        CentreOnMonitorOf(m_pParent, m_pWindow);
}

void YSAInteractiveMessageWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (m_pWindow == nullptr)
        return;
    if (id == m_nExit || id == m_nRecalibrate)
    {
        // Stored before EndDialog, so the choice is in place when DoModal returns to its caller.
        m_nChoice = id == m_nExit ? kExit : kRecalibrate;
        m_pWindow->EndDialog(1);
    }
    else if (id == YWS_ID_CANCEL)
        m_pWindow->EndDialog(YWS_RESULT_CANCEL);
}
