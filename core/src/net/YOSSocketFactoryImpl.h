// The process's socket factory: IPv4 stream and datagram sockets and streams
// over them. Safe from any thread.
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSSocket.h"

class YOSSocketFactoryImpl final : public YOSSocketFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateStreamSocket(YOSSocket** out) override;
    YOSBOOL CreateDatagramSocket(YOSSocket** out) override;
    YOSBOOL CreateSocketIO(YOSSocket* socket, YOSIO** out) override;
};
