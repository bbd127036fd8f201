// The teacher's device of a classroom bench: its management service (the
// management and tablet protocols) on the bench's main loop, logged in to
// the host with the teacher's code, and its tablet service once the host
// has put it in desktop control. Every call runs on the loop.
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "ClientTestSupport.h"
#include "YMPTabletService.h"

namespace benchclassroom
{
struct Teacher
{
    explicit Teacher(clienttest::MainLoop& mainLoop) : loop(mainLoop) {}

    // True once the connect to 127.0.0.1:port has started.
    bool Connect(const std::string& device, const std::string& port, const std::string& code)
    {
        return loop.Invoke([&] {
            YMPServiceFactory().CreateManagementService(1 | 4, service, loop.Dispatcher(), false);
            service->SetDeviceInfo("Pad", device, mobileprotocol::DEVICE_IPAD, "17");
            return service->Connect("127.0.0.1", port, true, "", code);
        });
    }
    // One look: the tablet service is taken once there is one.
    bool InDesktopControl()
    {
        return loop.Invoke([&] {
            int mode = -1;
            bool keyboard = false;
            if (!tablet && !(service->GetTabletService(tablet) && tablet))
                return false;
            tablet->GetInteractiveState(mode, keyboard);
            return mode == YMP_MODE_DESKTOP_CONTROL;
        });
    }
    void OnFrame(const YMPTabletService::FrameCallback& call)
    {
        loop.Invoke([&] {
            tablet->SetFrameCallback(call);
            return true;
        });
    }
    void AskForFrame()
    {
        loop.Invoke([&] {
            tablet->RequestFrameBuffer();
            return true;
        });
    }
    // No more frames; disconnected, and both services released.
    void Leave()
    {
        loop.Invoke([&] {
            if (tablet)
                tablet->SetFrameCallback(YMPTabletService::FrameCallback());
            if (service)
                service->Disconnect();
            tablet.reset();
            service.reset();
            return true;
        });
    }

    clienttest::MainLoop& loop;
    boost::shared_ptr<YMPManagementService> service;
    boost::shared_ptr<YMPTabletService> tablet;
};
} // namespace benchclassroom
