// The modal dialog that sets the ink of the styluses: the user picks a
// stylus in the grid, sets its width (edit or slider, hundredths of an inch
// from 0.01 to 0.50, shown in centimetres outside "en_us") and its colour
// (a palette or the window system's colour dialog), and sees a handwriting
// sample in that ink. The dialog follows the pen manager while it runs
// (styluses added, removed or changed elsewhere); the styluses change only
// on OK, and only those whose values differ.
//
// Threads: made, run and destroyed on the GTK thread, where pen events reach
// it through its kit event manager.
#pragma once

#include <map>
#include <vector>

#include "YCSPenDialog.h"
#include "ycs/YCSDevices.h"

class YDKEventManager;

constexpr wchar_t YCS_PEN_SETTINGS_LAYOUT[] = L"LAYOUT_PEN_SETTINGS";
constexpr wchar_t YCS_PEN_SETTINGS_HELP_TOPIC[] = L"Customizing/Ink Capture Settings/Pen Settings.htm";

// The palette: 4 rows of 10 colours, squares of 12 pixels 18 apart.
constexpr uint32_t YCS_PALETTE_ROWS = 4;
constexpr uint32_t YCS_PALETTE_COLUMNS = 10;
constexpr float YCS_PALETTE_PITCH = 18;
constexpr float YCS_PALETTE_SQUARE = 12;
extern const uint32_t g_aYCSPalette[YCS_PALETTE_ROWS][YCS_PALETTE_COLUMNS];

class YCSPenSettingsWindow final : public YCSPenDialog
{
public:
    YCSPenSettingsWindow() = default;
    ~YCSPenSettingsWindow() override = default;
    YCSPenSettingsWindow(const YCSPenSettingsWindow&) = delete;
    YCSPenSettingsWindow& operator=(const YCSPenSettingsWindow&) = delete;

    // Runs the dialog modally over the parent: 1 OK, 2 cancelled (also when
    // the dialog cannot be made).
    uint32_t Run(YWSWindow* parent);

    // A row's stylus and its edited values. The stylus is not retained: a
    // reference would keep it in the pen manager; its removal takes the row.
    struct Row
    {
        YCSStylus* stylus;
        uint32_t instance;
        float width;
        uint32_t color;
    };
    // For tests, GTK thread: the rows in the grid's order.
    std::vector<std::pair<uint16_t, Row>> GetRows();

    void OnEvent(YOSEvent* event) override;
    void OnWindowInitialize(YWSWindow* sender) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowMouseDown(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowTextChanged(YWSWindow* sender) override;
    void OnWindowPositionChanging(YWSWindow* sender, int32_t position) override;
    void OnWindowPositionChanged(YWSWindow* sender, int32_t position) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    void OnDeviceEvent(YOSEvent*) override {}
    void _OnPenEvent(YOSEvent* event);
    void _AddRow(YCSStylus* stylus);
    void _RemoveRow(YCSStylus* stylus);
    void _RefreshRow(YCSStylus* stylus);
    // The row of the stylus (by its instance), YWS_ID_NONE when none.
    uint16_t _RowOf(YCSStylus* stylus);
    // width: hundredths of an inch, -1 for the stored one; color: ARGB, 0 for
    // the stored one; rewrite: the edit's text may be replaced.
    void _Update(int32_t width, uint32_t color, bool rewrite);
    uint16_t _SelectedRow();
    void _LoadSample();
    void _PaintPalette(YGSGraphics* graphics);
    void _PaintPreview(YGSGraphics* graphics);
    void _Ok();
    void _Defaults();
    void _MoreColors();
    void _ReleaseControls();
    static bool _Is(YWSWindow* sender, YWSWindow* control);

    YDKPtr<YWSGridWindow> m_grid;
    YDKPtr<YWSWindow> m_widthEdit;
    YDKPtr<YWSSliderWindow> m_slider;
    YDKPtr<YWSWindow> m_unitText;
    YDKPtr<YWSWindow> m_palette;
    YDKPtr<YWSWindow> m_preview;
    YDKPtr<YWSWindow> m_moreColors;
    YDKPtr<YWSWindow> m_defaults;
    uint16_t m_nMoreColorsId = YWS_ID_NONE;
    uint16_t m_nDefaultsId = YWS_ID_NONE;
    std::map<uint16_t, Row> m_rows;
    bool m_bBusy = false;
    uint16_t m_nLastRow = YWS_ID_NONE;
    std::vector<std::vector<YOSPOINT>> m_sample;
    YDKEventManager* m_pEvents = nullptr;
    YDKPtr<YOSEventSource> m_penSource;
    bool m_bChanged = false;
};
