// The teacher's window of a collaboration: it fills the monitor, tiles one
// student view per student tablet in its multi-view, and gives the teacher
// a toolbar to choose which students show, to zoom into chosen students, to
// shade and pause every student, to toggle the toolbox and to close. It
// follows the tablets (connecting, going, renamed, away) with two counters,
// and when it goes it saves every student's pages into one group-work
// lesson for the gallery.
//
// Threads: the GTK thread only; device events reach it through its event
// manager.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOSGeometry.h"
#include "YSAMultiViewWindow.h"

class YDKEventManager;
class YGSBitmapImage;
class YOMEditorTools;
class YOSEventSource;
class YSAStudentWindow;
class YTDDevice;
class YTDDeviceManager;

// Toolbar modes: which toolbars show.
constexpr uint32_t YSA_TOOLBAR_MODE_TABLETS = 1;
constexpr uint32_t YSA_TOOLBAR_MODE_DEVICES = 2;
constexpr uint32_t YSA_TOOLBAR_MODE_MIXED = 4;
constexpr uint32_t YSA_TOOLBAR_MODE_CHOOSING = 8;
constexpr uint32_t YSA_TOOLBAR_MODE_ZOOMED = 16;
// The editor tools' mode word while the collaboration is active.
constexpr uint32_t YSA_COLLABORATION_TOOL_MODE = 0xFFFF803Du;

class YSACollaborateWindow final : public YDKWindow<YWSWindow>, public YSAMultiViewCallback
{
public:
    // Both paths may be empty; the window owns the temporary files named.
    YSACollaborateWindow(const wchar_t* file1, const wchar_t* file2);
    YSACollaborateWindow(const YSACollaborateWindow&) = delete;
    YSACollaborateWindow& operator=(const YSACollaborateWindow&) = delete;

    void Retain() { ++m_nRefCount; }
    void Release();

    // YSAMultiViewCallback
    void OnShowSelection() override;
    void OnSelectionChanged() override;
    bool IsPaused() override { return m_bPaused; }

    // Asks the teacher; only a yes closes (hidden, then destroyed).
    void ConfirmClose();
    void TogglePause();
    void ToggleShade();

    // Told when the window has gone (its destroyed event), before it lets
    // go of itself; the module clears its pointer there.
    void SetClosedHandler(void (*closed)(YSACollaborateWindow* window)) { m_pClosed = closed; }

    // For the module and tests.
    YWSWindow* GetWindow() const { return m_pWindow; }
    YSAMultiViewWindow* GetMultiView() const { return m_pMultiView; }
    const std::vector<YSAStudentWindow*>& GetAllList() const { return m_all; }
    const std::vector<YSAStudentWindow*>& GetTabletList() const { return m_tablets; }
    const std::wstring& GetCollaborationDocument() const { return m_document; }
    uint32_t GetViewMode() const { return m_nViewMode; }
    uint32_t GetToolbarMode() const { return m_nToolbarMode; }
    bool IsShaded() const { return m_bShaded; }
    uint32_t GetAwayCount() const { return m_nAwayCount; }
    uint32_t GetDisconnectedCount() const { return m_nDisconnectedCount; }
    YWSWindow* GetToolbarHost() const { return m_toolbarHost.Get(); }
    YWSWindow* GetStatusWindow() const { return m_status.Get(); }
    YWSWindow* GetAwayWindow() const { return m_awayWindow.Get(); }
    YWSWindow* GetDisconnectedWindow() const { return m_disconnectedWindow.Get(); }
    YWSWindow* GetAwayCounter() const { return m_awayCounter.Get(); }
    YWSWindow* GetConfirmWindow() const { return m_confirm.Get(); }
    YWSWindow* GetOkButton() const { return m_okButton.Get(); }
    YWSWindow* GetCloseButton() const { return m_closeButton.Get(); }
    // 0 shade, 1 mixed, 2 home, 3 select: the host and its toolbar.
    YWSWindow* GetToolbarHostAt(uint32_t index) const { return index < 4 ? m_hosts[index].Get() : nullptr; }
    YWSWindow* GetToolbarAt(uint32_t index) const { return index < 4 ? m_bars[index].Get() : nullptr; }
    YOSRECT GetPauseSquare() const { return m_pauseSquare; }
    uint16_t GetItemId(const wchar_t* name) const;

    // Any event: the event manager's own first, then the tablets', then the
    // kit's dispatch.
    void OnEvent(YOSEvent* event) override;
    void OnWindowActiveChanged(YWSWindow* window) override;
    void OnWindowSize(YWSWindow* window) override;
    void OnWindowGroup160Code11(YWSWindow* window) override;
    void OnWindowClosed(YWSWindow* window) override;
    void OnWindowClose(YWSWindow* window, uint8_t* answer) override;
    void OnWindowMouseDown(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseUp(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* window, uint16_t id) override;

private:
    ~YSACollaborateWindow() override;

    void _ChooseDocument(const std::wstring& file1, const std::wstring& file2);
    void _CreateTitleBar(float width);
    void _CreateToolbarHost(float width, float height);
    void _LayoutToolbarHost();
    void _PlaceTitleButtons();
    void _CreateStudentWindows();
    float _GetPageAspect();
    void _UpdateViewMode(bool preferTablets);
    void _ShowStudentList(uint16_t item);
    void _SetToolbarMode(uint32_t mode);
    void _UpdateDeviceState(YSAStudentWindow* student);
    void _SetDeviceCollaborating(YTDDevice* device, bool on, uint32_t state);
    void _UpdateAwayCount();
    void _UpdateDisconnectedCount();
    void _OnDeviceEvent(YOSEvent* event, uint32_t type);
    YSAStudentWindow* _FindStudentWindow(YTDDevice* device);
    bool _IsShown(YSAStudentWindow* student) const;
    void _DrawCounter(YGSGraphics* graphics, YWSWindow* window, uint32_t count);
    void _FillTiled(YGSGraphics* graphics, YWSWindow* window, YGSBitmapImage* image, float y);
    YGSBitmapImage* _Image(const wchar_t* name) const;
    void _SetSelectEnabled();
    YDKPtr<YOMEditorTools> _DefaultEditorTools();
    void _Watch(YTDDevice* device, bool on);
    // Every student's tablet: no longer collaborating (state 0).
    void _ReleaseDevices();

    // The listener of the window's own children: a button's command reaches
    // every window above it, so only the main window hears commands.
    class ChildEvents final : public YOSEventListenerCallback
    {
    public:
        explicit ChildEvents(YSACollaborateWindow* owner) : m_pOwner(owner) {}
        void OnEvent(YOSEvent* event) override;

    private:
        YSACollaborateWindow* m_pOwner;
    };
    ChildEvents m_childEvents{this};
    YOSEventListener* m_pChildListener = nullptr;

    std::atomic<int32_t> m_nRefCount{1};
    void (*m_pClosed)(YSACollaborateWindow*) = nullptr;
    YDKEventManager* m_pEventManager = nullptr;
    YDKPtr<YTDDeviceManager> m_deviceManager;
    YDKPtr<YOSEventSource> m_managerSource;
    std::map<YTDDevice*, YDKPtr<YOSEventSource>> m_watched;
    YDKPtr<YWSWindow> m_splash;
    YDKPtr<YWSWindow> m_titleBar;
    std::vector<YSAStudentWindow*> m_tablets;
    std::vector<YSAStudentWindow*> m_all;
    uint16_t m_nCloseId = 0;
    YDKPtr<YWSWindow> m_closeButton;
    YSAMultiViewWindow* m_pMultiView = nullptr;
    YDKPtr<YWSWindow> m_toolbarHost;
    YDKPtr<YWSWindow> m_status;
    YDKPtr<YWSWindow> m_awayWindow;
    YDKPtr<YWSWindow> m_disconnectedWindow;
    YDKPtr<YWSWindow> m_awayCounter;
    YDKPtr<YWSWindow> m_disconnectedCounter;
    uint32_t m_nAwayCount = 0;
    uint32_t m_nDisconnectedCount = 0;
    std::map<std::wstring, YDKPtr<YGSBitmapImage>> m_images;
    YOSRECT m_iconSquare = {0, 0, 0, 0};
    YOSRECT m_pauseSquare = {0, 0, 0, 0};
    YDKPtr<YWSWindow> m_hosts[4];
    YDKPtr<YWSWindow> m_bars[4];
    bool m_bSelectEnabled = true;
    YDKPtr<YWSWindow> m_confirm;
    YDKPtr<YWSWindow> m_okButton;
    YDKPtr<YWSWindow> m_cancelButton;
    uint16_t m_nOkId = 0;
    uint16_t m_nCancelId = 0;
    float m_fSeparatorX = 0;
    uint32_t m_nViewMode = YSA_TOOLBAR_MODE_TABLETS;
    uint32_t m_nToolbarMode = 0;
    uint16_t m_nShadeId = 0;
    uint16_t m_nAllTabletsId = 0;
    uint16_t m_nAllDevicesId = 0;
    int32_t m_nCurrentItem = -1;
    uint16_t m_nHomeId = 0;
    uint16_t m_nSelectId = 0;
    uint16_t m_nToolsId = 0;
    bool m_bPaused = false;
    bool m_bPausePressed = false;
    bool m_bShaded = false;
    uint32_t m_nLastState = 0xFFFFFFFFu;
    std::wstring m_document;
    uint32_t m_nDeviceType = 0;
    uint32_t m_nTabletType = 0;
    // The editor tools' mode before this window set its own, to give back.
    YDKPtr<YOMEditorTools> m_modeTools;
    uint32_t m_nModeBefore = 0;
    bool m_bModeSet = false;
};
