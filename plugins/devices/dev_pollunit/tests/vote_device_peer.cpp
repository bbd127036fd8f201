// A program of the vote device tests with the vote device system built in:
// with the argument "host" its core hosts the bus and owns the devices,
// each attached to a fake transport; otherwise it is a client that sees
// them as proxies. Commands on standard input, one per line:
//   device D        (host) a receiver of 32 units with device id D, attached
//                   -> device D
//   devices         -> devices D:ATTACHED:UNITBASE ... (master left out)
//   listen          events of the master and of every device listed now
//                   are printed as they arrive -> listening
//   start, stop     on the master -> started R, stopped R (R 1 or 0)
//   opened D        (host) D's transport opens voting -> opened D
//   respond D UNIT  (host) D's transport posts a response of its unit
//                   -> responded D
//   transport D     (host) -> transport D STARTS STOPS
//   release D       (host) detaches and lets go of D -> released D
//   quit            -> bye
// Arrivals: "event master|D GROUP CODE [UNIT]".
// It says "ready" once the services run.
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "VoteDeviceTestSupport.h"
#include "VoteFakeTransport.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YVDDeviceModel.h"
#include "YVDEventPosters.h"
#include "YVDPollModule.h"
#include "YVDValues.h"

namespace
{
std::mutex g_output;

void Say(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_output);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::vector<YDKPtr<YVDDevice>> Devices()
{
    return votetest::DevicesOf(g_pYVDDeviceManager);
}

YDKPtr<YVDDevice> Find(uint32_t deviceId)
{
    for (YDKPtr<YVDDevice>& device : Devices())
        if (device->GetProductID() != 0xFFFFFFFFu && device->GetDeviceID() == deviceId)
            return device;
    return YDKPtr<YVDDevice>();
}

class Printer final : public votetest::HostedListener
{
public:
    ~Printer() override { StopAll(); }
    void Listen(YVDDevice* device)
    {
        YDKPtr<YOSEventSource> source = votetest::SourceOf(device);
        const std::string name =
            device->GetProductID() == 0xFFFFFFFFu ? "master" : std::to_string(device->GetDeviceID());
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_names.count(source.Get()) != 0)
                return;
            m_names[source.Get()] = name;
        }
        HostedListener::Listen(source);
    }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        if (YOSEventTypeNumber(record->id) != g_nYVDEventType)
            return;
        std::string name;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            auto found = m_names.find(static_cast<YOSEventSource*>(YOSEventSender(record)));
            if (found == m_names.end())
                return;
            name = found->second;
        }
        std::string line = "event " + name + " " + std::to_string(YOSEventGroup(record->id)) + " " +
                           std::to_string(YOSEventCode(record->id));
        if (YVDResponse* response = YVDEventResponse(record))
            line += " " + std::to_string(response->GetUnit());
        Say(line);
    }

private:
    std::mutex m_lock;
    std::map<YOSEventSource*, std::string> m_names;
};

struct Held
{
    std::unique_ptr<votetest::FakeTransport> transport;
    YDKPtr<YVDDevice> device;
};
} // namespace

int main(int argc, char** argv)
{
    const bool host = argc > 1 && std::string(argv[1]) == "host";
    std::map<uint32_t, Held> held;
    YOSCore* core = CreateCore(host ? 1 : 2);
    YOSRoot* root = core->GetRoot();
    YVDPollModule* module = new YVDPollModule(root);
    if (!root->AddModule(module))
    {
        Say("failed");
        return 1;
    }
    core->StartServices();
    {
        Printer printer;
        Say("ready");
        for (std::string line; std::getline(std::cin, line);)
        {
            std::istringstream words(line);
            std::string command;
            words >> command;
            uint32_t id = 0;
            if (command == "device")
            {
                words >> id;
                Held& entry = held[id];
                entry.transport = std::make_unique<votetest::FakeTransport>();
                const YVD_DEVICE_CAPS caps = {0, 5, 32};
                YDKPtr<YVDDeviceFactory> factory;
                root->GetInterface(&factory);
                if (!factory.IsNull() && factory->CreateDevice(L"Receiver", 7, id, &caps, &entry.device))
                    entry.device->Attach(entry.transport.get(), nullptr);
                Say("device " + std::to_string(id));
            }
            else if (command == "devices")
            {
                std::string text = "devices";
                for (YDKPtr<YVDDevice>& device : Devices())
                    if (device->GetProductID() != 0xFFFFFFFFu)
                        text += " " + std::to_string(device->GetDeviceID()) + ":" +
                                std::to_string(device->IsAttached()) + ":" +
                                std::to_string(static_cast<YVDDeviceImpl*>(device.Get())->GetUnitBase());
                Say(text);
            }
            else if (command == "listen")
            {
                for (YDKPtr<YVDDevice>& device : Devices())
                    printer.Listen(device);
                Say("listening");
            }
            else if (command == "start" || command == "stop")
            {
                YDKPtr<YVDAssessment> assessment;
                YVDNewAssessment(&assessment);
                YDKPtr<YVDQuestion> question;
                YVDNewQuestion(&question);
                question->SetType(YVD_QUESTION_CHOICE_1);
                assessment->AddQuestion(question);
                std::vector<YDKPtr<YVDDevice>> devices = Devices();
                YOSBOOL result = 0;
                if (!devices.empty())
                    result = command == "start" ? devices.front()->StartAssessment(assessment)
                                                : devices.front()->StopAssessment();
                Say((command == "start" ? "started " : "stopped ") + std::to_string(result));
            }
            else if (command == "opened" || command == "respond")
            {
                int32_t unit = 0;
                words >> id >> unit;
                YDKPtr<YVDDevice> device = Find(id);
                if (!device.IsNull() && command == "opened")
                    YVDPostStateEvent(votetest::SourceOf(device), g_nYVDEventType, YVD_GROUP_ASSESSMENT,
                                      YVD_CODE_STARTED, device);
                else if (!device.IsNull())
                {
                    YDKPtr<YVDResponse> response;
                    YVDNewResponse(&response);
                    response->SetUnit(unit);
                    response->SetResponse(YVD_RESPONSE_KEY_1);
                    YVDPostResponseEvent(votetest::SourceOf(device), g_nYVDEventType, device, response.Detach());
                }
                Say((command == "opened" ? "opened " : "responded ") + std::to_string(id));
            }
            else if (command == "transport")
            {
                words >> id;
                votetest::FakeTransport* transport = held[id].transport.get();
                Say("transport " + std::to_string(id) + " " +
                    std::to_string(transport != nullptr ? transport->starts.load() : -1) + " " +
                    std::to_string(transport != nullptr ? transport->stops.load() : -1));
            }
            else if (command == "release")
            {
                words >> id;
                auto found = held.find(id);
                if (found != held.end())
                {
                    found->second.device->Detach();
                    held.erase(found);
                }
                Say("released " + std::to_string(id));
            }
            else if (command == "quit")
                break;
            else
                Say("unknown");
        }
    }
    for (auto& [id, entry] : held)
        entry.device->Detach();
    held.clear();
    core->StopServices();
    core->UnloadAllModules();
    // The kit's bindings go before the core: left to the globals' own end at
    // exit, a client released a logger that had gone with its core.
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    Say("bye");
    return 0;
}
