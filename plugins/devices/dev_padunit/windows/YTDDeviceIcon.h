// One tile of the hand-off window: a tablet's picture (or none), the
// teacher's badge when it stands for the teacher, and its label under it.
// Used on the GTK thread only.
#pragma once

#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSGeometry.h"

class YGSBitmapImage;
class YGSGraphics;
class YTDDevice;

// A picture is 64 pixels square; the label takes 40 below it, 20 wider on
// each side.
constexpr float YTD_ICON_IMAGE_SIZE = 64.0f;
constexpr float YTD_ICON_LABEL_HEIGHT = 40.0f;
constexpr float YTD_ICON_LABEL_MARGIN = 20.0f;

class YTDDeviceIcon final : public YDKCounted<YOSInterface>
{
public:
    // The device is not retained (the window drops the icon on the device's
    // removal); null for the teacher placeholder. teacher: the icon stands
    // for the teacher (the placeholder, or a device in teacher mode).
    YTDDeviceIcon(YTDDevice* device, YGSBitmapImage* image, const std::wstring& label, bool teacher);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Places the icon in a cell of that width at (x, y): the picture's box
    // 64 high, narrowed to 64 and centred when the cell is wider; the label's
    // box under it.
    void Place(float x, float y, float cellWidth);
    // The union of both boxes.
    YOSRECT GetExtent() const;
    bool Contains(float x, float y) const;
    // The picture scaled into its box (a grey outline without one), the
    // badge at its bottom-left corner for the teacher, the label in white.
    void Draw(YGSGraphics* graphics, const wchar_t* face) const;

    YTDDevice* GetDevice() const { return m_pDevice; }
    bool IsTeacher() const { return m_bTeacher; }
    bool IsPlaceholder() const { return m_pDevice == nullptr; }
    bool HasImage() const { return !m_oImage.IsNull(); }
    const std::wstring& GetLabel() const { return m_label; }
    const YOSRECT& GetImageBox() const { return m_imageBox; }
    const YOSRECT& GetLabelBox() const { return m_labelBox; }

private:
    ~YTDDeviceIcon() override = default;

    YTDDevice* const m_pDevice;
    YDKPtr<YGSBitmapImage> m_oImage;
    YDKPtr<YGSBitmapImage> m_oBadge;
    const std::wstring m_label;
    const bool m_bTeacher;
    YOSRECT m_imageBox = {0, 0, 0, 0};
    YOSRECT m_labelBox = {0, 0, 0, 0};
};
