/*
 * Shows one image, fitted into an owner-drawn control, in a modal dialog. DoModal registers the
 * listener on the dialog, and the initialize event registers the same listener on the picture
 * control, so paint and input from both windows arrive at the handlers here. The mouse and key
 * handlers only close the dialog; listeners and references are given up in DoModal once the modal
 * run has returned.
 */
#include "YSAImageDlg.h"

#include "YDKFacilities.h"
#include "YDKImage.h"
#include "yws/YWSEvents.h"

namespace
{
constexpr uint32_t DIALOG_STYLE = 16544;
constexpr uint32_t DIALOG_FLAGS = 34;
constexpr uint32_t DIALOG_FAILED = 2;

// Compares ids, not pointers. A null on either side matches nothing, so an event that arrives
// while m_pDialog is unset is ignored.
bool SameWindow(YWSWindow* a, YWSWindow* b)
{
    return a != nullptr && b != nullptr && a->GetId() == b->GetId();
}
} // namespace

YSAImageDlg::YSAImageDlg(YGSBitmapImage* image)
{
    m_oImage.Assign(image);
}

YSAImageDlg::~YSAImageDlg() = default;

uint32_t YSAImageDlg::DoModal(YWSWindow* parent)
{
    YWSWindow* dialog = nullptr;
    if (g_oWindowTable.IsNull() || m_pListener == nullptr ||
        !g_oWindowTable->CreateDialog(L"LAYOUT_IMAGE_DIALOG", 0.0f, 0.0f, 0, 0, DIALOG_STYLE, DIALOG_FLAGS, parent,
                                      &dialog) ||
        dialog == nullptr)
        return DIALOG_FAILED;
    // Set before the modal run because OnWindowInitialize compares against it and looks the
    // control up through it.
    m_pDialog = dialog;
    dialog->AddCallback(m_pListener);
    const uint32_t result = dialog->DoModal(parent);
    // A dialog destroyed during the run gets no further calls except the Release below. Otherwise
    // the listeners come off before Close, so closing reports nothing back to this object.
    if (!dialog->IsDestroyed())
    {
        dialog->RemoveCallback(m_pListener);
        if (!m_oImageControl.IsNull() && !m_oImageControl->IsDestroyed())
            m_oImageControl->RemoveCallback(m_pListener);
        dialog->Close();
    }
    m_oImageControl = nullptr;
    m_pDialog = nullptr;
    dialog->Release();
    return result;
}

void YSAImageDlg::OnWindowInitialize(YWSWindow* window)
{
    if (!SameWindow(window, m_pDialog))
        return;
    YDKPtr<YWSWindow> control;
    // The owner-drawn picture is a window of its own: it reports its paint
    // and clicks to its own listeners.
    if (m_pDialog->GetControl(L"IMAGE_QUESTION_SCREENSHOT", 1, &control) && !control.IsNull())
    {
        m_oImageControl = control;
        m_oImageControl->AddCallback(m_pListener);
        m_oImageControl->Invalidate(1, nullptr);
    }
}

void YSAImageDlg::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (graphics == nullptr || m_oImageControl.IsNull() || !SameWindow(window, m_oImageControl))
        return;
    float width = 0, height = 0;
    m_oImageControl->GetClientSize(&width, &height);
    graphics->SetAntialias(0);
    graphics->FillRectangle(0, 0, width, height,
                            g_oWindowSystem.IsNull() ? 0xFFD6D6D6 : g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL));
    graphics->SetAntialias(1);
    if (!m_oImage.IsNull())
        YDKDrawImageFitted(m_oImage, 0, 0, width, height, graphics);
}

void YSAImageDlg::OnWindowMouseUp(YWSWindow*, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t, uint32_t)
{
    _Close();
}

void YSAImageDlg::OnWindowKeyUp(YWSWindow*, uint8_t key)
{
    if (key == YWS_KEY_ESCAPE)
        _Close();
}

void YSAImageDlg::_Close()
{
    if (m_pDialog != nullptr && !m_pDialog->IsDestroyed())
        m_pDialog->Close();
}
