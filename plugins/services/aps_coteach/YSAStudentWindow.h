// One student's view of a collaboration: a page view of the student's own
// copy of the collaboration document, bound to one tablet device. Only that
// device's pen writes there; the view shows whether the student is
// disconnected, away, shaded or paused, draws the student's tool in the
// page's corner, saves the page beside the collaboration document when the
// device goes, and forwards pen input made on the view to the device.
//
// Threads: the GTK thread, except GetDocumentPath, which a device may call
// from its own thread (it reads the own document's path under the lock).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOMView.h"
#include "YOSGeometry.h"
#include "YOSInterface.h"
#include "YSAStudentPen.h"
#include "YTDTablet.h"

class YDKEventManager;
class YGSBitmapImage;
class YOMDocument;
class YOMDocumentManager;
class YOMObject;
class YOMToolObject;
class YOSEventSource;
class YOSTransform;
class YSAStudentToolsWindow;

// Pad commands of a device's pad-button event.
constexpr uint32_t YSA_PAD_COMMAND_LAST_TOOL = 3;
constexpr uint32_t YSA_PAD_COMMAND_UNDO = 7;
constexpr uint32_t YSA_PAD_COMMAND_REDO = 8;
constexpr uint32_t YSA_PAD_COMMAND_PALETTE = 21;
// The longest device name a student's own copy is named with.
constexpr size_t YSA_OWN_NAME_MAX = 64;

class YSAStudentWindow final : public YOSInterface,
                               public YTDDevicePropertyCallback,
                               public YOMPenInputCallback,
                               public YSAStudentPenOwner,
                               public YDKWindow<YWSWindow>
{
public:
    // The device may be null; an empty path starts on a new document.
    YSAStudentWindow(YWSWindow* parent, YTDDevice* device, const wchar_t* collaborationPath, uint8_t padNumber);
    YSAStudentWindow(const YSAStudentWindow&) = delete;
    YSAStudentWindow& operator=(const YSAStudentWindow&) = delete;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    int32_t Retain() override;
    int32_t Release() override;

    // Retained; false and null without a device.
    YOSBOOL GetDevice(YTDDevice** out);
    const std::wstring& GetDeviceName() const { return m_deviceName; }
    // The document manager's current document, retained.
    YOSBOOL GetDocument(YOMDocument** out);

    void AttachDevice(YTDDevice* device);
    void SetConnected(bool connected);
    void SetShade(bool on);
    void SetAwayState(uint32_t state);
    uint32_t GetAwayState() const { return m_nAwayState; }
    void SetPaused(bool on);
    // The page view's tablet tool (the style may be null: the selection).
    void SetPenStyle(YOMToolObject* style, uint32_t toolCode);
    YOMToolObject* GetPenStyle() const { return m_penStyle.Get(); }
    uint32_t GetPenToolCode() const { return m_nPenToolCode; }
    void ToggleStudentTools();
    void ClearPageSelection();
    // The page view's window, retained.
    YOSBOOL GetPageViewWindow(YWSWindow** out);
    void Invalidate();

    // YTDDevicePropertyCallback: the own copy once there is one, else the
    // collaboration document.
    bool GetDocumentPath(std::wstring& path) override;

    // YOMPenInputCallback: pen input on the view, for the device.
    void OnPenInputDown(uint32_t button, float x, float y, uint32_t toolCode, float lineWidth, uint32_t lineColor,
                        uint32_t lineStyle, uint32_t lineEnds, uint32_t fillColor, uint32_t transparency) override;
    void OnPenInputMove(uint32_t button, float x, float y) override;
    void OnPenInputUp(uint32_t button, float x, float y) override;

    // The kit's dispatcher, after the event manager and this window's own
    // events of the document and the device.
    void OnEvent(YOSEvent* event) override;
    void OnWindowSize(YWSWindow* window) override;
    void OnWindowClose(YWSWindow* window, uint8_t* answer) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;

    // For the teacher's window and tests.
    YWSWindow* GetWindow() const { return m_pWindow; }
    YOMView* GetPageView() const { return m_pageView.Get(); }
    YOMDocumentManager* GetDocumentManager() const { return m_manager.Get(); }
    YSAStudentToolsWindow* GetToolsWindow() const { return m_pTools; }
    YOSRECT GetPauseSquare() const { return m_pauseSquare; }
    YOSRECT GetToolSquare() const { return m_toolSquare; }
    bool IsPenDown() const { return m_pen.IsDown(); }
    YOSPOINT GetPenPoint() const { return m_pen.GetLastPoint(); }
    bool IsDisconnected() const { return m_bDisconnected; }
    // Which of the page view and the three overlays shows now.
    bool IsPageShown();
    bool IsDisconnectShown();
    bool IsAwayShown();
    bool IsShadeShown();
    bool HasDeviceTransform() const { return !m_deviceTransform.IsNull(); }

    // The file name part a device name gives a student's own copy: letters,
    // digits, blank, '-' and '_' kept, every other character '_', at most
    // YSA_OWN_NAME_MAX characters.
    static std::wstring OwnNamePart(const std::wstring& deviceName);
    // The own copy of the collaboration document: beside it, the name part
    // before its extension, numbered while such a file exists.
    static std::wstring OwnDocumentPath(const std::wstring& collaborationPath, const std::wstring& deviceName);

private:
    ~YSAStudentWindow() override;

    bool _IsNetworkDevice();
    void _UpdateDeviceTransform();
    void _UpdateOverlays();
    void _OnDocumentEvent(YOSEvent* event, uint32_t code);
    void _OnTabletEvent(YOSEvent* event, uint32_t type);
    bool _IsEditingEnabled();

    // YSAStudentPenOwner
    bool IsPaletteVisible() override;
    void OnPalettePen(uint32_t code, const YTD_TABLET_PEN_RECORD& pen) override;
    void TogglePalette() override { ToggleStudentTools(); }
    void OnPadCommand(uint32_t command) override;
    void OnToolSettings(const YSA_STUDENT_TOOL_SETTINGS& settings) override;
    void _DrawPageOverlays(YOMObject* page, YGSGraphics* graphics);
    void _DrawOverlays(YGSGraphics* graphics, const YOSRECT& pause, const YOSRECT& tool);
    void _DrawToolCursor(YGSGraphics* graphics, const YOSRECT& square);
    void _PaintOverlay(YWSWindow* window, YGSGraphics* graphics, YGSBitmapImage* image);
    YGSBitmapImage* _Image(const wchar_t* name) const;
    bool _Shows(YWSWindow* window);

    std::atomic<int32_t> m_nRefCount{1};
    YDKPtr<YTDDevice> m_device;
    YDKPtr<YOSEventSource> m_deviceSource;
    YSAStudentPen m_pen{nullptr, this};
    YDKEventManager* m_pEventManager = nullptr;
    YDKPtr<YOSTransform> m_deviceTransform;
    YDKPtr<YOMDocumentManager> m_manager;
    YDKPtr<YOMDocument> m_listenedDocument;
    YDKPtr<YWSWindow> m_container;
    YDKPtr<YOMView> m_pageView;
    YDKPtr<YOMToolObject> m_penStyle;
    uint32_t m_nPenToolCode = 0;
    YDKPtr<YWSWindow> m_disconnectWindow;
    bool m_bDisconnected = false;
    YDKPtr<YWSWindow> m_awayWindow;
    bool m_bShaded = false;
    YDKPtr<YWSWindow> m_shadeWindow;
    YSAStudentToolsWindow* m_pTools = nullptr;
    std::map<std::wstring, YDKPtr<YGSBitmapImage>> m_images;
    std::wstring m_deviceName;
    YOSRECT m_pauseSquare = {0, 0, 0, 0};
    YOSRECT m_toolSquare = {0, 0, 0, 0};
    float m_pageWidth = 0;
    float m_pageHeight = 0;
    bool m_bPaused = false;
    std::wstring m_collaborationPath;
    std::wstring m_ownPath;
    uint32_t m_nAwayState = 0;
    std::mutex m_pathLock;
    uint8_t m_nPadNumber;
    uint32_t m_nTabletType = 0;
    uint32_t m_nDeviceType = 0;
    uint32_t m_nDocumentType = 0;
};
