#include "YOSSocketFactoryImpl.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "YOSSocketIOImpl.h"
#include "YOSSocketImpl.h"

namespace yossocketfactoryimpl
{
// A new socket with one integer option set to 1. Descriptors are not
// inherited by the programs this process starts.
YOSBOOL CreateSocket(int type, int protocol, int option, YOSSocket** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        return 0;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, option, &on, sizeof(on));
    *out = new YOSSocketImpl(fd);
    return 1;
}
} // namespace yossocketfactoryimpl

YOSBOOL YOSSocketFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSSocketFactory>(this, id, out);
}

YOSBOOL YOSSocketFactoryImpl::CreateStreamSocket(YOSSocket** out)
{
    return yossocketfactoryimpl::CreateSocket(SOCK_STREAM, IPPROTO_TCP, SO_KEEPALIVE, out);
}

YOSBOOL YOSSocketFactoryImpl::CreateDatagramSocket(YOSSocket** out)
{
    return yossocketfactoryimpl::CreateSocket(SOCK_DGRAM, IPPROTO_UDP, SO_BROADCAST, out);
}

YOSBOOL YOSSocketFactoryImpl::CreateSocketIO(YOSSocket* socket, YOSIO** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (socket == nullptr)
        return 0;
    *out = new YOSSocketIOImpl(socket);
    return 1;
}
