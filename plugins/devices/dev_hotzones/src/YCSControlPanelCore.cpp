// A live control panel: its regions, the locations it knows, its placements
// on capture devices as child devices, and the hit test of their pens.
#include <cmath>

#include "YCSHotzonesModel.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOSObject.h"
#include "ycs/YCSDevices.h"

namespace ycspanel
{
// Down the board's points, the panel's own, and the board loses the
// strokes that the panel takes.
constexpr uint32_t kRelationship = YCS_RELATION_DOWNWARD | YCS_RELATION_POINTS | YCS_RELATION_EXCLUSIVE;
constexpr uint32_t kEveryDevice = 0xFFFFFFFFu;

YOSBOOL NewString(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), out) && *out != nullptr;
}

template <class T> YDKPtr<T> CloneOf(T* object)
{
    YDKPtr<T> copy;
    YDKPtr<YOSObject> made;
    if (object != nullptr && object->Clone(&made) && !made.IsNull())
        made->QueryInterface(YOSIdOf<T>(), copy.Receive());
    return copy;
}

// The product id of the device's class; 0 without one.
uint32_t ProductOf(YCSDevice* device)
{
    YDKPtr<YCSDeviceClass> owner;
    return device->GetOwner(&owner) && !owner.IsNull() ? owner->GetProductID() : 0;
}

bool IsUsableLength(float length)
{
    return std::isfinite(length) && length != 0;
}

std::atomic<uint64_t> s_nNextSerial{1};
} // namespace ycspanel

YCSControlPanelCoreImpl::YCSControlPanelCoreImpl(std::shared_ptr<YCSControlPanelTable> table, const wchar_t* sysName,
                                                 const wchar_t* name, uint32_t style, YOSObject* displayImage,
                                                 YOSObject* iconImage, YOSShape* form,
                                                 YCSControlPanelCallback* callback)
    : m_nSerial(ycspanel::s_nNextSerial.fetch_add(1)), m_table(std::move(table)),
      m_sysName(sysName != nullptr ? sysName : L""), m_name(name != nullptr ? name : L""),
      m_nStyle(style), m_oDisplay(ycspanel::CloneOf(displayImage)), m_oIcon(ycspanel::CloneOf(iconImage)),
      m_oForm(ycspanel::CloneOf(form)), m_pCallback(callback), m_regions(std::make_shared<const Regions>())
{
    if (!m_oForm.IsNull())
        m_formBounds = m_oForm->GetBounds();
    if (g_oEventFactory.IsNull())
        return;
    g_oEventFactory->CreateEventListener(this, 0, &m_oListener);
    g_oEventFactory->GetCurrentEventHost(&m_oHost);
}

YCSControlPanelCoreImpl::~YCSControlPanelCoreImpl()
{
    Abandon();
}

int32_t YCSControlPanelCoreImpl::Retain()
{
    return m_nRefCount.fetch_add(1) + 1;
}

int32_t YCSControlPanelCoreImpl::Release()
{
    // Under the table's lock, so that a lookup never retains a panel whose
    // count reached 0.
    const std::shared_ptr<YCSControlPanelTable> table = m_table;
    int32_t count = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(table->lock);
        count = m_nRefCount.fetch_sub(1) - 1;
        if (count == 0)
        {
            auto entry = table->panels.find(m_sysName);
            if (entry != table->panels.end() && entry->second == this)
                table->panels.erase(entry);
        }
    }
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YCSControlPanelCoreImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCSControlPanel>(this, id, out);
}

YOSBOOL YCSControlPanelCoreImpl::GetSysName(YOSString** out)
{
    return ycspanel::NewString(m_sysName, out);
}

YOSBOOL YCSControlPanelCoreImpl::GetName(YOSString** out)
{
    return ycspanel::NewString(m_name, out);
}

YOSBOOL YCSControlPanelCoreImpl::GetDisplayImage(YOSObject** out)
{
    if (out != nullptr)
        *out = m_oDisplay.Get();
    return 1;
}

YOSBOOL YCSControlPanelCoreImpl::GetIconImage(YOSObject** out)
{
    if (out != nullptr)
        *out = m_oIcon.Get();
    return 1;
}

YOSBOOL YCSControlPanelCoreImpl::GetForm(YOSShape** out)
{
    if (out == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    *out = ycspanel::CloneOf<YOSShape>(m_oForm).Detach();
    return *out != nullptr;
}

std::shared_ptr<const YCSControlPanelCoreImpl::Regions> YCSControlPanelCoreImpl::_Regions()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_regions;
}

void YCSControlPanelCoreImpl::_SetRegions(std::shared_ptr<const Regions> regions)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_regions = std::move(regions);
}

YOSBOOL YCSControlPanelCoreImpl::AddRegion(const wchar_t* name, YOSShape* shape)
{
    YDKPtr<YOSShape> kept = ycspanel::CloneOf(shape);
    YDKPtr<YOSShape> hit = ycspanel::CloneOf(shape);
    if (name == nullptr || kept.IsNull() || hit.IsNull())
        return 0;
    const YOSRECT bounds = hit->GetBounds();
    std::lock_guard<std::mutex> guard(m_lock);
    auto regions = std::make_shared<Regions>(*m_regions);
    regions->push_back({name, kept, hit, bounds});
    m_regions = std::move(regions);
    return 1;
}

YOSBOOL YCSControlPanelCoreImpl::RemoveRegion(const wchar_t* name)
{
    if (name == nullptr)
        return 1;
    std::lock_guard<std::mutex> guard(m_lock);
    for (size_t i = 0; i < m_regions->size(); ++i)
        if ((*m_regions)[i].name == name)
        {
            auto regions = std::make_shared<Regions>(*m_regions);
            regions->erase(regions->begin() + static_cast<std::ptrdiff_t>(i));
            m_regions = std::move(regions);
            break;
        }
    return 1;
}

YOSBOOL YCSControlPanelCoreImpl::GetRegionShape(const wchar_t* name, YOSShape** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    for (const Region& region : *m_regions)
        if (name != nullptr && region.name == name)
        {
            *out = ycspanel::CloneOf<YOSShape>(region.shape).Detach();
            return *out != nullptr;
        }
    return 0;
}

uint32_t YCSControlPanelCoreImpl::GetRegionCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<uint32_t>(m_regions->size());
}

YOSBOOL YCSControlPanelCoreImpl::GetRegionName(uint32_t index, YOSString** out)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (index >= m_regions->size())
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    return ycspanel::NewString((*m_regions)[index].name, out);
}

int32_t YCSControlPanelCoreImpl::AttachDevice(YCSDevice* device)
{
    if (device == nullptr)
        return 0;
    const YCS_UNIQUE_DEVICE_INFO exact = {ycspanel::ProductOf(device), device->GetNetID(), device->GetDeviceID()};
    const YCS_UNIQUE_DEVICE_INFO product = {exact.productId, ycspanel::kEveryDevice, ycspanel::kEveryDevice};
    bool found = false;
    YOSRECT rect = {0, 0, 0, 0};
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const YCS_UNIQUE_DEVICE_INFO& key : {exact, product})
        {
            auto location = m_locations.find(key);
            if (location != m_locations.end())
            {
                rect = location->second;
                found = true;
                break;
            }
        }
    }
    if (found)
        PlaceOnDevice(device, rect.left, rect.top, rect.right, rect.bottom);
    return 0;
}

int32_t YCSControlPanelCoreImpl::PlaceOnDevice(YCSDevice* device, float left, float top, float right, float bottom)
{
    if (device == nullptr)
        return -1;
    if (m_oForm.IsNull())
    {
        YDK_LOG(YOS_LOG_TRACE, this, L"Control panel %ls has no outline: not placed on device 0x%08X-0x%08X\n",
                m_sysName.c_str(), device->GetDeviceID(), device->GetNetID());
        return -1;
    }
    // An outline or a place without area would put infinities into the
    // child's placement.
    const YOSRECT form = m_formBounds;
    const float formWidth = form.right - form.left;
    const float formHeight = form.bottom - form.top;
    const float sx = (right - left) / formWidth;
    const float sy = (bottom - top) / formHeight;
    if (!ycspanel::IsUsableLength(formWidth) || !ycspanel::IsUsableLength(formHeight) ||
        !ycspanel::IsUsableLength(sx) || !ycspanel::IsUsableLength(sy) || !std::isfinite(left) ||
        !std::isfinite(top))
    {
        YDK_LOG(YOS_LOG_ERROR, this,
                L"Control panel %ls not placed on device 0x%08X-0x%08X: its outline [%f,%f,%f,%f] or the place "
                L"[%f,%f,%f,%f] has no area\n",
                m_sysName.c_str(), device->GetDeviceID(), device->GetNetID(), form.left, form.top, form.right,
                form.bottom, left, top, right, bottom);
        return -1;
    }
    const uint32_t productId = ycspanel::ProductOf(device);
    const YCS_UNIQUE_DEVICE_INFO exact = {productId, device->GetNetID(), device->GetDeviceID()};
    DetachDevice(device);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_locations.erase(exact);
    }

    YDKPtr<YOSShape> shape;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        shape = ycspanel::CloneOf<YOSShape>(m_oForm);
    }
    YDKPtr<YCSDevice> child;
    YDKPtr<YOSTransform> placement;
    if (g_oDeviceFactory.IsNull() || g_oGeometryFactory.IsNull() ||
        !g_oDeviceFactory->CreateVirtualDevice(m_sysName.c_str(), L"Control Panel", shape, 0xFFFFFFFFu, 0, 0,
                                               &child) ||
        child.IsNull() || !g_oGeometryFactory->CreateTransform(&placement) || placement.IsNull())
        return -1;
    // The outline's corners land on the place's corners.
    placement->Scale(sx, sy);
    placement->Translate(left - sx * form.left, top - sy * form.top);
    if (!child->SetParent(device, ycspanel::kRelationship, placement))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Control panel %ls: device 0x%08X-0x%08X takes no child\n", m_sysName.c_str(),
                device->GetDeviceID(), device->GetNetID());
        return -1;
    }
    YDKPtr<YOSEventSource> source;
    child->GetEventSource(&source);
    int32_t key = 0;
    YCSControlPanelCallback* callback = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        key = m_nNextKey++;
        m_placements[key] = child;
        m_deviceIndex[child->GetInstanceNumber()] = key;
        m_locations[exact] = {left, top, right, bottom};
        callback = m_pCallback;
    }
    if (!source.IsNull() && !m_oHost.IsNull())
        m_oHost->AddSource(source, m_oListener);
    if (callback != nullptr)
        callback->OnDeviceAdded(key);
    return key;
}

YOSBOOL YCSControlPanelCoreImpl::RemovePlacement(int32_t key)
{
    YDKPtr<YCSDevice> child;
    YCSControlPanelCallback* callback = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto placement = m_placements.find(key);
        if (placement == m_placements.end())
            return 0;
        child = placement->second;
        m_placements.erase(placement);
        m_deviceIndex.erase(child->GetInstanceNumber());
        callback = m_pCallback;
    }
    YDKPtr<YOSEventSource> source;
    child->GetEventSource(&source);
    if (!source.IsNull() && !m_oHost.IsNull())
        m_oHost->RemoveSource(source, m_oListener);
    // Off the board at once, whoever else still holds the child.
    child->SetParent(nullptr, 0, nullptr);
    child.Release();
    if (callback != nullptr)
        callback->OnDeviceRemoved(key);
    return 1;
}

std::vector<int32_t> YCSControlPanelCoreImpl::_KeysOn(YCSDevice* device)
{
    const uint32_t number = device != nullptr ? device->GetInstanceNumber() : 0;
    std::vector<int32_t> keys;
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& placement : m_placements)
    {
        YDKPtr<YCSDevice> parent;
        if (device == nullptr ||
            (placement.second->GetParent(&parent) && !parent.IsNull() && parent->GetInstanceNumber() == number))
            keys.push_back(placement.first);
    }
    return keys;
}

YOSBOOL YCSControlPanelCoreImpl::DetachDevice(YCSDevice* device)
{
    if (device == nullptr)
        return 1;
    for (int32_t key : _KeysOn(device))
        RemovePlacement(key);
    return 1;
}

uint32_t YCSControlPanelCoreImpl::GetPlacementCount(YCSDevice* device)
{
    return static_cast<uint32_t>(_KeysOn(device).size());
}

int32_t YCSControlPanelCoreImpl::GetPlacementKey(YCSDevice* device, uint32_t index)
{
    const std::vector<int32_t> keys = _KeysOn(device);
    return index < keys.size() ? keys[index] : -1;
}

int32_t YCSControlPanelCoreImpl::SetFixedLocation(uint32_t productId, float left, float top, float right,
                                                  float bottom)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_locations[{productId, ycspanel::kEveryDevice, ycspanel::kEveryDevice}] = {left, top, right, bottom};
    return 0;
}

void YCSControlPanelCoreImpl::Abandon()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pCallback = nullptr;
    }
    // Once each source is removed, no hit test of it runs or comes.
    for (int32_t key : _KeysOn(nullptr))
        RemovePlacement(key);
}

void YCSControlPanelCoreImpl::OnEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* header = event != nullptr ? event->GetData() : nullptr;
    if (header == nullptr || YOSEventTypeNumber(header->id) != g_nYCSControlPanelDeviceEventType ||
        YOSEventGroup(header->id) != YCS_EVENT_GROUP_DATA || YOSEventCode(header->id) > 2 ||
        header->size < sizeof(YCS_DEVICE_DATA_RECORD))
        return;
    const uint32_t code = YOSEventCode(header->id);
    const auto* point = reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(header);
    YCSDevice* device = static_cast<YCSDevice*>(YOSEventData(header));
    const uint32_t number = device != nullptr ? device->GetInstanceNumber() : 0;
    int32_t key = -1;
    YCSControlPanelCallback* callback = nullptr;
    std::shared_ptr<const Regions> regions;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = device != nullptr ? m_deviceIndex.find(number) : m_deviceIndex.end();
        if (found != m_deviceIndex.end())
            key = found->second;
        callback = m_pCallback;
        regions = m_regions;
    }
    const float x = point->x;
    const float y = point->y;
    // A stroke's ends only: a record of every point would cost the pen more
    // than routing and hit testing together.
    if (code != 2)
        YDK_LOG(YOS_LOG_STATUS, this, L"***Current Point [%f,%f] \n", x, y);
    // The first region added that holds the point, edges included; the
    // bounds turn most regions away without asking their shapes.
    const Region* hit = nullptr;
    for (const Region& region : *regions)
        if (x >= region.bounds.left && x <= region.bounds.right && y >= region.bounds.top &&
            y <= region.bounds.bottom && region.hitShape->ContainsPoint(x, y))
        {
            hit = &region;
            break;
        }
    if (hit == nullptr || callback == nullptr)
        return;
    YCSPen* pen = point->penAccessor != nullptr
                      ? static_cast<YCSPen*>(static_cast<YOSInterface*>(point->penAccessor(point->pen, 1)))
                      : nullptr;
    const int32_t value = YDKGetPenValue(pen);
    if (code == 0)
    {
        callback->OnRegionPenDown(key, hit->name.c_str(), value, x, y, point->extra);
    }
    else if (code == 1)
    {
        callback->OnRegionPenUp(key, hit->name.c_str(), value, x, y, point->extra);
    }
    else
    {
        callback->OnRegionPenMove(key, hit->name.c_str(), value, x, y, point->extra);
    }
}
