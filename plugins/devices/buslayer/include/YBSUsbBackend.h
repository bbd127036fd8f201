// The libusb calls of the USB and HID connections, behind one seam: the real
// half wraps libusb-1.0, the simulated bus of the tests stands in for it.
// One backend object is one libusb context; its calls may come from several
// threads at once (the handle's own lock is the caller's).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Results, with libusb's values.
constexpr int YBS_USB_SUCCESS = 0;
constexpr int YBS_USB_ERROR_IO = -1;
constexpr int YBS_USB_ERROR_INVALID_PARAM = -2;
constexpr int YBS_USB_ERROR_ACCESS = -3;
constexpr int YBS_USB_ERROR_NO_DEVICE = -4;
constexpr int YBS_USB_ERROR_NOT_FOUND = -5;
constexpr int YBS_USB_ERROR_BUSY = -6;
constexpr int YBS_USB_ERROR_TIMEOUT = -7;
constexpr int YBS_USB_ERROR_OVERFLOW = -8;
constexpr int YBS_USB_ERROR_PIPE = -9;
constexpr int YBS_USB_ERROR_OTHER = -99;

// Endpoint attribute bits 0-1: transfer type; 3 is interrupt.
constexpr uint8_t YBS_USB_TRANSFER_TYPE_MASK = 0x03;
constexpr uint8_t YBS_USB_TRANSFER_TYPE_INTERRUPT = 0x03;
constexpr uint8_t YBS_USB_ENDPOINT_IN = 0x80;

// One device of the bus list; `descriptorRead` is false when its device
// descriptor could not be read (the ids are then 0).
struct YBSUsbDeviceInfo
{
    uint8_t bus = 0;
    uint8_t address = 0;
    bool descriptorRead = false;
    uint16_t vendor = 0;
    uint16_t product = 0;
};

struct YBSUsbEndpoint
{
    uint8_t address = 0;
    uint8_t attributes = 0;
    uint16_t maxPacketSize = 0;
};

// An open device; made by Open, ended by Close.
class YBSUsbHandle
{
public:
    virtual ~YBSUsbHandle() {}
};

class YBSUsbBackend
{
public:
    virtual ~YBSUsbBackend() {}
    // The devices on the bus now, in bus order; a negative result on failure.
    virtual int GetDeviceList(std::vector<YBSUsbDeviceInfo>* out) = 0;
    virtual int Open(uint8_t bus, uint8_t address, std::unique_ptr<YBSUsbHandle>* out) = 0;
    // 1 active, 0 not, negative on failure.
    virtual int KernelDriverActive(YBSUsbHandle* handle, int interfaceNumber) = 0;
    virtual int DetachKernelDriver(YBSUsbHandle* handle, int interfaceNumber) = 0;
    virtual int AttachKernelDriver(YBSUsbHandle* handle, int interfaceNumber) = 0;
    virtual int GetConfiguration(YBSUsbHandle* handle, int* configuration) = 0;
    virtual int SetConfiguration(YBSUsbHandle* handle, int configuration) = 0;
    virtual int ClaimInterface(YBSUsbHandle* handle, int interfaceNumber) = 0;
    virtual int ReleaseInterface(YBSUsbHandle* handle, int interfaceNumber) = 0;
    // The endpoints of one interface and alternate setting of the active
    // configuration.
    virtual int GetActiveConfigEndpoints(YBSUsbHandle* handle, int interfaceNumber, int alternate,
                                         std::vector<YBSUsbEndpoint>* out) = 0;
    virtual int ClearHalt(YBSUsbHandle* handle, uint8_t endpoint) = 0;
    virtual int ResetDevice(YBSUsbHandle* handle) = 0;
    // Time-outs in milliseconds, 0 without limit. `transferred` holds what
    // moved, also on a time-out.
    virtual int InterruptTransfer(YBSUsbHandle* handle, uint8_t endpoint, uint8_t* data, int length, int* transferred,
                                  unsigned int timeout) = 0;
    // The bytes moved, or a negative result.
    virtual int ControlTransfer(YBSUsbHandle* handle, uint8_t requestType, uint8_t request, uint16_t value,
                                uint16_t index, uint8_t* data, uint16_t length, unsigned int timeout) = 0;
};

typedef std::function<std::unique_ptr<YBSUsbBackend>()> YBSUsbBackendFactory;

// A new context: the factory's when one is set, else libusb's (null when
// libusb_init fails).
std::unique_ptr<YBSUsbBackend> YBSCreateUsbBackend();
// Puts a factory in libusb's place for the process; an empty one restores
// libusb.
void YBSSetUsbBackendFactory(YBSUsbBackendFactory factory);
// libusb's context, whatever factory is set.
std::unique_ptr<YBSUsbBackend> YBSCreateLibusbBackend();
// The name of a result ("LIBUSB_ERROR_TIMEOUT").
const wchar_t* YBSUsbErrorName(int result);
