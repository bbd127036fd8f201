#include "YOMDocumentManagerImpl.h"

#include <glib.h>

#include <algorithm>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManager.h"
#include "YOMDocumentFiles.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMEvents.h"
#include "YOMMessageManager.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YOMSettingsManagerImpl.h"
#include "YOSSystem.h"
#include "recovery/YSARecoveryManager.h"
#include "capture/YSAScreenCaptureWindow.h"
#include "yws/YWSEvents.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
YOSBOOL HandOutString(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull())
        return 0;
    return g_oObjectFactory->CreateString(text.c_str(), out);
}

template <class T> YOSBOOL HandOut(T* object, T** out)
{
    if (out == nullptr)
        return 0;
    *out = object;
    if (object == nullptr)
        return 0;
    object->Retain();
    return 1;
}

uintptr_t EventNumber(YOSEvent* event, uint32_t n)
{
    return reinterpret_cast<uintptr_t>(YOMEventValue(event, n));
}

YOMObject* EventObject(YOSEvent* event, uint32_t n)
{
    return static_cast<YOMObject*>(YOMEventValue(event, n));
}

YDKPtr<YOMEditorTools> DefaultEditorTools()
{
    YDKPtr<YOMEditorTools> tools;
    YDKPtr<YOMEditorToolsManagerImpl> manager = YOMGlobals().editorToolsManager;
    if (!manager.IsNull())
        manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools);
    return tools;
}
} // namespace

YOMDocumentManagerImpl::YOMDocumentManagerImpl(YWSWindow* host, const wchar_t* name, uint32_t flags)
    : m_name(name != nullptr ? name : L""), m_nFlags(flags), m_nManagerId(YOMNewDocumentManagerId())
{
    if (YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get())
    {
        m_bSnapToGrid = settings->GetSnapToGrid() != 0;
        m_bSnapToAngle = settings->GetSnapToAngle() != 0;
        m_bDisplayGrid = settings->GetDisplayGrid() != 0;
        m_nGridSpacing = static_cast<uint32_t>(std::max(settings->GetGridSpacing(), YOM_GRID_SPACING_MIN));
    }
    if (!g_oEventFactory.IsNull())
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        // Playback, selection bookkeeping and mirrored changes come with the
        // quiet type; the views repaint for them too.
        m_nQuietType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_QUIET);
    }
    YDKPtr<YOMDocument> document;
    if (CreateDefaultDocument(&document))
        SetDocument(document);
    // The capture window is made on first use; without a window system it
    // cannot be, and the command stays off.
    if (g_oWindowFactory.IsNull())
        m_nFlags &= ~YOM_DM_SCREEN_CAPTURE;
    if (host != nullptr)
    {
        m_host = YDKPtr<YWSWindow>(host);
        m_bHostFullScreen = host->IsFullScreen() != 0;
        if (!m_listener.IsNull())
            host->AddCallback(m_listener);
        if (!m_listener.IsNull())
        {
            m_pEventManager = new YDKEventManager(host, m_listener);
            if (!m_pEventManager->IsValid())
            {
                m_pEventManager->Release();
                m_pEventManager = nullptr;
            }
        }
        if (!g_oWindowSystem.IsNull())
            m_nWindowMessage = g_oWindowSystem->CreateId();
    }
    YDKPtr<YOMMessageManager> messages = YOMGetMessageManager();
    if (!messages.IsNull() && m_pEventManager != nullptr && messages->GetEventSource(&m_messageSource))
        m_pEventManager->AddListener(m_messageSource);
    _StartDevices();
    YDKPtr<YOMEditorToolsManagerImpl> toolsManager = YOMGlobals().editorToolsManager;
    if (!toolsManager.IsNull())
    {
        YDKPtr<YOSArray> all;
        if (toolsManager->GetAllEditorTools(&all) && !all.IsNull())
            for (uint32_t i = 0; i < all->GetCount(); ++i)
            {
                YOSInterface* item = nullptr;
                if (all->GetAt(i, &item))
                    _AddToolsSource(YOMAs<YOMEditorTools>(item));
            }
        toolsManager->AddCallback(this);
        m_bToolsCallback = true;
    }
}

YOMDocumentManagerImpl::~YOMDocumentManagerImpl()
{
    // Views told to let go below may change the document; its events must
    // not retain a manager whose count is already 0.
    m_bDestroying = true;
    if (m_nLeftOutSource != 0)
        g_source_remove(m_nLeftOutSource);
    _ReleaseCaptureWindow();
    YDKPtr<YOMEditorToolsManagerImpl> toolsManager = YOMGlobals().editorToolsManager;
    if (m_bToolsCallback && !toolsManager.IsNull())
        toolsManager->RemoveCallback(this);
    if (YDKPtr<YOMMessageManager> messages = YOMGetMessageManager())
        messages->RemoveManager(this);
    if (m_pEventManager != nullptr && !m_messageSource.IsNull())
        m_pEventManager->RemoveListener(m_messageSource);
    if (m_nWindowMessage != 0xFFFF && !g_oWindowSystem.IsNull())
        g_oWindowSystem->ReleaseId(m_nWindowMessage);
    m_nWindowMessage = 0xFFFF;
    while (!m_toolsSources.empty())
        _RemoveToolsSource(m_toolsSources.begin()->first);
    // Before the document goes: an open erasure or download closes its step.
    _StopDevices();
    SetActiveView(nullptr);
    SetDocument(nullptr);
    if (!m_host.IsNull() && !m_listener.IsNull())
        m_host->RemoveCallback(m_listener, 1);
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
}

int32_t YOMDocumentManagerImpl::Retain()
{
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t YOMDocumentManagerImpl::Release()
{
    const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YOMDocumentManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOMDocumentManager>(this, id, out);
}

YOSBOOL YOMDocumentManagerImpl::GetName(YOSString** out)
{
    return HandOutString(m_name, out);
}

YOSBOOL YOMDocumentManagerImpl::GetFilePath(YOSString** out)
{
    if (m_filePath.empty())
        return HandOut<YOSString>(nullptr, out);
    return HandOutString(m_filePath, out);
}

YOSBOOL YOMDocumentManagerImpl::GetFolder(YOSString** out)
{
    if (m_filePath.empty())
        return HandOut<YOSString>(nullptr, out);
    return HandOutString(GetFolderOfPath(m_filePath.c_str()).GetBuffer(), out);
}

YOSBOOL YOMDocumentManagerImpl::GetFileName(YOSString** out)
{
    if (m_filePath.empty())
        return HandOut<YOSString>(nullptr, out);
    return HandOutString(GetFileNameOfPath(m_filePath.c_str()).GetBuffer(), out);
}

YOSBOOL YOMDocumentManagerImpl::GetDocument(YOMDocument** out)
{
    return HandOut(m_document.Get(), out);
}

YOSBOOL YOMDocumentManagerImpl::GetPageTemplate(YOMPage** out)
{
    return HandOut(m_pageTemplate.Get(), out);
}

YOSBOOL YOMDocumentManagerImpl::GetHost(YWSWindow** out)
{
    return HandOut(m_host.Get(), out);
}

void YOMDocumentManagerImpl::SetDocument(YOMDocument* document)
{
    if (document == m_document.Get())
        return;
    YSARecoveryDocumentChanged(this, m_document.Get(), document);
    if (!m_document.IsNull() && !m_listener.IsNull())
        m_document->RemoveListener(m_listener);
    m_document = YDKPtr<YOMDocument>(document);
    m_pageTemplate.Release();
    if (!m_document.IsNull())
    {
        if (!m_listener.IsNull())
            m_document->AddListener(m_listener);
        YDKPtr<YOSObject> stored;
        if (m_document->GetMetadata(L"PAGE_TEMPLATE_OBJECT", &stored))
            m_pageTemplate = YOMAs<YOMPage>(stored);
        if (m_pageTemplate.IsNull())
            CreateDefaultPage(&m_pageTemplate);
    }
    const std::vector<YOMView*> views = m_views;
    for (YOMView* view : views)
        view->SetDocument(document);
    const std::vector<YOMControl*> controls = m_controls;
    for (YOMControl* control : controls)
        control->OnDocumentChanged(document);
    if (!m_document.IsNull())
        _PushPageStates();
}

void YOMDocumentManagerImpl::AddView(YOMView* view)
{
    if (view == nullptr || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        return;
    m_views.push_back(view);
    view->SetDocument(m_document);
}

void YOMDocumentManagerImpl::RemoveView(YOMView* view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (view == nullptr || it == m_views.end())
        return;
    if (view == m_activeView.Get())
        SetActiveView(nullptr);
    m_views.erase(std::find(m_views.begin(), m_views.end(), view));
}

void YOMDocumentManagerImpl::SetActiveView(YOMView* view)
{
    if (view == m_activeView.Get())
        return;
    YDKPtr<YOMView> old = m_activeView;
    m_activeView = YDKPtr<YOMView>(view);
    if (!old.IsNull())
        old->SetActive(0);
    if (view != nullptr)
    {
        YDKPtr<YWSWindow> window;
        if (view->GetWindow(&window) && !window.IsNull())
        {
            // Presenting a top-level not shown yet would map it half built
            // (its program shows it once it is whole).
            YDKPtr<YWSWindow> top;
            top.Attach(YDKGetTopLevelWindow(window));
            if (top.IsNull() || top->IsVisible())
                window->Activate();
        }
        view->SetActive(1);
    }
    RefreshCommandStates();
    _SendPageNumber();
}

YOSBOOL YOMDocumentManagerImpl::GetActiveView(YOMView** out)
{
    return HandOut(m_activeView.Get(), out);
}

void YOMDocumentManagerImpl::AddControl(YOMControl* control)
{
    if (control == nullptr || std::find(m_controls.begin(), m_controls.end(), control) != m_controls.end())
        return;
    m_controls.push_back(control);
    // Straight to the new control: setting the same active view again would
    // send nothing.
    _SendStates({control}, YOM_ALL_COMMAND_STATES, 66);
    if (!m_document.IsNull())
        control->UpdatePageNumber(m_document->GetCurrentPageIndex(), m_document->GetPageCount());
}

void YOMDocumentManagerImpl::RemoveControl(YOMControl* control)
{
    auto it = std::find(m_controls.begin(), m_controls.end(), control);
    if (it != m_controls.end())
        m_controls.erase(it);
}

void YOMDocumentManagerImpl::SetEditMode(int32_t mode)
{
    m_nEditMode = mode;
    if (!_IsCurrentManager())
        return;
    YDKPtr<YOMEditorTools> tools = DefaultEditorTools();
    if (!tools.IsNull())
        tools->SetMode(static_cast<uint32_t>(mode));
}

uint32_t YOMDocumentManagerImpl::RunExclusive(YOMExclusiveOperation* operation, void* a, void* b)
{
    if (operation == nullptr || !m_exclusive.IsNull())
        return 0;
    // The operation may run nested loops in which the host lets go of us.
    YDKPtr<YOMDocumentManagerImpl> self(this);
    m_exclusive = YDKPtr<YOMExclusiveOperation>(operation);
    const uint32_t result = operation->Run(a, b);
    m_exclusive.Release();
    return result;
}

YOSBOOL YOMDocumentManagerImpl::GetExclusiveOperation(YOMExclusiveOperation** out)
{
    if (out == nullptr)
        return m_exclusive.IsNull() ? 0 : 1;
    return HandOut(m_exclusive.Get(), out);
}

YOSBOOL YOMDocumentManagerImpl::GetDevice(YCSDevice** out)
{
    return HandOut(m_device.Get(), out);
}

YOSBOOL YOMDocumentManagerImpl::GetDeviceStrokeBuilder(YOMStrokeBuilder** out)
{
    return HandOut(m_strokeBuilder.Get(), out);
}

YOSBOOL YOMDocumentManagerImpl::GetInteractiveDevice(YCSDevice** out)
{
    return HandOut<YCSDevice>(nullptr, out);
}

YOSBOOL YOMDocumentManagerImpl::GetLiveInk(YOSInterface** out)
{
    return HandOut<YOSInterface>(nullptr, out);
}

YOSBOOL YOMDocumentManagerImpl::GetDragSource(YWSWindow** out)
{
    if (!m_bDragging)
        return HandOut<YWSWindow>(nullptr, out);
    if (out == nullptr)
        return 1;
    HandOut(m_dragSource.Get(), out);
    return 1;
}

uint32_t YOMDocumentManagerImpl::DoDragDrop(YWSWindow* source, YWSDataObject* data, uint32_t allowed)
{
    if (m_bDragging || source == nullptr)
        return 0;
    YDKPtr<YOMDocumentManagerImpl> self(this);
    m_bDragging = true;
    m_dragSource = YDKPtr<YWSWindow>(source);
    const uint32_t effect = source->DoDragDrop(data, allowed);
    m_dragSource.Release();
    m_bDragging = false;
    return effect;
}

uint32_t YOMDocumentManagerImpl::ShowMessage(const wchar_t* text, uint32_t flags)
{
    // The host may drop us while the box's loop runs.
    YDKPtr<YOMDocumentManagerImpl> self(this);
    YDKPtr<YWSWindow> host = m_host;
    return YDKMessageBox(host, text, m_name.c_str(), flags);
}

void YOMDocumentManagerImpl::SetModified(bool modified)
{
    if (modified == m_bModified)
        return;
    m_bModified = modified;
    YSARecoveryModifiedChanged(this, m_document.Get(), modified);
    const std::vector<YOMControl*> controls = m_controls;
    for (YOMControl* control : controls)
        control->UpdateTitle(modified ? 1 : 0);
}

// ---- events

void YOMDocumentManagerImpl::OnEvent(YOSEvent* event)
{
    if (event == nullptr || m_bDestroying)
        return;
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    if (_IsConversionMessage(event))
    {
        YDKPtr<YOMDocumentManagerImpl> self(this);
        _StartConversion();
        return;
    }
    if (_IsProcessingDone(event))
    {
        // The background load or save has ended and the host is enabled again.
        YDKPtr<YOMDocumentManagerImpl> self(this);
        _EndOfOperation();
        return;
    }
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr)
        return;
    YDKPtr<YOMDocumentManagerImpl> self(this);
    const uint32_t type = YOSEventTypeNumber(record->id);
    const uint32_t group = YOSEventGroup(record->id);
    const uint32_t code = YOSEventCode(record->id);
    if (type == 0)
        return;
    if (type == YOMEventType(YOM_TYPE_DOCUMENT))
        _RelayDocumentEvent(event, group, code, false);
    else if (type == m_nQuietType)
        _RelayDocumentEvent(event, group, code, true);
    else if (type == YOMEventType(YOM_TYPE_KIT))
        _OnWindowEvent(event, group, code);
    else if (type == YOMEventType(YOM_TYPE_OBJECT_VIEW))
        _OnObjectViewEvent(event, group, code);
    else if (type == YOMEventType(YOM_TYPE_EDITOR_TOOLS))
        _OnEditorToolsEvent(event, group, code);
    else if ((m_nFlags & YOM_DM_DEVICES) == 0)
        return;
    else if (type == YOMEventType(YOM_TYPE_DEVICE))
        _OnDeviceEvent(event, group, code);
    else if (type == m_nStorageType || type == YOMEventType(YOM_TYPE_MESSAGE_DEVICE))
        _OnStoredInk(event, group, code);
    else if (type == YOMEventType(YOM_TYPE_INTERACTIVE_SYSTEM) && group == 0)
        _OnInteractiveEvent(code);
}

void YOMDocumentManagerImpl::_RelayDocumentEvent(YOSEvent* event, uint32_t group, uint32_t code, bool quiet)
{
    const std::vector<YOMView*> views = m_views;
    auto each = [&](auto call) {
        for (YOMView* view : views)
            call(view);
    };
    YOMObject* first = EventObject(event, 1);
    switch (group)
    {
    case 0:
        switch (code)
        {
        case 0: each([&](YOMView* v) { v->OnObjectChanged(first); }); break;
        case 1:
            each([&](YOMView* v) { v->OnObjectMetadataChanged(first, static_cast<const wchar_t*>(YOMEventValue(event, 2))); });
            break;
        case 2: each([&](YOMView* v) { v->OnObjectNotify2(first); }); break;
        case 3: each([&](YOMView* v) { v->OnObjectRedraw(first); }); break;
        case 4: each([&](YOMView* v) { v->OnObjectNotify4(first); }); break;
        case 5: each([&](YOMView* v) { v->OnObjectNotify5(first); }); break;
        case 6:
            if (const YOM_DRAW_EVENT_RECORD* draw = YOMDrawEventRecord(event))
                each([&](YOMView* v) {
                    v->OnObjectDraw(first, static_cast<YGSGraphics*>(YOMEventValue(event, 2)),
                                    static_cast<uint32_t>(EventNumber(event, 3)), draw->pass);
                });
            break;
        case 7:
            if (const YOM_HIT_TEST_EVENT_RECORD* hit = YOMHitTestEventRecord(event))
                each([&](YOMView* v) {
                    v->OnObjectHitTest(first, hit->x, hit->y, static_cast<uint32_t>(EventNumber(event, 3)),
                                       static_cast<YOSTransform*>(YOMEventValue(event, 2)), hit->pass, hit->code);
                });
            break;
        default: break;
        }
        break;
    case 1:
        if (code > 1)
            break;
        if (code == 0)
        {
            each([&](YOMView* v) { v->OnObjectAdded(first, EventObject(event, 2)); });
            _QueueConversion(EventObject(event, 2));
        }
        else
        {
            each([&](YOMView* v) { v->OnObjectRemoved(first, EventObject(event, 2)); });
            _DropFromConversion(EventObject(event, 2));
        }
        if (first != nullptr && first->GetType() == YOM_OBJECT_DOCUMENT)
            _PushPageStates();
        break;
    case 2:
        if (code == 2)
            each([&](YOMView* v) { v->OnPageRedraw(first, static_cast<uint32_t>(EventNumber(event, 2))); });
        break;
    case 3:
        if (code == 0)
            each([&](YOMView* v) { v->OnActiveContainerChanged(first, EventObject(event, 2)); });
        else if (code == 1)
            each([&](YOMView* v) { v->OnContainerRedraw(first); });
        break;
    case 4:
        if (code == 0)
        {
            each([&](YOMView* v) {
                v->OnCurrentPageChanged(static_cast<YOMDocument*>(YOMAs<YOMDocument>(first).Get()),
                                        EventObject(event, 2));
            });
            _PushPageStates();
        }
        else if (code == 1)
        {
            each([&](YOMView* v) { v->OnDocumentModified(); });
            if (!quiet && !m_document.IsNull())
            {
                if (m_document->CanUndo() || m_document->CanRedo())
                    SetModified(true);
                const uint32_t codes[] = {YOM_COMMAND_UNDO, YOM_COMMAND_REDO};
                UpdateCommandStates(codes, 2);
            }
        }
        break;
    case 5:
        // Tool properties matter only to the manager the tools serve.
        if (code == 0 && _IsCurrentManager())
        {
            const YOS_EVENT_RECORD* record = event->GetData();
            const uint32_t mask = record->size >= sizeof(YOM_PROPERTY_EVENT_RECORD)
                                      ? reinterpret_cast<const YOM_PROPERTY_EVENT_RECORD*>(record)->value
                                      : 0;
            YOMEditorTools* tools = static_cast<YOMEditorTools*>(YOSEventData(record));
            each([&](YOMView* v) { v->OnToolPropertiesChanged(tools, mask); });
        }
        break;
    case 6:
        if (code == 0)
            each([&](YOMView* v) { v->OnSelectionObjectChanged(first); });
        else if (code == 1)
            each([](YOMView* v) { v->OnSelectionNotify1(); });
        else if (code == 2)
            each([](YOMView* v) { v->OnSelectionNotify2(); });
        break;
    case 8:
        if (code == 0 && !quiet)
        {
            const YOS_EVENT_RECORD* record = event->GetData();
            if (record->size >= sizeof(YOM_PROGRESS_RECORD))
            {
                const YOM_PROGRESS_RECORD* progress = reinterpret_cast<const YOM_PROGRESS_RECORD*>(record);
                const std::vector<YOMControl*> controls = m_controls;
                for (YOMControl* control : controls)
                {
                    if (progress->kind == YOM_PROGRESS_LOAD)
                        control->OnLoadProgress(progress->percentage, progress->total, progress->current);
                    else if (progress->kind == YOM_PROGRESS_SAVE)
                        control->OnSaveProgress(progress->percentage, progress->total, progress->current);
                }
            }
        }
        break;
    case 11:
        if (code <= 1)
            each([](YOMView* v) { v->OnRegionsChanged(); });
        break;
    default: break;
    }
}

void YOMDocumentManagerImpl::_OnWindowEvent(YOSEvent* event, uint32_t group, uint32_t code)
{
    const YWS_EVENT_RECORD* record = YWSEventRecord(event);
    if (record == nullptr || m_host.IsNull())
        return;
    const bool fromHost = record->sender == static_cast<void*>(m_host.Get());
    // A capture does not outlive its notebook's window, nor a request to
    // close it.
    if (group == YWS_GROUP_CLOSE && fromHost && m_pCaptureWindow != nullptr)
        m_pCaptureWindow->FinishCapture(true);
    if (group == YWS_GROUP_CLOSE && code == YWS_EVENT_CLOSE_REQUEST && fromHost)
        _OnCloseRequest(record->close.answer);
    else if (group == YWS_GROUP_WINDOW)
    {
        if (code == YWS_EVENT_DESTROYED && fromHost)
            _OnHostDestroyed();
        else if (code == YWS_EVENT_ACTIVE_CHANGED && fromHost && m_host->IsActive())
        {
            YDKPtr<YOMEditorTools> tools = DefaultEditorTools();
            YDKPtr<YOMMessageManager> messages = YOMGetMessageManager();
            if (!tools.IsNull())
            {
                if (!messages.IsNull())
                    messages->SetCurrentManager(this);
                // -1 is "no mode of our own": the tools keep theirs.
                if (m_nEditMode != -1)
                    tools->SetMode(static_cast<uint32_t>(m_nEditMode));
            }
        }
        else if ((code == YWS_EVENT_SIZE_CHANGED || code == YWS_EVENT_SHOWN_CHANGED) && fromHost)
        {
            const bool fullScreen = m_host->IsFullScreen() != 0;
            if (fullScreen != m_bHostFullScreen)
            {
                m_bHostFullScreen = fullScreen;
                const std::vector<YOMView*> views = m_views;
                for (YOMView* view : views)
                    view->SetFullScreenBorder(fullScreen ? 1 : 0);
            }
        }
    }
    else if (group == YWS_GROUP_INPUT && code == YWS_EVENT_KEY_DOWN)
        _OnKey(record->key.key);
    else if (group == YWS_GROUP_DRAG && code == 0 && fromHost)
    {
        YDKPtr<YOMClipboardManager> clipboard;
        auto* data = static_cast<YWSDataObject*>(YWSResolve(record->drag.data));
        if (data != nullptr && !g_oRoot.IsNull() && g_oRoot->GetInterface(&clipboard) && !clipboard.IsNull())
            clipboard->RenderData(data, record->drag.value, 0xFFFFFFFFu);
    }
}

void YOMDocumentManagerImpl::_OnKey(uint8_t key)
{
    switch (key)
    {
    case YWS_KEY_PAGE_UP: ExecuteCommand(YOM_COMMAND_PAGE_BACK, nullptr); break;
    case YWS_KEY_PAGE_DOWN: ExecuteCommand(YOM_COMMAND_PAGE_FORWARD, nullptr); break;
    case YWS_KEY_HOME: ExecuteCommand(YOM_COMMAND_PAGE_HOME, nullptr); break;
    case YWS_KEY_END: ExecuteCommand(YOM_COMMAND_PAGE_END, nullptr); break;
    case YWS_KEY_ESCAPE:
        if (_HostFullScreen())
            ExecuteCommand(YOM_COMMAND_FULLSCREEN, nullptr);
        break;
    default: break;
    }
}

void YOMDocumentManagerImpl::_OnObjectViewEvent(YOSEvent* event, uint32_t group, uint32_t code)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    if (group == YOM_OBJECT_VIEW_GROUP_IMPORT)
        _InsertCaptured(static_cast<YOSInterface*>(YOSEventData(record)), code);
    else if (group == YOM_OBJECT_VIEW_GROUP_CAPTURE && !m_host.IsNull())
    {
        if (code == 0)
        {
            if (m_host->IsVisible())
                m_host->Show(0);
        }
        else if (code == 1 || code == 2)
        {
            m_host->Show(1);
            if (m_host->GetShowState() == YWS_SHOW_MINIMIZED)
                m_host->SetShowState(YWS_SHOW_RESTORE);
            m_host->Activate();
            m_host->Invalidate(1, nullptr);
        }
    }
    else if (group == YOM_OBJECT_VIEW_GROUP_TIMER && code == 0)
        _OnStrokeTimer();
    else if (group == YOM_OBJECT_VIEW_GROUP_MESSAGES && code == YOM_MESSAGE_EVENT_DEVICES)
        RebuildDeviceList();
    else if (group == YOM_OBJECT_VIEW_GROUP_MESSAGES &&
             (code == YOM_MESSAGE_EVENT_OPTIONS || code == YOM_MESSAGE_EVENT_GRID))
        _RefreshViews();
    else if (group == YOM_OBJECT_VIEW_GROUP_MESSAGES && code == YOM_MESSAGE_EVENT_RECENT_FILES)
    {
        // The list changed here or in another program: the menus list it anew.
        const uint32_t recent[] = {0x80000000u, 0x80000001u, 0x80000002u, 0x80000003u};
        UpdateCommandStates(recent, 4);
    }
    else if (group == YOM_OBJECT_VIEW_GROUP_COMMAND && code == 0)
    {
        const uint32_t command = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(YOSEventData(record)));
        const wchar_t* text = nullptr;
        if (record->size >= sizeof(YOM_COMMAND_EVENT_RECORD))
        {
            YOSString* string = reinterpret_cast<const YOM_COMMAND_EVENT_RECORD*>(record)->text;
            text = string != nullptr ? string->GetBuffer() : nullptr;
        }
        YDKPtr<YOMMessageManager> messages = YOMGetMessageManager();
        if (!messages.IsNull() && messages->AcceptsCommand(this, command))
            ExecuteCommand(command, text);
    }
}

void YOMDocumentManagerImpl::_InsertCaptured(YOSInterface* object, uint32_t code)
{
    if (object == nullptr || m_activeView.IsNull())
        return;
    YDKPtr<YOMView> view = m_activeView;
    if (code == 0 && _Policy(1, 10))
        view->Insert(object, YOM_INSERT_OBJECTS);
    else if (code == 1 && (m_nFlags & YOM_DM_PAGE_DATA) != 0 && _Policy(0, 9))
        view->Insert(object, YOM_INSERT_PAGE_DATA);
    else if (code == 2 && (m_nFlags & YOM_DM_PASTE_PAGES) != 0 && _Policy(2, 11))
        view->Insert(object, YOM_INSERT_AS_PAGE);
}

void YOMDocumentManagerImpl::_OnEditorToolsEvent(YOSEvent* event, uint32_t group, uint32_t code)
{
    if (group != 0 || code > 1)
        return;
    YOMEditorTools* tools = static_cast<YOMEditorTools*>(YOSEventData(event->GetData()));
    const std::vector<YOMView*> views = m_views;
    for (YOMView* view : views)
    {
        if (code == 0)
            view->OnEditorToolChanged(tools);
        else
            view->OnEditorToolNotify(tools);
    }
}

void YOMDocumentManagerImpl::EditorToolsAdded(YOMEditorTools* tools)
{
    _AddToolsSource(tools);
}

void YOMDocumentManagerImpl::EditorToolsRemoved(YOMEditorTools* tools)
{
    _RemoveToolsSource(tools);
}

void YOMDocumentManagerImpl::_AddToolsSource(YOMEditorTools* tools)
{
    if (tools == nullptr || m_pEventManager == nullptr || m_toolsSources.count(tools) != 0)
        return;
    YDKPtr<YOSEventSource> source;
    if (tools->GetEventSource(&source) && !source.IsNull() && m_pEventManager->AddListener(source))
        m_toolsSources[tools] = source;
}

void YOMDocumentManagerImpl::_RemoveToolsSource(YOMEditorTools* tools)
{
    auto it = m_toolsSources.find(tools);
    if (it == m_toolsSources.end())
        return;
    if (m_pEventManager != nullptr)
        m_pEventManager->RemoveListener(it->second);
    m_toolsSources.erase(it);
}

bool YOMDocumentManagerImpl::_IsCurrentManager()
{
    YDKPtr<YOMMessageManager> messages = YOMGetMessageManager();
    return !messages.IsNull() && messages->IsCurrentManager(this);
}

bool YOMDocumentManagerImpl::_HostFullScreen()
{
    return !m_host.IsNull() && m_host->IsFullScreen() != 0;
}

void YOMDocumentManagerImpl::_PushPageStates()
{
    const uint32_t codes[] = {YOM_COMMAND_PAGE_FORWARD, YOM_COMMAND_PAGE_BACK, YOM_COMMAND_PAGE_HOME,
                              YOM_COMMAND_PAGE_END};
    UpdateCommandStates(codes, 4);
    _SendPageNumber();
}

void YOMDocumentManagerImpl::_SendPageNumber()
{
    if (m_document.IsNull())
        return;
    const int32_t index = m_document->GetCurrentPageIndex();
    const uint32_t count = m_document->GetPageCount();
    const std::vector<YOMControl*> controls = m_controls;
    for (YOMControl* control : controls)
        control->UpdatePageNumber(index, count);
}
