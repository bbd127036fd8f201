/*
 * Keeps two boxes for a tile, the picture's and the label's, and answers hit tests, extent queries
 * and drawing from them. Place sets both boxes and may be called again whenever the layout
 * changes; the drawing and query methods only read them. Draw, Contains and GetExtent therefore
 * agree as long as the icon has been placed where it is shown.
 */
#include "YTDDeviceIcon.h"

#include <algorithm>

#include "YDKImage.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr YGSCOLOR kIconGrey = 0xFF808080;
constexpr YGSCOLOR kIconText = 0xFFFFFFFF;
constexpr float kIconFontSize = 12.0f;
} // namespace

YTDDeviceIcon::YTDDeviceIcon(YTDDevice* device, YGSBitmapImage* image, const std::wstring& label, bool teacher)
    : m_pDevice(device), m_oImage(image), m_label(label), m_bTeacher(teacher)
{
    // Fetched whatever the role; Draw shows it for the teacher only and leaves it out when the
    // image is missing.
    YDKGetImage(L"IMAGE_TEACHER", &m_oBadge);
    Place(0, 0, YTD_ICON_IMAGE_SIZE);
}

YOSBOOL YTDDeviceIcon::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

void YTDDeviceIcon::Place(float x, float y, float cellWidth)
{
    float left = x;
    float right = x + cellWidth;
    // In a cell 104 wide at x 23 the picture spans 43 to 107 and the label 23 to 127, filling the
    // cell.
    if (cellWidth > YTD_ICON_IMAGE_SIZE)
    {
        left = x + (cellWidth - YTD_ICON_IMAGE_SIZE) / 2;
        right = left + YTD_ICON_IMAGE_SIZE;
    }
    m_imageBox = {left, y, right, y + YTD_ICON_IMAGE_SIZE};
    m_labelBox = {left - YTD_ICON_LABEL_MARGIN, y + YTD_ICON_IMAGE_SIZE, right + YTD_ICON_LABEL_MARGIN,
                  y + YTD_ICON_IMAGE_SIZE + YTD_ICON_LABEL_HEIGHT};
}

YOSRECT YTDDeviceIcon::GetExtent() const
{
    return {std::min(m_imageBox.left, m_labelBox.left), std::min(m_imageBox.top, m_labelBox.top),
            std::max(m_imageBox.right, m_labelBox.right), std::max(m_imageBox.bottom, m_labelBox.bottom)};
}

bool YTDDeviceIcon::Contains(float x, float y) const
{
    // Right and bottom edges are outside, so touching boxes share no point; the strips beside the
    // picture, above the label's margins, do not hit.
    for (const YOSRECT* box : {&m_imageBox, &m_labelBox})
        if (x >= box->left && x < box->right && y >= box->top && y < box->bottom)
            return true;
    return false;
}

void YTDDeviceIcon::Draw(YGSGraphics* graphics, const wchar_t* face) const
{
    if (graphics == nullptr)
        return;
    const YOSRECT& i = m_imageBox;
    if (!m_oImage.IsNull())
        graphics->DrawImageScaled(m_oImage, i.left, i.top, i.right, i.bottom);
    else
        graphics->DrawRectangle(i.left, i.top, i.right - 1, i.bottom - 1, kIconGrey, 1.0f, YGS_LINE_STYLE_SOLID,
                                YGS_LINE_JOIN_STYLE_MITER);
    if (m_bTeacher && !m_oBadge.IsNull())
    {
        // The badge keeps its own size, so its top is counted up from the picture's bottom.
        const float h = static_cast<float>(m_oBadge->GetHeight());
        graphics->DrawImage(m_oBadge, i.left, i.bottom - h);
    }
    const YOSRECT& l = m_labelBox;
    // A long name is cut with an ellipsis on one line.
    graphics->DrawText(m_label.c_str(), l.left, l.top, l.right, l.bottom, face, kIconFontSize, 0,
                       YGS_TEXT_SINGLE_LINE | YGS_TEXT_ELLIPSIS, YGS_TEXT_ALIGN_CENTER | YGS_TEXT_ALIGN_VCENTER,
                       kIconText);
}
