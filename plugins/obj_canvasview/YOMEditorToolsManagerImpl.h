// The editor tools manager: hands out the tool set of each input, decides
// which inputs share one, and keeps the input table of every process in
// step through the message object "YOMEditorToolsManagerMsgBus" (owner side
// in the bus host).
//
// Threads. The message object's lock is the manager's lock; the bus holds it
// while it applies a received table, so that path only notes what to do:
// tool sets of new inputs are made on the manager's worker thread (a
// client's tool set waits for its owner), never under the lock. A known
// input's tool set comes from a snapshot of the table, replaced under the
// lock at each change, so the GTK thread never waits for the bus.
// EditorToolsAdded and EditorToolsRemoved run on the thread that made the
// manager (the GTK thread), with no lock held, in the order of the changes:
// at once when that thread made the change, else from its main loop.
#pragma once

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOMEditorToolsImpl.h"
#include "YOMObjectView.h"
#include "YOSMessage.h"

// The input table's order: the records as 16 raw bytes, lowest first.
struct YOMInputLess
{
    bool operator()(const YWS_INPUT_INFO& a, const YWS_INPUT_INFO& b) const
    {
        return std::memcmp(&a, &b, sizeof(YWS_INPUT_INFO)) < 0;
    }
};
inline bool YOMSameInput(const YWS_INPUT_INFO& a, const YWS_INPUT_INFO& b)
{
    return std::memcmp(&a, &b, sizeof(YWS_INPUT_INFO)) == 0;
}

// The device type whose second and later inputs may get tool sets of their own.
constexpr int32_t YOM_DEVICE_TYPE_OWN_TOOLS = 0x2010001;

class YOMEditorToolsManagerImpl final : public YDKCounted<YOMEditorToolsManager>, public YOSMessageObjectCallback
{
public:
    using Table = std::map<YWS_INPUT_INFO, YDKPtr<YOMEditorToolsImpl>, YOMInputLess>;

    // `owner`: this process hosts the bus.
    explicit YOMEditorToolsManagerImpl(bool owner);
    ~YOMEditorToolsManagerImpl() override;
    // Stops the worker, drops undelivered notices and has every tool set let
    // go of its tool object; the module's unload, before the model goes.
    void Shutdown();

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    void Initialize() override;
    YOSBOOL GetEditorTools(YWS_INPUT_INFO input, YOMEditorTools** out) override;
    YOSBOOL RemoveDevice(int32_t deviceType) override;
    void AddCallback(YOMEditorToolsManagerCallback* callback) override;
    void RemoveCallback(YOMEditorToolsManagerCallback* callback) override;
    YOSBOOL GetAllEditorTools(YOSArray** out) override;

    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t kind, YOSData** out) override;
    void OnDisconnected() override {}
    // Publishes the inputs this process knows, which add to the owner's.
    void OnResynced() override;
    YOSBOOL SerializeEvent(YOSEvent*, YOSData** out) override;
    YOSBOOL DeserializeEvent(const uint8_t*, uint32_t, YOSEvent** out) override;

    bool IsOwner() const { return m_bOwner; }
    uint32_t CountEditorTools();
    // A copy of the table (under the lock).
    Table GetTable();
    // Waits until the worker has nothing queued or running (tests, benches).
    void WaitForWorker();
    // Delivers the notices waiting for this thread's main loop (tests that
    // run no main loop call it on the manager's thread).
    void DeliverPending();
    // Runs `work` holding the manager's lock, as the bus does (tests).
    void RunLocked(const std::function<void()>& work);

private:
    class Guard;
    struct Notice
    {
        bool added;
        YDKPtr<YOMEditorToolsImpl> tools;
    };

    YDKPtr<YOMEditorToolsImpl> _CreateEditorTools(const YWS_INPUT_INFO& input, uint32_t uid, bool publish = true);
    // The set the input holds once entered: `tools`, or one another thread
    // entered meanwhile for the input or the UID.
    YDKPtr<YOMEditorToolsImpl> _RegisterEditorTools(const YWS_INPUT_INFO& input, YOMEditorToolsImpl* tools,
                                                    bool publish);
    uint32_t _CountEditorTools(const Table& table) const;
    bool _RemoveDevice(int32_t deviceType);
    void _TableChanged();
    void _Publish();
    void _Notify(bool added, YOMEditorToolsImpl* tools);
    void _Flush();
    void _Queue(std::function<void()> work);
    void _WorkerLoop();
    bool _HoldsLock() const;
    static int _DeliverIdle(void* self);

    const bool m_bOwner;
    const std::thread::id m_mainThread;
    YDKPtr<YOSMessageObject> m_object;
    // Guards holding a copy of the object: the manager ends only once none
    // is left, as a guard's unlock calls back into it.
    std::mutex m_guardLock;
    std::condition_variable m_guardsGone;
    int m_nGuards = 0;
    YDKPtr<YOSEventSource> m_messageSource;
    std::recursive_mutex m_stateLock;
    // Which thread holds the Guard and how deep.
    std::atomic<std::thread::id> m_lockOwner{};
    int m_nLockDepth = 0;
    std::atomic<bool> m_bInitialized{false};
    bool m_bPublishing = true;
    Table m_table;
    std::map<int32_t, int32_t> m_deviceTypes;
    // A client's input tables sent and not yet heard back, oldest first: the
    // owner's echo of an older one would remove the inputs entered since.
    std::deque<std::vector<uint8_t>> m_sentTables;
    // Inputs of received tables whose tool sets the worker has still to make,
    // with their UIDs.
    std::map<YWS_INPUT_INFO, uint32_t, YOMInputLess> m_toCreate;

    std::mutex m_snapshotLock;
    std::shared_ptr<const Table> m_snapshot;

    std::mutex m_callbackLock;
    std::vector<YOMEditorToolsManagerCallback*> m_callbacks;

    std::mutex m_noticeLock;
    std::deque<Notice> m_notices;
    unsigned m_idleSource = 0;
    // Deliveries run one at a time, in order.
    std::recursive_mutex m_deliveryLock;

    std::mutex m_workLock;
    std::condition_variable m_workChanged;
    std::deque<std::function<void()>> m_work;
    bool m_bWorking = false;
    bool m_bStopping = false;
    std::thread m_worker;
};
