// The vote settings every program that votes sees alike: the buttons mode
// of the handsets, the capture-image and show-score switches, the students'
// raised flags and who runs the desktop's one activity. The object in the
// process that hosts the message bus owns them (and stores the three
// switches in the registry); the others are clients of the shared message
// object "YVMVoteSettings".
//
// Threads: any. The message object's recursive lock guards every field; the
// bus thread applies other processes' values under it. Events (codes in
// YVMSettingsForms.h) are posted after the lock is given back.
//
// The activity owner is decided by the owner process only: a client asks
// for it and is granted it once the owner's answer names its claim.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSMessage.h"
#include "YVMSettingsForms.h"

class YOSApplicationInstance;

// How long a client waits for the owner's answer to a claim.
constexpr uint32_t YVM_ACQUIRE_WAIT_MS = 1000;

class YVMMessageObject final : public YDKCounted<YOSInterface>,
                               public YOSMessageObjectCallback,
                               public YOSEventListenerCallback
{
public:
    // owner: this process hosts the bus. Loads the stored switches (owner
    // only), then joins the message object.
    explicit YVMMessageObject(bool owner);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Null when the message object could not be made.
    YOSMessageObject* GetMessageObject() { return m_bus.Get(); }
    YOSBOOL GetEventSource(YOSEventSource** out);
    bool IsOwner() const { return m_bOwner; }

    int32_t GetButtonsMode();
    bool GetSelfPacedShowScore();
    bool GetCaptureImage();
    // Stored and shared even when unchanged; event code 1 follows.
    void SetButtonsMode(int32_t mode);
    void SetSelfPacedShowScore(bool on);
    void SetCaptureImage(bool on);

    // A new token for a manager of this process; tokens are never 0.
    static uint32_t NewToken();
    // The activity for (this process, token): false while another holds it,
    // and in a client when the owner's answer does not name the claim
    // within YVM_ACQUIRE_WAIT_MS.
    bool AcquireActivity(uint32_t token);
    // False unless (this process, token) holds it.
    bool ReleaseActivity(uint32_t token);
    // Frees an activity held by the ended program's process: false when it
    // did (the caller stops the device's assessment), true when it left the
    // owner alone. Only the owner process frees.
    bool ReleaseActivityOfProcess(YOSApplicationInstance* instance);
    bool ReleaseActivityOfProcess(int32_t processId);
    bool IsActivityOwnerOrFree(uint32_t token);
    YVMOwner GetActivityOwner();

    uint8_t GetStudentFlag(int32_t studentId);
    void SetStudentFlag(int32_t studentId, uint8_t flag);
    YVMStudentFlags GetStudentFlags();
    void ClearStudentFlags();

    // YOSMessageObjectCallback, on the message object's thread.
    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t kind, YOSData** out) override;
    void OnDisconnected() override {}
    void OnResynced() override {}
    YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out) override;
    YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out) override;

    // The owner's deferred owner event, on the object's own event host.
    void OnEvent(YOSEvent* event) override;

private:
    class Lock;
    ~YVMMessageObject() override;

    void _Load();
    void _Save();
    void _Publish(int32_t kind);
    void _Notify(uint32_t code);
    // Under the lock: the owner's answer to a client's request.
    void _ApplyOwner(const YVMOwnerValue& value);
    void _SetOwner(const YVMOwner& owner);
    static void _Dropped(const wchar_t* what, int32_t kind, uint32_t length);

    const bool m_bOwner;
    const int32_t m_nProcess;
    YDKPtr<YOSMessageObject> m_bus;
    YDKPtr<YOSEventSource> m_source;
    // Stands in for the message object's lock when there is no bus.
    std::recursive_mutex m_fallback;

    // Guarded by the lock.
    int32_t m_nButtonsMode = 1;
    bool m_bShowScore = true;
    bool m_bCaptureImage = true;
    YVMStudentFlags m_flags;
    YVMOwner m_owner;
    // A client's request on its way to the owner (GetData of id 4 hands
    // it out once).
    bool m_bRequest = false;
    uint32_t m_nRequest = 0;
    YVMOwner m_claim;

    // The owner as last applied, for a waiting claim (read without the lock).
    std::mutex m_waitLock;
    std::condition_variable m_answered;
    uint64_t m_nAnswers = 0;
    // Claims given up after the wait; the owner's late grant of one is
    // given back.
    std::vector<uint32_t> m_abandoned;

    // The owner applies a client's claim under the message object's lock,
    // which goes only after the answer was published: the event that
    // announces the new owner is posted from here, after it.
    YDKPtr<YOSEventSource> m_deferSource;
    YDKPtr<YOSEventListener> m_deferListener;
    YDKPtr<YOSEventHost> m_deferHost;
};
