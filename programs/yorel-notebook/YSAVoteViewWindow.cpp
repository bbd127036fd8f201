/*
 * Keeps the polling pane in step with the open lesson and hands the lesson's questions to the vote
 * view. Document events enter through OnEvent and end in _Handle, either at once on the pane's own
 * thread or through a queue emptied by _RunPosted. They maintain two maps, page to question and
 * question to page, from which numbering, visibility and polling are derived. The vote manager's
 * callbacks go the other way and write modes and results back to the lesson objects as metadata.
 * Both maps must change together, and the pane's methods rely on the window and vote manager made
 * in the constructor.
 */
#include "YSAVoteViewWindow.h"

#include <cmath>
#include <cwchar>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOSXML.h"
#include "YSANotebookText.h"
#include "YSAVoteQuestion.h"
#include "YVMManager.h"
#include "ygs/YGSGraphics.h"
#include "yvm/YVMVoteViewFactory.h"
#include "yws/YWSWindowSystem.h"

namespace
{
constexpr const wchar_t* kQuestionKey = L"YM_VOTE_QUESTION";
constexpr const wchar_t* kChangeModeKey = L"YM_QUESTION_CHANGE_MODE";
constexpr const wchar_t* kQuestionModeKey = L"YM_VOTE_QUESTION_MODE";
constexpr const wchar_t* kEditModeKey = L"YM_EDIT_MODE_ENABLED";
constexpr const wchar_t* kDeviceKey = L"YM_VOTE_DEVICE_CONNECTED";
constexpr const wchar_t* kRainbowKey = L"YM_VOTE_RAINBOW";
constexpr const wchar_t* kNumberKey = L"YM_VOTE_QUESTION_NUMBER";
constexpr const wchar_t* kQuestionResultKey = L"YM_VOTE_QUESTION_RESULT";
constexpr const wchar_t* kSessionResultKey = L"YM_VOTE_SESSION_RESULT";
// Kept out of the edit history and the modified state, cast quietly.
constexpr uint32_t kPaneWrite = 6;
constexpr uint32_t kPageImageWidth = 480;
constexpr uint32_t kPageImageHeight = 360;

// An entry that exists but holds null counts as missing.
bool YSAHas(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    return object->GetMetadata(key, &value) && !value.IsNull();
}

// A missing entry and one that is not a string both give an empty text, which matches none of the
// modes the pane compares it with.
std::wstring YSAMetadataText(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    YDKPtr<YOSString> text;
    if (!object->GetMetadata(key, &value) || value.IsNull() || !value.QueryInterface(text) || text.IsNull() ||
        text->GetBuffer() == nullptr)
        return std::wstring();
    return text->GetBuffer();
}

void YSAWriteText(YOMObject* object, const wchar_t* key, const wchar_t* text)
{
    YDKPtr<YOSString> value;
    if (!g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text, &value))
        object->SetMetadata(key, value, kPaneWrite);
}

// Null when the entry is missing or is not an XML element. YSAReadVoteQuestion turns null into an
// invalid question, so _CreateAssessmentQuestion needs no check of its own.
YDKPtr<YOSXMLElement> YSAQuestionElement(YOMObject* object)
{
    YDKPtr<YOSObject> value;
    YDKPtr<YOSXMLElement> element;
    if (object->GetMetadata(kQuestionKey, &value) && !value.IsNull())
        value.QueryInterface(element);
    return element;
}

// The page an object lies on: its first ancestor that is a page.
YDKPtr<YOMObject> YSAPageOf(YOMObject* object)
{
    // The walk starts with the object itself, so a page yields itself. An object that hangs under
    // no page yields null, and _OnObjectAdded then registers nothing for it.
    YDKPtr<YOMObject> walk(object);
    while (!walk.IsNull() && walk->GetType() != YOM_OBJECT_PAGE)
    {
        YDKPtr<YOMObject> parent;
        if (!walk->GetParent(&parent))
            parent.Release();
        walk = parent;
    }
    return walk;
}

// A snapshot that holds a reference to each child, so a caller's loop can write metadata or change
// its maps without disturbing the walk. Null gives an empty list, which lets callers pass
// m_oDocument without a test.
std::vector<YDKPtr<YOMObject>> YSAChildren(YOMObject* object)
{
    std::vector<YDKPtr<YOMObject>> children;
    const uint32_t count = object != nullptr ? object->GetChildCount() : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOMObject> child;
        if (object->GetChild(i, &child) && !child.IsNull())
            children.push_back(child);
    }
    return children;
}

bool YSAIsContainer(uint32_t type)
{
    return type == YOM_OBJECT_PAGE || type == YOM_OBJECT_LAYER || type == YOM_OBJECT_GROUP ||
           type == YOM_OBJECT_DOCUMENT;
}
} // namespace

// One factor serves both axes, the smaller of the two ratios, so the page keeps its shape and is
// centred along the other axis. A 600 x 800 page in a target from 0,0 to 480,360 measures 481 x
// 361 there, as the right and bottom edges count too. The ratios are about 0.80 and 0.45125, so
// scale is 0.45125, dy is 0 and dx is floor((481 - 270.75) * 0.5) = 105.
bool YSAFitTransform(const YOSRECT& source, const YOSRECT& target, double* scale, double* dx, double* dy)
{
    // Widened before subtracting so that large float bounds cannot overflow. The test below is
    // written as "not greater than 0" so that NaN is refused as well.
    const double width = static_cast<double>(source.right) - source.left;
    const double height = static_cast<double>(source.bottom) - source.top;
    // An empty or inverted page has no picture (and no factor).
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return false;
    const double targetWidth = static_cast<double>(target.right) + 1 - target.left;
    const double targetHeight = static_cast<double>(target.bottom) + 1 - target.top;
    const double h = targetWidth / width;
    const double v = targetHeight / height;
    if (v > h)
    {
        *scale = h;
        *dx = target.left;
        *dy = std::floor(target.top + (targetHeight - h * height) * 0.5);
    }
    else
    {
        *scale = v;
        *dy = target.top;
        *dx = std::floor(target.left + (targetWidth - v * width) * 0.5);
    }
    return true;
}

// ---- life

YSAVoteViewWindow::YSAVoteViewWindow(YOMDocumentManager* manager, YWSWindow* parent)
    : m_gtkThread(std::this_thread::get_id()), m_oManagerOfDocuments(manager)
{
    // The early returns down to the failed CreateManager leave m_oManager null, and the control is
    // not yet registered with the document manager.
    if (manager == nullptr || parent == nullptr || g_oWindowFactory.IsNull() || g_oEventFactory.IsNull())
        return;
    // The numbers are kept because OnEvent compares them with each event's type. Quietly cast
    // changes carry a type of their own, and both are listened to.
    m_nDocumentType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_DOCUMENT);
    m_nQuietType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_QUIET);
    YDKPtr<YVMVoteViewFactory> factory;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YVMVoteViewFactory, factory.Receive()) || factory.IsNull())
        return;
    g_oWindowFactory->CreateDockWindow(YSAText(L"CONST_STR_VOTE_VIEW_WINDOW").c_str(), 0, 0, 0, 100, 100,
                                       YWS_DOCK_BOTTOM, YWS_DOCK_BOTTOM, parent, &m_pWindow);
    if (m_pWindow == nullptr)
        return;
    // Shown once the lesson has a question and a vote device is there.
    m_pWindow->Show(0);
    if (!factory->CreateManager(m_pWindow, &m_oManager) || m_oManager.IsNull())
    {
        // The vote view makes no pane here: nothing of it stays.
        m_oManager.Release();
        m_pWindow->Close();
        m_pWindow->Release();
        m_pWindow = nullptr;
        return;
    }
    m_oManager->AddCallback(this);
    m_oManager->SetUICallback(this);
    // The toolbar is made when the pane is first shown: most lessons never show it.
    m_oFactory = factory;
    if (m_pListener != nullptr)
    {
        m_pWindow->AddCallback(m_pListener);
        // Needed only to bring events from other threads over to this one. Without it the pane
        // still works, but OnEvent drops what other threads cast.
        m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
        if (!m_pEventManager->IsValid())
        {
            m_pEventManager->Release();
            m_pEventManager = nullptr;
        }
    }
    // Registered only when window and vote manager exist, and noted in m_bControlAdded so that the
    // destructor undoes just what was done. The document that may already be open is then taken
    // over by hand.
    manager->AddControl(this);
    m_bControlAdded = true;
    YDKPtr<YOMDocument> document;
    manager->GetDocument(&document);
    OnDocumentChanged(document);
}

// Tears down in the order of who can still call in: first the document manager and the lesson's
// listener, then the vote manager's callbacks, then the posted calls, and the window last.
YSAVoteViewWindow::~YSAVoteViewWindow()
{
    if (m_bControlAdded)
        m_oManagerOfDocuments->RemoveControl(this);
    OnDocumentChanged(nullptr);
    // The window lets go of the toolbar as its client before the toolbar itself is released.
    if (m_pWindow != nullptr && !m_pWindow->IsDestroyed())
        m_pWindow->SetClient(nullptr);
    m_oToolbarWindow.Release();
    m_oToolbar.Release();
    m_oFactory.Release();
    if (!m_oManager.IsNull())
    {
        // The pane was registered twice, as a callback and as the UI callback, so both have to be
        // undone.
        m_oManager->RemoveCallback(this);
        m_oManager->SetUICallback(nullptr);
    }
    m_oManager.Release();
    // No posted event is run after this.
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
    if (m_pWindow != nullptr)
    {
        if (!m_pWindow->IsDestroyed())
            m_pWindow->Close();
        if (m_pListener != nullptr)
            m_pWindow->RemoveCallback(m_pListener, 1);
        // m_pWindow is a plain pointer that owns a reference, so it is released by hand, after the
        // callback has been taken off.
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    m_pollList.clear();
    m_asked.clear();
    m_pageByNumber.clear();
    // Other threads fill this queue in OnEvent, so it is emptied under the same lock.
    std::lock_guard<std::mutex> guard(m_postedLock);
    m_posted.clear();
}

int32_t YSAVoteViewWindow::Retain()
{
    return m_nRefCount.fetch_add(1) + 1;
}

// The count is kept in a local because the member is gone once the object has deleted itself.
int32_t YSAVoteViewWindow::Release()
{
    // The document manager keeps no reference to its controls.
    const int32_t count = m_nRefCount.fetch_sub(1) - 1;
    if (count <= 0)
        delete this;
    return count;
}

// ---- for the main window

bool YSAVoteViewWindow::CanClose()
{
    // A pane that was never set up must not block closing. Otherwise the user is asked in any
    // state but idle, and only Yes lets the window close.
    if (!IsValid() || m_oManager->GetAssessmentState() == YVM_ASSESSMENT_IDLE)
        return true;
    return _Ask(L"STR_STOP_POLLING_CLOSE");
}

bool YSAVoteViewWindow::_Ask(const wchar_t* text)
{
    return YDKMessageBox(m_pWindow, YSAText(text).c_str(), YSAText(L"STR_NOTEBOOK_NAME").c_str(),
                         YWS_MB_YES | YWS_MB_NO) == YWS_MB_YES;
}

void YSAVoteViewWindow::UpdateCommandState()
{
    const uint32_t code = YSA_COMMAND_PRINT_SELF_PACED_TEST;
    if (!m_oManagerOfDocuments.IsNull())
        m_oManagerOfDocuments->UpdateCommandStates(&code, 1);
}

uint32_t YSAVoteViewWindow::GetPageOfNumber(uint32_t number) const
{
    // 0 stands for "no such question"; GetQuestionImage relies on it to skip the page search.
    const auto found = m_pageByNumber.find(number);
    return found != m_pageByNumber.end() ? found->second : 0;
}

YOSBOOL YSAVoteViewWindow::ExecuteCommand(uint32_t code)
{
    if (code != YSA_COMMAND_PRINT_SELF_PACED_TEST)
        return 0;
    // The command counts as handled even when the pane has no vote manager to print with.
    if (IsValid())
        m_oManager->PrintSelfPacedTest();
    return 1;
}

// ---- events

void YSAVoteViewWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // Calls posted with PostCall come back as events, so the event manager looks first and an
    // event it takes goes no further.
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    // The dock's own events (its size).
    YDKWindow<YWSWindow>::OnEvent(event);
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t type = YOSEventTypeNumber(id);
    // Type 0 is refused on its own, so a type number that is still 0 cannot match here.
    if (type == 0 || (type != m_nDocumentType && type != m_nQuietType))
        return;
    const uint32_t group = YOSEventGroup(id);
    const uint32_t code = YOSEventCode(id);
    YOMObject* object = nullptr;
    const wchar_t* key = nullptr;
    // Group 0 code 1 is a changed property, with the object as value 1 and the key as value 2.
    // Group 1 is an object added (0) or removed (1), and group 4 code 0 a change of the current
    // page; these carry the object as value 2.
    if (group == 0 && code == 1)
    {
        object = static_cast<YOMObject*>(YOMEventValue(event, 1));
        key = static_cast<const wchar_t*>(YOMEventValue(event, 2));
    }
    else if ((group == 1 && (code == 0 || code == 1)) || (group == 4 && code == 0))
        object = static_cast<YOMObject*>(YOMEventValue(event, 2));
    else
        return;
    if (std::this_thread::get_id() == m_gtkThread)
    {
        // At once: the change-mode guard then covers the pane's own writes.
        _Handle(group, code, object, key);
        return;
    }
    if (m_pEventManager == nullptr)
        return;
    {
        // The entry outlives the event, so it holds a reference to the object and its own copy of
        // the key. The lock ends before PostCall.
        std::lock_guard<std::mutex> guard(m_postedLock);
        m_posted.push_back(Posted{group, code, YDKPtr<YOMObject>(object), key != nullptr ? key : L""});
    }
    m_pEventManager->PostCall(&YSAVoteViewWindow::_RunPosted, this);
}

uint32_t YSAVoteViewWindow::_RunPosted(void* argument)
{
    YSAVoteViewWindow* pane = static_cast<YSAVoteViewWindow*>(argument);
    std::vector<Posted> posted;
    {
        // The whole queue is taken at once, so one call may handle the events of several posts and
        // the later calls then find nothing. The order of the events is kept, and other threads
        // can go on queuing while the handlers run.
        std::lock_guard<std::mutex> guard(pane->m_postedLock);
        posted.swap(pane->m_posted);
    }
    // Keeps the pane alive until the last event is handled, whatever the handlers set off.
    pane->Retain();
    // Read as a listener reads, under the lesson's lock: the worker that cast
    // these may be changing the same objects meanwhile (a metadata entry it
    // adds can move the very entry this thread is reading).
    YDKPtr<YOMDocument> document = pane->m_oDocument;
    if (!document.IsNull())
        document->Lock();
    for (const Posted& event : posted)
        pane->_Handle(event.group, event.code, event.object, event.group == 0 ? event.key.c_str() : nullptr);
    if (!document.IsNull())
        document->Unlock();
    pane->Release();
    return 0;
}

// Both ways of delivery meet here, and the handlers below use m_oManager without testing it again.
// A null object is ignored for group 1 but passed on for a page change, where it means there is
// nothing to search.
void YSAVoteViewWindow::_Handle(uint32_t group, uint32_t code, YOMObject* object, const wchar_t* key)
{
    if (!IsValid())
        return;
    if (group == 0)
        _OnObjectPropertyChanged(object, key);
    else if (group == 1 && object != nullptr)
        _Dispatch(object, code == 0, true);
    else if (group == 4)
        _OnCurrentPageChanged(object);
}

// Walks down through containers and handles the multimedia objects it meets; other kinds are
// passed over. Adding a page with one layer and a question on it goes page, layer, question. The
// top flag marks the object the event itself named: if that is a document it is not walked, as
// OnDocumentChanged goes through the pages.
void YSAVoteViewWindow::_Dispatch(YOMObject* object, bool added, bool top)
{
    const uint32_t type = object->GetType();
    if (type == YOM_OBJECT_MULTIMEDIA)
    {
        if (added)
            _OnObjectAdded(object);
        else
            _OnObjectRemoved(object);
        return;
    }
    // A layer taken out whole takes its questions with it as a page does.
    if (!YSAIsContainer(type) || (top && type == YOM_OBJECT_DOCUMENT))
        return;
    for (const YDKPtr<YOMObject>& child : YSAChildren(object))
        _Dispatch(child, added, false);
}

void YSAVoteViewWindow::OnDocumentChanged(YOMDocument* document)
{
    // The listener comes off the old document before the maps are emptied. The destructor passes
    // null to get just this half.
    if (!m_oDocument.IsNull())
    {
        if (m_pListener != nullptr)
            m_oDocument->RemoveListener(m_pListener);
        m_oDocument.Release();
    }
    m_questionByPage.clear();
    m_pageByQuestion.clear();
    m_questionResults.clear();
    m_sessionResults.clear();
    if (document == nullptr || !IsValid())
        return;
    m_oDocument = YDKPtr<YOMDocument>(document);
    if (m_pListener != nullptr)
        document->AddListener(m_pListener);
    // What the document already holds is registered as if it had just been added, so both cases
    // share one path.
    for (const YDKPtr<YOMObject>& page : YSAChildren(document))
        _Dispatch(page, true, false);
    _UpdateVisibility();
}

void YSAVoteViewWindow::_OnObjectAdded(YOMObject* object)
{
    const YDKPtr<YOMObject> page = YSAPageOf(object);
    if (YSAHas(object, kQuestionKey) && !page.IsNull())
    {
        const uint32_t pageId = page->GetId();
        const uint32_t id = object->GetId();
        // A later question takes the page; one moved takes its new page.
        const auto earlier = m_questionByPage.find(pageId);
        // The question that loses the page loses its reverse entry here; its entry in
        // m_questionByPage is overwritten below.
        if (earlier != m_questionByPage.end() && earlier->second->GetId() != id)
            m_pageByQuestion.erase(earlier->second->GetId());
        // Without this, a moved question would stay listed under its old page. If question 7 moves
        // from page 3 to page 5, the pair 3 and 7 goes in both maps before 5 and 7 is entered.
        _Unregister(id);
        m_questionByPage[pageId] = YDKPtr<YOMObject>(object);
        m_pageByQuestion[id] = pageId;
        _RenumberQuestions();
        UpdateCommandState();
        _UpdateDeviceConnected();
        _UpdateRainbow();
        _RefreshToolbar();
    }
    else if (!page.IsNull() && page->GetId() == _CurrentPageId())
    {
        // Result objects are tracked for the current page only. _OnCurrentPageChanged empties both
        // result maps and fills them again from the new page.
        if (YSAHas(object, kQuestionResultKey))
        {
            m_questionResults[object->GetId()] = YDKPtr<YOMObject>(object);
            _UpdateQuestionResults();
        }
        else if (YSAHas(object, kSessionResultKey))
        {
            m_sessionResults[object->GetId()] = YDKPtr<YOMObject>(object);
            _UpdateSessionResults();
        }
    }
    _UpdateVisibility();
}

void YSAVoteViewWindow::_Unregister(uint32_t id)
{
    const auto registered = m_pageByQuestion.find(id);
    if (registered == m_pageByQuestion.end())
        return;
    // The page's entry goes only if it still names this question, so that another question
    // registered there is not lost.
    const auto page = m_questionByPage.find(registered->second);
    if (page != m_questionByPage.end() && page->second->GetId() == id)
        m_questionByPage.erase(page);
    m_pageByQuestion.erase(registered);
}

void YSAVoteViewWindow::_OnObjectRemoved(YOMObject* object)
{
    // Goes by the recorded id alone, so neither the object's metadata nor its parent is needed to
    // find what has to be removed.
    const uint32_t id = object->GetId();
    if (m_pageByQuestion.count(id) != 0)
    {
        _Unregister(id);
        _RenumberQuestions();
        UpdateCommandState();
        _RefreshToolbar();
    }
    else if (m_questionResults.erase(id) == 0)
        m_sessionResults.erase(id);
    _UpdateVisibility();
}

void YSAVoteViewWindow::_OnCurrentPageChanged(YOMObject* page)
{
    // The stop comes before the clearing because OnAssessmentStopped reads the poll list and the
    // result maps.
    m_oManager->StopAssessment();
    m_pollList.clear();
    // The poll list is empty by now, so this writes START to the current page's question and
    // allows editing it.
    _UpdateQuestionMode();
    m_questionResults.clear();
    m_sessionResults.clear();
    if (page != nullptr)
        _Dispatch(page, true, false);
    _UpdateDeviceConnected();
    _UpdateRainbow();
    _RefreshToolbar();
}

// A question asks for a mode by writing YM_QUESTION_CHANGE_MODE on itself, and the pane answers
// through YM_VOTE_QUESTION_MODE. Objects that are not registered questions are ignored.
void YSAVoteViewWindow::_OnObjectPropertyChanged(YOMObject* object, const wchar_t* key)
{
    if (m_bChangingMode || object == nullptr || key == nullptr || std::wcscmp(key, kChangeModeKey) != 0 ||
        m_pageByQuestion.count(object->GetId()) == 0 || m_oDocument.IsNull() || _CurrentPageId() == 0)
        return;
    // Own writes on this thread come straight back through OnEvent, and the clearing at the end
    // even uses the same key. The flag stops that from entering here a second time.
    m_bChangingMode = true;
    // StartPolling may show a message box, during which the question could be deleted; the
    // reference keeps it alive for the write at the end.
    YDKPtr<YOMObject> keep(object);
    const std::wstring mode = YSAMetadataText(object, kChangeModeKey);
    if (mode == L"START")
    {
        if (m_oManager->GetAssessmentState() == YVM_ASSESSMENT_IDLE)
            YSAWriteText(object, kQuestionModeKey, L"START");
    }
    else if (mode == L"POLLING")
    {
        if (m_oManager->CanStartAssessment())
            StartPolling(0, 0, 0);
    }
    else if (mode == L"ANSWER")
    {
        if (m_oManager->GetAssessmentState() != YVM_ASSESSMENT_IDLE)
            m_oManager->StopAssessment();
    }
    // The request is removed whether it was carried out, refused or not understood.
    object->SetMetadata(kChangeModeKey, nullptr, kPaneWrite);
    m_bChangingMode = false;
}

// Numbers follow the order of the pages and skip those without a question: with questions on the
// first and third page, these get 1 and 2. The map and the number shown on the question are set in
// the same pass so that they agree, and both are made anew whenever a question comes or goes.
void YSAVoteViewWindow::_RenumberQuestions()
{
    m_pageByNumber.clear();
    uint32_t number = 1;
    for (const YDKPtr<YOMObject>& page : YSAChildren(m_oDocument))
    {
        if (page->GetType() != YOM_OBJECT_PAGE)
            continue;
        const auto question = m_questionByPage.find(page->GetId());
        if (question == m_questionByPage.end())
            continue;
        // An int needs at most 11 characters and the ending zero, so 16 are enough.
        wchar_t text[16];
        std::swprintf(text, 16, L"%d", static_cast<int>(number));
        YSAWriteText(question->second, kNumberKey, text);
        m_pageByNumber[number++] = page->GetId();
    }
}

// ---- the current page's question

uint32_t YSAVoteViewWindow::_CurrentPageId()
{
    // 0 stands for no document or no current page.
    return m_oDocument.IsNull() ? 0 : m_oDocument->GetCurrentPageId();
}

YDKPtr<YOMObject> YSAVoteViewWindow::_CurrentQuestion()
{
    const auto found = m_questionByPage.find(_CurrentPageId());
    return found != m_questionByPage.end() ? found->second : YDKPtr<YOMObject>();
}

YDKPtr<YOMObject> YSAVoteViewWindow::_FindPage(uint32_t id)
{
    for (const YDKPtr<YOMObject>& page : YSAChildren(m_oDocument))
        if (page->GetType() == YOM_OBJECT_PAGE && page->GetId() == id)
            return page;
    return YDKPtr<YOMObject>();
}

// START means not polled yet, POLLING a running poll of single questions, ANSWER such a poll once
// it has ended. The list is not emptied when a poll stops, and that is how ANSWER is told from
// START. During a poll of another type the mode stays as it was and editing stays allowed.
void YSAVoteViewWindow::_UpdateQuestionMode()
{
    YDKPtr<YOMObject> question = _CurrentQuestion();
    if (question.IsNull())
        return;
    const uint32_t state = m_oManager->GetAssessmentState();
    const bool byQuestion = m_oManager->GetAssessmentType() == YVM_ASSESSMENT_QUESTIONS;
    const wchar_t* mode = nullptr;
    bool edit = true;
    if (m_pollList.empty())
        mode = L"START";
    else if (state == YVM_ASSESSMENT_IDLE)
        mode = byQuestion ? L"ANSWER" : L"START";
    else if (state == YVM_ASSESSMENT_STARTING || state == YVM_ASSESSMENT_STARTED)
    {
        if (byQuestion)
        {
            mode = L"POLLING";
            edit = false;
        }
    }
    if (mode != nullptr)
        YSAWriteText(question, kQuestionModeKey, mode);
    YSAWriteText(question, kEditModeKey, edit ? L"TRUE" : L"FALSE");
}

void YSAVoteViewWindow::_UpdateDeviceConnected()
{
    YDKPtr<YOMObject> question = _CurrentQuestion();
    if (!question.IsNull())
        YSAWriteText(question, kDeviceKey, m_oManager->HasVoteDevice() ? L"TRUE" : L"FALSE");
    // Runs even when the page has no question, because a device coming or going can show or hide
    // the pane on any page.
    _UpdateVisibility();
}

void YSAVoteViewWindow::_UpdateRainbow()
{
    YDKPtr<YOMObject> question = _CurrentQuestion();
    if (question.IsNull())
        return;
    // Buttons mode 1 turns it on for every kind of question; in other modes only TF questions have
    // it.
    bool rainbow = m_oManager->GetButtonsMode() == 1;
    if (!rainbow)
    {
        YDKPtr<YOSXMLElement> element = YSAQuestionElement(question);
        YDKPtr<YOSString> type;
        rainbow = !element.IsNull() && element->GetAttribute(L"TYPE", &type) && !type.IsNull() &&
                  type->GetBuffer() != nullptr && std::wcscmp(type->GetBuffer(), L"TF") == 0;
    }
    YSAWriteText(question, kRainbowKey, rainbow ? L"TRUE" : L"FALSE");
}

void YSAVoteViewWindow::_UpdateVisibility()
{
    if (m_pWindow == nullptr || m_oManager.IsNull())
        return;
    // Without a toolbar the pane would show an empty dock.
    const bool wanted = !m_questionByPage.empty() && m_oManager->HasVoteDevice() && _EnsureToolbar();
    const bool shown = m_pWindow->IsVisible() != 0;
    if (wanted != shown)
        m_pWindow->Show(wanted ? 1 : 0);
}

bool YSAVoteViewWindow::_EnsureToolbar()
{
    if (!m_oToolbarWindow.IsNull())
        return true;
    // Tried once: a vote view that makes no toolbar will not make one later.
    if (m_oFactory.IsNull())
        return false;
    YDKPtr<YVMVoteViewFactory> factory = m_oFactory;
    // Let go before the attempt, since an empty m_oFactory is what marks the attempt as made. The
    // local reference keeps the factory alive for the call below.
    m_oFactory.Release();
    if (!factory->CreateToolbar(25, nullptr, m_oManager, m_pWindow, &m_oToolbar) || m_oToolbar.IsNull() ||
        !m_oToolbar->GetWindow(&m_oToolbarWindow) || m_oToolbarWindow.IsNull())
    {
        m_oToolbarWindow.Release();
        m_oToolbar.Release();
        return false;
    }
    float w = 0, h = 0;
    if (m_oToolbarWindow->GetSize(&w, &h) && w > 0 && h > 0)
    {
        // Set before SetSize, so that _FitToolbarDock knows the height if the resize leads to
        // OnWindowSize.
        m_fStripHeight = h;
        m_pWindow->SetSize(w, h);
    }
    m_pWindow->SetClient(m_oToolbarWindow);
    return true;
}

void YSAVoteViewWindow::_UpdateQuestionResults()
{
    // The vote view is asked for the results of one question, so a poll of several writes nothing
    // here. All result objects on the page get the same element.
    if (m_questionResults.empty() || m_pollList.size() != 1)
        return;
    YDKPtr<YOSXMLElement> result;
    // A result the vote view cannot give leaves the objects as they are.
    if (!m_oManager->GetQuestionResults(m_pollList.front(), &result) || result.IsNull())
        return;
    for (const auto& entry : m_questionResults)
        entry.second->SetMetadata(kQuestionResultKey, result, kPaneWrite);
}

void YSAVoteViewWindow::_UpdateSessionResults()
{
    if (m_sessionResults.empty())
        return;
    // Asks the session and not the poll list, so this also works after a poll of several
    // questions.
    YDKPtr<YVMSession> session;
    YDKPtr<YOSXMLElement> result;
    if (!m_oManager->GetSession(&session) || session.IsNull() || !m_oManager->GetSessionResults(session, &result) ||
        result.IsNull())
        return;
    for (const auto& entry : m_sessionResults)
        entry.second->SetMetadata(kSessionResultKey, result, kPaneWrite);
}

void YSAVoteViewWindow::OnWindowSize(YWSWindow* window)
{
    if (window == m_pWindow)
        _FitToolbarDock();
}

// The dock's size holds its title strip, and its client size is known only
// once it is laid out: then it grows until the client holds the whole strip.
void YSAVoteViewWindow::_FitToolbarDock()
{
    // Grows the dock by what the client lacks. With a strip of 40, a dock of 60 and a client of 35
    // it becomes 65, and the resize calls this again. Half a unit of tolerance keeps rounding from
    // starting another round, and the dock is never made smaller here.
    float width = 0, height = 0, clientWidth = 0, clientHeight = 0;
    if (m_pWindow == nullptr || m_fStripHeight <= 0 || !m_pWindow->GetSize(&width, &height) ||
        !m_pWindow->GetClientSize(&clientWidth, &clientHeight) || clientWidth <= 0 ||
        clientHeight >= m_fStripHeight - 0.5f)
        return;
    m_pWindow->SetSize(width, height + m_fStripHeight - clientHeight);
}

void YSAVoteViewWindow::_RefreshToolbar()
{
    if (!m_oToolbar.IsNull())
        m_oToolbar->Refresh();
}

// ---- the vote view manager's callbacks

void YSAVoteViewWindow::OnVoteDeviceConnectionChanged(YOSInterface*)
{
    if (IsValid())
        _UpdateDeviceConnected();
}

void YSAVoteViewWindow::OnSessionChanged()
{
    // The "ask again?" question is about the running session only, so a new one starts with no
    // question asked.
    m_asked.clear();
}

void YSAVoteViewWindow::OnAssessmentStarted()
{
    if (IsValid())
        _UpdateQuestionMode();
}

void YSAVoteViewWindow::OnAssessmentStopped()
{
    if (!IsValid())
        return;
    // Results are written before the mode, so they are in place when the question turns to ANSWER.
    // The poll list must still be filled at this point.
    _UpdateQuestionResults();
    _UpdateSessionResults();
    _UpdateQuestionMode();
}

void YSAVoteViewWindow::OnVoteSettingsChanged()
{
    // The buttons mode that _UpdateRainbow reads can change the look of the current question.
    if (IsValid())
        _UpdateRainbow();
}

// ---- questions for the vote view

void YSAVoteViewWindow::StartPolling(YOSBOOL selfPaced, uint32_t, uint32_t)
{
    if (!IsValid())
        return;
    m_pollList.clear();
    YDKPtr<YVMSession> session;
    // A running session is used further; one is started only if there is none. Whether that worked
    // is judged by asking for the session again.
    if (!m_oManager->GetSession(&session) || session.IsNull())
    {
        m_oManager->StartSession(0);
        m_oManager->GetSession(&session);
    }
    if (session.IsNull())
        return;
    // The page's question counts as asked only once its poll has started:
    // after a refused start the next press does not ask "again?".
    uint32_t askedId = 0;
    YDKPtr<YVMQuestion> asked;
    if (selfPaced)
        _CollectAllQuestions(session);
    else if (YDKPtr<YOMObject> question = _CurrentQuestion())
    {
        // The id is kept to recognise the question after the message box. If another question has
        // taken the page by then, nothing is polled.
        const uint32_t id = question->GetId();
        if (m_asked.count(id) != 0 && !_Ask(L"STR_ASK_QUESTION_AGAIN"))
            return;
        // The question may have gone while the box was shown.
        question = _CurrentQuestion();
        YDKPtr<YVMQuestion> made;
        if (!question.IsNull() && question->GetId() == id &&
            _CreateAssessmentQuestion(_FindPage(_CurrentPageId()), session, question, &made))
        {
            askedId = id;
            asked = made;
            m_pollList.push_back(made);
        }
    }
    if (m_pollList.empty())
        return;
    YDKPtr<YOSList> list;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&list) || list.IsNull())
        return;
    // The manager takes its questions as a list, while m_pollList keeps its own references for the
    // results and the mode.
    for (const YDKPtr<YVMQuestion>& question : m_pollList)
        list->AddTail(question);
    if (!m_oManager->StartAssessment(list, selfPaced))
        return;
    if (!asked.IsNull())
        m_asked[askedId] = asked;
    _UpdateQuestionMode();
}

// The poll follows the order of the pages. A question that cannot be made is left out and the
// others are still polled.
void YSAVoteViewWindow::_CollectAllQuestions(YVMSession* session)
{
    for (const YDKPtr<YOMObject>& page : YSAChildren(m_oDocument))
    {
        if (page->GetType() != YOM_OBJECT_PAGE)
            continue;
        const auto question = m_questionByPage.find(page->GetId());
        YDKPtr<YVMQuestion> made;
        if (question != m_questionByPage.end() && _CreateAssessmentQuestion(page, session, question->second, &made))
            m_pollList.push_back(made);
    }
}

// Builds a vote view question from the object's metadata. On success the caller owns the reference
// put in out; on failure out is null.
bool YSAVoteViewWindow::_CreateAssessmentQuestion(YOMObject* page, YVMSession* session, YOMObject* object,
                                                  YVMQuestion** out)
{
    *out = nullptr;
    YDKPtr<YOSXMLElement> element = YSAQuestionElement(object);
    const YSA_VOTE_QUESTION read = YSAReadVoteQuestion(element);
    // Unknown kinds and answers that do not fit are not polled.
    if (!read.valid)
        return false;
    YDKPtr<YVMQuestion> question;
    if (!session->CreateQuestion(read.type, &question) || question.IsNull())
        return false;
    YDKPtr<YOSArray> answers;
    // Without an array the loop adds nothing, and the question still gets its text, mask and
    // weight.
    g_oObjectFactory->CreateArray(&answers);
    for (const std::wstring& answer : read.answers)
    {
        YDKPtr<YOSString> text;
        if (!answers.IsNull() && g_oObjectFactory->CreateString(answer.c_str(), &text))
            answers->Add(text);
    }
    question->SetText(read.text.c_str());
    question->SetAnswers(answers, read.requiredResponses);
    // The mask uses at most the five lowest bits, so its highest value is 31 and the cast changes
    // nothing.
    question->SetCorrectAnswer(static_cast<int32_t>(read.correctMask));
    question->SetWeight(read.weight);
    YDKPtr<YGSBitmapImage> picture;
    // A page that cannot be drawn does not stop the poll; the question then goes without a
    // picture.
    if (read.image && page != nullptr && RenderPageImage(page, &picture))
        question->SetImage(picture);
    *out = question.Detach();
    return true;
}

YOSBOOL YSAVoteViewWindow::HasQuestions(YOSBOOL wholeDocument)
{
    // The whole document is answered from the map alone, without looking at the current page.
    if (wholeDocument)
        return !m_questionByPage.empty() ? 1 : 0;
    return !m_oDocument.IsNull() && !_CurrentQuestion().IsNull() ? 1 : 0;
}

YOSBOOL YSAVoteViewWindow::GetQuestions(YOSList** out)
{
    // The caller owns the list. It follows the page order and leaves out questions whose metadata
    // is no XML element, so an empty list with a return of 1 is possible.
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    for (const YDKPtr<YOMObject>& page : YSAChildren(m_oDocument))
    {
        const auto question = m_questionByPage.find(page->GetId());
        if (page->GetType() != YOM_OBJECT_PAGE || question == m_questionByPage.end())
            continue;
        if (YDKPtr<YOSXMLElement> element = YSAQuestionElement(question->second))
            (*out)->AddTail(element);
    }
    return 1;
}

YOSBOOL YSAVoteViewWindow::GetQuestionImage(uint32_t number, YGSBitmapImage** image)
{
    if (image == nullptr)
        return 0;
    const uint32_t pageId = GetPageOfNumber(number);
    YDKPtr<YOMObject> page = pageId != 0 ? _FindPage(pageId) : YDKPtr<YOMObject>();
    YDKPtr<YGSBitmapImage> picture;
    // An image the caller passes in is released and replaced only after a new one has been drawn.
    // If drawing fails it stays and the result is 1, so the caller must set the pointer to null or
    // to an image it owns before the call.
    if (!page.IsNull() && RenderPageImage(page, &picture))
    {
        if (*image != nullptr)
            (*image)->Release();
        *image = picture.Detach();
    }
    return *image != nullptr ? 1 : 0;
}

// Draws the page into a 480 x 360 bitmap, scaled to fit and centred by YSAFitTransform. Missing
// factories, unknown bounds or an empty page give false and a null image.
bool YSAVoteViewWindow::RenderPageImage(YOMObject* page, YGSBitmapImage** out)
{
    *out = nullptr;
    if (page == nullptr || g_oGraphicsFactory.IsNull() || g_oGeometryFactory.IsNull())
        return false;
    float left = 0, top = 0, right = 0, bottom = 0;
    if (!page->GetBounds(&left, &top, &right, &bottom, nullptr))
        return false;
    double scale = 0, dx = 0, dy = 0;
    const YOSRECT target{0, 0, static_cast<float>(kPageImageWidth), static_cast<float>(kPageImageHeight)};
    if (!YSAFitTransform(YOSRECT{left, top, right, bottom}, target, &scale, &dx, &dy))
        return false;
    YDKPtr<YGSGraphics> graphics;
    YDKPtr<YOSTransform> transform;
    if (!g_oGraphicsFactory->CreateBitmapImage(kPageImageWidth, kPageImageHeight, &graphics) || graphics.IsNull() ||
        !g_oGeometryFactory->CreateScaling(scale, scale, &transform) || transform.IsNull())
        return false;
    // The scaling with its offsets (setters would replace the matrix); pages
    // are drawn from their own origin.
    transform->SetMatrix(YOSMATRIX{scale, 0.0, dx, 0.0, scale, dy});
    graphics->SetTransform(transform);
    graphics->SetAntialias(1);
    page->Draw(graphics, 0);
    // The graphics object goes away at the end of this method, so a clone is handed out and this
    // pointer is not released here. Clone yields a general object, which has to be asked for its
    // image interface first.
    YGSBitmapImage* drawn = nullptr; // the graphics' own
    YDKPtr<YOSObject> copy;
    YDKPtr<YGSBitmapImage> image;
    if (!graphics->GetImage(&drawn) || drawn == nullptr || !drawn->Clone(&copy) || copy.IsNull() ||
        !copy.QueryInterface(image) || image.IsNull())
        return false;
    *out = image.Detach();
    return true;
}
