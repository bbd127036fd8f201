/*
 * Shows a modal dialog while the bar's stored ink is downloaded and then decoded, and ends it with
 * OK only when the decoding has finished. Building the dialog also starts the download; after
 * that, storage events drive the gauge and the remaining time, while timer ticks drive the
 * animation and watch for a bar that has gone silent. m_bRunning tells whether a download is left
 * to cancel, and each path that ends one clears it so that it is not cancelled twice. m_bReady and
 * m_bEnded keep ticks and storage events away from a dialog not yet built or already ending.
 */
#include "YCSDownloadWindow.h"

#include <cstring>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKString.h"
#include "ycs/YCSDevices.h"
#include "ygs/YGSGraphics.h"

namespace downloaddialog
{
constexpr uint32_t kDownloadStyle = 0x40A0;
constexpr uint32_t kDownloadFlags = 34;
const wchar_t* const kDownloadTexts[] = {L"STR_DOWNLOAD_PROGRESS_DESCRIPTION", L"STR_DOWNLOAD_PROGRESS_STARTING",
                                 L"STR_DECOMPRESS_INK", L"STR_DECOMPRESS_PROGRESS_DESCRIPTION"};

const wchar_t* DownloadText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : L"";
}

// Whether the window is the dialog or one of its controls: a button's
// command names the button as its sender.
bool WithinDialog(YWSWindow* window, YWSWindow* dialog)
{
    YDKPtr<YWSWindow> at(window);
    // Climbs from the sender through its parents. The bound makes the walk end whatever the chain
    // looks like: the window itself and up to 15 ancestors are compared.
    for (int depth = 0; !at.IsNull() && depth < 16; ++depth)
    {
        if (at.Get() == dialog)
            return true;
        YDKPtr<YWSWindow> parent;
        if (!at->GetParent(&parent))
            break;
        at = parent;
    }
    return false;
}
} // namespace downloaddialog

using namespace downloaddialog;

YCSDownloadWindow* YCSDownloadWindow::s_running = nullptr;

// A null clock means the system clock. The rate, the animation and the silence limit are all
// measured on the same one.
YCSDownloadWindow::YCSDownloadWindow(YCSLocalStorage* storage, YBSClock* clock)
    : m_storage(storage), m_clock(clock != nullptr ? clock : YBSGetSystemClock()), m_animation(m_clock),
      m_silence(m_clock)
{
}

YCSDownloadWindow::~YCSDownloadWindow() = default;

bool YCSDownloadWindow::_Build()
{
    if (m_storage.IsNull() || g_oWindowTable.IsNull() || g_oWindowSystem.IsNull() || g_oEventFactory.IsNull() ||
        m_pListener == nullptr)
        return false;
    for (const wchar_t* key : kDownloadTexts)
        if (YDKGetModuleString(key) == nullptr)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The text %ls is missing: no download dialog", key);
            return false;
        }
    if (!YDKGetImage(L"IMAGE_COMPUTER", &m_computer) || !YDKGetImage(L"IMAGE_DEVICE", &m_device) ||
        !YDKGetImage(L"IMAGE_DATA", &m_data))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The pictures of the transfer are missing: no download dialog");
        return false;
    }
    if (!g_oWindowTable->CreateDialog(YCS_DOWNLOAD_LAYOUT, 0, 0, 0, 0, kDownloadStyle, kDownloadFlags, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls cannot be made: no download dialog", YCS_DOWNLOAD_LAYOUT);
        return false;
    }
    if (!m_pWindow->GetControl(L"PROGRESS_DOWNLOAD_INK", 1, &m_gauge) || m_gauge.IsNull() ||
        !m_pWindow->GetControl(L"TEXT_DOWNLOAD_PROGRESS_DESCRIPTION", 1, &m_description) ||
        m_description.IsNull() || !m_pWindow->GetControl(L"WINDOW_DOWNLOAD_DISPLAY", 1, &m_display) ||
        m_display.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls lacks a control: no download dialog", YCS_DOWNLOAD_LAYOUT);
        return false;
    }
    m_nStorageType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_STORAGE);
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    // Listening begins before StartDownload, so the first events of the transfer are not missed.
    if (m_storage->GetEventSource(&m_source) && !m_source.IsNull())
        m_pEvents->AddListener(m_source);
    m_display->AddCallback(m_pListener);
    m_pWindow->AddCallback(m_pListener);
    m_gauge->SetValue(0);
    // Read before the start, so the rate counts the whole time of the transfer.
    m_start = m_clock->GetTickCount();
    m_bStarted = m_bRunning = m_storage->StartDownload() != 0;
    // Without the timer the dialog still follows the storage events, but _Tick does not run, and
    // with it neither the animation nor the silence check.
    if (!m_ticks.Open(m_pEvents))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The download dialog has no timer: it shows no animation");
    m_animation.Start(YCS_DOWNLOAD_ANIMATION_MS);
    m_silence.Start(YCS_DOWNLOAD_SILENCE_MS, false);
    m_ticks.Run(true);
    // Until this point ticks and storage events are swallowed and nothing is drawn, so no handler
    // meets a half-built dialog.
    m_bReady = true;
    if (!m_bRunning)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The download cannot start (another one runs, or the bar is gone)");
        _End(YWS_RESULT_CANCEL);
    }
    return true;
}

uint32_t YCSDownloadWindow::Run(YWSWindow* parent)
{
    uint32_t result = YWS_RESULT_CANCEL;
    if (_Build())
    {
        YCSDownloadWindow* const outer = s_running;
        s_running = this;
        result = m_pWindow->DoModal(parent);
        s_running = outer;
    }
    // Lowered first, so that an event arriving during the teardown does not reach the controls
    // released below.
    m_bReady = false;
    // Ended before its decoding finished: the download stops too.
    if (m_bRunning)
        m_storage->CancelDownload();
    m_bRunning = false;
    m_ticks.Close();
    if (m_pEvents != nullptr)
    {
        if (!m_source.IsNull())
            m_pEvents->RemoveListener(m_source);
        m_pEvents->Release();
        m_pEvents = nullptr;
    }
    m_source.Release();
    // The display had its own callback besides the dialog's, so it is removed separately, while
    // the pointer is still held.
    if (!m_display.IsNull())
        m_display->RemoveCallback(m_pListener, 1);
    m_gauge.Release();
    m_description.Release();
    m_display.Release();
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    return result == YWS_RESULT_OK ? YWS_RESULT_OK : YWS_RESULT_CANCEL;
}

void YCSDownloadWindow::_End(uint32_t result)
{
    if (m_bEnded || m_pWindow == nullptr || m_pWindow->IsDestroyed())
        return;
    m_bEnded = true;
    m_ticks.Run(false);
    m_pWindow->EndDialog(result);
}

void YCSDownloadWindow::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    // A cancel id is not enough: the sender must be this dialog or lie within it.
    if (sender == nullptr || !WithinDialog(sender, m_pWindow) || id != YWS_ID_CANCEL || m_bEnded)
        return;
    // The transfer stops at the click, not when the loop has let go.
    if (m_bRunning)
        m_storage->CancelDownload();
    // Cleared so that Run does not cancel the same download again after the loop.
    m_bRunning = false;
    _End(YWS_RESULT_CANCEL);
}

void YCSDownloadWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    if (m_ticks.IsTick(event))
    {
        if (m_bReady && !m_bEnded)
            _Tick();
        return;
    }
    const YOS_EVENT_ID id = event->GetCode();
    if (m_nStorageType != 0 && YOSEventTypeNumber(id) == m_nStorageType)
    {
        // Packs group and code into one number to match the constants in the switch: group 2 with
        // code 5 gives 0x205.
        if (m_bReady && !m_bEnded)
            _OnStorageEvent(event, (YOSEventGroup(id) << 8) | YOSEventCode(id));
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YCSDownloadWindow::_Tick()
{
    if (m_silence.Due())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The bar sent no news of its download for %u ms: the download failed",
                YCS_DOWNLOAD_SILENCE_MS);
        // m_bRunning stays set here, so Run cancels the silent download once the modal loop has
        // ended.
        _End(YWS_RESULT_CANCEL);
        return;
    }
    if (m_animation.Due())
    {
        // Runs through 0, 2, up to 98 and back to 0, so one passage of the ink takes 50 steps.
        m_step += 2;
        if (m_step >= 100)
            m_step = 0;
        m_display->Invalidate(2, nullptr);
    }
}

void YCSDownloadWindow::_OnStorageEvent(YOSEvent* event, uint32_t code)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr)
        return;
    // Any storage event that carries a record counts as news, even one the switch below ignores.
    m_silence.Start(YCS_DOWNLOAD_SILENCE_MS, false);
    switch (code)
    {
    case YCS_STORAGE_TRANSFER_PROGRESS:
        _Progress(record, L"STR_DOWNLOAD_PROGRESS_DESCRIPTION");
        break;
    case YCS_STORAGE_TRANSFER_COMPLETE:
        m_pWindow->SetText(DownloadText(L"STR_DECOMPRESS_INK"));
        m_gauge->SetValue(0);
        m_description->SetText(L"");
        // Decoding counts from 0 again with a time base of its own. No percentage equals -1, so
        // its first progress is shown even if it matches the last one of the transfer.
        m_shown = -1;
        m_start = m_clock->GetTickCount();
        break;
    case YCS_STORAGE_DECODE_PROGRESS:
        _Progress(record, L"STR_DECOMPRESS_PROGRESS_DESCRIPTION");
        break;
    case YCS_STORAGE_DECODE_FINISHED:
        // Cleared before the end, as nothing is left for Run to cancel.
        m_bRunning = false;
        _End(YWS_RESULT_OK);
        break;
    case YCS_STORAGE_TRANSFER_FAILED:
    case YCS_STORAGE_DECODE_FAILED:
        // The download has ended already: nothing to cancel.
        m_bRunning = false;
        _End(YWS_RESULT_CANCEL);
        break;
    default:
        break;
    }
}

void YCSDownloadWindow::_Progress(const YOS_EVENT_RECORD* record, const wchar_t* format)
{
    if (record->size < sizeof(YCS_STORAGE_PROGRESS_RECORD))
        return;
    YCS_STORAGE_PROGRESS_RECORD progress;
    std::memcpy(&progress, record, sizeof(progress));
    // Without a total there is neither a percentage nor a remaining time, and the division below
    // would fail.
    if (progress.total == 0)
        return;
    const uint64_t percent = uint64_t(progress.position) * 100 / progress.total;
    const int32_t shown = percent > 100 ? 100 : int32_t(percent);
    // Decoding a full memory brings tens of thousands of these: only a new
    // percentage is shown.
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_gauge->SetValue(uint32_t(shown));
    YDKString text;
    // At position 0 the rate would be 0 and the remaining time a division by it, so a starting
    // text is shown instead. It stays until the percentage reaches 1, as smaller steps have
    // already returned above.
    if (progress.position == 0)
        text.Format(DownloadText(L"STR_DOWNLOAD_PROGRESS_STARTING"), progress.position, progress.total);
    else
    {
        // What is left at the rate so far; a first millisecond counts as one.
        const uint32_t elapsed = m_clock->GetTickCount() - m_start;
        // With 500 of 2000 done after 1000 ms the rate is 500 a second, which leaves 3 seconds.
        // The unsigned difference of the ticks stays right across one wrap of the counter.
        const double rate = double(progress.position) / ((elapsed != 0 ? elapsed : 1) / 1000.0);
        const double remaining = progress.total > progress.position ? (progress.total - progress.position) / rate : 0;
        text.Format(DownloadText(format), remaining, progress.position, progress.total);
    }
    m_description->SetText(text.GetBuffer());
}

void YCSDownloadWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    // The dialog and the display share this listener, so draws are told apart by their sender, and
    // only the display's are served.
    if (!m_bReady || sender == nullptr || graphics == nullptr || m_display.IsNull() || sender != m_display.Get())
        return;
    float w = 0, h = 0;
    m_display->GetClientSize(&w, &h);
    if (!m_picture.Prepare(w, h))
        return;
    // The ink goes from the bar (left) to the computer (right).
    const float c = float(m_computer->GetWidth());
    const float d = float(m_device->GetWidth());
    // With a picture 300 wide, a computer of 40 and a device of 60, x starts at 40 and has 200 to
    // go: step 50 gives 140 and the last step, 98, gives 236.
    const float x = 10 + d / 2 + (float(m_picture.GetWidth()) - 10 - 1.5f * c - d / 2) * float(m_step) / 100;
    m_picture.Draw(graphics, m_device, m_computer, m_data, x);
}
