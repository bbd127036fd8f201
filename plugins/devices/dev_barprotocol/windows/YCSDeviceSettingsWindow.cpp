/*
 * Builds the bar's settings dialog from a layout, runs it modally and takes it down again, all
 * within one call of Run. While the modal loop runs, button commands start the environment test,
 * clear the memory or end the dialog, and events from the test's source move the gauge and fill in
 * the results. The end can come from a button or from the bar's closing, and only the first one
 * counts. The teardown after the loop is the same for a finished dialog and for one whose building
 * failed halfway.
 */
#include "YCSDeviceSettingsWindow.h"

#include <cstring>
#include <cwchar>
#include <memory>
#include <string>

#include "YBSBarProtocolImpl.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "ycs/YCSDevices.h"

namespace ybsbar
{
namespace settingsdialog
{
constexpr uint32_t kSettingsStyle = 160;
constexpr uint32_t kSettingsFlags = 34;
const wchar_t* const kSettingsTexts[] = {L"STR_ENVIRONMENTAL_RESULT_TESTING", L"STR_ENVIRONMENTAL_RESULT_PASSED",
                                 L"STR_ENVIRONMENTAL_RESULT_FAILED", L"STR_TEST"};

const wchar_t* SettingsText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : L"";
}

// The limit itself still passes: 0 and 65 read as passed, 66 and any negative value as failed.
const wchar_t* ResultText(int32_t result)
{
    return SettingsText(result < 0 || result > YCS_ENVIRONMENT_PASS_LIMIT ? L"STR_ENVIRONMENTAL_RESULT_FAILED"
                                                                 : L"STR_ENVIRONMENTAL_RESULT_PASSED");
}

// The fill of the memory as the gauge's 0 to 100; nothing known is empty.
uint32_t Percent(uint32_t used, uint32_t capacity)
{
    // 0xFFFFFFFF in either value counts as unknown. The test for 0 also keeps the division below
    // defined.
    if (capacity == 0 || capacity == 0xFFFFFFFFu || used == 0xFFFFFFFFu)
        return 0;
    // Widened to 64 bits because used * 100 no longer fits 32 bits from 42949673 on. 300 of 1200
    // gives 25, 1 of 1000 rounds down to 0, and a use above the capacity is held at 100.
    const uint64_t percent = uint64_t(used) * 100 / capacity;
    return percent > 100 ? 100 : uint32_t(percent);
}
} // namespace settingsdialog

using namespace settingsdialog;

void YCSFormatVersion(uint32_t word, wchar_t* text, size_t size)
{
    // Both parts are printed in decimal: 0x0105 becomes 1.05 and 0x0213 becomes 2.19. Bits above
    // 15 are dropped.
    std::swprintf(text, size, L"%d.%02d", int((word >> 8) & 0xFF), int(word & 0xFF));
}

YCSDeviceSettingsWindow* YCSDeviceSettingsWindow::s_running = nullptr;

YCSDeviceSettingsWindow::YCSDeviceSettingsWindow(YCSEnvironmentalTest* test, YCSLocalStorage* storage,
                                                 uint32_t dspVersion, uint32_t pmVersion, uint32_t scratchpadVersion)
    : m_test(test), m_storage(storage), m_versions{dspVersion, pmVersion, scratchpadVersion}
{
}

YCSDeviceSettingsWindow::~YCSDeviceSettingsWindow() = default;

const wchar_t* YCSDeviceSettingsWindow::GetLayout() const
{
    return m_storage.IsNull() ? YCS_SETTINGS_LAYOUT : YCS_SETTINGS_STORAGE_LAYOUT;
}

// Looks the name up among the pointers _Build has filled. The answer is null for an unknown name,
// before the build, after Run has released the controls, and for the memory gauge and its button
// when there is no storage. The name itself must not be null, as it is copied into a wstring.
YWSWindow* YCSDeviceSettingsWindow::GetControl(const wchar_t* name) const
{
    const std::wstring n = name;
    const struct
    {
        const wchar_t* name;
        YWSWindow* control;
    } controls[] = {{L"TEXT_AMBIENT_INFRARED_RESULTS", m_infrared},
                    {L"TEXT_AMBIENT_ULTRASOUND_RESULTS", m_ultrasound},
                    {L"BUTTON_ANALYZE_ENVIRONMENT", m_analyze},
                    {L"PROGRESS_ENVIRONMENTAL_ANALYSIS", m_analysis},
                    {L"TEXT_HARDWARE_DSP_VERSION_VALUE", m_dsp},
                    {L"TEXT_HARDWARE_PM_VERSION_VALUE", m_pm},
                    {L"TEXT_HARDWARE_SCRATHCPAD_VERSION_VALUE", m_scratchpad},
                    {L"BUTTON_OK", m_ok},
                    {L"PROGRESS_MEMORY", m_memory},
                    {L"BUTTON_CLEAR", m_clear}};
    for (const auto& control : controls)
        if (n == control.name)
            return control.control;
    return nullptr;
}

bool YCSDeviceSettingsWindow::_Build()
{
    if (m_test.IsNull() || g_oWindowTable.IsNull() || g_oWindowSystem.IsNull() || m_pListener == nullptr)
        return false;
    // All texts are checked before the window is made, so a missing one ends the build with no
    // window to take down.
    for (const wchar_t* key : kSettingsTexts)
        if (YDKGetModuleString(key) == nullptr)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The text %ls is missing: no settings dialog", key);
            return false;
        }
    if (!g_oWindowTable->CreateDialog(GetLayout(), 0, 0, 0, 0, kSettingsStyle, kSettingsFlags, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls cannot be made: no settings dialog", GetLayout());
        return false;
    }
    const struct
    {
        const wchar_t* name;
        // The table holds the addresses of the smart pointers themselves, hence std::addressof;
        // the plain & in the loop below is the pointer's own operator, which gives GetControl the
        // slot to fill.
        YDKPtr<YWSWindow>* control;
    } controls[] = {{L"TEXT_AMBIENT_INFRARED_RESULTS", std::addressof(m_infrared)},
                    {L"TEXT_AMBIENT_ULTRASOUND_RESULTS", std::addressof(m_ultrasound)},
                    {L"BUTTON_ANALYZE_ENVIRONMENT", std::addressof(m_analyze)},
                    {L"PROGRESS_ENVIRONMENTAL_ANALYSIS", std::addressof(m_analysis)},
                    {L"TEXT_HARDWARE_DSP_VERSION_VALUE", std::addressof(m_dsp)},
                    {L"TEXT_HARDWARE_PM_VERSION_VALUE", std::addressof(m_pm)},
                    {L"TEXT_HARDWARE_SCRATHCPAD_VERSION_VALUE", std::addressof(m_scratchpad)},
                    {L"BUTTON_OK", std::addressof(m_ok)}};
    for (const auto& control : controls)
        if (!m_pWindow->GetControl(control.name, 1, &*control.control) || control.control->IsNull())
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls has no %ls: no settings dialog", GetLayout(),
                    control.name);
            return false;
        }
    if (!m_storage.IsNull() && (!m_pWindow->GetControl(L"PROGRESS_MEMORY", 1, &m_memory) || m_memory.IsNull() ||
                                !m_pWindow->GetControl(L"BUTTON_CLEAR", 1, &m_clear) || m_clear.IsNull()))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls has no memory gauge: no settings dialog", GetLayout());
        return false;
    }
    YWSWindow* versions[] = {m_dsp, m_pm, m_scratchpad};
    for (size_t i = 0; i < 3; ++i)
    {
        wchar_t text[16];
        YCSFormatVersion(m_versions[i], text, 16);
        versions[i]->SetText(text);
    }
    m_nAnalyzeId = g_oWindowTable->GetItemId(L"BUTTON_ANALYZE_ENVIRONMENT");
    if (!m_storage.IsNull())
    {
        const uint32_t used = m_storage->GetUsed();
        m_memory->SetValue(Percent(used, m_storage->GetCapacity()));
        // Clearing is offered only for a known use above 0; an unknown one shows an empty gauge
        // and a disabled button.
        m_clear->Enable(used != 0 && used != 0xFFFFFFFFu ? 1 : 0);
        m_nClearId = g_oWindowTable->GetItemId(L"BUTTON_CLEAR");
    }
    m_nTestType = YBSBarEnvironmentTestEventType();
    m_nClosedType = YBSBarProtocolClosedEventType();
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    // A test that offers no event source does not stop the dialog; with m_source null, Run has no
    // listener to remove.
    if (m_test->GetEventSource(&m_source) && !m_source.IsNull())
        m_pEvents->AddListener(m_source);
    m_pWindow->AddCallback(m_pListener);
    return true;
}

uint32_t YCSDeviceSettingsWindow::Run(YWSWindow* parent)
{
    uint32_t result = YWS_RESULT_CANCEL;
    if (_Build())
    {
        // Kept so that a dialog run inside another one's modal loop hands s_running back to the
        // outer one.
        YCSDeviceSettingsWindow* const outer = s_running;
        s_running = this;
        result = m_pWindow->DoModal(parent);
        s_running = outer;
        // Called however the dialog ended, so a test begun with the button does not go on without
        // it.
        m_test->StopTest();
    }
    // From here on the teardown also serves a _Build that returned early, hence the null checks.
    // The events are cut off first, then the control pointers are dropped, and the window that
    // holds the controls goes last.
    if (m_pEvents != nullptr)
    {
        if (!m_source.IsNull())
            m_pEvents->RemoveListener(m_source);
        m_pEvents->Release();
        m_pEvents = nullptr;
    }
    m_source.Release();
    for (YDKPtr<YWSWindow>* control : {std::addressof(m_infrared), std::addressof(m_ultrasound), std::addressof(m_analyze),
                                       std::addressof(m_analysis), std::addressof(m_dsp), std::addressof(m_pm),
                                       std::addressof(m_scratchpad), std::addressof(m_ok), std::addressof(m_memory),
                                       std::addressof(m_clear)})
        control->Release();
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    // Anything but OK that DoModal answers is reported as cancelled, so callers see two values
    // only.
    return result == YWS_RESULT_OK ? YWS_RESULT_OK : YWS_RESULT_CANCEL;
}

void YCSDeviceSettingsWindow::_End(uint32_t result)
{
    // Only the first end counts: when the bar closes just after OK was pressed, the result stays
    // OK.
    if (m_bEnded || m_pWindow == nullptr || m_pWindow->IsDestroyed())
        return;
    m_bEnded = true;
    m_pWindow->EndDialog(result);
}

void YCSDeviceSettingsWindow::_Analyze()
{
    // Stays disabled until the result event enables it again, so the button cannot start a second
    // test during the first.
    m_analyze->Enable(0);
    m_infrared->SetText(SettingsText(L"STR_ENVIRONMENTAL_RESULT_TESTING"));
    m_ultrasound->SetText(SettingsText(L"STR_ENVIRONMENTAL_RESULT_TESTING"));
    m_analysis->SetValue(0);
    m_test->StartTest();
}

void YCSDeviceSettingsWindow::_Clear()
{
    m_storage->Clear();
    m_memory->SetValue(0);
    m_clear->Enable(0);
}

void YCSDeviceSettingsWindow::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (m_pWindow == nullptr || sender == nullptr)
        return;
    // The id is handed on as the dialog's result and Run compares that with YWS_RESULT_OK, so the
    // command ids and the result values have to agree.
    if (id == YWS_ID_OK || id == YWS_ID_CANCEL)
        _End(id);
    else if (id == m_nAnalyzeId && m_nAnalyzeId != YWS_ID_NONE)
        _Analyze();
    else if (id == m_nClearId && m_nClearId != YWS_ID_NONE && !m_storage.IsNull())
        _Clear();
}

void YCSDeviceSettingsWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // The event manager sees each event first; what it dispatches needs no handling here.
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t type = YOSEventTypeNumber(id);
    const YOS_EVENT_RECORD* record = event->GetData();
    if (m_pWindow == nullptr || type == 0 || record == nullptr)
        return;
    if (type == m_nClosedType)
    {
        _End(YWS_RESULT_CANCEL);
        return;
    }
    if (type != m_nTestType)
    {
        YDKWindow<YWSWindow>::OnEvent(event);
        return;
    }
    // Test events of any group but 0 are dropped, so the codes below are compared within group 0
    // only.
    if (YOSEventGroup(id) != 0)
        return;
    if (YOSEventCode(id) == YCS_ENVIRONMENT_TEST_PROGRESS && record->size >= sizeof(YCS_ENVIRONMENT_PROGRESS_RECORD))
    {
        // Copied out once the size is known to suffice, so the record's bytes need no particular
        // alignment. The value is then held to the gauge's range: -5 shows as 0 and 130 as 100.
        YCS_ENVIRONMENT_PROGRESS_RECORD progress;
        std::memcpy(&progress, record, sizeof(progress));
        m_analysis->SetValue(progress.progress < 0 ? 0 : progress.progress > 100 ? 100 : uint32_t(progress.progress));
    }
    else if (YOSEventCode(id) == YCS_ENVIRONMENT_TEST_RESULT &&
             record->size >= offsetof(YCS_ENVIRONMENT_RESULT_RECORD, text))
    {
        // Only the part before the text is required and copied, so a record with a short or absent
        // text is still accepted. result.text is never filled here and must not be read.
        YCS_ENVIRONMENT_RESULT_RECORD result;
        std::memcpy(&result, record, offsetof(YCS_ENVIRONMENT_RESULT_RECORD, text));
        m_analyze->SetText(SettingsText(L"STR_TEST"));
        m_ultrasound->SetText(ResultText(result.ultrasound));
        m_infrared->SetText(ResultText(result.infrared));
        // Fills the gauge even if the last progress event stopped short of 100.
        m_analysis->SetValue(100);
        m_analyze->Enable(1);
    }
}
} // namespace ybsbar
