/*
 * Lets the user edit the width and colour of each stylus on working copies and writes them to the
 * pens only on OK. m_rows holds the copies under their grid row ids. List selection, typing,
 * slider moves, palette clicks and the colour dialog all go through _Update, which limits the
 * values, stores them in the selected row and brings the editors into line. OnWindowInitialize
 * fills the controls and rows before m_bRunning lets pen events in, and _ReleaseControls undoes
 * that after the modal run.
 */
#include "YCSPenSettingsWindow.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <sstream>

#include "YCSCaptureGlobals.h"
#include "YCSDeviceData.h"
#include "YCSLengthText.h"
#include "YCSPenManagerImpl.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKLog.h"
#include "YOSIds.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSGridTree.h"
#include "ygs/YGSGraphics.h"

const uint32_t g_aYCSPalette[YCS_PALETTE_ROWS][YCS_PALETTE_COLUMNS] = {
    {0xFF800000, 0xFF008000, 0xFF000080, 0xFF404000, 0xFF400040, 0xFF004040, 0xFF808000, 0xFF800080, 0xFF008080,
     0xFF000000},
    {0xFFBE0000, 0xFF00BE00, 0xFF0000BE, 0xFF606000, 0xFF600060, 0xFF006060, 0xFFBEBE00, 0xFFBE00BE, 0xFF00BEBE,
     0xFF555555},
    {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808000, 0xFF800080, 0xFF008080, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF,
     0xFFAAAAAA},
    {0xFFFF8080, 0xFF80FF80, 0xFF8080FF, 0xFF808040, 0xFF804080, 0xFF408080, 0xFFFFFF80, 0xFFFF80FF, 0xFF80FFFF,
     0xFFFFFFFF}};

namespace ycspensettings
{
// The slider's range and the limits _Update puts on a width: 0.01 to 0.50 inch.
constexpr int32_t kSmallest = 1;
constexpr int32_t kLargest = 50;
// Widths are kept in hundredths of an inch.
constexpr float kHundredths = 100.0f;
// In inches. Widths closer than this count as equal; one slider step, 0.01, is a hundred times as
// much.
constexpr float kSameWidth = 0.0001f;
// Reading hundredths from a float or a typed decimal: 0.07 must not count
// as a little more than 7 hundredths.
constexpr double kRounding = 0.001;
// A colour below this has a zero top byte, which _Update reads as "keep the row's colour".
constexpr uint32_t kNoColor = 0x1000000;
constexpr YGSCOLOR kSquareOutline = 0xFFACACAC;
constexpr YGSCOLOR kRuled = 0x64FF0000;
constexpr YGSCOLOR kPaper = 0xFFFFFFFF;
constexpr float kPointsPerInch = 72;
constexpr float kPaletteWidth = 174;
constexpr float kPaletteHeight = 66;
constexpr size_t kSampleKeyMax = 32;

// Limited before the conversion: a typed 1e30 must not overflow.
int32_t Hundredths(double inches)
{
    // Rounds up to a whole hundredth: 0.123 inch is 12.3, less the rounding 12.299, and gives 13.
    const double hundredths = std::ceil(inches * kHundredths - kRounding);
    return static_cast<int32_t>(std::min(std::max(hundredths, -1.0), 1000.0));
}

// Null for a null pen and for one that does not answer to IID_YCSStylus, so callers need only test
// the pointer.
YDKPtr<YCSStylus> StylusOf(YOSInterface* pen)
{
    YDKPtr<YCSStylus> stylus;
    if (pen != nullptr)
        pen->QueryInterface(IID_YCSStylus, stylus.Receive());
    return stylus;
}

// Fetches a control by name and asks it for the interface T. A missing control is logged and `out`
// is left as it was, so the dialog still opens and later code has to test its controls for null.
template <class T> void Take(YWSWindow* dialog, const wchar_t* name, YDKPtr<T>& out)
{
    YDKPtr<YWSWindow> control;
    if (!dialog->GetControl(name, 1, &control) || control.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls has no control %ls\n", YCS_PEN_SETTINGS_LAYOUT, name);
        return;
    }
    control.QueryInterface(out);
}

// A plain window needs no interface query, so GetControl fills `out` directly.
template <> void Take(YWSWindow* dialog, const wchar_t* name, YDKPtr<YWSWindow>& out)
{
    if (!dialog->GetControl(name, 1, &out) || out.IsNull())
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls has no control %ls\n", YCS_PEN_SETTINGS_LAYOUT, name);
}
} // namespace ycspensettings

using namespace ycspensettings;

uint32_t YCSPenSettingsWindow::Run(YWSWindow* parent)
{
    // _ReleaseControls runs after the modal loop has ended but before the dialog is destroyed, so
    // the controls still exist when their callbacks come off.
    const uint32_t result = RunDialog(YCS_PEN_SETTINGS_LAYOUT, parent, [this] { _ReleaseControls(); });
    // A later Run on the same object must not start with an old row or a change left over from
    // this one.
    m_bBusy = false;
    m_nLastRow = YWS_ID_NONE;
    m_bChanged = false;
    return result;
}

void YCSPenSettingsWindow::_ReleaseControls()
{
    // These must stay the same five controls to which OnWindowInitialize added the listener.
    for (YWSWindow* control : {static_cast<YWSWindow*>(m_grid.Get()), m_widthEdit.Get(),
                               static_cast<YWSWindow*>(m_slider.Get()), m_palette.Get(), m_preview.Get()})
        if (control != nullptr)
            control->RemoveCallback(m_pListener, 1);
    m_grid.Release();
    m_widthEdit.Release();
    m_slider.Release();
    m_unitText.Release();
    m_palette.Release();
    m_preview.Release();
    m_moreColors.Release();
    m_defaults.Release();
    m_sample.clear();
    if (m_pEvents != nullptr)
    {
        // The listener comes off while both the event manager and the pen source are still held.
        if (!m_penSource.IsNull())
            m_pEvents->RemoveListener(m_penSource);
        m_pEvents->Release();
        m_pEvents = nullptr;
    }
    m_penSource.Release();
    // The rows' ids go back: the grid goes with the dialog.
    if (!g_oWindowSystem.IsNull())
        for (const auto& row : m_rows)
            g_oWindowSystem->ReleaseId(row.first);
    m_rows.clear();
}

// Walks the grid and not m_rows, so the copies come in the order shown. Empty when there is no
// grid, as after the dialog has ended.
std::vector<std::pair<uint16_t, YCSPenSettingsWindow::Row>> YCSPenSettingsWindow::GetRows()
{
    std::vector<std::pair<uint16_t, Row>> rows;
    if (m_grid.IsNull())
        return rows;
    for (uint32_t i = 0; i < m_grid->GetRowCount(); ++i)
    {
        const auto row = m_rows.find(m_grid->GetRowIdAt(i));
        if (row != m_rows.end())
            rows.emplace_back(row->first, row->second);
    }
    return rows;
}

// Compares ids, not pointers. A control the layout lacks is null and so matches no sender.
bool YCSPenSettingsWindow::_Is(YWSWindow* sender, YWSWindow* control)
{
    return sender != nullptr && control != nullptr && sender->GetId() == control->GetId();
}

void YCSPenSettingsWindow::OnWindowInitialize(YWSWindow* sender)
{
    // RunDialog sets m_pWindow before it adds the listener, so the dialog can be told here from
    // any other window that reports its initialisation.
    if (sender == nullptr || sender != m_pWindow)
        return;
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    Take(m_pWindow, L"GRID_PEN_SELECTION", m_grid);
    Take(m_pWindow, L"EDIT_PEN_WIDTH", m_widthEdit);
    Take(m_pWindow, L"SLIDER_PEN_WIDTH", m_slider);
    Take(m_pWindow, L"TEXT_PEN_MEASUREMENT", m_unitText);
    Take(m_pWindow, L"WINDOW_PEN_COLOR", m_palette);
    Take(m_pWindow, L"WINDOW_INK_DISPLAY", m_preview);
    Take(m_pWindow, L"BUTTON_MORE_COLORS", m_moreColors);
    Take(m_pWindow, L"BUTTON_DEFAULTS", m_defaults);
    // The two buttons are recognised by id in OnWindowCommand, so they get no callback of their
    // own.
    m_nMoreColorsId = g_oWindowTable->GetItemId(L"BUTTON_MORE_COLORS");
    m_nDefaultsId = g_oWindowTable->GetItemId(L"BUTTON_DEFAULTS");
    for (YWSWindow* control : {static_cast<YWSWindow*>(m_grid.Get()), m_widthEdit.Get(),
                               static_cast<YWSWindow*>(m_slider.Get()), m_palette.Get(), m_preview.Get()})
        if (control != nullptr)
            control->AddCallback(m_pListener);

    if (!m_grid.IsNull())
    {
        float width = 0;
        float height = 0;
        m_grid->GetClientSize(&width, &height);
        // Column 0 takes the grid's whole client width. Without a width yet it is left alone, and
        // OnWindowSize sets it later.
        if (width > 0)
            m_grid->SetColumnWidth(m_grid->GetColumnId(0), width);
    }
    if (!YCSIsUSEnglishLocale() && !m_unitText.IsNull())
        m_unitText->SetText(YCSModuleText(L"STR_CENTIMETERS").c_str());
    // Positions are hundredths of an inch in every locale, so they go to _Update unconverted; only
    // the edit's text changes unit.
    if (!m_slider.IsNull())
        m_slider->SetRange(kSmallest, kLargest, 1);
    // All editing starts disabled. _AddRow enables the grid and the defaults button with the first
    // row, and _Update enables the others once a row is selected.
    for (YWSWindow* control : {static_cast<YWSWindow*>(m_grid.Get()), m_widthEdit.Get(),
                               static_cast<YWSWindow*>(m_slider.Get()), m_moreColors.Get(), m_palette.Get(),
                               m_defaults.Get()})
        if (control != nullptr)
            control->Enable(0);

    if (g_pYCSPenManager != nullptr)
    {
        if (m_pEvents->IsValid() && g_pYCSPenManager->GetEventSource(&m_penSource) && !m_penSource.IsNull())
            m_pEvents->AddListener(m_penSource);
        YDKPtr<YOSList> pens;
        if (g_pYCSPenManager->GetPens(0, 0, &pens) && !pens.IsNull())
        {
            YDKPtr<YOSEnumeration> walk;
            pens->CreateEnumeration(&walk);
            while (!walk.IsNull() && walk->HasMore())
            {
                YOSInterface* item = nullptr;
                if (!walk->GetNext(&item) || item == nullptr)
                    continue;
                YDKPtr<YCSStylus> stylus = StylusOf(item);
                // Only pens of this type get a row; _OnPenEvent makes the same test for those that
                // come later.
                if (!stylus.IsNull() && stylus->GetPenType() == YCS_PEN_STYLUS)
                    _AddRow(stylus);
            }
        }
    }
    _LoadSample();
    // Set last, because _OnPenEvent drops pen events until then and its handlers need the grid and
    // the rows.
    m_bRunning = true;
}

// ---- rows

uint16_t YCSPenSettingsWindow::_RowOf(YCSStylus* stylus)
{
    if (stylus == nullptr)
        return YWS_ID_NONE;
    // Matching by instance number finds the row even when the same pen arrives through another
    // interface pointer.
    const uint32_t instance = stylus->GetInstanceNumber();
    for (const auto& row : m_rows)
        if (row.second.instance == instance)
            return row.first;
    return YWS_ID_NONE;
}

void YCSPenSettingsWindow::_AddRow(YCSStylus* stylus)
{
    // A pen may be both listed at the start and announced by an event; the _RowOf test keeps it to
    // one row.
    if (m_grid.IsNull() || stylus == nullptr || _RowOf(stylus) != YWS_ID_NONE)
        return;
    // The id belongs to this row until _RemoveRow or _ReleaseControls gives it back.
    const uint16_t row = g_oWindowSystem->AllocateId();
    if (row == YWS_ID_NONE)
        return;
    // The working copy starts from the pen's present values; edits stay in it until _Ok.
    m_rows[row] = {stylus, stylus->GetInstanceNumber(), stylus->GetWidth(), stylus->GetColor()};
    YDKPtr<YOSString> name;
    stylus->GetName(&name);
    YDKPtr<YOSObject> icon;
    YDKPtr<YGSBitmapImage> picture;
    // A pen without an icon still gets its row, with a null picture.
    if (stylus->GetIcon(&icon) && !icon.IsNull())
        icon.QueryInterface(picture);
    m_grid->InsertRow(row, !name.IsNull() && name->GetBuffer() != nullptr ? name->GetBuffer() : L"", picture);
    if (!m_grid->IsEnabled())
        m_grid->Enable(1);
    if (!m_defaults.IsNull() && !m_defaults->IsEnabled())
        m_defaults->Enable(1);
    m_grid->Invalidate(1, nullptr);
}

void YCSPenSettingsWindow::_RemoveRow(YCSStylus* stylus)
{
    const uint16_t row = _RowOf(stylus);
    if (row == YWS_ID_NONE)
        return;
    if (!m_grid.IsNull())
        m_grid->RemoveRow(row);
    m_rows.erase(row);
    // Released only after the grid and the map have let go of the id, since it may then be handed
    // out again.
    g_oWindowSystem->ReleaseId(row);
    // A new row could receive the same id, and _Update would then take it for the row already
    // shown.
    if (m_nLastRow == row)
        m_nLastRow = YWS_ID_NONE;
    if (!m_grid.IsNull() && m_grid->GetRowCount() == 0)
    {
        m_grid->Enable(0);
        if (!m_defaults.IsNull())
            m_defaults->Enable(0);
    }
    // If the removed row was the selected one, this empties the width edit and disables the
    // editors.
    _Update(-1, 0, true);
}

void YCSPenSettingsWindow::_RefreshRow(YCSStylus* stylus)
{
    // For an unknown stylus _RowOf answers YWS_ID_NONE, an id _AddRow never stores, so the search
    // fails.
    const auto row = m_rows.find(_RowOf(stylus));
    if (row == m_rows.end())
        return;
    // The pen's values replace the working copy, so an edit of this row not yet confirmed gives
    // way to a change made on the pen.
    row->second.width = stylus->GetWidth();
    row->second.color = stylus->GetColor();
    _Update(-1, 0, true);
}

uint16_t YCSPenSettingsWindow::_SelectedRow()
{
    if (m_grid.IsNull())
        return YWS_ID_NONE;
    const int32_t row = m_grid->GetSelectedRow();
    // A negative row means no selection. The check against m_rows ensures that callers get either
    // an id they can look up or YWS_ID_NONE.
    return row >= 0 && m_rows.count(static_cast<uint16_t>(row)) != 0 ? static_cast<uint16_t>(row) : YWS_ID_NONE;
}

// Applies a width in hundredths of an inch and a colour to the selected row, then matches the
// editors to it. A width of -1 keeps the row's width, a colour with a zero top byte keeps its
// colour, and `rewrite` allows the edit's text to be replaced. So _Update(-1, 0, true) just shows
// the row as it stands.
void YCSPenSettingsWindow::_Update(int32_t width, uint32_t color, bool rewrite)
{
    // Setting the text or the slider below may report back through the change handlers; the flag
    // stops such a nested call before it alters the row.
    if (m_bBusy || m_pWindow == nullptr)
        return;
    m_bBusy = true;
    bool shown = false;
    bool redrawPalette = false;
    std::wstring text;
    const uint16_t selected = _SelectedRow();
    const auto row = m_rows.find(selected);
    if (row != m_rows.end())
    {
        if (selected != m_nLastRow)
        {
            shown = true;
            m_nLastRow = selected;
        }
        Row& values = row->second;
        if (width == -1)
        {
            // The kept width is brought to whole hundredths too: a pen at 0.123 gives 13, and the
            // comparison below then stores 0.13 as a change.
            width = Hundredths(values.width);
            // With neither value given, the row may already hold new ones, as after _RefreshRow or
            // _Defaults. The comparison below would find no difference, so the preview is redrawn
            // regardless.
            if (color < kNoColor)
                shown = true;
        }
        // Has to follow the kNoColor test, which looks at the colour as the caller passed it.
        if ((color >> 24) == 0)
            color = values.color;
        float newWidth = 0;
        // Zero and below become 0.01 inch, and anything above 50 becomes 0.50. `width` is limited
        // along with newWidth because the slider is set from it further down.
        if (width <= 0)
        {
            newWidth = kSmallest / kHundredths;
            width = kSmallest;
        }
        else
        {
            width = std::min(width, kLargest);
            newWidth = static_cast<float>(width) / kHundredths;
        }
        if (std::fabs(newWidth - values.width) >= kSameWidth || color != values.color)
        {
            values.width = newWidth;
            values.color = color;
            m_bChanged = true;
            shown = true;
        }
        // Made from the limited width: 13 hundredths show as 0.13 in the "en_us" locale and as
        // 0.33 elsewhere (0.3302 cm).
        text = YCSLengthText(YCSShownLength(newWidth), false);
        for (YWSWindow* control : {m_widthEdit.Get(), static_cast<YWSWindow*>(m_slider.Get()), m_moreColors.Get()})
            if (control != nullptr && !control->IsEnabled())
                control->Enable(1);
        if (!m_palette.IsNull() && !m_palette->IsEnabled())
        {
            // _PaintPalette draws the squares in a neutral colour while the palette is disabled,
            // so a change of state needs a repaint.
            m_palette->Enable(1);
            redrawPalette = true;
            shown = true;
        }
    }
    else
    {
        // With no row selected `text` stays empty, so a call with `rewrite` also clears the width
        // edit.
        m_nLastRow = YWS_ID_NONE;
        for (YWSWindow* control : {m_widthEdit.Get(), static_cast<YWSWindow*>(m_slider.Get()), m_moreColors.Get()})
            if (control != nullptr && control->IsEnabled())
                control->Enable(0);
        if (!m_palette.IsNull() && m_palette->IsEnabled())
        {
            m_palette->Enable(0);
            redrawPalette = true;
            shown = true;
        }
    }
    // Typing passes `rewrite` as false: someone who has got as far as "0." must not see it become
    // 0.01 under the caret. Equal text is not set again.
    if (rewrite && !m_widthEdit.IsNull() && YCSWindowText(m_widthEdit) != text)
        m_widthEdit->SetText(text.c_str());
    // Only with a row is `width` a limited position; without one it may still be -1.
    if (row != m_rows.end() && !m_slider.IsNull() && m_slider->GetSliderPosition() != width)
        m_slider->SetSliderPosition(width);
    if (shown && !m_preview.IsNull())
        m_preview->Invalidate(1, nullptr);
    // redrawPalette is set only where m_palette was found, so no null test is needed.
    if (redrawPalette)
        m_palette->Invalidate(1, nullptr);
    m_bBusy = false;
}

// ---- the user

void YCSPenSettingsWindow::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (_Is(sender, m_grid))
        _Update(-1, 0, true);
}

void YCSPenSettingsWindow::OnWindowTextChanged(YWSWindow* sender)
{
    // While m_bBusy is set the text comes from _Update itself and not from the user.
    if (!_Is(sender, m_widthEdit) || _SelectedRow() == YWS_ID_NONE || m_bBusy)
        return;
    const double inches = YCSTypedInches(YCSReadNumber(YCSWindowText(m_widthEdit)));
    // Never passes -1, which would mean "keep": a negative entry becomes 0 and _Update raises it
    // to 0.01 inch. Where centimetres are shown, a typed "0,5" is 0.19685 inch and gives 20; a
    // typed 0.8 inch is cut to 51 here and to 50 in _Update.
    _Update(std::max(0, std::min(kLargest + 1, Hundredths(inches))), 0, false);
}

void YCSPenSettingsWindow::OnWindowPositionChanging(YWSWindow* sender, int32_t position)
{
    // Limited to 0 from below so that a position of -1 is not read as "keep the width".
    if (_Is(sender, m_slider))
        _Update(std::max(0, position), 0, true);
}

void YCSPenSettingsWindow::OnWindowPositionChanged(YWSWindow* sender, int32_t position)
{
    // If the last step already stored this position, _Update finds equal values and redraws
    // nothing.
    if (_Is(sender, m_slider))
        _Update(std::max(0, position), 0, true);
}

void YCSPenSettingsWindow::OnWindowMouseDown(YWSWindow* sender, uint8_t, float x, float y, int32_t, int32_t,
                                             int32_t, int32_t, uint32_t)
{
    if (!_Is(sender, m_palette) || !m_palette->IsEnabled())
        return;
    // The squares are found by the same pitch and size that _PaintPalette draws with; the two must
    // change together. A click outside them changes nothing.
    for (uint32_t j = 0; j < YCS_PALETTE_ROWS; ++j)
        for (uint32_t k = 0; k < YCS_PALETTE_COLUMNS; ++k)
        {
            const float left = YCS_PALETTE_PITCH * k;
            const float top = YCS_PALETTE_PITCH * j;
            if (x >= left && x <= left + YCS_PALETTE_SQUARE && y >= top && y <= top + YCS_PALETTE_SQUARE)
            {
                // Palette entries carry 0xFF in the top byte, so even black (0xFF000000) counts as
                // a colour and not as "keep".
                _Update(-1, g_aYCSPalette[j][k], false);
                return;
            }
        }
}

void YCSPenSettingsWindow::OnWindowSize(YWSWindow* sender)
{
    if (_Is(sender, m_grid))
    {
        float width = 0;
        float height = 0;
        m_grid->GetClientSize(&width, &height);
        if (width > 0)
            m_grid->SetColumnWidth(m_grid->GetColumnId(0), width);
    }
    else if (_Is(sender, m_preview))
    {
        // The sample's points are stored already scaled to the preview, so a new size means
        // loading them again.
        _LoadSample();
        m_preview->Invalidate(1, nullptr);
    }
}

void YCSPenSettingsWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (m_pWindow == nullptr || id == YWS_ID_NONE)
        return;
    if (id == m_nMoreColorsId)
        _MoreColors();
    else if (id == m_nDefaultsId)
        _Defaults();
    else if (id == YWS_ID_OK)
        _Ok();
    else if (id == YWS_ID_CANCEL)
        End(YWS_RESULT_CANCEL);
    else if (id == YWS_ID_HELP)
        YDKShowHelp(YCS_PEN_SETTINGS_HELP_TOPIC);
}

void YCSPenSettingsWindow::_MoreColors()
{
    const auto row = m_rows.find(_SelectedRow());
    if (row == m_rows.end() || g_oWindowFactory.IsNull())
        return;
    YDKPtr<YWSColorDialog> dialog;
    if (!g_oWindowFactory->CreateColorDialog(row->second.color, &dialog) || dialog.IsNull())
        return;
    // A pen event could remove the row while the colour dialog is open, so `row` is not used after
    // DoModal; _Update looks the selection up again.
    if (dialog->DoModal(m_pWindow) == YWS_RESULT_OK)
        _Update(-1, dialog->GetColor(), false);
}

void YCSPenSettingsWindow::_Defaults()
{
    // Changes the working copies of all rows, not just the selected one; the pens themselves get
    // the defaults on OK.
    for (auto& row : m_rows)
    {
        row.second.width = row.second.stylus->GetDefaultWidth();
        row.second.color = row.second.stylus->GetDefaultColor();
    }
    _Update(-1, 0, true);
    // Set here because the rows already hold the defaults when _Update compares, so it may see no
    // change, and _Ok would then skip the pens.
    m_bChanged = true;
    if (!m_preview.IsNull())
        m_preview->Invalidate(1, nullptr);
}

void YCSPenSettingsWindow::_Ok()
{
    if (m_bChanged && g_pYCSPenManager != nullptr)
    {
        // The pens are gathered first and written afterwards, so none is changed while the list is
        // being walked.
        std::vector<YDKPtr<YCSStylus>> styluses;
        YDKPtr<YOSList> pens;
        if (g_pYCSPenManager->GetPens(0, 0, &pens) && !pens.IsNull())
        {
            YDKPtr<YOSEnumeration> walk;
            pens->CreateEnumeration(&walk);
            while (!walk.IsNull() && walk->HasMore())
            {
                YOSInterface* item = nullptr;
                if (walk->GetNext(&item) && item != nullptr)
                {
                    YDKPtr<YCSStylus> stylus = StylusOf(item);
                    if (!stylus.IsNull())
                        styluses.push_back(stylus);
                }
            }
        }
        for (const YDKPtr<YCSStylus>& stylus : styluses)
        {
            const auto row = m_rows.find(_RowOf(stylus));
            // Pens without a row are passed over, which covers the types the grid does not show.
            if (row == m_rows.end())
                continue;
            // A copy, not a reference: a change event from SetWidth could reach _RefreshRow and
            // put the pen's old colour into the row before SetColor has used the new one.
            const Row values = row->second;
            if (std::fabs(values.width - stylus->GetWidth()) >= kSameWidth || values.color != stylus->GetColor())
            {
                stylus->SetWidth(values.width);
                stylus->SetColor(values.color);
            }
            // Takes back into the row what the pen now reports.
            _RefreshRow(stylus);
        }
    }
    End(YWS_RESULT_OK);
}

// ---- pen events

void YCSPenSettingsWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // An event the manager reports as dispatched goes no further.
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    const uint32_t type = YOSEventTypeNumber(event->GetCode());
    if (type != 0 && type == g_nYCSPenEventType)
        _OnPenEvent(event);
    else
        YCSPenDialog::OnEvent(event);
}

void YCSPenSettingsWindow::_OnPenEvent(YOSEvent* event)
{
    // Outside the run the rows and controls are not filled or are about to be released.
    if (!m_bRunning)
        return;
    const YOS_EVENT_RECORD* record = event->GetData();
    YOSInterface* pen = record != nullptr ? static_cast<YOSInterface*>(YOSEventData(record)) : nullptr;
    YDKPtr<YCSStylus> stylus = StylusOf(pen);
    if (stylus.IsNull() || stylus->GetPenType() != YCS_PEN_STYLUS)
        return;
    const YOS_EVENT_ID id = event->GetCode();
    // The group stands above the low byte and the code in it, so group 2 with code 3 gives 0x0203;
    // the YCS_PEN_ constants are compared in this form.
    const uint32_t groupAndCode = (YOSEventGroup(id) << 8) | YOSEventCode(id);
    if (groupAndCode == YCS_PEN_ADDED)
        _AddRow(stylus);
    else if (groupAndCode == YCS_PEN_REMOVED)
        _RemoveRow(stylus);
    else if (groupAndCode == YCS_PEN_CHANGED_COLOR || groupAndCode == YCS_PEN_CHANGED_WIDTH)
        _RefreshRow(stylus);
}

// ---- drawing

void YCSPenSettingsWindow::_LoadSample()
{
    m_sample.clear();
    if (m_preview.IsNull())
        return;
    float width = 0;
    float height = 0;
    m_preview->GetClientSize(&width, &height);
    // STR_INK_DATA gives the number of strokes, and each stroke has its own text, STR_INK_DATA_0
    // onwards, with "x,y" items parted by blanks. A text without a number, or a negative one,
    // gives no strokes.
    const int count = std::max(0, static_cast<int>(YCSReadNumber(YCSModuleText(L"STR_INK_DATA"))));
    // Starts inside out, so that the first point sets all four sides.
    YOSRECT box = {100000, 100000, -100000, -100000};
    for (int i = 0; i < count; ++i)
    {
        wchar_t key[kSampleKeyMax] = {};
        std::swprintf(key, kSampleKeyMax, L"STR_INK_DATA_%d", i);
        std::wistringstream items(YCSModuleText(key));
        std::vector<YOSPOINT> stroke;
        std::wstring item;
        while (items >> item)
        {
            // Cut at the comma before reading, since YCSReadNumber takes a comma for a decimal
            // point: "12,34" must give 12 and 34, not 12.34. Items without a comma are skipped.
            const size_t comma = item.find(L',');
            if (comma == std::wstring::npos)
                continue;
            const YOSPOINT point = {static_cast<float>(YCSReadNumber(item.substr(0, comma))),
                                    static_cast<float>(YCSReadNumber(item.substr(comma + 1)))};
            box.left = std::min(box.left, point.x);
            box.top = std::min(box.top, point.y);
            box.right = std::max(box.right, point.x);
            box.bottom = std::max(box.bottom, point.y);
            stroke.push_back(point);
        }
        m_sample.push_back(std::move(stroke));
    }
    YDKPtr<YOSTransform> fit = YCSFitTransform(box, {0.1f * width, 0.1f * height, 0.8f * width, 0.8f * height}, 1);
    if (fit.IsNull())
        return;
    // The points are transformed once and kept, so that drawing can use them as they are.
    for (std::vector<YOSPOINT>& stroke : m_sample)
        if (!stroke.empty())
            fit->TransformPoints(stroke.data(), static_cast<uint32_t>(stroke.size()));
}

void YCSPenSettingsWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t,
                                        int32_t)
{
    if (graphics == nullptr)
        return;
    if (_Is(sender, m_palette))
        _PaintPalette(graphics);
    else if (_Is(sender, m_preview))
        _PaintPreview(graphics);
}

void YCSPenSettingsWindow::_PaintPalette(YGSGraphics* graphics)
{
    graphics->SetAntialias(0);
    graphics->FillRectangle(0, 0, kPaletteWidth, kPaletteHeight, g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL));
    // The state is read at each paint, which is why _Update invalidates the palette whenever it
    // enables or disables it.
    const bool enabled = m_palette->IsEnabled() != 0;
    const YGSCOLOR off = g_oWindowSystem->GetSystemColor(YWS_COLOR_NEUTRAL);
    for (uint32_t j = 0; j < YCS_PALETTE_ROWS; ++j)
        for (uint32_t k = 0; k < YCS_PALETTE_COLUMNS; ++k)
        {
            const float x = YCS_PALETTE_PITCH * k;
            const float y = YCS_PALETTE_PITCH * j;
            graphics->FillRectangle(x, y, x + YCS_PALETTE_SQUARE, y + YCS_PALETTE_SQUARE,
                                    enabled ? g_aYCSPalette[j][k] : off);
            graphics->DrawRectangle(x, y, x + YCS_PALETTE_SQUARE - 1, y + YCS_PALETTE_SQUARE - 1, kSquareOutline, 0,
                                    0, 2);
        }
}

void YCSPenSettingsWindow::_PaintPreview(YGSGraphics* graphics)
{
    float width = 0;
    float height = 0;
    m_preview->GetClientSize(&width, &height);
    graphics->SetAntialias(0);
    graphics->FillRectangle(0, 0, width, height, kPaper);
    for (float at : {0.33f, 0.66f})
    {
        const YOSPOINT line[2] = {{10, at * height}, {width - 10, at * height}};
        graphics->DrawLines(line, 2, kRuled, 2, 0, 2, 2, 2);
    }
    const auto row = m_rows.find(_SelectedRow());
    // Without a selected row only the paper and its two ruled lines are shown.
    if (row == m_rows.end())
        return;
    graphics->SetAntialias(1);
    // Widths are in inches and are drawn in points: 0.05 inch gives 3.6. A stroke of fewer than
    // two points has no line to draw.
    for (const std::vector<YOSPOINT>& stroke : m_sample)
        if (stroke.size() >= 2)
            graphics->DrawLines(stroke.data(), static_cast<uint32_t>(stroke.size()), row->second.color,
                                row->second.width * kPointsPerInch, 0, 2, 2, 2);
    graphics->SetAntialias(0);
}
