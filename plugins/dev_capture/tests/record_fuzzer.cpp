// Any bytes as the registry values of two virtual device records (DeviceIDs
// 1 and 2), written after the records of the input before are deleted: each
// entry is a selector byte (high half: the folder, low half: the value
// name), a length byte and that many bytes. Device 1 is then made from its
// record, as a process does at start, its link read again, and let go. Nothing may crash, leak, read out of bounds or loop on what the
// shared registry holds. Replayed over the seed corpus by every test run;
// `make fuzz` runs it with libFuzzer.
#include <string>
#include <vector>

#include "CaptureFuzzEnvironment.h"
#include "YCSDeviceManagerImpl.h"
#include "YCSDeviceRecords.h"
#include "YOSRegistry.h"

namespace
{
// Folders by the selector's high half, as levels below the record.
const std::vector<std::vector<std::wstring>> kFolders = {
    {},                             // 0: record of device 1
    {L"Shape"},                     // 1
    {L"Shape", L"Shape-0"},         // 2
    {L"Shape", L"Shape-0", L"Shape-0"}, // 3
    {L"Shape", L"Shape-1"},         // 4
    {L"Parent"},                    // 5
    {},                             // 6: record of device 2
    {L"Parent"},                    // 7: its link
};
const wchar_t* const kNames[] = {L"Name",      L"Description", L"Style",     L"Type",
                                 L"Rect",      L"Size",        L"Points",    L"Transform",
                                 L"ProductID", L"DeviceID",    L"NetID",     L"Relationship"};

std::wstring KeyOf(uint32_t deviceId)
{
    return YCSDeviceRecordKey(deviceId, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    capturefuzz::Get();
    const uint32_t ids[2] = {1, 2};
    for (uint32_t id : ids)
        YCSDeleteDeviceRecord(YCS_RECORD_VIRTUAL, KeyOf(id));
    // Each folder opened once; values stored as they are, unchecked.
    std::vector<YDKRegistryKey> opened(kFolders.size());
    size_t at = 0;
    while (at + 2 <= size)
    {
        const uint8_t selector = data[at];
        const size_t length = data[at + 1];
        at += 2;
        if (at + length > size)
            break;
        const size_t folder = selector >> 4;
        const size_t name = selector & 0x0F;
        if (folder < kFolders.size() && name < std::size(kNames))
        {
            YDKRegistryKey& key = opened[folder];
            if (key.IsNull())
            {
                std::vector<std::wstring> levels = {L"YCS", L"Device", YCS_RECORD_VIRTUAL,
                                                    KeyOf(ids[folder >= 6 ? 1 : 0])};
                levels.insert(levels.end(), kFolders[folder].begin(), kFolders[folder].end());
                key = YCSOpenGlobalFolder(levels, true);
            }
            YDKPtr<YOSData> value;
            g_oObjectFactory->CreateData(data + at, static_cast<uint32_t>(length), 1, &value);
            if (!key.IsNull() && !value.IsNull())
                key.Get()->SetValue(kNames[name], value);
        }
        at += length;
    }
    YDKPtr<YCSDevice> device;
    g_pYCSDeviceFactory->CreateVirtualDevice(L"", L"", nullptr, ids[0], 0, 0x13, &device);
    if (!device.IsNull())
    {
        device->ModifyFlags(0xFFFFFFFFu, 0xFFFFFFFFu);
        YDKPtr<YOSShape> shape;
        if (device->GetShape(&shape))
            shape->ContainsPoint(1, 1);
        device->SetParent(nullptr, 0, nullptr);
    }
    return 0;
}
