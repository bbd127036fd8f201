// The udev calls of the HID device list, behind one seam: the real half
// wraps libudev (subsystem "usb", device type "usb_device"), the tests' fake
// is a pipe of scripted events. Used from one thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A USB device as udev shows it. A missing attribute is empty with its
// flag clear.
struct YBSUdevDevice
{
    std::string node;
    bool hasVendor = false;
    std::string vendor;
    bool hasProduct = false;
    std::string product;
};

class YBSUdevBackend
{
public:
    virtual ~YBSUdevBackend() {}
    // The start-up scan: for every "usb" entry without a node of its own
    // (an interface) whose parent is a "usb_device", the parent; so a device
    // comes once per interface.
    virtual bool Enumerate(std::vector<YBSUdevDevice>* out) = 0;
    // The monitor's descriptor, readable when an event waits.
    virtual int MonitorFd() = 0;
    // The waiting event; false when none could be taken.
    virtual bool Receive(std::string* action, YBSUdevDevice* device) = 0;
};

typedef std::function<std::unique_ptr<YBSUdevBackend>()> YBSUdevBackendFactory;

// udev with its monitor, or the factory's when one is set; null when udev
// or its monitor cannot be made.
std::unique_ptr<YBSUdevBackend> YBSCreateUdevBackend();
void YBSSetUdevBackendFactory(YBSUdevBackendFactory factory);
std::unique_ptr<YBSUdevBackend> YBSCreateLibudevBackend();

// What a hot-plug thread waits for in select: the next udev event (1, with
// its action and device; one that cannot be received is passed over), a
// byte in its stop pipe (0), or a failure of select (-1, errno says why).
int YBSWaitForUdevEvent(YBSUdevBackend* udev, int stopFd, std::string* action, YBSUdevDevice* device);
