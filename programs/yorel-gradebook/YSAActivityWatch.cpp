#include "YSAActivityWatch.h"

#include "YDKGlobals.h"

YSAActivityWatch::YSAActivityWatch()
{
    static const int32_t kinds[] = {YVM_SETTINGS_FLAGS, YVM_SETTINGS_BUTTONS_MODE, YVM_SETTINGS_SHOW_SCORE,
                                    YVM_SETTINGS_CAPTURE_IMAGE, YVM_SETTINGS_OWNER};
    YDKPtr<YOSMessageObject> bus;
    if (!g_oMessageFactory.IsNull())
        g_oMessageFactory->CreateMessageObject(L"YVMVoteSettings", YOS_MSGOBJ_CLIENT, this, kinds, 5, &bus);
    std::lock_guard<std::mutex> hold(m_lock);
    m_bus = bus;
}

YSAActivityWatch::~YSAActivityWatch()
{
    // The last Release waits for a callback in progress.
    YDKPtr<YOSMessageObject> bus;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        bus = m_bus;
        m_bus.Release();
    }
    bus.Release();
}

bool YSAActivityWatch::ActivityRuns(std::chrono::milliseconds patience)
{
    YDKPtr<YOSMessageObject> bus;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        bus = m_bus;
    }
    // Without the shared object there is no bus, and no other program polls;
    // the object's own lock is never taken under this one, which its
    // callbacks take.
    if (bus.IsNull())
        return false;
    const bool owned = bus->GetOwnerId() != -1;
    std::unique_lock<std::mutex> hold(m_lock);
    if (!m_bAnswered && !owned)
        return false;
    if (!m_answered.wait_for(hold, patience, [this] { return m_bAnswered; }))
        return true;
    return !m_owner.IsFree();
}

void YSAActivityWatch::ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    YVMOwnerValue value;
    // Only the owner's answers say who holds the activity; requests and
    // plain values are other clients' claims.
    if (kind != YVM_SETTINGS_OWNER || !YVMDecodeOwner(bytes, length, &value) || value.request != YVM_OWNER_ANSWER)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_owner = value.owner;
    m_bAnswered = true;
    m_answered.notify_all();
}

YOSBOOL YSAActivityWatch::GetData(int32_t, YOSData** out)
{
    // A listener publishes nothing.
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

void YSAActivityWatch::OnDisconnected()
{
    // The last answer stands until the owner's state comes again: skipping
    // a renumbering costs nothing, renumbering during a poll does.
}

YOSBOOL YSAActivityWatch::DeserializeEvent(const uint8_t*, uint32_t, YOSEvent** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}
