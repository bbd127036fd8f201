// Every call a document camera makes on its video node, behind one seam:
// the kernel's V4L2 node in the product, a simulated camera in the tests.
// Calls answer as the system calls do (-1 and errno on failure).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

class YDCVideoNode
{
public:
    virtual ~YDCVideoNode() = default;
    // A descriptor of the node opened read-write, or -1.
    virtual int Open(const std::string& path) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    // MAP_FAILED on failure.
    virtual void* Map(int fd, size_t length, off_t offset) = 0;
    virtual int Unmap(void* address, size_t length) = 0;
    // The descriptor that turns readable when a frame is ready.
    virtual int WaitDescriptor(int fd) = 0;
    virtual int Close(int fd) = 0;
};

// The kernel's nodes; interrupted calls are made again.
YDCVideoNode& YDCKernelVideoNode();
