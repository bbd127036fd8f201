#include <libusb.h>

#include "YBSBackendSlot.h"
#include "YBSUsbBackend.h"

namespace
{
class LibusbHandle final : public YBSUsbHandle
{
public:
    explicit LibusbHandle(libusb_device_handle* handle) : m_handle(handle) {}
    ~LibusbHandle() override { libusb_close(m_handle); }
    libusb_device_handle* Get() const { return m_handle; }

private:
    libusb_device_handle* m_handle;
};

libusb_device_handle* Raw(YBSUsbHandle* handle)
{
    return static_cast<LibusbHandle*>(handle)->Get();
}

class LibusbBackend final : public YBSUsbBackend
{
public:
    explicit LibusbBackend(libusb_context* context) : m_context(context) {}
    ~LibusbBackend() override { libusb_exit(m_context); }

    int GetDeviceList(std::vector<YBSUsbDeviceInfo>* out) override
    {
        out->clear();
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(m_context, &list);
        if (count < 0)
            return int(count);
        for (ssize_t i = 0; i < count; ++i)
        {
            YBSUsbDeviceInfo info;
            info.bus = libusb_get_bus_number(list[i]);
            info.address = libusb_get_device_address(list[i]);
            libusb_device_descriptor descriptor;
            if (libusb_get_device_descriptor(list[i], &descriptor) == 0)
            {
                info.descriptorRead = true;
                info.vendor = descriptor.idVendor;
                info.product = descriptor.idProduct;
            }
            out->push_back(info);
        }
        libusb_free_device_list(list, 1);
        return int(out->size());
    }
    int Open(uint8_t bus, uint8_t address, std::unique_ptr<YBSUsbHandle>* out) override
    {
        out->reset();
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(m_context, &list);
        if (count < 0)
            return int(count);
        int result = YBS_USB_ERROR_NOT_FOUND;
        for (ssize_t i = 0; i < count; ++i)
            if (libusb_get_bus_number(list[i]) == bus && libusb_get_device_address(list[i]) == address)
            {
                libusb_device_handle* handle = nullptr;
                result = libusb_open(list[i], &handle);
                if (result == 0)
                    out->reset(new LibusbHandle(handle));
                break;
            }
        libusb_free_device_list(list, 1);
        return result;
    }
    int KernelDriverActive(YBSUsbHandle* h, int i) override { return libusb_kernel_driver_active(Raw(h), i); }
    int DetachKernelDriver(YBSUsbHandle* h, int i) override { return libusb_detach_kernel_driver(Raw(h), i); }
    int AttachKernelDriver(YBSUsbHandle* h, int i) override { return libusb_attach_kernel_driver(Raw(h), i); }
    int GetConfiguration(YBSUsbHandle* h, int* c) override { return libusb_get_configuration(Raw(h), c); }
    int SetConfiguration(YBSUsbHandle* h, int c) override { return libusb_set_configuration(Raw(h), c); }
    int ClaimInterface(YBSUsbHandle* h, int i) override { return libusb_claim_interface(Raw(h), i); }
    int ReleaseInterface(YBSUsbHandle* h, int i) override { return libusb_release_interface(Raw(h), i); }
    int GetActiveConfigEndpoints(YBSUsbHandle* h, int interfaceNumber, int alternate,
                                 std::vector<YBSUsbEndpoint>* out) override
    {
        out->clear();
        libusb_config_descriptor* config = nullptr;
        const int result = libusb_get_active_config_descriptor(libusb_get_device(Raw(h)), &config);
        if (result != 0)
            return result;
        if (interfaceNumber < config->bNumInterfaces &&
            alternate < config->interface[interfaceNumber].num_altsetting)
        {
            const libusb_interface_descriptor& setting = config->interface[interfaceNumber].altsetting[alternate];
            for (int e = 0; e < setting.bNumEndpoints; ++e)
            {
                YBSUsbEndpoint endpoint;
                endpoint.address = setting.endpoint[e].bEndpointAddress;
                endpoint.attributes = setting.endpoint[e].bmAttributes;
                endpoint.maxPacketSize = setting.endpoint[e].wMaxPacketSize;
                out->push_back(endpoint);
            }
        }
        libusb_free_config_descriptor(config);
        return 0;
    }
    int ClearHalt(YBSUsbHandle* h, uint8_t endpoint) override { return libusb_clear_halt(Raw(h), endpoint); }
    int ResetDevice(YBSUsbHandle* h) override { return libusb_reset_device(Raw(h)); }
    int InterruptTransfer(YBSUsbHandle* h, uint8_t endpoint, uint8_t* data, int length, int* transferred,
                          unsigned int timeout) override
    {
        return libusb_interrupt_transfer(Raw(h), endpoint, data, length, transferred, timeout);
    }
    int ControlTransfer(YBSUsbHandle* h, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                        uint8_t* data, uint16_t length, unsigned int timeout) override
    {
        return libusb_control_transfer(Raw(h), requestType, request, value, index, data, length, timeout);
    }

private:
    libusb_context* m_context;
};

YBSBackendSlot<YBSUsbBackendFactory> g_usbFactory;
} // namespace

std::unique_ptr<YBSUsbBackend> YBSCreateLibusbBackend()
{
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0)
        return nullptr;
    return std::unique_ptr<YBSUsbBackend>(new LibusbBackend(context));
}

std::unique_ptr<YBSUsbBackend> YBSCreateUsbBackend()
{
    return g_usbFactory.Create(YBSCreateLibusbBackend);
}

void YBSSetUsbBackendFactory(YBSUsbBackendFactory factory)
{
    g_usbFactory.Set(std::move(factory));
}

const wchar_t* YBSUsbErrorName(int result)
{
    switch (result)
    {
    case YBS_USB_SUCCESS: return L"LIBUSB_SUCCESS";
    case YBS_USB_ERROR_IO: return L"LIBUSB_ERROR_IO";
    case YBS_USB_ERROR_INVALID_PARAM: return L"LIBUSB_ERROR_INVALID_PARAM";
    case YBS_USB_ERROR_ACCESS: return L"LIBUSB_ERROR_ACCESS";
    case YBS_USB_ERROR_NO_DEVICE: return L"LIBUSB_ERROR_NO_DEVICE";
    case YBS_USB_ERROR_NOT_FOUND: return L"LIBUSB_ERROR_NOT_FOUND";
    case YBS_USB_ERROR_BUSY: return L"LIBUSB_ERROR_BUSY";
    case YBS_USB_ERROR_TIMEOUT: return L"LIBUSB_ERROR_TIMEOUT";
    case YBS_USB_ERROR_OVERFLOW: return L"LIBUSB_ERROR_OVERFLOW";
    case YBS_USB_ERROR_PIPE: return L"LIBUSB_ERROR_PIPE";
    default: return L"LIBUSB_ERROR_OTHER";
    }
}
