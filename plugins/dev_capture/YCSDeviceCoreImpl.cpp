/*
 * Keeps the state that simple and virtual devices share and links devices into parent and child
 * trees under one device lock. Initialize loads the stored record, completes the names, saves,
 * registers with the manager and then restores the parent link, which may create the parent and
 * run the same steps one level up. Changes to links and connections end in _UpdateConnected, which
 * carries the connected bit across the tree. Methods that gather events declare YCSPendingEvents
 * before YCSDeviceLockScope: locals are destroyed in reverse order, so the events and references
 * go out after that scope has ended.
 */
#include "YCSDeviceCoreImpl.h"

#include <pthread.h>

#include <algorithm>
#include <cwchar>

#include "YCSDeviceManagerImpl.h"
#include "YCSDeviceRecords.h"
#include "YDKLog.h"

namespace ycsdevice
{
// The state bits ModifyFlags sets and clears, in the order it does.
const uint32_t kModifiableBits[] = {YCS_DEVICE_UNCLIPPED, YCS_DEVICE_ENABLED, YCS_DEVICE_USER,
                                    YCS_DEVICE_PERSISTENT};
// Bits a loaded "Style" leaves as the device was built.
constexpr uint32_t kBuiltBits = YCS_DEVICE_ENABLED | YCS_DEVICE_CONNECTED | YCS_DEVICE_UNCLIPPED;
// Marks a stored parent that has no device class. _SaveParentLink writes it for such a parent, and
// _RestoreParent follows no link with another product id.
constexpr uint32_t kVirtualProductID = 0xFFFFFFFFu;
// Stored links restored inside one another (a parent's own parent ...):
// records are shared by every user of the machine, so a chain of them is
// followed only this deep.
constexpr int kMaxRestoreDepth = 16;
// Per-thread values live in pthread keys, not thread_local: the leak
// checker's record of a plug-in's dynamic TLS goes stale when the plug-in is
// unloaded, and it faults on it at exit.
class ThreadValue
{
public:
    // When no key can be created, Get answers null, Set does nothing and GetCount stays 0.
    ThreadValue() { m_bKey = pthread_key_create(&m_key, nullptr) == 0; }
    ~ThreadValue()
    {
        if (m_bKey)
            pthread_key_delete(m_key);
    }
    void* Get() const { return m_bKey ? pthread_getspecific(m_key) : nullptr; }
    void Set(void* value)
    {
        if (m_bKey)
            pthread_setspecific(m_key, value);
    }
    // The count is kept in the pointer value itself, so nothing is allocated for a thread. A
    // thread that has set nothing reads null, which is 0.
    intptr_t GetCount() const { return reinterpret_cast<intptr_t>(Get()); }
    void AddCount(intptr_t delta) { Set(reinterpret_cast<void*>(GetCount() + delta)); }

private:
    pthread_key_t m_key;
    bool m_bKey = false;
};

// How many parent restores are running inside one another on this thread. It is per thread because
// the nesting is one call stack; restores on other threads must not count towards it.
ThreadValue t_nRestoreDepth;

// A null transform means no placement: two nulls are equal, and a null differs from every
// transform, even one that moves nothing.
bool SameTransform(YOSTransform* a, YOSTransform* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->Compare(b) == 0;
}
} // namespace ycsdevice

// ---- YCSDeviceLockScope

namespace ycsdevice
{
// The thread's innermost locking scope; the scopes of a thread chain
// outwards on its stack.
ThreadValue t_pScope;
} // namespace ycsdevice

YCSDeviceLockScope::YCSDeviceLockScope(YOSThreadSync* lock)
    : m_pLock(lock), m_pOuter(static_cast<YCSDeviceLockScope*>(ycsdevice::t_pScope.Get()))
{
    // A routed point takes the lock again in every relative's pre-filter:
    // an outer scope of this thread holds it till after this one ends.
    YOSThreadSync* const outer = m_pOuter != nullptr ? m_pOuter->m_pHeld : nullptr;
    // With lock L held by an outer scope, an inner scope for L gets m_pLock null and m_pHeld L. It
    // neither locks nor unlocks, and a third scope inside it still sees L as held.
    if (m_pLock == outer)
        m_pLock = nullptr;
    // A scope given no lock passes on what the outer scope holds, so the scopes inside it can
    // still recognise that lock.
    m_pHeld = m_pLock != nullptr ? m_pLock : outer;
    if (m_pLock != nullptr)
        m_pLock->Lock();
    ycsdevice::t_pScope.Set(this);
}

YCSDeviceLockScope::~YCSDeviceLockScope()
{
    // The scope leaves the chain before the releases below. After the outermost scope IsHeld is
    // then false, so a last release goes on to the manager instead of being queued again.
    ycsdevice::t_pScope.Set(m_pOuter);
    if (m_pLock != nullptr)
        m_pLock->Unlock();
    if (m_pLater == nullptr)
        return;
    // ReleaseLater fills the list of the outermost scope alone, so inner scopes have returned
    // above. By now the lock is free, which a removal needs because it waits for the manager's
    // listener. Scopes opened during these releases start a chain with a list of their own.
    for (YCSDevice* device : *m_pLater)
        device->Release();
    delete m_pLater;
}

// Tells whether this thread is inside any scope, including one that was given a null lock. Scopes
// of other threads do not count.
bool YCSDeviceLockScope::IsHeld()
{
    return ycsdevice::t_pScope.Get() != nullptr;
}

void YCSDeviceLockScope::ReleaseLater(YCSDevice* device)
{
    YCSDeviceLockScope* outermost = static_cast<YCSDeviceLockScope*>(ycsdevice::t_pScope.Get());
    if (outermost == nullptr)
        return; // only called inside a scope
    // The reference must outlast every scope of the thread: an inner scope ends while an outer one
    // still holds the lock.
    while (outermost->m_pOuter != nullptr)
        outermost = outermost->m_pOuter;
    if (outermost->m_pLater == nullptr)
        outermost->m_pLater = new std::vector<YCSDevice*>();
    outermost->m_pLater->push_back(device);
}

// ---- YCSPendingEvents

void YCSPendingEvents::Add(YCSDeviceCoreImpl* device, uint32_t groupAndCode)
{
    // The entry holds a reference, so the device is still there when the event is posted after the
    // change.
    if (device != nullptr)
        m_events.push_back({YDKPtr<YCSDevice>(device->GetDevice()), groupAndCode});
}

void YCSPendingEvents::ReleaseLater(YCSDevice* device)
{
    YDKPtr<YCSDevice> held;
    // Attach takes over the caller's reference without counting another, and the move hands that
    // same reference to the list.
    held.Attach(device);
    m_releases.push_back(std::move(held));
}

void YCSPendingEvents::Fire()
{
    std::vector<Entry> events;
    // The entries are moved out first, so an event added while these are posted lands in the empty
    // m_events and does not disturb the loop.
    events.swap(m_events);
    for (Entry& entry : events)
    {
        YCSDeviceCoreImpl* core = YCSDeviceCoreImpl::FromDevice(entry.device);
        if (core != nullptr)
            YCSFireDeviceChangedEvent(core->GetSource(), entry.device, entry.groupAndCode);
    }
    // The references of the events go before those handed to ReleaseLater, so a parent that was
    // left outlives the events that were posted about it.
    events.clear();
    m_releases.clear();
}

// ---- YCSDeviceCoreImpl

YCSDeviceCoreImpl::YCSDeviceCoreImpl(const wchar_t* name, const wchar_t* description, YCSDeviceClass* owner,
                                     uint32_t deviceId, uint32_t netId, uint32_t flags)
    : m_nDeviceID(deviceId), m_nFlags(flags), m_nNetID(netId), m_name(name), m_description(description),
      m_oOwner(owner)
{
    // Without a manager m_oLock stays null, and the scopes of this device then lock nothing.
    if (g_pYCSDeviceManager != nullptr)
        m_oLock.Assign(g_pYCSDeviceManager->GetDeviceLock());
}

YCSDeviceCoreImpl::~YCSDeviceCoreImpl()
{
    // Children hold their parent, so only the link upward can be left.
    YCSDeviceCoreImpl* parent = nullptr;
    {
        // The list of siblings belongs to the shared tree, so this device must be out of it before
        // its memory goes; m_children holds plain pointers. The parent is released after the
        // block, since that may be the parent's last outside reference.
        YCSDeviceLockScope lock(m_oLock);
        parent = m_pParent;
        if (parent != nullptr)
        {
            auto& siblings = parent->m_children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
            m_pParent = nullptr;
        }
    }
    if (parent != nullptr)
        parent->m_pDevice->Release();
}

// Asks the device for its core by a private interface id. YCSDeviceBase answers with a plain
// pointer and no Retain, so the result is valid only as long as the caller keeps the device alive.
// A null device, or one that does not know the id, gives null.
YCSDeviceCoreImpl* YCSDeviceCoreImpl::FromDevice(YCSDevice* device)
{
    void* core = nullptr;
    if (device == nullptr || !device->QueryInterface(YCS_DEVICE_CORE, &core))
        return nullptr;
    return static_cast<YCSDeviceCoreImpl*>(core);
}

void YCSDeviceCoreImpl::Initialize(YCSDevice* device, YOSShape* shape, const wchar_t* recordFolder,
                                   const wchar_t* keyPrefix)
{
    m_pDevice = device;
    m_pRecordFolder = recordFolder;
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(device, this, &m_oEventSource);
    // A copy keeps later changes of the caller's shape away from the device. If there is none, an
    // empty rectangle at 0, 0 stands in, provided the geometry factory is there.
    m_oShape = YCSCopyOf<YOSShape>(shape);
    if (m_oShape.IsNull() && !g_oGeometryFactory.IsNull())
    {
        YDKPtr<YOSRectShape> empty;
        g_oGeometryFactory->CreateRectShape(0, 0, 0, 0, nullptr, &empty);
        m_oShape.Assign(empty);
    }
    // The key must be complete before the record is opened or saved, because every later access to
    // the record uses it.
    m_recordKey = std::wstring(keyPrefix != nullptr ? keyPrefix : L"") + YCSDeviceRecordKey(m_nDeviceID, m_nNetID);

    YDKRegistryKey record;
    // The flags given at construction decide whether a record is read at all. LoadRecord may then
    // replace the persistent bit with the stored one, and the Save below follows that.
    if ((GetFlags() & YCS_DEVICE_PERSISTENT) != 0)
        record = YCSOpenDeviceRecord(m_pRecordFolder, m_recordKey, false);
    if (!record.IsNull())
    {
        YCSDeviceLockScope lock(m_oLock);
        LoadRecord(record);
    }
    // Runs after the record is loaded, so a stored name wins and the class name is used only where
    // the name is still empty.
    _BuildName();

    // The first save must not overwrite the stored link before it is read.
    m_bSaveParent = false;
    Save();
    m_bSaveParent = true;

    // The device is registered before its parent is restored, so the manager already knows it
    // while the parent is being created and linked.
    if (g_pYCSDeviceManager != nullptr)
        g_pYCSDeviceManager->AddDevice(this);

    YDKRegistryKey parentFolder = record.GetSubKey(L"Parent", false);
    if (!parentFolder.IsNull())
    {
        YCSPendingEvents pending;
        YCSDeviceLockScope lock(m_oLock);
        _RestoreParent(parentFolder, false, pending);
    }
}

void YCSDeviceCoreImpl::_BuildName()
{
    YCSDeviceLockScope lock(m_oLock);
    // An empty name becomes the class name plus the ids, padded to eight hex digits. Class name
    // "Pad" with device id 0x1A2B and net id 0 gives "Pad (#00001A2B)"; with net id 5 it gives
    // "Pad (#00001A2B) (#00000005)". A virtual device uses the module's text in place of a class
    // name.
    if (m_name.IsEmpty())
    {
        YDKString name;
        if (!m_oOwner.IsNull())
            m_oOwner->GetName(name.Reset());
        else
            name = YDKString(YCSModuleText(L"STR_VIRTUAL_DEVICE").c_str());
        YDKString identity;
        if (m_nNetID != 0)
            identity.Format(L" (#%08X) (#%08X)", m_nDeviceID, m_nNetID);
        else
            identity.Format(L" (#%08X)", m_nDeviceID);
        m_name = name + identity;
    }
    if (m_description.IsEmpty() && !m_oOwner.IsNull())
        m_oOwner->GetDescription(m_description.Reset());
}

int32_t YCSDeviceCoreImpl::Retain()
{
    return YCSIncrement(&m_nRefCount);
}

// The lambda decides what happens to the last outside reference. The object is deleted when the
// count reaches 0, so nothing may touch it after Release returns 0.
int32_t YCSDeviceCoreImpl::Release()
{
    const int32_t count = YCSReleaseRegistered(&m_nRefCount, [this] {
        if (YCSDeviceLockScope::IsHeld())
        {
            // The reference is passed on, not dropped: the outermost scope calls Release again
            // once it has unlocked, and that call gets past this test.
            YCSDeviceLockScope::ReleaseLater(m_pDevice);
            return YCSLastRelease::HandedOn;
        }
        // Only the system's own references are left besides this one: the
        // list entry, the manager's hold and the subscription of the
        // manager's listener.
        YCSDeviceManagerImpl* manager = g_pYCSDeviceManager;
        if (manager == nullptr)
            return YCSLastRelease::LetGo;
        return YCSLeaveManager(this, [&] { return manager->RemoveDevice(this); });
    });
    if (count == 0)
        delete this;
    return count;
}

// The text is copied under the lock, since _SetText or LoadRecord may replace it on another
// thread.
YOSBOOL YCSDeviceCoreImpl::_GetText(const YDKString& text, YOSString** out)
{
    YCSDeviceLockScope lock(m_oLock);
    return YCSNewString(text.GetBuffer(), out);
}

void YCSDeviceCoreImpl::_SetText(YDKString& text, const wchar_t* value, uint32_t change)
{
    YCSPendingEvents pending;
    YCSDeviceLockScope lock(m_oLock);
    text = YDKString(value);
    pending.Add(this, change);
}

// Removes and adds state bits in one step; a bit named in both ends up removed. Bits outside
// kModifiableBits are ignored, while a locked bit refuses the whole call.
YOSBOOL YCSDeviceCoreImpl::ModifyFlags(uint32_t remove, uint32_t add)
{
    YCSPendingEvents pending;
    YCSDeviceLockScope lock(m_oLock);
    // All ones in both words is a request to read the parent link from the record again. It then
    // meets the locked flags below and returns 0, whether or not a link was restored.
    if (remove == 0xFFFFFFFFu && add == 0xFFFFFFFFu)
        _ReloadParent(pending);
    if (((remove | add) & m_nLockedFlags) != 0)
        return 0;
    // One change of the word: a reader never sees the bits added but not yet
    // those removed. Still one change event for each bit added, then removed.
    uint32_t modifiable = 0;
    for (uint32_t bit : ycsdevice::kModifiableBits)
        modifiable |= bit;
    add &= modifiable;
    remove &= modifiable;
    // A failed exchange loads the current word into `before`, so the loop retries on fresh bits
    // and the events below are worked out from the word that was really replaced.
    uint32_t before = GetFlags();
    while (!m_nFlags.compare_exchange_weak(before, (before | add) & ~remove))
    {
    }
    // If the user bit is clear and is named in both add and remove, the word does not change, yet
    // the bit counts as added and as removed, which makes two state events.
    const uint32_t added = add & ~before;
    const uint32_t removed = remove & (before | add);
    // Posted once the lock is let go: a hook of the source that asks the
    // device for its shape would wait for it while this waits for the source.
    for (uint32_t bit : ycsdevice::kModifiableBits)
        if ((added & bit) != 0)
            pending.Add(this, YCS_DEVICE_CHANGED_STATE);
    for (uint32_t bit : ycsdevice::kModifiableBits)
        if ((removed & bit) != 0)
            pending.Add(this, YCS_DEVICE_CHANGED_STATE);
    return 1;
}

YOSBOOL YCSDeviceCoreImpl::GetOwner(YCSDeviceClass** out)
{
    return YCSHandOut(m_oOwner.Get(), out);
}

// A simple device may connect at any time, a virtual one only while it has children and no parent.
// Each call adds to the count, but only the connection given last is kept.
YOSBOOL YCSDeviceCoreImpl::Connect(YOSInterface* connection)
{
    YCSPendingEvents pending;
    YCSDeviceLockScope lock(m_oLock);
    if (m_oOwner.IsNull() && !_IsGroupRoot())
        return 0;
    m_oConnection.Assign(connection);
    ++m_nConnections;
    if (!m_oOwner.IsNull())
        _SetConnected(true, pending);
    else
        _UpdateConnected(pending);
    return 1;
}

// Returns 1 only when no connection is left. After two Connect calls the first Disconnect lowers
// the count to 1 and returns 0; the second lowers it to 0, drops the connection and returns 1.
YOSBOOL YCSDeviceCoreImpl::Disconnect()
{
    YCSPendingEvents pending;
    YCSDeviceLockScope lock(m_oLock);
    if (m_oOwner.IsNull() && !_IsGroupRoot())
        return 0;
    if (m_nConnections > 0)
        --m_nConnections;
    if (m_nConnections > 0)
        return 0;
    m_oConnection.Release();
    if (!m_oOwner.IsNull())
        _SetConnected(false, pending);
    else
        _UpdateConnected(pending);
    return 1;
}

void YCSDeviceCoreImpl::_SetConnected(bool connected, YCSPendingEvents& pending)
{
    // An unchanged state goes no further. This ends the walk through the tree, where parent and
    // children call each other's _UpdateConnected.
    if (connected == ((GetFlags() & YCS_DEVICE_CONNECTED) != 0))
        return;
    if (connected)
        m_nFlags.fetch_or(YCS_DEVICE_CONNECTED);
    else
        m_nFlags.fetch_and(~YCS_DEVICE_CONNECTED);
    pending.Add(this, YCS_DEVICE_CHANGED_STATE);
    pending.Add(this, YCS_DEVICE_CHANGED_CONNECTION);
    _PropagateConnected(pending);
}

void YCSDeviceCoreImpl::_PropagateConnected(YCSPendingEvents& pending)
{
    // The parent counts children linked upward; children linked downward
    // follow this device.
    if (m_pParent != nullptr)
        m_pParent->_UpdateConnected(pending);
    for (YCSDeviceCoreImpl* child : m_children)
        if ((child->m_nRelationship & YCS_RELATION_DOWNWARD) != 0)
            child->_UpdateConnected(pending);
}

// Works out the state of a virtual device from its own connections, a parent it is linked downward
// to, and children that are not linked downward. Simple devices return at once, as their state
// follows Connect and Disconnect alone.
void YCSDeviceCoreImpl::_UpdateConnected(YCSPendingEvents& pending)
{
    if (!m_oOwner.IsNull())
        return;
    bool connected = m_nConnections > 0;
    if (!connected && m_pParent != nullptr && (m_nRelationship & YCS_RELATION_DOWNWARD) != 0)
        connected = m_pParent->IsConnected() != 0;
    // A link counts in one direction only, so a parent and child cannot keep each other connected.
    // With two upward children of which one is connected, the group is connected; when that child
    // disconnects, neither counts and the bit is cleared unless the group has connections of its
    // own.
    for (size_t i = 0; !connected && i < m_children.size(); ++i)
        connected = (m_children[i]->m_nRelationship & YCS_RELATION_DOWNWARD) == 0 && m_children[i]->IsConnected();
    _SetConnected(connected, pending);
}

YOSBOOL YCSDeviceCoreImpl::QueryHardwareInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSInterface> connection;
    {
        // The connection is referenced under the lock and asked outside it. A Disconnect on
        // another thread cannot free it meanwhile, and its code does not run under the device
        // lock.
        YCSDeviceLockScope lock(m_oLock);
        connection = m_oConnection;
    }
    return connection.IsNull() ? 0 : connection->QueryInterface(id, out);
}

YOSBOOL YCSDeviceCoreImpl::SetShape(YOSShape* shape)
{
    if (shape == nullptr)
        return 0;
    YCSPendingEvents pending;
    YCSDeviceLockScope lock(m_oLock);
    // Setting an equal shape succeeds without an event.
    if (!m_oShape.IsNull() && m_oShape->Compare(shape) == 0)
        return 1;
    // The copy is made before anything changes, so a failed copy returns 0 and leaves the old
    // shape in place.
    YDKPtr<YOSShape> copy = YCSCopyOf<YOSShape>(shape);
    if (copy.IsNull())
        return 0;
    m_oShape = copy;
    pending.Add(this, YCS_DEVICE_CHANGED_SHAPE);
    return 1;
}

YOSBOOL YCSDeviceCoreImpl::GetShape(YOSShape** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YCSDeviceLockScope lock(m_oLock);
    YDKPtr<YOSShape> copy = YCSCopyOf<YOSShape>(m_oShape);
    *out = copy.Detach();
    return *out != nullptr;
}

YOSBOOL YCSDeviceCoreImpl::HasParent()
{
    YCSDeviceLockScope lock(m_oLock);
    return m_pParent != nullptr;
}

YOSBOOL YCSDeviceCoreImpl::GetParent(YCSDevice** out)
{
    YCSDeviceLockScope lock(m_oLock);
    return YCSHandOut(m_pParent != nullptr ? m_pParent->m_pDevice : nullptr, out);
}

uint32_t YCSDeviceCoreImpl::GetRelationship()
{
    YCSDeviceLockScope lock(m_oLock);
    return m_nRelationship;
}

// Walks up from `device` looking for this one. The device itself counts as its own descendant, so
// SetParent also refuses a device as its own parent.
bool YCSDeviceCoreImpl::_IsDescendant(const YCSDeviceCoreImpl* device) const
{
    // Parent chains end: every link was checked when it was made.
    for (const YCSDeviceCoreImpl* up = device; up != nullptr; up = up->m_pParent)
        if (up == this)
            return true;
    return false;
}

// A parent without a device class is virtual and takes any child with any relationship.
bool YCSDeviceCoreImpl::_AcceptsParent(const YCSDeviceCoreImpl* parent, uint32_t relationship) const
{
    // A simple device takes only virtual children, linked downward.
    if (!parent->m_oOwner.IsNull() && (!m_oOwner.IsNull() || (relationship & YCS_RELATION_DOWNWARD) == 0))
        return false;
    return true;
}

// Undoes the link to the parent, if there is one; the caller holds the lock. Placement and
// relationship describe that link, so they go with it.
void YCSDeviceCoreImpl::_Leave(YCSPendingEvents& pending)
{
    YCSDeviceCoreImpl* parent = m_pParent;
    if (parent == nullptr)
        return;
    auto& siblings = parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_pParent = nullptr;
    m_oPlacement.Release();
    m_nRelationship = 0;
    // By now this device is out of the parent's list, so its connected state no longer counts for
    // the parent.
    parent->_UpdateConnected(pending);
    YCSFireDeviceChangedEvent(parent->m_oEventSource, parent->m_pDevice, YCS_DEVICE_CHANGED_CHILDREN);
    // The reference taken in SetParent is handed to `pending`, because the parent must not be
    // released under the lock.
    pending.ReleaseLater(parent->m_pDevice);
}

// Leaves the old parent first and then links to the new one. A null device only detaches, while a
// device without a core is refused before anything changes. A parent refused later, for making a
// ring or by _AcceptsParent, still leaves this device detached, and 0 is returned.
YOSBOOL YCSDeviceCoreImpl::SetParent(YCSDevice* parentDevice, uint32_t relationship, YOSTransform* placement)
{
    YCSDeviceCoreImpl* parent = FromDevice(parentDevice);
    if (parentDevice != nullptr && parent == nullptr)
        return 0;
    YCSPendingEvents pending;
    YCSDeviceLockScope lock(m_oLock);
    // The special value asks for the link to be saved as well. It is replaced by 0 here, so it is
    // not kept as a relationship or written to the record.
    const bool store = relationship == YCS_RELATION_DETACH_AND_STORE;
    if (store)
        relationship = 0;
    // The old parent stays alive until `pending` lets go of its link.
    YCSDeviceCoreImpl* const oldParent = m_pParent;
    // The old values are kept because _Leave clears them, and the placement event below is posted
    // only if parent, relationship or placement differ.
    const uint32_t oldRelationship = m_nRelationship;
    YDKPtr<YOSTransform> oldPlacement = m_oPlacement;
    _Leave(pending);

    if (parent != nullptr && (_IsDescendant(parent) || !_AcceptsParent(parent, relationship)))
    {
        if (_IsDescendant(parent))
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Device 0x%08X-0x%08X refused as a parent of itself\n", m_nDeviceID,
                    m_nNetID);
        _UpdateConnected(pending);
        if (store && g_bYCSOwner)
            Save();
        if (oldParent != nullptr)
            pending.Add(this, YCS_DEVICE_CHANGED_PLACEMENT);
        return 0;
    }
    if (parent != nullptr)
    {
        parent->m_children.push_back(this);
        // This reference keeps the parent alive while its child exists. It is given back by _Leave
        // or by the destructor.
        parent->m_pDevice->Retain();
        m_pParent = parent;
        m_oPlacement = YCSCopyOf<YOSTransform>(placement);
        m_nRelationship = relationship;
    }
    // The child is worked out before the parent, so the parent sees the child's state under the
    // new link.
    _UpdateConnected(pending);
    if (parent != nullptr)
        parent->_UpdateConnected(pending);
    if (store && g_bYCSOwner)
        Save();
    if (parent != oldParent || relationship != oldRelationship ||
        !ycsdevice::SameTransform(oldPlacement, m_oPlacement))
        pending.Add(this, YCS_DEVICE_CHANGED_PLACEMENT);
    if (parent != nullptr)
        pending.Add(parent, YCS_DEVICE_CHANGED_CHILDREN);
    return 1;
}

// Changes the direction of an existing link. Both ends are worked out again, since the downward
// bit decides which of them follows the other.
YOSBOOL YCSDeviceCoreImpl::SetRelationship(uint32_t relationship)
{
    YCSPendingEvents pending;
    YCSDeviceLockScope lock(m_oLock);
    if (m_pParent == nullptr || !_AcceptsParent(m_pParent, relationship))
        return 0;
    m_nRelationship = relationship;
    _UpdateConnected(pending);
    m_pParent->_UpdateConnected(pending);
    pending.Add(this, YCS_DEVICE_CHANGED_PLACEMENT);
    return 1;
}

YOSBOOL YCSDeviceCoreImpl::GetPlacement(YOSTransform** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YCSDeviceLockScope lock(m_oLock);
    *out = YCSCopyOf<YOSTransform>(m_oPlacement).Detach();
    return *out != nullptr;
}

YOSBOOL YCSDeviceCoreImpl::SetPlacement(YOSTransform* placement)
{
    YCSPendingEvents pending;
    YCSDeviceLockScope lock(m_oLock);
    if (m_pParent == nullptr)
        return 0;
    m_oPlacement = YCSCopyOf<YOSTransform>(placement);
    pending.Add(this, YCS_DEVICE_CHANGED_PLACEMENT);
    return 1;
}

YOSBOOL YCSDeviceCoreImpl::HasChildren()
{
    YCSDeviceLockScope lock(m_oLock);
    return !m_children.empty();
}

YOSBOOL YCSDeviceCoreImpl::GetChildren(YOSArray** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // The array is made before the lock is taken. A device without children succeeds with an empty
    // array.
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(out) || *out == nullptr)
        return 0;
    YCSDeviceLockScope lock(m_oLock);
    for (YCSDeviceCoreImpl* child : m_children)
        (*out)->Add(child->m_pDevice);
    return 1;
}

void YCSDeviceCoreImpl::Draw(YGSGraphics* graphics, uint32_t value)
{
    // Each child draws itself; placing it through its placement needs the
    // graphics service's transform.
    std::vector<YDKPtr<YCSDevice>> children;
    {
        // The children are referenced under the lock and drawn outside it, so one that is detached
        // meanwhile stays alive until the loop is done.
        YCSDeviceLockScope lock(m_oLock);
        for (YCSDeviceCoreImpl* child : m_children)
            children.emplace_back(child->m_pDevice);
    }
    for (YDKPtr<YCSDevice>& child : children)
        child->Draw(graphics, value);
}

YOSBOOL YCSDeviceCoreImpl::GetEventSource(YOSEventSource** out)
{
    return YCSHandOut(m_oEventSource.Get(), out);
}

YOSBOOL YCSDeviceCoreImpl::PostEventRecord(YOS_EVENT_RECORD* record)
{
    // A shorter record is refused before the fields below are written to it.
    if (record == nullptr || record->size < YOS_EVENT_RECORD_LONG_SIZE)
        return 0;
    record->sender = m_oEventSource.Get();
    record->senderAccessor = YOSEventValueAccessor;
    record->data = m_pDevice;
    record->dataAccessor = YOSEventValueAccessor;
    return YCSPostRecord(m_oEventSource, record);
}

// ---- records

void YCSDeviceCoreImpl::Save()
{
    if (!g_bYCSOwner)
        return;
    YCSDeviceLockScope lock(m_oLock);
    if ((GetFlags() & YCS_DEVICE_PERSISTENT) == 0)
    {
        YCSDeleteDeviceRecord(m_pRecordFolder, m_recordKey);
        return;
    }
    YDKRegistryKey record = YCSOpenDeviceRecord(m_pRecordFolder, m_recordKey, true);
    if (record.IsNull())
        return;
    SaveRecord(record);
    // Initialize switches this off for its first save; otherwise a device that has no parent yet
    // would remove the stored link before reading it.
    if (m_bSaveParent)
        _SaveParentLink(record);
}

void YCSDeviceCoreImpl::SaveRecord(YDKRegistryKey& record)
{
    record.SetString(L"Name", m_name.GetBuffer());
    record.SetString(L"Description", m_description.GetBuffer());
    record.SetUInt(L"Style", GetFlags());
    if (HasSelectableShape() && !m_oShape.IsNull())
        YCSWriteShapeFolder(record, L"Shape", m_oShape);
}

void YCSDeviceCoreImpl::_SaveParentLink(YDKRegistryKey& record)
{
    YDKRegistryKey folder = record.GetSubKey(L"Parent", true);
    if (folder.IsNull())
        return;
    if (m_pParent == nullptr)
    {
        // No parent is stored as a removed link, which lets _ReloadParent in another process tell
        // a detached device from a link that is still being written.
        YCSRemoveParentLink(folder);
        return;
    }
    // A parent without a record of its own cannot be found again.
    if ((m_pParent->GetFlags() & YCS_DEVICE_PERSISTENT) == 0)
        return;
    YCS_PARENT_LINK link = {};
    YCSDeviceClass* parentClass = m_pParent->m_oOwner;
    link.productId = parentClass != nullptr ? parentClass->GetProductID() : ycsdevice::kVirtualProductID;
    link.deviceId = m_pParent->m_nDeviceID;
    link.netId = m_pParent->m_nNetID;
    link.relationship = m_nRelationship;
    // The identity matrix, used when the link has no placement.
    link.placement = {1, 0, 0, 0, 1, 0};
    if (!m_oPlacement.IsNull())
        m_oPlacement->GetMatrix(link.placement);
    YCSWriteParentLink(folder, link);
}

// A value missing from the record keeps what the device was built with.
void YCSDeviceCoreImpl::LoadRecord(YDKRegistryKey& record)
{
    YDKString text;
    if (YCSGetText(record, L"Name", text))
        m_name = text;
    if (YCSGetText(record, L"Description", text))
        m_description = text;
    uint32_t style = 0;
    // The built bits come from the device and the rest from the record. Stored user and enabled
    // bits, loaded into a device built connected but not enabled, give user and connected.
    if (YCSGetBytes(record, L"Style", &style, sizeof(style)))
        m_nFlags.store((style & ~ycsdevice::kBuiltBits) | (GetFlags() & ycsdevice::kBuiltBits));
    if (HasSelectableShape())
    {
        YDKPtr<YOSShape> shape = YCSReadShapeFolder(record, L"Shape");
        if (!shape.IsNull())
            m_oShape = shape;
    }
}

void YCSDeviceCoreImpl::_ReloadParent(YCSPendingEvents& pending)
{
    if ((GetFlags() & YCS_DEVICE_PERSISTENT) == 0)
        return;
    YDKRegistryKey folder = YCSOpenDeviceRecord(m_pRecordFolder, m_recordKey, false).GetSubKey(L"Parent", false);
    if (!folder.IsNull())
        _RestoreParent(folder, true, pending);
}

// Creates the stored parent and links to it; the caller holds the lock. Returns true when a parent
// was found or the device was detached, and false when the link is not followed.
bool YCSDeviceCoreImpl::_RestoreParent(YDKRegistryKey& parentFolder, bool detach, YCSPendingEvents& pending)
{
    YCS_PARENT_LINK link = {};
    if (!YCSReadParentLink(parentFolder, link))
    {
        // Detaching (and saving) on a half-written link would also wipe
        // what the other process is storing.
        if (detach && m_pParent != nullptr && YCSParentLinkIsGone(parentFolder))
        {
            SetParent(nullptr, YCS_RELATION_DETACH_AND_STORE, nullptr);
            return true;
        }
        return false;
    }
    // A link to a parent that has a device class ends here, as only virtual devices can be created
    // from ids alone.
    if (link.productId != ycsdevice::kVirtualProductID || g_pYCSDeviceFactory == nullptr ||
        g_oGeometryFactory.IsNull())
        return false;
    // A parent whose record is gone is not created anew from the link.
    if (YCSOpenDeviceRecord(YCS_RECORD_VIRTUAL, YCSDeviceRecordKey(link.deviceId, link.netId), false).IsNull())
        return false;
    // The first restore runs at count 0, so up to 16 run inside one another; the next one finds 16
    // and stops. The device at that point keeps no parent, while those below it are still linked.
    if (ycsdevice::t_nRestoreDepth.GetCount() >= ycsdevice::kMaxRestoreDepth)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Parent links of device records nested deeper than %d: not followed\n",
                ycsdevice::kMaxRestoreDepth);
        return false;
    }
    YDKPtr<YOSTransform> placement;
    g_oGeometryFactory->CreateFromMatrix(link.placement, &placement);
    // The parent is persistent only if this device is, is built enabled, and is marked direct when
    // its net id is 0.
    const uint32_t flags = (GetFlags() & YCS_DEVICE_PERSISTENT) | YCS_DEVICE_ENABLED |
                           (link.netId == 0 ? YCS_DEVICE_DIRECT : 0);
    YDKPtr<YCSDevice> parent;
    ycsdevice::t_nRestoreDepth.AddCount(1);
    g_pYCSDeviceFactory->CreateVirtualDevice(L"", L"", m_oShape, link.deviceId, link.netId, flags, &parent);
    ycsdevice::t_nRestoreDepth.AddCount(-1);
    if (parent.IsNull())
        return false;
    // If the device already has this parent, the link stays as it is, including relationship and
    // placement, and no event is posted.
    if (m_pParent == nullptr || m_pParent->m_nInstanceNumber != parent->GetInstanceNumber())
        SetParent(parent, link.relationship, placement);
    // SetParent took a reference of its own, so the one from the creation is surplus. It goes
    // through `pending` because the lock is still held.
    pending.ReleaseLater(parent.Detach());
    return true;
}
