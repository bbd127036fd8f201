// What tests see of the device manager beyond its interface: handed out by
// QueryInterface(IID_YNDNetworkDeviceManagerProbe), not counted, valid while
// the manager lives.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "YOSIds.h"

#include <boost/shared_ptr.hpp>

class YMPConnection;
class YOSEventListener;
class YVMClass;

YOS_DEFINE_IID(YNDNetworkDeviceManagerProbe, 0xBDBF904E, 0xA2F9, 0x47C4, 0xAF, 0x20, 0x84, 0x74, 0xA6, 0x6E, 0xE6,
               0x7C);

class YNDNetworkDeviceManagerProbe
{
public:
    virtual ~YNDNetworkDeviceManagerProbe() = default;
    // Connections accepted and not yet authenticated, of one kind.
    virtual uint32_t GetPendingCount(uint32_t kind) = 0;
    // Of those, the ones whose handshake the server has taken: their login
    // deadline runs from then (a device may see the server's handshake
    // before the server has noted it).
    virtual uint32_t GetValidatedPendingCount(uint32_t kind) = 0;
    // While held, a removal job posted to a server's I/O thread waits there
    // until the hold is let go.
    virtual void HoldRemovalJobs(bool hold) = 0;
    // Changes of the active class taken so far, the thread of the last one
    // and the active class's row id (-1: none).
    virtual uint32_t GetClassChanges() = 0;
    virtual unsigned long GetClassChangeThread() = 0;
    virtual int32_t GetActiveClassId() = 0;
    // The clock the login limits and the authentication deadline read.
    virtual void SetLoginClock(std::function<std::chrono::steady_clock::time_point()> clock) = 0;
    // Pass-code comparisons made so far.
    virtual uint64_t GetCodeComparisons() = 0;
    // Authenticated devices of a kind: the teacher or the students.
    virtual uint32_t GetDeviceCount(uint32_t kind, bool teacher) = 0;
    // Student rows claimed, and the row the named device holds (-1: none).
    virtual uint32_t GetClaimCount() = 0;
    virtual int32_t GetClaimedStudent(const char* deviceName) = 0;
    // The application state the named device last sent (-1: no such device).
    virtual int32_t GetAppState(const char* deviceName) = 0;
    // Ends the validated connections past their authentication deadline now
    // (the servers also check on every message).
    virtual void CheckLoginDeadlines() = 0;
    // The named device's tablet as the tablet device system would switch it
    // (SetEnabled with the mask); false when it has no tablet yet.
    virtual bool SetTabletEnabled(const char* deviceName, uint32_t set, uint32_t interactive,
                                  uint32_t collaborateState, uint32_t mask) = 0;
    // The named device's tablet switched directly, past the tablet device
    // system (which keeps one interactive pad): several streams at once
    // for load tests. False when it has no tablet yet.
    virtual bool SetTabletModeDirectly(const char* deviceName, uint32_t enabled, uint32_t interactive) = 0;
    // Key messages the named device's tablet refused for its mode (-1: no
    // tablet).
    virtual int64_t GetRefusedKeys(const char* deviceName) = 0;
    // The listener of the "Mobile devices" page on its windows, or null
    // without a page; for events the window system cannot be made to send.
    virtual YOSEventListener* GetSettingsPageListener() = 0;
    // Takes the connection as one a server of the kind accepted.
    virtual void AcceptConnection(uint32_t kind, boost::shared_ptr<YMPConnection> connection) = 0;
    // Makes the class the active one without the removals of a class change.
    virtual void SetActiveClassForTest(YVMClass* classObject) = 0;
    // Whether the claims are exactly the devices' students, and the hidden
    // class's two maps mirror each other.
    virtual bool AreTablesConsistent() = 0;
    // Leaves the manager without a teacher code, as a failed random source
    // at construction does; the stored code is not touched.
    virtual void ForgetTeacherCode() = 0;
    // The monitor rectangle as a screen-share worker reads it, from a cache
    // of its own: asked on first use, filled later on the GTK thread.
    virtual std::function<bool(float*, float*, float*, float*)> ScreenShareMonitor() = 0;
};
