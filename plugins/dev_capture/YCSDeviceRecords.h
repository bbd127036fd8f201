// Device records in the global registry: where they live, and the shape and
// parent-link values they hold. Values are raw bytes in host order; a value
// whose size is not the expected one counts as missing, since every user of
// the machine can write these records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKRegistryKey.h"
#include "YDKString.h"
#include "YOSGeometry.h"

// What a shape record may hold; more is not read (and is logged).
constexpr uint32_t YCS_RECORD_MAX_POINTS = 4096;
constexpr uint32_t YCS_RECORD_MAX_PARTS = 64;
constexpr uint32_t YCS_RECORD_MAX_DEPTH = 4;

// "Virtual" and "Simple" under /System/YCS/Device.
extern const wchar_t* const YCS_RECORD_VIRTUAL;
extern const wchar_t* const YCS_RECORD_SIMPLE;

// "0x%08X-0x%08X" of DeviceID and NetID.
std::wstring YCSDeviceRecordKey(uint32_t deviceId, uint32_t netId);

// A folder of the global registry under "/System", opened level by level;
// with `create` every missing level is made (and linked into its parent),
// otherwise a missing level gives a null key.
YDKRegistryKey YCSOpenGlobalFolder(const std::vector<std::wstring>& levels, bool create);
// The record folder of a device.
YDKRegistryKey YCSOpenDeviceRecord(const wchar_t* folder, const std::wstring& key, bool create);
// /System/YCS/Device, made when asked.
YDKRegistryKey YCSOpenDeviceRoot(bool create);
// Deletes a device's record folder with everything under it.
void YCSDeleteDeviceRecord(const wchar_t* folder, const std::wstring& key);

// A text of whole 32-bit characters ending in a zero; false (logged when
// the value is there but is not such a text) otherwise.
bool YCSGetText(YDKRegistryKey& key, const wchar_t* name, YDKString& text);
// Raw values of exactly `size` bytes; a value of another size is missing
// (and logged).
bool YCSSetBytes(YDKRegistryKey& key, const wchar_t* name, const void* bytes, uint32_t size);
bool YCSGetBytes(YDKRegistryKey& key, const wchar_t* name, void* bytes, uint32_t size);

// A transform as six doubles m11, m12, dx, m21, m22, dy (x' = m11 x + m12 y +
// dx): the byte layout of YOSMATRIX. None is written as the identity.
bool YCSSetTransform(YDKRegistryKey& key, const wchar_t* name, YOSTransform* transform);
// A new transform of the stored matrix; false when missing or mis-sized.
bool YCSGetTransform(YDKRegistryKey& key, const wchar_t* name, YDKPtr<YOSTransform>& out);

// Writes the shape into a fresh sub-folder `name` of the record (an old one
// and everything under it is deleted first).
bool YCSWriteShapeFolder(YDKRegistryKey& record, const wchar_t* name, YOSShape* shape);
// Reads the shape record of a folder: null when it holds no readable shape.
// `depth` counts the folder's level (1 for a record's own shape folder).
YDKPtr<YOSShape> YCSReadShapeRecord(YDKRegistryKey& folder, uint32_t depth = 1);
// The shape of the sub-folder `name`, or null.
YDKPtr<YOSShape> YCSReadShapeFolder(YDKRegistryKey& record, const wchar_t* name);

// The parent link of a record ("Parent" folder).
struct YCS_PARENT_LINK
{
    uint32_t productId; // 0xFFFFFFFF for a virtual parent
    uint32_t deviceId;
    uint32_t netId;
    uint32_t relationship;
    YOSMATRIX placement;
};
// False when any of the five values is missing or mis-sized.
bool YCSReadParentLink(YDKRegistryKey& parent, YCS_PARENT_LINK& link);
bool YCSWriteParentLink(YDKRegistryKey& parent, const YCS_PARENT_LINK& link);
void YCSRemoveParentLink(YDKRegistryKey& parent);
// True when none of the five values is stored. The values are written and
// removed one at a time, so a link with only some of them is another
// process's write or removal in progress.
bool YCSParentLinkIsGone(YDKRegistryKey& parent);
