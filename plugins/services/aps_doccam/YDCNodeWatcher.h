// The video nodes of the machine, behind one seam: the real half asks
// libudev for the "video4linux" nodes and their USB parent, a test's half
// scripts them. Used from one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

// A video node and the "idVendor" and "idProduct" texts of its USB
// parent ("usb"/"usb_device"); a missing one is empty with its flag clear.
struct YDC_VIDEO_NODE_INFO
{
    std::string node;
    bool hasVendor = false;
    std::string vendor;
    bool hasProduct = false;
    std::string product;
};

class YDCNodeWatcher
{
public:
    virtual ~YDCNodeWatcher() = default;
    // The nodes there now.
    virtual bool Enumerate(std::vector<YDC_VIDEO_NODE_INFO>* out) = 0;
    // Readable when an event waits.
    virtual int MonitorFd() = 0;
    // The waiting event ("add", "remove", ...); false when none could be taken.
    virtual bool Receive(std::string* action, YDC_VIDEO_NODE_INFO* node) = 0;
};

// udev with its monitor of "video4linux"; null when either cannot be made.
std::unique_ptr<YDCNodeWatcher> YDCCreateUdevNodeWatcher();

// Whether the node is one of the suite's cameras: its parent's vendor is
// the suite's, its product "0004" or "000c" (whole texts compared).
bool YDCIsSuiteCamera(const YDC_VIDEO_NODE_INFO& node);
