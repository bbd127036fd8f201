/*
 * Runs the palette a student opens in place of the page view: it keeps settings per tool, reacts
 * to the pen and paints itself. Pen points come in tablet units, are mapped by m_transform and,
 * when the pen lifts, are looked up in m_buttons; a hit changes m_settings and can give the owner
 * a new pen style. UpdateToolImages then recolours the images that _PaintButtons draws. Resize
 * rebuilds the buttons and the transform together, so hit testing and painting share the same
 * rectangles.
 */
#include "YSAStudentToolsWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YOMCodes.h"
#include "YOSSystem.h"
#include "YSACoteachGlobals.h"
#include "YSAStudentWindow.h"
#include "YSATintImage.h"
#include "YTDTablet.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMInteraction.h"
#include "yom/YOMObjectModel.h"

namespace
{
constexpr uint32_t kPaletteStyle = 0x15000;
constexpr uint32_t kPaletteBackground = 0xFFB6BFCE;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kHighlighterYellow = 0xFFFFFF00;

// Widths of buttons 5 to 8: pen and highlighter, eraser.
constexpr float kWidths[4] = {5, 10, 20, 30};
constexpr float kEraserWidths[4] = {10, 20, 50, 200};
constexpr uint32_t kColors[12] = {0xFF000000, 0xFFFF0000, 0xFF7CFC00, 0xFF0000FF, 0xFFFFFFFF, 0xFFFFFF00,
                                  0xFFFF8C00, 0xFFA020F0, 0xFF8B4513, 0xFF7F7F7F, 0xFF1DACD6, 0xFFFF1493};

// Entries 10 to 13 must stay the four line widths, because WidthImageName counts from 10: i = 2
// gives entry 12, IMAGE_STUDENT_TOOLS_LINE_WIDTH_3. A name put in before them would shift that.
const wchar_t* const kPaletteImageNames[] = {
    L"IMAGE_SELECTION_ICON",
    L"IMAGE_SELECTION_TOOL",
    L"IMAGE_ERASER",
    L"IMAGE_STUDENT_TOOLS_SELECTED_TOOL",
    L"IMAGE_STUDENT_TOOLS_COLOR_MASK",
    L"IMAGE_PEN_MASK",
    L"IMAGE_HIGHLIGHTER_MASK",
    L"IMAGE_OVERLAY_PEN_MASK",
    L"IMAGE_OVERLAY_HIGHLIGHTER_MASK",
    L"IMAGE_OVERLAY_COLOR_MASK",
    L"IMAGE_STUDENT_TOOLS_LINE_WIDTH_1",
    L"IMAGE_STUDENT_TOOLS_LINE_WIDTH_2",
    L"IMAGE_STUDENT_TOOLS_LINE_WIDTH_3",
    L"IMAGE_STUDENT_TOOLS_LINE_WIDTH_4",
    L"IMAGE_STUDENT_TOOLS_OK",
    L"IMAGE_STUDENT_TOOLS_DIVIDER",
};

const wchar_t* WidthImageName(uint32_t i)
{
    return kPaletteImageNames[10 + i];
}


// The width button of a width: exact values of the tool's table only.
uint32_t WidthButton(uint32_t tool, float width, uint32_t kept)
{
    // Width 20 is the third button for the pen but the second for the eraser. A width that isn't
    // in the table, such as 12, leaves the button that was marked before.
    const float* table = tool == YSA_STUDENT_TOOL_ERASER ? kEraserWidths : kWidths;
    for (uint32_t i = 0; i < 4; ++i)
        if (table[i] == width)
            return YSA_STUDENT_BUTTON_WIDTH_FIRST + i;
    return kept;
}
} // namespace

YSAStudentToolsWindow::YSAStudentToolsWindow(YWSWindow* parent, YSAStudentWindow* owner, float surfaceWidth,
                                             float surfaceHeight)
    : m_pOwner(owner), m_surfaceWidth(surfaceWidth), m_surfaceHeight(surfaceHeight)
{
    // Filled before anything can fail, so GetToolSettings answers even without a window. The three
    // drawing tools start with a width from their table, so there is a button to mark: 5 is the
    // first, 20 and 50 are the third.
    m_settings[YSA_STUDENT_TOOL_SELECTION] = {0, 0, 0, 0, YOM_TOOL_SELECTION};
    m_settings[YSA_STUDENT_TOOL_PEN] = {5, 0xFF000000, 255, 0, YOM_TOOL_PEN};
    m_settings[YSA_STUDENT_TOOL_HIGHLIGHTER] = {20, kHighlighterYellow, 127, 0, YOM_TOOL_HIGHLIGHTER};
    m_settings[YSA_STUDENT_TOOL_ERASER] = {50, kWhite, 255, 0, YOM_TOOL_ERASER};
    if (g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"Student Tools", 0, 0, 0, 0, kPaletteStyle, 0, parent, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    m_pWindow->Show(0);
    m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
    for (const wchar_t* name : kPaletteImageNames)
    {
        YDKPtr<YGSBitmapImage> image;
        if (YSACoteachImage(name, &image))
            m_images[name] = image;
    }
    m_penImage = YDKPtr<YGSBitmapImage>(_Image(L"IMAGE_PEN_MASK"));
    m_highlighterImage = YSATintImage(_Image(L"IMAGE_HIGHLIGHTER_MASK"), kHighlighterYellow);
    for (uint32_t i = 0; i < 4; ++i)
    {
        m_widthImages[i] = YDKPtr<YGSBitmapImage>(_Image(WidthImageName(i)));
        m_whiteWidthImages[i] = YSATintImage(_Image(WidthImageName(i)), kWhite);
    }
    for (uint32_t i = 0; i < 12; ++i)
        m_swatches[i] = YSATintImage(_Image(L"IMAGE_STUDENT_TOOLS_COLOR_MASK"), kColors[i]);
    // Gives each button id a rectangle, though one of no size, before the first real size arrives.
    Resize(0, 0);
}

// The listener comes off first, so that Destroy can't call back into an object on its way out.
YSAStudentToolsWindow::~YSAStudentToolsWindow()
{
    if (m_pWindow != nullptr)
    {
        if (m_pListener != nullptr)
            m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
}

YOSBOOL YSAStudentToolsWindow::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSInterface>(this, id, out);
}

int32_t YSAStudentToolsWindow::Retain()
{
    return ++m_nRefCount;
}

int32_t YSAStudentToolsWindow::Release()
{
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

YGSBitmapImage* YSAStudentToolsWindow::_Image(const wchar_t* name) const
{
    const auto found = m_images.find(name);
    return found != m_images.end() ? found->second.Get() : nullptr;
}

void YSAStudentToolsWindow::SelectTool(uint32_t tool)
{
    if (tool == m_nCurrentTool || tool < YSA_STUDENT_TOOL_SELECTION || tool > YSA_STUDENT_TOOL_ERASER)
        return;
    if (m_nCurrentTool == YSA_STUDENT_TOOL_SELECTION && m_pOwner != nullptr)
        m_pOwner->ClearPageSelection();
    // Set here as well because _ApplyPenInfo leaves it alone for the selection tool.
    // UpdateToolImages comes last: it takes its tint from the style that _ApplyPenInfo has just
    // given the owner.
    m_nCurrentTool = tool;
    _ApplyPenInfo(m_settings[tool], tool);
    UpdateToolImages();
}

// For the selection tool, or without an object factory, style stays null; the owner gets that null
// with the tool code, and no width button is marked.
void YSAStudentToolsWindow::_ApplyPenInfo(const YOM_INPUT_PEN_INFO& info, uint32_t tool)
{
    YDKPtr<YOMToolObject> style;
    YDKPtr<YOMObjectFactory> factory = YSACoteachObjectFactory();
    if (info.toolCode == YOM_TOOL_SELECTION || factory.IsNull())
        m_nWidthButton = 0;
    else
    {
        factory->CreateInkTool(info.lineWidth, info.lineColor, info.opacity, info.lineStyle, 0, &style);
        m_nCurrentTool = tool;
        m_nWidthButton = WidthButton(tool, info.lineWidth, m_nWidthButton);
    }
    if (m_pOwner != nullptr)
        m_pOwner->SetPenStyle(style, info.toolCode);
}

// Gives the owner a style with a new width and colour, copying opacity, line style and fill from
// the old one. If there is no old style, or the new one can't be made, nothing changes. Finding an
// old style proves that m_pOwner is set, so it is used unchecked at the end.
void YSAStudentToolsWindow::_RemakeStyle(float width, uint32_t color)
{
    YOMToolObject* old = m_pOwner != nullptr ? m_pOwner->GetPenStyle() : nullptr;
    YDKPtr<YOMObjectFactory> factory = YSACoteachObjectFactory();
    if (old == nullptr || factory.IsNull())
        return;
    // A new tool object: the page view may hold the old one for a stroke.
    YDKPtr<YOMToolObject> style;
    if (!factory->CreateInkTool(width, color, old->GetTransparency(), old->GetLineStyle(), 0, &style) ||
        style.IsNull())
        return;
    style->SetFillColor(old->GetFillColor());
    m_pOwner->SetPenStyle(style, m_pOwner->GetPenToolCode());
}

// Property 0 is the width and 1 the colour; other numbers are ignored. Only the current tool's
// stored settings change, the owner's pen style is not touched here.
void YSAStudentToolsWindow::SetToolProperty(uint32_t which, uint32_t value)
{
    const auto found = m_settings.find(m_nCurrentTool);
    if (found == m_settings.end())
        return;
    if (which == 0)
    {
        float width = 0;
        // The width arrives as the bits of a float in an integer, so 0x41200000 is 10; memcpy
        // reads it without breaking the aliasing rules.
        std::memcpy(&width, &value, sizeof(width));
        if (std::isfinite(width) && width > 0)
            found->second.lineWidth = width;
    }
    else if (which == 1)
    {
        found->second.lineColor = value;
        _InvalidateOwner();
    }
}

uint32_t YSAStudentToolsWindow::GetCurrentColor() const
{
    const auto found = m_settings.find(m_nCurrentTool);
    return found != m_settings.end() ? found->second.lineColor : 0xFF000000;
}

bool YSAStudentToolsWindow::GetToolSettings(uint32_t tool, YOM_INPUT_PEN_INFO* out) const
{
    const auto found = m_settings.find(tool);
    if (found == m_settings.end() || out == nullptr)
        return false;
    *out = found->second;
    return true;
}

bool YSAStudentToolsWindow::IsVisible()
{
    return m_pWindow != nullptr && m_pWindow->IsVisible();
}

void YSAStudentToolsWindow::_InvalidateOwner()
{
    if (m_pOwner != nullptr)
        m_pOwner->Invalidate();
}

void YSAStudentToolsWindow::_Invalidate(const YOSRECT* rect)
{
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(0, rect);
}

// Palette and page view take turns: whichever opens, the other is hidden first. Without a page
// window the palette still toggles.
void YSAStudentToolsWindow::ToggleVisible()
{
    if (m_pWindow == nullptr || m_pOwner == nullptr)
        return;
    YDKPtr<YWSWindow> page;
    m_pOwner->GetPageViewWindow(&page);
    if (m_pWindow->IsVisible())
    {
        m_pWindow->Show(0);
        if (!page.IsNull())
            page->Show(1);
        _InvalidateOwner();
    }
    else
    {
        if (!page.IsNull())
            page->Show(0);
        m_pWindow->Show(1);
        _Invalidate(nullptr);
    }
}

// Buttons act where the pen lifts; a pen down does nothing here. Reports from an interactive
// device and points that are no number are dropped.
void YSAStudentToolsWindow::OnPenEvent(uint32_t code, const YTD_TABLET_PEN_RECORD& event)
{
    if (event.device == nullptr || event.device->IsInteractive())
        return;
    YOSPOINT point = {event.x, event.y};
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return;
    if (!m_transform.IsNull())
        m_transform->TransformPoint(point);
    if (code == YTD_PEN_UP)
    {
        if (HitTestButton(point.x, point.y) == YSA_STUDENT_BUTTON_OK)
            ToggleVisible();
        UpdateToolImages();
        _Invalidate(nullptr);
    }
    else if (code == YTD_PEN_MOVE)
    {
        if (event.buttons == YSA_PEN_BUTTON_PALETTE)
        {
            ToggleVisible();
            return;
        }
        YGSBitmapImage* pointer = _Image(L"IMAGE_SELECTION_ICON");
        if (pointer == nullptr)
            return;
        const float w = static_cast<float>(pointer->GetWidth()) + 2, h = static_cast<float>(pointer->GetHeight()) + 2;
        // The old place is repainted too, or the pointer would leave a trail, so m_hover changes
        // only after both rectangles are made. The 2 added is a margin: a pointer 32 wide at x =
        // 100 repaints 100 to 134.
        const YOSRECT before = {m_hover.x, m_hover.y, m_hover.x + w, m_hover.y + h};
        const YOSRECT after = {point.x, point.y, point.x + w, point.y + h};
        _Invalidate(&before);
        _Invalidate(&after);
        m_hover = point;
    }
}

// Does more than test: it applies the button under the point. It returns the id, or 0 when no
// button is hit or the current tool has no use for it, such as a width for selection or a colour
// for the eraser. The OK button changes nothing here; OnPenEvent acts on its id.
uint32_t YSAStudentToolsWindow::HitTestButton(float x, float y)
{
    uint32_t id = 0;
    for (const auto& button : m_buttons)
        if (YDKPointInRect(x, y, button.first.left, button.first.top, button.first.right, button.first.bottom))
        {
            id = button.second;
            break;
        }
    if (id >= YSA_STUDENT_TOOL_SELECTION && id <= YSA_STUDENT_TOOL_ERASER)
        SelectTool(id);
    else if (id >= YSA_STUDENT_BUTTON_WIDTH_FIRST && id <= YSA_STUDENT_BUTTON_WIDTH_LAST)
    {
        if (m_nCurrentTool == YSA_STUDENT_TOOL_SELECTION)
            return 0;
        const bool eraser = m_nCurrentTool == YSA_STUDENT_TOOL_ERASER;
        // With the eraser, the third button stores 50 and makes the pen style 100 wide; with the
        // pen, both are 20.
        const float width = (eraser ? kEraserWidths : kWidths)[id - YSA_STUDENT_BUTTON_WIDTH_FIRST];
        YOM_INPUT_PEN_INFO& info = m_settings[m_nCurrentTool];
        info.lineWidth = width;
        // The eraser rubs out twice its stored width.
        YOMToolObject* style = m_pOwner != nullptr ? m_pOwner->GetPenStyle() : nullptr;
        if (style != nullptr)
            _RemakeStyle(eraser ? 2 * width : width, style->GetLineColor());
        m_nWidthButton = id;
    }
    else if (id >= YSA_STUDENT_BUTTON_COLOR_FIRST && id <= YSA_STUDENT_BUTTON_COLOR_LAST)
    {
        if (m_nCurrentTool == YSA_STUDENT_TOOL_SELECTION || m_nCurrentTool == YSA_STUDENT_TOOL_ERASER)
            return 0;
        const uint32_t color = kColors[id - YSA_STUDENT_BUTTON_COLOR_FIRST];
        m_settings[m_nCurrentTool].lineColor = color;
        YOMToolObject* style = m_pOwner != nullptr ? m_pOwner->GetPenStyle() : nullptr;
        if (style != nullptr)
            _RemakeStyle(style->GetLineWidth(), color);
    }
    return id;
}

// m_nCurrentColor is the colour last tinted with; while the current tool's colour equals it, the
// images are left as they are.
void YSAStudentToolsWindow::UpdateToolImages()
{
    if (m_nCurrentTool == YSA_STUDENT_TOOL_SELECTION)
        return;
    const auto found = m_settings.find(m_nCurrentTool);
    if (found == m_settings.end() || found->second.lineColor == m_nCurrentColor)
        return;
    m_nCurrentColor = found->second.lineColor;
    if (m_nCurrentTool == YSA_STUDENT_TOOL_PEN)
        m_penImage = YSATintImage(_Image(L"IMAGE_PEN_MASK"), m_nCurrentColor);
    else if (m_nCurrentTool == YSA_STUDENT_TOOL_HIGHLIGHTER)
        m_highlighterImage = YSATintImage(_Image(L"IMAGE_HIGHLIGHTER_MASK"), m_nCurrentColor);
    YOMToolObject* style = m_pOwner != nullptr ? m_pOwner->GetPenStyle() : nullptr;
    uint32_t tint = kHighlighterYellow;
    if (style != nullptr)
    {
        const uint32_t color = style->GetLineColor();
        // The style's opacity goes into the top byte, held to 255 because higher bits would be
        // lost in the shift: 127 with 0xFFFFFF00 gives 0x7FFFFF00. White stays opaque.
        tint = color == kWhite ? kWhite : ((std::min<uint32_t>(style->GetTransparency(), 255) << 24) | (color & 0xFFFFFF));
    }
    for (uint32_t i = 0; i < 4; ++i)
        m_widthImages[i] = YSATintImage(_Image(WidthImageName(i)), tint);
}

bool YSAStudentToolsWindow::GetButtonRect(uint32_t id, YOSRECT* out) const
{
    for (const auto& button : m_buttons)
        if (button.second == id)
        {
            if (out != nullptr)
                *out = button.first;
            return true;
        }
    return false;
}

YGSBitmapImage* YSAStudentToolsWindow::GetToolImage(uint32_t tool) const
{
    switch (tool)
    {
    case YSA_STUDENT_TOOL_SELECTION:
        return _Image(L"IMAGE_SELECTION_TOOL");
    case YSA_STUDENT_TOOL_PEN:
        return m_penImage.Get();
    case YSA_STUDENT_TOOL_HIGHLIGHTER:
        return m_highlighterImage.Get();
    case YSA_STUDENT_TOOL_ERASER:
        return _Image(L"IMAGE_ERASER");
    default:
        return nullptr;
    }
}

void YSAStudentToolsWindow::_LayoutButtons(float width, float height)
{
    m_buttons.clear();
    // Everything is measured in s, a tenth of the shorter side, with half an s between buttons:
    // four columns take 5.5 s, and five rows plus OK are centred as 8.5 s. In 800 x 600, s is 60,
    // the first button is at (235, 45) and the next in its row at (325, 45).
    const float s = std::min(0.1f * height, 0.1f * width);
    const float x0 = (width - 5.5f * s) / 2, y0 = (height - 8.5f * s) / 2;
    for (uint32_t r = 0; r < 5; ++r)
        for (uint32_t c = 0; c < 4; ++c)
        {
            const float x = x0 + 1.5f * s * c, y = y0 + 1.5f * s * r;
            // Ids go by row from 1, so r = 1, c = 2 is 1 + 4 + 2 = 7, a width button. Painting and
            // hit testing depend on this order.
            m_buttons.push_back({YOSRECT{x, y, x + s, y + s}, 1 + 4 * r + c});
        }
    YGSBitmapImage* ok = _Image(L"IMAGE_STUDENT_TOOLS_OK");
    // OK keeps its image's proportions and is square without one. At s = 60 it is 48 high; an
    // image twice as wide as high makes it 96 wide, at left = 352 in a palette of 800.
    const float okHeight = s / 1.25f;
    const float ratio =
        ok != nullptr && ok->GetHeight() > 0 ? static_cast<float>(ok->GetWidth()) / ok->GetHeight() : 1.0f;
    const float okWidth = okHeight * ratio, top = y0 + 7.5f * s, left = (width - okWidth) / 2;
    m_buttons.push_back({YOSRECT{left, top, left + okWidth, top + okHeight}, YSA_STUDENT_BUTTON_OK});
}

// Maps the tablet's surface onto the palette: with a surface of 1000 x 500 and a palette of 500 x
// 400, the point (200, 100) becomes (100, 80). When no transform is made, OnPenEvent uses the
// points as they are.
void YSAStudentToolsWindow::_UpdateTransform(float width, float height)
{
    m_transform.Release();
    // A tablet without a surface size maps nothing.
    if (g_oGeometryFactory.IsNull() || !(m_surfaceWidth > 0) || !(m_surfaceHeight > 0))
        return;
    if (g_oGeometryFactory->CreateTranslation(0, 0, &m_transform) && !m_transform.IsNull())
        m_transform->SetScale(width / m_surfaceWidth, height / m_surfaceHeight);
}

void YSAStudentToolsWindow::OnEvent(YOSEvent* event)
{
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YSAStudentToolsWindow::OnWindowClose(YWSWindow* window, uint8_t* answer)
{
    if (window != m_pWindow || m_pWindow == nullptr || answer == nullptr)
        return;
    if (!g_oSystem.IsNull() && !g_oSystem->IsIdle())
        *answer = 1;
}

void YSAStudentToolsWindow::OnWindowSize(YWSWindow* window)
{
    if (window != m_pWindow || m_pWindow == nullptr)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    if (width > 0 && height > 0 && (width != m_width || height != m_height))
        Resize(width, height);
}

void YSAStudentToolsWindow::Resize(float width, float height)
{
    if (m_pWindow == nullptr || !(width >= 0) || !(height >= 0))
        return;
    // Stored before SetBounds, so that a size event raised by it finds nothing new in OnWindowSize
    // and doesn't resize again.
    m_width = width;
    m_height = height;
    m_pWindow->SetBounds(0, 0, width, height);
    _LayoutButtons(width, height);
    _UpdateTransform(width, height);
}

void YSAStudentToolsWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top,
                                         int32_t right, int32_t bottom)
{
    if (window != m_pWindow || m_pWindow == nullptr || graphics == nullptr)
        return;
    graphics->FillRectangle(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                            static_cast<float>(bottom), kPaletteBackground);
    const YOSBOOL antialias = graphics->GetAntialias();
    graphics->SetAntialias(1);
    _PaintButtons(graphics);
    graphics->SetAntialias(antialias);
}

// Draws the divider below a row, given the row's leftmost button. In a palette 800 wide with a
// button of 60 at (235, 45), m is 16, so the strip runs from 219 to 581 and starts at 117, between
// the button's end at 105 and the next row at 135. An image 20 times as wide as high makes it 581
// / 36, about 16, high.
void YSAStudentToolsWindow::_DrawDivider(YGSGraphics* graphics, const YOSRECT& first)
{
    YGSBitmapImage* divider = _Image(L"IMAGE_STUDENT_TOOLS_DIVIDER");
    if (divider == nullptr || divider->GetHeight() == 0)
        return;
    const float h = first.bottom - first.top, m = 0.02f * m_width;
    const float ratio = static_cast<float>(divider->GetWidth()) / divider->GetHeight();
    const float x2 = first.left + 5.5f * h + m, top = first.top + 1.2f * h;
    // The strip's height is its right edge over (m + iw / ih), as the
    // palette has always drawn it.
    const YOSRECT strip = {first.left - m, top, x2, top + x2 / (m + ratio)};
    graphics->FillRectangle(strip.left, strip.top, strip.right, strip.bottom, kPaletteBackground);
    YSADrawImageIn(graphics, divider, strip);
}

// Leaves out the buttons HitTestButton would refuse: widths and colours for selection, colours for
// the eraser. Later images lie over earlier ones, so the order within a button matters, and the
// pen's pointer comes last, on top.
void YSAStudentToolsWindow::_PaintButtons(YGSGraphics* graphics)
{
    const bool selection = m_nCurrentTool == YSA_STUDENT_TOOL_SELECTION;
    const bool eraser = m_nCurrentTool == YSA_STUDENT_TOOL_ERASER;
    for (const auto& button : m_buttons)
    {
        const YOSRECT& r = button.first;
        const uint32_t id = button.second;
        if (id == YSA_STUDENT_TOOL_SELECTION)
        {
            _DrawDivider(graphics, r);
            YSADrawImageIn(graphics, _Image(L"IMAGE_SELECTION_TOOL"), r);
        }
        else if (id == YSA_STUDENT_TOOL_PEN)
        {
            YSADrawImageIn(graphics, m_penImage, r);
            YSADrawImageIn(graphics, _Image(L"IMAGE_OVERLAY_PEN_MASK"), r);
        }
        else if (id == YSA_STUDENT_TOOL_HIGHLIGHTER)
        {
            YSADrawImageIn(graphics, m_highlighterImage, r);
            YSADrawImageIn(graphics, _Image(L"IMAGE_OVERLAY_HIGHLIGHTER_MASK"), r);
        }
        else if (id == YSA_STUDENT_TOOL_ERASER)
            YSADrawImageIn(graphics, _Image(L"IMAGE_ERASER"), r);
        else if (id >= YSA_STUDENT_BUTTON_WIDTH_FIRST && id <= YSA_STUDENT_BUTTON_WIDTH_LAST)
        {
            if (selection)
                continue;
            if (id == YSA_STUDENT_BUTTON_WIDTH_FIRST)
                _DrawDivider(graphics, r);
            const uint32_t i = id - YSA_STUDENT_BUTTON_WIDTH_FIRST;
            // The tinted width image may be translucent, so the highlighter gets a white one
            // beneath it, which keeps the palette's background from mixing in.
            if (m_nCurrentTool == YSA_STUDENT_TOOL_HIGHLIGHTER)
                YSADrawImageIn(graphics, m_whiteWidthImages[i], r);
            YSADrawImageIn(graphics, m_widthImages[i], r);
        }
        else if (id >= YSA_STUDENT_BUTTON_COLOR_FIRST && id <= YSA_STUDENT_BUTTON_COLOR_LAST)
        {
            if (selection || eraser)
                continue;
            // The first button of the fifth row, 1 + 4 * 4, so this divider separates the colours
            // from OK.
            if (id == 17)
                _DrawDivider(graphics, r);
            YSADrawImageIn(graphics, m_swatches[id - YSA_STUDENT_BUTTON_COLOR_FIRST], r);
            YSADrawImageIn(graphics, _Image(L"IMAGE_OVERLAY_COLOR_MASK"), r);
        }
        else if (id == YSA_STUDENT_BUTTON_OK)
            YSADrawImageIn(graphics, _Image(L"IMAGE_STUDENT_TOOLS_OK"), r);
        // Marks both the current tool and its width. m_nWidthButton is 0 for selection, an id that
        // no button has. Around a button of 60 the mark grows by 6 on each side, to 72.
        if (id == m_nCurrentTool || id == m_nWidthButton)
        {
            const float grow = 0.1f * std::min(r.right - r.left, r.bottom - r.top);
            YSADrawImageIn(graphics, _Image(L"IMAGE_STUDENT_TOOLS_SELECTED_TOOL"),
                       YOSRECT{r.left - grow, r.top - grow, r.right + grow, r.bottom + grow});
        }
    }
    if (YGSBitmapImage* pointer = _Image(L"IMAGE_SELECTION_ICON"))
        graphics->DrawImage(pointer, m_hover.x, m_hover.y);
}
