// Where a process's cameras come from. Production has no backend service:
// the manager watches udev and its devices call the kernel's V4L2 nodes. A
// test installation registers one under IID_YDCCameraBackend, which the
// manager asks the root for first.
#pragma once

#include <memory>

#include "YOSInterface.h"

class YDCNodeWatcher;
class YDCVideoNode;

class YDCCameraBackend : public YOSInterface
{
public:
    // The node every device of the process calls; lives as long as the
    // backend.
    virtual YDCVideoNode* GetVideoNode() = 0;
    // A new watcher of the backend's cameras, the caller's; null on failure.
    virtual YDCNodeWatcher* CreateNodeWatcher() = 0;
};
