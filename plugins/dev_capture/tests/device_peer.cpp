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
//   name D TEXT           SetName                           -> named
//   devices               -> devices P:D:N:FLAGS ... (registered devices)
//   quit                  -> bye
// Arrivals: "point D VERB X Y PENTYPE", "button D VALUE", "changed D CODE".
// It says "ready" once the services run.
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "YCSCaptureGlobals.h"
#include "YCSDeviceCoreImpl.h"
#include "YCSDeviceManagerImpl.h"
#include "YCSMessageDevice.h"
#include "YOSCore.h"
#include "YOSModuleDeviceImpl.h"

namespace
{
std::mutex g_output;

void Say(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_output);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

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
        m_sources.push_back(source);
    }
    void StopAll()
    {
        YDKPtr<YOSEventHost> host = YCSCurrentEventHost();
        for (YDKPtr<YOSEventSource>& source : m_sources)
            host->RemoveSource(source, m_oListener);
        m_sources.clear();
    }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* header = event->GetData();
        if (YOSEventTypeNumber(header->id) != g_nYCSDeviceEventType)
            return;
        YCSDevice* device = static_cast<YCSDevice*>(YOSEventData(header));
        const std::string id = std::to_string(device != nullptr ? device->GetDeviceID() : 0);
        const uint32_t group = (header->id >> 8) & 0xFF;
        const uint32_t code = header->id & 0xFF;
        if (group == 2 && code == 3)
        {
            Say("button " + id + " " +
                std::to_string(reinterpret_cast<const YCS_DEVICE_BUTTON_RECORD*>(header)->value));
        }
        else if (group == 2)
        {
            const auto* point = reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(header);
            static const char* const kVerbs[] = {"down", "up", "move"};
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

YDKPtr<YCSPen> PenOf(YCSDevice* device, uint32_t index)
{
    YDKPtr<YCSDeviceClass> deviceClass;
    YDKPtr<YOSArray> pens;
    YDKPtr<YCSPen> pen;
    YOSInterface* item = nullptr;
    if (device->GetOwner(&deviceClass) && deviceClass->GetPens(&pens) && pens->GetAt(index, &item) &&
        item != nullptr)
        item->QueryInterface(IID_YCSPen, pen.Receive());
    return pen;
}

void Play(YCSDevice* device, const std::string& strokes)
{
    YDKPtr<YOSEventSource> source;
    device->GetEventSource(&source);
    std::thread protocol([&] {
        std::istringstream records(strokes);
        std::string record;
        while (std::getline(records, record, ';'))
        {
            std::istringstream words(record);
            std::string verb;
            if (!(words >> verb))
                continue;
            if (verb == "button")
            {
                YCS_DEVICE_BUTTON_RECORD button = {};
                button.header.size = sizeof(button);
                button.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_BUTTON);
                words >> button.value;
                YCSDeviceCoreImpl::FromDevice(device)->PostEventRecord(&button.header);
                continue;
            }
            YCS_DEVICE_DATA_RECORD point = {};
            point.header.size = sizeof(point);
            const uint32_t code = verb == "down" ? 0 : verb == "up" ? 1 : 2;
            point.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_DOWN + code);
            uint32_t pen = 0;
            words >> point.x >> point.y >> pen;
            YDKPtr<YCSPen> held = PenOf(device, pen);
            point.pen = held.Get();
            point.penAccessor = YOSEventValueAccessor;
            YCSDeviceCoreImpl::FromDevice(device)->PostEventRecord(&point.header);
        }
    });
    protocol.join();
}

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

int main(int argc, char** argv)
{
    const bool host = argc > 1 && std::string(argv[1]) == "host";
    std::map<uint32_t, YDKPtr<YCSDevice>> held;
    {
        YOSCore* core = CreateCore(host ? 1 : 2);
        YOSRoot* root = core->GetRoot();
        YOSModuleDeviceImpl* module = new YOSModuleDeviceImpl(root);
        if (!root->AddModule(module))
        {
            Say("failed");
            return 1;
        }
        core->StartServices();
        std::unique_ptr<Printer> printer(new Printer());
        Say("ready");
        for (std::string line; std::getline(std::cin, line);)
        {
            std::istringstream words(line);
            std::string command;
            words >> command;
            uint32_t id = 0;
            if (command == "device")
            {
                uint32_t product = 0;
                uint32_t net = 0;
                words >> product >> id >> net;
                YDKPtr<YCSDevice>& device = held[id];
                if (g_pYCSDeviceFactory->CreateDevice(product, id, net, &device))
                    device->Connect(nullptr);
                Say("device " + std::to_string(id));
            }
            else if (command == "play")
            {
                words >> id;
                std::string strokes;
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
                const YOSRECT r = shape->GetBounds();
                Say("shape " + std::to_string(id) + " " + std::to_string(shape->GetShapeType()) + " " + Number(r.left) +
                    " " + Number(r.top) + " " + Number(r.right) + " " + Number(r.bottom));
            }
            else if (command == "name")
            {
                std::string text;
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
                break;
            }
        }
        printer->StopAll();
        printer.reset();
        held.clear();
        core->StopServices();
        root->RemoveModule(module);
        module->Release();
        root->Release();
        core->Release();
    }
    Say("bye");
    return 0;
}
