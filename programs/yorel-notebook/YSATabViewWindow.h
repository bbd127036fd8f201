// The notebook's docked side panel: one content window at a time inside a
// frame, its name as a title above it, and a row of 32 x 32 buttons along
// the bottom, one per tab.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOMDocumentManager.h"
#include "YOMView.h"

class YGSBitmapImage;
class YGSGraphics;

constexpr uint16_t YSA_NO_TAB = 0xFFFF;

class YSATabViewWindow final : public YDKWindow<YWSWindow>
{
public:
    // manager: not retained; it outlives the tab view.
    YSATabViewWindow(YOMDocumentManager* manager, const wchar_t* title, uint32_t style, float width, float height,
                     uint32_t location, uint32_t allowed, YWSWindow* parent);
    ~YSATabViewWindow() override;

    bool IsValid() const { return m_pWindow != nullptr && !m_oStrip.IsNull(); }

    // Nothing without window, name and icon, or with id 0.
    void AddTab(YOMView* view, YWSWindow* window, const wchar_t* name, YGSBitmapImage* icon, uint16_t id);
    // Nothing past the end or for an icon larger than 32 x 32.
    void InsertTab(uint16_t index, YOMView* view, YWSWindow* window, const wchar_t* name, YGSBitmapImage* icon,
                   uint16_t id);
    bool SelectTab(uint16_t index);
    bool SelectTabById(uint16_t id) { return SelectTab(FindTab(id)); }
    uint16_t FindTab(uint16_t id) const;
    uint16_t GetTabCount() const { return static_cast<uint16_t>(m_tabs.size()); }
    uint16_t GetTabId(uint16_t index) const;
    uint16_t GetCurrentTab() const { return m_nCurrent; }
    uint16_t GetCurrentTabId() const { return GetTabId(m_nCurrent); }
    void RemoveTab(uint16_t id);
    void RemoveAllTabs();

    YWSWindow* GetWindow() const { return m_pWindow; }
    YWSWindow* GetClientWindow() const { return m_oStrip.Get(); }
    YWSWindow* GetTabButton(uint16_t id) const;
    // A copy of the icon the tab was made with; false without such a tab.
    bool GetTabImage(uint16_t id, YGSBitmapImage** out) const;
    // The tab's button shows this icon from now on (the tab keeps the icon
    // it was made with). Nothing without such a tab or an icon.
    void SetTabImage(uint16_t id, YGSBitmapImage* icon);
    // The button's state value (YWS_BUTTON_STATE_*): true when not 0; false
    // and 0 without such a tab.
    bool GetTabButtonState(uint16_t id, uint32_t* value) const;
    void SetTabButtonState(uint16_t id, uint32_t value);

    void OnWindowSize(YWSWindow* window) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowCommand(YWSWindow* window, uint16_t id) override;

private:
    struct Tab
    {
        uint16_t id = 0;
        YDKPtr<YOMView> view;
        YDKPtr<YWSWindow> window;
        std::wstring name;
        YDKPtr<YGSBitmapImage> image;
        YDKPtr<YWSWindow> button;
        // The button's pictures are drawn into these and live with them.
        YDKPtr<YGSGraphics> plainArt;
        YDKPtr<YGSGraphics> checkedArt;
    };
    void _Layout();
    // The button's pictures: the icon centred on the strip's colour, and the
    // same with the foreground picture over it while the tab is current.
    void _SetTabImage(Tab& tab, YGSBitmapImage* icon);
    void _DropTab(Tab& tab);
    const Tab* _FindTab(uint16_t id) const;

    YOMDocumentManager* m_pManager = nullptr;
    YDKPtr<YWSWindow> m_oStrip;
    std::vector<Tab> m_tabs;
    uint16_t m_nCurrent = YSA_NO_TAB;
    std::wstring m_title;
};
