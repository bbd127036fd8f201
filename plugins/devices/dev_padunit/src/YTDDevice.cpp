#include <cwchar>

#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YDKUtils.h"
#include "YTDModel.h"

namespace
{
std::atomic<int64_t> g_liveDevices{0};
std::atomic<uint64_t> g_devicesMade{0};

// The string-table text of a key, or the text used without an archive.
std::wstring TableText(const wchar_t* key, const wchar_t* fallback)
{
    const wchar_t* text = g_oStringTable.IsNull() ? nullptr : g_oStringTable->GetString(key);
    return text != nullptr && *text != 0 ? text : fallback;
}
} // namespace

uint64_t YTDDevicesMade()
{
    return g_devicesMade.load();
}

int64_t YTDLiveDevices()
{
    return g_liveDevices.load();
}

YTDDeviceImpl::YTDDeviceImpl(YTDDeviceManagerImpl* manager, bool owner, const wchar_t* name, uint32_t productId,
                             uint32_t deviceId, uint32_t width, uint32_t height, uint32_t mode, bool numbered)
    : m_manager(manager), m_owner(owner), m_productId(productId), m_deviceId(deviceId), m_width(width),
      m_height(height), m_numbered(numbered), m_name(name != nullptr ? name : L""), m_mode(mode)
{
    g_liveDevices.fetch_add(1);
    g_devicesMade.fetch_add(1);
    m_manager->Retain();
    // No owner: a source retains its owner once per listener, and the
    // manager's own listener would then keep every device alive.
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
}

YTDDeviceImpl::~YTDDeviceImpl()
{
    m_connection.Release();
    m_source.Release();
    m_manager->Release();
    g_liveDevices.fetch_sub(1);
}

int32_t YTDDeviceImpl::Retain()
{
    return m_holders.Retain(m_manager->Lock());
}

int32_t YTDDeviceImpl::Release()
{
    int32_t left = 0;
    const auto remove = [this] {
        m_manager->Unregister(this);
        return true;
    };
    if (m_holders.Release(m_manager->Lock(), remove, &left))
        delete this;
    return left;
}

void YTDDeviceImpl::OnRemovalDone()
{
    if (m_holders.RemovalDone(m_manager->Lock()))
        delete this;
}

YOSBOOL YTDDeviceImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YTDDevice>(this, id, out);
}

YTDDeviceHandler* YTDDeviceImpl::_Handler()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_owner && m_connected ? m_handler : nullptr;
}

YOSBOOL YTDDeviceImpl::PostDeviceEvent(uint32_t code)
{
    if (m_source.IsNull())
        return 0;
    YOS_EVENT_RECORD record = {};
    record.size = sizeof(record);
    record.id = YOSMakeEventId(m_manager->DeviceEventType(), YTD_GROUP_CHANGED, code);
    record.sender = m_source.Get();
    record.senderAccessor = YOSEventValueAccessor;
    record.data = static_cast<YTDDevice*>(this);
    record.dataAccessor = YOSEventValueAccessor;
    return YDKPostEventRecord(m_source, &record, nullptr);
}

YOSBOOL YTDDeviceImpl::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const std::wstring name = Name();
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(name.c_str(), out);
}

std::wstring YTDDeviceImpl::Name()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_name;
}

YOSBOOL YTDDeviceImpl::SetName(const wchar_t* name)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (m_numbered && name != nullptr && m_name != name)
            m_name = name;
    }
    PostDeviceEvent(YTD_DEVICE_CHANGED_NAME);
    return 1;
}

YOSBOOL YTDDeviceImpl::IsConnected()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_connected ? 1 : 0;
}

YOSBOOL YTDDeviceImpl::Disconnect()
{
    YDKPtr<YOSInterface> connection;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_connected = false;
        m_handler = nullptr;
        connection = m_connection;
        m_connection.Release();
    }
    connection.Release();
    PostDeviceEvent(YTD_DEVICE_CHANGED_CONNECTION);
    return 1;
}

YOSBOOL YTDDeviceImpl::Connect(YTDDeviceHandler* handler, YOSInterface* connection)
{
    uint32_t mode = 0, collaborate = 0;
    uint8_t number = YTD_PAD_NONE;
    bool enabled = false, interactive = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_connected = true;
        m_handler = handler;
        m_connection.Assign(connection);
        mode = m_mode;
        number = m_padNumber;
        enabled = m_enabled;
        interactive = m_interactive;
        collaborate = m_collaborateState;
    }
    if (m_owner)
    {
        if (handler != nullptr)
        {
            handler->SetMode(mode);
            handler->SetPadNumber(number);
            handler->SetEnabled(enabled ? 1 : 0, interactive ? 1 : 0, collaborate);
        }
        if (enabled || interactive)
            m_manager->UpdateReportRates();
    }
    PostDeviceEvent(YTD_DEVICE_CHANGED_CONNECTION);
    return 1;
}

YOSBOOL YTDDeviceImpl::QueryConnectionInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return !m_connection.IsNull() && m_connection->QueryInterface(id, out);
}

YOSBOOL YTDDeviceImpl::IsInteractive()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_interactive ? 1 : 0;
}

bool YTDDeviceImpl::IsEnabled()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_enabled;
}

YOSBOOL YTDDeviceImpl::GetEnabled(uint32_t* flags)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (flags != nullptr)
        *flags = m_flags;
    return m_enabled ? 1 : 0;
}

YOSBOOL YTDDeviceImpl::SetEnabled(uint32_t set, uint32_t interactive, uint32_t collaborateState, uint32_t mask)
{
    if (m_owner && IsInteractive() && m_manager->IsPenPressed())
        m_manager->ReleasePressedPointer(this);
    bool became = false;
    bool enabled = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        became = !m_interactive && interactive != 0;
        m_interactive = interactive != 0;
        if (set != 0)
            m_flags |= mask;
        else
            m_flags &= ~mask;
        m_enabled = m_flags != 0;
        enabled = m_enabled;
        m_collaborateState = collaborateState;
    }
    if (became)
        m_manager->TurnOffOthers(this);
    if (!m_owner)
        return 1;
    if (YTDDeviceHandler* handler = _Handler())
        handler->SetEnabled(enabled ? 1 : 0, interactive != 0 ? 1 : 0, collaborateState);
    m_manager->UpdateReportRates();
    // The transform follows the interactive pad at once; the event's remap
    // does the same again for listeners in other orders.
    m_manager->Remap();
    PostDeviceEvent(YTD_DEVICE_CHANGED_ENABLED);
    return 1;
}

uint32_t YTDDeviceImpl::GetMode()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_mode;
}

YOSBOOL YTDDeviceImpl::SetMode(uint32_t mode)
{
    if (mode > 1)
        return 0;
    uint8_t number = YTD_PAD_NONE;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!m_numbered && mode != m_mode)
            return 0;
        if (m_numbered && mode != m_mode)
        {
            YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, L"YTD", true);
            if (key.IsNull() || !key.SetBool(L"HasTeacher", mode == 1))
                YDK_LOG(2, this, L"HasTeacher was not stored");
        }
        m_mode = mode;
        number = m_padNumber;
    }
    if (mode == 1)
    {
        SetPadNumber(0);
        SetEnabled(1, 1, 0, YTD_ENABLE_TEACHER);
    }
    else
    {
        if (number == 0 || number >= YTD_PAD_NONE)
            number = m_manager->NextPadNumber(true);
        SetPadNumber(number);
        SetEnabled(0, 0, 0, YTD_ENABLE_TEACHER);
    }
    if (YTDDeviceHandler* handler = _Handler())
        handler->SetMode(mode);
    PostDeviceEvent(YTD_DEVICE_CHANGED_MODE);
    return 1;
}

uint8_t YTDDeviceImpl::GetPadNumber()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_padNumber;
}

YOSBOOL YTDDeviceImpl::SetPadNumber(uint8_t number)
{
    // A refused number changes nothing and tells no one.
    if (!m_numbered || number >= YTD_PAD_NONE)
        return 0;
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        changed = m_padNumber != number;
        m_padNumber = number;
    }
    std::wstring name;
    if (number == 0)
        name = TableText(L"STR_TEACHER_PAD", L"Teacher Pad");
    else
    {
        wchar_t text[128];
        std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%ls %02d",
                      TableText(L"STR_YOREL_PAD", L"Pad").c_str(), unsigned(number));
        name = text;
    }
    SetName(name.c_str());
    YOSBOOL result = 1;
    if (YTDDeviceHandler* handler = _Handler())
        result = handler->SetPadNumber(number);
    if (changed)
    {
        m_manager->RebuildPadMap();
        PostDeviceEvent(YTD_DEVICE_CHANGED_PAD_NUMBER);
    }
    return result;
}

void YTDDeviceImpl::GetSize(uint32_t* width, uint32_t* height)
{
    if (width != nullptr)
        *width = m_width;
    if (height != nullptr)
        *height = m_height;
}

uint32_t YTDDeviceImpl::SupportsDocumentSync()
{
    YTDDeviceHandler* handler = _Handler();
    return handler != nullptr ? handler->SupportsDocumentSync() : 0;
}

uint32_t YTDDeviceImpl::SetDocumentSync(YTDDevicePropertyCallback* view, YOMDocument* document, uint8_t sync)
{
    YTDDeviceHandler* handler = _Handler();
    return handler != nullptr ? handler->SetDocumentSync(view, document, sync) : 0;
}

uint32_t YTDDeviceImpl::GetDocumentSyncState()
{
    YTDDeviceHandler* handler = _Handler();
    return handler != nullptr ? handler->GetDocumentSyncState() : 0;
}

YOSBOOL YTDDeviceImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr || m_source.IsNull())
        return 0;
    m_source->Retain();
    *out = m_source.Get();
    return 1;
}

void YTDDeviceImpl::SendPenDown(uint8_t pen, float x, float y, uint32_t tool, float width, uint32_t colour,
                                uint32_t style, uint32_t caps, uint32_t fill, uint8_t transparency)
{
    if (YTDDeviceHandler* handler = _Handler())
        handler->OnPenInputDown(pen, x, y, tool, width, colour, style, caps, fill, transparency);
}

void YTDDeviceImpl::SendPenUp(uint8_t pen, float x, float y)
{
    if (YTDDeviceHandler* handler = _Handler())
        handler->OnPenInputUp(pen, x, y);
}

void YTDDeviceImpl::SendPenMove(uint8_t pen, float x, float y)
{
    if (YTDDeviceHandler* handler = _Handler())
        handler->OnPenInputMove(pen, x, y);
}
