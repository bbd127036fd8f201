// A student's tool palette: opened from the student's tablet over the page
// view and worked with the same pen. It keeps the pen settings of the four
// tools (selection, pen, highlighter, eraser), offers four widths, twelve
// colours and OK, and hands the chosen tool's stroke style and code to its
// student view. GTK thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOSGeometry.h"
#include "YOSInterface.h"

class YDKEventManager;
class YGSBitmapImage;
class YOSTransform;
class YSAStudentWindow;
struct YTD_TABLET_PEN_RECORD;

// The pen settings of one palette tool.
struct YOM_INPUT_PEN_INFO
{
    float lineWidth;
    uint32_t lineColor;
    uint8_t opacity;
    uint32_t lineStyle;
    uint32_t toolCode;
};

// Palette tools and buttons.
constexpr uint32_t YSA_STUDENT_TOOL_SELECTION = 1;
constexpr uint32_t YSA_STUDENT_TOOL_PEN = 2;
constexpr uint32_t YSA_STUDENT_TOOL_HIGHLIGHTER = 3;
constexpr uint32_t YSA_STUDENT_TOOL_ERASER = 4;
constexpr uint32_t YSA_STUDENT_BUTTON_WIDTH_FIRST = 5;
constexpr uint32_t YSA_STUDENT_BUTTON_WIDTH_LAST = 8;
constexpr uint32_t YSA_STUDENT_BUTTON_COLOR_FIRST = 9;
constexpr uint32_t YSA_STUDENT_BUTTON_COLOR_LAST = 20;
constexpr uint32_t YSA_STUDENT_BUTTON_OK = 21;
// The pad's palette button in a pen move's button word.
constexpr uint32_t YSA_PEN_BUTTON_PALETTE = 4;

class YSAStudentToolsWindow : public YOSInterface, public YDKWindow<YWSWindow>
{
public:
    // The owner is not retained; the surface is the student tablet's
    // writing surface. The palette starts hidden and 0 x 0.
    YSAStudentToolsWindow(YWSWindow* parent, YSAStudentWindow* owner, float surfaceWidth, float surfaceHeight);
    YSAStudentToolsWindow(const YSAStudentToolsWindow&) = delete;
    YSAStudentToolsWindow& operator=(const YSAStudentToolsWindow&) = delete;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    int32_t Retain() override;
    int32_t Release() override;

    // Tools 1 to 4; nothing for the current one or any other value.
    void SelectTool(uint32_t tool);
    // A setting of the current tool reported by the tablet: 0 the width (the
    // word holds a float), 1 the colour. Nothing is applied or redrawn.
    void SetToolProperty(uint32_t which, uint32_t value);
    uint32_t GetCurrentTool() const { return m_nCurrentTool; }
    // The current tool's line colour; 0xFF000000 without settings.
    uint32_t GetCurrentColor() const;
    uint32_t GetCurrentWidthButton() const { return m_nWidthButton; }
    bool GetToolSettings(uint32_t tool, YOM_INPUT_PEN_INFO* out) const;
    void ToggleVisible();
    bool IsVisible();
    // Pen down, up and move of the student's tablet while the palette shows.
    void OnPenEvent(uint32_t code, const YTD_TABLET_PEN_RECORD& event);
    // The button under the point (palette units), acted on; 0 for none.
    uint32_t HitTestButton(float x, float y);
    void UpdateToolImages();
    // The rectangle of a button after the last layout; false when none.
    bool GetButtonRect(uint32_t id, YOSRECT* out) const;
    // The picture a tool button shows now (2 and 3: tinted), not retained.
    YGSBitmapImage* GetToolImage(uint32_t tool) const;
    YWSWindow* GetWindow() const { return m_pWindow; }
    // The palette's size, given by its student view: a hidden window hears
    // of no size of its own.
    void Resize(float width, float height);

    // Kit dispatcher and handlers.
    void OnEvent(YOSEvent* event) override;
    void OnWindowClose(YWSWindow* window, uint8_t* answer) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowSize(YWSWindow* window) override;

private:
    ~YSAStudentToolsWindow() override;

    void _ApplyPenInfo(const YOM_INPUT_PEN_INFO& info, uint32_t tool);
    // A fresh stroke style like the owner's with this width and colour,
    // handed to the owner.
    void _RemakeStyle(float width, uint32_t color);
    void _LayoutButtons(float width, float height);
    void _UpdateTransform(float width, float height);
    void _PaintButtons(YGSGraphics* graphics);
    void _DrawDivider(YGSGraphics* graphics, const YOSRECT& first);
    void _InvalidateOwner();
    YGSBitmapImage* _Image(const wchar_t* name) const;
    void _Invalidate(const YOSRECT* rect);

    std::atomic<int32_t> m_nRefCount{1};
    YSAStudentWindow* m_pOwner;
    YDKEventManager* m_pEventManager = nullptr;
    float m_surfaceWidth;
    float m_surfaceHeight;
    YDKPtr<YOSTransform> m_transform;
    std::map<std::wstring, YDKPtr<YGSBitmapImage>> m_images;
    YDKPtr<YGSBitmapImage> m_penImage;
    YDKPtr<YGSBitmapImage> m_highlighterImage;
    YDKPtr<YGSBitmapImage> m_widthImages[4];
    YDKPtr<YGSBitmapImage> m_whiteWidthImages[4];
    YDKPtr<YGSBitmapImage> m_swatches[12];
    // In layout order, which the hit test and the painting walk.
    std::vector<std::pair<YOSRECT, uint32_t>> m_buttons;
    YOSPOINT m_hover = {-1, -1};
    uint32_t m_nCurrentTool = YSA_STUDENT_TOOL_PEN;
    std::map<uint32_t, YOM_INPUT_PEN_INFO> m_settings;
    uint32_t m_nWidthButton = YSA_STUDENT_BUTTON_WIDTH_FIRST;
    uint32_t m_nCurrentColor = 0xFF000000;
    float m_width = 0;
    float m_height = 0;
};
