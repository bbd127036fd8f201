/*
 * Runs the devices page of the settings window: a list of connected devices, controls for the
 * selected one's mounting style and surface size, and a drawing of it. An allocated item id ties
 * each list entry to its device in m_listed and its pending record in m_records. Style and size
 * choices change the pending record, and _ApplyRecords later writes them to the devices. Device
 * events and user actions lead to _Refresh, which brings the controls in line with the selected
 * record and holds m_bRefreshing meanwhile, so that its own changes are not taken for the user's.
 */
#include "YCSDeviceSettingsWindow.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <memory>

#include "YCSAutoSizeWindow.h"
#include "YCSCaptureGlobals.h"
#include "YCSDeviceManagerImpl.h"
#include "YCSExtendedSurfaceWindow.h"
#include "YCSLengthText.h"
#include "YCSPenSettingsWindow.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKLog.h"
#include "YDKServices.h"
#include "YDKSettingsPage.h"
#include "YDKUtils.h"
#include "YOSIds.h"

namespace ycsdevicepage
{
constexpr wchar_t kTitle[] = L"STR_DEVICE_SETTINGS";
constexpr wchar_t kPicture[] = L"IMAGE_DEVICES";
constexpr wchar_t kPensButton[] = L"BUTTON_PENS";
constexpr wchar_t kSettingsButton[] = L"BUTTON_SETTINGS";
constexpr wchar_t kDefaultsButton[] = L"BUTTON_DEFAULTS";
constexpr wchar_t kAutoSizeButton[] = L"BUTTON_AUTO_SIZE";
constexpr wchar_t kExtendedButton[] = L"BUTTON_EXTENDED_SURFACE";
// A typed length this close to the stored one is the stored one.
constexpr float kTypedTolerance = 0.01f;
// A shape this far outside a style's size limits does not fit the style.
constexpr float kLimitTolerance = 0.0001f;
// Room around the device in the drawing: its size times this.
constexpr float kFitMargin = 1.1f;
// Fill of a record that has a mounting style; kUnstyled fills one that has none.
constexpr YGSCOLOR kStyled = 0xFFFFFFFF;
constexpr YGSCOLOR kUnstyled = 0x80FFFFFF;
constexpr YGSCOLOR kOutline = 0xFF000000;
// The page offers measuring for a style with a bit from each of these two groups, since the
// measured size is counted from the aligned edges.
constexpr uint32_t kVerticalAlignment = 0x01 | 0x02 | 0x04;
constexpr uint32_t kHorizontalAlignment = 0x10 | 0x20 | 0x40;
// A combined surface: enabled, direct and kept in the global registry.
constexpr uint32_t kSurfaceFlags = YCS_DEVICE_ENABLED | YCS_DEVICE_DIRECT | YCS_DEVICE_PERSISTENT;
constexpr uint32_t kSurfaceRelation = YCS_RELATION_BUTTONS | YCS_RELATION_POINTS;
constexpr uint32_t kNextDeviceId = 0xFFFFFFFFu;
constexpr uint32_t kSplitFlags = YWS_MB_OK | YWS_MB_CANCEL;
constexpr size_t kItemTextMax = 256;

std::wstring StringOf(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? std::wstring(text->GetBuffer(), text->GetLength())
                                                          : std::wstring();
}

// Compares instance numbers, so two different pointers to one device match. A null matches
// nothing, not even another null.
bool SameDevice(YCSDevice* a, YCSDevice* b)
{
    return a != nullptr && b != nullptr && a->GetInstanceNumber() == b->GetInstanceNumber();
}

// Here two nulls do match, unlike in SameDevice. Otherwise equal content is enough: a copied shape
// still matches the list entry it was copied from.
bool SameObject(YOSObject* a, YOSObject* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a == b || a->Compare(b) == 0;
}

// The cast is unchecked, so the caller must name the type the array really holds. The result is
// null when the array is null or gives no element at the index.
template <class T> YDKPtr<T> ElementAt(YOSArray* array, uint32_t index)
{
    YDKPtr<T> element;
    YOSInterface* item = nullptr;
    // The array keeps the element; GetAt hands it out unretained.
    if (array != nullptr && array->GetAt(index, &item) && item != nullptr)
        element.Assign(static_cast<T*>(item));
    return element;
}

uint32_t CountOf(YOSArray* array)
{
    return array != nullptr ? array->GetCount() : 0;
}

// The event's data is taken for a device without a check, so this fits only events of the device
// manager's type. OnEvent tests the type before it comes here.
YCSDevice* DeviceOf(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    return record != nullptr ? static_cast<YCSDevice*>(static_cast<YOSInterface*>(YOSEventData(record))) : nullptr;
}

YDKPtr<YCSSimpleDevice> SimpleOf(YCSDevice* device)
{
    YDKPtr<YCSSimpleDevice> simple;
    if (device != nullptr)
        device->QueryInterface(IID_YCSSimpleDevice, simple.Receive());
    return simple;
}

float ShapeWidth(YOSShape* shape)
{
    const YOSRECT bounds = shape->GetBounds();
    return bounds.right - bounds.left;
}

float ShapeHeight(YOSShape* shape)
{
    const YOSRECT bounds = shape->GetBounds();
    return bounds.bottom - bounds.top;
}

// The limits are inclusive and widened by the tolerance, so rounding does not throw out a shape
// exactly at a limit. With a minimum width of 10, a width of 9.99995 fits and 9.9 does not.
bool FitsStyle(YOSShape* shape, YCSMountingStyle* style)
{
    const YOSSIZE low = style->GetMinimumSize();
    const YOSSIZE high = style->GetMaximumSize();
    const float width = ShapeWidth(shape);
    const float height = ShapeHeight(shape);
    return width >= low.width - kLimitTolerance && width <= high.width + kLimitTolerance &&
           height >= low.height - kLimitTolerance && height <= high.height + kLimitTolerance;
}

// The style's title: its name in capitals looked up as a key, else the name
// with a capital first letter; a style without a name by its position.
std::wstring StyleTitle(YCSMountingStyle* style, uint32_t index)
{
    YDKPtr<YOSString> name;
    const std::wstring given = style->GetName(&name) ? StringOf(name) : std::wstring();
    if (given.empty())
    {
        // An unnamed style first tries the key with nothing after the underscore. When that gives
        // no text, the general word is followed by the index, which counts from 0.
        const std::wstring unnamed = YCSModuleText(L"STR_MOUNTING_STYLE_");
        if (!unnamed.empty())
            return unnamed;
        return YCSModuleText(L"STR_MOUNTING_STYLE") + L" " + std::to_wstring(index);
    }
    std::wstring upper = given;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    const std::wstring key = L"STR_MOUNTING_STYLE_" + upper;
    // The key is tested before it is used, so that a style without a text of its own falls through
    // to its name. A style named "wall LEFT" looks for STR_MOUNTING_STYLE_WALL LEFT and otherwise
    // is titled "Wall left".
    if (YDKGetModuleString(key.c_str()) != nullptr)
        return YCSModuleText(key.c_str());
    std::wstring title = given;
    for (size_t i = 0; i < title.size(); ++i)
        title[i] = static_cast<wchar_t>(i == 0 ? std::towupper(title[i]) : std::towlower(title[i]));
    return title;
}
} // namespace ycsdevicepage

using namespace ycsdevicepage;

// The object exists even when _Build gives up early. m_pWindow is null then, and the handlers for
// device events, commands and selections test it before they act.
YCSDeviceSettingsWindow::YCSDeviceSettingsWindow()
{
    _Build();
}

// The order matters: the controls are looked up before callbacks and events can ask for them, and
// the page is put in its empty state before the first device is added.
void YCSDeviceSettingsWindow::_Build()
{
    if (g_oWindowSystem.IsNull() || g_oWindowTable.IsNull() || m_pListener == nullptr ||
        g_pYCSDeviceManager == nullptr || !g_oWindowSystem->GetSettingsWindow(&m_host) || m_host.IsNull())
        return;
    if (!g_oWindowTable->CreateLayoutPanel(YCS_DEVICE_SETTINGS_LAYOUT, m_host, 0, 0, 0, 0, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls cannot be made: no devices page",
                YCS_DEVICE_SETTINGS_LAYOUT);
        // A page that could not be made keeps neither the host nor a panel.
        m_host.Release();
        return;
    }
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    _LookUpControls();
    // Only the unit labels change here. The records stay in inches whatever the locale, and
    // lengths are converted where they are shown or typed.
    if (!YCSIsUSEnglishLocale())
    {
        const std::wstring centimetres = YCSModuleText(L"STR_CENTIMETERS");
        for (YWSWindow* unit : {m_widthUnit.Get(), m_heightUnit.Get()})
            if (unit != nullptr)
                unit->SetText(centimetres.c_str());
    }
    m_pWindow->AddCallback(m_pListener);
    m_host->AddCallback(m_pListener);
    if (!m_display.IsNull())
        m_display->AddCallback(m_pListener);
    // The answer is kept because YDKRemoveSettingsPage needs it in the destructor.
    m_bAdded = YDKAddSettingsPage(m_host, YCSModuleText(kTitle).c_str(), kPicture, m_pWindow);

    _ShowNothing();
    // Listening starts before the present devices are walked, so one that arrives in between is
    // not missed. One that comes both ways is listed once, since _AddDevice passes over a device
    // it already has.
    if (m_pEvents->IsValid() && g_pYCSDeviceManager->GetEventSource(&m_deviceSource) && !m_deviceSource.IsNull())
        m_pEvents->AddListener(m_deviceSource);
    YDKPtr<YOSList> devices;
    if (g_pYCSDeviceManager->GetDevices(0, 0, &devices) && !devices.IsNull())
    {
        YDKPtr<YOSEnumeration> walk;
        devices->CreateEnumeration(&walk);
        while (!walk.IsNull() && walk->HasMore())
        {
            YOSInterface* item = nullptr;
            if (walk->GetNext(&item) && item != nullptr)
                _AddDevice(static_cast<YCSDevice*>(item));
        }
    }
}

void YCSDeviceSettingsWindow::_LookUpControls()
{
    // The address operator of YDKPtr yields the raw pointer for an out parameter, as in the
    // GetControl call below, so std::addressof is needed to point at the member itself.
    const struct
    {
        const wchar_t* name;
        YDKPtr<YWSWindow>* control;
    } controls[] = {{L"DROP_DOWN_DEVICES", std::addressof(m_devicesList)},
                    {L"DROP_DOWN_SURFACE_SIZES", std::addressof(m_sizesList)},
                    {L"EDIT_SURFACE_WIDTH", std::addressof(m_widthEdit)},
                    {L"EDIT_SURFACE_HEIGHT", std::addressof(m_heightEdit)},
                    {L"TEXT_SURFACE_WIDTH_MEASUREMENT", std::addressof(m_widthUnit)},
                    {L"TEXT_SURFACE_HEIGHT_MEASUREMENT", std::addressof(m_heightUnit)},
                    {L"DROP_DOWN_MOUNTING_STYLES", std::addressof(m_stylesList)},
                    {L"WINDOW_DEVICE_DISPLAY", std::addressof(m_display)},
                    {kPensButton, std::addressof(m_pensButton)},
                    {kSettingsButton, std::addressof(m_settingsButton)},
                    {kDefaultsButton, std::addressof(m_defaultsButton)},
                    {kAutoSizeButton, std::addressof(m_autoSizeButton)},
                    {kExtendedButton, std::addressof(m_extendedButton)}};
    // A missing control is logged and its member stays null. The page still works without it,
    // because the methods test a control before they use it.
    for (const auto& control : controls)
        if (!m_pWindow->GetControl(control.name, 1, &*control.control) || control.control->IsNull())
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls has no control %ls\n", YCS_DEVICE_SETTINGS_LAYOUT,
                    control.name);
    // OnWindowCommand tells the buttons apart by these ids.
    m_nPensId = g_oWindowTable->GetItemId(kPensButton);
    m_nSettingsId = g_oWindowTable->GetItemId(kSettingsButton);
    m_nDefaultsId = g_oWindowTable->GetItemId(kDefaultsButton);
    m_nAutoSizeId = g_oWindowTable->GetItemId(kAutoSizeButton);
    m_nExtendedId = g_oWindowTable->GetItemId(kExtendedButton);
}

// Takes the page down in the reverse sense of _Build. The listener comes off before the lists and
// records are emptied, because _OnDeviceEvent works on them, and the controls are released before
// the panel that holds them is destroyed.
YCSDeviceSettingsWindow::~YCSDeviceSettingsWindow()
{
    if (m_pEvents != nullptr && !m_deviceSource.IsNull())
        m_pEvents->RemoveListener(m_deviceSource);
    m_deviceSource.Release();
    YDKRemoveSettingsPage(m_host, m_pWindow, m_bAdded, m_pListener);
    if (!g_oWindowSystem.IsNull())
    {
        _ClearItems(m_sizesList, m_sizeItems);
        _ClearItems(m_stylesList, m_styleItems);
        // The custom entry's id is not in m_sizeItems, so _ClearItems does not release it and it
        // has to be given back separately.
        if (m_nCustomItem != YWS_ID_NONE)
            g_oWindowSystem->ReleaseId(m_nCustomItem);
        for (const Listed& listed : m_listed)
            g_oWindowSystem->ReleaseId(listed.item);
    }
    m_nCustomItem = YWS_ID_NONE;
    m_listed.clear();
    m_records.clear();
    if (!m_display.IsNull())
        m_display->RemoveCallback(m_pListener, 1);
    for (YDKPtr<YWSWindow>* control :
         {std::addressof(m_devicesList), std::addressof(m_sizesList), std::addressof(m_widthEdit),
          std::addressof(m_heightEdit), std::addressof(m_widthUnit), std::addressof(m_heightUnit),
          std::addressof(m_stylesList), std::addressof(m_display), std::addressof(m_pensButton),
          std::addressof(m_settingsButton), std::addressof(m_defaultsButton), std::addressof(m_autoSizeButton),
          std::addressof(m_extendedButton)})
        control->Release();
    m_sizeShapes.Release();
    m_sizesStyle.Release();
    if (m_pWindow != nullptr)
    {
        // The callback is removed while the window still exists. Destroy then ends the window, and
        // Release gives up the page's own reference.
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    if (m_pEvents != nullptr)
        m_pEvents->Release();
    m_pEvents = nullptr;
    m_host.Release();
}

// The devices come in the order of the drop-down list, styled ones first, and not in the order of
// m_listed, which is that of arrival. Without a list the result is empty.
std::vector<YDKPtr<YCSDevice>> YCSDeviceSettingsWindow::GetListedDevices()
{
    std::vector<YDKPtr<YCSDevice>> devices;
    if (m_devicesList.IsNull())
        return devices;
    for (uint32_t i = 0; i < m_devicesList->GetItemCount(); ++i)
        if (Listed* listed = _FindItem(m_devicesList->GetItemIdAt(i)))
            devices.push_back(listed->device);
    return devices;
}

// Windows are compared by id. A null on either side does not match, so a control the layout lacks
// is not mistaken for the sender.
bool YCSDeviceSettingsWindow::_Is(YWSWindow* sender, YWSWindow* control)
{
    return sender != nullptr && control != nullptr && sender->GetId() == control->GetId();
}

// ---- the device manager's side

void YCSDeviceSettingsWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // The event manager has the first claim, and an event it dispatches goes no further.
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    const uint32_t type = YOSEventTypeNumber(event->GetCode());
    // Type 0 is refused, so that no event counts as a device event while g_nYCSDeviceEventType is
    // itself 0.
    if (type != 0 && type == g_nYCSDeviceEventType)
        _OnDeviceEvent(event);
    else
        YDKWindow<YWSWindow>::OnEvent(event);
}

void YCSDeviceSettingsWindow::_OnDeviceEvent(YOSEvent* event)
{
    YCSDevice* device = DeviceOf(event);
    if (device == nullptr || m_pWindow == nullptr)
        return;
    const YOS_EVENT_ID id = event->GetCode();
    // Group and code are packed into one number to compare with the YCS_DEVICE constants: group 2
    // with code 3 gives 0x203.
    const uint32_t groupAndCode = (YOSEventGroup(id) << 8) | YOSEventCode(id);
    switch (groupAndCode)
    {
    case YCS_DEVICE_ADDED:
        _AddDevice(device);
        break;
    case YCS_DEVICE_REMOVED:
        _RemoveDevice(device);
        break;
    // A disconnected device leaves the list together with its pending record. When it connects
    // again it starts with a fresh one.
    case YCS_DEVICE_CHANGED_CONNECTION:
        if (device->IsConnected())
            _AddDevice(device);
        else
            _RemoveDevice(device);
        break;
    // A relationship of 0 means that the device stands by itself. Joining a combined surface
    // therefore takes a board off the list, and leaving the surface puts it back.
    case YCS_DEVICE_CHANGED_PLACEMENT:
        if (device->GetRelationship() == 0)
            _AddDevice(device);
        else
            _RemoveDevice(device);
        break;
    case YCS_DEVICE_CHANGED_SHAPE:
    case YCS_DEVICE_CHANGED_MOUNTING_STYLE:
        _ReadAgain(device);
        break;
    case YCS_DEVICE_CHANGED_CHILDREN:
        // The buttons follow a surface's children.
        if (_Find(device) != nullptr)
            _Refresh(false);
        break;
    default:
        break;
    }
}

// The pointer goes into the vector m_listed, so it must not be used after an entry is added or
// erased.
YCSDeviceSettingsWindow::Listed* YCSDeviceSettingsWindow::_Find(YCSDevice* device)
{
    for (Listed& listed : m_listed)
        if (SameDevice(listed.device, device))
            return &listed;
    return nullptr;
}

YCSDeviceSettingsWindow::Listed* YCSDeviceSettingsWindow::_FindItem(uint16_t item)
{
    for (Listed& listed : m_listed)
        if (listed.item == item)
            return &listed;
    return nullptr;
}

// Lists a device that is connected and stands by itself. Calling it again for a listed device
// changes nothing and keeps the pending record.
void YCSDeviceSettingsWindow::_AddDevice(YCSDevice* device)
{
    if (device == nullptr || m_devicesList.IsNull() || !device->IsConnected())
        return;
    // A part of a combined surface is shown in its surface's drawing.
    if (device->GetRelationship() != 0)
    {
        _Redraw();
        return;
    }
    if (_Find(device) != nullptr)
        return;
    // The record is read before an id is allocated, so a device that cannot be read leaves nothing
    // to give back.
    YCSDeviceData record;
    if (!YCSReadCurrentDeviceData(device, record))
        return;
    const uint16_t item = g_oWindowSystem->AllocateId();
    if (item == YWS_ID_NONE)
        return;
    YDKPtr<YOSString> name;
    device->GetName(&name);
    const std::wstring title = StringOf(name);
    // Devices with a mounting style come before those without.
    uint32_t position = m_devicesList->GetItemCount();
    // A styled device goes in front of the first unstyled one. With styled A and B and unstyled C
    // in the list, a new styled device gets position 2 and a new unstyled one position 3.
    if (!record.mountingStyle.IsNull())
        for (uint32_t i = 0; i < m_devicesList->GetItemCount(); ++i)
        {
            const auto held = m_records.find(m_devicesList->GetItemIdAt(i));
            if (held != m_records.end() && held->second.mountingStyle.IsNull())
            {
                position = i;
                break;
            }
        }
    // The entry and its record must be in place before the selection is set, because _SelectedItem
    // accepts only an id that has a record.
    m_listed.push_back({YDKPtr<YCSDevice>(device), item});
    m_records[item] = record;
    m_devicesList->InsertItem(position, item, title.c_str(), nullptr);
    m_devicesList->Enable(1);
    // A newcomer is selected only when nothing is, so it does not take the page away from the
    // device the user is working on.
    if (m_devicesList->GetSelection() == YWS_ID_NONE)
        m_devicesList->SetSelection(item);
    _Refresh(true);
}

void YCSDeviceSettingsWindow::_RemoveDevice(YCSDevice* device)
{
    Listed* listed = _Find(device);
    if (listed == nullptr)
    {
        // A device that is not listed may still be part of a surface in the drawing, so the
        // drawing is renewed.
        _Redraw();
        return;
    }
    // The id is copied out first, because the erase below leaves listed pointing at another entry
    // or past the end.
    const uint16_t item = listed->item;
    // The pointer difference is the entry's index: the third entry gives begin() + 2.
    m_listed.erase(m_listed.begin() + (listed - m_listed.data()));
    m_records.erase(item);
    if (!m_devicesList.IsNull())
    {
        m_devicesList->DeleteItem(item);
        if (m_devicesList->GetItemCount() == 0)
            m_devicesList->Enable(0);
    }
    // The id goes back only after its list entry is gone, so it cannot be handed out again while
    // the list still uses it.
    g_oWindowSystem->ReleaseId(item);
    // A released id may later belong to another device. Were it still held as shown, _Refresh
    // would keep the old device's styles and sizes for the new one.
    if (m_nShown == item)
        m_nShown = YWS_ID_NONE;
    _Refresh(true);
}

// Replaces the pending record with the device's present state, so choices not yet applied for this
// device are dropped. When the device cannot be read, the old record stays.
void YCSDeviceSettingsWindow::_ReadAgain(YCSDevice* device)
{
    Listed* listed = _Find(device);
    if (listed == nullptr)
        return;
    YCSDeviceData record;
    if (YCSReadCurrentDeviceData(listed->device, record))
        m_records[listed->item] = record;
    _Refresh(true);
}

// ---- what the page shows

uint16_t YCSDeviceSettingsWindow::_SelectedItem()
{
    if (m_devicesList.IsNull())
        return YWS_ID_NONE;
    const uint16_t item = m_devicesList->GetSelection();
    // A selected id without a record counts as no selection.
    return m_records.count(item) != 0 ? item : YWS_ID_NONE;
}

// Null when nothing usable is selected. The pointer goes into m_records and ends with its entry,
// so it has to be fetched again after anything that may remove the device.
YCSDeviceData* YCSDeviceSettingsWindow::_SelectedRecord()
{
    const uint16_t item = _SelectedItem();
    const auto record = m_records.find(item);
    return record != m_records.end() ? &record->second : nullptr;
}

void YCSDeviceSettingsWindow::_ClearItems(YWSWindow* list, std::vector<Item>& items)
{
    // The list is emptied before the ids are released, so no entry is left with an id that another
    // may receive.
    if (list != nullptr)
        list->RemoveAllItems();
    if (!g_oWindowSystem.IsNull())
        for (const Item& item : items)
            g_oWindowSystem->ReleaseId(item.id);
    items.clear();
}

// The empty state of the page, used once while it is built and again whenever _Refresh finds no
// selected record.
void YCSDeviceSettingsWindow::_ShowNothing()
{
    _ClearItems(m_sizesList, m_sizeItems);
    _ClearItems(m_stylesList, m_styleItems);
    if (m_nCustomItem != YWS_ID_NONE)
        g_oWindowSystem->ReleaseId(m_nCustomItem);
    m_nCustomItem = YWS_ID_NONE;
    m_sizeShapes.Release();
    m_sizesStyle.Release();
    // Only an edit with text in it is cleared, which spares a needless change of text.
    for (YWSWindow* edit : {m_widthEdit.Get(), m_heightEdit.Get()})
        if (edit != nullptr && !YCSWindowText(edit).empty())
            edit->SetText(L"");
    for (YWSWindow* control : {m_sizesList.Get(), m_widthEdit.Get(), m_heightEdit.Get(), m_stylesList.Get(),
                               m_pensButton.Get(), m_settingsButton.Get(), m_defaultsButton.Get(),
                               m_autoSizeButton.Get(), m_extendedButton.Get()})
        if (control != nullptr)
            control->Enable(0);
    if (!m_devicesList.IsNull() && m_devicesList->GetItemCount() == 0)
        m_devicesList->Enable(0);
    _SetExtendedSurfaceButton(nullptr);
    // With nothing shown, the next device selected has its styles and sizes filled in anew, even
    // if it is the same one as before.
    m_nShown = YWS_ID_NONE;
    m_bCustomChosen = false;
    _Redraw();
}

// Brings the controls in line with the selected record. Callers pass false for rewriteEdits to
// leave the text in the size edits as it stands, above all while the user is typing there.
void YCSDeviceSettingsWindow::_Refresh(bool rewriteEdits)
{
    if (m_bRefreshing || m_devicesList.IsNull())
        return;
    // Set while the controls are changed, so that the selection and text handlers ignore the
    // page's own changes and a nested refresh returns at once. Each way out below has to clear it,
    // or the page would stop reacting.
    m_bRefreshing = true;
    // When the selected device has left, the first one remaining takes its place.
    if (m_devicesList->GetSelection() == YWS_ID_NONE && m_devicesList->GetItemCount() != 0)
        m_devicesList->SetSelection(m_devicesList->GetItemIdAt(0));
    YCSDeviceData* record = _SelectedRecord();
    if (record == nullptr)
    {
        _ShowNothing();
        m_bRefreshing = false;
        return;
    }
    const uint16_t item = _SelectedItem();
    // The lists are refilled only when another device is shown. On a refresh of the same device
    // their entries and ids stay as they are.
    if (item != m_nShown)
    {
        // The choice of the custom entry belongs to the device shown before and does not carry
        // over.
        m_bCustomChosen = false;
        _FillStyles(*record);
        _FillSizes(*record);
    }
    else if (!SameObject(m_sizesStyle, record->mountingStyle))
    {
        // The device's own style changed meanwhile.
        _FillSizes(*record);
    }
    _SelectSize(*record, rewriteEdits);

    // The style is found by content, because the record's style and the element in the class's
    // list may be different objects. With no match the selection is cleared.
    uint16_t style = YWS_ID_NONE;
    for (const Item& entry : m_styleItems)
        if (SameObject(ElementAt<YCSMountingStyle>(record->mountingStyles, entry.index), record->mountingStyle))
        {
            style = entry.id;
            break;
        }
    if (!m_stylesList.IsNull() && m_stylesList->GetSelection() != style)
        m_stylesList->SetSelection(style);

    // A device without a style has alignment 0, which keeps the measuring button off below.
    const uint32_t alignment = record->mountingStyle.IsNull() ? 0 : record->mountingStyle->GetAlignment();
    YDKPtr<YCSDeviceSettings> settings;
    const bool ownSettings =
        record->device->QueryHardwareInterface(IID_YCSDeviceSettings, settings.Receive()) && !settings.IsNull();
    const bool children = record->device->HasChildren() != 0;
    // A list with a single entry offers no choice and is disabled. The custom entry counts: one
    // fixed size and the custom entry make two.
    if (!m_sizesList.IsNull())
        m_sizesList->Enable(m_sizesList->GetItemCount() >= 2 ? 1 : 0);
    if (!m_stylesList.IsNull())
        m_stylesList->Enable(m_stylesList->GetItemCount() >= 2 ? 1 : 0);
    // Measuring needs a selectable size and an alignment in both directions. Alignment 0x11 has a
    // bit in each group and will do; 0x01 alone will not.
    if (!m_autoSizeButton.IsNull())
        m_autoSizeButton->Enable(record->sizeSelectable != 0 && (alignment & kVerticalAlignment) != 0 &&
                                         (alignment & kHorizontalAlignment) != 0
                                     ? 1
                                     : 0);
    if (!m_settingsButton.IsNull())
        m_settingsButton->Enable(ownSettings ? 1 : 0);
    // The defaults are not offered for a surface that has children.
    if (!m_defaultsButton.IsNull())
        m_defaultsButton->Enable(children ? 0 : 1);
    if (!m_pensButton.IsNull())
        m_pensButton->Enable(1);
    _SetExtendedSurfaceButton(record);
    m_nShown = item;
    _Redraw();
    m_bRefreshing = false;
}

void YCSDeviceSettingsWindow::_FillStyles(const YCSDeviceData& record)
{
    _ClearItems(m_stylesList, m_styleItems);
    if (m_stylesList.IsNull())
        return;
    for (uint32_t i = 0; i < CountOf(record.mountingStyles); ++i)
    {
        YDKPtr<YCSMountingStyle> style = ElementAt<YCSMountingStyle>(record.mountingStyles, i);
        if (style.IsNull())
            continue;
        const uint16_t id = g_oWindowSystem->AllocateId();
        if (id == YWS_ID_NONE)
            break;
        m_stylesList->AppendItem(id, StyleTitle(style, i).c_str(), nullptr);
        // The entry keeps the index in the array and not its place in the list, because the two
        // differ once an element is skipped: with a null at index 1, the style at index 2 is the
        // second entry.
        m_styleItems.push_back({id, i});
    }
}

// Fills the list from the style's surface shapes and adds the custom entry when the class allows
// one. Without a style there are no fixed sizes to show.
void YCSDeviceSettingsWindow::_FillSizes(const YCSDeviceData& record)
{
    _ClearItems(m_sizesList, m_sizeItems);
    if (m_nCustomItem != YWS_ID_NONE)
        g_oWindowSystem->ReleaseId(m_nCustomItem);
    m_nCustomItem = YWS_ID_NONE;
    m_sizeShapes.Release();
    // Remembers which style the list was filled for. _Refresh compares it with the record's style
    // to see whether the sizes are out of date.
    m_sizesStyle = record.mountingStyle;
    if (m_sizesList.IsNull())
        return;
    if (!record.mountingStyle.IsNull())
        record.mountingStyle->GetSurfaceShapes(&m_sizeShapes);
    const bool inches = YCSIsUSEnglishLocale();
    // The text is used as a format and must take two wide strings, the width before the height.
    const std::wstring format =
        YCSModuleText(inches ? L"STR_SURFACE_SIZE_INCHES" : L"STR_SURFACE_SIZE_CENTIMETERS");
    for (uint32_t i = 0; i < CountOf(m_sizeShapes); ++i)
    {
        YDKPtr<YOSShape> shape = ElementAt<YOSShape>(m_sizeShapes, i);
        if (shape.IsNull())
            continue;
        const uint16_t id = g_oWindowSystem->AllocateId();
        if (id == YWS_ID_NONE)
            break;
        const std::wstring width = YCSLengthText(YCSShownLength(ShapeWidth(shape)), true);
        const std::wstring height = YCSLengthText(YCSShownLength(ShapeHeight(shape)), true);
        wchar_t text[kItemTextMax + 1] = {};
        std::swprintf(text, kItemTextMax + 1, format.c_str(), width.c_str(), height.c_str());
        m_sizesList->AppendItem(id, text, nullptr);
        m_sizeItems.push_back({id, i});
    }
    if (record.sizeSelectable != 0)
    {
        // This id is kept apart from m_sizeItems because no shape stands behind the entry, so code
        // that walks those items does not meet it.
        m_nCustomItem = g_oWindowSystem->AllocateId();
        if (m_nCustomItem != YWS_ID_NONE)
            m_sizesList->AppendItem(m_nCustomItem, YCSModuleText(L"STR_CUSTOM").c_str(), nullptr);
    }
}

// Starts from the custom entry, or from none when the class does not allow it, and prefers a
// listed size equal to the record's shape. Once the user has picked the custom entry it stays
// selected even if the size equals a listed one; otherwise the edits would be disabled in the
// middle of typing.
void YCSDeviceSettingsWindow::_SelectSize(const YCSDeviceData& record, bool rewriteEdits)
{
    uint16_t chosen = record.sizeSelectable != 0 ? m_nCustomItem : YWS_ID_NONE;
    if (!(m_bCustomChosen && chosen != YWS_ID_NONE) && !record.shape.IsNull())
        for (const Item& item : m_sizeItems)
            if (SameObject(ElementAt<YOSShape>(m_sizeShapes, item.index), record.shape))
            {
                chosen = item.id;
                break;
            }
    if (!m_sizesList.IsNull() && m_sizesList->GetSelection() != chosen)
        m_sizesList->SetSelection(chosen);
    if (rewriteEdits && !record.shape.IsNull())
    {
        _WriteEdit(m_widthEdit, ShapeWidth(record.shape));
        _WriteEdit(m_heightEdit, ShapeHeight(record.shape));
    }
    // The edits are open only for the custom entry. The test against YWS_ID_NONE is needed because
    // m_nCustomItem has that value too when there is no custom entry.
    const YOSBOOL custom = chosen != YWS_ID_NONE && chosen == m_nCustomItem ? 1 : 0;
    for (YWSWindow* edit : {m_widthEdit.Get(), m_heightEdit.Get()})
        if (edit != nullptr && edit->IsEnabled() != custom)
            edit->Enable(custom);
}

void YCSDeviceSettingsWindow::_WriteEdit(YWSWindow* edit, float inches)
{
    if (edit == nullptr)
        return;
    const std::wstring text = YCSLengthText(YCSShownLength(inches), true);
    // The text is set only when it differs, so an edit that already shows the length is left
    // alone.
    if (YCSWindowText(edit) != text)
        edit->SetText(text.c_str());
}

void YCSDeviceSettingsWindow::_SetExtendedSurfaceButton(const YCSDeviceData* record)
{
    if (m_extendedButton.IsNull())
        return;
    // A surface with children offers the split. With any other record, or with none, the button
    // offers to combine.
    if (record != nullptr && !record->device.IsNull() && record->device->HasChildren())
    {
        m_extendedButton->SetText(YCSModuleText(L"STR_SPLIT").c_str());
        m_extendedButton->Enable(1);
        return;
    }
    // Only devices with neither parent nor children can be combined, and it takes two. Two single
    // boards beside a combined surface count 2 and enable the button; one single board beside it
    // does not.
    uint32_t free = 0;
    for (const Listed& listed : m_listed)
        if (!listed.device->HasParent() && !listed.device->HasChildren())
            ++free;
    m_extendedButton->SetText(YCSModuleText(L"STR_COMBINE").c_str());
    m_extendedButton->Enable(free >= 2 ? 1 : 0);
}

void YCSDeviceSettingsWindow::_Redraw()
{
    if (!m_display.IsNull())
        m_display->Invalidate(1, nullptr);
}

// _ApplyRecords writes pending records only when the host is marked modified, so a change to a
// record that should reach its device needs this call.
void YCSDeviceSettingsWindow::_MarkModified()
{
    if (!m_host.IsNull())
        m_host->SetSettingsModified(1);
}

// ---- what the user does

void YCSDeviceSettingsWindow::OnWindowListSelectionChanged(YWSWindow* sender)
{
    // Selections made by _Refresh itself end here.
    if (m_bRefreshing || m_pWindow == nullptr)
        return;
    if (_Is(sender, m_devicesList))
        _Refresh(true);
    else if (_Is(sender, m_sizesList))
        _ChooseSize();
    else if (_Is(sender, m_stylesList))
        _ChooseStyle();
}

void YCSDeviceSettingsWindow::OnWindowTextChanged(YWSWindow* sender)
{
    if (!m_bRefreshing && m_pWindow != nullptr && (_Is(sender, m_widthEdit) || _Is(sender, m_heightEdit)))
        _TypeSize();
}

// A listed size replaces the record's shape at once. Picking the custom entry leaves the shape
// alone and only opens the edits, which then start from the present size.
void YCSDeviceSettingsWindow::_ChooseSize()
{
    YCSDeviceData* record = _SelectedRecord();
    if (record == nullptr || m_sizesList.IsNull())
        return;
    const uint16_t chosen = m_sizesList->GetSelection();
    m_bCustomChosen = chosen != YWS_ID_NONE && chosen == m_nCustomItem;
    if (!m_bCustomChosen)
        for (const Item& item : m_sizeItems)
        {
            if (item.id != chosen)
                continue;
            YDKPtr<YOSShape> shape = ElementAt<YOSShape>(m_sizeShapes, item.index);
            if (!shape.IsNull() && !SameObject(shape, record->shape))
            {
                // The record gets a copy, so that it does not share the shape held by the style's
                // array. If the copy fails, the old shape stays and nothing is marked.
                YDKPtr<YOSShape> copy = YCSCopyOf<YOSShape>(shape);
                if (!copy.IsNull())
                {
                    record->shape = copy;
                    _MarkModified();
                }
            }
            break;
        }
    _Refresh(true);
}

void YCSDeviceSettingsWindow::_ChooseStyle()
{
    YCSDeviceData* record = _SelectedRecord();
    if (record == nullptr || m_stylesList.IsNull())
        return;
    const uint16_t chosen = m_stylesList->GetSelection();
    for (const Item& item : m_styleItems)
    {
        if (item.id != chosen)
            continue;
        YDKPtr<YCSMountingStyle> style = ElementAt<YCSMountingStyle>(record->mountingStyles, item.index);
        // Picking the style the record already has must not reset its size or mark the settings
        // modified.
        if (style.IsNull() || SameObject(style, record->mountingStyle))
            break;
        record->mountingStyle = style;
        // The present size is kept when the new style's limits allow it; otherwise the style's own
        // shape is copied in. With limits of 40 to 80 for both sides, 60 by 45 stays and 100 by 45
        // is replaced.
        if (record->shape.IsNull() || !FitsStyle(record->shape, style))
        {
            YDKPtr<YOSShape> shape;
            if (style->GetShape(&shape) && !shape.IsNull())
            {
                YDKPtr<YOSShape> copy = YCSCopyOf<YOSShape>(shape);
                if (!copy.IsNull())
                    record->shape = copy;
            }
        }
        m_bCustomChosen = false;
        // Filling the sizes here also updates m_sizesStyle, so the refresh below does not fill
        // them a second time.
        _FillSizes(*record);
        _MarkModified();
        break;
    }
    _Refresh(true);
}

// Disabled edits are ignored, so only a custom size is read from them. Both edits are read each
// time, whichever of them changed.
void YCSDeviceSettingsWindow::_TypeSize()
{
    if (m_widthEdit.IsNull() || m_heightEdit.IsNull() || !m_widthEdit->IsEnabled() || !m_heightEdit->IsEnabled())
        return;
    const float width = static_cast<float>(YCSTypedInches(YCSReadNumber(YCSWindowText(m_widthEdit))));
    const float height = static_cast<float>(YCSTypedInches(YCSReadNumber(YCSWindowText(m_heightEdit))));
    _ApplyCustomSize(width, height);
    // The edits keep what was typed even when the limits changed it. With a minimum of 20 inches,
    // the 6 on the way to 60 makes the record 20 while the edit still shows 6.
    _Refresh(false);
}

// Shared by typing and measuring. The two values are compared with the right and bottom edges of
// the shape and stored as such, while left and top stay as they were. Nothing happens while no
// entry of the sizes list is selected.
void YCSDeviceSettingsWindow::_ApplyCustomSize(float width, float height)
{
    YCSDeviceData* record = _SelectedRecord();
    if (record == nullptr || record->shape.IsNull() || m_sizesList.IsNull() ||
        m_sizesList->GetSelection() == YWS_ID_NONE)
        return;
    const YOSRECT old = record->shape->GetBounds();
    bool changed = false;
    // An edit shows a rounded length, so reading it back can differ slightly from the stored one.
    // With 47.25 stored and 47.244 read, the difference of 0.006 is within the tolerance, 47.25
    // stays and this side does not count as changed.
    if (std::fabs(width - old.right) <= kTypedTolerance)
        width = old.right;
    else
        changed = true;
    if (std::fabs(height - old.bottom) <= kTypedTolerance)
        height = old.bottom;
    else
        changed = true;
    if (!record->mountingStyle.IsNull())
    {
        const YOSSIZE low = record->mountingStyle->GetMinimumSize();
        const YOSSIZE high = record->mountingStyle->GetMaximumSize();
        // The value is raised to the minimum first and then cut to the maximum: with limits of 20
        // and 80, 6 becomes 20 and 95 becomes 80.
        width = std::min(std::max(width, low.width), high.width);
        height = std::min(std::max(height, low.height), high.height);
    }
    // Tested after the limits, so a request that they bring back to the present size makes no new
    // shape.
    if (width == old.right && height == old.bottom)
        return;
    YDKPtr<YOSRectShape> shape;
    if (g_oGeometryFactory.IsNull() ||
        !g_oGeometryFactory->CreateRectShape(old.left, old.top, width, height, nullptr, &shape) || shape.IsNull())
        return;
    record->shape.Assign(shape.Get());
    // changed records whether the request itself differed. A size moved only by the style's limits
    // is stored without marking the settings modified.
    if (changed)
        _MarkModified();
}

// Takes the commands of two senders: the buttons of the host window, which concern all records,
// and the page's own buttons, which act on the selected device and need a record.
void YCSDeviceSettingsWindow::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (sender == nullptr || m_pWindow == nullptr)
        return;
    if (_Is(sender, m_host))
    {
        if (id == YWS_ID_OK || id == YWS_ID_APPLY)
            _ApplyRecords(true);
        else if (id == YWS_ID_CANCEL)
            _ApplyRecords(false);
        else if (id == YWS_ID_HELP)
            _ShowHelp();
        return;
    }
    if (id == YWS_ID_NONE || _SelectedRecord() == nullptr)
        return;
    if (id == m_nPensId)
        _Pens();
    else if (id == m_nSettingsId)
        _DeviceSettings();
    else if (id == m_nDefaultsId)
        _Defaults();
    else if (id == m_nAutoSizeId)
        _Measure();
    else if (id == m_nExtendedId)
        _CombineOrSplit();
}

void YCSDeviceSettingsWindow::_ShowHelp()
{
    if (m_pWindow->IsVisible() && !m_host.IsNull() && m_host->IsVisible())
        YDKShowHelp(YCS_DEVICE_SETTINGS_HELP_TOPIC);
}

void YCSDeviceSettingsWindow::_Measure()
{
    YCSDeviceData* shown = _SelectedRecord();
    if (shown == nullptr)
        return;
    // Remembered so that the measured size is not given to another device if the selection changes
    // while the dialog runs.
    const uint16_t item = _SelectedItem();
    // The dialog borrows a copy: the page's records may change while it runs.
    const YCSDeviceData copy = *shown;
    float width = 0;
    float height = 0;
    {
        // The inner block ends the dialog before the size is used, so its destructor has already
        // restored the device's flags by then.
        YCSAutoSizeWindow dialog(copy);
        if (dialog.DoModal(m_host) != YWS_RESULT_OK)
            return;
        dialog.GetMeasuredSize(&width, &height);
    }
    // The device may have left while the dialog ran.
    if (_SelectedItem() != item)
        return;
    // A measured size passes through the same tolerance and style limits as a typed one.
    _ApplyCustomSize(width, height);
    _Refresh(true);
}

void YCSDeviceSettingsWindow::_Defaults()
{
    YCSDeviceData* record = _SelectedRecord();
    if (record == nullptr)
        return;
    // Read into a separate record first, because a failed read empties its target and would wipe
    // out the pending choices.
    YCSDeviceData defaults;
    if (!YCSReadDefaultDeviceData(record->device, defaults))
        return;
    *record = defaults;
    m_bCustomChosen = false;
    // The styles list is not refilled: its entries are indexes, and the new record lists the
    // styles of the same class. The sizes depend on the style and are filled again.
    _FillSizes(*record);
    _Refresh(true);
    if (!m_host.IsNull() && !m_host->IsModified())
        _MarkModified();
}

void YCSDeviceSettingsWindow::_DeviceSettings()
{
    // The settings belong to the device itself and do not pass through the pending record.
    YCSDeviceData* record = _SelectedRecord();
    YDKPtr<YCSDeviceSettings> settings;
    if (record != nullptr &&
        record->device->QueryHardwareInterface(IID_YCSDeviceSettings, settings.Receive()) && !settings.IsNull())
        settings->ShowSettings(m_pWindow);
}

void YCSDeviceSettingsWindow::_Pens()
{
    YCSPenSettingsWindow pens;
    pens.Run(m_pWindow);
}

void YCSDeviceSettingsWindow::_CombineOrSplit()
{
    // Pending sizes are written first, because _Combine lays out the boards by the shapes it reads
    // from the devices. The record is looked up only afterwards, since applying reads the records
    // again.
    _ApplyRecords(true);
    YCSDeviceData* record = _SelectedRecord();
    if (record == nullptr)
        return;
    if (record->device->HasChildren())
        _Split(record->device);
    else
        _Combine();
}

void YCSDeviceSettingsWindow::_Split(YCSDevice* surface)
{
    // The caller's pointer comes from a record, which may go when the device leaves the list. This
    // reference keeps the surface alive through the message box and the detaching.
    YDKPtr<YCSDevice> held(surface);
    // Nothing has been changed up to this question, so declining it leaves the surface whole.
    if (YDKMessageBox(m_pWindow, YCSModuleText(L"STR_SPLIT_SURFACE_MESSAGE").c_str(),
                      YCSModuleText(L"STR_SPLIT_SURFACE_TITLE").c_str(), kSplitFlags) != YWS_RESULT_OK)
        return;
    held->ModifyFlags(YCS_DEVICE_PERSISTENT, 0);
    YDKPtr<YOSArray> children;
    if (!held->GetChildren(&children) || children.IsNull())
        return;
    // Detaching changes the array: walk a copy of its elements.
    std::vector<YDKPtr<YCSDevice>> parts;
    for (uint32_t i = 0; i < children->GetCount(); ++i)
    {
        YDKPtr<YCSDevice> child = ElementAt<YCSDevice>(children, i);
        if (!child.IsNull())
            parts.push_back(child);
    }
    // A detached part comes back into the list when its placement event arrives with relationship
    // 0.
    for (const YDKPtr<YCSDevice>& child : parts)
        child->SetParent(nullptr, 0, nullptr);
}

// Asks for a grid of boards, makes a virtual device as large as the grid and attaches each board
// at its place. Everything that can stop the work is done before the first board is attached.
void YCSDeviceSettingsWindow::_Combine()
{
    if (g_pYCSDeviceFactory == nullptr || g_oGeometryFactory.IsNull())
        return;
    YCSExtendedSurfaceWindow dialog;
    if (dialog.Run(m_host) != YWS_RESULT_OK)
        return;
    const std::vector<YDKPtr<YCSDevice>> boards = dialog.GetBoards();
    const uint32_t rows = dialog.GetRows();
    const uint32_t columns = dialog.GetColumns();
    const std::wstring name = dialog.GetName();
    // Each cell of the grid needs a board, which keeps the index r * columns + c within the list:
    // 2 rows of 3 columns need 6 boards.
    if (rows == 0 || columns == 0 || boards.size() < static_cast<size_t>(rows) * columns)
        return;
    // Each board's shape, row by row.
    std::vector<YOSRECT> bounds;
    for (const YDKPtr<YCSDevice>& board : boards)
    {
        YDKPtr<YOSShape> shape;
        if (!board->GetShape(&shape) || shape.IsNull())
            return;
        bounds.push_back(shape->GetBounds());
    }
    // A row is as wide as its boards together and as high as its highest board; the surface takes
    // the widest row and the sum of the heights. Rows of 60x40 and 60x45, then 50x45 and 60x40,
    // give widths 120 and 110 and heights 45 and 45, so the surface is 120 by 90.
    float totalWidth = 0;
    float totalHeight = 0;
    std::vector<float> rowHeights(rows, 0.0f);
    for (uint32_t r = 0; r < rows; ++r)
    {
        float rowWidth = 0;
        for (uint32_t c = 0; c < columns; ++c)
        {
            const YOSRECT& b = bounds[r * columns + c];
            rowWidth += b.right;
            rowHeights[r] = std::max(rowHeights[r], b.bottom);
        }
        totalWidth = std::max(totalWidth, rowWidth);
        totalHeight += rowHeights[r];
    }
    YDKPtr<YOSRectShape> extent;
    YDKPtr<YCSDevice> surface;
    if (!g_oGeometryFactory->CreateRectShape(0, 0, totalWidth, totalHeight, nullptr, &extent) || extent.IsNull() ||
        !g_pYCSDeviceFactory->CreateVirtualDevice(name.c_str(), L"", extent, kNextDeviceId, 0, kSurfaceFlags,
                                                  &surface) ||
        surface.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The combined surface \"%ls\" cannot be made\n", name.c_str());
        return;
    }
    // Boards are placed from the top left, each against the right edge of the one before it and
    // the top of its row. In the grid above, the second board of the second row goes to x 50, y
    // 45.
    float y = 0;
    for (uint32_t r = 0; r < rows; ++r)
    {
        float x = 0;
        for (uint32_t c = 0; c < columns; ++c)
        {
            const size_t n = static_cast<size_t>(r) * columns + c;
            YDKPtr<YOSTransform> placement;
            if (g_oGeometryFactory->CreateTranslation(x, y, &placement) && !placement.IsNull())
                boards[n]->SetParent(surface, kSurfaceRelation, placement);
            // The position moves on even when no placement could be made, so a board left out does
            // not shift the others.
            x += bounds[n].right;
        }
        y += rowHeights[r];
    }
}

// Called with true it writes the pending records to their devices, provided the host is marked
// modified. In either case it then reads the records of the listed simple devices again, so the
// page shows what the devices really hold.
void YCSDeviceSettingsWindow::_ApplyRecords(bool apply)
{
    if (g_pYCSDeviceManager == nullptr)
        return;
    const bool modified = apply && !m_host.IsNull() && m_host->IsModified();
    YDKPtr<YOSList> devices;
    if (!g_pYCSDeviceManager->GetDevices(0, 0, &devices) || devices.IsNull())
        return;
    // The devices are gathered and retained first, so changes made to them below cannot disturb
    // the walk through the manager's list.
    std::vector<YDKPtr<YCSDevice>> all;
    YDKPtr<YOSEnumeration> walk;
    devices->CreateEnumeration(&walk);
    while (!walk.IsNull() && walk->HasMore())
    {
        YOSInterface* item = nullptr;
        if (walk->GetNext(&item) && item != nullptr)
            all.emplace_back(static_cast<YCSDevice*>(item));
    }
    for (const YDKPtr<YCSDevice>& device : all)
    {
        YDKPtr<YCSSimpleDevice> simple = SimpleOf(device);
        Listed* listed = _Find(device);
        if (simple.IsNull() || listed == nullptr)
            continue;
        // Copied out because m_listed may change while the device is written, which would leave
        // listed dangling.
        const uint16_t item = listed->item;
        const auto pending = m_records.find(item);
        if (modified && pending != m_records.end())
        {
            // A copy, because setting the style can bring a change event whose handler reads the
            // device again into m_records. The chosen shape would then be overwritten before it is
            // set.
            const YCSDeviceData record = pending->second;
            YDKPtr<YCSMountingStyle> style;
            // The style is set before the shape, and each only when it differs from the device's
            // or the device's own cannot be read, so an unchanged device is not written to.
            if (!record.mountingStyle.IsNull() &&
                (!simple->GetMountingStyle(&style) || !SameObject(style, record.mountingStyle)))
                simple->SetMountingStyle(record.mountingStyle);
            YDKPtr<YOSShape> shape;
            if (!record.shape.IsNull() && (!simple->GetShape(&shape) || !SameObject(shape, record.shape)))
                simple->SetShape(record.shape);
        }
        // The device may hold something other than what was asked for, so the record is taken from
        // it again.
        YCSDeviceData own;
        if (YCSReadCurrentDeviceData(device, own))
            m_records[item] = own;
    }
    m_bCustomChosen = false;
    // The styles list may name the same styles again: refill it with the sizes.
    m_nShown = YWS_ID_NONE;
    _Refresh(true);
}

// ---- the drawing

void YCSDeviceSettingsWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t,
                                           int32_t)
{
    if (graphics != nullptr && _Is(sender, m_display))
        _DrawDisplay(graphics);
}

void YCSDeviceSettingsWindow::_DrawDisplay(YGSGraphics* graphics)
{
    float width = 0;
    float height = 0;
    m_display->GetClientSize(&width, &height);
    graphics->SetAntialias(0);
    graphics->FillRectangle(0, 0, width, height, g_oWindowSystem->GetSystemColor(YWS_COLOR_NEUTRAL));
    // The pending record is drawn, so a new style or size shows before it is applied.
    const YCSDeviceData* record = _SelectedRecord();
    if (record == nullptr || record->shape.IsNull())
        return;
    YDKPtr<YOSTransform> fit = YCSFitTransform(record->shape->GetBounds(), {0, 0, width, height}, kFitMargin);
    if (fit.IsNull())
        return;
    _DrawRecord(graphics, *record, fit);

    YDKPtr<YOSArray> children;
    if (!record->device->GetChildren(&children) || children.IsNull())
        return;
    for (uint32_t i = 0; i < children->GetCount(); ++i)
    {
        YDKPtr<YCSDevice> child = ElementAt<YCSDevice>(children, i);
        // Parts that are disconnected or related with the downward flag are left out of the
        // drawing.
        if (child.IsNull() || (child->GetRelationship() & YCS_RELATION_DOWNWARD) != 0 || !child->IsConnected())
            continue;
        // Parts of a surface are not in the list and have no pending record, so their present
        // state is read for each drawing.
        YCSDeviceData part;
        YDKPtr<YOSTransform> placement;
        YDKPtr<YOSTransform> at;
        if (!YCSReadCurrentDeviceData(child, part) || !g_oGeometryFactory->CreateTransform(&at) || at.IsNull())
            continue;
        if (child->GetPlacement(&placement) && !placement.IsNull())
            at->Assign(placement);
        // The placement must come first, in surface units, and the fit after it. With a placement
        // of 60 and a scale of 2, a point at 10 goes to 70 and then 140; the other way round it
        // would land at 80.
        at->Append(fit);
        _DrawRecord(graphics, part, at);
    }
}

void YCSDeviceSettingsWindow::_DrawRecord(YGSGraphics* graphics, const YCSDeviceData& record,
                                          YOSTransform* transform)
{
    // Saved and restored around each record, because the transform below is built on the current
    // one. Without this a part would inherit the transform of the record drawn before it.
    graphics->SaveState();
    YDKPtr<YOSTransform> at;
    if (g_oGeometryFactory->CreateTransform(&at) && !at.IsNull())
    {
        at->Assign(transform);
        YDKPtr<YOSTransform> current;
        // The transform already set on the graphics is applied last, so the drawing keeps its
        // place within the window.
        if (graphics->GetTransform(&current) && !current.IsNull())
            at->Append(current);
        graphics->SetTransform(at);
    }
    graphics->SetAntialias(0);
    graphics->FillPolygon(record.shape, record.mountingStyle.IsNull() ? kUnstyled : kStyled);
    graphics->DrawPolygon(record.shape, kOutline, 2, 0, 0);
    if (!record.displayImage.IsNull())
    {
        // Smoothing is on for the picture alone; the outline and its fill are drawn without it.
        graphics->SetAntialias(1);
        YCSDrawRecordImage(graphics, record);
        graphics->SetAntialias(0);
    }
    graphics->RestoreState();
}
