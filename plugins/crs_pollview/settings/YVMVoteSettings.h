// The shared vote settings as the vote windows (and the plug-in's tests)
// see them; the one object of a process is the module's (YVMMessageObject),
// which the factory hands out for IID_YVMVoteSettings. Any thread.
#pragma once

#include <cstdint>

#include "YOSEvents.h"
#include "YOSIds.h"
#include "YVMSettingsForms.h"

class YVMVoteSettings : public YOSInterface
{
public:
    // The object's events (codes YVM_SETTINGS_EVENT_*), retained.
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;

    virtual int32_t GetButtonsMode() = 0;
    virtual bool GetSelfPacedShowScore() = 0;
    virtual bool GetCaptureImage() = 0;
    // Stored and shared even when unchanged; event code 1 follows.
    virtual void SetButtonsMode(int32_t mode) = 0;
    virtual void SetSelfPacedShowScore(bool on) = 0;
    virtual void SetCaptureImage(bool on) = 0;

    // The desktop's one activity, claimed for (this process, token): false
    // while another holds it, and in a client when the owner process's
    // answer does not name the claim within YVM_ACQUIRE_WAIT_MS.
    virtual bool AcquireActivity(uint32_t token) = 0;
    // False unless (this process, token) holds it.
    virtual bool ReleaseActivity(uint32_t token) = 0;
    // The owner process frees an activity the ended process held: false
    // when it did, true when it left the owner alone.
    virtual bool ReleaseActivityOfProcess(int32_t processId) = 0;
    virtual bool IsActivityOwnerOrFree(uint32_t token) = 0;
    virtual YVMOwner GetActivityOwner() = 0;

    // 0 for a student without a flag.
    virtual uint8_t GetStudentFlag(int32_t studentId) = 0;
    // Nothing is posted when the flag is the one stored.
    virtual void SetStudentFlag(int32_t studentId, uint8_t flag) = 0;
    virtual YVMStudentFlags GetStudentFlags() = 0;
    virtual void ClearStudentFlags() = 0;
};

// How long a client waits for the owner's answer to a claim.
constexpr uint32_t YVM_ACQUIRE_WAIT_MS = 1000;
