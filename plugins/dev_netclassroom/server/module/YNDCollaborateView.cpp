/*
 * Ties one device's tablet to the page view of a lesson for as long as the object lives. The
 * constructor builds a listener, a hidden window and an event manager, subscribes to the device's
 * event source and then hands the tablet the document; the destructor starts with the tablet and
 * then takes the rest apart. In between, OnEvent offers each event to the event manager first and
 * passes the remaining object events to _Apply, which calls the view's matching ApplyRemote
 * method.
 */
#include "YNDCollaborateView.h"

#include "YDKEventManager.h"
#include "YDKGlobals.h"
#include "YDKInterfaces.h"
#include "YNDGlobals.h"
#include "YOMView.h"
#include "yom/YOMFacets.h"
#include "yom/YOMInteraction.h"
#include "yom/YOMObjectModel.h"

YNDCollaborateView::YNDCollaborateView(YTDDevice* device, YOMView* view, YOMDocument* document,
                                       const std::wstring& lessonPath, bool sync)
    : m_device(device), m_view(view), m_document(document), m_path(lessonPath)
{
    if (m_device.IsNull() || g_oEventFactory.IsNull())
        return;
    m_nObjectType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_OBJECT);
    // The device's changes are posted on the connection's I/O thread; the
    // view takes them on the GTK thread, as window messages of a hidden
    // window.
    if (g_oEventFactory->CreateEventListener(this, 0, &m_pListener) && m_pListener != nullptr &&
        !g_oWindowFactory.IsNull() &&
        g_oWindowFactory->CreateWindow(L"COLLABORATEVIEWDUMMYWINDOW", 0, 0, 0, 0, 0, 0, nullptr, &m_pWindow) &&
        m_pWindow != nullptr)
    {
        m_pWindow->AddCallback(m_pListener);
        m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
        if (m_pEvents->IsValid() && m_device->GetEventSource(&m_source) && !m_source.IsNull())
            m_bListening = m_pEvents->AddListener(m_source);
    }
    if (!m_bListening)
        YND_LOG(YOS_LOG_ERROR, 0, this, L"The device's lesson changes are not heard");
    // SetDocumentSync stands left of the &&, so the tablet is offered the lesson even when
    // listening failed; IsAttached is then false, and the destructor withdraws the lesson without
    // asking it.
    m_bAttached = m_device->SetDocumentSync(this, m_document.Get(), sync ? 1 : 0) != 0 && m_bListening;
}

YNDCollaborateView::~YNDCollaborateView()
{
    // The tablet lets its synchronizer go before the view goes.
    if (!m_device.IsNull())
        m_device->SetDocumentSync(nullptr, nullptr, 0);
    if (m_bListening)
        m_pEvents->RemoveListener(m_source);
    m_bListening = false;
    // Null when the constructor stopped early, so a half-built chain is released only as far as it
    // got.
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    if (m_pEvents != nullptr)
        m_pEvents->Release();
    m_pEvents = nullptr;
    if (m_pListener != nullptr)
        m_pListener->Release();
    m_pListener = nullptr;
}

bool YNDCollaborateView::GetDocumentPath(std::wstring& path)
{
    std::lock_guard<std::mutex> guard(m_pathLock);
    path = m_path;
    return true;
}

void YNDCollaborateView::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    // The type number stays 0 after an early return of the constructor, and no event is applied
    // then.
    if (m_nObjectType != 0 && YOSEventTypeNumber(event->GetCode()) == m_nObjectType)
        _Apply(event);
}

void YNDCollaborateView::_Apply(YOSEvent* event)
{
    if (m_view.IsNull())
        return;
    YOMObject* first = static_cast<YOMObject*>(YOMEventValue(event, 1));
    void* second = YOMEventValue(event, 2);
    if (first == nullptr)
        return;
    switch (event->GetCode() & 0xFFFFu)
    {
    case YOM_EVENT_OBJECT_CHANGED:
        m_view->ApplyRemoteObjectChanged(first);
        break;
    case YOM_EVENT_METADATA_CHANGED:
        if (second == nullptr)
            return;
        m_view->ApplyRemoteMetadataChanged(first, static_cast<const wchar_t*>(second));
        break;
    case YOM_EVENT_CHILD_ADDED:
        if (second == nullptr)
            return;
        // The third value is a number carried in a pointer, so null means 0 here and is not
        // refused.
        m_view->ApplyRemoteObjectAdded(first, static_cast<YOMObject*>(second),
                                       uint32_t(reinterpret_cast<uintptr_t>(YOMEventValue(event, 3))));
        break;
    case YOM_EVENT_CHILD_REMOVED:
        if (second == nullptr)
            return;
        // The child goes first here, the reverse of the added case.
        m_view->ApplyRemoteObjectRemoved(static_cast<YOMObject*>(second), first);
        break;
    case YOM_EVENT_ANIMATION_STARTED:
        m_view->ApplyRemoteAnimation(first, uint32_t(reinterpret_cast<uintptr_t>(second)));
        break;
    default:
        // Selections stay the device's own.
        return;
    }
    // The early returns above skip this, so only changes handed to the view count.
    ++m_nApplied;
}
