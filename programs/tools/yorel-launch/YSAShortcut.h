// One shortcut of the launchpad: an application's icon and name, where both
// are drawn, and what a click on it starts or sends. GTK thread.
#pragma once

#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSGeometry.h"

class YGSBitmapImage;
class YGSGraphics;

// The cell: at least this wide, always this high; the icon's square.
constexpr float YSA_SHORTCUT_MIN_WIDTH = 84;
constexpr float YSA_SHORTCUT_HEIGHT = 104;
constexpr float YSA_SHORTCUT_ICON = 64;

class YSAShortcut final : public YDKCounted<YOSInterface>
{
public:
    // The icon may be null (a crossed box stands in).
    explicit YSAShortcut(YGSBitmapImage* icon);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    // Places the cell of that width at (x, y).
    void Update(float width, float height, float x, float y);
    void Draw(YGSGraphics* graphics) const;

    void SetName(const std::wstring& name) { m_name = name; }
    void SetTarget(const std::wstring& target) { m_target = target; }
    void SetSysName(const std::wstring& sysName) { m_sysName = sysName; }
    void SetLaunchText(const std::wstring& text) { m_launchText = text; }
    YGSBitmapImage* GetIcon() const { return m_icon.Get(); }
    const YOSRECT& GetIconRect() const { return m_iconRect; }
    const YOSRECT& GetLabelRect() const { return m_labelRect; }
    const std::wstring& GetName() const { return m_name; }
    const std::wstring& GetTarget() const { return m_target; }
    const std::wstring& GetSysName() const { return m_sysName; }
    const std::wstring& GetLaunchText() const { return m_launchText; }
    // The name as it is drawn: split into two lines at its middle blank.
    std::wstring GetLabel() const;
    // The cell's size for this name: 104 high, at least 84 wide.
    float MeasureWidth() const;

private:
    YDKPtr<YGSBitmapImage> m_icon;
    YOSRECT m_iconRect{};
    std::wstring m_name;
    YOSRECT m_labelRect{};
    std::wstring m_target;
    std::wstring m_sysName;
    std::wstring m_launchText;
};
