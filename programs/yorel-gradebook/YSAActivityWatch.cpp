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

bool YSAActivityWatch::ActivityRuns()
{
    std::lock_guard<std::mutex> hold(m_lock);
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
