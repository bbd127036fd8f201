/*
 * Keeps the interactive manager's style, last device, command assignments and calibrations as raw
 * bytes in registry keys, and turns stored calibrations into a matrix and a scale. Each
 * YISSettings call opens its own key, so no key or cached value passes from one call to the next.
 * A device is reduced to an identity, then to the text that names its calibration folder.
 * YISLoadCalibration reads that folder, solves the points and falls back on the older one-value
 * form. YISComputeScale keeps its running ratio in the caller's variable.
 */
#include "YISSettings.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOSRegistry.h"
#include "YOSSystem.h"
#include "ycs/YCSDevices.h"

const wchar_t* const YIS_SETTINGS_PATH = L"YIS\\Interactive Manager";

namespace {

const wchar_t* const kVersion = L"Version";
const wchar_t* const kStyle = L"Style";
const wchar_t* const kLastDevice = L"Last Device";
const wchar_t* const kCalibrations = L"Calibrations";
const wchar_t* const kDisplayMonitor = L"Display Monitor";
const wchar_t* const kDisplayDimensions = L"Display Dimensions";
const wchar_t* const kCalibrationPoints = L"Calibration Points";
const wchar_t* const kDisplayPoints = L"Display Points";

// ReadVersion gives 0 for a missing value, so a layout number has to stay above 0 to be told from
// none.
constexpr uint32_t kCommandLayoutVersion = 2;
constexpr uint32_t kNoOwner = 0xFFFFFFFFu;

// These structs are stored as their memory image. A new member or padding would change the size,
// and GetBytes would then treat the records written earlier as missing.
static_assert(sizeof(YISLastDevice) == 12, "three words");
static_assert(sizeof(YOSRECT) == 16, "four floats");
static_assert(sizeof(YISPointSet) == 72, "nine pairs of floats");

bool SetBytes(YDKRegistryKey& key, const wchar_t* name, const void* bytes, uint32_t size)
{
    YDKPtr<YOSData> data;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateData(bytes, size, 1, &data) || data.IsNull())
        return false;
    return key.SetData(name, data);
}

// Exactly `size` bytes or nothing.
bool GetBytes(YDKRegistryKey& key, const wchar_t* name, void* bytes, uint32_t size)
{
    // On false the caller's buffer is untouched, so a default set beforehand stands.
    YDKPtr<YOSData> data;
    if (!key.GetData(name, &data) || data->GetSize() != size)
        return false;
    std::memcpy(bytes, data->GetData(), size);
    return true;
}

long double Distance(const YOSPOINT& a, const YOSPOINT& b)
{
    // The cast makes the whole subtraction run in long double, so it adds no float rounding.
    const long double dx = static_cast<long double>(a.x) - b.x;
    const long double dy = static_cast<long double>(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

long double MeanDiagonal(const YISPointSet& points)
{
    // Points 0 and 4, and points 2 and 6, are taken as the ends of the two diagonals, so both
    // point sets must keep this order. Ends (0,0)-(3,4) and (3,0)-(0,4) give (5 + 5) / 2 = 5.
    return (Distance(points[0], points[4]) + Distance(points[2], points[6])) / 2;
}

long double Diagonal(const YOSRECT& rect)
{
    return Distance({rect.left, rect.top}, {rect.right, rect.bottom});
}

} // namespace

YISDeviceIdentity YISIdentifyDevice(YCSDevice* device)
{
    YISDeviceIdentity out;
    if (!device)
        return out;
    out.deviceID = device->GetDeviceID();
    out.netID = device->GetNetID();
    YDKPtr<YCSDeviceClass> owner;
    // A class whose product id is 0 still sets hasOwner, so its key has three words where a device
    // without class has two.
    if (device->GetOwner(&owner) && !owner.IsNull())
    {
        out.hasOwner = true;
        out.owner = owner->GetProductID();
    }
    return out;
}

std::vector<YDKPtr<YCSDevice>> YISListDevices()
{
    std::vector<YDKPtr<YCSDevice>> devices;
    YDKPtr<YOSList> list;
    if (g_oDeviceManager.IsNull() || !g_oDeviceManager->GetDevices(0, 0, &list) || list.IsNull())
        return devices;
    YDKPtr<YOSEnumeration> elements;
    if (!list->CreateEnumeration(&elements) || elements.IsNull())
        return devices;
    while (elements->HasMore())
    {
        YOSInterface* element = nullptr;
        elements->GetNext(&element);
        YDKPtr<YCSDevice> device;
        // Elements that do not offer IID_YCSDevice are skipped, so the result can be shorter than
        // the manager's list.
        if (element != nullptr && element->QueryInterface(IID_YCSDevice, device.Receive()) && !device.IsNull())
            devices.push_back(device);
    }
    return devices;
}

std::wstring YISDeviceKey(const YISDeviceIdentity& device)
{
    // Three words take 32 characters and the terminator, which fits in 40. Owner 0x20001, DeviceID
    // 3 and NetID 0 give "0x00020001-0x00000003-0x00000000". The text names the registry folder,
    // so another format would no longer find the stored calibrations.
    wchar_t text[40];
    if (device.hasOwner)
        std::swprintf(text, 40, L"0x%08X-0x%08X-0x%08X", device.owner, device.deviceID, device.netID);
    else
        std::swprintf(text, 40, L"0x%08X-0x%08X", device.deviceID, device.netID);
    return text;
}

YISLastDevice YISToLastDevice(const YISDeviceIdentity& device)
{
    return {device.hasOwner ? device.owner : 0, device.deviceID, device.netID};
}

bool YISMatchesLastDevice(const YISDeviceIdentity& device, const YISLastDevice& last)
{
    if (device.deviceID != last.deviceID || device.netID != last.netID)
        return false;
    // Without a class the stored owner word must be 0, which is what YISToLastDevice writes for
    // that case.
    return device.hasOwner ? device.owner == last.owner : last.owner == 0;
}

std::wstring YISLegacyCalibrationName(float width, float height)
{
    // Always a point before the decimals: the name is a key, not a text for people.
    char text[96];
    // 1920 by 1080 gives "1920.000000,1080.000000". The longest finite float takes 47 characters
    // with its sign, so two of them and the comma need 95 of the 96. No terminator is written,
    // because the result is built from two pointers.
    char* end = text + sizeof(text);
    auto first = std::to_chars(text, end, static_cast<double>(width), std::chars_format::fixed, 6);
    // The second test keeps one place free for the comma.
    if (first.ec != std::errc() || first.ptr == end)
        return std::wstring();
    *first.ptr = ',';
    auto second = std::to_chars(first.ptr + 1, end, static_cast<double>(height), std::chars_format::fixed, 6);
    if (second.ec != std::errc())
        return std::wstring();
    return std::wstring(text, second.ptr);
}

YDKRegistryKey YISSettings::Open(bool create)
{
    return YDKRegistryKey(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, YIS_SETTINGS_PATH, create);
}

YDKRegistryKey YISSettings::OpenDevice(const std::wstring& deviceKey, bool create)
{
    if (create)
    {
        // Level by level, so that every parent can be opened too.
        YDKRegistryKey key = Open(true);
        // OpenSubKey moves the same key object one level down, so after both calls it stands for
        // the device's own folder.
        if (key.IsNull() || !key.OpenSubKey(kCalibrations, true) || !key.OpenSubKey(deviceKey.c_str(), true))
            return YDKRegistryKey();
        return key;
    }
    // A folder made in one step by someone else has no openable parents.
    const std::wstring path = std::wstring(YIS_SETTINGS_PATH) + L"\\" + kCalibrations + L"\\" + deviceKey;
    return YDKRegistryKey(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, path.c_str(), false);
}

bool YISSettings::ReadStyle(uint32_t* style)
{
    YDKRegistryKey key = Open(false);
    return !key.IsNull() && GetBytes(key, kStyle, style, sizeof(*style));
}

bool YISSettings::WriteStyle(uint32_t style)
{
    YDKRegistryKey key = Open(true);
    // A style of 0x7 is stored as 0x6.
    const uint32_t stored = style & ~1u;
    return !key.IsNull() && SetBytes(key, kStyle, &stored, sizeof(stored));
}

uint32_t YISSettings::ReadVersion()
{
    YDKRegistryKey key = Open(false);
    uint32_t version = 0;
    if (key.IsNull() || !GetBytes(key, kVersion, &version, sizeof(version)))
        return 0;
    return version;
}

bool YISSettings::WriteVersion()
{
    YDKRegistryKey key = Open(true);
    return !key.IsNull() && SetBytes(key, kVersion, &kCommandLayoutVersion, sizeof(kCommandLayoutVersion));
}

bool YISSettings::ReadLastDevice(YISLastDevice* last)
{
    YDKRegistryKey key = Open(false);
    // Read into a local first, so that *last keeps its old value when the record is missing or
    // refused.
    YISLastDevice stored;
    if (key.IsNull() || !GetBytes(key, kLastDevice, &stored, sizeof(stored)) || stored.owner == kNoOwner)
        return false;
    *last = stored;
    return true;
}

bool YISSettings::WriteLastDevice(const YISLastDevice& last)
{
    YDKRegistryKey key = Open(true);
    return !key.IsNull() && SetBytes(key, kLastDevice, &last, sizeof(last));
}

bool YISSettings::ReadCalibration(const std::wstring& deviceKey, YISCalibrationRecord* record)
{
    YDKRegistryKey key = OpenDevice(deviceKey, false);
    YISCalibrationRecord stored;
    // All four values must be present in their exact size. The caller's record is assigned after
    // the last of them, so a record with a part missing leaves it unchanged.
    if (key.IsNull() || !GetBytes(key, kDisplayMonitor, &stored.monitor, sizeof(stored.monitor)) ||
        !GetBytes(key, kDisplayDimensions, &stored.dimensions, sizeof(stored.dimensions)) ||
        !GetBytes(key, kCalibrationPoints, stored.calibration.data(), sizeof(stored.calibration)) ||
        !GetBytes(key, kDisplayPoints, stored.display.data(), sizeof(stored.display)))
        return false;
    *record = stored;
    return true;
}

bool YISSettings::WriteCalibration(const std::wstring& deviceKey, const YISCalibrationRecord& record)
{
    YDKRegistryKey key = OpenDevice(deviceKey, true);
    if (key.IsNull())
        return false;
    bool ok = SetBytes(key, kDisplayMonitor, &record.monitor, sizeof(record.monitor));
    // SetBytes stands before "&& ok", so one failure does not keep the later values from being
    // written; the result is true when all four went in.
    ok = SetBytes(key, kDisplayDimensions, &record.dimensions, sizeof(record.dimensions)) && ok;
    ok = SetBytes(key, kCalibrationPoints, record.calibration.data(), sizeof(record.calibration)) && ok;
    return SetBytes(key, kDisplayPoints, record.display.data(), sizeof(record.display)) && ok;
}

bool YISSettings::ReadLegacyCalibration(const std::wstring& deviceKey, float width, float height,
                                        YISPointSet* calibration, YISPointSet* display)
{
    YDKRegistryKey key = OpenDevice(deviceKey, false);
    const std::wstring name = YISLegacyCalibrationName(width, height);
    // The old form is one block of 144 bytes: 72 for the calibration points, then 72 for the
    // display points.
    uint8_t bytes[sizeof(YISPointSet) * 2];
    if (key.IsNull() || name.empty() || !GetBytes(key, name.c_str(), bytes, sizeof(bytes)))
        return false;
    std::memcpy(calibration->data(), bytes, sizeof(YISPointSet));
    std::memcpy(display->data(), bytes + sizeof(YISPointSet), sizeof(YISPointSet));
    return true;
}

void YISSettings::RemoveLegacyCalibration(const std::wstring& deviceKey, float width, float height)
{
    YDKRegistryKey key = OpenDevice(deviceKey, false);
    const std::wstring name = YISLegacyCalibrationName(width, height);
    if (!key.IsNull() && !name.empty())
        key.Get()->RemoveValue(name.c_str());
}

bool YISLoadCalibration(YISSettings& settings, const std::wstring& deviceKey, const YISMonitorLayout& monitors,
                        YISLoadedCalibration* out)
{
    YISLoadedCalibration result;
    YISCalibrationRecord record;
    // The conditions run from left to right, so the points are solved after the monitor has
    // passed. With two monitors, 0 and 1 pass; 2, or the default -1, sends the load on to the
    // older form.
    if (settings.ReadCalibration(deviceKey, &record) && record.monitor >= 0 &&
        static_cast<uint32_t>(record.monitor) < monitors.count &&
        YISSolveCalibration(record.calibration, record.display, &result.matrix))
    {
        result.candidate = true;
        result.monitor = record.monitor;
        result.dimensions = record.dimensions;
        result.calibration = record.calibration;
        result.display = record.display;
        *out = result;
        return true;
    }

    const float width = monitors.primaryRect.right - monitors.primaryRect.left;
    const float height = monitors.primaryRect.bottom - monitors.primaryRect.top;
    if (settings.ReadLegacyCalibration(deviceKey, width, height, &result.calibration, &result.display) &&
        YISSolveCalibration(result.calibration, result.display, &result.matrix))
    {
        // The candidate flag stays false on this path. The old form holds no monitor number, so
        // the points are taken to belong to the present primary monitor, with a rectangle that
        // starts at 0,0 and has its width and height.
        result.monitor = static_cast<int32_t>(monitors.primary);
        result.dimensions = {0, 0, width, height};
        YISCalibrationRecord converted{result.monitor, result.dimensions, result.calibration, result.display};
        // The old value goes only once the new record holds it.
        if (settings.WriteCalibration(deviceKey, converted))
            settings.RemoveLegacyCalibration(deviceKey, width, height);
        *out = result;
        return true;
    }

    *out = YISLoadedCalibration();
    return false;
}

float YISComputeScale(const YISPointSet* calibration, const YISPointSet* display, long double* lastRatio,
                      const YOSRECT& current, const YOSRECT& calibrated)
{
    // Mean diagonals of 1000 device units and 500 pixels give a ratio of 0.5. If the calibration
    // was made on 300 by 400 (diagonal 500) and the monitor is now 600 by 800 (diagonal 1000), the
    // result is 1000 * (0.5 / 500) = 1. *lastRatio keeps the uncorrected 0.5, so the correction
    // does not build up from call to call.
    long double scale = *lastRatio;
    if (calibration && display)
    {
        const long double device = MeanDiagonal(*calibration);
        // Points that all coincide have a diagonal of 0 and would divide by zero; the last ratio
        // then stands.
        if (device > 0)
        {
            *lastRatio = MeanDiagonal(*display) / device;
            scale = *lastRatio;
        }
    }
    const long double now = Diagonal(current);
    const long double then = Diagonal(calibrated);
    // A zero rectangle (no calibration) gives nothing to correct by.
    if (then > 0 && std::fabs(then - now) >= 0.0001L)
        scale = now * (scale / then);
    return static_cast<float>(scale);
}

// ---- command assignments

namespace
{
const wchar_t* const kCommands = L"Commands";

YDKRegistryKey CommandsKey(bool create)
{
    // Reading opens the whole path in one step and creates nothing; writing makes the parent
    // first, as OpenDevice does.
    const std::wstring path = std::wstring(YIS_SETTINGS_PATH) + L"\\" + kCommands;
    if (!create)
        return YDKRegistryKey(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, path.c_str(), false);
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, YIS_SETTINGS_PATH, true);
    if (key.IsNull() || !key.OpenSubKey(kCommands, true))
        return YDKRegistryKey();
    return key;
}
} // namespace

bool YISSettings::Exists()
{
    return !Open(false).IsNull();
}

bool YISSettings::ReadCommands(std::vector<std::pair<std::wstring, std::vector<uint8_t>>>* out)
{
    out->clear();
    YDKRegistryKey key = CommandsKey(false);
    if (key.IsNull())
        return false;
    YDKPtr<YOSList> names;
    YDKPtr<YOSEnumeration> elements;
    // The folder exists from here on, so a failure to list its names still returns true, with an
    // empty list.
    if (!key.Get()->GetValueNames(&names) || names.IsNull() || !names->CreateEnumeration(&elements) ||
        elements.IsNull())
        return true;
    while (elements->HasMore())
    {
        YOSInterface* element = nullptr;
        elements->GetNext(&element);
        YDKPtr<YOSString> name;
        if (element == nullptr || !element->QueryInterface(IID_YOSString, name.Receive()) || name.IsNull())
            continue;
        YDKPtr<YOSData> data;
        // One unreadable value is left out and the rest are still returned.
        if (!key.GetData(name->GetBuffer(), &data) || data.IsNull())
            continue;
        const uint8_t* bytes = data->GetData();
        out->emplace_back(std::wstring(name->GetBuffer(), name->GetLength()),
                          std::vector<uint8_t>(bytes, bytes + data->GetSize()));
    }
    return true;
}

void YISSettings::RemoveCommand(const std::wstring& name)
{
    // Opened without creating: a removal must not make the folder, because ReadCommands tells a
    // missing folder from an empty one.
    YDKRegistryKey key = CommandsKey(false);
    if (!key.IsNull())
        key.Get()->RemoveValue(name.c_str());
}

bool YISSettings::WriteCommand(const std::wstring& name, const std::vector<uint8_t>& bytes)
{
    YDKRegistryKey key = CommandsKey(true);
    return !key.IsNull() && SetBytes(key, name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool YISSettings::ReplaceCommands(const std::vector<std::pair<std::wstring, std::vector<uint8_t>>>& values)
{
    YDKRegistryKey key = Open(true);
    if (key.IsNull())
        return false;
    // The whole folder goes, so that names absent from the new values do not survive. After this
    // point a false result can also mean that the folder is missing or holds just a part of the
    // values.
    key.Get()->DeleteFolder(kCommands, 1);
    if (!key.OpenSubKey(kCommands, true))
        return false;
    bool all = true;
    // The write stands before "&& all", so one failed value does not keep the later ones out.
    for (const auto& value : values)
        all = SetBytes(key, value.first.c_str(), value.second.data(), static_cast<uint32_t>(value.second.size())) &&
              all;
    return all;
}
