// A second process of the capture device tests: a core that hosts the bus
// (in its own HOME), with dev_capture loaded from the installation's system
// folder. It follows commands on standard input, one per line, and answers
// on standard output:
//   virtual <id> <flags>                 -> device <id> <parent id or -1>
//   link <child> <parent> <rel> <dx> <dy> -> linked <0|1>
//   unlink <child>   (detach and store)  -> unlinked <0|1>
//   parent <id>                          -> parent <id> <parent id or -1>
//   quit                                 -> bye
// It says "ready" once the services run.
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "LoadedCapture.h"

namespace
{
void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

long ParentOf(YCSDevice* device)
{
    YDKPtr<YCSDevice> parent;
    if (device == nullptr || !device->GetParent(&parent))
        return -1;
    return static_cast<long>(parent->GetDeviceID());
}
} // namespace

int main()
{
    std::map<uint32_t, YDKPtr<YCSDevice>> devices;
    {
        capturetest::LoadedCapture capture(true);
        YDKPtr<YCSDeviceFactory> factory = capture.Get<YCSDeviceFactory>();
        YDKPtr<YOSGeometryFactory> geometry = capture.Get<YOSGeometryFactory>();
        if (!capture.IsAdded() || factory.IsNull() || geometry.IsNull())
        {
            Say("failed");
            return 1;
        }
        Say("ready");
        for (std::string line; std::getline(std::cin, line);)
        {
            std::istringstream words(line);
            std::string command;
            words >> command;
            if (command == "virtual")
            {
                uint32_t id = 0;
                uint32_t flags = 0;
                words >> id >> std::hex >> flags;
                YDKPtr<YOSRectShape> shape;
                geometry->CreateRectShape(0, 0, 100, 50, nullptr, &shape);
                YDKPtr<YCSDevice>& device = devices[id];
                factory->CreateVirtualDevice(L"", L"", shape, id, 0, flags, &device);
                Say("device " + std::to_string(id) + " " + std::to_string(ParentOf(device)));
            }
            else if (command == "link")
            {
                uint32_t child = 0;
                uint32_t parent = 0;
                uint32_t relationship = 0;
                double dx = 0;
                double dy = 0;
                words >> child >> parent >> relationship >> dx >> dy;
                YDKPtr<YOSTransform> placement;
                geometry->CreateTranslation(dx, dy, &placement);
                const bool linked = !devices[child].IsNull() &&
                                    devices[child]->SetParent(devices[parent], relationship, placement) != 0;
                Say(std::string("linked ") + (linked ? "1" : "0"));
            }
            else if (command == "unlink")
            {
                uint32_t child = 0;
                words >> child;
                const bool done = !devices[child].IsNull() &&
                                  devices[child]->SetParent(nullptr, YCS_RELATION_DETACH_AND_STORE, nullptr) != 0;
                Say(std::string("unlinked ") + (done ? "1" : "0"));
            }
            else if (command == "parent")
            {
                uint32_t id = 0;
                words >> id;
                Say("parent " + std::to_string(id) + " " + std::to_string(ParentOf(devices[id])));
            }
            else if (command == "quit")
            {
                break;
            }
        }
        devices.clear();
    }
    Say("bye");
    return 0;
}
