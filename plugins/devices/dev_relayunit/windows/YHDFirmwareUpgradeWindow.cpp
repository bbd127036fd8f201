/*
 * Drives the dialog from two sides: hub news comes in through Update, and time comes in as ticks
 * through OnEvent to _Tick. News sets the texts and the bar and starts or stops timers for the
 * animation, the stall and the blinking; a tick asks which of them are due. Both ways end in
 * _RunTicks, which keeps the ticks coming just while something waits for them. m_pWindow is set
 * only once the layout and its controls were found, so it doubles as the sign that the dialog
 * exists.
 */
#include "YHDFirmwareUpgradeWindow.h"

#include <cwchar>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YHDHub.h"
#include "ygs/YGSGraphics.h"

namespace firmwaredialog
{
constexpr uint32_t kStyle = 0x14022;
constexpr uint32_t kFlags = 0x22;
// The constructor refuses to build the dialog when one of these is missing, so a text newly used
// below belongs in this list too.
const wchar_t* const kTexts[] = {L"STR_FIRMWARE_UPGRADE_STARTING", L"STR_FIRMWARE_DEVICEINFO",
                                 L"STR_FIRMWARE_WARNING", L"STR_CYCLE_DEVICE"};
} // namespace firmwaredialog

using namespace firmwaredialog;

YHDFirmwareUpgradeWindow::YHDFirmwareUpgradeWindow(const wchar_t* deviceName, YBSClock* clock)
    : m_name(deviceName != nullptr ? deviceName : L" "), m_clock(clock != nullptr ? clock : YBSGetSystemClock()),
      m_animation(m_clock), m_stall(m_clock), m_blink(m_clock)
{
    if (g_oWindowTable.IsNull() || g_oWindowSystem.IsNull() || m_pListener == nullptr)
        return;
    for (const wchar_t* key : kTexts)
        if (YDKGetModuleString(key) == nullptr)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The text %ls is missing: no firmware upgrade dialog", key);
            return;
        }
    if (!YDKGetImage(L"IMAGE_COMPUTER", &m_computer) || !YDKGetImage(L"IMAGE_DEVICE", &m_device) ||
        !YDKGetImage(L"IMAGE_DATA", &m_data))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The pictures of the transfer are missing: no firmware upgrade dialog");
        return;
    }
    YWSWindow* dialog = nullptr;
    if (!g_oWindowTable->CreateDialog(YHD_FIRMWARE_LAYOUT, 0, 0, 0, 0, kStyle, kFlags, nullptr, &dialog) ||
        dialog == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls cannot be made: no firmware upgrade dialog",
                YHD_FIRMWARE_LAYOUT);
        return;
    }
    if (!dialog->GetControl(L"TEXT_FIRMWARE_LINE1", 1, &m_line1) || !dialog->GetControl(L"TEXT_FIRMWARE_LINE2", 1, &m_line2) ||
        !dialog->GetControl(L"WINDOW_DOWNLOAD_DISPLAY", 1, &m_display) ||
        !dialog->GetControl(L"PROGRESS_FIRMWARE", 1, &m_progress))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls lacks a control: no firmware upgrade dialog",
                YHD_FIRMWARE_LAYOUT);
        // m_pWindow is not set yet, so the destructor would not clean up this window: it has to be
        // destroyed and released here.
        dialog->Destroy();
        dialog->Release();
        return;
    }
    m_pWindow = dialog;
    // The bar starts at 0 while m_lastPercent is still -1, so a first report of 0 counts as a
    // change and writes its texts.
    m_progress->SetValue(0);
    float width = 0, height = 0;
    m_display->GetClientSize(&width, &height);
    m_picture.Prepare(width, height);
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    if (!m_ticks.Open(m_pEvents))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The firmware upgrade dialog has no timer: it shows no animation");
    m_display->AddCallback(m_pListener);
    m_pWindow->AddCallback(m_pListener);
    m_pWindow->Show(1);
    m_pWindow->Activate();
}

YHDFirmwareUpgradeWindow::~YHDFirmwareUpgradeWindow()
{
    // Nothing runs elsewhere: the timers are the GTK loop's, so the dialog
    // goes at once, blinking or not.
    m_blinking = false;
    // The ticks were opened on m_pEvents, so they close before it is released.
    m_ticks.Close();
    if (m_pEvents != nullptr)
        m_pEvents->Release();
    m_pEvents = nullptr;
    if (!m_display.IsNull())
        m_display->RemoveCallback(m_pListener, 1);
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
}

std::wstring YHDFirmwareUpgradeWindow::_Text(const wchar_t* key) const
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : L"";
}

// The text stored under key must take as many strings as are passed: one when second is null,
// otherwise two.
std::wstring YHDFirmwareUpgradeWindow::_Format(const wchar_t* key, const wchar_t* first, const wchar_t* second) const
{
    YDKString text;
    if (second != nullptr)
        text.Format(_Text(key).c_str(), first, second);
    else
        text.Format(_Text(key).c_str(), first);
    return text.GetBuffer();
}

void YHDFirmwareUpgradeWindow::Update(uint32_t code, uint32_t percent)
{
    if (m_pWindow == nullptr)
        return;
    if (code == YHD_EVENT_FIRMWARE_STARTED)
        _Start();
    else
        _Progress(percent);
    _RunTicks();
}

void YHDFirmwareUpgradeWindow::_Start()
{
    _StopBlinking();
    _SetLine1(_Format(L"STR_FIRMWARE_UPGRADE_STARTING", m_name.c_str()));
    m_line2->SetText(L"");
    m_stall.Start(YHD_FIRMWARE_STALL_MS, false);
}

void YHDFirmwareUpgradeWindow::_Progress(uint32_t percent)
{
    // Done before the comparison below, so that even a repeated percentage ends the blinking and
    // the stall countdown.
    _StopBlinking();
    m_stall.Stop();
    // Limited before the cast: 250 shows as 100, and no value can turn negative and match the
    // initial -1.
    const int32_t shown = percent > 100 ? 100 : int32_t(percent);
    if (shown == m_lastPercent)
        return;
    wchar_t number[16];
    std::swprintf(number, 16, L"%2d%%", shown);
    _SetLine1(_Format(L"STR_FIRMWARE_DEVICEINFO", m_name.c_str(), number));
    m_line2->SetText(_Text(L"STR_FIRMWARE_WARNING").c_str());
    m_progress->SetValue(uint32_t(shown));
    m_lastPercent = shown;
    if (!m_animation.IsRunning())
        m_animation.Start(YHD_FIRMWARE_ANIMATION_MS);
}

void YHDFirmwareUpgradeWindow::_Stall()
{
    m_stall.Stop();
    // _SetLine1 keeps the text in m_lineText before the line is blanked, so that the blinking can
    // bring it back.
    _SetLine1(_Format(L"STR_CYCLE_DEVICE", m_name.c_str()));
    m_line2->SetText(L"");
    // The line is off for 200 ms, then on for 5 s, until the next news.
    m_blinking = true;
    m_lineOff = true;
    m_line1->SetText(L"");
    m_blink.Start(YHD_FIRMWARE_BLINK_OFF_MS, false);
}

void YHDFirmwareUpgradeWindow::_StopBlinking()
{
    if (!m_blinking)
        return;
    m_blinking = false;
    m_blink.Stop();
    if (m_lineOff)
        m_line1->SetText(m_lineText.c_str());
    m_lineOff = false;
}

void YHDFirmwareUpgradeWindow::_SetLine1(const std::wstring& text)
{
    m_lineText = text;
    m_line1->SetText(text.c_str());
}

void YHDFirmwareUpgradeWindow::_Tick()
{
    if (m_animation.Due())
        _Step();
    // _Stall starts the blink timer itself, so the blinking is looked at only on later ticks.
    if (m_stall.Due())
        _Stall();
    else if (m_blinking && m_blink.Due())
    {
        m_lineOff = !m_lineOff;
        m_line1->SetText(m_lineOff ? L"" : m_lineText.c_str());
        m_blink.Start(m_lineOff ? YHD_FIRMWARE_BLINK_OFF_MS : YHD_FIRMWARE_BLINK_ON_MS, false);
    }
    _RunTicks();
}

void YHDFirmwareUpgradeWindow::_Step()
{
    // The position runs -2, 0, 2 and so on up to 98; the next step gives 100, which is above 99
    // and goes back to -2. That makes 51 steps of 100 ms, about 5 s a pass.
    m_position += 2;
    if (m_position > 99)
        m_position = -2;
    m_display->Invalidate(2, nullptr);
}

void YHDFirmwareUpgradeWindow::_RunTicks()
{
    // m_blinking stands in for the blink timer, which is restarted at each change of phase.
    m_ticks.Run(m_animation.IsRunning() || m_stall.IsRunning() || m_blinking);
}

void YHDFirmwareUpgradeWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    if (m_ticks.IsTick(event))
    {
        if (m_pWindow != nullptr)
            _Tick();
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YHDFirmwareUpgradeWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t,
                                            int32_t)
{
    if (sender == nullptr || graphics == nullptr || m_display.IsNull() || sender != m_display.Get())
        return;
    float w = 0, h = 0;
    m_display->GetClientSize(&w, &h);
    if (!m_picture.Prepare(w, h))
        return;
    // The data icon goes from the computer (left) to the device (right).
    const float wc = float(m_computer->GetWidth());
    const float wd = float(m_device->GetWidth());
    // With a picture 200 wide and icons 32 wide the span is 200 - 10 - 48 - 16 = 126, so position
    // 0 gives x = 26 and position 50 gives 89.
    const float x = float(m_position) * (float(m_picture.GetWidth()) - 10 - 1.5f * wc - 0.5f * wd) / 100 + 0.5f * wd + 10;
    m_picture.Draw(graphics, m_computer, m_device, m_data, x);
}
