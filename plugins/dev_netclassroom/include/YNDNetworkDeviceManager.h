// The classroom service: the TCP (kind 0) and WebSocket (kind 1) servers
// mobile devices connect to, their settings and the teacher pass code. The
// network classroom module registers the one manager under
// IID_YNDNetworkDeviceManager while the services run.
#pragma once

#include <cstdint>

#include "YOSIds.h"
#include "YOSInterface.h"

class YOSString;

constexpr uint32_t YND_SERVICE_TCP = 0;
constexpr uint32_t YND_SERVICE_WEB = 1;

class YNDNetworkDeviceManager : public YOSInterface
{
public:
    // Both run on the GTK main thread; the caller waits. Starting a running
    // kind answers true and makes no second server.
    virtual YOSBOOL StartService(uint32_t kind) = 0;
    // False when the kind was off already.
    virtual YOSBOOL StopService(uint32_t kind) = 0;
    virtual YOSBOOL IsServiceRunning(uint32_t kind) = 0;
    // The port the running server listens on (a setting of 0 takes a free
    // one), else the setting.
    virtual YOSBOOL GetPort(uint32_t kind, uint32_t* port) = 0;
    // Stored for the next start; a running server keeps its port.
    virtual void SetPort(uint32_t kind, uint32_t port) = 0;
    // A new string with the code; the only way the code leaves the manager.
    virtual YOSBOOL GetTeacherPassword(YOSString** out) = 0;
    // Kept sealed in the user's registry; a code shorter than 6 or longer
    // than 20 characters is refused and nothing changes.
    virtual YOSBOOL SetTeacherPassword(const wchar_t* code) = 0;
    // Only the setting: nothing starts or stops.
    virtual YOSBOOL SetServiceAutoStart(uint32_t kind, YOSBOOL start) = 0;
};
