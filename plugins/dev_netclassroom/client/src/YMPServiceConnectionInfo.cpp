/*
 * Holds the protocol a service currently talks over, together with the handler registered on it.
 * Attach swaps both under m_lock and registers the handler once the lock is released; Detach and
 * DetachFrom take the protocol away again. The getters copy shared pointers out under the same
 * lock, so a caller goes on working with its own copy. PostToMain picks the thread for a call from
 * the executor state that SetExecutor stores.
 */
#include "YMPServiceConnectionInfo.h"

#include "YMPProtocolHandlers.h"

YMPServiceConnectionInfo::YMPServiceConnectionInfo(bool primary, uint16_t serviceFlag,
                                                   const YMPProtocolHandlerPtr& handler)
    : m_bPrimary(primary), m_nServiceFlag(serviceFlag), m_handler(handler)
{
}

YMPServiceConnectionInfo::~YMPServiceConnectionInfo()
{
    m_protocol.reset();
    m_handler.reset();
}

void YMPServiceConnectionInfo::Attach(const YMPProtocolPtr& protocol)
{
    YMPProtocolHandlerPtr handler;
    YMPProtocolPtr previous;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A handler that has already served a protocol is replaced by a new one with the same ID
        // and side. If the factory returns null, the old handler stays and is only reset.
        if (m_bHandlerUsed)
        {
            if (YMPProtocolHandlerPtr fresh =
                    YMPCreateProtocolHandler(m_handler->GetProtocol()->GetProtocolID(), m_handler->GetSide()))
                m_handler = fresh;
        }
        m_handler->Reset();
        m_bHandlerUsed = protocol != nullptr;
        previous.swap(m_protocol);
        m_protocol = protocol;
        handler = m_handler;
    }
    // Outside the record's lock: the protocol takes its own.
    if (protocol)
        protocol->AddProtocolHandler(handler);
}

void YMPServiceConnectionInfo::Detach()
{
    // Declared before the lock and so destroyed after it: if this is the last reference, the
    // protocol's destructor runs without m_lock held.
    YMPProtocolPtr previous;
    std::lock_guard<std::mutex> lock(m_lock);
    previous.swap(m_protocol);
}

void YMPServiceConnectionInfo::DetachFrom(const YMPProtocolPtr& protocol)
{
    YMPProtocolPtr previous;
    std::lock_guard<std::mutex> lock(m_lock);
    // A late call for an old protocol leaves a newer one attached.
    if (m_protocol == protocol)
        previous.swap(m_protocol);
}

void YMPServiceConnectionInfo::GetProtocol(YMPProtocolPtr& protocol)
{
    std::lock_guard<std::mutex> lock(m_lock);
    protocol = m_protocol;
}

uint32_t YMPServiceConnectionInfo::GetNegotiatedVersion()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_protocol ? m_handler->GetNegotiatedVersion() : 0;
}

YMPProtocolHandlerPtr YMPServiceConnectionInfo::GetHandler()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_handler;
}

void YMPServiceConnectionInfo::SetExecutor(const boost::shared_ptr<YMPMainThreadExecution>& executor)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_executor = executor;
    m_bOwned = true;
}

void YMPServiceConnectionInfo::PostToMain(const YMPMainThreadExecution::Call& call)
{
    boost::shared_ptr<YMPMainThreadExecution> executor;
    bool owned = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        owned = m_bOwned;
        executor = m_executor.lock();
    }
    // m_bOwned tells "no executor was ever set" from "the executor set has since gone". The first
    // falls back to the current one or a direct call; the second drops the call.
    if (!owned)
        executor = YMPMainThreadExecution::Current();
    else if (!executor)
        return;
    if (executor)
        executor->Post(call);
    else
        call();
}
