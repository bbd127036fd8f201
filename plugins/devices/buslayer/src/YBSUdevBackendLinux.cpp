#include <libudev.h>
#include <sys/select.h>

#include <algorithm>
#include <cerrno>

#include "YBSBackendSlot.h"
#include "YBSUdevBackend.h"

namespace
{
void ReadIds(udev_device* device, YBSUdevDevice* out)
{
    const char* node = udev_device_get_devnode(device);
    out->node = node != nullptr ? node : "";
    const char* vendor = udev_device_get_sysattr_value(device, "idVendor");
    const char* product = udev_device_get_sysattr_value(device, "idProduct");
    out->hasVendor = vendor != nullptr;
    out->vendor = vendor != nullptr ? vendor : "";
    out->hasProduct = product != nullptr;
    out->product = product != nullptr ? product : "";
}

class LibudevBackend final : public YBSUdevBackend
{
public:
    LibudevBackend(udev* context, udev_monitor* monitor) : m_udev(context), m_monitor(monitor) {}
    ~LibudevBackend() override
    {
        udev_monitor_unref(m_monitor);
        udev_unref(m_udev);
    }

    bool Enumerate(std::vector<YBSUdevDevice>* out) override
    {
        out->clear();
        udev_enumerate* enumerate = udev_enumerate_new(m_udev);
        if (enumerate == nullptr)
            return false;
        udev_enumerate_add_match_subsystem(enumerate, "usb");
        udev_enumerate_scan_devices(enumerate);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
        {
            udev_device* device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
            if (device == nullptr)
                continue;
            if (udev_device_get_devnode(device) == nullptr)
            {
                // Not unreferenced by us: it belongs to the child.
                udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
                if (parent != nullptr)
                {
                    YBSUdevDevice found;
                    ReadIds(parent, &found);
                    out->push_back(found);
                }
            }
            udev_device_unref(device);
        }
        udev_enumerate_unref(enumerate);
        return true;
    }
    int MonitorFd() override { return udev_monitor_get_fd(m_monitor); }
    bool Receive(std::string* action, YBSUdevDevice* out) override
    {
        udev_device* device = udev_monitor_receive_device(m_monitor);
        if (device == nullptr)
            return false;
        const char* text = udev_device_get_action(device);
        *action = text != nullptr ? text : "";
        ReadIds(device, out);
        udev_device_unref(device);
        return true;
    }

private:
    udev* m_udev;
    udev_monitor* m_monitor;
};

YBSBackendSlot<YBSUdevBackendFactory> g_udevFactory;
} // namespace

std::unique_ptr<YBSUdevBackend> YBSCreateLibudevBackend()
{
    udev* context = udev_new();
    if (context == nullptr)
        return nullptr;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (monitor == nullptr ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(monitor) < 0)
    {
        if (monitor != nullptr)
            udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::unique_ptr<YBSUdevBackend>(new LibudevBackend(context, monitor));
}

std::unique_ptr<YBSUdevBackend> YBSCreateUdevBackend()
{
    return g_udevFactory.Create(YBSCreateLibudevBackend);
}

void YBSSetUdevBackendFactory(YBSUdevBackendFactory factory)
{
    g_udevFactory.Set(std::move(factory));
}

int YBSWaitForUdevEvent(YBSUdevBackend* udev, int stopFd, std::string* action, YBSUdevDevice* device)
{
    const int monitorFd = udev->MonitorFd();
    for (;;)
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(monitorFd, &readable);
        FD_SET(stopFd, &readable);
        if (select(std::max(monitorFd, stopFd) + 1, &readable, nullptr, nullptr, nullptr) < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (FD_ISSET(stopFd, &readable))
            return 0;
        if (FD_ISSET(monitorFd, &readable) && udev->Receive(action, device))
            return 1;
    }
}
