// The text tools' one object: the tray icon and its menu, with which the
// user picks the input tool (the on-screen keyboard or the writing pad) and
// switches it on and off, and the writing pad window at the bottom right of
// the desktop, whose strokes are recognised after a pause and typed into
// the program that has the keyboard focus. A 200 ms tick flushes pending
// ink and follows keyboards started or closed elsewhere. The current tool
// is kept in the user registry. GTK thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "yom/YOMObjectModel.h"

class YDKEventManager;
class YOSTimerEventSource;

// "Current Tool" values.
constexpr uint32_t YSA_TOOL_KEYBOARD = 0;
constexpr uint32_t YSA_TOOL_WRITING_PAD = 2;
// Ink waits this long after the last pen-up before it is recognised.
constexpr uint32_t YSA_INK_PAUSE_MS = 400;
constexpr uint32_t YSA_TICK_MS = 200;
// The pad's width with its toolbar.
constexpr float YSA_PAD_WIDTH = 450;

class YSAWritingPadWindow final : public YDKWindow<YWSWindow>
{
public:
    YSAWritingPadWindow();
    ~YSAWritingPadWindow() override;

    // Runs the current tool's menu entry, as a click on it does.
    void Toggle();
    bool IsCurrentToolActive();
    bool SetCurrentToolActive(bool on);
    bool IsHandwritingAvailable();
    void AddPadMenuItem();
    void RemovePadMenuItem();
    void LoadCurrentTool();
    void SaveCurrentTool();
    void ShowPad();
    void OnTimerTick();
    void FlushInk();
    std::wstring RecognizeInk();
    void SendText(const std::wstring& text, uint32_t flag);

    // For tests: the windows and ids as they are.
    YWSWindow* GetPadWindow() const { return m_pWindow; }
    YWSWindow* GetTrayWindow() const { return m_oTray.Get(); }
    YWSWindow* GetTrayMenu() const { return m_oMenu.Get(); }
    YWSWindow* GetToolbar() const { return m_oToolbar.Get(); }
    uint16_t GetKeyboardItem() const { return m_nKeyboardItem; }
    uint16_t GetPadItem() const { return m_nPadItem; }
    uint16_t GetCurrentTool() const { return m_nCurrentTool; }
    bool IsPadItemShown() const { return m_bPadItemShown; }
    size_t GetInkCount() const { return m_ink.size(); }
    uint16_t GetButton(wchar_t key) const;

    void OnEvent(YOSEvent* event) override;
    void OnWindowClose(YWSWindow* window, uint8_t* refuse) override;
    void OnWindowMouseMove(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseDown(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseUp(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowGroup163Code4(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t,
                               int32_t, uint32_t) override; // double click
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowCommand(YWSWindow* window, uint16_t id) override;

private:
    bool _IsPad(YWSWindow* window) const;
    void _CreateControls();
    void _PadSize(float* width, float* height);
    void _UpdateTray(bool on);
    void _SwitchTool(uint16_t item);
    YDKPtr<YOMObject> _Stroke(const std::vector<YOSPOINT>& points) const;

    YDKEventManager* m_pEventManager = nullptr;
    YDKPtr<YWSWindow> m_oTray;
    YDKPtr<YWSWindow> m_oMenu;
    YDKPtr<YWSWindow> m_oToolbar;
    YDKPtr<YOMRecognizerManager> m_oRecognizers;
    bool m_bListeningToSystem = false;
    bool m_bListeningToRecognizers = false;
    uint16_t m_nTimerCommand = YWS_ID_NONE;
    uint16_t m_nRecognizersCommand = YWS_ID_NONE;
    uint16_t m_nKeyboardItem = YWS_ID_NONE;
    uint16_t m_nPadItem = YWS_ID_NONE;
    uint16_t m_nSeparator1 = YWS_ID_NONE;
    uint16_t m_nHelpItem = YWS_ID_NONE;
    uint16_t m_nSeparator2 = YWS_ID_NONE;
    uint16_t m_nExitItem = YWS_ID_NONE;
    uint16_t m_nCurrentTool = YWS_ID_NONE;
    bool m_bActive = false;
    bool m_bWasRunning = false;
    bool m_bPadItemShown = false;
    bool m_bIconShown = false;
    std::wstring m_trayTip;
    std::wstring m_trayImage;
    YDKPtr<YOSEvent> m_oTickEvent;
    YDKPtr<YOSTimerEventSource> m_oTimer;
    // Ink: the stroke being drawn and the finished strokes waiting.
    bool m_bPenDown = false;
    uint32_t m_nLastPenUp = 0;
    std::vector<YOSPOINT> m_points;
    std::vector<YDKPtr<YOMObject>> m_ink;
};
