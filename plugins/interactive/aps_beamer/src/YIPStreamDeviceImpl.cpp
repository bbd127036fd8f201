/*
 * Runs one projector stream on its own thread. Connect opens the stream and starts the thread; Run
 * sends the version query and reads until an error other than a timeout; _OnReport turns a version
 * reply into a list for GetVersions and then tells the callback. Disconnect closes the stream to
 * free a blocked read. m_lock guards the connection flag, thread and list, m_callbackLock the
 * callback pointer.
 */
#include "YIPStreamDeviceImpl.h"

#include "YDKGlobals.h"
#include "YIPDeviceIOImpl.h"
#include "YIPReports.h"

namespace
{
constexpr int32_t kDeviceThreadPriority = 3;
constexpr uint32_t kDeviceStreamMode = 3;
constexpr uint32_t kDeviceReadTimedOut = 2;
} // namespace

// Opens nothing yet. A null path becomes an empty name, since a std::wstring cannot be built from
// a null pointer.
YIPStreamDeviceImpl::YIPStreamDeviceImpl(const wchar_t* path, uint16_t vendorId, uint16_t usbProductId,
                                         int32_t interfaceNumber, uint32_t productId, uint32_t deviceId)
    : m_name(path != nullptr ? path : L""), m_productId(productId), m_deviceId(deviceId),
      m_io(new YIPDeviceIOImpl(vendorId, usbProductId, interfaceNumber))
{
}

YIPStreamDeviceImpl::~YIPStreamDeviceImpl()
{
    Disconnect();
    m_io->Release();
}

YOSBOOL YIPStreamDeviceImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YIPDevice>(this, id, out);
}

YOSBOOL YIPStreamDeviceImpl::GetVersions(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSList> versions;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // The second reference keeps this list alive if _OnReport replaces m_versions while it is
        // being cloned outside the lock.
        versions = m_versions;
    }
    YOSObject* copy = nullptr;
    if (versions.IsNull() || !versions->Clone(&copy) || copy == nullptr)
        return 0;
    const YOSBOOL ok = copy->QueryInterface(IID_YOSList, reinterpret_cast<void**>(out));
    copy->Release();
    return ok;
}

YOSBOOL YIPStreamDeviceImpl::IsConnected()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_connected;
}

YOSBOOL YIPStreamDeviceImpl::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(m_name.c_str(), out);
}

// Must not be called from inside VersionsArrived: the same thread already holds this non-recursive
// mutex there.
void YIPStreamDeviceImpl::SetCallback(YIPDeviceCallback* callback)
{
    std::lock_guard<std::mutex> hold(m_callbackLock);
    m_callback = callback;
}

YOSBOOL YIPStreamDeviceImpl::Connect()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_connected)
        return 1;
    if (!m_io->Open(m_name.c_str(), kDeviceStreamMode))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to open USB device '%ls' (%04X:%04X) - error code %08X", m_name.c_str(),
                m_deviceId, m_productId, m_io->GetLastError());
        return 0;
    }
    m_thread.Release();
    if (g_oThreadFactory.IsNull() ||
        !g_oThreadFactory->CreateThread(this, L"YIP Device", kDeviceThreadPriority, 0, &m_thread) || m_thread.IsNull() ||
        !m_thread->Start())
    {
        m_thread.Release();
        m_io->Close();
        return 0;
    }
    // The thread may already be running; a version reply then waits for m_lock in _OnReport until
    // Connect lets go.
    m_connected = true;
    return 1;
}

YOSBOOL YIPStreamDeviceImpl::Disconnect()
{
    YDKPtr<YOSThread> thread;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (!m_connected)
            return 1;
        // Cleared under the lock, so of two calls at once only one closes the stream and stops the
        // thread.
        m_connected = false;
        thread = m_thread;
        m_thread.Release();
    }
    // Closing ends the blocked read; the thread then ends by itself.
    m_io->Close();
    // Stopped outside m_lock, which the thread may still need to finish a report in _OnReport.
    if (!thread.IsNull())
        thread->Stop();
    return 1;
}

// Leaving the loop does not clear m_connected; Disconnect does that.
void YIPStreamDeviceImpl::Run()
{
    m_io->SetTimeout(YIP_TRANSFER_TIMEOUT);
    uint8_t report[YIP_REPORT_SIZE];
    YIPMakeVersionQuery(report);
    uint32_t written = 0;
    m_io->Write(report, YIP_REPORT_SIZE, 1, &written);
    for (;;)
    {
        uint32_t read = 0;
        if (m_io->Read(report, 1, YIP_REPORT_SIZE, &read))
            _OnReport(report, read);
        else if (m_io->GetLastError() != kDeviceReadTimedOut)
            break;
    }
}

void YIPStreamDeviceImpl::_OnReport(const uint8_t* report, uint32_t length)
{
    m_reports.fetch_add(1);
    YHD_FIRMWARE_VERSION version;
    if (!YIPReadVersionReply(report, length, &version) || g_oObjectFactory.IsNull())
        return;
    YDKPtr<YOSData> record;
    YDKPtr<YOSList> versions;
    if (!g_oObjectFactory->CreateData(&version, sizeof(version), 0, &record) || record.IsNull() ||
        !g_oObjectFactory->CreateList(&versions) || versions.IsNull())
        return;
    // Filled before it is published: once m_versions points to it, another thread may clone it.
    versions->AddTail(record);
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_versions = versions;
    }
    // m_versions is set by now, so a callback that calls GetVersions finds the new list.
    std::lock_guard<std::mutex> hold(m_callbackLock);
    if (m_callback != nullptr)
        m_callback->VersionsArrived(this);
}
