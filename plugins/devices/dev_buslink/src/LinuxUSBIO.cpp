/*
 * Finds a capture device on the bus, claims it for this process and moves packets through its two
 * endpoints. OpenDevice tries the keys from _GetDevicePool in turn, opening with _FindDevice and
 * checking with _LocateEndpoints. After that the reader thread comes in through _Read and writers
 * through _Write; both share m_handleLock, which open, reset and release take alone. m_valid
 * mirrors the endpoints for checks made without that lock, so _NoteValid has to follow a change to
 * them.
 */
#include <cwchar>

#include "YBSHardware.h"
#include "YBSUSBIO.h"
#include "YDKGlobals.h"

namespace
{
// Keys are "%d %d" of two numbers below 256.
constexpr size_t kKeyLength = 16;
// Below the log record's text size (512 bytes with its end), so the short
// form is never cut where the wide one would be.
constexpr size_t kShortTrafficLine = 256;

std::wstring DeviceKey(int bus, int address)
{
    wchar_t key[kKeyLength + 1];
    // Bus 1, address 12 gives "1 12", the form that _FindDevice scans back into two numbers.
    std::swprintf(key, kKeyLength + 1, L"%d %d", bus, address);
    return key;
}

// A traffic line short enough for one log record, written as narrow text:
// the same line as YBSFormatTraffic gives, without the wide formatting and
// its conversion, which cost more than the transfer itself. False when the
// line would be longer.
bool LogShortTraffic(const void* object, const wchar_t* prefix, const uint8_t* bytes, size_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    char text[kShortTrafficLine];
    size_t at = 0;
    for (; prefix[at] != 0; ++at)
    {
        // A prefix that is too long or not plain ASCII is left to the wide form.
        if (at + 1 >= sizeof(text) || prefix[at] > 0x7F)
            return false;
        text[at] = char(prefix[at]);
    }
    // A byte takes three characters, plus one for the end. After the prefix "Rx: " 83 bytes need 4
    // + 249 + 1 = 254 and fit; 84 need 257 and go to the wide form.
    if (at + 3 * count + 1 > sizeof(text))
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        text[at++] = digits[bytes[i] >> 4];
        text[at++] = digits[bytes[i] & 0xF];
        text[at++] = ' ';
    }
    text[at] = 0;
    if (YOSDebug* logger = g_oDebug.Get())
        logger->Log(YOSSourceBaseName(__FILE__), __LINE__, "LogTraffic", YOS_LOG_STATUS, YOS_LOG_FLAG_SHARED, 0, object,
                    text);
    // Also true without a logger, so the caller does not format the line a second time for
    // nothing.
    return true;
}

void LogTraffic(const void* object, const wchar_t* prefix, const uint8_t* bytes, size_t count)
{
    if (LogShortTraffic(object, prefix, bytes, count))
        return;
    const std::wstring line = YBSFormatTraffic(prefix, bytes, count);
    YDK_LOG(YOS_LOG_STATUS, object, L"%ls", line.c_str());
}
} // namespace

LinuxUSBIO::~LinuxUSBIO()
{
    // Close joins the reader and calls virtual methods of this class, so it has to run here: in
    // the base destructor these overrides would be gone.
    if (IsOpen())
        Close();
    _ReleaseDevice();
}

bool LinuxUSBIO::IsValid()
{
    return m_valid.load();
}

void LinuxUSBIO::_NoteValid()
{
    m_valid.store(m_device.rxEndpoint >= 0 && m_device.txEndpoint >= 0);
}

std::vector<std::wstring> LinuxUSBIO::_GetDevicePool()
{
    std::vector<std::wstring> pool;
    std::vector<YBSUsbDeviceInfo> list;
    if (m_device.Usb()->GetDeviceList(&list) <= 0)
        YDK_LOG(YOS_LOG_ERROR, this, L"Unable to get device list");
    for (const YBSUsbDeviceInfo& device : list)
        if (device.descriptorRead && device.vendor == YBS_HARDWARE_VENDOR_ID &&
            device.product == YBS_PRODUCT_USB_CAPTURE)
            pool.push_back(DeviceKey(device.bus, device.address));
    return pool;
}

bool LinuxUSBIO::OpenDevice(std::wstring* key, uint32_t* packetSize)
{
    if (IsValid() || !m_device.HasContext())
        return false;
    std::unique_lock<std::shared_mutex> hold(m_handleLock);
    for (const std::wstring& candidate : _GetDevicePool())
    {
        // Claimed first, so that two streams opening at once never take
        // the same device.
        if (!YBSTryClaimDevice(candidate))
            continue;
        // A device that cannot be opened gives its claim back and the search goes on, whereas one
        // without usable endpoints ends the search below.
        if (!_FindDevice(candidate))
        {
            YBSUnclaimDevice(candidate);
            continue;
        }
        if (!_LocateEndpoints())
        {
            _NoteValid();
            // _ReleaseDevice takes this lock itself, and a shared_mutex is not recursive: calling
            // it with the lock held would deadlock. It gives the claim back too.
            hold.unlock();
            _ReleaseDevice();
            return false;
        }
        _NoteValid();
        *key = m_key;
        *packetSize = m_device.rxPacketSize;
        return true;
    }
    return false;
}

bool LinuxUSBIO::_FindDevice(const std::wstring& key)
{
    int bus = -1, address = -1;
    if (std::swscanf(key.c_str(), L"%d %d", &bus, &address) != 2 || !m_device.Open(bus, address, key, this))
        return false;
    // Set after a successful open, as _ReleaseDevice and ResetDevice give back the claim under
    // this key.
    m_key = key.substr(0, kKeyLength);
    return true;
}

bool LinuxUSBIO::_LocateEndpoints()
{
    if (!m_device.LocateEndpoints(this))
        return false;
    // A packet size of 0 would leave the ring without room.
    if (m_device.rxEndpoint < 0 || m_device.txEndpoint < 0 || m_device.rxPacketSize == 0 ||
        m_device.txPacketSize == 0)
    {
        // Both go to -1 together, so that _NoteValid, _Read and _Write all see the device as
        // unusable even if one endpoint was found.
        m_device.rxEndpoint = m_device.txEndpoint = -1;
        YDK_LOG(YOS_LOG_ERROR, this, L"No valid devices in LocateEndpoints");
        return false;
    }
    return true;
}

void LinuxUSBIO::_ReleaseDevice()
{
    std::unique_lock<std::shared_mutex> hold(m_handleLock);
    // Makes a second call harmless: the claim is not given back again, when another stream may
    // hold the same key.
    if (!m_device.IsOpen())
        return;
    m_device.Release();
    _NoteValid();
    YBSUnclaimDevice(m_key);
}

bool LinuxUSBIO::CloseDevice()
{
    if (!IsValid())
        return false;
    _ReleaseDevice();
    return true;
}

bool LinuxUSBIO::ResetDevice()
{
    std::unique_lock<std::shared_mutex> hold(m_handleLock);
    // Before the lock goes, whichever way this ends.
    struct Note
    {
        LinuxUSBIO* self;
        // Declared after the lock, so destroyed before it: m_valid is stored while transfers are
        // still shut out.
        ~Note() { self->_NoteValid(); }
    } note{this};
    if (!m_device.IsOpen())
        return true;
    m_device.Usb()->ResetDevice(m_device.Handle());
    m_device.Release();
    YBSUnclaimDevice(m_key);
    const std::wstring key = m_key;
    // The claim was free for a moment; if another stream took it, the reset fails and this stream
    // is left without a device.
    if (!YBSTryClaimDevice(key))
        return false;
    if (_FindDevice(key) && _LocateEndpoints())
        return true;
    m_device.Release();
    YBSUnclaimDevice(key);
    return false;
}

YBSUSBIO::Transfer LinuxUSBIO::_Read(uint8_t* buffer, uint32_t length, uint32_t* received)
{
    *received = 0;
    // The state lock is never taken under the handle lock.
    const unsigned int slice = _Slice();
    std::shared_lock<std::shared_mutex> hold(m_handleLock);
    if (m_device.rxEndpoint < 0)
        return Transfer::Failed;
    int moved = 0;
    const int result = m_device.Transfer(uint8_t(m_device.rxEndpoint), buffer,
                                         int(std::min(length, m_device.rxPacketSize)), &moved, slice);
    if (result == YBS_USB_ERROR_NO_DEVICE || result == YBS_USB_ERROR_PIPE)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Error: %ls", YBSUsbErrorName(result));
        if (result == YBS_USB_ERROR_NO_DEVICE)
            return Transfer::Failed;
        // A halted endpoint is cleared; the read fails once and the stream
        // goes on.
        m_device.Usb()->ClearHalt(m_device.Handle(), uint8_t(m_device.rxEndpoint));
        return Transfer::Halted;
    }
    // A time-out is no failure here: it ends as Done with what arrived, and on 0 bytes Run keeps
    // the request and reads again.
    if ((result != YBS_USB_SUCCESS && result != YBS_USB_ERROR_TIMEOUT) || moved < 0)
        return Transfer::Failed;
    // The traffic line follows in _Received, after the bytes are handed on.
    *received = uint32_t(moved);
    return Transfer::Done;
}

void LinuxUSBIO::_Received(const uint8_t* bytes, uint32_t count)
{
    if (count > 0)
        LogTraffic(this, L"Rx: ", bytes, count);
}

YBSUSBIO::Transfer LinuxUSBIO::_Write(const uint8_t* data, uint32_t length, uint32_t* written)
{
    *written = 0;
    LogTraffic(this, L"Tx: ", data, length);
    if (length == 0)
        return Transfer::Done;
    const unsigned int slice = _Slice();
    std::shared_lock<std::shared_mutex> hold(m_handleLock);
    if (m_device.txEndpoint < 0)
        return Transfer::Failed;
    std::vector<uint8_t> chunk;
    int retries = YBS_USB_WRITE_RETRIES;
    while (*written < length)
    {
        // Looked at before every transfer, so that Close waits for the one under way and not for
        // the remaining packets and retries.
        if (Stopping())
            return Transfer::Failed;
        // One packet at a time: 20 bytes to an endpoint of 8-byte packets go out as 8, 8 and 4.
        const uint32_t size = std::min(length - *written, m_device.txPacketSize);
        chunk.assign(data + *written, data + *written + size);
        int moved = 0;
        const int result = m_device.Transfer(uint8_t(m_device.txEndpoint), chunk.data(), int(size), &moved, slice);
        if (result == YBS_USB_ERROR_TIMEOUT && moved <= 0)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Error: %ls", YBSUsbErrorName(result));
            // With 5 retries the sixth time-out in a row gives up, after about 600 ms at a slice
            // of 100 ms. A time-out that moved some bytes counts as progress instead.
            if (retries == 0)
                return Transfer::TimedOut;
            --retries;
            continue;
        }
        if (result == YBS_USB_ERROR_NO_DEVICE)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Error: %ls", YBSUsbErrorName(result));
            return Transfer::Failed;
        }
        if (result == YBS_USB_ERROR_PIPE)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Error: %ls", YBSUsbErrorName(result));
            m_device.Usb()->ClearHalt(m_device.Handle(), uint8_t(m_device.txEndpoint));
            return Transfer::Halted;
        }
        if ((result != YBS_USB_SUCCESS && result != YBS_USB_ERROR_TIMEOUT) || moved < 0)
            return Transfer::Failed;
        // A successful transfer of nothing ends the write early as Done; Write then reports the
        // elements sent so far.
        if (moved == 0)
        {
            YDK_LOG(YOS_LOG_TRACE, this, L"Tx: --");
            return Transfer::Done;
        }
        *written += uint32_t(moved);
        // Progress restores the full allowance, so the limit applies to consecutive time-outs and
        // not to the whole write.
        retries = YBS_USB_WRITE_RETRIES;
    }
    return Transfer::Done;
}
