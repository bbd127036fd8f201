// What the projector tests share: the device packages of the projector and
// OEM products they plug in, and simulated projectors on the bus.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PackageFixtures.h"
#include "YBSHardware.h"
#include "YBSSimBus.h"

namespace projectortest
{
// Product codes with a package: the three projector kinds, the OEM board
// 0x000D and the touch frame 0x1FF7:0x0001.
inline bool WriteProjectorPackages(const std::string& devicesFolder)
{
    const std::pair<uint32_t, const char*> products[] = {{0x01070001, "Pen projector"},
                                                         {0x01070002, "Pen projector 2"},
                                                         {0x01070003, "Touch projector"},
                                                         {0x01080001, "Board"},
                                                         {0x030E0001, "Touch frame"}};
    for (const auto& product : products)
    {
        char xml[256];
        std::snprintf(xml, sizeof(xml),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DEVICE PRODUCTID=\"0x%X\" NAME=\"%s\"/>",
                      unsigned(product.first), product.second);
        if (!capturetest::WritePackage(devicesFolder + "/" + capturetest::PackageName(product.first),
                                       {{"device.xml", xml}}))
            return false;
    }
    return true;
}

// A projector of the suite's vendor: 64-byte interrupt endpoints on
// interface 1 (an OEM product is never opened: its endpoints do not matter).
inline std::shared_ptr<ybstest::SimDevice> Projector(uint8_t bus, uint8_t address, uint16_t product,
                                                     uint16_t vendor = YBS_HARDWARE_VENDOR_ID)
{
    auto device = std::make_shared<ybstest::SimDevice>(bus, address, vendor, product);
    device->endpoints = {{0x81, YBS_USB_TRANSFER_TYPE_INTERRUPT, 64}, {0x02, YBS_USB_TRANSFER_TYPE_INTERRUPT, 64}};
    device->interfaceNumber = 1;
    return device;
}

// The ids as udev writes them.
inline std::string IdText(uint16_t id)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%04x", id);
    return text;
}

// A version reply: 2, 5, 2, major, minor, the build number as text.
inline std::vector<uint8_t> VersionReply(uint8_t major, uint8_t minor, const std::string& build)
{
    std::vector<uint8_t> reply(64, 0);
    reply[0] = 2;
    reply[1] = 5;
    reply[2] = 2;
    reply[3] = major;
    reply[4] = minor;
    for (size_t i = 0; i < build.size() && 5 + i < 63; ++i)
        reply[5 + i] = uint8_t(build[i]);
    return reply;
}
} // namespace projectortest
