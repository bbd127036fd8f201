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
#include <deque>
#include <mutex>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSMessage.h"
#include "YVMVoteSettings.h"

class YOSApplicationInstance;

class YVMMessageObject final : public YDKCounted<YVMVoteSettings>,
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
    YOSBOOL GetEventSource(YOSEventSource** out) override;
    bool IsOwner() const { return m_bOwner; }

    int32_t GetButtonsMode() override;
    bool GetSelfPacedShowScore() override;
    bool GetCaptureImage() override;
    // Stored and shared even when unchanged; event code 1 follows.
    void SetButtonsMode(int32_t mode) override;
    void SetSelfPacedShowScore(bool on) override;
    void SetCaptureImage(bool on) override;

    // A new token for a manager of this process; tokens are never 0.
    static uint32_t NewToken();
    bool AcquireActivity(uint32_t token) override;
    bool ReleaseActivity(uint32_t token) override;
    bool ReleaseActivityOfProcess(YOSApplicationInstance* instance);
    bool ReleaseActivityOfProcess(int32_t processId) override;
    bool IsActivityOwnerOrFree(uint32_t token) override;
    YVMOwner GetActivityOwner() override;

    uint8_t GetStudentFlag(int32_t studentId) override;
    void SetStudentFlag(int32_t studentId, uint8_t flag) override;
    YVMStudentFlags GetStudentFlags() override;
    void ClearStudentFlags() override;

    // YOSMessageObjectCallback, on the message object's thread.
    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t kind, YOSData** out) override;
    void OnDisconnected() override;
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
    // Under the lock: a client's answer from the owner.
    void _TakeAnswer(const YVMOwnerValue& value);
    // Under the lock: a client's numbered request, published.
    uint32_t _Request(uint32_t request, const YVMOwner& claim);
    // Under the lock: the owner's value, naming the request it answers.
    void _PublishOwner(const YVMOwner& claim = YVMOwner(), uint32_t number = 0);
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
    // Owner forms waiting for the bus to take them, one for each publication
    // of id 4 (GetData hands out the oldest): a client's numbered requests,
    // the owner's answers. A client with none waiting sends nothing.
    std::deque<std::vector<uint8_t>> m_outgoing;
    uint32_t m_nLastRequest = 0;
    // A client's claim waiting for the owner's answer that names its number.
    enum class Answer
    {
        None,
        Sent,
        Answered
    };
    YVMOwner m_acquiring;
    uint32_t m_nAwaited = 0;
    bool m_bGranted = false;
    Answer m_answer = Answer::None;

    // Wakes a waiting claim; taken after the lock, never before it.
    std::mutex m_waitLock;
    std::condition_variable m_answered;
    uint64_t m_nAnswers = 0;
    // Claims given up after the wait; the owner's late grant of one is
    // given back.
    struct Abandoned
    {
        uint32_t number;
        YVMOwner claim;
    };
    std::vector<Abandoned> m_abandoned;
    // A client's release the owner has not answered yet: answers sent
    // before it took the release still name the claim, and must not give
    // it back.
    YVMOwner m_releasing;
    uint32_t m_nReleasing = 0;

    // The owner applies a client's claim under the message object's lock,
    // which goes only after the answer was published: the event that
    // announces the new owner is posted from here, after it.
    YDKPtr<YOSEventSource> m_deferSource;
    YDKPtr<YOSEventListener> m_deferListener;
    YDKPtr<YOSEventHost> m_deferHost;
};
