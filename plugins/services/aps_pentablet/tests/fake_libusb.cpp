// A stand-in for libusb-0.1 (same soname, the calls the tablet's USB layer
// makes) serving the tablets of a script file, for the tests and the
// benchmark: there is no USB hardware on the machines they run on.
//
// YOREL_FAKE_USB_SCRIPT names the script, read again at every
// usb_find_busses and usb_find_devices; without it no bus is found
// (-ENOENT), as on a machine without /dev/bus/usb. One line each, fields
// separated by tabs:
//   log <path>          what the tablets are asked ("open 001/004",
//                       "claim 001/004", "reset 001/004", "close 001/004")
//                       is appended there, a line each
//   tablet key=value... one device: bus=, file= (its bus entry names),
//                       vendor=, product= (hex), manufacturer=, name= (its
//                       strings; left out: none), reports= (a FIFO the test
//                       writes), and open=fail, config=fail, claim=fail
//                       to refuse that step; repeat= reports separated by
//                       '/' are read over and over at full speed instead.
// Each line written to a reports FIFO is one report as hex bytes ("10 01
// 40 1f 70 17"); "unplug" unplugs the tablet, as does its line leaving the
// script (seen at the next scan). Reads answer -110 when nothing is
// queued within their time-out and -19 once unplugged. A device that
// leaves the script gives its entry to the next new one, so entries are
// reused as libusb's may be.
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>
#include <usb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Script
{
    std::string log;
    std::vector<std::map<std::string, std::string>> tablets;
};

struct Slot
{
    struct usb_device device;
    bool used = false;
    std::map<std::string, std::string> fields;
};

struct Handle
{
    std::string name; // "bus/file"
    std::map<std::string, std::string> fields;
    int fd = -1;
    std::string pending;
    std::vector<std::vector<uint8_t>> repeat;
    size_t next = 0;
    bool unplugged = false;
};

std::mutex g_lock;
// Entries are freed only with the library: a reused one keeps its address.
std::vector<Slot*> g_slots;
std::vector<usb_bus*> g_buses;
std::vector<Handle*> g_handles;
struct FreeAtUnload
{
    ~FreeAtUnload()
    {
        for (Slot* slot : g_slots)
            delete slot;
        for (usb_bus* bus : g_buses)
            delete bus;
        for (Handle* handle : g_handles)
            delete handle;
    }
} g_freeAtUnload;
std::string g_logPath;
struct usb_bus* g_pBusses = nullptr;
thread_local std::string t_error = "no error";
thread_local long long t_lastRead = 0;

Script ReadScript()
{
    Script script;
    const char* path = std::getenv("YOREL_FAKE_USB_SCRIPT");
    if (path == nullptr)
        return script;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
    {
        std::vector<std::string> fields;
        std::stringstream words(line);
        for (std::string field; std::getline(words, field, '\t');)
            fields.push_back(field);
        if (fields.size() >= 2 && fields[0] == "log")
            script.log = fields[1];
        else if (!fields.empty() && fields[0] == "tablet")
        {
            std::map<std::string, std::string> tablet;
            for (size_t i = 1; i < fields.size(); ++i)
            {
                const size_t equals = fields[i].find('=');
                if (equals != std::string::npos)
                    tablet[fields[i].substr(0, equals)] = fields[i].substr(equals + 1);
            }
            if (tablet.count("bus") != 0 && tablet.count("file") != 0)
                script.tablets.push_back(tablet);
        }
    }
    return script;
}

std::string NameOf(const std::map<std::string, std::string>& fields)
{
    return fields.at("bus") + "/" + fields.at("file");
}

std::string Field(const std::map<std::string, std::string>& fields, const char* key)
{
    const auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
}

void Note(const std::string& what, const std::string& name)
{
    if (g_logPath.empty())
        return;
    const std::string line = what + " " + name + "\n";
    const int fd = ::open(g_logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

std::vector<uint8_t> HexBytes(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::stringstream words(text);
    for (std::string word; words >> word;)
        bytes.push_back(uint8_t(std::strtoul(word.c_str(), nullptr, 16)));
    return bytes;
}

long long Now()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Under the lock: the script's devices into the entries, keeping each
// known device's entry and giving freed ones to new devices.
void Rebuild(const Script& script)
{
    g_logPath = script.log;
    std::map<std::string, const std::map<std::string, std::string>*> wanted;
    for (const auto& tablet : script.tablets)
        wanted[NameOf(tablet)] = &tablet;
    for (Slot* slot : g_slots)
        if (slot->used && wanted.count(NameOf(slot->fields)) == 0)
        {
            slot->used = false;
            // The tablet left: its open handles fail from now on.
            for (Handle* handle : g_handles)
                if (handle->name == NameOf(slot->fields))
                    handle->unplugged = true;
        }
    for (const auto& tablet : script.tablets)
    {
        Slot* found = nullptr;
        for (Slot* slot : g_slots)
            if (slot->used && NameOf(slot->fields) == NameOf(tablet))
                found = slot;
        if (found == nullptr)
        {
            for (Slot* slot : g_slots)
                if (!slot->used && found == nullptr)
                    found = slot;
            if (found == nullptr)
            {
                found = new Slot();
                g_slots.push_back(found);
            }
            found->used = true;
        }
        found->fields = tablet;
    }
    // The buses, one per directory name, each listing its used entries.
    for (usb_bus* bus : g_buses)
        bus->devices = nullptr;
    g_pBusses = nullptr;
    for (Slot* slot : g_slots)
    {
        if (!slot->used)
            continue;
        const std::string busName = Field(slot->fields, "bus");
        usb_bus* bus = nullptr;
        for (usb_bus* known : g_buses)
            if (busName == known->dirname)
                bus = known;
        if (bus == nullptr)
        {
            bus = new usb_bus();
            std::strncpy(bus->dirname, busName.c_str(), LIBUSB_PATH_MAX);
            g_buses.push_back(bus);
        }
        struct usb_device& device = slot->device;
        std::memset(&device, 0, sizeof(device));
        std::strncpy(device.filename, Field(slot->fields, "file").c_str(), LIBUSB_PATH_MAX);
        device.bus = bus;
        device.descriptor.bLength = USB_DT_DEVICE_SIZE;
        device.descriptor.bDescriptorType = USB_DT_DEVICE;
        device.descriptor.idVendor = uint16_t(std::strtoul(Field(slot->fields, "vendor").c_str(), nullptr, 16));
        device.descriptor.idProduct = uint16_t(std::strtoul(Field(slot->fields, "product").c_str(), nullptr, 16));
        device.descriptor.iManufacturer = slot->fields.count("manufacturer") != 0 ? 1 : 0;
        device.descriptor.iProduct = slot->fields.count("name") != 0 ? 2 : 0;
        device.descriptor.bNumConfigurations = 1;
        device.next = bus->devices;
        if (bus->devices != nullptr)
            bus->devices->prev = &device;
        bus->devices = &device;
    }
    usb_bus* previous = nullptr;
    for (usb_bus* bus : g_buses)
    {
        if (bus->devices == nullptr)
            continue;
        bus->prev = previous;
        bus->next = nullptr;
        if (previous != nullptr)
            previous->next = bus;
        else
            g_pBusses = bus;
        previous = bus;
    }
}

Handle* Open(struct usb_device* device)
{
    Slot* slot = nullptr;
    for (Slot* known : g_slots)
        if (&known->device == device)
            slot = known;
    if (slot == nullptr || !slot->used || Field(slot->fields, "open") == "fail")
        return nullptr;
    Handle* handle = new Handle();
    handle->name = NameOf(slot->fields);
    handle->fields = slot->fields;
    const std::string reports = Field(slot->fields, "reports");
    // Opened for writing too: the FIFO then never reads as ended.
    if (!reports.empty())
        handle->fd = ::open(reports.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    std::stringstream repeat(Field(slot->fields, "repeat"));
    for (std::string report; std::getline(repeat, report, '/');)
        handle->repeat.push_back(HexBytes(report));
    g_handles.push_back(handle);
    return handle;
}

int Fail(int error, const char* text)
{
    t_error = text;
    return -error;
}

// One queued report into `bytes`; 0 when there is none yet, -1 unplugged.
int TakeReport(Handle* handle, char* bytes, int size)
{
    for (;;)
    {
        const size_t end = handle->pending.find('\n');
        if (end == std::string::npos)
            return 0;
        const std::string line = handle->pending.substr(0, end);
        handle->pending.erase(0, end + 1);
        if (line == "unplug")
        {
            handle->unplugged = true;
            return -1;
        }
        const std::vector<uint8_t> report = HexBytes(line);
        if (report.empty())
            continue;
        const int count = int(report.size()) < size ? int(report.size()) : size;
        std::memcpy(bytes, report.data(), size_t(count));
        return count;
    }
}
} // namespace

// The library's own names, seen from outside as libusb's are.
#pragma GCC visibility push(default)
extern "C" {
void usb_init(void) {}

void usb_set_debug(int) {}

int usb_find_busses(void)
{
    const Script script = ReadScript();
    std::lock_guard<std::mutex> guard(g_lock);
    if (std::getenv("YOREL_FAKE_USB_SCRIPT") == nullptr)
        return -ENOENT;
    Rebuild(script);
    return 0;
}

int usb_find_devices(void)
{
    const Script script = ReadScript();
    std::lock_guard<std::mutex> guard(g_lock);
    Rebuild(script);
    return 0;
}

struct usb_bus* usb_get_busses(void)
{
    return g_pBusses;
}

usb_dev_handle* usb_open(struct usb_device* device)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Handle* handle = Open(device);
    if (handle != nullptr)
        Note("open", handle->name);
    return reinterpret_cast<usb_dev_handle*>(handle);
}

int usb_close(usb_dev_handle* dev)
{
    Handle* handle = reinterpret_cast<Handle*>(dev);
    std::lock_guard<std::mutex> guard(g_lock);
    for (auto it = g_handles.begin(); it != g_handles.end(); ++it)
        if (*it == handle)
        {
            g_handles.erase(it);
            break;
        }
    Note("close", handle->name);
    if (handle->fd >= 0)
        ::close(handle->fd);
    delete handle;
    return 0;
}

int usb_reset(usb_dev_handle* dev)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Note("reset", reinterpret_cast<Handle*>(dev)->name);
    return 0;
}

int usb_detach_kernel_driver_np(usb_dev_handle*, int)
{
    // No kernel driver holds the interface.
    return Fail(ENODATA, "could not detach kernel driver from interface 0: No data available");
}

int usb_set_configuration(usb_dev_handle* dev, int)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (Field(reinterpret_cast<Handle*>(dev)->fields, "config") == "fail")
        return Fail(EIO, "could not set config 1: Input/output error");
    return 0;
}

int usb_claim_interface(usb_dev_handle* dev, int)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Handle* handle = reinterpret_cast<Handle*>(dev);
    if (Field(handle->fields, "claim") == "fail")
        return Fail(EBUSY, "could not claim interface 0: Device or resource busy");
    Note("claim", handle->name);
    return 0;
}

int usb_get_string_simple(usb_dev_handle* dev, int index, char* buf, size_t buflen)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Handle* handle = reinterpret_cast<Handle*>(dev);
    const char* key = index == 1 ? "manufacturer" : index == 2 ? "name" : nullptr;
    if (key == nullptr || handle->fields.count(key) == 0 || buflen == 0)
        return Fail(EPIPE, "error sending control message: Broken pipe");
    const std::string text = handle->fields[key];
    const size_t count = text.size() < buflen - 1 ? text.size() : buflen - 1;
    std::memcpy(buf, text.data(), count);
    buf[count] = 0;
    return int(count);
}

int usb_interrupt_read(usb_dev_handle* dev, int, char* bytes, int size, int timeout)
{
    Handle* handle = reinterpret_cast<Handle*>(dev);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (handle->unplugged)
            return Fail(ENODEV, "error submitting URB: No such device");
        if (!handle->repeat.empty())
        {
            const std::vector<uint8_t>& report = handle->repeat[handle->next++ % handle->repeat.size()];
            const int count = int(report.size()) < size ? int(report.size()) : size;
            std::memcpy(bytes, report.data(), size_t(count));
            t_lastRead = Now();
            return count;
        }
    }
    const long long deadline = Now() + timeout * 1000000LL;
    for (;;)
    {
        {
            std::lock_guard<std::mutex> guard(g_lock);
            const int taken = TakeReport(handle, bytes, size);
            if (taken < 0 || handle->unplugged)
                return Fail(ENODEV, "error submitting URB: No such device");
            if (taken > 0)
            {
                t_lastRead = Now();
                return taken;
            }
        }
        const long long left = deadline - Now();
        if (left <= 0 || handle->fd < 0)
        {
            if (handle->fd < 0 && left > 0)
                ::usleep(useconds_t(left / 1000));
            return Fail(ETIMEDOUT, "error reaping interrupt URB: Connection timed out");
        }
        pollfd wait = {handle->fd, POLLIN, 0};
        if (::poll(&wait, 1, int((left + 999999) / 1000000)) > 0)
        {
            char chunk[512];
            const ssize_t got = ::read(handle->fd, chunk, sizeof(chunk));
            if (got > 0)
            {
                std::lock_guard<std::mutex> guard(g_lock);
                handle->pending.append(chunk, size_t(got));
            }
        }
    }
}

char* usb_strerror(void)
{
    return const_cast<char*>(t_error.c_str());
}

// Not libusb's: when the calling thread's last report was read (monotonic
// nanoseconds), for the benchmark's timing.
long long yorel_fake_usb_last_read(void)
{
    return t_lastRead;
}
}
#pragma GCC visibility pop
