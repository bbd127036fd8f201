/*
 * Simulates cameras described by files, for several processes at once. YDCSimCameraNode reads a
 * description when a path is first opened, builds a simulated node from it and routes later calls
 * there by descriptor or mapped address. What the processes share lies in files: a lock on the
 * description decides who streams, and each process replays the record of status and press lines
 * before a UVC query. The watcher reports the same files as nodes that come and go. One mutex
 * guards the maps and the cameras' state, but is free while an ioctl runs in the simulated node.
 */
#include "YDCSimCameraFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "YBSFifoLines.h"
#include "YDCScriptedNodeWatcher.h"
#include "YDCSimulatedVideoNode.h"

namespace
{
const std::string kSuffix = ".camera";

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The description a camera file holds; false when it cannot be read.
bool ReadCamera(const std::string& file, std::string* product, uint32_t* width, uint32_t* height)
{
    std::ifstream in(file);
    if (!in)
        return false;
    *product = "0000";
    *width = 160;
    *height = 120;
    // Later lines override earlier ones and unknown keys are ignored. A file with just "size 640
    // 480" keeps product "0000", which YDCIsSuiteCamera does not accept.
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "product")
            words >> *product;
        else if (key == "size")
            words >> *width >> *height;
    }
    return true;
}
} // namespace

// One camera as this process sees it, shared by the descriptors opened on its path. It must keep
// its address, as the FIFO callback and the maps point to it.
struct YDCSimCameraNode::Camera
{
    Camera(const std::string& path, const YDCSimulatedCamera& description) : file(path), node(description)
    {
        fifo = std::make_unique<ybstest::FifoLines>(path + ".fifo", [this](const std::string& line) { Play(line); });
    }
    ~Camera()
    {
        fifo.reset();
        if (lock >= 0)
            ::close(lock);
    }
    // Whichever process reads a line from the FIFO records it; every
    // process plays the record (CatchUp), as one device answers them all.
    void Play(const std::string& line) { std::ofstream(file + ".played", std::ios::app) << line << "\n"; }
    // The lines recorded since the last look: a status is the device's for
    // every process; a press is answered once, to the process that holds
    // the stream, as a real camera's button reaches whoever streams it.
    // Only the holder, whose lock on the file none other can have, reads
    // and writes the count of presses taken. Called with m_lock held.
    void CatchUp()
    {
        std::ifstream in(file + ".played", std::ios::binary);
        in.seekg(std::streamoff(played));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A line still being written waits for the next look.
        const size_t end = text.rfind('\n');
        if (end != std::string::npos)
        {
            // With "status 1 2", a newline and then "pres", end is 10 and played grows by 11;
            // "pres" is read again next time with the rest of its line.
            played += end + 1;
            std::istringstream lines(text.substr(0, end + 1));
            for (std::string line; std::getline(lines, line);)
            {
                std::istringstream words(line);
                std::string verb;
                unsigned code = 0, value = 0;
                if (!(words >> verb >> code >> value))
                    continue;
                if (verb == "status")
                    node.SetStatus(uint16_t(code), uint8_t(value));
                else if (verb == "press")
                    presses.emplace_back(uint16_t(code), uint8_t(value));
            }
        }
        // A process that is not streaming still collects the presses, so that an index into them
        // means the same in every process.
        if (holder < 0)
            return;
        // Stays 0 while the file does not exist. With 3 presses recorded and 1 taken, those at
        // index 1 and 2 are played and 3 is written back.
        size_t taken = 0;
        std::ifstream(file + ".taken") >> taken;
        if (taken >= presses.size())
            return;
        for (size_t i = taken; i < presses.size(); ++i)
            node.PressOnce(presses[i].first, presses[i].second);
        std::ofstream(file + ".taken", std::ios::trunc) << presses.size() << "\n";
    }
    // The stream of `fd` holds the camera; false while another does.
    bool Hold(int fd)
    {
        // The same stream may ask again, as it does for the format and then for buffers. Another
        // descriptor of this process is refused by holder alone.
        if (holder == fd)
            return true;
        if (holder >= 0)
            return false;
        // The lock belongs to this open file, so the descriptor is kept until LetGo closes it; the
        // kernel also drops the lock when the process ends. LOCK_NB refuses instead of waiting.
        const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (held < 0 || ::flock(held, LOCK_EX | LOCK_NB) != 0)
        {
            if (held >= 0)
                ::close(held);
            return false;
        }
        lock = held;
        holder = fd;
        return true;
    }
    void LetGo(int fd)
    {
        if (holder != fd)
            return;
        ::close(lock);
        lock = holder = -1;
    }

    const std::string file;
    YDCSimulatedVideoNode node;
    std::unique_ptr<ybstest::FifoLines> fifo;
    // Set and cleared together with holder: both are -1 while no stream of this process has the
    // camera.
    int lock = -1;
    int holder = -1;
    size_t recorded = 0;
    // How far this process has read the record, and every press in it.
    size_t played = 0;
    // Never shortened, since ".taken" counts from the start of the record.
    std::vector<std::pair<uint16_t, uint8_t>> presses;
};

YDCSimCameraNode::YDCSimCameraNode() = default;
YDCSimCameraNode::~YDCSimCameraNode() = default;

int YDCSimCameraNode::Open(const std::string& path)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Inserts an empty entry for a new path, erased again if the file cannot be read. Filled
    // entries stay as long as this object, which keeps the raw pointers in the other maps valid.
    std::unique_ptr<Camera>& camera = m_cameras[path];
    if (!camera)
    {
        std::string product;
        uint32_t width = 0, height = 0;
        if (!ReadCamera(path, &product, &width, &height))
        {
            m_cameras.erase(path);
            errno = ENOENT;
            return -1;
        }
        YDCSimulatedCamera description;
        description.formats = {V4L2_PIX_FMT_YUYV};
        description.sizes = {YDCDiscreteSize(width, height)};
        description.intervals = {YDCDiscreteInterval(1, 30)};
        camera = std::make_unique<Camera>(path, description);
    }
    const int fd = camera->node.Open(path);
    if (fd >= 0)
        m_descriptors[fd] = camera.get();
    return fd;
}

// Takes m_lock itself, so it must not be called with the lock held: the mutex is not recursive.
YDCSimCameraNode::Camera* YDCSimCameraNode::_CameraOf(int fd)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_descriptors.find(fd);
    return found != m_descriptors.end() ? found->second : nullptr;
}

int YDCSimCameraNode::Ioctl(int fd, unsigned long request, void* argument)
{
    Camera* camera = _CameraOf(fd);
    if (camera == nullptr)
    {
        errno = EBADF;
        return -1;
    }
    // Only these two requests claim the camera; a process that just sends UVC queries never takes
    // the lock.
    if (request == VIDIOC_S_FMT || request == VIDIOC_REQBUFS)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!camera->Hold(fd))
        {
            errno = EBUSY;
            return -1;
        }
    }
    if (request == UVCIOC_CTRL_QUERY)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        camera->CatchUp();
    }
    const int result = camera->node.Ioctl(fd, request, argument);
    if (request == UVCIOC_CTRL_QUERY)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const std::vector<uint32_t> words = camera->node.Commands();
        std::ofstream out(camera->file + ".commands", std::ios::app);
        // Appends just the words added since the last query; 0x1a becomes "0000001a".
        for (; camera->recorded < words.size(); ++camera->recorded)
        {
            char line[16];
            std::snprintf(line, sizeof(line), "%08x", words[camera->recorded]);
            out << line << "\n";
        }
    }
    return result;
}

void* YDCSimCameraNode::Map(int fd, size_t length, off_t offset)
{
    Camera* camera = _CameraOf(fd);
    if (camera == nullptr)
    {
        errno = EBADF;
        return reinterpret_cast<void*>(-1);
    }
    void* address = camera->node.Map(fd, length, offset);
    std::lock_guard<std::mutex> guard(m_lock);
    // Unmap gets no descriptor, so the address has to lead back to the camera.
    m_mappings[address] = camera;
    return address;
}

int YDCSimCameraNode::Unmap(void* address, size_t length)
{
    Camera* camera = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_mappings.find(address);
        if (found == m_mappings.end())
        {
            errno = EINVAL;
            return -1;
        }
        camera = found->second;
        // Forgotten before the unmapping, since the address may be handed out again right after
        // it.
        m_mappings.erase(found);
    }
    return camera->node.Unmap(address, length);
}

int YDCSimCameraNode::WaitDescriptor(int fd)
{
    Camera* camera = _CameraOf(fd);
    return camera != nullptr ? camera->node.WaitDescriptor(fd) : -1;
}

int YDCSimCameraNode::Close(int fd)
{
    Camera* camera = _CameraOf(fd);
    if (camera == nullptr)
    {
        errno = EBADF;
        return -1;
    }
    // The simulated stream is closed before the lock is let go, so another process cannot claim
    // the camera while it is still open here.
    const int result = camera->node.Close(fd);
    std::lock_guard<std::mutex> guard(m_lock);
    camera->LetGo(fd);
    m_descriptors.erase(fd);
    return result;
}

namespace
{
class YDCSimCameraWatcher final : public YDCNodeWatcher
{
public:
    explicit YDCSimCameraWatcher(const std::string& folder) : m_folder(folder)
    {
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Waiting for a written file to be closed lets its lines be complete when they are read.
        // Writing an existing file again gives another "add", and renaming counts as plugging in
        // or pulling out.
        if (m_inotify >= 0)
            ::inotify_add_watch(m_inotify, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM);
    }
    ~YDCSimCameraWatcher() override
    {
        if (m_inotify >= 0)
            ::close(m_inotify);
    }

    bool Enumerate(std::vector<YDC_VIDEO_NODE_INFO>* out) override
    {
        out->clear();
        DIR* folder = ::opendir(m_folder.c_str());
        if (folder == nullptr)
            return false;
        while (dirent* entry = ::readdir(folder))
        {
            YDC_VIDEO_NODE_INFO node;
            // Files beside a camera, such as "a.camera.played", end differently and are passed
            // over.
            if (EndsWith(entry->d_name, kSuffix) && _Describe(m_folder + entry->d_name, &node))
                out->push_back(node);
        }
        ::closedir(folder);
        return true;
    }
    int MonitorFd() override { return m_inotify; }
    bool Receive(std::string* action, YDC_VIDEO_NODE_INFO* node) override
    {
        alignas(inotify_event) char buffer[4096];
        const ssize_t length = ::read(m_inotify, buffer, sizeof(buffer));
        // With nothing new the non-blocking read gives -1 and the loop is skipped, but an event
        // left from an earlier read is still handed out below. One read can bring several events,
        // each followed by a name of its own length.
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;)
        {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const std::string name = event->len > 0 ? event->name : "";
            if (!EndsWith(name, kSuffix))
                continue;
            YDC_VIDEO_NODE_INFO info;
            if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0)
            {
                // The file is gone and its ids cannot be read, so the path alone names the camera.
                info.node = m_folder + name;
                m_pending.emplace_back("remove", info);
            }
            else if (_Describe(m_folder + name, &info))
                m_pending.emplace_back("add", info);
        }
        if (m_pending.empty())
            return false;
        *action = m_pending.front().first;
        *node = m_pending.front().second;
        m_pending.pop_front();
        return true;
    }

private:
    static bool _Describe(const std::string& file, YDC_VIDEO_NODE_INFO* node)
    {
        std::string product;
        uint32_t width = 0, height = 0;
        // The file may have vanished since it was listed or reported; the caller then leaves it
        // out.
        if (!ReadCamera(file, &product, &width, &height))
            return false;
        *node = YDCSuiteNode(file, product);
        return true;
    }

    const std::string m_folder;
    int m_inotify = -1;
    std::deque<std::pair<std::string, YDC_VIDEO_NODE_INFO>> m_pending;
};
} // namespace

std::unique_ptr<YDCNodeWatcher> YDCCreateSimCameraWatcher(const std::string& folder)
{
    return std::unique_ptr<YDCNodeWatcher>(new YDCSimCameraWatcher(folder));
}
