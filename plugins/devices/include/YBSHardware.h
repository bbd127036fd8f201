// The suite's own hardware: its USB vendor id is a build setting
// (YOREL_HARDWARE_VENDOR_ID), read only here.
#pragma once

#include <cstdint>

#ifndef YOREL_HARDWARE_VENDOR_ID
#define YOREL_HARDWARE_VENDOR_ID 0xF0E1
#endif

constexpr uint16_t YBS_HARDWARE_VENDOR_ID = uint16_t(YOREL_HARDWARE_VENDOR_ID);

// Product ids: the USB capture bar, the HID products driven through
// libusb, the pen tablet (read over libusb-0.1) and the document cameras.
constexpr uint16_t YBS_PRODUCT_USB_CAPTURE = 0x0001;
constexpr uint16_t YBS_PRODUCT_HID_A = 0x0003;
constexpr uint16_t YBS_PRODUCT_HID_B = 0x0005;
constexpr uint16_t YBS_PRODUCT_PEN_TABLET = 0x0030;
// The two document camera models (USB video class, with an extension unit).
constexpr uint16_t YBS_PRODUCT_DOCUMENT_CAMERA_A = 0x0004;
constexpr uint16_t YBS_PRODUCT_DOCUMENT_CAMERA_B = 0x000c;

// The vendor id as udev writes it: four lower-case hex digits.
inline void YBSHardwareVendorText(char out[5])
{
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i)
        out[i] = digits[(YBS_HARDWARE_VENDOR_ID >> (12 - 4 * i)) & 0xF];
    out[4] = 0;
}
