// Simulated cameras for real processes: each camera is a file
// "<name>.camera" of a folder, holding lines "product 000c" and "size W H";
// writing the file plugs the camera in, deleting it pulls it out. Its video
// node is the file's path. A camera streams in one process at a time: the
// stream descriptor holds an advisory lock on the file, and setting the
// format or asking for buffers answers EBUSY in any other process while it
// is held. Beside the file, the test writes lines into the FIFO
// "<file>.fifo" for the extension unit:
//   status CODE VALUE     the byte the status code answers from now on, in
//                         every process
//   press CODE VALUE      a byte it answers once (a button press), to the
//                         process streaming the camera when it next asks
// each line is appended to "<file>.played" by the process that read it
// (every process with the camera open reads the FIFO) and played from
// there by all; the presses taken are counted in "<file>.taken". Every
// command word the camera gets goes to "<file>.commands" (eight hex digits
// a line).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "YDCNodeWatcher.h"
#include "YDCVideoNode.h"

class YDCSimCameraNode final : public YDCVideoNode
{
public:
    YDCSimCameraNode();
    ~YDCSimCameraNode() override;

    int Open(const std::string& path) override;
    int Ioctl(int fd, unsigned long request, void* argument) override;
    void* Map(int fd, size_t length, off_t offset) override;
    int Unmap(void* address, size_t length) override;
    int WaitDescriptor(int fd) override;
    int Close(int fd) override;

private:
    struct Camera;
    Camera* _CameraOf(int fd);

    std::mutex m_lock;
    std::map<std::string, std::unique_ptr<Camera>> m_cameras;
    std::map<int, Camera*> m_descriptors;
    std::map<void*, Camera*> m_mappings;
};

// The cameras of the folder (with its final "/"), followed through inotify.
std::unique_ptr<YDCNodeWatcher> YDCCreateSimCameraWatcher(const std::string& folder);
