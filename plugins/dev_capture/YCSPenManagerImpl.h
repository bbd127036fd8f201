// The registry of the pens of a process: lists them by flags, announces
// pens that come and go, re-posts every pen change on its own source and, in
// the owner process, saves a pen after each change. Its lock is re-entrant:
// a pen made under it registers under it.
#pragma once

#include <vector>

#include "YCSCaptureGlobals.h"

class YCSPenCoreImpl;

class YCSPenManagerImpl final : public YCSCounted<YCSPenManager>, public YOSEventListenerCallback
{
public:
    YCSPenManagerImpl();
    bool IsReady() const { return !m_oEventSource.IsNull() && !m_oLock.IsNull(); }

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetPens(uint32_t required, uint32_t excluded, YOSList** out) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override { return YCSHandOut(m_oEventSource.Get(), out); }

    // Every event of every registered pen's source, on the host's thread.
    void OnEvent(YOSEvent* event) override;

    // The pen gets its instance number, the listener and two references.
    void RegisterPen(YCSPenCoreImpl* pen);
    // False when the pen is not registered or is held again meanwhile.
    bool UnregisterPen(YCSPenCoreImpl* pen);

    // The registered pen of the kind and identity, retained, else a new one.
    YCSPen* MakePen(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon);
    YCSStylus* MakeStylus(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon, uint32_t stylusId,
                          uint32_t color, float width);
    YCSEraser* MakeEraser(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon, float size);

    // The registered pens, retained, or null.
    YCSPen* FindPen(uint32_t penId, uint32_t subId);
    YCSStylus* FindStylus(uint32_t penId, uint32_t subId, uint32_t stylusId);
    YCSEraser* FindEraser(uint32_t penId, uint32_t subId, float size);

    // At the module's shutdown: lets go of every pen still registered.
    void Shutdown();

private:
    ~YCSPenManagerImpl() override;
    // Under the lock: the first registered pen of the kind matching `same`.
    template <class Same> YCSPenCoreImpl* _Find(uint32_t penType, uint32_t penId, uint32_t subId, Same same);
    void _Unsubscribe(YCSPenCoreImpl* pen);
    // The listed pen the event is about, from its own source, retained, and
    // its core; null when it is not listed.
    YDKPtr<YCSPen> _HoldListed(YOSEvent* event, YCSPenCoreImpl** core);

    YDKPtr<YOSEventSource> m_oEventSource;
    YDKPtr<YOSEventListener> m_oListener;
    // The list's reference and the manager's hold on each.
    std::vector<YCSPenCoreImpl*> m_pens;
    YDKPtr<YOSThreadSync> m_oLock;
    uint32_t m_nNextInstance = 0;
};
