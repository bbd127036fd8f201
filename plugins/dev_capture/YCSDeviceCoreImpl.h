// The core every capture device shares: identity, state word, connections,
// parent and children, placement, shape, record and event source; the
// virtual device built on it.
//
// All devices share one recursive device lock (the manager's). Nothing here
// releases a device while holding it: releasing may remove a device, and the
// removal waits for the manager's listener, which saves under the lock.
#pragma once

#include <atomic>
#include <string>
#include <type_traits>
#include <vector>

#include "YCSCaptureGlobals.h"
#include "YCSDeviceRecords.h"
#include "YDKRegistryKey.h"

class YCSDeviceCoreImpl;

// Holds the shared device lock for a scope. A device whose last outside
// reference goes while its thread holds the lock is removed once the
// thread's outermost scope has unlocked: the removal waits for the manager's
// listener, which may be waiting for the lock.
class YCSDeviceLockScope
{
public:
    explicit YCSDeviceLockScope(YOSThreadSync* lock);
    ~YCSDeviceLockScope();
    YCSDeviceLockScope(const YCSDeviceLockScope&) = delete;
    YCSDeviceLockScope& operator=(const YCSDeviceLockScope&) = delete;

    static bool IsHeld();
    // Takes over one reference, released after the outermost scope.
    static void ReleaseLater(YCSDevice* device);

private:
    YOSThreadSync* m_pLock; // null when an outer scope holds it
    YOSThreadSync* m_pHeld; // the lock held inside this scope, its own or an outer one's
    YCSDeviceLockScope* const m_pOuter;
    std::vector<YCSDevice*>* m_pLater = nullptr; // the outermost scope's
};

// Change events and references gathered under the device lock and posted
// and released after it.
class YCSPendingEvents
{
public:
    YCSPendingEvents() = default;
    ~YCSPendingEvents() { Fire(); }
    YCSPendingEvents(const YCSPendingEvents&) = delete;
    YCSPendingEvents& operator=(const YCSPendingEvents&) = delete;

    void Add(YCSDeviceCoreImpl* device, uint32_t groupAndCode);
    // Takes over one reference, released after the events are posted.
    void ReleaseLater(YCSDevice* device);
    void Fire();

private:
    struct Entry
    {
        YDKPtr<YCSDevice> device;
        uint32_t groupAndCode;
    };
    std::vector<Entry> m_events;
    std::vector<YDKPtr<YCSDevice>> m_releases;
};

class YCSDeviceCoreImpl : public YOSEventSourceCallback
{
public:
    // The locked flags are YCS_DEVICE_DIRECT; `owner` is the device class of
    // a simple device, null for a virtual one.
    YCSDeviceCoreImpl(const wchar_t* name, const wchar_t* description, YCSDeviceClass* owner, uint32_t deviceId,
                      uint32_t netId, uint32_t flags);
    ~YCSDeviceCoreImpl() override;
    YCSDeviceCoreImpl(const YCSDeviceCoreImpl&) = delete;
    YCSDeviceCoreImpl& operator=(const YCSDeviceCoreImpl&) = delete;

    // The pre-filter of the device's event source: in the owner process it
    // maps, clips and routes data events between related devices; elsewhere
    // every event passes, routed already where it was made.
    virtual YOSBOOL FilterEvent(YOSEvent* event);
    // Writes "Name", "Description", "Style" and, when the shape is
    // selectable, the "Shape" folder.
    virtual void SaveRecord(YDKRegistryKey& record);
    virtual void LoadRecord(YDKRegistryKey& record);
    // Whether the device shape is stored with the record.
    virtual bool HasSelectableShape() { return true; }

    YOSBOOL OnPost(YOSEvent* event) final { return FilterEvent(event); }

    // The device core of a device of this system, or null (no reference).
    static YCSDeviceCoreImpl* FromDevice(YCSDevice* device);

    // Makes the event source, loads the record, names the device, saves it,
    // registers it with the manager and restores its stored parent link.
    // `keyPrefix` goes before the record key (simple devices).
    void Initialize(YCSDevice* device, YOSShape* shape, const wchar_t* recordFolder, const wchar_t* keyPrefix);

    // The operations of YCSDevice.
    int32_t Retain();
    int32_t Release();
    YOSBOOL GetName(YOSString** out) { return _GetText(m_name, out); }
    void SetName(const wchar_t* name) { _SetText(m_name, name, YCS_DEVICE_CHANGED_NAME); }
    YOSBOOL GetDescription(YOSString** out) { return _GetText(m_description, out); }
    void SetDescription(const wchar_t* text) { _SetText(m_description, text, YCS_DEVICE_CHANGED_DESCRIPTION); }
    uint32_t GetFlags() const { return m_nFlags.load(); }
    YOSBOOL ModifyFlags(uint32_t remove, uint32_t add);
    YOSBOOL GetOwner(YCSDeviceClass** out);
    uint32_t GetInstanceNumber() const { return m_nInstanceNumber; }
    uint32_t GetDeviceID() const { return m_nDeviceID; }
    uint32_t GetNetID() const { return m_nNetID; }
    YOSBOOL Disconnect();
    YOSBOOL Connect(YOSInterface* connection);
    YOSBOOL IsConnected() const { return (GetFlags() & YCS_DEVICE_CONNECTED) != 0; }
    YOSBOOL QueryHardwareInterface(const YOSIID& id, void** out);
    YOSBOOL SetShape(YOSShape* shape);
    YOSBOOL GetShape(YOSShape** out);
    YOSBOOL HasParent();
    YOSBOOL GetParent(YCSDevice** out);
    YOSBOOL SetParent(YCSDevice* parent, uint32_t relationship, YOSTransform* placement);
    uint32_t GetRelationship();
    YOSBOOL SetRelationship(uint32_t relationship);
    YOSBOOL GetPlacement(YOSTransform** out);
    YOSBOOL SetPlacement(YOSTransform* placement);
    YOSBOOL HasChildren();
    YOSBOOL GetChildren(YOSArray** out);
    void Draw(YGSGraphics* graphics, uint32_t value);
    YOSBOOL GetEventSource(YOSEventSource** out);

    // Fills the source and device fields of a record whose size, id and
    // values the caller set, and posts it on the device's source.
    YOSBOOL PostEventRecord(YOS_EVENT_RECORD* record);

    // Writes the record (owner process only): a device that is not
    // persistent loses it.
    void Save();

    // For the manager.
    YCSDevice* GetDevice() const { return m_pDevice; }
    YOSEventSource* GetSource() const { return m_oEventSource; }
    YCSDeviceClass* GetOwnerClass() const { return m_oOwner; }
    void SetInstanceNumber(uint32_t number) { m_nInstanceNumber = number; }
    int32_t GetReferenceCount() const { return __atomic_load_n(&m_nRefCount, __ATOMIC_ACQUIRE); }
    // Claims the removal; false when it was claimed already. The manager
    // gives it back when it finds the device held by others than the
    // releasing holder.
    bool ClaimRemoval() { return YCSClaimOnce(m_bRemoved); }
    void ReturnRemoval() { m_bRemoved.store(false); }

protected:
    YOSThreadSync* GetLock() const { return m_oLock; }
    const std::wstring& GetRecordKey() const { return m_recordKey; }
    // Under the lock: the device shape (no reference) and the transform every
    // point passes through first (none: points stay as they come).
    YOSShape* LockedShape() const { return m_oShape; }
    YOSTransform* LockedMapping() const { return m_oMapping; }
    void SetMapping(YOSTransform* mapping) { m_oMapping.Assign(mapping); }

private:
    YOSBOOL _GetText(const YDKString& text, YOSString** out);
    void _SetText(YDKString& text, const wchar_t* value, uint32_t change);
    // Under the lock.
    bool _IsGroupRoot() const { return m_pParent == nullptr && !m_children.empty(); }
    bool _IsDescendant(const YCSDeviceCoreImpl* device) const;
    bool _AcceptsParent(const YCSDeviceCoreImpl* parent, uint32_t relationship) const;
    void _Leave(YCSPendingEvents& pending);
    void _UpdateConnected(YCSPendingEvents& pending);
    void _SetConnected(bool connected, YCSPendingEvents& pending);
    void _PropagateConnected(YCSPendingEvents& pending);
    void _SaveParentLink(YDKRegistryKey& record);
    void _BuildName();

    // Routing under the lock (YCSDeviceRouting.cpp); false refuses the event.
    YOSBOOL _RoutePoint(YOS_EVENT_RECORD* record);
    YOSBOOL _RouteButton(YOS_EVENT_RECORD* record);
    YOSBOOL _RouteProperty(YOS_EVENT_RECORD* record);
    // Posts a copy of the data record on a relative's source, about this
    // device; the relative's pre-filter answers.
    YOSBOOL _PostToRelative(YCSDeviceCoreImpl* relative, const YOS_EVENT_RECORD* record, uint32_t size);
    // The children that take `kind` from this device, other than `about`.
    std::vector<YCSDeviceCoreImpl*> _ChildrenLinkedDown(void* about, uint32_t kind) const;

    // The stored link: restores it at initialisation, and with `detach`
    // (ModifyFlags (-1, -1)) also detaches when the record holds none.
    bool _RestoreParent(YDKRegistryKey& parentFolder, bool detach, YCSPendingEvents& pending);
    void _ReloadParent(YCSPendingEvents& pending);

    int32_t m_nRefCount = 1;
    const uint32_t m_nDeviceID;
    std::atomic<uint32_t> m_nFlags;
    const uint32_t m_nNetID;
    uint32_t m_nInstanceNumber = 0;
    YDKString m_name;
    YDKString m_description;
    // The child holds one reference on its parent's device.
    YCSDeviceCoreImpl* m_pParent = nullptr;
    // In order of attachment; no references.
    std::vector<YCSDeviceCoreImpl*> m_children;
    uint32_t m_nRelationship = 0;
    YDKPtr<YOSTransform> m_oPlacement;
    YCSDevice* m_pDevice = nullptr;
    const uint32_t m_nLockedFlags = YCS_DEVICE_DIRECT;
    const wchar_t* m_pRecordFolder = L"";
    std::wstring m_recordKey;
    int32_t m_nConnections = 0;
    YDKPtr<YOSInterface> m_oConnection;
    YDKPtr<YOSEventSource> m_oEventSource;
    YDKPtr<YOSThreadSync> m_oLock;
    YDKPtr<YCSDeviceClass> m_oOwner;
    YDKPtr<YOSShape> m_oShape;
    bool m_bSaveParent = true;
    std::atomic<bool> m_bRemoved{false};
    YDKPtr<YOSTransform> m_oMapping;
    // The stroke state of this device: bit 0x1 a stroke was delivered here
    // and not ended, 0x2 the last point went to a child too; the last point.
    struct StrokeState
    {
        uint32_t state = 0;
        float x = 0;
        float y = 0;
    };
    StrokeState m_stroke;
};

// YCSDevice (or an interface derived from it) answered by the core.
template <class Interface> class YCSDeviceBase : public Interface, public YCSDeviceCoreImpl
{
public:
    using YCSDeviceCoreImpl::YCSDeviceCoreImpl;

    int32_t Retain() override { return YCSDeviceCoreImpl::Retain(); }
    int32_t Release() override { return YCSDeviceCoreImpl::Release(); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out != nullptr && YOSIsEqualId(id, YCS_DEVICE_CORE))
        {
            *out = static_cast<YCSDeviceCoreImpl*>(this);
            return 1;
        }
        if constexpr (std::is_same_v<Interface, YCSDevice>)
            return YOSQueryInterfaceAs<YCSDevice>(this, id, out);
        else
            return YOSQueryInterfaceAs<Interface, YCSDevice>(this, id, out);
    }
    YOSBOOL GetName(YOSString** out) override { return YCSDeviceCoreImpl::GetName(out); }
    void SetName(const wchar_t* name) override { YCSDeviceCoreImpl::SetName(name); }
    YOSBOOL GetDescription(YOSString** out) override { return YCSDeviceCoreImpl::GetDescription(out); }
    void SetDescription(const wchar_t* text) override { YCSDeviceCoreImpl::SetDescription(text); }
    uint32_t GetFlags() override { return YCSDeviceCoreImpl::GetFlags(); }
    YOSBOOL ModifyFlags(uint32_t remove, uint32_t add) override { return YCSDeviceCoreImpl::ModifyFlags(remove, add); }
    YOSBOOL GetOwner(YCSDeviceClass** out) override { return YCSDeviceCoreImpl::GetOwner(out); }
    uint32_t GetInstanceNumber() override { return YCSDeviceCoreImpl::GetInstanceNumber(); }
    uint32_t GetDeviceID() override { return YCSDeviceCoreImpl::GetDeviceID(); }
    uint32_t GetNetID() override { return YCSDeviceCoreImpl::GetNetID(); }
    YOSBOOL Disconnect() override { return YCSDeviceCoreImpl::Disconnect(); }
    YOSBOOL Connect(YOSInterface* connection) override { return YCSDeviceCoreImpl::Connect(connection); }
    YOSBOOL IsConnected() override { return YCSDeviceCoreImpl::IsConnected(); }
    YOSBOOL QueryHardwareInterface(const YOSIID& id, void** out) override
    {
        return YCSDeviceCoreImpl::QueryHardwareInterface(id, out);
    }
    YOSBOOL SetShape(YOSShape* shape) override { return YCSDeviceCoreImpl::SetShape(shape); }
    YOSBOOL GetShape(YOSShape** out) override { return YCSDeviceCoreImpl::GetShape(out); }
    YOSBOOL HasParent() override { return YCSDeviceCoreImpl::HasParent(); }
    YOSBOOL GetParent(YCSDevice** out) override { return YCSDeviceCoreImpl::GetParent(out); }
    YOSBOOL SetParent(YCSDevice* parent, uint32_t relationship, YOSTransform* placement) override
    {
        return YCSDeviceCoreImpl::SetParent(parent, relationship, placement);
    }
    uint32_t GetRelationship() override { return YCSDeviceCoreImpl::GetRelationship(); }
    YOSBOOL SetRelationship(uint32_t relationship) override { return YCSDeviceCoreImpl::SetRelationship(relationship); }
    YOSBOOL GetPlacement(YOSTransform** out) override { return YCSDeviceCoreImpl::GetPlacement(out); }
    YOSBOOL SetPlacement(YOSTransform* placement) override { return YCSDeviceCoreImpl::SetPlacement(placement); }
    YOSBOOL HasChildren() override { return YCSDeviceCoreImpl::HasChildren(); }
    YOSBOOL GetChildren(YOSArray** out) override { return YCSDeviceCoreImpl::GetChildren(out); }
    void Draw(YGSGraphics* graphics, uint32_t value) override { YCSDeviceCoreImpl::Draw(graphics, value); }
    YOSBOOL GetEventSource(YOSEventSource** out) override { return YCSDeviceCoreImpl::GetEventSource(out); }
};

// A group of devices without hardware of its own, such as an extended
// surface; its record lives under "Virtual".
class YCSDeviceImpl final : public YCSDeviceBase<YCSDevice>
{
public:
    YCSDeviceImpl(const wchar_t* name, const wchar_t* description, uint32_t deviceId, uint32_t netId,
                  uint32_t flags)
        : YCSDeviceBase<YCSDevice>(name, description, nullptr, deviceId, netId, flags)
    {
    }
};
