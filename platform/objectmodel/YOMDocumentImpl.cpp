/*
 * Keeps what belongs to the document as a whole: the index of id texts, the listeners and the
 * events cast to them, copies, and the scope that brackets a change. A YOMChange retains, locks
 * and enters the document of its node, passes events on to YOMDocumentImpl::Cast, and on
 * destruction leaves the change, which may close an undo step. The caster is made for the first
 * listener; before that, casting ends after the change count is raised. The index maps an id text
 * to one node, so it has to be kept in step with the tree.
 */
#include "YDKGlobals.h"
#include "YOMObjectImpl.h"

YOMDocumentImpl::YOMDocumentImpl() : YOMObjectImpl<YOMDocument>(YOM_OBJECT_DOCUMENT) {}

YOMDocumentImpl::~YOMDocumentImpl()
{
    // Children go first: nothing casts while the document goes.
    ReleaseChildren();
    YOSSafeRelease(m_pCaster);
}

// Answers 0 both for a null text and for one that no object has.
uint32_t YOMDocumentImpl::FindObjectByIdText(const wchar_t* text)
{
    if (text == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto found = m_idTexts.find(text);
    return found != m_idTexts.end() ? found->second->GetId() : 0;
}

void YOMDocumentImpl::IndexIdText(YOMNode* node)
{
    const std::wstring* text = node->IdText();
    if (text == nullptr)
        return;
    // emplace leaves an existing entry alone, so the next test can tell a node indexed again from
    // a real clash. If objects 5 and 9 share a text and 9 is indexed last, 9 answers.
    auto placed = m_idTexts.emplace(*text, node);
    if (!placed.second && placed.first->second != node)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"Document %u: id text %ls comes twice; object %u answers it now", GetId(),
                text->c_str(), node->GetId());
        placed.first->second = node;
    }
}

void YOMDocumentImpl::IndexSubtree(YOMNode* node)
{
    node->Walk([this](YOMNode* each) { IndexIdText(each); });
}

void YOMDocumentImpl::UnindexSubtree(YOMNode* node)
{
    node->Walk([this](YOMNode* each) {
        const std::wstring* text = each->IdText();
        if (text == nullptr)
            return;
        auto found = m_idTexts.find(*text);
        // After a clash the entry may belong to another node: taking out object 5 must not erase
        // the entry of 9.
        if (found != m_idTexts.end() && found->second == each)
            m_idTexts.erase(found);
    });
}

YOSBOOL YOMDocumentImpl::FinishBuild()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (IsReadOnly())
        return 0;
    // A negative index means no current child; a choice already made is kept, and empty pages stay
    // without one.
    for (YOMNode* page : *Children())
        if (page->GetActiveChildIndex() < 0 && page->GetChildCount() > 0)
            page->SetActiveIndexQuietly(0);
    if (GetActiveChildIndex() < 0 && GetChildCount() > 0)
        SetActiveIndexQuietly(0);
    // Rebuilt from nothing, so no entry of an earlier text survives.
    m_idTexts.clear();
    IndexSubtree(this);
    return 1;
}

YOSBOOL YOMDocumentImpl::PrepareForUse()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_done.clear();
    m_undone.clear();
    // With no steps done, _BasePosition answers m_nBase, so the document now reads as unmodified.
    // Unlike ResetUndo, this casts no event.
    m_nSaved = m_nBase;
    return 1;
}

YOSBOOL YOMDocumentImpl::AddListener(YOSEventListener* listener)
{
    if (listener == nullptr || g_oEventFactory.IsNull())
        return 0;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_pCaster == nullptr)
    {
        if (!g_oEventFactory->CreateEventCasterControl(&m_pCaster) || m_pCaster == nullptr)
            return 0;
        // Registration answers the same number for the same type id in the
        // whole process, whoever registers first.
        m_nTypeDocument = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_DOCUMENT);
        m_nTypeQuiet = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_QUIET);
    }
    if (!m_pCaster->AddListener(listener))
        return 0;
    // Counted only once the caster has accepted the listener; Cast and HasListeners go by this
    // number.
    ++m_nListeners;
    return 1;
}

YOSBOOL YOMDocumentImpl::RemoveListener(YOSEventListener* listener)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_pCaster == nullptr || listener == nullptr || !m_pCaster->RemoveListener(listener))
        return 0;
    // The caster stays when the last listener leaves; the zero count is what stops the casting.
    --m_nListeners;
    return 1;
}

YOSBOOL YOMDocumentImpl::Snapshot(YOMDocument** out)
{
    if (out == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // As before an undo, open groups end here, so the records gathered so far become a step unless
    // a change is still running.
    _CloseOpenGroups();
    YOMDocumentImpl* copy = static_cast<YOMDocumentImpl*>(CloneNode(true));
    // The copy needs an index of its own, pointing at its own nodes.
    copy->IndexSubtree(copy);
    *out = copy;
    return 1;
}

YOSBOOL YOMDocumentImpl::CopyForSave(YOMDocument** out)
{
    YDKPtr<YOMDocument> copy;
    if (out == nullptr || !Snapshot(&copy) || copy.IsNull())
        return 0;
    // The cast holds because Snapshot makes a YOMDocumentImpl. Detach then hands the reference to
    // the caller, who must release it.
    static_cast<YOMDocumentImpl*>(copy.Get())->MakeWritable();
    *out = copy.Detach();
    return 1;
}

void YOMDocumentImpl::Cast(uint32_t what, bool quiet, void* value1, void* value2, bool has2, uintptr_t value3,
                           bool has3)
{
    // Counted before the listener test, so the count moves with nobody listening. The history
    // event only reports changes already counted.
    if (what != YOM_EVENT_HISTORY_CHANGED)
        ++m_nChangeCount;
    if (m_nListeners == 0 || m_pCaster == nullptr || g_oEventFactory.IsNull())
        return;
    quiet = quiet || m_nRemote > 0;
    YOM_DOCUMENT_EVENT_RECORD record{};
    record.header.size = sizeof(record);
    // The code carries two numbers: 0x0203 is split into 2 and 3.
    record.header.id = YOSMakeEventId(quiet ? m_nTypeQuiet : m_nTypeDocument, what >> 8, what & 0xFF);
    record.header.sender = m_pCaster;
    record.header.senderAccessor = &YOSEventValueAccessor;
    record.header.data = value1;
    record.header.dataAccessor = &YOSEventValueAccessor;
    // A flag and not a null test, because null can be a real second value, as when CastPair has no
    // second node.
    if (has2)
    {
        record.value2 = value2;
        record.accessor2 = &YOSEventValueAccessor;
    }
    if (has3)
    {
        // A plain number carried in a pointer field, not an address to follow.
        record.value3 = reinterpret_cast<void*>(value3);
        record.accessor3 = &YOSEventValueAccessor;
    }
    YOSEvent* event = nullptr;
    if (!g_oEventFactory->CreateEvent(&record.header, &event) || event == nullptr)
        return;
    m_pCaster->Cast(event);
    event->Release();
}

// ---- a change inside a document

YOMChange::YOMChange(YOMNode* node) : m_pDocument(node->FindDocument())
{
    if (m_pDocument != nullptr)
    {
        // Retained before locking, so the document outlives the lock held on it.
        m_pDocument->Retain();
        m_pDocument->Lock();
        m_pDocument->EnterChange();
    }
}

YOMChange::~YOMChange()
{
    if (m_pDocument != nullptr)
    {
        // The reverse of the constructor: closing a step needs the lock, and Release comes last
        // because it may destroy the document and its mutex.
        m_pDocument->LeaveChange();
        m_pDocument->Unlock();
        m_pDocument->Release();
    }
}

void YOMChange::Cast(uint32_t what, YOMNode* object, bool quiet)
{
    if (m_pDocument == nullptr)
        return;
    m_pDocument->Cast(what, quiet, object->AsObject(), nullptr, false, 0, false);
}

void YOMChange::CastKey(uint32_t what, YOMNode* object, const wchar_t* key, bool quiet)
{
    if (m_pDocument != nullptr)
        m_pDocument->Cast(what, quiet, object->AsObject(), const_cast<wchar_t*>(key), true, 0, false);
}

// Only the second node may be null; listeners still get it as a value that is present.
void YOMChange::CastPair(uint32_t what, YOMNode* first, YOMNode* second)
{
    if (m_pDocument != nullptr)
        m_pDocument->Cast(what, false, first->AsObject(), second != nullptr ? second->AsObject() : nullptr, true, 0,
                          false);
}

void YOMChange::CastChild(uint32_t what, YOMNode* parent, YOMNode* child, uint32_t index)
{
    if (m_pDocument != nullptr)
        m_pDocument->Cast(what, false, parent->AsObject(), child->AsObject(), true, index, true);
}

// The number travels as the second value, while CastChild sends its index as the third.
void YOMChange::CastValue(uint32_t what, YOMNode* object, uintptr_t value)
{
    if (m_pDocument == nullptr)
        return;
    m_pDocument->Cast(what, false, object->AsObject(), reinterpret_cast<void*>(value), true, 0, false);
}
