// Which device object each projector product gets, and the products the
// manager registers for.
#include "YBSHardware.h"
#include "YIPDeviceManagerImpl.h"
#include "YIPDevicePenImpl.h"
#include "YIPDeviceTouchImpl.h"

YIPDevice* YIPCreateDevice(const wchar_t* path, uint16_t vendorId, uint16_t productId, int32_t interfaceNumber)
{
    if (vendorId != YBS_HARDWARE_VENDOR_ID)
        return nullptr;
    switch (productId)
    {
    case 0x0006:
        return new YIPDevicePenImpl(path, vendorId, productId, interfaceNumber, 0x01070001);
    case 0x000A:
        return new YIPDevicePenImpl(path, vendorId, productId, interfaceNumber, 0x01070002);
    case 0x0010:
        return new YIPDeviceTouchImpl(path, vendorId, productId, interfaceNumber);
    default:
        return nullptr;
    }
}

namespace
{
// The projector products the manager drives, each on interface 1.
constexpr uint16_t kDrivenProducts[] = {0x0006, 0x000A, 0x0010};
constexpr int32_t kDrivenInterface = 1;

struct OEMProduct
{
    uint16_t vendorId;
    uint16_t productId;
    uint32_t productCode;
};

// Products only announced to the hub model, under a product code whose
// device package names them.
constexpr OEMProduct kOEMProducts[] = {
    {YBS_HARDWARE_VENDOR_ID, 0x000D, 0x01080001}, {YBS_HARDWARE_VENDOR_ID, 0x000F, 0x010F0001},
    {0x1C4D, 0x0201, 0x03010001}, {0x1C4D, 0x0202, 0x03020001}, {0x1C4D, 0x0601, 0x03030001},
    {0x1C4D, 0x0203, 0x03040001}, {0x1C4D, 0x0302, 0x03050001}, {0x1C4D, 0x0403, 0x03060001},
    {0x1C4D, 0x0502, 0x030C0001}, {0x1C4D, 0x0501, 0x030D0001}, {0x2309, 0x1001, 0x03070001},
    {0x2309, 0x1005, 0x03080001}, {0x04DD, 0x97CB, 0x030A0001}, {0x0457, 0x115B, 0x030B0001},
    {0x1FF7, 0x0001, 0x030E0001},
};
} // namespace

void YIPRegisterProducts(YIPDeviceMonitor* monitor, YIPDeviceManager* manager)
{
    for (uint16_t product : kDrivenProducts)
        monitor->RegisterManager(YBS_HARDWARE_VENDOR_ID, product, kDrivenInterface, manager);
    for (const OEMProduct& oem : kOEMProducts)
        monitor->RegisterOEMDevice(oem.vendorId, oem.productId, oem.productCode);
}
