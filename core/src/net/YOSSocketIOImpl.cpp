#include "YOSSocketIOImpl.h"

#include <cwchar>

#include "YOSIOCommon.h"
#include "YOSSocket.h"
#include "YOSValueObjects.h"

YOSSocketIOImpl::YOSSocketIOImpl(YOSSocket* socket) : m_pSocket(socket)
{
    if (m_pSocket != nullptr)
        m_pSocket->Retain();
}

YOSSocketIOImpl::~YOSSocketIOImpl()
{
    if (m_pSocket != nullptr)
        Close();
}

YOSBOOL YOSSocketIOImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSIO>(this, id, out);
}

YOSBOOL YOSSocketIOImpl::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    wchar_t name[32] = L"";
    uint32_t address = 0;
    uint32_t port = 0;
    if (m_pSocket != nullptr && m_pSocket->GetLocalAddress(&address, &port))
        std::swprintf(name, sizeof(name) / sizeof(name[0]), L"%d.%d.%d.%d:%u", (address >> 24) & 0xFF,
                      (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF, port);
    *out = new YOSStringImpl(name);
    return 1;
}

YOSBOOL YOSSocketIOImpl::_NotSupported()
{
    return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
}

YOSBOOL YOSSocketIOImpl::_FailFromSocket()
{
    switch (m_pSocket->GetLastError())
    {
    case YOS_SOCKET_ERROR_NONE:
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NONE);
    case YOS_SOCKET_ERROR_CLOSED:
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    case YOS_SOCKET_ERROR_UNSUPPORTED:
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
    default:
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    }
}

YOSBOOL YOSSocketIOImpl::Open(const wchar_t*, uint32_t)
{
    return _NotSupported();
}

YOSBOOL YOSSocketIOImpl::Close()
{
    if (m_pSocket == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    YOSSafeRelease(m_pSocket);
    return 1;
}

YOSBOOL YOSSocketIOImpl::Lock()
{
    return _NotSupported();
}

YOSBOOL YOSSocketIOImpl::Unlock()
{
    return _NotSupported();
}

YOSBOOL YOSSocketIOImpl::Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead)
{
    YOSIOStoreCount(countRead, 0);
    if (m_pSocket == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    uint32_t bytes = 0;
    if (elementSize == 0 || !YOSIOByteCount(elementSize, count, &bytes) || bytes > INT32_MAX)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    int32_t received = 0;
    if (!m_pSocket->Receive(buffer, static_cast<int32_t>(bytes), &received))
        return _FailFromSocket();
    YOSIOStoreCount(countRead, static_cast<uint32_t>(received) / elementSize);
    return 1;
}

YOSBOOL YOSSocketIOImpl::Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten)
{
    YOSIOStoreCount(countWritten, 0);
    if (m_pSocket == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    uint32_t bytes = 0;
    if (elementSize == 0 || !YOSIOByteCount(elementSize, count, &bytes) || bytes > INT32_MAX)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    int32_t sent = 0;
    if (!m_pSocket->Send(data, static_cast<int32_t>(bytes), &sent))
        return _FailFromSocket();
    YOSIOStoreCount(countWritten, static_cast<uint32_t>(sent) / elementSize);
    return 1;
}

YOSBOOL YOSSocketIOImpl::SeekForward(uint32_t, uint32_t*)
{
    return _NotSupported();
}

YOSBOOL YOSSocketIOImpl::SeekBackward(uint32_t, uint32_t*)
{
    return _NotSupported();
}

YOSBOOL YOSSocketIOImpl::GetPosition(uint32_t*)
{
    return _NotSupported();
}

YOSBOOL YOSSocketIOImpl::SetPosition(uint32_t)
{
    return _NotSupported();
}

YOSBOOL YOSSocketIOImpl::Flush()
{
    return _NotSupported();
}

YOSBOOL YOSSocketIOImpl::GetSize(uint32_t*)
{
    return _NotSupported();
}
