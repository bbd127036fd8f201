#include "YCSMessageDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <thread>

#include "YCSDeviceCoreImpl.h"
#include "YCSDeviceManagerImpl.h"
#include "YCSPenManagerImpl.h"
#include "YDKFacilities.h"
#include "YDKLog.h"

namespace
{
std::shared_ptr<YCSMessageDevice> g_messageDevice;
} // namespace

std::shared_ptr<YCSMessageDevice> YCSMessageDeviceInUse()
{
    return std::atomic_load(&g_messageDevice);
}

void YCSSetMessageDevice(YCSMessageDevice* device)
{
    std::atomic_store(&g_messageDevice, std::shared_ptr<YCSMessageDevice>(device));
}

void YCSDropMessageDevice()
{
    std::shared_ptr<YCSMessageDevice> held = std::atomic_exchange(&g_messageDevice, {});
    for (int waited = 0; held && held.use_count() > 1 && waited < 500; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

namespace ycsmessagedevice
{
const wchar_t* const kName = L"YCSMessageDevice";
constexpr int32_t kTable = 0;
// The state bits one side may change on the other.
constexpr uint32_t kSharedBits = YCS_DEVICE_ENABLED | YCS_DEVICE_UNCLIPPED | YCS_DEVICE_PERSISTENT | YCS_DEVICE_USER;
constexpr float kEraserTolerance = 0.0001f;

// Holds the bus object's lock for a scope.
class BusLock
{
public:
    explicit BusLock(YOSMessageObject* bus) : m_pBus(bus)
    {
        if (m_pBus != nullptr)
            m_pBus->Lock();
    }
    ~BusLock()
    {
        if (m_pBus != nullptr)
            m_pBus->Unlock();
    }
    BusLock(const BusLock&) = delete;
    BusLock& operator=(const BusLock&) = delete;

private:
    YOSMessageObject* m_pBus;
};

YDKPtr<YOSShape> RectShape(const YOSRECT& rect)
{
    YDKPtr<YOSRectShape> shape;
    if (!g_oGeometryFactory.IsNull())
        g_oGeometryFactory->CreateRectShape(rect.left, rect.top, rect.right, rect.bottom, nullptr, &shape);
    return YDKPtr<YOSShape>(shape.Get());
}

bool SameRect(const YOSRECT& a, const YOSRECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Every object of a manager's list, retained.
template <class T> std::vector<YDKPtr<T>> Items(YOSList* list)
{
    std::vector<YDKPtr<T>> items;
    YDKPtr<YOSEnumeration> walk;
    if (list == nullptr || !list->CreateEnumeration(&walk) || walk.IsNull())
        return items;
    while (walk->HasMore())
    {
        YOSInterface* item = nullptr;
        if (walk->GetNext(&item) && item != nullptr)
            items.emplace_back(static_cast<T*>(item));
    }
    return items;
}

void Dropped(const std::string& why)
{
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"YCSMessageDevice: message dropped: %hs\n", why.c_str());
}
// The system window, fetched on the GTK thread: the parent of the download
// dialogs a program asks the owner for.
YOSBOOL FetchSystemWindow(void* out)
{
    if (g_oWindowSystem.IsNull() || !g_oWindowSystem->GetSettingsWindow(static_cast<YWSWindow**>(out)))
        *static_cast<YWSWindow**>(out) = nullptr;
    return 1;
}
} // namespace ycsmessagedevice

using ycsmessagedevice::BusLock;

YCSMessageDevice* YCSMessageDevice::Create(bool owner)
{
    if (g_oMessageFactory.IsNull())
        return nullptr;
    YCSMessageDevice* device = new YCSMessageDevice(owner);
    const int32_t kinds[] = {ycsmessagedevice::kTable};
    YDKPtr<YOSMessageObject> bus;
    if (!g_oMessageFactory->CreateMessageObject(ycsmessagedevice::kName, owner ? YOS_MSGOBJ_OWNER : YOS_MSGOBJ_CLIENT,
                                                device, kinds, 1, &bus) ||
        bus.IsNull())
    {
        delete device;
        return nullptr;
    }
    {
        // The owner's first table may already be applying on the object's
        // thread, under its lock: the object is handed over under it too.
        BusLock lock(bus);
        device->m_oBus = bus;
    }
    if (!bus->GetEventSource(&device->m_oBusSource))
    {
        // The object lets go of its callback before the callback goes.
        device->m_oBus.Release();
        bus.Release();
        delete device;
        return nullptr;
    }
    return device;
}

YCSMessageDevice* YCSMessageDevice::CreateUnshared(bool owner, YOSEventSource* outgoing)
{
    YCSMessageDevice* device = new YCSMessageDevice(owner);
    device->m_oBusSource.Assign(outgoing);
    return device;
}

YCSMessageDevice::~YCSMessageDevice()
{
    _StopWorker();
    {
        BusLock lock(m_oBus);
        _RemoveAll();
    }
    // The object's last release waits for a callback in progress.
    m_oBusSource.Release();
    m_oBus.Release();
}

YCS_DEVICE YCSMessageDevice::KeyOf(YCSDevice* device)
{
    YCS_DEVICE key = {0, 0, 0};
    if (device == nullptr)
        return key;
    YDKPtr<YCSDeviceClass> owner;
    if (device->GetOwner(&owner) && !owner.IsNull())
        key.productId = owner->GetProductID();
    key.deviceId = device->GetDeviceID();
    key.netId = device->GetNetID();
    return key;
}

YCS_PEN_KEY YCSMessageDevice::PenKeyOf(YCSPen* pen)
{
    YCS_PEN_KEY key = {0, 0, 0};
    if (pen == nullptr)
        return key;
    key.type = pen->GetPenType();
    key.subId = pen->GetSubID();
    YDKPtr<YCSStylus> stylus;
    YDKPtr<YCSEraser> eraser;
    if (key.type == YCS_PEN_STYLUS && pen->QueryInterface(IID_YCSStylus, stylus.Receive()))
        key.value = stylus->GetStylusID();
    else if (key.type == YCS_PEN_ERASER && pen->QueryInterface(IID_YCSEraser, eraser.Receive()))
    {
        const float size = eraser->GetSize();
        std::memcpy(&key.value, &size, sizeof(size));
    }
    return key;
}

YCSMessageDevice::Entry* YCSMessageDevice::_Find(const YCS_DEVICE& key)
{
    for (Entry& entry : m_table)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

void YCSMessageDevice::_Publish()
{
    if (m_bOwner && !m_oBus.IsNull())
        m_oBus->SetChanged(ycsmessagedevice::kTable);
}

void YCSMessageDevice::AddDevice(YCSDevice* device)
{
    if (!m_bOwner || device == nullptr)
        return;
    const YCS_DEVICE key = KeyOf(device);
    const YCS_STORAGE_INFO storage = StorageInfoOf(device);
    BusLock lock(m_oBus);
    if (Entry* entry = _Find(key))
    {
        entry->device = device;
        entry->storageInfo = storage;
    }
    else
        m_table.push_back({key, device, false, {0, 0, 0, 0}, {}, storage});
    _Publish();
}

void YCSMessageDevice::RemoveDevice(YCSDevice* device)
{
    if (!m_bOwner || device == nullptr)
        return;
    BusLock lock(m_oBus);
    for (size_t i = 0; i < m_table.size(); ++i)
    {
        if (m_table[i].device == device)
        {
            _RemoveEntry(i);
            break;
        }
    }
}

void YCSMessageDevice::_RemoveEntry(size_t index)
{
    YCSDevice* device = m_table[index].device;
    YDKPtr<YCSStorageProxy> storage = m_table[index].storage;
    m_table.erase(m_table.begin() + static_cast<std::ptrdiff_t>(index));
    if (!storage.IsNull())
        storage->Detach();
    if (!m_bOwner && device != nullptr)
    {
        if (device->IsConnected())
            device->Disconnect();
        device->Release();
    }
    _Publish();
}

void YCSMessageDevice::_RemoveAll()
{
    while (!m_table.empty())
        _RemoveEntry(m_table.size() - 1);
}

void YCSMessageDevice::_RefreshParents()
{
    YDKPtr<YOSList> list;
    if (g_pYCSDeviceManager == nullptr || !g_pYCSDeviceManager->GetDevices(0, 0, &list))
        return;
    for (YDKPtr<YCSDevice>& device : ycsmessagedevice::Items<YCSDevice>(list))
        device->ModifyFlags(0xFFFFFFFFu, 0xFFFFFFFFu);
}

// ---- the table

YOSBOOL YCSMessageDevice::GetData(int32_t kind, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!m_bOwner || kind != ycsmessagedevice::kTable || g_oObjectFactory.IsNull())
        return 0;
    std::vector<YCSTableEntry> entries;
    {
        BusLock lock(m_oBus);
        for (const Entry& entry : m_table)
            entries.push_back({entry.key, entry.device->GetFlags(), entry.storageInfo});
    }
    const std::vector<uint8_t> bytes = YCSEncodeTable(entries);
    return g_oObjectFactory->CreateData(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, out);
}

void YCSMessageDevice::ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    if (m_bOwner || kind != ycsmessagedevice::kTable)
        return;
    std::vector<YCSTableEntry> entries;
    if (!YCSDecodeTable(bytes, length, entries))
    {
        ycsmessagedevice::Dropped("device table of another size than its count");
        return;
    }
    BusLock lock(m_oBus);
    bool parentsChanged = false;
    for (size_t i = m_table.size(); i-- > 0;)
    {
        bool seen = false;
        for (const YCSTableEntry& entry : entries)
            seen = seen || entry.key == m_table[i].key;
        if (seen)
            continue;
        parentsChanged = parentsChanged || m_table[i].key.productId == 0;
        _RemoveEntry(i);
    }
    for (const YCSTableEntry& entry : entries)
    {
        if (_Find(entry.key) != nullptr)
            continue;
        YCSDevice* device = nullptr;
        if (entry.key.productId == 0)
            parentsChanged = true;
        else if (g_pYCSDeviceFactory != nullptr)
            g_pYCSDeviceFactory->CreateDevice(entry.key.productId, entry.key.deviceId, entry.key.netId, &device);
        // A key without local device stays in the table until it leaves.
        m_table.push_back({entry.key, device, false, {0, 0, 0, 0}, {}, {0, 0, 0}});
        if (device == nullptr)
            continue;
        _AttachStorage(m_table.back(), entry.storage);
        const uint32_t current = device->GetFlags();
        const uint32_t received = entry.flags;
        device->ModifyFlags(current & ~received & ycsmessagedevice::kSharedBits,
                            received & ~current & ycsmessagedevice::kSharedBits);
        if ((received & YCS_DEVICE_CONNECTED) != 0 && (current & YCS_DEVICE_CONNECTED) == 0)
            device->Connect(m_table.back().storage.Get());
    }
    if (parentsChanged)
        _RefreshParents();
}

void YCSMessageDevice::OnDisconnected()
{
    if (m_bOwner)
        return;
    BusLock lock(m_oBus);
    _RemoveAll();
}

// ---- events

bool YCSMessageDevice::_Forward(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr || record->size < YOS_EVENT_RECORD_SHORT_SIZE || m_oBusSource.IsNull())
        return false;
    std::vector<uint8_t> copy(record->size);
    std::memcpy(copy.data(), record, record->size);
    YOS_EVENT_RECORD* header = reinterpret_cast<YOS_EVENT_RECORD*>(copy.data());
    header->sender = m_oBusSource.Get();
    header->senderAccessor = YOSEventValueAccessor;
    return YCSPostRecord(m_oBusSource, header) != 0;
}

bool YCSMessageDevice::ForwardDeviceEvent(YOSEvent* event)
{
    if (event == nullptr)
        return false;
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != g_nYCSDeviceEventType)
        return false;
    if (m_bOwner)
    {
        if ((id & 0xFFFF) == YCS_DEVICE_CHANGED_CONNECTION)
        {
            // Asked before the bus object's lock: the device lock comes first.
            YCSDevice* device = static_cast<YCSDevice*>(YOSEventData(event->GetData()));
            const YCS_STORAGE_INFO storage = StorageInfoOf(device);
            BusLock lock(m_oBus);
            Entry* entry = _Find(KeyOf(device));
            if (entry != nullptr && entry->device == device)
                entry->storageInfo = storage;
        }
        return _Forward(event);
    }
    if ((id & 0xFFFF) != YCS_DEVICE_CHANGED_SHAPE)
        return false;
    // The change that applying the owner's own shape caused goes back only
    // when it differs from what the owner sent.
    YCSDevice* device = static_cast<YCSDevice*>(YOSEventData(event->GetData()));
    YDKPtr<YOSShape> shape;
    if (device == nullptr || !device->GetShape(&shape) || shape.IsNull())
        return false;
    {
        BusLock lock(m_oBus);
        Entry* entry = _Find(KeyOf(device));
        if (entry == nullptr || entry->device != device)
            return false;
        if (entry->hasShape && ycsmessagedevice::SameRect(entry->shape, shape->GetBounds()))
            return false;
    }
    return _Forward(event);
}

bool YCSMessageDevice::ForwardPenEvent(YOSEvent* event)
{
    if (!m_bOwner || event == nullptr || YOSEventTypeNumber(event->GetCode()) != g_nYCSPenEventType)
        return false;
    return _Forward(event);
}

YOSBOOL YCSMessageDevice::SerializeEvent(YOSEvent* event, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    if (record == nullptr || g_oObjectFactory.IsNull())
        return 0;
    const uint32_t type = YOSEventTypeNumber(record->id);
    YCSDeviceMessage message;
    message.id = record->id;
    const uint32_t group = message.Group();
    const uint32_t code = message.Code();
    if (type == g_nYCSDeviceEventType)
    {
        YCSDevice* device = static_cast<YCSDevice*>(YOSEventData(record));
        if (device == nullptr)
            return 0;
        message.kind = YCS_MESSAGE_DEVICE;
        message.device = KeyOf(device);
        if (group == YCS_EVENT_GROUP_CHANGE)
        {
            YDKPtr<YOSString> text;
            YDKPtr<YOSShape> shape;
            YDKPtr<YCSSimpleDevice> simple;
            YDKPtr<YCSMountingStyle> style;
            switch (code)
            {
            case 0:
                message.value = device->GetFlags();
                break;
            case 1:
            case 2:
                if ((code == 1 ? device->GetName(&text) : device->GetDescription(&text)) && !text.IsNull())
                    message.text = text->GetBuffer();
                break;
            case 3:
                message.connected = device->IsConnected() != 0;
                message.storage = StorageInfoOf(device);
                break;
            case 4:
                if (!device->GetShape(&shape) || shape.IsNull())
                    return 0;
                message.rect = shape->GetBounds();
                break;
            case 5:
                break;
            case 16:
            {
                if (!device->QueryInterface(IID_YCSSimpleDevice, simple.Receive()) ||
                    !simple->GetMountingStyle(&style) || style.IsNull())
                    return 0;
                YDKPtr<YOSTransform> transform;
                if (style->GetTransform(&transform) && !transform.IsNull())
                    transform->GetMatrix(message.transform);
                message.alignment = style->GetAlignment();
                message.maximum = style->GetMaximumSize();
                message.minimum = style->GetMinimumSize();
                if (style->GetName(&text) && !text.IsNull())
                    message.styleName = text->GetBuffer();
                YDKPtr<YOSArray> shapes;
                YDKPtr<YOSShape> current;
                style->GetShape(&current);
                if (style->GetSurfaceShapes(&shapes) && !shapes.IsNull())
                {
                    for (uint32_t i = 0; i < shapes->GetCount(); ++i)
                    {
                        YOSInterface* item = nullptr;
                        YDKPtr<YOSShape> surface;
                        if (!shapes->GetAt(i, &item) || item == nullptr ||
                            !item->QueryInterface(IID_YOSShape, surface.Receive()))
                            continue;
                        if (!current.IsNull() && surface->Compare(current) == 0)
                            message.currentShape = static_cast<uint32_t>(message.shapes.size());
                        message.shapes.push_back(surface->GetBounds());
                    }
                }
                break;
            }
            default:
                return 0;
            }
        }
        else if (group == YCS_EVENT_GROUP_DATA && code <= 2 && record->size >= sizeof(YCS_DEVICE_DATA_RECORD))
        {
            const auto* point = reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(record);
            YCSPen* pen = point->penAccessor != nullptr ? static_cast<YCSPen*>(point->penAccessor(point->pen, 1))
                                                        : nullptr;
            message.pen = PenKeyOf(pen);
            message.value = point->extra;
            message.x = point->x;
            message.y = point->y;
        }
        else if (group == YCS_EVENT_GROUP_DATA && code == 3 && record->size >= sizeof(YCS_DEVICE_BUTTON_RECORD))
        {
            message.value = reinterpret_cast<const YCS_DEVICE_BUTTON_RECORD*>(record)->value;
        }
        else
        {
            return 0;
        }
    }
    else if (type == g_nYCSPenEventType && group == YCS_EVENT_GROUP_CHANGE)
    {
        YCSPen* pen = static_cast<YCSPen*>(YOSEventData(record));
        if (pen == nullptr)
            return 0;
        message.kind = YCS_MESSAGE_PEN;
        message.pen = PenKeyOf(pen);
        YDKPtr<YCSStylus> stylus;
        const bool isStylus = pen->QueryInterface(IID_YCSStylus, stylus.Receive()) != 0;
        if (code == 0)
            message.value = pen->GetFlags();
        else if (code == 1 && isStylus)
            message.value = stylus->GetColor();
        else if (code == 2 && isStylus)
        {
            const float width = stylus->GetWidth();
            std::memcpy(&message.value, &width, sizeof(width));
        }
    }
    else if (type == g_nYCSStorageEventType && type != 0)
    {
        message.kind = YCS_MESSAGE_STORAGE;
        const auto* bytes = reinterpret_cast<const uint8_t*>(record);
        if (group == YCS_STORAGE_GROUP_REQUEST)
        {
            if (record->size < YOS_EVENT_RECORD_LONG_SIZE || YOSEventData(record) == nullptr)
                return 0;
            message.device = KeyOf(static_cast<YCSDevice*>(YOSEventData(record)));
        }
        else
        {
            // A relayed event: the owner appended the device key.
            const size_t fixed = group == 3                  ? YOS_EVENT_RECORD_SHORT_SIZE
                                 : group == 1 && code == 0 ? offsetof(YCS_STORAGE_VALUE_RECORD, value) + 4
                                 : group == 1 && code == 1 ? YCS_STORAGE_ITEMS_OFFSET
                                                           : 0;
            if (fixed == 0 || record->size < fixed + sizeof(YCS_DEVICE))
                return 0;
            std::memcpy(&message.device, bytes + record->size - sizeof(YCS_DEVICE), sizeof(YCS_DEVICE));
            if (group == 1 && code == 0)
                message.value = reinterpret_cast<const YCS_STORAGE_VALUE_RECORD*>(record)->value;
            else if (group == 1 && code == 1)
            {
                const auto* stroke = reinterpret_cast<const YCS_STORAGE_STROKE_RECORD*>(record);
                const size_t items = static_cast<size_t>(stroke->count) * YCS_STORAGE_ITEM_SIZE;
                YCSPen* pen = static_cast<YCSPen*>(YOSEventData(record));
                if (pen == nullptr || items > record->size - fixed - sizeof(YCS_DEVICE))
                    return 0;
                message.pen = PenKeyOf(pen);
                message.items.assign(bytes + fixed, bytes + fixed + items);
            }
        }
    }
    else
    {
        return 0;
    }
    const std::vector<uint8_t> bytes = YCSEncodeMessage(message);
    if (bytes.empty())
        return 0;
    return g_oObjectFactory->CreateData(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, out);
}

YOSBOOL YCSMessageDevice::DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out)
{
    if (out != nullptr)
        *out = nullptr;
    YCSDeviceMessage message;
    std::string why;
    if (!YCSDecodeMessage(bytes, length, message, &why))
    {
        ycsmessagedevice::Dropped(why);
        return 0;
    }
    // Clients send back only shape changes and storage requests.
    const bool fromClient = m_bOwner;
    const bool request = message.kind == YCS_MESSAGE_STORAGE && message.Group() == YCS_STORAGE_GROUP_REQUEST;
    if (fromClient && !request &&
        !(message.kind == YCS_MESSAGE_DEVICE && (message.id & 0xFFFF) == YCS_DEVICE_CHANGED_SHAPE))
    {
        ycsmessagedevice::Dropped("a client may send only shape changes and storage requests");
        return 0;
    }
    if (message.kind == YCS_MESSAGE_STORAGE)
    {
        // Requests go to the owner only, the storage's events to clients only.
        if (request == fromClient)
            _ApplyStorageMessage(message);
    }
    else if (message.kind == YCS_MESSAGE_DEVICE)
        _ApplyDeviceMessage(message);
    else if (message.kind == YCS_MESSAGE_PEN)
        _ApplyPenMessage(message);
    return 0;
}

YDKPtr<YCSDevice> YCSMessageDevice::_FindDevice(const YCS_DEVICE& key)
{
    YDKPtr<YOSList> list;
    if (g_pYCSDeviceManager == nullptr || !g_pYCSDeviceManager->GetDevices(0, 0, &list))
        return YDKPtr<YCSDevice>();
    for (YDKPtr<YCSDevice>& device : ycsmessagedevice::Items<YCSDevice>(list))
        if (KeyOf(device) == key)
            return device;
    return YDKPtr<YCSDevice>();
}

YDKPtr<YCSPen> YCSMessageDevice::_FindPen(const YCS_PEN_KEY& key)
{
    YDKPtr<YOSList> list;
    if (g_pYCSPenManager == nullptr || !g_pYCSPenManager->GetPens(0, 0, &list))
        return YDKPtr<YCSPen>();
    float size = 0;
    std::memcpy(&size, &key.value, sizeof(size));
    for (YDKPtr<YCSPen>& pen : ycsmessagedevice::Items<YCSPen>(list))
    {
        if (pen->GetPenType() != key.type || pen->GetSubID() != key.subId)
            continue;
        YDKPtr<YCSStylus> stylus;
        YDKPtr<YCSEraser> eraser;
        if (key.type == YCS_PEN_GENERIC)
            return pen;
        if (key.type == YCS_PEN_STYLUS && pen->QueryInterface(IID_YCSStylus, stylus.Receive()) &&
            stylus->GetStylusID() == key.value)
            return pen;
        if (key.type == YCS_PEN_ERASER && pen->QueryInterface(IID_YCSEraser, eraser.Receive()) &&
            std::isfinite(size) && eraser->GetSize() > size - ycsmessagedevice::kEraserTolerance &&
            eraser->GetSize() < size + ycsmessagedevice::kEraserTolerance)
            return pen;
    }
    return YDKPtr<YCSPen>();
}

void YCSMessageDevice::_ApplyDeviceMessage(const YCSDeviceMessage& message)
{
    YDKPtr<YCSDevice> device = _FindDevice(message.device);
    if (device.IsNull())
    {
        ycsmessagedevice::Dropped("no such device");
        return;
    }
    const uint32_t group = message.Group();
    const uint32_t code = message.Code();
    if (group == YCS_EVENT_GROUP_CHANGE)
    {
        const uint32_t current = device->GetFlags();
        switch (code)
        {
        case 0:
            device->ModifyFlags(current & ~message.value & ycsmessagedevice::kSharedBits,
                                message.value & ~current & ycsmessagedevice::kSharedBits);
            break;
        case 1:
            device->SetName(message.text.c_str());
            break;
        case 2:
            device->SetDescription(message.text.c_str());
            break;
        case 3:
        {
            YDKPtr<YCSStorageProxy> storage;
            if (!m_bOwner)
            {
                BusLock lock(m_oBus);
                if (Entry* entry = _Find(message.device); entry != nullptr && entry->device == device.Get())
                {
                    _AttachStorage(*entry, message.storage);
                    storage = entry->storage;
                }
            }
            if (message.connected && !device->IsConnected())
                device->Connect(storage.Get());
            else if (message.connected)
            {
                // A new storage proxy replaces the old connection without a
                // state change: the count goes up and back down.
                device->Connect(storage.Get());
                device->Disconnect();
            }
            else if (device->IsConnected())
                device->Disconnect();
            break;
        }
        case 4:
            if (!m_bOwner)
            {
                BusLock lock(m_oBus);
                if (Entry* entry = _Find(message.device))
                {
                    entry->hasShape = true;
                    entry->shape = message.rect;
                }
            }
            device->SetShape(ycsmessagedevice::RectShape(message.rect));
            break;
        case 5:
        {
            BusLock lock(m_oBus);
            _RefreshParents();
            break;
        }
        case 16:
        {
            YDKPtr<YCSSimpleDevice> simple;
            YDKPtr<YOSTransform> transform;
            YDKPtr<YOSArray> shapes;
            if (!device->QueryInterface(IID_YCSSimpleDevice, simple.Receive()) || g_pYCSDeviceFactory == nullptr ||
                g_oGeometryFactory.IsNull() || g_oObjectFactory.IsNull() ||
                !g_oGeometryFactory->CreateFromMatrix(message.transform, &transform) ||
                !g_oObjectFactory->CreateArray(&shapes))
                break;
            for (const YOSRECT& rect : message.shapes)
                shapes->Add(ycsmessagedevice::RectShape(rect));
            YDKPtr<YCSMountingStyle> style;
            if (g_pYCSDeviceFactory->CreateMountingStyle(message.styleName.c_str(), message.alignment, transform,
                                                         shapes, static_cast<int32_t>(message.currentShape),
                                                         message.minimum.width, message.minimum.height,
                                                         message.maximum.width, message.maximum.height, &style))
                simple->SetMountingStyle(style);
            break;
        }
        default:
            break;
        }
        return;
    }
    YCSDeviceCoreImpl* core = YCSDeviceCoreImpl::FromDevice(device);
    if (core == nullptr)
        return;
    if (code == 3)
    {
        YCS_DEVICE_BUTTON_RECORD button = {};
        button.header.size = sizeof(button);
        button.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_BUTTON);
        button.value = message.value;
        core->PostEventRecord(&button.header);
        return;
    }
    YDKPtr<YCSPen> pen = _FindPen(message.pen);
    if (pen.IsNull())
    {
        ycsmessagedevice::Dropped("no such pen");
        return;
    }
    YCS_DEVICE_DATA_RECORD point = {};
    point.header.size = sizeof(point);
    point.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_DOWN + code);
    point.pen = pen.Get();
    point.penAccessor = YOSEventValueAccessor;
    point.x = message.x;
    point.y = message.y;
    point.extra = message.value;
    core->PostEventRecord(&point.header);
}

void YCSMessageDevice::_ApplyPenMessage(const YCSDeviceMessage& message)
{
    YDKPtr<YCSPen> pen = _FindPen(message.pen);
    if (pen.IsNull())
    {
        ycsmessagedevice::Dropped("no such pen");
        return;
    }
    YDKPtr<YCSStylus> stylus;
    const bool isStylus = pen->QueryInterface(IID_YCSStylus, stylus.Receive()) != 0;
    const uint32_t code = message.Code();
    if (code == 0)
    {
        const uint32_t current = pen->GetFlags();
        // Bits fixed at creation are not the other side's to change.
        const uint32_t fixed = YCS_PEN_DIRECT | YCS_PEN_PERSISTENT;
        pen->ModifyFlags(current & ~message.value & ~fixed, message.value & ~current & ~fixed);
    }
    else if (code == 1 && isStylus)
    {
        stylus->SetColor(message.value);
    }
    else if (code == 2 && isStylus)
    {
        float width = 0;
        std::memcpy(&width, &message.value, sizeof(width));
        stylus->SetWidth(width);
    }
}

// ---- stored ink

YCS_STORAGE_INFO YCSMessageDevice::StorageInfoOf(YCSDevice* device)
{
    YCS_STORAGE_INFO info = {0, 0, 0};
    YDKPtr<YCSLocalStorage> storage;
    if (device != nullptr && device->QueryHardwareInterface(IID_YCSLocalStorage, storage.Receive()) &&
        !storage.IsNull())
        info = {1, storage->GetCapacity(), storage->GetUsedSize()};
    return info;
}

void YCSMessageDevice::_AttachStorage(Entry& entry, const YCS_STORAGE_INFO& info)
{
    if (!entry.storage.IsNull())
        entry.storage->Detach();
    entry.storage.Release();
    if (entry.device != nullptr && info.present == 1)
        entry.storage.Attach(new YCSStorageProxy(this, entry.device, info.present, info.capacity, info.used));
}

bool YCSMessageDevice::RequestDownload(YCSDevice* device)
{
    return _PostStorageRequest(device, YCS_STORAGE_REQUEST_DOWNLOAD);
}

bool YCSMessageDevice::RequestErase(YCSDevice* device)
{
    return _PostStorageRequest(device, YCS_STORAGE_REQUEST_ERASE);
}

bool YCSMessageDevice::_PostStorageRequest(YCSDevice* device, uint32_t code)
{
    if (m_bOwner || device == nullptr || m_oBusSource.IsNull() || g_nYCSStorageEventType == 0)
        return false;
    YOS_EVENT_RECORD record = {};
    record.size = YOS_EVENT_RECORD_LONG_SIZE;
    record.id = YCSMakeEventId(g_nYCSStorageEventType, (YCS_STORAGE_GROUP_REQUEST << 8) | code);
    record.sender = m_oBusSource.Get();
    record.senderAccessor = YOSEventValueAccessor;
    record.data = device;
    record.dataAccessor = YOSEventValueAccessor;
    return YCSPostRecord(m_oBusSource, &record) != 0;
}

void YCSMessageDevice::_ApplyStorageMessage(const YCSDeviceMessage& message)
{
    YDKPtr<YCSDevice> device = _FindDevice(message.device);
    if (device.IsNull())
    {
        ycsmessagedevice::Dropped("no such device");
        return;
    }
    YDKPtr<YCSLocalStorage> storage;
    if (!device->QueryHardwareInterface(IID_YCSLocalStorage, storage.Receive()) || storage.IsNull())
        return;
    const uint32_t group = message.Group();
    const uint32_t code = message.Code();
    if (group == YCS_STORAGE_GROUP_REQUEST)
    {
        _QueueStorageJob({storage, message.device, code});
        return;
    }
    YDKPtr<YOSEventSource> source;
    if (!storage->GetEventSource(&source) || source.IsNull())
        return;
    const YOS_EVENT_ID id = YCSMakeEventId(g_nYCSStorageEventType, (group << 8) | code);
    if (group == 3)
    {
        YOS_EVENT_RECORD record = {};
        record.size = YOS_EVENT_RECORD_SHORT_SIZE;
        record.id = id;
        record.sender = source.Get();
        record.senderAccessor = YOSEventValueAccessor;
        YCSPostRecord(source, &record);
    }
    else if (group == 1 && code == 0)
    {
        YCS_STORAGE_VALUE_RECORD record = {};
        record.size = sizeof(record);
        record.id = id;
        record.sender = source.Get();
        record.senderAccessor = YOSEventValueAccessor;
        record.value = message.value;
        YCSPostRecord(source, reinterpret_cast<YOS_EVENT_RECORD*>(&record));
    }
    else if (group == 1 && code == 1)
    {
        YDKPtr<YCSPen> pen = _FindPen(message.pen);
        if (pen.IsNull())
        {
            ycsmessagedevice::Dropped("no such pen");
            return;
        }
        const size_t items = std::max<size_t>(message.items.size(), YCS_STORAGE_ITEM_SIZE);
        std::vector<uint64_t> buffer((YCS_STORAGE_ITEMS_OFFSET + items + 7) / 8, 0);
        auto* record = reinterpret_cast<YCS_STORAGE_STROKE_RECORD*>(buffer.data());
        record->header.size = static_cast<uint32_t>(YCS_STORAGE_ITEMS_OFFSET + items);
        record->header.id = id;
        record->header.sender = source.Get();
        record->header.senderAccessor = YOSEventValueAccessor;
        record->header.data = pen.Get();
        record->header.dataAccessor = YOSEventValueAccessor;
        record->count = static_cast<uint32_t>(message.items.size() / YCS_STORAGE_ITEM_SIZE);
        if (!message.items.empty())
            std::memcpy(record->items, message.items.data(), message.items.size());
        YCSPostRecord(source, &record->header);
    }
}

void YCSMessageDevice::_QueueStorageJob(StorageJob job)
{
    std::lock_guard<std::mutex> lock(m_jobsLock);
    if (m_bStopping)
        return;
    m_jobs.push_back(std::move(job));
    if (!m_worker.joinable())
        m_worker = std::thread([this] { _RunStorageJobs(); });
    m_jobsReady.notify_one();
}

void YCSMessageDevice::_StopWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_jobsLock);
        m_bStopping = true;
        m_jobs.clear();
    }
    m_jobsReady.notify_one();
    if (m_worker.joinable())
        m_worker.join();
}

void YCSMessageDevice::_RunStorageJobs()
{
    for (;;)
    {
        StorageJob job;
        {
            std::unique_lock<std::mutex> lock(m_jobsLock);
            m_jobsReady.wait(lock, [this] { return m_bStopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        if (job.code == YCS_STORAGE_REQUEST_ERASE)
            job.storage->Erase();
        else if (job.code == YCS_STORAGE_REQUEST_DOWNLOAD)
            _RunDownload(job);
    }
}

void YCSMessageDevice::_RunDownload(const StorageJob& job)
{
    // The teacher sees the download another program asked for, over the
    // system window where this process has one.
    YDKPtr<YWSWindow> parent;
    if (!g_oWindowSystem.IsNull() && !g_oSystem.IsNull())
        g_oSystem->RunOnMainThread(&ycsmessagedevice::FetchSystemWindow, &parent);
    YDKPtr<YOSEventSource> source;
    YDKPtr<YOSEventQueue> queue;
    if (!job.storage->GetEventSource(&source) || source.IsNull() || g_oEventFactory.IsNull() ||
        !g_oEventFactory->CreateEventQueue(&queue) || queue.IsNull())
    {
        job.storage->Download(parent);
        return;
    }
    source->AddListener(queue);
    job.storage->Download(parent);
    source->RemoveListener(queue);
    queue->Push(nullptr);
    // What the storage posted meanwhile goes to the clients in order, each
    // record with the device's key appended.
    YOSEvent* event = nullptr;
    while (queue->Pop(&event) && event != nullptr)
    {
        YDKPtr<YOSEvent> held;
        held.Attach(event);
        const YOS_EVENT_RECORD* record = event->GetData();
        if (record == nullptr || record->size < YOS_EVENT_RECORD_SHORT_SIZE || m_oBusSource.IsNull())
            continue;
        std::vector<uint64_t> buffer((record->size + sizeof(YCS_DEVICE) + 7) / 8, 0);
        auto* copy = reinterpret_cast<uint8_t*>(buffer.data());
        std::memcpy(copy, record, record->size);
        std::memcpy(copy + record->size, &job.key, sizeof(YCS_DEVICE));
        auto* header = reinterpret_cast<YOS_EVENT_RECORD*>(copy);
        header->size = static_cast<uint32_t>(record->size + sizeof(YCS_DEVICE));
        header->sender = m_oBusSource.Get();
        header->senderAccessor = YOSEventValueAccessor;
        YCSPostRecord(m_oBusSource, header);
    }
}
