// A program of the capture device tests with the capture device system
// built in: with the argument "host" its core hosts the bus and drives the
// devices, otherwise it is a client that sees them as proxies. Commands on
// standard input, one per line, answers on standard output:
//   device P D N          (host) CreateDevice and connect  -> device D
//   play D STROKES        (host) strokes as in the replay texts, ';'
//                         between records, posted on a worker thread -> played
//   listen D              points, buttons and changes of device D are
//                         printed as they arrive            -> listening
//   shape D L T R B       SetShape with a rect              -> shaped
//   ellipse D L T R B     SetShape with an ellipse          -> shaped
//   getshape D            -> shape D TYPE L T R B
//   styluses              -> styluses ID:ARGB:WIDTH ... (registered styluses,
//                         widths in inches)
//   name D TEXT           SetName                           -> named
//   devices               -> devices P:D:N:FLAGS ... (registered devices)
//   storage P D CAP USED  (host) a device whose connection has a fake
//                         storage, its download held until "open" -> device D
//   open D                (host) lets the held download run  -> opened
//   downloads D           (host) -> downloads D STARTED ENDED ERASES
//   storageinfo D         -> storage D CAPACITY USED, or storage D none
//   download D, erase D   on the device's storage -> requested D USED
//   eraser SUB SIZE       an eraser of this sub id and size; pen 100 + SUB
//                         in the strokes of "play"          -> eraser SUB
//   surface V D1 D2       (host) a virtual surface V of the two boards side
//                         by side (relationship 6)          -> surface V
//   parent D              -> parent D V RELATIONSHIP, or parent D none
//   liststorage D [points]  storage events of device D are printed
//                         as they arrive, with "points" a stroke's
//                         points too                        -> listening
//   quit                  -> bye
// Arrivals: "point D VERB X Y PENTYPE", "button D VALUE", "changed D CODE",
// "stored D GROUPANDCODE [VALUE or ITEMS [X,Y ...]]".
// It says "ready" once the services run. With "host later" the bus runs
// first without the capture device system, and it says "bus"; the command
//   capture               adds the capture device system -> ready
// then makes this process the devices' owner.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "FakeStorage.h"
#include "ReplayStrokes.h"
#include "YCSCaptureGlobals.h"
#include "YCSPenManagerImpl.h"
#include "YCSDeviceCoreImpl.h"
#include "YCSDeviceManagerImpl.h"
#include "YCSMessageDevice.h"
#include "YCSPenImpl.h"
#include "YOSCore.h"
#include "YOSModuleDeviceImpl.h"

namespace
{
// Held for each line written, because the event callbacks print as well as the command loop, and
// two answers must not run into each other.
std::mutex g_output;

// The text and its line break go out in one call under the lock, and the flush follows at once.
// Without it a program reading through a pipe would wait for answers still sitting in the stdio
// buffer.
void Say(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_output);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Uses %g, so trailing zeros go and six significant digits remain: 1000.0 prints as "1000", 0.5 as
// "0.5", and 1234567 as "1.23457e+06".
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// Looks a device up by walking the manager's list of registered devices, not the devices main
// holds, so that it also serves a client, which has created none itself. Product and net id are
// not compared; the first entry with this device id wins. The result is null when there is no
// manager, no list or no match, and callers have to test for that.
YDKPtr<YCSDevice> Find(uint32_t deviceId)
{
    YDKPtr<YOSList> list;
    if (g_pYCSDeviceManager == nullptr || !g_pYCSDeviceManager->GetDevices(0, 0, &list))
        return YDKPtr<YCSDevice>();
    YDKPtr<YOSEnumeration> walk;
    list->CreateEnumeration(&walk);
    while (walk->HasMore())
    {
        YOSInterface* item = nullptr;
        walk->GetNext(&item);
        YCSDevice* device = static_cast<YCSDevice*>(item);
        if (device != nullptr && device->GetDeviceID() == deviceId)
            return YDKPtr<YCSDevice>(device);
    }
    return YDKPtr<YCSDevice>();
}

// One listener shared by all devices named in "listen". It turns device events into the printed
// arrivals, telling the devices apart by the data pointer in each event. It has no destructor that
// detaches it, so StopAll must run before it is destroyed.
class Printer final : public YOSEventListenerCallback
{
public:
    Printer() { g_oEventFactory->CreateEventListener(this, 0, &m_oListener); }
    void Listen(YCSDevice* device)
    {
        YDKPtr<YOSEventSource> source;
        device->GetEventSource(&source);
        YDKPtr<YOSEventHost> host = YCSCurrentEventHost();
        host->AddSource(source, m_oListener);
        // The source is kept because StopAll has to hand RemoveSource the same pair of source and
        // listener that was added here.
        m_sources.push_back(source);
    }
    void StopAll()
    {
        YDKPtr<YOSEventHost> host = YCSCurrentEventHost();
        for (YDKPtr<YOSEventSource>& source : m_sources)
            host->RemoveSource(source, m_oListener);
        m_sources.clear();
    }
    // The event id carries three things: a type number, a group in bits 8 to 15 and a code in bits
    // 0 to 7. An id ending in 0x0203 gives group 2, code 3, a button; one ending in 0x0201 gives
    // group 2, code 1, an "up" point. Events of other types and other groups print nothing.
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* header = event->GetData();
        if (YOSEventTypeNumber(header->id) != g_nYCSDeviceEventType)
            return;
        YCSDevice* device = static_cast<YCSDevice*>(YOSEventData(header));
        // An event without a device is still printed, under id 0.
        const std::string id = std::to_string(device != nullptr ? device->GetDeviceID() : 0);
        const uint32_t group = (header->id >> 8) & 0xFF;
        const uint32_t code = header->id & 0xFF;
        // Tested before the general group 2 branch, because a button has its own record layout,
        // and because kVerbs ends at index 2 and has no word for code 3.
        if (group == 2 && code == 3)
        {
            Say("button " + id + " " +
                std::to_string(reinterpret_cast<const YCS_DEVICE_BUTTON_RECORD*>(header)->value));
        }
        else if (group == 2)
        {
            const auto* point = reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(header);
            static const char* const kVerbs[] = {"down", "up", "move"};
            // The pen is obtained through the accessor function that travels in the record, next
            // to the pen value it applies to. When that yields no pen, 99 is printed as the type.
            YCSPen* pen = static_cast<YCSPen*>(point->penAccessor(point->pen, 1));
            Say("point " + id + " " + kVerbs[code] + " " + Number(point->x) + " " + Number(point->y) + " " +
                std::to_string(pen != nullptr ? pen->GetPenType() : 99));
        }
        else if (group == 1)
        {
            Say("changed " + id + " " + std::to_string(code));
        }
    }

private:
    YDKPtr<YOSEventListener> m_oListener;
    std::vector<YDKPtr<YOSEventSource>> m_sources;
};

// Accepts a null device, so the result of Find can be passed in untested. An unknown device and a
// device without storage both come back as a null pointer.
YDKPtr<YCSLocalStorage> StorageOf(YCSDevice* device)
{
    YDKPtr<YCSLocalStorage> storage;
    if (device != nullptr)
        device->QueryHardwareInterface(IID_YCSLocalStorage, storage.Receive());
    return storage;
}

// Prints the storage events of one device's storage.
class StoragePrinter final : public YOSEventListenerCallback
{
public:
    // Registers at once, so events may arrive as soon as the constructor has added the source. The
    // members are filled in the initializer list, before the listener that refers to this object
    // exists.
    StoragePrinter(uint32_t id, YOSEventSource* source, bool points)
        : m_nId(id), m_bPoints(points), m_oSource(source)
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_oListener);
        YCSCurrentEventHost()->AddSource(m_oSource, m_oListener);
    }
    // Takes the listener off again, which needs the current event host; main therefore clears its
    // printers while the services still run.
    ~StoragePrinter() override { YCSCurrentEventHost()->RemoveSource(m_oSource, m_oListener); }
    // The listener holds the address of this very object, and the destructor removes one
    // registration. A copy would remove that registration a second time and leave the listener
    // pointing at the other object.
    StoragePrinter(const StoragePrinter&) = delete;
    StoragePrinter& operator=(const StoragePrinter&) = delete;
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* header = event->GetData();
        if (YOSEventTypeNumber(header->id) != g_nYCSStorageEventType)
            return;
        // Group and code are printed together as one decimal number: 0x100 appears as 256 and
        // 0x101 as 257. Other codes print just this number, with no value behind it.
        std::string line = "stored " + std::to_string(m_nId) + " " + std::to_string(header->id & 0xFFFF);
        if ((header->id & 0xFFFF) == 0x100)
            line += " " + std::to_string(reinterpret_cast<const YCS_STORAGE_VALUE_RECORD*>(header)->value);
        else if ((header->id & 0xFFFF) == 0x101)
        {
            const auto* stroke = reinterpret_cast<const YCS_STORAGE_STROKE_RECORD*>(header);
            line += " " + std::to_string(stroke->count);
            // Counts the whole 8-byte pairs that lie behind the fixed part of the record. A record
            // 20 bytes longer than the offset holds 2 pairs. The min keeps the unsigned
            // subtraction from wrapping to a huge number when the record is shorter than the
            // offset; the result is then 0.
            const size_t fits = (header->size - std::min<size_t>(header->size, YCS_STORAGE_ITEMS_OFFSET)) / 8;
            // Stops at the smaller of the announced count and what the record really holds, so
            // fewer points than ITEMS may follow. Without "points" the loop does not run and only
            // the count is printed.
            for (size_t i = 0; m_bPoints && i < stroke->count && i < fits; ++i)
            {
                float xy[2];
                // Copied rather than read through a float pointer, since the items are raw bytes
                // at an offset and need not be aligned for floats.
                std::memcpy(xy, reinterpret_cast<const uint8_t*>(header) + YCS_STORAGE_ITEMS_OFFSET + 8 * i, 8);
                char point[64];
                std::snprintf(point, sizeof(point), " %g,%g", xy[0], xy[1]);
                line += point;
            }
        }
        Say(line);
    }

private:
    uint32_t m_nId;
    bool m_bPoints;
    YDKPtr<YOSEventSource> m_oSource;
    YDKPtr<YOSEventListener> m_oListener;
};

// Erasers made by the "eraser" command, by sub id. Play's worker thread reads the map through
// PenOf without a lock; that works because the command loop, which changes it, is waiting in join
// at that time.
std::map<uint32_t, YDKPtr<YCSPen>> g_erasers;

// Translates the pen number of a stroke record. From 100 up it means an eraser, so 103 finds the
// eraser with sub id 3; below 100 it is an index into the pens of the device's class. An unknown
// number gives a null pen.
YDKPtr<YCSPen> PenOf(YCSDevice* device, uint32_t index)
{
    if (index >= 100)
    {
        auto found = g_erasers.find(index - 100);
        return found != g_erasers.end() ? found->second : YDKPtr<YCSPen>();
    }
    YDKPtr<YCSDeviceClass> deviceClass;
    YDKPtr<YOSArray> pens;
    YDKPtr<YCSPen> pen;
    YOSInterface* item = nullptr;
    // Each call depends on the pointer filled by the one before, so the chain stops at the first
    // failure and pen stays null.
    if (device->GetOwner(&deviceClass) && deviceClass->GetPens(&pens) && pens->GetAt(index, &item) &&
        item != nullptr)
        item->QueryInterface(IID_YCSPen, pen.Receive());
    return pen;
}

// Feeds the parsed strokes into the device core from a second thread, record by record in the
// order of the text. It returns only when that thread has ended, so "played" is printed after the
// last record was posted.
void Play(YCSDevice* device, const std::string& strokes)
{
    YDKPtr<YOSEventSource> source;
    device->GetEventSource(&source);
    std::thread protocol([&] {
        for (const capturetest::ReplayRecord& record : capturetest::ParseStrokes(strokes, ';'))
        {
            // Code 3 marks a button record, whose value is the button's value. In the other
            // records the same value field is the pen number for PenOf.
            if (record.code == 3)
            {
                YCS_DEVICE_BUTTON_RECORD button = {};
                // The records start zeroed, so size and id must be filled in here; Printer tells
                // the kinds apart by the id alone.
                button.header.size = sizeof(button);
                button.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_BUTTON);
                button.value = record.value;
                YCSDeviceCoreImpl::FromDevice(device)->PostEventRecord(&button.header);
                continue;
            }
            YCS_DEVICE_DATA_RECORD point = {};
            point.header.size = sizeof(point);
            // Relies on the ids for down, up and move following each other in the order of the
            // record codes 0, 1 and 2.
            point.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_DOWN + record.code);
            point.x = record.x;
            point.y = record.y;
            // The record carries only a raw pointer, so this local keeps hold of the pen until
            // PostEventRecord has returned.
            YDKPtr<YCSPen> held = PenOf(device, record.value);
            point.pen = held.Get();
            point.penAccessor = YOSEventValueAccessor;
            YCSDeviceCoreImpl::FromDevice(device)->PostEventRecord(&point.header);
        }
    });
    // The lambda captures the function's parameters by reference, so the thread must not outlive
    // this call.
    protocol.join();
}

// Hands back either kind of shape under the common base type, so callers need not care which it
// is. The numbers are left, top, right and bottom, not width and height.
YDKPtr<YOSShape> MakeShape(bool ellipse, float l, float t, float r, float b)
{
    if (ellipse)
    {
        YDKPtr<YOSEllipticShape> shape;
        g_oGeometryFactory->CreateEllipticShape(l, t, r, b, nullptr, &shape);
        return YDKPtr<YOSShape>(shape.Get());
    }
    YDKPtr<YOSRectShape> shape;
    g_oGeometryFactory->CreateRectShape(l, t, r, b, nullptr, &shape);
    return YDKPtr<YOSShape>(shape.Get());
}
} // namespace

// Sets up core and module, answers commands one at a time on this thread, then takes everything
// down in a fixed order. Arrivals are printed by the listeners, so they may appear between the
// answers.
int main(int argc, char** argv)
{
    // Any first argument other than "host", or none, gives a client. "later" counts only after
    // "host".
    const bool host = argc > 1 && std::string(argv[1]) == "host";
    const bool later = host && argc > 2 && std::string(argv[2]) == "later";
    // Devices created by this process, held here until shutdown. Most commands look a device up
    // with Find instead, which is why they also work on devices this map does not contain.
    std::map<uint32_t, YDKPtr<YCSDevice>> held;
    std::map<uint32_t, YDKPtr<capturetest::FakeStorage>> storages;
    // Held by pointer because each printer's listener keeps the printer's address, which must not
    // change when the vector grows.
    std::vector<std::unique_ptr<StoragePrinter>> storagePrinters;
    {
        YOSCore* core = CreateCore(host ? 1 : 2);
        YOSRoot* root = core->GetRoot();
        // Created in every mode, even when it is not added yet: "capture" adds this same object
        // later, and the shutdown at the end removes and releases it.
        YOSModuleDeviceImpl* module = new YOSModuleDeviceImpl(root);
        // Added while the services run, the module starts its own at once.
        if (!later && !root->AddModule(module))
        {
            Say("failed");
            return 1;
        }
        core->StartServices();
        // Also serves as the state of the loop: while it is null the capture device system is not
        // in place, and only "capture" and "quit" are accepted.
        std::unique_ptr<Printer> printer;
        if (!later)
            printer.reset(new Printer());
        Say(later ? "bus" : "ready");
        for (std::string line; std::getline(std::cin, line);)
        {
            std::istringstream words(line);
            std::string command;
            // An empty or unknown line leaves no branch to take. Once the printer exists it gets
            // no answer at all, while before that it is answered with "failed".
            words >> command;
            uint32_t id = 0;
            if (!printer)
            {
                // If adding the module fails, the printer stays null and "failed" is printed, so
                // the command can be sent again.
                if (command == "capture" && root->AddModule(module))
                {
                    printer.reset(new Printer());
                    Say("ready");
                }
                else if (command == "quit")
                    break;
                else
                    Say("failed");
            }
            else if (command == "device")
            {
                // Numbers missing from the line stay 0, here and in the other commands: "device 2
                // 7" creates device 7 with net id 0.
                uint32_t product = 0;
                uint32_t net = 0;
                words >> product >> id >> net;
                YDKPtr<YCSDevice>& device = held[id];
                if (g_pYCSDeviceFactory->CreateDevice(product, id, net, &device))
                    device->Connect(nullptr);
                Say("device " + std::to_string(id));
            }
            else if (command == "storage")
            {
                uint32_t product = 0;
                uint32_t capacity = 0;
                uint32_t used = 0;
                words >> product >> id >> capacity >> used;
                // The fake is kept here as well as being given to the connection, so that "open"
                // and "downloads" can reach it directly.
                YDKPtr<capturetest::FakeStorage>& storage = storages[id];
                storage.Attach(new capturetest::FakeStorage(capacity, used));
                YDKPtr<YCSDevice>& device = held[id];
                if (g_pYCSDeviceFactory->CreateDevice(product, id, 0, &device))
                {
                    // The gate is closed and the script written before Connect, so the connection
                    // never meets a storage that is open or still empty. It cannot be done before
                    // CreateDevice either, because the scripted stroke needs the device's own pen
                    // 0.
                    storage->SetOpen(false);
                    storage->ScriptValue(3);
                    storage->ScriptStroke(PenOf(device, 0), std::vector<uint8_t>(16, 7));
                    storage->ScriptEnd(1);
                    device->Connect(storage.Get());
                }
                Say("device " + std::to_string(id));
            }
            else if (command == "eraser")
            {
                float size = 0;
                words >> id >> size;
                YDKPtr<YCSEraser> eraser;
                // The map is changed only on success. Repeating a sub id replaces the earlier
                // eraser, and later strokes with that pen number use the new one.
                if (g_pYCSPenFactory->CreateEraser(2, id, 0x8, nullptr, size, &eraser))
                    g_erasers[id] = YDKPtr<YCSPen>(eraser.Get());
                Say("eraser " + std::to_string(id));
            }
            else if (command == "surface")
            {
                uint32_t left = 0;
                uint32_t right = 0;
                words >> id >> left >> right;
                YDKPtr<YCSDevice>& surface = held[id];
                // Both boards must already be registered; if either is not found, no surface is
                // created and no parent is set.
                YDKPtr<YCSDevice> boards[] = {Find(left), Find(right)};
                if (!boards[0].IsNull() && !boards[1].IsNull() &&
                    g_pYCSDeviceFactory->CreateVirtualDevice(L"Surface", L"", MakeShape(false, 0, 0, 2000, 500), id, 0,
                                                             0x13, &surface))
                {
                    // The shifts are 0 and 1000 in a surface 2000 wide, so the first board named
                    // gets the left half and the second the right.
                    for (int i = 0; i < 2; ++i)
                    {
                        YDKPtr<YOSTransform> shift;
                        g_oGeometryFactory->CreateTranslation(1000.0f * static_cast<float>(i), 0, &shift);
                        // Stored by the system, as the settings page leaves it.
                        boards[i]->SetParent(surface, YCS_RELATION_BUTTONS | YCS_RELATION_POINTS, shift);
                    }
                }
                Say("surface " + std::to_string(id));
            }
            else if (command == "parent")
            {
                words >> id;
                YDKPtr<YCSDevice> device = Find(id);
                YDKPtr<YCSDevice> parent;
                // An unknown device, a failed GetParent and an empty parent all lead to the same
                // "none".
                if (device.IsNull() || !device->GetParent(&parent) || parent.IsNull())
                    Say("parent " + std::to_string(id) + " none");
                else
                    Say("parent " + std::to_string(id) + " " + std::to_string(parent->GetDeviceID()) + " " +
                        std::to_string(device->GetRelationship()));
            }
            else if (command == "open" || command == "downloads")
            {
                words >> id;
                // Looks in the map of fakes rather than among the registered devices, since these
                // commands steer the fake itself. They work only for devices made with "storage"
                // in this process; others get "nothing".
                auto found = storages.find(id);
                if (found == storages.end())
                {
                    Say("nothing");
                    continue;
                }
                capturetest::FakeStorage& storage = *found->second;
                if (command == "open")
                {
                    storage.SetOpen(true);
                    Say("opened");
                    continue;
                }
                Say("downloads " + std::to_string(id) + " " + std::to_string(storage.Counted(storage.m_nDownloads)) +
                    " " + std::to_string(storage.Counted(storage.m_nEnded)) + " " +
                    std::to_string(storage.Counted(storage.m_nErases)));
            }
            else if (command == "storageinfo" || command == "download" || command == "erase" ||
                     command == "liststorage")
            {
                words >> id;
                // Goes through the device's own interface instead of the map of fakes, so a client
                // can use these commands too.
                YDKPtr<YCSLocalStorage> storage = StorageOf(Find(id));
                YDKPtr<YOSEventSource> source;
                if (storage.IsNull())
                    Say("storage " + std::to_string(id) + " none");
                else if (command == "storageinfo")
                    Say("storage " + std::to_string(id) + " " + std::to_string(storage->GetCapacity()) + " " +
                        std::to_string(storage->GetUsedSize()));
                else if (command == "liststorage" && storage->GetEventSource(&source))
                {
                    std::string points;
                    words >> points;
                    // A new printer for each command, with its own listener; it goes on printing
                    // until shutdown, as no command removes it.
                    storagePrinters.emplace_back(new StoragePrinter(id, source, points == "points"));
                    Say("listening");
                }
                else
                {
                    if (command == "download")
                        storage->Download(0);
                    else
                        storage->Erase();
                    // The used size is read straight after the request and need not show its
                    // outcome yet, for instance while a download is still held.
                    Say("requested " + std::to_string(id) + " " + std::to_string(storage->GetUsedSize()));
                }
            }
            else if (command == "play")
            {
                words >> id;
                std::string strokes;
                // Takes the rest of the line, spaces included, because the stroke text itself
                // contains them.
                std::getline(words, strokes);
                YDKPtr<YCSDevice> device = Find(id);
                if (!device.IsNull())
                    Play(device, strokes);
                Say("played");
            }
            else if (command == "listen")
            {
                words >> id;
                YDKPtr<YCSDevice> device = Find(id);
                if (!device.IsNull())
                    printer->Listen(device);
                Say(device.IsNull() ? "nothing" : "listening");
            }
            else if (command == "shape" || command == "ellipse")
            {
                float l = 0, t = 0, r = 0, b = 0;
                words >> id >> l >> t >> r >> b;
                YDKPtr<YCSDevice> device = Find(id);
                if (!device.IsNull())
                    device->SetShape(MakeShape(command == "ellipse", l, t, r, b));
                Say("shaped");
            }
            else if (command == "styluses")
            {
                // Every registered stylus as this process sees it.
                std::string answer = "styluses";
                // Both pointers stay null if GetPens fails, and the loop condition tests for that,
                // so the answer is then the bare word "styluses".
                YDKPtr<YOSList> pens;
                YDKPtr<YOSEnumeration> walk;
                if (g_pYCSPenManager->GetPens(0, 0, &pens) && !pens.IsNull())
                    pens->CreateEnumeration(&walk);
                while (!walk.IsNull() && walk->HasMore())
                {
                    YOSInterface* item = nullptr;
                    YDKPtr<YCSStylus> stylus;
                    if (walk->GetNext(&item) && item != nullptr)
                        item->QueryInterface(IID_YCSStylus, stylus.Receive());
                    // The list holds pens of other kinds too; those that do not offer the stylus
                    // interface are left out.
                    if (stylus.IsNull())
                        continue;
                    // Stylus 1 with colour 0xFF0000FF and width 0.05 is written as "
                    // 1:ff0000ff:0.05". An overlong entry would be cut to the buffer, not run past
                    // it.
                    char entry[64];
                    std::snprintf(entry, sizeof(entry), " %u:%08x:%.2f", stylus->GetStylusID(), stylus->GetColor(),
                                  double(stylus->GetWidth()));
                    answer += entry;
                }
                Say(answer);
            }
            else if (command == "getshape")
            {
                words >> id;
                YDKPtr<YCSDevice> device = Find(id);
                YDKPtr<YOSShape> shape;
                if (device.IsNull() || !device->GetShape(&shape))
                {
                    Say("shape " + std::to_string(id) + " none");
                    continue;
                }
                // Bounds are the enclosing box, so an ellipse and a rect made from the same four
                // numbers differ only in TYPE.
                const YOSRECT r = shape->GetBounds();
                Say("shape " + std::to_string(id) + " " + std::to_string(shape->GetShapeType()) + " " + Number(r.left) +
                    " " + Number(r.top) + " " + Number(r.right) + " " + Number(r.bottom));
            }
            else if (command == "name")
            {
                std::string text;
                // Reads a single word: "name 3 Left board" sets the name to "Left". The characters
                // are widened one by one below, which is right for plain ASCII text only.
                words >> id >> text;
                YDKPtr<YCSDevice> device = Find(id);
                if (!device.IsNull())
                    device->SetName(std::wstring(text.begin(), text.end()).c_str());
                Say("named");
            }
            else if (command == "devices")
            {
                std::string answer = "devices";
                YDKPtr<YOSList> list;
                g_pYCSDeviceManager->GetDevices(0, 0, &list);
                YDKPtr<YOSEnumeration> walk;
                list->CreateEnumeration(&walk);
                while (walk->HasMore())
                {
                    YOSInterface* item = nullptr;
                    walk->GetNext(&item);
                    YCSDevice* device = static_cast<YCSDevice*>(item);
                    // The key supplies the three ids and GetFlags the last field, in hexadecimal:
                    // product 2, device 7, net 0 and flags 0x13 are written as " 2:7:0:13".
                    const YCS_DEVICE key = YCSMessageDevice::KeyOf(device);
                    char entry[64];
                    std::snprintf(entry, sizeof(entry), " %u:%u:%u:%x", key.productId, key.deviceId, key.netId,
                                  device->GetFlags());
                    answer += entry;
                }
                Say(answer);
            }
            else if (command == "quit")
            {
                // Closing standard input ends the loop as well, so both ways out run the same
                // shutdown.
                break;
            }
        }
        // The listeners go first, while the event host can still be asked to remove them. The
        // printer is null here if "quit" came before "capture".
        if (printer)
            printer->StopAll();
        printer.reset();
        storagePrinters.clear();
        // Opens every gate, so that no download is still held back when the devices and their
        // storages are let go.
        for (auto& storage : storages)
            storage.second->SetOpen(true);
        // These containers are declared outside the block and would otherwise keep their objects
        // until main returns, after the core has been released. They are emptied by hand so that
        // the references are gone before the services stop.
        held.clear();
        storages.clear();
        g_erasers.clear();
        core->StopServices();
        // The module is taken out of the root before this function gives up its own reference;
        // root and core follow, as the module was built on the root and the root came from the
        // core.
        root->RemoveModule(module);
        module->Release();
        root->Release();
        core->Release();
    }
    // Printed after the whole shutdown, so whoever reads it knows that the shutdown ran to its
    // end.
    Say("bye");
    return 0;
}
