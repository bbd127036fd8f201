// The viewer's one window: a document camera's live picture as the
// background of a single page of the object view, written on with the
// editor tools. A toolbar docked at the top turns, freezes and tunes the
// picture, switches the lamp, zooms, clears the drawings and copies a
// dragged part of the picture to the clipboard as an image object. While no
// camera streams to it, it shows a waiting screen with a spinner.
//
// The camera is opened on the event manager's thread: the hand-over from
// the system program may take up to 10 s, and the window keeps painting
// meanwhile. Everything else runs on the GTK thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOMDocumentManager.h"
#include "YOMView.h"
#include "YOSGeometry.h"

class YDCDocumentCameraDevice;
class YDKEventManager;
class YGSBitmapImage;
class YOMDocument;
class YOMPage;
class YOSEvent;
class YOSEventSource;
class YOSTimerEventSource;
class YSAAdvancedSettingsDlg;

// The toolbar's items, in the order their ids are kept.
enum YSA_VIEW_ITEM : uint32_t
{
    YSA_ITEM_AUTO_TUNE,
    YSA_ITEM_ROTATE_CLOCKWISE,
    YSA_ITEM_ROTATE_COUNTER_CLOCKWISE,
    YSA_ITEM_FREEZE,
    YSA_ITEM_EXPORT,
    YSA_ITEM_LIGHTS,
    YSA_ITEM_ADVANCED_SETTINGS,
    YSA_ITEM_ZOOM_IN,
    YSA_ITEM_ZOOM_OUT,
    YSA_ITEM_ZOOM_FULL,
    YSA_ITEM_CLEAR_ALL,
    YSA_ITEM_RECORDER,
    YSA_ITEM_TOOLS,
    YSA_ITEM_FULL_SCREEN,
    YSA_ITEM_COUNT
};

// The object view's document commands the viewer runs.
constexpr uint32_t YSA_VIEW_COPY = 0x1000;
constexpr uint32_t YSA_VIEW_CUT = 0x1001;
constexpr uint32_t YSA_VIEW_PASTE = 0x1002;
constexpr uint32_t YSA_VIEW_DELETE = 0x1003;
constexpr uint32_t YSA_VIEW_SELECT_ALL = 0x1004;
constexpr uint32_t YSA_VIEW_ZOOM_IN = 0x4000;
constexpr uint32_t YSA_VIEW_ZOOM_OUT = 0x4001;
constexpr uint32_t YSA_VIEW_ZOOM_FULL = 0x4002;
constexpr uint32_t YSA_VIEW_FULL_SCREEN = 0x4003;

class YSADocumentCameraWindow final : public YOMControl, public YOMObjectPen, public YDKWindow<YWSWindow>
{
public:
    YSADocumentCameraWindow();

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    int32_t Retain() override;
    int32_t Release() override;

    // 1 when a camera is open (or its open has started) after this call; a
    // camera-added event's attach that succeeds makes later ones do nothing.
    YOSBOOL AttachCamera(YDCDocumentCameraDevice* device);
    void DetachCamera(YDCDocumentCameraDevice* device);
    void ShowWaiting(const wchar_t* textKey);
    void EndWaiting();
    void LayoutPageView();
    void RotatePicture(int32_t delta);
    void RotateObjects(int32_t delta);
    void ExportRegion();
    // 1 show, 0 hide, -1 place again (after the dock's size changed).
    void ShowAdvancedSettings(int32_t show);
    void OnCameraEvent(uint32_t code, YOSEvent* event);
    void AnimateWait();
    void DrawWaitingScreen(YGSGraphics* graphics);
    // Closes the window, which ends the program; while a camera is being
    // opened, once the open has returned.
    void CloseWindow();
    // Waits for an open in progress and takes its answer here: at the exit,
    // the window and what it listens to go before the plug-ins do.
    void FinishOpen();

    // For tests and the program.
    YWSWindow* GetMainWindow() const { return m_pWindow; }
    YWSWindow* GetToolbar() const { return m_oToolbar.Get(); }
    YWSWindow* GetContainer() const { return m_oContainer.Get(); }
    YOMView* GetPageView() const { return m_oPageView.Get(); }
    YOMDocumentManager* GetDocumentManager() const { return m_oManager.Get(); }
    YOMPage* GetPage() const { return m_oPage.Get(); }
    YDCDocumentCameraDevice* GetCamera() const { return m_oCamera.Get(); }
    YSAAdvancedSettingsDlg* GetSettingsPanel() const { return m_pSettings; }
    uint16_t GetItemId(YSA_VIEW_ITEM item) const { return m_items[item]; }
    bool IsWaiting() const { return !m_status.empty(); }
    const std::wstring& GetStatusKey() const { return m_statusKey; }
    int32_t GetRotation() const { return m_nRotation; }
    uint32_t GetSpinnerStep() const { return m_nSpinnerStep; }
    bool IsCapturing() const { return m_bCapturing != 0; }
    bool IsOpening() const { return m_bOpening; }
    float GetToolbarHeight() const { return m_toolbarSize.height; }
    float GetPanelHeight() const { return m_panelSize.height; }

    // YOMControl
    void OnCommandStates(const YOM_COMMAND_STATE* states, uint32_t count) override;
    YOSBOOL ExecuteCommand(uint32_t) override { return 0; }
    void OnLoadBegin() override {}
    void OnLoadEnd() override {}
    void OnLoadProgress(uint32_t, uint32_t, uint32_t) override {}
    void OnSaveBegin() override {}
    void OnSaveEnd() override {}
    void OnSaveProgress(uint32_t, uint32_t, uint32_t) override {}
    void OnConvertBegin() override {}
    void OnConvertEnd() override {}
    void OnConvertProgress(uint32_t) override {}
    void OnDeviceConnected(YCSDevice*) override {}
    void OnDeviceDisconnected() override {}
    void OnDeviceConnection(YCSDevice*) override {}
    void OnDocumentChanged(YOMDocument*) override {}
    void UpdateTitle(YOSBOOL) override {}
    void UpdatePageNumber(int32_t, uint32_t) override {}
    YOSBOOL OnOpenRequest(const wchar_t*, uint32_t, YOSBOOL, uint32_t*) override { return 0; }
    void OnClosing() override {}
    void UpdateCommandStates(const YOM_COMMAND_STATE* states, uint32_t count) { OnCommandStates(states, count); }

    // YOMObjectPen: the region capture's drag, in page units.
    uint32_t GetObjectType() override { return 0xFFFFFFFFu; }
    YOSBOOL OnDown(float x, float y, uint32_t, uint32_t, float) override;
    YOSBOOL OnMove(float x, float y, uint32_t, uint32_t, float) override;
    YOSBOOL OnUp(float x, float y, uint32_t, uint32_t, float, YOMObject** out) override;
    YOSRECT GetBounds(YOSTransform* transform) override;
    YOSBOOL Draw(YGSGraphics* graphics, uint32_t) override;
    uint32_t GetPointCount() override { return 0; }
    const YOSPOINT* GetPoints() override { return nullptr; }
    float GetLineWidth() override { return 0.0f; }
    YOSBOOL SetLineWidth(float) override { return 0; }
    uint32_t GetLineColor() override { return 0xFF000000u; }
    YOSBOOL SetLineColor(uint32_t) override { return 0; }
    uint32_t GetLineStyle() override { return 0; }
    YOSBOOL SetLineStyle(uint32_t) override { return 0; }
    uint32_t GetFillColor() override { return 0xFF000000u; }
    YOSBOOL SetFillColor(uint32_t) override { return 0; }
    uint32_t GetTransparency() override { return 0; }
    YOSBOOL SetTransparency(uint32_t) override { return 0; }
    YOSBOOL BeginStroke(float x, float y) { return OnDown(x, y, 0, 0, 0); }
    YOSBOOL ContinueStroke(float x, float y) { return OnMove(x, y, 0, 0, 0); }
    YOSBOOL EndStroke(float x, float y) { return OnUp(x, y, 0, 0, 0, nullptr); }
    YOSBOOL DrawFeedback(YGSGraphics* graphics) { return Draw(graphics, 0); }

    // Window events
    void OnEvent(YOSEvent* event) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* window, uint16_t id) override;
    void OnWindowSize(YWSWindow* window) override;
    void OnWindowGroup160Code2(YWSWindow* window) override; // shown or focused
    void OnWindowClose(YWSWindow* window, uint8_t* answer) override;
    void OnWindowClosed(YWSWindow* window) override;
    void OnWindowContextMenu(YWSWindow* window, float x, float y) override;

private:
    ~YSADocumentCameraWindow() override;

    void _CreateToolbar();
    void _MeasureSettingsPanel();
    void _FitDock(float height);
    void _CreatePageView(const std::wstring& title);
    void _SetItem(YSA_VIEW_ITEM item, bool enable);
    void _MarkItem(YSA_VIEW_ITEM item, bool mark);
    bool _IsMarked(YSA_VIEW_ITEM item);
    void _RunCommand(uint32_t code);
    void _SetPageToFrame();
    void _RedrawPage();
    void _RefreshPage();
    void _OpenCamera();
    void _OpenDone(bool opened);
    static uint32_t _OpenOnThread(void* window);
    static uint32_t _OpenReturned(void* window);
    static YOSBOOL _OpenReturnedOnMain(void* window);
    void _ToggleProgram(const wchar_t* sysName);
    void _CancelCapture();
    void _StartWaitTimer();
    void _StopWaitTimer();
    bool _HasPicture();

    std::atomic<int32_t> m_nRefCount{1};
    YDKPtr<YWSWindow> m_oToolbar;
    YDKPtr<YWSWindow> m_oToolsWindow;
    YOSSIZE m_toolbarSize = {0, 0};
    YSAAdvancedSettingsDlg* m_pSettings = nullptr;
    YOSSIZE m_panelSize = {0, 0};
    float m_fContainerHeight = 0;
    bool m_bFitting = false;
    YDKPtr<YWSWindow> m_oDock;
    YDKPtr<YWSWindow> m_oContainer;
    YDKPtr<YDCDocumentCameraDevice> m_oCamera;
    YDKPtr<YOSEventSource> m_oCameraSource;
    YDKPtr<YOSEventSource> m_oManagerSource;
    YDKPtr<YOMDocumentManager> m_oManager;
    YDKPtr<YOMDocument> m_oDocument;
    YDKPtr<YOMView> m_oPageView;
    YDKPtr<YOMPage> m_oPage;
    YDKPtr<YWSWindow> m_oMenu;
    YDKEventManager* m_pEventManager = nullptr;
    uint16_t m_items[YSA_ITEM_COUNT];
    std::map<uint16_t, uint32_t> m_menuCommands;
    YOSRECT m_selection = {0, 0, 0, 0};
    int32_t m_nRotation = 0;
    uint32_t m_nAttached = 0;
    YDKPtr<YGSBitmapImage> m_oWaitImage;
    std::wstring m_status;
    std::wstring m_statusKey;
    YDKPtr<YOSTimerEventSource> m_oWaitTimer;
    YDKPtr<YOSEvent> m_oWaitTick;
    uint32_t m_nSpinnerStep = 0;
    uint32_t m_nRetryTicks = 0;
    uint8_t m_bCapturing = 0;
    uint32_t m_nCameraType = 0;
    uint32_t m_nViewType = 0;
    uint32_t m_nTimerType = 0;
    bool m_bControlAdded = false;
    // The open runs on the event manager's thread; a close asked for
    // meanwhile is done once it has returned.
    bool m_bOpening = false;
    bool m_bCloseWhenOpened = false;
    std::atomic<bool> m_bOpenResult{false};
    std::atomic<int32_t> m_nOpenCall{-1};
    YDKPtr<YDCDocumentCameraDevice> m_oOpening;
    bool m_bDestroying = false;
};
