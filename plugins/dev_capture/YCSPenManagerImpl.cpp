/*
 * Keeps the list of live pens, so that one set of ids leads to one shared object, and relays the
 * pens' events. The Make methods look for a pen and construct it under one lock; the constructor
 * calls back into RegisterPen, which lists the pen and subscribes the manager's listener to its
 * source. Events then arrive in OnEvent, which passes them to the message device, fires them again
 * on the manager's own source and saves changed pens in the owner process. A pen leaves through
 * UnregisterPen, called from its own Release, or all pens leave together in Shutdown.
 */
#include "YCSPenManagerImpl.h"

#include <algorithm>

#include "YCSMessageDevice.h"
#include "YCSPenImpl.h"
#include "YDKLog.h"

namespace ycspenmanager
{
// The pen as the interface asked for, retained; null for null.
template <class T> T* Handed(YCSPenCoreImpl* pen)
{
    if (pen == nullptr)
        return nullptr;
    T* out = nullptr;
    pen->GetPen()->QueryInterface(YOSIdOf<T>(), reinterpret_cast<void**>(&out));
    return out;
}
} // namespace ycspenmanager

YCSPenManagerImpl::YCSPenManagerImpl()
{
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadSync(&m_oLock);
    if (!g_oEventFactory.IsNull())
    {
        g_oEventFactory->CreateEventSource(static_cast<YCSPenManager*>(this), nullptr, &m_oEventSource);
        g_oEventFactory->CreateEventListener(this, 0, &m_oListener);
    }
}

// Harmless after an earlier Shutdown, which has left the list empty.
YCSPenManagerImpl::~YCSPenManagerImpl()
{
    Shutdown();
}

YOSBOOL YCSPenManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCSPenManager>(this, id, out);
}

YOSBOOL YCSPenManagerImpl::GetPens(uint32_t required, uint32_t excluded, YOSList** out)
{
    YDKScopedLock lock(m_oLock);
    return YCSListMatching(
        m_pens, required, excluded, [](YCSPenCoreImpl* pen) { return pen->GetFlags(); },
        [](YCSPenCoreImpl* pen) { return pen->GetPen(); }, out);
}

// Runs without the manager's lock except inside _HoldListed, so forwarding, listeners and the
// registry write do not block other users of the list. The local reference keeps the raw core
// pointer valid to the end.
void YCSPenManagerImpl::OnEvent(YOSEvent* event)
{
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != g_nYCSPenEventType)
        return;
    // As for devices: an event taken before the pen's removal may come from
    // a new source at the old one's address; only a listed pen, held, counts.
    YCSPenCoreImpl* core = nullptr;
    YDKPtr<YCSPen> pen = _HoldListed(event, &core);
    if (pen.IsNull())
        return;
    if (std::shared_ptr<YCSMessageDevice> messages = YCSMessageDeviceInUse())
        messages->ForwardPenEvent(event);
    // Keeps the event's code but always puts it in the change group, whatever group the pen's own
    // event had.
    YCSFirePenEvent(m_oEventSource, pen, (YCS_EVENT_GROUP_CHANGE << 8) | YOSEventCode(id));
    if (YOSEventGroup(id) == YCS_EVENT_GROUP_CHANGE && g_bYCSOwner && core->GetPenType() <= YCS_PEN_ERASER)
        core->Save();
}

// Source and pen must both match one list entry. The pen is taken hold of under the lock, so
// UnregisterPen cannot remove it between the match and the hold. With no match, the core pointer
// is left untouched.
YDKPtr<YCSPen> YCSPenManagerImpl::_HoldListed(YOSEvent* event, YCSPenCoreImpl** core)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr)
        return {};
    void* const sender = YOSEventSender(record);
    void* const about = YOSEventData(record);
    YDKPtr<YCSPen> held;
    YDKScopedLock lock(m_oLock);
    for (YCSPenCoreImpl* pen : m_pens)
    {
        if (pen->GetSource() == sender && pen->GetPen() == about)
        {
            held.Assign(pen->GetPen());
            *core = pen;
            break;
        }
    }
    return held;
}

void YCSPenManagerImpl::RegisterPen(YCSPenCoreImpl* pen)
{
    YDKScopedLock lock(m_oLock);
    pen->SetInstanceNumber(m_nNextInstance++);
    // One reference for the list entry and one for the hold that later goes to the removed event.
    // With the subscription and the maker's own reference, a new pen stands at four.
    pen->Retain();
    pen->Retain();
    m_pens.push_back(pen);
    YDKPtr<YOSEventHost> host = YCSCurrentEventHost();
    if (host.IsNull() || !host->AddSource(pen->GetSource(), m_oListener))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Pen 0x%08X: no event host to listen to it\n", pen->GetPenID());
    YCSFirePenEvent(m_oEventSource, pen->GetPen(), YCS_PEN_ADDED);
}

bool YCSPenManagerImpl::UnregisterPen(YCSPenCoreImpl* pen)
{
    {
        YDKScopedLock lock(m_oLock);
        auto found = std::find(m_pens.begin(), m_pens.end(), pen);
        if (found == m_pens.end())
            return false;
        // Asked by the releasing holder, whose reference is still counted:
        // found and held again meanwhile, the pen stays.
        if (pen->GetReferenceCount() > 4)
        {
            pen->ReturnRemoval();
            return false;
        }
        m_pens.erase(found);
    }
    YCSPen* outer = pen->GetPen();
    // Drops the list entry's reference. From four, this leaves three, the unsubscription two, and
    // the removed event's release trigger takes over the hold, leaving the releasing holder's own.
    outer->Release();
    // Outside the lock: the unsubscription waits for a call of the listener
    // in progress, which takes the lock to find its pen.
    _Unsubscribe(pen);
    // The hold goes to the removed event, which keeps the pen alive until
    // every listener has let go of it.
    YCSPostObjectEvent(m_oEventSource, g_nYCSPenEventType, YCS_PEN_REMOVED, outer, new YCSReleaseTrigger(outer));
    return true;
}

void YCSPenManagerImpl::_Unsubscribe(YCSPenCoreImpl* pen)
{
    YDKPtr<YOSEventHost> host = YCSCurrentEventHost();
    if (!host.IsNull())
        host->RemoveSource(pen->GetSource(), m_oListener);
}

// The caller must hold the lock, and the result carries no reference. The type is tested before
// same is called, which is what makes the downcasts in the callers' lambdas valid.
template <class Same>
YCSPenCoreImpl* YCSPenManagerImpl::_Find(uint32_t penType, uint32_t penId, uint32_t subId, Same same)
{
    for (YCSPenCoreImpl* pen : m_pens)
        if (pen->GetPenType() == penType && pen->GetPenID() == penId && pen->GetSubID() == subId && same(pen))
            return pen;
    return nullptr;
}

YCSPen* YCSPenManagerImpl::FindPen(uint32_t penId, uint32_t subId)
{
    // Held until Handed has taken its reference, so the pen cannot leave the list in between.
    YDKScopedLock lock(m_oLock);
    return ycspenmanager::Handed<YCSPen>(_Find(YCS_PEN_GENERIC, penId, subId, [](YCSPenCoreImpl*) { return true; }));
}

YCSStylus* YCSPenManagerImpl::FindStylus(uint32_t penId, uint32_t subId, uint32_t stylusId)
{
    YDKScopedLock lock(m_oLock);
    return ycspenmanager::Handed<YCSStylus>(_Find(YCS_PEN_STYLUS, penId, subId, [stylusId](YCSPenCoreImpl* pen) {
        return static_cast<YCSStylusImpl*>(static_cast<YCSPenBase<YCSStylus>*>(pen))->GetStylusID() == stylusId;
    }));
}

YCSEraser* YCSPenManagerImpl::FindEraser(uint32_t penId, uint32_t subId, float size)
{
    YDKScopedLock lock(m_oLock);
    return ycspenmanager::Handed<YCSEraser>(_Find(YCS_PEN_ERASER, penId, subId, [size](YCSPenCoreImpl* pen) {
        // An exact comparison, in line with the registry key made from the size's bits: 0.5 and
        // 0.5001 are two erasers.
        return static_cast<YCSEraserImpl*>(static_cast<YCSPenBase<YCSEraser>*>(pen))->GetSize() == size;
    }));
}

YCSPen* YCSPenManagerImpl::MakePen(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon)
{
    // Covers both the search and the construction, or two threads could each make the same pen.
    // FindPen and RegisterPen take the lock again on this thread, so it has to be recursive.
    YDKScopedLock lock(m_oLock);
    if (YCSPen* found = FindPen(penId, subId))
        return found;
    return new YCSPenImpl(penId, subId, flags, icon);
}

YCSStylus* YCSPenManagerImpl::MakeStylus(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon,
                                         uint32_t stylusId, uint32_t color, float width)
{
    YDKScopedLock lock(m_oLock);
    if (YCSStylus* found = FindStylus(penId, subId, stylusId))
        return found;
    return new YCSStylusImpl(penId, subId, flags, icon, stylusId, color, width);
}

YCSEraser* YCSPenManagerImpl::MakeEraser(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon, float size)
{
    YDKScopedLock lock(m_oLock);
    if (YCSEraser* found = FindEraser(penId, subId, size))
        return found;
    return new YCSEraserImpl(penId, subId, flags, icon, size);
}

void YCSPenManagerImpl::Shutdown()
{
    std::vector<YCSPenCoreImpl*> pens;
    {
        YDKScopedLock lock(m_oLock);
        // Emptying the list first makes an event still in progress find no pen. The rest runs
        // outside the lock because unsubscribing waits for a listener call that may need it.
        pens.swap(m_pens);
    }
    for (YCSPenCoreImpl* pen : pens)
    {
        // No unregistration any more: the manager drops its references itself.
        pen->ClaimRemoval();
        _Unsubscribe(pen);
    }
    for (YCSPenCoreImpl* pen : pens)
    {
        YCSPen* outer = pen->GetPen();
        // These two releases match the two Retain calls in RegisterPen; a pen still held elsewhere
        // lives on until its last holder lets go. No removed event is posted on this path.
        outer->Release();
        outer->Release();
    }
}
