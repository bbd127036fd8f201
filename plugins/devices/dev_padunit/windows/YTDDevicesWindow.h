// The hand-off window: a small undecorated popup centred on the screen with
// one icon per tablet, the teacher's first, 32 to a page with arrows; a click
// on a tablet's icon gives that tablet control of the board and hides it.
//
// Made, used and destroyed on the GTK thread. The manager's device events
// reach it through its kit event manager, and the hand-off command's toggle
// from any thread through a posted call (PostToggle).
#pragma once

#include <mutex>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YTDDeviceIcon.h"
#include "YTDModel.h"

class YDKEventManager;
class YGSBitmapImage;
class YTDDeviceManager;

constexpr uint32_t YTD_ICONS_PER_ROW = 8;
constexpr uint32_t YTD_ICON_ROWS = 4;
constexpr uint32_t YTD_ICONS_PER_PAGE = YTD_ICONS_PER_ROW * YTD_ICON_ROWS;

class YTDDevicesWindow final : public YDKWindow<YWSWindow>, public YTDHandoffTarget
{
public:
    explicit YTDDevicesWindow(YTDDeviceManager* manager);
    ~YTDDevicesWindow() override;
    YTDDevicesWindow(const YTDDevicesWindow&) = delete;
    YTDDevicesWindow& operator=(const YTDDevicesWindow&) = delete;

    bool IsBuilt() const { return m_pWindow != nullptr && m_pEvents != nullptr; }

    // Shows the popup with the manager's tablets (when hidden) or hides it.
    void ShowPopup(bool show);
    bool IsPopupVisible();
    // Any thread: ShowPopup with the opposite of the popup's visibility, on
    // the GTK thread later.
    bool PostToggle() override;

    void OnEvent(YOSEvent* event) override;
    void OnWindowActiveChanged(YWSWindow* sender) override;
    void OnWindowMouseUp(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;

    // What tests read: the popup, its arrows, the page shown and the icons.
    YWSWindow* GetPopup() const { return m_pWindow; }
    YWSWindow* GetNextArrow() const { return m_oNext; }
    YWSWindow* GetPreviousArrow() const { return m_oPrevious; }
    uint32_t GetPage() const { return m_nPage; }
    const std::vector<YDKPtr<YTDDeviceIcon>>& GetIcons() const { return m_icons; }
    float GetWidth() const { return m_fWidth; }
    float GetHeight() const { return m_fHeight; }

private:
    static uint32_t _PostedToggle(void* window);

    YDKPtr<YTDDeviceIcon> _MakeIcon(YTDDevice* device);
    YDKPtr<YTDDeviceIcon> _MakePlaceholder();
    // Inserts the teacher's icon first, appends the others.
    void _AddIcon(const YDKPtr<YTDDeviceIcon>& icon);
    void _OnDeviceAdded(YTDDevice* device);
    void _OnDeviceRemoved(YTDDevice* device);
    int32_t _PlaceholderIndex() const;
    void _Layout();
    void _UpdateArrowsAndTips();
    void _PaintPopup(YGSGraphics* graphics);
    void _PaintArrow(YGSGraphics* graphics, YGSBitmapImage* image, YWSWindow* arrow);
    void _ChangePage(int32_t delta);

    YDKPtr<YTDDeviceManager> m_manager;
    YDKPtr<YOSEventSource> m_managerSource;
    YDKEventManager* m_pEvents = nullptr;
    uint32_t m_nDeviceType = 0;
    YDKPtr<YWSWindow> m_oNext;
    YDKPtr<YWSWindow> m_oPrevious;
    YDKPtr<YGSBitmapImage> m_oHeader;
    YDKPtr<YGSBitmapImage> m_oNextImage;
    YDKPtr<YGSBitmapImage> m_oPreviousImage;
    std::wstring m_noDevices;
    std::wstring m_face;
    std::vector<YDKPtr<YTDDeviceIcon>> m_icons;
    uint32_t m_nPage = 0;
    float m_fWidth = 0;
    float m_fHeight = 0;
    float m_fCellWidth = 0;
    float m_fCellHeight = 0;
    // Hidden when it loses the activation it had.
    bool m_bWasActive = false;
    // PostToggle may come while the window goes.
    std::mutex m_postLock;
};
