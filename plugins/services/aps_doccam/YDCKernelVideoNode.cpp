/*
 * Carries out the video node interface with plain system calls and hands out one shared object.
 * That object has no state: callers keep descriptors and mappings themselves and give them back
 * through Close and Unmap. Open and Ioctl repeat a call that a signal interrupted; other failures
 * return with errno set.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "YDCVideoNode.h"

namespace
{
class KernelVideoNode final : public YDCVideoNode
{
public:
    int Open(const std::string& path) override
    {
        int fd = -1;
        do
            fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        return fd;
    }
    int Ioctl(int fd, unsigned long request, void* argument) override
    {
        int result = -1;
        do
            result = ::ioctl(fd, request, argument);
        while (result < 0 && errno == EINTR);
        return result;
    }
    void* Map(int fd, size_t length, off_t offset) override
    {
        // Failure is MAP_FAILED, not null. The mapping is read-only, so writing to a frame in
        // place would fault.
        return ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, offset);
    }
    int Unmap(void* address, size_t length) override { return ::munmap(address, length); }
    int WaitDescriptor(int fd) override { return fd; }
    // Not repeated on EINTR: Linux has already freed the descriptor, and its number may belong to
    // another file by then.
    int Close(int fd) override { return ::close(fd); }
};
} // namespace

YDCVideoNode& YDCKernelVideoNode()
{
    static KernelVideoNode node;
    return node;
}
