/*
 * Lets the user choose a page size and the pages it is meant for, and checks the size on OK.
 * OnInitDialog derives a starting size from the pages, fills the size list and selects the
 * matching entry. From then on m_fWidth and m_fHeight hold the size in page units, 20 to the inch,
 * whatever unit is displayed. List choices and typed text both end in _SetDimension, which also
 * resizes the preview copy. The flags m_bRematch and m_bUserEdit help to tell the dialog's own
 * text changes from the user's. _OnOK tests the limits, may give the device a new shape and fills
 * m_pages for the caller.
 */
#include "YSAPageSettingsDlg.h"

#include <algorithm>
#include <memory>
#include <cmath>
#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YOSGeometry.h"
#include "ycs/YCSDevices.h"

namespace
{
// A size this close to 0 counts as none: its field is left blank and the preview uses the default
// page size.
constexpr float kPageSettingsTolerance = 0.0001f;
// 20 / 2.54 as single precision, kept as written.
constexpr float kUnitsPerCentimetre = 7.874016f;
constexpr float kCentimetresPerInch = 2.54f;
// The numbered size strings are read up to the first missing one.
constexpr int kPageSettingsMaxNumbered = 100;

float ClampPageSize(float value)
{
    return std::min(std::max(value, YSAPageSettingsDlg::kMinimumSize), YSAPageSettingsDlg::kMaximumSize);
}

// "w,h": two positive decimal integers.
bool ParseSizePair(const wchar_t* text, int* width, int* height)
{
    if (text == nullptr)
        return false;
    wchar_t rest = 0;
    // The extra %lc catches anything after the second number: "1024,768" converts two items and
    // passes, "1024,768x" converts three and "1024" one, so both fail.
    if (std::swscanf(text, L"%d,%d%lc", width, height, &rest) != 2)
        return false;
    return *width > 0 && *height > 0;
}

// A missing shape becomes an empty rectangle, which _AddDeviceSize then leaves out.
YOSRECT SurfaceRectOf(YOSShape* shape)
{
    return shape != nullptr ? shape->GetBounds() : YOSRECT{0, 0, 0, 0};
}
} // namespace

// With noSelection the selection pointer is dropped at once, and a null selection sets
// m_bNoSelection too, so the methods can rely on that flag. m_nCustomId is taken once and lasts as
// long as the dialog, unlike the ids of the other entries, which _FillSizeList renews.
YSAPageSettingsDlg::YSAPageSettingsDlg(const wchar_t* title, YOMDocument* document, YOSCollection* pageSelection,
                                       bool noSelection, YCSDevice* device, float defaultWidth, float defaultHeight)
    : m_title(title != nullptr ? title : L""),
      m_pDocument(document),
      m_pSelection(noSelection ? nullptr : pageSelection),
      m_bNoSelection(noSelection || pageSelection == nullptr),
      m_device(device),
      m_nCustomId(g_oWindowSystem.IsNull() ? YWS_ID_NONE : g_oWindowSystem->CreateId()),
      m_fDefaultWidth(defaultWidth),
      m_fDefaultHeight(defaultHeight),
      m_pages(YOMNewList()),
      m_fUnitFactor(IsUSEnglishLocale() ? 20.0f : kUnitsPerCentimetre),
      m_lookup(&YDKGetModuleString)
{
    // The preview works on a clone, so resizing and recolouring it leaves the document's own page
    // as it is.
    m_previewPage = YSAClonePage(YSADialogSourcePage(m_pDocument, m_bNoSelection ? nullptr : m_pSelection));
}

YSAPageSettingsDlg::~YSAPageSettingsDlg()
{
    // The custom id may be listed in m_displaySizes too, but _ReleaseListedIds skips it, so it is
    // released just once, below.
    _ReleaseListedIds();
    if (m_nCustomId != YWS_ID_NONE && !g_oWindowSystem.IsNull())
        g_oWindowSystem->ReleaseId(m_nCustomId);
}

const wchar_t* YSAPageSettingsDlg::_Lookup(const wchar_t* key) const
{
    // Without a lookup function the result is null, which _FillSizeList takes as the end of a
    // numbered series.
    return m_lookup ? m_lookup(key) : nullptr;
}

uint32_t YSAPageSettingsDlg::DoModal(YWSWindow* parent)
{
    const uint32_t result = RunLayout(L"LAYOUT_PAGE_SETUP", 160, parent);
    // The control pointers are members and would outlive the run, so they are dropped once the
    // dialog has closed. std::addressof gives the address of the pointer objects themselves even
    // where operator& is overloaded.
    for (YDKPtr<YWSWindow>* control :
         {std::addressof(m_sizeList), std::addressof(m_widthEdit), std::addressof(m_widthUnits),
          std::addressof(m_heightEdit), std::addressof(m_heightUnits), std::addressof(m_unitsList),
          std::addressof(m_setNewBox), std::addressof(m_preview), std::addressof(m_applyTo)})
        control->Release();
    return result;
}

// Both values are in page units, even when the dialog showed inches or centimetres. After OK, a 0
// goes with a false m_bApplyWidth or m_bApplyHeight: the pages did not share that dimension and
// none was entered.
void YSAPageSettingsDlg::GetPageSize(float* width, float* height) const
{
    if (width != nullptr)
        *width = m_fWidth;
    if (height != nullptr)
        *height = m_fHeight;
}

void YSAPageSettingsDlg::OnInitDialog()
{
    m_sizeList = Control(L"DROP_DOWN_SIZE_LIST");
    m_widthEdit = Control(L"EDIT_PAGE_WIDTH");
    m_widthUnits = Control(L"TEXT_PAGE_WIDTH_UNITS");
    m_heightEdit = Control(L"EDIT_PAGE_HEIGHT");
    m_heightUnits = Control(L"TEXT_PAGE_HEIGHT_UNITS");
    m_unitsList = Control(L"DROP_DOWN_PAGE_UNITS");
    m_setNewBox = Control(L"CHECK_BOX_SET_NEW_PAGE_SIZE");
    m_preview = Control(L"WINDOW_PREVIEW");
    m_applyTo = Control(L"DROP_DOWN_APPLY_TO");
    Watch(m_preview);
    if (!IsUSEnglishLocale() && !m_unitsList.IsNull())
    {
        // Outside "en_us" the item is replaced by one with the same id and place but another text,
        // so the later tests for ITEM_UNITS_INCHES cover centimetres as well.
        const uint16_t inches = ItemId(L"ITEM_UNITS_INCHES");
        const uint32_t index = m_unitsList->FindItem(inches);
        if (index != YWS_NO_INDEX)
        {
            m_unitsList->DeleteItem(inches);
            m_unitsList->InsertItem(index, inches, YSAModuleText(L"STR_PAGE_SIZE_CM").c_str(), nullptr);
        }
    }
    if (m_device.IsNull() && !m_setNewBox.IsNull())
        m_setNewBox->SetText(YSAModuleText(L"STR_SET_NEW_PAGE_SIZE").c_str());
    // The order matters: _CollectPages reads m_bAllPagesAlike and sets the size, and
    // _MatchSizeList needs both that size and the filled list.
    _CheckAllPagesAlike();
    _CollectPages();
    _FillSizeList();
    _MatchSizeList(true);
}

// Compares the later pages with the first in size, background colour and image, and stops at the
// first difference. Sizes are compared exactly, without a tolerance. A document with one page or
// none counts as alike.
void YSAPageSettingsDlg::_CheckAllPagesAlike()
{
    m_bAllPagesAlike = true;
    std::vector<YDKPtr<YOMObject>> pages = YOMChildrenOf(m_pDocument);
    if (!pages.empty())
    {
        YDKPtr<YOMPage> first = YOMAs<YOMPage>(pages[0]);
        float l = 0, t = 0, r = 0, b = 0;
        first->GetBounds(&l, &t, &r, &b, nullptr);
        const float width = r - l, height = b - t;
        const uint32_t color = first->GetBackgroundColor();
        YDKPtr<YOMObject> image;
        first->GetBackgroundImage(&image);
        for (size_t i = 1; i < pages.size() && m_bAllPagesAlike; ++i)
        {
            YDKPtr<YOMPage> page = YOMAs<YOMPage>(pages[i]);
            YDKPtr<YOMObject> other;
            page->GetBackgroundImage(&other);
            page->GetBounds(&l, &t, &r, &b, nullptr);
            if (page->GetBackgroundColor() != color || !YSASameImage(image, other) || r - l != width ||
                b - t != height)
                m_bAllPagesAlike = false;
        }
    }
    if (m_bAllPagesAlike)
        SetCheck(m_setNewBox, true);
}

// Reduces the pages to what they share. The first page sets the values, and a later one that
// differs resets the value concerned to 0, to no colour or to no image. Pages of 800 x 600 and
// 1024 x 600 give width 0 and height 600, so the width field stays blank.
void YSAPageSettingsDlg::_CollectPages()
{
    const std::vector<YDKPtr<YOMObject>> pages =
        CollectApplyToPages(m_pDocument, m_pSelection, m_bNoSelection, m_applyTo, m_setNewBox);
    const bool hasSelectedPages = !m_bNoSelection && !YSASelectedPages(m_pSelection).empty();
    float width = 0, height = 0;
    uint32_t color = YOM_COLOR_NONE;
    YDKPtr<YOMObject> image;
    int32_t mode = YOM_BACKGROUND_PLACE;
    for (size_t i = 0; i < pages.size(); ++i)
    {
        YDKPtr<YOMPage> page = YOMAs<YOMPage>(pages[i]);
        if (page.IsNull())
            continue;
        float l = 0, t = 0, r = 0, b = 0;
        page->GetBounds(&l, &t, &r, &b, nullptr);
        YDKPtr<YOMObject> pageImage;
        page->GetBackgroundImage(&pageImage);
        if (i == 0)
        {
            width = r - l;
            height = b - t;
            color = page->GetBackgroundColor();
            image = pageImage;
            mode = page->GetBackgroundMode();
            continue;
        }
        if (r - l != width)
            width = 0;
        if (b - t != height)
            height = 0;
        if (page->GetBackgroundColor() != color)
            color = YOM_COLOR_NONE;
        if (!YSASameImage(image, pageImage))
            image.Release();
    }
    // A selection that was passed but holds no pages falls back on the caller's default size,
    // unless the collected pages supplied a dimension.
    if (!m_bNoSelection && !hasSelectedPages && width == 0 && height == 0)
    {
        width = m_fDefaultWidth;
        height = m_fDefaultHeight;
    }
    if (m_bAllPagesAlike)
    {
        SetCheck(m_setNewBox, true);
        Enable(m_setNewBox, true);
        if (!m_applyTo.IsNull())
            m_applyTo->SetSelection(ItemId(L"ITEM_APPLY_TO_DOCUMENT"));
    }
    // With m_bRematch off, OnWindowTextChanged ignores the texts written here. _SetDimension marks
    // a non-zero dimension as applied, so a shared size counts even if the user touches nothing,
    // while a mixed one does not count until it is set.
    m_bRematch = false;
    _SetWidth(width, true);
    _SetHeight(height, true);
    if (!m_previewPage.IsNull())
    {
        m_previewPage->SetBackgroundColor(color);
        m_previewPage->SetBackgroundImage(image, mode);
    }
    m_bRematch = true;
}

void YSAPageSettingsDlg::_ReleaseListedIds()
{
    if (!g_oWindowSystem.IsNull())
        for (const std::vector<SizeEntry>* map : {&m_deviceSizes, &m_displaySizes})
            for (const SizeEntry& entry : *map)
                if (entry.id != m_nCustomId)
                    g_oWindowSystem->ReleaseId(entry.id);
    m_deviceSizes.clear();
    m_displaySizes.clear();
}

// Takes inches and stores page units: 48 x 36 becomes 960 x 720. The label shows whole inches, or
// outside "en_us" whole centimetres, here 122cm x 91cm. A NaN is left out too, since it fails the
// test for greater than 0.
void YSAPageSettingsDlg::_AddDeviceSize(float widthInches, float heightInches)
{
    // A surface of no size is no page size; sizes outside the general
    // limits are held to them.
    if (!(widthInches > 0) || !(heightInches > 0) || !std::isfinite(widthInches) || !std::isfinite(heightInches))
        return;
    std::wstring label = YSAModuleText(L"STR_PAGE_SIZE_DEVICE");
    wchar_t text[1024];
    if (IsUSEnglishLocale())
        std::swprintf(text, 1024, L"%ls %.0f\" x %.0f\"", label.c_str(), widthInches, heightInches);
    else
        std::swprintf(text, 1024, L"%ls %.0fcm x %.0fcm", label.c_str(), widthInches * kCentimetresPerInch,
                      heightInches * kCentimetresPerInch);
    const uint16_t id = g_oWindowSystem->CreateId();
    m_deviceSizes.push_back(SizeEntry{id, YOSSIZE{ClampPageSize(widthInches * 20.0f), ClampPageSize(heightInches * 20.0f)}});
    if (!m_sizeList.IsNull())
        m_sizeList->AppendItem(id, text, nullptr);
}

// Rebuilds the list with new ids. A connected device supplies its own surfaces; without one the
// string table supplies display sizes in page units and device sizes in inches. The custom entry
// comes last in both cases. Ids come from the window system, so nothing is listed without it.
void YSAPageSettingsDlg::_FillSizeList()
{
    if (g_oWindowSystem.IsNull())
        return;
    if (!m_sizeList.IsNull())
        m_sizeList->RemoveAllItems();
    // The items are removed before their ids are released, so the list does not go on showing ids
    // the dialog has given back.
    _ReleaseListedIds();
    if (!m_device.IsNull())
    {
        YDKPtr<YCSSimpleDevice> simple = YOMAs<YCSSimpleDevice>(m_device);
        YDKPtr<YCSDeviceClass> owner;
        m_device->GetOwner(&owner);
        if (!simple.IsNull())
        {
            // The style the device's class describes; the device's own when
            // the class has none.
            YDKPtr<YCSMountingStyle> style;
            if (owner.IsNull() || !owner->GetDefaultMountingStyle(&style) || style.IsNull())
                simple->GetMountingStyle(&style);
            YDKPtr<YOSArray> surfaces;
            if (!style.IsNull() && style->GetSurfaceShapes(&surfaces) && !surfaces.IsNull())
            {
                // A style can have several surfaces, and each one that has a size becomes an entry
                // of its own.
                for (uint32_t i = 0; i < surfaces->GetCount(); ++i)
                {
                    YOSInterface* item = nullptr; // borrowed
                    surfaces->GetAt(i, &item);
                    const YOSRECT rect = SurfaceRectOf(YOMAs<YOSShape>(item));
                    _AddDeviceSize(rect.right - rect.left, rect.bottom - rect.top);
                }
            }
            if (!style.IsNull())
            {
                const YOSSIZE minimum = style->GetMinimumSize();
                const YOSSIZE maximum = style->GetMaximumSize();
                // The style's limits are in inches, like its surfaces. Clamping lifts a limit to
                // at least 240, so a 0 in these members still means that no style was read, which
                // is what _HasDeviceLimits tests.
                m_deviceMinimum = YOSSIZE{ClampPageSize(minimum.width * 20.0f), ClampPageSize(minimum.height * 20.0f)};
                m_deviceMaximum = YOSSIZE{ClampPageSize(maximum.width * 20.0f), ClampPageSize(maximum.height * 20.0f)};
            }
        }
        else
        {
            YDKPtr<YOSShape> shape;
            m_device->GetShape(&shape);
            const YOSRECT rect = SurfaceRectOf(shape);
            _AddDeviceSize(rect.right - rect.left, rect.bottom - rect.top);
        }
        // The box decides in _OnOK whether the device gets a new shape. It is cleared and locked
        // here when the device has no class or its class lacks the flag.
        if (owner.IsNull() || (owner->GetStyle() & YCS_CLASS_SELECTABLE_SHAPE) == 0)
        {
            SetCheck(m_setNewBox, false);
            Enable(m_setNewBox, false);
        }
    }
    else
    {
        const std::wstring displayLabel = YSAModuleText(L"STR_PAGE_SIZE_DISPLAY");
        for (int n = 1; n <= kPageSettingsMaxNumbered; ++n)
        {
            wchar_t key[64];
            std::swprintf(key, 64, L"STR_PAGE_SIZE_DISPLAY_%d", n);
            const wchar_t* value = _Lookup(key);
            // The first missing or empty string ends the series, so number 4 is not reached when 3
            // is absent. A string that is present but malformed is merely skipped.
            if (value == nullptr || *value == 0)
                break;
            int width = 0, height = 0;
            if (!ParseSizePair(value, &width, &height))
                continue;
            wchar_t text[1024];
            std::swprintf(text, 1024, L"%ls %dpx x %dpx", displayLabel.c_str(), width, height);
            const uint16_t id = g_oWindowSystem->CreateId();
            // Pixels become page units one to one: "1024,768" is stored as 1024 x 768, without the
            // factor of 20 that device sizes get.
            m_displaySizes.push_back(SizeEntry{id, YOSSIZE{static_cast<float>(width), static_cast<float>(height)}});
            if (!m_sizeList.IsNull())
                m_sizeList->AppendItem(id, text, nullptr);
        }
        for (int n = 1; n <= kPageSettingsMaxNumbered; ++n)
        {
            wchar_t key[64];
            std::swprintf(key, 64, L"STR_PAGE_SIZE_DEVICE_%d", n);
            const wchar_t* value = _Lookup(key);
            if (value == nullptr || *value == 0)
                break;
            int width = 0, height = 0;
            if (ParseSizePair(value, &width, &height))
                _AddDeviceSize(static_cast<float>(width), static_cast<float>(height));
        }
    }
    // The 0 x 0 matches in _MatchSizeList when the pages share neither dimension, which then
    // selects the custom entry.
    m_displaySizes.push_back(SizeEntry{m_nCustomId, YOSSIZE{0, 0}});
    if (!m_sizeList.IsNull())
        m_sizeList->AppendItem(m_nCustomId, YSAModuleText(L"STR_PAGE_SIZE_CUSTOM").c_str(), nullptr);
}

// Selects the entry that equals the present size exactly, display sizes before device sizes, or
// the custom entry if there is none. The two fields can be edited only with the custom entry.
// chooseUnits is true on opening; a list rebuilt later passes false and so keeps the unit the user
// chose.
void YSAPageSettingsDlg::_MatchSizeList(bool chooseUnits)
{
    uint16_t chosen = m_nCustomId;
    bool deviceMatched = false;
    bool found = false;
    for (const SizeEntry& entry : m_displaySizes)
        if (entry.size.width == m_fWidth && entry.size.height == m_fHeight)
        {
            chosen = entry.id;
            found = true;
            break;
        }
    if (!found)
        for (const SizeEntry& entry : m_deviceSizes)
            if (entry.size.width == m_fWidth && entry.size.height == m_fHeight)
            {
                chosen = entry.id;
                deviceMatched = true;
                break;
            }
    if (!m_sizeList.IsNull())
        m_sizeList->SetSelection(chosen);
    Enable(m_widthEdit, chosen == m_nCustomId);
    Enable(m_heightEdit, chosen == m_nCustomId);
    if (chooseUnits)
    {
        // Device sizes come in inches, so a connected device or a matched device size opens with
        // physical units, and anything else with points.
        const bool units = !m_device.IsNull() || deviceMatched;
        _SetUnits(units);
        if (!m_unitsList.IsNull())
            m_unitsList->SetSelection(ItemId(units ? L"ITEM_UNITS_INCHES" : L"ITEM_UNITS_POINTS"));
    }
}

void YSAPageSettingsDlg::_OnSizeListChanged()
{
    if (m_sizeList.IsNull())
        return;
    // Keeps OnWindowTextChanged from parsing back the texts that are set below.
    m_bRematch = false;
    const uint16_t id = m_sizeList->GetSelection();
    // The custom entry only opens the fields; the size shown so far stays as the starting point.
    if (id == m_nCustomId)
    {
        Enable(m_widthEdit, true);
        Enable(m_heightEdit, true);
    }
    else
    {
        const SizeEntry* found = nullptr;
        for (const std::vector<SizeEntry>* map : {&m_deviceSizes, &m_displaySizes})
            for (const SizeEntry& entry : *map)
                if (found == nullptr && entry.id == id)
                    found = &entry;
        if (found != nullptr)
        {
            const YOSSIZE size = found->size;
            _SetWidth(size.width, true);
            _SetHeight(size.height, true);
        }
        Enable(m_widthEdit, false);
        Enable(m_heightEdit, false);
    }
    m_bRematch = true;
}

void YSAPageSettingsDlg::_SetUnits(bool mode)
{
    if (mode == m_bUnits)
        return;
    // A change of unit is no choice of size. _SetWidth and _SetHeight mark non-zero dimensions as
    // applied, so the flags are saved here and put back at the end.
    const bool applyWidth = m_bApplyWidth;
    const bool applyHeight = m_bApplyHeight;
    const std::wstring label =
        YSAModuleText(mode ? (IsUSEnglishLocale() ? L"STR_PAGE_SIZE_INCHES" : L"STR_PAGE_SIZE_CM")
                           : L"STR_PAGE_SIZE_POINTS");
    for (YWSWindow* text : {m_widthUnits.Get(), m_heightUnits.Get()})
        if (text != nullptr)
            text->SetText(label.c_str());
    // Must change before the two calls below, because _SizeText uses it to write the same page
    // units in the new unit.
    m_bUnits = mode;
    _SetWidth(m_fWidth, true);
    _SetHeight(m_fHeight, true);
    m_bApplyWidth = applyWidth;
    m_bApplyHeight = applyHeight;
}

// Gives the field text in the unit on display, without needless zeros. With inches, 250 units are
// 12.5: "12.500" loses its last two characters and becomes "12.5". "12.250" loses one, and
// "12.000" loses four, the separator included.
std::wstring YSAPageSettingsDlg::_SizeText(float value) const
{
    if (std::fabs(value) < kPageSettingsTolerance)
        return std::wstring();
    const float shown = m_bUnits && m_fUnitFactor != 0 ? value / m_fUnitFactor : value;
    std::wstring text = YSAFormatNumber(shown, 3);
    const size_t size = text.size();
    if (size >= 4 && text.compare(size - 3, 3, L"000") == 0)
        text.erase(size - 4);
    else if (size >= 2 && text.compare(size - 2, 2, L"00") == 0)
        text.erase(size - 2);
    else if (size >= 1 && text.back() == L'0')
        text.erase(size - 1);
    return text;
}

// Changes of m_fWidth and m_fHeight pass through here, which keeps the preview in step. updateText
// is true for sizes the dialog sets itself, and a non-zero one is then marked as applied. It is
// false for typed text, so the field is not rewritten while the user is typing in it.
void YSAPageSettingsDlg::_SetDimension(float value, bool updateText, bool height)
{
    (height ? m_fHeight : m_fWidth) = value;
    if (updateText)
    {
        if (std::fabs(value) >= kPageSettingsTolerance)
            (height ? m_bApplyHeight : m_bApplyWidth) = true;
        YWSWindow* edit = height ? m_heightEdit.Get() : m_widthEdit.Get();
        if (edit != nullptr)
        {
            // Should the new text come back as a change, _OnEdited can tell by this flag that the
            // user did not type it.
            m_bUserEdit = false;
            edit->SetText(_SizeText(value).c_str());
            m_bUserEdit = true;
        }
    }
    _ResizePreview();
}

void YSAPageSettingsDlg::_SetWidth(float value, bool updateText)
{
    _SetDimension(value, updateText, false);
}

void YSAPageSettingsDlg::_SetHeight(float value, bool updateText)
{
    _SetDimension(value, updateText, true);
}

void YSAPageSettingsDlg::_ResizePreview()
{
    if (m_previewPage.IsNull())
        return;
    // The default size stands in for a blank dimension in the preview only; m_fWidth and m_fHeight
    // keep their 0.
    const float width = std::fabs(m_fWidth) < kPageSettingsTolerance ? YOM_DEFAULT_PAGE_WIDTH : m_fWidth;
    const float height = std::fabs(m_fHeight) < kPageSettingsTolerance ? YOM_DEFAULT_PAGE_HEIGHT : m_fHeight;
    m_previewPage->SetBounds(0, 0, width, height, 0);
    Redraw(m_preview);
}

// Reads a field into page units. With inches shown, "15" becomes 300, while "10" becomes 200, lies
// below the minimum of 240 and is stored as 0. Text that is no number gives 0 as well.
void YSAPageSettingsDlg::_OnEdited(bool height)
{
    YWSWindow* edit = height ? m_heightEdit.Get() : m_widthEdit.Get();
    if (edit == nullptr)
        return;
    m_bRematch = false;
    double parsed = 0;
    float value = YSAParseNumber(TextOf(edit), &parsed) ? static_cast<float>(parsed) : 0.0f;
    if (value < 0)
        value = 0;
    if (m_bUnits && value != 0)
        value *= m_fUnitFactor;
    if (value > kMaximumSize || value < kMinimumSize)
        value = 0;
    _SetDimension(value, false, height);
    // Even a refused entry marks its dimension as applied. The stored 0 then fails the limit test
    // in _OnOK, so the user gets the message instead of having the entry ignored.
    if (m_bUserEdit)
        (height ? m_bApplyHeight : m_bApplyWidth) = true;
    m_bRematch = true;
}

void YSAPageSettingsDlg::OnWindowTextChanged(YWSWindow* sender)
{
    if (sender == nullptr || !m_bRematch)
        return;
    if (sender == m_widthEdit.Get())
        _OnEdited(false);
    else if (sender == m_heightEdit.Get())
        _OnEdited(true);
}

void YSAPageSettingsDlg::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (sender == nullptr)
        return;
    if (sender == m_sizeList.Get())
        _OnSizeListChanged();
    else if (sender == m_unitsList.Get())
        _SetUnits(m_unitsList->GetSelection() == ItemId(L"ITEM_UNITS_INCHES"));
    else if (sender == m_applyTo.Get())
    {
        // For new pages _OnOK lists no pages to change, so the box, read through
        // GetSetNewPageSize, has to carry the request. It is therefore checked and locked while
        // this choice stands.
        const bool newPages = m_applyTo->GetSelection() == ItemId(L"ITEM_APPLY_TO_NEW_PAGES");
        if (newPages)
            SetCheck(m_setNewBox, true);
        Enable(m_setNewBox, !newPages);
    }
}

void YSAPageSettingsDlg::OnWindowCheckChanged(YWSWindow* sender)
{
    if (sender != nullptr && sender == m_setNewBox.Get() && !m_device.IsNull())
    {
        // Refilling loses the list's selection, so the matching entry is looked up again from the
        // current size. The unit stays as it is.
        _FillSizeList();
        _MatchSizeList(false);
    }
}

void YSAPageSettingsDlg::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (sender != nullptr && sender == m_preview.Get())
        YSADrawPagePreview(sender, graphics, m_previewPage, true);
}

void YSAPageSettingsDlg::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (IsOkCommand(id))
    {
        if (_OnOK())
            EndDialog(YWS_RESULT_OK);
    }
    else if (id == YWS_ID_CANCEL)
        EndDialog(YWS_RESULT_CANCEL);
    else if (id == YWS_ID_HELP)
        YDKShowHelp(L"CSH/Page Setup Dialog.htm");
}

bool YSAPageSettingsDlg::_HasDeviceLimits() const
{
    return m_deviceMaximum.width > 0 && m_deviceMaximum.height > 0;
}

std::wstring YSAPageSettingsDlg::_LimitText(float width, float height) const
{
    if (m_bUnits)
    {
        const float factor = m_fUnitFactor != 0 ? m_fUnitFactor : 1.0f;
        return YSAFormatNumber(width / factor, 2) + L" x " + YSAFormatNumber(height / factor, 2) + L" " +
               YSAModuleText(IsUSEnglishLocale() ? L"STR_PAGE_SIZE_INCHES" : L"STR_PAGE_SIZE_CM");
    }
    return YSAFormatNumber(width, 0) + L" x " + YSAFormatNumber(height, 0) + L" " +
           YSAModuleText(L"STR_PAGE_SIZE_POINTS");
}

// Returns false, which keeps the dialog open, when an applied dimension is outside the limits. A
// dimension not marked as applied is not tested, so pages of mixed widths can be given a new
// height alone.
bool YSAPageSettingsDlg::_OnOK()
{
    m_bSetNewPageSize = IsChecked(m_setNewBox);
    // A device that gave no limits leaves the general ones in force.
    const bool deviceLimits = !m_device.IsNull() && m_bSetNewPageSize && _HasDeviceLimits();
    const YOSSIZE minimum = deviceLimits ? m_deviceMinimum : YOSSIZE{kMinimumSize, kMinimumSize};
    const YOSSIZE maximum = deviceLimits ? m_deviceMaximum : YOSSIZE{kMaximumSize, kMaximumSize};
    // The range test is negated as a whole so that a NaN, which fails both comparisons, counts as
    // bad.
    const bool widthBad = m_bApplyWidth && !(m_fWidth >= minimum.width && m_fWidth <= maximum.width);
    const bool heightBad = m_bApplyHeight && !(m_fHeight >= minimum.height && m_fHeight <= maximum.height);
    if (widthBad || heightBad)
    {
        const std::wstring message =
            YSAFillText(YSAModuleText(L"STR_PAGE_SIZE_GENERAL_ERROR"),
                        {_LimitText(minimum.width, minimum.height), _LimitText(maximum.width, maximum.height)});
        ShowMessage(m_title.c_str(), message.c_str(), YWS_MB_OK);
        return false;
    }
    // A dimension the pages did not share is no surface size: the board
    // keeps its surface then.
    if (!m_device.IsNull() && m_bSetNewPageSize && !g_oGeometryFactory.IsNull() && m_fWidth > 0 && m_fHeight > 0)
    {
        YDKPtr<YOSRectShape> shape;
        // The shape is made in inches, so page units are divided by 20: 960 x 720 gives 48 x 36.
        // The device gets it here, before the caller applies anything to the pages.
        if (g_oGeometryFactory->CreateRectShape(0, 0, m_fWidth / 20.0f, m_fHeight / 20.0f, nullptr, &shape) &&
            !shape.IsNull())
            m_device->SetShape(shape);
    }
    if (m_pages.IsNull())
        return true;
    // Emptied first so that an earlier OK leaves nothing behind. The choice of new pages matches
    // no branch below, and the list then stays empty.
    m_pages->RemoveAll();
    const uint16_t choice = m_applyTo.IsNull() ? YWS_ID_NONE : m_applyTo->GetSelection();
    std::vector<YDKPtr<YOMObject>> pages;
    if (choice == ItemId(L"ITEM_APPLY_TO_PAGE"))
    {
        YDKPtr<YOMPage> current;
        if (m_pDocument != nullptr && m_pDocument->GetCurrentPage(&current))
            pages.push_back(YOMAs<YOMObject>(current));
    }
    else if (choice == ItemId(L"ITEM_APPLY_TO_SELECTED_PAGES"))
        pages = YSASelectedPages(m_pSelection);
    else if (choice == ItemId(L"ITEM_APPLY_TO_DOCUMENT"))
        pages = YOMChildrenOf(m_pDocument);
    for (const YDKPtr<YOMObject>& page : pages)
        m_pages->AddTail(page);
    return true;
}
