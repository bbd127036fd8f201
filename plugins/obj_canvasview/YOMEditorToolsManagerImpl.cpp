#include "YOMEditorToolsManagerImpl.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <atomic>

#include "YDKGlobals.h"
#include "YOSObject.h"

namespace
{
const wchar_t* const kObjectName = L"YOMEditorToolsManagerMsgBus";
// Logged once per process however often a table overflows.
std::atomic<bool> g_bTooManyLogged{false};
} // namespace

// The message object's lock, then the state's, as every path takes them.
class YOMEditorToolsManagerImpl::Guard
{
public:
    explicit Guard(YOMEditorToolsManagerImpl* manager) : m_pManager(manager)
    {
        {
            std::lock_guard<std::mutex> count(manager->m_guardLock);
            m_object = manager->m_object;
            if (!m_object.IsNull())
                ++manager->m_nGuards;
        }
        if (!m_object.IsNull())
            m_object->Lock();
        m_pManager->m_stateLock.lock();
        if (m_pManager->m_nLockDepth++ == 0)
            m_pManager->m_lockOwner.store(std::this_thread::get_id());
    }
    ~Guard()
    {
        if (--m_pManager->m_nLockDepth == 0)
            m_pManager->m_lockOwner.store(std::thread::id());
        m_pManager->m_stateLock.unlock();
        // The outermost unlock sends what was marked changed.
        if (m_object.IsNull())
            return;
        m_object->Unlock();
        m_object.Release();
        {
            std::lock_guard<std::mutex> count(m_pManager->m_guardLock);
            --m_pManager->m_nGuards;
        }
        m_pManager->m_guardsGone.notify_all();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    YOMEditorToolsManagerImpl* m_pManager;
    YDKPtr<YOSMessageObject> m_object;
};

YOMEditorToolsManagerImpl::YOMEditorToolsManagerImpl(bool owner)
    : m_bOwner(owner), m_mainThread(std::this_thread::get_id()), m_snapshot(std::make_shared<const Table>())
{
}

YOMEditorToolsManagerImpl::~YOMEditorToolsManagerImpl()
{
    Shutdown();
    // The object's last release waits for a callback in progress, but a
    // guard's copy on the object's own thread may be the last: those end
    // first, and no guard takes the object any more.
    YDKPtr<YOSMessageObject> object;
    {
        std::unique_lock<std::mutex> count(m_guardLock);
        object = m_object;
        m_object.Release();
        m_guardsGone.wait(count, [this] { return m_nGuards == 0; });
    }
    object.Release();
    m_messageSource.Release();
}

void YOMEditorToolsManagerImpl::Shutdown()
{
    {
        std::lock_guard<std::mutex> guard(m_workLock);
        m_bStopping = true;
        m_work.clear();
    }
    m_workChanged.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    {
        std::lock_guard<std::mutex> guard(m_noticeLock);
        if (m_idleSource != 0)
            g_source_remove(m_idleSource);
        m_idleSource = 0;
        m_notices.clear();
    }
    // A tool set may outlive the manager (a pending tool event holds it) and
    // the object model: its tool object goes while the model is there.
    std::shared_ptr<const Table> table;
    {
        std::lock_guard<std::mutex> guard(m_snapshotLock);
        table = m_snapshot;
    }
    if (table != nullptr)
        for (const auto& entry : *table)
            if (!entry.second.IsNull())
                entry.second->ReleaseToolObjects();
}

YOSBOOL YOMEditorToolsManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    if (YOSIsEqualId(id, IID_YOMEditorToolsManager) || YOSIsEqualId(id, IID_YOSInterface))
    {
        Retain();
        *out = static_cast<YOMEditorToolsManager*>(this);
        return 1;
    }
    *out = nullptr;
    return 0;
}

void YOMEditorToolsManagerImpl::Initialize()
{
    if (m_bInitialized.exchange(true))
        return;
    // The owner's state reaches a synchronising client as known inputs: the
    // client keeps the ones the owner has not heard of yet.
    static const int32_t kItems[] = {YOM_TOOLS_ITEM_KNOWN_INPUTS};
    YDKPtr<YOSMessageObject> object;
    if (!g_oMessageFactory.IsNull())
        g_oMessageFactory->CreateMessageObject(kObjectName, m_bOwner ? YOS_MSGOBJ_OWNER : YOS_MSGOBJ_CLIENT, this,
                                               kItems, 1, &object);
    if (!object.IsNull())
        object->GetEventSource(&m_messageSource);
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        std::lock_guard<std::mutex> count(m_guardLock);
        m_object = object;
    }
    // A client tells the owner its inputs once its creation has returned.
    if (!m_bOwner)
        OnResynced();
}

bool YOMEditorToolsManagerImpl::_HoldsLock() const
{
    return m_lockOwner.load() == std::this_thread::get_id();
}

uint32_t YOMEditorToolsManagerImpl::_CountEditorTools(const Table& table) const
{
    std::vector<uint32_t> uids;
    for (const auto& entry : table)
        if (!entry.second.IsNull() &&
            std::find(uids.begin(), uids.end(), entry.second->GetUID()) == uids.end())
            uids.push_back(entry.second->GetUID());
    return static_cast<uint32_t>(uids.size());
}

uint32_t YOMEditorToolsManagerImpl::CountEditorTools()
{
    Guard guard(this);
    return _CountEditorTools(m_table);
}

YOMEditorToolsManagerImpl::Table YOMEditorToolsManagerImpl::GetTable()
{
    Guard guard(this);
    return m_table;
}

void YOMEditorToolsManagerImpl::_TableChanged()
{
    auto snapshot = std::make_shared<const Table>(m_table);
    std::shared_ptr<const Table> old;
    {
        std::lock_guard<std::mutex> guard(m_snapshotLock);
        old.swap(m_snapshot);
        m_snapshot = std::move(snapshot);
    }
    // The old copy may hold the last reference of a removed tool set: it goes
    // here, outside the snapshot's lock.
}

void YOMEditorToolsManagerImpl::_Publish()
{
    if (!m_object.IsNull())
        m_object->Post(YOM_TOOLS_ITEM_INPUTS);
}

YOSBOOL YOMEditorToolsManagerImpl::GetEditorTools(YWS_INPUT_INFO input, YOMEditorTools** out)
{
    if (out == nullptr)
        return 0;
    // Read without a lock: the bus may hold the manager's.
    if (!m_bInitialized.load())
        return 0;
    *out = nullptr;
    // A known input: the snapshot, without the lock the bus may hold.
    std::shared_ptr<const Table> snapshot;
    {
        std::lock_guard<std::mutex> guard(m_snapshotLock);
        snapshot = m_snapshot;
    }
    const auto known = snapshot->find(input);
    if (known != snapshot->end() && !known->second.IsNull())
    {
        known->second->Retain();
        *out = known->second.Get();
        return 1;
    }
    snapshot.reset();

    YDKPtr<YOMEditorToolsImpl> result;
    bool create = false;
    {
        Guard guard(this);
        const uint32_t count = _CountEditorTools(m_table);
        bool entered = false;
        const auto found = m_table.find(input);
        if (found != m_table.end())
            result = found->second;
        else if (count == 0)
            create = true;
        else
        {
            const int32_t type = input.id;
            const auto seen = m_deviceTypes.find(type);
            if (seen == m_deviceTypes.end() || type != YOM_DEVICE_TYPE_OWN_TOOLS)
            {
                m_deviceTypes[type] = input.device;
                const auto fallback = m_table.find(YWS_INPUT_INFO_MOUSE);
                if (fallback != m_table.end() && !fallback->second.IsNull())
                {
                    result = fallback->second;
                    m_table[input] = result;
                    entered = true;
                }
            }
            else if (count == 1)
                create = true;
            else
                for (const auto& entry : m_table)
                    if (!YOMSameInput(entry.first, YWS_INPUT_INFO_MOUSE) && !entry.second.IsNull())
                    {
                        result = entry.second;
                        m_table[input] = result;
                        entered = true;
                        break;
                    }
        }
        if (entered)
        {
            _TableChanged();
            if (m_bPublishing)
                _Publish();
        }
    }
    if (create)
        result = _CreateEditorTools(input, static_cast<uint32_t>(input.device));
    _Flush();
    if (result.IsNull())
        return 0;
    *out = result.Detach();
    return 1;
}

YDKPtr<YOMEditorToolsImpl> YOMEditorToolsManagerImpl::_CreateEditorTools(const YWS_INPUT_INFO& input, uint32_t uid,
                                                                          bool publish)
{
    uint32_t index = 0;
    {
        Guard guard(this);
        const auto found = m_table.find(input);
        if (found != m_table.end() && !found->second.IsNull())
            return found->second;
        index = _CountEditorTools(m_table);
    }
    YDKPtr<YOMEditorToolsImpl> tools;
    tools.Attach(new YOMEditorToolsImpl(m_bOwner, input, uid, index));
    // Registered (and the table published) before the tool set joins its
    // message object, so that the owner can make its side meanwhile.
    YDKPtr<YOMEditorToolsImpl> entered = _RegisterEditorTools(input, tools, publish);
    if (entered.Get() != tools.Get())
        return entered;
    tools->Connect();
    _Notify(true, tools);
    return tools;
}

YDKPtr<YOMEditorToolsImpl> YOMEditorToolsManagerImpl::_RegisterEditorTools(const YWS_INPUT_INFO& input,
                                                                            YOMEditorToolsImpl* tools, bool publish)
{
    Guard guard(this);
    // Another thread may have made the input's set, or one of the UID, since
    // we looked (a received table's worker while a caller asks for the
    // input): that one stays, as a second would join the same message object
    // and have every shared command handled twice.
    const auto found = m_table.find(input);
    if (found != m_table.end() && !found->second.IsNull())
        return found->second;
    YDKPtr<YOMEditorToolsImpl> entered(tools);
    for (const auto& held : m_table)
        if (!held.second.IsNull() && held.second->GetUID() == tools->GetUID())
        {
            entered = held.second;
            break;
        }
    m_table[input] = entered;
    if (m_deviceTypes.find(input.id) == m_deviceTypes.end())
        m_deviceTypes[input.id] = input.device;
    _TableChanged();
    if (publish && m_bPublishing)
        _Publish();
    return entered;
}

YOSBOOL YOMEditorToolsManagerImpl::RemoveDevice(int32_t deviceType)
{
    {
        Guard guard(this);
        _RemoveDevice(deviceType);
    }
    _Flush();
    return 1;
}

bool YOMEditorToolsManagerImpl::_RemoveDevice(int32_t deviceType)
{
    YDKPtr<YOMEditorToolsImpl> fallback;
    const auto found = m_table.find(YWS_INPUT_INFO_MOUSE);
    if (found != m_table.end())
        fallback = found->second;
    std::vector<YWS_INPUT_INFO> noted;
    std::vector<YDKPtr<YOMEditorToolsImpl>> listed;
    for (const auto& entry : m_table)
    {
        if (entry.second.IsNull() || entry.first.id != deviceType || YOMSameInput(entry.first, YWS_INPUT_INFO_MOUSE))
            continue;
        m_deviceTypes.erase(deviceType);
        noted.push_back(entry.first);
        const auto listedAt = std::find(listed.begin(), listed.end(), entry.second);
        if (listedAt != listed.end())
            listed.erase(listedAt);
        listed.push_back(entry.second);
    }
    for (const YDKPtr<YOMEditorToolsImpl>& tools : listed)
        if (fallback.IsNull() || tools->GetUID() != fallback->GetUID())
            _Notify(false, tools);
    for (const YWS_INPUT_INFO& input : noted)
        m_table.erase(input);
    if (noted.empty())
        return false;
    _TableChanged();
    if (m_bPublishing)
        _Publish();
    return true;
}

void YOMEditorToolsManagerImpl::AddCallback(YOMEditorToolsManagerCallback* callback)
{
    if (!m_bInitialized.load())
        return;
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_callbacks.push_back(callback);
}

void YOMEditorToolsManagerImpl::RemoveCallback(YOMEditorToolsManagerCallback* callback)
{
    if (!m_bInitialized.load())
        return;
    std::lock_guard<std::mutex> guard(m_callbackLock);
    const auto found = std::find(m_callbacks.begin(), m_callbacks.end(), callback);
    if (found != m_callbacks.end())
        m_callbacks.erase(found);
}

YOSBOOL YOMEditorToolsManagerImpl::GetAllEditorTools(YOSArray** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(out) || *out == nullptr)
        return 0;
    if (!m_bInitialized.load())
        return 1;
    std::shared_ptr<const Table> snapshot;
    {
        std::lock_guard<std::mutex> guard(m_snapshotLock);
        snapshot = m_snapshot;
    }
    std::vector<uint32_t> uids;
    for (const auto& entry : *snapshot)
    {
        if (entry.second.IsNull() || std::find(uids.begin(), uids.end(), entry.second->GetUID()) != uids.end())
            continue;
        uids.push_back(entry.second->GetUID());
        (*out)->Add(static_cast<YOMEditorTools*>(entry.second.Get()));
    }
    return 1;
}

// ---- the message object

void YOMEditorToolsManagerImpl::OnResynced()
{
    Guard guard(this);
    // What was sent before went to no owner: no echo of it comes, and the
    // table sent now is the one the owner takes.
    m_sentTables.clear();
    // As known inputs: tables of programs that each made tool sets while
    // there was no owner add up there rather than replace each other.
    if (!m_object.IsNull())
        m_object->Post(YOM_TOOLS_ITEM_KNOWN_INPUTS);
}

YOSBOOL YOMEditorToolsManagerImpl::GetData(int32_t kind, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if ((kind != YOM_TOOLS_ITEM_INPUTS && kind != YOM_TOOLS_ITEM_KNOWN_INPUTS) || g_oObjectFactory.IsNull())
        return 0;
    std::vector<YOM_MSGBUS_INPUT_DATA> inputs;
    {
        Guard guard(this);
        // The inputs of a received table whose tool sets are still being
        // made count: sent without them, the table would remove them from
        // every process.
        std::map<YWS_INPUT_INFO, uint32_t, YOMInputLess> all = m_toCreate;
        for (const auto& entry : m_table)
            if (!entry.second.IsNull())
                all[entry.first] = entry.second->GetUID();
        for (const auto& entry : all)
            inputs.push_back({entry.first, entry.second});
    }
    if (inputs.size() > YOM_MAX_INPUTS && !g_bTooManyLogged.exchange(true))
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMEditorToolsManager*>(this),
                L"Fatal error - too many inputs - trouble ahead!");
    const std::vector<uint8_t> bytes = YOMEncodeInputTable(inputs);
    // Only a whole table's echo can undo what was entered since it went.
    if (!m_bOwner && kind == YOM_TOOLS_ITEM_INPUTS)
    {
        Guard guard(this);
        m_sentTables.push_back(bytes);
    }
    return g_oObjectFactory->CreateData(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, out) && *out != nullptr;
}

void YOMEditorToolsManagerImpl::ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    std::vector<YOM_MSGBUS_INPUT_DATA> received;
    if ((kind != YOM_TOOLS_ITEM_INPUTS && kind != YOM_TOOLS_ITEM_KNOWN_INPUTS) ||
        !YOMDecodeInputTable(bytes, length, &received))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMEditorToolsManager*>(this),
                L"input table of kind %d and %u bytes dropped", kind, length);
        return;
    }
    // Known inputs only add: what they lack may be what the sender had not
    // heard of yet.
    const bool whole = kind == YOM_TOOLS_ITEM_INPUTS;
    std::vector<YOM_MSGBUS_INPUT_DATA> toCreate;
    {
        Guard guard(this);
        const std::vector<uint8_t> heard(bytes, bytes + length);
        // The newest equal one: a table sent twice is heard back as the later.
        const auto sent = whole ? std::find(m_sentTables.rbegin(), m_sentTables.rend(), heard) : m_sentTables.rend();
        if (sent != m_sentTables.rend())
        {
            const bool stale = sent != m_sentTables.rbegin();
            m_sentTables.erase(m_sentTables.begin(), sent.base());
            if (stale)
                return;
        }
        m_bPublishing = false;
        Table stale = m_table;
        std::map<YWS_INPUT_INFO, uint32_t, YOMInputLess> unwanted = m_toCreate;
        bool entered = false;
        for (const YOM_MSGBUS_INPUT_DATA& entry : received)
        {
            stale.erase(entry.input);
            unwanted.erase(entry.input);
            if (m_table.find(entry.input) != m_table.end())
                continue;
            const auto pending = m_toCreate.find(entry.input);
            if (pending != m_toCreate.end() && (pending->second == entry.uid || !whole))
                continue;
            YDKPtr<YOMEditorToolsImpl> same;
            for (const auto& held : m_table)
                if (!held.second.IsNull() && held.second->GetUID() == entry.uid)
                {
                    same = held.second;
                    break;
                }
            if (!same.IsNull())
            {
                m_table[entry.input] = same;
                entered = true;
            }
            else if (std::none_of(toCreate.begin(), toCreate.end(), [&](const YOM_MSGBUS_INPUT_DATA& queued) {
                         return YOMSameInput(queued.input, entry.input);
                     }))
            {
                toCreate.push_back(entry);
                m_toCreate[entry.input] = entry.uid;
            }
        }
        if (whole)
        {
            for (const auto& gone : unwanted)
                m_toCreate.erase(gone.first);
            for (const auto& gone : stale)
                _RemoveDevice(gone.first.id);
        }
        if (entered)
            _TableChanged();
        m_bPublishing = true;
    }
    // A client's new tool set waits for its owner: never here, where the
    // bus holds the manager's lock and the pen events wait behind it.
    if (!toCreate.empty())
        _Queue([this, toCreate] {
            for (const YOM_MSGBUS_INPUT_DATA& entry : toCreate)
            {
                // Two inputs of one UID share one tool set: one message
                // object per name.
                {
                    Guard guard(this);
                    // Dropped by a later table, or asked for again with
                    // another UID (that table's work makes it).
                    const auto pending = m_toCreate.find(entry.input);
                    if (pending == m_toCreate.end() || pending->second != entry.uid)
                        continue;
                    YDKPtr<YOMEditorToolsImpl> same;
                    for (const auto& held : m_table)
                        if (!held.second.IsNull() && held.second->GetUID() == entry.uid)
                            same = held.second;
                    const bool known = m_table.find(entry.input) != m_table.end();
                    if (known || !same.IsNull())
                    {
                        if (!known)
                        {
                            m_table[entry.input] = same;
                            _TableChanged();
                        }
                        m_toCreate.erase(pending);
                        continue;
                    }
                }
                // Received, so not published again.
                _CreateEditorTools(entry.input, entry.uid, false);
                Guard guard(this);
                const auto made = m_toCreate.find(entry.input);
                if (made != m_toCreate.end() && made->second == entry.uid)
                    m_toCreate.erase(made);
            }
            _Flush();
        });
    _Flush();
}

YOSBOOL YOMEditorToolsManagerImpl::SerializeEvent(YOSEvent*, YOSData** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

YOSBOOL YOMEditorToolsManagerImpl::DeserializeEvent(const uint8_t*, uint32_t, YOSEvent** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

// ---- notices

void YOMEditorToolsManagerImpl::_Notify(bool added, YOMEditorToolsImpl* tools)
{
    std::lock_guard<std::mutex> guard(m_noticeLock);
    m_notices.push_back({added, YDKPtr<YOMEditorToolsImpl>(tools)});
}

void YOMEditorToolsManagerImpl::_Flush()
{
    if (std::this_thread::get_id() == m_mainThread && !_HoldsLock())
    {
        DeliverPending();
        return;
    }
    std::lock_guard<std::mutex> guard(m_noticeLock);
    if (m_notices.empty() || m_idleSource != 0)
        return;
    {
        std::lock_guard<std::mutex> work(m_workLock);
        if (m_bStopping)
            return;
    }
    m_idleSource = gdk_threads_add_idle(&YOMEditorToolsManagerImpl::_DeliverIdle, this);
}

int YOMEditorToolsManagerImpl::_DeliverIdle(void* self)
{
    auto* manager = static_cast<YOMEditorToolsManagerImpl*>(self);
    {
        std::lock_guard<std::mutex> guard(manager->m_noticeLock);
        manager->m_idleSource = 0;
    }
    manager->DeliverPending();
    return 0;
}

void YOMEditorToolsManagerImpl::DeliverPending()
{
    std::lock_guard<std::recursive_mutex> delivery(m_deliveryLock);
    for (;;)
    {
        Notice notice;
        {
            std::lock_guard<std::mutex> guard(m_noticeLock);
            if (m_notices.empty())
                return;
            notice = m_notices.front();
            m_notices.pop_front();
        }
        std::vector<YOMEditorToolsManagerCallback*> callbacks;
        {
            std::lock_guard<std::mutex> guard(m_callbackLock);
            callbacks = m_callbacks;
        }
        for (YOMEditorToolsManagerCallback* callback : callbacks)
            if (notice.added)
                callback->EditorToolsAdded(notice.tools);
            else
                callback->EditorToolsRemoved(notice.tools);
    }
}

// ---- the worker

void YOMEditorToolsManagerImpl::_Queue(std::function<void()> work)
{
    std::lock_guard<std::mutex> guard(m_workLock);
    if (m_bStopping)
        return;
    m_work.push_back(std::move(work));
    if (!m_worker.joinable())
        m_worker = std::thread(&YOMEditorToolsManagerImpl::_WorkerLoop, this);
    m_workChanged.notify_all();
}

void YOMEditorToolsManagerImpl::_WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_workLock);
    for (;;)
    {
        m_workChanged.wait(lock, [this] { return m_bStopping || !m_work.empty(); });
        if (m_bStopping)
            return;
        std::function<void()> work = std::move(m_work.front());
        m_work.pop_front();
        m_bWorking = true;
        lock.unlock();
        work();
        lock.lock();
        m_bWorking = false;
        m_workChanged.notify_all();
    }
}

void YOMEditorToolsManagerImpl::WaitForWorker()
{
    std::unique_lock<std::mutex> lock(m_workLock);
    m_workChanged.wait(lock, [this] { return m_bStopping || (m_work.empty() && !m_bWorking); });
}

void YOMEditorToolsManagerImpl::RunLocked(const std::function<void()>& work)
{
    Guard guard(this);
    work();
}
