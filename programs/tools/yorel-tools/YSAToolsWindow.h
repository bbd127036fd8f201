// The floating toolbox of one editor tool set: an undecorated window of
// toolbar rows stacked under a title that drags it and collapses it. Its
// buttons change the tool set's tool or run its commands; the checked
// button follows the tool set's own tool events, never a click.
//
// GTK thread only. Reference counted; the toolbox manager holds one
// reference per toolbox.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOSGeometry.h"
#include "YOSInterface.h"

class YDKEventManager;
class YGSBitmapImage;
class YOMEditorTools;
class YOMWindowManager;
class YSAColorPickerWindow;
class YOSApplication;
class YOSEventHook;
class YOSEventSource;
class YOSXMLElement;
class YWSSliderWindow;

// Drawing property bits of a tool or a selection.
constexpr uint32_t YSA_PROPERTY_LINE_WIDTH = 0x1;
constexpr uint32_t YSA_PROPERTY_LINE_COLOR = 0x2;
constexpr uint32_t YSA_PROPERTY_LINE_STYLE = 0x4;
constexpr uint32_t YSA_PROPERTY_FILL_COLOR = 0x10;
constexpr uint32_t YSA_PROPERTY_TRANSPARENCY = 0x20;
constexpr uint32_t YSA_PROPERTIES_PANEL = 0x37;
// Colour targets; -1 in a call stands for the current one.
constexpr int32_t YSA_COLOR_FILL = 0;
constexpr int32_t YSA_COLOR_LINE = 1;
constexpr int32_t YSA_COLOR_CURRENT = -1;
constexpr uint32_t YSA_SWATCH_NONE = 0x00000000;
constexpr uint32_t YSA_SWATCH_MORE = 0x01000000;

// Where the properties panel puts its squares and swatches for a width.
struct YSA_PANEL_LAYOUT
{
    YOSRECT squares[2]; // fill, line
    YOSRECT swatches[8];
    uint32_t perRow = 1;
    float height = 0;
};
YSA_PANEL_LAYOUT YSAPanelLayout(float width);
// The swatch values, in their order.
extern const uint32_t YSA_SWATCHES[8];
// The slider position a width shows with the eraser's table or another's.
int32_t YSASliderPosition(float width, bool eraser);
float YSASliderWidth(int32_t position, bool eraser);
// The transparency level (0-5) an alpha shows, and each level's alpha.
uint32_t YSATransparencyLevel(uint8_t alpha);
extern const uint8_t YSA_LEVEL_ALPHAS[6];

// The level and command line of an application's "TOOL_MENU" PARAM; false
// when it names no level.
bool YSAReadToolMenu(YOSXMLElement* toolMenu, uint8_t* level, std::wstring* commandLine);
// The first non-empty text or CDATA of the element.
std::wstring YSAElementCharacters(YOSXMLElement* element);
// The picture the application's "ICON" PARAM names in its archive (at most
// 1 MiB, scaled to fit 256 x 256); null when there is none to read.
YDKPtr<YGSBitmapImage> YSALoadApplicationIcon(YOSApplication* application);

// One entry of the applications menu; separators and the sub-menu have
// empty names.
struct YSA_APPLICATION
{
    std::wstring sysName;
    std::wstring commandLine;
};

// Group codes: a tool code with this bit stands for its group's last tool.
constexpr uint32_t YSA_TOOL_GROUP = 0x40000000;
constexpr uint32_t YSA_TOOL_PEN_GROUP = 0x40000002;
constexpr uint32_t YSA_TOOL_SHAPE_GROUP = 0x40000000;
constexpr uint32_t YSA_TOOL_ZOOM_GROUP = 0x40000001;
// The mode every toolbox but the main one gives its tool set: all but
// zoom, text, image and the colour picker.
constexpr uint32_t YSA_OTHER_TOOLBOX_MODE = 0xFFFFF1BD;
// The lowest top of a toolbox the default placement puts.
constexpr float YSA_TOOLBOX_MIN_TOP = 220.0f;

class YSAToolsWindow final : public YDKCounted<YOSInterface>, public YDKWindow<YWSWindow>
{
public:
    // Builds the whole toolbox hidden; ShowWindow shows it.
    YSAToolsWindow(YOMEditorTools* tools, bool mainToolbox);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    // Places the toolbox (the default placement when forced or when no
    // location is stored), keeps it on screen and shows it.
    void ShowWindow(bool force);
    void HideWindow();
    // Writes the position as "Window %d Location" while the window shows.
    void SaveLocation();
    // Saves the location and destroys the window without asking anyone.
    void Close();

    YWSWindow* GetMainWindow() const { return m_pWindow; }
    bool IsMainToolbox() const { return m_bMain; }
    YOMEditorTools* GetEditorTools() const { return m_oTools.Get(); }
    YWSWindow* GetTitle() const { return m_oTitle.Get(); }
    YWSWindow* GetSelectionArea() const { return m_oSelectionArea.Get(); }
    YWSWindow* GetEditArea() const { return m_oEditArea.Get(); }
    // Row windows and row toolbars, area by area in creation order.
    const std::vector<YDKPtr<YWSWindow>>& GetRows() const { return m_rows; }
    uint16_t GetCurrentItem() const { return m_nCurrentItem; }
    uint32_t GetGroupTool(uint32_t group) const;
    uint32_t GetColorTarget() const { return m_nColorTarget; }
    YWSWindow* GetPanel() const { return m_oPanel.Get(); }
    YWSWindow* GetColorArea() const { return m_oColorArea.Get(); }
    YWSWindow* GetPropertiesExArea() const { return m_oPropertiesExArea.Get(); }
    YWSSliderWindow* GetSlider() const { return m_pSlider; }
    YSAColorPickerWindow* GetColorPicker() const { return m_pPicker; }
    YWSWindow* GetApplicationsArea() const { return m_oApplicationsArea.Get(); }
    YWSWindow* GetInteractiveArea() const { return m_oInteractiveArea.Get(); }
    YWSWindow* GetMarkupArea() const { return m_oMarkupArea.Get(); }
    const std::map<uint16_t, YSA_APPLICATION>& GetApplications() const { return m_applications; }
    uint32_t GetCapabilities() const { return m_nCapabilities; }
    uint32_t GetSetValues() const { return m_nSetValues; }
    uint32_t GetColor(int32_t target) const;
    const YSA_PANEL_LAYOUT& GetPanelLayout() const { return m_layout; }
    float FullWidth() const { return m_fullWidth; }
    float FullHeight() const { return m_fullHeight; }
    float CollapsedHeight() const { return m_collapsedHeight; }

    // The events of the tool set, the window system and the interactive
    // system, after the event manager and the window handlers.
    void OnEvent(YOSEvent* event) override;

    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowCommand(YWSWindow* window, uint16_t id) override;
    void OnWindowMouseDown(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseMove(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseUp(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowGroup163Code4(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t,
                               int32_t, uint32_t) override; // double click
    void OnWindowClose(YWSWindow* window, uint8_t* answer) override;
    void OnWindowClosed(YWSWindow* window) override;

    // Tool tables (YSAToolsTables.cpp).
    void SyncTool();
    void ApplyModeMask();
    // The order in which ApplyModeMask looks for an allowed tool.
    static const std::vector<uint32_t>& FallbackTools();
    // Over every toolbar under the window (nothing for null).
    static void CheckItem(YWSWindow* window, uint16_t item, bool state);
    static void EnableItem(YWSWindow* window, uint16_t item, bool state);
    static bool IsItemChecked(YWSWindow* window, uint16_t item);
    static bool IsItemEnabled(YWSWindow* window, uint16_t item);

    // Properties panel (YSAToolsPanel.cpp). With apply the value goes to
    // the tool set (or the selection under the selection tool); without,
    // the panel only shows it.
    void SetColorTarget(int32_t target);
    void SetColor(uint32_t color, bool apply, int32_t target);
    // The colour dialog for the target; its OK applies the colour.
    void ChooseColor(int32_t target);
    void SetLineWidth(float width, bool apply);
    void SetLineStyle(uint32_t style, bool apply);
    void SetTransparency(uint8_t alpha, bool apply);
    void UpdatePropertyState(uint32_t capabilities, uint32_t setValues);
    void SyncSelectionProperties();
    void OnWindowPositionChanged(YWSWindow* window, int32_t position) override;

    // Main toolbox extras (YSAToolsExtras.cpp).
    void UpdateInteractiveItems();
    void UpdateMarkupItems();

private:
    ~YSAToolsWindow() override;

    void _BuildTitle();
    // An area of rows of two buttons from the toolbar resource; rows are
    // toggle rows unless plain (or holding the exception item).
    YDKPtr<YWSWindow> _BuildToolArea(const wchar_t* resource, bool toggleRows, uint16_t exception);
    void _FitAreaRows(YWSWindow* area);
    void _StackArea(YWSWindow* area, float gap, bool lastArea);
    void _Subscribe(bool on);
    void _FillTables();
    bool _IsTitle(YWSWindow* window) const;
    // The child windows whose events the toolbox handles itself.
    std::vector<YWSWindow*> _CallbackWindows() const;
    void _OnToolCommand(uint16_t id);
    // The toolbar item that shows a tool: its group's button, else its own.
    uint16_t _ButtonOf(uint32_t tool) const;
    // Checks the tool's button; answers the button.
    uint16_t _CheckToolButton(uint32_t tool, uint16_t item);
    // The toolbars under the area (null: every row) that hold the item,
    // found once: each look walks every item of every bar through the
    // window system. Forgotten whenever the toolbox adds bars or items.
    const std::vector<YDKPtr<YWSWindow>>& _BarsHolding(YWSWindow* area, uint16_t item);
    void _ForgetBars() { m_barsHolding.clear(); }
    void _BuildPanel();
    void _FillPanelTables();
    // Draws what touches the exposed part (client coordinates).
    void _DrawPanel(YGSGraphics* graphics, const YOSRECT& exposed);
    bool _OnPanelCommand(uint16_t id);
    void _OnPanelMouseDown(float x, float y);
    void _OnPanelDoubleClick(float x, float y);
    bool _IsPanel(YWSWindow* window) const;
    bool _IsSelectionTool() const;
    bool _IsEraserChecked() const;
    // The properties-ex items and the slider, set only when what they were
    // last set to show differs (each set walks the area's bars).
    void _ShowChecked(uint16_t item, bool state);
    void _ShowEnabled(uint16_t item, bool state);
    void _ShowSliderPosition(int32_t position);
    // Whatever may have changed them otherwise: a click, the mode mask, a
    // rebuilt area.
    void _ForgetShownStates();
    void _RepaintSquare(int32_t target);
    void _UpdateColorPickerItem();
    void _OnColorPickerEvent(uint32_t code);
    void _FillExtrasTables();
    void _BuildApplicationsMenu();
    void _FindMarkupApplication();
    void _ReleaseExtras();
    // Takes the toolbox out of the window manager's floating windows.
    void _Unshare();
    void _OnApplicationEvent();
    void _OnInteractiveButton();
    bool _OnExtrasCommand(uint16_t id);

    YDKEventManager* m_pEventManager = nullptr;
    YDKPtr<YOMEditorTools> m_oTools;
    bool m_bMain = false;
    std::vector<YDKPtr<YWSWindow>> m_rows;
    YDKPtr<YWSWindow> m_oTitle;
    YDKPtr<YGSBitmapImage> m_oTitleImage;
    YDKPtr<YWSWindow> m_oSelectionArea;
    YDKPtr<YWSWindow> m_oEditArea;
    YDKPtr<YWSWindow> m_oColorArea;
    YDKPtr<YWSWindow> m_oPanel;
    YWSSliderWindow* m_pSlider = nullptr; // held by the row list
    YDKPtr<YWSWindow> m_oPropertiesExArea;
    YDKPtr<YWSWindow> m_oApplicationsArea;
    YDKPtr<YWSWindow> m_oInteractiveArea;
    YDKPtr<YWSWindow> m_oMarkupArea;
    std::vector<uint16_t> m_emptyAreas; // areas without their toolbar
    // Subscriptions. The tool set's events are handed over on the thread
    // that posts them (no event host thread between it and the GTK thread).
    YDKPtr<YOSEventSource> m_oToolsSource;
    YDKPtr<YOSEventHook> m_oToolsHook;
    YDKPtr<YOSEventSource> m_oScreenSource;
    YDKPtr<YOSEventSource> m_oInteractiveSource;
    // Tables (filled once by the constructor).
    std::map<uint32_t, uint32_t> m_groupTool;          // group code -> its last tool
    std::map<uint16_t, uint16_t> m_groupShown;         // group button -> the member whose picture it shows
    std::map<uint32_t, uint32_t> m_groupOf;            // tool -> its group
    std::map<uint16_t, uint32_t> m_itemTool;           // item -> tool code
    std::map<uint32_t, uint16_t> m_toolItem;           // tool code -> item
    std::map<uint16_t, uint32_t> m_itemCommand;        // item -> command code
    std::map<uint16_t, uint32_t> m_itemMode;           // item -> mode bit
    std::map<uint32_t, uint32_t> m_toolMode;           // tool code -> mode bit
    uint16_t m_nCurrentItem = 0xFFFF;
    uint16_t m_nImageItem = 0xFFFF;
    uint32_t m_nColorTarget = 1;
    uint32_t m_nCapabilities = 0;
    uint32_t m_nSetValues = 0;
    uint32_t m_colors[2] = {0xFFFFFFFF, 0xFF000000}; // fill, line
    YSA_PANEL_LAYOUT m_layout;
    bool m_bSliderGuard = false;
    std::map<std::pair<uint16_t, uint16_t>, std::vector<YDKPtr<YWSWindow>>> m_barsHolding; // (area id, item)
    // What the properties-ex items and the slider were last set to show.
    std::map<uint16_t, bool> m_shownChecks;
    std::map<uint16_t, bool> m_shownEnabled;
    int32_t m_nShownPosition = kNoShownPosition;
    static constexpr int32_t kNoShownPosition = -1;
    YSAColorPickerWindow* m_pPicker = nullptr; // owned
    // While the toolbox floats: the window manager that holds it.
    YDKPtr<YOMWindowManager> m_oWindowManager;
    uint16_t m_nColorPickerItem = 0xFFFF;
    uint16_t m_nLineStyleItem = 0xFFFF;
    uint16_t m_nTransparencyItem = 0xFFFF;
    uint16_t m_lineStyleItems[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t m_transparencyItems[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    // Extras.
    uint16_t m_nGalleryItem = 0xFFFF;
    uint16_t m_nApplicationsItem = 0xFFFF;
    uint16_t m_nRightClickItem = 0xFFFF;
    uint16_t m_nInteractiveItem = 0xFFFF;
    uint16_t m_nScreenMouseItem = 0xFFFF;
    uint16_t m_nScreenMarkupItem = 0xFFFF;
    std::map<uint16_t, YSA_APPLICATION> m_applications; // menu id -> entry
    bool m_bApplicationsMenu = false; // the menu has entries
    YDKPtr<YOSApplication> m_oMarkup;
    uint16_t m_nMarkupMessage = 0xFFFF;
    // Stacking.
    float m_stackY = 0;
    float m_runningWidth = 0;
    float m_runningHeight = 0;
    // Sizes for the title's double click.
    float m_fullWidth = 0, m_fullHeight = 0;
    float m_collapsedHeight = 0;
    float m_titleHeight = 0;
    // Dragging by the title.
    bool m_bDragging = false;
    float m_pressX = 0, m_pressY = 0;
    bool m_bClosed = false;
    bool m_bShownOnce = false;
};
