// The event target of a synchronizer's received changes: each posted event
// reaches the page view as the remote change it describes. Events are
// handed on as they are posted, on the posting (GTK) thread.
#pragma once

#include <cstdint>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YSASinglePageWindow.h"
#include "yom/YOMInteraction.h"

class YMPRemoteChangeRelay final : public YOSEventSourceCallback
{
public:
    explicit YMPRemoteChangeRelay(YSASinglePageWindow* view) : m_pView(view)
    {
        g_oEventFactory->CreateEventSource(nullptr, this, &m_target);
    }
    ~YMPRemoteChangeRelay() override { m_target.Release(); }
    YMPRemoteChangeRelay(const YMPRemoteChangeRelay&) = delete;
    YMPRemoteChangeRelay& operator=(const YMPRemoteChangeRelay&) = delete;

    YOSEventSource* GetTarget() const { return m_target.Get(); }
    uint32_t GetRelayed() const { return m_nRelayed; }

    YOSBOOL OnPost(YOSEvent* event) override
    {
        YOMObject* first = static_cast<YOMObject*>(YOMEventValue(event, 1));
        void* second = YOMEventValue(event, 2);
        const uint32_t number = uint32_t(reinterpret_cast<uintptr_t>(second));
        ++m_nRelayed;
        switch (event->GetCode() & 0xFFFFu)
        {
        case YOM_EVENT_OBJECT_CHANGED:
            m_pView->ApplyRemoteObjectChanged(first);
            break;
        case YOM_EVENT_METADATA_CHANGED:
            if (second != nullptr)
                m_pView->ApplyRemoteMetadataChanged(first, static_cast<const wchar_t*>(second));
            break;
        case YOM_EVENT_CHILD_ADDED:
            m_pView->ApplyRemoteObjectAdded(
                first, static_cast<YOMObject*>(second),
                uint32_t(reinterpret_cast<uintptr_t>(YOMEventValue(event, 3))));
            break;
        case YOM_EVENT_CHILD_REMOVED:
            m_pView->ApplyRemoteObjectRemoved(static_cast<YOMObject*>(second), first);
            break;
        case YOM_EVENT_ANIMATION_STARTED:
            m_pView->ApplyRemoteAnimation(first, number);
            break;
        case YOM_EVENT_SELECTION_SYNC:
            // The view's list parameter stands for the group of the
            // selected objects.
            m_pView->MirrorSelection(first, number);
            break;
        default:
            --m_nRelayed;
            break;
        }
        return 1;
    }

private:
    YSASinglePageWindow* m_pView;
    YDKPtr<YOSEventSource> m_target;
    uint32_t m_nRelayed = 0;
};
