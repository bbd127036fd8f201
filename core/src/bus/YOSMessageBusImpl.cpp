/*
 * Holds what host and client share: the event caster, starting and stopping the bus thread, and
 * batching of frames. An opened YOSMessageBusBatch raises a depth in thread-local state; while
 * that is above zero, _KeepForBatch collects frames there, and the end of the outermost batch
 * hands them to the flavour's _SendBatch in one call. The state belongs to one thread, so it needs
 * no lock, but a batch must end on the thread that opened it.
 */
#include "YOSMessageBusImpl.h"

#include "YOSMessageBusEvents.h"
#include "YOSMessageBusPacket.h"

#include "YOSEvents.h"
#include "YOSServiceManagerImpl.h"
#include "YOSEventSourceImpl.h"

namespace yosmessagebusimpl
{
// The calling thread's open batch: its bus, depth and frames.
struct Batch
{
    YOSMessageBusCoreImpl* bus = nullptr;
    int depth = 0;
    std::vector<YOSMessageBusPacket*> packets; // retained
};
thread_local Batch t_batch;

uint32_t RegisterBusEventType()
{
    YOSEventFactory* factory = g_pYOSEventFactory.Get();
    return factory != nullptr ? factory->RegisterEventType(&YOS_EVENT_TYPE_MSGBUS) : 0;
}
} // namespace yosmessagebusimpl

YOSMessageBusCoreImpl::YOSMessageBusCoreImpl() : m_nEventType(yosmessagebusimpl::RegisterBusEventType())
{
    if (YOSEventFactory* factory = g_pYOSEventFactory.Get())
        factory->CreateEventSource(static_cast<YOSMessageBus*>(this), nullptr, &m_pCaster);
}

YOSMessageBusCoreImpl::~YOSMessageBusCoreImpl()
{
    YOSSafeRelease(m_pCaster);
    YOSSafeRelease(m_pQueue);
    YOSSafeRelease(m_pThread);
}

YOSBOOL YOSMessageBusCoreImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSMessageBus>(this, id, out);
}

YOSBOOL YOSMessageBusCoreImpl::GetEventCaster(YOSEventSource** out)
{
    return YOSHandOutRetained(m_pCaster, out);
}

void YOSMessageBusCoreImpl::Start()
{
    YOSAddServiceCallback(this);
}

void YOSMessageBusCoreImpl::Stop()
{
    YOSRemoveServiceCallback(this);
    OnServiceStop();
}

bool YOSMessageBusCoreImpl::_IsBusEvent(YOSEvent* event) const
{
    return event != nullptr && YOSEventTypeNumber(event->GetCode()) == m_nEventType;
}

bool YOSMessageBusCoreImpl::_StartThread()
{
    // False also when a thread already exists, so true means that this very call started one.
    if (m_pThread != nullptr)
        return false;
    m_pThread = YOSStartMessageBusThread(this);
    return m_pThread != nullptr;
}

void YOSMessageBusCoreImpl::_StopThread()
{
    if (m_pThread == nullptr)
        return;
    m_pQueue->Push(nullptr);
    m_pThread->Stop();
    YOSSafeRelease(m_pThread);
}

bool YOSMessageBusCoreImpl::_KeepForBatch(YOSMessageBusPacket* packet)
{
    yosmessagebusimpl::Batch& batch = yosmessagebusimpl::t_batch;
    if (batch.bus != this || batch.depth == 0)
        return false;
    packet->Retain();
    batch.packets.push_back(packet);
    return true;
}

void YOSMessageBusCoreImpl::_SendBatchNow()
{
    yosmessagebusimpl::Batch& batch = yosmessagebusimpl::t_batch;
    if (batch.bus != this || batch.packets.empty())
        return;
    // Swapping first leaves the batch empty, so a frame kept during _SendBatch joins a fresh list
    // instead of changing the one being walked.
    std::vector<YOSMessageBusPacket*> packets;
    packets.swap(batch.packets);
    _SendBatch(packets);
    for (YOSMessageBusPacket* packet : packets)
        packet->Release();
}

YOSMessageBusBatch::YOSMessageBusBatch(YOSMessageBus* bus)
{
    yosmessagebusimpl::Batch& batch = yosmessagebusimpl::t_batch;
    YOSMessageBusCoreImpl* core = dynamic_cast<YOSMessageBusCoreImpl*>(bus);
    // A batch on another bus of the thread leaves this one's frames alone.
    if (core == nullptr || (batch.depth > 0 && batch.bus != core))
        return;
    if (batch.depth == 0)
    {
        // Keeps the bus alive until the outermost batch ends; nested batches take no reference of
        // their own.
        core->Retain();
        batch.bus = core;
    }
    ++batch.depth;
    m_bOpened = true;
}

YOSMessageBusBatch::~YOSMessageBusBatch()
{
    yosmessagebusimpl::Batch& batch = yosmessagebusimpl::t_batch;
    // A batch that never opened must not touch the depth. With two nested, the inner end takes it
    // from 2 to 1 and returns; the outer reaches 0 and sends.
    if (!m_bOpened || --batch.depth > 0)
        return;
    YOSMessageBusCoreImpl* core = batch.bus;
    // Must run before batch.bus is cleared, or _SendBatchNow would return without sending. The
    // release comes last because it may drop the final reference.
    core->_SendBatchNow();
    batch.bus = nullptr;
    core->Release();
}
