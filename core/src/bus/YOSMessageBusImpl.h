// The two flavours of the process's message bus: the host (the process that
// created the core with flag bit 0) and the client (every other process).
// Both register the bus event type while they are constructed, before the
// core's own types, so that it is number 0 in every process. Listening,
// connecting and the message traffic come with the bus code.
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSMessageBus.h"

// What the two flavours share: the bus interface and the bus event type.
class YOSMessageBusCoreImpl : public YOSMessageBus
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSMessageBusCoreImpl();
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    uint32_t GetEventType() const { return m_nEventType; }

private:
    const uint32_t m_nEventType;
};

class YOSMessageBusHost final : public YOSMessageBusCoreImpl
{
public:
    // Called by the core's construction and shutdown.
    void Start() {}
    void Stop() {}
};

class YOSMessageBusClient final : public YOSMessageBusCoreImpl
{
public:
    void Start() {}
    void Stop() {}
};
