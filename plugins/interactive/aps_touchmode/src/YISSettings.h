// The interactive manager's settings and its calibration per device, in the
// global registry under "/System/YIS/Interactive Manager". Values are raw
// bytes: 32-bit little-endian integers, 32-bit floats. A value of another
// size than its layout's counts as missing. Only the manager's host reads and
// writes them; one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKRegistryKey.h"
#include "YISCalibration.h"

class YCSDevice;

extern const wchar_t* const YIS_SETTINGS_PATH;

// A device as the records name it. The owner word is the product id of the
// device's class; a device without class has none.
struct YISDeviceIdentity
{
    bool hasOwner = false;
    uint32_t owner = 0;
    uint32_t deviceID = 0;
    uint32_t netID = 0;
};

YISDeviceIdentity YISIdentifyDevice(YCSDevice* device);
// The devices of this process's device manager, in order of addition.
std::vector<YDKPtr<YCSDevice>> YISListDevices();
// "0x%08X-0x%08X" of DeviceID and NetID, the owner word in front when there is one.
std::wstring YISDeviceKey(const YISDeviceIdentity& device);

// "Last Device": {owner word (0 without owner), DeviceID, NetID}.
struct YISLastDevice
{
    uint32_t owner = 0;
    uint32_t deviceID = 0;
    uint32_t netID = 0;
};
YISLastDevice YISToLastDevice(const YISDeviceIdentity& device);
bool YISMatchesLastDevice(const YISDeviceIdentity& device, const YISLastDevice& last);

// One device's calibration as stored.
struct YISCalibrationRecord
{
    int32_t monitor = -1;   // the calibrated monitor, window system numbering
    YOSRECT dimensions{};   // its rectangle then, desktop coordinates
    YISPointSet calibration{}; // device units
    YISPointSet display{};     // pixels from the monitor's top-left corner
};

// The name older versions gave a calibration: "%f,%f" of the primary
// monitor's width and height, whatever the user's locale.
std::wstring YISLegacyCalibrationName(float width, float height);

class YISSettings
{
public:
    // The style word, when stored.
    bool ReadStyle(uint32_t* style);
    // Bit 0 (whether the mode is on) is never stored.
    bool WriteStyle(uint32_t style);
    // The layout of the command assignments; 0 when missing.
    uint32_t ReadVersion();
    bool WriteVersion();
    // False when missing or when its owner word is -1.
    bool ReadLastDevice(YISLastDevice* last);
    bool WriteLastDevice(const YISLastDevice& last);

    bool ReadCalibration(const std::wstring& deviceKey, YISCalibrationRecord* record);
    bool WriteCalibration(const std::wstring& deviceKey, const YISCalibrationRecord& record);
    bool ReadLegacyCalibration(const std::wstring& deviceKey, float width, float height, YISPointSet* calibration,
                               YISPointSet* display);
    void RemoveLegacyCalibration(const std::wstring& deviceKey, float width, float height);

    // The stored command assignments: value names and their bytes, in
    // stored order; false when the "Commands" folder is missing.
    bool ReadCommands(std::vector<std::pair<std::wstring, std::vector<uint8_t>>>* out);
    void RemoveCommand(const std::wstring& name);
    bool WriteCommand(const std::wstring& name, const std::vector<uint8_t>& bytes);
    // Deletes the folder and writes it again with these values; false
    // (nothing changed) when the settings key cannot be made.
    bool ReplaceCommands(const std::vector<std::pair<std::wstring, std::vector<uint8_t>>>& values);
    // Whether the settings key exists.
    bool Exists();

private:
    YDKRegistryKey Open(bool create);
    YDKRegistryKey OpenDevice(const std::wstring& deviceKey, bool create);
};

// What the window system says of the monitors when a calibration loads.
struct YISMonitorLayout
{
    uint32_t count = 0;
    uint32_t primary = 0;
    YOSRECT primaryRect{};
};

// A calibration ready for the manager.
struct YISLoadedCalibration
{
    // The device's own record: the device becomes the candidate and its
    // points become the manager's. A converted older record is used for
    // the scale only.
    bool candidate = false;
    int32_t monitor = -1;
    YOSRECT dimensions{};
    YISPointSet calibration{};
    YISPointSet display{};
    YISCalibrationMatrix matrix;
};

// Reads and solves the device's record; else converts an older record
// stored for the primary monitor's size, writes it in the current layout and
// removes the old value. False (monitor -1, zero rectangle) when neither is
// usable; a record for a monitor that is absent now stays for later.
bool YISLoadCalibration(YISSettings& settings, const std::wstring& deviceKey, const YISMonitorLayout& monitors,
                        YISLoadedCalibration* out);

// Display pixels per device unit, from the mean diagonals of the two point
// sets; without points the last ratio. Corrected by the current monitor's
// diagonal against the one calibrated on.
float YISComputeScale(const YISPointSet* calibration, const YISPointSet* display, long double* lastRatio,
                      const YOSRECT& current, const YOSRECT& calibrated);
