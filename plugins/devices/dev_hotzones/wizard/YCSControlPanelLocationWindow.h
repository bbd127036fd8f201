// The control-panel location wizard: finds where a printed panel lies on a
// board from four corner taps (top-left, top-right, bottom-right,
// bottom-left), checks the fourth against the panel's "CHECK" mark and
// places the panel there; a placed panel is offered for removal, and a last
// page ends the wizard after a countdown.
//
// Made, shown and destroyed on the GTK thread, where its paint, commands and
// ticks run. Corners and Next arrive on any thread (the located device's
// posting thread while the manager's hook is in): they are handled under the
// wizard's lock, never wait for the GTK thread, and ask for a repaint by a
// posted command.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "YCSControlPanels.h"
#include "YDKPtr.h"
#include "YDKWindow.h"

class YCSDevice;
class YDKEventManager;
class YGSBitmapImage;
class YOSTimerEventSource;

// What the wizard tells its owner (the manager): it is finished; the owner
// destroys it later, on the GTK thread. Any thread, at most once per wizard.
class YCSLocationWindowCallback
{
public:
    virtual ~YCSLocationWindowCallback() {}
    virtual void OnLocationDone() = 0;
};

// The wizard's steps.
constexpr uint16_t YCS_LOCATION_TOP_LEFT = 0;
constexpr uint16_t YCS_LOCATION_TOP_RIGHT = 1;
constexpr uint16_t YCS_LOCATION_BOTTOM_RIGHT = 2;
constexpr uint16_t YCS_LOCATION_BOTTOM_LEFT = 3;
constexpr uint16_t YCS_LOCATION_REMOVING = 4;
constexpr uint16_t YCS_LOCATION_EXIT = 5;
// Seconds of the removal and exit countdowns.
constexpr uint32_t YCS_LOCATION_COUNTDOWN = 10;

class YCSControlPanelLocationWindow final : public YDKWindow<YWSWindow>
{
public:
    // tickType: the process's number of the wizard-tick event type. The
    // callback is not retained and outlives the wizard.
    YCSControlPanelLocationWindow(YCSControlPanelManager* manager, YCSLocationWindowCallback* callback,
                                  uint32_t tickType);
    ~YCSControlPanelLocationWindow() override;
    YCSControlPanelLocationWindow(const YCSControlPanelLocationWindow&) = delete;
    YCSControlPanelLocationWindow& operator=(const YCSControlPanelLocationWindow&) = delete;

    bool HasWindow() const { return m_pWindow != nullptr; }
    // Shows and raises the window when the manager has a panel; it stays
    // hidden otherwise.
    void Show();
    // Any thread: whether Show showed it.
    bool IsShown() const { return m_bShown.load(); }
    // Any thread: Next, as its button does.
    void NextPanel();
    // Any thread: one tapped corner, in the device's coordinates.
    void OnLocationPoint(YCSDevice* device, float x, float y);

    void OnEvent(YOSEvent* event) override;
    void OnWindowClose(YWSWindow* sender, uint8_t* answer) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

    // What tests read.
    uint16_t GetStep();
    uint16_t GetIndex();
    uint32_t GetCount() const { return static_cast<uint32_t>(m_panels.size()); }
    std::wstring GetInstruction();
    YWSWindow* GetPreviousButton() const { return m_oPrevious; }
    YWSWindow* GetNextButton() const { return m_oNext; }
    uint16_t GetNextCommand() const { return m_nNextId; }
    uint16_t GetPreviousCommand() const { return m_nPreviousId; }

private:
    // Under the lock.
    void _SetText(const wchar_t* key);
    void _SetCountdownText(const wchar_t* key, uint32_t seconds);
    void _Restart();
    YCSControlPanel* _Current();
    // The rectangle to place the current panel at from the stored corners and
    // the fourth one, or false (the caller restarts).
    bool _Evaluate(float x, float y, YOSRECT* placement);

    void _ChangePanel(int32_t delta);
    void _Tick();
    void _Done();
    void _PostRepaint();

    YDKPtr<YCSControlPanelManager> m_manager;
    YCSLocationWindowCallback* const m_pCallback;
    const uint32_t m_nTickType;
    YDKEventManager* m_pEvents = nullptr;
    YDKPtr<YOSTimerEventSource> m_timer;
    YDKPtr<YWSWindow> m_oPrevious;
    YDKPtr<YWSWindow> m_oNext;
    YDKPtr<YGSBitmapImage> m_oPoint;
    YDKPtr<YGSBitmapImage> m_oExit;
    std::vector<YDKPtr<YCSControlPanel>> m_panels;
    uint16_t m_nDoneId = YWS_ID_NONE;
    uint16_t m_nNextId = YWS_ID_NONE;
    uint16_t m_nPreviousId = YWS_ID_NONE;
    uint16_t m_nTickId = YWS_ID_NONE;
    uint16_t m_nRepaintId = YWS_ID_NONE;
    YOSRECT m_background = {0, 0, 0, 0};
    YOSRECT m_margin = {0, 0, 0, 0};
    YOSRECT m_imageArea = {0, 0, 0, 0};
    YOSRECT m_nameArea = {0, 0, 0, 0};
    YOSRECT m_textArea = {0, 0, 0, 0};
    std::wstring m_face;
    std::atomic<bool> m_bShown{false};
    std::atomic<bool> m_bDone{false};

    // Guarded by the lock: where the wizard is and what it was told.
    std::mutex m_lock;
    uint16_t m_nIndex = 0;
    uint16_t m_nStep = YCS_LOCATION_TOP_LEFT;
    std::wstring m_instruction;
    float m_topLeft[2] = {0, 0};
    float m_topRight[2] = {0, 0};
    float m_bottomRight[2] = {0, 0};
    uint32_t m_nCountdownStart = 0;
};
