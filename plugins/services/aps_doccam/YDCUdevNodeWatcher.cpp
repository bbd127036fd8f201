/*
 * Copies what libudev knows of video nodes into plain records, so callers hold no udev object. The
 * factory builds the context and a monitor that is already receiving, and the watcher owns both
 * until its destructor. Enumerate scans for the nodes present, while Receive takes one queued
 * change; both copy through InfoOf and then release the device.
 */
#include <libudev.h>

#include "YBSHardware.h"
#include "YDCNodeWatcher.h"

namespace
{
// The node and its USB parent's ids, read from a udev device.
YDC_VIDEO_NODE_INFO InfoOf(udev_device* device)
{
    YDC_VIDEO_NODE_INFO info;
    // The text belongs to the device and goes with it, so it is copied before the caller releases
    // the device; the same holds for the attributes below.
    const char* node = udev_device_get_devnode(device);
    info.node = node != nullptr ? node : "";
    // The parent belongs to the child: not unreferenced here.
    udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    // A node without a USB parent is still returned, with both flags clear, and YDCIsSuiteCamera
    // then rejects it.
    if (parent == nullptr)
        return info;
    const char* vendor = udev_device_get_sysattr_value(parent, "idVendor");
    const char* product = udev_device_get_sysattr_value(parent, "idProduct");
    info.hasVendor = vendor != nullptr;
    info.vendor = vendor != nullptr ? vendor : "";
    info.hasProduct = product != nullptr;
    info.product = product != nullptr ? product : "";
    return info;
}

class YDCUdevNodeWatcher final : public YDCNodeWatcher
{
public:
    YDCUdevNodeWatcher(udev* context, udev_monitor* monitor) : m_udev(context), m_monitor(monitor) {}
    ~YDCUdevNodeWatcher() override
    {
        udev_monitor_unref(m_monitor);
        udev_unref(m_udev);
    }

    bool Enumerate(std::vector<YDC_VIDEO_NODE_INFO>* out) override
    {
        out->clear();
        udev_enumerate* scan = udev_enumerate_new(m_udev);
        if (scan == nullptr)
            return false;
        udev_enumerate_add_match_subsystem(scan, "video4linux");
        udev_enumerate_scan_devices(scan);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(scan))
        {
            udev_device* device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
            // The device may have gone since the scan; it is skipped without failing the
            // enumeration.
            if (device == nullptr)
                continue;
            out->push_back(InfoOf(device));
            udev_device_unref(device);
        }
        udev_enumerate_unref(scan);
        return true;
    }
    int MonitorFd() override { return udev_monitor_get_fd(m_monitor); }
    bool Receive(std::string* action, YDC_VIDEO_NODE_INFO* node) override
    {
        udev_device* device = udev_monitor_receive_device(m_monitor);
        if (device == nullptr)
            return false;
        const char* what = udev_device_get_action(device);
        *action = what != nullptr ? what : "";
        *node = InfoOf(device);
        udev_device_unref(device);
        return true;
    }

private:
    udev* m_udev;
    udev_monitor* m_monitor;
};
} // namespace

std::unique_ptr<YDCNodeWatcher> YDCCreateUdevNodeWatcher()
{
    udev* context = udev_new();
    if (context == nullptr)
        return nullptr;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    // The filter is set before receiving starts, so events of other subsystems are not queued.
    // Receiving starts before any Enumerate, so a node plugged in between can show up both in the
    // list and as an event.
    if (monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor, "video4linux", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0)
    {
        if (monitor != nullptr)
            udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::unique_ptr<YDCNodeWatcher>(new YDCUdevNodeWatcher(context, monitor));
}

bool YDCIsSuiteCamera(const YDC_VIDEO_NODE_INFO& node)
{
    char vendor[5];
    YBSHardwareVendorText(vendor);
    // The texts must match exactly: "000c" passes, "000C" and "c" do not.
    return node.hasVendor && node.hasProduct && node.vendor == vendor && (node.product == "0004" || node.product == "000c");
}
