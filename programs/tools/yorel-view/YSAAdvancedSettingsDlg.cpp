/*
 * Shows a docked panel whose two sliders and default button control a document camera's brightness
 * and contrast. Building it finds the controls and copies the camera's values to the sliders
 * before the panel is shown and the listener attached. After that, slider notices flow to the
 * camera, while the default button resets the camera and copies its values back. The m_bUpdating
 * flag keeps that copy from returning to the camera as new settings.
 */
#include "YSAAdvancedSettingsDlg.h"

#include <cmath>
#include <initializer_list>

#include "YDCDocumentCamera.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "yws/YWSControlWindows.h"

namespace
{
constexpr float kPanelWidth = 600;
constexpr float kPanelHeight = 400;
} // namespace

YSAAdvancedSettingsDlg::YSAAdvancedSettingsDlg(YWSWindow* parent, YDCDocumentCameraDevice* camera)
    : m_camera(camera)
{
    // Failure throws nothing: the object still exists without a usable panel, so other methods
    // test their pointers first.
    if (g_oWindowTable.IsNull() || parent == nullptr ||
        !g_oWindowTable->CreateLayoutPanel(L"LAYOUT_VIEW_ADVANCED_SETTINGS_DOCKED", parent, 0, 0, kPanelWidth,
                                           kPanelHeight, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The camera's settings panel cannot be made");
        return;
    }
    m_nDefaultButton = g_oWindowTable->GetItemId(L"BUTTON_DEFAULT");
    YDKPtr<YWSWindow> button;
    // The button's window may carry a different id from its layout item, so both are kept and
    // OnButton accepts either.
    if (m_pWindow->GetControl(L"BUTTON_DEFAULT", 1, &button) && !button.IsNull())
        m_nDefaultButtonWindow = button->GetId();
    m_pBrightness = _Slider(L"LAYOUT_BRIGHTNESS_SLIDER");
    m_pContrast = _Slider(L"LAYOUT_CONTRAST_SLIDER");
    for (YWSSliderWindow* slider : {m_pBrightness, m_pContrast})
        if (slider != nullptr)
            slider->SetRange(0, 100, 1);
    if (!m_camera.IsNull())
    {
        // Only a slider that is off by a tenth or more moves.
        const float brightness = m_camera->GetBrightness(), contrast = m_camera->GetContrast();
        if (m_pBrightness != nullptr && std::fabs(m_pBrightness->GetSliderPosition() - brightness) >= 0.1f)
            _MoveSlider(m_pBrightness, brightness);
        if (m_pContrast != nullptr && std::fabs(m_pContrast->GetSliderPosition() - contrast) >= 0.1f)
            _MoveSlider(m_pContrast, contrast);
    }
    m_pWindow->Show(1);
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
}

YSAAdvancedSettingsDlg::~YSAAdvancedSettingsDlg()
{
    if (m_pWindow != nullptr)
    {
        // The listener is detached before the window is destroyed, so the teardown is not reported
        // to it.
        if (m_pListener != nullptr)
            m_pWindow->RemoveCallback(m_pListener, 1);
        if (!m_pWindow->IsDestroyed())
            m_pWindow->Destroy();
    }
    // These references were handed over by _Slider and are given back here.
    for (YWSSliderWindow* slider : {m_pBrightness, m_pContrast})
        if (slider != nullptr)
            slider->Release();
    m_pBrightness = m_pContrast = nullptr;
    if (m_pWindow != nullptr)
        m_pWindow->Release();
    m_pWindow = nullptr;
    m_camera.Release();
}

int32_t YSAAdvancedSettingsDlg::Retain()
{
    return m_nRefCount.fetch_add(1) + 1;
}

int32_t YSAAdvancedSettingsDlg::Release()
{
    // The count is held in a local because no member may be read after the delete.
    const int32_t count = m_nRefCount.fetch_sub(1) - 1;
    if (count <= 0)
        delete this;
    return count;
}

// Returns a reference the caller must release, or null if the control is absent or not a slider.
YWSSliderWindow* YSAAdvancedSettingsDlg::_Slider(const wchar_t* name)
{
    YWSWindow* control = nullptr;
    if (!m_pWindow->GetControl(name, 1, &control) || control == nullptr)
        return nullptr;
    // static_cast checks nothing at run time, so the kind must be tested first.
    if (control->GetKind() != YWS_KIND_SLIDER)
    {
        control->Release();
        return nullptr;
    }
    return static_cast<YWSSliderWindow*>(control);
}

void YSAAdvancedSettingsDlg::_MoveSlider(YWSSliderWindow* slider, float percent)
{
    // The cast drops the fraction, so 70.9 becomes 70. NaN and infinity are skipped because
    // converting them to an integer is undefined.
    if (slider != nullptr && std::isfinite(percent))
        slider->SetSliderPosition(static_cast<int32_t>(percent));
}

bool YSAAdvancedSettingsDlg::GetLayoutSize(float* width, float* height)
{
    YOSSIZE ideal{};
    if (m_pWindow == nullptr)
        return false;
    // An ideal size with a zero or negative side is passed over in favour of the window's current
    // size.
    if (m_pWindow->GetIdealSize(&ideal) && ideal.width > 0 && ideal.height > 0)
    {
        *width = ideal.width;
        *height = ideal.height;
        return true;
    }
    return m_pWindow->GetSize(width, height) != 0;
}

void YSAAdvancedSettingsDlg::OnSliderChanged(YWSWindow* slider, int32_t position)
{
    if (m_bUpdating != 0 || slider == nullptr || m_camera.IsNull())
        return;
    if (m_pBrightness != nullptr && slider->GetId() == m_pBrightness->GetId())
        m_camera->SetBrightness(static_cast<float>(position), 0);
    else if (m_pContrast != nullptr && slider->GetId() == m_pContrast->GetId())
        m_camera->SetContrast(static_cast<float>(position), 0);
}

void YSAAdvancedSettingsDlg::OnWindowCommand(YWSWindow*, uint16_t id)
{
    OnButton(id);
}

void YSAAdvancedSettingsDlg::OnButton(uint16_t id)
{
    // 0xFFFF is refused first, so it cannot match even if a stored id holds that value.
    if (id == 0xFFFF || (id != m_nDefaultButton && id != m_nDefaultButtonWindow) || m_camera.IsNull())
        return;
    // The sliders' own notices of these moves must not send values back.
    m_bUpdating = 1;
    // The reset comes before the reads, so the sliders take the values the camera reports
    // afterwards.
    m_camera->ResetPicture();
    _MoveSlider(m_pBrightness, m_camera->GetBrightness());
    _MoveSlider(m_pContrast, m_camera->GetContrast());
    m_bUpdating = 0;
}
