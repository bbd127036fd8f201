// What the projector tests share: the device packages of the projector and
// OEM products they plug in, simulated projectors on the bus, and where a
// simulated pen must point its camera to land on a point of the device
// units.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PackageFixtures.h"
#include "YBSHardware.h"
#include "YBSSimBus.h"

namespace projectortest
{
// Product codes with a package: the three projector kinds (capture devices
// of 96 x 48 device units, mapped as they come, with one pen), the OEM
// board 0x000D and the touch frame 0x1FF7:0x0001.
inline bool WriteProjectorPackages(const std::string& devicesFolder)
{
    const std::string projector =
        "<FORM><SHAPE TYPE=\"RECT\"><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"96,48\"/></SHAPE></FORM>"
        "<MOUNTINGSTYLES><MOUNTINGSTYLE NAME=\"Projected\" ALIGNMENT=\"0x11\" TRANSFORM=\"1,0,0,0,1,0,0,0,1\">"
        "<SURFACESHAPES><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"96,48\"/></SURFACESHAPES></MOUNTINGSTYLE>"
        "</MOUNTINGSTYLES><PENS><PEN PENID=\"1\" STYLE=\"0x8\"/></PENS>";
    const struct
    {
        uint32_t product;
        const char* name;
        bool capture;
    } products[] = {{0x01070001, "Pen projector", true},
                    {0x01070002, "Pen projector 2", true},
                    {0x01070003, "Touch projector", true},
                    {0x01080001, "Board", false},
                    {0x030E0001, "Touch frame", false}};
    for (const auto& product : products)
    {
        char head[160];
        std::snprintf(head, sizeof(head),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DEVICE PRODUCTID=\"0x%X\" STYLE=\"0\" NAME=\"%s\">",
                      unsigned(product.product), product.name);
        const std::string body = product.capture ? "<DESCRIPTION>A projector</DESCRIPTION>" + projector : "";
        const std::string xml = std::string(head) + body + "</DEVICE>";
        if (!capturetest::WritePackage(devicesFolder + "/" + capturetest::PackageName(product.product),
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

struct CameraPoint
{
    uint16_t x;
    uint16_t y;
};

// Where the pen's camera (2560 x 1920, its lens filter by default) sees a
// point that the projector takes for (x, y) in its 96 x 48 device units:
// the lens correction undone by fixed-point steps, to the nearest camera
// unit (a 27th of a device unit).
inline CameraPoint PenCamera(float x, float y)
{
    const double cx = 1181.86f, cy = 1131.97f, k = 4.0 / (2560.0 * 2560.0 + 1920.0 * 1920.0);
    const double k1 = -0.227717, k2 = 0.549805;
    const double wantX = x / 96.0 * 2560.0 - cx, wantY = y / 48.0 * 1920.0 - cy;
    double dx = wantX, dy = wantY;
    for (int i = 0; i < 50; ++i)
    {
        const double r = (dx * dx + dy * dy) * k;
        const double f = 1 + k1 * r + k2 * r * r;
        dx = wantX / f;
        dy = wantY / f;
    }
    return {uint16_t(std::lround(cx + dx)), uint16_t(std::lround(cy + dy))};
}

// "points X Y" of a script for a pen at those device units.
inline std::string PenAt(float x, float y)
{
    const CameraPoint at = PenCamera(x, y);
    return "points " + std::to_string(at.x) + " " + std::to_string(at.y);
}
} // namespace projectortest
